// Reading only what is needed (on demand) must find exactly what digesting
// every file (plain) finds: the same groups, numbers, rows and calls, on
// generated trees and on crafted ones, while reading only what could matter.
#include "WorkerLinuxSupport.h"

#include "search/ContentClassifier.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <map>
#include <random>
#include <set>
#include <string>

// Reading only what is needed must not change what the search finds.

TEST(WorkerEquivalence, OnDemandMatchesPlainOnGeneratedTrees)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    for (unsigned seed : {1u, 2u, 3u}) {
        TempDir dir;
        std::mt19937 random(seed);
        const std::string big(9000, 'q');
        std::vector<std::string> contents = {"", "", "a", "b", big, big, big, std::string(4096, 'q')};
        std::string nearFirst = big, nearLast = big;
        nearFirst.front() = 'r';
        nearLast.back() = 'r';
        contents.push_back(nearFirst);
        contents.push_back(nearLast);
        for (int i = 0; i < 12; ++i)
            contents.push_back(std::string(5000, 'a' + static_cast<char>(random() % 3)));
        // Many files of one size whose candidate sets split late: the same
        // first 4 KiB, six endings, so classes of many members.
        for (int i = 0; i < 150; ++i) {
            std::string ending(6000, 'm');
            ending.back() = static_cast<char>('0' + random() % 6);
            contents.push_back(ending);
        }
        // Files read in several pieces, only after they are named: three
        // copies, and two that differ from them in the last byte only.
        const std::string large = RandomBytes((3 << 20) / 2, seed);
        std::string lateLarge = large;
        lateLarge.back() ^= 1;
        for (const std::string* content : std::initializer_list<const std::string*>{&large, &large, &large, &lateLarge, &lateLarge})
            contents.push_back(*content);
        std::shuffle(contents.begin(), contents.end(), random);
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const int depth = static_cast<int>(random() % 3);
            wxString relative = "root";
            for (int d = 0; d < depth; ++d)
                relative += wxString::Format("/d%d", static_cast<int>(random() % 2));
            dir.File(wxString::Format("%s/f%zu", relative, i), contents[i]);
        }
        const wxString root = dir.Path() + "/root";
        const SearchOutcome plain = RunSearch(wxArrayString(1, &root), Mode::Plain);
        const SearchOutcome onDemand = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
        EXPECT_EQ(plain.calls, onDemand.calls) << "seed " << seed;
        EXPECT_EQ(plain.end.counts, onDemand.end.counts) << "seed " << seed;
        // Grouped rows carry their digest either way; ungrouped ones may
        // have been recorded without reading them.
        ASSERT_EQ(plain.rows.size(), onDemand.rows.size());
        for (std::size_t i = 0; i < plain.rows.size(); ++i) {
            EXPECT_EQ(plain.rows[i].path, onDemand.rows[i].path);
            EXPECT_EQ(plain.rows[i].group, onDemand.rows[i].group) << plain.rows[i].path;
            if (plain.rows[i].group != 0) {
                EXPECT_EQ(plain.rows[i].hash, onDemand.rows[i].hash) << plain.rows[i].path;
            }
        }
    }
}

// Heads are read many files at a time, together with those of the first
// files of their sizes. Here most sizes are met once in one folder and again
// in the next, where other sizes come in pairs, so that batches fill up with
// reads of every kind, in an order no two file systems list alike. Half of
// the pairs are copies; small and larger files alike.
TEST(WorkerEquivalence, SizesMetAgainInBatchesGroupAsWhenEveryFileIsDigested)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    int copies = 0;
    for (int i = 0; i < 600; ++i) {
        const std::size_t size = i % 3 != 2 ? 1 + i : 4097 + 97 * i;
        const std::string first = RandomBytes(size, static_cast<unsigned>(i));
        std::string second = first;
        if (i % 2 == 0)
            second[size / 2] ^= 1;
        else
            ++copies;
        dir.File(wxString::Format(i < 400 ? "root/a/f%03d" : "root/b/g%03d", i), first);
        dir.File(wxString::Format("root/b/f%03d", i), second);
    }
    const wxString root = dir.Path() + "/root";
    const SearchOutcome plain = RunSearch(wxArrayString(1, &root), Mode::Plain);
    const SearchOutcome onDemand = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
    ASSERT_TRUE(onDemand.end.counts);
    EXPECT_EQ(Counts(copies, 2 * copies), onDemand.end.counts);
    EXPECT_EQ(plain.calls, onDemand.calls);
}

TEST(WorkerEquivalence, OnDemandReadsOnlyWhatCouldMatterAndDigestsEachContentOnce)
{
    wxInitializer init;
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.File(wxString::Format("root/unique%d", i), std::string(100000 + i, 'u'));
    dir.File("root/copy1", std::string(50000, 'p'));
    dir.File("root/sub/copy2", std::string(50000, 'p'));
    dir.File("root/sub/deeper/copy3", std::string(50000, 'p'));
    dir.File("root/start1", "A" + std::string(30000, 's'));
    dir.File("root/start2", "B" + std::string(30000, 's'));
    const wxString root = dir.Path() + "/root";
    const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
    // The start of each same-size file; the second copy compared whole with
    // the first, the third with the content kept since; nothing of the files
    // of unique sizes. The third copy's start is not read apart when the
    // classifier takes it in a later batch than the pair, as a likely copy
    // read whole: which batch it falls in depends on how far the walk is.
    const std::uint64_t read = outcome.bytesRead;
    EXPECT_TRUE(read == 5u * 4096 + 3 * 50000 || read == 4u * 4096 + 3 * 50000) << read;
    // One digest for the class of three.
    EXPECT_EQ(50000u, outcome.md5Bytes);
    EXPECT_EQ(Counts(1, 3), outcome.end.counts);
}

// Files made to share the value of the unkeyed quick hash the search once
// used: each would have been read again against every earlier one. Its
// first 8-byte lane ends in a state that the next 8 bytes can cancel, so any
// start gives the same value. Now the hash is keyed per search, and the
// files cost one read each.
TEST(WorkerEquivalence, CraftedEqualQuickHashesCostOneReadEach)
{
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogBuffer);
    TempDir dir;
    const auto put64 = [](std::string& out, std::uint64_t value) { out.append(reinterpret_cast<const char*>(&value), 8); };
    constexpr int kFiles = 2000;
    std::string copy;
    for (int i = 0; i < kFiles; ++i) {
        const std::uint64_t x0 = 0x1000 + i;
        std::uint64_t a = (0x243f6a8885a308d3ull ^ 32) ^ x0;
        a *= 0xff51afd7ed558ccdull;
        a ^= a >> 32;
        std::string content;
        put64(content, x0);
        put64(content, 0x5555);
        put64(content, a);  // the state: the lane's next step gives the same result for every file
        put64(content, 0x7777);
        dir.File(wxString::Format("root/d%d/f%04d", i % 20, i), content);
        if (i == kFiles / 2)
            copy = content;
    }
    dir.File("root/zz/copy", copy);
    const wxString root = dir.Path() + "/root";
    const SearchOutcome outcome = RunSearch(wxArrayString(1, &root), Mode::OnDemand);
    EXPECT_EQ(Counts(1, 2), outcome.end.counts);
    // Each file's head, the first file of the size once more, and the copy
    // compared with its original: a few reads per file, not one per pair.
    EXPECT_LT(outcome.bytesRead, 3u * 33 * (kFiles + 1));
}
