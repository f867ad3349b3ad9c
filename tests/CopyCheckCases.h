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

// The content of the kept file.
constexpr const char* kKeptContent = "the same twenty bytes";

struct CopyCase {
    // The test's name: letters and digits only.
    const char* name;
    // Puts in place, in `dir` beside the kept file `kept`, the file the
    // search found where a copy was, and gives its path in `candidate`. The
    // search records it as it is then. May fail or skip the test.
    std::function<void(const TempDir& dir, const wxString& kept, wxString& candidate)> make;
    // What happens to it after the search, before Delete Copies; what it
    // puts in `held` stays open while the removal is tried. May be empty.
    std::function<void(const TempDir& dir, const wxString& kept, const wxString& candidate, HeldOpen& held)> change;
    Removal outcome;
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
