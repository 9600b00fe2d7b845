/*
 * Pins down how path texts are converted, taken apart, edited, stored in streams and used on disk.
 * Texts given in Windows form become slash-separated ones when a path is set, while URLs keep
 * their text. A path holds its text in a field of kTextSize bytes including the final 0, and the
 * tests probe that limit from the constructor, the edits and the stream reader. Having no text at
 * all is a state of its own, distinct from an empty text, so the shared helper shows the two
 * differently.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "tests/support/TempHome.h"

namespace {

std::string textOf(const VstPath& path)
{
    return path.getTextPointer() ? path.getTextPointer() : "<none>";
}

TEST(VstPathTest, SetPathConvertsToNativePaths)
{
    const struct
    {
        const char* given;
        int32_t kind;
        const char* stored;
    } cases[] = {
        {"/Samples//Piano/C3.wav", VstPath::kKindNative, "/Samples/Piano/C3.wav"},
        {"/Samples//Piano/Grand C3", VstPath::kKindPosix, "/Samples/Piano/Grand C3"},
        {"C:\\Samples\\Piano\\C3.wav", VstPath::kKindNative, "/Samples/Piano/C3.wav"},
        {"c:\\Samples\\\\Piano\\", VstPath::kKindNative, "/Samples/Piano/"},
        {"D:\\x", VstPath::kKindNative, "/x"},
        {"\\\\server\\share\\a.wav", VstPath::kKindNative, "/server/share/a.wav"},
        {"file.wav", VstPath::kKindNative, "file.wav"},
        {"sub\\take.aif", VstPath::kKindNative, "sub/take.aif"},
        {"archive://lib/x.wav", VstPath::kKindNative, "archive://lib/x.wav"},
        {"archive://lib//a\\b.wav", VstPath::kKindNative, "archive://lib//a\\b.wav"},
        {"Piano", VstPath::kKindRecord, "Piano"},
        {"", VstPath::kKindRecord, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind, VstPath::classify(c.given)) << c.given;
        VstPath path(c.given);
        EXPECT_EQ(c.stored, textOf(path)) << c.given;
    }
    VstPath none;
    EXPECT_EQ(nullptr, none.getTextPointer());
    EXPECT_TRUE(none.isEmpty());
    // getTextSize is the capacity of the field and not the length of the text, as this path has
    // none.
    EXPECT_EQ(VstPath::kTextSize, none.getTextSize());
}

TEST(VstPathTest, UrlParts)
{
    VstPath url("archive://lib/x.wav");
    char part[VstPath::kTextSize];
    EXPECT_TRUE(url.isUrl());
    EXPECT_TRUE(url.getScheme(part));
    EXPECT_STREQ("archive", part);
    EXPECT_TRUE(url.getHost(part));
    EXPECT_STREQ("lib", part);
    EXPECT_TRUE(url.getUrlPath(part));
    EXPECT_STREQ("x.wav", part);
    // makeUrl swaps the host and keeps scheme and path.
    EXPECT_TRUE(url.makeUrl("other"));
    EXPECT_EQ("archive://other/x.wav", textOf(url));

    VstPath hostOnly("archive://lib");
    EXPECT_TRUE(hostOnly.getHost(part));
    EXPECT_FALSE(hostOnly.getUrlPath(part));
    // Without a path behind the host there is nothing to build the new URL from, so makeUrl fails.
    EXPECT_FALSE(hostOnly.makeUrl("other"));

    VstPath disk("/a/x.wav");
    EXPECT_FALSE(disk.isUrl());
    EXPECT_FALSE(disk.getScheme(part));
    // The buffer was used for other parts before; after a failed getScheme it has to hold an empty
    // text and no leftover.
    EXPECT_STREQ("", part);
    EXPECT_FALSE(disk.makeUrl("other"));

    // VstUrl takes its text as it is and counts as a URL even without a scheme. A VstPath would
    // have collapsed the double slash.
    VstUrl verbatim("/not//changed");
    EXPECT_TRUE(verbatim.isUrl());
    EXPECT_EQ("/not//changed", textOf(verbatim));
}

TEST(VstPathTest, NameOperations)
{
    const struct
    {
        const char* given;
        const char* parent;
    } parents[] = {
        {"/a/b/", "/a/"},
        {"/a/b/x.wav", "/a/"},
        {"/a/", "/"},
        {"/a", "/a"},
    };
    for (const auto& c : parents) {
        VstPath path(c.given);
        path.removeLastComponent();
        EXPECT_EQ(c.parent, textOf(path)) << c.given;
    }

    VstPath path("/lib/piano/C3.wav");
    char name[VstPath::kTextSize];
    EXPECT_TRUE(path.getFileName(name));
    EXPECT_STREQ("C3.wav", name);
    EXPECT_TRUE(path.setFileName("D3.wav"));
    EXPECT_EQ("/lib/piano/D3.wav", textOf(path));
    VstPath folder("/lib/");
    EXPECT_TRUE(folder.append("x.wav"));
    EXPECT_EQ("/lib/x.wav", textOf(folder));
    VstPath relative("x.wav");
    // A text without any separator has no file name to give, although the whole text looks like
    // one.
    EXPECT_FALSE(relative.getFileName(name));
    // The folder goes through the usual conversion and gets a separator if it lacks one:
    // C:\Samples and x.wav make /Samples/x.wav.
    EXPECT_TRUE(relative.prepend("C:\\Samples"));
    EXPECT_EQ("/Samples/x.wav", textOf(relative));
    VstPath empty;
    EXPECT_TRUE(empty.prepend("/only/"));
    EXPECT_EQ("/only/", textOf(empty));

    EXPECT_TRUE(path.equals("/lib/piano/D3.wav"));
    EXPECT_FALSE(path.equals("/LIB/piano/D3.wav"));
    VstPath same("/lib/piano/D3.wav");
    EXPECT_TRUE(path.equalsPath(same));
    EXPECT_TRUE(path.isEqual(&same));
    EXPECT_TRUE(path.differsFrom(empty));
}

TEST(VstPathTest, TextsNeverGrowPastTheField)
{
    // A text that does not fit is not cut to another file's name: no path.
    const std::string longName(2000, 'n');
    VstPath tooLong(("/" + longName).c_str());
    EXPECT_EQ(nullptr, tooLong.getTextPointer());
    EXPECT_TRUE(tooLong.isEmpty());
    // One slash and kTextSize - 2 letters make kTextSize - 1 characters, which with the final 0
    // fill the field exactly.
    VstPath fits(("/" + std::string(VstPath::kTextSize - 2, 'f')).c_str());
    EXPECT_EQ(VstPath::kTextSize - 1, int32_t(std::strlen(fits.getTextPointer())));
    // A failed setTextChecked drops the old text as well, unlike the failed edits further down,
    // which leave theirs alone.
    EXPECT_FALSE(fits.setTextChecked(("/" + longName).c_str()));
    EXPECT_TRUE(fits.isEmpty());
    // Collapsing separators shortens a text: what counts is the stored result.
    const std::string doubled = "//" + std::string(VstPath::kTextSize - 2, 'd');
    // The given text has kTextSize characters, one too many, but its two leading slashes become
    // one and the rest fits.
    VstPath collapsed(doubled.c_str());
    EXPECT_EQ(VstPath::kTextSize - 1, int32_t(std::strlen(collapsed.getTextPointer())));

    const std::string nearlyFull = "/" + std::string(1020, 'a');
    // The text has 1021 characters. Adding "bcd" no longer fits and must change nothing, while
    // adding "b" afterwards fills the field to its last usable character.
    VstPath path(nearlyFull.c_str());
    EXPECT_FALSE(path.append("bcd"));
    EXPECT_FALSE(path.setFileName(std::string(1030, 'z').c_str()));
    EXPECT_FALSE(path.prepend("/folder"));
    EXPECT_EQ(nearlyFull, textOf(path));
    EXPECT_TRUE(path.append("b"));
    EXPECT_EQ(VstPath::kTextSize - 1, int32_t(std::strlen(path.getTextPointer())));
}

// makeLegalFileName works in place and returns whether it changed anything. Each illegal character
// becomes one underscore, so the length stays the same. Of two leading blanks just the first is
// replaced: "  a:b" becomes "_ a_b".
TEST(VstPathTest, LegalFileNames)
{
    const struct
    {
        const char* given;
        const char* legal;
        bool changed;
    } cases[] = {
        {"  a:b", "_ a_b", true},
        {"a/b\\c*d?e\"f<g>h|i'j", "a_b_c_d_e_f_g_h_i_j", true},
        {"tab\there", "tab_here", true},
        {"fine name.wav", "fine name.wav", false},
    };
    for (const auto& c : cases) {
        char name[64];
        // The name is copied because the function writes into its argument, and the table holds
        // literals.
        std::strcpy(name, c.given);
        EXPECT_EQ(c.changed, makeLegalFileName(name)) << c.given;
        EXPECT_STREQ(c.legal, name);
    }
}

TEST(VstPathTest, StoredFormsReadBackAndLeaveTheStreamBehindThem)
{
    VstMemoryStream stream;
    VstPath path("/abc");
    EXPECT_TRUE(path.writeToStream(stream));
    // Four characters and the final 0. Reading back must stop at 5, right behind that 0, or
    // whatever follows in the stream would be lost.
    EXPECT_EQ(5, stream.getSize());
    stream.writeString("TAIL", false);
    stream.rewind();
    VstPath back;
    EXPECT_TRUE(back.readFromStream(stream));
    EXPECT_EQ("/abc", textOf(back));
    EXPECT_EQ(5, stream.tell());

    // An older program's record: 70 bytes of file location, then the path.
    std::string record(70, '\0');
    record[0] = char(0xFF);
    record[2] = 7;
    // The 0 is added as a single char, since a literal with a 0 inside would be cut there. The
    // stored path has no leading separator, yet the path read from a record gains one.
    record += std::string("Samples\\Piano\\C3.wav") + '\0' + "NEXT";
    VstMemoryStream recordStream(record.data(), int64_t(record.size()));
    VstPath fromRecord;
    EXPECT_TRUE(fromRecord.readFromStream(recordStream));
    EXPECT_EQ("/Samples/Piano/C3.wav", textOf(fromRecord));
    // The record has 70 + 20 + 1 + 4 = 95 bytes, and reading stops at 91, in front of "NEXT".
    EXPECT_EQ(int64_t(record.size()) - 4, recordStream.tell());

    // A cut record and text without its 0 stay within what was read.
    std::string cutRecord(40, '\0');
    VstMemoryStream cutStream(cutRecord.data(), int64_t(cutRecord.size()));
    VstPath fromCut;
    fromCut.readFromStream(cutStream);
    EXPECT_EQ("", textOf(fromCut));
    std::string unterminated(3000, 'q');
    unterminated[0] = '/';
    VstMemoryStream longStream(unterminated.data(), int64_t(unterminated.size()));
    VstPath fromLong;
    EXPECT_TRUE(fromLong.readFromStream(longStream));
    // Unlike a text that is too long for the constructor, one from a stream is cut: kTextSize
    // bytes are consumed, and all but the last are kept in front of the final 0.
    EXPECT_EQ(VstPath::kTextSize - 1, int32_t(std::strlen(fromLong.getTextPointer())));
    EXPECT_EQ(VstPath::kTextSize, longStream.tell());

    VstMemoryStream fixed;
    VstPath none;
    EXPECT_TRUE(none.writeToStream(fixed));
    // A path without text is written as a whole field of kTextSize bytes, not as a single 0.
    EXPECT_EQ(VstPath::kTextSize, fixed.getSize());
    fixed.rewind();
    // Starts with a text so that the empty result proves the old one was replaced.
    VstPath readFixed("/old");
    EXPECT_TRUE(readFixed.readFixed(fixed));
    EXPECT_TRUE(readFixed.isEmpty());
}

TEST(VstPathTest, PathMapMatchesExactTexts)
{
    VstPathMap map;
    EXPECT_TRUE(map.addPath(VstPath("/old/a.wav"), VstPath("/new/a.wav")));
    EXPECT_TRUE(map.addPath(VstPath("/old/b.wav"), VstPath("/new/b.wav")));
    // find hands back a general object, so the cast checks that it really is a path before it is
    // used.
    auto* found = cmCast<VstPath>(map.find(VstPath("/old/b.wav")));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("/new/b.wav", textOf(*found));
    // Lookup respects case even though the stored key differs in nothing else.
    EXPECT_EQ(nullptr, map.find(VstPath("/OLD/a.wav")));
    EXPECT_EQ(2, map.count());
}

TEST(VstPathTest, FrameworkPathsBothWays)
{
    FNPath native("/lib/piano/C3.wav", kPathFile);
    VstPathFromFNPath fromNative(&native);
    EXPECT_EQ("/lib/piano/C3.wav", textOf(fromNative));

    FUrl url("archive://lib/x.wav");
    VstPath fromUrl;
    EXPECT_TRUE(fromUrl.assignFrameworkPath(&url));
    EXPECT_EQ("archive://lib/x.wav", textOf(fromUrl));

    FNPath folder;
    // The trailing separator is what makes this a folder. The framework path keeps that as a flag,
    // and its full text ends without the slash.
    EXPECT_TRUE(VstPath("/lib/piano/").toFrameworkPath(&folder));
    EXPECT_TRUE(folder.isFolder());
    FString full;
    folder.getFullPath(full);
    EXPECT_STREQ("/lib/piano", full.text());
    FNPath file;
    EXPECT_TRUE(VstPath("/lib/x.wav").toFrameworkPath(&file));
    EXPECT_FALSE(file.isFolder());
    EXPECT_STREQ("x.wav", file.getName().text());
}

TEST(VstPathTest, DiskOperations)
{
    testsupport::TempDir dir;
    std::ofstream(dir.path() + "/b.wav") << "x";
    std::ofstream(dir.path() + "/b1.wav") << "x";
    VstPath taken((dir.path() + "/b.wav").c_str());
    EXPECT_TRUE(taken.exists());
    // The number goes in front of the extension and counts up until a name is free: b.wav and
    // b1.wav exist, so the result is b2.wav.
    EXPECT_TRUE(taken.makeUnique());
    EXPECT_EQ(dir.path() + "/b2.wav", textOf(taken));
    VstPath noExtension((dir.path() + "/b1.wav").c_str());
    EXPECT_TRUE(noExtension.setFileName("b"));
    std::ofstream(dir.path() + "/b") << "x";
    // The whole name has to be free, extension included: b exists, but b1.wav does not block b1.
    EXPECT_TRUE(noExtension.makeUnique());
    EXPECT_EQ(dir.path() + "/b1", textOf(noExtension));

    VstPath folder(dir.path().c_str());
    EXPECT_TRUE(folder.appendFolderAndCreate("Sub"));
    // The path itself now points into the new folder and ends in a separator, ready for a file
    // name to be appended.
    EXPECT_EQ(dir.path() + "/Sub/", textOf(folder));
    struct stat info;
    EXPECT_EQ(0, ::stat((dir.path() + "/Sub").c_str(), &info));
    VstPath deep(dir.path().c_str());
    // The argument names one folder, not a chain of them: x/y is refused.
    EXPECT_FALSE(deep.appendFolderAndCreate("x/y"));

    VstPath older((dir.path() + "/b.wav").c_str());
    EXPECT_GT(older.getModificationTime(), 0);
    // An empty path to compare with gives false, although older has a time above 0. The next check
    // shows that equal times do not count as newer.
    EXPECT_FALSE(older.isNewerThan(VstPath()));
    EXPECT_FALSE(older.isNewerThan(older));
}

TEST(VstPathTest, AppDataFolderIsMadeInTheUserFolder)
{
    // Must come before getAppDataFolder, which creates its folder on disk; this way it lands in
    // the temporary home.
    testsupport::TempHome home;
    VstPath* folder = getAppDataFolder("Tessel");
    ASSERT_NE(nullptr, folder);
    EXPECT_EQ(home.path() + "/Tessel/", textOf(*folder));
    EXPECT_TRUE(folder->exists());
    // The returned path belongs to the caller, who gives it up with removeReference() and must not
    // touch it afterwards.
    folder->removeReference();
    EXPECT_EQ(nullptr, getAppDataFolder("Tessel", ""));

    VstPath* plugIn = fromPlugInDirectory("/usr/lib/vst/Tessel.so");
    ASSERT_NE(nullptr, plugIn);
    // The file name is dropped and the separator kept, so names can be appended directly. The test
    // creates no such library, so the result has to come from the text alone.
    EXPECT_EQ("/usr/lib/vst/", textOf(*plugIn));
    plugIn->removeReference();
    EXPECT_EQ(nullptr, fromPlugInDirectory(""));
}

} // namespace
