// The results as a CSV file (RFC 4180): UTF-8 without a byte order mark, a
// header row, CRLF at the end of every record, and a field quoted, with its
// quotes doubled, when it holds a comma, a quote, a CR or an LF (or begins
// or ends with a space, which some readers would trim). The columns: group
// number, path, size in bytes, creation time (local time, "2026-12-18
// 14:01:17"; empty when unknown), marked ("yes" or "no").
// Any thread; touches no window.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CsvRow {
    int group = 0;
    wxString path;
    std::uint64_t size = 0;
    bool hasCreated = false;
    // Seconds since the epoch.
    std::int64_t created = 0;
    bool marked = false;
};

// Fills `row` with the next row and returns true, or returns false at the
// end.
using CsvRows = std::function<bool(CsvRow& row)>;

// One record with its CRLF, each field quoted as it needs. The fields are
// UTF-8 already.
std::string CsvRecord(const std::vector<std::string>& fields);

// UTF-8 of a path exactly as the program holds it: a code unit that is no
// character (a lone surrogate of a Windows name) becomes U+FFFD, which UTF-8
// can carry; a Linux name's stray bytes stay the private-use characters the
// program shows for them.
std::string CsvText(const wxString& text);

// Writes the file at `destination`: the records go to a new file beside it,
// which takes the destination's name only once all of it is written and
// closed. True on success; otherwise false with `error` saying why for the
// user, and the destination as it was (no file, or the old one whole).
bool ExportCsv(const wxString& destination, const CsvRows& rows, wxString& error);
