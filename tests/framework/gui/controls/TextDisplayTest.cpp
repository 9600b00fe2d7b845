// Text displays: the field and label layout of each style, what they take
// (drops, wheel, clicks) and how X shows each look against a reference picture
// (TESSEL_WRITE_REFERENCES=1 writes it again; check it by eye).

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/controls/UPasswordDisplay.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/ReferencePicture.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace textdisplaytest {

// Checks text displays on three levels: the layout numbers they compute, their answers to drops,
// wheel and clicks, and the pixels a real window shows. A scheme with a separate colour for each
// part is installed as default and current before each test, so a pixel's colour tells which part
// drew it. Expected widths are measured with the scheme's own fonts instead of being written down.
// The font configuration is set during static initialisation, ahead of the tests' first
// measurement, because measured widths and the reference picture both depend on it.
const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", testsupport::sourcePath("tests/fixtures/draw/fonts.conf").c_str(), 1);
    return true;
}();

// Packed as 0xRRGGBB, the same order the screen pixels are compared in. No two are equal, which
// the exact pixel comparisons rely on.
constexpr uint32_t kBack = 0x405060, kFieldBack = 0xF0F0E0, kLedBack = 0x102010, kFieldFore = 0x800000,
                   kInactiveFore = 0x909090, kLabel = 0x000080, kLabelInactive = 0x707070, kLedLabel = 0x20E020;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

class DisplayScheme : public UScheme
{
public:
    // The metrics are loaded because the frame's border width is read from them. Most colours are
    // set by entry index, but the LED label's colour is looked up by name.
    DisplayScheme()
    {
        loadSystemMetrics();
        setEntryColor(UTextDisplay::kBrushDataField, rgb(kFieldBack));
        setEntryColor(UTextDisplay::kBrushDataFieldLed, rgb(kLedBack));
        setEntryColor(UTextDisplay::kColorDataFore, rgb(kFieldFore));
        setEntryColor(UTextDisplay::kColorDataForeInactive, rgb(kInactiveFore));
        setEntryColor(UTextDisplay::kColorLabel, rgb(kLabel));
        setEntryColor(UTextDisplay::kColorLabelInactive, rgb(kLabelInactive));
        setNamedColor("ledLabelColor", rgb(kLedLabel));
    }
};

class SchemeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scheme = new DisplayScheme;
        UScheme::setDefault(scheme);
        UScheme::setCurrent(scheme);
    }
    // Both global slots are emptied before the fixture drops its own reference, so neither is left
    // naming a scheme the fixture has let go.
    void TearDown() override
    {
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        scheme->release();
    }
    // Measures with the font the display itself uses for the label, so the expected layouts hold
    // for whatever font is configured.
    int32_t nameWidth(int32_t fontIndex, const char* name)
    {
        return UOffscreen::measureStringWidth(scheme->getFont(fontIndex), name);
    }
    int32_t border() { return scheme->getMetric(UTextDisplay::kMetricDataFieldBorder); }

    DisplayScheme* scheme = nullptr;
};

using TextDisplayLayout = SchemeFixture;

// A text width of -1 asks for the automatic layout and 0 gives none. The expected alignment is 1
// where a label stands to the right of the field, and 0 in the other rows. With a name 24 wide and
// a border of 2, the framed row that fits the name leaves 120 - 24 - 4 - 4 = 88 for the field,
// from 2 to 90.
TEST_F(TextDisplayLayout, FieldAndLabelShareTheControlByStyle)
{
    const int32_t b = border();
    const int32_t gain = nameWidth(UTextDisplay::kFontLabel, "Gain");
    const int32_t gainLed = nameWidth(UTextDisplay::kFontSmallLabel, "Gain");
    struct Case
    {
        const char* what;
        int32_t style, width, textWidth;
        const char* name;
        URect client;
        int32_t alignment;
    } cases[] = {
        {"unnamed keeps the whole control", 0, 90, -1, "", URect(0, 0, 90, 20), 0},
        {"automatic width is 100, lowered to width - 20", 0, 90, -1, "Gain", URect(0, 0, 70, 20), 1},
        {"automatic width 100 in a wide control", 0, 200, -1, "Gain", URect(0, 0, 100, 20), 1},
        {"no automatic layout keeps the width", UTextDisplay::kNoLabelLayout, 90, -1, "Gain", URect(0, 0, 90, 20), 0},
        {"framed field inset by the border", UTextDisplay::kFramed, 90, 0, "", URect(b, b, 90 - b, 20 - b), 0},
        {"LED frame takes the right and bottom pixel", UTextDisplay::kFramed | UTextDisplay::kLedLook, 90, 0, "",
         URect(0, 0, 89, 19), 0},
        {"label on the left: field at the right end", UTextDisplay::kLabelLeft, 200, 60, "Gain",
         URect(140, 0, 200, 20), 0},
        {"label as wide as the name", UTextDisplay::kLabelFitsName, 120, -1, "Gain",
         URect(0, 0, 120 - gain - 4, 20), 1},
        {"framed label as wide as the name", UTextDisplay::kLabelFitsName | UTextDisplay::kFramed, 120, -1, "Gain",
         URect(b, b, b + 120 - gain - 2 * b - 4, 20 - b), 1},
        {"LED framed label as wide as the name",
         UTextDisplay::kLabelFitsName | UTextDisplay::kFramed | UTextDisplay::kLedLook, 120, -1, "Gain",
         URect(0, 0, 120 - gainLed - 5, 19), 1},
        {"left label without width moves past the name", UTextDisplay::kLabelLeft, 120, 0, "Gain",
         URect(gain + 4, 0, 120, 20), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Placed at 10,10 while the expected rectangles start from 0, which shows that the client
        // rectangle is in the display's own coordinates.
        auto* d = new UTextDisplay(URect(10, 10, 10 + c.width, 30), c.style, nullptr, FString(c.name), c.textWidth);
        EXPECT_EQ(d->getClientRect(), c.client);
        EXPECT_EQ(d->getTextAlignment(), c.alignment);
        d->release();
    }
}

// The label's share stays fixed and the field absorbs the whole change. Both comparisons are
// against the first width of 120, so 135 gives 15 more and 110 gives 10 less.
TEST_F(TextDisplayLayout, LabelAsWideAsTheNameFollowsChangesOfWidth)
{
    auto* d = new UTextDisplay(URect(0, 0, 120, 20), UTextDisplay::kLabelFitsName, nullptr, FString("Gain"), -1);
    const int32_t field = d->getClientRect().getWidth();
    d->setSize(URect(0, 0, 135, 20), false);
    EXPECT_EQ(d->getClientRect().getWidth(), field + 15);
    d->setSize(URect(0, 0, 110, 20), false);
    EXPECT_EQ(d->getClientRect().getWidth(), field - 10);
    d->release();
}

// With the label on the right the left edge stays at 10; with a name 24 wide and a border of 2,
// the right edge becomes 10 + 50 + 24 + 4 + 4 = 92. With the label on the left the right edge
// stays at 300 and, without a frame, the left becomes 300 - 50 - 24 - 4 = 222.
TEST_F(TextDisplayLayout, AutoSizeFitsFieldAndLabelKeepingTheEdgeOfTheLabelSide)
{
    const int32_t w = nameWidth(UTextDisplay::kFontLabel, "Gain");
    auto* right = new UTextDisplay(URect(10, 0, 300, 20), UTextDisplay::kFramed, nullptr, FString("Gain"), 50);
    right->autoSize(0, 0);
    EXPECT_EQ(right->getSize(), URect(10, 0, 10 + 50 + w + 4 + 2 * border(), 20));
    auto* left = new UTextDisplay(URect(10, 0, 300, 20), UTextDisplay::kLabelLeft, nullptr, FString("Gain"), 50);
    left->autoSize(0, 0);
    EXPECT_EQ(left->getSize(), URect(300 - 50 - w - 4, 0, 300, 20));
    // The value text width cannot exceed the control.
    left->setTextWidth(5000);
    // The second display was just shrunk by autoSize, so the limit is its new width and not the
    // original 290.
    EXPECT_EQ(left->getTextWidth(), left->getSize().getWidth());
    right->release();
    left->release();
}

// Counts the invalidations of its own area.
class CountingDisplay : public UTextDisplay
{
public:
    using UTextDisplay::UTextDisplay;
    // Counts the request and passes it on unchanged, so the display behaves as it would without
    // the counter.
    bool invalidateRect(const URect& r) override
    {
        ++invalidations;
        return UTextDisplay::invalidateRect(r);
    }
    int32_t invalidations = 0;
};

// In the alignment's low digit 1 is left, 2 is right and 0 is centred; in the high digit 1 is top,
// 2 is bottom and 0 is centred. Thus 0x11 keeps its text in place when either the right or the
// bottom edge moves, while 0x21 moves it when the height changes. Shortened text is redrawn even
// when aligned left, because a new width can change where it is cut.
TEST_F(TextDisplayLayout, ResizingRedrawsOnlyWhatTheAlignmentMoves)
{
    struct Case
    {
        const char* what;
        int32_t alignment, style;
        URect newSize;
        bool redraws;
    } cases[] = {
        {"left text, wider: stays put", 0x11, 0, URect(0, 0, 120, 20), false},
        {"right text, wider: moves", 0x12, 0, URect(0, 0, 120, 20), true},
        {"centred horizontally, wider", 0x10, 0, URect(0, 0, 120, 20), true},
        {"shortened text, wider", 0x11, UTextDisplay::kAbbreviate, URect(0, 0, 120, 20), true},
        {"top text, taller: stays put", 0x11, 0, URect(0, 0, 100, 30), false},
        {"bottom text, taller: moves", 0x21, 0, URect(0, 0, 100, 30), true},
        {"centred vertically, taller", 0x01, 0, URect(0, 0, 100, 30), true},
        {"centred both ways: always", 0, 0, URect(0, 0, 100, 30), true},
        {"same size: nothing", 0, 0, URect(0, 0, 100, 20), false},
    };
    for (const Case& c : cases) {
        CountingDisplay d(URect(0, 0, 100, 20), c.style, nullptr, FString(), 0);
        d.setTextAlignment(c.alignment);
        // Construction and the alignment change may already have invalidated the display, so
        // counting starts just before the resize.
        d.invalidations = 0;
        d.setSize(c.newSize, false);
        EXPECT_EQ(d.invalidations > 0, c.redraws) << c.what;
    }
}

// Left-aligned text gets a margin of 3 and other text 1; the top bit in 0x11 makes no difference.
// Style 0x200 alone drops the left margin to 0, and adding bit 0x1 brings the usual margins back.
TEST_F(TextDisplayLayout, TextMarginDependsOnLookAndAlignment)
{
    struct Case
    {
        int32_t style, alignment, margin;
    } cases[] = {{0, 0, 1}, {0, 1, 3}, {0, 0x11, 3}, {0, 2, 1}, {0x200, 1, 0}, {0x201, 1, 3}, {0x201, 0, 1}};
    for (const Case& c : cases) {
        UTextDisplay d(URect(0, 0, 50, 20), c.style, nullptr, FString(), 0);
        d.setTextAlignment(c.alignment);
        EXPECT_EQ(d.getTextMargin(), c.margin) << c.style << " " << c.alignment;
    }
}

using TextDisplayBehaviour = SchemeFixture;

// Without a value passed in, the display makes its own string value. While that value is disabled,
// setText is refused and the stored text is kept, so "Pad 3" returns once it is enabled again. A
// clone shares the value and does not get one of its own.
TEST_F(TextDisplayBehaviour, OwnStringValueAndDisplayText)
{
    auto* d = new UTextDisplay(URect(0, 0, 80, 20), UTextDisplay::kHideDisabledText, nullptr, FString(), 0);
    ASSERT_TRUE(d->getValue()->isA("UStringValue"));
    EXPECT_EQ(d->getValue()->getRefCount(), 1u) << "the display holds the only reference";
    EXPECT_TRUE(d->setText("Pad 3"));
    FString shown;
    d->getDisplayText(shown);
    EXPECT_STREQ(shown.text(), "Pad 3");
    d->getValue()->setEnabled(false);
    d->getDisplayText(shown);
    EXPECT_TRUE(shown.isEmpty()) << "style 0x8 hides the text of a disabled value";
    EXPECT_FALSE(d->setText("other"));
    d->getValue()->setEnabled(true);
    d->getDisplayText(shown);
    EXPECT_STREQ(shown.text(), "Pad 3");
    EXPECT_STREQ(d->getClassName(), "UTextDisplay");
    EXPECT_TRUE(d->isTypeOf("UControl"));
    EXPECT_FALSE(d->isValueEditor());
    auto* copy = static_cast<UTextDisplay*>(d->clone());
    EXPECT_EQ(copy->getValue(), d->getValue());
    copy->release();
    d->release();
}

// The value is a number well inside its range, so a wheel step could move it either way. The
// display returns 0 and leaves it at 40.
TEST_F(TextDisplayBehaviour, WheelDoesNotChangeTheValue)
{
    auto* v = new UIntValue(0, 100);
    v->setKind(UValue::kKindNumber);
    v->setValue(40);
    auto* d = new UTextDisplay(URect(0, 0, 80, 20), 0, v, FString(), 0);
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", 120);
    EXPECT_EQ(d->notify(wheel), 0);
    EXPECT_EQ(v->getValue(), 40);
    d->release();
    v->release();
}

TEST_F(TextDisplayBehaviour, DropOfATextSetsTheValueOnlyWithTheStyle)
{
    for (int32_t style : {0, int32_t(UTextDisplay::kAcceptTextDrop)}) {
        auto* d = new UTextDisplay(URect(0, 0, 80, 20), style, nullptr, FString(), 0);
        auto* pack = new UDragPack;
        auto* text = new CmString("Kick 2");
        pack->add(text);
        // The pack has to hold its own reference, because the text is still read when the drop
        // happens.
        text->release();
        const bool takes = style != 0;
        EXPECT_EQ(d->onDragEnter(UPoint(), pack), takes);
        EXPECT_EQ(d->onDragOver(UPoint(), pack), takes);
        EXPECT_EQ(d->onDrop(UPoint(), pack), takes ? 2 : 0);
        FString shown;
        d->getDisplayText(shown);
        // An empty string may return a null pointer here, and EXPECT_STREQ treats null and "" as
        // different.
        EXPECT_STREQ(shown.text() ? shown.text() : "", takes ? "Kick 2" : "");
        pack->release();
        // Something other than a text is refused.
        auto* other = new UDragPack;
        // In the pass with the drop style set, this shows that the refusal depends on the object's
        // type and not only on the style.
        auto* number = new UIntValue(0, 1);
        other->add(number);
        number->release();
        EXPECT_FALSE(d->onDragEnter(UPoint(), other));
        EXPECT_EQ(d->onDrop(UPoint(), other), 0);
        other->release();
        d->release();
    }
}

// Records what a display's click tells the target.
class ClickTarget : public CmObject
{
public:
    // Answers 0 to everything but the click message, so other messages from the value leave the
    // recorded fields untouched. The control is kept as a plain pointer for comparison, without a
    // reference.
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("TD Mouse Down"))
            return 0;
        tag = int32_t(message.getIntAttribute("Tag"));
        control = message.getObjectAttribute("Control");
        return answer;
    }
    // A tag of -1 means no click has been recorded. The answer is what notify returns, which lets
    // a test choose how the target responds.
    int32_t tag = -1, answer = 1;
    CmObject* control = nullptr;
};

// The tag given along with the target, 17, comes back in the message. The target's answer decides
// the click's result: 1 makes onMouseDown true, 0 makes it false. The tag is set back to -1 before
// the disabled click, since the earlier 17 would otherwise hide whether a message was sent.
TEST_F(TextDisplayBehaviour, ClickIsReportedToTheTargetOfAnEnabledValue)
{
    auto* target = new ClickTarget;
    auto* v = new UStringValue("x");
    v->setTarget(target, 17, false);
    auto* d = new UTextDisplay(URect(0, 0, 80, 20), 0, v, FString(), 0);
    EXPECT_TRUE(d->onMouseDown(UPoint(3, 3)));
    EXPECT_EQ(target->tag, 17);
    EXPECT_EQ(target->control, d);
    target->answer = 0;
    EXPECT_FALSE(d->onMouseDown(UPoint(3, 3)));
    target->tag = -1;
    v->setEnabled(false);
    EXPECT_FALSE(d->onMouseDown(UPoint(3, 3)));
    EXPECT_EQ(target->tag, -1) << "a disabled value sends nothing";
    d->release();
    v->setTarget(nullptr, 0, false);
    v->release();
    target->release();
}

// The special colour applies while the value equals its default of 4; at 5 the field's data colour
// returns. Disabling the value replaces it with the inactive colour. A font set on the display
// brings its own colour, unless kOwnFontDataColor asks for the data colour with that font.
TEST_F(TextDisplayBehaviour, TextFontFollowsStateLookAndDefault)
{
    auto* v = new UIntDefValue(0, 10, 4);
    v->setValue(4);
    auto* d = new UTextDisplay(URect(0, 0, 80, 20), UTextDisplay::kDefaultColor, v, FString(), 0);
    EXPECT_EQ(uint32_t(d->getTextFont().getColor().getRGB()), uint32_t(UTextDisplay::getDefaultValueColor().getRGB()));
    v->setValue(5);
    EXPECT_EQ(uint32_t(d->getTextFont().getColor().getRGB()), kFieldFore);
    EXPECT_EQ(d->getTextFont().getTextMode(), 1);
    v->setEnabled(false);
    EXPECT_EQ(uint32_t(d->getTextFont().getColor().getRGB()), kInactiveFore);
    v->setEnabled(true);
    d->setStyle(UTextDisplay::kFlatLook);
    EXPECT_EQ(uint32_t(d->getTextFont().getColor().getRGB()), kLabel) << "flat text takes the label colour";
    EXPECT_EQ(d->getTextFont().getTextMode(), 0);
    UFont own = scheme->getFont(1);
    own.setColor(rgb(0x00AA00));
    d->setStyle(0);
    d->setFont(own);
    EXPECT_EQ(uint32_t(d->getTextFont().getColor().getRGB()), 0x00AA00u);
    d->setStyle(UTextDisplay::kOwnFontDataColor);
    d->setFont(own);
    EXPECT_EQ(uint32_t(d->getTextFont().getColor().getRGB()), kFieldFore);
    d->release();
    v->release();
}

// ---- As X shows them ----

class TextDisplayScreen : public SchemeFixture
{
protected:
    static constexpr int32_t W = 280, H = 170;

    // The scheme has to be installed first, since the window and its displays take their fonts and
    // colours from it.
    void SetUp() override
    {
        SchemeFixture::SetUp();
        controller = new UController(1);
        window = new UWindow(URect(40, 40, 40 + W, 40 + H), UWindow::kTitle, FString("text displays"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
    }
    // The window is closed and its remaining messages are handled while the controller still
    // exists; the scheme goes last because closing may still use it. The null check covers a SetUp
    // that stopped before the window was made.
    void TearDown() override
    {
        if (window)
            window->close();
        pump();
        delete controller;
        platform::resetWindowSystem();
        SchemeFixture::TearDown();
    }
    void pump()
    {
        platform::Message m;
        // Peeking leaves the message in the queue and processMessage takes it out, so the loop
        // ends once the queue is empty.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    platform::Bitmap shot()
    {
        return xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H}, [this] { pump(); });
    }
    // Right and bottom are exclusive and the top byte is ignored. It stops at the first wrong
    // pixel, so a failure reports one position instead of hundreds. An empty rectangle passes
    // without looking at a pixel.
    static bool filled(const platform::Bitmap& px, const URect& r, uint32_t colour)
    {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if ((px.at(x, y) & 0xFFFFFF) != colour) {
                    ADD_FAILURE() << std::hex << "at " << std::dec << x << "," << y << std::hex << ": "
                                  << (px.at(x, y) & 0xFFFFFF) << " instead of " << colour;
                    return false;
                }
        return true;
    }
    // Counts a pixel when its worst channel is within the tolerance, since smoothed glyph edges
    // blend with the background. For 0x000080 with a tolerance of 40, 0x101090 counts because it
    // is off by 16, while the window's 0x405060 does not because its red is off by 64.
    static int32_t count(const platform::Bitmap& px, const URect& r, uint32_t colour, int32_t tolerance)
    {
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                int32_t worst = 0;
                for (int32_t s = 0; s < 24; s += 8)
                    worst = std::max(worst, std::abs(int32_t(px.at(x, y) >> s & 0xFF) - int32_t(colour >> s & 0xFF)));
                n += worst <= tolerance;
            }
        return n;
    }

    testsupport::TempHome home;
    UController* controller = nullptr;
    UWindow* window = nullptr;
};

TEST_F(TextDisplayScreen, LooksMatchTheReferencePicture)
{
    const int32_t b = border();
    // Values passed in are still referenced by the test and are released at its end, unlike the
    // displays, which the window takes over.
    auto* level = new UStringValue("12");
    auto* framed = new UTextDisplay(URect(10, 10, 160, 30), UTextDisplay::kFramed, level, FString("Gain"), -1);
    framed->setUnits("dB");
    auto* led = new UTextDisplay(URect(10, 40, 160, 58), UTextDisplay::kFramed | UTextDisplay::kLedLook |
                                                             UTextDisplay::kLabelLeft,
                                 nullptr, FString("Tune"), 60);
    led->setText("-12 ct");
    auto* flat = new UTextDisplay(URect(10, 66, 110, 86), UTextDisplay::kFramed | UTextDisplay::kFlatLook, nullptr,
                                  FString(), 0);
    flat->setText("flat");
    auto* shortened = new UTextDisplay(URect(10, 94, 100, 112), UTextDisplay::kAbbreviate, nullptr, FString(), 0);
    shortened->setText("a rather long sample name.wav");
    auto* off = new UStringValue("99");
    off->setEnabled(false);
    auto* hidden = new UTextDisplay(URect(10, 120, 160, 140), UTextDisplay::kFramed | UTextDisplay::kHideDisabledText,
                                    off, FString("Off"), -1);
    hidden->setUnits("ms");
    auto* invisible = new UTextDisplay(URect(180, 10, 270, 40), UTextDisplay::kInvisible, nullptr, FString("None"), 0);
    invisible->setText("never");
    for (UTextDisplay* d : {framed, led, flat, shortened, hidden, invisible})
        window->addView(d); // the window takes over the reference
    ASSERT_TRUE(window->show());
    const platform::Bitmap px = shot();

    controlstest::expectReferencePicture(px, "textdisplays.png", kBack);

    // The rules that hold exactly, whatever the fonts.
    EXPECT_TRUE(filled(px, URect(180, 10, 270, 40), kBack)) << "style 0x2000 draws nothing";
    // Framed field: filled inside the border; the value text and the units in the data colour.
    const URect field(10 + b, 10 + b, 10 + b + framed->getTextWidth(), 30 - b);
    // These three columns are the margin of left-aligned text, so no glyph may touch them.
    EXPECT_TRUE(filled(px, URect(field.left, field.top, field.left + 3, field.bottom), kFieldBack));
    // The count only shows that text was drawn; the exact number would depend on the font.
    EXPECT_GT(count(px, field, kFieldFore, 40), 10);
    EXPECT_GT(count(px, URect(field.right + b, 10, 160, 30), kLabel, 40), 5) << "label right of the field";
    // LED: the frame's lines in the text colour: the field fills over the top and
    // left ones, the right and bottom ones lie just outside it. The label is on
    // the left in "ledLabelColor".
    EXPECT_TRUE(filled(px, URect(159, 40, 160, 58), kFieldFore));
    EXPECT_TRUE(filled(px, URect(99, 57, 160, 58), kFieldFore));
    // The field is 60 wide and ends where the right line begins, so it starts at 159 - 60 = 99.
    // These are its first two columns.
    EXPECT_TRUE(filled(px, URect(99, 40, 101, 57), kLedBack));
    EXPECT_GT(count(px, URect(10, 40, 99, 58), kLedLabel, 40), 5);
    // Flat: no fill, the window shows through next to the text.
    EXPECT_TRUE(filled(px, URect(10 + b, 66 + b, 10 + b + 1, 86 - b), kBack));
    // Disabled under style 0x8: an empty field, the label in "labelcolorinactive".
    const int32_t hiddenRight = 10 + b + hidden->getTextWidth();
    EXPECT_TRUE(filled(px, URect(10 + b, 120 + b, hiddenRight, 140 - b), kFieldBack));
    // The window's background differs from this label colour by 48 in red, so a tolerance of 40
    // leaves it out of the count.
    EXPECT_GT(count(px, URect(hiddenRight + b, 120, 160, 140), kLabelInactive, 40), 5);
    level->release();
    off->release();
}

TEST_F(TextDisplayScreen, LongTextIsShortenedWithDotsInsideTheField)
{
    auto* d = new UTextDisplay(URect(10, 10, 100, 30), UTextDisplay::kAbbreviate, nullptr, FString(), 0);
    d->setText("a rather long sample name.wav");
    auto* full = new UTextDisplay(URect(10, 40, 270, 60), 0, nullptr, FString(), 0);
    full->setText("a rather long sample name.wav");
    window->addView(d);
    window->addView(full);
    ASSERT_TRUE(window->show());
    const platform::Bitmap px = shot();
    // The shortened text ends before the field's right edge; the whole one would not fit.
    int32_t lastInk = -1, lastFullInk = -1;
    // Each column is 20 pixels high, so fewer than 20 background pixels means that some glyph
    // touches it. The last such column is where the text ends.
    for (int32_t x = 10; x < 100; ++x)
        if (count(px, URect(x, 10, x + 1, 30), kFieldBack, 8) < 20)
            lastInk = x;
    for (int32_t x = 10; x < 270; ++x)
        if (count(px, URect(x, 40, x + 1, 60), kFieldBack, 8) < 20)
            lastFullInk = x;
    // Both texts start at the same x, so this proves the whole text would overrun the short field.
    // Without it, the checks below could pass with nothing shortened.
    ASSERT_GT(lastFullInk, 100) << "the text is wider than the short field";
    EXPECT_GT(lastInk, 20);
    // Column 99 is the last one inside the field and has to stay free of ink.
    EXPECT_LT(lastInk, 99);
}

TEST_F(TextDisplayScreen, PasswordShowsOneStarPerCharacterWhileItsValueKeepsTheText)
{
    // Eight characters in twelve bytes.
    const char* password = "p\xC3\xA4ssw\xC3\xB6r\xE2\x82\xAC";
    // Not focusable, so that showing the window does not open its edit field.
    auto* masked = new UPasswordDisplay(URect(10, 10, 150, 30), UTextDisplay::kFramed | UTextDisplay::kNotFocusable,
                                        password, FString(), 0);
    // Plain displays with literal stars serve as the expected pictures, so the test needs no
    // knowledge of how a star looks in the font.
    auto* eight = new UTextDisplay(URect(10, 40, 150, 60), UTextDisplay::kFramed, nullptr, FString(), 0);
    eight->setText("********");
    auto* twelve = new UTextDisplay(URect(10, 70, 150, 90), UTextDisplay::kFramed, nullptr, FString(), 0);
    twelve->setText("************");
    window->addView(masked);
    window->addView(eight);
    window->addView(twelve);
    ASSERT_TRUE(window->show());
    const platform::Bitmap px = shot();
    // Compares all 20 rows, frame included, with the display whose top is given. It needs the
    // displays to share their left edge, width and style, so that the stars are the one thing that
    // can differ.
    auto sameField = [&](int32_t otherTop) {
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 10; x < 150; ++x)
                if ((px.at(x, 10 + y) & 0xFFFFFF) != (px.at(x, otherTop + y) & 0xFFFFFF))
                    return false;
        return true;
    };
    EXPECT_TRUE(sameField(40)) << "one star for each character";
    EXPECT_FALSE(sameField(70)) << "not one for each byte";
    const URect inside(10 + border(), 10 + border(), 150 - border(), 30 - border());
    // The area less its background pixels is the ink. This rules out a match in which neither
    // field drew any text.
    EXPECT_GT(inside.getWidth() * inside.getHeight() - count(px, inside, kFieldBack, 0), 16) << "the stars are drawn";

    FString text;
    // Both the display text and the value still return the real password, so code reading either
    // one gets the plain text and not the stars.
    masked->getDisplayText(text);
    EXPECT_STREQ(text.text(), password) << "only what is drawn is masked";
    masked->getValue()->toString(text);
    EXPECT_STREQ(text.text(), password);
    EXPECT_TRUE(masked->getCell().getFlags() & UTextEditCell::kMasked);
    EXPECT_TRUE(masked->isTypeOf("UTextEdit"));
    EXPECT_STREQ(masked->getClassName(), "UPasswordDisplay");
}

} // namespace textdisplaytest
