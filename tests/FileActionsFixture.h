// The main window over the results of a real search, with what the file
// action tests look at, and the table of places their files lie in. Shared
// by both systems' window tests.
#pragma once

#include "WindowFixture.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <wx/dirctrl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/wxsqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// True once the process `pid` has ended (a child not yet reaped counts as
// ended). In each system's test main.
bool ProcessEnded(long pid);


class FileActionsTest : public WindowTest {
protected:
    // Finds the node whose label is `label`.
    wxTreeItemId Node(const wxString& label) const
    {
        wxTreeCtrl* tree = Tree();
        wxTreeItemIdValue groups, files;
        for (wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), groups); group.IsOk();
             group = tree->GetNextChild(tree->GetRootItem(), groups)) {
            if (tree->GetItemText(group) == label)
                return group;
            for (wxTreeItemId file = tree->GetFirstChild(group, files); file.IsOk();
                 file = tree->GetNextChild(group, files))
                if (Label(file) == label)
                    return file;
        }
        std::string lines;
        for (const std::string& line : TreeLines())
            lines += "\n" + line;
        ADD_FAILURE() << "no node " << label.ToStdString() << "; the tree holds:" << lines;
        return wxTreeItemId();
    }

    void Select(const wxString& label) { Tree()->SelectItem(Node(label)); }
    wxTreeItemId GroupOf(const wxString& path) const { return Tree()->GetItemParent(Node(path)); }

    wxString DetailText(int index) const
    {
        // The three value labels follow the three captions on the panel.
        wxWindowList& children = Find<wxWindow>(ID_DETAILS_PANEL)->GetChildren();
        std::vector<wxStaticText*> texts;
        for (wxWindow* child : children)
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                texts.push_back(text);
        return texts.at(3 + index)->GetLabelText();
    }

    // Makes the files `names` in folder `folder` all equal; returns paths.
    std::vector<wxString> Copies(const wxString& folder, std::initializer_list<const char*> names,
                                 const std::string& content)
    {
        std::vector<wxString> paths;
        for (const char* name : names)
            paths.push_back(m_volumes.File(folder + "/" + name, content));
        return paths;
    }

    // Something at the path, not following a final link; a regular file
    // however long the path is.
    static bool Exists(const wxString& path)
    {
        return platform::OpenFile().Open(platform::PathBytes(path)) ||
               wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
    }

    // The whole text of the Name row, which shows shortened when it is wider
    // than the panel: its tooltip.
    wxString ShownName() const
    {
        wxStaticText* label = NameLabel();
        return label && label->GetToolTip() ? label->GetToolTipText() : wxString();
    }

    // The folder view's top level: the system's drives, or "/" on Linux.
    std::vector<wxString> FolderViewTop() const
    {
        std::vector<wxString> top;
        wxTreeCtrl* view = Find<wxGenericDirCtrl>(ID_DIRCTRL)->GetTreeCtrl();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = view->GetFirstChild(view->GetRootItem(), cookie); item.IsOk();
             item = view->GetNextChild(view->GetRootItem(), cookie))
            top.push_back(view->GetItemText(item));
        return top;
    }

    wxString Status(int field) const { return m_window->GetStatusBar()->GetStatusText(field); }

    // What keeping one file of each group would free, worked out apart from
    // the window: the groups and sizes the store recorded, counting only the
    // files still on disk.
    struct Freed {
        std::size_t groups = 0;
        std::uint64_t bytes = 0;
    };
    Freed FromStoreAndDisk() const
    {
        std::map<int, std::pair<std::size_t, std::uint64_t>> groups;
        wxSQLite3ResultSet rows =
            m_window->GetDatabase()->ExecuteQuery("SELECT ID_COPY, PATH, SIZE FROM fstat WHERE ID_COPY > 0");
        while (rows.NextRow()) {
            if (!Exists(rows.GetAsString(1)))
                continue;
            auto& group = groups[rows.GetInt(0)];
            ++group.first;
            group.second = std::stoull(rows.GetAsString(2).ToStdString());
        }
        Freed freed;
        for (const auto& [number, group] : groups) {
            if (group.first < 2)
                continue;
            ++freed.groups;
            freed.bytes += (group.first - 1) * group.second;
        }
        return freed;
    }

    wxStaticText* NameLabel() const
    {
        wxWindowList& children = Find<wxWindow>(ID_DETAILS_PANEL)->GetChildren();
        int seen = 0;
        for (wxWindow* child : children)
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                if (seen++ == 3)
                    return text;
        return nullptr;
    }

    // The arguments the recorder of the test main was last started with, in
    // the file system's bytes, each ended by a NUL; empty when it was not
    // started in time. The recorder must then end by itself: Open leaves no
    // process of its own behind. The record is read only once the recorder
    // has ended: until then a handle of its own may still hold the file. On
    // Windows the handle that moved the record into place is open with
    // delete access for a moment after the name appears, and another
    // program's open fails then (a sharing violation).
    static std::string Recorded(const wxString& record)
    {
        if (!PumpUntil([&] { return wxFileExists(record); }, 10000))
            return std::string();
        // Written, and closed, before the record.
        std::ifstream pidFile(platform::PathBytes(record + ".pid"));
        long pid = 0;
        EXPECT_TRUE(pidFile >> pid) << "the recorder writes its process id";
        EXPECT_TRUE(PumpUntil([&] { return ProcessEnded(pid); }, 10000)) << "the recorder, process " << pid;
        std::ifstream in(platform::PathBytes(record), std::ios::binary);
        EXPECT_TRUE(in.is_open()) << "the record " << record.ToStdString() << " opens";
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // What the recorder would write for one argument: its bytes, ended by a NUL.
    static std::string Argument(const wxString& argument) { return platform::PathBytes(argument) + '\0'; }

    // Where the test main's recorder writes; it registers the recorder as the
    // program that opens .doc files.
    static wxString RecordFile()
    {
        wxString record;
        wxGetEnv("SAMEFOLD_TEST_RECORD", &record);
        return record;
    }
};

// The process's working directory for the scope: where a bare file name
// would be removed from, if a label were ever taken for a path.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const wxString& directory) : m_previous(wxGetCwd()) { wxSetWorkingDirectory(directory); }
    ~WorkingDirectory() { wxSetWorkingDirectory(m_previous); }

private:
    wxString m_previous;
};

// Every regular file below `root`.
inline std::set<std::string> FilesBelow(const wxString& root)
{
    std::set<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root.ToStdString(), error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            files.insert(it->path().string());
    return files;
}

// Answers every modal box while it is registered; ahead of the test main's
// hook that fails on any box, and behind any wxTEST_DIALOG.
class AnsweringHook : public wxModalDialogHook {
public:
    explicit AnsweringHook(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }
    ~AnsweringHook() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override { return m_answer(dialog); }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog*)> m_answer;
};


// Where the files of a case lie below the searched volume: three folders,
// relative to it and written with "/". The table's rows are those of
// AllPlaces; each system's source adds its own through SystemPlaces.
struct Places {
    const char* name;
    std::array<std::string, 3> folders;
};

inline void PrintTo(const Places& places, std::ostream* out)
{
    *out << places.name;
}

std::vector<Places> SystemPlaces();
std::vector<Places> AllPlaces();

class FilePlacesTest : public FileActionsTest, public ::testing::WithParamInterface<Places> {
protected:
    // The folder of place `index`.
    wxString Folder(int index) const { return wxString::FromUTF8(GetParam().folders.at(index).c_str()); }
};
