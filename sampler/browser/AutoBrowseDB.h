#pragma once
// The media database: "autobrowse2.db" in the per-user data folder records
// every sample, program and content file the media scan found, with the
// folder tree above it, each program's category and per folder the OR of
// the file-kind codes below it. One SQLite file shared by every process that
// runs the plug-in; the file is outside input, so readers check what they read.
//
// Folder prefixes are matched as the binary range T + "/" <= path < T + "0"
// ('0' follows '/'), so letter case, '%' and '_' in names mean themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "platform/PathStamp.h"
#include "sampler/browser/SqliteDatabase.h"

class BrowserNode;
class CmContainer;
class FFileType;
class FPath;
class FolderStack;

class AutoBrowseDB
{
public:
    class FiletTypeCodeEntry : public CmObject
    {
    public:
        FiletTypeCodeEntry(const char* ext, int32_t code) : ext(ext), code(code) {}
        FString ext;
        int32_t code;
    };

    struct Row
    {
        Row() = default;
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;
        ~Row() { setPath(nullptr); }
        // Takes over the reference.
        void setPath(FPath* newPath);
        BrowserNode* createNode(BrowserNode* parent) const;

        int32_t id = 0;
        FPath* path = nullptr;
        bool folder = false;
        int32_t categ = 0;
    };

    class Cursor
    {
    public:
        // parentText empty: top-level rows; else rows strictly below it.
        Cursor(Sqlite::Database* database, const char* sql, int32_t parentId, std::string parentText);
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        // Skips rows that cannot be below their parent: relative paths, rows
        // not inside the parent's path, a row that is its own parent.
        bool next(Row& row);

    private:
        Sqlite::Query query;
        int32_t parentId;
        std::string parentText;
    };

    // Opens the file again when the last instance closed it.
    static AutoBrowseDB* getInstance();
    static bool destroyInstance();
    // The host closed the last instance and keeps the module: the file (with
    // its WAL files) closes, no scan may run then. The object stays, as long-lived
    // holders keep it, and reads as a database that could not be opened until
    // the next getInstance opens the file again.
    static void closeInstance();

    bool beginBatch();
    bool endBatch();
    // Opens the file anew when the one held open was removed or replaced
    // meanwhile (what would be written went with it); true when it did.
    // Only while no scan or batch uses the connection.
    bool reopenIfGone();
    // Any thread: breaks off the statement the long-lived connection runs.
    void interrupt() { connection.interrupt(); }

    int32_t getFileId(const FPath& path);
    // The row id of the stack's last entry, -1 when it could not be stored.
    int32_t addFolder(FolderStack& stack);
    void addFile(const FPath& path, int32_t categ, FolderStack& stack);
    bool setFileTypes(const FPath& path, int32_t bits);
    // ORs the bits into the stored ones (a scan of one sub-folder adds to its parents).
    bool mergeFileTypes(const FPath& path, int32_t bits);

    // What a rescan knows of a row: the stamp of the file when it was last read.
    struct ScanRow
    {
        int32_t id = 0;
        bool folder = false;
        bool stamped = false;
        int64_t size = 0;
        int64_t mtimeNs = 0;
    };
    // The rows directly below a folder row, by their stored path text (rows
    // that are not inside the folder's path are left out); the folder's
    // stored bits, -1 when it has none.
    void getScanRows(const FPath& folder, std::unordered_map<std::string, ScanRow>& out,
                     int32_t* storedBits = nullptr);
    // A file read by the scan, with its stamp: a new row, or the row of that
    // id (a changed file) given its new category.
    // `text` is the path's pathText.
    void putScannedFile(const FPath& path, const std::string& text, int32_t existingId, int32_t categ, int64_t size,
                        int64_t mtimeNs, FolderStack& stack);
    void updateFolderFileTypes(const FPath& folder);
    bool removePath(const FPath& path);
    // Forgets a scanned folder: its rows, its own row and every parent row
    // left without children ("Remove Autobrowse folder").
    bool forgetFolder(const FPath& folder);
    bool renamePathPrefix(const FPath& oldFolder, const FPath& newFolder);
    bool moveEntry(const FPath& oldPath, const FPath& newPath);
    // category, subCategory -1 when the filter sets none.
    bool countInCategory(int32_t category, int32_t subCategory, const FFileType* const* types, int32_t typeCount,
                         const FPath& folder);
    // Whether a row below the folder is named (as the browser shows it:
    // programs and banks without their extension) with the text in it,
    // letter case aside: a folder, or a file of one of the types (no types
    // given: any). The text means itself, '%', '_' and quotes too.
    bool holdsName(const FPath& folder, const char* text, const FFileType* const* types, int32_t typeCount);
    void getArchiveCategories(std::vector<int32_t>& list);
    void getArchiveFilesInCategory(CmContainer& list, int32_t categ, BrowserNode* parent);
    // Null when the database has no connection; a path without a row has no children.
    std::unique_ptr<Cursor> getRootFolders();
    std::unique_ptr<Cursor> getChildrenOfPath(const FPath& path);
    // Folder rows become auto-browse nodes (archive folders for URLs), file
    // rows the node of their file kind (unchecked: the scan checked them).
    static BrowserNode* createNodeForPath(const FPath& path, int32_t categ, BrowserNode* parent);
    // An archive's root takes the display name of its description, when there is one.
    static void nameArchiveRoot(BrowserNode& node, const char* mountName);

    bool isKnownArchive(const char* mountName) const;
    // The mount names of the archives that have rows, as read at the start and kept since.
    const std::vector<std::string>& getArchiveNames() const { return archiveNames; }
    // Extensions compare with ASCII case folded; the Unix extension of a kind
    // (aiff, aifc) finds that kind's code too.
    int32_t getCodeForExtension(const char* extension) const;
    int32_t getCodeForFileType(const FFileType& type) const;
    // The OR of the types' codes.
    int32_t codesOf(const FFileType* const* types, int32_t typeCount) const;
    const CmArray& getFileTypeCodes() const { return fileTypeCodes; }
    // The file, for readers with connections of their own; null when it could not be opened.
    Sqlite::Database* getDatabase() const { return connection.isOpen() ? database.get() : nullptr; }

    // The stored form of a program's category and sub-category.
    static int32_t makeCategoryCode(int32_t category, int32_t subCategory)
    {
        return int32_t(uint32_t(category) << 16 | (uint32_t(subCategory) & 0xFFFFu));
    }
    // The stored text of a path and the path of a stored text (a URL for
    // "archive://" in any case, else a native path); null for a relative text.
    static std::string pathText(const FPath& path);
    static FPath* pathFromText(const std::string& text, bool folder);
    // The row of a program file follows the category written into the file,
    // through a connection of its own: a scan may be running on its thread.
    static void updateFileCategory(const FPath& path, int16_t category, int16_t subCategory);

    // A database on a file of the caller's, for tests and tools.
    explicit AutoBrowseDB(const FPath& file);
    AutoBrowseDB(const AutoBrowseDB&) = delete;
    AutoBrowseDB& operator=(const AutoBrowseDB&) = delete;
    ~AutoBrowseDB();

    // Only listed: the file could not be written (a read-only folder, a full disk).
    bool isReadOnly() const { return database && database->isReadOnly(); }
    // What the user was told of the file when it was opened (damaged and made
    // anew, another program's, or not to be updated); empty when all was well.
    const std::string& getNotice() const { return notice; }
    // The notice not yet shown, once.
    std::string takeNotice();

private:
    void open(const FPath& file);
    void close();
    bool isHealthy();
    // Tables of our names without our columns: another program's file.
    bool isForeign();
    // A listing works on a connection of its own.
    bool canList();
    void openReadOnly();
    void tellUser(std::string text);
    void moveDamagedFileAside(const std::string& file, const char* why);
    bool isSchemaWhole();
    bool makeSchema();
    void readArchiveNames();
    void readFileTypeCodes();
    bool beginWrite();
    bool endWrite(bool ok);
    bool renameBelow(const std::string& oldText, const std::string& newText);
    int32_t findId(const std::string& text);

    std::unique_ptr<Sqlite::Database> database;
    Sqlite::Connection connection;
    std::string notice;
    std::string untold;
    // The scan's inserts, prepared on first use; finalised before the connection closes.
    std::unique_ptr<Sqlite::Statement> scanInsert;
    std::unique_ptr<Sqlite::Statement> scanStamp;
    std::unique_ptr<Sqlite::Statement> scanFolderId;
    std::unique_ptr<Sqlite::Statement> scanRows;
    CmArray fileTypeCodes{0, 10};
    std::vector<std::string> archiveNames;
    int32_t kindCodes[31] = {}; // by kind (FileNode::kMaxKinds)
    int32_t batchDepth = 0;
    bool closed = false;
    // The file the connection opened, and which one it was.
    std::string filePath;
    platform::PathStamp fileStamp;
};

// Removes the rows of a content archive that is no longer installed.
void removeArchiveFromMediaDatabase(const char* mountName);
