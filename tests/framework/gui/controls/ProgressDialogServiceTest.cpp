// The progress dialog service: one dialog at a time, the operations routed to
// the step or the single progress, and the answers without a dialog.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "framework/core/FHostClassEntry.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/controls/UProgressDialogService.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace progressservicetest {

// Drives the progress dialog service and the controller's own progress window, checking result
// codes against the values the open dialog holds. The fixture creates a service with no dialog,
// and text() and number() look up a named value in whatever dialog is open, so they may be called
// only after a successful open. The same service call reaches different values depending on the
// kind opened. The last two tests run the init functions first, because class creation by id and
// the controller's dialog both depend on what those install.
class ProgressService : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        controllertest::ControllerFixture::SetUp();
        auto* scheme = new UScheme();
        UScheme::setDefault(scheme);
        // The default-scheme slot keeps the scheme alive, so our reference can go; TearDown
        // empties the slot.
        scheme->release();
        service = new UProgressDialogService();
    }
    void TearDown() override
    {
        // Released while the controller still exists, because a test may leave a dialog open for
        // the service to close. The scheme goes last, after everything that draws with it.
        service->release();
        controllertest::ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    std::string text(const char* name)
    {
        char buffer[128] = {};
        service->getDialog()->getValues().getValue(name)->getIValue2()->getText(buffer);
        return buffer;
    }
    int32_t number(const char* name) { return service->getDialog()->getValues().getValue(name)->getValue(); }
    UProgressDialogService* service = nullptr;
};

TEST_F(ProgressService, EveryOperationWithoutADialogIsUnexpected)
{
    EXPECT_EQ(kUnexpected, service->close());
    EXPECT_EQ(kUnexpected, service->setMinimum(0));
    EXPECT_EQ(kUnexpected, service->setMaximum(1));
    EXPECT_EQ(kUnexpected, service->setValue(1));
    EXPECT_EQ(kUnexpected, service->setText("t"));
    EXPECT_EQ(kUnexpected, service->setSubMaximum(1));
    EXPECT_EQ(kUnexpected, service->advance(1));
    EXPECT_EQ(kUnexpected, service->setSubText("t"));
    EXPECT_EQ(kUnexpected, service->show());
    // An unknown kind is answered with kResultFalse, not kUnexpected, and leaves no dialog behind.
    EXPECT_EQ(kResultFalse, service->open(4, "t", nullptr)); // no such kind
    EXPECT_EQ(nullptr, service->getDialog());
}

TEST_F(ProgressService, OneDialogAtATimeAndTheOperationsFindItsValues)
{
    ASSERT_EQ(kResultOk, service->open(IProgressDialogService::kMultiStep, "Import", nullptr));
    UProgressDialog* first = service->getDialog();
    EXPECT_TRUE(first->isTypeOf("UMultiStepProgressDialog"));
    // A second open is refused even for another kind, and the first dialog stays the current one.
    EXPECT_EQ(static_cast<tresult>(0x80004005), service->open(IProgressDialogService::kTimeEstimate, "x", nullptr));
    EXPECT_EQ(first, service->getDialog());

    EXPECT_EQ(kResultOk, service->setMaximum(4));
    EXPECT_EQ(kResultOk, service->setValue(2));
    // In a multi-step dialog the main calls go to the step values, "progressstepbar" and "step",
    // while the sub calls go to "progress" and "info".
    EXPECT_EQ(2, number("progressstepbar"));
    EXPECT_EQ(kResultOk, service->setText("step two"));
    EXPECT_EQ("step two", text("step"));
    EXPECT_EQ(kResultOk, service->setSubText("file.wav"));
    EXPECT_EQ("file.wav", text("info"));
    EXPECT_EQ(kResultOk, service->setSubMaximum(50));
    EXPECT_EQ(50, service->getDialog()->getValues().getValue("progress")->getMax());
    EXPECT_EQ(kResultOk, service->show());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(kResultOk, service->close());
    EXPECT_EQ(nullptr, service->getDialog());
    // Closing must also end the modal state, or the next open would start beneath a window that is
    // gone.
    EXPECT_EQ(nullptr, controller->getModalWindow());

    // A single dialog next: the same calls reach "progress" and the info line.
    ASSERT_EQ(kResultOk, service->open(IProgressDialogService::kTimeEstimate, "Save", nullptr));
    EXPECT_EQ(kResultOk, service->setMinimum(0));
    EXPECT_EQ(kResultOk, service->setMaximum(100));
    EXPECT_EQ(kResultOk, service->setValue(10));
    EXPECT_EQ(10, number("progress"));
    EXPECT_EQ(kResultOk, service->setText("writing"));
    EXPECT_EQ("writing", text("info"));
    // A single dialog has no lower level, so the sub calls answer kResultFalse and must not
    // overwrite the info line that setText filled.
    EXPECT_EQ(kResultFalse, service->setSubText("no"));
    EXPECT_EQ("writing", text("info"));
    EXPECT_EQ(kResultFalse, service->setSubMaximum(5));
    // Advancing adds to the present value instead of replacing it: 10 + 5 gives 15.
    EXPECT_EQ(kResultOk, service->advance(5)); // from the bar's 10
    EXPECT_EQ(15, number("progress"));
    // Released with a dialog open, the service closes it.
}

TEST_F(ProgressService, TheRegistryMakesTheServiceByItsId)
{
    runInitFunctions();
    FUnknown* made = createHostClassInstance(IProgressDialogService::kIID);
    ASSERT_TRUE(made);
    void* face = nullptr;
    // Hands out a second reference to the object, which is why both progress and made are released
    // at the end.
    ASSERT_EQ(kResultOk, made->queryInterface(IProgressDialogService::kIID, &face));
    auto* progress = static_cast<IProgressDialogService*>(face);
    EXPECT_EQ(kResultOk, progress->open(IProgressDialogService::kBusy, "Busy", nullptr));
    EXPECT_EQ(kResultOk, progress->close());
    progress->release();
    made->release();
}

TEST_F(ProgressService, TheControllerOpensOneProgressDialogOnItsThreadAndCancellingEndsIt)
{
    runInitFunctions(); // the controls layer installs the dialog maker
    ASSERT_EQ(kResultOk, controller->beginProgress("Scanning"));
    auto* dialog = static_cast<UProgressDialog*>(controller->getProgressWindow());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog, controller->getModalWindow());
    char title[64] = {};
    dialog->getValues().getValue("title")->getIValue2()->getText(title);
    EXPECT_STREQ("Scanning", title);
    EXPECT_TRUE(UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag)); // it can be cancelled
    // Refused because one progress window is open already; the first stays in place.
    EXPECT_EQ(kResultFailed, controller->beginProgress("Again"));
    tresult fromWorker = kResultOk;
    // Joined at once, so fromWorker is written before it is read and the local outlives the
    // thread.
    std::thread([&] { fromWorker = controller->beginProgress("Elsewhere"); }).join();
    EXPECT_EQ(kResultFailed, fromWorker);
    // The controller looks for a cancel when idle. This first call shows that idling alone does
    // not close the dialog.
    controller->onIdle(false);
    EXPECT_EQ(dialog, controller->getProgressWindow()); // nothing cancelled yet
    // Without this extra reference the dialog could be destroyed when the controller closes it,
    // and the handle check below would read freed memory.
    dialog->addReference(); // read after closing
    // Sets the abort control's value to 1, as a press would; nothing closes until the next idle
    // call notices it.
    UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag)->getValue()->getIValue2()->setValue(1);
    controller->onIdle(false);
    EXPECT_EQ(nullptr, controller->getProgressWindow());
    EXPECT_EQ(nullptr, controller->getModalWindow());
    EXPECT_EQ(nullptr, dialog->getHandle());
    EXPECT_EQ(kResultFailed, controller->endModalWindow()); // nothing open any more
    dialog->release();
    // A null title is accepted, and a new dialog can open once the cancelled one has ended. Here
    // endModalWindow closes it directly, without a cancel.
    EXPECT_EQ(kResultOk, controller->beginProgress(nullptr));
    EXPECT_EQ(kResultOk, controller->endModalWindow());
}

} // namespace progressservicetest
