// Windows-only helpers for the tests that run under Wine: attributes, links
// and junctions made with the system's own calls, and a file held open the
// way another program holds it.
#pragma once

#include "SearchTestSupport.h"

#include <wx/string.h>

#include <windows.h>

#include <string>
#include <vector>

void SetAttributes(const wxString& path, DWORD attributes);

// Which kinds of link could be made here; Wine makes some of them only.
struct LinkSupport {
    bool fileSymlink = false;
    bool folderSymlink = false;
    bool junction = false;
    bool hardLink = false;
    std::string Describe() const;
};

// In `folder`: "link-to-file.txt" (symbolic link to `file`), "link-to-folder"
// (symbolic link to `folder` itself), "junction" (junction to `folder`
// itself) and "hard-link.txt" (a second name of `file`).
LinkSupport MakeLinks(const wxString& folder, const wxString& file);

// One link or junction at `at`; false when the system made none (Wine 8
// reports a symbolic link made and makes nothing, and refuses junctions).
bool MakeFileLink(const wxString& at, const wxString& file);
bool MakeJunction(const wxString& at, const wxString& folder);

// An absolute drive path in the long form, which takes every name as it is
// (a final dot or space, "aux") and any length.
std::wstring LongForm(const wxString& path);

// Writes `content` to the file at `path`, making its folders, every name
// taken as it is; false on failure.
bool WriteExactly(const wxString& path, const std::string& content);
// Whether something is at `path`, every name taken as it is; and whether it
// is a file holding exactly `content`.
bool IsThereExactly(const wxString& path);
// Removes the folder with everything in it, every name taken as it is and at
// any depth (a test folder's own clean-up reaches names in their classic
// form only); links and junctions in it go as themselves.
void RemoveTreeExactly(const wxString& folder);

// Removes a folder as RemoveTreeExactly does when it goes, however the test
// ends: the test folder's own clean-up, left a name it cannot take, may
// spin on it under Wine.
class TreeRemover {
public:
    explicit TreeRemover(const wxString& folder) : m_folder(folder) {}
    ~TreeRemover() { RemoveTreeExactly(m_folder); }
    TreeRemover(const TreeRemover&) = delete;
    TreeRemover& operator=(const TreeRemover&) = delete;

private:
    wxString m_folder;
};
bool HoldsExactly(const wxString& path, const std::string& content);

// Under Wine: runs `script` with /bin/sh on the Linux side, where `paths`
// (Windows paths) stand for "$1", "$2"... as Linux paths, and waits until it
// has ended well (its last step makes a mark beside the first path). False
// when the system is not Wine, or the script failed or did not end.
bool RunOnLinuxSide(const std::string& script, const std::vector<wxString>& paths);

// Locks the whole of a file against every other handle, as a program does
// with LockFileEx; the file can still be opened by others.
class ReadLock {
public:
    explicit ReadLock(const wxString& path);
    ~ReadLock();
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    bool IsLocked() const { return m_locked; }
    // Whether a read through another handle is refused; a system may take
    // the lock and not enforce it.
    bool RefusesReads() const;

private:
    wxString m_path;
    HANDLE m_handle;
    bool m_locked = false;
};

// Opens a file with no sharing at all, as a program that keeps it to itself.
class ExclusiveHandle {
public:
    explicit ExclusiveHandle(const wxString& path);
    ~ExclusiveHandle();
    ExclusiveHandle(const ExclusiveHandle&) = delete;
    ExclusiveHandle& operator=(const ExclusiveHandle&) = delete;
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};
