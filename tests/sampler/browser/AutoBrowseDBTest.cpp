#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/FolderStack.h"
#include "sampler/browser/SqliteDatabase.h"
#include "tests/sampler/browser/FileModesHeld.h"
#include "tests/sampler/browser/MediaDbSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempHome.h"

namespace {

using mediadbtest::runTool;

constexpr const char* kAllTypes =
    "1|kvb\n2|gi!\n4|fxb\n8|fxp\n16|txt\n32|wav\n64|aif\n128|aif\n256|rex\n512|rx2\n1024|zgr\n2048|krz\n4096|k25\n"
    "8192|k26\n16384|sf2\n32768|gig\n65536|exs\n131072|nki\n262144|nkb\n524288|iso\n1048576|nrg\n2097152|bin\n"
    "4194304|toast\n8388608|dls\n16777216|sf3\n";

constexpr const char* kSchemaQuery = "select type, name from sqlite_master order by type, name;";
constexpr const char* kSchemaRows =
    "index|f1\nindex|f2\nindex|f3\nindex|f4\ntable|fileTypes\ntable|files\ntable|scanStamps\n";

void addFile(AutoBrowseDB& db, const std::string& path, int32_t categ = -1)
{
    FNPath file(path.c_str(), kPathFile);
    FNPath folder(path.substr(0, path.rfind('/')).c_str(), kPathFolder);
    FolderStack stack(folder);
    db.addFile(file, categ, stack);
}

std::vector<std::string> storedPaths(AutoBrowseDB& db)
{
    std::vector<std::string> paths;
    Sqlite::Query query(db.getDatabase(), "select path from files order by path", true);
    while (query.next())
        paths.push_back(query.columnText(0));
    return paths;
}

int32_t storedBits(AutoBrowseDB& db, const std::string& path)
{
    Sqlite::Query query(db.getDatabase(), "select fileTypes from files where path=?", true);
    query.bindText(1, path.c_str());
    return query.next() ? query.columnInt(0) : -1;
}

class AutoBrowseDBTest : public testing::Test
{
protected:
    std::string file() const { return dir.path() + "/autobrowse2.db"; }
    FNPath dbPath() const { return FNPath(file().c_str(), kPathFile); }
    testsupport::TempDir dir;
};

TEST_F(AutoBrowseDBTest, NewFileUnderTheUserFolderHasTheSchemaAndTheKindCodes)
{
    testsupport::TempHome home;
    ASSERT_TRUE(registerStandardFolders("Tessel"));
    const std::string file = home.path() + "/Tessel/autobrowse2.db";
    ASSERT_NE(AutoBrowseDB::getInstance(), nullptr);
    EXPECT_EQ(runTool(file, kSchemaQuery), kSchemaRows);
    EXPECT_EQ(runTool(file, "select code, ext from fileTypes order by rowid;"), kAllTypes);
    EXPECT_EQ(runTool(file, "pragma journal_mode;"), "wal\n");
    AutoBrowseDB::destroyInstance();

    // A restart reads what is there and adds nothing.
    ASSERT_NE(AutoBrowseDB::getInstance(), nullptr);
    EXPECT_EQ(runTool(file, "select count(*) from fileTypes; " + std::string(kSchemaQuery)),
              "25\n" + std::string(kSchemaRows));
    EXPECT_EQ(AutoBrowseDB::getInstance()->getCodeForExtension("toast"), 4194304);
    AutoBrowseDB::destroyInstance();
    unregisterStandardFolders();
}

// The descriptors of the process open on the file or its WAL files.
int32_t descriptorsOn(const std::string& file)
{
    int32_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(entry.path(), unreadable).string();
        count += !unreadable && target.rfind(file, 0) == 0;
    }
    return count;
}

// The last instance closes the file; whoever kept the object still reads
// through it, leaving nothing open, and the next getInstance writes again.
TEST_F(AutoBrowseDBTest, TheInstanceClosedLeavesNothingOpenAndOpensAgainOnTheNextCall)
{
    testsupport::TempHome home;
    ASSERT_TRUE(registerStandardFolders("Tessel"));
    const std::string file = home.path() + "/Tessel/autobrowse2.db";
    const std::string top = home.path() + "/lib";
    AutoBrowseDB* held = AutoBrowseDB::getInstance();
    ASSERT_NE(held, nullptr);
    FolderStack stack(FNPath(top.c_str(), kPathFolder));
    held->addFile(FNPath((top + "/a.wav").c_str(), kPathFile), -1, stack);
    EXPECT_GT(descriptorsOn(file), 0);

    AutoBrowseDB::closeInstance();
    EXPECT_EQ(descriptorsOn(file), 0);
    EXPECT_GT(held->getFileId(FNPath((top + "/a.wav").c_str(), kPathFile)), 0);
    EXPECT_EQ(descriptorsOn(file), 0);
    AutoBrowseDB::closeInstance();

    ASSERT_EQ(AutoBrowseDB::getInstance(), held);
    EXPECT_GT(descriptorsOn(file), 0);
    EXPECT_EQ(held->getCodeForExtension("wav"), 32);
    held->addFile(FNPath((top + "/b.wav").c_str(), kPathFile), -1, stack);
    EXPECT_GT(held->getFileId(FNPath((top + "/b.wav").c_str(), kPathFile)), 0);
    AutoBrowseDB::destroyInstance();
    EXPECT_EQ(descriptorsOn(file), 0);
    unregisterStandardFolders();
}

TEST_F(AutoBrowseDBTest, KindsMissingFromAnOlderFileGetTheNextFreeBits)
{
    runTool(file(), "create table files (id INTEGER PRIMARY KEY, parent INTEGER, folder INTEGER, path TEXT, categ "
                    "INTEGER, filename TEXT, fileTypes INTEGER); create table fileTypes (ext TEXT, code INTEGER);"
                    "insert into fileTypes values ('kvb',1),('gi!',2),('fxb',4),('fxp',8),('txt',16),('wav',32),"
                    "('aif',64);");
    {
        AutoBrowseDB db(dbPath());
        EXPECT_EQ(db.getCodeForExtension("aiff"), 64);
        EXPECT_EQ(db.getCodeForExtension("aifc"), 128); // the second "aif" row, appended
    }
    EXPECT_EQ(runTool(file(), "select code, ext from fileTypes order by rowid;"), kAllTypes);

    // Codes that reach bit 30 leave the rest without a code rather than overflow.
    runTool(file(), "delete from fileTypes; insert into fileTypes values ('kvb', 268435456);");
    {
        AutoBrowseDB db(dbPath());
        EXPECT_EQ(db.getCodeForExtension("kvb"), 268435456);
        EXPECT_EQ(db.getCodeForExtension("gi!"), 536870912);
        EXPECT_EQ(db.getCodeForExtension("fxb"), 1073741824);
        EXPECT_EQ(db.getCodeForExtension("fxp"), 0);
    }
    EXPECT_EQ(runTool(file(), "select count(*), max(code) from fileTypes;"), "3|1073741824\n");
}

TEST_F(AutoBrowseDBTest, ProcessesKilledWhileCreatingOrInABatchLeaveCommittedRowsOnly)
{
    for (int delayMs : {0, 1, 3, 8, 20, 60, 150}) {
        std::filesystem::remove(file());
        std::filesystem::remove(file() + "-wal");
        std::filesystem::remove(file() + "-shm");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AutoBrowseDB db(dbPath());
            db.beginBatch();
            for (int i = 0; i < 50000; ++i)
                addFile(db, "/big/f" + std::to_string(i / 1000) + "/s" + std::to_string(i) + ".wav");
            db.endBatch();
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        EXPECT_EQ(runTool(file(), "pragma integrity_check;"), "ok\n") << delayMs;
        const std::string schema = runTool(file(), kSchemaQuery);
        EXPECT_TRUE(schema.empty() || schema == kSchemaRows) << delayMs << ": " << schema;
        const std::string types = runTool(file(), "select count(*) from fileTypes;");
        if (!schema.empty())
            EXPECT_EQ(types, "25\n") << delayMs;
        const std::string rows = runTool(file(), "select count(*) from files;");
        if (!schema.empty())
            EXPECT_TRUE(rows == "0\n" || rows == "50052\n") << delayMs << ": " << rows;
        // The next open finds one whole schema.
        AutoBrowseDB db(dbPath());
        EXPECT_EQ(runTool(file(), kSchemaQuery), kSchemaRows);
        EXPECT_EQ(runTool(file(), "select count(*) from fileTypes;"), "25\n");
    }
}

TEST_F(AutoBrowseDBTest, EightProcessesOpeningANewFileMakeOneSchema)
{
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            char c;
            (void)!read(gate[0], &c, 1);
            AutoBrowseDB db(dbPath());
            _exit(db.getCodeForExtension("toast") == 4194304 ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]); // all start at once
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(runTool(file(), kSchemaQuery), kSchemaRows);
    EXPECT_EQ(runTool(file(), "select code, ext from fileTypes order by rowid;"), kAllTypes);
}

TEST_F(AutoBrowseDBTest, AnotherProcessHoldingTheWriteLock)
{
    AutoBrowseDB db(dbPath());
    addFile(db, "/s/a/one.wav");
    mediadbtest::ToolSession tool(file());
    ASSERT_TRUE(tool.started());
    tool.run("BEGIN IMMEDIATE; insert into files (parent, folder, path, filename) values (0, 0, '/s/b.wav', 'b.wav');");

    // Readers read the committed rows at once.
    auto start = std::chrono::steady_clock::now();
    EXPECT_GT(db.getFileId(FNPath("/s/a/one.wav", kPathFile)), 0);
    EXPECT_EQ(db.getFileId(FNPath("/s/b.wav", kPathFile)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    // A write gives up within its bound and says so.
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(db.moveEntry(FNPath("/s/a/one.wav", kPathFile), FNPath("/s/a/two.wav", kPathFile)));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(waited, std::chrono::milliseconds(4000));

    // A batch on a thread that waits without limit completes once the lock goes.
    std::atomic<bool> done{false};
    std::thread scan([&] {
        Sqlite::ScopedWaitLimit wait({-1, nullptr});
        db.beginBatch();
        addFile(db, "/s/c/three.wav");
        db.endBatch();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2300)); // past the bound of a GUI-thread wait
    EXPECT_FALSE(done.load());
    tool.run("COMMIT;");
    scan.join();
    EXPECT_GT(db.getFileId(FNPath("/s/c/three.wav", kPathFile)), 0);
    EXPECT_GT(db.getFileId(FNPath("/s/b.wav", kPathFile)), 0);
    EXPECT_TRUE(db.moveEntry(FNPath("/s/a/one.wav", kPathFile), FNPath("/s/a/two.wav", kPathFile)));
}

// Each prefix operation against a plain model of the stored paths.
TEST_F(AutoBrowseDBTest, PrefixOperationsTouchOnlyTheRowsBelowTheFolder)
{
    const std::vector<std::string> names = {
        "it's", "100%", "a_b", "back\\slash", "Samples", "samples", "M\xC3\xBCller", "raw\xFF\xFE",
        "x'); drop table files;--",
    };
    for (const std::string& name : names) {
        std::filesystem::remove(file());
        AutoBrowseDB db(dbPath());
        std::set<std::string> model = {"/"};
        auto add = [&](const std::string& given) {
            addFile(db, given);
            // The native path object takes a backslash as a separator.
            const std::string path = AutoBrowseDB::pathText(FNPath(given.c_str(), kPathFile));
            model.insert(path);
            for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
                model.insert(path.substr(0, slash));
        };
        for (const std::string& other : names) {
            add("/lib/" + other + "/kick.wav");
            add("/lib/" + other + "/sub/snare.aif");
            add("/lib/" + other + "2/x.wav");
        }
        add("/lib/" + name + ".wav");
        auto check = [&](const char* step) {
            std::vector<std::string> expected(model.begin(), model.end());
            EXPECT_EQ(storedPaths(db), expected) << name << ": " << step;
        };
        check("added");

        const std::string folder = AutoBrowseDB::pathText(FNPath(("/lib/" + name).c_str(), kPathFolder));
        ASSERT_TRUE(db.removePath(FNPath(folder.c_str(), kPathFolder)));
        std::erase_if(model, [&](const std::string& p) { return p.rfind(folder + "/", 0) == 0; });
        check("removed");

        const std::string from = AutoBrowseDB::pathText(FNPath(("/lib/" + name + "2").c_str(), kPathFolder));
        const std::string to = AutoBrowseDB::pathText(FNPath(("/lib/" + name + "-moved").c_str(), kPathFolder));
        ASSERT_TRUE(db.moveEntry(FNPath(from.c_str(), kPathFolder), FNPath(to.c_str(), kPathFolder)));
        std::set<std::string> renamed;
        for (const std::string& p : model)
            renamed.insert(p == from || p.rfind(from + "/", 0) == 0 ? to + p.substr(from.size()) : p);
        model = renamed;
        check("renamed");
        EXPECT_GT(db.getFileId(FNPath((to + "/x.wav").c_str(), kPathFile)), 0) << name;
    }
}

TEST_F(AutoBrowseDBTest, FolderBitsAreTheOrOfTheFilesBelowWhateverTheCase)
{
    AutoBrowseDB db(dbPath());
    addFile(db, "/m/Drums/KICK.WAV");
    addFile(db, "/m/Drums/deep/loop.aifc");
    addFile(db, "/m/Keys/piano.SF2");
    addFile(db, "/m/Keys/readme");
    for (const char* folder : {"/m/Drums/deep", "/m/Drums", "/m/Keys"})
        db.updateFolderFileTypes(FNPath(folder, kPathFolder));
    EXPECT_EQ(storedBits(db, "/m/Drums/deep"), 128);
    EXPECT_EQ(storedBits(db, "/m/Drums"), 32 | 128);
    EXPECT_EQ(storedBits(db, "/m/Keys"), 16384);
    EXPECT_EQ(storedBits(db, "/m"), 32 | 128 | 16384);
    EXPECT_EQ(storedBits(db, "/"), 32 | 128 | 16384);

    ASSERT_TRUE(db.removePath(FNPath("/m/Drums/KICK.WAV", kPathFile)));
    EXPECT_EQ(storedBits(db, "/m/Drums"), 128);
    EXPECT_EQ(storedBits(db, "/m"), 128 | 16384);

    // Moving a file between folders updates both.
    ASSERT_TRUE(db.moveEntry(FNPath("/m/Keys/piano.SF2", kPathFile), FNPath("/m/Drums/piano.SF2", kPathFile)));
    EXPECT_EQ(storedBits(db, "/m/Keys"), 0);
    EXPECT_EQ(storedBits(db, "/m/Drums"), 128 | 16384);
}

TEST_F(AutoBrowseDBTest, CategoriesWithAndWithoutSubCategory)
{
    AutoBrowseDB db(dbPath());
    EXPECT_EQ(AutoBrowseDB::makeCategoryCode(3, -1), 0x3FFFF);
    EXPECT_EQ(AutoBrowseDB::makeCategoryCode(3, 2), 0x30002);
    addFile(db, "/c/A/pad.fxp", AutoBrowseDB::makeCategoryCode(3, -1));
    addFile(db, "/c/A2/bass.fxp", AutoBrowseDB::makeCategoryCode(4, 1));
    struct Case
    {
        const char* folder;
        int32_t category, sub;
        bool found;
    };
    const Case cases[] = {
        {"/c/A", 3, -1, true}, {"/c/A", 2, -1, false}, {"/c/A", 3, 0xFFFF, true}, {"/c/A", 4, -1, false},
        {"/c/A2", 4, 1, true}, {"/c", 4, 1, true},     {"/c/A", 3, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.countInCategory(c.category, c.sub, nullptr, 0, FNPath(c.folder, kPathFolder)), c.found)
            << c.folder << " " << c.category << "/" << c.sub;

    FFileType wave("Wave File", "WAVE", "wav", "wav");
    const FFileType* types[] = {&wave};
    addFile(db, "/c/W/x.wav");
    db.updateFolderFileTypes(FNPath("/c/W", kPathFolder));
    EXPECT_TRUE(db.countInCategory(-1, -1, types, 1, FNPath("/c/W", kPathFolder)));
    EXPECT_FALSE(db.countInCategory(-1, -1, types, 1, FNPath("/c/A", kPathFolder)));
}

// A name below a folder: the text means itself ('%', '_' and quotes too),
// letter case aside (Latin-1 letters included), a program or bank by the
// name the browser shows it by, a file only when its kind is let through.
TEST_F(AutoBrowseDBTest, ANameBelowAFolderIsFoundByTheTextAsItStands)
{
    AutoBrowseDB db(dbPath());
    for (const char* path : {"/n/Mix/50% Wet.wav", "/n/Pads/500 Wet.wav", "/n/Snares/Snare_1.wav",
                             "/n/Toms/Tomx1.wav", "/n/Vox/O'Hara.wav", "/n/Keys/Zürich.fxp",
                             "/n/Keys/Deep/Low.wav", "/n2/Kick.wav"})
        addFile(db, path);
    FFileType waveType("Wave File", "WAVE", "wav", "wav");
    const FFileType* waves[] = {&waveType};
    // The kinds a case lets through: any, none, waves alone (the count of `waves` given).
    constexpr int32_t any = -1, none = 0, wave = 1;
    struct Case
    {
        const char* folder;
        const char* text;
        int32_t kinds;
        bool found;
    };
    const Case cases[] = {
        {"/n", "50%", any, true},          {"/n/Pads", "50%", any, false},    {"/n/Snares", "e_1", any, true},
        {"/n/Toms", "e_1", any, false},    {"/n/Toms", "x_", any, false},      {"/n", "o'hara", any, true},
        {"/n/Vox", "'", any, true},        {"/n/Mix", "'", any, false},        {"/n/Keys", "ZÜRICH", any, true},
        {"/n/Keys", "fxp", any, false},    {"/n/Keys", "zürich", wave, false}, {"/n/Keys", "low", wave, true},
        {"/n", "deep", none, true},        {"/n", "kick", any, false},         {"/", "kick", any, true},
        {"/n/Mix", "Wet", any, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.holdsName(FNPath(c.folder, kPathFolder), c.text, c.kinds == any ? nullptr : waves, c.kinds),
                  c.found)
            << c.folder << " \"" << c.text << "\" " << c.kinds;
}

TEST_F(AutoBrowseDBTest, ListingsSkipRowsThatCannotBeBelowTheirParent)
{
    {
        AutoBrowseDB db(dbPath());
        addFile(db, "/t/a/good.wav");
    }
    // Rows of a file someone else wrote: a relative path, one outside its
    // parent, one that is its own parent, a parent cycle.
    runTool(file(), "insert into files (id, parent, folder, path, filename) values "
                    "(100, 3, 0, 'rel.wav', 'rel.wav'), (101, 3, 0, '/elsewhere/x.wav', 'x.wav'),"
                    "(102, 102, 1, '/t/a/self', 'self'), (103, 0, 1, 'relative/top', 'top'),"
                    "(104, 105, 1, '/t/a/p', 'p'), (105, 104, 1, '/t/a/p/q', 'q');");
    AutoBrowseDB db(dbPath());
    auto list = [&](std::unique_ptr<AutoBrowseDB::Cursor> cursor) {
        std::vector<std::string> out;
        AutoBrowseDB::Row row;
        while (cursor && cursor->next(row))
            out.push_back(AutoBrowseDB::pathText(*row.path));
        return out;
    };
    EXPECT_EQ(list(db.getRootFolders()), std::vector<std::string>{"/"});
    EXPECT_EQ(list(db.getChildrenOfPath(FNPath("/t/a", kPathFolder))), std::vector<std::string>{"/t/a/good.wav"});
    EXPECT_EQ(list(db.getChildrenOfPath(FNPath("/t/a/p", kPathFolder))), std::vector<std::string>{"/t/a/p/q"});
    EXPECT_EQ(list(db.getChildrenOfPath(FNPath("/t/a/p/q", kPathFolder))), std::vector<std::string>{});
    EXPECT_EQ(db.getChildrenOfPath(FNPath("/unknown", kPathFolder)), nullptr);
    // Climbing from a folder whose parents form a cycle ends.
    db.updateFolderFileTypes(FNPath("/t/a/p/q", kPathFolder));
}

TEST_F(AutoBrowseDBTest, ADamagedFileIsMovedAsideAndMadeAnew)
{
    std::vector<char> noise(8192);
    std::mt19937 random(7);
    for (char& c : noise)
        c = char(random());
    {
        std::ofstream out(file(), std::ios::binary);
        out.write(noise.data(), std::streamsize(noise.size()));
    }
    testing::internal::CaptureStderr();
    {
        AutoBrowseDB db(dbPath());
        addFile(db, "/d/x.wav");
        EXPECT_GT(db.getFileId(FNPath("/d/x.wav", kPathFile)), 0);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
    std::ifstream kept(file() + ".damaged", std::ios::binary);
    std::vector<char> back((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, noise);
    EXPECT_EQ(runTool(file(), "select count(*) from fileTypes;"), "25\n");
}

// Another program's SQLite file under our name: moved aside as a damaged
// one (its rows kept there) and made anew, and the user is told so once.
const std::vector<std::string> kRows{"/", "/d", "/d/x.wav"};

TEST_F(AutoBrowseDBTest, AnotherProgramsFileIsMovedAsideAndMadeAnew)
{
    ASSERT_EQ(runTool(file(), "create table files (x, y); insert into files values (1, 2);"), "");
    testing::internal::CaptureStderr();
    {
        AutoBrowseDB db(dbPath());
        addFile(db, "/d/x.wav");
        EXPECT_EQ(storedPaths(db), kRows);
        EXPECT_NE(db.getNotice().find("belongs to another program"), std::string::npos) << db.getNotice();
        EXPECT_EQ(db.takeNotice(), db.getNotice());
        EXPECT_EQ(db.takeNotice(), "") << "told once";
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(runTool(file() + ".damaged", "select x, y from files;"), "1|2\n");
    EXPECT_EQ(runTool(file(), "select count(*) from fileTypes;"), "25\n");
}

// A folder that takes no file beside the database, a file that cannot be
// written, or a full disk: the rows
// are listed all the same, nothing is written, and the user is told once.
TEST_F(AutoBrowseDBTest, AFileThatCannotBeUpdatedIsListedReadOnly)
{
    {
        AutoBrowseDB db(dbPath());
        addFile(db, "/d/x.wav");
        EXPECT_EQ(db.getNotice(), "");
    }
    auto expectListedOnly = [&](const char* what) {
        SCOPED_TRACE(what);
        testing::internal::CaptureStderr();
        AutoBrowseDB db(dbPath());
        EXPECT_TRUE(db.isReadOnly());
        EXPECT_EQ(storedPaths(db), kRows);
        EXPECT_GT(db.getFileId(FNPath("/d/x.wav", kPathFile)), 0);
        addFile(db, "/d/y.wav");
        EXPECT_EQ(db.getFileId(FNPath("/d/y.wav", kPathFile)), 0);
        EXPECT_NE(db.getNotice().find("cannot be updated"), std::string::npos) << db.getNotice();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be updated"), std::string::npos);
    };
    EXPECT_NE(testsupport::readOnlyFolder(dir.path(), [&] { expectListedOnly("a read-only folder"); }), 0)
        << "the folder could not be made read-only";
    {
        testsupport::FileSizeLimit full(1024);
        expectListedOnly("a full disk");
    }
    {
        // Files of mode 444, as another user's session leaves them: SQLite opens them for reading only.
        const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                              std::filesystem::perms::others_read;
        std::filesystem::permissions(file(), readOnly);
        {
            testsupport::FileModesHeld modes;
            ASSERT_TRUE(modes.ok());
            expectListedOnly("a read-only file");
        }
        std::filesystem::permissions(file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    AutoBrowseDB again(dbPath());
    EXPECT_FALSE(again.isReadOnly());
    EXPECT_EQ(storedPaths(again), kRows);
}

TEST_F(AutoBrowseDBTest, ArchiveRowsAndTheirRemoval)
{
    {
        AutoBrowseDB db(dbPath());
        FUrl root("archive", "Factory", "");
        FolderStack stack(root);
        db.addFile(FUrl("archive", "Factory", "Pads/warm.fxp"), AutoBrowseDB::makeCategoryCode(2, 1), stack);
        EXPECT_TRUE(db.isKnownArchive("Factory"));
    }
    AutoBrowseDB db(dbPath());
    EXPECT_TRUE(db.isKnownArchive("Factory")); // read back at the next start
    std::vector<int32_t> categories;
    db.getArchiveCategories(categories);
    EXPECT_EQ(categories, std::vector<int32_t>{0x20001});
    ASSERT_TRUE(db.removePath(FUrl("archive", "Factory", "")));
    EXPECT_FALSE(db.isKnownArchive("Factory"));
    categories.clear();
    db.getArchiveCategories(categories);
    EXPECT_TRUE(categories.empty());
}

} // namespace
