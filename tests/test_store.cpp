// The store against a real SQLite file.
#include "store/DuplicateStore.h"

#include "store/DateText.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <ctime>

namespace {

// Each test gets its own database file with a fresh schema, so no rows, groups or ids carry over
// between tests. The helpers split the work: Insert writes through the store, while GroupOf and
// IdOf read the table with their own SQL, so a mistake in the store's lookups cannot hide a
// mistake in its writes.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept as the empty database it is: given up, the name would be
        // free for another test program (Windows).
        m_path = wxFileName::CreateTempFileName("samefold-store");
        m_database.Open(m_path, wxString(), WXSQLITE_OPEN_READWRITE | WXSQLITE_OPEN_CREATE | WXSQLITE_OPEN_FULLMUTEX);
        DuplicateStore::CreateSchema(m_database);
    }
    void TearDown() override
    {
        // The store holds a pointer to the database, so it goes before the connection closes, and
        // the file is removed only once nothing has it open.
        m_store.reset();
        m_database.Close();
        wxRemoveFile(m_path);
    }

    // The group a path is recorded under. -100 for a missing row cannot be mistaken for 0
    // (recorded, no group yet) or for the -1 and -2 that FindGroup answers.
    int GroupOf(const wxString& path)
    {
        wxSQLite3Statement query = m_database.PrepareStatement("SELECT ID_COPY FROM fstat WHERE PATH = ?");
        query.Bind(1, path);
        wxSQLite3ResultSet row = query.ExecuteQuery();
        return row.NextRow() ? row.GetInt(0) : -100;
    }
    // Through the statement the search inserts its rows with, one row at a
    // time; `id` is the row's.
    bool Insert(const wxString& hash, const wxString& path, int group = 0, const wxString& created = "...",
                std::uint64_t size = 1, wxLongLong* id = nullptr)
    {
        // These strings own the UTF-8 bytes that the row only points to, so they must stay alive
        // until InsertRows has returned.
        const std::string hashText = hash.utf8_string(), pathText = path.utf8_string(),
                          createdText = created.utf8_string();
        const DuplicateStore::RowText row{hashText.c_str(), pathText.c_str(), group, createdText.c_str(), size};
        wxLongLong first;
        const bool inserted = m_store->InsertRows(&row, 1, first);
        // The id is handed out only after a successful insert; on failure the caller's variable
        // keeps its old value.
        if (inserted && id)
            *id = first;
        return inserted;
    }
    int IdOf(const wxString& path)
    {
        wxSQLite3Statement query = m_database.PrepareStatement("SELECT ID FROM fstat WHERE PATH = ?");
        query.Bind(1, path);
        wxSQLite3ResultSet row = query.ExecuteQuery();
        return row.NextRow() ? row.GetInt(0) : -100;
    }

    // Declared first, so wxWidgets is initialised before the other members are built and shut down
    // after they are destroyed.
    wxInitializer m_init;
    wxString m_path;
    wxSQLite3Database m_database;
    // Declared after the database because it takes its address. Members are built before SetUp
    // runs, so the store is constructed on a database that is not open yet.
    std::unique_ptr<DuplicateStore> m_store{new DuplicateStore(&m_database)};
};

const wxString kDigest = "0123456789abcdef0123456789abcdef";
const wxString kOther = "fedcba9876543210fedcba9876543210";

}  // namespace

// The second value is one second before midnight on 1 January 2000, so an hour's or a second's
// error would change the year as well.
TEST(StoreDates, CreationTextUsesEnglishMonthsInAnyLocale)
{
    // The zone is fixed so that the expected texts do not depend on the machine; tzset makes the C
    // library read the changed variable.
    wxSetEnv("TZ", "UTC0");
    tzset();
    EXPECT_EQ("2010-Jan-30 14:05:09", DateText(1264860309));
    EXPECT_EQ("1999-Dec-31 23:59:59", DateText(946684799));
}

// With no rows, FindGroup answers -1 for an unknown digest, and MakeGroup still hands out number 1
// although there is no row to mark.
TEST_F(StoreTest, EmptyTableAnswers)
{
    EXPECT_EQ(0, m_store->CountGroups());
    EXPECT_EQ(0, m_store->CountGroupedFiles());
    EXPECT_EQ(-1, m_store->FindGroup(kDigest));
    EXPECT_EQ(1, m_store->MakeGroup(kDigest));
    EXPECT_EQ("", m_store->FindOtherMember("/a", 1));
    wxString created, size;
    EXPECT_FALSE(m_store->FindDetails("/a", created, size));
}

TEST_F(StoreTest, ThreeCopiesFoundAsABC)
{
    ASSERT_TRUE(Insert(kDigest, "/d1/A", 0, "2010-Jan-30 14:05:09", 10));
    // 0 means the digest is known from a single file that has no group yet, which differs from the
    // -1 for a digest never seen.
    EXPECT_EQ(0, m_store->FindGroup(kDigest));
    EXPECT_EQ(0, GroupOf("/d1/A"));

    ASSERT_TRUE(Insert(kDigest, "/d2/B", 0, "...", 10));
    // MakeGroup marks every row with the digest, so A, recorded earlier with 0, moves to group 1
    // together with B.
    EXPECT_EQ(1, m_store->MakeGroup(kDigest));
    EXPECT_EQ(1, GroupOf("/d1/A"));
    EXPECT_EQ(1, GroupOf("/d2/B"));
    EXPECT_EQ("/d1/A", m_store->FindOtherMember("/d2/B", 1));

    EXPECT_EQ(1, m_store->FindGroup(kDigest));
    // A third copy is inserted with the number FindGroup just gave, so no further MakeGroup call
    // is needed and the group count stays at 1.
    ASSERT_TRUE(Insert(kDigest, "/d3/C", 1, "...", 10));
    EXPECT_EQ(1, GroupOf("/d3/C"));
    EXPECT_EQ(1, GroupOf("/d1/A"));
    EXPECT_EQ(1, m_store->CountGroups());
    EXPECT_EQ(3, m_store->CountGroupedFiles());

    wxString created, size;
    ASSERT_TRUE(m_store->FindDetails("/d1/A", created, size));
    EXPECT_EQ("2010-Jan-30 14:05:09", created);
    EXPECT_EQ("10", size);
}

TEST_F(StoreTest, GroupNumbersRestartPerSearchWhileIdsKeepRising)
{
    Insert(kDigest, "/d/a1");
    Insert(kDigest, "/d/a2");
    EXPECT_EQ(1, m_store->MakeGroup(kDigest));
    Insert(kOther, "/d/b1");
    Insert(kOther, "/d/b2");
    EXPECT_EQ(2, m_store->MakeGroup(kOther));
    const int lastId = IdOf("/d/b2");

    // With the digest indexed for a search that looks rows up by it, and
    // without the index for one that does not: the same answers.
    int previous = lastId;
    // The last pass returns to false after true, so the change is tried in both directions as well
    // as from the starting schema.
    for (const bool byDigest : {false, true, false}) {
        ASSERT_TRUE(m_store->ClearFiles(byDigest));
        EXPECT_EQ(0, m_store->CountGroups());
        Insert(kOther, "/e/c1");
        EXPECT_EQ(0, m_store->FindGroup(kOther));
        Insert(kOther, "/e/c2");
        EXPECT_EQ(1, m_store->MakeGroup(kOther));
        EXPECT_EQ(1, m_store->FindGroup(kOther));
        // Ordinary SQLite row ids can start again at 1 once a table is empty. The first row after
        // a clear must still have a higher id than the last row before it.
        EXPECT_GT(IdOf("/e/c1"), previous);
        previous = IdOf("/e/c2");
    }
}

TEST_F(StoreTest, PathsWithQuotesAndPercentSignsSurvive)
{
    // Pasted into SQL text, the single quotes would end the literal early; used as a format or a
    // pattern, the percent signs and underscores would change meaning.
    const wxString names[] = {"it's \"quoted\"", "100% _x_ %s %d", "semi;colon -- '); DROP TABLE fstat; --"};
    for (const wxString& name : names)
        ASSERT_TRUE(Insert(kDigest, "/dir'\"%/" + name)) << name;
    EXPECT_EQ(1, m_store->MakeGroup(kDigest));
    for (const wxString& name : names) {
        wxString created, size;
        EXPECT_TRUE(m_store->FindDetails("/dir'\"%/" + name, created, size)) << name;
        EXPECT_EQ(1, GroupOf("/dir'\"%/" + name)) << name;
    }
    // A LIKE-style wildcard must not match other rows.
    wxString created, size;
    EXPECT_FALSE(m_store->FindDetails("/dir'\"%/%", created, size));
    // Two other members qualify here, and the one inserted first is expected.
    EXPECT_EQ("/dir'\"%/" + names[0], m_store->FindOtherMember("/dir'\"%/" + names[1], 1));
}

// The first file goes in with an empty digest, so a lookup by digest misses it. Its row id is then
// the handle by which SetGroupOfRow fills in both the group and the digest.
TEST_F(StoreTest, AFirstFileRecordedWithoutItsDigestGetsItWithItsGroup)
{
    wxLongLong first;
    ASSERT_TRUE(Insert("", "/d/first", 0, "...", 3, &first));
    EXPECT_EQ(-1, m_store->FindGroup(kDigest));
    ASSERT_TRUE(Insert(kDigest, "/d/second", 1, "...", 3));
    ASSERT_TRUE(m_store->SetGroupOfRow(first, 1, kDigest));
    EXPECT_EQ(1, GroupOf("/d/first"));
    EXPECT_EQ("/d/first", m_store->FindOtherMember("/d/second", 1));
    EXPECT_EQ(1, m_store->FindGroup(kDigest));
}

// There are two ways of failing: FindGroup, inserting and clearing answer with a code, while
// CountGroups and FindOtherMember let the exception through, so their callers have to be ready for
// it.
TEST_F(StoreTest, FailuresBecomeResultCodes)
{
    m_database.ExecuteUpdate("DROP TABLE fstat");
    EXPECT_EQ(-2, m_store->FindGroup(kDigest));
    EXPECT_FALSE(Insert(kDigest, "/d/x"));
    EXPECT_FALSE(m_store->ClearFiles(false));
    EXPECT_THROW(m_store->CountGroups(), wxSQLite3Exception);
    EXPECT_THROW(m_store->FindOtherMember("/d/x", 1), wxSQLite3Exception);
}

TEST_F(StoreTest, ABatchThatSqliteRolledBackIsReportedLost)
{
    // The batch must have a transaction open here, or the plain ROLLBACK below would itself fail.
    ASSERT_TRUE(m_store->BeginBatch());
    ASSERT_TRUE(Insert(kDigest, "/d/lost"));
    // What SQLite does by itself after a full disk or an I/O error.
    m_database.ExecuteUpdate("ROLLBACK");
    // Ending the batch reports the loss and also leaves the batch state, otherwise the store would
    // believe it was still inside a transaction that no longer exists.
    EXPECT_FALSE(m_store->EndBatch());
    EXPECT_FALSE(m_store->InBatch());
    EXPECT_FALSE(m_store->LastError().empty());
    // The next batch begins afresh.
    EXPECT_TRUE(m_store->BeginBatch());
    EXPECT_TRUE(m_store->EndBatch());
}

TEST_F(StoreTest, AFailedWriteKeepsSqlitesMessage)
{
    m_database.ExecuteUpdate("DROP TABLE fstat");
    EXPECT_FALSE(Insert(kDigest, "/d/x"));
    // SQLite names the missing table in its message, so finding the name shows that the text was
    // passed on and not replaced by a general one.
    EXPECT_TRUE(m_store->LastError().Contains("fstat")) << m_store->LastError();
    EXPECT_FALSE(m_store->SetGroupOfRow(1, 1, kDigest));
}
