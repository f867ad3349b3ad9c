#include "store/DuplicateStore.h"

#include <wx/filefn.h>

#include <sqlite3.h>

#include <mutex>
#include <string>

namespace {

// Resets a reused statement even when the previous use left by an error.
class StatementUse {
public:
    explicit StatementUse(wxSQLite3Statement& statement) : m_statement(statement) {}
    ~StatementUse()
    {
        try {
            m_statement.Reset();
        } catch (const wxSQLite3Exception&) {
            // Reset repeats the error of the last step, which the caller has
            // already handled or is handling.
        }
    }

private:
    wxSQLite3Statement& m_statement;
};

}  // namespace

DuplicateStore::DuplicateStore(wxSQLite3Database* database) : m_database(database) {}

void DuplicateStore::PrepareLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

wxString DuplicateStore::CreationStatement()
{
    static const char* const pieces[] = {
        "CREATE TABLE \"fstat\"",
        "(",
        "\"ID\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,",
        "\"HASH\" TEXT NOT NULL,",
        "\"PATH\" TEXT NOT NULL,",
        "\"ID_COPY\" INTEGER NOT NULL DEFAULT 0,",
        "\"CREATED\" TEXT NOT NULL,",
        "\"SIZE\" TEXT NOT NULL",
        ")",
    };
    wxString statement;
    for (const char* piece : pieces) {
        if (!statement.empty())
            statement += wxString(' ', 28);
        statement += piece;
    }
    return statement;
}

void DuplicateStore::CreateSchema(wxSQLite3Database& database)
{
    database.ExecuteUpdate(CreationStatement());
    // The file is scratch space, made anew at every start: nothing in it is
    // worth a flush to disk, and a journal file per statement would cost more
    // than the statement.
    database.ExecuteUpdate("PRAGMA synchronous=OFF");
    database.ExecuteQuery("PRAGMA journal_mode=MEMORY").Finalize();
    // One connection uses the file for the whole run: holding the file lock
    // spares two lock calls and a cache check per statement.
    database.ExecuteQuery("PRAGMA locking_mode=EXCLUSIVE").Finalize();
    database.ExecuteUpdate("CREATE INDEX fstat_path ON fstat(PATH)");
    // Most rows belong to no group (0) and come in rising ID order: in
    // descending order of group their entries go to the index's end, where
    // SQLite appends without rebalancing, instead of just before group 1's.
    database.ExecuteUpdate("CREATE INDEX fstat_group ON fstat(ID_COPY DESC)");
}

wxSQLite3Statement& DuplicateStore::Prepared(wxSQLite3Statement& statement, const char* sql)
{
    if (!statement.IsOk())
        statement = m_database->PrepareStatement(sql);
    return statement;
}

wxSQLite3Statement& DuplicateStore::InsertStatement(std::size_t rows)
{
    wxSQLite3Statement& insert = m_insertRows[rows - 1];
    if (!insert.IsOk()) {
        std::string sql = "INSERT INTO fstat (ID, HASH, PATH, ID_COPY, CREATED, SIZE) VALUES ";
        for (std::size_t i = 0; i < rows; ++i)
            sql += i == 0 ? "(NULL, ?, ?, ?, ?, ?)" : ", (NULL, ?, ?, ?, ?, ?)";
        insert = m_database->PrepareStatement(sql.c_str());
    }
    return insert;
}

bool DuplicateStore::ClearFiles(bool byDigest)
{
    try {
        {
            wxSQLite3Statement& clear = Prepared(m_clear, "DELETE FROM fstat WHERE 1");
            StatementUse use(clear);
            clear.ExecuteQuery();
        }
        // On the empty table, made or dropped at once.
        m_database->ExecuteUpdate(byDigest ? "CREATE INDEX IF NOT EXISTS fstat_hash ON fstat(HASH)"
                                           : "DROP INDEX IF EXISTS fstat_hash");
        return true;
    } catch (const wxSQLite3Exception& e) {
        m_lastError = e.GetMessage();
        return false;
    }
}

int DuplicateStore::FindGroup(const wxString& hash)
{
    try {
        wxSQLite3Statement& find = Prepared(m_findGroup, "SELECT ID_COPY FROM fstat WHERE HASH = ? ORDER BY ID LIMIT 1");
        StatementUse use(find);
        find.Bind(1, hash);
        wxSQLite3ResultSet row = find.ExecuteQuery();
        return row.NextRow() ? row.GetInt(0, 0) : -1;
    } catch (const wxSQLite3Exception&) {
        return -2;
    }
}

bool DuplicateStore::InsertRows(const RowText* rows, std::size_t count, wxLongLong& firstId)
{
    if (count == 0 || count > kMaxRowsAtOnce)
        return false;
    try {
        wxSQLite3Statement& insert = InsertStatement(count);
        StatementUse use(insert);
        int parameter = 1;
        for (std::size_t i = 0; i < count; ++i) {
            const RowText& row = rows[i];
            insert.Bind(parameter++, row.hash);
            insert.Bind(parameter++, row.path);
            insert.Bind(parameter++, row.group);
            insert.Bind(parameter++, row.created);
            // SIZE has text affinity: SQLite stores the number as its
            // decimal text, the same text a bound string would be.
            insert.Bind(parameter++, wxLongLong(static_cast<wxLongLong_t>(row.size)));
        }
        insert.ExecuteUpdate();
        // The statement held the connection throughout, and rows of one
        // statement take IDs one after the other in their order.
        firstId = LastInsertId() - static_cast<long>(count - 1);
        return true;
    } catch (const wxSQLite3Exception& e) {
        m_lastError = e.GetMessage();
        return false;
    }
}

int DuplicateStore::MaxGroup()
{
    wxSQLite3Statement& query = Prepared(m_maxGroup, "SELECT max(ID_COPY) FROM fstat");
    StatementUse use(query);
    wxSQLite3ResultSet row = query.ExecuteQuery();
    return row.NextRow() ? row.GetInt(0, 0) : -1;
}

int DuplicateStore::MakeGroup(const wxString& hash)
{
    const int highest = MaxGroup();
    const int group = highest < 0 ? 1 : highest + 1;
    try {
        wxSQLite3Statement& update = Prepared(m_setGroup, "UPDATE fstat SET ID_COPY = ? WHERE HASH = ?");
        StatementUse use(update);
        update.Bind(1, group);
        update.Bind(2, hash);
        update.ExecuteUpdate();
    } catch (const wxSQLite3Exception& e) {
        m_lastError = e.GetMessage();
        return -1;
    }
    return group;
}

int DuplicateStore::CountGroups()
{
    const int highest = MaxGroup();
    return highest < 0 ? 0 : highest;
}

int DuplicateStore::CountGroupedFiles()
{
    wxSQLite3Statement& query = Prepared(m_countGrouped, "SELECT count(ID) FROM fstat WHERE ID_COPY > 0");
    StatementUse use(query);
    wxSQLite3ResultSet row = query.ExecuteQuery();
    return row.NextRow() ? row.GetInt(0, 0) : 0;
}

wxString DuplicateStore::FindOtherMember(const wxString& path, int group)
{
    wxSQLite3Statement& query =
        Prepared(m_otherMember, "SELECT PATH FROM fstat WHERE PATH <> ? AND ID_COPY = ? ORDER BY ID LIMIT 1");
    StatementUse use(query);
    query.Bind(1, path);
    query.Bind(2, group);
    wxSQLite3ResultSet row = query.ExecuteQuery();
    return row.NextRow() ? row.GetAsString(0) : wxString();
}

bool DuplicateStore::FindDetails(const wxString& path, wxString& created, wxString& size)
{
    wxSQLite3Statement& query = Prepared(m_details, "SELECT CREATED, SIZE FROM fstat WHERE PATH = ? ORDER BY ID LIMIT 1");
    StatementUse use(query);
    query.Bind(1, path);
    wxSQLite3ResultSet row = query.ExecuteQuery();
    if (!row.NextRow())
        return false;
    created = row.GetAsString(0);
    size = row.GetAsString(1);
    return true;
}

namespace {

// SIZE is text of decimal digits; a row that holds anything else counts as
// no bytes rather than as a huge number.
std::uint64_t Bytes(const wxLongLong& stored)
{
    return stored < 0 ? 0 : static_cast<std::uint64_t>(stored.GetValue());
}

}  // namespace

std::vector<std::pair<int, std::uint64_t>> DuplicateStore::GroupFileSizes()
{
    wxSQLite3Statement& query = Prepared(
        m_groupSizes, "SELECT ID_COPY, max(CAST(SIZE AS INTEGER)) FROM fstat WHERE ID_COPY > 0 GROUP BY ID_COPY");
    StatementUse use(query);
    wxSQLite3ResultSet rows = query.ExecuteQuery();
    std::vector<std::pair<int, std::uint64_t>> sizes;
    while (rows.NextRow())
        sizes.emplace_back(rows.GetInt(0), Bytes(rows.GetInt64(1)));
    return sizes;
}

bool DuplicateStore::GroupFileSize(int group, std::uint64_t& size)
{
    wxSQLite3Statement& query =
        Prepared(m_groupSize, "SELECT max(CAST(SIZE AS INTEGER)) FROM fstat WHERE ID_COPY = ?");
    StatementUse use(query);
    query.Bind(1, group);
    wxSQLite3ResultSet row = query.ExecuteQuery();
    if (!row.NextRow() || row.IsNull(0))
        return false;
    size = Bytes(row.GetInt64(0));
    return true;
}

wxLongLong DuplicateStore::LastInsertId()
{
    return m_database->GetLastRowId();
}

bool DuplicateStore::SetGroupOfRow(wxLongLong id, int group, const wxString& hash)
{
    try {
        wxSQLite3Statement& update = Prepared(m_setGroupOfRow, "UPDATE fstat SET ID_COPY = ?, HASH = ? WHERE ID = ?");
        StatementUse use(update);
        update.Bind(1, group);
        update.Bind(2, hash);
        update.Bind(3, id);
        update.ExecuteUpdate();
        return true;
    } catch (const wxSQLite3Exception& e) {
        m_lastError = e.GetMessage();
        return false;
    }
}

bool DuplicateStore::BeginBatch()
{
    if (m_inBatch)
        return true;
    try {
        m_database->ExecuteUpdate("BEGIN");
        m_inBatch = true;
        return true;
    } catch (const wxSQLite3Exception& e) {
        m_lastError = e.GetMessage();
        return false;
    }
}

bool DuplicateStore::EndBatch()
{
    if (!m_inBatch)
        return true;
    m_inBatch = false;
    if (m_database->GetAutoCommit()) {
        if (m_lastError.empty())
            m_lastError = "the transaction was rolled back";
        return false;
    }
    try {
        m_database->ExecuteUpdate("COMMIT");
        return true;
    } catch (const wxSQLite3Exception& e) {
        m_lastError = e.GetMessage();
        try {
            if (!m_database->GetAutoCommit())
                m_database->ExecuteUpdate("ROLLBACK");
        } catch (const wxSQLite3Exception&) {
            // The commit's message is the one that explains the failure.
        }
        return false;
    }
}
