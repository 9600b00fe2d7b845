#pragma once
// The media database reaches SQLite only through these classes. They hide
// lock contention: a call that SQLite answers with busy or locked is repeated
// after 1 ms until the calling thread's wait limit runs out (about 2 s by
// default, so the GUI thread never freezes behind another process's write
// lock; the scan thread waits until it is cancelled). Callers see success or
// failure only. SQL texts are constants; names and paths are always bound.

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/foundation/FNPath.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Sqlite {

// What one step of a statement gave.
enum class StepResult
{
    Row,
    Done,
    Error,
};

// How long the calling thread keeps retrying a busy or locked database.
// A negative limit waits until `cancelled` is set (never, without a flag).
struct WaitLimit
{
    int32_t milliseconds = 2000;
    const std::atomic<bool>* cancelled = nullptr;
};
// Sets the calling thread's limit and answers the one it had.
WaitLimit setThreadWaitLimit(const WaitLimit& limit);

// Restores the thread's previous limit when it goes out of scope.
class ScopedWaitLimit
{
public:
    explicit ScopedWaitLimit(const WaitLimit& limit) : previous(setThreadWaitLimit(limit)) {}
    ~ScopedWaitLimit() { setThreadWaitLimit(previous); }
    ScopedWaitLimit(const ScopedWaitLimit&) = delete;
    ScopedWaitLimit& operator=(const ScopedWaitLimit&) = delete;

private:
    WaitLimit previous;
};

class Connection
{
public:
    Connection() = default;
    // The copy shares the handle but does not own it.
    Connection(const Connection& other) = default;
    Connection& operator=(const Connection& other) = default;
    virtual ~Connection() = default;

    bool exec(const char* sql);
    bool begin();
    bool beginImmediate();
    bool beginExclusive();
    bool commit();
    // Ends the open transaction without its changes.
    bool rollback();
    bool execInTransaction(const char* sql);
    bool execInImmediateTransaction(const char* sql);
    bool execInExclusiveTransaction(const char* sql);
    void interrupt();
    int64_t lastInsertRowId() const;

    bool isOpen() const { return handle != nullptr; }
    // The file is no database or is damaged (the last call said so).
    bool isDamaged() const;
    // SQLite opened the file for reading only (it cannot be written), whatever was asked.
    bool isReadOnly() const;
    bool isInTransaction() const { return inTransaction; }
    sqlite3* getHandle() const { return handle; }

private:
    friend class Database;
    bool beginWith(const char* sql);
    bool execInTransactionWith(const char* beginSql, const char* sql);

    sqlite3* handle = nullptr;
    bool inTransaction = false;
};

class Database
{
public:
    explicit Database(const FNPath& path);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    virtual ~Database() = default;

    // Opens a new connection (full mutex: the long-lived one serves two
    // threads) in WAL mode, or with a rollback journal on a remote volume,
    // where WAL's shared memory does not work. A path longer than 1023
    // UTF-16 units or 2047 UTF-8 bytes is refused rather than cut.
    void connect(Connection& connection);
    bool disconnect(Connection& connection);
    // Runs one SQL text in a connection and an immediate transaction of its own.
    bool exec(const char* sql);
    bool tableExists(const char* name);
    const FNPath& getPath() const { return path; }
    // Later connections only read: nothing is made, no journal mode set.
    // `immutable` reads the file as it stands, without locks or the WAL's
    // shared memory, for a folder where not even that can be written.
    void setReadOnly(bool readOnly, bool immutable = false);
    bool isReadOnly() const { return readOnly; }

private:
    FNPath path;
    bool readOnly = false;
    bool immutable = false;
    // The journal mode is kept in the file: set once per object, by its first connection.
    bool journalModeSet = false;
};

class Statement
{
public:
    Statement(Connection* connection, const char* sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { finalize(); }

    void finalize();
    void reset();
    bool next() { return step() == StepResult::Row; }
    StepResult step();
    // Runs the statement once and resets it; true when it ran to a row or its end.
    bool execute();

    bool bindText(int32_t index, const char* text);
    bool bindText(int32_t index, const char* text, size_t length);
    bool bindInt(int32_t index, int32_t value);
    bool bindInt64(int32_t index, int64_t value);
    bool bindDouble(int32_t index, double value);
    bool bindNull(int32_t index);

    int32_t columnCount() const;
    int32_t columnInt(int32_t index) const;
    int64_t columnInt64(int32_t index) const;
    double columnDouble(int32_t index) const;
    // The column's bytes as stored (empty without a statement).
    std::string columnText(int32_t index) const;
    bool isNull(int32_t index) const;
    int64_t lastInsertRowId() const;
    bool isPrepared() const { return handle != nullptr; }

private:
    Connection* connection = nullptr;
    sqlite3_stmt* handle = nullptr;
};

class Query
{
public:
    // Opens a connection of its own; plainBegin: "BEGIN" for readers, else
    // "BEGIN IMMEDIATE" for writers.
    Query(Database* database, const char* sql, bool plainBegin);
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // Finalizes and closes; an open transaction ends uncommitted.
    virtual ~Query();

    bool begin();
    bool finish();
    // Runs once in a transaction of its own; true when a row came, so a
    // write that worked answers false too.
    bool execute();

    void reset() { statement.reset(); }
    bool next() { return statement.next(); }
    StepResult step() { return statement.step(); }
    bool bindText(int32_t index, const char* text) { return statement.bindText(index, text); }
    bool bindText(int32_t index, const char* text, size_t length) { return statement.bindText(index, text, length); }
    bool bindInt(int32_t index, int32_t value) { return statement.bindInt(index, value); }
    bool bindInt64(int32_t index, int64_t value) { return statement.bindInt64(index, value); }
    bool bindDouble(int32_t index, double value) { return statement.bindDouble(index, value); }
    bool bindNull(int32_t index) { return statement.bindNull(index); }
    int32_t columnCount() const { return statement.columnCount(); }
    int32_t columnInt(int32_t index) const { return statement.columnInt(index); }
    int64_t columnInt64(int32_t index) const { return statement.columnInt64(index); }
    double columnDouble(int32_t index) const { return statement.columnDouble(index); }
    std::string columnText(int32_t index) const { return statement.columnText(index); }
    bool isNull(int32_t index) const { return statement.isNull(index); }
    int64_t lastInsertRowId() const { return connection.lastInsertRowId(); }
    bool isPrepared() const { return statement.isPrepared(); }

private:
    Database* database;
    Connection connection;
    Statement statement;
    bool plainBegin;
};

// Begins the query's transaction when made and finishes it when it goes.
class Transaction
{
public:
    explicit Transaction(Query& query) : query(query) { query.begin(); }
    ~Transaction() { query.finish(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Query& query;
};

} // namespace Sqlite
