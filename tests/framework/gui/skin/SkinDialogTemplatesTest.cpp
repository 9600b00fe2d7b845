// The ready-made dialogs and the popup slider with the test skin loaded:
// each builds the skin's template and answers through it.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UCustomImage.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/controls/UTextFindConroller.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/FindDocument.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/skin/TestSkinFixture.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"

namespace skindialogtemplatestest {

// The panel picture's bevel: light top and left edges, dark bottom and right, the face between.
constexpr uint32_t kPanelLight = 0xE0E0E8, kPanelFace = 0xA0A0B0, kPanelDark = 0x404050;

// Checks the skin's alert, input, find and popup slider templates, and the custom image's settings
// key, against the fixture's wizard. A modal dialog blocks its caller, so withSteps does the
// looking and clicking from timer ticks, while the popup slider takes its steps from the idle
// script. Those steps copy what they see into locals of the test, and the expectations on them run
// once the dialog has returned. A test that makes another wizard current puts the fixture's one
// back at its end.
class SkinDialogs : public testskin::TestSkinFixture
{
protected:
    // Goes by the active window, so it answers for whichever dialog is in front at the moment a
    // step runs. The callers test the result for null before they use it.
    static UModalDialog* shownDialog() { return cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow())); }
    // Looks the dialog up at the time of the click, because it does not exist yet when the list of
    // steps is written. A failed assertion leaves just this helper, and the caller goes on.
    static void clickButton(int32_t tag)
    {
        UModalDialog* dialog = shownDialog();
        ASSERT_NE(nullptr, dialog);
        UControl* button = UModalDialog::findControlByTag(dialog, tag);
        ASSERT_NE(nullptr, button);
        UPoint p;
        button->getScreenPosition(p);
        // getScreenPosition has turned p into screen coordinates in place; five pixels further in
        // lands inside the button and not on its border.
        const platform::IPoint at{p.x + 5, p.y + 5};
        // The cursor goes there first, so that code asking for the cursor position and code
        // reading the event see the same point.
        platform::setCursorPos(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // The panel picture drawn at the top left of the client area, as X shows it.
    static void expectPanelAtTopLeft(const platform::Bitmap& image)
    {
        // The samples below reach column and row 31, so a smaller picture, or an empty one from a
        // step that did not get to its shot, has to stop here.
        ASSERT_GE(image.width(), 32);
        ASSERT_GE(image.height(), 32);
        // The mask drops the top byte, since the constants hold just red, green and blue. Row 10
        // and column 10 cross the edges away from the corners, where the light and dark bevels
        // meet.
        EXPECT_EQ(image.at(0, 10) & 0xFFFFFF, kPanelLight);
        EXPECT_EQ(image.at(16, 16) & 0xFFFFFF, kPanelFace);
        EXPECT_EQ(image.at(31, 10) & 0xFFFFFF, kPanelDark);
        EXPECT_EQ(image.at(10, 31) & 0xFFFFFF, kPanelDark);
    }
    // Tells whether text was drawn within r without depending on exact glyph shapes. The rectangle
    // is cut off at the picture's right and bottom; its left and top must not be negative.
    static int32_t darkPixels(const platform::Bitmap& image, const URect& r)
    {
        int32_t dark = 0;
        for (int32_t y = r.top; y < r.bottom && y < image.height(); ++y)
            for (int32_t x = r.left; x < r.right && x < image.width(); ++x) {
                const uint32_t c = image.at(x, y);
                // The comparison takes the whole sum and adds 0 or 1. Black gives 0 and counts,
                // while the panel's dark edge 0x404050 gives 64 + 64 + 80 = 208 and its face 496,
                // so the panel itself adds nothing.
                dark += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 200;
            }
        return dark;
    }
    // Searches depth first, so everything below a view comes before its next sibling, and the
    // first match wins. The starting view itself is not tested.
    static UView* findOfClass(UView* view, const char* className)
    {
        for (UView* v : view->getSubViews()) {
            if (v->isA(className))
                return v;
            if (UView* found = findOfClass(v, className))
                return found;
        }
        return nullptr;
    }
};

TEST_F(SkinDialogs, APopupOverAValueBuildsTheSkinsSliderAndDragsItsValue)
{
    struct Case
    {
        int32_t style;
        const char* sliderClass;
        int32_t width, height;
        // The slider's place in the popup: an inset of 4 leaves 16 by 100 of the 24 by 108 popup,
        // and an inset of 6 leaves 168 by 16 of the 180 by 28 one.
        URect slider;
        int32_t dx, dy;
    } cases[] = {
        {USlider::kVertical, "UBitmapSlider", 24, 108, URect(4, 4, 20, 104), 0, -20},
        {USlider::kHorizontal, "USlider", 180, 28, URect(6, 6, 174, 22), 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sliderClass);
        // 512 is the middle of the range, so a drag in either direction has room to change the
        // value and the sign of the change shows.
        auto* value = new UIntValue(0, 1024);
        value->setValue(512);
        // Filled in while the popup is open, since it can no longer be asked once openPopupSlider
        // has returned.
        std::string shownClass;
        URect popupSize, sliderSize;
        UValue* bound = nullptr;
        const uint32_t start = platform::tickCount();
        script.steps = {{start,
                         [&] {
                             UPopupSlider* p = controlstest::openPopupSlider();
                             // Without a popup or a slider the locals keep their starting values,
                             // and the comparisons after the call report it.
                             if (!p || !p->getSlider())
                                 return;
                             popupSize = p->getSize();
                             shownClass = p->getSlider()->getClassName();
                             sliderSize = p->getSlider()->getSize();
                             bound = p->getSlider()->getValue();
                         }},
                        {start + 50,
                         [&] {
                             // The move is relative to wherever the cursor is by now, so the drag
                             // does not depend on where the popup put itself. Screen y grows
                             // downwards, which makes a dy of -20 a move up.
                             const platform::IPoint at = platform::getCursorPos();
                             platform::setCursorPos({at.x + c.dx, at.y + c.dy});
                         }},
                        {start + 300, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }}};
        // The popup is opened as if from a press, with the left button held; the last step lets go
        // of it and so ends the drag.
        platform::injectKeyState(platform::VK_LBUTTON, true);
        openPopupSlider(nullptr, UPoint(300, 300), value, c.style);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        // The steps hold references to locals of this pass of the loop, so none may be left for
        // the idle script after it.
        script.steps.clear();

        EXPECT_EQ(shownClass, c.sliderClass);
        EXPECT_EQ(popupSize.getWidth(), c.width);
        EXPECT_EQ(popupSize.getHeight(), c.height);
        EXPECT_EQ(sliderSize, c.slider);
        EXPECT_EQ(bound, value);
        // Up or right on the template's slider raises the value.
        EXPECT_GT(value->getValue(), 512);
        EXPECT_EQ(controlstest::openPopupSlider(), nullptr);
        // The value is read and compared above, so the test gives up its reference last.
        value->release();
    }
}

TEST_F(SkinDialogs, AnAlertShowsTheSkinsCustomAlertAndItsButtonsAnswer)
{
    const char* message = "Replace the file?";
    platform::Bitmap image;
    FString shownMessage;
    // The empty first step leaves the dialog one timer tick to come up before the next one looks
    // at it. The third dismisses it, which lets showAlert return.
    const int32_t answer = withSteps({[] {},
                                      [&] {
                                          UModalDialog* alert = shownDialog();
                                          ASSERT_NE(nullptr, alert);
                                          ASSERT_TRUE(alert->isTypeOf("UAlert"));
                                          // The message is read through the value bound to the
                                          // display. If there is no such control or value,
                                          // shownMessage stays empty and the comparison below
                                          // fails.
                                          if (auto* text = cmCast<UControl>(findOfClass(alert, "UTextDisplay")))
                                              if (UValue* v = text->getValue())
                                                  v->toString(shownMessage);
                                          image = shot(alert);
                                      },
                                      [] { clickButton(2); }},
                                     [&] { return showAlert(message, "Replace", "Cancel", nullptr); });
    // The button tagged 2 is the second one, "Cancel", and its tag comes back as the answer.
    EXPECT_EQ(answer, 2);
    EXPECT_STREQ(shownMessage.text(), message);
    expectPanelAtTopLeft(image);
    // The template's text display shows the message.
    EXPECT_GT(darkPixels(image, URect(40, 8, 190, 28)), 20);
}

// A control bound to the value, at any depth; null when none.
UControl* controlOf(UView* view, UValue* value)
{
    // Compares the value's address, not its content, so another control that happens to show the
    // same number does not match.
    for (UView* v : view->getSubViews()) {
        if (auto* control = cmCast<UControl>(v))
            if (control->getValue() == value)
                return control;
        if (UControl* found = controlOf(v, value))
            return found;
    }
    return nullptr;
}

TEST_F(SkinDialogs, AnAlertControllerBuildsATemplateOfItsOwnTextBelowTheMessage)
{
    const char* const source = "<skin><templates><template name=\"RememberChoice\" size=\"0,0,220,24\">"
                               "<checkbox name=\"remember\" title=\"Remember the choice\" size=\"0,2,200,20\"/>"
                               "</template></templates></skin>";
    struct Case
    {
        const char* source;
        bool built;
    } cases[] = {{source, true}, {"<skin><templates><template name=\"RememberChoice\"", false}};
    // The second source breaks off inside the template tag. The alert must still open and answer,
    // just without the extra view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.built);
        auto* alertController = new UAlertController(c.source, "RememberChoice");
        UValue* remember = alertController->addIntValue(nullptr, 0, "remember", 0, 1);
        // customLook starts as true so that a step that never ran fails its expectation; for the
        // broken source, found and below would pass with their starting values.
        bool found = false, below = false, customLook = true;
        const int32_t answer = withSteps(
            {[] {},
             [&] {
                 auto* alert = cmCast<UAlert>(shownDialog());
                 ASSERT_NE(nullptr, alert);
                 customLook = findOfClass(alert, "UTextView") == nullptr; // the built-in message view
                 UControl* box = controlOf(alert, remember);
                 found = box != nullptr;
                 if (!box)
                     return;
                 // Both sides of the comparison are positions in the alert: the box's top edge may
                 // touch the bottom of the text area but not overlap it.
                 UPoint top;
                 box->localToWindow(top);
                 below = top.y >= alert->getTextRect().bottom;
                 // Starts five pixels inside the box and is converted to screen coordinates in
                 // place, so the click needs no further offset.
                 UPoint p(5, 5);
                 box->getScreenPosition(p);
                 platform::setCursorPos({p.x, p.y});
                 platform::injectButton(1, true, {p.x, p.y});
                 platform::injectButton(1, false, {p.x, p.y});
             },
             [] { clickButton(1); }},
            [&] { return alertController->run("Keep both files?", "Keep", "Replace", nullptr, nullptr); });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(found, c.built);
        EXPECT_EQ(below, c.built) << "the template's view goes below the message";
        EXPECT_FALSE(customLook) << "the built-in alert, not the skin's \"CustomAlert\"";
        // The click takes the value from 0 to 1, which shows that the box is bound to it. It is
        // read before the controller is released, as the test holds no reference of its own.
        EXPECT_EQ(remember->getValue(), c.built ? 1 : 0);
        EXPECT_EQ(wizard.getDescription()->findTemplate("RememberChoice"), nullptr)
            << "the text's description was a temporary one";
        alertController->release();
    }
}

TEST_F(SkinDialogs, TheInputDialogsShowTheSkinsCommonDialogAndOkGivesTheBoundText)
{
    platform::Bitmap image;
    bool fromTemplate = false;
    // With the template the field starts from the result's own text.
    FString result("Piano 1");
    const bool ok = withSteps({[] {},
                               [&] {
                                   auto* dialog = cmCast<UCommonDialog>(shownDialog());
                                   ASSERT_NE(nullptr, dialog);
                                   fromTemplate = dialog->hasTemplateContent();
                                   image = shot(dialog);
                               },
                               [] { clickButton(1); }},
                              [&] { return UCommonDialog::askText("Rename", "Name:", "Organ", result); });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fromTemplate);
    expectPanelAtTopLeft(image);
    // The prompt's text and the field's initial text.
    EXPECT_GT(darkPixels(image, URect(40, 8, 120, 28)), 10);
    EXPECT_GT(darkPixels(image, URect(124, 8, 252, 28)), 10);
    // "Organ" was passed as well, so getting "Piano 1" back shows that the field started from the
    // result and that OK returned the field's text unchanged.
    EXPECT_STREQ(result.text(), "Piano 1");
}

TEST_F(SkinDialogs, TheFindDialogOpensFromTheSkinsTemplateAndSearchesTheEditor)
{
    auto [document, buffer, view] = controlstest::openFindDocument();
    pump();

    auto* find = new UTextFindConroller(buffer, "Skin Find");
    // The null name asks for the default template, and the document becomes the panel's parent.
    // This dialog does not block, so the test pumps events itself instead of using steps.
    UWindow* panel = find->openFindDialog(document, nullptr);
    ASSERT_NE(panel, nullptr);
    pump();
    EXPECT_EQ(panel->getParentWindow(), document);
    EXPECT_TRUE(panel->getName().equals("Find"));
    // The skin's field, not the built-in combo box, holds the find text.
    auto* field = cmCast<UControl>(findOfClass(panel, "UTextEdit"));
    ASSERT_NE(field, nullptr);
    // The same value object and not a copy, so text typed into the field is what the controller
    // searches for.
    EXPECT_EQ(field->getValue(), find->getParameter("findText"));

    // Typed into the field and entered: the first match is selected.
    controller->setFocusView(field);
    controlstest::typeAndEnter("two");
    pump();
    int32_t start = -1, end = -1;
    ASSERT_TRUE(view->getSelection(start, end));
    // The end is one past the last character: 7 - 4 = 3, the length of "two". The second match
    // below runs from 14 to 17 in the same way.
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 7);
    // Find Next, clicked, goes on to the second.
    UControl* next = UModalDialog::findControlByTag(panel, 3);
    ASSERT_NE(next, nullptr);
    UPoint p;
    next->getScreenPosition(p);
    platform::setCursorPos({p.x + 5, p.y + 5});
    platform::injectButton(1, true, {p.x + 5, p.y + 5});
    platform::injectButton(1, false, {p.x + 5, p.y + 5});
    pump();
    ASSERT_TRUE(view->getSelection(start, end));
    EXPECT_EQ(start, 14);
    EXPECT_EQ(end, 17);

    // The panel is closed and its events are pumped before the controller behind it is released.
    // The buffer goes last, after the controller and the document that worked on it.
    panel->close();
    pump();
    find->release();
    document->close();
    pump();
    buffer->release();
}

TEST_F(SkinDialogs, ASkinWithoutAFindDialogGetsTheBuiltInOneOnTheDesktop)
{
    // Has no skin loaded, so the find template cannot come from one. It is a local, so the
    // fixture's wizard has to be current again before the end of the test.
    UIWizard bare;
    UIWizard::setCurrent(&bare);
    auto* buffer = new UTextEditorBuffer;
    auto* find = new UTextFindConroller(buffer, "Bare Find");
    UWindow* panel = find->openFindDialog(nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    pump();
    // Opening the dialog has put the built-in template into the current wizard's description,
    // where the lookup now finds it.
    EXPECT_TRUE(bare.getDescription()->findTemplate("FindTextDialog"));
    EXPECT_EQ(panel->getParentWindow(), UDesktop::getInstance());
    EXPECT_TRUE(panel->getName().equals("Find"));
    ASSERT_FALSE(panel->getSubViews().empty());
    EXPECT_EQ(panel->getSubViews()[0]->getWidth(), 320);
    UControl* close = UModalDialog::findControlByTag(panel, 4);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getValue(), find->getParameter("close"));
    // A template the skin does not have is not made up.
    EXPECT_EQ(find->openFindDialog(nullptr, "OtherFind"), nullptr);
    panel->close();
    pump();
    find->release();
    buffer->release();
    UIWizard::setCurrent(&wizard);
}

// The custom image keeps its picture per skin and per template.
TEST_F(SkinDialogs, ACustomImageKeysItsSettingsBySkinNameAndTemplate)
{
    // Counted first, so the checks below measure the difference and observers from elsewhere do
    // not matter.
    const int32_t observers = UIWizardObserver::countObservers();
    auto* window = new UWindow(URect(30, 30, 230, 230), UWindow::kTitle, FString("pictures"));
    UView* built = wizard.createViewFromTemplate("TestPicture", nullptr, nullptr);
    ASSERT_NE(built, nullptr);
    window->addView(built);
    // Made directly and not by the wizard, so it has no template around it and its key ends after
    // the skin's name.
    auto* alone = new UCustomImage(URect(100, 100, 132, 132), nullptr, 16, nullptr);
    window->addView(alone);
    window->show();
    pump();
    auto* skinned = cmCast<UCustomImage>(findOfClass(built, "UCustomImage"));
    ASSERT_NE(skinned, nullptr);
    EXPECT_STREQ(skinned->getSettingsKey().text(), "UCustomImage\\Test Skin\\TestPicture");
    EXPECT_STREQ(alone->getSettingsKey().text(), "UCustomImage\\Test Skin");
    // Both watch the wizard's loads from their making on.
    EXPECT_EQ(UIWizardObserver::countObservers(), observers + 2);
    window->close();
    pump();

    // A skin without a name and no template around: the class name alone.
    UIWizard bare;
    UIWizard::setCurrent(&bare);
    bare.addDescriptionText("<skin><templates><template name='t' size='0,0,10,10'/></templates></skin>");
    window = new UWindow(URect(30, 30, 230, 230), UWindow::kTitle, FString("pictures"));
    alone = new UCustomImage(URect(0, 0, 32, 32), nullptr, 16, nullptr);
    window->addView(alone);
    window->show();
    pump();
    EXPECT_STREQ(alone->getSettingsKey().text(), "UCustomImage");
    window->close();
    pump();
    UIWizard::setCurrent(&wizard);
    // Closing the windows has destroyed the images and ended their watching, so the count is back
    // where it began.
    EXPECT_EQ(UIWizardObserver::countObservers(), observers);
}

} // namespace skindialogtemplatestest
