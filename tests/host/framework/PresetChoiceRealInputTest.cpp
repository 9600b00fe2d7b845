// The preset browser driven with the real pointer and keyboard: a click on
// the control opens it, typed text narrows its tree (as X shows it), a click
// on a preset applies it once the pointer rests, a double click applies and
// closes.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "tests/platform/gui/StateDeadline.h"
#include "framework/app/GTreeViewer.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/host/framework/PresetChoiceSupport.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/XTestInput.h"

namespace presetchoicerealinput {

using presetchoicetest::fill;
using presetchoicetest::SynthNode;

// The fixture shows a real window on the X display and keeps the controller's loop running by
// hand, so each test must pump for its input to have any effect.
class PresetChoiceRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "needs an X display with XTest";
        platform::setTestMode(false);
        scheme = new UScheme;
        scheme->loadSystemColors();
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        UScheme::setCurrent(scheme);
        controller = new UController(1);
        previous = UIWizard::getCurrent();
        // The wizard has to be current, with its description loaded, before the view is created
        // from the template. The previous one is remembered for TearDown.
        UIWizard::setCurrent(&wizard);
        wizard.addDescriptionText(presetchoicetest::kBrowserSkin);
        synth = new SynthNode("Synth");
        // One preset more than kMenuLimit is created, which takes the bank past what the limit
        // allows for a menu.
        fill(synth->bank, PPresetChoice::kMenuLimit + 1, "Lead", 1); // levels 1 ... 31
        UView* content = wizard.createViewFromTemplate("Device", synth, nullptr);
        ASSERT_NE(content, nullptr);
        // Only the direct children of the content are searched, so the control must sit at the top
        // level of the template.
        for (UView* v : content->getSubViews())
            if (auto* found = cmCast<PPresetChoice>(v))
                control = found;
        ASSERT_NE(control, nullptr);
        window = new UWindow(URect(200, 150, 400, 190), UWindow::kTitle, FString("device"));
        window->addView(content);
        window->show();
        pump();
        // The tests click at root coordinates, and a window manager may still move or frame a new
        // window, so its work has to be finished first.
        wmtest::waitManaged(x, xwin(window), [this] { pump(); });
    }
    // SetUp can stop early at a failed assertion, so what it may not have created is checked for
    // null. Windows are closed and pumped while the controller still exists, and the old wizard is
    // current again before this one is destroyed.
    void TearDown() override
    {
        if (UDesktop* desktop = UDesktop::getInstance())
            desktop->closeAll();
        pump();
        if (synth)
            synth->removeReference();
        pump();
        delete controller;
        platform::resetWindowSystem();
        wizard.setDescription(nullptr);
        UIWizard::setCurrent(previous);
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        if (scheme)
            scheme->release();
    }
    // As the controller's loop runs: messages, then an idle pass.
    void pump()
    {
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
        controller->onIdle(true);
    }
    static Window xwin(UWindow* w) { return Window(platform::nativeWindow(w->getHandle())); }
    // The front window of the popup plane is the open browser. Null means there is none, which the
    // tests use to see it close.
    UPopupWindow* popup()
    {
        return cmCast<UPopupWindow>(controller->getDesktop()->getPlane(UDesktop::kPopupPlane)->getFront());
    }
    // Where X shows a point of a view, on the root window.
    std::pair<int, int> onRoot(UView* view, UPoint p)
    {
        view->localToWindow(p);
        const auto [wx, wy] = x.rootOrigin(xwin(view->getWindow()));
        return {wx + p.x, wy + p.y};
    }
    void moveTo(UView* view, UPoint p)
    {
        const auto [rx, ry] = onRoot(view, p);
        x.moveTo(rx, ry);
    }
    // The middle of the row that shows the preset.
    UPoint rowOf(const char* title)
    {
        auto* viewer = cmCast<GTreeViewer>(control->getBrowserView());
        GTreeEntry* entry = presetchoicetest::entryTitled(control->getInformer()->getTree(), title);
        URect row;
        if (!viewer || !entry) {
            // ASSERT macros return without a value and cannot be used here, so the failure is
            // recorded and a default point returned.
            ADD_FAILURE() << "no row " << title;
            return UPoint();
        }
        GTreeRow shown(entry);
        viewer->getRowRectOf(shown, row);
        // The point lies 40 to the right of the row's left edge and halfway down: a row from 20 to
        // 36 gives 28.
        return UPoint(row.left + 40, (row.top + row.bottom) / 2);
    }
    // The search goes depth first and includes the view itself, so the first text field found is
    // taken as the filter.
    UView* findFilter(UView* view)
    {
        if (cmCast<UTextEdit>(view))
            return view;
        for (UView* v : view->getSubViews())
            if (UView* found = findFilter(v))
                return found;
        return nullptr;
    }

    testsupport::XTestInput x;
    presetchoicetest::PresetHome home;
    UScheme* scheme = nullptr;
    UController* controller = nullptr;
    UIWizard wizard;
    UIWizard* previous = nullptr;
    SynthNode* synth = nullptr;
    PPresetChoice* control = nullptr;
    UWindow* window = nullptr;
};

TEST_F(PresetChoiceRealInput, TypedTextNarrowsTheTreeAClickAppliesAndADoubleClickCloses)
{
    moveTo(control, UPoint(10, 8));
    x.click();
    // The click reaches the program as an X event, so nothing opens until the loop has run for it.
    ASSERT_TRUE(statedeadline::pumpUntil([&] { return popup() != nullptr; }, [this] { pump(); }));
    UPopupWindow* browser = popup();
    // It opens at the control's lower left corner, as X shows both.
    const std::pair<int, int> corner = onRoot(control, UPoint(0, control->getHeight()));
    ASSERT_TRUE(statedeadline::pumpUntil(
        [&] {
            // The position is asked of X and not of the program's own window object, so each try
            // brings the connection up to date first.
            x.sync();
            return x.rootOrigin(xwin(browser)) == corner;
        },
        [this] { pump(); }))
        << "the browser is not at the control";

    UView* filter = findFilter(browser);
    ASSERT_NE(filter, nullptr);
    moveTo(filter, UPoint(20, 8));
    x.waitPointerFree();
    x.click();
    // Keys go to the view with the focus, so typing waits until the filter has it. Otherwise the
    // first letters could be lost.
    ASSERT_TRUE(statedeadline::pumpUntil([&] { return controller->getFocusView() == filter; }, [this] { pump(); }))
        << (controller->getFocusView() ? controller->getFocusView()->getClassName() : "no focus");
    // The odd capitals show that the filter ignores case: "lEAD 3" leaves just "Lead 30" and "Lead
    // 31".
    ASSERT_TRUE(x.typeText("lEAD 3"));
    const std::vector<std::string> narrowed = {"Lead 30", "Lead 31"};
    ASSERT_TRUE(statedeadline::pumpUntil(
        [&] { return presetchoicetest::shownTree(control->getInformer()->getTree()) == narrowed; },
        [this] { pump(); }))
        << "the typed filter did not narrow the tree: " << PPresetChoiceInformer::getFilter().text();

    // What X shows of the narrowed browser: the filter, the two presets.
    const platform::Bitmap shown = xscreenshot::shown(browser->getHandle(), {0, 0, 230, 80}, [this] { pump(); });
    fieldtest::matchReferencePicture(shown, "preset-browser-filtered.png", 0xFFFFFF, "tests/fixtures/host");

    // A click selects; the preset follows once the pointer rests.
    moveTo(control->getBrowserView(), rowOf("Lead 30"));
    x.waitPointerFree();
    x.click();
    // The preset is applied with a delay, so the loop is pumped until the value arrives. It equals
    // the number in the preset's title.
    ASSERT_TRUE(statedeadline::pumpUntil([&] { return synth->level.getValue() == 30; }, [this] { pump(); }))
        << "the clicked preset was not applied";
    EXPECT_NE(popup(), nullptr) << "a single click keeps the browser open";
    FString text;
    // The control's own text must follow the applied preset while the browser is still open.
    control->getValue()->toString(text);
    EXPECT_STREQ(text.text(), "Lead 30");

    moveTo(control->getBrowserView(), rowOf("Lead 31"));
    x.waitPointerFree();
    x.doubleClick();
    ASSERT_TRUE(statedeadline::pumpUntil([&] { return popup() == nullptr; }, [this] { pump(); }))
        << "the double click did not close the browser";
    // The value is read after the browser has closed: 31 in place of 30 shows that the double
    // click applied its preset and did not merely close.
    EXPECT_EQ(synth->level.getValue(), 31);
}

} // namespace presetchoicerealinput
