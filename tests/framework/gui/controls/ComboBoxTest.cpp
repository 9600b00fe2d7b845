// Combo boxes: the Down key opens the choices of the list value in a popup
// list; choosing writes the choice's text into the field, telling the text
// value's target only when asked to; closing without a choice changes nothing.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/controls/OpenPopups.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/gui/controls/UComboBox.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace comboboxtest {

// These are codes for UKeyCode, handed straight to onKeyDown. They are not the platform's VK_
// values, which key() takes.
constexpr uint8_t kDownKey = 14, kLeftKey = 11;

class RowScheme : public UScheme
{
public:
    RowScheme()
    {
        loadSystemMetrics();
        // Fixes the row height of the popup list at 16, whatever the system's metrics say.
        // clickRow computes its points from this number, so the two must change together.
        setMetric(7, 16);
    }
};

class Target : public CmObject
{
public:
    int32_t told = 0;
    // Counts each call that comes from a value, whatever its code, so a change announced twice
    // would show as 2.
    void update(CmObject* sender, int32_t) override
    {
        if (cmCast<UValue>(sender))
            ++told;
    }
};

class ComboBoxes : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new RowScheme;
        UScheme::setDefault(scheme);
        scheme->release();
        window = new UWindow(URect(40, 40, 340, 280), 0, FString("combo"));
        window->show();
        text = new UStringValue("start");
        choices = new UIntValue(1, 4);
        // The range 1 to 4 gives four choices, and the value 3 is the third of them, row 2. The
        // targets are attached after this call, so the starting value is not counted.
        choices->setValue(3);
        text->setTarget(&textTarget, 1, false);
        choices->setTarget(&listTarget, 2, false);
        box = new UComboBox(URect(10, 10, 130, 30), 0, text, choices, nullptr, 0);
        window->addView(box);
        pump();
    }
    // The targets are members of the fixture, so the values let go of them before the window
    // closes. The values are released after the window with its combo box is gone.
    void TearDown() override
    {
        platform::injectKeyState(platform::VK_LBUTTON, false);
        if (steps.timer)
            UTimer::stop(steps.timer);
        text->setTarget(nullptr, 0, false);
        choices->setTarget(nullptr, 0, false);
        window->close();
        pump();
        text->release();
        choices->release();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    // The Down key with one step per 10 ms tick while the popup runs; a last
    // step closes what the steps left open.
    bool pressDown(std::vector<std::function<void()>> script)
    {
        // onKeyDown returns when the popup has closed. This extra step makes sure that it does,
        // even when an earlier step failed or chose nothing.
        script.push_back(controlstest::closePopupListLeftOpen);
        steps.steps = std::move(script);
        steps.next = 0;
        // The timer has to run before the key is handled, because the popup's own loop inside
        // onKeyDown is what lets the steps happen.
        steps.timer = controller->startTimer(&steps, 0, 10);
        const bool taken = box->onKeyDown(UKeyCode(0, kDownKey, 0));
        UTimer::stop(steps.timer);
        steps.timer = nullptr;
        return taken;
    }
    // The popup's list: the one view in the running popup window.
    static UStringList* shownList()
    {
        // Null when no popup is running, when its window has no view yet, or when the view is not
        // a string list; the steps check for it.
        UPopupListWindow* open = UPopupListWindow::getCurrent();
        return open && !open->getSubViews().empty() ? cmCast<UStringList>(open->getSubViews().front()) : nullptr;
    }
    static std::function<void()> clickRow(int32_t row, bool down)
    {
        // Aims at the middle of a row: row 3 gives y = 3 * 16 + 8 = 56, relative to the list's
        // matrix client and then converted to the screen. Press and release are separate steps, so
        // the list sees them on different ticks. A failed ASSERT leaves just this step.
        return [row, down] {
            UStringList* list = shownList();
            ASSERT_NE(nullptr, list);
            UPoint p(20, row * 16 + 8);
            list->getMatrixClient()->getScreenPosition(p);
            platform::setCursorPos({p.x, p.y});
            platform::injectButton(1, down, {p.x, p.y});
        };
    }
    FString shownText()
    {
        FString out;
        text->toString(out);
        return out;
    }

    controlstest::ModalSteps steps;
    Target textTarget, listTarget;
    UWindow* window = nullptr;
    UStringValue* text = nullptr;
    UIntValue* choices = nullptr;
    UComboBox* box = nullptr;
};

TEST_F(ComboBoxes, DownOpensTheChoicesAndChoosingWritesTheText)
{
    // The list exists only while the popup runs, so its state is copied out from inside a step.
    // The starting values 0 and -1 make the checks below fail if that step never got its list.
    int32_t rows = 0, selectedRow = -1;
    EXPECT_TRUE(pressDown({[&] {
                               UStringList* list = shownList();
                               ASSERT_NE(nullptr, list);
                               rows = list->getRowCount();
                               selectedRow = list->getFirstSelectedRow();
                               EXPECT_STREQ("1", list->getStringAt(0));
                           },
                           clickRow(0, true), clickRow(0, false)}));
    EXPECT_EQ(4, rows);
    EXPECT_EQ(2, selectedRow);
    // Row 0 stands for the lowest value of the range, 1, and the text field receives the same
    // choice as "1".
    EXPECT_EQ(1, choices->getValue());
    EXPECT_STREQ("1", shownText().text());
    EXPECT_EQ(1, listTarget.told);
    EXPECT_EQ(1, textTarget.told);
    EXPECT_EQ(box->getEditControl(), controller->getFocusView());
}

TEST_F(ComboBoxes, WithoutTargetUpdateTheTextChangesButItsTargetIsNotTold)
{
    // Row 3 is the value 4. The switch concerns the text's target alone: the list value still
    // tells its own target once.
    box->setUpdateTargetOnSelect(false);
    pressDown({clickRow(3, true), clickRow(3, false)});
    EXPECT_EQ(4, choices->getValue());
    EXPECT_STREQ("4", shownText().text());
    EXPECT_EQ(0, textTarget.told);
    EXPECT_EQ(1, listTarget.told);
}

TEST_F(ComboBoxes, ClosingWithoutAChoiceChangesNothingAndOtherKeysAreNotTaken)
{
    pressDown({[this] { key(platform::VK_ESCAPE); }});
    EXPECT_EQ(3, choices->getValue());
    EXPECT_STREQ("start", shownText().text());
    // Neither count can be negative, so a sum of 0 proves that both targets stayed untold.
    EXPECT_EQ(0, textTarget.told + listTarget.told);
    EXPECT_EQ(box->getEditControl(), controller->getFocusView());
    // Called directly and without a script, because the Left key opens no popup that would have to
    // be closed. The false answer leaves the key to others.
    EXPECT_FALSE(box->onKeyDown(UKeyCode(0, kLeftKey, 0)));

    // Without a list value nothing opens.
    box->setListValue(nullptr);
    // Returns at once with -1, so no timer is needed to end a popup here either.
    EXPECT_EQ(-1, box->openList());
}

} // namespace comboboxtest
