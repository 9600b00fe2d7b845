// Text editor windows and panels: the editor fills them and has the focus,
// they answer "ModelCompare" for their buffer only.

#include <gtest/gtest.h>

#include <string>

#include "framework/core/CmArray.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/controls/UTextEditorWindow.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UDesktop.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace editorwindowtest {

class TextEditorWindows : public controllertest::ControllerFixture
{
};

// Sends the question a window is asked when someone looks for the view of a model, and hands back
// its answer: 1 for the model it shows, 0 for another.
int32_t askModel(UWindow* window, CmObject* model)
{
    FMessage compare("ModelCompare");
    compare.setObjectAttribute("Model", model, false);
    return window->notify(compare);
}

TEST_F(TextEditorWindows, TheEditorFillsTheWindowAndAnswersForItsBuffer)
{
    // The test keeps its own reference to the buffer until the last line, so the buffer can still
    // be asked about after the editor has been given another value.
    auto* buffer = new UTextEditorBuffer;
    // The length is given in bytes: 8 for "document", 1 for the space and 4 for "text" make 13.
    buffer->setTextBytes("document text", 13);
    UFont font(3, 16);
    auto* window = new UTextEditorWindow(URect(40, 40, 340, 240), FString("Notes"), buffer, 0, &font);
    window->show();
    pump();
    // This has to stop the test on failure, because front() of an empty list is undefined.
    ASSERT_EQ(1u, window->getSubViews().size());
    auto* editor = cmCast<UTextEditorView>(window->getSubViews().front());
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ(editor, window->getFocusView());
    // The editor's rectangle is in the window's own coordinates, so it starts at 0, 0 and not at
    // the 40, 40 of the window.
    EXPECT_EQ(URect(0, 0, window->getWidth(), window->getHeight()), editor->getSize());
    EXPECT_EQ(16, editor->getFont().getSize());
    EXPECT_EQ(UTextEditorWindow::kWindowStyle, window->getStyle());
    ASSERT_NE(nullptr, editor->getControl());
    // Reads the text back from the native control, which shows that it got past the buffer and the
    // view to the platform.
    EXPECT_EQ("document text", platform::getWindowText(editor->getControl()));
    EXPECT_EQ(editor, buffer->getView());

    EXPECT_EQ(1, askModel(window, buffer));
    auto* other = new UTextEditorBuffer;
    // A second buffer of the same class gets 0: being a text buffer is not enough, it must be the
    // one shown.
    EXPECT_EQ(0, askModel(window, other));
    other->release();
    window->setFont(UFont(3, 20));
    EXPECT_EQ(20, editor->getFont().getSize());

    // An editor over a value of another class answers no buffer.
    auto* string = new UStringValue("x");
    editor->setValue(string);
    string->release();
    // The window was built with this buffer and still gets 0 for it, so the answer follows the
    // editor's present value and not the constructor's argument.
    EXPECT_EQ(0, askModel(window, buffer));
    window->close();
    pump();
    buffer->release();
}

TEST_F(TextEditorWindows, PanelAnswersForItsBuffer)
{
    auto* buffer = new UTextEditorBuffer;
    // No font is passed here, which the constructor accepts as well.
    auto* panel = new UTextEditorPanel(URect(60, 60, 260, 200), FString("Panel"), buffer, 0, nullptr);
    panel->show();
    pump();
    EXPECT_EQ(1, askModel(panel, buffer));
    EXPECT_STREQ("UTextEditorPanel", panel->getClassName());
    // The desktop test below relies on this: a search narrowed to "UPanel" must also find the
    // derived panel.
    EXPECT_TRUE(panel->isTypeOf("UPanel"));
    EXPECT_EQ(UColor::standard(1).getRGB(), panel->getBackground().getColor().getRGB());
    panel->close();
    pump();
    buffer->release();
}

// The desktop finds the window that already shows a buffer by asking each
// window; the class narrows the search.
TEST_F(TextEditorWindows, TheDesktopFindsTheWindowShowingABuffer)
{
    UDesktop* desktop = UDesktop::getInstance();
    ASSERT_NE(nullptr, desktop);
    auto* notes = new UTextEditorBuffer;
    auto* tools = new UTextEditorBuffer;
    // No window is ever made for this buffer, so a search for it must come back empty.
    auto* unshown = new UTextEditorBuffer;
    auto* window = new UTextEditorWindow(URect(40, 40, 340, 240), FString("Notes"), notes, 0, nullptr);
    auto* panel = new UTextEditorPanel(URect(60, 60, 260, 200), FString("Tools"), tools, 0, nullptr);
    // The identifier differs from the title "Notes" by its first letter only. The lookup of
    // "Notes" further down must fail, so neither the title nor another case will do.
    window->setIdentifier(FString("notes"));
    window->show();
    panel->show();
    pump();
    struct Case
    {
        const char* className;
        CmObject* model;
        UWindow* found;
    };
    // A null class name admits windows of any class and a null model any model. When both are
    // given both must fit: "UTextEditorWindow" with the tools buffer finds nothing, since that
    // buffer is shown by a panel.
    for (const Case& c : {Case{nullptr, notes, window}, Case{nullptr, tools, panel},
                          Case{"UTextEditorWindow", notes, window}, Case{"UTextEditorWindow", tools, nullptr},
                          Case{"UPanel", tools, panel}, Case{nullptr, unshown, nullptr},
                          Case{"UTextEditorPanel", nullptr, panel}}) {
        SCOPED_TRACE(std::string(c.className ? c.className : "any") + (c.model == notes ? " notes" : " other"));
        EXPECT_EQ(c.found, desktop->findWindow(c.className, c.model));
    }
    EXPECT_EQ(window, desktop->findWindowByIdentifier("notes"));
    EXPECT_EQ(window, desktop->findWindowByIdentifier("notes", notes));
    EXPECT_EQ(nullptr, desktop->findWindowByIdentifier("notes", tools));
    EXPECT_EQ(nullptr, desktop->findWindowByIdentifier("Notes"));

    CmArray shown(0, 4);
    desktop->collectWindowsByModel(tools, shown);
    ASSERT_EQ(1, shown.count());
    EXPECT_EQ(panel, shown.at(0));
    // Emptied so that the next count tells of the next call alone.
    shown.removeAll();
    desktop->collectWindowsByModel(notes, shown, "UPanel");
    EXPECT_EQ(0, shown.count());
    // Collecting by a null model yields nothing, unlike findWindow above, where a null model
    // leaves the choice to the class.
    desktop->collectWindowsByModel(nullptr, shown);
    EXPECT_EQ(0, shown.count());
    desktop->collectWindowsOfClass("UTextEditorPanel", shown);
    ASSERT_EQ(1, shown.count());
    EXPECT_EQ(panel, shown.at(0));
    // Every window; panels lie in front of documents, their plane is searched first.
    shown.removeAll();
    desktop->collectWindowsOfClass(nullptr, shown);
    EXPECT_EQ(desktop->countWindows(), shown.count());
    EXPECT_LT(shown.indexOfIdentical(panel), shown.indexOfIdentical(window));
    // The comparison before this one would also hold if the panel were missing and its index
    // negative; this line rules that out.
    EXPECT_GE(shown.indexOfIdentical(panel), 0);

    window->close();
    panel->close();
    pump();
    // The buffers are let go only after the windows over them are closed and the pending events
    // are handled.
    for (UTextEditorBuffer* b : {notes, tools, unshown})
        b->release();
}

} // namespace editorwindowtest
