#include "platform/Registry.h"

#include "platform/Paths.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <cstddef>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <mutex>
#include <pthread.h>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// Root keys are rows with these fixed ids (parent 0); every other key gets a
// fresh id that is never reused, so a handle on a deleted key can tell.
constexpr std::int64_t kRootIds[] = {1, 2, 3};

constexpr int kBusyTimeoutMs = 15000;

// Case folding of names, stored beside each name and used for lookup, the
// uniqueness rule and the enumeration order. It is part of the file format:
// ASCII and Latin-1 letters are upper-cased (as the Windows registry sorts),
// nothing else changes and the length never does. Lower-case Latin-1 letters
// are U+00E0..U+00FE without U+00F7, in UTF-8 0xC3 0xA0..0xBE.
std::string foldName(std::string_view name)
{
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 0x20);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7)
                out[i + 1] = static_cast<char>(d - 0x20);
            ++i;
        }
    }
    return out;
}

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL,"
    " UNIQUE(parent, fold))",
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, fold)) WITHOUT ROWID",
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES"
    " (1, 0, CAST('HKEY_LOCAL_MACHINE' AS BLOB), CAST('HKEY_LOCAL_MACHINE' AS BLOB)),"
    " (2, 0, CAST('HKEY_CURRENT_USER' AS BLOB), CAST('HKEY_CURRENT_USER' AS BLOB)),"
    " (3, 0, CAST('HKEY_CLASSES_ROOT' AS BLOB), CAST('HKEY_CLASSES_ROOT' AS BLOB))",
    "PRAGMA user_version = 1",
};

// The process's one connection, re-opened when QUILLMARK_HOME changes and
// closed around fork() so that a child never inherits SQLite's lock state.
class Database
{
public:
    // Never destroyed, so that destructors of other static objects may still
    // use the registry; closeAtExit below closes the connection.
    static Database& instance()
    {
        static Database* db = new Database();
        return *db;
    }
    static bool exists() { return created.load(); }

    void closeNow()
    {
        std::lock_guard lock(mutex);
        close();
    }

    std::vector<std::string> takeNotices()
    {
        std::lock_guard lock(mutex);
        return std::exchange(notices, {});
    }

    std::mutex mutex;

    // The connection for the current per-user folder, or null. Call with the mutex held.
    sqlite3* connection()
    {
        std::string folder = userFolder(); // created on demand
        if (folder.empty())
            return nullptr;
        std::string wanted = folder + "/registry.db";
        if (db && wanted == path)
            return db;
        close();
        sqlite3* opened = openFile(wanted);
        if (!opened)
            return nullptr;
        db = opened;
        path = std::move(wanted);
        return db;
    }

    // A cached prepared statement for a literal SQL text, or null.
    sqlite3_stmt* statement(const char* sql)
    {
        auto it = statements.find(sql);
        if (it != statements.end())
            return it->second;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return nullptr;
        }
        statements.emplace(sql, s);
        return s;
    }

    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db); }
    int changes() const { return sqlite3_changes(db); }
    bool inTransaction() const { return sqlite3_get_autocommit(db) == 0; }

private:
    // Opens the file for reading and writing and sets it up. A damaged file
    // is moved aside (kept for a look) and a new one started; a file that
    // may be read but not written is opened read-only. Whatever stops the
    // registry is told once, naming the file.
    sqlite3* openFile(const std::string& file)
    {
        struct stat st{};
        if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            tellOnce(file, "it is not a file; settings are neither read nor saved");
            return nullptr;
        }
        int rc = SQLITE_OK;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (sqlite3* c = openWritable(file, rc))
                return c;
            if (rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT)
                break;
            std::string aside;
            const int error = moveAside(file, aside);
            if (error == ENOENT)
                continue; // another process moved it first
            if (error != 0) {
                tellOnce(file, std::string("it is damaged (") + sqlite3_errstr(rc) + ") and could not be moved aside: " +
                                   std::strerror(error));
                return nullptr;
            }
            tellOnce(file, std::string("it was damaged (") + sqlite3_errstr(rc) + "); it was moved to \"" + aside +
                               "\" and a new one was started");
        }
        if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), R_OK) != 0) {
            tellOnce(file, std::string("it cannot be read: ") + std::strerror(errno));
            return nullptr;
        }
        if (rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM || rc == SQLITE_AUTH ||
            rc == SQLITE_IOERR) {
            int readRc = SQLITE_OK;
            if (sqlite3* c = openReadOnly(file, readRc)) {
                tellOnce(file, std::string("it cannot be written (") + sqlite3_errstr(rc) +
                                   "); settings are read but will not be saved");
                return c;
            }
            if (readRc != SQLITE_CANTOPEN)
                rc = readRc;
        }
        tellOnce(file, std::string("it could not be opened: ") + sqlite3_errstr(rc));
        return nullptr;
    }

    static sqlite3* openWritable(const std::string& file, int& rc)
    {
        sqlite3* c = nullptr;
        rc = sqlite3_open_v2(file.c_str(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
        if (rc == SQLITE_OK)
            rc = setUp(c);
        if (rc == SQLITE_OK)
            return c;
        sqlite3_close_v2(c);
        return nullptr;
    }

    // A WAL database opens read-only only while its shared-memory file may
    // be made or exists; in a folder nobody may write to, nobody changes the
    // file either, so it is then read as immutable.
    static sqlite3* openReadOnly(const std::string& file, int& rc)
    {
        std::string uri = "file:";
        for (char ch : file) {
            if (ch == '%' || ch == '?' || ch == '#') {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
                uri += hex;
            } else {
                uri += ch;
            }
        }
        for (const char* options : {"?mode=ro", "?mode=ro&immutable=1"}) {
            sqlite3* c = nullptr;
            rc = sqlite3_open_v2((uri + options).c_str(), &c,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_busy_timeout(c, kBusyTimeoutMs);
                sqlite3_extended_result_codes(c, 0);
                rc = checkIntact(c);
                if (rc == SQLITE_OK)
                    rc = sqlite3_exec(c, "SELECT id FROM keys LIMIT 1", nullptr, nullptr, nullptr);
            }
            if (rc == SQLITE_OK)
                return c;
            sqlite3_close_v2(c);
        }
        return nullptr;
    }

    // Runs a pragma; SQLITE_ROW with its first answer's text, or the error.
    static int pragma(sqlite3* c, const char* sql, std::string& answer)
    {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(c, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            answer = text ? text : "";
        }
        sqlite3_finalize(s);
        return rc;
    }

    // SQLITE_OK, or SQLITE_CORRUPT when the file's pages do not hold together.
    static int checkIntact(sqlite3* c)
    {
        std::string answer;
        const int rc = pragma(c, "PRAGMA quick_check(1)", answer);
        if (rc != SQLITE_ROW)
            return rc;
        return answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    }

    // Moves the file (and its write-ahead log) to the first free
    // "<file>.damaged[-n]"; 0 or the errno of the failure.
    static int moveAside(const std::string& file, std::string& aside)
    {
        for (int n = 1; n < 100; ++n) {
            aside = file + ".damaged" + (n > 1 ? "-" + std::to_string(n) : std::string());
            if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
                // A log left beside a new file would be read into it.
                ::rename((file + "-wal").c_str(), (aside + "-wal").c_str());
                ::unlink((file + "-shm").c_str());
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    // One line on standard error per file and trouble: the process goes on
    // without its settings, or without saving them. A host, its plug-in and
    // its driver each hold a copy of this code; the first copy to bind an
    // abstract socket named after the process and the line tells it (the
    // name lives as long as the process does).
    void tellOnce(const std::string& file, const std::string& what)
    {
        const std::string line = "Settings registry \"" + file + "\": " + what + ".";
        if (!told.insert(line).second)
            return;
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                             "quillmark-registry-told-%d-%zx", int(::getpid()),
                                             std::hash<std::string>{}(line));
            const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(length));
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
                ::close(fd);
                if (errno == EADDRINUSE)
                    return; // another copy in this process told it
            }
        }
        std::fprintf(stderr, "%s\n", line.c_str());
        notices.push_back(line);
    }

    static int setUp(sqlite3* c)
    {
        sqlite3_busy_timeout(c, kBusyTimeoutMs);
        sqlite3_extended_result_codes(c, 0);
        // WAL lets readers run beside one writer across processes; the mode is
        // stored in the file, so only the first opener really switches it.
        // Switching may report a lock without waiting while other processes
        // open a new file at the same moment: wait and ask again. A file
        // system that cannot do WAL keeps the rollback journal, which is
        // slower but equally safe. The time is the clock's: a switch that
        // waits out the busy timeout each time (a writer holding its pending
        // lock) must not ask again thousands of times.
        bool wal = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            std::string mode;
            const int rc = pragma(c, "PRAGMA journal_mode=WAL", mode);
            if (rc == SQLITE_ROW) {
                wal = mode == "wal";
                break;
            }
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= giveUp)
                return rc;
            sqlite3_sleep(5);
        }
        // A file cut short or overwritten in part still opens: read it whole once.
        if (int rc = checkIntact(c); rc != SQLITE_OK)
            return rc;
        // With WAL a commit is atomic without a sync per transaction; a power
        // cut may lose the last commits but never damages the file.
        if (int rc = sqlite3_exec(c, wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr, nullptr,
                                  nullptr);
            rc != SQLITE_OK)
            return rc;
        // A file made before has its schema: opening it writes nothing (a
        // schema transaction commits, and syncs, even when it changes nothing).
        std::string version;
        if (pragma(c, "PRAGMA user_version", version) == SQLITE_ROW && version == "1")
            return SQLITE_OK;
        if (int rc = sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return rc;
        for (const char* sql : kSchema) {
            if (int rc = sqlite3_exec(c, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
                sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
                return rc;
            }
        }
        return sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    }

    void close()
    {
        for (auto& [sql, s] : statements)
            sqlite3_finalize(s);
        statements.clear();
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
        path.clear();
    }

    Database()
    {
        pthread_atfork(&Database::beforeFork, &Database::afterFork, &Database::afterFork);
        created = true;
    }

    static void beforeFork()
    {
        Database& d = instance();
        d.mutex.lock();
        d.close();
    }
    static void afterFork() { instance().mutex.unlock(); }

    sqlite3* db = nullptr;
    std::string path;
    std::unordered_map<const char*, sqlite3_stmt*> statements;
    std::set<std::string> told;
    std::vector<std::string> notices; // told here and not yet taken
    static inline std::atomic<bool> created{false};
};

// Closes the connection at exit or unload; a later use opens it again.
struct CloseAtExit
{
    ~CloseAtExit()
    {
        if (Database::exists())
            Database::instance().closeNow();
    }
} closeAtExit;

// Binds, steps and resets one cached statement.
class Query
{
public:
    Query(Database& d, const char* sql) : s(d.statement(sql)) {}
    ~Query()
    {
        if (s) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int index, std::int64_t v)
    {
        if (s)
            sqlite3_bind_int64(s, index, v);
        return *this;
    }
    // Always a blob, never NULL, even when empty.
    Query& bind(int index, const void* data, std::size_t size)
    {
        if (s) {
            if (size == 0)
                sqlite3_bind_zeroblob(s, index, 0);
            else
                sqlite3_bind_blob64(s, index, data, size, SQLITE_TRANSIENT);
        }
        return *this;
    }
    Query& bind(int index, std::string_view text) { return bind(index, text.data(), text.size()); }

    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return s ? sqlite3_step(s) : SQLITE_ERROR; }

    std::int64_t integer(int column) const { return sqlite3_column_int64(s, column); }
    std::string_view blob(int column) const
    {
        const void* p = sqlite3_column_blob(s, column);
        int n = sqlite3_column_bytes(s, column);
        return p && n > 0 ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n))
                          : std::string_view();
    }

private:
    sqlite3_stmt* s;
};

std::int32_t stepError(int rc) { return rc == SQLITE_TOOBIG ? kRegInvalidParameter : kRegIoFailed; }

// Runs `body` in one transaction: IMMEDIATE for writes, so that concurrent
// writers queue on the busy timeout instead of failing on a lock upgrade.
// Anything but success rolls back.
template <class Body>
std::int32_t transact(bool write, Body&& body)
{
    Database& d = Database::instance();
    std::lock_guard lock(d.mutex);
    if (!d.connection())
        return kRegIoFailed;
    if (d.inTransaction())
        d.exec("ROLLBACK"); // left over from a failed rollback; never carry it into this call
    if (!d.exec(write ? "BEGIN IMMEDIATE" : "BEGIN"))
        return kRegIoFailed;
    std::int32_t result = body(d);
    if (result == kRegSuccess || !write) {
        if (d.exec("COMMIT"))
            return result;
        result = kRegIoFailed;
    }
    d.exec("ROLLBACK");
    return result;
}

bool isRoot(std::int64_t id) { return id >= kRootIds[0] && id <= kRootIds[std::size(kRootIds) - 1]; }

// kRegSuccess when the key still exists.
std::int32_t checkExists(Database& d, std::int64_t id)
{
    if (isRoot(id))
        return kRegSuccess;
    Query q(d, "SELECT 1 FROM keys WHERE id = ?1");
    int rc = q.bind(1, id).step();
    if (rc == SQLITE_ROW)
        return kRegSuccess;
    return rc == SQLITE_DONE ? kRegKeyDeleted : kRegIoFailed;
}

// Validity, rights and existence of a handle, in the order Windows checks them.
std::int32_t checkHandle(Database& d, std::int64_t id, std::uint32_t access, std::uint32_t needed)
{
    if (id == 0)
        return kRegInvalidHandle;
    if ((access & needed) != needed)
        return kRegAccessDenied;
    return checkExists(d, id);
}

// Splits a key path into its names.
std::int32_t splitPath(std::string_view path, std::vector<std::string_view>& names)
{
    if (!path.empty() && path.front() == '\\')
        return kRegBadPathname;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (end - start > kRegMaxKeyNameLength)
                return kRegInvalidParameter;
            names.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return kRegSuccess;
}

// The id of a direct sub-key, 0 when there is none, -1 on a database error.
std::int64_t findChild(Database& d, std::int64_t parent, std::string_view name)
{
    std::string fold = foldName(name);
    Query q(d, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    int rc = q.bind(1, parent).bind(2, fold).step();
    if (rc == SQLITE_ROW)
        return q.integer(0);
    return rc == SQLITE_DONE ? 0 : -1;
}

// Walks a path from `from`; with `create`, missing keys are made on the way.
std::int32_t resolve(Database& d, std::int64_t from, std::string_view path, bool create, std::int64_t& id,
                     bool* created = nullptr)
{
    std::vector<std::string_view> names;
    if (std::int32_t r = splitPath(path, names); r != kRegSuccess)
        return r;
    if (created)
        *created = false;
    id = from;
    for (std::string_view name : names) {
        std::int64_t child = findChild(d, id, name);
        if (child < 0)
            return kRegIoFailed;
        if (child == 0) {
            if (!create)
                return kRegFileNotFound;
            Query q(d, "INSERT INTO keys(parent, name, fold) VALUES (?1, ?2, ?3)");
            std::string fold = foldName(name);
            int rc = q.bind(1, id).bind(2, name).bind(3, fold).step();
            if (rc != SQLITE_DONE)
                return stepError(rc);
            child = d.lastInsertId();
            if (created)
                *created = true;
        }
        id = child;
    }
    return kRegSuccess;
}

std::uint32_t effectiveRights(std::uint32_t access)
{
    if (access & (kGenericAll | kMaximumAllowed))
        access |= kKeyAllAccess;
    if (access & kGenericRead)
        access |= kKeyRead;
    if (access & kGenericWrite)
        access |= kKeyWrite;
    return access;
}

// Copies a name into a caller's buffer with the enumeration size rules.
std::int32_t copyName(std::string_view name, char* buffer, std::uint32_t* size)
{
    if (name.size() + 1 > *size) {
        *size = static_cast<std::uint32_t>(name.size() + 1);
        return kRegMoreData;
    }
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *size = static_cast<std::uint32_t>(name.size());
    return kRegSuccess;
}

// Copies value data into a caller's buffer with the query size rules.
std::int32_t copyData(std::string_view data, void* buffer, std::uint32_t* size)
{
    auto needed = static_cast<std::uint32_t>(data.size());
    if (!buffer) {
        if (size)
            *size = needed;
        return kRegSuccess;
    }
    if (*size < needed) {
        *size = needed;
        return kRegMoreData;
    }
    if (needed)
        std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return kRegSuccess;
}

// The key a delete names: it must exist below a live handle and not be a root.
std::int32_t resolveDeletable(Database& d, std::int64_t parentId, std::string_view subKey, std::int64_t& id)
{
    if (parentId == 0)
        return kRegInvalidHandle;
    if (std::int32_t e = checkExists(d, parentId); e != kRegSuccess)
        return e;
    if (std::int32_t e = resolve(d, parentId, subKey, false, id); e != kRegSuccess)
        return e;
    return isRoot(id) ? kRegAccessDenied : kRegSuccess;
}

} // namespace

// ---- RegistryKey ----

RegistryKey::RegistryKey(RegistryRoot root) noexcept
{
    auto index = static_cast<int>(root);
    if (index >= 0 && index < static_cast<int>(std::size(kRootIds))) {
        id = kRootIds[index];
        access = kKeyAllAccess;
    }
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : id(std::exchange(other.id, 0)), access(std::exchange(other.access, 0))
{
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    if (this != &other) {
        id = std::exchange(other.id, 0);
        access = std::exchange(other.access, 0);
    }
    return *this;
}

std::int32_t RegistryKey::close() noexcept
{
    if (id == 0)
        return kRegInvalidHandle;
    id = 0;
    access = 0;
    return kRegSuccess;
}

// ---- Registry ----

void Registry::closeConnection()
{
    if (Database::exists())
        Database::instance().closeNow();
}

std::vector<std::string> Registry::takeNotices()
{
    return Database::exists() ? Database::instance().takeNotices() : std::vector<std::string>{};
}

std::int32_t Registry::openKey(const RegistryKey& parent, std::string_view subKey, std::uint32_t access,
                               RegistryKey& out)
{
    std::int64_t parentId = parent.id;
    std::int64_t found = 0;
    std::int32_t r = transact(false, [&](Database& d) {
        if (parentId == 0)
            return kRegInvalidHandle;
        if (std::int32_t e = checkExists(d, parentId); e != kRegSuccess)
            return e;
        return resolve(d, parentId, subKey, false, found);
    });
    if (r != kRegSuccess) {
        out = RegistryKey();
        return r;
    }
    out.id = found;
    out.access = effectiveRights(access);
    return kRegSuccess;
}

std::int32_t Registry::createKey(const RegistryKey& parent, std::string_view subKey, std::uint32_t access,
                                 RegistryKey& out, std::uint32_t* disposition)
{
    std::int64_t parentId = parent.id;
    std::int64_t found = 0;
    bool created = false;
    std::int32_t r = transact(true, [&](Database& d) {
        if (parentId == 0)
            return kRegInvalidHandle;
        if (std::int32_t e = checkExists(d, parentId); e != kRegSuccess)
            return e;
        return resolve(d, parentId, subKey, true, found, &created);
    });
    if (r != kRegSuccess) {
        out = RegistryKey();
        return r;
    }
    out.id = found;
    out.access = effectiveRights(access);
    if (disposition)
        *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
    return kRegSuccess;
}

std::int32_t Registry::queryValue(const RegistryKey& key, std::string_view name, std::uint32_t* type, void* data,
                                  std::uint32_t* size)
{
    if (data && !size)
        return kRegInvalidParameter;
    return transact(false, [&](Database& d) {
        if (std::int32_t e = checkHandle(d, key.id, key.access, kKeyQueryValue); e != kRegSuccess)
            return e;
        std::string fold = foldName(name);
        Query q(d, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
        int rc = q.bind(1, key.id).bind(2, fold).step();
        if (rc == SQLITE_DONE)
            return kRegFileNotFound;
        if (rc != SQLITE_ROW)
            return kRegIoFailed;
        if (type)
            *type = static_cast<std::uint32_t>(q.integer(0));
        return copyData(q.blob(1), data, size);
    });
}

std::int32_t Registry::queryValue(const RegistryKey& key, std::string_view name, std::uint32_t& type,
                                  std::vector<std::uint8_t>& data)
{
    return transact(false, [&](Database& d) {
        if (std::int32_t e = checkHandle(d, key.id, key.access, kKeyQueryValue); e != kRegSuccess)
            return e;
        std::string fold = foldName(name);
        Query q(d, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
        int rc = q.bind(1, key.id).bind(2, fold).step();
        if (rc == SQLITE_DONE)
            return kRegFileNotFound;
        if (rc != SQLITE_ROW)
            return kRegIoFailed;
        type = static_cast<std::uint32_t>(q.integer(0));
        std::string_view bytes = q.blob(1);
        data.assign(bytes.begin(), bytes.end());
        return kRegSuccess;
    });
}

std::int32_t Registry::setValue(const RegistryKey& key, std::string_view name, std::uint32_t type, const void* data,
                                std::uint32_t size)
{
    if (size > 0 && !data)
        return kRegInvalidParameter;
    if (name.size() > kRegMaxValueNameLength)
        return kRegInvalidParameter;
    return transact(true, [&](Database& d) {
        if (std::int32_t e = checkHandle(d, key.id, key.access, kKeySetValue); e != kRegSuccess)
            return e;
        std::string fold = foldName(name);
        // A value keeps the spelling of its name from when it was first set.
        Query q(d, "INSERT INTO vals(key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
                   " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
        int rc = q.bind(1, key.id).bind(2, name).bind(3, fold).bind(4, static_cast<std::int64_t>(type))
                     .bind(5, data, size)
                     .step();
        return rc == SQLITE_DONE ? kRegSuccess : stepError(rc);
    });
}

std::int32_t Registry::queryInfo(const RegistryKey& key, RegistryKeyInfo& info)
{
    RegistryKeyInfo result;
    std::int32_t r = transact(false, [&](Database& d) {
        if (std::int32_t e = checkHandle(d, key.id, key.access, kKeyQueryValue); e != kRegSuccess)
            return e;
        Query keys(d, "SELECT count(*), coalesce(max(length(name)), 0) FROM keys WHERE parent = ?1");
        if (keys.bind(1, key.id).step() != SQLITE_ROW)
            return kRegIoFailed;
        result.subKeys = static_cast<std::uint32_t>(keys.integer(0));
        result.maxSubKeyNameLength = static_cast<std::uint32_t>(keys.integer(1));
        Query vals(d, "SELECT count(*), coalesce(max(length(name)), 0), coalesce(max(length(data)), 0)"
                      " FROM vals WHERE key = ?1");
        if (vals.bind(1, key.id).step() != SQLITE_ROW)
            return kRegIoFailed;
        result.values = static_cast<std::uint32_t>(vals.integer(0));
        result.maxValueNameLength = static_cast<std::uint32_t>(vals.integer(1));
        result.maxValueDataLength = static_cast<std::uint32_t>(vals.integer(2));
        return kRegSuccess;
    });
    if (r == kRegSuccess)
        info = result;
    return r;
}

std::int32_t Registry::enumKey(const RegistryKey& key, std::uint32_t index, char* name, std::uint32_t* nameSize)
{
    if (!name || !nameSize)
        return kRegInvalidParameter;
    std::string found;
    std::int32_t r = enumKey(key, index, found);
    if (r != kRegSuccess)
        return r;
    return copyName(found, name, nameSize);
}

std::int32_t Registry::enumKey(const RegistryKey& key, std::uint32_t index, std::string& name)
{
    return transact(false, [&](Database& d) {
        if (std::int32_t e = checkHandle(d, key.id, key.access, kKeyEnumerateSubKeys); e != kRegSuccess)
            return e;
        Query q(d, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
        int rc = q.bind(1, key.id).bind(2, static_cast<std::int64_t>(index)).step();
        if (rc == SQLITE_DONE)
            return kRegNoMoreItems;
        if (rc != SQLITE_ROW)
            return kRegIoFailed;
        name.assign(q.blob(0));
        return kRegSuccess;
    });
}

std::int32_t Registry::enumValue(const RegistryKey& key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                                 std::uint32_t* type, void* data, std::uint32_t* dataSize)
{
    if (!name || !nameSize || (data && !dataSize))
        return kRegInvalidParameter;
    return transact(false, [&](Database& d) {
        if (std::int32_t e = checkHandle(d, key.id, key.access, kKeyQueryValue); e != kRegSuccess)
            return e;
        Query q(d, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
        int rc = q.bind(1, key.id).bind(2, static_cast<std::int64_t>(index)).step();
        if (rc == SQLITE_DONE)
            return kRegNoMoreItems;
        if (rc != SQLITE_ROW)
            return kRegIoFailed;
        if (std::int32_t e = copyName(q.blob(0), name, nameSize); e != kRegSuccess)
            return e;
        if (type)
            *type = static_cast<std::uint32_t>(q.integer(1));
        return copyData(q.blob(2), data, dataSize);
    });
}

std::int32_t Registry::enumValue(const RegistryKey& key, std::uint32_t index, std::string& name, std::uint32_t& type,
                                 std::vector<std::uint8_t>& data)
{
    return transact(false, [&](Database& d) {
        if (std::int32_t e = checkHandle(d, key.id, key.access, kKeyQueryValue); e != kRegSuccess)
            return e;
        Query q(d, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
        int rc = q.bind(1, key.id).bind(2, static_cast<std::int64_t>(index)).step();
        if (rc == SQLITE_DONE)
            return kRegNoMoreItems;
        if (rc != SQLITE_ROW)
            return kRegIoFailed;
        name.assign(q.blob(0));
        type = static_cast<std::uint32_t>(q.integer(1));
        std::string_view bytes = q.blob(2);
        data.assign(bytes.begin(), bytes.end());
        return kRegSuccess;
    });
}

std::int32_t Registry::deleteValue(const RegistryKey& key, std::string_view name)
{
    return transact(true, [&](Database& d) {
        if (std::int32_t e = checkHandle(d, key.id, key.access, kKeySetValue); e != kRegSuccess)
            return e;
        std::string fold = foldName(name);
        Query q(d, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
        int rc = q.bind(1, key.id).bind(2, fold).step();
        if (rc != SQLITE_DONE)
            return kRegIoFailed;
        return d.changes() > 0 ? kRegSuccess : kRegFileNotFound;
    });
}

std::int32_t Registry::deleteKey(const RegistryKey& parent, std::string_view subKey)
{
    return transact(true, [&](Database& d) {
        std::int64_t id = 0;
        if (std::int32_t e = resolveDeletable(d, parent.id, subKey, id); e != kRegSuccess)
            return e;
        Query children(d, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        int rc = children.bind(1, id).step();
        if (rc == SQLITE_ROW)
            return kRegAccessDenied;
        if (rc != SQLITE_DONE)
            return kRegIoFailed;
        Query vals(d, "DELETE FROM vals WHERE key = ?1");
        if (vals.bind(1, id).step() != SQLITE_DONE)
            return kRegIoFailed;
        Query keys(d, "DELETE FROM keys WHERE id = ?1");
        if (keys.bind(1, id).step() != SQLITE_DONE)
            return kRegIoFailed;
        return kRegSuccess;
    });
}

std::int32_t Registry::deleteKeyTree(const RegistryKey& parent, std::string_view subKey)
{
    return transact(true, [&](Database& d) {
        std::int64_t id = 0;
        if (std::int32_t e = resolveDeletable(d, parent.id, subKey, id); e != kRegSuccess)
            return e;
        Query vals(d, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION"
                      " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                      " DELETE FROM vals WHERE key IN (SELECT id FROM tree)");
        if (vals.bind(1, id).step() != SQLITE_DONE)
            return kRegIoFailed;
        Query keys(d, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION"
                      " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                      " DELETE FROM keys WHERE id IN (SELECT id FROM tree)");
        if (keys.bind(1, id).step() != SQLITE_DONE)
            return kRegIoFailed;
        return kRegSuccess;
    });
}

} // namespace platform
