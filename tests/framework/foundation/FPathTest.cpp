/*
 * Tests path handling on literal texts: splitting a full path into folder and name, moving up and
 * down, extensions and file types, containment, hashing and the IPath interface. Several rules
 * stand in tables whose rows build a fresh path, so one row can't affect the next, and expectTexts
 * compares folder, name and kind together. The translate function is global state, which the test
 * that uses it sets back to null.
 */
#include "framework/foundation/FPath.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <string>

namespace {

struct Texts
{
    std::string folder;
    std::string name;
    int16_t kind;
};

// Copies the texts, so the result stays valid when the path changes.
Texts textsOf(const FPath& path)
{
    return {path.getFolderString().text(), path.getName().text(), path.getKind()};
}

void expectTexts(const FPath& path, const Texts& expected, const std::string& label)
{
    Texts got = textsOf(path);
    EXPECT_EQ(got.folder, expected.folder) << label;
    EXPECT_EQ(got.name, expected.name) << label;
    EXPECT_EQ(got.kind, expected.kind) << label;
}

// One separator at the end is dropped before the split: "/a/b/" is treated as "/a/b" and gives
// "/a/" and "b", while "/a//" is treated as "/a/" and leaves an empty name. The root becomes a
// folder even though kind 0 is passed. Where a row expects "prev", the name was not written.
TEST(FPath, SetFullPathSplitsAtTheLastSeparator)
{
    struct Case
    {
        const char* text;
        int16_t kind;
        Texts expected;
    };
    // Each path starts as folder "/old/" with the name "prev".
    const Case cases[] = {
        {"/a/b.txt", 0, {"/a/", "b.txt", 0}},
        {"/a/b/", 1, {"/a/", "b", 1}},
        {"/a//", 1, {"/a/", "", 1}},
        {"file.txt", 0, {"file.txt", "prev", 0}}, // no separator: all folder, name kept
        {"/", 0, {"/", "prev", 1}},               // the root, name untouched
        {"", 2, {"", "prev", 2}},
    };
    for (const Case& c : cases) {
        FPath path("prev", "/old/", 0);
        EXPECT_TRUE(path.setFullPath(c.text, c.kind));
        expectTexts(path, c.expected, c.text);
    }
}

TEST(FPath, DescendAndAscend)
{
    // The folder "/a" lacks its closing separator; descend supplies it and appends the old name,
    // which gives "/a/b/".
    FPath path("b", "/a", 1);
    path.descend("x", 0);
    expectTexts(path, {"/a/b/", "x", 0}, "descend");

    // With null texts there is nothing to close, so the folder stays empty instead of becoming
    // "/".
    FPath bare(nullptr, nullptr, 0);
    bare.descend("x", 0);
    expectTexts(bare, {"", "x", 0}, "descend from nothing");

    FPath file("c.txt", "/a/b/", 0);
    EXPECT_TRUE(file.ascend());
    expectTexts(file, {"/a/", "b", 1}, "ascend");

    // The folder "/" has no component left to move into the name, so the first ascend just clears
    // the name and the second returns false.
    FPath top("x", "/", 0);
    EXPECT_TRUE(top.ascend());
    expectTexts(top, {"/", "", 1}, "ascend to the root");
    EXPECT_FALSE(top.ascend());

    // A failed ascend still changes the path: its kind is folder afterwards.
    FPath empty("x", "", 0);
    EXPECT_FALSE(empty.ascend());
    EXPECT_EQ(empty.getKind(), kPathFolder);
}

// When the file type names extensions, the one in the name must match one of them, ignoring case:
// "AIFF" matches "aiff", while "WAV" against "aif" and "aiff" is a miss and the name stays whole.
// Without such types "WAV" is accepted as it stands. A space after the last dot means there is no
// extension, and a dot at the very end counts as a found but empty one.
TEST(FPath, ExtensionRules)
{
    struct Case
    {
        const char* name;
        const char* dosType;
        const char* unixType;
        bool found;
        const char* extension;
        const char* withoutExtension;
    };
    const Case cases[] = {
        {"song.WAV", nullptr, nullptr, true, "WAV", "song"},
        {"song.WAV", "aif", "aiff", false, "", "song.WAV"},
        {"song.AIFF", "aif", "aiff", true, "AIFF", "song"},
        {".profile", nullptr, nullptr, true, "profile", ""},
        {"noext", nullptr, nullptr, false, "", "noext"},
        {"my file.v 2", nullptr, nullptr, false, "", "my file.v 2"},
        {"name.", nullptr, nullptr, true, "", "name"},
    };
    for (const Case& c : cases) {
        FPath path(c.name, "/", 0);
        FFileType type(nullptr, nullptr, c.dosType, c.unixType);
        path.setFileType(type);
        FString extension;
        EXPECT_EQ(path.getExtension(extension), c.found) << c.name;
        // After a miss the extension text is not checked, so the empty strings in those rows
        // promise nothing about it.
        if (c.found) {
            EXPECT_STREQ(extension.text(), c.extension) << c.name;
        }
        FString without;
        EXPECT_TRUE(path.getNameWithoutExtension(without));
        EXPECT_STREQ(without.text(), c.withoutExtension) << c.name;
    }
}

// The type takes the extension in lower case: "WAV" becomes "wav", and the Unix type gets the same
// text.
TEST(FPath, UpdateFileTypeFromTheName)
{
    FPath path("take.WAV", "/", 0);
    path.updateFileType(false);
    EXPECT_STREQ(path.peekFileType().getExtension().text(), "wav");
    EXPECT_STREQ(path.peekFileType().getUnixType().text(), "wav");

    // A type that names another extension hides the name's one.
    FPath other("take.wav", "/", 0);
    other.setFileType(FFileType(nullptr, nullptr, "aif"));
    other.updateFileType(false);
    EXPECT_STREQ(other.peekFileType().getExtension().text(), "???");
}

const char* translateToGerman(const char* text)
{
    return std::strcmp(text, "Directory") == 0 ? "Verzeichnis" : nullptr;
}

TEST(FPath, FolderTypeIsDescribedInTheUserLanguage)
{
    setTranslateFunction(&translateToGerman);
    FPath folder("a", "/", 1);
    EXPECT_STREQ(folder.getFileType().getDescription().text(), "Verzeichnis");
    // The function is shared by the whole process, so leaving it set would give later tests German
    // descriptions. The second check uses a new path, so nothing from the first can carry over.
    setTranslateFunction(nullptr);
    FPath plain("b", "/", 1);
    EXPECT_STREQ(plain.getFileType().getDescription().text(), "Directory");
}

TEST(FPath, RootsAndContainment)
{
    // The root may stand in the folder text or in the name.
    EXPECT_TRUE(FPath("", "/", 1).isRoot());
    EXPECT_TRUE(FPath("/", "", 1).isRoot());
    EXPECT_FALSE(FPath("a", "/", 1).isRoot());

}

TEST(FPath, IsInsideComparesWholeComponents)
{
    struct Case
    {
        const char* path;
        const char* folder;
        int16_t folderKind;
        bool inside;
    } cases[] = {
        {"/a/b.txt", "/a", 1, true},
        {"/a/b/c/d", "/a/b", 1, true},
        {"/a/b.txt", "/", 1, true},
        {"/a/b", "/a/b", 1, true},   // a folder holds itself
        {"/a/bc", "/a/b", 1, false}, // a longer name is another component
        {"/ab/x", "/a", 1, false},
        {"/a.txt", "/a", 1, false},
        {"/a/b.txt", "/a", 0, false}, // only folders hold anything
        {"/a/b.txt", "/A", 1, false}, // plain paths keep case
        {"/a", "/a/b", 1, false},
        {"a/b", "a", 1, true},
    };
    for (const Case& c : cases) {
        FPath path(c.path, 0);
        FPath folder(c.folder, c.folderKind);
        EXPECT_EQ(path.isInside(folder), c.inside) << c.path << " in " << c.folder;
    }
    // A folder given by its folder text alone, separator included.
    EXPECT_TRUE(FPath("/a/b.txt", 0).isInside(FPath("", "/a/", 1)));
    // The closing separator keeps "/a/" from matching the start of "/ab/x".
    EXPECT_FALSE(FPath("/ab/x", 0).isInside(FPath("", "/a/", 1)));
    // An empty folder text holds nothing.
    EXPECT_FALSE(FPath("/a/b", 0).isInside(FPath("", "", 1)));

    FPath file("b.txt", "/a/", 0);
    EXPECT_FALSE(file.isInside(FNPath("/a", 1))); // native and plain never mix
    // Native paths ignore case but still compare whole components, so "/AB/x" is outside "/a".
    EXPECT_TRUE(FNPath("/A/b.txt", 0).isInside(FNPath("/a", 1)));
    EXPECT_FALSE(FNPath("/AB/x", 0).isInside(FNPath("/a", 1)));
}

// The hash runs over the folder text and then the name, multiplying by 64 before it adds the next
// byte: "/" is 47 and "a" is 97, so 47 * 64 + 97 = 3105, and the remainder by 1000 is 105. Byte
// 0xC3 counts as -61, which wraps to 4294967235 and leaves 235. Where the text is divided makes no
// difference, so "/a/" with "b" hashes like "/a/b".
TEST(FPath, HashOfTheTexts)
{
    EXPECT_EQ(FPath("a", "/", 0).hash(1000), 105u); // (47 * 64 + 97) % 1000
    // Bytes above 0x7F count as negative values.
    EXPECT_EQ(FPath("\xC3", "", 0).hash(1000), uint32_t((uint64_t(UINT32_MAX) - 60) % 1000));
    EXPECT_EQ(FPath("whatever", "/x/", 0).hash(1), 0u);
    EXPECT_EQ(FPath("b", "/a/", 0).hash(97), FPath("/a/b", 0).hash(97));
}

// Kind takes no part in equality, but case does: "b" as a file equals "b" as a folder, while "b"
// and "B" differ.
TEST(FPath, EqualityAndClassNames)
{
    FPath a("b", "/a/", 0);
    FPath same("b", "/a/", 1);
    FPath upper("B", "/a/", 0);
    EXPECT_TRUE(a.isEqual(&same));
    EXPECT_FALSE(a.isEqual(&upper));
    EXPECT_TRUE(a.isTypeOf("FPath"));
    EXPECT_FALSE(a.isTypeOf("FNPath"));
    ASSERT_NE(CmClassRegistry::getInstance(), nullptr);
    // The object is made from its class name alone, and the caller owns a reference that it must
    // release.
    CmObject* made = CmClassRegistry::getInstance()->createObject("FPath");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("FPath"));
    made->release();
}

TEST(FPathFace, OperatesOnThePathBehindIt)
{
    FPath* path = new FPath("b.txt", "/a/", 0);
    IPath* face = nullptr;
    // A successful query adds a reference; face->release() at the end gives it back, separately
    // from the one that came from new.
    ASSERT_EQ(path->queryInterface(IPath::kIID2, reinterpret_cast<void**>(&face)), kResultOk);
    EXPECT_EQ(FPath::fromIPath(face), path);

    char buffer[IPath::kTextBufferSize];
    face->getPath(buffer);
    EXPECT_STREQ(buffer, "/a/b.txt");
    face->setPath("/x/y", 7); // an unknown type is a file
    EXPECT_EQ(path->getKind(), kPathFile);
    int32_t type = -1;
    face->getType(&type);
    EXPECT_EQ(type, 0);
    // The path was the file "/x/y"; its name moves into the folder text, and type 1 makes the new
    // end a folder.
    face->descend("z", 1);
    face->getFolder(buffer);
    EXPECT_STREQ(buffer, "/x/y/");
    EXPECT_TRUE(path->isFolder());

    // An extension of 40 characters is too long for the face.
    path->setName(("n." + std::string(40, 'e')).c_str());
    // Known text in the buffer shows that a refused call writes nothing.
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(face->getExtension(buffer), kResultFalse);
    EXPECT_STREQ(buffer, "untouched");
    path->setName("n.wav");
    EXPECT_EQ(face->getExtension(buffer), kResultOk);
    EXPECT_STREQ(buffer, "wav");

    // Zeroed first, because the memcpy calls below copy the letters without a terminator.
    FileTypeInfo info{};
    info.type = FFileType::macTypeFromText("WAVE");
    std::memcpy(info.extension, "WAV", 3);
    std::memcpy(info.description, "Wave", 4);
    face->setFileType(&info);
    EXPECT_STREQ(path->peekFileType().getExtension().text(), "wav");

    IPath* copy = nullptr;
    face->clone(&copy);
    ASSERT_NE(copy, nullptr);
    FPath* copied = FPath::fromIPath(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, path);
    EXPECT_STREQ(copied->getName().text(), "n.wav");
    copy->release();

    // A path longer than the face's buffer is cut inside it.
    const std::string longName(IPath::kTextBufferSize, 'x');
    path->setFullPath(("/" + longName).c_str(), kPathFile);
    // Sixteen marker bytes follow the size the face may use. The text is "/" plus kTextBufferSize
    // letters, one more than the buffer holds, so it must be cut to kTextBufferSize - 1 characters
    // and a terminator, and the first marker must survive.
    std::vector<char> guarded(IPath::kTextBufferSize + 16, '#');
    face->getPath(guarded.data());
    EXPECT_EQ(std::strlen(guarded.data()), IPath::kTextBufferSize - 1);
    EXPECT_EQ(guarded[IPath::kTextBufferSize], '#');

    face->release();
    path->release();
}

} // namespace
