#include "search/Walker.h"

#include "platform/OpenFileLimit.h"
#include "platform/Paths.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/log.h>

namespace {

wxString Shown(const wxString& directory)
{
    return directory.empty() ? wxString("/") : directory;
}

}  // namespace

Walker::Walker(const wxArrayString& roots, const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt,
               PauseGate& gate, WalkQueue& out, UnseenFiles& unseen)
    : m_roots(roots), m_keepGoing(keepGoing), m_halt(halt), m_gate(gate), m_unseen(unseen), m_out(out)
{
}

void Walker::Unseen(const wxString& why)
{
    wxLogWarning("%s", why);
    m_unseen.Add(why);
}

void Walker::Run()
{
    for (const wxString& root : m_roots)
        ScanRoot(root);
    m_out.Finish();
}

void Walker::ScanRoot(const wxString& root)
{
    // An explicit stack rather than recursion: a tree thousands of levels
    // deep must not overflow the thread's stack.
    struct Level {
        Directory directory;
        std::vector<platform::DirEntry> subdirs;
        std::size_t next = 0;
    };

    if (!m_keepGoing || Halted())
        return;
    const Directory top{platform::PathBytes(root), std::make_shared<const wxString>(root)};
    std::uint64_t device = 0;
    if (!platform::DirectoryDevice(top.bytes, device)) {
        Unseen(wxString::Format(_("Cannot read the folder \"%s\"."), Shown(root)));
        return;
    }

    std::vector<Level> levels;
    auto enter = [&](const Directory& directory) {
        if (!m_keepGoing)
            return;
        ++m_folderEntries;
        Level level{directory, {}, 0};
        if (ListAndHandleFiles(directory, device, level.subdirs))
            levels.push_back(std::move(level));
    };

    enter(top);
    while (!levels.empty() && !Halted()) {
        Level& level = levels.back();
        if (level.next == level.subdirs.size()) {
            levels.pop_back();
            continue;
        }
        const platform::DirEntry& sub = level.subdirs[level.next++];
        const Directory child{level.directory.bytes + "/" + sub.bytes,
                              std::make_shared<const wxString>(platform::JoinPath(*level.directory.text, sub.text))};
        enter(child);
    }
}

bool Walker::ListAndHandleFiles(const Directory& directory, std::uint64_t device,
                                     std::vector<platform::DirEntry>& subdirs)
{
    m_gate.Pass();
    if (!m_out.WaitForFolderRoom())
        return false;
    platform::DirListing listing;
    bool listed = platform::ListDirectory(directory.bytes, device, listing);
    // No room for one more open file: the folders that files waiting for
    // their verdicts hold open close one by one, and the folder is tried
    // again, rather than left out with everything below it.
    while (!listed && platform::LastFailureWasNoRoom() && m_out.WaitForAFolderToClose())
        listed = platform::ListDirectory(directory.bytes, device, listing);
    if (!listed) {
        Unseen(wxString::Format(_("Cannot read the folder \"%s\"."), Shown(*directory.text)));
        return false;
    }
    const bool folderKnown = listing.id.inode != 0;
    if (folderKnown && !m_seenFolders.insert(listing.id).second)
        return false;
    // Names that are not valid UTF-8 are skipped, files and folders alike:
    // the program could not show them, nor act on them by their name.
    for (const std::string& name : listing.unnamed) {
        wxLogWarning(_("Skipped \"%s\" in \"%s\": its name is not valid UTF-8."),
                     wxString::From8BitData(name.c_str()), Shown(*directory.text));
    }
    if (!listing.files.empty())
        listing.folder = m_out.Counted(std::move(listing.folder));
    // Files are looked at a batch at a time, and handed on one by one.
    constexpr std::size_t kBatch = platform::FileExaminer::kBatch;
    const std::string* names[kBatch];
    platform::FileFacts facts[kBatch];
    bool examined[kBatch];
    for (std::size_t start = 0; start < listing.files.size(); start += kBatch) {
        const std::size_t count = std::min(kBatch, listing.files.size() - start);
        m_gate.Pass();
        if (Halted())
            return false;
        for (std::size_t i = 0; i < count; ++i)
            names[i] = &listing.files[start + i].bytes;
        m_examiner.Examine(*listing.folder, names, count, facts, examined);
        for (std::size_t i = 0; i < count; ++i) {
            m_gate.Pass();
            if (Halted())
                return false;
            HandleFile(directory, listing, folderKnown, listing.files[start + i], examined[i] ? &facts[i] : nullptr);
        }
    }
    subdirs = std::move(listing.dirs);
    return true;
}

void Walker::HandleFile(const Directory& directory, const platform::DirListing& listing, bool folderKnown,
                             platform::DirEntry& entry, const platform::FileFacts* examined)
{
    if (!examined) {
        Unseen(wxString::Format(_("Cannot open the file \"%s\"."), platform::JoinPath(*directory.text, entry.text)));
        return;
    }
    const platform::FileFacts& facts = *examined;
    // A file mounted over this name is found at its own place, if at all.
    if (facts.mountRoot)
        return;
    if ((facts.links > 1 || !folderKnown) && !m_seen.insert(facts.id).second)
        return;

    FoundFile handed;
    handed.sequence = m_nextSequence++;
    handed.folder = m_folderEntries;
    handed.directory = directory.text;
    handed.name = std::move(entry.text);
    handed.facts = facts;
    handed.where = listing.folder;
    handed.nameBytes = std::move(entry.bytes);
    m_out.Push(std::move(handed));
}
