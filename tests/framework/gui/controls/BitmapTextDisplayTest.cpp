// Bitmap text displays and the option toggle: the shortening of long texts,
// what X shows of a display (the glyphs read back cell by cell), the turned
// pictures of the rotating display against the glyph pixels turned by hand,
// and the toggle stepping its value click by click on the virtual clock.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/controls/PictureTestSupport.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/gui/controls/UBitmapTextDisplay.h"
#include "framework/gui/controls/UOptionToggle.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace bitmaptextdisplaytest {

constexpr uint32_t kBack = 0x203040, kBrush = 0x605040;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

using picturetest::makeBitmap;

class SchemeFixture : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        scheme = new UScheme;
        UScheme::setDefault(scheme);
    }
    void TearDown() override
    {
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
        scheme->release();
    }
    UScheme* scheme = nullptr;
};

// ---- Shortening ----

using BitmapTextAbbreviation = SchemeFixture;

TEST_F(BitmapTextAbbreviation, LongTextsLoseTheirMiddleCharacterByCharacter)
{
    // Cells of 10 x 10: every character, in the set or not, is 10 pixels wide.
    auto* glyphs = new UBitmap(120, 10);
    UBitmapFont* font = UBitmapFont::create(glyphs, "abcdefghijkl", 12, 0);
    UBitmapTextDisplay display(URect(0, 0, 200, 10), 0, nullptr, font, FString(), 0);
    struct Case
    {
        const char* text;
        int32_t width;
        const char* shortened;
    } cases[] = {
        {"abcdefghijkl", 120, "abcdefghijkl"}, // not wider than the rectangle
        {"abcdefghijkl", 119, "abcd...ijkl"},  // the first four, "...", the last four
        {"abcdefghijkl", 110, "abc...jkl"},    // a candidate must be narrower, not as wide
        {"abcdefghijkl", 90, "ab...kl"},
        {"abcdefghijkl", 31, "..."},
        {"abcdefghijkl", 30, "abcdefghijkl"}, // no candidate fits: left whole
        {"abcdefghi", 81, "ab...ghi"},         // odd counts keep one more at the end
        {"abcdefghi", 80, "a...hi"},
        {"abcdefg", 10, "abcdefg"}, // fewer than eight characters
        // Two-byte characters count once and are never cut apart.
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xAF", 119,
         "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4...\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xAF"},
        {"a\xC3\x84" "b\xC3\x96" "c\xE2\x82\xAC" "d\xC3\xA4" "e\xC3\xB6" "f\xC3\xBC", 110,
         "a\xC3\x84" "b...\xC3\xB6" "f\xC3\xBC"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 10,
         "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"}, // seven characters in fourteen bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        FString text(c.text);
        display.abbreviate(text, URect(5, 0, 5 + c.width, 10));
        EXPECT_STREQ(text.text(), c.shortened);
    }
    font->release();
    glyphs->release();
}

// ---- As X shows them ----

// Glyph cells of 3 x 5, each one solid colour, so that X's pixels read back as text.
constexpr const char* kGlyphSet = "0123456789dBms.\xC3\x84";
constexpr int32_t kCell = 3, kGlyphs = 16;
uint32_t glyphColor(int32_t index) { return 0x800000u | uint32_t(index * 12 + 20) << 8 | uint32_t(200 - index * 9); }

// A "pixel font": each cell shows its glyph's own pattern.
uint32_t uniqueColor(int32_t x, int32_t y) { return uint32_t(x * 13 + 7) << 16 | uint32_t(y * 11 + 5) << 8 | 0x90; }

class BitmapTextScreen : public SchemeFixture
{
protected:
    static constexpr int32_t W = 300, H = 140;

    void SetUp() override
    {
        SchemeFixture::SetUp();
        window = new UWindow(URect(40, 40, 40 + W, 40 + H), UWindow::kTitle, FString("bitmap texts"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
    }
    void TearDown() override
    {
        if (window)
            window->close();
        pump();
        SchemeFixture::TearDown();
    }
    platform::Bitmap shot()
    {
        return xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H}, [this] { pump(); });
    }
    // The text in the row of cells from (x, y): one character per cell, a cell
    // of the background for a character outside the set; trailing blanks dropped.
    static std::string readText(const platform::Bitmap& px, int32_t x, int32_t y, int32_t cells)
    {
        static const char* const characters[kGlyphs] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                         "8", "9", "d", "B", "m", "s", ".", "\xC3\x84"};
        std::string text;
        for (int32_t i = 0; i < cells; ++i) {
            const uint32_t c = px.at(x + i * kCell + 1, y + 2) & 0xFFFFFF;
            std::string read = c == kBack ? " " : "?";
            for (int32_t g = 0; g < kGlyphs; ++g)
                if (c == glyphColor(g))
                    read = characters[g];
            text += read;
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    UWindow* window = nullptr;
};

TEST_F(BitmapTextScreen, UnitsFollowAfterABlankUnlessHiddenAndLongTextsAreShortened)
{
    UBitmap* glyphs = makeBitmap(kCell * kGlyphs, 5, [](int32_t x, int32_t) { return glyphColor(x / kCell); });
    UBitmapFont* font = UBitmapFont::create(glyphs, kGlyphSet, kGlyphs, 0);
    // Left-aligned texts start at the margin of 4. The shortening measures
    // against the whole field, so the long texts are centred to stay inside.
    constexpr int32_t kLeft = UBitmapFont::kAlignLeft | UBitmapFont::kAlignTop, kCentre = UBitmapFont::kAlignTop;
    struct Case
    {
        const char* what;
        const char* text;
        const char* units;
        bool enabled;
        int32_t style, width, alignment, start;
        const char* shown;
    } cases[] = {
        {"units after a blank", "12", "dB", true, 0, 80, kLeft, 4, "12 dB"},
        {"disabled under 0x8: nothing", "12", "dB", false, UTextDisplay::kHideDisabledText, 80, kLeft, 4, ""},
        {"disabled without 0x8: text and units", "12", "ms", false, 0, 80, kLeft, 4, "12 ms"},
        {"0x8 with an enabled value", "7.5", "s", true, UTextDisplay::kHideDisabledText, 80, kLeft, 4, "7.5 s"},
        {"no units: no blank", "\xC3\x84" "0", "", true, 0, 80, kLeft, 4, "\xC3\x84" "0"},
        // Twelve characters, 36 pixels, in 35: eleven are left, 33 pixels.
        {"shortened in the middle", "\xC3\x84" "1234567890" "\xC3\x84", "", true, UTextDisplay::kAbbreviate, 35,
         kCentre, 1, "\xC3\x84" "123...890" "\xC3\x84"},
        {"too wide but not shortened without 0x80", "\xC3\x84" "1234567890" "\xC3\x84", "", true, 0, 35, kCentre, 0,
         "\xC3\x84" "1234567890" "\xC3\x84"},
    };
    std::vector<UValue*> values;
    int32_t top = 5;
    for (const Case& c : cases) {
        auto* v = new UStringValue(c.text);
        v->setEnabled(c.enabled);
        values.push_back(v);
        auto* d = new UBitmapTextDisplay(URect(10, top, 10 + c.width, top + 9), c.style, v, font, FString(), 0);
        d->setUnits(c.units);
        d->setTextAlignment(c.alignment);
        window->addView(d); // the window takes over the reference
        top += 12;
    }
    // An own brush fills the field; without one the window shows through.
    auto* filled = new UBitmapTextDisplay(URect(150, 5, 200, 14), 0, nullptr, font, FString("5"), 0);
    filled->setBrush(UBrush(rgb(kBrush)));
    window->addView(filled);
    ASSERT_TRUE(window->show());
    const platform::Bitmap px = shot();

    top = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Top-aligned; nothing before the text or past the field.
        EXPECT_EQ(readText(px, 10 + c.start, top, 14), c.shown);
        if (c.start > 0)
            EXPECT_EQ(px.at(10 + c.start - 1, top + 2) & 0xFFFFFF, kBack);
        EXPECT_EQ(px.at(10 + c.width, top + 2) & 0xFFFFFF, kBack);
        top += 12;
    }
    // Centred in the filled field: "5" at (50 - 3) / 2, two pixels down.
    EXPECT_EQ(px.at(150, 5) & 0xFFFFFF, kBrush);
    EXPECT_EQ(px.at(150 + 23, 5 + 3) & 0xFFFFFF, glyphColor(5));
    EXPECT_EQ(px.at(150 + 26, 5 + 3) & 0xFFFFFF, kBrush);
    EXPECT_EQ(px.at(150 + 23, 5 + 1) & 0xFFFFFF, kBrush);
    for (UValue* v : values)
        v->release();
    font->release();
    glyphs->release();
}

TEST_F(BitmapTextScreen, RotatedPicturesAreTheLaidOutTextTurned)
{
    // "AB" in cells of 4 x 5 is the glyph bitmap itself, each pixel its own colour.
    UBitmap* glyphs = makeBitmap(8, 5, uniqueColor);
    UBitmapFont* font = UBitmapFont::create(glyphs, "AB", 2, 0);
    struct Case
    {
        const char* what;
        int32_t style;
        URect place;
        // The laid-out pixel that shows at (x, y) of the view, in a layout w x h.
        std::function<UPoint(int32_t x, int32_t y, int32_t w, int32_t h)> from;
    } cases[] = {
        {"rotate-90 reads upwards", UBitmapRotateTextDisplay::kRotate90, URect(10, 10, 30, 110),
         [](int32_t x, int32_t y, int32_t w, int32_t) { return UPoint(w - 1 - y, x); }},
        {"rotate-270 reads downwards", UBitmapRotateTextDisplay::kRotate270, URect(40, 10, 60, 110),
         [](int32_t x, int32_t y, int32_t, int32_t h) { return UPoint(y, h - 1 - x); }},
        {"rotate-180 upside down", UBitmapRotateTextDisplay::kRotate180, URect(80, 10, 180, 30),
         [](int32_t x, int32_t y, int32_t w, int32_t h) { return UPoint(w - 1 - x, h - 1 - y); }},
        {"rotate-360 unturned", UBitmapRotateTextDisplay::kRotate360, URect(80, 40, 180, 60),
         [](int32_t x, int32_t y, int32_t, int32_t) { return UPoint(x, y); }},
        {"rotate-180 drawn with the constant alpha 255",
         UBitmapRotateTextDisplay::kRotate180 | UBitmapRotateTextDisplay::kOpaqueAlpha, URect(80, 70, 180, 90),
         [](int32_t x, int32_t y, int32_t w, int32_t h) { return UPoint(w - 1 - x, h - 1 - y); }},
    };
    std::vector<UBitmapRotateTextDisplay*> displays;
    auto* text = new UStringValue("AB");
    for (const Case& c : cases) {
        auto* d = new UBitmapRotateTextDisplay(c.place, c.style, text, font, FString(), 0);
        d->setBrush(UBrush(rgb(kBrush)));
        EXPECT_EQ(d->getPicture(), nullptr) << "made at the first attachment";
        window->addView(d);
        displays.push_back(d);
    }
    ASSERT_TRUE(window->show());
    for (size_t i = 0; i < displays.size(); ++i) {
        UDIBitmap* picture = displays[i]->getPicture();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->getWidth(), cases[i].place.getWidth());
        EXPECT_EQ(picture->getHeight(), cases[i].place.getHeight());
        EXPECT_EQ(picture->getBlendAlpha(), (cases[i].style & UBitmapRotateTextDisplay::kOpaqueAlpha) ? 255 : -1);
    }
    auto check = [&](const platform::Bitmap& px, const char* shown) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " showing " + shown);
            const bool quarter = c.place.getWidth() < c.place.getHeight();
            const int32_t w = quarter ? c.place.getHeight() : c.place.getWidth();
            const int32_t h = quarter ? c.place.getWidth() : c.place.getHeight();
            // Centred in the layout: the text 8 x 5 from ((w - 8) / 2, (h - 5) / 2).
            const int32_t x0 = (w - 8) / 2, y0 = (h - 5) / 2;
            int32_t wrong = 0;
            for (int32_t y = 0; y < c.place.getHeight(); ++y)
                for (int32_t x = 0; x < c.place.getWidth(); ++x) {
                    const UPoint l = c.from(x, y, w, h);
                    const int32_t gx = l.x - x0, gy = l.y - y0;
                    uint32_t expected = kBrush;
                    if (gx >= 0 && gx < 8 && gy >= 0 && gy < 5)
                        // "BA" swaps the two cells.
                        expected = uniqueColor(shown[0] == 'A' ? gx : (gx + 4) % 8, gy);
                    const uint32_t actual = px.at(c.place.left + x, c.place.top + y) & 0xFFFFFF;
                    if (actual != expected && wrong++ < 3)
                        ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << actual << " instead of "
                                      << expected;
                }
            EXPECT_EQ(wrong, 0);
        }
    };
    check(shot(), "AB");
    // Upwards: the first glyph column lies at the bottom of the text.
    const platform::Bitmap first = shot();
    EXPECT_EQ(first.at(10 + 7, 10 + 53) & 0xFFFFFF, uniqueColor(0, 0));
    EXPECT_EQ(first.at(10 + 7, 10 + 46) & 0xFFFFFF, uniqueColor(7, 0));

    // A change of the value renders the pictures again.
    text->setText("BA");
    valuetest::flushChanges();
    check(shot(), "BA");

    // A copy shares the picture.
    auto* copy = static_cast<UBitmapRotateTextDisplay*>(displays[0]->clone());
    EXPECT_EQ(copy->getPicture(), displays[0]->getPicture());
    EXPECT_STREQ(copy->getClassName(), "UBitmapRotateTextDisplay");
    EXPECT_TRUE(copy->isTypeOf("UBitmapTextDisplay"));
    EXPECT_TRUE(copy->isTypeOf("UTextDisplay"));
    copy->release();
    text->release();
    font->release();
    glyphs->release();
}

// ---- The plain display's own operations ----

using BitmapTextDisplayBehaviour = SchemeFixture;

TEST_F(BitmapTextDisplayBehaviour, OwnValueShowsTheNameAndTheFontIsShared)
{
    auto* glyphs = new UBitmap(120, 10);
    UBitmapFont* font = UBitmapFont::create(glyphs, "abcdefghijkl", 12, 0);
    font->setSize(20); // cells of 10 x 10 drawn 20 wide and high
    auto* d = new UBitmapTextDisplay(URect(7, 9, 300, 100), UTextDisplay::kFramed, nullptr, font, FString("abc"), 50);
    FString shown;
    d->getDisplayText(shown);
    EXPECT_STREQ(shown.text(), "abc");
    EXPECT_EQ(d->getClientRect(), URect(0, 0, 293, 91)) << "no frame, label or text width";
    EXPECT_EQ(font->getRefCount(), 2u);
    d->setUnits("ms");
    d->autoSize(6, 2);
    EXPECT_EQ(d->getSize(), URect(7, 9, 7 + 6 + 60, 9 + 2 + 20)) << "the text without units";
    EXPECT_STREQ(d->getClassName(), "UBitmapTextDisplay");
    EXPECT_TRUE(d->isTypeOf("UTextDisplay"));
    EXPECT_FALSE(d->isTypeOf("UBitmapRotateTextDisplay"));

    auto* copy = static_cast<UBitmapTextDisplay*>(d->clone());
    EXPECT_EQ(copy->getBitmapFont(), font);
    EXPECT_EQ(copy->getValue(), d->getValue());
    EXPECT_EQ(font->getRefCount(), 3u);
    copy->release();

    // A new font is announced; the same one again is not.
    valuetest::RecordingDependent watcher;
    d->addDependent(&watcher);
    UBitmapFont* other = UBitmapFont::create(glyphs, "abc", 3, 0);
    d->setBitmapFont(font);
    d->setBitmapFont(other);
    valuetest::flushChanges();
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{kChanged});
    EXPECT_EQ(font->getRefCount(), 1u);
    EXPECT_EQ(other->getRefCount(), 2u);
    d->removeDependent(&watcher);
    d->release();
    EXPECT_EQ(other->getRefCount(), 1u);
    other->release();
    font->release();
    glyphs->release();
}

// ---- The option toggle ----

// Reports each step of the value and each begin and end of an edit, with the virtual time.
class EditLog : public CmObject
{
public:
    std::vector<std::string> events;
    std::vector<uint32_t> endTimes;
    void update(CmObject* sender, int32_t) override
    {
        if (auto* v = cmCast<UValue>(sender))
            events.push_back(std::to_string(v->getValue()));
    }
};

class LoggedValue : public UIntValue
{
public:
    LoggedValue(int32_t maximum, EditLog* log) : UIntValue(0, maximum), log(log) {}
    void beginEdit() override
    {
        log->events.push_back("begin");
        UIntValue::beginEdit();
    }
    void endEdit() override
    {
        log->events.push_back("end");
        log->endTimes.push_back(platform::tickCount());
        UIntValue::endEdit();
    }
    EditLog* log;
};

class OptionToggles : public SchemeFixture
{
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        controller->addIdleHandler(&script);
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        SchemeFixture::TearDown();
    }
    // The button goes down, comes up after holdMs; answers the time of the press.
    uint32_t click(UOptionToggle* toggle, uint32_t holdMs)
    {
        platform::injectKeyState(platform::VK_LBUTTON, true);
        const uint32_t start = platform::tickCount();
        script.steps = {{start + holdMs, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }}};
        EXPECT_TRUE(toggle->onMouseDown(UPoint(2, 2))) << "a click is always taken";
        platform::injectKeyState(platform::VK_LBUTTON, false);
        script.steps.clear();
        return start;
    }
    controllertest::IdleScript script;
};

TEST_F(OptionToggles, EachClickStepsToTheNextStateAndWrapsAround)
{
    struct Case
    {
        const char* what;
        int32_t maximum, kind;
        std::vector<int32_t> steps;
    } cases[] = {
        {"a number 0..3", 3, UValue::kKindNumber, {1, 2, 3, 0, 1}},
        {"a list 0..3", 3, UValue::kKindList, {1, 2, 3, 0, 1}},
        {"a plain value 0..3 jumps to its maximum", 3, UValue::kKindPlain, {3, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* log = new EditLog;
        auto* v = new UIntValue(0, c.maximum);
        v->setKind(c.kind);
        v->setTarget(log, 3, false);
        auto* toggle = new UOptionToggle(URect(0, 0, 40, 16), 0, v, FString(), 0);
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            click(toggle, 0);
            seen.push_back(v->getValue());
        }
        EXPECT_EQ(seen, c.steps);
        EXPECT_EQ(log->events.size(), c.steps.size()) << "the target hears every step";
        toggle->release();
        v->setTarget(nullptr, 0, false);
        v->release();
        log->release();
    }

    // Without a value the toggle alternates its own on/off value.
    auto* own = new UOptionToggle(URect(0, 0, 40, 16), 0, nullptr, FString(), 0);
    ASSERT_STREQ(own->getValue()->getClassName(), "UValue");
    EXPECT_EQ(own->getValue()->getRefCount(), 1u) << "the toggle holds the only reference";
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        click(own, 0);
        seen.push_back(own->getValue()->getValue());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 1, 0}));
    EXPECT_TRUE(own->isValueEditor());
    EXPECT_STREQ(own->getClassName(), "UOptionToggle");
    EXPECT_TRUE(own->isTypeOf("UTextDisplay"));
    own->release();
}

TEST_F(OptionToggles, AValueThatReportsEditsHearsOneBeginAndEndPerClickAfterTheRelease)
{
    auto* log = new EditLog;
    auto* v = new LoggedValue(2, log);
    v->setTarget(log, 3, false);
    v->setNotifyOnEdit(true);
    v->setKind(UValue::kKindList);
    auto* toggle = new UOptionToggle(URect(0, 0, 40, 16), 0, v, FString(), 0);
    std::vector<uint32_t> presses;
    for (int i = 0; i < 3; ++i) {
        presses.push_back(click(toggle, 60));
        EXPECT_FALSE(v->isEditing());
    }
    // A value of kind list hears of the begin too; the step comes between.
    EXPECT_EQ(log->events, (std::vector<std::string>{"begin", "0", "1", "end", "begin", "1", "2", "end", "begin", "2",
                                                     "0", "end"}));
    ASSERT_EQ(log->endTimes.size(), 3u);
    for (size_t i = 0; i < presses.size(); ++i)
        EXPECT_GE(log->endTimes[i] - presses[i], 60u) << "the edit ends when the button comes up";

    // A disabled value takes the click and changes nothing.
    log->events.clear();
    v->setEnabled(false);
    click(toggle, 0);
    EXPECT_EQ(v->getValue(), 0);
    EXPECT_TRUE(log->events.empty());
    toggle->release();
    v->setTarget(nullptr, 0, false);
    v->release();
    log->release();
}

} // namespace bitmaptextdisplaytest
