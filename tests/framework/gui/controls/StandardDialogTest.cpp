// Standard, skin and controller-built dialogs: accepted or cancelled through
// OK, Cancel and Escape, a controller that refuses the input, the widening
// for the buttons, templates, the initial focus, and what X shows of them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UDialogController.h"
#include "framework/gui/controls/UOnlineHelp.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"

namespace standarddialogtest {

using Steps = controlstest::ModalSteps;

// Answers "modal apply" as told.
class ApplyController : public FController
{
public:
    // The tests use -1 to refuse. The default 0 is also what notify() returns for messages it does
    // not handle.
    int32_t answer = 0;
    int32_t applies = 0;
    UValue* getParameter(const char*) override { return nullptr; }
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("modal apply"))
            return 0;
        // Counted whatever the answer, so a refused attempt shows up too.
        ++applies;
        return answer;
    }
};

// A template builder with one template, "Options": a plain view holding controls tagged 2 and 3.
class Templates : public IViewTemplateBuilder
{
public:
    // Counts only names that match, which lets a test tell that a missing template built nothing.
    int32_t built = 0;
    UView* createViewFromTemplate(const char* name, IController*, UView*) override
    {
        if (std::string(name) != "Options")
            return nullptr;
        ++built;
        // Built as the skin builds templates: a base view holding the elements.
        auto* view = new UBaseView(URect(0, 0, 240, 90), 0, FString("Options view"));
        auto* two = new UControl(URect(10, 10, 60, 30), FString("two"), 0, 0, 1);
        // Tags 2 and 3 stay clear of 1 and -1, by which the tests look up OK and Cancel in the
        // same dialog.
        two->setTag(2);
        auto* three = new UControl(URect(10, 40, 60, 60), FString("three"), 0, 0, 1);
        three->setTag(3);
        view->addView(two);
        view->addView(three);
        return view;
    }
};

// The finder is a plain function, so tests pass it their settings through this variable. SetUp()
// resets it between tests, but within one test the fields keep their values from run to run.
UDialogTemplate optionsTemplate;
// Writes to out only when the name matches; on false the caller's template is left as it was.
bool findOptions(IViewTemplateBuilder*, const char* name, UDialogTemplate& out)
{
    if (std::string(name) != "Options")
        return false;
    out = optionsTemplate;
    return true;
}

class FocusThree : public UDialogController
{
public:
    // The name has to match in both findOptions() and Templates, as one supplies the settings and
    // the other the view.
    explicit FocusThree(UScheme* scheme = nullptr) : UDialogController("Options", scheme) {}
    // The tag of the control "three" that Templates builds.
    int32_t getInitialFocusTag() override { return 3; }
    UControl* focusSeen = nullptr;
    int32_t widthSeen = 0;
};

class StandardDialogs : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // Set before the base fixture starts, because fontconfig picks its configuration when it
        // initialises. The last argument replaces a value already in the environment.
        setenv("FONTCONFIG_FILE", testsupport::pinnedFontsConfig().c_str(), 1);
        controllertest::ControllerFixture::SetUp();
        auto* scheme = new UScheme();
        UScheme::setDefault(scheme);
        // The metrics below are read after this release, so the scheme has to be kept alive by
        // being the default. TearDown() clears that default last.
        scheme->release();
        m = scheme->getMetric(UScheme::findMetricIndex("margin"));
        h = scheme->getMetric(UScheme::findMetricIndex("buttonheight"));
        w = scheme->getMetric(UScheme::findMetricIndex("buttonwidth"));
        optionsTemplate = UDialogTemplate();
        UDialogTemplate::setFinder(&findOptions);
        // The builder is a member of the fixture, so TearDown() has to unregister it before the
        // fixture is destroyed.
        IViewTemplateBuilder::setCurrent(&templates);
    }
    void TearDown() override
    {
        IViewTemplateBuilder::setCurrent(nullptr);
        UDialogTemplate::setFinder(nullptr);
        controllertest::ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    // Starts the steps; they run inside whatever loop comes next.
    void during(std::vector<std::function<void()>> list)
    {
        // Call this before the dialog runs, because the running call does not return until the
        // dialog ends. Steps that capture by reference need their variables to live until
        // stopSteps().
        steps.steps = std::move(list);
        steps.next = 0;
        steps.timer = controller->startTimer(&steps, 0, 10);
    }
    // The member is cleared as its old value is handed over, so no pointer to a stopped timer
    // stays behind.
    void stopSteps() { UTimer::stop(std::exchange(steps.timer, nullptr)); }
    // The dialog running now.
    static UModalDialog* running()
    {
        // Here w is the modal window, not the button width of the fixture. The type is checked by
        // name before the cast, and null comes back when there is no modal window or it is of
        // another type.
        UWindow* w = UController::getInstance()->getDesktop()->getModalWindow();
        return w && w->isTypeOf("UModalDialog") ? static_cast<UModalDialog*>(w) : nullptr;
    }
    Templates templates;
    Steps steps;
    int32_t m = 0, h = 0, w = 0;
};

TEST_F(StandardDialogs, OkAcceptsCancelAndEscapeDoNotAndWithoutCancelEverythingAccepts)
{
    struct Case
    {
        bool hasCancel;
        int32_t key;
        bool answer;
    } cases[] = {
        {true, platform::VK_RETURN, true},
        {true, platform::VK_ESCAPE, false},
        {false, platform::VK_ESCAPE, true},
    };
    for (const Case& c : cases) {
        during({[&] { key(c.key); }});
        // Each case needs a content of its own, since it goes into a dialog that is finished when
        // the call returns. The test does not release it.
        auto* content = new UView(URect(0, 0, 300, 100), FString("content"));
        EXPECT_EQ(c.answer, runStandardDialog(content, 0, c.hasCancel, "Question")) << c.hasCancel << c.key;
        stopSteps();
    }
}

TEST_F(StandardDialogs, AControllerRefusingTheInputKeepsTheDialogOpen)
{
    ApplyController refuses;
    refuses.answer = -1;
    auto* content = new UView(URect(0, 0, 300, 100), FString("content"));
    auto* dialog = new UStandardDialog(content, 0, true, nullptr, nullptr, &refuses);
    EXPECT_STREQ("content", dialog->getName().text()); // the content names an untitled dialog
    // With no identifier of its own, the dialog goes by the class name of its content.
    EXPECT_STREQ("UView", dialog->getIdentifier().text());
    // Recorded by the second step, between Return and Escape. After runModal() returns, the loop
    // has ended either way, so the question could no longer be answered there. The Escape is also
    // what lets the test finish.
    bool openAfterOk = false;
    during({[&] { key(platform::VK_RETURN); },
            [&] {
                openAfterOk = controller->isInModalLoop();
                key(platform::VK_ESCAPE);
            }});
    dialog->runModal();
    stopSteps();
    // Return asked the controller once; Escape cancelled without asking it again.
    EXPECT_EQ(1, refuses.applies);
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(dialog->isCancelled());
    // "modal ok" marks it accepted without closing it.
    FMessage ok("modal ok");
    EXPECT_EQ(1, dialog->notify(ok));
    EXPECT_FALSE(dialog->isCancelled());
    // The controller lives on this test's stack, so the dialog is made to forget it before being
    // released.
    dialog->setController(nullptr);
    dialog->release();
}

TEST_F(StandardDialogs, ANarrowContentWidensTheDialogForItsButtons)
{
    // What matters is that a help instance exists afterwards, whether or not the file could be
    // read. Together with the topic below, it makes the dialog reserve room for a third button.
    ASSERT_TRUE(UOnlineHelp::loadFrom("/nonexistent/help map.txt") || UOnlineHelp::getInstance());
    auto* content = new UView(URect(0, 0, 40, 50), FString("narrow"));
    auto* dialog = new UStandardDialog(content, 0, true, "Narrow", "Topic");
    // Three button widths with a margin before, between and after them. With m = 8 and w = 80 that
    // is 32 + 240 = 272, while the content alone would need only 40 + 16 = 56.
    EXPECT_EQ(4 * m + 3 * w, dialog->getSize().getWidth());
    EXPECT_TRUE(UModalDialog::findControlByTag(dialog, 1));
    EXPECT_TRUE(UModalDialog::findControlByTag(dialog, -1));
    URect limits;
    dialog->getSizeLimits(limits);
    EXPECT_EQ(dialog->getWidth(), limits.left); // no narrower than now
    EXPECT_EQ(dialog->getHeight(), limits.top);
    // The limits use a rectangle as four numbers: left and top are the smallest width and height,
    // right is the largest width. This value is the largest int32_t, so the width has no upper
    // bound.
    EXPECT_EQ(2147483647, limits.right);
    // The content sits a margin in, the dialog a margin around it and the button row below.
    EXPECT_EQ(m, content->getSize().left);
    EXPECT_EQ(m, content->getSize().top);
    dialog->release();
    // The help instance is global and would otherwise still be there for later tests.
    UOnlineHelp::unload();
}

TEST_F(StandardDialogs, SkinDialogsFollowTheirTemplate)
{
    // No template: false, nothing runs.
    EXPECT_FALSE(runSkinDialog("Missing", nullptr));

    // Without Cancel, Escape still accepts; the template's style and title are taken.
    optionsTemplate.style = UWindow::kSizable;
    optionsTemplate.title = "Options Title";
    optionsTemplate.hasOk = true;
    // These are filled in by the step, while the dialog exists; it is no longer running once
    // runSkinDialog() returns.
    int32_t styleSeen = 0;
    std::string titleSeen, identifierSeen;
    during({[&] {
        UModalDialog* d = running();
        ASSERT_TRUE(d);
        styleSeen = d->getStyle();
        titleSeen = d->getName().text();
        identifierSeen = d->getIdentifier().text();
        key(platform::VK_ESCAPE);
    }});
    EXPECT_TRUE(runSkinDialog("Options", nullptr));
    stopSteps();
    // The whole style word is compared, so a change to any bit of it fails the test.
    EXPECT_EQ(0x400f3, styleSeen);
    EXPECT_EQ("Options Title", titleSeen);
    EXPECT_EQ("Options", identifierSeen);

    // The caller's style and title win; with Cancel, Escape answers false.
    optionsTemplate.hasCancel = true;
    during({[&] {
        UModalDialog* d = running();
        ASSERT_TRUE(d);
        styleSeen = d->getStyle();
        titleSeen = d->getName().text();
        identifierSeen = d->getIdentifier().text();
        key(platform::VK_ESCAPE);
    }});
    // The template still holds kSizable and "Options Title" from the first run, so the arguments
    // are seen to win over values that are set, not over empty ones.
    EXPECT_FALSE(runSkinDialog("Options", nullptr, UWindow::kMinimize, "Mine", nullptr, "Ident"));
    stopSteps();
    EXPECT_EQ(0x400fa, styleSeen);
    EXPECT_EQ("Mine", titleSeen);
    EXPECT_EQ("Ident", identifierSeen);
    // One for each run of "Options"; "Missing" was turned away before a view was built.
    EXPECT_EQ(2, templates.built);
}

TEST_F(StandardDialogs, AControllersFocusTagWinsOverTheOkButton)
{
    optionsTemplate.hasOk = true;
    optionsTemplate.hasCancel = true;
    FocusThree dialogController;
    int32_t focusTag = 0, clientWidth = 0, clientHeight = 0;
    during({[&] {
        UModalDialog* d = dialogController.getDialog();
        ASSERT_TRUE(d);
        EXPECT_EQ(d, running());
        ASSERT_TRUE(UModalDialog::findControlByTag(d, 1));
        EXPECT_TRUE(UModalDialog::findControlByTag(d, 1)->getParent()->isTypeOf("URowColumn"));
        // Zero stands for no focus at all, which cannot be mistaken for the expected 3 or for OK's
        // tag 1.
        focusTag = d->getFocusControl() ? d->getFocusControl()->getTag() : 0;
        clientWidth = d->getWidth();
        clientHeight = d->getHeight();
        // Ends the loop inside runDialog(); the sizes and the tag have to be copied before this,
        // as getDialog() is null afterwards.
        dialogController.closeDialog();
    }});
    dialogController.runDialog(0);
    stopSteps();
    EXPECT_EQ(3, focusTag);
    EXPECT_EQ(nullptr, dialogController.getDialog());
    // The template's view with a margin around it, and the button row below.
    EXPECT_EQ(240 + 2 * m, clientWidth);
    // The content takes 90 + 2 * m and the button row h + 2 * m. With m = 8 and h = 20 that makes
    // 106 + 36 = 142.
    EXPECT_EQ(90 + 2 * m + h + 2 * m, clientHeight);
}

TEST_F(StandardDialogs, TheControllersSchemeBelongsToTheBuiltView)
{
    auto* own = new UScheme();
    // The first pass gives the controller a scheme, the second gives it none.
    for (UScheme* given : {own, static_cast<UScheme*>(nullptr)}) {
        FocusThree dialogController(given);
        UScheme* seen = nullptr;
        UScheme* dialogScheme = nullptr;
        during({[&] {
            UModalDialog* d = dialogController.getDialog();
            ASSERT_TRUE(d);
            UControl* two = UModalDialog::findControlByTag(d, 2);
            ASSERT_TRUE(two);
            // The control's parent is the base view made by Templates, so this reads the scheme of
            // the built view, not that of the dialog around it.
            seen = two->getParent()->getScheme();
            dialogScheme = d->getScheme();
            dialogController.closeDialog();
        }});
        dialogController.runDialog(0);
        stopSteps();
        // A given scheme has to be on the view itself; with none given, the view reports the same
        // scheme as the dialog.
        EXPECT_EQ(given ? given : dialogScheme, seen);
    }
    // The test's own reference is held over both passes, so the pointer compared above stays
    // valid.
    own->release();
}

TEST_F(StandardDialogs, ACancelButtonWithTheFocusLeadsTheRow)
{
    auto* dialog = new UStandardDialog(new UView(URect(0, 0, 200, 40), FString("content")), 0, true, "Row");
    UControl* ok = UModalDialog::findControlByTag(dialog, 1);
    UControl* cancel = UModalDialog::findControlByTag(dialog, -1);
    ASSERT_TRUE(ok && cancel);
    UView* row = ok->getParent();
    ASSERT_TRUE(row->isTypeOf("URowColumn"));
    // The starting order, checked so that finding Cancel in front later proves a change.
    EXPECT_EQ(ok, row->getSubViews().front());
    // The focus is chosen before show(), and the order is read only after the events have been
    // pumped.
    dialog->setFocusControl(cancel);
    dialog->show();
    pump();
    EXPECT_EQ(cancel, row->getSubViews().front());
    dialog->release();
}

TEST_F(StandardDialogs, XShowsTheContentAndTheButtonsOfANarrowedDialogInPlace)
{
    Display* d = xscreenshot::display();
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    auto* content = new UView(URect(0, 0, 60, 40), FString("narrow"));
    auto* dialog = new UStandardDialog(content, 0, true, "Shown");
    dialog->show();
    const platform::WindowHandle hwnd = dialog->getHandle();
    const platform::Bitmap shot = xscreenshot::shown(hwnd, [this] { pump(); });
    // The picture is written to the directory named by this variable; without it the test leaves
    // no file.
    if (const char* keep = std::getenv("TESSEL_KEEP_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/standard-dialog.png", shot, false);
    UControl* ok = UModalDialog::findControlByTag(dialog, 1);
    UControl* cancel = UModalDialog::findControlByTag(dialog, -1);
    ASSERT_TRUE(ok && cancel);
    // Adds up the offsets of the parents, stopping before the dialog because its own position is
    // on the desktop. A button at (5, 3) in a row at (8, 60) gives (13, 63). The results serve
    // directly as pixel positions in the screenshot.
    auto inWindow = [&](UView* v) {
        UPoint o(v->getSize().left, v->getSize().top);
        for (UView* p = v->getParent(); p && p != dialog; p = p->getParent())
            o = UPoint(o.x + p->getSize().left, o.y + p->getSize().top);
        return URect(o.x, o.y, o.x + v->getSize().getWidth(), o.y + v->getSize().getHeight());
    };
    const URect okRect = inWindow(ok), cancelRect = inWindow(cancel);
    // Widened until the row has four margins to spare: Cancel ends a margin from the right edge.
    EXPECT_EQ(okRect.getWidth() + m + cancelRect.getWidth() + 8 * m, shot.width());
    EXPECT_EQ(shot.width() - m, cancelRect.right);
    EXPECT_LE(okRect.bottom, shot.height());
    EXPECT_EQ(shot.height() - m, okRect.bottom);
    // What X shows: the dialog's background in the margins, a button's own face and frame on the buttons.
    const uint32_t back = shot.at(1, shot.height() - 1) & 0xFFFFFF;
    // Half a margin in from the right edge is the middle of the strip beside Cancel, and two
    // pixels below the button's top keeps the sample level with the buttons.
    EXPECT_EQ(back, shot.at(shot.width() - m / 2, okRect.top + 2) & 0xFFFFFF); // right of Cancel
    EXPECT_EQ(back, shot.at((okRect.right + cancelRect.left) / 2, okRect.top + 2) & 0xFFFFFF); // between
    // Counts the pixels in a rectangle that are not the background; each comparison adds 0 or 1.
    auto differs = [&](const URect& r) {
        int32_t count = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                count += (shot.at(x, y) & 0xFFFFFF) != back;
        return count;
    };
    // A single line across the button would give just its width, so an 80 pixel button needs at
    // least 81 differing pixels to pass.
    EXPECT_GT(differs(okRect), okRect.getWidth()); // a frame and a title at least
    EXPECT_GT(differs(cancelRect), cancelRect.getWidth());
    dialog->release();
}

} // namespace standarddialogtest
