/*
 * Writes rows of group, path, size, creation time and mark to a CSV file in UTF-8. ExportCsv pulls
 * rows one by one from the caller's callback, turns paths into UTF-8 with CsvText, joins and
 * quotes the fields with CsvRecord, and collects the records in a buffer that it hands on in large
 * pieces. Beside receives them in a temporary file and must be used in the order Open, Write,
 * Finish. The destination is not touched before Finish, and a return before that leaves the
 * temporary file to Beside's destructor.
 */
#include "results/CsvExport.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <cstdio>

namespace {

// Appends one code point as one to four bytes. Surrogates and values past 0x10FFFF have no UTF-8
// form and become U+FFFD, so the output stays valid. For example, 0x20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::uint32_t code, std::string& out)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool NeedsQuotes(const std::string& field)
{
    // front() and back() below are undefined on an empty string.
    if (field.empty())
        return false;
    return field.find_first_of(",\"\r\n") != std::string::npos || field.front() == ' ' || field.back() == ' ';
}

std::string CreatedText(const CsvRow& row)
{
    if (!row.hasCreated)
        return std::string();
    const wxDateTime time(static_cast<time_t>(row.created));
    if (!time.IsValid())
        return std::string();
    // Local time, so the same file can read differently when exported in another time zone. `mon`
    // counts from 0, hence the + 1 below.
    const wxDateTime::Tm local = time.GetTm(wxDateTime::Local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.year, local.mon + 1, local.mday,
                  local.hour, local.min, local.sec);
    return text;
}

// The part of the export that writes: a temporary file beside the
// destination, removed unless it becomes the destination.
class Beside {
public:
    explicit Beside(const wxString& destination) : m_destination(destination) {}
    ~Beside()
    {
        // Closed before it is removed, because Windows does not delete a file that is still held
        // open this way.
        if (m_file.IsOpened())
            m_file.Close();
        if (!m_temporary.empty() && !m_renamed)
            wxRemoveFile(m_temporary);
    }

    bool Open()
    {
        // In the destination's own folder, so that the later rename stays on one volume.
        // "out/list.csv" gives names starting with "out/.list.csv-".
        const wxFileName name(m_destination);
        m_temporary = wxFileName::CreateTempFileName(
            wxFileName(name.GetPath(), "." + name.GetFullName() + "-").GetFullPath(), &m_file);
        return !m_temporary.empty() && m_file.IsOpened();
    }
    bool Write(const std::string& bytes)
    {
        // A short write counts as a failure; nothing to write counts as success.
        return bytes.empty() || m_file.Write(bytes.data(), bytes.size()) == bytes.size();
    }
    bool Finish()
    {
        // Closing comes first: it can still report a failed write, and Windows does not rename the
        // open file.
        if (!m_file.Close())
            return false;
        // Read and written as a file the user made (a temporary file is
        // made private); what the umask would take away of that is left to
        // the user's folder.
        wxFileName(m_temporary)
            .SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE | wxPOSIX_GROUP_READ | wxPOSIX_OTHERS_READ);
        // Linux replaces the destination in one step. Windows will not
        // rename over a file: the old one is moved aside first and put
        // back if the new one cannot take its name.
        if (wxRename(m_temporary, m_destination) == 0) {
            m_renamed = true;
            return true;
        }
        // With no file at the destination, the name was not taken and the rename failed for
        // another reason, so moving aside would not help.
        if (!wxFileExists(m_destination))
            return false;
        const wxString aside = m_temporary + "-old";
        if (wxRename(m_destination, aside) != 0)
            return false;
        if (wxRename(m_temporary, m_destination) != 0) {
            wxRename(aside, m_destination);
            return false;
        }
        m_renamed = true;
        wxRemoveFile(aside);
        return true;
    }

private:
    wxString m_destination;
    wxString m_temporary;
    wxFile m_file;
    bool m_renamed = false;
};

}  // namespace

std::string CsvText(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    const wchar_t* units = text.wc_str();
    const std::size_t length = text.length();
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t code = static_cast<std::uint32_t>(units[i]);
        // Where wchar_t has 16 bits, a surrogate pair is joined into one code point: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner passes through
        // alone and AppendUtf8 replaces it.
        if constexpr (sizeof(wchar_t) == 2) {
            code &= 0xFFFF;
            if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length) {
                const std::uint32_t low = static_cast<std::uint32_t>(units[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        AppendUtf8(code, out);
    }
    return out;
}

// Quotes inside a quoted field are doubled: a"b,c becomes "a""b,c". The last record ends in CR LF
// as well.
std::string CsvRecord(const std::vector<std::string>& fields)
{
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += ',';
        const std::string& field = fields[i];
        if (!NeedsQuotes(field)) {
            record += field;
            continue;
        }
        record += '"';
        for (char c : field) {
            if (c == '"')
                record += '"';
            record += c;
        }
        record += '"';
    }
    record += "\r\n";
    return record;
}

bool ExportCsv(const wxString& destination, const CsvRows& rows, wxString& error)
{
    // wxFile reports its failures through wxLog; this function reports
    // through `error`, once.
    wxLogNull quiet;
    const auto failed = [&]() {
        // Read before `file` is destroyed, so that its closing and removing cannot overwrite the
        // system's error.
        const wxString why = wxSysErrorMsgStr();
        error = wxString::Format(_("%s could not be written: %s"), destination, why);
        return false;
    };
    Beside file(destination);
    if (!file.Open())
        return failed();

    // The column order must match the record built in the loop. With no rows, this header is still
    // written.
    std::string buffer = CsvRecord({"Group", "Path", "Size (bytes)", "Created", "Marked"});
    constexpr std::size_t kFlushAt = 1 << 20;
    // One object serves all calls and is not reset between them, so a field the callback leaves
    // unset keeps the previous row's value.
    CsvRow row;
    while (rows(row)) {
        buffer += CsvRecord({std::to_string(row.group), CsvText(row.path), std::to_string(row.size),
                             CreatedText(row), row.marked ? "yes" : "no"});
        if (buffer.size() >= kFlushAt) {
            if (!file.Write(buffer))
                return failed();
            buffer.clear();
        }
    }
    if (!file.Write(buffer) || !file.Finish())
        return failed();
    return true;
}
