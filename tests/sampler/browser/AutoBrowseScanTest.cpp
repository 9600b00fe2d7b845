// The media scan over a tree the test makes: the rows are find's list of kind
// files, each once, whatever the names hold; links that loop, FIFOs, folders
// deeper than the limit and unreadable folders are passed over; a rescan
// opens only what changed and ends with the rows of a fresh scan; a cancel
// ends the walk at once and keeps what was there.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/controls/UPathController.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/PathStamp.h"
#include "platform/Volumes.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "framework/core/CmLinkedList.h"
#include "sampler/browser/FolderStack.h"
#include "sampler/browser/SqliteDatabase.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "tests/sampler/browser/MediaDbSupport.h"
#include "tests/sampler/browser/MountedArchiveSupport.h"
#include "tests/support/TempHome.h"

namespace autobrowsescantest {

// Replaces whatever the path held, and the temporary stream is closed at the end of the statement,
// so the bytes are on the file before the next step looks at it. The parent folder must exist
// already, since an ofstream creates none.
void put(const std::string& path, const std::string& bytes = "RIFF")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A last line without a newline is kept and empty text gives no lines: "a\nb" and "a\nb\n" both
// give a and b. A file name holding a newline would come out as two entries, so the trees here use
// none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// What find lists of the kind files, through links, 15 levels below the top at most.
std::vector<std::string> findKindFiles(const std::string& top)
{
    // -L follows links as the scan does, and the errors find prints for loops and unreadable
    // folders are dropped. A file directly in a folder 15 levels down has depth 16, hence
    // -maxdepth 16. LC_ALL=C sorts by bytes, the order std::string compares in, so the list can be
    // compared with storedFiles as it is.
    return lines(mediadbtest::commandOutput("find -L '" + top + "' -maxdepth 16 -type f \\( -name '*.wav' -o -name "
                                            "'*.aif' \\) ! -path '*/.*' 2>/dev/null | LC_ALL=C sort"));
}

struct StoredRow
{
    bool folder = false;
    int32_t bits = 0;
};

// Keyed by path, so two rows with one path would collapse into one entry here; duplicates have to
// be looked for with a count in SQL. A null fileTypes reads as 0.
std::map<std::string, StoredRow> storedRows(AutoBrowseDB& db)
{
    std::map<std::string, StoredRow> rows;
    Sqlite::Query query(db.getDatabase(), "select path, folder, coalesce(fileTypes,0) from files", true);
    while (query.next())
        rows[query.columnText(0)] = {query.columnInt(1) != 0, query.columnInt(2)};
    return rows;
}

std::vector<std::string> storedFiles(AutoBrowseDB& db)
{
    std::vector<std::string> files;
    for (const auto& [path, row] : storedRows(db))
        if (!row.folder)
            files.push_back(path);
    std::sort(files.begin(), files.end());
    return files;
}

// Gives the first column of the first row, or -1 when the query yields no row, so a failed lookup
// cannot pass for a count of 0.
int32_t countRows(AutoBrowseDB& db, const char* sql)
{
    Sqlite::Query query(db.getDatabase(), sql, true);
    return query.next() ? query.columnInt(0) : -1;
}

class AutoBrowseScan : public testing::Test
{
protected:
    void SetUp() override
    {
        top = dir.path() + "/lib";
        std::filesystem::create_directories(top);
        // The special folders are a static setting of the controller and outlive the test. They
        // are cleared here so that they don't affect the temporary tree, and TearDown sets /opt
        // and /usr for whatever runs next.
        AutoBrowseController::setSpecialFolders(nullptr, nullptr);
    }
    void TearDown() override
    {
        // An ordinary user can't list or empty a folder with mode 0, so the permissions come back
        // here, before the dir member is destroyed after TearDown.
        for (const std::string& locked : unreadable)
            ::chmod(locked.c_str(), 0755);
        AutoBrowseController::setSpecialFolders("/opt", "/usr");
    }
    // folders × files: wav and aif files the scan takes, and others it leaves.
    void makeLibrary(int32_t folders, int32_t filesPerFolder)
    {
        // Ten set folders share a bank: f = 25 gives bank2/set25. Of 10 files per folder, i = 0,
        // 3, 6, 9 are aif, 1, 4, 7 are wav and 2, 5, 8 are doc, so 7 of the 10 are kinds. The
        // numbers the tests expect rest on this split.
        for (int32_t f = 0; f < folders; ++f) {
            const std::string folder = top + "/bank" + std::to_string(f / 10) + "/set" + std::to_string(f);
            std::filesystem::create_directories(folder);
            for (int32_t i = 0; i < filesPerFolder; ++i) {
                const char* ext = i % 3 == 0 ? ".aif" : (i % 3 == 1 ? ".wav" : ".doc");
                put(folder + "/s" + std::to_string(i) + ext);
            }
        }
        // Names that mean themselves: quotes, '%', '_', case twins, bytes that are not UTF-8.
        for (const char* name : {"quote\"s.wav", "50%.wav", "a_b.wav", "Kick.wav", "kick.wav", "\xE9t\xE9.wav",
                                 "it's.aif"})
            put(top + "/" + name);
        ::mkdir((top + "/Drums").c_str(), 0755);
        ::mkdir((top + "/drums").c_str(), 0755);
        // Drums and drums hold a file of the same name, so a path comparison that ignored case
        // would lose one of the two rows.
        put(top + "/Drums/k.wav");
        put(top + "/drums/k.wav");
        // A FIFO with a kind's name: never opened.
        ::mkfifo((top + "/x.wav").c_str(), 0644);
        // Three links back to the top: each walked once at most.
        for (const char* link : {"loop1", "loop2", "loop3"})
            ::symlink(top.c_str(), (top + "/bank0/" + link).c_str());
        // 17 levels: the deepest files are below the limit.
        std::string deep = top + "/deep";
        // The folder deep is level 1, so folder dN lies N levels below the top and holds
        // levelN.wav. That puts level15.wav in the last folder walked and level16.wav in the first
        // one left out.
        for (int32_t level = 2; level <= 17; ++level) {
            deep += "/d" + std::to_string(level);
            std::filesystem::create_directories(deep);
            put(deep + "/level" + std::to_string(level) + ".wav");
        }
        ::mkdir((top + "/.hidden").c_str(), 0755);
        put(top + "/.hidden/h.wav");
        ::mkdir((top + "/locked").c_str(), 0755);
        put(top + "/locked/l.wav");
    }
    // Notes the folder so that TearDown can open it again. Call it before both the scan and
    // findKindFiles, or the two would see different trees.
    void lock(const std::string& folder)
    {
        ::chmod(folder.c_str(), 0);
        unreadable.push_back(folder);
    }
    // Each call uses a new controller, so the count returned is of the files read by this scan
    // alone, while the database carries over what earlier scans stored.
    int64_t scan(AutoBrowseDB& db, const std::string& folder)
    {
        AutoBrowseController scanner(&db);
        scanner.addScanFolder(folder.c_str());
        scanner.scan();
        return scanner.getFilesRead();
    }
    std::string dbFile(const char* name) const { return dir.path() + "/" + name; }

    testsupport::TempDir dir;
    std::string top;
    std::vector<std::string> unreadable;
};

// The find command is an independent second walk of the same tree, so the expected list does not
// come from the code under test. The folder bits are then worked out from that list by hand.
TEST_F(AutoBrowseScan, TheRowsAreFindsKindFilesEachOnceWithTheOrOfTheirKindsAbove)
{
    makeLibrary(200, 10);
    lock(top + "/locked");
    AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
    scan(db, top);

    const std::vector<std::string> expected = findKindFiles(top);
    // 200 folders with 7 kind files each make 1400, so a bound of 1300 catches a find that failed
    // or listed next to nothing, which could otherwise agree with an empty scan.
    ASSERT_GT(expected.size(), 1300u);
    EXPECT_EQ(storedFiles(db), expected);
    EXPECT_EQ(countRows(db, "select count(*) - count(distinct path) from files"), 0);
    // 15 levels below the top are walked, the 16th is not entered.
    EXPECT_EQ(countRows(db, "select count(*) from files where path like '%/level15.wav'"), 1);
    EXPECT_EQ(countRows(db, "select count(*) from files where path like '%/level16.wav'"), 0);

    // Each folder's bits are the OR of the kinds below it, up to the top's parents.
    const int32_t wav = db.getCodeForExtension("wav"), aif = db.getCodeForExtension("aif");
    std::map<std::string, int32_t> expectedBits;
    for (const std::string& file : expected) {
        const int32_t code = file.ends_with(".wav") ? wav : aif;
        // Climbs from the file to the root: /t/lib/a.wav adds its code to /t/lib, /t and /. The
        // root needs its own case, because file.substr(0, 0) would be empty. The break is needed
        // too: slash - 1 would wrap to npos at 0, and rfind would start again from the end without
        // ever stopping.
        for (size_t slash = file.rfind('/'); slash != std::string::npos; slash = file.rfind('/', slash - 1)) {
            expectedBits[slash == 0 ? "/" : file.substr(0, slash)] |= code;
            if (slash == 0)
                break;
        }
    }
    for (const auto& [path, row] : storedRows(db))
        if (row.folder) {
            // Brings a stored folder path with a closing slash to the form used in expectedBits,
            // leaving "/" itself whole. A folder with no kind file below it has no entry, so the
            // lookup makes one with 0, and the stored bits must then be 0 as well.
            std::string key = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
            EXPECT_EQ(row.bits, expectedBits[key]) << path;
        }
    EXPECT_EQ(expectedBits[top] & (wav | aif), wav | aif);
}

// The changes are made in one go, so a single rescan has to sort out edits, deletions, additions,
// a rename and swaps between file and folder. The result is then compared with a second database
// that has never seen the old tree.
TEST_F(AutoBrowseScan, ARescanOpensOnlyWhatChangedAndEndsWithTheRowsOfAFreshScan)
{
    makeLibrary(40, 6);
    AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
    const int64_t first = scan(db, top);
    // With 6 files per folder, i = 0 and 3 are aif and 1 and 4 are wav, so each set folder has 4
    // kind files. The renamed set25 therefore counts as 4 new files below.
    EXPECT_EQ(first, int64_t(findKindFiles(top).size()));
    EXPECT_EQ(scan(db, top), 0) << "an unchanged tree is not opened again";

    // 10 touched, 5 deleted, 3 added, one folder renamed (its 4 files are new paths).
    int32_t touched = 0, deleted = 0;
    for (int32_t f = 0; f < 10; ++f) {
        const std::string folder = top + "/bank" + std::to_string(f / 10) + "/set" + std::to_string(f);
        // UTIME_OMIT leaves the access time alone, and only the modification time is set. The
        // content and size stay as they were, so the rescan has to notice the change without a
        // difference in size.
        struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 1}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/s1.wav").c_str(), times, 0), 0);
        ++touched;
        if (f < 5) {
            ASSERT_EQ(::unlink((folder + "/s0.aif").c_str()), 0);
            ++deleted;
        }
    }
    for (int32_t i = 0; i < 3; ++i)
        put(top + "/bank1/set12/new" + std::to_string(i) + ".wav");
    ASSERT_EQ(::rename((top + "/bank2/set25").c_str(), (top + "/bank2/renamed").c_str()), 0);
    // A file becomes a folder of its name, and a folder a file.
    ASSERT_EQ(::unlink((top + "/Kick.wav").c_str()), 0);
    ::mkdir((top + "/Kick.wav").c_str(), 0755);
    // This is the first of the three files behind the last + 3 in the count below. The others are
    // Drums.wav, which takes the place of a folder, and p.wav in the folder pad.aif.
    put(top + "/Kick.wav/in.wav");
    std::filesystem::remove_all(top + "/Drums");
    put(top + "/Drums");
    std::filesystem::rename(top + "/Drums", top + "/Drums.wav");
    std::filesystem::create_directories(top + "/pad.aif");
    put(top + "/pad.aif/p.wav");
    // 10 touched, 3 added, 4 under the renamed folder and 3 from the swaps make 20 reads. Deleted
    // files add nothing. This has to stop the test on failure, as the next step builds on the
    // stored pad.aif folder.
    ASSERT_EQ(scan(db, top), 10 + 3 + 4 + 3) << "each changed or new file is read, once";
    // The path pad.aif is now stored as a folder, and becomes a file of the same name. The next
    // scan must replace the folder row and drop p.wav while reading just the one new file.
    std::filesystem::remove_all(top + "/pad.aif");
    put(top + "/pad.aif");
    EXPECT_EQ(touched, 10);
    EXPECT_EQ(deleted, 5);

    EXPECT_EQ(scan(db, top), 1);
    AutoBrowseDB fresh(FNPath(dbFile("fresh.db").c_str(), kPathFile));
    scan(fresh, top);
    EXPECT_EQ(storedFiles(db), storedFiles(fresh));
    // Files map to -1 and folders to their bits, so a path stored as a file in one database and as
    // a folder in the other shows up as a difference.
    auto rowsOf = [](AutoBrowseDB& d) {
        std::map<std::string, int32_t> out;
        for (const auto& [path, row] : storedRows(d))
            out[path] = row.folder ? row.bits : -1;
        return out;
    };
    const auto rescanned = rowsOf(db), made = rowsOf(fresh);
    // The two loops check both directions: the first finds rows that are left over or have other
    // bits, the second finds rows the rescan missed.
    for (const auto& [path, bits] : rescanned)
        EXPECT_TRUE(made.count(path) && made.at(path) == bits) << path << " " << bits;
    for (const auto& [path, bits] : made)
        EXPECT_TRUE(rescanned.count(path)) << "missing " << path;
    // A stamp whose file row is gone would be a leftover of a deleted or renamed path, so each
    // stamp must still belong to a row.
    EXPECT_EQ(countRows(db, "select count(*) from scanStamps where id not in (select id from files)"), 0);
}

TEST_F(AutoBrowseScan, ACancelEndsTheWalkAtOnceAndKeepsTheRowsNotWalkedAgain)
{
    // 20 files per folder give 7 wav and 7 aif, so 300 folders hold 2100 wav files. Those are
    // rewritten below with a longer text, which leaves many more changed files than the 500 reads
    // the test waits for. The regular file check there also keeps put away from the FIFO x.wav,
    // where opening for writing would block.
    makeLibrary(300, 20);
    AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
    scan(db, top);
    const std::vector<std::string> before = storedFiles(db);
    // Every file changed: the rescan reads them all, and is cancelled in the middle.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
        if (entry.is_regular_file() && entry.path().extension() == ".wav")
            put(entry.path().string(), "RIFF changed");

    AutoBrowseController scanner(&db);
    scanner.addScanFolder(top.c_str());
    // The scan runs on its own thread while this one polls and cancels it. The lambda refers to
    // scanner, which uses db, so the join has to come before either goes out of scope.
    std::thread worker([&] { scanner.scan(); });
    // There is no time limit on this wait: the tree must hold at least 500 changed files, or the
    // loop would not end.
    while (scanner.getFilesRead() < 500)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string folderInfo, fileInfo;
    scanner.getProgressTexts(folderInfo, fileInfo);
    // The checks before the join are EXPECT and not ASSERT. An ASSERT would return from the test
    // with the thread still joinable, and destroying such a std::thread ends the whole process.
    EXPECT_EQ(folderInfo.rfind("Current folder: " + top, 0), 0u) << folderInfo;
    EXPECT_EQ(fileInfo.rfind("Found: ", 0), 0u) << fileInfo;
    const auto asked = std::chrono::steady_clock::now();
    scanner.cancel();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_LT(scanner.getFilesRead(), 4000);
    // No path was added or removed on disk, so the list of files must be the same as before, both
    // for folders the cancelled scan had reached and for those it had not.
    EXPECT_EQ(storedFiles(db), before);
    EXPECT_EQ(mediadbtest::runTool(dbFile("a.db"), "pragma integrity_check;"), "ok\n");
}

// Each child is killed after a different delay, and the database must then hold either the earlier
// rows or those of a finished scan. Both lists are made beforehand, so the outcome can be compared
// whatever moment the kill hits.
TEST_F(AutoBrowseScan, AScanKilledMidwayLeavesTheDatabaseWholeWithItsEarlierContent)
{
    makeLibrary(100, 20);
    {
        // The inner block closes the database before the tool reads the file and before it is
        // copied, so the copy is taken with no connection open.
        AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
        scan(db, top + "/bank0");
    }
    const std::string before = mediadbtest::runTool(dbFile("a.db"), "select path from files order by path;");
    ASSERT_GT(before.size(), 1000u);
    // What the scan stores when it ends before the kill: the same scan run
    // to its end over a copy of the database.
    std::filesystem::copy_file(dbFile("a.db"), dbFile("whole.db"));
    {
        AutoBrowseDB db(FNPath(dbFile("whole.db").c_str(), kPathFile));
        AutoBrowseController scanner(&db);
        scanner.addScanFolder(top.c_str());
        scanner.scan();
    }
    const std::string whole = mediadbtest::runTool(dbFile("whole.db"), "select path from files order by path;");
    // If the full scan added nothing, the two permitted results would be the same and the
    // comparison after the kill could not tell a half-stored scan.
    ASSERT_NE(whole, before);
    // All three rounds use the same a.db, each starting from what the one before left. Once a
    // round has stored the full scan, the later ones start from those rows, and the check still
    // holds because it accepts either list.
    for (int delayMs : {5, 40, 150}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child opens its own connection after the fork. SQLite connections must not be
            // carried across a fork, and the parent has none open at this point.
            AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
            AutoBrowseController scanner(&db);
            scanner.addScanFolder(top.c_str());
            scanner.scan();
            // _exit ends the child without running TearDown or the destructors of the fixture,
            // which belong to the parent, and without writing out the parent's buffered output a
            // second time.
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        // A child that had already ended stays a zombie until this waitpid, so the kill could not
        // hit another process that had been given its number. In that case WIFSIGNALED is false
        // and the rows are not compared.
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(mediadbtest::runTool(dbFile("a.db"), "pragma integrity_check;"), "ok\n") << delayMs;
        // One batch: the killed scan's rows are all there (it had committed
        // when the kill came) or none are, and the earlier ones all are.
        if (WIFSIGNALED(status)) {
            // The tool reads the database in a process of its own, so it sees what a new reader
            // would find after the kill.
            const std::string rows = mediadbtest::runTool(dbFile("a.db"), "select path from files order by path;");
            EXPECT_TRUE(rows == before || rows == whole) << delayMs;
        }
    }
}

// The exit status of a child, waited for at most a minute; -1 when it did not end.
int exitStatusOf(pid_t child)
{
    // 6000 polls of 10 ms make the minute. A child ended by a signal gives 128 plus its number, so
    // SIGKILL (9) gives 137 and can't be taken for one of the small exit codes the children use.
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// Counts the entries the database gives for one folder, without looking at the disk. The list is
// set to own its nodes, so the caller gets just the number and has nothing to release.
int listedCount(AutoBrowseDB& db, const std::string& folder)
{
    CmLinkedList nodes;
    nodes.setOwnership(CmContainer::kOwned);
    FNPath path(folder.c_str(), kPathFolder);
    AutoBrowseNode::listFromDatabase(db, nullptr, &path, nodes);
    return nodes.count();
}

// Two pipes fix the order of events. The first child reports on held once its batch is open, and
// waits on release until the parent has seen the third child finish and the second still waiting.
TEST_F(AutoBrowseScan, WhileOneProcessScansASecondOnesScanWaitsAndAThirdListsThroughout)
{
    makeLibrary(20, 20);
    const std::string file = dbFile("a.db");
    const std::string listed = top + "/bank1/set10";
    int expected = 0;
    {
        // Only bank1 is stored here. bank0 is left for the second process, so its rows can show
        // later that its scan went through.
        AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
        scan(db, top + "/bank1");
        expected = listedCount(db, listed);
    }
    ASSERT_GT(expected, 0);
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    char byte = 0;
    // The first process is inside its scan's batch until the test lets it go.
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
        db.beginBatch();
        FolderStack stack(FNPath((top + "/held").c_str(), kPathFolder));
        // The row is added to the open batch before the byte is written, so the parent starts the
        // other two processes only once there is an uncommitted change. The path need not exist on
        // disk, since the tree has no folder named held.
        db.addFile(FNPath((top + "/held/h.wav").c_str(), kPathFile), -1, stack);
        if (::write(held[1], "h", 1) != 1 || ::read(release[0], &byte, 1) != 1)
            _exit(2);
        // The exit codes tell the failures apart: 2 for a broken pipe exchange, 1 for a batch that
        // did not end well, 0 for stored rows.
        _exit(db.endBatch() ? 0 : 1);
    }
    // Blocks until the first process is inside its batch. Forking the second one earlier could let
    // its scan go first, and there would be nothing to wait for.
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
        AutoBrowseController scanner(&db);
        scanner.addScanFolder((top + "/bank0").c_str());
        scanner.scan();
        _exit(scanner.getFilesFound() > 0 ? 0 : 1);
    }
    // The third lists the earlier rows again and again, never held up.
    const pid_t third = fork();
    ASSERT_GE(third, 0);
    if (third == 0) {
        AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
        // Each of the 20 listings must give the count taken before any batch was open, so a wrong
        // or empty listing during the batch ends the child with 1.
        for (int i = 0; i < 20; ++i)
            if (listedCount(db, listed) != expected)
                _exit(1);
        _exit(0);
    }
    // This comes before the release byte is written, so the third process has to finish all its
    // listings while the first still holds its batch.
    EXPECT_EQ(exitStatusOf(third), 0);
    int status = 0;
    // With WNOHANG, waitpid returns 0 for a child that is still running. A child that had ended
    // would give its process number instead.
    EXPECT_EQ(::waitpid(second, &status, WNOHANG), 0) << "the second scan ended inside the first one's batch";
    ASSERT_EQ(::write(release[1], "r", 1), 1);
    EXPECT_EQ(exitStatusOf(first), 0);
    EXPECT_EQ(exitStatusOf(second), 0);
    for (int fd : {held[0], held[1], release[0], release[1]})
        ::close(fd);
    EXPECT_EQ(mediadbtest::runTool(file, "pragma integrity_check;"), "ok\n");
    AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
    // One row from each writer shows that both batches were stored, the one that was held open and
    // the one that waited for it.
    EXPECT_GT(db.getFileId(FNPath((top + "/held/h.wav").c_str(), kPathFile)), 0);
    EXPECT_GT(db.getFileId(FNPath((top + "/bank0/set0/s1.wav").c_str(), kPathFile)), 0);
    EXPECT_EQ(listedCount(db, listed), expected);
}

// Without a window system (a headless host, another thread) the dialog's
// scan runs in place.
TEST_F(AutoBrowseScan, WithoutADialogTheScanListIsScannedInPlace)
{
    makeLibrary(4, 6);
    AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
    AutoBrowseController scanner(&db);
    scanner.addScanFolder((top + "/bank0/set1").c_str());
    EXPECT_TRUE(scanner.runScanDialog());
    // set1 has 6 files: s0 and s3 are aif, s1 and s4 are wav, and the two doc files are not
    // counted.
    EXPECT_EQ(scanner.getFilesFound(), 4);
    EXPECT_GT(db.getFileId(FNPath((top + "/bank0/set1/s1.wav").c_str(), kPathFile)), 0);
}

TEST_F(AutoBrowseScan, TheProgramFilesFolderGivesOnlyItsVerovuAndTheSystemFolderNothing)
{
    // One file lies in the folder taken below programs, one beside it, one in the system folder
    // and one at the top. For /d.wav the parent is the top itself, which exists already.
    for (const char* path : {"/programs/Verovu/a.wav", "/programs/Other/b.wav", "/system/c.wav", "/d.wav"}) {
        std::filesystem::create_directories(std::filesystem::path(top + path).parent_path());
        put(top + path);
    }
    // Replaces the empty setting made in SetUp, and has to come before the scan. TearDown sets the
    // usual folders again.
    AutoBrowseController::setSpecialFolders((top + "/programs").c_str(), (top + "/system").c_str());
    AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
    scan(db, top);
    EXPECT_EQ(storedFiles(db), (std::vector<std::string>{top + "/d.wav", top + "/programs/Verovu/a.wav"}));
}

// A walk keeps to the file system it starts on: links into the kernel's
// folders and into another volume are passed over, and a scan never starts
// in /proc, /sys or /dev.
TEST_F(AutoBrowseScan, AWalkKeepsToItsFileSystemAndNeverEntersTheKernelsFolders)
{
    put(top + "/own.wav");
    for (const char* kernel : {"/proc", "/sys", "/dev", "/proc/self"})
        ::symlink(kernel, (top + "/to" + std::string(kernel).replace(0, 1, "-")).c_str());
    // /dev/shm is a file system of its own on this machine and in CI.
    char other[] = "/dev/shm/scan-volume-XXXXXX";
    ASSERT_NE(::mkdtemp(other), nullptr);
    // Without two different devices the link would lead to the same file system and the scan could
    // rightly follow it, so the test stops here.
    ASSERT_NE(platform::statPath(other, true).device, platform::statPath(top.c_str(), true).device);
    put(std::string(other) + "/other.wav");
    ::symlink(other, (top + "/to-other").c_str());
    AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
    scan(db, top);
    const std::vector<std::string> expected{top + "/own.wav"};
    EXPECT_EQ(storedFiles(db), expected);
    // These scans start directly in a kernel folder instead of reaching it through a link, so the
    // start folder itself has to be turned down. None may read a file, and the stored rows stay as
    // they were.
    for (const char* kernel : {"/proc", "/proc/self", "/dev", "/sys/kernel"})
        EXPECT_EQ(scan(db, kernel), 0) << kernel;
    EXPECT_EQ(storedFiles(db), expected);
    // This folder lies outside the fixture's temporary directory, so it has to be removed by hand.
    std::filesystem::remove_all(other);
}

TEST_F(AutoBrowseScan, AllDrivesAreTheFixedAndCdVolumesInTheMountTablesOrder)
{
    const std::string table = dbFile("mountinfo");
    // Seven mounts go in and three come out. The ext4 volumes / and /home and the iso9660 disc
    // stay; proc, tmpfs, the vfat stick under /media and the nfs4 share are left out.
    std::ofstream(table) << "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "22 21 0:5 / /proc rw,nosuid shared:2 - proc proc rw\n"
                            "23 21 0:6 / /run rw shared:3 - tmpfs tmpfs rw\n"
                            "24 21 8:17 / /media/u/STICK rw shared:4 - vfat /dev/sdb1 rw\n"
                            "25 21 11:0 / /mnt/cd ro shared:5 - iso9660 /dev/sr0 ro\n"
                            "26 21 0:40 / /net/share rw shared:6 - nfs4 server:/share rw\n"
                            "27 21 8:2 / /home rw,relatime shared:7 - ext4 /dev/sda2 rw\n";
    platform::setMountTableFile(table.c_str());
    AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
    AutoBrowseController scanner(&db);
    scanner.addAllDrives();
    // The folders are already collected, so the table is reset before the first ASSERT. A failing
    // check then can't leave the made-up mounts in place for later tests.
    platform::setMountTableFile(nullptr);
    ASSERT_EQ(scanner.getScanFolderCount(), 3);
    EXPECT_EQ(scanner.getScanFolder(0), "/");
    EXPECT_EQ(scanner.getScanFolder(1), "/mnt/cd");
    EXPECT_EQ(scanner.getScanFolder(2), "/home");
}

// The alert hook is a plain function pointer with no room for an object of the test, so the
// messages are gathered in one static list that the test clears before each case.
std::vector<std::string>& alerts()
{
    static std::vector<std::string> said;
    return said;
}

int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    alerts().push_back(message ? message : "");
    return 1;
}

// The user's dialog offers "All Drives" and each fixed and CD drive; its
// start folder text chooses every existing drive, one drive by its line, or
// a folder, and a folder that is not there is said so and scans nothing.
TEST_F(AutoBrowseScan, TheStartFolderChoosesAllDrivesADriveByItsLineOrAFolder)
{
    const std::string table = dbFile("mountinfo");
    std::ofstream(table) << "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "22 21 0:5 / /proc rw,nosuid shared:2 - proc proc rw\n"
                            "25 21 11:0 / " + top + "/cd ro shared:5 - iso9660 /dev/sr0 ro\n"
                            "26 21 11:1 / /mnt/gone ro shared:6 - iso9660 /dev/sr1 ro\n";
    ::mkdir((top + "/cd").c_str(), 0755);
    platform::setMountTableFile(table.c_str());
    setQuestionAlertFunction(&recordAlert);
    AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
    // One text as the user would enter it, the folders it should put on the scan list, and the
    // alert it should raise; an empty alert means none is expected.
    struct Case
    {
        std::string text;
        std::vector<std::string> scanned;
        std::string alert;
    };
    // The first case leaves out /mnt/gone, which is in the mount table but not on disk, without an
    // alert. Chosen by its own line the same drive does raise one, and the message then quotes the
    // whole text with its (Compact Disc) ending.
    const std::vector<Case> cases{
        {"All Drives", {"/", top + "/cd"}, ""},
        {top + "/cd (Compact Disc)", {top + "/cd"}, ""},
        {top, {top}, ""},
        {top + "/nothing", {}, "The folder " + top + "/nothing\n does not exist."},
        {"/mnt/gone (Compact Disc)", {}, "The folder /mnt/gone (Compact Disc)\n does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        alerts().clear();
        AutoBrowseController scanner(&db);
        // The cast is not checked at run time, so the value named drives must really be a
        // UStringListValue; the ASSERT below only catches a missing one.
        auto* drives = static_cast<UStringListValue*>(scanner.getValues().getValue("drives"));
        ASSERT_TRUE(drives);
        // All Drives, /, the cd folder and /mnt/gone make 4. The missing drive is still offered in
        // the list, while the proc mount is not.
        ASSERT_EQ(drives->getCount(), 4);
        EXPECT_STREQ(drives->getString(0), "All Drives");
        EXPECT_STREQ(drives->getString(1), "/");
        EXPECT_EQ(std::string(drives->getString(2)), top + "/cd (Compact Disc)");
        scanner.getStartFolder()->getPathStringValue()->setText(c.text.c_str());
        // Turns the text into the scan list without scanning, which is why the case that yields /
        // does not walk the whole machine.
        scanner.collectScanFolders();
        std::vector<std::string> scanned;
        for (int32_t i = 0; i < scanner.getScanFolderCount(); ++i)
            scanned.push_back(scanner.getScanFolder(i));
        EXPECT_EQ(scanned, c.scanned);
        EXPECT_EQ(alerts(), c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
    }
    setQuestionAlertFunction(nullptr);
    platform::setMountTableFile(nullptr);
}

// Backslashes become slashes and a leading separator is dropped, so the first two spellings give
// the same URL. A lone separator means the archive's root, whose URL ends in a slash.
TEST_F(AutoBrowseScan, ArchiveUrlsOfPathsInsideAnArchive)
{
    for (const auto& [inside, url] : std::vector<std::pair<const char*, const char*>>{
             {"\\Programs\\Piano.fxp", "archive://ABC/Programs/Piano.fxp"},
             {"Programs/Piano.fxp", "archive://ABC/Programs/Piano.fxp"},
             {"\\", "archive://ABC/"}}) {
        FUrl* made = AutoBrowseController::makeArchiveUrl(inside, "ABC");
        ASSERT_TRUE(made);
        EXPECT_EQ(AutoBrowseDB::pathText(*made), url) << inside;
        // makeArchiveUrl hands its caller a reference, which is given back here once the text has
        // been compared.
        made->removeReference();
    }
}

// There are three archives in the database. One is in the cache with its file on disk, one is in
// the cache but its file is gone, and one is not in the cache at all. Only the first may survive
// the purge.
TEST_F(AutoBrowseScan, StaleArchivesAreForgottenAndInstalledOnesKept)
{
    const char* const installed = "0123ABCD456789EF0123456789ABCDEF";
    const char* const fileGone = "FEDCBA9876543210FEDCBA9876543210";
    const char* const notCached = "00000000000000000000000000000001";
    // Returns the description with one reference that the caller has to release. The local
    // reference to the path is dropped once the description has been built with it.
    auto describe = [&](const std::string& file, const char* guid) {
        auto* path = new FNPath(file.c_str(), kPathFile);
        auto* info = new ArchiveInfo(path);
        path->removeReference();
        info->setAttribute("GUID", guid);
        return info;
    };
    put(dbFile("installed.kvb"));
    auto* cache = new ArchiveInfoCache();
    // The cache is given the GUID with braces and dashes, while the database names are the same 32
    // digits without them. The purge has to match the two forms, or the installed archive would be
    // forgotten too.
    for (ArchiveInfo* info : {describe(dbFile("installed.kvb"), "{0123ABCD-4567-89EF-0123-456789ABCDEF}"),
                              describe(dbFile("gone.kvb"), "{FEDCBA98-7654-3210-FEDC-BA9876543210}")}) {
        cache->addOrReplace(info);
        info->removeReference();
    }
    FNPath dbPath(dbFile("media.db").c_str(), kPathFile);
    {
        AutoBrowseDB db(dbPath);
        for (const char* name : {installed, fileGone, notCached}) {
            // The stack starts at the archive's root, as the file's URL lies below it. Storing one
            // file is enough to make the archive known to the database.
            FolderStack stack(FUrl("archive", name, ""));
            db.addFile(FUrl("archive", name, "Pads/warm.fxp"), AutoBrowseDB::makeCategoryCode(2, 1), stack);
        }
        FolderStack stack(FNPath(top.c_str(), kPathFolder));
        // An ordinary file among the archives: the purge must leave its row alone.
        db.addFile(FNPath((top + "/k.wav").c_str(), kPathFile), -1, stack);

        EXPECT_EQ(AutoBrowseController::purgeStaleArchives(db, *cache), 2);
        EXPECT_TRUE(db.isKnownArchive(installed));
        EXPECT_FALSE(db.isKnownArchive(fileGone));
        EXPECT_FALSE(db.isKnownArchive(notCached));
        // With the stale ones gone, a second purge finds nothing more to remove.
        EXPECT_EQ(AutoBrowseController::purgeStaleArchives(db, *cache), 0);
    }
    AutoBrowseDB db(dbPath);
    EXPECT_EQ(db.getArchiveNames(), std::vector<std::string>{installed}); // read back at the next start
    // The list is sorted by bytes and '/' comes before 'a', so the file on disk stands ahead of
    // the archive URL.
    EXPECT_EQ(storedFiles(db), (std::vector<std::string>{top + "/k.wav",
                                                         "archive://" + std::string(installed) + "/Pads/warm.fxp"}));
    cache->removeReference();
}

// A content archive the cache knows and the database does not is scanned
// once: its files as archive URLs below the archive's root row, each folder
// with the kinds below it; the next check, and the next start, scan nothing.
TEST_F(AutoBrowseScan, ScanAllRecordsANewArchiveOnce)
{
    // The temporary home is in place before the standard folders are registered and is destroyed
    // after they are unregistered on the last line.
    testsupport::TempHome home;
    ASSERT_TRUE(registerStandardFolders("Tessel"));
    mediadbtest::MountedArchive archive;
    ASSERT_TRUE(archive.mount(dir.path(), {{"Kits/one.wav", "RIFF"},
                                           {"Kits/Deep/two.aif", "FORM"},
                                           {"Kits/notes.doc", "text"},
                                           {"top.wav", "RIFF"}}));
    // Only a reference to the token held in archive, so archive has to live as long as it is used.
    const FString& token = archive.token;
    ASSERT_STREQ(token.text(), contenttest::kTokenA);
    auto* cache = new ArchiveInfoCache();
    {
        contenttest::Held<ArchiveInfo> info(archive.description());
        ASSERT_TRUE(info);
        cache->addOrReplace(info.get());
    }
    const std::string root = std::string("archive://") + token.text();
    {
        AutoBrowseDB db(FNPath(dbFile("a.db").c_str(), kPathFile));
        EXPECT_EQ(AutoBrowseController::scanAll(db, *cache, false), 1);
        EXPECT_TRUE(db.isKnownArchive(token.text()));
        // notes.doc is no kind and gets no row. Capitals sort before small letters, so Deep comes
        // before one.wav, and Kits before top.wav.
        EXPECT_EQ(storedFiles(db), (std::vector<std::string>{root + "/Kits/Deep/two.aif", root + "/Kits/one.wav",
                                                             root + "/top.wav"}));
        const int32_t wav = db.getCodeForExtension("wav"), aif = db.getCodeForExtension("aif");
        const std::map<std::string, StoredRow> rows = storedRows(db);
        std::map<std::string, int32_t> folders;
        for (const auto& [path, row] : rows)
            if (row.folder)
                folders[path] = row.bits;
        // Deep holds just two.aif, so it has the aif bit alone. Kits adds the wav bit of its own
        // one.wav to that, and the root has both. Stored archive folders end in a slash.
        EXPECT_EQ(folders, (std::map<std::string, int32_t>{
                               {root + "/", wav | aif}, {root + "/Kits/", wav | aif}, {root + "/Kits/Deep/", aif}}));
        EXPECT_EQ(countRows(db, ("select count(*) from files where parent=0 and path='" + root + "/'").c_str()), 1);
        // The archive's root lists its folder and its file.
        CmLinkedList nodes;
        nodes.setOwnership(CmContainer::kOwned);
        FUrl rootUrl("archive", token.text(), "");
        AutoBrowseNode::listFromDatabase(db, nullptr, &rootUrl, nodes);
        EXPECT_EQ(nodes.count(), 2);
        // The archive is known to the database by now, so it is not scanned again and the number
        // of rows stays the same.
        EXPECT_EQ(AutoBrowseController::scanAll(db, *cache, false), 0);
        EXPECT_EQ(storedRows(db).size(), rows.size());
    }
    // The first connection was closed with the block, so this one has only the stored file to tell
    // it that the archive has been scanned.
    AutoBrowseDB again(FNPath(dbFile("a.db").c_str(), kPathFile));
    EXPECT_EQ(AutoBrowseController::scanAll(again, *cache, false), 0);
    cache->removeReference();
    unregisterStandardFolders();
}

} // namespace autobrowsescantest
