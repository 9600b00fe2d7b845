// The column chooser's built-in template as the skin reader takes it: one
// template of its name and title, holding the custom list view and the
// controls bound to the chooser's values; and the dialog the wizard builds
// from it, run with clicks injected on the virtual clock and read from X.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/gui/controls/UColumnChooser.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"

namespace columnchoosertemplatetest {

// Checks the column chooser's template first as parsed elements and then as a running modal
// dialog. The text test walks the element tree in document order and compares the names it meets.
// The fixture gives the dialog its own wizard, marker colours and a three-column list. Its steps
// run from a timer while the chooser's modal loop holds the test body. The checks after run()
// therefore read what the steps left in local variables and in the list.
void collect(UIElement* element, std::vector<UIElement*>& out)
{
    // Each child goes in before its own children, so the result is in document order; the starting
    // element itself is left out.
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        out.push_back(element->getChild(i));
        collect(element->getChild(i), out);
    }
}

TEST(ColumnChooserTemplate, TheTextGivesTheTemplateWithItsListAndControls)
{
    UIWizard* previous = UIWizard::getCurrent();
    UIWizard wizard;
    UIWizard::setCurrent(&wizard);
    wizard.addDescriptionText(UColumnChooser::getTemplateText());
    UIElement* found = wizard.getDescription()->findTemplate(UColumnChooser::kTemplateName);
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ("Choose Columns", static_cast<UIViewElement*>(found)->getTitle().text());

    std::vector<UIElement*> all;
    collect(found, all);
    std::string named;
    for (UIElement* e : all) {
        // Unnamed elements are skipped, so the expected string holds just the named ones, in the
        // order of the text.
        if (e->getName().isEmpty())
            continue;
        named += (named.empty() ? "" : " ") + std::string(e->getName().text());
        if (e->getTag() == UITag::kView) {
            auto* view = static_cast<UIViewElement*>(e);
            // The position is resolved before the rectangle is read; the size checked below is 200
            // wide and 300 high.
            EXPECT_TRUE(view->resolvePosition(0));
            FTypes::Rect r;
            view->getRect(r);
            EXPECT_EQ(200, r.right - r.left);
            EXPECT_EQ(300, r.bottom - r.top);
        }
    }
    EXPECT_EQ("columns up down show hide width ok cancel", named);
    UIWizard::setCurrent(previous);
}

// The two values must differ from each other, as the pixel scan tells the row kinds apart by exact
// comparison with them.
constexpr uint32_t kHideableMark = 0xC00000, kFixedMark = 0x00A000;

// Gives two scheme entries the marker colours, so that a screenshot shows which mark a row was
// drawn with.
class MarkScheme : public UScheme
{
public:
    MarkScheme()
    {
        loadSystemMetrics();
        setEntryColor(13, color(kHideableMark));
        setEntryColor(21, color(kFixedMark));
    }
    static UColor color(uint32_t value)
    {
        UColor c;
        c.setRGB(int32_t(value));
        return c;
    }
};

class BuiltChooser : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new MarkScheme;
        UScheme::setDefault(scheme);
        UScheme::setDialog(scheme);
        // The fixture gives up its own reference and keeps no pointer to the scheme; TearDown
        // clears both settings with null.
        scheme->release();
        UIWizard::setCurrent(&wizard);
        list = new UColumnList(UColumnList::kMovable | UColumnList::kMouse | UColumnList::kHideable);
        list->addColumn(60, "Name");
        list->addColumn(50, "Size");
        // The only column that may not be hidden, so its row is the one expected to show the fixed
        // mark and to ignore a click.
        list->addColumn(40, "Kind", -1, UColumnList::kOptionNotHideable);
    }
    void TearDown() override
    {
        list->release();
        // The member wizard is destroyed after TearDown, so the earlier one has to be current
        // again by then.
        UIWizard::setCurrent(previous);
        UScheme::setDialog(nullptr);
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    // Runs the chooser with one step per timer tick and returns when the dialog has ended. The
    // parameter hides the member of the same name, so the column list can't be reached by that
    // name in here.
    void runWith(UColumnChooser& chooser, std::vector<std::function<void()>> list)
    {
        steps.steps = std::move(list);
        // Starts again at the first step, which lets one test call this twice.
        steps.next = 0;
        // The interval is 20 above the double-click time, so that clicks of two successive steps
        // are not taken as one double click. With a time of 500 the steps are 520 apart.
        steps.timer = controller->startTimer(&steps, 0, int32_t(platform::doubleClickTime()) + 20);
        chooser.run();
        // The field is already null when stop() gets the old timer, so no stale pointer stays in
        // the steps.
        UTimer::stop(std::exchange(steps.timer, nullptr));
    }
    // Takes a point in screen coordinates; callers convert theirs first.
    static void clickAt(UPoint p)
    {
        platform::setCursorPos({p.x, p.y});
        UController::setLastClickPosition(p);
        platform::injectButton(1, true, {p.x, p.y});
        platform::injectButton(1, false, {p.x, p.y});
    }
    // Gives null both when no modal window is up and when it is of another type. The tests also
    // use the null as proof that the dialog has closed.
    static UModalDialog* running()
    {
        UWindow* w = UController::getInstance()->getDesktop()->getModalWindow();
        return w && w->isTypeOf("UModalDialog") ? static_cast<UModalDialog*>(w) : nullptr;
    }
    // Returns a step and does nothing yet. The dialog and its control are looked up when the step
    // runs, because they don't exist while the list of steps is being built.
    static std::function<void()> press(int32_t tag)
    {
        return [tag] {
            UModalDialog* dialog = running();
            ASSERT_NE(nullptr, dialog);
            UControl* control = UModalDialog::findControlByTag(dialog, tag);
            ASSERT_NE(nullptr, control);
            // Starts at the middle of the control in its own coordinates; getScreenPosition() then
            // changes the point in place.
            UPoint p(control->getWidth() / 2, control->getHeight() / 2);
            control->getScreenPosition(p);
            clickAt(p);
        };
    }
    // The step keeps a reference to the chooser, which must live until the run is over.
    static std::function<void()> clickBox(UColumnChooser& chooser, int32_t row)
    {
        return [&chooser, row] {
            // A point 4 below the top of the row. With a row height of 16, row 2 gives y = 2 * 16
            // + 4 = 36.
            UPoint p(10, row * chooser.getMatrixView()->getRowHeight() + 4);
            chooser.getMatrixView()->getMatrixClient()->getScreenPosition(p);
            clickAt(p);
        };
    }

    // Declared before the wizard, so it is read before that one is constructed and long before
    // SetUp makes it current.
    UIWizard* const previous = UIWizard::getCurrent();
    UIWizard wizard;
    UColumnList* list = nullptr;
    controlstest::ModalSteps steps;
};

TEST_F(BuiltChooser, TheBuiltDialogHidesThroughItsBoxesAndShowsTheMarks)
{
    UColumnChooser chooser(list, false);
    std::string title;
    std::vector<std::pair<bool, bool>> marks; // per row: hideable mark, fixed mark
    runWith(chooser, {[&] {
                          UModalDialog* dialog = running();
                          ASSERT_NE(nullptr, dialog);
                          title = dialog->getName().text();
                          UMatrixView* view = chooser.getMatrixView();
                          ASSERT_NE(nullptr, view);
                          ASSERT_EQ(dialog, view->getWindow());
                          UPoint origin(0, 0);
                          // The screenshot is of the dialog's window, so the client's origin is
                          // needed in window coordinates to index its pixels.
                          view->getMatrixClient()->localToWindow(origin);
                          const int32_t h = view->getRowHeight();
                          const platform::Bitmap px = xscreenshot::shown(dialog->getHandle());
                          for (int32_t r = 0; r < 3; ++r) {
                              std::pair<bool, bool> seen{false, false};
                              // Scans the first 20 pixels across the full height of the row. With
                              // h = 16, row 1 covers origin.y + 16 to origin.y + 31.
                              for (int32_t y = origin.y + r * h; y < origin.y + (r + 1) * h; ++y)
                                  for (int32_t x = origin.x; x < origin.x + 20; ++x) {
                                      // The top byte is dropped, as the marks are plain 24-bit
                                      // values.
                                      const uint32_t c = px.at(x, y) & 0xFFFFFF;
                                      seen.first |= c == kHideableMark;
                                      seen.second |= c == kFixedMark;
                                  }
                              marks.push_back(seen);
                          }
                      },
                      clickBox(chooser, 1), clickBox(chooser, 2), press(UColumnChooser::kOk)});
    EXPECT_EQ("Choose Columns", title);
    EXPECT_EQ((std::vector<std::pair<bool, bool>>{{true, false}, {true, false}, {false, true}}), marks);
    EXPECT_TRUE(list->getColumn(0)->isVisible());
    // Row 1 was clicked once and then confirmed, which hides the second column. The same click on
    // row 2 changes nothing.
    EXPECT_FALSE(list->getColumn(1)->isVisible());
    EXPECT_TRUE(list->getColumn(2)->isVisible()); // not hideable
    EXPECT_EQ(nullptr, running());

    // Run again: the template is in the description already and joins it no second time.
    const int32_t templates = wizard.getDescription()->getTemplates()->countChildren();
    UColumnChooser again(list, true);
    runWith(again, {press(UColumnChooser::kCancel)});
    EXPECT_EQ(templates, wizard.getDescription()->getTemplates()->countChildren());
    EXPECT_NE(nullptr, again.getMatrixView());
    EXPECT_EQ(nullptr, running());
}

} // namespace columnchoosertemplatetest
