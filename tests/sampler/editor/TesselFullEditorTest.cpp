// The full editor: its view settings and the macro view's selection, and the
// track ball it makes for the skin.

#include <gtest/gtest.h>

#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "sampler/editor/CTrackBall.h"
#include "sampler/editor/TesselFullEditor.h"
#include "tests/sampler/editor/EditorFixture.h"

namespace {

class FullEditor : public editortest::EditorFixture
{
protected:
    UValue* setting(TesselFullEditor* editor, const char* name)
    {
        IController* settings = editor->getController("viewSettings");
        return settings ? settings->getParameter(name) : nullptr;
    }
};

TEST_F(FullEditor, ViewSettingsKeepOneAreaOnAndTheSelectionFollows)
{
    TesselFullEditor* editor = makeFullEditor();
    // The plug-in's start loaded the skin, which made the controllers.
    auto* selection = dynamic_cast<UStringListValue*>(editor->getParameter("selectMacroView"));
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->getMax() - selection->getMin() + 1, 5);
    EXPECT_EQ(selection->getValue(), 0);

    UValue* global = setting(editor, "showGlobal");
    UValue* keyzones = setting(editor, "showKeyzones");
    ASSERT_NE(global, nullptr);
    ASSERT_NE(keyzones, nullptr);
    EXPECT_EQ(global->getTag(), TesselFullEditor::kViewSettingTag);
    EXPECT_EQ(global->getValue(), 1);
    keyzones->setValue(1);
    pump(); // values tell their dependents in the idle pass
    EXPECT_EQ(global->getValue(), 0);
    EXPECT_EQ(keyzones->getValue(), 1);
    EXPECT_EQ(selection->getValue(), 1);
    // The user switching the area that is on off again (its control tells the editor): it stays on.
    keyzones->updateValue(0);
    pump(); // values tell their dependents in the idle pass
    EXPECT_EQ(keyzones->getValue(), 1);
    EXPECT_EQ(global->getValue(), 0);
}

TEST_F(FullEditor, MakesTheTrackBallInsideTheSkinsFrame)
{
    TesselFullEditor* editor = makeFullEditor();
    ASSERT_EQ(host.openEditor(), 1);
    CSmoothTrackBall* ball = editor->getTrackBall();
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(ball->absolute);
    EXPECT_TRUE(ball->springBackX);
    EXPECT_FLOAT_EQ(ball->getWheelStep(), 0.05f);
    ASSERT_NE(ball->getFrame(), nullptr);
    EXPECT_TRUE(ball->getFrame()->isRegistered(ball));
    EXPECT_NE(ball->getBitmap(), nullptr);
    host.closeEditor();
    EXPECT_EQ(editor->getTrackBall(), nullptr);
}

} // namespace
