// Files that change while the search reads them, by accident or on purpose:
// whatever moved, a digest stored for a file nobody touched is that file's
// MD5, untouched files with the same bytes are never split between groups,
// and a file that changed while it was read is never grouped.
#include "WorkerLinuxSupport.h"

#include "platform/Md5.h"
#include "platform/Paths.h"
#include "search/ContentClassifier.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

TEST(WorkerLargeFiles, AFileThatChangesWhileReadIsNeverGrouped)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    struct Case {
        const char* name;
        std::function<void(const wxString& first, const wxString& second)> change;
    };
    const std::string content = RandomBytes(2 << 20, 11);
    const Case cases[] = {
        {"second shrinks", [](const wxString&, const wxString& second) { ASSERT_EQ(0, truncate(second.fn_str(), 1 << 20)); }},
        {"second grows", [](const wxString&, const wxString& second) {
             std::ofstream(second.fn_str(), std::ios::binary | std::ios::app) << "x";
         }},
        {"first disappears", [](const wxString& first, const wxString&) { ASSERT_EQ(0, unlink(first.fn_str())); }},
        {"first holds other bytes", [&](const wxString& first, const wxString&) {
             ASSERT_EQ(0, unlink(first.fn_str()));
             std::ofstream(first.fn_str(), std::ios::binary) << RandomBytes(content.size(), 12);
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.File("root/a", content);
        dir.File("root/b", content);
        const wxString root = dir.Path() + "/root";
        RecordingBridge bridge;
        // The second file of the walk is named before its bytes are read:
        // the change comes between its opening and the comparison.
        wxString first;
        bridge.onScanning = [&](const wxString& path) {
            if (first.empty())
                first = path;
            else
                c.change(first, path);
        };
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand, nullptr, &bridge);
        EXPECT_EQ(2u, outcome.rows.size()) << c.name;
        EXPECT_FALSE(Has(outcome.calls, "new ")) << c.name;
        ASSERT_TRUE(outcome.end.counts) << c.name;
        EXPECT_EQ(Counts(0, 0), outcome.end.counts) << c.name;
    }
}
// Files changed on purpose while the search runs. Whatever moved, a digest
// stored for a file nobody touched is that file's MD5, and untouched files
// with the same bytes are never split between groups.

namespace {

std::string ReadAll(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Md5Hex(const std::string& bytes)
{
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.FinishHex().ToStdString();
}

// The files of `folder` in the order the walk lists them: the order the
// system's directory listing gives, which writing to the files leaves alone.
std::vector<wxString> ListingOrder(const wxString& folder)
{
    std::vector<wxString> paths;
    DIR* dir = opendir(folder.fn_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        if (entry->d_name[0] != '.')
            paths.push_back(folder + "/" + wxString::FromUTF8(entry->d_name));
    }
    if (dir)
        closedir(dir);
    return paths;
}

// Returns once the clock the file system stamps files with has passed the
// stamps of `paths`: a change made afterwards gives each file a state the
// walk cannot have seen, even where that clock is coarse.
void AfterTheNewestStamp(const std::vector<wxString>& paths, const TempDir& dir)
{
    timespec newest{};
    const auto later = [](const timespec& a, const timespec& b) {
        return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
    };
    for (const wxString& path : paths) {
        struct stat st;
        if (stat(path.fn_str(), &st) == 0 && later(st.st_mtim, newest))
            newest = st.st_mtim;
        if (stat(path.fn_str(), &st) == 0 && later(st.st_ctim, newest))
            newest = st.st_ctim;
    }
    EXPECT_TRUE(WaitUntil([&] {
        const wxString probe = dir.File("clock-probe", "");
        struct stat st;
        return stat(probe.fn_str(), &st) == 0 && later(st.st_mtim, newest);
    }));
}

void Overwrite(const wxString& path, const std::string& bytes)
{
    // In place: the same file, another state.
    const int fd = open(path.fn_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), pwrite(fd, bytes.data(), bytes.size(), 0));
    close(fd);
}

void ExpectTrueToContents(const SearchOutcome& outcome, const std::set<wxString>& touched, const char* name)
{
    std::map<std::string, std::set<int>> groupsByContent;
    for (const StoreRow& row : outcome.rows) {
        if (touched.count(row.path))
            continue;
        const std::string md5 = Md5Hex(ReadAll(row.path));
        if (!row.hash.empty()) {
            EXPECT_EQ(md5, row.hash) << name << ": " << row.path;
        }
        groupsByContent[md5].insert(row.group);
    }
    for (const auto& content : groupsByContent)
        EXPECT_EQ(1u, content.second.size()) << name << ": equal untouched files split";
}

}  // namespace

TEST(WorkerChanges, FilesChangedDuringTheSearchNeverLendTheirDigestToOthers)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    // Larger than what the classifier reads ahead, so that a file is named
    // before its bytes are read, and the change comes in between.
    const std::string c = RandomBytes(2 << 20, 21);
    // The same start and size: compared with the class of `c`, byte by byte.
    std::string other = c;
    other.back() ^= 0x5a;
    // Small classes filling the whole budget of kept contents first: no more
    // contents are kept in memory, and the members of later classes are read
    // again from disk.
    const int budgetClasses = static_cast<int>(ContentClassifier::kKeepTotal / (256 << 10));
    std::vector<std::string> budgetSpent;
    for (int i = 0; i < budgetClasses; ++i) {
        budgetSpent.push_back(RandomBytes(256 << 10, 1000 + i));
        budgetSpent.push_back(budgetSpent.back());
    }
    const std::string middle = RandomBytes(64 << 10, 22);
    std::string middleOther = middle;
    middleOther.back() ^= 0x5a;
    std::string middleThird = middle;
    middleThird[middle.size() / 2] ^= 0x5a;
    auto after = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = budgetSpent;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const std::size_t spent = budgetSpent.size();
    // Files of sizes of their own, more than a batch of them: a copy after
    // them is classified in a later batch than the pair of its content,
    // when its size is known to have copies, and read whole at once. The
    // large pair holds the classifier until the change: after the batch
    // read the copy, or before.
    std::vector<std::string> fillers;
    for (int i = 1; i <= 70; ++i)
        fillers.push_back(std::string(static_cast<std::size_t>(i), 'f'));
    auto joined = [&](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<std::string> readBeforeChange = joined({{middle, middle}, fillers, {c, c, middle}});
    const std::vector<std::string> changedBeforeRead = joined({{middle, middle, c, c}, fillers, {middle}});
    const std::size_t later = readBeforeChange.size() - 1;
    using Paths = std::vector<wxString>;
    struct Attack {
        const char* name;
        // Contents in walk order.
        std::vector<std::string> contents;
        // The change comes when the file at this position is named.
        std::size_t trigger;
        std::function<void(const Paths& paths, const TempDir& dir)> change;
        std::set<std::size_t> touched;
        int groups;
        // -1: either way, as the change lands before or after the head of
        // the file was read.
        int unseen;
        // What the first file left out is said of it, where it matters.
        const char* why = nullptr;
    };
    const Attack attacks[] = {
        // The file the class was proved with holds what the third holds now:
        // the third must not join with the class's digest.
        {"first member renamed over",
         {c, c, other}, 2,
         [&](const Paths& paths, const TempDir& dir) {
             const wxString spare = dir.File("spare", other);
             ASSERT_EQ(0, rename(spare.fn_str(), paths[0].fn_str()));
         },
         {0}, 1, 0},
        {"first member rewritten in place", {c, c, other}, 2,
         [&](const Paths& paths, const TempDir&) { Overwrite(paths[0], other); }, {0}, 1, 0},
        // The class of smaller files was made before the change and is read
        // again from disk after it.
        {"first member renamed over, nothing kept in memory", after({middle, middle, c, c, middleOther}), spent + 3,
         [&](const Paths& paths, const TempDir& dir) {
             const wxString spare = dir.File("spare", middleOther);
             ASSERT_EQ(0, rename(spare.fn_str(), paths[spent].fn_str()));
         },
         {spent}, budgetClasses + 2, 0},
        // The second member stands in for it: one group, as when every file
        // is digested.
        {"first member vanished", {c, c, c, c}, 2,
         [](const Paths& paths, const TempDir&) { ASSERT_EQ(0, unlink(paths[0].fn_str())); }, {0}, 1, 0},
        {"first and second members vanished", {c, c, c, c}, 2,
         [](const Paths& paths, const TempDir&) {
             ASSERT_EQ(0, unlink(paths[0].fn_str()));
             ASSERT_EQ(0, unlink(paths[1].fn_str()));
         },
         {0, 1}, 2, 0},
        // The change lands after the classifier read the heads of the batch
        // and before it classifies the files: what was read is no longer so.
        {"empty file deleted", {c, c, "", ""}, 1,
         [](const Paths& paths, const TempDir&) { ASSERT_EQ(0, unlink(paths[3].fn_str())); }, {3}, 1, 1},
        {"empty file grown", {c, c, "", ""}, 1,
         [](const Paths& paths, const TempDir&) {
             std::ofstream(paths[3].fn_str(), std::ios::binary | std::ios::app) << "x";
         },
         {3}, 1, 1},
        // Three contents share a size and their first 4 KiB: the last file
        // is compared with the class's kept content from the bytes its
        // hash was made of, and those must be of the file the walk saw. The
        // pair of large files holds the classifier until the change.
        {"file behind a shared first 4 KiB rewritten to a kept content",
         {middle, middleOther, middle, c, c, middleThird}, 4,
         [&](const Paths& paths, const TempDir&) { Overwrite(paths[5], middle); }, {5}, 2, 1},
        // A likely copy read whole grows: its bytes no longer count, or the
        // whole read fails and it is read again the way of any file. Either
        // way it is left out as changed.
        {"later copy grown after its batch read it whole", readBeforeChange, later - 2,
         [&](const Paths& paths, const TempDir&) {
             std::ofstream(paths[later].fn_str(), std::ios::binary | std::ios::app) << "x";
         },
         {later}, 2, 1, "changed while it was read"},
        {"later copy grown before its batch read it", changedBeforeRead, 2,
         [&](const Paths& paths, const TempDir&) {
             std::ofstream(paths[later].fn_str(), std::ios::binary | std::ios::app) << "x";
         },
         {later}, 2, 1, "changed while it was read"},
        {"small file rewritten at its size", {c, c, "small", "small"}, 1,
         [](const Paths& paths, const TempDir&) { Overwrite(paths[3], "SMALL"); }, {3}, 1, -1},
    };
    for (const Attack& attack : attacks) {
        TempDir dir;
        for (std::size_t i = 0; i < attack.contents.size(); ++i)
            dir.File(wxString::Format("root/f%zu", i), "");
        const wxString root = dir.Path() + "/root";
        const Paths paths = ListingOrder(root);
        ASSERT_EQ(attack.contents.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            dir.File(paths[i].Mid(dir.Path().size() + 1), attack.contents[i]);
        RecordingBridge bridge;
        bridge.onScanning = [&](const wxString& path) {
            if (path == paths[attack.trigger]) {
                // Every file is examined before the change, so the change
                // is one the search must notice, not the state it first saw.
                EXPECT_TRUE(WaitUntil([&] { return bridge.worker->Progress().filesFound >= paths.size(); }));
                AfterTheNewestStamp(paths, dir);
                attack.change(paths, dir);
            }
        };
        const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand, nullptr, &bridge);
        std::set<wxString> touched;
        for (std::size_t i : attack.touched)
            touched.insert(paths[i]);
        ExpectTrueToContents(outcome, touched, attack.name);
        EXPECT_EQ(attack.groups, Count(outcome.calls, "new ")) << attack.name;
        if (attack.unseen >= 0) {
            EXPECT_EQ(static_cast<std::uint64_t>(attack.unseen), outcome.end.unseen) << attack.name;
        }
        if (attack.why) {
            EXPECT_TRUE(outcome.end.firstUnseen.Contains(attack.why)) << attack.name << ": " << outcome.end.firstUnseen;
        }
    }
}
// A writer changes a file the classifier has half read: the bytes read are
// half of each state, and no state of the file.
TEST(WorkerChanges, AFileRewrittenWhileItIsComparedIsNotGrouped)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    constexpr std::uint64_t kSize = 256ull << 20;
    const wxString root = dir.Dir("root");
    for (const char* name : {"/a", "/b"}) {
        std::ofstream(std::string((root + name).fn_str()), std::ios::binary);
        ASSERT_EQ(0, truncate((root + name).fn_str(), static_cast<off_t>(kSize)));
    }
    RecordingBridge bridge;
    std::mutex mutex;
    std::vector<wxString> named;
    bridge.onScanning = [&](const wxString& path) {
        std::lock_guard<std::mutex> lock(mutex);
        named.push_back(path);
    };
    wxString rewritten;
    const SearchOutcome outcome =
        RunSearch(wxArrayString(1, &root), Mode::OnDemand, nullptr, &bridge, [&](WorkerSamefold& worker) {
            // Both files are read side by side: past a quarter of each, the
            // change lands in what was read already.
            ASSERT_TRUE(WaitUntil([&] { return worker.BytesRead() > kSize / 2; }));
            worker.PauseSearch();
            ASSERT_TRUE(WaitUntilStill([&] { return worker.BytesRead(); }));
            {
                std::lock_guard<std::mutex> lock(mutex);
                ASSERT_EQ(2u, named.size());
                rewritten = named[1];
            }
            const int fd = open(rewritten.fn_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(1, pwrite(fd, "x", 1, 8192));
            close(fd);
            worker.ResumeSearch();
        });
    EXPECT_FALSE(Has(outcome.calls, "new "));
    EXPECT_EQ(1u, outcome.end.unseen);
    EXPECT_TRUE(outcome.end.firstUnseen.Contains("changed while it was read")) << outcome.end.firstUnseen;
}
