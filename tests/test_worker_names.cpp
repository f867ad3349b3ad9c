// Names on Linux are bytes: those that are not valid UTF-8 are searched and
// stored as text, and those with no text form at all are counted among what
// could not be read, whether the walk keeps the names listed ahead or lists
// each folder again.
#include "WorkerLinuxSupport.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "store/DuplicateStore.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

// Makes the file `relative` ("/"-separated, in the file system's bytes)
// below the folder `root`, with its folders.
void MakeFile(const std::string& root, const std::string& relative, const std::string& content)
{
    for (std::size_t at = relative.find('/'); at != std::string::npos; at = relative.find('/', at + 1))
        mkdir((root + "/" + relative.substr(0, at)).c_str(), 0755);
    std::ofstream(root + "/" + relative, std::ios::binary) << content;
}

// Runs `body` with the folders' files kept from the listing ahead, then with
// every folder listed again by the walk: the two ways must search alike.
void BothWaysAhead(Mode mode, const std::function<void(const SearchOptions& options)>& body)
{
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "files kept from the listing ahead" : "folders listed again");
        SearchOptions options;
        options.digestMode = mode;
        if (!ahead)
            options.listAheadBytes = 0;
        body(options);
    }
}

}  // namespace
// Names that are not valid UTF-8 (Latin-1, bytes that begin no sequence, a
// cut sequence, an overlong form) are searched like any other, and so is all
// that a folder so named holds. Each row's path turns back into the file's
// own bytes, the window's details query finds the row by it, and the file
// opens by it as the search reads files.
TEST_P(WorkerTest, NamesThatAreNotUtf8AreSearchedAndStoredAsText)
{
    const wxString rootText = m_dir.Dir("root");
    const std::string root = platform::PathBytes(rootText);
    std::map<std::string, std::string> files = {
        {"caf\xe9.txt", "latin"},
        {"copie de caf\xe9.txt", "latin"},
        {"bad\xff\xfe", "odd"},
        {"cut\xc3", "odd"},
        {"overlong\xc0\xaf", "odd"},
        {"d\xe9j\xe0/sous-dossier \xe9t\xe9/profond", "deep"},
        {"plain/profond \xe9", "deep"},
    };
    constexpr int kPairs = 20;
    for (int i = 0; i < kPairs; ++i) {
        files["d\xe9j\xe0/pair " + std::to_string(i) + " \xe9"] = "pair " + std::to_string(i);
        files["d\xe9j\xe0/pair " + std::to_string(i) + " copy"] = "pair " + std::to_string(i);
    }
    for (const auto& [name, content] : files)
        MakeFile(root, name, content);

    BothWaysAhead(GetParam(), [&](const SearchOptions& options) {
        ScratchDatabase database;
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &rootText), options, &database);
        EXPECT_EQ(0u, outcome.end.unseen) << outcome.end.firstUnseen;
        EXPECT_EQ(Counts(kPairs + 3, 2 * kPairs + 7), outcome.end.counts);
        DuplicateStore store(&database.Get());
        std::map<std::string, int> groups;
        std::set<std::string> found;
        for (const StoreRow& row : outcome.rows) {
            const std::string bytes = platform::PathBytes(row.path);
            ASSERT_EQ(0u, bytes.rfind(root + "/", 0)) << row.path;
            const std::string relative = bytes.substr(root.size() + 1);
            ASSERT_EQ(1u, files.count(relative)) << "no such file: " << relative;
            found.insert(relative);
            const std::string& content = files[relative];
            EXPECT_NE(0, row.group) << relative;
            EXPECT_EQ(groups.emplace(content, row.group).first->second, row.group) << relative;

            wxString created, size;
            EXPECT_TRUE(store.FindDetails(row.path, created, size)) << relative;
            EXPECT_EQ(std::to_string(content.size()), size.ToStdString()) << relative;
            platform::OpenFile file;
            ASSERT_TRUE(file.Open(bytes)) << relative;
            std::string read(content.size() + 1, '\0');
            EXPECT_EQ(static_cast<long>(content.size()), file.Read(&read[0], read.size())) << relative;
            EXPECT_EQ(content, read.substr(0, content.size())) << relative;
        }
        EXPECT_EQ(files.size(), found.size());
        EXPECT_EQ(static_cast<std::size_t>(kPairs + 3), groups.size());
    });
}
// A name with no text at all (an encoded surrogate, a five-byte form) can be
// neither shown nor acted on: it is skipped, but counted among what the
// search could not read, the first named with its reason. A folder so named
// counts once, for all it holds.
TEST_P(WorkerTest, NamesWithNoTextAreCountedAmongWhatCouldNotBeRead)
{
    const wxString rootText = m_dir.Dir("root");
    const std::string root = platform::PathBytes(rootText);
    MakeFile(root, "good", "same");
    MakeFile(root, "good copy", "same");
    MakeFile(root, "surrogate\xed\xa0\x80", "same");
    MakeFile(root, "five\xf8\x88\x80\x80\x80/inside", "same");
    MakeFile(root, "five\xf8\x88\x80\x80\x80/deeper/more", "same");

    BothWaysAhead(GetParam(), [&](const SearchOptions& options) {
        CollectingLog log;
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &rootText), options);
        ASSERT_EQ(2u, outcome.rows.size());
        EXPECT_EQ(Counts(1, 2), outcome.end.counts);
        EXPECT_EQ(2u, outcome.end.unseen) << "the file, and the folder once";
        EXPECT_EQ("Skipped \"surrogate\\xED\\xA0\\x80\" in \"" + rootText +
                      "\": its name is not valid UTF-8 and holds a code that is not a Unicode character, which the "
                      "program cannot show.",
                  outcome.end.firstUnseen);
        EXPECT_EQ(1, log.Count("Skipped the folder \"five\\xF8\\x88\\x80\\x80\\x80\" in \"" + rootText +
                               "\" and did not search what is in it"));
    });
}
