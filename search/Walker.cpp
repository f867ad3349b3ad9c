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
    : m_roots(roots),
      m_keepGoing(keepGoing),
      m_halt(halt),
      m_gate(gate),
      m_unseen(unseen),
      m_out(out),
      // The open folders of files in flight take up to half of the open
      // files the process may have (see SearchPipeline); the levels a
      // quarter, so that listing and reading always find room.
      m_spareHandles(platform::RaiseOpenFileLimit() / 4)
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

// The whole path of `level` below `above`, in file-system bytes and as text:
// made afresh for each folder listed, so that no level keeps its own.
std::string Walker::PathBytes(const std::vector<Level>& above, const Level& level)
{
    std::size_t length = level.name.size();
    for (const Level& each : above)
        length += each.name.size() + 1;
    std::string path;
    path.reserve(length);
    for (const Level& each : above) {
        path += each.name;
        path += '/';
    }
    path += level.name;
    return path;
}

wxString Walker::PathText(const std::vector<Level>& above, const Level& level)
{
    const wxString separator = platform::PathSeparator();
    wxString path;
    auto add = [&](const wxString& name) {
        if (!path.empty() && !path.EndsWith(separator))
            path += separator;
        path += name;
    };
    if (above.empty())
        return level.text;
    path = above.front().text;
    for (std::size_t i = 1; i < above.size(); ++i)
        add(above[i].text);
    add(level.text);
    return path;
}

void Walker::ScanRoot(const wxString& root)
{
    if (!m_keepGoing || Halted())
        return;
    std::uint64_t device = 0;
    if (!platform::DirectoryDevice(platform::PathBytes(root), device)) {
        Unseen(wxString::Format(_("Cannot read the folder \"%s\"."), Shown(root)));
        return;
    }

    // An explicit stack rather than recursion: a tree thousands of levels
    // deep must not overflow the thread's stack. Each level keeps its name
    // and not its path, so memory grows with the depth, not with the depth
    // times the length of the path.
    std::vector<Level> levels;
    auto enter = [&](std::string name, wxString text) {
        if (!m_keepGoing)
            return;
        ++m_folderEntries;
        Level level;
        level.name = std::move(name);
        level.text = std::move(text);
        if (ListAndHandleFiles(levels, level, device))
            levels.push_back(std::move(level));
    };

    enter(platform::PathBytes(root), root);
    while (!levels.empty() && !Halted()) {
        Level& level = levels.back();
        if (level.next == level.subdirs.size()) {
            if (level.handle)
                ++m_spareHandles;
            levels.pop_back();
            continue;
        }
        platform::DirEntry& sub = level.subdirs[level.next++];
        // The name moves to the level below, or is not needed any more.
        enter(std::move(sub.bytes), std::move(sub.text));
    }
}

bool Walker::ListAndHandleFiles(const std::vector<Level>& above, Level& level, std::uint64_t device)
{
    m_gate.Pass();
    if (!m_out.WaitForFolderRoom())
        return false;
    const std::string path = PathBytes(above, level);
    const platform::Folder* parent = above.empty() ? nullptr : above.back().handle.get();
    platform::DirListing listing;
    auto list = [&] {
        return parent ? platform::ListDirectoryIn(*parent, level.name, path, device, listing)
                      : platform::ListDirectory(path, device, listing);
    };
    bool listed = list();
    // No room for one more open file: the folders that files waiting for
    // their verdicts hold open close one by one, and the folder is tried
    // again, rather than left out with everything below it.
    while (!listed && platform::LastFailureWasNoRoom() && m_out.WaitForAFolderToClose())
        listed = list();
    if (!listed) {
        Unseen(wxString::Format(_("Cannot read the folder \"%s\"."), Shown(PathText(above, level))));
        return false;
    }
    const bool folderKnown = listing.id.inode != 0;
    if (folderKnown && !m_seenFolders.insert(listing.id).second) {
        // A bind mount, a root inside another root, or a link the system does
        // not show as one (a loop): its files were met at the other place.
        wxLogWarning(_("Skipped the folder \"%s\": it was listed already under another path."),
                     Shown(PathText(above, level)));
        return false;
    }
    std::shared_ptr<const wxString> text;
    auto directoryText = [&] {
        if (!text)
            text = std::make_shared<const wxString>(PathText(above, level));
        return text;
    };
    // Names that are not valid UTF-8 are skipped, files and folders alike:
    // the program could not show them, nor act on them by their name.
    for (const std::string& name : listing.unnamed) {
        wxLogWarning(_("Skipped \"%s\" in \"%s\": its name is not valid UTF-8."),
                     wxString::From8BitData(name.c_str()), Shown(*directoryText()));
    }
    // Deeper than the handles allow, subfolders are opened by their path.
    if (!listing.dirs.empty() && m_spareHandles > 0) {
        level.handle = platform::HoldFolder(*listing.folder);
        if (level.handle)
            --m_spareHandles;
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
            HandleFile(directoryText(), listing, folderKnown, listing.files[start + i],
                       examined[i] ? &facts[i] : nullptr);
        }
    }
    level.subdirs = std::move(listing.dirs);
    return true;
}

void Walker::HandleFile(const std::shared_ptr<const wxString>& directory, const platform::DirListing& listing,
                        bool folderKnown, platform::DirEntry& entry, const platform::FileFacts* examined)
{
    if (!examined) {
        Unseen(wxString::Format(_("Cannot open the file \"%s\"."), platform::JoinPath(*directory, entry.text)));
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
    handed.directory = directory;
    handed.name = std::move(entry.text);
    handed.facts = facts;
    handed.where = listing.folder;
    handed.nameBytes = std::move(entry.bytes);
    m_out.Push(std::move(handed));
}
