/*
 * Runs the Sqlite wrapper classes against a real database file in a temporary folder. Tests build
 * a Database from a path, then reach it through a connected Connection with Statements on it, or
 * through a Query made from the Database itself. Results are checked twice where it matters: by
 * the wrapper's own answers and by an outside tool that opens the same file. The last test also
 * uses that tool as a rival writer holding the lock, so its session must stay open until the timed
 * writes are over.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "framework/foundation/FNPath.h"
#include "sampler/browser/SqliteDatabase.h"
#include "tests/sampler/browser/MediaDbSupport.h"
#include "tests/support/TempHome.h"

namespace {

class SqliteDatabaseTest : public testing::Test
{
protected:
    std::string file() const { return dir.path() + "/w.db"; }
    testsupport::TempDir dir;
};

TEST_F(SqliteDatabaseTest, ResultsTellRowDoneAndErrorApart)
{
    Sqlite::Database database(FNPath(file().c_str(), kPathFile));
    EXPECT_FALSE(database.tableExists("t"));
    ASSERT_TRUE(database.exec("create table t (a INTEGER, b TEXT)"));
    EXPECT_TRUE(database.tableExists("t"));
    // WAL mode is stored in the database file, so a separate tool sees the mode the wrapper's open
    // left behind.
    EXPECT_EQ(mediadbtest::runTool(file(), "pragma journal_mode;"), "wal\n");

    Sqlite::Connection connection;
    database.connect(connection);
    ASSERT_TRUE(connection.isOpen());
    {
        Sqlite::Statement insert(&connection, "insert into t values (?, ?)");
        insert.bindInt(1, 7);
        insert.bindText(2, "it's");
        EXPECT_TRUE(insert.execute());
        EXPECT_EQ(insert.lastInsertRowId(), 1);
        Sqlite::Statement wrong(&connection, "insert into t values (?, ?)");
        EXPECT_TRUE(wrong.isPrepared());
        Sqlite::Statement missing(&connection, "insert into nothere values (1)");
        EXPECT_FALSE(missing.isPrepared());
        EXPECT_FALSE(missing.execute());
        // A statement that failed to prepare still answers column reads, with an empty text and a
        // null, so a caller that skips the check gets no stale row.
        EXPECT_EQ(missing.columnText(0), "");
        EXPECT_TRUE(missing.isNull(0));
    }
    // A query's execute tells whether a row came: a write that worked answers false.
    Sqlite::Query write(&database, "insert into t values (8, 'x')", false);
    EXPECT_FALSE(write.execute());
    EXPECT_EQ(mediadbtest::runTool(file(), "select b from t where a=8;"), "x\n");
    Sqlite::Query found(&database, "select 1 from t where a=8", true);
    EXPECT_TRUE(found.execute());
    Sqlite::Query none(&database, "select 1 from t where a=9", true);
    EXPECT_FALSE(none.execute());
    Sqlite::Query read(&database, "select a, b from t order by a", true);
    {
        Sqlite::Transaction transaction(read);
        EXPECT_EQ(read.step(), Sqlite::StepResult::Row);
        EXPECT_EQ(read.columnInt(0), 7);
        EXPECT_EQ(read.columnText(1), "it's");
        EXPECT_EQ(read.step(), Sqlite::StepResult::Row);
        EXPECT_EQ(read.step(), Sqlite::StepResult::Done);
    }
    // Constraint failures are errors, not "no row".
    ASSERT_TRUE(connection.exec("create table u (k TEXT UNIQUE)"));
    // The same statement runs twice without a reset by the caller; the second insert breaks the
    // UNIQUE rule and must answer false.
    Sqlite::Statement unique(&connection, "insert into u values ('same')");
    EXPECT_TRUE(unique.execute());
    EXPECT_FALSE(unique.execute());
    database.disconnect(connection);
}

TEST_F(SqliteDatabaseTest, OnlyOneStatementIsPrepared)
{
    Sqlite::Database database(FNPath(file().c_str(), kPathFile));
    ASSERT_TRUE(database.exec("create table t (a INTEGER)"));
    Sqlite::Connection connection;
    database.connect(connection);
    // SQLite compiles the first statement of a text and hands back the rest. Here the rest is a
    // real statement, so the whole text is refused and the drop never runs.
    Sqlite::Statement two(&connection, "select a from t; drop table t");
    EXPECT_FALSE(two.isPrepared());
    // Behind this semicolon there is only a blank, another semicolon and a blank, which does not
    // count as a second statement.
    Sqlite::Statement one(&connection, "select a from t ; ");
    EXPECT_TRUE(one.isPrepared());
    EXPECT_TRUE(database.tableExists("t"));
    database.disconnect(connection);
}

TEST_F(SqliteDatabaseTest, PathsTooLongForTheOpenAreRefused)
{
    std::string folder = dir.path();
    // Shorter than the system's limit, longer than the opener takes.
    while (folder.size() < 2100)
        folder += "/" + std::string(200, 'd');
    Sqlite::Database database(FNPath((folder + "/x.db").c_str(), kPathFile));
    Sqlite::Connection connection;
    database.connect(connection);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(database.exec("create table t (a INTEGER)"));

    // 700 three-byte characters: 700 UTF-16 units but 2100 bytes.
    std::string wide = dir.path() + "/";
    for (int i = 0; i < 700; ++i)
        wide += "\xE2\x82\xAC";
    Sqlite::Database tooWide(FNPath(wide.c_str(), kPathFile));
    tooWide.connect(connection);
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(SqliteDatabaseTest, BusyWaitsEndAtTheThreadsLimit)
{
    Sqlite::Database database(FNPath(file().c_str(), kPathFile));
    ASSERT_TRUE(database.exec("create table t (a INTEGER)"));
    mediadbtest::ToolSession tool(file());
    ASSERT_TRUE(tool.started());
    // BEGIN IMMEDIATE takes the write lock at once, and the session keeps it until the COMMIT
    // below, so both timed writes meet a busy database.
    tool.run("BEGIN IMMEDIATE; insert into t values (1);");
    std::atomic<bool> cancelled{false};
    for (int32_t limit : {300, -1}) {
        Sqlite::ScopedWaitLimit wait({limit, &cancelled});
        if (limit < 0)
            cancelled = true; // a cancelled scan stops waiting at once
        Sqlite::Query write(&database, "insert into t values (2)", false);
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(write.execute());
        auto waited = std::chrono::steady_clock::now() - start;
        // The cancelled round has no time limit of its own, so ending within 200 ms shows that the
        // flag stopped it. The other round must last at least 300 ms and end before 1500.
        EXPECT_LT(waited, std::chrono::milliseconds(limit < 0 ? 200 : 1500));
        if (limit > 0)
            EXPECT_GE(waited, std::chrono::milliseconds(limit));
    }
    tool.run("COMMIT;");
    // A write answers false even when it works, so the table's content decides: 3 arrived, and
    // neither attempt at 2 did.
    Sqlite::Query write(&database, "insert into t values (3)", false);
    write.execute();
    EXPECT_EQ(mediadbtest::runTool(file(), "select a from t order by a;"), "1\n3\n");
}

} // namespace
