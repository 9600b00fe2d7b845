#include <gtest/gtest.h>

#include <string>

#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsTopEditor.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"

namespace {

std::string tipFor(UValue* value, const char* tip)
{
    auto* control = new UControl(URect(0, 0, 40, 18), FString("box"), value);
    control->setTooltip(FString(tip));
    FString out;
    VsToolTipDisplay::tipOf(control, UPoint(1, 1), out);
    control->release();
    return out.text();
}

TEST(VsToolTipDisplayTest, TipThenTheValueUnlessAMenuOrEmpty)
{
    auto* level = new UIntValue(0, 10);
    level->setValue(5);
    EXPECT_EQ(tipFor(level, "Level"), "Level [5]");
    auto* menu = new UMenu;
    menu->addItem("Sine");
    auto* wave = new UMenuValue(menu, false);
    menu->release();
    EXPECT_EQ(tipFor(wave, "Waveform"), "Waveform") << "the choice shows on the control already";
    auto* empty = new UStringValue;
    EXPECT_EQ(tipFor(empty, "Name"), "Name");
    auto* plain = new UValue;
    plain->setValue(1);
    EXPECT_EQ(tipFor(plain, "Switch"), "Switch");
    for (UValue* v : {static_cast<UValue*>(level), static_cast<UValue*>(wave), static_cast<UValue*>(empty), plain})
        v->release();
}

// The five views come from elements that bind "param:" names; the window owns them.
UView* verified(VsTopEditor& top, UWindow& window, const char* valueName)
{
    auto* view = new UView(URect(0, 0, 40, 18), FString(valueName));
    window.addView(view);
    const std::unique_ptr<UIElement> element =
        elementtest::readElement(UITag::kValueBox, std::string("name=") + valueName);
    EXPECT_EQ(top.verifyView(view, static_cast<UIViewElement*>(element.get())), view);
    return view;
}

int32_t focus(VsTopEditor& top, const char* command)
{
    FMessage message("Focus");
    message.setStringAttribute("name", command);
    return top.notify(message);
}

using editortest::EditorFixture;

TEST_F(EditorFixture, TopEditorForgetsAViewThatGoesAndFocusesTheNewOnes)
{
    TesselEditor* editor = makeEditor();
    editor->loadSkin();
    auto* top = static_cast<VsTopEditor*>(editor->findController("topEditor", "VsTopEditor"));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(editor->findController("tipDisplay", "UToolTipDisplay"), nullptr);
    EXPECT_NE(top->getParameter("currentProgramName"), nullptr) << "answers the editor's names";

    auto* window = new UWindow(URect(0, 0, 200, 100), 0, FString("top"));
    UView* high = verified(*top, *window, "param:Velocity High");
    verified(*top, *window, "param:Volume");
    EXPECT_EQ(top->getView(VsTopEditor::kVelocityHigh), high);
    EXPECT_EQ(top->getView(VsTopEditor::kNoteLow), nullptr);
    // A page change inside the full layout takes the views without resetViews.
    window->removeAllViews();
    EXPECT_EQ(top->getView(VsTopEditor::kVelocityHigh), nullptr);
    EXPECT_EQ(focus(*top, "Focus HiVel"), kMessageHandled) << "handled with nothing to focus";

    // Closed and opened again: the new views take the commands.
    editor->resetViews();
    UView* again = verified(*top, *window, "param:Velocity High");
    UView* root = verified(*top, *window, "param:Root Key");
    EXPECT_EQ(focus(*top, "Focus HiVel"), kMessageHandled);
    EXPECT_TRUE(window->isFocusView(again));
    EXPECT_EQ(focus(*top, "Focus RootKey"), kMessageHandled);
    EXPECT_TRUE(window->isFocusView(root));
    FMessage unrelated("Idle");
    EXPECT_EQ(top->notify(unrelated), kMessageNotHandled);
    window->setFocusView(nullptr);
    window->removeAllViews();
    window->release();
}

} // namespace
