/*
 * Wraps SQLite connections, transactions and statements so that a locked database is retried
 * within a limit set per thread. Database opens and closes connections, Connection tracks whether
 * a transaction is open, and Statement prepares, binds and reads. Query bundles the three for one
 * piece of SQL. Failures show as false, an error result or a null handle, and later calls on a
 * null handle do nothing, so callers have to check the answers. Statements must be finalized
 * before their connection is closed.
 */
#include "sampler/browser/SqliteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Volumes.h"

namespace Sqlite {

namespace {

// Each thread has its own limit, so one thread's deadline or cancel flag does not affect the waits
// of others.
thread_local WaitLimit threadLimit;

// Counts the calling thread's waits against its limit.
class Waiter
{
public:
    // The limit is copied and the clock started once per operation. A limit changed during a wait
    // applies from the next operation on.
    Waiter() : limit(threadLimit), start(std::chrono::steady_clock::now()) {}

    // Sleeps 1 ms and answers true while the thread may go on waiting.
    bool waitAgain()
    {
        // The cancel flag is looked at before the time, so it also ends a wait that has no time
        // limit.
        if (limit.cancelled && limit.cancelled->load(std::memory_order_relaxed))
            return false;
        // A negative limit waits without end, while 0 gives up at the first lock without sleeping.
        if (limit.milliseconds >= 0) {
            auto elapsed = std::chrono::steady_clock::now() - start;
            if (elapsed >= std::chrono::milliseconds(limit.milliseconds))
                return false;
        }
        sqlite3_sleep(1);
        return true;
    }

private:
    WaitLimit limit;
    std::chrono::steady_clock::time_point start;
};

bool isBusy(int rc)
{
    // The low byte holds the primary code. An extended code such as SQLITE_BUSY_SNAPSHOT, 517,
    // becomes 5, which is SQLITE_BUSY.
    rc &= 0xFF;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

int execWithRetry(sqlite3* handle, const char* sql)
{
    Waiter waiter;
    for (;;) {
        int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
        // When the wait is over, the busy code itself is returned, so the caller sees a failure.
        if (!isBusy(rc) || !waiter.waitAgain())
            return rc;
    }
}

// A schema change under a prepared statement is re-prepared by SQLite
// itself; the few times it still reports one are retried, never for ever.
constexpr int kExpiredRetries = 8;

StepResult stepStatement(sqlite3_stmt* handle, bool resetFirst)
{
    // A statement that failed to prepare has no handle and ends here as an error.
    if (!handle)
        return StepResult::Error;
    if (resetFirst)
        sqlite3_reset(handle);
    Waiter waiter;
    int expired = 0;
    for (;;) {
        int rc = sqlite3_step(handle);
        if (rc == SQLITE_ROW)
            return StepResult::Row;
        if (rc == SQLITE_DONE)
            return StepResult::Done;
        // `expired` counts from 0, so eight retries are made and a ninth report falls through to
        // the error below.
        if (rc == SQLITE_SCHEMA && expired++ < kExpiredRetries) {
            sqlite3_reset(handle);
            continue;
        }
        if (isBusy(rc) && waiter.waitAgain()) {
            sqlite3_reset(handle);
            continue;
        }
        // Leaves the statement ready to be bound and stepped again after an error.
        sqlite3_reset(handle);
        return StepResult::Error;
    }
}

// Lets "select 1; " pass, but not "select 1; select 2". A comment after the semicolon is refused
// too.
bool onlySpaceOrSemicolons(const char* tail)
{
    for (; tail && *tail; ++tail)
        if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\n' && *tail != '\r')
            return false;
    return true;
}

// One statement only: a text that goes on after its first statement is refused.
sqlite3_stmt* prepareStatement(sqlite3* handle, const char* sql)
{
    if (!handle || !sql)
        return nullptr;
    Waiter waiter;
    for (;;) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(handle, sql, -1, &statement, &tail);
        if (rc == SQLITE_OK) {
            // SQLite answers OK with a null statement for empty text or a mere comment, so the
            // pointer is checked as well. Finalizing null does nothing.
            if (statement && onlySpaceOrSemicolons(tail))
                return statement;
            sqlite3_finalize(statement);
            return nullptr;
        }
        sqlite3_finalize(statement);
        if (!isBusy(rc) || !waiter.waitAgain())
            return nullptr;
    }
}

// UTF-16 units of a UTF-8 text: a four-byte sequence needs two.
size_t utf16Units(const char* text)
{
    size_t units = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Counts every byte that is not a continuation byte. "é" (C3 A9) gives 1; a four-byte
        // sequence starting with F0 gives 2, one here and one from the check below.
        if ((*p & 0xC0) != 0x80)
            ++units;
        if (*p >= 0xF0)
            ++units;
    }
    return units;
}

// Both limits are exclusive and either may be met first. 1024 ASCII characters fail on units,
// while 700 three-byte characters make only 700 units but fail with 2100 bytes.
constexpr size_t kMaxPathUnits = 1024;
constexpr size_t kMaxPathBytes = 2048;

bool isOnRemoteVolume(const char* file)
{
    std::vector<platform::MountEntry> table;
    // If the mount table cannot be read, or no mount matches, the volume counts as local.
    if (!platform::readMountTable(table))
        return false;
    int index = platform::findMountOf(table, file);
    return index >= 0 && platform::volumeKindOf(table[size_t(index)]) == platform::VolumeKind::Remote;
}

} // namespace

// Answers the previous limit so that a caller can put it back afterwards.
WaitLimit setThreadWaitLimit(const WaitLimit& limit)
{
    WaitLimit previous = threadLimit;
    threadLimit = limit;
    return previous;
}

// ---- Connection ----

bool Connection::exec(const char* sql)
{
    return handle && execWithRetry(handle, sql) == SQLITE_OK;
}

bool Connection::beginWith(const char* sql)
{
    // With a transaction already open no SQL is run and the answer is true, whatever kind that
    // transaction is.
    if (handle && !inTransaction && execWithRetry(handle, sql) == SQLITE_OK)
        inTransaction = true;
    return inTransaction;
}

bool Connection::begin()
{
    return beginWith("BEGIN");
}

bool Connection::beginImmediate()
{
    return beginWith("BEGIN IMMEDIATE");
}

bool Connection::beginExclusive()
{
    return beginWith("BEGIN EXCLUSIVE");
}

bool Connection::commit()
{
    // If the lock outlasts the wait limit, the transaction stays open and the answer is false, so
    // the commit can be tried again.
    if (handle && inTransaction && execWithRetry(handle, "COMMIT") == SQLITE_OK)
        inTransaction = false;
    // A commit SQLite refused for good (not for a lock) has already rolled back.
    if (handle && inTransaction && sqlite3_get_autocommit(handle))
        inTransaction = false;
    return !inTransaction;
}

bool Connection::rollback()
{
    if (handle && inTransaction)
        execWithRetry(handle, "ROLLBACK");
    // SQLite may have rolled back by itself after an error, and ROLLBACK then fails. The
    // autocommit state therefore decides, not the result of the call.
    if (handle && sqlite3_get_autocommit(handle))
        inTransaction = false;
    return !inTransaction;
}

bool Connection::isDamaged() const
{
    if (!handle)
        return false;
    // Reads the code of the latest SQLite call on this handle, so ask right after the failure,
    // before another call replaces it.
    int rc = sqlite3_errcode(handle) & 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

bool Connection::isReadOnly() const
{
    // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, hence
    // the exact comparison.
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

bool Connection::execInTransactionWith(const char* beginSql, const char* sql)
{
    if (!beginWith(beginSql))
        return false;
    bool ok = execWithRetry(handle, sql) == SQLITE_OK;
    if (!commit())
        ok = false;
    return ok;
}

bool Connection::execInTransaction(const char* sql)
{
    return execInTransactionWith("BEGIN", sql);
}

bool Connection::execInImmediateTransaction(const char* sql)
{
    return execInTransactionWith("BEGIN IMMEDIATE", sql);
}

bool Connection::execInExclusiveTransaction(const char* sql)
{
    return execInTransactionWith("BEGIN EXCLUSIVE", sql);
}

void Connection::interrupt()
{
    // May be called from another thread while the connection stays open. The running statement
    // ends with SQLITE_INTERRUPT, which is not a lock and so is not retried.
    if (handle)
        sqlite3_interrupt(handle);
}

int64_t Connection::lastInsertRowId() const
{
    return handle ? sqlite3_last_insert_rowid(handle) : 0;
}

// ---- Database ----

namespace {

// A path inside a file: URI, its reserved bytes escaped.
std::string uriPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // In a URI, "?" starts the query, "#" the fragment and "%" an escape. "/My Music/50%.db"
        // becomes "/My%20Music/50%25.db". Bytes from 0x80 up pass unchanged.
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

Database::Database(const FNPath& path) : path(path) {}

void Database::connect(Connection& connection)
{
    // The handle is overwritten without being closed, so pass a connection that is not open. After
    // any failure it stays null, which is how callers notice.
    connection.handle = nullptr;
    connection.inTransaction = false;
    FString text;
    path.getFullPath(text);
    if (text.isEmpty() || std::strlen(text.text()) >= kMaxPathBytes || utf16Units(text.text()) >= kMaxPathUnits)
        return;
    sqlite3* handle = nullptr;
    if (readOnly) {
        int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
        std::string name = text.text();
        // With immutable=1 SQLite takes no locks and does not look for changes, so the file must
        // not be modified while it is open. The parameter works only with a URI name.
        if (immutable) {
            flags |= SQLITE_OPEN_URI;
            name = "file:" + uriPath(name) + "?immutable=1";
        }
        if (sqlite3_open_v2(name.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it has to be closed
            // all the same.
            sqlite3_close_v2(handle);
            return;
        }
        sqlite3_extended_result_codes(handle, 0);
        connection.handle = handle;
        return;
    }
    int rc = sqlite3_open_v2(text.text(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(handle);
        return;
    }
    sqlite3_extended_result_codes(handle, 0);
    // Readers never wait for the scan's writer in WAL mode.
    if (!journalModeSet) {
        const char* mode = isOnRemoteVolume(text.text()) ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL";
        journalModeSet = execWithRetry(handle, mode) == SQLITE_OK;
    }
    // Unlike WAL mode, this setting is not stored in the file, so each writable connection needs
    // it.
    execWithRetry(handle, "PRAGMA synchronous=NORMAL");
    connection.handle = handle;
}

void Database::setReadOnly(bool on, bool withoutLocks)
{
    readOnly = on;
    // Going without locks is tied to read-only: setReadOnly(false, true) leaves it off.
    // Connections already open are not changed.
    immutable = on && withoutLocks;
}

bool Database::disconnect(Connection& connection)
{
    if (!connection.handle)
        return false;
    // Closing rolls back a transaction that is still open, so work not yet committed is lost.
    bool ok = sqlite3_close_v2(connection.handle) == SQLITE_OK;
    connection.handle = nullptr;
    connection.inTransaction = false;
    return ok;
}

bool Database::exec(const char* sql)
{
    // Works on a connection of its own, so it is not part of a transaction the caller has open
    // elsewhere.
    Connection connection;
    connect(connection);
    if (!connection.isOpen())
        return false;
    bool ok = connection.execInImmediateTransaction(sql);
    disconnect(connection);
    return ok;
}

bool Database::tableExists(const char* name)
{
    Connection connection;
    connect(connection);
    if (!connection.isOpen())
        return false;
    bool found = false;
    {
        // The inner braces end the statement's life before the connection is closed. The name is
        // bound rather than pasted in, so quotes in it do no harm.
        Statement statement(&connection, "select name from sqlite_master where type='table' and name=?");
        statement.bindText(1, name);
        found = statement.next();
    }
    disconnect(connection);
    return found;
}

// ---- Statement ----

Statement::Statement(Connection* connection, const char* sql)
    : connection(connection), handle(connection ? prepareStatement(connection->getHandle(), sql) : nullptr)
{
}

void Statement::finalize()
{
    if (handle)
        sqlite3_finalize(handle);
    // Cleared so that a second finalize, or a later step, finds nothing to work on.
    handle = nullptr;
}

void Statement::reset()
{
    if (handle)
        sqlite3_reset(handle);
}

StepResult Statement::step()
{
    // No reset first, so repeated calls move on from row to row.
    return stepStatement(handle, false);
}

bool Statement::execute()
{
    // Resets before and after, which keeps the bound values but frees the locks. It steps once: a
    // row counts as success, but its columns are gone afterwards.
    StepResult result = stepStatement(handle, true);
    reset();
    return result != StepResult::Error;
}

bool Statement::bindText(int32_t index, const char* text)
{
    // Null is bound as empty text, not as SQL NULL; use bindNull for that.
    return bindText(index, text ? text : "", text ? std::strlen(text) : 0);
}

bool Statement::bindText(int32_t index, const char* text, size_t length)
{
    // Parameters count from 1, and the length is in bytes. SQLITE_TRANSIENT makes SQLite copy the
    // text, so the caller's buffer may go at once. Binding fails on a statement that has been
    // stepped to a row and not reset.
    return handle && sqlite3_bind_text64(handle, index, text, length, SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::bindInt(int32_t index, int32_t value)
{
    return handle && sqlite3_bind_int(handle, index, value) == SQLITE_OK;
}

bool Statement::bindInt64(int32_t index, int64_t value)
{
    return handle && sqlite3_bind_int64(handle, index, value) == SQLITE_OK;
}

bool Statement::bindDouble(int32_t index, double value)
{
    return handle && sqlite3_bind_double(handle, index, value) == SQLITE_OK;
}

bool Statement::bindNull(int32_t index)
{
    return handle && sqlite3_bind_null(handle, index) == SQLITE_OK;
}

int32_t Statement::columnCount() const
{
    return handle ? sqlite3_column_count(handle) : 0;
}

int32_t Statement::columnInt(int32_t index) const
{
    // Columns count from 0, unlike parameters. SQL NULL also reads as 0, so ask isNull where the
    // difference matters.
    return handle ? sqlite3_column_int(handle, index) : 0;
}

int64_t Statement::columnInt64(int32_t index) const
{
    return handle ? sqlite3_column_int64(handle, index) : 0;
}

double Statement::columnDouble(int32_t index) const
{
    return handle ? sqlite3_column_double(handle, index) : 0.0;
}

std::string Statement::columnText(int32_t index) const
{
    if (!handle)
        return {};
    // The text is fetched before its size, because fetching may convert the value to UTF-8 and
    // change the byte count. The result is copied, as SQLite's pointer lasts only until the next
    // step, reset or conversion.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
    if (!text)
        return {};
    return std::string(text, size_t(sqlite3_column_bytes(handle, index)));
}

bool Statement::isNull(int32_t index) const
{
    // Ask before reading the column as another type, since a conversion may leave the reported
    // type undefined.
    return !handle || sqlite3_column_type(handle, index) == SQLITE_NULL;
}

int64_t Statement::lastInsertRowId() const
{
    return connection ? connection->lastInsertRowId() : 0;
}

// ---- Query ----

namespace {
Connection openConnection(Database* database)
{
    Connection connection;
    if (database)
        database->connect(connection);
    return connection;
}
} // namespace

// The statement is prepared on the query's own connection, which must be open by then. With a null
// database or a failed open the statement has no handle, and its steps answer Error.
Query::Query(Database* database, const char* sql, bool plainBegin)
    : database(database), connection(openConnection(database)), statement(&connection, sql), plainBegin(plainBegin)
{
}

Query::~Query()
{
    // Finalized first: with a live statement, sqlite3_close_v2 would put off the actual closing.
    statement.finalize();
    if (database)
        database->disconnect(connection);
}

bool Query::begin()
{
    if (connection.isInTransaction())
        return true;
    // A plain BEGIN takes no lock until the first access; BEGIN IMMEDIATE claims the write lock
    // now, so a competing writer is met here and not halfway through.
    return plainBegin ? connection.begin() : connection.beginImmediate();
}

bool Query::finish()
{
    // Ends a read still in progress, so that the commit can release its locks.
    statement.reset();
    return connection.commit();
}

bool Query::execute()
{
    if (!begin())
        return false;
    // True means that a row came back. An insert or update that yields no row answers false even
    // when it succeeded.
    const bool row = statement.step() == StepResult::Row;
    statement.reset();
    // Also ends a transaction started earlier through begin().
    connection.commit();
    return row;
}

} // namespace Sqlite
