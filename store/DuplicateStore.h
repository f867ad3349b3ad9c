// Every statement the program runs on the table `fstat`. Values are always
// bound parameters of prepared statements, never part of the statement text.
#pragma once

#include <wx/string.h>
#include <wx/wxsqlite3.h>

#include <cstdint>
#include <utility>
#include <vector>

class DuplicateStore {
public:
    // The connection is not owned; it must outlive the store. The statements
    // of one store object are used by one thread at a time (the worker's
    // store by the worker, the window's by the GUI thread); the connection
    // itself may be shared because it is opened in SQLite's serialised mode.
    explicit DuplicateStore(wxSQLite3Database* database);
    DuplicateStore(const DuplicateStore&) = delete;
    DuplicateStore& operator=(const DuplicateStore&) = delete;

    // Settings of the SQLite library for the whole process, before the first
    // connection is opened (afterwards SQLite refuses them, harmlessly): no
    // memory statistics, whose upkeep takes a process-wide lock for every
    // allocation SQLite makes. Any thread; once.
    static void PrepareLibrary();

    // The table's creation statement, exactly as the program has always run it.
    static wxString CreationStatement();
    // Runs the creation statement, then the indexes and settings that keep
    // lookups fast. Errors travel to the caller as wxSQLite3Exception.
    static void CreateSchema(wxSQLite3Database& database);

    // Empties the table for a search. `byDigest`: the search looks rows up by
    // their digest (FindGroup, MakeGroup) and the digest is indexed for it;
    // otherwise the index goes, since keeping it up costs each insert more
    // than any other part of the row. True; false when a statement failed.
    bool ClearFiles(bool byDigest);
    // The group of the first row with this digest: 0 or n >= 1; -1 without
    // a row; -2 when the query failed.
    int FindGroup(const wxString& hash);
    // One row as the search inserts it: texts already in UTF-8 (what SQLite
    // stores), so that the thread recording a file converts nothing. The
    // size is stored as its decimal text.
    struct RowText {
        const char* hash;
        const char* path;
        int group;
        const char* created;
        std::uint64_t size;
    };
    // Most rows one InsertRows statement takes.
    static constexpr std::size_t kMaxRowsAtOnce = 32;
    // Inserts `count` rows (1 to kMaxRowsAtOnce) in one statement, in their
    // order: each gets the next ID, so the first one's is `firstId`. One
    // statement for many rows spares the table's ID counter, kept in
    // sqlite_sequence, a read and a write per row. False when it failed; no
    // row is then inserted.
    bool InsertRows(const RowText* rows, std::size_t count, wxLongLong& firstId);
    // Gives every row with this digest the next group number and returns it;
    // -1 when the update failed. An error of the maximum query travels.
    int MakeGroup(const wxString& hash);
    // Both travel on error.
    int CountGroups();
    int CountGroupedFiles();
    // The first other path of the group, or the empty string. Travels on error.
    wxString FindOtherMember(const wxString& path, int group);
    // The stored creation text and size text of a path; false without a row.
    bool FindDetails(const wxString& path, wxString& created, wxString& size);
    // The size in bytes of the files of each group, by group number. The
    // files of a group have equal content, so one size stands for all; the
    // largest stored size is taken. Both travel on error.
    std::vector<std::pair<int, std::uint64_t>> GroupFileSizes();
    // The same for one group; false when it has no rows.
    bool GroupFileSize(int group, std::uint64_t& size);

    // Gives the row `id` its group and digest: the first file of a content
    // once a copy of it has been found. False when the update failed.
    bool SetGroupOfRow(wxLongLong id, int group, const wxString& hash);

    // Groups the writes that follow into one transaction until EndBatch.
    // A commit per file would cost more than the file; the connection's
    // other user, the GUI thread, only reads and sees the same rows either
    // way, since a transaction belongs to the connection, not to a thread.
    // False when the transaction could not be begun.
    bool BeginBatch();
    // Commits the open batch, if any. False when the commit failed, or when
    // SQLite had already rolled the batch back on its own (a full disk, an
    // I/O error): the batch's writes are then lost, and LastError says why.
    bool EndBatch();
    // True from BeginBatch to EndBatch, even when SQLite has meanwhile rolled
    // the batch back on its own: EndBatch is what tells of the loss.
    bool InBatch() const { return m_inBatch; }

    // SQLite's message for the last operation of this store that failed and
    // turned its error into a result code.
    const wxString& LastError() const { return m_lastError; }

private:
    wxSQLite3Statement& Prepared(wxSQLite3Statement& statement, const char* sql);
    // The insert of `rows` rows (1 to kMaxRowsAtOnce), prepared on first use.
    wxSQLite3Statement& InsertStatement(std::size_t rows);
    int MaxGroup();
    // Row of the last successful insert on this connection.
    wxLongLong LastInsertId();

    wxSQLite3Database* m_database;
    bool m_inBatch = false;
    wxString m_lastError;
    wxSQLite3Statement m_clear;
    wxSQLite3Statement m_findGroup;
    // By the number of rows, less one (InsertStatement).
    wxSQLite3Statement m_insertRows[kMaxRowsAtOnce];
    wxSQLite3Statement m_maxGroup;
    wxSQLite3Statement m_setGroup;
    wxSQLite3Statement m_countGrouped;
    wxSQLite3Statement m_otherMember;
    wxSQLite3Statement m_details;
    wxSQLite3Statement m_groupSizes;
    wxSQLite3Statement m_groupSize;
    wxSQLite3Statement m_setGroupOfRow;
};
