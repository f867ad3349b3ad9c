// What Delete Copies may remove, as a table of what may stand where a copy
// was found. The rows both systems share are in test_copy_check_shared.cpp;
// each system's source adds the rows that rest on that system.
#pragma once

#include "RecordedSupport.h"
#include "SearchTestSupport.h"

#include "results/CopyCheck.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <functional>
#include <ostream>
#include <string>

inline void PrintTo(CopyCheck::Verdict verdict, std::ostream* out)
{
    switch (verdict) {
    case CopyCheck::Verdict::Remove:
        *out << "Remove";
        return;
    case CopyCheck::Verdict::Gone:
        *out << "Gone";
        return;
    case CopyCheck::Verdict::NotACopy:
        *out << "NotACopy";
        return;
    }
}

// The content of the kept file: its recorded size is "21".
constexpr const char* kKeptContent = "the same twenty bytes";

struct CopyCase {
    // The test's name: letters and digits only.
    const char* name;
    // Puts in place, in `dir` beside the kept file `kept`, what is found
    // where a copy was, and gives its path in `candidate`. What it puts in
    // `held` stays open while it is judged. May fail or skip the test.
    std::function<void(const TempDir& dir, const wxString& kept, wxString& candidate, HeldOpen& held)> make;
    CopyCheck::Verdict verdict;
};

inline void PrintTo(const CopyCase& copy, std::ostream* out)
{
    *out << copy.name;
}

class CopyVerdictTest : public ::testing::TestWithParam<CopyCase> {
protected:
    wxInitializer m_init;
    TempDir m_dir;
    const wxString m_kept = m_dir.File("kept", kKeptContent);
};

inline std::string CopyCaseName(const ::testing::TestParamInfo<CopyCase>& info)
{
    return info.param.name;
}
