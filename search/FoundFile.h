// One file found by the walk, as the walker hands it on to the classifier and
// the recorder, with the classifier's verdict on its content.
#pragma once

#include "platform/FileFacts.h"
#include "platform/Listing.h"
#include "search/DigestSlot.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>

struct FoundFile {
    enum class Content : unsigned char {
        // No earlier file holds the same bytes, as far as this search can
        // tell (also: the content could not be read, or changed while read).
        Alone,
        // The first earlier file with these bytes, `firstSequence`, now has a
        // copy: the pair makes a new group.
        SecondCopy,
        // An existing group of identical files, `contentClass`, gains a member.
        LaterCopy,
        // Plain mode: `digest` holds the file's MD5, empty when unreadable,
        // and the store decides.
        Digested,
    };

    // Position in the walk, from 0.
    std::uint64_t sequence = 0;
    // Which entry into a folder this file was found after, counted from 1.
    // The recorder reads the stop request where this changes, so a stop
    // takes effect where the user sees the search, not where the walker
    // has got to ahead of it.
    std::uint64_t folder = 0;
    // Shared by every file of one folder rather than copied per file.
    std::shared_ptr<const wxString> directory;
    wxString name;
    // Size, identity and creation time, as the walk found them.
    platform::FileFacts facts;
    // The identity of the folder the walk listed it in.
    platform::FileId folderId;

    // What the classifier needs to open the file. It drops `where` once the
    // verdict is written, so that the folder does not stay open while the
    // file waits to be recorded.
    std::shared_ptr<const platform::Folder> where;
    std::string nameBytes;

    // The verdict, written by the classifier before it marks the file ready.
    Content content = Content::Alone;
    std::uint64_t firstSequence = 0;
    std::uint32_t contentClass = 0;
    // SecondCopy, LaterCopy and Digested: the MD5 of the content.
    std::shared_ptr<DigestSlot> digest;
    // SecondCopy: the first file, in the state in which its bytes compared
    // equal with this one's. Reported with the new group, so that the window
    // never learns by a later look at a path which file that was.
    std::unique_ptr<platform::FileIdentity> earlier;
};
