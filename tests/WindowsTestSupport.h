// Windows-only helpers for the tests that run under Wine: attributes, links
// and junctions made with the system's own calls, and a file held open the
// way another program holds it.
#pragma once

#include "SearchTestSupport.h"

#include <wx/string.h>

#include <windows.h>

#include <string>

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
