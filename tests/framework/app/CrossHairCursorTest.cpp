// The cross-hair cursor as X shows it (mask widths, solid and dotted lines,
// the vertical line alone), the bands a move invalidates, the holder view
// under the pointer, and its preference: the settings clamped where they are
// read, attribute sets and the "UCrossHairCursor" group, the edit values and
// the command that turns the cursor on and off.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/CrossHairCursorPreference.h"
#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/UCrossHairCursor.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace crosshaircursortest {

// Three clearly different colours, so a wrong pixel tells whether backdrop, mask or line was
// painted there.
constexpr uint32_t kBackdrop = 0x808080, kMask = 0x40E0A0, kLine = 0x800020;
constexpr int32_t kWidth = 60, kHeight = 40;

// The settings as a test leaves them: the process keeps one set.
struct Settings
{
    bool enabled;
    int32_t maskWidth, maskColor, lineColor, lineStyle;

    // Reads the process-wide settings through their getters. Taken before a test changes anything,
    // the result can be installed again afterwards.
    static Settings now()
    {
        return {isCrossHairCursorEnabled(), getCrossHairMaskWidth(), getCrossHairMaskColor(),
                getCrossHairLineColor(), getCrossHairLineStyle()};
    }
    // Goes through the public setters, one for each field, so a setting added to the struct must
    // be added here and in now() as well.
    void install() const
    {
        setCrossHairCursorEnabled(enabled);
        setCrossHairMaskWidth(maskWidth);
        setCrossHairMaskColor(maskColor);
        setCrossHairLineColor(lineColor);
        setCrossHairLineStyle(lineStyle);
    }
};

// In field order: off, mask width 2, white mask, black line, line style 2. Tests start from these
// values so that results do not depend on what ran before.
constexpr Settings kInitial{false, 2, 0xFFFFFF, 0, 2};

// A grey area under the cursor, so every pixel of the picture is known.
class Backdrop : public UView
{
public:
    explicit Backdrop(const URect& r) : UView(r, FString()) {}
    // Fills the whole view and ignores the update rectangle, so pixels left over from an old
    // cursor position are covered when a band is redrawn.
    bool draw(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(int32_t(kBackdrop))));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
};

// Notes the bands the cursor invalidates and how often it is painted.
class RecordingView : public UCrossHairView
{
public:
    explicit RecordingView(const URect& r) : UCrossHairView(r)
    {
        // The backdrop is a child of the same size at the view's own origin, so the cursor must
        // show over a subview and not just over its holder.
        addView(new Backdrop(URect(0, 0, r.getWidth(), r.getHeight())));
    }
    // Notes the rectangle and then passes it on, so the real invalidation and drawing still
    // happen.
    bool invalidateRect(const URect& r) override
    {
        invalidated.push_back(r);
        return UCrossHairView::invalidateRect(r);
    }
    // Counts draw calls, not pixels: a move that redraws two bands separately adds 2.
    bool draw(const URect& update) override
    {
        ++paints;
        return UCrossHairView::draw(update);
    }
    std::vector<URect> invalidated;
    int32_t paints = 0;
};

// The picture the drawing rules give for a cursor at (x, y) over the whole view.
platform::Bitmap expectedPicture(int32_t x, int32_t y, int32_t c, bool dotted, bool verticalOnly)
{
    platform::Bitmap picture(kWidth, kHeight);
    for (int32_t row = 0; row < kHeight; ++row)
        for (int32_t column = 0; column < kWidth; ++column) {
            // Later assignments win: backdrop, then mask, then lines. The order matters because
            // the masks of both lines cross the other line, which must stay visible.
            uint32_t pixel = kBackdrop;
            // The bounds are exclusive, so a mask of width c covers 2c - 1 pixels centred on the
            // line: for c = 2 and x = 24 these are columns 23 to 25. With c = 1 the mask lies
            // under the line itself and shows only between the dots of a dotted one.
            const bool onHorizontal = !verticalOnly && row == y;
            if (column > x - c && column < x + c)
                pixel = kMask;
            // The horizontal mask starts at column 1, while the line itself starts at column 0.
            if (!verticalOnly && column >= 1 && row > y - c && row < y + c)
                pixel = kMask;
            // Dots fall on even pixels: the lines start at the view's edges.
            if (column == x && (!dotted || row % 2 == 0))
                pixel = kLine;
            // Checked apart from the vertical line, so either one can colour the crossing. At (24,
            // 17) dotted, row 17 is odd and gives no vertical dot, but column 24 is even and gives
            // a horizontal one.
            if (onHorizontal && (!dotted || column % 2 == 0))
                pixel = kLine;
            picture.at(column, row) = pixel;
        }
    return picture;
}

// Returns the first pixel that differs, row by row, or an empty string when the pictures match.
// Comparing with "" thus puts the position and both colours into the failure message. The top byte
// of the shown pixel is masked off, as the expected colours have none.
std::string firstDifference(const platform::Bitmap& shown, const platform::Bitmap& expected)
{
    for (int32_t row = 0; row < expected.height(); ++row)
        for (int32_t column = 0; column < expected.width(); ++column)
            if ((shown.at(column, row) & 0xFFFFFF) != expected.at(column, row)) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d shown %06x expected %06x", column, row,
                              shown.at(column, row) & 0xFFFFFF, expected.at(column, row));
                return text;
            }
    return "";
}

// Shows a real window with a RecordingView in it, and gives the tests its cursor and a picture of
// what is on screen.
class CrossHairCursors : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // Saved before the test settings go in; the other order would restore the test's own
        // values at the end.
        saved = Settings::now();
        // Width 2 with solid lines is the base that the move and pointer tests expect in their
        // bands and pictures.
        Settings{false, 2, int32_t(kMask), int32_t(kLine), 0}.install();
        window = new UWindow(URect(40, 40, 160, 120), 0, FString("cross hair"));
        // At an even offset, so the dots' pixels are even in the window too.
        view = new RecordingView(URect(10, 10, 10 + kWidth, 10 + kHeight));
        window->addView(view);
        window->show();
        // Lets the window appear and paint before a test counts paints or takes a picture.
        pump();
    }
    void TearDown() override
    {
        // The window closes and its events are handled before the settings are put back.
        window->close();
        pump();
        saved.install();
        PlainSchemeFixture::TearDown();
    }
    // Fetched anew on each call, because a test may give the host another cursor.
    UCrossHairCursor* cursor() { return view->getCrossHairHost().getCrossHairCursor(); }
    platform::Bitmap shown()
    {
        // The rectangle is the view's place inside the window, so the picture's (0, 0) is the
        // view's origin and matches expectedPicture().
        return xscreenshot::shown(window->getHandle(), {10, 10, 10 + kWidth, 10 + kHeight}, [this] { pump(); });
    }
    Settings saved{};
    UWindow* window = nullptr;
    RecordingView* view = nullptr;
};

TEST_F(CrossHairCursors, MaskWidthsAndLineStylesAsXShowsThem)
{
    struct Case
    {
        int32_t maskWidth, lineStyle;
        bool verticalOnly;
    };
    // Styles 1 and 2 are both expected to look dotted; 0 is solid. The last two cases draw the
    // vertical line alone.
    const Case cases[] = {{1, 0, false}, {2, 0, false}, {3, 0, false}, {1, 1, false}, {3, 1, false},
                          {2, 2, false}, {2, 0, true},  {3, 2, true}};
    for (const Case& c : cases) {
        setCrossHairMaskWidth(c.maskWidth);
        setCrossHairLineStyle(c.lineStyle);
        // A new cursor for each case, since vertical-only is fixed when it is constructed. It
        // takes over the settings made above through readSettings().
        auto* fresh = new UCrossHairCursor(view, c.verticalOnly);
        fresh->readSettings();
        view->getCrossHairHost().setCrossHairCursor(fresh);
        // Repaints the whole view before the new cursor is shown, so nothing of the previous case
        // is left in the picture.
        view->invalidate();
        pump();
        fresh->moveTo(UPoint(24, 17));
        fresh->show();
        const platform::Bitmap expected = expectedPicture(24, 17, c.maskWidth, c.lineStyle != 0, c.verticalOnly);
        EXPECT_EQ(firstDifference(shown(), expected), "")
            << "mask width " << c.maskWidth << ", line style " << c.lineStyle
            << (c.verticalOnly ? ", vertical only" : "");
        CrossHairLineRects rects;
        fresh->getLineRects(rects);
        // The band runs from x - c to x + 2c, three mask widths, over the full height. For c = 2
        // at x = 24 that is 22 to 28, wider than the three mask pixels at 23 to 25.
        EXPECT_EQ(rects.vertical, URect(24 - c.maskWidth, 0, 24 + 2 * c.maskWidth, kHeight));
        if (c.verticalOnly)
            EXPECT_EQ(rects.horizontal, URect(0, 0, 0, 0));
    }
}

TEST_F(CrossHairCursors, AMoveInvalidatesTheBandsOfTheLinesThatMove)
{
    UCrossHairCursor* c = cursor();
    c->moveTo(UPoint(20, 15));
    c->show();
    pump();
    // The same band rule with the fixture's mask width 2: x = 20 gives 18 to 24. Changing that
    // width in SetUp() means changing these too.
    auto vertical = [](int32_t x) { return URect(x - 2, 0, x + 4, kHeight); };
    auto horizontal = [](int32_t y) { return URect(0, y - 2, kWidth, y + 4); };
    struct Case
    {
        const char* name;
        UPoint to;
        std::vector<URect> bands; // old bands without the cursor, then the new ones
    };
    // The cases form a chain, each starting where the one before ended, so their order matters. A
    // horizontal move leaves y alone and so touches only the vertical line's old and new bands; a
    // diagonal one needs four bands, both old ones first.
    const Case cases[] = {
        {"horizontal", UPoint(33, 15), {vertical(20), vertical(33)}},
        {"vertical", UPoint(33, 26), {horizontal(15), horizontal(26)}},
        {"diagonal", UPoint(41, 9), {horizontal(26), vertical(33), horizontal(9), vertical(41)}},
        {"nowhere", UPoint(41, 9), {}},
    };
    for (const Case& move : cases) {
        // Cleared for each move, so the list holds the bands of this move alone.
        view->invalidated.clear();
        const int32_t paintsBefore = view->paints;
        c->moveTo(move.to);
        EXPECT_EQ(view->invalidated, move.bands) << move.name;
        // Each band is drawn at once, without waiting for the queue.
        EXPECT_EQ(view->paints - paintsBefore, int32_t(move.bands.size())) << move.name;
        // The whole picture is compared, so a line left behind at the old position fails as surely
        // as a missing new one.
        EXPECT_EQ(firstDifference(shown(), expectedPicture(move.to.x, move.to.y, 2, false, false)), "") << move.name;
    }

    // Hiding never draws at once; showing does.
    view->invalidated.clear();
    int32_t paintsBefore = view->paints;
    c->hide();
    EXPECT_EQ(view->paints, paintsBefore);
    // The cursor still stands at (41, 9), where the last case left it, so these are its two bands.
    EXPECT_EQ(view->invalidated, (std::vector<URect>{horizontal(9), vertical(41)}));
    // Hiding only invalidates, so the queue has to run before the lines are gone from the screen.
    pump();
    platform::Bitmap empty(kWidth, kHeight);
    for (int32_t row = 0; row < kHeight; ++row)
        for (int32_t column = 0; column < kWidth; ++column)
            empty.at(column, row) = kBackdrop;
    EXPECT_EQ(firstDifference(shown(), empty), "");
    // A hidden cursor moves without drawing.
    view->invalidated.clear();
    c->moveTo(UPoint(12, 30));
    EXPECT_TRUE(view->invalidated.empty());
    paintsBefore = view->paints;
    c->show();
    // Two bands, one for each line, are painted within the call, so the picture is right without a
    // pump.
    EXPECT_EQ(view->paints - paintsBefore, 2);
    EXPECT_EQ(firstDifference(shown(), expectedPicture(12, 30, 2, false, false)), "");
}

TEST_F(CrossHairCursors, TheHolderViewFollowsThePointer)
{
    UPoint origin;
    // Mouse events are injected in screen coordinates, so the view's place on the screen is added
    // to each point.
    view->getScreenPosition(origin);
    // The controller looks for the view under the pointer when it is idle.
    auto moveTo = [&](int32_t x, int32_t y) {
        platform::injectMouseMove({origin.x + x, origin.y + y});
        pump();
        // The move alone isn't enough: the view under the pointer is looked up in the idle call,
        // so it must follow the pump.
        controller->onIdle(false);
    };
    moveTo(30, 20);
    ASSERT_TRUE(cursor()->isVisible());
    EXPECT_EQ(cursor()->getPosition(), UPoint(30, 20));
    moveTo(18, 25);
    EXPECT_EQ(cursor()->getPosition(), UPoint(18, 25));
    EXPECT_EQ(firstDifference(shown(), expectedPicture(18, 25, 2, false, false)), "");
    // At x = 80 the pointer is past the view's 60 pixels but still inside the window, which is 120
    // wide. Leaving the view must hide the cursor even though the pointer hasn't left the window.
    moveTo(kWidth + 20, 25);
    EXPECT_FALSE(cursor()->isVisible());
}

// ---- Settings and the preference ----

class CrossHairSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = Settings::now();
        kInitial.install();
    }
    void TearDown() override
    {
        // The group goes away after each test, so values saved by one cannot be loaded by the
        // next.
        getDefaultPool()->removeDefaults(CrossHairCursorPreference::kDefaultsGroup);
        saved.install();
    }
    Settings saved{};
};

TEST_F(CrossHairSettings, ValuesFromAttributesAndTheRegistryAreClampedBeforeABandIsSized)
{
    struct Case
    {
        int64_t maskWidth, lineStyle;
        int32_t expectedWidth, expectedStyle;
    };
    // Widths end up within 1 to 3 and styles within 0 to 2. The outermost values still fit 32
    // bits, so the casts for the registry keep them unchanged.
    const Case cases[] = {{1, 0, 1, 0}, {3, 2, 3, 2}, {0, -1, 1, 0}, {4, 3, 3, 2},
                          {1000000, 99, 3, 2}, {-2147483647, 2147483647, 1, 2}};
    CrossHairCursorPreference preference;
    UView view(URect(0, 0, 200, 100), FString());
    for (const Case& c : cases) {
        FAttributes attributes;
        attributes.setInt("MaskWidth", c.maskWidth);
        attributes.setInt("LineStyle", c.lineStyle);
        kInitial.install();
        EXPECT_TRUE(preference.restoreAttributes(attributes));
        EXPECT_EQ(getCrossHairMaskWidth(), c.expectedWidth) << c.maskWidth;
        EXPECT_EQ(getCrossHairLineStyle(), c.expectedStyle) << c.lineStyle;

        // Reset between the two ways in, or a result left by the attributes could pass for one
        // loaded from the registry.
        kInitial.install();
        FDefaults* group = getDefaults(CrossHairCursorPreference::kDefaultsGroup);
        ASSERT_NE(group, nullptr);
        group->setInt("Mask Width", int32_t(c.maskWidth));
        group->setInt("Line Style", int32_t(c.lineStyle));
        preference.loadDefaults();
        EXPECT_EQ(getCrossHairMaskWidth(), c.expectedWidth) << c.maskWidth;
        EXPECT_EQ(getCrossHairLineStyle(), c.expectedStyle) << c.lineStyle;

        // This cursor is not handed to the view's host and no window is shown; only its rectangles
        // are wanted.
        UCrossHairCursor cursor(&view, false);
        cursor.readSettings();
        cursor.moveTo(UPoint(100, 50));
        CrossHairLineRects rects;
        cursor.getLineRects(rects);
        // Shows why the clamp matters: each band is three mask widths across, so 3 gives 9 pixels,
        // while an unclamped 1000000 would ask for a band of 3000000.
        EXPECT_EQ(rects.vertical.getWidth(), 3 * c.expectedWidth) << c.maskWidth;
        EXPECT_EQ(rects.horizontal.getHeight(), 3 * c.expectedWidth) << c.maskWidth;
    }
}

TEST_F(CrossHairSettings, AttributesAndTheRegistryGroupRoundTrip)
{
    CrossHairCursorPreference preference;
    // Each field differs from kInitial, so one that is not stored or not restored shows up.
    const Settings chosen{true, 3, 0x102030, 0x405060, 1};
    chosen.install();
    FAttributes attributes;
    // No control has been created, so there are no edit values and the attributes are taken from
    // the settings.
    ASSERT_TRUE(preference.storeAttributes(attributes));
    EXPECT_EQ(attributes.getInt64Value("Enabled"), 1);
    EXPECT_EQ(attributes.getInt64Value("MaskWidth"), 3);
    EXPECT_EQ(attributes.getInt64Value("LineStyle"), 1);
    EXPECT_EQ(attributes.getInt64Value("UserMaskColor"), 0x102030);
    EXPECT_EQ(attributes.getInt64Value("UserLineColor"), 0x405060);
    FString name;
    ASSERT_TRUE(preference.getStorageName(name));
    EXPECT_STREQ(name.text(), "Cross Hair Cursor");

    // Overwrites the settings, so the values read back below can only come from the attributes.
    kInitial.install();
    ASSERT_TRUE(preference.restoreAttributes(attributes));
    const Settings back = Settings::now();
    EXPECT_EQ(back.enabled, true);
    EXPECT_EQ(back.maskWidth, 3);
    EXPECT_EQ(back.maskColor, 0x102030);
    EXPECT_EQ(back.lineColor, 0x405060);
    EXPECT_EQ(back.lineStyle, 1);
    // An empty set changes nothing.
    FAttributes empty;
    // Restoring from an empty set still counts as success; missing attributes are no error.
    ASSERT_TRUE(preference.restoreAttributes(empty));
    EXPECT_EQ(getCrossHairMaskColor(), 0x102030);

    preference.saveDefaults();
    FDefaults* group = getDefaults(CrossHairCursorPreference::kDefaultsGroup, 0, false);
    ASSERT_NE(group, nullptr);
    // The registry group has its own names: "Show Cursor" stands for what the attributes call
    // "Enabled", and "Mask Width" is written with a space. Renaming either set would orphan stored
    // values.
    EXPECT_EQ(group->getInt("Show Cursor"), 1);
    EXPECT_EQ(group->getInt("Mask Width"), 3);
    EXPECT_EQ(group->getInt("Mask Color"), 0x102030);
    EXPECT_EQ(group->getInt("Line Color"), 0x405060);
    EXPECT_EQ(group->getInt("Line Style"), 1);
    // A group without "Mask Color" keeps the colour there is.
    group->removeValue("Mask Color");
    group->setInt("Show Cursor", 0);
    // A colour that is neither the saved one nor the initial one, so it can be told that the
    // missing entry left the setting alone.
    setCrossHairMaskColor(0x778899);
    preference.loadDefaults();
    EXPECT_FALSE(isCrossHairCursorEnabled());
    EXPECT_EQ(getCrossHairMaskColor(), 0x778899);
    EXPECT_EQ(getCrossHairLineColor(), 0x405060);
}

// Counts what a value reports to its target.
class ValueTarget : public CmObject
{
public:
    // Reports with another code are ignored, so heard is the number of changes only.
    void update(CmObject*, int32_t code) override
    {
        if (code == kChanged)
            ++heard;
    }
    int heard = 0;
};

class CrossHairPreferenceView : public testskin::WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        // The base fixture is set up first and torn down last, with the settings saved and
        // restored inside.
        saved = Settings::now();
        kInitial.install();
    }
    void TearDown() override
    {
        saved.install();
        WizardFixture::TearDown();
    }
    Settings saved{};
};

TEST_F(CrossHairPreferenceView, TheTemplateShowsTheSettingsAndResetTouchesOnlyTheEditValues)
{
    // The edit values don't exist until createControl() builds the page, so their getters return
    // null before that.
    auto* preference = new CrossHairCursorPreference;
    EXPECT_EQ(preference->getMaskWidthValue(), nullptr);
    UView* page = preference->createControl(URect(12, 34, 400, 60));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getSize().left, 12);
    EXPECT_EQ(page->getSize().top, 34);
    // Every control of the template is bound to its value.
    std::vector<UValue*> bound;
    // Subviews that are no controls, or have no value, are passed over. The rest must come in the
    // order of the list below, so moving a control in the template breaks the comparison.
    for (UView* sub : page->getSubViews())
        if (auto* control = cmCast<UControl>(sub); control && control->getValue())
            bound.push_back(control->getValue());
    const std::vector<UValue*> values = {preference->getEnabledValue(), preference->getMaskWidthValue(),
                                         preference->getMaskColorValue(), preference->getLineColorValue(),
                                         preference->getLineStyleValue()};
    EXPECT_EQ(bound, values);
    for (UValue* value : values)
        ASSERT_NE(value, nullptr);

    // The mask width 2 shows as the band's 3 pixels; a typed width is read back.
    FString text;
    preference->getMaskWidthValue()->toString(text);
    EXPECT_STREQ(text.text(), "3");
    // A mask width w is shown as 2w - 1 pixels: 1, 3 or 5. An even entry goes to the wider
    // neighbour, so 4 gives 2 and shows as 3, and entries beyond the range end at 1 or 3.
    const std::pair<const char*, int32_t> typed[] = {{"5", 3}, {"4", 2}, {"1", 1}, {"9", 3}, {"0", 1}, {"3", 2}};
    for (const auto& [input, width] : typed) {
        preference->getMaskWidthValue()->setText(input);
        EXPECT_EQ(preference->getMaskWidthValue()->getValue(), width) << input;
    }
    // The initial line style 2 is dotted; the control offers 0 and 1.
    EXPECT_EQ(preference->getLineStyleValue()->getValue(), 1);
    EXPECT_EQ(preference->getMaskColorValue()->getColorRGB(), 0xFFFFFFu);

    // Reset changes the edit values alone. The mask colour setting stays white until apply()
    // writes the green one.
    preference->resetToDefault();
    EXPECT_EQ(preference->getEnabledValue()->getValue(), 0);
    EXPECT_EQ(preference->getMaskWidthValue()->getValue(), 2);
    EXPECT_EQ(preference->getMaskColorValue()->getColorRGB(), 0xAAFFAAu);
    EXPECT_EQ(preference->getLineColorValue()->getColorRGB(), 0u);
    EXPECT_EQ(getCrossHairMaskColor(), 0xFFFFFF);
    preference->apply();
    EXPECT_EQ(getCrossHairMaskColor(), 0xAAFFAA);
    // The setting was 2 before; applying writes the control's 1, so the style changes although
    // both are dotted.
    EXPECT_EQ(getCrossHairLineStyle(), 1);
    // Attributes come from the edit values while they exist.
    preference->getMaskWidthValue()->setValue(3);
    FAttributes attributes;
    preference->storeAttributes(attributes);
    EXPECT_EQ(attributes.getInt64Value("MaskWidth"), 3);
    EXPECT_EQ(getCrossHairMaskWidth(), 2);
    // The page and the preference are released separately; the test holds a reference to each.
    page->release();
    preference->release();
}

TEST_F(CrossHairPreferenceView, TheCommandTogglesTheCursorTwiceBackToWhereItWas)
{
    auto* manager = new GPreferenceManager;
    // Must come before the install call, so that the preference ends up in this manager, where the
    // test looks it up again.
    GPreferenceManager::setApplicationManager(manager);
    const char* folder[] = {"Editing", nullptr};
    ASSERT_TRUE(installCrossHairCursorPreference(folder));
    GCommandManager& commands = *GCommandManager::getGlobal();
    GCommand* command = commands.findCommand("Preferences", "Tools - Use Cross Hair Cursor");
    ASSERT_NE(command, nullptr);
    const char* entry[] = {"Editing", "Cross Hair Cursor", nullptr};
    auto* preference = static_cast<CrossHairCursorPreference*>(manager->findPreference(entry));
    ASSERT_NE(preference, nullptr);
    ASSERT_TRUE(commands.hasHandlerDeep(preference));
    // Counted with the preference already among the handlers, for the comparison at the end.
    const int32_t handlers = commands.getHandlerCount();
    ValueTarget target;
    UValue* enabled = preference->getParameter("enabled");
    ASSERT_NE(enabled, nullptr);

    GAction action("Preferences", "Tools - Use Cross Hair Cursor");
    // Asking must not act: the cursor is still off afterwards.
    EXPECT_TRUE(commands.sendCanInterpret(&action));
    EXPECT_FALSE(isCrossHairCursorEnabled());
    GAction other("Preferences", "Tools - Something Else");
    FMessage ask("CanInterpret");
    ask.setObjectAttribute("Action", &other, false);
    // 0 leaves an action of the same category but another name to other handlers.
    EXPECT_EQ(preference->notify(ask), 0);

    enabled->setTarget(&target, 0, false);
    // The fire goes through the command manager to the preference, which flips the setting. The
    // edit value follows and reports once, so controls bound to it stay in step.
    command->fire(0);
    EXPECT_TRUE(isCrossHairCursorEnabled());
    EXPECT_EQ(enabled->getValue(), 1);
    EXPECT_EQ(target.heard, 1);
    command->fire(0);
    EXPECT_FALSE(isCrossHairCursorEnabled());
    EXPECT_EQ(enabled->getValue(), 0);
    EXPECT_EQ(target.heard, 2);
    // The target is detached before the manager and its preference are released.
    enabled->setTarget(nullptr, 0, false);

    // Unset first, so the application no longer refers to the manager when it is released. That
    // release has to end the preference too, or the handler count below would not fall.
    GPreferenceManager::setApplicationManager(nullptr);
    manager->release();
    EXPECT_EQ(commands.getHandlerCount(), handlers - 1) << "the preference leaves the handlers with the manager";
    // The command is not removed with its preference. The global command manager outlives the
    // test, so it is taken out by hand.
    commands.removeCommand("Preferences", "Tools - Use Cross Hair Cursor");
}

} // namespace crosshaircursortest
