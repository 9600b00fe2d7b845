/*
 * Checks how native paths are taken apart, compared, made unique and stored. Texts are split into
 * folder, name and kind, and Windows forms are turned into native ones, both when set directly and
 * when read from stored records. The record tests build their bytes by hand with putInt32, putText
 * and recordHead, so loading and saving are measured against a fixed layout and not only against
 * each other. Standard folders, the translation hook, registered file types and the settings pool
 * are shared by the process, so tests that touch them reset them or register only once.
 */
#include "framework/foundation/FNPath.h"

#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FTranslationHook.h"
#include "platform/Paths.h"
#include "tests/framework/core/AttributeTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fnpathtest {

namespace fs = std::filesystem;

namespace {

// The single character does not matter; the tests only need the file to exist.
void touch(const std::string& file)
{
    std::ofstream(file) << "x";
}

// Copies the text into a std::string, so that comparisons go by content and not by pointer.
std::string fullText(const FPath& path)
{
    return path.getFullPathText().text();
}

TEST(FNPath, SetPathSplitsNativeAndWindowsTexts)
{
    // A closing separator is dropped before the split, so "/a/b/" gives the folder "/a/" and the
    // name "b", and the kind stays 0. Only a text that means the root turns the kind to 1. A bare
    // name or one after "./" keeps the folder "/keep/", while "a/b" brings a relative folder of
    // its own.
    struct Case
    {
        const char* text;
        const char* folder;
        const char* name;
        int16_t kind;
    };
    // Each path starts as the file "old" in "/keep/".
    const Case cases[] = {
        {"/a/b/", "/a/", "b", 0},
        {"\\a\\b\\", "/a/", "b", 0},
        {"/a/b.wav", "/a/", "b.wav", 0},
        {"/x", "/", "x", 0},
        {"a/b", "a/", "b", 0},
        {"/", "/", "", 1},
        {"\\", "/", "", 1},
        {"//", "/", "", 1},
        {"./file.wav", "/keep/", "file.wav", 0},
        {".\\file.wav", "/keep/", "file.wav", 0},
        {"file.wav", "/keep/", "file.wav", 0},
        {"/caf\xC3\xA9/n\xC3\xA4me", "/caf\xC3\xA9/", "n\xC3\xA4me", 0},
    };
    for (const Case& c : cases) {
        // A new path for each row, so a folder that is kept can only be "/keep/" and never one
        // from the row before.
        FNPath path("/keep/old", 0);
        path.setPath(c.text);
        EXPECT_STREQ(path.getFolderString().text(), c.folder) << c.text;
        EXPECT_STREQ(path.getName().text(), c.name) << c.text;
        EXPECT_EQ(path.getKind(), c.kind) << c.text;
    }

    FNPath untouched("/keep/old", 0);
    untouched.setPath(nullptr);
    EXPECT_EQ(fullText(untouched), "/keep/old");

    // Long texts are taken whole.
    std::string deep = "/" + std::string(1500, 'd') + "/leaf";
    // The text has 1506 characters, far more than getPathText puts into a caller's buffer, so the
    // path must not pass through a buffer of that size.
    EXPECT_EQ(fullText(FNPath(deep.c_str(), 0)), deep);
}

TEST(FNPath, ForeignPathTexts)
{
    struct Case
    {
        const char* text;
        const char* native;
    };
    // A drive letter is dropped and the rest starts at the root, even for "E:relative". A server
    // path loses one of its two leading separators, a relative path stays relative, and a closing
    // separator is kept.
    const Case cases[] = {
        {"C:\\Samples\\Piano\\", "/Samples/Piano/"},
        {"c:/Samples/x.wav", "/Samples/x.wav"},
        {"D:", "/"},
        {"E:relative", "/relative"},
        {"\\\\server\\share\\x", "/server/share/x"},
        {"Samples\\x.wav", "Samples/x.wav"},
        {"/already/native/", "/already/native/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(convertForeignPathText(c.text).text(), c.native) << c.text;
}

TEST(FNPath, ConstructorsAndCopies)
{
    // The root already ends in a separator, so joining must not add another one and give "//x".
    FNPath root("/", 1);
    FNPath inRoot("x", root, 0);
    EXPECT_EQ(fullText(inRoot), "/x");
    FNPath folder("/a/b", 1);
    // The parent is a folder, so its own name becomes part of the child's folder: "/a/" and "b"
    // give "/a/b/".
    FNPath inFolder("c.wav", folder, 0);
    EXPECT_EQ(fullText(inFolder), "/a/b/c.wav");

    FNPath original("/a/b.wav", 0);
    original.setIndex(7);
    original.setFlags(kPathHidden);
    // A new path has index 0, so the 7 found in the copies can only come from the original.
    EXPECT_EQ(FNPath(0).getIndex(), 0);
    FNPath copy(original);
    EXPECT_EQ(copy.getIndex(), 7);
    EXPECT_EQ(copy.getFlags(), kPathHidden);
    CmObject* cloned = original.clone();
    ASSERT_NE(cloned, nullptr);
    // Checked before the cast below, which is valid only if the clone has the full class and not
    // just that of a base.
    EXPECT_TRUE(cloned->isA("FNPath"));
    EXPECT_EQ(static_cast<FNPath*>(cloned)->getIndex(), 7);
    cloned->release();

    FNPath assigned("/z/q", 1);
    // Unlike the copy constructor, assign takes over only the path itself; flags and index stay at
    // 0.
    assigned.assign(original);
    EXPECT_EQ(fullText(assigned), "/a/b.wav");
    EXPECT_EQ(assigned.getFlags(), 0);
    EXPECT_EQ(assigned.getIndex(), 0);
}

TEST(FNPath, ComparisonsIgnoreCase)
{
    FNPath a("/Data/Piano/Take.WAV", 0);
    FNPath b("/data/piano/take.wav", 0);
    FPath plain("take.wav", "/data/piano/", 0);
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_TRUE(a.isEqualNoCase(b));
    EXPECT_FALSE(a.differsNoCase(b));
    EXPECT_EQ(a.compare(&b), 0);
    // Folder and name match apart from case, but the other object is a plain FPath. A different
    // class gives -1 and is not equal.
    EXPECT_EQ(a.compare(&plain), -1);
    EXPECT_FALSE(a.isEqual(&plain));
    FNPath later("/b/a", 0);
    // The folder decides before the name: "/A/" sorts before "/b/" although "z" comes after "a".
    EXPECT_LT(FNPath("/A/z", 0).compare(&later), 0);
    EXPECT_TRUE(a.isTypeOf("FNPath"));
    EXPECT_TRUE(a.isTypeOf("FPath"));
    EXPECT_TRUE(a.isTypeOf("CmObject"));
}

TEST(FNPath, AbsoluteAndRoots)
{
    EXPECT_TRUE(FNPath("/a/x", 0).isAbsolute());
    EXPECT_TRUE(FNPath("/", 1).isAbsolute());
    EXPECT_FALSE(FNPath("a/x", 0).isAbsolute());
    EXPECT_FALSE(FNPath("x", 0).isAbsolute());
    // isRootText judges the text it is handed, so an empty path will do.
    FNPath path;
    EXPECT_TRUE(path.isRootText("/"));
    EXPECT_TRUE(path.isRootText("//"));
    EXPECT_FALSE(path.isRootText("/a"));
    EXPECT_FALSE(path.isRootText(""));
    EXPECT_TRUE(FNPath("/", 1).isRoot());
    // Ascending ends at the root.
    FNPath deep("/a/b", 0);
    // Each call drops the last name: "/a/b" becomes "/a" and then "/", where the next call answers
    // false.
    EXPECT_TRUE(deep.ascend());
    EXPECT_EQ(fullText(deep), "/a");
    EXPECT_TRUE(deep.ascend());
    EXPECT_EQ(fullText(deep), "/");
    EXPECT_FALSE(deep.ascend());
}

TEST(FNPath, PathTextFitsTheCallersBuffer)
{
    // "/a/" and 200 characters make 203, which fits. With 257 characters the text has 260, which
    // no longer fits with its terminator, and the result is an empty text, not a shortened one.
    char buffer[kMaxPathText];
    FNPath(("/a/" + std::string(200, 'n')).c_str(), 0).getPathText(buffer);
    EXPECT_EQ(std::strlen(buffer), 203u);
    // Old content in the buffer shows that the call really writes the empty text.
    std::strcpy(buffer, "stale");
    FNPath(("/a/" + std::string(257, 'n')).c_str(), 0).getPathText(buffer);
    EXPECT_STREQ(buffer, "");
}

TEST(FNPath, MakeValidReplacesWhatFileNamesMayNotHold)
{
    FNPath path("/in:put/wh?t*/a:b?c|d.wav", 0);
    EXPECT_TRUE(path.makeValid());
    EXPECT_STREQ(path.getName().text(), "a_b_c_d.wav");
    // The folder follows rules of its own: "?" becomes "S" and "*" becomes "x", while in the name
    // "?" turns into the general replacement "_". The separators stay.
    EXPECT_STREQ(path.getFolderString().text(), "/in_put/whStx/");

    FNPath other("/x<y>/n\"m", 0);
    other.makeValid('-');
    EXPECT_EQ(fullText(other), "/x-y-/n-m");
}

// googletest builds a new fixture object for each test, so files made in one test are not seen by
// the next.
class FNPathOnDisk : public testing::Test
{
protected:
    testsupport::TempDir dir;

    // The directory is given as a folder, kind 1, so that its name goes into the folder of the new
    // path; the path itself is a file, kind 0.
    FNPath fileIn(const char* name) { return FNPath(name, FNPath(dir.path().c_str(), 1), 0); }
    void make(const char* name) { touch(dir.path() + "/" + name); }
};

TEST_F(FNPathOnDisk, MakeUniqueNumbersTheName)
{
    // A free name is kept. Otherwise the number after the highest one in use is taken, not the
    // first gap: x-01 and x-12 lead to x-13. Case does not matter, so X-20.wav leads to x-21.wav.
    // A number already in the name is continued, with at least two digits: with take-99 and
    // take-100 present, the result is take-101. A name that is only an extension gets "file" in
    // front.
    struct Case
    {
        std::vector<const char*> existing;
        const char* name;
        const char* unique;
    };
    const Case cases[] = {
        {{}, "x.wav", "x.wav"},
        {{"x.wav"}, "x.wav", "x-01.wav"},
        {{"x-07.wav"}, "x-07.wav", "x-08.wav"},
        {{"x.wav", "x-01.wav", "x-12.wav"}, "x.wav", "x-13.wav"},
        {{"X.WAV", "x.wav", "x-01.wav", "X-20.wav"}, "x.wav", "x-21.wav"},
        {{"notes"}, "notes", "notes-01"},
        {{".wav"}, ".wav", "file-01.wav"},
        {{"take-150.wav"}, "take-150.wav", "take-151.wav"},
        {{"take-99.wav", "take-100.wav"}, "take-99.wav", "take-101.wav"},
    };
    for (const Case& c : cases) {
        // Each row has its own directory, because files left by another row would raise the
        // number.
        testsupport::TempDir scratch;
        for (const char* existing : c.existing)
            touch(scratch.path() + "/" + existing);
        FNPath path((scratch.path() + "/" + c.name).c_str(), 0);
        EXPECT_TRUE(path.makeUnique());
        EXPECT_STREQ(path.getName().text(), c.unique) << c.name;
    }
}

// Answers for "Untitled" only; every other text gives null.
const char* translateUntitled(const char* text)
{
    return std::strcmp(text, "Untitled") == 0 ? "Unbenannt" : nullptr;
}

TEST_F(FNPathOnDisk, MakeUniqueOfEmptyNamesAndFolders)
{
    FNPath empty = fileIn("");
    EXPECT_TRUE(empty.makeUnique());
    EXPECT_STREQ(empty.getName().text(), "Untitled");

    setTranslateFunction(&translateUntitled);
    // A new path is needed because the first one has its name by now.
    FNPath translated = fileIn("");
    translated.makeUnique();
    // The hook holds for the whole process, so it is removed before anything else asks for a text.
    setTranslateFunction(nullptr);
    EXPECT_STREQ(translated.getName().text(), "Unbenannt");

    // A folder path only avoids folders.
    fs::create_directory(dir.path() + "/Sub");
    make("Plain");
    FNPath folder((dir.path() + "/Sub").c_str(), 1);
    folder.makeUnique();
    EXPECT_STREQ(folder.getName().text(), "Sub-01");
    FNPath besideFile((dir.path() + "/Plain").c_str(), 1);
    besideFile.makeUnique();
    EXPECT_STREQ(besideFile.getName().text(), "Plain");
}

TEST(FNPath, AppendTypeExtension)
{
    // With replace the old extension is exchanged, otherwise the new one is added behind it. A
    // name that already ends in one of the type's extensions stays as it is, whatever its case.
    // What follows the last dot in "my file.v 2" contains a space and is not treated as an
    // extension, so it is kept even with replace.
    struct Case
    {
        const char* name;
        bool replace;
        const char* result;
    };
    const Case cases[] = {
        {"take.tmp", true, "take.wav"},
        {"take.tmp", false, "take.tmp.wav"},
        {"take.WAV", true, "take.WAV"},
        {"take.wave", false, "take.wave"}, // the second extension field counts too
        {"my file.v 2", true, "my file.v 2.wav"},
        {"take", true, "take.wav"},
    };
    for (const Case& c : cases) {
        FNPath path(c.name, 0);
        path.setFileType(FFileType("Wave", "WAVE", "wav", "wave"));
        path.appendTypeExtension(c.replace);
        EXPECT_STREQ(path.getName().text(), c.result) << c.name;
    }

    FNPath longName(std::string(300, 'n').c_str(), 0);
    longName.setFileType(FFileType("Wave", "WAVE", "wav"));
    longName.addExtension(false);
    // With its extension the name would have 304 characters; it is held to 260.
    EXPECT_EQ(longName.getName().length(), 260);

    // Without a file type there is no extension to add, and the name stays as it is.
    FNPath untyped("take", 0);
    untyped.appendTypeExtension(true);
    EXPECT_STREQ(untyped.getName().text(), "take");
}

const FFileType* zebraType()
{
    // Static, because the pointer is handed to registerFileType and has to stay valid after this
    // call.
    static FFileType type("Zebra File", "ZBRA", "zbr", "zebra");
    return &type;
}

const FFileType* detectZebra(const uint8_t* data, int32_t count)
{
    // The count is tested first, so memcmp never reads past data shorter than four bytes. Null
    // means the content is not recognised.
    return count >= 4 && std::memcmp(data, "ZBRA", 4) == 0 ? zebraType() : nullptr;
}

TEST_F(FNPathOnDisk, UpdateFileTypeByExtensionThenContent)
{
    // Registered types last as long as the process, so a repeated run of this test must not add
    // them again.
    static bool registered = false;
    if (!registered) {
        registerFileType(zebraType());
        registerFileTypeDetector(&detectZebra);
        registered = true;
    }

    // This file is never created: the extension alone gives the type, and its case does not
    // matter.
    FNPath byName = fileIn("stripes.ZBR");
    byName.updateFileType(false);
    EXPECT_STREQ(byName.peekFileType().getDescription().text(), "Zebra File");

    std::ofstream(dir.path() + "/content.bin") << "ZBRA and then some";
    FNPath byContent = fileIn("content.bin");
    byContent.updateFileType(false);
    // Without a look at the content an unknown extension is simply kept as the type's extension.
    EXPECT_STREQ(byContent.peekFileType().getExtension().text(), "bin");
    // Now the first bytes are read, and what the detector finds wins over the extension "bin".
    byContent.updateFileType(true);
    EXPECT_STREQ(byContent.peekFileType().getDescription().text(), "Zebra File");

    FNPath missing = fileIn("missing");
    missing.updateFileType(true);
    EXPECT_STREQ(missing.peekFileType().getExtension().text(), "???");

    // A folder gets no file type, even if its name ends in a registered extension.
    FNPath folder((dir.path() + "/sub.zbr").c_str(), 1);
    folder.updateFileType(true);
    EXPECT_FALSE(folder.peekFileType().hasTypeInfo());
}

TEST(FNPathStandardFolders, ResolveWhileTheApplicationIsRegistered)
{
    // Set up before the folders are registered, so that the user data folder lies below the
    // temporary home and not in the real one.
    testsupport::TempHome home;
    // An earlier test may have left the folders registered, and the first checks need them gone.
    unregisterStandardFolders();
    FNPath none("x", kFolderUserData, 0, nullptr, false);
    EXPECT_STREQ(none.getFolderString().text(), "");
    EXPECT_FALSE(none.setStandardFolder(kFolderTemp, nullptr, false));

    ASSERT_TRUE(registerStandardFolders("Tessel"));
    FNPath settings("Defaults", kFolderUserData, 0, nullptr, false);
    EXPECT_EQ(fullText(settings), home.path() + "/Tessel/Defaults");

    // The sub folder may be written with Windows separators. The last argument asks for it to be
    // created.
    FNPath nested("Images", kFolderUserData, 1, "Cache\\Skins", true);
    EXPECT_EQ(fullText(nested), home.path() + "/Tessel/Cache/Skins/Images");
    EXPECT_TRUE(fs::is_directory(home.path() + "/Tessel/Cache/Skins"));

    FNPath notCreated("x", kFolderUserData, 0, "Later", false);
    EXPECT_EQ(fullText(notCreated), home.path() + "/Tessel/Later/x");
    // The text of the folder is set all the same; only the directory is not made.
    EXPECT_FALSE(fs::exists(home.path() + "/Tessel/Later"));

    FNPath temp("t", kFolderTemp, 0, nullptr, false);
    // A folder text ends in a separator, which tempFolder() does not supply here, so it is added
    // for the comparison.
    EXPECT_EQ(temp.getFolderString().text(), platform::tempFolder() + "/");

    FNPath program("p", kFolderProgram, 0, nullptr, false);
    EXPECT_TRUE(program.isAbsolute());
    EXPECT_TRUE(fs::is_directory(program.getFolderString().text()));
    FNPath system("s", kFolderSystem, 0, nullptr, false);
    EXPECT_TRUE(fs::is_directory(system.getFolderString().text()));

    // Another code keeps the folder and still checks it.
    FNPath keep("/no/such/folder/x", 0);
    // False because the folder that was kept does not exist on disk.
    EXPECT_FALSE(keep.setStandardFolder(9, nullptr, false));
    EXPECT_STREQ(keep.getFolderString().text(), "/no/such/folder/");
    unregisterStandardFolders();
}

// ---- Stored form ----

std::vector<uint8_t> bytesOf(FMemoryStream& stream)
{
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

// Writes the lowest byte first: 0x7FFFFFF0 becomes F0 FF FF 7F. The cast to unsigned makes the
// shift well defined for negative values as well.
void putInt32(std::vector<uint8_t>& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// The length counts the terminator, and the terminator is stored too: "/a/" takes 4 bytes for the
// length 4 and 4 bytes of text. Null is the length 0 with nothing behind it.
void putText(std::vector<uint8_t>& out, const char* text)
{
    if (!text) {
        putInt32(out, 0);
        return;
    }
    putInt32(out, int32_t(std::strlen(text) + 1));
    out.insert(out.end(), text, text + std::strlen(text) + 1);
}

// A record as older programs stored it: name, empty file type, version, kind.
std::vector<uint8_t> recordHead(const char* name, int32_t version, int16_t kind)
{
    // For "x.wav" this gives 32 bytes: 10 for the name, 16 for the empty file type, 4 for the
    // version and 2 for the kind.
    std::vector<uint8_t> out;
    putText(out, name);
    for (int i = 0; i < 4; ++i)
        putInt32(out, 0);
    putInt32(out, version);
    out.push_back(uint8_t(kind));
    out.push_back(uint8_t(uint16_t(kind) >> 8));
    return out;
}

// What remains of a load once path and stream are gone. The number of bytes consumed shows whether
// the next object in an archive would be found at the right place.
struct Loaded
{
    bool result;
    int32_t status;
    std::string folder;
    std::string name;
    int16_t kind;
    int64_t consumed;
};

// The record is taken by value, so its bytes last for the whole load and the caller's copy stays
// as it was.
Loaded loadRecord(std::vector<uint8_t> bytes)
{
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    FObjectArchive archive(&stream, false);
    // Starts with a folder and a name, so anything a load fails to replace or clear shows up in
    // the result.
    FNPath path("/before/old", 0);
    Loaded loaded;
    loaded.result = path.load(archive);
    loaded.status = archive.getStatus();
    loaded.folder = path.getFolderString().text();
    loaded.name = path.getName().text();
    loaded.kind = path.getKind();
    loaded.consumed = stream.tell();
    return loaded;
}

TEST(FNPathArchive, SavedRecordBytes)
{
    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    FNPath path("/a/x.wav", 0);
    EXPECT_TRUE(path.save(archive));

    // Saving writes version 1, in which the folder text follows the head: 32 bytes and 8 for
    // "/a/", 40 in all.
    std::vector<uint8_t> expected = recordHead("x.wav", 1, 0);
    putText(expected, "/a/");
    EXPECT_EQ(bytesOf(stream), expected);
}

TEST(FNPathArchive, RoundTripKeepsTheRecord)
{
    FMemoryStream stream;
    FNPath path("/Samples/Piano/C3.wav", 0);
    path.setFileType(FFileType("Wave File", "WAVE", "wav"));
    {
        // The block ends the writing archive before the stream is rewound and read.
        FObjectArchive archive(&stream, true);
        ASSERT_TRUE(path.save(archive));
    }
    stream.rewind();
    FObjectArchive archive(&stream, false);
    FNPath loaded;
    ASSERT_TRUE(loaded.load(archive));
    EXPECT_EQ(fullText(loaded), "/Samples/Piano/C3.wav");
    EXPECT_EQ(loaded.peekFileType().getMacType(), FFileType::macTypeFromText("WAVE"));
    EXPECT_STREQ(loaded.peekFileType().getExtension().text(), "wav");
}

TEST(FNPathArchive, VersionsOfTheRecord)
{
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* folder;
        int16_t kind;
    };
    std::vector<uint8_t> version0 = recordHead("x.wav", 0, 0);
    // In version 0 the head is followed by 40 bytes that the load steps over. The filler would
    // show in the folder if it were taken for text.
    version0.insert(version0.end(), 2 + 4 + 2 + 32, 0xEE);
    std::vector<uint8_t> version1 = recordHead("x.wav", 1, 0);
    // A Windows folder without a closing separator loses its drive and gains the separator.
    putText(version1, "C:\\Samples\\Piano");
    std::vector<uint8_t> version2 = recordHead("Piano", 2, 1);
    putText(version2, "/Users/me/Samples/");
    // Nothing is put behind the head, so a load that tried to read a folder for an unknown version
    // would run out of data and fail.
    std::vector<uint8_t> version7 = recordHead("x.wav", 7, 0);
    std::vector<uint8_t> noFolder = recordHead("x.wav", 1, 0);
    putText(noFolder, nullptr);

    const Case cases[] = {
        {"version 0", version0, "", 0},
        {"version 1 from Windows", version1, "/Samples/Piano/", 0},
        {"version 2", version2, "/Users/me/Samples/", 1},
        {"unknown version", version7, "", 0},
        {"empty folder", noFolder, "", 0},
    };
    for (const Case& c : cases) {
        Loaded loaded = loadRecord(c.bytes);
        EXPECT_TRUE(loaded.result) << c.label;
        EXPECT_EQ(loaded.status, FArchive::kOk) << c.label;
        EXPECT_EQ(loaded.folder, c.folder) << c.label;
        EXPECT_EQ(loaded.kind, c.kind) << c.label;
        // Every record has to be read to its exact end, including the parts that are not used.
        EXPECT_EQ(loaded.consumed, int64_t(c.bytes.size())) << c.label;
    }
}

TEST(FNPathArchive, ShortRecordsFail)
{
    // The full record has 40 bytes. The cuts stop in the length of the name, in its characters,
    // right before the folder text and one byte before the end.
    std::vector<uint8_t> full = recordHead("x.wav", 1, 0);
    putText(full, "/a/");
    // Cut inside the name, inside the version, inside the folder text.
    for (size_t length : {size_t(3), size_t(8), size_t(32), size_t(full.size() - 1)}) {
        Loaded loaded = loadRecord(std::vector<uint8_t>(full.begin(), full.begin() + long(length)));
        EXPECT_FALSE(loaded.result) << length;
        EXPECT_EQ(loaded.status, FArchive::kReadError) << length;
        // A failed load does not keep the old folder "/before/" but leaves it empty.
        EXPECT_EQ(loaded.folder, "") << length;
    }
    std::vector<uint8_t> version0 = recordHead("x.wav", 0, 0);
    // Only half of the 40 bytes that belong behind a version 0 head, so stepping over them must
    // fail as well.
    version0.insert(version0.end(), 20, 0);
    EXPECT_FALSE(loadRecord(version0).result);

    // A name length far beyond the limit is refused without reading it.
    std::vector<uint8_t> huge;
    putInt32(huge, 0x7FFFFFF0);
    EXPECT_FALSE(loadRecord(huge).result);
}

TEST(FNPathHostClass, BothIdsMakeAnEmptyNativePath)
{
    runInitFunctions();
    for (const FUID& id : {IPath::kIID, IPath::kIID2}) {
        FUnknown* made = createHostClassInstance(id);
        ASSERT_NE(made, nullptr);
        // queryInterface hands out a reference of its own, so both face and made are released at
        // the end.
        IPath* face = nullptr;
        ASSERT_EQ(made->queryInterface(IPath::kIID, reinterpret_cast<void**>(&face)), kResultOk);
        FPath* path = FPath::fromIPath(face);
        ASSERT_NE(path, nullptr);
        EXPECT_TRUE(path->isA("FNPath"));
        EXPECT_TRUE(path->isKindNone());
        EXPECT_TRUE(path->getFullPathText().isEmpty());
        face->release();
        made->release();
    }
}

TEST(FNPath, AttributeForm)
{
    FNPath file("/data/samples/kick.wav", 0);
    file.setFileType(FFileType("Wave File", "WAVE", "wav"));
    FAttributes set;
    ASSERT_TRUE(file.storeAttributes(set));
    EXPECT_STREQ(set.getCString("Name"), "kick.wav");
    EXPECT_STREQ(set.getCString("Path"), "/data/samples/");
    // The kind of a plain file is 0 and is left out, so a missing "Type" reads back as 0.
    EXPECT_FALSE(set.contains("Type"));
    FAttributes* type = set.getAttributes("FileType");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->getCString("DosType"), "wav");

    // The same path goes three ways: straight through a set, through the binary form into an
    // existing object, and through the binary form into a newly made one. All three must agree.
    FNPath direct;
    ASSERT_TRUE(attributetest::roundTrip(file, direct));
    FNPath viaBinary;
    ASSERT_TRUE(attributetest::roundTripBinary(file, viaBinary));
    FNPath* remade = attributetest::remadeThroughBinary<FNPath>(file);
    ASSERT_NE(remade, nullptr);
    for (const FNPath* path : {static_cast<const FNPath*>(&direct), static_cast<const FNPath*>(&viaBinary),
                               static_cast<const FNPath*>(remade)}) {
        EXPECT_EQ(fullText(*path), "/data/samples/kick.wav");
        EXPECT_EQ(path->getKind(), 0);
        EXPECT_STREQ(path->peekFileType().getExtension().text(), "wav");
    }
    // The remade object belongs to the test, unlike the two on the stack.
    remade->removeReference();

    // A folder stores its kind and no file type.
    FNPath folder("/data/samples", 1);
    FAttributes folderSet;
    ASSERT_TRUE(folder.storeAttributes(folderSet));
    EXPECT_EQ(folderSet.getInt64Value("Type"), 1);
    EXPECT_FALSE(folderSet.contains("FileType"));
    FNPath restoredFolder;
    ASSERT_TRUE(attributetest::roundTripBinary(folder, restoredFolder));
    EXPECT_EQ(restoredFolder.getKind(), 1);
    EXPECT_EQ(fullText(restoredFolder), fullText(folder));
}

TEST(FNPath, AttributeFormFromWindowsAndWithoutName)
{
    FAttributes set;
    set.setString("Name", "bass.aif");
    // The drive is dropped and the missing closing separator added, otherwise folder and name
    // would run together.
    set.setString("Path", "D:\\Sounds\\Bass");
    set.setInt("PathType", 1);
    FNPath path("/keep/old", 0);
    ASSERT_TRUE(path.restoreAttributes(set));
    EXPECT_EQ(fullText(path), "/Sounds/Bass/bass.aif");

    FAttributes noName;
    noName.setString("Path", "/elsewhere/");
    // Without "Name" the call still succeeds but changes nothing; even the folder given here is
    // ignored.
    ASSERT_TRUE(path.restoreAttributes(noName));
    EXPECT_EQ(fullText(path), "/Sounds/Bass/bass.aif");

    // Without "Path" the folder is empty.
    FAttributes nameOnly;
    nameOnly.setString("Name", "solo.wav");
    ASSERT_TRUE(path.restoreAttributes(nameOnly));
    EXPECT_EQ(fullText(path), "solo.wav");
}

} // namespace

TEST(FNPath, DefaultPathsAreKeptInTheSettingsPool)
{
    FNPath samples("/home/me/Samples/piano.wav", kPathFile);
    samples.storeDefaultPath("Last Sample");
    // An empty key and a null key store nothing, which the lookup of "" below confirms.
    samples.storeDefaultPath("");
    samples.storeDefaultPath(nullptr);
    FDefaults* group = getDefaults("Default Paths", 0, false);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getString("Last Sample"), "/home/me/Samples/piano.wav");
    EXPECT_EQ(group->getString(""), nullptr);

    // The loaded path takes name, folder and a fresh file type, and keeps its kind.
    FNPath folder("/tmp/other.xml", kPathFolder);
    // Given a type first, so that its absence after loading shows it was really reset.
    folder.setFileType(FFileType("Other", nullptr, "xml"));
    ASSERT_TRUE(folder.loadDefaultPath("Last Sample"));
    EXPECT_STREQ(folder.getFullPathText().text(), "/home/me/Samples/piano.wav");
    EXPECT_STREQ(folder.getName().text(), "piano.wav");
    EXPECT_TRUE(folder.isFolder());
    EXPECT_FALSE(folder.peekFileType().hasTypeInfo());

    // An unknown, empty or null key makes loading fail, and the path has to come out of it
    // unchanged.
    FNPath untouched("/keep/me.txt", kPathFile);
    for (const char* key : {"Never Stored", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(untouched.loadDefaultPath(key));
    EXPECT_STREQ(untouched.getFullPathText().text(), "/keep/me.txt");
    // The pool is shared by the process, so the group is removed to keep it out of other tests.
    getDefaultPool()->removeDefaults("Default Paths", 0);
}

} // namespace fnpathtest
