// A CSV export whose writing fails part way (the file size limit of the
// process stands in for a full disk): the failure is reported, the old file
// stays whole and no part of the new one is left.
#include "results/CsvExport.h"

#include "SearchTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/init.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace {

// Lowers the soft file size limit while it lives; a write past it fails
// with EFBIG instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

TEST(CsvExportLinuxTest, AWriteThatFailsPartWayLeavesTheOldFileWhole)
{
    wxInitializer init;
    TempDir dir;
    const wxString destination = dir.File("results.csv", "old results\r\n");

    // About 3 MB of rows, so that several writes happen before the end.
    int left = 30000;
    const CsvRows rows = [&](CsvRow& row) {
        if (left-- == 0)
            return false;
        row.group = left;
        row.path = "/a/rather/long/path/to/make/the/file/grow/quickly/" + wxString('x', 40);
        row.size = 12345;
        return true;
    };
    wxString error;
    bool written;
    {
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.Set());
        written = ExportCsv(destination, rows, error);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(wxNOT_FOUND, error.Find("results.csv")) << error;

    std::ifstream in(destination.fn_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ("old results\r\n", text.str());
    wxArrayString names;
    wxDir::GetAllFiles(dir.Path(), &names, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(destination, names[0]);
}

}  // namespace
