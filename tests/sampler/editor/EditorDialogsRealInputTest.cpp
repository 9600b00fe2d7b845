// The mapping and import dialogs of Tessel's skin run as the editor runs
// them (modal, from their templates), driven as a person does through XTest
// with a window manager and without: a click on "Stack" enables the end
// fields, Return accepts, Escape cancels (and a cancelled import stores nothing).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UControl.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/gui/Window.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/editor/ArchiveInfoController.h"
#include "sampler/editor/TesselScheme.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/editor/VstMappingDialog.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/support/SourcePath.h"
#include "tests/support/XTestInput.h"
#include "tests/sampler/editor/DialogSteps.h"
#include "tests/sampler/editor/EditorTestSupport.h"

namespace editordialogsrealinput {

using Steps = editortest::DialogSteps;

// Each test queues pairs of a condition and an action with Steps::start, then enters a modal call
// that returns only once the dialog closes. The actions run inside that call, so the steps must be
// queued before it. A step's condition waits for the effect of the one before, which keeps real
// input from overtaking the dialog. Afterwards the test checks Steps::timedOut, then what the
// dialog holds. Import options pass from one dialog to the next through the default pool, which
// the fixture clears before and after each test.
class DialogsRealInput : public testskin::WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        // The skip leaves SetUp here and the test body does not run, but TearDown still does.
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        editortest::useTesselScheme();
        editortest::loadTesselSkin(wizard);
        // A fatal assertion inside a helper only leaves that helper, so its failure is caught here
        // before a test runs without the skin.
        ASSERT_FALSE(HasFailure());
        // The import steps count on shareSamples starting at 1: from a stored 0 the click would
        // give 1, and the wait for 0 would never end.
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
    }
    void TearDown() override
    {
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        WizardFixture::TearDown();
    }
    bool dialogShown(UDialogController& c) { return editortest::dialogShownOnX(x, c); }
    void clickValue(UDialogController& c, const char* name) { editortest::clickDialogValue(x, c, name); }
    // No window is named: the key goes wherever X has the keyboard focus.
    void key(KeySym sym)
    {
        x.tapKey(sym);
        x.sync();
    }
    testsupport::XTestInput x;
};

TEST_F(DialogsRealInput, StackClickedEnablesTheEndFieldsAndReturnAccepts)
{
    VstMappingDialog dialog(VstMappingDialog::KeyRange{60, 60, 0, 127}, VstMappingDialog::kChroma, false);
    UValueContainer& v = dialog.getValues();
    // Return waits until "stack" reads 1; sent sooner, it could close the dialog with chroma still
    // chosen.
    Steps::start({
        {[&] { return dialogShown(dialog); }, [&] { clickValue(dialog, "stack"); }},
        {[&] { return v.getValueNumber("stack") == 1; }, [&] { key(XK_Return); }},
    });
    dialog.runDialog(-2, "Mapping");
    EXPECT_FALSE(Steps::timedOut) << "step " << Steps::next;
    EXPECT_EQ(dialog.getMappingType(), VstMappingDialog::kStack);
    EXPECT_EQ(v.getValueNumber("chroma"), 0);
    EXPECT_TRUE(v.getValue("noteEnd")->isEnabled());
    EXPECT_TRUE(v.getValue("octaveEnd")->isEnabled());
    EXPECT_FALSE(dialog.isCancelled());
    EXPECT_EQ(v.getValueNumber("ok"), 1) << "Return pressed OK";
}

// Three dialogs in turn read the stored option: the first goes from 1 to 0 and is cancelled, the
// second must start at 1 again and accepts 0, the third must start at 0. The braces end each
// dialog before the next is built.
TEST_F(DialogsRealInput, EscapeCancelsTheImportAndItsOptionsStayAsTheyWere)
{
    {
        VstImportDialog dialog(nullptr, "simpleImportDialog");
        UValueContainer& v = dialog.getValues();
        Steps::start({
            {[&] { return dialogShown(dialog); }, [&] { clickValue(dialog, "shareSamples"); }},
            {[&] { return v.getValueNumber("shareSamples") == 0; }, [&] { key(XK_Escape); }},
        });
        dialog.runDialog(-2, "Import");
        EXPECT_FALSE(Steps::timedOut) << "step " << Steps::next;
        EXPECT_TRUE(dialog.isCancelled()) << "Escape is Cancel";
    }
    {
        VstImportDialog dialog(nullptr, "simpleImportDialog");
        UValueContainer& v = dialog.getValues();
        EXPECT_EQ(v.getValueNumber("shareSamples"), 1) << "the cancelled run stored nothing";
        Steps::start({
            {[&] { return dialogShown(dialog); }, [&] { clickValue(dialog, "shareSamples"); }},
            {[&] { return v.getValueNumber("shareSamples") == 0; }, [&] { clickValue(dialog, "ok"); }},
        });
        dialog.runDialog(-2, "Import");
        EXPECT_FALSE(Steps::timedOut) << "step " << Steps::next;
        EXPECT_FALSE(dialog.isCancelled());
    }
    // Never run: building the dialog is enough to read the stored options.
    VstImportDialog dialog(nullptr, "simpleImportDialog");
    EXPECT_EQ(dialog.getValues().getValueNumber("shareSamples"), 0) << "OK stored the option";
}

// The description a content-file export asks for, in the skin's dialog:
// Escape cancels, Return and a click on OK accept.
TEST_F(DialogsRealInput, TheContentFileDescriptionIsAcceptedOrCancelledAsAPersonDoes)
{
    auto* file = new FNPath("/tmp/Strings.kvb", kPathFile);
    auto* info = new ArchiveInfo(file);
    file->release();
    info->initForExport(nullptr);
    // editArchiveInfo makes the dialog itself, so each call looks it up anew as the active window;
    // the result is null while that is no UModalDialog.
    const auto shown = [] { return cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow())); };
    // Both key entries move the pointer into the dialog first: without a window manager the X
    // focus may be PointerRoot, where keys go to the window under the pointer.
    const struct
    {
        const char* how;
        std::function<void()> close;
        bool accepted;
    } ways[] = {
        {"Escape", [&] { editortest::pointInto(x, shown()); key(XK_Escape); }, false},
        {"Return", [&] { editortest::pointInto(x, shown()); key(XK_Return); }, true},
        {"OK", [&] { editortest::clickDialogView(x, shown(), UModalDialog::findControlByTag(shown(), 1)); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        Steps::start({{[&] { return editortest::dialogShownOnX(x, shown()); }, way.close}});
        // One info serves all three runs, so it is released only after the loop.
        const bool accepted = editArchiveInfo(info, "Save Tessel Content File...", ArchiveInfoController::kCanEdit);
        EXPECT_FALSE(Steps::timedOut) << "step " << Steps::next;
        EXPECT_EQ(accepted, way.accepted);
    }
    info->release();
}

} // namespace editordialogsrealinput
