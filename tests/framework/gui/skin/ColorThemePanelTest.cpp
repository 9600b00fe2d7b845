// The colour theme panel driven by injected input: one panel, its layout and
// smallest size, adding, renaming and deleting items through the input
// dialogs, a colour edited in the selector applied live, closing by its
// button, by a skin reload and by another theme; the list as X shows it.

#include <gtest/gtest.h>

#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UPresetView.h"

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UColorSelector.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/skin/UColorThemeBitmap.h"
#include "framework/gui/skin/UColorThemeManager.h"
#include "framework/gui/skin/UColorThemePanel.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TempHome.h"

namespace colorthemepaneltest {

// Plays a user at the theme panel: a menu message opens it, injected pointer and key events work
// it, and results are read both from the theme and from the pixels X shows. A click on a cell can
// enter a modal loop that returns only when the dialog closes, so the steps inside the dialog are
// queued on a timer before the click. Positions start in the list's client and are converted to
// window coordinates for reading pixels or to screen coordinates for clicking. The panel depends
// on the installed manager, so it is closed before the manager is taken away.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

class ColorThemePanels : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // Names drawn in the list's own text colour.
        UScheme::getDefault()->loadSystemColors();
        UColorThemeManager::setInstance(&manager);
        // The defaults pool outlives a test, and a state stored there would come back as items.
        // The tests count rows from an empty theme.
        getDefaultPool()->removeDefaults("UColorTheme\\UColorTheme");
    }
    void TearDown() override
    {
        // The panel goes while its manager is still installed, and the pump handles what the
        // closing left in the queue.
        controller->getDesktop()->closeWindowsOfClass(UColorThemeManager::kPanelClassName);
        pump();
        // The panel remembers its size and place: the next test starts without them.
        if (!settingsName.isEmpty())
            getDefaultPool()->removeDefaults(settingsName.text());
        UColorThemeManager::setInstance(nullptr);
        // Cleared a second time because a test may have stored the theme's state since SetUp.
        getDefaultPool()->removeDefaults("UColorTheme\\UColorTheme");
        PlainSchemeFixture::TearDown();
    }
    static UColor rgb(uint32_t value)
    {
        UColor c;
        c.setRGB(int32_t(value));
        return c;
    }
    // Looks the window up anew on each call, so no pointer to a closed panel is kept. Null means
    // that there is no panel, which the closing tests rely on.
    UColorThemePanel* panel()
    {
        return cmCast<UColorThemePanel>(controller->getDesktop()->findWindow(UColorThemeManager::kPanelClassName));
    }
    // The panel as the theme menu's "Edit Theme..." opens it.
    UColorThemePanel* open()
    {
        FMessage select("MenuSelect");
        select.setIntAttribute("Tag", UColorThemeManager::kEditThemeTag);
        // The message goes straight to the manager, without a menu; 1 says that it was handled.
        EXPECT_EQ(1, manager.notify(select));
        pump();
        settle();
        // The name is taken while the panel exists, since TearDown needs it after the window is
        // gone.
        if (UColorThemePanel* shown = panel())
            settingsName = shown->getSettingsName();
        return panel();
    }
    // X answers the panel's sizing late, and the panel repaints then: what X
    // shows is read once two looks a little apart agree.
    void settle()
    {
        UColorThemePanel* shown = panel();
        if (!shown)
            return;
        platform::Bitmap last;
        // At most 50 looks, each after a 10 ms sleep. The first has nothing to be compared with,
        // so the earliest way out is the second look, when it equals the first.
        for (int32_t look = 0; look < 50; ++look) {
            usleep(10000);
            platform::Bitmap now = xscreenshot::shown(shown->getHandle(), [this] { pump(); });
            if (look > 0 && now == last)
                return;
            last = std::move(now);
        }
        ADD_FAILURE() << "the panel never came to rest";
    }
    UMatrixView* matrix() { return panel() ? panel()->getThemeView()->getMatrixView() : nullptr; }
    // The middle of a cell in the list's client.
    UPoint cellMiddle(int32_t column, int32_t row)
    {
        URect cell;
        EXPECT_TRUE(matrix()->getCellRect(column, row, cell));
        return UPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    }
    // The point comes in the view's own coordinates and is converted in place to the screen's.
    // Press and release happen at the same spot, so the pair is a click and not a drag.
    static void clickAt(UView* view, UPoint p)
    {
        view->getScreenPosition(p);
        const platform::IPoint at{p.x, p.y};
        platform::setCursorPos(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // Clicks the cell and runs the steps, one a tick, in the modal loop the click opens.
    void clickCell(int32_t column, int32_t row, std::vector<std::function<void()>> script)
    {
        // Counted before the guard step is appended, so the guard is not among the steps that must
        // run.
        const size_t wanted = script.size();
        // Runs last and acts only if a dialog is still open. Closing it ends the modal loop, so a
        // script that went wrong gives a failure instead of a hang.
        script.push_back([] {
            if (UWindow* w = modal()) {
                ADD_FAILURE() << "the dialog was left open";
                w->close();
            }
        });
        steps.steps = std::move(script);
        steps.next = 0;
        // The timer has to run before the click: once the modal loop is entered, nothing below is
        // reached until the dialog closes.
        steps.timer = controller->startTimer(&steps, 0, 10);
        clickAt(matrix()->getMatrixClient(), cellMiddle(column, row));
        pump();
        // With a script of one step, next must reach at least 1; it may be 2 if the guard got its
        // tick as well.
        EXPECT_GE(steps.next, wanted) << "the click opened no dialog, or it closed early";
        // The steps may hold references to locals of the calling test, so the timer must not fire
        // again after this method.
        UTimer::stop(steps.timer);
        steps.timer = nullptr;
    }
    // Static, so that step lambdas without a captured fixture can call it.
    static UWindow* modal() { return UController::getInstance()->getDesktop()->getModalWindow(); }
    // The input dialog's field takes the text, and Return gives OK.
    std::function<void()> answer(const char* text)
    {
        // Only the pointer to the text is captured, so the text must live until the step runs; the
        // callers pass literals. A failed ASSERT here leaves just this step, and the script goes
        // on with the next.
        return [this, text] {
            UWindow* d = modal();
            ASSERT_NE(nullptr, d);
            UTextEdit* field = findField(d);
            ASSERT_NE(nullptr, field);
            field->getValue()->setText(text);
            // The key goes to the view with the focus, so the field must have it before Return is
            // sent.
            controller->setFocusView(field);
            key(platform::VK_RETURN);
        };
    }
    static std::function<void()> pressButton(int32_t tag)
    {
        return [tag] {
            // Looked up when the step runs, not when the script is built, because the dialog does
            // not exist until the click.
            UControl* button = UModalDialog::findControlByTag(modal(), tag);
            ASSERT_NE(nullptr, button);
            clickAt(button, UPoint(5, 5));
        };
    }
    // Searches depth first: a child is tested, then everything below it, before the next sibling.
    // The first text edit found wins, and null means there is none.
    static UTextEdit* findField(UView* view)
    {
        for (UView* v : view->getSubViews()) {
            if (v->isA("UTextEdit"))
                return static_cast<UTextEdit*>(v);
            if (UTextEdit* found = findField(v))
                return found;
        }
        return nullptr;
    }
    // What X shows at a point of the list's client.
    uint32_t shownInList(UPoint p)
    {
        // Changes the point in place, because the pixel is read from the panel's window and not
        // from the list's client.
        matrix()->getMatrixClient()->localToWindow(p);
        return xscreenshot::pixel(panel()->getHandle(), p.x, p.y, [this] { pump(); });
    }
    // The list's background as X shows it, below the rows.
    uint32_t listBackground()
    {
        // Three pixels above the lower edge, which is background only while the rows do not fill
        // the list.
        return shownInList(UPoint(5, matrix()->getMatrixClient()->getHeight() - 3));
    }
    // Pixels of the cell that are not the list's background.
    int32_t inkInCell(int32_t column, int32_t row)
    {
        const uint32_t background = listBackground();
        URect cell;
        EXPECT_TRUE(matrix()->getCellRect(column, row, cell));
        UPoint topLeft(cell.left, cell.top);
        matrix()->getMatrixClient()->localToWindow(topLeft);
        // One pixel is left off on each side, so the edge of the cell does not count as ink.
        const platform::Bitmap px = xscreenshot::shown(
            panel()->getHandle(),
            {topLeft.x + 1, topLeft.y + 1, topLeft.x + cell.getWidth() - 1, topLeft.y + cell.getHeight() - 1},
            [this] { pump(); });
        int32_t ink = 0;
        for (int32_t y = 0; y < px.height(); ++y)
            for (int32_t x = 0; x < px.width(); ++x)
                ink += (px.at(x, y) & 0xFFFFFF) != background;
        return ink;
    }

    testsupport::TempHome home;
    UColorThemeManager manager;
    controlstest::ModalSteps steps;
    FString settingsName;
};

TEST_F(ColorThemePanels, OnePanelLaidOutByTheSchemeNeverSmallerThan400By300)
{
    UColorThemePanel* first = open();
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("Color Theme", first->getName().text());
    // Masked, so the panel may have further style bits besides the required ones.
    EXPECT_EQ(UColorThemePanel::kStyle, first->getStyle() & UColorThemePanel::kStyle);
    EXPECT_EQ(1, matrix()->getRowCount()) << "an empty theme shows the add row";
    EXPECT_EQ(first, open()) << "a second request brings the same panel forward";
    EXPECT_EQ(first, controller->getDesktop()->getFrontPanel());

    UScheme* scheme = UScheme::getDefault();
    const int32_t m = scheme->getMetric(0), bh = scheme->getMetric(1), bw = scheme->getMetric(2);
    // The view keeps a margin all round and leaves room below for the button and a second margin.
    // With m = 10 and bh = 20 it would end at 300 - 20 - 20 = 260, and the button would start at
    // 300 - 20 - 10 = 270, one margin lower.
    EXPECT_EQ(URect(m, m, 400 - m, 300 - bh - 2 * m), first->getThemeView()->getSize());
    EXPECT_EQ(URect(400 - m - bw, 300 - bh - m, 400 - m, 300 - m), first->getCloseButton()->getSize());
    const URect list = matrix()->getSize();
    EXPECT_EQ(first->getThemeView()->getHeight() - 60, list.getHeight());
    UPresetView* presets = nullptr;
    for (UView* v : first->getThemeView()->getSubViews())
        if (v->isA("UPresetView"))
            presets = static_cast<UPresetView*>(v);
    ASSERT_NE(nullptr, presets) << "the theme's preset bar below the list";
    EXPECT_EQ(UPoint(list.left, list.bottom + m), UPoint(presets->getSize().left, presets->getSize().top));
    EXPECT_EQ(manager.getPresetList(manager.getCurrentTheme()), presets->getPresetValue()->getPresetList());
    // The default size grows by 100 both ways. The button keeps its distance from the lower right
    // corner, and the list takes the whole extra height.
    first->setWindowSize(UPoint(500, 400));
    EXPECT_EQ(URect(500 - m - bw, 400 - bh - m, 500 - m, 400 - m), first->getCloseButton()->getSize());
    EXPECT_EQ(list.getHeight() + 100, matrix()->getSize().getHeight());
    // Both sides are below the minimum, and each is raised on its own limit: 100 to 400 and 50 to
    // 300.
    first->setWindowSize(UPoint(100, 50));
    EXPECT_EQ(400, first->getWidth());
    EXPECT_EQ(300, first->getHeight());
}

TEST_F(ColorThemePanels, TheListShowsSwatchesNamesAndTheAddRow)
{
    // The items exist before the panel opens, so it is built with two item rows, 0 and 1, and the
    // add row at 2.
    UColorTheme* theme = manager.getCurrentTheme();
    theme->findItem("scheme.buttonface", true)->setColor(1, 0, 0);
    theme->findItem("knob", true)->setColor(0, 0, 1);
    ASSERT_NE(nullptr, open());
    ASSERT_EQ(3, matrix()->getRowCount());
    EXPECT_EQ(kRed, shownInList(cellMiddle(0, 0)));
    EXPECT_EQ(kBlue, shownInList(cellMiddle(0, 1)));
    // The threshold only tells drawn text from an empty cell; the glyphs themselves are not
    // compared, so the test does not depend on the font.
    EXPECT_GT(inkInCell(1, 0), 20) << "the item's name";
    EXPECT_GT(inkInCell(1, 2), 20) << "<Add Item...>";
    EXPECT_EQ(0, inkInCell(0, 2)) << "the add row has no swatch";
}

TEST_F(ColorThemePanels, ItemsAreAddedOnceRenamedAndDeletedThroughTheDialogs)
{
    UColorTheme* theme = manager.getCurrentTheme();
    ASSERT_NE(nullptr, open());
    // In an empty theme row 0 is the add row. Once the item exists it takes row 0 and the add row
    // moves to 1, which is why the next clicks go there.
    clickCell(1, 0, {answer("scheme.focus")});
    ASSERT_EQ(1, theme->countItems());
    EXPECT_STREQ("scheme.focus", theme->getItem(0)->getName().text());
    EXPECT_EQ(2, matrix()->getRowCount());
    clickCell(1, 1, {answer("scheme.focus")});
    EXPECT_EQ(1, theme->countItems()) << "an existing name adds nothing";
    EXPECT_EQ(2, matrix()->getRowCount());
    clickCell(1, 1, {answer("")});
    EXPECT_EQ(1, theme->countItems()) << "no name, no item";
    clickCell(1, 1, {pressButton(-1)});
    EXPECT_EQ(1, theme->countItems()) << "Cancel adds nothing";

    // The same kind of click on an item's row asks for a new name for that item instead of adding
    // one.
    clickCell(1, 0, {answer("accent")});
    EXPECT_STREQ("accent", theme->getItem(0)->getName().text());
    clickCell(1, 0, {pressButton(-1)});
    EXPECT_STREQ("accent", theme->getItem(0)->getName().text()) << "Cancel keeps the name";
    clickCell(1, 0, {answer("")});
    EXPECT_EQ(0, theme->countItems()) << "an empty name deletes the item";
    EXPECT_EQ(1, matrix()->getRowCount());
}

TEST_F(ColorThemePanels, AColourFromTheSelectorRecoloursSchemeBitmapsAndItsRowAtOnce)
{
    UColorTheme* theme = manager.getCurrentTheme();
    theme->findItem("scheme.buttonface", true)->setColor(1, 0, 0);
    auto* source = new UDIBitmap(UPoint(2, 2), 32, nullptr);
    // White has the full grey of 255, so after tinting, the bitmap shows the item's colour
    // unchanged.
    source->fill(rgb(0xFFFFFF));
    UColorThemeBitmap bitmap(source, "scheme.buttonface");
    source->release();
    ASSERT_NE(nullptr, open());
    EXPECT_EQ(kRed, shownInList(cellMiddle(0, 0)));

    // Filled inside the modal loop and checked after it. The starting values cannot pass as blue:
    // 0 is black, and -1 masked to 24 bits is 0xFFFFFF. A step that never ran therefore shows up
    // as a failure.
    uint32_t shownAfterApply = 0, schemeAfterApply = 0;
    int32_t bitmapAfterApply = -1;
    UColorSelectorDialog* dialog = nullptr;
    // Four steps, each on its own tick: set the colour, press Apply, read the results, press
    // Cancel. The results are read while the selector is still open, so they come from Apply and
    // not from closing the dialog.
    clickCell(0, 0,
              {[&] {
                   dialog = cmCast<UColorSelectorDialog>(modal());
                   ASSERT_NE(nullptr, dialog);
                   // Off the panel, so that X shows the panel's list.
                   UPoint corner(0, 0);
                   panel()->getScreenPosition(corner);
                   // Puts the dialog 40 pixels to the right of the panel's right edge, level with
                   // its top.
                   dialog->setFrame(UPoint(corner.x + panel()->getWidth() + 40, corner.y));
                   EXPECT_EQ(manager.getCurrentTheme()->getItem(0), dynamic_cast<UColorThemeMatrixDef*>(
                                                                        matrix()->getDefinition())
                                                                        ->getEditedItem());
                   dialog->getRed()->setValue(0);
                   dialog->getGreen()->setValue(0);
                   dialog->getBlue()->getIValue2()->setValue(255);
               },
               pressButton(UColorSelectorDialog::kApply),
               [&] {
                   schemeAfterApply = uint32_t(UScheme::getDefault()->getColor(0).getRGB());
                   static_cast<UDIBitmap*>(bitmap.getBitmap())->getPixel(UPoint(0, 0), bitmapAfterApply);
                   shownAfterApply = shownInList(cellMiddle(0, 0));
               },
               pressButton(UColorSelectorDialog::kCancel)});
    EXPECT_EQ(kBlue, schemeAfterApply) << "the scheme took the colour while the selector ran";
    EXPECT_EQ(int32_t(kBlue), bitmapAfterApply & 0xFFFFFF) << "and so did the theme bitmap";
    EXPECT_EQ(kBlue, shownAfterApply) << "and the row on the screen";
    // Cancel came after Apply, and the applied colour stayed in the item: red went from 1 to 0 and
    // blue from 0 to 1.
    EXPECT_EQ(0.0f, theme->getItem(0)->getRed());
    EXPECT_EQ(1.0f, theme->getItem(0)->getBlue());
    // The definition marks an item as edited only while the selector is open, so the mark is gone
    // now.
    EXPECT_EQ(nullptr, dynamic_cast<UColorThemeMatrixDef*>(matrix()->getDefinition())->getEditedItem());
}

TEST_F(ColorThemePanels, ThePanelClosesByItsButtonAReloadOrAnotherTheme)
{
    ASSERT_NE(nullptr, open());
    clickAt(panel()->getCloseButton(), UPoint(5, 5));
    pump();
    EXPECT_EQ(nullptr, panel()) << "Close";

    ASSERT_NE(nullptr, open());
    // Sends the notice that observers get, without loading a skin. The panel only queues its
    // closing, so it is still found until the messages are flushed.
    UIWizardObserver::notifyObservers();
    EXPECT_NE(nullptr, panel()) << "closed only once the event is done";
    controller->flushMessages();
    EXPECT_EQ(nullptr, panel()) << "a reloaded skin";

    ASSERT_NE(nullptr, open());
    // Counted with the panel open, so that its view is included and the count can drop by exactly
    // one.
    const int32_t clients = manager.countClients();
    manager.selectTheme("Night");
    EXPECT_EQ(nullptr, panel()) << "another theme";
    EXPECT_EQ(clients - 1, manager.countClients()) << "the panel's view left the clients";
    // TearDown clears only the standard theme's group, so the state of this one is removed here.
    getDefaultPool()->removeDefaults("UColorTheme\\Night");
}

} // namespace colorthemepaneltest
