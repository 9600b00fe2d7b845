/*
 * Keeps the media index in an SQLite file: a row of "files" holds a path text, the id of its
 * parent row, a category and, for folders, a union of file type bits. Opening settles the
 * connection first (health, ownership, schema, read-only fallback) and then loads two caches, the
 * type codes and the archive names, which later lookups use instead of queries. A scan brackets
 * its work with beginBatch() and endBatch(), compares the disk with getScanRows() and stores
 * through putScannedFile(); single edits go through beginWrite() and endWrite(). Questions about a
 * whole subtree become range comparisons on the path text, so all code has to spell paths through
 * pathText().
 */
#include "sampler/browser/AutoBrowseDB.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "platform/Text.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/FolderStack.h"

namespace {

// Made by the first getInstance(). closeInstance() leaves the object in place with "closed" set,
// and the next getInstance() opens it again at the same address; destroyInstance() is what deletes
// it.
AutoBrowseDB* gInstance = nullptr;

// Deleting a null instance does nothing, so this also holds for a run in which the database was
// never asked for.
bool terminateDatabase()
{
    AutoBrowseDB::destroyInstance();
    return true;
}

FTerminator databaseTerminator(&terminateDatabase, "AutoBrowseDB");

// The auto-browse index keeps its place in the shut-down list after the
// database; no index object is ever made, so there is nothing to free.
bool terminateIndex()
{
    return true;
}

FTerminator indexTerminator(&terminateIndex, "AutoBrowseIndex");

// Made in one transaction, each only when missing, so a process killed while
// making it or two processes starting together leave one whole schema.
const char* const kSchema[] = {
    ("create table if not exists files (id INTEGER PRIMARY KEY, parent INTEGER, folder INTEGER, path TEXT, "
     "categ INTEGER, filename TEXT, fileTypes INTEGER)"),
    "create index if not exists f1 on files (path)",
    "create index if not exists f2 on files (categ)",
    "create index if not exists f3 on files (filename)",
    "create index if not exists f4 on files (parent)",
    "create table if not exists fileTypes (ext TEXT, code INTEGER)",
    // A file row's size and modification time when the scan last read it:
    // a rescan opens only what changed.
    "create table if not exists scanStamps (id INTEGER PRIMARY KEY, size INTEGER, mtime INTEGER)",
};

// A code is a bit of a signed 32-bit column value.
constexpr int32_t kHighestCodeBit = 30;

bool isUrlText(const std::string& text)
{
    return text.size() >= 10 && platform::equalsNoCase(std::string_view(text).substr(0, 10), "archive://");
}

// The rows strictly below a folder: prefix <= path < the prefix with its
// final '/' raised to '0'.
struct PrefixRange
{
    // "/a/b" gives low "/a/b/" and high "/a/b0", as '0' follows '/' in ASCII. "/a/b/c.wav" lies
    // inside; "/a/bc" sorts after high, and "/a/b" itself sorts before low. A folder text that
    // already ends in '/' gets no second one, so its own row equals low and matches too.
    explicit PrefixRange(const std::string& folder)
    {
        low = folder;
        if (low.empty() || low.back() != '/')
            low += '/';
        high = low;
        high.back() = '0';
    }
    std::string low;
    std::string high;
};

// Fills two placeholders in a row, "first" and "first + 1"; a statement with further parameters
// continues at first + 2, as the third one in forgetFolder() does.
void bindRange(Sqlite::Statement& statement, int32_t first, const PrefixRange& range)
{
    statement.bindText(first, range.low.data(), range.low.size());
    statement.bindText(first + 1, range.high.data(), range.high.size());
}

void bindString(Sqlite::Statement& statement, int32_t index, const std::string& text)
{
    statement.bindText(index, text.data(), text.size());
}

// The name stored in "filename". For an archive URL the closing slashes go first, so "Kits/Rock/"
// gives "Rock"; an archive's root has an empty path and therefore an empty name.
std::string nameOf(const FPath& path)
{
    if (const auto* url = cmCast<FUrl>(const_cast<FPath*>(&path))) {
        std::string text = url->getPath().text();
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        size_t slash = text.rfind('/');
        return slash == std::string::npos ? text : text.substr(slash + 1);
    }
    return path.getName().text();
}

// The text after the last dot, in the case it was written: "a.b.fxp" gives "fxp". A name without a
// dot and a name that ends in one both give an empty text, which callers treat as no type.
std::string extensionOf(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The LIKE pattern (escape '\') of the names that may hold the text: its
// '%', '_' and '\' escaped, each Latin-1 letter beyond ASCII any one
// character, as SQLite folds the case of ASCII letters alone. What it lets
// through is then checked with the platform's own fold.
std::string likeContaining(const char* text)
{
    std::string pattern = "%";
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // 0xC3 leads the two-byte UTF-8 forms of U+00C0 to U+00FF. LIKE counts characters, not
        // bytes, so the pair becomes a single '_' and its second byte is skipped. At the end of
        // the text c[1] is the closing zero, which fails the mask test, so nothing is read beyond
        // it.
        if (byte == 0xC3 && (static_cast<unsigned char>(c[1]) & 0xC0) == 0x80) {
            pattern += '_';
            ++c;
            continue;
        }
        // A searched "50%" becomes the pattern "%50\%%": the typed percent sign is matched
        // literally and the outer two stay wildcards. The query has to name '\' as its escape
        // character for this to work.
        if (*c == '%' || *c == '_' || *c == '\\')
            pattern += '\\';
        pattern += *c;
    }
    return pattern + "%";
}

// Programs and banks are listed without their extension.
std::string shownFileName(const std::string& name)
{
    const std::string extension = extensionOf(name);
    // Either match means the extension is not empty, so its dot exists and the extra 1 taken off
    // the length cannot run below zero: "Lead.FXP" is shown as "Lead".
    if (platform::equalsNoCase(extension, "fxp") || platform::equalsNoCase(extension, "fxb"))
        return name.substr(0, name.size() - extension.size() - 1);
    return name;
}

// The text up to the last slash, with the root kept as it is: "/a/b" gives "/a", "/a" gives "/".
// moveEntry() compares two of these to tell a rename in place from a move.
std::string folderTextOf(const std::string& text)
{
    size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return {};
    return text.substr(0, slash == 0 ? 1 : slash);
}

// Answers a new path that the caller must release, or null at the top. The text is compared before
// and after ascend(), so a path that reports success without getting shorter also ends the climb;
// the loops that walk up through parents rely on this to stop.
FPath* parentOf(const FPath& path)
{
    auto* parent = static_cast<FPath*>(path.clone());
    if (!parent)
        return nullptr;
    std::string before = AutoBrowseDB::pathText(*parent);
    if (parent->isRoot() || !parent->ascend() || AutoBrowseDB::pathText(*parent) == before) {
        parent->removeReference();
        return nullptr;
    }
    return parent;
}

} // namespace

// ---- Row and cursor ----

void AutoBrowseDB::Row::setPath(FPath* newPath)
{
    // Takes over the caller's reference and drops the one held before. As a cursor fills the same
    // Row again and again, the path of one step does not outlive the next unless the reader keeps
    // its own.
    if (path)
        path->removeReference();
    path = newPath;
}

BrowserNode* AutoBrowseDB::Row::createNode(BrowserNode* parent) const
{
    return path ? AutoBrowseDB::createNodeForPath(*path, categ, parent) : nullptr;
}

// The query has to select path, folder, categ and id in this order, as next() reads them by
// position, and its first placeholder has to be the parent id.
AutoBrowseDB::Cursor::Cursor(Sqlite::Database* database, const char* sql, int32_t parentId, std::string parentText)
    : query(database, sql, true), parentId(parentId), parentText(std::move(parentText))
{
    query.bindInt(1, parentId);
}

bool AutoBrowseDB::Cursor::next(Row& row)
{
    while (query.next()) {
        std::string text = query.columnText(0);
        int32_t id = query.columnInt(3);
        // A row that names itself as its parent would show up inside itself and could be unfolded
        // without end, so it is left out.
        if (id == parentId)
            continue;
        // The list of top-level folders passes an empty text, since those rows share no prefix.
        // For any other parent a row whose path does not lie below it is passed over, even though
        // its parent id matches.
        if (!parentText.empty()) {
            PrefixRange range(parentText);
            if (!(text >= range.low && text < range.high))
                continue;
        }
        // A stored text that makes no usable path skips its row and the loop goes on, so one odd
        // row does not end the listing early.
        FPath* path = pathFromText(text, query.columnInt(1) != 0);
        if (!path)
            continue;
        row.setPath(path);
        row.id = id;
        row.folder = query.columnInt(1) != 0;
        row.categ = query.isNull(2) ? 0 : query.columnInt(2);
        return true;
    }
    return false;
}

// ---- Life ----

AutoBrowseDB* AutoBrowseDB::getInstance()
{
    if (!gInstance) {
        gInstance = new (std::nothrow) AutoBrowseDB(FNPath("autobrowse2.db", kFolderUserData, kPathFile, nullptr, true));
    } else if (gInstance->closed) {
        // The closed object is opened again in place, so pointers to it stay good. What the
        // earlier session had to tell is cleared first, because open() may set a new notice.
        gInstance->closed = false;
        gInstance->notice.clear();
        gInstance->untold.clear();
        gInstance->open(FNPath("autobrowse2.db", kFolderUserData, kPathFile, nullptr, true));
    }
    return gInstance;
}

void AutoBrowseDB::closeInstance()
{
    if (gInstance && !gInstance->closed)
        gInstance->close();
}

void AutoBrowseDB::close()
{
    // SQLite keeps a connection busy while prepared statements on it exist, so the four kept ones
    // have to go before the disconnect. They are prepared again on demand, on whatever connection
    // is open by then.
    scanInsert.reset();
    scanStamp.reset();
    scanFolderId.reset();
    scanRows.reset();
    if (database)
        database->disconnect(connection);
    batchDepth = 0;
    closed = true;
}

bool AutoBrowseDB::destroyInstance()
{
    delete gInstance;
    gInstance = nullptr;
    return true;
}

AutoBrowseDB::AutoBrowseDB(const FPath& file)
{
    // Has to come before open(), which already fills the list with heap entries through
    // readFileTypeCodes().
    fileTypeCodes.setOwnership(CmContainer::kOwned);
    open(file);
}

AutoBrowseDB::~AutoBrowseDB()
{
    close();
}

void AutoBrowseDB::open(const FPath& file)
{
    FString text;
    file.getFullPath(text);
    database = std::make_unique<Sqlite::Database>(FNPath(text.text(), kPathFile));
    database->connect(connection);
    if (connection.isOpen()) {
        // The damage check comes first and decides alone when it fails: the column comparison of
        // isForeign() would itself have to read the damaged file. Either reason moves the file
        // away after the disconnect, and the second connect starts a new one.
        const char* why = !isHealthy() ? "was damaged" : isForeign() ? "belongs to another program" : nullptr;
        if (why) {
            database->disconnect(connection);
            moveDamagedFileAside(text.text(), why);
            database->connect(connection);
        }
    }
    if (connection.isOpen()) {
        // A whole schema is only read: starting never waits for another
        // process's write lock unless something is missing.
        readFileTypeCodes();
        // isSchemaWhole() looks at kindCodes as well as at the tables, so the codes have to be
        // read before it is asked. They are read again after makeSchema(), which writes rows to
        // the file but leaves the codes in memory alone.
        if (!isSchemaWhole()) {
            makeSchema();
            readFileTypeCodes();
        }
    }
    // A file that cannot be written opens for reading all the same: a scan
    // would then record nothing without a word.
    const bool fileReadOnly = connection.isOpen() && connection.isReadOnly();
    // An open connection does not yet prove that the table can be read, so canList() runs a real
    // query. All three failures lead to the same fallback.
    if (!connection.isOpen() || fileReadOnly || !canList()) {
        // The folder takes no file beside the database (WAL's shared memory)
        // or the disk is full: what the file holds is listed all the same.
        openReadOnly();
        // In lines an alert can show: the path alone may be long.
        tellUser("Tessel: the media database\n" + std::string(text.text()) + "\ncannot be updated (" +
                 (fileReadOnly ? "the file cannot be written to" : "its folder cannot be written to or the disk is full") +
                 ");\nthe browser lists " + (isReadOnly() ? "what it holds." : "nothing."));
    }
    // Done last, on whichever connection was settled on above, so the names come from the file
    // that is really in use.
    if (connection.isOpen())
        readArchiveNames();
    filePath = text.text();
    // Taken once the file has been created, replaced or accepted; reopenIfGone() compares the path
    // with this stamp.
    fileStamp = platform::statPath(filePath.c_str(), true);
}

bool AutoBrowseDB::reopenIfGone()
{
    // Refused inside a batch, as closing would drop the transaction the scan is still writing to.
    if (closed || filePath.empty() || batchDepth > 0 || !connection.isOpen())
        return false;
    const platform::PathStamp now = platform::statPath(filePath.c_str(), true);
    // On a POSIX system an open file stays usable after its name is gone, so reads and writes
    // would go on succeeding on a file nobody can reach any more. Comparing the object behind the
    // path shows both a removal and a replacement.
    if (now.kind != platform::PathKind::Missing && now.sameObject(fileStamp))
        return false;
    const std::string file = filePath;
    std::fprintf(stderr, "Tessel: the media database %s was removed or replaced; it is opened anew.\n", file.c_str());
    close();
    closed = false;
    open(FNPath(file.c_str(), kPathFile));
    return true;
}

bool AutoBrowseDB::canList()
{
    // count(*) yields one row even for an empty table, so having no row means that the query
    // failed, not that nothing is stored.
    Sqlite::Query query(database.get(), "select count(*) from files", true);
    Sqlite::Transaction transaction(query);
    return query.next();
}

void AutoBrowseDB::openReadOnly()
{
    // Plain read-only comes first, as it still respects other processes' locks and their WAL. An
    // immutable open does without locks and shared memory, which works in a folder that takes no
    // files, but SQLite then assumes that nobody changes the file. The mode is set before each
    // connect, and if both attempts fail the connection stays closed.
    for (const bool immutable : {false, true}) {
        database->disconnect(connection);
        database->setReadOnly(true, immutable);
        database->connect(connection);
        if (connection.isOpen() && canList()) {
            readFileTypeCodes();
            return;
        }
    }
    database->disconnect(connection);
}

bool AutoBrowseDB::isForeign()
{
    static const struct
    {
        const char* table;
        std::vector<const char*> columns;
    } ours[] = {
        {"files", {"id", "parent", "folder", "path", "categ", "filename", "fileTypes"}},
        {"fileTypes", {"ext", "code"}},
        {"scanStamps", {"id", "size", "mtime"}},
    };
    // A table that lacks one of these columns makes the file foreign; additional columns are
    // accepted, and a missing table is no sign either way, so an empty new file passes. Names are
    // compared in lower case because SQLite ignores the case of column names.
    for (const auto& table : ours) {
        Sqlite::Statement columns(&connection, "select name from pragma_table_info(?)");
        columns.bindText(1, table.table);
        std::set<std::string> found;
        while (columns.next())
            found.insert(platform::toLowerText(columns.columnText(0)));
        if (found.empty())
            continue; // missing: made with the rest of the schema
        for (const char* column : table.columns)
            if (!found.count(platform::toLowerText(column)))
                return true;
    }
    return false;
}

void AutoBrowseDB::tellUser(std::string text)
{
    // The browser page shows it once, when it is next activated.
    std::fprintf(stderr, "%s\n", text.c_str());
    // Two copies with different lives: takeNotice() hands out "untold" once and empties it, while
    // "notice" stays until the database is reopened through getInstance(). A later message
    // replaces an earlier one in both.
    untold = text;
    notice = std::move(text);
}

std::string AutoBrowseDB::takeNotice()
{
    return std::exchange(untold, std::string());
}

bool AutoBrowseDB::isSchemaWhole()
{
    // The seven placeholders, the seven names below and the 7 in the comparison belong together: a
    // table or index added to kSchema has to be added in all three places, or older files would
    // pass as whole without it.
    Sqlite::Query query(database.get(), "select count(*) from sqlite_master where name in (?,?,?,?,?,?,?)", true);
    int32_t index = 1;
    for (const char* name : {"files", "fileTypes", "f1", "f2", "f3", "f4", "scanStamps"})
        query.bindText(index++, name);
    Sqlite::Transaction transaction(query);
    if (!query.next() || query.columnInt(0) != 7)
        return false;
    static_assert(std::size(decltype(kindCodes){}) == size_t(FileNode::kMaxKinds));
    // A code of 0 means that a kind has no row in "fileTypes" yet. The schema then counts as
    // incomplete, which sends open() into makeSchema() to give the kind a bit.
    const int32_t kinds = FileNode::getFileKindCount();
    return std::all_of(kindCodes, kindCodes + kinds, [](int32_t code) { return code != 0; });
}

bool AutoBrowseDB::isHealthy()
{
    Sqlite::Statement check(&connection, "PRAGMA quick_check(1)");
    // Failing to prepare or to step can also come from a lock or an unwritable folder. Such a file
    // counts as healthy unless the connection itself reports damage; otherwise a busy database
    // would be moved aside.
    if (!check.isPrepared())
        return !connection.isDamaged();
    Sqlite::StepResult result = check.step();
    if (result == Sqlite::StepResult::Error)
        return !connection.isDamaged();
    return check.columnText(0) == "ok";
}

void AutoBrowseDB::moveDamagedFileAside(const std::string& file, const char* why)
{
    // Kept for whoever wants to look at it; the next start begins anew.
    std::string aside;
    // Looks for the first free name: "x.db.damaged", then "x.db.damaged.1" and so on up to ".999".
    // lstat() does not follow links, so a link that leads nowhere still counts as a taken name.
    for (int32_t n = 0; n < 1000; ++n) {
        aside = file + ".damaged" + (n ? "." + std::to_string(n) : std::string());
        struct stat info {};
        if (::lstat(aside.c_str(), &info) != 0)
            break;
    }
    bool moved = ::rename(file.c_str(), aside.c_str()) == 0;
    // The side files belong to the old database and go with it under the matching name. One that
    // cannot be renamed is deleted, as SQLite could otherwise take a leftover WAL for that of the
    // new file.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string side = file + suffix;
        if (::rename(side.c_str(), (aside + suffix).c_str()) != 0)
            ::unlink(side.c_str());
    }
    // In lines an alert can show: each path alone may be long.
    tellUser("Tessel: the media database\n" + file + "\n" + why + "; " +
             (moved ? "it was moved to\n" + aside + ",\n" : std::string("it could not be moved aside;\n")) +
             "a new one is made.");
}

bool AutoBrowseDB::makeSchema()
{
    // The write lock is taken before anything is read. Of two processes starting together the
    // second thus waits, or fails here, instead of reading an empty "fileTypes" and adding the
    // same rows again.
    if (!connection.beginImmediate())
        return false;
    bool ok = true;
    for (const char* sql : kSchema)
        ok = ok && connection.exec(sql);

    // Rows only into an empty table; a kind an older file lacks gets the
    // next free bit, and the codes already there are never changed.
    std::vector<std::pair<std::string, int32_t>> rows;
    // With codes 1, 2 and 4 stored the highest bit is 2, so the next new kind gets 1 << 3 = 8. An
    // empty table leaves -1, and the first kind gets bit 0, the code 1.
    int32_t highestBit = -1;
    if (ok) {
        Sqlite::Statement read(&connection, "select ext, code from fileTypes");
        while (read.next()) {
            int32_t code = read.columnInt(1);
            rows.emplace_back(read.columnText(0), code);
            for (int32_t bit = kHighestCodeBit; bit >= 0; --bit)
                if (code & (int32_t(1) << bit)) {
                    highestBit = std::max(highestBit, bit);
                    break;
                }
        }
    }
    if (ok) {
        Sqlite::Statement insert(&connection, "insert into fileTypes values (?,?)");
        std::vector<std::string> seen;
        for (int32_t k = 0; ok && k < FileNode::getFileKindCount(); ++k) {
            std::string ext = FileNode::getFileKind(k)->fileType->getExtension().text();
            // Kinds may share an extension, so they are told apart by their order. If the table
            // holds one row for an extension, its first kind (occurrence 0) is covered and its
            // second (occurrence 1) gets a row of its own. Reordering kinds of the same extension
            // would therefore swap their stored codes.
            size_t occurrence = size_t(std::count(seen.begin(), seen.end(), ext));
            seen.push_back(ext);
            size_t stored = size_t(
                std::count_if(rows.begin(), rows.end(), [&](const auto& row) { return row.first == ext; }));
            if (occurrence < stored)
                continue;
            // No bit is left: the remaining kinds get no row and keep the code 0, while what was
            // added so far is still committed.
            if (highestBit >= kHighestCodeBit)
                break;
            ++highestBit;
            insert.reset();
            bindString(insert, 1, ext);
            insert.bindInt(2, int32_t(1) << highestBit);
            ok = insert.execute();
        }
    }
    if (!ok) {
        connection.rollback();
        return false;
    }
    return connection.commit();
}

void AutoBrowseDB::readArchiveNames()
{
    archiveNames.clear();
    Sqlite::Query query(database.get(), "select path from files where path>=? and path<? and parent=0", true);
    query.bindText(1, "archive://");
    query.bindText(2, "archive:/0");
    Sqlite::Transaction transaction(query);
    while (query.next()) {
        FUrl url(query.columnText(0).c_str());
        if (!url.getHost().isEmpty())
            archiveNames.emplace_back(url.getHost().text());
    }
}

void AutoBrowseDB::readFileTypeCodes()
{
    // Fills two tables from the same rows: fileTypeCodes holds each stored extension, including
    // ones that no present kind has, and kindCodes holds one code per kind.
    fileTypeCodes.removeAll();
    std::vector<std::pair<std::string, int32_t>> rows;
    {
        Sqlite::Query query(database.get(), "select ext, code from fileTypes", true);
        Sqlite::Transaction transaction(query);
        while (query.next()) {
            rows.emplace_back(query.columnText(0), query.columnInt(1));
            fileTypeCodes.add(new FiletTypeCodeEntry(rows.back().first.c_str(), rows.back().second));
        }
    }
    // The n-th kind of an extension has the n-th row of that extension.
    std::vector<std::string> seen;
    for (int32_t k = 0; k < FileNode::getFileKindCount(); ++k) {
        std::string ext = FileNode::getFileKind(k)->fileType->getExtension().text();
        size_t occurrence = size_t(std::count(seen.begin(), seen.end(), ext));
        seen.push_back(ext);
        kindCodes[k] = 0;
        // The count goes down on matching rows alone, because && stops before it otherwise. For
        // the second kind of an extension (occurrence 1) with stored rows 1 and 8, the first match
        // lowers it to 0 and the second one takes the code 8. Without a match the code stays 0.
        for (const auto& row : rows)
            if (row.first == ext && occurrence-- == 0) {
                kindCodes[k] = row.second;
                break;
            }
    }
}

// ---- Batches and writes ----

bool AutoBrowseDB::beginBatch()
{
    // The outermost call alone begins a transaction. The depth is raised even when that fails, so
    // each call needs its endBatch(); meanwhile beginWrite() answers false, since no transaction
    // is open.
    if (++batchDepth > 1)
        return true;
    return !isReadOnly() && connection.beginImmediate();
}

bool AutoBrowseDB::endBatch()
{
    if (batchDepth <= 0)
        return false;
    if (--batchDepth > 0)
        return true;
    return connection.commit();
}

// Writes of one operation go into one transaction: the batch when one is
// open, else one of their own on the long-lived connection.
bool AutoBrowseDB::beginWrite()
{
    // In a batch whose transaction could not begin, or was ended by an error, this answers false,
    // so the operation does not write statement by statement outside a transaction.
    if (batchDepth > 0)
        return connection.isInTransaction();
    return connection.beginImmediate();
}

bool AutoBrowseDB::endWrite(bool ok)
{
    // Inside a batch a failure is merely handed back: rolling back here would throw away
    // everything the batch had stored before. The outermost endBatch() commits.
    if (batchDepth > 0)
        return ok;
    if (!ok) {
        connection.rollback();
        return false;
    }
    return connection.commit();
}

int32_t AutoBrowseDB::findId(const std::string& text)
{
    // Runs on the held connection and so sees rows the current transaction has not committed yet.
    // 0 stands for no row; SQLite numbers new rows from 1, and 0 is also the parent of top-level
    // folders.
    Sqlite::Statement select(&connection, "select id from files where path=?");
    bindString(select, 1, text);
    return select.next() ? select.columnInt(0) : 0;
}

int32_t AutoBrowseDB::getFileId(const FPath& path)
{
    if (!database)
        return 0;
    std::string text = pathText(path);
    Sqlite::Query query(database.get(), "select id from files where path=?", true);
    query.bindText(1, text.data(), text.size());
    Sqlite::Transaction transaction(query);
    return query.next() ? query.columnInt(0) : 0;
}

int32_t AutoBrowseDB::addFolder(FolderStack& stack)
{
    int32_t last = stack.count() - 1;
    if (last < 0)
        return -1;
    // Goes back to the deepest entry whose id is known and resolves the ones after it in order,
    // since each needs the id of its parent. The ids stay in the stack, so for the next file of
    // the same folder the loop below has nothing to do.
    int32_t known = last;
    while (known > 0 && stack.at(known).id == -1)
        --known;
    bool inserted = false;
    for (int32_t i = known + 1; i <= last; ++i) {
        FolderStack::Entry& entry = stack.at(i);
        int32_t parent = stack.at(i - 1).id;
        if (!entry.path || parent < 0)
            return -1;
        std::string text = pathText(*entry.path);
        // Once a folder had to be inserted, nothing below it can have a row under its brand-new
        // id, so the lookups stop there.
        if (!inserted) {
            Sqlite::Statement select(&connection, "select id from files where parent=? and path=?");
            select.bindInt(1, parent);
            bindString(select, 2, text);
            if (select.next()) {
                entry.id = select.columnInt(0);
                continue;
            }
        }
        Sqlite::Statement insert(&connection, "insert into files (parent, folder, path, filename) values (?,1,?,?)");
        insert.bindInt(1, parent);
        bindString(insert, 2, text);
        bindString(insert, 3, nameOf(*entry.path));
        if (!insert.execute())
            return -1;
        entry.id = int32_t(connection.lastInsertRowId());
        inserted = true;
        // Parent 0 marks a top-level row; if it is an archive, its mount name joins the known ones
        // without the list being read again.
        if (parent == 0)
            if (const auto* url = cmCast<FUrl>(entry.path))
                if (!isKnownArchive(url->getHost().text()))
                    archiveNames.emplace_back(url->getHost().text());
    }
    return stack.at(last).id;
}

void AutoBrowseDB::addFile(const FPath& path, int32_t categ, FolderStack& stack)
{
    if (!database)
        return;
    // The parents are stored first, as the row needs their id. Nothing here looks for an existing
    // row of the same path, so the caller has to know that there is none.
    int32_t parent = addFolder(stack);
    if (parent == -1)
        return;
    Sqlite::Statement insert(&connection,
                             "insert into files (parent,folder,path,filename,categ) values (?,?,?,?,?)");
    insert.bindInt(1, parent);
    insert.bindInt(2, path.isFolder() ? 1 : 0);
    bindString(insert, 3, pathText(path));
    bindString(insert, 4, nameOf(path));
    // A parameter left unbound on a fresh statement is NULL, which is how a file without a
    // category is stored.
    if (categ >= 0)
        insert.bindInt(5, categ);
    insert.execute();
}

void AutoBrowseDB::getScanRows(const FPath& folder, std::unordered_map<std::string, ScanRow>& out,
                               int32_t* storedBits)
{
    out.clear();
    // -1 tells "no row, or no bits stored yet" apart from 0, a folder known to hold none of the
    // types.
    if (storedBits)
        *storedBits = -1;
    if (!database)
        return;
    const std::string text = pathText(folder);
    // Prepared once per scan: a rescan asks this of every folder.
    if (!scanFolderId)
        scanFolderId = std::make_unique<Sqlite::Statement>(&connection, "select id, fileTypes from files where path=?");
    scanFolderId->reset();
    bindString(*scanFolderId, 1, text);
    int32_t id = 0;
    if (scanFolderId->next()) {
        id = scanFolderId->columnInt(0);
        if (storedBits && !scanFolderId->isNull(1))
            *storedBits = scanFolderId->columnInt(1);
    }
    // A select that is not reset keeps its read going on the connection. As this statement is kept
    // between calls, it is ended here and not left to a destructor; the same holds for the rows
    // below.
    scanFolderId->reset();
    if (id <= 0)
        return;
    if (!scanRows)
        scanRows = std::make_unique<Sqlite::Statement>(&connection,
                                                       "select f.path, f.folder, f.id, s.size, s.mtime from files f "
                                                       "left join scanStamps s on s.id=f.id where f.parent=?");
    Sqlite::Statement& select = *scanRows;
    select.reset();
    select.bindInt(1, id);
    const PrefixRange below(text);
    while (select.next()) {
        std::string path = select.columnText(0);
        // Only rows that can be below the folder; anything else is no child of it.
        if (path < below.low || path >= below.high)
            continue;
        ScanRow row;
        row.folder = select.columnInt(1) != 0;
        row.id = select.columnInt(2);
        // The left join also returns files without a stamp. Their size and time are NULL and read
        // as 0, so they mean something only while "stamped" is set.
        row.stamped = !select.isNull(3) && !select.isNull(4);
        row.size = select.columnInt64(3);
        row.mtimeNs = select.columnInt64(4);
        out.emplace(std::move(path), row);
    }
    select.reset();
}

void AutoBrowseDB::putScannedFile(const FPath& path, const std::string& text, int32_t existingId, int32_t categ,
                                  int64_t size, int64_t mtimeNs, FolderStack& stack)
{
    if (!database)
        return;
    int32_t id = existingId;
    // A known file keeps its id, parent and name and merely gets its category anew. With a
    // negative category the parameter stays unbound, so an earlier category is cleared.
    if (id > 0) {
        Sqlite::Statement update(&connection, "update files set categ=? where id=?");
        if (categ >= 0)
            update.bindInt(1, categ);
        update.bindInt(2, id);
        if (!update.execute())
            return;
    } else {
        const int32_t parent = addFolder(stack);
        if (parent == -1)
            return;
        // Prepared once per scan: a scan inserts thousands of rows.
        if (!scanInsert)
            scanInsert = std::make_unique<Sqlite::Statement>(
                &connection, "insert into files (parent,folder,path,filename,categ) values (?,0,?,?,?)");
        Sqlite::Statement& insert = *scanInsert;
        insert.reset();
        insert.bindInt(1, parent);
        bindString(insert, 2, text);
        bindString(insert, 3, nameOf(path));
        // reset() keeps the values bound before, and this statement serves many files. Without the
        // explicit NULL a file without a category would inherit that of the file inserted before
        // it.
        if (categ >= 0)
            insert.bindInt(4, categ);
        else
            insert.bindNull(4);
        if (!insert.execute())
            return;
        // Has to be read before the stamp is written, as that insert changes the connection's last
        // row id.
        id = int32_t(connection.lastInsertRowId());
    }
    // The stamp comes last: when storing the row failed, the method has already returned, and
    // without a matching stamp the next scan reads the file again. "insert or replace" covers both
    // a first stamp and a newer one.
    if (!scanStamp)
        scanStamp = std::make_unique<Sqlite::Statement>(
            &connection, "insert or replace into scanStamps (id, size, mtime) values (?,?,?)");
    Sqlite::Statement& stamp = *scanStamp;
    stamp.reset();
    stamp.bindInt(1, id);
    stamp.bindInt64(2, size);
    stamp.bindInt64(3, mtimeNs);
    stamp.execute();
}

bool AutoBrowseDB::mergeFileTypes(const FPath& path, int32_t bits)
{
    // Adds bits and takes none away: 4 merged with 1 gives 5. NULL|1 would be NULL in SQL, so
    // coalesce turns bits not yet stored into 0 first.
    Sqlite::Statement update(&connection, "update files set fileTypes=coalesce(fileTypes,0)|? where path=?");
    update.bindInt(1, bits);
    bindString(update, 2, pathText(path));
    return update.execute();
}

bool AutoBrowseDB::setFileTypes(const FPath& path, int32_t bits)
{
    // Replaces the stored bits, so types that are gone from the folder disappear as well, unlike
    // with mergeFileTypes().
    Sqlite::Statement update(&connection, "update files set fileTypes=? where path=?");
    update.bindInt(1, bits);
    bindString(update, 2, pathText(path));
    return update.execute();
}

void AutoBrowseDB::updateFolderFileTypes(const FPath& folder)
{
    // Recomputes the bits from the names stored below the folder, then does the same for each
    // parent. It reads on the held connection and so sees deletions and renames its caller has not
    // committed; those have to be done before the call.
    auto* walk = static_cast<FPath*>(folder.clone());
    std::set<std::string> visited;
    std::unordered_map<std::string, int32_t> codes; // by extension, as the rows spell it
    while (walk) {
        std::string text = pathText(*walk);
        // Stops the climb if a parent's text turns up a second time.
        if (!visited.insert(text).second)
            break;
        int32_t old = 0;
        {
            Sqlite::Statement select(&connection, "select fileTypes from files where path=?");
            bindString(select, 1, text);
            if (select.next())
                old = select.columnInt(0);
        }
        int32_t bits = 0;
        {
            Sqlite::Statement files(&connection, "select filename from files where path>=? and path<? and folder=0");
            bindRange(files, 1, PrefixRange(text));
            while (files.next()) {
                std::string ext = extensionOf(files.columnText(0));
                if (ext.empty())
                    continue;
                // The code of an extension is looked up once per spelling, so "wav" and "WAV" are
                // two entries with the same code; a folder of thousands of files needs just a few
                // searches.
                auto known = codes.find(ext);
                if (known == codes.end())
                    known = codes.emplace(ext, getCodeForExtension(ext.c_str())).first;
                bits |= known->second;
            }
        }
        // Unchanged bits end the climb, as the parents already count them. Say a folder goes from
        // 3 to 2 because its last file of bit 1 left: its parent is looked at, and if another file
        // there still has that bit, the parent's 3 stands and nothing above it is read.
        if (bits == old)
            break;
        Sqlite::Statement update(&connection, "update files set fileTypes=? where path=?");
        update.bindInt(1, bits);
        bindString(update, 2, text);
        if (!update.execute())
            break;
        FPath* parent = parentOf(*walk);
        walk->removeReference();
        walk = parent;
    }
    if (walk)
        walk->removeReference();
}

bool AutoBrowseDB::removePath(const FPath& path)
{
    if (!database)
        return false;
    std::string text = pathText(path);
    bool ok = beginWrite();
    if (ok) {
        if (path.isFolder()) {
            // The stamps have to go before the files, because their ids are found through the rows
            // of "files"; the other way round the inner select would find nothing and the stamps
            // would stay.
            Sqlite::Statement stamps(&connection, "delete from scanStamps where id in "
                                                  "(select id from files where path>=? and path<?)");
            bindRange(stamps, 1, PrefixRange(text));
            Sqlite::Statement remove(&connection, "delete from files where path>=? and path<?");
            bindRange(remove, 1, PrefixRange(text));
            ok = stamps.execute() && remove.execute();
        } else {
            Sqlite::Statement stamps(&connection, "delete from scanStamps where id in (select id from files where path=?)");
            bindString(stamps, 1, text);
            Sqlite::Statement remove(&connection, "delete from files where path=?");
            bindString(remove, 1, text);
            ok = stamps.execute() && remove.execute();
        }
        if (ok)
            if (FPath* parent = parentOf(path)) {
                updateFolderFileTypes(*parent);
                parent->removeReference();
            }
    }
    ok = endWrite(ok);
    // A URL with an empty path names the archive as a whole, so its mount name leaves the list
    // that isKnownArchive() searches.
    if (const auto* url = cmCast<FUrl>(const_cast<FPath*>(&path)))
        if (url->getPath().isEmpty())
            std::erase(archiveNames, std::string(url->getHost().text()));
    return ok;
}

bool AutoBrowseDB::forgetFolder(const FPath& folder)
{
    if (!database)
        return false;
    const std::string text = pathText(folder);
    bool ok = beginWrite();
    if (ok) {
        // The rows below, then the folder's own row (a rescan would reuse it,
        // but a forgotten folder must not come back empty after a restart).
        Sqlite::Statement stamps(&connection, "delete from scanStamps where id in "
                                              "(select id from files where path>=? and path<? or path=?)");
        bindRange(stamps, 1, PrefixRange(text));
        bindString(stamps, 3, text);
        Sqlite::Statement remove(&connection, "delete from files where path>=? and path<? or path=?");
        bindRange(remove, 1, PrefixRange(text));
        bindString(remove, 3, text);
        ok = stamps.execute() && remove.execute();
    }
    // Each parent left without children goes too; the first one that keeps
    // some has its bits recomputed without the folder's.
    FPath* walk = ok ? parentOf(folder) : nullptr;
    while (ok && walk) {
        const std::string parentText = pathText(*walk);
        const int32_t id = findId(parentText);
        // A parent without a row ends the climb, as there is nothing of it to delete or to
        // recompute.
        if (id <= 0)
            break;
        Sqlite::Statement children(&connection, "select 1 from files where parent=? limit 1");
        children.bindInt(1, id);
        // Example: after "/a/b/c" is forgotten, "/a/b" has no children and is deleted; "/a" still
        // holds another folder, so it stays, gets its bits recomputed and ends the climb. One
        // child is enough to know, hence the limit 1.
        if (children.next()) {
            updateFolderFileTypes(*walk);
            break;
        }
        Sqlite::Statement stamp(&connection, "delete from scanStamps where id=?");
        stamp.bindInt(1, id);
        Sqlite::Statement row(&connection, "delete from files where id=?");
        row.bindInt(1, id);
        ok = stamp.execute() && row.execute();
        FPath* up = parentOf(*walk);
        walk->removeReference();
        walk = up;
    }
    if (walk)
        walk->removeReference();
    return endWrite(ok);
}

// New paths are made here, byte for byte: only the prefix changes, whatever
// the names hold (characters of several bytes, bytes that are not UTF-8).
bool AutoBrowseDB::renameBelow(const std::string& oldText, const std::string& newText)
{
    PrefixRange range(oldText);
    std::string newBase = newText;
    // Closing slashes go because the part taken from the old path brings its own. For the root
    // nothing remains, so "/x.wav" results and not "//x.wav".
    while (newBase.size() > 1 && newBase.back() == '/')
        newBase.pop_back();
    if (newBase == "/")
        newBase.clear();
    // The rows are collected before the first update: changing "path" while a select still walks
    // the index on it could make rows turn up twice or be missed.
    std::vector<std::pair<int32_t, std::string>> moved;
    {
        Sqlite::Statement select(&connection, "select id, path from files where path>=? and path<?");
        bindRange(select, 1, range);
        while (select.next())
            moved.emplace_back(select.columnInt(0), select.columnText(1));
    }
    Sqlite::Statement update(&connection, "update files set path=? where id=?");
    for (const auto& [id, path] : moved) {
        // For "/a/old" the lower bound "/a/old/" has 7 characters, so the path is cut at 6 and
        // keeps its slash: "/a/old/x.wav" moved to "/b/new" becomes "/b/new/x.wav". Ids and parent
        // ids stay as they are.
        std::string renamed = newBase + path.substr(range.low.size() - 1);
        update.reset();
        bindString(update, 1, renamed);
        update.bindInt(2, id);
        if (!update.execute())
            return false;
    }
    return true;
}

bool AutoBrowseDB::renamePathPrefix(const FPath& oldFolder, const FPath& newFolder)
{
    if (!database || !beginWrite())
        return false;
    // Changes the rows below the folder, while the folder's own row is the business of
    // moveEntry().
    return endWrite(renameBelow(pathText(oldFolder), pathText(newFolder)));
}

bool AutoBrowseDB::moveEntry(const FPath& oldPath, const FPath& newPath)
{
    if (!database || !beginWrite())
        return false;
    std::string oldText = pathText(oldPath);
    std::string newText = pathText(newPath);
    int32_t id = findId(oldText);
    bool ok = id > 0;
    bool moved = false;
    // Same containing folder: a plain rename, where the parent id stays right. Otherwise the new
    // parent is looked up, and stored with its own parents if it has no row yet.
    if (ok && folderTextOf(oldText) == folderTextOf(newText)) {
        Sqlite::Statement update(&connection, "update files set path=?, filename=? where id=?");
        bindString(update, 1, newText);
        bindString(update, 2, nameOf(newPath));
        update.bindInt(3, id);
        ok = update.execute();
    } else if (ok) {
        FPath* parent = parentOf(newPath);
        int32_t parentId = -1;
        if (parent) {
            FolderStack stack(*parent);
            parentId = addFolder(stack);
            parent->removeReference();
        }
        Sqlite::Statement update(&connection, "update files set parent=?, path=? where id=?");
        update.bindInt(1, parentId);
        bindString(update, 2, newText);
        update.bindInt(3, id);
        ok = parentId != -1 && update.execute();
        moved = true;
    }
    // The folder's own row was changed above; its contents follow by prefix. This has to precede
    // the recomputing of the bits, which finds files by their path text.
    if (ok && oldPath.isFolder())
        ok = renameBelow(oldText, newText);
    // After a move the old parent may have lost types and the new one gained some, so both chains
    // are recomputed, within the same transaction.
    if (ok && moved)
        for (const FPath* path : {&oldPath, &newPath})
            if (FPath* parent = parentOf(*path)) {
                updateFolderFileTypes(*parent);
                parent->removeReference();
            }
    return endWrite(ok);
}

// ---- Readers ----

bool AutoBrowseDB::countInCategory(int32_t category, int32_t subCategory, const FFileType* const* types,
                                   int32_t typeCount, const FPath& folder)
{
    if (!database)
        return false;
    std::string text = pathText(folder);
    // Without a category the question is whether the folder holds one of the types, which its
    // stored bits answer from a single row. A folder without a row answers false.
    if (category < 0) {
        const int32_t bits = codesOf(types, typeCount);
        Sqlite::Query query(database.get(), "select fileTypes from files where path=?", true);
        query.bindText(1, text.data(), text.size());
        Sqlite::Transaction transaction(query);
        return query.next() && (bits & query.columnInt(0)) != 0;
    }
    PrefixRange range(text);
    const bool withSub = subCategory >= 0;
    Sqlite::Query query(database.get(),
                        withSub ? "select count (*) from files where path>=? and path<? and categ=?"
                                : "select count (*) from files where path>=? and path<? and categ>=? and categ<?",
                        true);
    query.bindText(1, range.low.data(), range.low.size());
    query.bindText(2, range.high.data(), range.high.size());
    if (withSub) {
        query.bindInt(3, makeCategoryCode(category, subCategory));
    } else {
        // The category sits above the low 16 bits of the code, so category 3 covers 196608 up to,
        // but not including, 262144. The bounds are computed in 64 bits because the upper one for
        // 32767 is 2147483648, one more than an int32_t holds.
        query.bindInt64(3, int64_t(category) << 16);
        query.bindInt64(4, (int64_t(category) + 1) << 16);
    }
    Sqlite::Transaction transaction(query);
    return query.next() && query.columnInt64(0) > 0;
}

int32_t AutoBrowseDB::codesOf(const FFileType* const* types, int32_t typeCount) const
{
    int32_t bits = 0;
    for (int32_t i = 0; i < typeCount; ++i)
        if (types[i])
            bits |= getCodeForFileType(*types[i]);
    return bits;
}

bool AutoBrowseDB::holdsName(const FPath& folder, const char* text, const FFileType* const* types, int32_t typeCount)
{
    if (!database || !text || !*text)
        return false;
    const PrefixRange range(pathText(folder));
    const std::string pattern = likeContaining(text);
    Sqlite::Query query(database.get(),
                        "select filename, folder from files where path>=? and path<? and filename like ? escape '\\'",
                        true);
    query.bindText(1, range.low.data(), range.low.size());
    query.bindText(2, range.high.data(), range.high.size());
    query.bindText(3, pattern.data(), pattern.size());
    // Without a type list any file counts. Folders are compared by name alone, whatever the types.
    const int32_t bits = types ? codesOf(types, typeCount) : 0;
    Sqlite::Transaction transaction(query);
    while (query.next()) {
        std::string name = query.columnText(0);
        if (query.columnInt(1) == 0) {
            if (types && (getCodeForExtension(extensionOf(name).c_str()) & bits) == 0)
                continue;
            // Compared the way the browser shows it: a search for "fxp" does not find "Lead.fxp",
            // though the LIKE pattern lets that row through.
            name = shownFileName(name);
        }
        if (FString(name.c_str()).find(text, -1, kCompareNoCase) >= 0)
            return true;
    }
    return false;
}

void AutoBrowseDB::getArchiveCategories(std::vector<int32_t>& list)
{
    if (!database)
        return;
    // ';' follows ':' in ASCII, so the two bounds enclose every text beginning with "archive:".
    // Files without a category are left out, and the results are appended to what the list already
    // holds.
    Sqlite::Query query(
        database.get(),
        "select distinct categ from files where path>='archive:' and path<'archive;' and categ notnull order by categ",
        true);
    Sqlite::Transaction transaction(query);
    while (query.next())
        list.push_back(query.columnInt(0));
}

void AutoBrowseDB::getArchiveFilesInCategory(CmContainer& list, int32_t categ, BrowserNode* parent)
{
    if (!database)
        return;
    Sqlite::Query query(database.get(),
                        "select path, folder, categ from files where path>='archive:' and path<'archive;' and categ=?",
                        true);
    query.bindInt(1, categ);
    Sqlite::Transaction transaction(query);
    while (query.next()) {
        FPath* path = pathFromText(query.columnText(0), query.columnInt(1) != 0);
        if (!path)
            continue;
        if (BrowserNode* node = createNodeForPath(*path, categ, parent))
            BrowserNode::appendNew(list, node);
        // The path made for this row is released here in any case, whether or not a node came of
        // it.
        path->removeReference();
    }
}

std::unique_ptr<AutoBrowseDB::Cursor> AutoBrowseDB::getRootFolders()
{
    if (!database)
        return nullptr;
    // Parent 0 with an empty parent text: the cursor then skips its prefix test. Archives are
    // top-level rows too and are kept out by the path range.
    return std::make_unique<Cursor>(database.get(),
                                    "select path, folder, categ, id from files where parent=? and not (path>='archive:' "
                                    "and path<'archive;')",
                                    0, std::string());
}

std::unique_ptr<AutoBrowseDB::Cursor> AutoBrowseDB::getChildrenOfPath(const FPath& path)
{
    if (!database)
        return nullptr;
    int32_t id = getFileId(path);
    // Null means that the folder is not in the database; a known folder without children gives a
    // cursor that ends at once.
    if (id <= 0)
        return nullptr;
    return std::make_unique<Cursor>(database.get(), "select path, folder, categ, id from files where parent=?", id,
                                    pathText(path));
}

BrowserNode* AutoBrowseDB::createNodeForPath(const FPath& path, int32_t /*categ*/, BrowserNode* parent)
{
    // The scan checked the file's content; listing a folder of thousands
    // must not open each of them again.
    if (!path.isFolder())
        return FileNode::createNodeUnchecked(parent, path);
    auto* copy = static_cast<FPath*>(path.clone());
    if (!copy)
        return nullptr;
    const auto* url = cmCast<FUrl>(copy);
    if (!url)
        return new (std::nothrow) AutoBrowseNode(parent, copy);
    auto* node = new (std::nothrow) AutoBrowseArchiveFolder(parent, copy);
    // An empty URL path marks the archive's root, the one archive folder that gets a display name
    // from the archive's description; folders inside it are not renamed.
    if (node && url->getPath().isEmpty())
        nameArchiveRoot(*node, url->getHost().text());
    return node;
}

void AutoBrowseDB::nameArchiveRoot(BrowserNode& node, const char* mountName)
{
    if (!mountName || !*mountName)
        return;
    ArchiveInfoCache* cache = ArchiveInfoCache::instance();
    if (!cache)
        return;
    // The friendly name wins over the short one. If the archive is not in the cache or both names
    // are empty, the node keeps the name it has. The cache is released after the names have been
    // read.
    if (ArchiveInfo* info = cache->findByToken(mountName)) {
        const FString& name = info->getFriendlyName().isEmpty() ? info->getShortName() : info->getFriendlyName();
        if (!name.isEmpty())
            node.setName(name.text());
    }
    cache->removeReference();
}

bool AutoBrowseDB::isKnownArchive(const char* mountName) const
{
    // An exact comparison in which case counts; a null name is not known.
    return mountName && std::find(archiveNames.begin(), archiveNames.end(), mountName) != archiveNames.end();
}

int32_t AutoBrowseDB::getCodeForExtension(const char* extension) const
{
    if (!extension || !*extension)
        return 0;
    // The present kinds are asked first, in their order, so of several kinds with one extension
    // the first that has a code wins. The stored rows come second and answer for extensions that
    // no present kind covers. 0 means no bit, which adds nothing to a union.
    for (int32_t k = 0; k < FileNode::getFileKindCount(); ++k) {
        const FFileType* type = FileNode::getFileKind(k)->fileType;
        if (kindCodes[k] && (platform::equalsNoCase(type->getExtension().text(), extension) ||
                             platform::equalsNoCase(type->getUnixType().text(), extension)))
            return kindCodes[k];
    }
    for (int32_t i = 0; i < fileTypeCodes.count(); ++i) {
        const auto* entry = static_cast<const FiletTypeCodeEntry*>(fileTypeCodes.at(i));
        if (platform::equalsNoCase(entry->ext.text(), extension))
            return entry->code;
    }
    return 0;
}

int32_t AutoBrowseDB::getCodeForFileType(const FFileType& type) const
{
    // A match on the type itself comes before the extension, so kinds that share an extension can
    // still give their own codes.
    for (int32_t k = 0; k < FileNode::getFileKindCount(); ++k)
        if (FileNode::getFileKind(k)->fileType->matches(type))
            return kindCodes[k];
    return getCodeForExtension(type.getExtension().text());
}

std::string AutoBrowseDB::pathText(const FPath& path)
{
    // This text is the key of a row: rows are found by comparing it byte for byte, so writers and
    // readers both have to build it here.
    if (const auto* url = cmCast<FUrl>(const_cast<FPath*>(&path)))
        return url->getUrlText().text();
    FString text;
    path.getFullPath(text);
    return text.text();
}

void AutoBrowseDB::updateFileCategory(const FPath& path, int16_t category, int16_t subCategory)
{
    AutoBrowseDB* media = getInstance();
    Sqlite::Database* database = media ? media->getDatabase() : nullptr;
    if (!database)
        return;
    const std::string text = pathText(path);
    // Changes a file that is already listed; one without a row is not added, and folders are
    // excluded.
    Sqlite::Query update(database, "update files set categ=? where path=? and folder=0", false);
    update.bindInt(1, makeCategoryCode(category, subCategory));
    update.bindText(2, text.data(), text.size());
    update.execute();
}

FPath* AutoBrowseDB::pathFromText(const std::string& text, bool folder)
{
    if (isUrlText(text))
        return new (std::nothrow) FUrl(text.c_str());
    // A native path has to be absolute. A zero byte inside the text would cut it short in c_str()
    // and name a different file, so such a row gives null, which the readers skip.
    if (text.empty() || text[0] != '/' || text.find('\0') != std::string::npos)
        return nullptr;
    return new (std::nothrow) FNPath(text.c_str(), folder ? kPathFolder : kPathFile);
}

void removeArchiveFromMediaDatabase(const char* mountName)
{
    if (!mountName || !*mountName)
        return;
    if (AutoBrowseDB* database = AutoBrowseDB::getInstance()) {
        // The empty path addresses the whole archive, so removePath() also takes its name off the
        // list of known archives.
        FUrl url("archive", mountName, "");
        database->removePath(url);
    }
}
