// The preset view and the organize dialog driven by clicks: Store and Remove
// act on the view's list each time they are pressed, the dialog deletes and
// renames user presets on its working copy, which OK puts in place and
// Cancel drops; and the preset menu as X shows it, opened on the option menu.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FPreset.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UPresetOptionMenu.h"
#include "framework/gui/controls/UPresetView.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FPresetPool.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/support/TimerSteps.h"

namespace presetviewtest {

// Injects real mouse and key input into windows and checks what becomes of a preset list, its
// files and the menu picture. PvSetting is the stored payload, CountingOwner supplies new ones,
// and the fixture builds a three-entry list and installs a scripted name prompt in place of a
// dialog. That prompt takes its answers from typedNames and logs its initial texts in asked, so a
// test fills the queue before clicking Store or Rename. Dialogs and menus block their caller, so
// their tests queue steps that a timer runs meanwhile.
class PvSetting : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(PvSetting, CmObject)

public:
    explicit PvSetting(int32_t value = 0) : value(value) {}
    // The base is default-constructed rather than copied, so a copy carries over the value alone
    // and starts with base state of its own.
    PvSetting(const PvSetting& other) : CmObject(), value(other.value) {}
    bool storeAttributes(FAttributes& attributes) override { return attributes.setInt("Value", value); }
    // Reads the same "Value" key that storeAttributes writes; the two must change together or a
    // stored setting no longer restores.
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt32("Value", value); }
    int32_t value;
};
CM_REGISTER_CLASS(PvSetting);

// Kept at namespace scope because the prompt is installed as a plain function pointer and cannot
// capture a test's state. SetUp empties both containers so no test inherits another's script.
std::deque<std::string> typedNames;
std::vector<std::string> asked;

// Stands in for the name dialog. It logs the initial text before looking at the queue, so a
// refused prompt is recorded too; with no name left it answers false and leaves result untouched.
bool scriptedPrompt(const char*, const char*, const char* initial, FString& result)
{
    asked.push_back(initial ? initial : "");
    if (typedNames.empty())
        return false;
    result = typedNames.front().c_str();
    typedNames.pop_front();
    return true;
}

class CountingOwner : public IPresetListOwner
{
public:
    // Starts away from the fixture's own values 1 to 3, so data made by Store can be told from
    // data that was there: the first press makes 10, the second 11.
    int32_t next = 10;
    CmObject* createPresetData(CmObject*) override { return new PvSetting(next++); }
    void applyPresetData(CmObject*, CmObject*) override {}
};

// Copies the names out in list order, so a test can compare contents and order at once. A null
// name becomes an empty string, since std::string cannot be built from null.
std::vector<std::string> names(FPresetList& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getPresetCount(); ++i)
        out.push_back(list.getPresetName(i) ? list.getPresetName(i) : "");
    return out;
}

// Only a tag: the template's static step list and position exist once for each type argument, so
// this type gives the menu test its own.
struct MenuSteps;
using Steps = testsupport::TimerSteps<MenuSteps>;

class PresetViews : public controllertest::PlainSchemeFixture
{
protected:
    // The base fixture comes first, because the default scheme is used straight after it.
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        UScheme::getDefault()->loadSystemColors();
        UScheme::setCurrent(UScheme::getDefault());
        typedNames.clear();
        asked.clear();
        UPresetListValue::setNamePrompt(&scriptedPrompt);
        // The third argument separates the factory preset (false) from user presets (true), which
        // the delete test relies on. Index -1 appends, so the order is Init 0, Warm 1, Glass 2.
        list.addPreset(new PvSetting(1), "Init", false, -1);
        list.addPreset(new PvSetting(2), "Warm", true, -1);
        list.addPreset(new PvSetting(3), "Glass", true, -1);
        window = new UWindow(URect(40, 40, 400, 300), UWindow::kTitle, FString("presets"));
        window->show();
    }
    void TearDown() override
    {
        // The menu test's steps capture its locals by reference, and those are gone by now. They
        // are dropped before pump() can dispatch anything more.
        Steps::steps.clear();
        Steps::next = 0;
        window->close();
        pump();
        // The prompt and the current scheme are process-wide settings, so both are reset here for
        // whatever test runs next.
        UPresetListValue::setNamePrompt(nullptr);
        UScheme::setCurrent(nullptr);
        PlainSchemeFixture::TearDown();
    }
    // Presses and releases button 1 at (5, 5) inside the view, converted to screen coordinates.
    // The input is only injected here, so a caller outside a modal loop pumps afterwards. The null
    // check leaves this function alone; the calling test goes on.
    static void click(UView* view)
    {
        ASSERT_NE(nullptr, view);
        UPoint p(5, 5);
        view->getScreenPosition(p);
        const platform::IPoint at{p.x, p.y};
        platform::setCursorPos(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // Opens the dialog and runs the steps while it shows; answers when it has closed.
    void runDialog(UOrganizePresetsDialog* dialog, std::vector<std::function<void()>> list)
    {
        controlstest::ModalSteps steps;
        steps.steps = std::move(list);
        // The timer ticks every 10 ms inside runModal's loop, which is the only way to act on the
        // dialog while this call is blocked. The last step has to close the dialog, or runModal
        // does not return.
        steps.timer = controller->startTimer(&steps, 0, 10);
        dialog->runModal();
        // Stopped before steps goes out of scope, because the timer holds its address.
        UTimer::stop(steps.timer);
        // Catches a dialog that closed early and left later steps, with their checks, unrun.
        EXPECT_EQ(steps.next, steps.steps.size());
    }

    // Declared before the list, so it is set up first and torn down last.
    testsupport::TempHome home;
    FPresetList list{"Synth"};
    CountingOwner owner;
    UWindow* window = nullptr;
};

TEST_F(PresetViews, StoreAndRemoveActOnEveryPress)
{
    auto* value = new UPresetListValue(nullptr, &list, &owner);
    auto* view = new UPresetView(UPoint(10, 10), value, false);
    // The view keeps the value alive from here on, so the pointer stays usable below while the
    // view exists.
    value->release();
    window->addView(view);
    pump();
    ASSERT_EQ(view->getPresetValue(), value);
    UControl* store = UModalDialog::findControlByTag(view, UPresetView::kStoreTag);
    UControl* remove = UModalDialog::findControlByTag(view, UPresetView::kRemoveTag);

    typedNames = {"Bright", "Dark"};
    click(store);
    pump();
    click(store);
    pump();
    EXPECT_EQ(names(list), (std::vector<std::string>{"Init", "Warm", "Glass", "Bright", "Dark"}));
    // The preset just stored becomes the chosen one: five entries, so the last has index 4.
    EXPECT_EQ(value->getValue(), 4);
    click(remove);
    pump();
    EXPECT_EQ(names(list), (std::vector<std::string>{"Init", "Warm", "Glass", "Bright"}));
    // Removing takes away the chosen preset and leaves no choice, shown as -1, rather than moving
    // to a neighbour.
    EXPECT_EQ(value->getValue(), -1);
    // Nothing chosen: a further press removes nothing.
    click(remove);
    pump();
    EXPECT_EQ(list.getPresetCount(), 4);
}

TEST_F(PresetViews, ThePoolsListIsTheTargetsAndTheSizesFollowTheScheme)
{
    const int32_t m = UScheme::getDefault()->getMetric(0), bh = UScheme::getDefault()->getMetric(1),
                  dh = UScheme::getDefault()->getMetric(3);
    struct Case
    {
        bool compact;
        int32_t width, height;
    };
    // The expected sizes are worked out from the scheme's metrics. If m were 4 and bh and dh both
    // 20, the compact view would be 264 by 44 and the full one 100 by 98.
    for (const Case& c : {Case{true, 4 * m + 248, bh + m + 20}, Case{false, 100, 2 * bh + dh + m + 34}}) {
        auto* target = new PvSetting(7);
        auto* view = new UPresetView(UPoint(3, 4), target, "PvSounds", c.compact);
        EXPECT_EQ(URect(3, 4, 3 + c.width, 4 + c.height), view->getSize()) << c.compact;
        UPresetListValue* value = view->getPresetValue();
        ASSERT_NE(nullptr, value);
        // Compares pointers: the view must use the pool's own list of that name, not a copy with
        // equal contents.
        EXPECT_EQ(value->getPresetList(), FPresetPool::getGlobal().getList("PvSounds", FPresetList::kInPool));
        EXPECT_EQ(value->getPresetTarget(), target);
        EXPECT_EQ(value->getDataMode(), 0);
        EXPECT_EQ(value->getRefCount(), 1) << "the option menu holds the only reference";
        // Every part lies inside the view.
        window->addView(view);
        for (int32_t tag : {UPresetView::kStoreTag, UPresetView::kRemoveTag}) {
            UControl* button = UModalDialog::findControlByTag(view, tag);
            ASSERT_NE(nullptr, button);
            UPoint p;
            // Turns the button's origin into window coordinates, the same space as the view's own
            // rectangle because the view sits directly in the window. Adding the height gives the
            // button's bottom edge.
            button->localToWindow(p);
            EXPECT_GE(p.y + button->getHeight(), view->getSize().top) << tag;
            EXPECT_LE(p.y + button->getHeight(), view->getSize().bottom) << tag;
        }
        // Adding handed our reference to the window and removing hands it back, so the release
        // below is ours to make. The target goes last because the view's value refers to it.
        window->removeView(view);
        view->release();
        target->release();
    }
}

TEST_F(PresetViews, OrganizingDeletesAndRenamesOnlyWhenOkIsPressed)
{
    struct Case
    {
        int32_t closeTag;
        std::vector<std::string> after;
    };
    for (const Case& c : {Case{UOrganizePresetsDialog::kOkTag, {"Init", "Bright"}},
                          Case{UOrganizePresetsDialog::kCancelTag, {"Init", "Warm", "Glass"}}}) {
        // A new list for each case, since OK changes the list it is given and would spoil the next
        // case's start.
        FPresetList organised("Synth");
        organised.addPreset(new PvSetting(1), "Init", false, -1);
        organised.addPreset(new PvSetting(2), "Warm", true, -1);
        organised.addPreset(new PvSetting(3), "Glass", true, -1);
        auto* dialog = new UOrganizePresetsDialog(&organised, nullptr);
        UStringList* rows = dialog->getStringList();
        std::vector<std::string> shownAfterDelete, shownAfterRename;
        // Reads the rows on display, which follow the dialog's working copy, while
        // names(organised) reads the real list.
        auto shownRows = [&] {
            std::vector<std::string> out;
            for (int32_t i = 0; i < rows->getStringCount(); ++i)
                out.push_back(rows->getStringAt(i));
            return out;
        };
        typedNames = {"Bright"};
        asked.clear();
        runDialog(dialog, {
                              [&] {
                                  // The factory preset and "Warm": only "Warm" goes.
                                  rows->selectRow(0);
                                  // Selecting adds to the selection, so both rows are now chosen.
                                  // The next step must therefore clear it before picking a single
                                  // row.
                                  rows->selectRow(1);
                                  click(UModalDialog::findControlByTag(dialog, UOrganizePresetsDialog::kDeleteTag));
                              },
                              [&] {
                                  // A click takes effect only after its step returns to the modal
                                  // loop, so each step checks the result of the one before.
                                  shownAfterDelete = shownRows();
                                  rows->deselectAll();
                                  // With Warm gone, row 1 is Glass: the prompt must offer that
                                  // name, which the check on asked confirms.
                                  rows->selectRow(1);
                                  click(UModalDialog::findControlByTag(dialog, UOrganizePresetsDialog::kRenameTag));
                              },
                              [&] {
                                  shownAfterRename = shownRows();
                                  EXPECT_EQ(names(organised), (std::vector<std::string>{"Init", "Warm", "Glass"}))
                                      << "the list waits for OK";
                                  click(UModalDialog::findControlByTag(dialog, c.closeTag));
                              },
                          });
        EXPECT_EQ(shownAfterDelete, (std::vector<std::string>{"Init", "Glass"}));
        EXPECT_EQ(asked, (std::vector<std::string>{"Glass"}));
        EXPECT_EQ(shownAfterRename, (std::vector<std::string>{"Init", "Bright"}));
        // The displayed rows are the same in both cases; only here does the closing button make a
        // difference.
        EXPECT_EQ(names(organised), c.after) << c.closeTag;
        // Putting the working copy in place changes the presets but must leave the list's own name
        // alone.
        EXPECT_EQ(organised.getName().text(), std::string("Synth"));
        dialog->release();
    }
}

TEST_F(PresetViews, AFolderListsFilesGoOnlyWhenOkIsPressed)
{
    testsupport::TempDir dir;
    FNPath base(dir.path().c_str(), kPathFolder);
    FPresetList* folder = FPresetPool::getGlobal().getList("PvLooks", FPresetList::kFolder, &base);
    ASSERT_TRUE(folder);
    for (const char* name : {"Amber", "Birch", "Cedar"}) {
        auto* setting = new PvSetting(1);
        ASSERT_GE(folder->addPreset(setting, name, true, -1), 0) << name;
        setting->release();
    }
    // Presets of a folder list are files at base/Presets/list name/preset name.xml, so the disk
    // can be checked apart from the list.
    const std::string files = dir.path() + "/Presets/PvLooks/";
    auto exists = [&](const char* name) { return access((files + name + ".xml").c_str(), F_OK) == 0; };
    ASSERT_TRUE(exists("Amber"));
    // Cancel runs first because it must leave everything as it was; after OK, Amber would be
    // missing and the second pass would act on other rows.
    for (int32_t closeTag : {UOrganizePresetsDialog::kCancelTag, UOrganizePresetsDialog::kOkTag}) {
        auto* dialog = new UOrganizePresetsDialog(folder, "Looks");
        UStringList* rows = dialog->getStringList();
        // Refilled on each pass, because the rename uses up the queued name.
        typedNames = {"Cypress"};
        runDialog(dialog, {
                              [&] {
                                  rows->selectRow(0);
                                  click(UModalDialog::findControlByTag(dialog, UOrganizePresetsDialog::kDeleteTag));
                              },
                              [&] {
                                  EXPECT_TRUE(exists("Amber")) << "deleted only in the working copy";
                                  rows->deselectAll();
                                  // Deleting Amber moves Birch to row 0 and Cedar to row 1, so
                                  // Cedar is the one renamed to Cypress.
                                  rows->selectRow(1);
                                  click(UModalDialog::findControlByTag(dialog, UOrganizePresetsDialog::kRenameTag));
                              },
                              [&] { click(UModalDialog::findControlByTag(dialog, closeTag)); },
                          });
        dialog->release();
        if (closeTag == UOrganizePresetsDialog::kCancelTag) {
            EXPECT_EQ(names(*folder), (std::vector<std::string>{"Amber", "Birch", "Cedar"}));
            EXPECT_TRUE(exists("Amber") && exists("Cedar") && !exists("Cypress"));
        }
    }
    EXPECT_EQ(names(*folder), (std::vector<std::string>{"Birch", "Cypress"}));
    EXPECT_FALSE(exists("Amber"));
    // A rename must also take away the file under the old name, not just write the new one.
    EXPECT_FALSE(exists("Cedar"));
    EXPECT_TRUE(exists("Birch") && exists("Cypress"));
    // Given back while the temporary folder still exists, as dir is destroyed only when the test
    // returns.
    folder->releaseList();
}

TEST_F(PresetViews, ThePresetMenuAsXShowsIt)
{
    // The frame window owns the menus; it comes with the controller's start.
    ASSERT_TRUE(controller->startup(""));
    auto* value = new UPresetListValue(nullptr, &list, &owner);
    // Chooses Warm beforehand, so the final check can tell an untouched choice from a cleared one.
    value->setValue(1);
    auto* hook = new UPresetControllerHook(value);
    value->addHook(static_cast<IPresetMenuHook*>(hook));
    hook->release();
    auto* menu = new UPresetOptionMenu(URect(10, 10, 130, 30), 0, value);
    value->release();
    window->addView(menu);
    pump();

    platform::Bitmap shot;
    // The empty first step lets one tick pass before the second looks for the open menu. Escape is
    // sent even when no menu window is found, so that tracking can end.
    Steps::steps = {[] {}, [&] {
                        if (platform::WindowHandle open = platform::trackedMenuWindow())
                            shot = xscreenshot::shown(open);
                        platform::injectKey(platform::VK_ESCAPE, true);
                        platform::injectKey(platform::VK_ESCAPE, false);
                    }};
    Steps::next = 0;
    platform::setTimer(nullptr, 0, 10, &Steps::run);
    // Does not return until the menu closes, so the timer must already be set; the picture is
    // taken during this call.
    EXPECT_TRUE(menu->onMouseDown(UPoint(5, 5)));
    ASSERT_GT(shot.width(), 0) << "no menu was open";
    // Samples the menu's background near the top of its middle column and masks off the high byte,
    // leaving the RGB value the comparison needs.
    const uint32_t back = shot.at(shot.width() / 2, 3) & 0xFFFFFF;
    fieldtest::matchReferencePicture(shot, "presetmenu.png", back);
    EXPECT_EQ(value->getValue(), 1) << "Escape chose nothing";
}

} // namespace presetviewtest
