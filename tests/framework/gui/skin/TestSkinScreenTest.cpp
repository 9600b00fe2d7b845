// What X shows of the test skin's templates, compared with reference
// pictures: the control window built against a test controller, the
// ready-made dialogs over the skin's dialog templates, the popup slider and
// the column chooser; and the same pixels from the skin packed into one file
// and after a reload. TESSEL_WRITE_REFERENCES=1 writes the pictures instead
// (check them by eye).

#include <gtest/gtest.h>

#include "tests/platform/gui/StateDeadline.h"
#include "framework/gui/controls/UMultiPane.h"

#include <algorithm>
#include <functional>
#include <map>
#include <typeinfo>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UColumnChooser.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UMultiPane.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/skin/UCustomViewSetupController.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/URationalValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "tests/support/XTestInput.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/skin/TestSkinFixture.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace testskinscreentest {

// Builds templates of the test skin and compares what X shows, pixel by pixel, with pictures kept
// under this folder. SkinController supplies the values the controls bind to, the wizard builds
// the views, and the resulting bitmap goes to matchReference, or to differences when two builds
// are compared with each other. Modal dialogs are photographed and dismissed by timed steps while
// their call blocks. The last two tests look at behaviour instead, clicking a tab of the multipane
// first with injected events and then with the real pointer.
constexpr const char* kReferences = "tests/fixtures/test-skin-screens";

// The values the control window names, each with a value that shows.
class SkinController : public IController
{
public:
    // Each value is created with one reference, which the map keeps until the destructor. The
    // numbers are mostly away from the ends of their ranges, so a control that ignores its value
    // draws something visibly different.
    SkinController()
    {
        add("level", new UIntValue(0, 100))->setValue(64);
        add("power", new UIntValue(0, 1))->setValue(1);
        add("mode", new UIntValue(0, 3))->setValue(2);
        // The group's members: the third is on, as the group's index says.
        add("radio1", new UIntValue(0, 1));
        add("radio2", new UIntValue(0, 1));
        add("radio3", new UIntValue(0, 1))->setValue(1);
        add("bank", new UIntValue(0, 4))->setValue(2);
        add("step", new UIntValue(0, 7))->setValue(5);
        add("open", new UIntValue(0, 1));
        add("name", new UStringValue("Piano 1"));
        add("site", new UStringValue("http://example.org/"));
        static const char* const choices[] = {"Sine", "Square", "Saw", nullptr};
        // The list ends at the null entry, and index 1 selects "Square".
        add("choice", new UStringListValue(choices))->setValue(1);
        // Set up through its own type before it is added, because add returns a plain UValue. The
        // colour below is done the same way.
        auto* ratio = new URationalValue;
        ratio->setRational(3, 4);
        add("ratio", ratio);
        auto* colour = new UColorValue;
        colour->setColorRGB(0xC08040);
        add("colour", colour);
    }
    // Gives back the one reference held for each name.
    ~SkinController() override
    {
        for (auto& [name, value] : values)
            value->release();
    }
    // A null name cannot be turned into a std::string, so it is replaced before the lookup. An
    // unknown name gives null, and the caller gets no reference of its own.
    UValue* getParameter(const char* name) override
    {
        auto found = values.find(name ? name : "");
        return found == values.end() ? nullptr : found->second;
    }

private:
    // Returns the value so that its setting can be chained. Names must differ: a second value
    // under the same name would replace the first in the map, and the first would not be released.
    UValue* add(const char* name, UValue* value)
    {
        values[name] = value;
        return value;
    }
    std::map<std::string, UValue*> values;
};

class TestSkinScreens : public testskin::TestSkinFixture
{
protected:
    // Dialogs take the scheme of the default; the chooser's list draws through the shared offscreen.
    void SetUp() override
    {
        TestSkinFixture::SetUp();
        // The default scheme is set up by the base class, so this has to come after its SetUp.
        UScheme::setDialog(UScheme::getDefault());
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
    }
    // Undoes SetUp in reverse: the dialog scheme is cleared before the base class takes down the
    // default scheme it refers to.
    void TearDown() override
    {
        UOffscreen::releaseSharedOffscreenBitmap();
        UScheme::setDialog(nullptr);
        TestSkinFixture::TearDown();
    }
    // Adds the wizard's own error text to a failure, and returns the result so that the caller can
    // stop the test with an ASSERT.
    static bool load(UIWizard& into, const FNPath& path)
    {
        const bool loaded = into.loadSkinFromPath(path);
        EXPECT_TRUE(loaded) << into.getErrorText().text();
        return loaded;
    }
    // The template built by the wizard into a window of its own, as X shows it.
    platform::Bitmap shownTemplate(const char* name) { return WizardFixture::shownTemplate(name, &values); }
    // The picture must not be empty, and the template must leave its top right pixel unpainted, or
    // the ink is counted against the wrong colour.
    static void matchReference(const platform::Bitmap& image, const char* name)
    {
        // The ink is counted against the window's face, which the top right corner shows.
        fieldtest::matchReferencePicture(image, name, image.at(image.width() - 1, 0) & 0xFFFFFF, kReferences);
    }
    // Empty when both show the same; else how many pixels differ, and where.
    static std::string differences(const platform::Bitmap& a, const platform::Bitmap& b)
    {
        // Both pictures are read with the bounds of the first, so unequal sizes must not reach the
        // loop.
        if (a.width() != b.width() || a.height() != b.height())
            return "sizes differ";
        int32_t differing = 0;
        // Starts inside out, so the first differing pixel sets all four sides. A single one at (5,
        // 7) gives 5,7 to 6,8, with right and bottom one past the pixel.
        URect where(a.width(), a.height(), 0, 0);
        for (int32_t y = 0; y < a.height(); ++y)
            for (int32_t x = 0; x < a.width(); ++x)
                if ((a.at(x, y) & 0xFFFFFF) != (b.at(x, y) & 0xFFFFFF)) {
                    ++differing;
                    where = URect(std::min(where.left, x), std::min(where.top, y), std::max(where.right, x + 1),
                                  std::max(where.bottom, y + 1));
                }
        if (!differing)
            return "";
        return std::to_string(differing) + " pixels differ within " + std::to_string(where.left) + ","
               + std::to_string(where.top) + " to " + std::to_string(where.right) + "," + std::to_string(where.bottom);
    }
    // Asks the desktop for its modal window instead of looking at the active one. The type test is
    // what makes the static_cast valid, and null also serves as the sign that a dialog has ended.
    static UModalDialog* shownDialog()
    {
        UWindow* w = UController::getInstance()->getDesktop()->getModalWindow();
        return w && w->isTypeOf("UModalDialog") ? static_cast<UModalDialog*>(w) : nullptr;
    }
    // Returns a step to run later. The tag is captured by value because this call is over by then,
    // and the dialog is looked up inside the step because it is not open yet when the list is
    // built.
    static std::function<void()> press(int32_t tag)
    {
        return [tag] {
            UModalDialog* dialog = shownDialog();
            ASSERT_NE(nullptr, dialog);
            UControl* button = UModalDialog::findControlByTag(dialog, tag);
            ASSERT_NE(nullptr, button);
            // The middle of the button in its own coordinates, converted to screen coordinates in
            // place by the next call.
            UPoint p(button->getWidth() / 2, button->getHeight() / 2);
            button->getScreenPosition(p);
            const platform::IPoint at{p.x, p.y};
            platform::setCursorPos(at);
            // The controller's record of the last click is given the same screen point as the
            // injected events.
            UController::setLastClickPosition(p);
            platform::injectButton(1, true, at);
            platform::injectButton(1, false, at);
        };
    }
    // Steps far enough apart that two clicks are never one double click.
    const int32_t kClickInterval = int32_t(platform::doubleClickTime()) + 20;

    // The bitmap is captured by reference and written while the dialog is open, so it has to
    // outlive the withSteps call.
    std::function<void()> shootDialog(platform::Bitmap& into)
    {
        return [&into] {
            UModalDialog* dialog = shownDialog();
            ASSERT_NE(nullptr, dialog);
            into = shot(dialog);
        };
    }

    // A member of the fixture, so it is destroyed after TearDown and outlives the views that the
    // test bodies build against it.
    SkinController values;
};

// The skin's bitmaps choose the bitmap-drawn controls; the loop counts down
// from 3, the variant without "TestSmall" holds, and the separated pair gets
// its separator after both.
TEST_F(TestSkinScreens, TheControlWindowBuildsOneViewOfEachKind)
{
    UView* built = wizard.createViewFromTemplate("TestControls", &values, nullptr);
    ASSERT_NE(built, nullptr);
    // typeid gives the dynamic type, and its mangled name here is the length followed by the class
    // name: "11UTextButton" is 11 characters of UTextButton.
    std::vector<std::string> kinds;
    for (UView* v : built->getSubViews())
        kinds.push_back(typeid(*v).name());
    FString third;
    // Subviews 42, 43 and 44 are the labels of the loop, named 3, 2 and 1, so index 44 is its last
    // round. The size test keeps a shorter list from being read past its end.
    if (built->getSubViews().size() > 44)
        third = built->getSubViews()[44]->getName();
    // The view was never put into a window, so the test releases it itself.
    built->release();
    const std::vector<std::string> expected = {
        "11UTextButton",    "11UHelpButton",       "7USwitch",        "7USwitch",
        "11UTextSwitch",    "9UCheckBox",          "14UCrossCheckBox", "10UAlignView",
        "14UAlternateView", "11URadioGroup",       "13UAnimatedKnob", "5UKnob",
        "13UBitmapSlider",  "13URibbonSlider",     "7USlider",        "16UBitmapScrollBar",
        "12UProgressBar",   "16UBitmapScrollBar",  "12UBitmapScale",  "14UBitmapDisplay",
        "9UHoverPad",       "12UTextDisplay",      "9UTextEdit",      "9UValueBox",
        "17URationalValueBox", "10UUpDownBox",     "11UOptionMenu",   "13UOptionToggle",
        "18UBitmapTextDisplay", "14UScrollDisplay", "6ULabel",        "9UTextView",
        "6UImage",          "6UFrame",             "9ULinkView",      "17UPathSelectorView",
        "10URowColumn",     "9URackView",          "10UMultiPane",    "11UExpandView",
        "15UExtensibleView", "15UTextEditorView",  "6ULabel",         "6ULabel",
        "6ULabel",          "6ULabel",             "6UFrame",         "6UFrame",
        "14USeparatorView", "8UListBox",          "9UComboBox",      "10UColorCell",
        "11USizeHandle"};
    // Compares number and order as well as kinds. A control added to the template earlier than the
    // loop also moves the index 44 used above.
    EXPECT_EQ(kinds, expected);
    EXPECT_STREQ(third.text(), "1");
}

TEST_F(TestSkinScreens, TheControlWindowShowsOneOfEachKind)
{
    const platform::Bitmap image = shownTemplate("TestControls");
    // Checked ahead of the picture, so a changed template size is reported as such and not as a
    // mass of differing pixels.
    ASSERT_EQ(image.width(), 480);
    ASSERT_EQ(image.height(), 400);
    matchReference(image, "controls.png");
}

TEST_F(TestSkinScreens, TheAlertShowsTheSkinsCustomAlert)
{
    platform::Bitmap image;
    // The picture is taken one step before the button is pressed, while the alert still stands.
    // The wider interval keeps this click and one from an earlier test apart.
    const int32_t answer = withSteps({[] {}, shootDialog(image), press(2)},
                                     [] { return showAlert("Replace the file?", "Replace", "Cancel", nullptr); },
                                     kClickInterval);
    EXPECT_EQ(answer, 2);
    matchReference(image, "custom-alert.png");
}

TEST_F(TestSkinScreens, TheTextDialogShowsTheSkinsCommonDialog)
{
    platform::Bitmap image;
    FString result("Piano 1");
    // The result already holds "Piano 1", so that is the text the picture shows in the field.
    EXPECT_TRUE(withSteps({[] {}, shootDialog(image), press(1)},
                          [&] { return UCommonDialog::askText("Rename", "Name:", "Organ", result); }, kClickInterval));
    matchReference(image, "common-dialog.png");
}

TEST_F(TestSkinScreens, ThePopupSlidersShowTheSkinsTemplates)
{
    const struct
    {
        int32_t style;
        const char* reference;
    } cases[] = {{USlider::kVertical, "popup-slider-vertical.png"},
                 {USlider::kHorizontal, "popup-slider-horizontal.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        auto* value = new UIntValue(0, 1024);
        // A quarter of the range, so the handle stands clearly off the middle and a slider drawn
        // the wrong way round does not match its picture.
        value->setValue(256);
        platform::Bitmap image;
        const uint32_t start = platform::tickCount();
        script.steps = {{start,
                         [&] {
                             // The popup exists just while the call below is running, so it has to
                             // be photographed from the idle script.
                             if (UPopupSlider* popup = controlstest::openPopupSlider())
                                 image = shot(popup);
                         }},
                        {start + 50, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }}};
        // The button is held while the popup opens, and the second step lets it go 50 ms after the
        // start. No mouse move comes in between, so the value stays as set.
        platform::injectKeyState(platform::VK_LBUTTON, true);
        openPopupSlider(nullptr, UPoint(300, 300), value, c.style);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        // The first step refers to this pass's image, which is gone when the loop goes on.
        script.steps.clear();
        matchReference(image, c.reference);
        value->release();
    }
}

TEST_F(TestSkinScreens, TheColumnChooserShowsItsTemplateInTheSkin)
{
    auto* list = new UColumnList(UColumnList::kMovable | UColumnList::kMouse | UColumnList::kHideable);
    list->addColumn(60, "Name");
    list->addColumn(50, "Size");
    // One column that may not be hidden, next to two that may, so the chooser's picture covers
    // both kinds.
    list->addColumn(40, "Kind", -1, UColumnList::kOptionNotHideable);
    platform::Bitmap image;
    {
        // The chooser works on the list, so this block ends its life before the list is released.
        UColumnChooser chooser(list, false);
        withSteps({[] {}, shootDialog(image), press(UColumnChooser::kCancel)},
                  [&] {
                      chooser.run();
                      // withSteps keeps what the body returns in a variable, so the body cannot be
                      // void; the 0 itself is not used.
                      return 0;
                  },
                  kClickInterval);
    }
    list->release();
    matchReference(image, "column-chooser.png");
}

// The custom view's items side by side, then as a stored setup leaves them:
// B hidden and C before A is no complete order (A is fixed), so only B goes.
TEST_F(TestSkinScreens, TheCustomViewShowsItsItemsAndAStoredSetup)
{
    FDefaultPool* pool = getDefaultPool();
    ASSERT_NE(pool, nullptr);
    // A setup left in the pool would change the first picture, which has to show the template's
    // own arrangement.
    pool->removeDefaults("TestCustom");
    matchReference(shownTemplate("TestCustomView"), "custom-view.png");

    auto* setup = new FAttributes;
    const char* names[] = {"CustomA", "CustomB", "CustomC"};
    // Positions by item: A second, B third, C first.
    const int32_t orders[] = {1, 2, 0};
    for (int32_t i = 0; i < 3; ++i) {
        auto* entry = new FAttributes;
        entry->setInt("Order", orders[i]);
        // Index 1 is CustomB, the one item stored as hidden.
        if (i == 1)
            entry->setInt("Hidden", 1);
        setup->setObject(names[i], entry, true);
    }
    pool->setObject("TestCustom", "Setup", setup);
    // The template is built anew here, and the new view picks up the setup just stored. The view
    // of the first picture was made without one.
    matchReference(shownTemplate("TestCustomView"), "custom-view-setup.png");
    // Takes the setup out again, so that it does not reach another test using the same pool.
    pool->removeDefaults("TestCustom");
}

// The setup dialog lists the shown items on the left and the hidden ones on
// the right; Escape ends it.
TEST_F(TestSkinScreens, TheCustomViewSetupDialogShowsBothLists)
{
    UCustomViewSettings* settings = wizard.getDescription()->getCustomSettings("TestFour");
    ASSERT_NE(settings, nullptr);
    // With nothing hidden the right-hand list would be empty, and the picture could not show that
    // hidden items go there.
    settings->findItem("FourB")->setHidden(true);
    platform::Bitmap image;
    withSteps({[] {}, shootDialog(image), [this] { key(platform::VK_ESCAPE); }},
              [&] {
                  UCustomViewSetupController::runSetup(*settings);
                  return 0;
              },
              kClickInterval);
    // Confirms that Escape ended the dialog and that no other modal window of its kind is left.
    EXPECT_EQ(shownDialog(), nullptr);
    settings->release();
    matchReference(image, "custom-view-setup-dialog.png");
}

// The same description and pictures read again by a reload, and read from
// one packed file, build the same pixels.
TEST_F(TestSkinScreens, AReloadAndAPackedSkinShowTheSamePixels)
{
    // Taken before anything is reloaded, and the yardstick for all three comparisons below.
    const platform::Bitmap fromFolder = shownTemplate("TestControls");
    UIDescription* folderDescription = wizard.getDescription();
    ASSERT_TRUE(wizard.reloadDescription());
    // A new description object shows that the reload really read the skin again. The old pointer
    // is compared and not followed, as its object may be gone.
    ASSERT_NE(wizard.getDescription(), folderDescription);
    // An empty text means equal. Comparing it with "" instead of testing a bool puts the number
    // and place of the differing pixels into the failure message.
    EXPECT_EQ(differences(shownTemplate("TestControls"), fromFolder), "");

    // The packed file type has to be known before the wizard is asked to load a path of that kind.
    FResourceArchive::registerFileType();
    // Lives to the end of the test, because the second reload reads the packed file again.
    testsupport::TempDir dir;
    const std::string packed = dir.path() + "/test-skin.qrf";
    {
        FNPath folder(testsupport::buildPath("tests/fixtures/test-skin").c_str(), kPathFolder);
        FNPath path(packed.c_str(), kPathFile);
        auto* archive = new FResourceArchive(&path);
        ASSERT_TRUE(archive->createFromFolder(&folder, kResourceRecurse, nullptr, nullptr));
        // The archive is let go before the wizard opens the file it wrote.
        archive->release();
    }
    ASSERT_TRUE(load(wizard, FNPath(packed.c_str(), kPathFile)));
    EXPECT_EQ(differences(shownTemplate("TestControls"), fromFolder), "");
    // Reloading now has to go back to the packed file, not to the folder the fixture loaded first.
    ASSERT_TRUE(wizard.reloadDescription());
    EXPECT_EQ(differences(shownTemplate("TestControls"), fromFolder), "");
}

} // namespace testskinscreentest
namespace testskinscreentest {

// The multipane's pages, built from templates, are named by their elements'
// titles: their tabs show above the page, and a click on a tab shows its page.
TEST_F(TestSkinScreens, TheMultipanesTabsShowAndSwitchThePageOnAClick)
{
    UView* content = wizard.createViewFromTemplate("TestControls", &values, nullptr);
    ASSERT_NE(content, nullptr);
    UMultiPane* pane = nullptr;
    for (UView* v : content->getSubViews())
        if (auto* m = dynamic_cast<UMultiPane*>(v))
            pane = m;
    ASSERT_NE(pane, nullptr);
    // Stops the test here, because the lines below ask for panes 0 and 1 without looking further.
    ASSERT_EQ(2, pane->countPanes());
    EXPECT_STREQ("One", pane->getPane(0)->getName().text());
    EXPECT_STREQ("Two", pane->getPane(1)->getName().text());
    const URect size = content->getSize();
    auto* window = new UWindow(URect(20, 20, 20 + size.getWidth(), 20 + size.getHeight()), UWindow::kTitle,
                               FString("pages"));
    // Moves the content to the window's origin, whatever position the template gave it, and keeps
    // its size so that it fills the window.
    content->setSize(URect(0, 0, size.getWidth(), size.getHeight()), false);
    window->addView(content);
    window->show();
    pump();
    URect first, second;
    pane->getTabRect(0, first);
    pane->getTabRect(1, second);
    ASSERT_GT(first.getWidth(), 0) << "a row of tabs";
    EXPECT_EQ(first.right, second.left);
    // Page two's red square, where X shows the page, only once its tab is clicked.
    // The tabs count from the view's frame, the page from its client area.
    const URect client = pane->getClientRect();
    // A point ten pixels into the page, converted to window coordinates in place.
    UPoint red(10, 10);
    pane->localToWindow(red);
    const auto redShown = [&] {
        return (xscreenshot::pixel(window->getHandle(), red.x, red.y, [this] { pump(); }) & 0xFFFFFF) == 0xA03030;
    };
    // Page one has to be showing at first; if red were there already, finding it after the click
    // would prove nothing.
    EXPECT_FALSE(redShown());
    // The middle of the tab, moved from frame to client coordinates because localToWindow starts
    // from those. With a client area beginning at (2, 20), for example, a tab centre of (60, 10)
    // becomes (58, -10); the negative y is right, as the tabs lie above the page.
    UPoint tab((second.left + second.right) / 2 - client.left, (second.top + second.bottom) / 2 - client.top);
    pane->localToWindow(tab);
    const platform::IPoint at = platform::clientToScreen(window->getHandle(), {tab.x, tab.y});
    // The pointer moves to the tab first, so the press arrives where the pointer already is.
    platform::injectMouseMove(at);
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    pump();
    EXPECT_EQ(1, pane->getActivePane());
    EXPECT_TRUE(redShown());
    window->close();
    pump();
}

// The same click with the real pointer, also after a window manager placed
// the window: the tab is where X shows it.
TEST_F(TestSkinScreens, RealInputClickOnATabShowsItsPage)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    // The fixture starts the controller in test mode; this test wants the events that X itself
    // delivers for the pointer.
    platform::setTestMode(false);
    UView* content = wizard.createViewFromTemplate("TestControls", &values, nullptr);
    ASSERT_NE(content, nullptr);
    UMultiPane* pane = nullptr;
    for (UView* v : content->getSubViews())
        if (auto* m = dynamic_cast<UMultiPane*>(v))
            pane = m;
    ASSERT_NE(pane, nullptr);
    const URect size = content->getSize();
    auto* window = new UWindow(URect(80, 80, 80 + size.getWidth(), 80 + size.getHeight()), UWindow::kTitle,
                               FString("pages"));
    content->setSize(URect(0, 0, size.getWidth(), size.getHeight()), false);
    window->addView(content);
    window->show();
    // Run between two looks at a condition: handles what has arrived, then sleeps briefly so that
    // waiting does not keep the processor busy.
    const auto settled = [this] {
        pump();
        platform::sleepMilliseconds(2);
    };
    ASSERT_TRUE(statedeadline::pumpUntil(
        [&] {
            XWindowAttributes a{};
            // There may be no native window yet, in which case w is 0 and the wait goes on.
            // XGetWindowAttributes returns 0 on failure, which counts as not shown yet.
            const Window w = Window(platform::nativeWindow(window->getHandle()));
            return w && XGetWindowAttributes(x.display(), w, &a) && a.map_state == IsViewable;
        },
        settled))
        << "the window never showed";
    // Whatever placement the window manager chose has arrived.
    statedeadline::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(300));
    URect second;
    pane->getTabRect(1, second);
    const URect client = pane->getClientRect();
    UPoint tab((second.left + second.right) / 2 - client.left, (second.top + second.bottom) / 2 - client.top);
    pane->localToWindow(tab);
    UPoint red(10, 10);
    pane->localToWindow(red);
    // Worked out after the wait, because the window manager may have moved the window away from
    // the 80, 80 it asked for.
    const platform::IPoint at = platform::clientToScreen(window->getHandle(), {tab.x, tab.y});
    x.moveTo(at.x, at.y);
    x.click();
    // The click travels through the X server and arrives at some later time, so the page change is
    // waited for and not checked at once.
    EXPECT_TRUE(statedeadline::pumpUntil([&] { return pane->getActivePane() == 1; }, settled))
        << "the click at " << at.x << "," << at.y << " missed the tab";
    // The active index alone does not show that anything was drawn, so the red square of page two
    // is read back from the screen as well.
    EXPECT_EQ(0xA03030u, xscreenshot::pixel(window->getHandle(), red.x, red.y, [this] { pump(); }) & 0xFFFFFF);
    window->close();
    pump();
}

} // namespace testskinscreentest
