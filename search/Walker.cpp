#include "search/Walker.h"

#include "platform/OpenFileLimit.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace {

wxString Shown(const wxString& directory)
{
    return directory.empty() ? wxString("/") : directory;
}

// A name that has no text form, for a message: printable ASCII as it is,
// every other byte as \xNN, so that the user can find the entry.
wxString Escaped(const std::string& name)
{
    wxString shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
            shown += static_cast<wchar_t>(byte);
        else
            shown += wxString::Format("\\x%02X", byte);
    }
    return shown;
}

}  // namespace

std::size_t Walker::LevelHandles()
{
    return platform::RaiseOpenFileLimit() / 8;
}

Walker::Walker(const wxArrayString& roots, const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt,
               PauseGate& gate, FolderLister& folders, WalkQueue& out, UnseenFiles& unseen)
    : m_roots(roots),
      m_keepGoing(keepGoing),
      m_halt(halt),
      m_gate(gate),
      m_folders(folders),
      m_unseen(unseen),
      m_out(out),
      m_spareHandles(LevelHandles())
{
}

void Walker::Unseen(const wxString& why)
{
    wxLogWarning("%s", why);
    m_unseen.Add(why);
}

void Walker::Run()
{
    // The folders come in walk order, each at most one level below the one
    // before: the stack of levels follows them, and keeps for each level its
    // name and not its path, so that memory grows with the depth, not with
    // the depth times the length of the path.
    std::vector<Level> levels;
    std::size_t nextRoot = 0;
    ListedFolder listed;
    while (m_keepGoing && !Halted() && m_folders.Next(listed)) {
        while (levels.size() > listed.depth) {
            if (levels.back().handle)
                ++m_spareHandles;
            levels.pop_back();
        }
        // Below a folder the walk could not take after all (gone, or
        // replaced since it was listed): left out with it.
        if (levels.size() < listed.depth)
            continue;
        ++m_folderEntries;
        Level level;
        level.name = std::move(listed.name);
        if (listed.depth == 0) {
            level.text = m_roots[nextRoot++];
        } else if (!platform::PathText(level.name, level.text)) {
            continue;
        }
        if (ListAndHandleFiles(levels, level, listed))
            levels.push_back(std::move(level));
    }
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

bool Walker::TakeListedFiles(const platform::Folder* parent, const std::string& path, Level& level,
                             ListedFolder& listed, platform::DirListing& listing)
{
    auto open = [&] {
        return platform::OpenListedFolder(parent, level.name, path, listed.listing, listing.folder, listing.id);
    };
    bool opened = open();
    while (!opened && platform::LastFailureWasNoRoom() && m_out.WaitForAFolderToClose())
        opened = open();
    if (!opened)
        return false;
    const std::string& names = listed.listing.names;
    listing.files.resize(listed.listing.files);
    std::size_t start = 0;
    std::size_t kept = 0;
    for (std::uint32_t i = 0; i < listed.listing.files; ++i) {
        platform::DirEntry& entry = listing.files[kept];
        entry.bytes.assign(platform::NextName(names, start));
        if (platform::PathText(entry.bytes, entry.text))
            ++kept;
        else
            listing.unnamed.push_back(entry.bytes);
    }
    listing.files.resize(kept);
    for (std::size_t at = 0; at < listed.listing.unnamed.size();)
        listing.unnamed.emplace_back(platform::NextName(listed.listing.unnamed, at));
    for (std::size_t at = 0; at < listed.listing.unnamedDirs.size();)
        listing.unnamedDirs.emplace_back(platform::NextName(listed.listing.unnamedDirs, at));
    return true;
}

bool Walker::ListAndHandleFiles(const std::vector<Level>& above, Level& level, ListedFolder& listed)
{
    m_gate.Pass();
    if (listed.state == ListedFolder::State::Unreadable) {
        Unseen(wxString::Format(_("Cannot read the folder \"%s\"."), Shown(PathText(above, level))));
        return false;
    }
    if (listed.state == ListedFolder::State::ListedAlready) {
        // A bind mount, a root inside another root, or a link the system does
        // not show as one (a loop): its files were met at the other place.
        wxLogWarning(_("Skipped the folder \"%s\": it was listed already under another path."),
                     Shown(PathText(above, level)));
        return false;
    }
    if (!m_out.WaitForFolderRoom())
        return false;
    const std::string path = PathBytes(above, level);
    const platform::Folder* parent = above.empty() ? nullptr : above.back().handle.get();
    platform::DirListing listing;
    bool listedHere = false;
    if (listed.listing.filesCarried) {
        listedHere = TakeListedFiles(parent, path, level, listed, listing);
    } else {
        // Listed too far ahead to keep its files' names: listed again.
        auto list = [&] {
            return parent ? platform::ListDirectoryIn(*parent, level.name, path, listed.device, listing)
                          : platform::ListDirectory(path, listed.device, listing);
        };
        listedHere = list();
        // No room for one more open file: the folders that files waiting
        // for their verdicts hold open close one by one, and the folder is
        // tried again, rather than left out with everything below it.
        while (!listedHere && platform::LastFailureWasNoRoom() && m_out.WaitForAFolderToClose())
            listedHere = list();
    }
    if (!listedHere) {
        Unseen(wxString::Format(_("Cannot read the folder \"%s\"."), Shown(PathText(above, level))));
        return false;
    }
    // Each identity was walked once when it was listed ahead; a folder put in
    // this one's place since then may be one walked already, or one the
    // lister has yet to come to.
    if (!(listing.id == listed.listing.id)) {
        Unseen(wxString::Format(_("The folder \"%s\" was replaced while it was searched."),
                                Shown(PathText(above, level))));
        return false;
    }
    const bool folderKnown = listing.id.inode != 0;
    std::shared_ptr<const wxString> text;
    auto directoryText = [&] {
        if (!text)
            text = std::make_shared<const wxString>(PathText(above, level));
        return text;
    };
    // A name with no text form could be neither shown nor acted on: the
    // entry is skipped, and counted, so that the search is not taken for
    // complete. A folder counts once, for all that is in it.
    for (const std::string& name : listing.unnamed) {
        Unseen(wxString::Format(_("Skipped \"%s\" in \"%s\": its name is not valid UTF-8 and holds a code that is "
                                  "not a Unicode character, which the program cannot show."),
                                Escaped(name), Shown(*directoryText())));
    }
    for (const std::string& name : listing.unnamedDirs) {
        Unseen(wxString::Format(_("Skipped the folder \"%s\" in \"%s\" and did not search what is in it: its name "
                                  "is not valid UTF-8 and holds a code that is not a Unicode character, which the "
                                  "program cannot show."),
                                Escaped(name), Shown(*directoryText())));
    }
    // Deeper than the handles allow, subfolders are opened by their path.
    if (listed.listing.dirs > 0 && m_spareHandles > 0) {
        level.handle = platform::HoldFolder(*listing.folder);
        if (level.handle)
            --m_spareHandles;
    }
    if (!listing.files.empty())
        listing.folder = m_out.Counted(std::move(listing.folder));
    // One system call per file. Measured on Linux against a batch through
    // io_uring (one submission for 64 statx calls): the kernel hands every
    // statx of a ring to a worker thread of its own, and the hand-overs cost
    // more than the calls they saved, a tenth of the search's time and CPU
    // on trees of small files.
    platform::FileFacts facts;
    for (platform::DirEntry& entry : listing.files) {
        m_gate.Pass();
        if (Halted())
            return false;
        const bool examined = platform::ExamineIn(*listing.folder, entry.bytes, facts);
        HandleFile(directoryText(), listing, folderKnown, entry, examined ? &facts : nullptr);
    }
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
    handed.folderId = listing.id;
    handed.where = listing.folder;
    handed.nameBytes = std::move(entry.bytes);
    m_out.Push(std::move(handed));
}
