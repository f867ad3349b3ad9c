// Real files of a temporary folder as the classifier's parts get them: listed
// and examined the way the walk does, so that a part reads them through the
// same folder handle and facts.
#pragma once

#include "SearchTestSupport.h"
#include "platform/Files.h"
#include "platform/Listing.h"
#include "search/FoundFile.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <fstream>
#include <memory>
#include <string>

class ClassifierPartsTest : public ::testing::Test {
protected:
    std::string Root() const { return std::string(m_dir.Path().fn_str()); }
    void Write(const std::string& name, const std::string& content) const
    {
        m_dir.File(wxString::FromUTF8(name), content);
    }
    // Bytes added at the end after the file was examined: a file that grew
    // meanwhile.
    void Append(const std::string& name, const std::string& more) const
    {
        std::ofstream(Root() + "/" + name, std::ios::binary | std::ios::app) << more;
    }
    // The folder listed once, after the files were written.
    const std::shared_ptr<const platform::Folder>& Folder()
    {
        if (!m_folder) {
            std::uint64_t device = 0;
            platform::DirListing listing;
            EXPECT_TRUE(platform::DirectoryDevice(Root(), device));
            EXPECT_TRUE(platform::ListDirectory(Root(), device, listing));
            m_folder = listing.folder;
        }
        return m_folder;
    }
    // The file `name` as the walk hands it on, examined now.
    std::unique_ptr<FoundFile> Found(const std::string& name, std::uint64_t sequence = 0)
    {
        auto found = std::make_unique<FoundFile>();
        found->sequence = sequence;
        found->where = Folder();
        found->nameBytes = name;
        found->name = wxString::FromUTF8(name);
        found->directory = std::make_shared<const wxString>(m_dir.Path());
        EXPECT_TRUE(platform::ExamineIn(*found->where, name, found->facts)) << name;
        return found;
    }

    wxInitializer m_init;
    TempDir m_dir;
    std::shared_ptr<const platform::Folder> m_folder;
};

// Bytes that differ from one offset to the next and from one seed to another.
inline std::string Bytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<char>(x >> 24);
    }
    return bytes;
}
