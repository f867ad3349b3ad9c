// The CSV export: awkward names survive a round trip through a strict
// RFC 4180 reader (and through Python's csv module where there is one), the
// fields are UTF-8, and a file that cannot be written leaves nothing behind
// that looks complete.
#include "results/CsvExport.h"

#include "SearchTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Record = std::vector<std::string>;

// RFC 4180 to the letter: CRLF after every record, a quote only at the
// start of a field or doubled inside a quoted one, nothing between a closing
// quote and the next comma or line end. Anything else is an error, so that a
// writer that is merely lenient-compatible fails here.
bool ReadCsv(const std::string& text, std::vector<Record>& records, std::string& error)
{
    std::size_t i = 0;
    while (i < text.size()) {
        Record record;
        for (;;) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        error = "unterminated quoted field";
                        return false;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += text[i++];
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    if (text[i] == '"') {
                        error = "quote inside an unquoted field at " + std::to_string(i);
                        return false;
                    }
                    field += text[i++];
                }
            }
            record.push_back(field);
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            if (text.compare(i, 2, "\r\n") == 0) {
                i += 2;
                break;
            }
            error = "record not ended by CRLF at " + std::to_string(i);
            return false;
        }
        records.push_back(record);
    }
    return true;
}

std::string ReadAll(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CsvRows RowsOf(const std::vector<CsvRow>& rows)
{
    auto next = std::make_shared<std::size_t>(0);
    return [rows, next](CsvRow& row) {
        if (*next >= rows.size())
            return false;
        row = rows[(*next)++];
        return true;
    };
}

class CsvExportTest : public ::testing::Test {
protected:
    wxString In(const wxString& name) const { return m_dir.PathOf(name); }
    // The names in the folder, so that a temporary file left over shows.
    std::vector<wxString> Names() const
    {
        std::vector<wxString> names;
        wxDir dir(m_dir.Path());
        wxString name;
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            names.push_back(name);
        return names;
    }

    wxInitializer m_init;
    TempDir m_dir;
};

// Names a path may hold and a CSV field must carry.
const char* const kAwkward[] = {
    "plain.txt",
    "comma, in the name.txt",
    "a \"quoted\" word.txt",
    "\"starts with a quote",
    "line\nbreak.txt",
    "carriage\rreturn.txt",
    "both\r\nends.txt",
    " leading space.txt",
    "trailing space ",
    "résumé – 日本語 😀.txt",
    "\",\"\r\n\"",
};

std::vector<CsvRow> AwkwardRows()
{
    std::vector<CsvRow> rows;
    int group = 1;
    for (const char* name : kAwkward) {
        CsvRow row;
        row.group = group++;
        row.path = wxString::FromUTF8("/data/") + wxString::FromUTF8(name);
        row.size = 1234567890123ull;
        row.hasCreated = group % 2 == 0;
        row.created = 1700000000;
        row.marked = group % 3 == 0;
        rows.push_back(row);
    }
    return rows;
}

TEST(CsvRecordTest, FieldsAreQuotedExactlyWhenTheyNeedIt)
{
    const struct {
        std::string field;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"in side", "in side"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written + ",x\r\n", CsvRecord({c.field, "x"})) << c.field;
}

TEST(CsvRecordTest, TextIsUtf8AndACodeUnitThatIsNoCharacterBecomesAReplacement)
{
    EXPECT_EQ("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", CsvText(wxString::FromUTF8("é日😀")));
    // A lone surrogate, as a Windows name can hold one.
    std::wstring lone = L"a";
    lone.push_back(static_cast<wchar_t>(0xD800));
    lone.push_back(L'b');
    EXPECT_EQ("a\xef\xbf\xbd"
              "b",
              CsvText(wxString(lone.data(), lone.size())));
}

TEST_F(CsvExportTest, AwkwardNamesComeBackWholeThroughAStrictReader)
{
    const std::vector<CsvRow> rows = AwkwardRows();
    wxString error;
    ASSERT_TRUE(ExportCsv(In("results.csv"), RowsOf(rows), error)) << error;

    std::vector<Record> records;
    std::string readError;
    ASSERT_TRUE(ReadCsv(ReadAll(In("results.csv")), records, readError)) << readError;
    ASSERT_EQ(rows.size() + 1, records.size());
    EXPECT_EQ((Record{"Group", "Path", "Size (bytes)", "Created", "Marked"}), records[0]);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Record& r = records[i + 1];
        ASSERT_EQ(5u, r.size()) << i;
        EXPECT_EQ(std::to_string(rows[i].group), r[0]);
        EXPECT_EQ(std::string("/data/") + kAwkward[i], r[1]);
        EXPECT_EQ("1234567890123", r[2]);
        if (rows[i].hasCreated) {
            // Local time, so only its shape: "2023-11-14 22:13:20".
            ASSERT_EQ(19u, r[3].size()) << r[3];
            EXPECT_EQ('-', r[3][4]);
            EXPECT_EQ(' ', r[3][10]);
            EXPECT_EQ(':', r[3][13]);
        } else {
            EXPECT_EQ("", r[3]);
        }
        EXPECT_EQ(rows[i].marked ? "yes" : "no", r[4]);
    }
    EXPECT_EQ(std::vector<wxString>{"results.csv"}, Names());
}

TEST_F(CsvExportTest, AwkwardNamesComeBackWholeThroughPythonsCsvModule)
{
    if (std::system("python3 -c \"import csv\"") != 0)
        GTEST_SKIP() << "no python3 here";
    const std::vector<CsvRow> rows = AwkwardRows();
    wxString error;
    ASSERT_TRUE(ExportCsv(In("results.csv"), RowsOf(rows), error)) << error;
    // Python reads the file as RFC 4180 (newline='' keeps the line breaks
    // inside fields) and writes each path back as hexadecimal UTF-8, one a
    // line.
    const std::string script = "import csv,sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8', errors='strict') as f:\n"
                               "    rows = list(csv.reader(f, strict=True))\n"
                               "with open(sys.argv[2], 'w') as out:\n"
                               "    for row in rows[1:]:\n"
                               "        out.write(str(len(row)) + ' ' + row[1].encode('utf-8').hex() + '\\n')\n";
    std::ofstream(In("read.py").fn_str()) << script;
    const wxString command =
        wxString::Format("python3 \"%s\" \"%s\" \"%s\"", In("read.py"), In("results.csv"), In("paths.txt"));
    ASSERT_EQ(0, std::system(command.ToStdString().c_str()));
    std::istringstream lines(ReadAll(In("paths.txt")));
    for (const char* name : kAwkward) {
        std::size_t fields = 0;
        std::string hex;
        ASSERT_TRUE(lines >> fields >> hex) << name;
        EXPECT_EQ(5u, fields) << name;
        std::string path;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            path += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        EXPECT_EQ(std::string("/data/") + name, path);
    }
}

TEST_F(CsvExportTest, AnOldFileIsReplacedWholeAndNoTemporaryIsLeft)
{
    {
        wxFFile old(In("results.csv"), "wb");
        ASSERT_TRUE(old.Write(std::string(100000, 'z').c_str(), 100000));
    }
    wxString error;
    ASSERT_TRUE(ExportCsv(In("results.csv"), RowsOf({CsvRow()}), error)) << error;
    EXPECT_EQ("Group,Path,Size (bytes),Created,Marked\r\n0,,0,,no\r\n", ReadAll(In("results.csv")));
    EXPECT_EQ(std::vector<wxString>{"results.csv"}, Names());
}

TEST_F(CsvExportTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    wxString error;
    // A folder that is not there.
    const wxString missing = In("no such folder/results.csv");
    EXPECT_FALSE(ExportCsv(missing, RowsOf(AwkwardRows()), error));
    EXPECT_NE(wxNOT_FOUND, error.Find(missing)) << error;
    EXPECT_TRUE(Names().empty());

    // A folder stands at the name: it stays as it is, and so does what it
    // holds.
    ASSERT_TRUE(wxMkdir(In("taken.csv")));
    {
        wxFFile inner(In("taken.csv/inner"), "wb");
        ASSERT_TRUE(inner.Write(wxString("kept")));
    }
    error.clear();
    EXPECT_FALSE(ExportCsv(In("taken.csv"), RowsOf(AwkwardRows()), error));
    EXPECT_NE(wxNOT_FOUND, error.Find("taken.csv")) << error;
    EXPECT_TRUE(wxDirExists(In("taken.csv")));
    EXPECT_EQ("kept", ReadAll(In("taken.csv/inner")));
    EXPECT_EQ(std::vector<wxString>{"taken.csv"}, Names());
}

}  // namespace
