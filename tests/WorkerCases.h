// The worker's fixtures for both systems: a search per digest mode, and a
// table of trees with what a search must make of each. The table's shared
// rows are in test_worker_shared.cpp; each system's source adds the rows
// that rest on that system.
#pragma once

#include "SearchTestSupport.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using Mode = DigestMode;

inline void PrintTo(Mode mode, std::ostream* out)
{
    *out << (mode == Mode::Plain ? "Plain" : "OnDemand");
}

inline bool Has(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

inline int Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

class WorkerTest : public ::testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite();

    SearchOutcome Search(const wxString& root) { return RunSearch(wxArrayString(1, &root), GetParam()); }

    wxInitializer m_init;
    TempDir m_dir;
};

// Paths in a tree case are relative to the test's folder, written with "/"
// and in UTF-8; they are compared as the program writes them.
struct ExpectedRow {
    const char* path;
    int group;
};

struct ExpectedCall {
    enum class Kind { Scan, NewGroup, Add, Finished };
    Kind kind;
    const char* path;
    int group;
    // NewGroup only: the member the store gives as the group's other file.
    const char* other;
};

inline ExpectedCall Scan(const char* path)
{
    return {ExpectedCall::Kind::Scan, path, 0, nullptr};
}
inline ExpectedCall NewGroup(int group, const char* path, const char* other)
{
    return {ExpectedCall::Kind::NewGroup, path, group, other};
}
inline ExpectedCall Add(int group, const char* path)
{
    return {ExpectedCall::Kind::Add, path, group, nullptr};
}
inline ExpectedCall Finished()
{
    return {ExpectedCall::Kind::Finished, nullptr, 0, nullptr};
}

struct TreeCase {
    // The test's name: letters and digits only.
    const char* name;
    // Makes the tree in the test's folder. What it puts in `held` stays
    // open until the search is over. May fail or skip the test.
    std::function<void(const TempDir& dir, HeldOpen& held)> make;
    // The store's rows: in ID order when `calls` is given, else in any
    // order (files of one folder come in the order the system lists them).
    std::vector<ExpectedRow> rows;
    SearchCounts counts;
    // Every Bridge call in order, when the tree fixes the order.
    std::vector<ExpectedCall> calls = {};
    std::vector<const char*> roots = {"root"};
};

inline void PrintTo(const TreeCase& tree, std::ostream* out)
{
    *out << tree.name;
}

// Where the walk takes each folder's files from: the listing made ahead of
// it, or a listing of its own when the folder was listed too far ahead to
// keep the names. Both must give the same search.
enum class Ahead { Kept, ListedAgain };

// Each row of a table runs in both digest modes, each with the folders'
// files kept from the listing ahead and listed again.
class WorkerTreeTest : public ::testing::TestWithParam<std::tuple<TreeCase, Mode, Ahead>> {
protected:
    static void SetUpTestSuite();

    wxInitializer m_init;
    TempDir m_dir;
};

std::string TreeCaseName(const ::testing::TestParamInfo<WorkerTreeTest::ParamType>& info);

// A system's rows of the table, with both digest modes.
inline auto TreeCases(const std::vector<TreeCase>& cases)
{
    return ::testing::Combine(::testing::ValuesIn(cases), ::testing::Values(Mode::OnDemand, Mode::Plain),
                              ::testing::Values(Ahead::Kept, Ahead::ListedAgain));
}
