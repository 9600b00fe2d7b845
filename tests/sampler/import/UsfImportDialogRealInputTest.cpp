// An import of three programs while the GUI runs shows the multi-step
// dialog: the step bar counts the programs, the step line names the one
// being imported. The user's real click on its Abort button stops the import
// before the third program.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "UsfImportTestSupport.h"
#include "framework/core/FDependencies.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UProgress.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Window.h"
#include "sampler/import/UMultiStepDialogHook.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/XTestInput.h"

namespace {

using namespace usfimporttest;

// Runs on the GUI thread inside the import each time it asks for a text.
std::function<void(const char*)> onText;
const char* observeText(const char* text)
{
    if (onText)
        onText(text);
    return text;
}

class UsfImportDialogRealInput : public ImportFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::kFontsPinned);
        ASSERT_TRUE(x.ok()) << "needs an X display with XTest";
        ImportFixture::SetUp();
        platform::setTestMode(false);
        // A person at the screen: the import shows its dialog.
        setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        UProgress::resetStamps();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        controller = new UController(1);
        setTranslateFunction(&observeText);
    }
    void TearDown() override
    {
        setTranslateFunction(nullptr);
        onText = nullptr;
        setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        UsfImportContext::setHookMaker({});
        delete controller;
        platform::resetWindowSystem();
        UScheme::setDefault(nullptr);
        if (scheme)
            scheme->release();
        UOffscreen::releaseSharedOffscreenBitmap();
        ImportFixture::TearDown();
    }

    testsupport::XTestInput x;
    UScheme* scheme = nullptr;
    UController* controller = nullptr;
};

TEST_F(UsfImportDialogRealInput, ThreeProgramsShowTheirStepsAndAbortStopsTheImport)
{
    std::vector<UsfProgramItem> items;
    ASSERT_TRUE(open(rampBank({"One", "Two", "Three"}).build()));
    for (int32_t i = 0; i < 3; ++i)
        if (UsfProg* p = load(i))
            items.push_back(item(p));
    ASSERT_EQ(items.size(), 3u);
    UsfImportSettings s;
    s.targetFolder.setPath(samples.c_str());
    s.targetProgram = 5;
    s.importMode = kUsfImportReplace;
    s.createDirectories = true;
    UsfImportContext context(sampler.get(), importer.get(), kUsfFileSoundFont);
    ASSERT_TRUE(askUsfImportOptions(context, usfRememberedTargetFolder(), false, &s));

    // While the second program loads its samples, the user looks at the dialog and clicks Abort.
    int32_t updates = 0;
    bool clicked = false, shownTwo = false;
    onText = [&](const char* text) {
        if (std::strcmp(text, "Update Program and Load Samples...") != 0 || ++updates != 2)
            return;
        auto* dialog = static_cast<UProgressDialog*>(UDesktop::getInstance()->getModalWindow());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isTypeOf("UMultiStepProgressDialog"));
        auto* steps = static_cast<UMultiStepProgressDialog*>(dialog);
        EXPECT_EQ(steps->getStep(), 1); // one of three programs done
        FString line;
        steps->getValues().getValue("step")->toString(line);
        EXPECT_STREQ(line.text(), "Import \"Two\"...");
        shownTwo = true;
        const platform::IRect client = platform::getClientRect(dialog->getHandle());
        // What the import changed shows at the next refresh: the deferred changes and their paints.
        platform::Bitmap shown = xscreenshot::shown(dialog->getHandle(), client, [this] {
            if (FDependencies* d = FDependencies::getInstance())
                d->flushDeferred();
            controller->dispatchPaintMessages();
        });
        // The remaining time (its line at 85 to 105) depends on the machine's speed: it is left out.
        const uint32_t back = shown.at(shown.width() - 1, shown.height() - 1);
        for (int32_t y = 85; y < 105 && y < shown.height(); ++y)
            for (int32_t x0 = 0; x0 < shown.width(); ++x0)
                shown.at(x0, y) = back;
        fieldtest::matchReferencePicture(shown, "import-two-of-three.png", back & 0xFFFFFF, "tests/fixtures/import");

        UControl* abort = UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag);
        ASSERT_NE(abort, nullptr);
        UPoint centre((abort->getSize().left + abort->getSize().right) / 2,
                      (abort->getSize().top + abort->getSize().bottom) / 2);
        abort->getParent()->localToWindow(centre);
        const platform::IPoint at = platform::clientToScreen(dialog->getHandle(), {centre.x, centre.y});
        x.moveTo(at.x, at.y);
        x.click();
        x.sync();
        // The click travels through X to the dialog; wait (bounded) until it has been handled.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!context.canceled && std::chrono::steady_clock::now() < deadline)
            controller->processPendingMessage();
        clicked = context.canceled;
    };

    EXPECT_FALSE(importUsfPrograms(context, items, false));
    EXPECT_TRUE(shownTwo);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(context.canceled);
    EXPECT_EQ(sampler->getProgramPatch(5)->getName(), "One");
    EXPECT_FALSE(sampler->getProgramPatch(7)->isUsed()) << "the third program came after the abort";
    // The dialog went with the import.
    EXPECT_EQ(UDesktop::getInstance()->getModalWindow(), nullptr);
    EXPECT_EQ(UDialogHook::countRunning(), 0);
}

} // namespace
