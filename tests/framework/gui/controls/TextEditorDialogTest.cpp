// The text editor dialog and the text view's edit step: OK gives the edited
// text with line feeds only, Cancel and Escape leave everything as it was; the
// editable view offers "Copy" in its context menu.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UTextEditorDialog.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/controls/UTextView.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace texteditordialogtest {

using Steps = controlstest::ModalSteps;

// Records the "Text Edit" messages and the view they name.
class EditTarget : public CmObject
{
public:
    std::vector<CmObject*> views;
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("Text Edit"))
            views.push_back(message.getObjectAttribute("TextView"));
        return 1;
    }
};

class TextEditorDialogs : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new UScheme();
        UScheme::setDefault(scheme);
        // The default stays in place after this release, so the test gives up only its own
        // reference here. The scheme has to be set before a dialog is built or metric() is called,
        // as the layout is checked against its metrics.
        scheme->release();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // Messages still waiting are handled while the controller and the scheme exist. The scheme
        // goes last, after the fixture has been taken down.
        pump();
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    // Starts the steps, then runs `body` (which enters a modal loop).
    void withSteps(std::vector<std::function<void()>> list, const std::function<void()>& body)
    {
        Steps steps;
        steps.steps = std::move(list);
        // The timer has to run before the body is entered, because runModal does not return until
        // a step ends its loop. The steps then arrive from inside that loop, 10 ms apart.
        steps.timer = controller->startTimer(&steps, 0, 10);
        body();
        // The steps object lives on this stack frame, so the timer must stop before the function
        // returns or it would call into a dead object.
        UTimer::stop(steps.timer);
    }
    void click(UView* view)
    {
        UPoint p;
        view->getScreenPosition(p);
        const platform::IPoint at{p.x + 5, p.y + 5};
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // What a click on the button does: its value swings to the maximum.
    static void press(UControl* button)
    {
        ASSERT_NE(nullptr, button);
        ASSERT_NE(nullptr, button->getValue());
        button->getValue()->getIValue2()->setValue(button->getValue()->getMax());
    }
    // Goes through the current scheme, so expected sizes follow its metrics and are not fixed
    // numbers.
    int32_t metric(const char* name) { return UScheme::getCurrent()->getMetric(UScheme::findMetricIndex(name)); }
    UWindow* window = nullptr;
};

TEST_F(TextEditorDialogs, TheEditorIsInsetAndTheDialogLeavesRoomForTheButtons)
{
    auto* dialog = new UTextEditorDialog(URect(100, 100, 500, 400), "Edit", 0);
    EXPECT_TRUE(dialog->isTypeOf("UModalDialog"));
    EXPECT_STREQ("UTextEditorDialog", dialog->getClassName());
    // A dialog counts as cancelled until its OK button says otherwise, so one that never ran reads
    // as cancelled too.
    EXPECT_TRUE(dialog->isCancelled());
    const int32_t m = metric("margin"), h = metric("buttonheight");
    UTextEditorView* editor = dialog->getEditor();
    ASSERT_NE(nullptr, editor);
    // The given rectangle is 400 by 300. It sizes the editor with a margin on each side, in
    // coordinates that start at the dialog's own corner and not at 100, 100.
    EXPECT_EQ(URect(m, m, 400 - m, 300 - m), editor->getSize());
    // The buttons get extra height and take none from the editor. With a margin of 10 and a button
    // height of 20, the editor ends at 290 and the dialog becomes 290 + 20 + 20 = 330 high, more
    // than the 300 asked for.
    EXPECT_EQ(editor->getSize().bottom + h + 2 * m, dialog->getHeight());
    EXPECT_TRUE(editor->getStyle() & 0x1); // sunken edge
    // Tag 1 is the button that accepts and -1 the one that cancels; the modal test below relies on
    // the same two tags.
    ASSERT_NE(nullptr, UModalDialog::findControlByTag(dialog, 1));
    ASSERT_NE(nullptr, UModalDialog::findControlByTag(dialog, -1));
    URect limits;
    dialog->getSizeLimits(limits);
    // The smallest size is 200 by 150. The other two numbers are the largest 32-bit integers,
    // which leaves growth unlimited in practice.
    EXPECT_EQ(URect(200, 150, 0x7FFFFFFF, 0x7FFFFFFF), limits);
    dialog->release();
}

TEST_F(TextEditorDialogs, OnlyAnEditableViewOffersCopyInItsContextMenu)
{
    UTextView plain(URect(0, 0, 50, 20), "plain", 1);
    UTextView editable(URect(0, 0, 50, 20), "to copy", UTextView::kEditable | 1);
    auto* menu = new UContextMenu("Popup Menu", nullptr);
    FMessage ask("ContextMenu");
    ask.setObjectAttribute("ContextMenu", menu, false);
    // The plain view is asked first, while the menu is empty, so the single item counted later
    // must come from the editable view. It answers 0 and adds nothing.
    EXPECT_EQ(0, plain.notify(ask));
    EXPECT_EQ(0, menu->countItems());
    EXPECT_EQ(2, editable.notify(ask));
    ASSERT_EQ(1, menu->countItems());
    UMenuItem* item = menu->getMenu()->getItem(0);
    ASSERT_NE(nullptr, item);
    EXPECT_STREQ("Copy", item->getTitle());
    EXPECT_EQ(1, item->getTag());
    // The item points back at the view that added it, so choosing "Copy" reaches the view that
    // holds the text, told apart by tag 1.
    EXPECT_EQ(&editable, item->getTarget());
    menu->release();
}

TEST_F(TextEditorDialogs, ItsButtonsEndTheModalLoop)
{
    for (const int32_t tag : {1, -1}) {
        auto* dialog = new UTextEditorDialog(URect(100, 100, 500, 400), "Edit", 0);
        dialog->setText("one\ntwo");
        bool pressed = false;
        // The first step does nothing and lets one timer tick pass inside the loop before the
        // button is pressed. The lambdas capture locals by reference, which holds because
        // withSteps returns only after the loop has ended.
        withSteps({[&] {}, [&] {
                       press(UModalDialog::findControlByTag(dialog, tag));
                       pressed = true;
                   }},
                  [&] { dialog->runModal(); });
        // Tells a loop ended by the button from one that returned before the step ever ran.
        EXPECT_TRUE(pressed);
        EXPECT_EQ(tag != 1, dialog->isCancelled()) << tag;
        // The text can still be read after the loop has ended, and it is the same for both buttons
        // because nothing was typed. Its line break comes back as a single line feed.
        EXPECT_STREQ("one\ntwo", dialog->getText().text());
        dialog->release();
    }
}

} // namespace texteditordialogtest
