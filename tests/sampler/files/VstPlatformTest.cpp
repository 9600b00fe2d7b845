/*
 * Exercises the helpers for note names, pitch, byte sizes, clipboard, documentation lookup,
 * program start and settings, and the folder iterator, using the real system where they touch it.
 * Pure conversions run through tables of cases, with the input streamed into the failure message.
 * Tests that need files build them in a temporary folder of their own and compare full paths. The
 * clipboard and the settings outlive a single call or object, so the order of the steps in those
 * tests matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "sampler/files/PitchTable.h"
#include "sampler/files/VstFolderIterator.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "tests/support/TempHome.h"

namespace {

// Polls up to 200 times with pauses of 10 ms, about two seconds at worst, because a started
// program may create its file after runProgram has returned.
bool waitForFile(const std::string& path)
{
    struct stat info;
    for (int i = 0; i < 200; ++i) {
        if (::stat(path.c_str(), &info) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(VstPlatformTest, NoteNames)
{
    // The octave is key / 12 - 2: key 127 gives 10 - 2 = 8 with remainder 7, which is G. A key
    // below 0 yields a question mark.
    const struct
    {
        int32_t key;
        const char* name;
    } cases[] = {{60, "C  3"}, {0, "C -2"}, {71, "B 3"}, {61, "C# 3"}, {127, "G  8"}, {-5, "?"}};
    for (const auto& c : cases) {
        char name[8];
        getNoteName(c.key, name);
        EXPECT_STREQ(c.name, name) << c.key;
    }
}

TEST(VstPlatformTest, ParseNoteName)
{
    // A name is worth (octave + 2) * 12 plus its semitone, held within 0 to 127: A8 would be 129
    // and becomes 127, Cb-2 would be -1 and becomes 0. A letter alone counts as octave 0, hence
    // 24. Plain numbers are not clamped: 128 is refused, and so is 0060 with its four digits.
    const struct
    {
        const char* text;
        int32_t key;
    } cases[] = {
        {"C3", 60},  {"c 3", 60},  {"60", 60},  {"A8", 127},  {"C-2", 0}, {"c#-1", 13},
        {"Db3", 61}, {"C", 24},    {"C-x", 0},  {"Cb-2", 0},  {"", kNoNoteName},
        {"128", kNoNoteName},      {"0060", kNoNoteName},     {"7", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key, parseNoteName(c.text)) << c.text;
    EXPECT_EQ(kNoNoteName, parseNoteName(nullptr));
}

TEST(VstPlatformTest, ParseKeyText)
{
    // With numeric set, a number is looked for inside the text, and 0 or 200 gives -1 just as no
    // number does. Otherwise a note name is looked for: Bb2 is 4 * 12 + 10 = 58. G#8 would be 128
    // and gives -1 here, where parseNoteName clamps.
    const struct
    {
        const char* text;
        bool numeric;
        int32_t key;
    } cases[] = {
        {"Piano 064.wav", true, 64}, {"x0", true, -1},           {"x200", true, -1},
        {"no digits", true, -1},     {"Piano_C#3.wav", false, 61}, {"Eb-1 pad", false, 15},
        {"E#3", false, -1},          {"Cb3", false, 71},           {"A 4", false, 81},
        {"loop", false, -1},         {"x_C_3", false, 60},         {"G#8", false, -1},
        {"Horn Bb2 ff", false, 58},  {"", false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key, parseKeyText(c.text, c.numeric)) << c.text;
    EXPECT_EQ(-1, parseKeyText(nullptr, false));
}

TEST(VstPlatformTest, PitchConversions)
{
    PitchTable pitch;
    EXPECT_NEAR(8.1758, pitch.baseFrequency, 1e-4);
    EXPECT_NEAR(440.0, pitch.keyToFrequency(69), 1e-2);
    // Starts away from the expected 0, so the check below fails if the call leaves it untouched.
    float remainder = 1.0f;
    EXPECT_EQ(69, pitch.frequencyToKey(440.0f, &remainder));
    EXPECT_NEAR(0.0, remainder, 1e-2);
    // The remainder is in hertz above the key, not in cents: 445 - 440 = 5.
    EXPECT_EQ(69, pitch.frequencyToKey(445.0f, &remainder));
    EXPECT_NEAR(5.0, remainder, 1e-2);
    // A frequency somewhat below the base of 8.1758 Hz still counts as key 0; one far below gives
    // -1.
    EXPECT_EQ(0, pitch.frequencyToKey(7.5f));
    EXPECT_EQ(-1, pitch.frequencyToKey(1.0f));
}

TEST(VstPlatformTest, ByteSizeTexts)
{
    // Exactly 1024 still shows as bytes, and 1536 is 1.5 KB, rounded to 2. Larger sizes stay in
    // TB, so 3 << 52 is 3 * 4096 = 12288 TB.
    const struct
    {
        uint64_t bytes;
        const char* text;
    } cases[] = {{1536, "2 KB"},
                 {3ULL << 30, "3.00 GB"},
                 {1024, "1024 Bytes"},
                 {0, "0 Bytes"},
                 {5ULL << 40, "5.00 TB"},
                 {3ULL << 52, "12288.00 TB"}};
    for (const auto& c : cases) {
        char text[32];
        formatByteSize(text, c.bytes);
        EXPECT_STREQ(c.text, text) << c.bytes;
    }
}

TEST(VstPlatformTest, ClipboardText)
{
    clearClipboard();
    EXPECT_FALSE(hasClipboardText());
    // A junk pointer that is not null shows that the call itself sets the target to null when
    // there is no text.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(0, getClipboardText(&text));
    EXPECT_EQ(nullptr, text);
    EXPECT_FALSE(setClipboardText(""));
    EXPECT_FALSE(setClipboardText(nullptr));
    EXPECT_TRUE(setClipboardText("<vst-xml/>"));
    EXPECT_TRUE(hasClipboardText());
    // The length leaves out the terminator. The text is a heap block that the caller releases with
    // std::free.
    EXPECT_EQ(10, getClipboardText(&text));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("<vst-xml/>", text);
    std::free(text);
    clearClipboard();
    EXPECT_FALSE(hasClipboardText());
}

TEST(VstPlatformTest, DocumentationFallsBackToEnglishThenTheFolder)
{
    testsupport::TempDir dir;
    const std::string docs = dir.path() + "/Documentation";
    ::mkdir(docs.c_str(), 0777);
    // The candidates are created from the last choice to the first, so each new file must win over
    // the one found before it. With none present the result is empty.
    EXPECT_EQ("", findDocumentation(docs.c_str(), "Manual.pdf", "it"));
    std::ofstream(docs + "/Manual.pdf") << "x";
    EXPECT_EQ(docs + "/Manual.pdf", findDocumentation(docs.c_str(), "Manual.pdf", "it"));
    ::mkdir((docs + "/eng").c_str(), 0777);
    std::ofstream(docs + "/eng/Manual.pdf") << "x";
    EXPECT_EQ(docs + "/eng/Manual.pdf", findDocumentation(docs.c_str(), "Manual.pdf", "it"));
    ::mkdir((docs + "/deu").c_str(), 0777);
    std::ofstream(docs + "/deu/Manual.pdf") << "x";
    EXPECT_EQ(docs + "/deu/Manual.pdf", findDocumentation(docs.c_str(), "Manual.pdf", "de"));
    EXPECT_EQ(docs + "/eng/Manual.pdf", findDocumentation(docs.c_str(), "Manual.pdf", "xx"));

    EXPECT_STREQ("dut", getDocumentationLanguage("nl"));
    EXPECT_STREQ("esp", getDocumentationLanguage("es"));
    EXPECT_STREQ("eng", getDocumentationLanguage(nullptr));
}

TEST(VstPlatformTest, ProgramsStartWithoutAShell)
{
    testsupport::TempDir dir;
    const std::string spaced = dir.path() + "/a b.txt";
    EXPECT_TRUE(runProgram(("touch \"" + spaced + "\"").c_str()));
    EXPECT_TRUE(waitForFile(spaced));
    // A shell would run a second command; here ";" is part of a file name.
    EXPECT_TRUE(runProgram(("touch " + dir.path() + "/x;touch " + dir.path() + "/y").c_str()));
    // This name is what tells the two cases apart: a shell would have created x instead, while y
    // appears either way.
    EXPECT_TRUE(waitForFile(dir.path() + "/x;touch"));
    EXPECT_TRUE(waitForFile(dir.path() + "/y"));
    EXPECT_FALSE(runProgram(""));
    EXPECT_FALSE(runProgram("/nonexistent/program"));

    VstPath file(spaced.c_str());
    // Relies on the wait above having seen the file. The second call must fail because the file is
    // gone.
    EXPECT_TRUE(deleteFile(file));
    EXPECT_FALSE(deleteFile(file));
}

TEST(VstPlatformTest, SettingsGroups)
{
    VstSettingsGroup group("DiskStreaming");
    EXPECT_EQ("DiskStreaming", group.getName());
    int32_t value = -1;
    // The key must not be stored yet, or this first lookup would already succeed.
    EXPECT_FALSE(group.findInt("PreloadIntoRamMsTest", value));
    EXPECT_TRUE(group.setInt("PreloadIntoRamMsTest", 700));
    EXPECT_TRUE(group.findInt("PreloadIntoRamMsTest", value));
    EXPECT_EQ(700, value);
    // A second object with the same name finds the value, so the name selects the stored data, not
    // the object.
    EXPECT_TRUE(VstSettingsGroup("DiskStreaming").findInt("PreloadIntoRamMsTest", value));
    EXPECT_EQ("defaults", VstSettingsGroup().getName());
}

TEST(VstPlatformTest, FolderIteration)
{
    testsupport::TempDir dir;
    ::mkdir((dir.path() + "/Sub").c_str(), 0777);
    ::mkdir((dir.path() + "/.hiddenFolder").c_str(), 0777);
    std::ofstream(dir.path() + "/a.wav") << "x";
    std::ofstream(dir.path() + "/.hidden.wav") << "x";

    const auto list = [&](const std::string& folder, int32_t mode) {
        // A set, because the order in which a directory lists its entries is not fixed. Each path
        // is copied into it before entry is filled again.
        std::set<std::string> found;
        VstFolderIterator iterator(VstPath(folder.c_str()), mode);
        VstPath entry;
        while (iterator.next(entry))
            found.insert(entry.getTextPointer());
        return found;
    };
    EXPECT_EQ((std::set<std::string>{dir.path() + "/a.wav"}), list(dir.path(), VstFolderIterator::kListFiles));
    // Folders come back with a closing slash, and a slash at the end of the start folder is not
    // doubled. Names that begin with a dot are left out of both kinds of listing.
    EXPECT_EQ((std::set<std::string>{dir.path() + "/Sub/"}), list(dir.path() + "/", VstFolderIterator::kListFolders));
    EXPECT_EQ((std::set<std::string>{dir.path() + "/a.wav", dir.path() + "/Sub/"}),
              list(dir.path(), VstFolderIterator::kListFiles | VstFolderIterator::kListFolders));
    EXPECT_TRUE(list(dir.path() + "/missing", VstFolderIterator::kListFiles).empty());

    // An empty start path lists the file system roots, even though files were asked for.
    const std::set<std::string> roots = list("", VstFolderIterator::kListFiles);
    EXPECT_EQ(1u, roots.count("/"));
}

} // namespace
