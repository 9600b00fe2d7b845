// The driver's setup dialog in this process's window system (test mode):
// its picture, the rules of its cell editors and of its switches, and what
// OK and Cancel hand back. (TESSEL_WRITE_REFERENCES=1 writes the reference
// picture again; check it by eye.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/LanguageModule.h"
#include "driver/RegistryStore.h"
#include "driver/SetupDialog.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

using namespace platform;

namespace {

// The copies stop one byte short of each field, so the zero from the blank record still ends a
// name that fills it.
PortRecord device(const char* name, std::uint16_t kind, bool active, std::uint32_t bufferSize = 2048)
{
    PortRecord r = makeZeroedRecord();
    std::strncpy(r.deviceName, name, sizeof r.deviceName - 1);
    std::strncpy(r.aliasName, name, sizeof r.aliasName - 1);
    r.kind = kind;
    r.active = active ? 1 : 0;
    r.channels = 2;
    r.format = {2, 44100, 16};
    r.bufferSize = bufferSize;
    return r;
}

TEST(SetupDialogRules, BufferSizesSaturateThenTakeTheBounds)
{
    struct Case
    {
        const char* text;
        // The lower bound of 512 waits until the user leaves the editor, because 100 may be the
        // beginning of 1000. The upper bound applies at once, since more digits can only make the
        // number larger.
        bool leaving;
        bool corrected;
        std::uint32_t value;
    } cases[] = {
        {"", false, false, 0},          {"100", false, false, 100},   {"100", true, true, 512},
        {"20000", false, true, 16384},  {"600", true, false, 600},    {"16384", true, false, 16384},
        {"99999999999999999999", false, true, 16384}, {"0", true, true, 512},
    };
    for (const Case& c : cases) {
        // No row expects 1, so a call that forgets to set the value fails.
        std::uint32_t value = 1;
        EXPECT_EQ(checkBufferSize(c.text, c.leaving, value), c.corrected) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(SetupDialogRules, OffsetsTakeTheirDigitsAndTheNearestBound)
{
    // Leading letters are skipped and reading stops at the first character after the digits:
    // ab-12x3 gives -12, and 12-3 gives 12. The range runs from minus two buffers, or minus one
    // for capture, up to two buffers. In the last row twice the buffer size does not fit a signed
    // 32-bit number, so the bound is held at 2147483646.
    struct Case
    {
        const char* text;
        bool capture;
        std::uint32_t bufferSize;
        bool corrected;
        std::int32_t value;
    } cases[] = {
        {"-5000", false, 1024, true, -2048}, {"-5000", true, 1024, true, -1024}, {"5000", true, 1024, true, 2048},
        {"ab-12x3", false, 1024, false, -12}, {"-", false, 1024, false, 0},     {"12-3", false, 1024, false, 12},
        {"-99999999999999999999", false, 512, true, -1024},
        {"99999999999999999999", false, 4294967295u, true, 2147483646},
    };
    for (const Case& c : cases) {
        std::int32_t value = 1;
        EXPECT_EQ(checkLatencyOffset(c.text, c.capture, c.bufferSize, value), c.corrected) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(SetupDialogRules, AliasNamesAreCutAtACharacter)
{
    char alias[64];
    std::memset(alias, 'x', sizeof alias);
    // The field has room for 63 bytes and the ending zero. After 62 letters only one byte is left
    // and the é needs two, so it is dropped whole.
    const std::string typed = std::string(62, 'a') + "\xc3\xa9" + "b"; // é across the last byte
    copyAliasName(typed, alias);
    EXPECT_EQ(std::string(alias), std::string(62, 'a'));
    copyAliasName("Desk", alias);
    EXPECT_STREQ(alias, "Desk");
    // A short name must leave the last byte zero as well, not the filler from above.
    EXPECT_EQ(alias[63], 0);
}

TEST(SetupDialogRules, NamesShortenToTheColumnAndStopAtTheEmptyText)
{
    // Eight letters measure 48 pixels, so 48 still fits and 47 does not. The dots count too:
    // Spea... takes 42, while one more letter would take 48 again.
    auto width = [](const std::string& s) { return int(s.size()) * 6; }; // six pixels a byte
    EXPECT_EQ(shortenedName("Speakers", 100, width), "Speakers");
    EXPECT_EQ(shortenedName("Speakers", 48, width), "Speakers");
    EXPECT_EQ(shortenedName("Speakers", 47, width), "Spea...");
    // Wider than the column even as "...": the loop ends.
    EXPECT_EQ(shortenedName("Speakers", 10, width), "...");
    EXPECT_EQ(shortenedName("Speakers", -5, width), "...");
    // Characters go as a whole: two é with the dots measure 42 bytes' worth of pixels, one é with
    // them 30, and the column has 35.
    EXPECT_EQ(shortenedName("\xc3\xa9\xc3\xa9\xc3\xa9", 35, width), "\xc3\xa9...");
}

// Runs the real dialog against two playback devices and one capture device. A test first hands its
// steps to dialogtest::drive, then calls run, which returns only when one of the steps has closed
// the dialog. The steps therefore need a final Return or Escape, and whatever they want to check
// about open windows must be noted while they run.
class SetupDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        ASSERT_EQ(LanguageModule::create(module, {2048, 0}), 0);
        playback.kind = kPortKindPlayback;
        capture.kind = kPortKindCapture;
        playback.records = {device("Speakers", kPortKindPlayback, true), device("Headphones", kPortKindPlayback, true)};
        capture.records = {device("Line In", kPortKindCapture, true)};
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
    }
    std::int32_t run(bool withCapture = true)
    {
        // Playback belongs in the third place and capture in the fourth; the first two stay empty
        // here. The dialog edits these records and the settings word in place, so a second run in
        // the same test starts from what the first one left. The result is 1 for OK and 0 for
        // Cancel.
        PortRecordList* lists[4] = {nullptr, nullptr, &playback, withCapture ? &capture : nullptr};
        return openSetupDialog(*module, "1.0.0.1", nullptr, lists, settings);
    }
    // For use inside a step only: with no window open the list is empty and has no front.
    static WindowHandle front() { return getTopLevelWindows().front(); }
    // Searches every top-level window, and gives null when none of them has the item.
    static WindowHandle item(std::uint32_t id)
    {
        for (WindowHandle w : getTopLevelWindows())
            if (WindowHandle c = getDialogItem(w, id))
                return c;
        return nullptr;
    }
    // The screen point of a row's cell, below the column's header.
    static IPoint cell(std::uint32_t list, std::uint32_t header, int row)
    {
        // The list gives the row's place relative to itself, while the header is a window of its
        // own with a place on the screen. So the height comes from the row, converted to the
        // screen, and the horizontal place from the middle of the header.
        WindowHandle box = item(list);
        IRect r;
        sendMessage(box, LB_GETITEMRECT, WParam(row), LParam(&r));
        const IRect h = getWindowRect(item(header));
        const IPoint top = clientToScreen(box, {0, r.top});
        return {(h.left + h.right) / 2, top.y + (r.bottom - r.top) / 2};
    }
    // Holds vk down around the other key and lets it go again, so that later steps see no
    // modifier.
    static void withKey(int vk, int key)
    {
        injectKey(vk, true);
        dialogtest::key(key);
        injectKey(vk, false);
    }
    std::unique_ptr<LanguageModule> module;
    PortRecordList playback, capture;
    std::uint32_t settings = kSettingFullDuplex | kSettingSyncToInputs;
};

// The header ids serve only to find a column for cell(); the others are the lists and controls
// that the steps click or query.
constexpr std::uint32_t kPlaybackList = 1101, kCaptureList = 1100, kBufferHeader = 1027, kOffsetHeader = 1063,
                        kCheckHeader = 1029, kCaptureCheckHeader = 1040, kFullDuplex = 1202, kStartInputFirst = 1014,
                        kSyncInput = 1067, kCardOptions = 1071, kMoveUp = 1023;

TEST_F(SetupDialog, Dialog121LooksAsItsReference)
{
    // A different emulation and an overlong alias bring a second kind of row and a shortened name
    // into the picture.
    playback.records[1].emulation = 1;
    std::strcpy(playback.records[1].aliasName, "A name far too long for the device name column of the list");
    Bitmap shot;
    dialogtest::drive({[&] {
        WindowHandle d = front();
        // Paints what is still pending, so that the pixels read next show the finished dialog.
        updateWindow(d);
        shot = readPixels(d);
        dialogtest::key(VK_ESCAPE);
    }});
    EXPECT_EQ(run(), 0);
    ASSERT_FALSE(shot.empty());
    const std::string reference = testsupport::sourcePath("tests/fixtures/driver") + "/setup-121.png";
    // With the variable set, the comparison below reads back the picture written here, so it says
    // nothing about whether the look is right.
    if (std::getenv("TESSEL_WRITE_REFERENCES"))
        ASSERT_TRUE(writePngFile(reference, shot, false));
    Bitmap expected;
    std::string error;
    ASSERT_TRUE(readImageFile(reference, expected, &error)) << error;
    ASSERT_EQ(expected.width(), shot.width());
    ASSERT_EQ(expected.height(), shot.height());
    // Compares the three colour bytes and ignores the top one. Up to half a percent of the pixels
    // may differ.
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            differing += (shot.at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF);
    // Text may land a pixel apart between font versions; the rest is exact.
    EXPECT_LT(differing, shot.width() * shot.height() / 200);
    // Kept in the build's folder for the tests, never under a fixed name in /tmp.
    if (const char* kept = std::getenv("TESSEL_TEST_TMP"); differing && kept)
        writePngFile(std::string(kept) + "/setup-121.actual.png", shot, false);
}

TEST_F(SetupDialog, TheOnlyPlaybackDeviceStaysOnAndTwoCanLoseOne)
{
    // With a single device the click on its check mark must have no effect, and OK still returns
    // it active.
    playback.records.resize(1);
    dialogtest::drive({[] { dialogtest::clickAt(cell(kPlaybackList, kCheckHeader, 0)); },
                       [] { dialogtest::key(VK_RETURN); }});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(playback.records[0].active, 1);

    playback.records = {device("Speakers", kPortKindPlayback, true), device("Headphones", kPortKindPlayback, true)};
    // Without kSettingSyncToInputs the reference lies on the playback side. The first click may
    // switch row 1 off; the second must fail, because row 0 is then the last active device.
    settings = kSettingFullDuplex; // the playback side is the reference
    dialogtest::drive({[] { dialogtest::clickAt(cell(kPlaybackList, kCheckHeader, 1)); },
                       [] { dialogtest::clickAt(cell(kPlaybackList, kCheckHeader, 0)); },
                       [] { dialogtest::key(VK_RETURN); }});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(playback.records[1].active, 0);
    EXPECT_EQ(playback.records[0].active, 1); // the last active one and the reference
}

TEST_F(SetupDialog, ShiftAndControlReturnSpreadABufferSize)
{
    // A plain click selects a row; with these arguments it opens the cell's editor. Shift and
    // Return give the size to every device in the same list and leave capture at 2048. The Return
    // after that finds no editor open and means OK.
    dialogtest::drive({[] { dialogtest::clickAt(cell(kPlaybackList, kBufferHeader, 0), false, true); },
                       [] { dialogtest::type("1024"); }, [] { withKey(VK_SHIFT, VK_RETURN); },
                       [] { dialogtest::key(VK_RETURN); }});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(playback.records[0].bufferSize, 1024u);
    EXPECT_EQ(playback.records[1].bufferSize, 1024u);
    EXPECT_EQ(capture.records[0].bufferSize, 2048u);

    // Starts from the 1024 of the first run. Control and Return carry the size over to the other
    // list too, so all three devices must end with 4096.
    dialogtest::drive({[] { dialogtest::clickAt(cell(kPlaybackList, kBufferHeader, 1), false, true); },
                       [] { dialogtest::type("4096"); }, [] { withKey(VK_CONTROL, VK_RETURN); },
                       [] { dialogtest::key(VK_RETURN); }});
    EXPECT_EQ(run(), 1);
    for (const PortRecordList* list : {&playback, &capture})
        for (const PortRecord& r : list->records)
            EXPECT_EQ(r.bufferSize, 4096u);
}

TEST_F(SetupDialog, TheEditorsCorrectWhileTypingAndOnLeaving)
{
    std::string whileTyping;
    // Sets the lower bound for the offset typed later: two buffers of 1024 make -5000 become
    // -2048.
    playback.records[0].bufferSize = 1024;
    dialogtest::drive({[] { dialogtest::clickAt(cell(kPlaybackList, kBufferHeader, 1), false, true); },
                       [] { dialogtest::type("100"); }, [] { dialogtest::key(VK_RETURN); },
                       [] { dialogtest::clickAt(cell(kPlaybackList, kBufferHeader, 1), false, true); },
                       [] { dialogtest::type("20000"); },
                       [&] {
                           // Read during the step, because the editor is gone once the dialog
                           // closes. The 20000 is already corrected to 16384 here. Escape in an
                           // editor drops only the typed text and brings back the 512 that leaving
                           // made of 100; the dialog stays open.
                           whileTyping = getWindowText(item(1031));
                           dialogtest::key(VK_ESCAPE); // back to 512
                       },
                       [] { dialogtest::clickAt(cell(kPlaybackList, kOffsetHeader, 0), false, true); },
                       [] { dialogtest::type("-5000"); },
                       [] { dialogtest::key(VK_RETURN); }, [] { dialogtest::key(VK_RETURN); }});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(playback.records[1].bufferSize, 512u);
    EXPECT_EQ(whileTyping, "16384");
    EXPECT_EQ(playback.records[0].latency, -2048);
}

TEST_F(SetupDialog, FullDuplexAndActiveInputsEnableTheCardControls)
{
    settings = 0; // half duplex
    bool before[3] = {}, after[3] = {};
    // Starts as true, so the test fails if the step that should clear it never runs.
    bool cardWithoutInput = true;
    // Takes the array by reference with its length, so only an array of exactly three can be
    // passed.
    auto note = [](bool (&into)[3]) {
        into[0] = isEnabled(item(kStartInputFirst));
        into[1] = isEnabled(item(kSyncInput));
        into[2] = isEnabled(item(kCardOptions));
    };
    // In half duplex the start order and the sync choice are disabled, while the card options are
    // available. Switching to full duplex enables the first two; switching off the only input then
    // disables the card options.
    dialogtest::drive({[&] { note(before); }, [] { dialogtest::clickWindow(item(kFullDuplex)); },
                       [&] { note(after); },
                       [] { dialogtest::clickAt(cell(kCaptureList, kCaptureCheckHeader, 0)); },
                       [&] { cardWithoutInput = isEnabled(item(kCardOptions)); },
                       [] { dialogtest::key(VK_ESCAPE); }});
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(before[0]);
    EXPECT_FALSE(before[1]);
    EXPECT_TRUE(before[2]);
    EXPECT_TRUE(after[0]);
    EXPECT_TRUE(after[1]);
    EXPECT_FALSE(cardWithoutInput);
    EXPECT_EQ(settings, 0u); // Cancel leaves the word
}

TEST_F(SetupDialog, OkHandsBackTheOrderAndTheFlags)
{
    // The click on row 1 selects Headphones, which Move up then acts on; without a selected row
    // the button would have nothing to move.
    dialogtest::drive({[] { dialogtest::clickAt(cell(kPlaybackList, kBufferHeader, 1)); },
                       [] { dialogtest::clickWindow(item(kMoveUp)); },
                       [] { dialogtest::clickWindow(item(kStartInputFirst)); },
                       [] { dialogtest::clickWindow(item(kSyncInput)); }, [] { dialogtest::key(VK_RETURN); }});
    EXPECT_EQ(run(), 1);
    EXPECT_STREQ(playback.records[0].deviceName, "Headphones");
    // OK marks both lists to be saved whole, even capture, whose order did not change.
    EXPECT_EQ(playback.saveWhole, 1);
    EXPECT_EQ(capture.saveWhole, 1);
    // Start input first was on (0x20 clear) and is now off; the reference moved to the output side.
    EXPECT_EQ(settings, kSettingFullDuplex | kSettingOutputsFirst);
    // The reference mark goes to the device that is first after the move, and capture loses it.
    EXPECT_EQ(playback.records[0].isReference, 1);
    EXPECT_EQ(capture.records[0].isReference, 0);
}

TEST_F(SetupDialog, GermanUsersGetDialog1031AndASecondOpeningIsRefused)
{
    // Replaces the English module from SetUp before the dialog is opened.
    ASSERT_EQ(LanguageModule::create(module, chooseLanguage("de_DE.UTF-8")), 0);
    std::string caption;
    std::int32_t second = 0;
    dialogtest::drive({[&] {
        caption = getDialogItemText(front(), 1053);
        PortRecordList* lists[4] = {};
        std::uint32_t other = 0;
        // Called from a step, while the first dialog is still up. It must return its error at once
        // and leave the first one working, so that Escape can still close it.
        second = openSetupDialog(*module, "", nullptr, lists, other);
        dialogtest::key(VK_ESCAPE);
    }});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(caption, "Hilfe");
    EXPECT_EQ(second, std::int32_t(0xfe520107u));
    // Closing clears the mark that refused the second call, so the dialog can be opened again.
    EXPECT_FALSE(setupDialogOpen());
}

// Deliberately without the fixture: test mode is off and no steps are waiting, so nothing could
// press a key. The call has to return by itself, with the 0 of Cancel and the settings unchanged.
TEST(SetupDialogHeadless, AnswersCancelAtOnce)
{
    std::unique_ptr<LanguageModule> module;
    ASSERT_EQ(LanguageModule::create(module, {2048, 0}), 0);
    PortRecordList playback;
    playback.records = {device("Speakers", kPortKindPlayback, true)};
    PortRecordList* lists[4] = {nullptr, nullptr, &playback, nullptr};
    std::uint32_t settings = kSettingFullDuplex;
    // Keeps whatever the call prints out of the test's output; the text itself is not checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(openSetupDialog(*module, "", nullptr, lists, settings), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(settings, kSettingFullDuplex);
}

} // namespace
