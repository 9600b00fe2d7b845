// Non-modal dialogs (front of the document windows, the dialog scheme, the
// focus left with the frame when closed) and type-ahead selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UDialog.h"
#include "framework/gui/controls/UKeySelector.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace dialogtest {

// A plain list as the source of the key selector. Indexes run from 0 and wrap at the end, so a
// search can start at the selected item and still see the whole list.
class Names : public IKeySelectorSource
{
public:
    std::vector<std::string> items;
    int32_t selected = 0;
    const char* first(int32_t& index, void*& context) override
    {
        if (items.empty())
            return nullptr;
        context = this;
        // A search starts at the selected item, or at the first one when nothing is selected.
        index = selected < 0 ? 0 : selected;
        return items[size_t(index)].c_str();
    }
    const char* next(int32_t& index, void*) override
    {
        // Wraps from the last item to the first. The list must not be empty here, as the modulo
        // would divide by zero; first answers null in that case.
        index = (index + 1) % int32_t(items.size());
        return items[size_t(index)].c_str();
    }
    void select(int32_t index, void*) override
    {
        if (index >= 0)
            selected = index;
    }
};

class KeySelectors : public controllertest::ControllerFixture
{
protected:
    void idleAfter(uint32_t ms)
    {
        // The clock is moved by hand and an idle message lets the selector notice the time, so no
        // test really waits.
        platform::advanceClock(ms);
        FMessage idle("Idle");
        selector.notify(idle);
    }
    bool type(char c, uint8_t modifiers = 0) { return selector.onKeyDown(UKeyCode(uint8_t(c), 0, modifiers)); }
    Names names;
    // Declared after the names, whose address it takes.
    UKeySelector selector{&names};
};

TEST_F(KeySelectors, LettersRefineWithinASecondAndStartOverAfterIt)
{
    names.items = {"alpha", "Beta", "bravo"};
    EXPECT_TRUE(type('b'));
    EXPECT_EQ(1, names.selected);
    idleAfter(500);
    EXPECT_TRUE(type('R')); // without regard to case
    // Within the second the prefix grows to "br". Beta no longer fits, so the selection goes on to
    // bravo.
    EXPECT_EQ(2, names.selected);
    EXPECT_EQ("br", selector.getPrefix());
    idleAfter(1001);
    EXPECT_FALSE(selector.isActive());
    EXPECT_TRUE(type('b')); // a new search after bravo, wrapping
    // Bravo also begins with b but is the current item, so the new search passes it: alpha does
    // not fit, Beta does.
    EXPECT_EQ(1, names.selected);
}

TEST_F(KeySelectors, KeysThatAreNotTakenAndWhatTheyLeave)
{
    names.items = {"alpha", "beta", "bravo"};
    ASSERT_TRUE(type('b'));
    // No item continues "b" with z: selection and prefix stay.
    EXPECT_FALSE(type('z'));
    EXPECT_EQ(1, names.selected);
    EXPECT_EQ("b", selector.getPrefix());
    // A modifier or a key without a printable character ends the prefix.
    EXPECT_FALSE(type('r', 4));
    EXPECT_FALSE(selector.isActive());
    ASSERT_TRUE(type('a'));
    EXPECT_FALSE(type('\r'));
    EXPECT_EQ("", selector.getPrefix());

    // With fewer than two items there is nothing to choose between, so the key is left to others.
    Names one;
    one.items = {"alpha"};
    UKeySelector single(&one);
    EXPECT_FALSE(single.onKeyDown(UKeyCode('a', 0, 0)));
    Names none;
    UKeySelector empty(&none);
    EXPECT_FALSE(empty.onKeyDown(UKeyCode('a', 0, 0)));
}

class Dialogs : public controllertest::ControllerFixture
{
};

TEST_F(Dialogs, ADialogComesToTheFrontWithTheDialogSchemeAndLeavesTheFocusToTheFrame)
{
    auto* dialogScheme = new UScheme();
    UScheme::setDialog(dialogScheme);
    // The scheme stays in use as the dialog scheme after the test gives back its own reference.
    dialogScheme->release();
    UScheme before;
    // Another scheme is made current first, so the comparison below shows that creating the dialog
    // switched it.
    UScheme::setCurrent(&before);
    auto* doc = new UWindow(URect(0, 0, 200, 100), 0, FString("doc"));
    doc->createNativeWindow();
    auto* dialog = new UDialog(URect(50, 50, 250, 150), UWindow::kTitle, FString("tools"));
    ASSERT_TRUE(dialog->getHandle());
    EXPECT_EQ(0x40040, dialog->getStyle());
    EXPECT_EQ(dialog, controller->getDesktop()->getFrontDocWindow());
    EXPECT_EQ(dialogScheme, UScheme::getCurrent());
    EXPECT_EQ(dialogScheme, dialog->getScheme());
    EXPECT_EQ(UController::kWindowClassNames[0], platform::getClassName(dialog->getHandle()));
    EXPECT_EQ(platform::WS_CAPTION, platform::getStyle(dialog->getHandle()) & platform::WS_CAPTION);

    dialog->show();
    platform::setFocus(dialog->getHandle());
    dialog->destroy();
    // No frame window in this controller: nothing holds the focus, and nothing is left dangling.
    EXPECT_EQ(doc, controller->getDesktop()->getFrontDocWindow());
    doc->destroy();
    // Both settings are global. The local scheme ends with this test, so it must not stay current.
    UScheme::setCurrent(nullptr);
    UScheme::setDialog(nullptr);
}

TEST_F(Dialogs, ClosedWithTheFocusInItTheDialogLeavesTheKeysToTheFrame)
{
    // Starting the controller creates the frame window, which the previous test does without; it
    // is the one to get the focus back.
    ASSERT_TRUE(controller->startup(""));
    ASSERT_TRUE(controller->getFrameWindowHandle());
    auto* dialog = new UDialog(URect(50, 50, 250, 150), UWindow::kTitle, FString("tools"));
    dialog->show();
    platform::setFocus(dialog->getHandle());
    ASSERT_EQ(dialog->getHandle(), platform::getFocus());
    dialog->destroy();
    EXPECT_EQ(controller->getFrameWindowHandle(), platform::getFocus());
    controller->shutdown();
}

// A message the dialog leaves goes to the view that holds it.
class Holder : public UView
{
public:
    // Records what reaches it and answers 7, a value that shows the answer came from here and not
    // from the dialog.
    Holder() : UView(URect(0, 0, 10, 10), FString("holder")) {}
    std::vector<std::string> heard;
    int32_t notify(FMessage& message) override
    {
        heard.push_back(message.getName());
        return 7;
    }
};

TEST_F(Dialogs, MessagesTheDialogLeavesGoToItsHolderButContextMenusDoNot)
{
    auto* dialog = new UDialog(URect(50, 50, 250, 150), 0, FString("tools"));
    FMessage unknown("Something Else");
    EXPECT_EQ(0, dialog->notify(unknown)); // the desktop's plane holds it: nothing further
    Holder holder;
    // A view has one holder, so the dialog leaves the desktop's plane before it is put into the
    // test's own view.
    controller->getDesktop()->getPlane(UDesktop::kDocPlane)->removeView(dialog);
    holder.addView(dialog);
    EXPECT_EQ(7, dialog->notify(unknown));
    FMessage menu("ContextMenu");
    EXPECT_EQ(0, dialog->notify(menu));
    EXPECT_EQ(std::vector<std::string>{"Something Else"}, holder.heard);
    // Taken out before it is destroyed, because the holder is a local object that lives on until
    // the test ends.
    holder.removeView(dialog);
    dialog->destroy();
}

} // namespace dialogtest
