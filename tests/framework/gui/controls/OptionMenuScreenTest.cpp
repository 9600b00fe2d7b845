// Option menus as X shows them: the box with its drop arrow in the plain, LED
// and bordered looks against a reference picture, the arrow's rows where the
// drawing rules put them, pressed while the choices are open, and a
// "hidefirst" box at its minimum as background only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "framework/core/FDependencies.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/support/TimerSteps.h"

namespace optionmenuscreentest {

// No two of these are equal, so the colour of a single pixel tells which part of the control was
// drawn there.
constexpr uint32_t kBack = 0x405060, kFace = 0xC0C0C0, kFieldBack = 0xF0F0E0, kLedBack = 0x102010,
                   kFieldFore = 0x800000, kLabel = 0x000080, kShadow = 0x404040;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

class MenuScheme : public UScheme
{
public:
    MenuScheme()
    {
        // The metrics are loaded first, so that nothing they bring can replace the colours set
        // below.
        loadSystemMetrics();
        setEntryColor(0, rgb(kFace));
        // The pixel tests look for this white as the light edge of a raised button, and for
        // kShadow below as the frame of a pressed one.
        for (int32_t entry : {2, 4, 7})
            setEntryColor(entry, rgb(0xFFFFFF));
        for (int32_t entry : {3, 8})
            setEntryColor(entry, rgb(0x808080));
        for (int32_t entry : {5, 6})
            setEntryColor(entry, rgb(kShadow));
        setEntryColor(UTextDisplay::kBrushDataField, rgb(kFieldBack));
        setEntryColor(UTextDisplay::kBrushDataFieldLed, rgb(kLedBack));
        setEntryColor(UTextDisplay::kColorDataFore, rgb(kFieldFore));
        setEntryColor(UTextDisplay::kColorLabel, rgb(kLabel));
    }
};

class LevelValue : public UIntValue
{
public:
    explicit LevelValue(int32_t current) : UIntValue(0, 3) { setValue(current); }
    void toString(FString& out) const override
    {
        // The mask keeps the index inside the four words whatever the number is: 5 would read as
        // "Low".
        static const char* words[] = {"Off", "Low", "Mid", "High"};
        out.assign(words[getValue() & 3]);
    }
};

// Declared and never defined: the type only gives this namespace its own TimerSteps, whose list
// and position are static and would otherwise be shared.
struct OpenSteps;
using Steps = testsupport::TimerSteps<OpenSteps>;

class OptionMenuScreen : public ::testing::Test
{
protected:
    static constexpr int32_t W = 240, H = 130;

    void SetUp() override
    {
        platform::setTestMode(true);
        scheme = new MenuScheme;
        UScheme::setDefault(scheme);
        UScheme::setCurrent(scheme);
        controller = new UController(1);
        window = new UWindow(URect(40, 40, 40 + W, 40 + H), UWindow::kTitle, FString("option menus"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
    }
    void TearDown() override
    {
        // The steps are static and refer to locals of the test that has just ended, so they go
        // before anything else is pumped.
        Steps::steps.clear();
        Steps::next = 0;
        window->close();
        // The messages of the closing window still need the controller, so they are worked off
        // before it is deleted.
        pump();
        delete controller;
        platform::resetWindowSystem();
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        scheme->release();
        platform::setTestMode(false);
    }
    void pump()
    {
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    UOptionMenu* add(int32_t current, int32_t style, const URect& r, const char* name = "", int32_t width = 0)
    {
        auto* value = new LevelValue(current);
        auto* menu = new UOptionMenu(r, style, value, FString(name), width);
        // The control keeps its own reference to the value, so from here on the value lives as
        // long as the control does; the tests reach it through getValue().
        value->release();
        window->addView(menu); // the window takes our reference
        return menu;
    }
    int32_t border() { return scheme->getMetric(UTextDisplay::kMetricDataFieldBorder); }

    // The drop button's rectangle in the window, as the rules place it.
    URect dropButton(UOptionMenu* menu, int32_t boxWidth)
    {
        const URect& c = menu->getClientRect();
        // The button adjoins the client area on its right. For the plain box at 10,10 to 110,30
        // the client area ends at 88, so a button of 12 spans 88 to 100 in the control and 98 to
        // 110 in the window.
        URect g(c.left, c.top, c.right + boxWidth, c.bottom);
        if ((menu->getStyle() & UOptionMenu::kBorder) && !(menu->getStyle() & UOptionMenu::kLed)) {
            // A bordered box without the LED look has its button reach into the frame: out by the
            // border less 1, then in by 1, which is a net growth of the border less 2 on each
            // side. The left edge is put back to the client area's right edge below.
            g.inset(-(border() - 1));
            g.inset(1); // the control's scheme is the current one
        }
        g.left = c.right;
        g.offset(menu->getSize().left, menu->getSize().top);
        return g;
    }
    // The arrow's rows of 5, 3 and 1 pixels below one another, centred in the
    // rectangle, in the colour and nothing of it just beside them.
    static void expectArrow(const platform::Bitmap& px, const URect& g, uint32_t colour)
    {
        // For the raised plain button, 98 to 109 by 10 to 30, this gives cx = 98 + 5 - 1 = 102 and
        // cy = 20. The rows are then 100 to 104 at y 19, 101 to 103 at y 20 and 102 at y 21.
        const int32_t cx = g.left + (g.right - g.left) / 2 - 1, cy = g.top + (g.bottom - g.top) / 2;
        for (int32_t row = 0; row < 3; ++row) {
            const int32_t y = cy - 1 + row;
            for (int32_t x = cx - 2 + row; x <= cx + 2 - row; ++x)
                EXPECT_EQ(px.at(x, y) & 0xFFFFFF, colour) << "arrow at " << x << "," << y;
            // The pixels next to each row must differ, or an arrow that is too wide, or a button
            // filled with the colour, would pass.
            EXPECT_NE(px.at(cx - 3 + row, y) & 0xFFFFFF, colour) << "left of row " << row;
            EXPECT_NE(px.at(cx + 3 - row, y) & 0xFFFFFF, colour) << "right of row " << row;
        }
        EXPECT_NE(px.at(cx, cy - 2) & 0xFFFFFF, colour) << "above the arrow";
        EXPECT_NE(px.at(cx, cy + 2) & 0xFFFFFF, colour) << "below the arrow";
    }
    static bool filled(const platform::Bitmap& px, const URect& r, uint32_t colour)
    {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if ((px.at(x, y) & 0xFFFFFF) != colour) {
                    // Reports the first wrong pixel and stops there, so that a wrong fill gives
                    // one message and not one for each pixel.
                    ADD_FAILURE() << std::hex << "at " << std::dec << x << "," << y << std::hex << ": "
                                  << (px.at(x, y) & 0xFFFFFF) << " instead of " << colour;
                    return false;
                }
        return true;
    }
    platform::Bitmap shot()
    {
        // The picture starts at the window's 0,0, so positions of views in the window can be used
        // as pixel positions in it.
        return xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H}, [this] { pump(); });
    }

    testsupport::TempHome home;
    MenuScheme* scheme = nullptr;
    UController* controller = nullptr;
    UWindow* window = nullptr;
};

TEST_F(OptionMenuScreen, BoxesAndArrowsAsTheRulesDrawThem)
{
    const uint32_t black = uint32_t(UColor::standard(0).getRGB()) & 0xFFFFFF;
    const uint32_t gadget = uint32_t(UTextDisplay::getLedGadgetColor().getRGB()) & 0xFFFFFF;
    // With equal colours the arrow could not be told from the field around it, and the checks
    // beside its rows would have no meaning.
    ASSERT_NE(gadget, kLedBack);
    UOptionMenu* plain = add(2, 0, URect(10, 10, 110, 30));
    UOptionMenu* led = add(1, UOptionMenu::kLed | UOptionMenu::kBorder, URect(10, 40, 110, 58));
    UOptionMenu* bordered = add(3, UOptionMenu::kBorder, URect(10, 66, 200, 86), "Level", 70);
    UOptionMenu* first = add(0, UOptionMenu::kHideFirst | UOptionMenu::kBorder, URect(10, 96, 110, 116));
    ASSERT_TRUE(window->show());
    platform::Bitmap px = shot();
    fieldtest::matchReferencePicture(px, "optionmenus.png", kBack);

    // Not pressed, the arrow sits in the raised face left of its shadow.
    URect g = dropButton(plain, 12);
    // The rightmost column belongs to the shadow while the button is raised, and the arrow is
    // centred in what remains.
    g.right -= 1;
    expectArrow(px, g, black);
    URect b = dropButton(bordered, 12);
    b.right -= 1;
    expectArrow(px, b, black);
    // LED: the box filled with the field, the arrow in "datafieldledgadget".
    const URect l = dropButton(led, 7);
    expectArrow(px, l, gadget);
    // The corner of the LED arrow box shows the field's own colour: there is no raised face here
    // as in the other looks.
    EXPECT_EQ(px.at(l.left, l.top) & 0xFFFFFF, kLedBack);
    // Text in the field, the name right of the box.
    const URect field(10 + plain->getClientRect().left, 10, 10 + plain->getClientRect().right, 30);
    // Counts pixels that are not background instead of comparing shapes, so the check asks whether
    // "Mid" was drawn and not how its letters look.
    int32_t ink = 0;
    for (int32_t y = field.top; y < field.bottom; ++y)
        for (int32_t x = field.left; x < field.right; ++x)
            ink += (px.at(x, y) & 0xFFFFFF) != kFieldBack;
    EXPECT_GT(ink, 10);
    int32_t label = 0;
    for (int32_t y = 66; y < 86; ++y)
        for (int32_t x = b.right + border() + 1; x < bordered->getSize().right; ++x)
            label += (px.at(x, y) & 0xFFFFFF) == kLabel;
    EXPECT_GT(label, 5);
    // "hidefirst" at the minimum: only the background, over the frame too.
    EXPECT_TRUE(filled(px, first->getSize(), kFieldBack));
    first->getValue()->setValue(1);
    // The change reaches the control through deferred notification, so it is flushed first; the
    // pump after it then lets the control repaint before the new picture.
    FDependencies::getInstance()->flushDeferred();
    pump();
    px = shot();
    EXPECT_NE(px.at(first->getSize().left, first->getSize().top) & 0xFFFFFF, kFieldBack) << "the frame is back";
    expectArrow(px, [&] {
        URect f = dropButton(first, 12);
        f.right -= 1;
        return f;
    }(), black);
}

TEST_F(OptionMenuScreen, TheButtonIsPressedWhileTheChoicesAreOpen)
{
    const uint32_t black = uint32_t(UColor::standard(0).getRGB()) & 0xFFFFFF;
    UOptionMenu* plain = add(2, 0, URect(10, 10, 110, 30));
    ASSERT_TRUE(window->show());
    shot();
    platform::Bitmap open;
    // The steps run from the timer while the menu's own loop is running, so the picture is taken
    // without a pump. The first tick does nothing, the second takes the picture and then closes
    // the menu with Escape.
    Steps::steps = {[] {}, [&] {
                        // Above the menu, which opens at the bottom-left corner.
                        open = xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, 30});
                        platform::injectKey(platform::VK_ESCAPE, true);
                        platform::injectKey(platform::VK_ESCAPE, false);
                    }};
    Steps::next = 0;
    // The timer has to be running before the press: the menu is tracked inside the pump that
    // handles it, and nothing but the steps would close it.
    platform::setTimer(nullptr, 0, 10, &Steps::run);
    UPoint p(5, 5);
    plain->getScreenPosition(p);
    platform::injectMouseMove({p.x, p.y});
    platform::injectButton(1, true, {p.x, p.y});
    pump();
    platform::injectButton(1, false, {p.x, p.y});
    pump();
    // If the steps did not run, the picture is empty; this stops the test before pixels are read
    // from it.
    ASSERT_EQ(open.width(), W);
    // Pressed: the flat face framed in the shadow pen, the arrow centred in the whole box.
    const URect g = dropButton(plain, 12);
    EXPECT_EQ(open.at(g.left, g.top) & 0xFFFFFF, kShadow);
    EXPECT_EQ(open.at(g.right - 1, g.bottom - 1) & 0xFFFFFF, kShadow);
    EXPECT_EQ(open.at(g.left + 1, g.top + 1) & 0xFFFFFF, kFace);
    // Pressed, no column is set aside for the shadow. The full width of 12 gives cx = 98 + 6 - 1 =
    // 103, one pixel right of the raised arrow.
    expectArrow(open, g, black);
    // Closed again, the button is raised.
    const platform::Bitmap after = shot();
    URect raised = g;
    raised.right -= 1;
    expectArrow(after, raised, black);
    EXPECT_EQ(after.at(g.left, g.top) & 0xFFFFFF, 0xFFFFFFu) << "the light edge";
}

TEST_F(OptionMenuScreen, ARolloverBoxShowsItsButtonOnlyUnderTheMouse)
{
    const uint32_t black = uint32_t(UColor::standard(0).getRGB()) & 0xFFFFFF;
    UOptionMenu* menu = add(1, UOptionMenu::kRollover, URect(10, 10, 110, 30));
    ASSERT_TRUE(window->show());
    platform::Bitmap px = shot();
    // The button's place: the bounds less 2 at the top and 1 at the right and bottom.
    URect g(100 - 1 - 12, 2, 100 - 1, 20 - 1);
    // From the control to the window: the button now spans 97 to 109 by 12 to 29.
    g.offset(10, 10);
    for (int32_t x = g.left; x < g.right; ++x)
        EXPECT_EQ(px.at(x, g.top + 1) & 0xFFFFFF, kBack) << "no button away from the mouse";
    UPoint p(30, 5);
    menu->getScreenPosition(p);
    // The cursor is placed as well as the move injected, so that the queued message and a query of
    // the pointer agree on where it is.
    platform::setCursorPos({p.x, p.y});
    platform::injectMouseMove({p.x, p.y});
    pump();
    controller->onIdle(false); // where the mouse-over view is found
    pump();
    EXPECT_TRUE(menu->getFlags() & UView::kStateFlag);
    px = shot();
    EXPECT_EQ(px.at(g.left, g.top) & 0xFFFFFF, 0xFFFFFFu) << "the raised button's light edge";
    URect face = g;
    face.right -= 1;
    expectArrow(px, face, black);
    EXPECT_EQ(px.at(12, 12) & 0xFFFFFF, kFieldBack) << "the field's look under the mouse";
    // Screen coordinates: the window was created at 40,40, so 5,5 lies outside it.
    platform::setCursorPos({5, 5});
    platform::injectMouseMove({5, 5});
    pump();
    controller->onIdle(false);
    pump();
    EXPECT_FALSE(menu->getFlags() & UView::kStateFlag);
    px = shot();
    EXPECT_EQ(px.at(g.left, g.top) & 0xFFFFFF, kBack) << "gone with the mouse";
}

} // namespace optionmenuscreentest
