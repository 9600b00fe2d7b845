// The naming dialog and the organizer panel, driven by injected input under
// Xvfb: typing a name and pressing OK or Cancel, the organizer's buttons
// (new, remove, activate) and its lock and name columns, and what X shows of
// the lists (the active workspace's mark and the lock crosses).

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/UNewLayoutDialog.h"
#include "framework/app/UWindowManagerPanel.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Keys.h"
#include "tests/framework/app/WindowManagerTestSupport.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/RecordedAlerts.h"

namespace windowmanagerpaneltest {

// Pixels of the window are compared with these values, so they must differ from one another and
// stay within 24 bits: the comparison masks the top byte away.
constexpr uint32_t kActiveMark = 0x20A040, kLockCross = 0xC02020, kLockBox = 0xF0F0A0;

// The constants have a zero top byte, so the cast to a signed number leaves their value as it is.
UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// The list colours the organizer draws with, apart from everything else.
class OrganizerScheme : public UScheme
{
public:
    // The three entries are set after loadSystemMetrics, so nothing that call fills in can replace
    // them.
    OrganizerScheme()
    {
        loadSystemMetrics();
        setEntryColor(19, rgb(kActiveMark));
        setEntryColor(18, rgb(kLockCross));
        setEntryColor(28, rgb(kLockBox));
    }
};

// The names are what child() and the panel's accessors look up, so a name changed here must change
// in the tests too. Sizes read as left, top, width and height: the title at 125 is 20 high and
// ends above the layout list at 150. The title "?" stands until the panel puts its own text there.
// The workspace list sits at the window's origin, which keeps its first rows inside the area the
// pixel test captures.
const char* const kPanelSkin =
    "<skin><template name='WindowManagerPanel' size='0,0,420,330'>"
    "<view name='workspaceList' size='0,0,320,120'/>"
    "<label name='layoutsTitle' title='?' size='0,125,320,20'/>"
    "<view name='layoutList' size='0,150,320,120'/>"
    "<button name='newWorkspace' title='New' size='330,0,80,20'/>"
    "<button name='removeWorkspace' title='Remove' size='330,25,80,20'/>"
    "<button name='activateWorkspace' title='Activate' size='330,50,80,20'/>"
    "<button name='newLayout' title='New' size='330,150,80,20'/>"
    "<button name='projectLayouts' title='Project' size='330,175,80,20'/>"
    "</template></skin>";

class Organizer : public windowmanagertest::ManagerFixture
{
protected:
    // The base fixture is set up first, because the manager, the controller and the event loop
    // helpers come from it. The wizard has to be current before a panel is built from the skin.
    void SetUp() override
    {
        ManagerFixture::SetUp();
        auto* scheme = new OrganizerScheme;
        UScheme::setDefault(scheme);
        // The test's own reference is dropped once the scheme is installed as the default.
        scheme->release();
        UIWizard::setCurrent(&wizard);
        testsupport::recordAlerts();
    }
    // The wizard is a member and dies with the fixture, so it must not stay current after this.
    // The base closes down and the queue is emptied while it is still current, and the earlier
    // wizard goes back last.
    void TearDown() override
    {
        setQuestionAlertFunction(nullptr);
        ManagerFixture::TearDown();
        pump();
        UIWizard::setCurrent(previous);
    }
    // For a body that blocks in a modal loop: nothing after body() runs until the dialog ends, so
    // the steps that will end it are put on a timer beforehand. The steps object lives on this
    // stack frame, which is why its timer is stopped before the return.
    void runWithSteps(const std::function<void()>& body, std::vector<std::function<void()>> list)
    {
        controlstest::ModalSteps steps;
        steps.steps = std::move(list);
        steps.timer = controller->startTimer(&steps, 0, 10);
        body();
        UTimer::stop(steps.timer);
    }
    // The cursor is moved first, so that the press and the release both happen where it already
    // stands.
    static void clickAt(const UPoint& p)
    {
        const platform::IPoint at{p.x, p.y};
        platform::setCursorPos(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // Hits a point five pixels in from the top left corner, which lies inside the skin's 80 by 20
    // buttons. A null view fails the test here, but the assertion leaves this helper only and the
    // calling test runs on.
    static void click(UView* view)
    {
        ASSERT_NE(view, nullptr);
        UPoint p;
        view->getScreenPosition(p);
        clickAt(UPoint(p.x + 5, p.y + 5));
    }
    // Keys given are queued behind the click, for a menu it opens.
    void clickCell(UMatrixView* list, int32_t column, int32_t row, const std::vector<int32_t>& keys = {})
    {
        // The rectangle is relative to the matrix client, not to the list view, so the client's
        // screen position is added to it below.
        URect cell;
        ASSERT_TRUE(list->getCellRect(column, row, cell));
        UPoint origin;
        list->getMatrixClient()->getScreenPosition(origin);
        // Four pixels in from the left at half height: a cell whose top is 20 and height 16 is hit
        // 28 pixels below the client's origin.
        clickAt(UPoint(origin.x + cell.left + 4, origin.y + cell.top + cell.getHeight() / 2));
        // No pump between the click and the keys: handling the click may enter the menu's own
        // loop, and that loop has to find the keys waiting.
        for (int32_t vk : keys)
            key(vk);
        pump();
    }
    // Selects from the caret (at the front after a click) to the end, then types over it.
    void typeOver(const std::string& text)
    {
        // Shift is held around End only. Were it still down in type(), the letters would come out
        // as capitals.
        platform::injectKey(platform::VK_SHIFT, true);
        key(platform::VK_END);
        platform::injectKey(platform::VK_SHIFT, false);
        type(text);
    }
    void type(const std::string& text)
    {
        for (char c : text)
            key(std::toupper(static_cast<unsigned char>(c)));
        pump();
    }
    // The control of the panel's value of that name.
    static UView* controlOf(UView* root, UValue* value)
    {
        // Searches depth first and compares value pointers, not names, so the first control bound
        // to that very value is the answer. With a null value nothing matches and the result is
        // null, which click() then reports.
        for (UView* v : root->getSubViews()) {
            if (auto* control = cmCast<UControl>(v); control && value && control->getValue() == value)
                return v;
            if (UView* inner = controlOf(v, value))
                return inner;
        }
        return nullptr;
    }
    // Goes from the name in the skin to the panel's value, and from the value to the control that
    // shows it.
    static UView* child(UWindowManagerPanel* panel, const char* name)
    {
        return controlOf(panel, panel->getValues().getValue(name));
    }
    // The skin text has to be in the wizard before the organizer opens, since the panel is built
    // from it. The answer is null when no panel came up, so callers assert on it before use.
    UWindowManagerPanel* openPanel()
    {
        wizard.addDescriptionText(kPanelSkin);
        manager->openOrganizer();
        pump();
        return UWindowManagerPanel::findOpen();
    }

    // Declared before the wizard member because members are initialised in this order: the current
    // wizard is noted before the test's own one exists.
    UIWizard* const previous = UIWizard::getCurrent();
    UIWizard wizard;
};

TEST_F(Organizer, TheNamingDialogRenamesOnOkOnly)
{
    UWindowLayout layout(FString("Layout 1"));
    UWindowLayout workspace(FString("Workspace 1"), UWindowLayout::kWorkspace);
    {
        // Built and released without being run: the workspace flag of the layout alone decides the
        // field's label.
        auto* dialog = new UNewLayoutDialog(&workspace, "New Workspace");
        EXPECT_EQ(dialog->getNameField()->getName().compare("Workspace Name"), 0);
        dialog->release();
    }
    // The reference is held past runModal(), because isAccepted() is read after the dialog has
    // closed.
    auto* dialog = new UNewLayoutDialog(&layout, "New Window Layout");
    EXPECT_EQ(dialog->getNameField()->getName().compare("Layout Name"), 0);
    // The second step presses the button with tag -1, which is Cancel. The typed name stays in the
    // dialog, and the layout is still "Layout 1".
    runWithSteps([&] { dialog->runModal(); },
                 {[&] {
                      click(dialog->getNameField());
                      typeOver("studio");
                  },
                  [&] { click(UModalDialog::findControlByTag(dialog, -1)); }});
    EXPECT_FALSE(dialog->isAccepted());
    EXPECT_EQ(layout.getName().compare("Layout 1"), 0);
    dialog->release();

    dialog = new UNewLayoutDialog(&layout, "New Window Layout");
    // The same typing, ended with tag 1, which is OK: now the name is copied into the layout.
    runWithSteps([&] { dialog->runModal(); },
                 {[&] {
                      click(dialog->getNameField());
                      typeOver("studio");
                  },
                  [&] { click(UModalDialog::findControlByTag(dialog, 1)); }});
    EXPECT_TRUE(dialog->isAccepted());
    EXPECT_EQ(std::string(layout.getName().text()), "studio");
    dialog->release();
}

TEST_F(Organizer, NewLayoutWithTheDialogIsDroppedOnCancel)
{
    // The manager makes this dialog itself and blocks in it, so the step has no pointer to it and
    // takes the active window instead. Cancel gives -1 and leaves no layout behind.
    runWithSteps([&] { EXPECT_EQ(manager->newLayout(true), -1); },
                 {[&] {
                     auto* dialog = cmCast<UNewLayoutDialog>(UWindow::fromHandle(platform::getActiveWindow()));
                     ASSERT_NE(dialog, nullptr);
                     click(UModalDialog::findControlByTag(dialog, -1));
                 }});
    EXPECT_EQ(manager->getLayoutCount(), 0);
    // With the dialog the answer 1 is not an index: the new layout sits at index 0. Its name is
    // "Layout 1" because the number comes from the count, so the cancelled one used up no number.
    runWithSteps([&] { EXPECT_EQ(manager->newLayout(true), 1); },
                 {[&] {
                     auto* dialog = cmCast<UNewLayoutDialog>(UWindow::fromHandle(platform::getActiveWindow()));
                     ASSERT_NE(dialog, nullptr);
                     click(UModalDialog::findControlByTag(dialog, 1));
                 }});
    ASSERT_EQ(manager->getLayoutCount(), 1);
    EXPECT_EQ(manager->getLayoutName(0).compare("Layout 1"), 0);
}

TEST_F(Organizer, TheButtonsMakeAndRemoveEntriesAndTheActiveWorkspaceStays)
{
    // Without global layouts the reset leaves one workspace, and the two calls below make three.
    // Each new workspace becomes the active one, so the first is activated again before the panel
    // opens.
    manager->resetWorkspaces(nullptr);
    manager->newWorkspace(false);
    manager->newWorkspace(false);
    manager->activateWorkspace(0);
    UWindowManagerPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->getWorkspaceList(), nullptr);
    ASSERT_NE(panel->getLayoutList(), nullptr);
    EXPECT_EQ(panel->getWorkspaceList()->getRowCount(), 3);
    EXPECT_TRUE(panel->getWorkspaceList()->isRowSelected(0));
    ASSERT_NE(panel->getTitleLabel(), nullptr);
    EXPECT_EQ(panel->getTitleLabel()->getName().compare("Workspace Presets (Global)"), 0);

    // A second Organize brings the same panel.
    manager->openOrganizer();
    pump();
    EXPECT_EQ(UWindowManagerPanel::findOpen(), panel);

    // New layout: a row "Layout 1", selected, its name edited in place.
    click(child(panel, "newLayout"));
    pump();
    ASSERT_EQ(manager->getLayoutCount(), 1);
    EXPECT_EQ(panel->getLayoutList()->getRowCount(), 1);
    EXPECT_TRUE(panel->getLayoutList()->isRowSelected(0));
    // Must hold before typing: no click is made on the row, so the keys rely on the edit control
    // already being open. Return then commits the text to the manager.
    ASSERT_NE(panel->getLayoutList()->getEditControl(), nullptr);
    typeOver("mix");
    key(platform::VK_RETURN);
    pump();
    EXPECT_EQ(std::string(manager->getLayoutName(0).text()), "mix");

    // Removing the active workspace with another: the other goes, the alert tells.
    UMatrixView* spaces = panel->getWorkspaceList();
    // Row 0 is already selected and selectRow adds to the selection, so it is cleared first to
    // leave exactly rows 0 and 2. Row 0 is the active workspace and is refused with one alert, row
    // 2 is removed, and 3 rows become 2.
    spaces->deselectAll();
    spaces->selectRow(0);
    spaces->selectRow(2);
    click(child(panel, "removeWorkspace"));
    pump();
    EXPECT_EQ(manager->getWorkspaceCount(), 2);
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 0);
    EXPECT_EQ(testsupport::recordedAlerts(), std::vector<std::string>{"The active workspace cannot be removed!"});
    EXPECT_EQ(spaces->getRowCount(), 2);

    // New workspace: activated, with its row selected.
    click(child(panel, "newWorkspace"));
    pump();
    EXPECT_EQ(manager->getWorkspaceCount(), 3);
    // Two workspaces were left, so the new one takes index 2.
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 2);
    EXPECT_TRUE(spaces->isRowSelected(2));

    // The project switch changes the list and the title.
    click(child(panel, "projectLayouts"));
    pump();
    EXPECT_TRUE(manager->useProjectLayouts());
    EXPECT_EQ(panel->getTitleLabel()->getName().compare("Workspace Presets (in Project)"), 0);

    // Closing it keeps the option.
    panel->close();
    pump();
    EXPECT_EQ(UWindowManagerPanel::findOpen(), nullptr);
}

TEST_F(Organizer, TheLockColumnTogglesAndXShowsTheMarks)
{
    // Two workspaces with the first active: the active mark belongs in row 0 and the lock goes on
    // row 1, so each row serves as the counterexample for the other's mark.
    manager->resetWorkspaces(nullptr);
    manager->newWorkspace(false);
    manager->activateWorkspace(0);
    UWindowManagerPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    UMatrixView* spaces = panel->getWorkspaceList();
    ASSERT_NE(spaces, nullptr);
    clickCell(spaces, UWindowLayoutListDef::kLock, 1);
    EXPECT_TRUE(manager->getWorkspace(1)->isLocked());
    EXPECT_FALSE(manager->getWorkspace(0)->isLocked());
    // Draws the new lock state before the picture is taken.
    panel->redraw(true);
    pump();

    // Gives a point in window coordinates, as the bitmap uses them. The lock box is a square inset
    // by two pixels with a side of the row height less four: in a row 20 high its centre is 2 + 16
    // / 2 = 10 pixels from the left and 10 from the top. The other form takes a point near the
    // cell's corner, where the background shows beside the number.
    auto cellPoint = [&](int32_t column, int32_t row, bool centre) {
        URect cell;
        spaces->getCellRect(column, row, cell);
        UPoint p = centre ? UPoint(cell.left + 2 + (cell.getHeight() - 4) / 2, cell.top + cell.getHeight() / 2)
                          : UPoint(cell.left + 2, cell.top + 2);
        spaces->getMatrixClient()->localToWindow(p);
        return p;
    };
    const UPoint activeNumber = cellPoint(UWindowLayoutListDef::kNumber, 0, false);
    const UPoint otherNumber = cellPoint(UWindowLayoutListDef::kNumber, 1, false);
    const UPoint lockedBox = cellPoint(UWindowLayoutListDef::kLock, 1, true);
    const UPoint openBox = cellPoint(UWindowLayoutListDef::kLock, 0, true);
    const platform::Bitmap shown = xscreenshot::shown(panel->getHandle(), {0, 0, 300, 100}, [this] { pump(); });
    // Drops the top byte, which is not part of the colour.
    auto at = [&](const UPoint& p) { return shown.at(p.x, p.y) & 0xFFFFFF; };
    EXPECT_EQ(at(activeNumber), kActiveMark);
    // The colour of an inactive row's number cell is left open; it just must not be the active
    // mark.
    EXPECT_NE(at(otherNumber), kActiveMark);
    EXPECT_EQ(at(lockedBox), kLockCross);
    EXPECT_EQ(at(openBox), kLockBox);
}

TEST_F(Organizer, TheIdColumnSetsAnIdFromItsMenuWhileIdsAreInUse)
{
    manager->resetWorkspaces(nullptr);
    manager->newWorkspace(false);
    UWindowManagerPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    UMatrixView* spaces = panel->getWorkspaceList();
    ASSERT_NE(spaces, nullptr);
    const int32_t down = platform::VK_DOWN, enter = platform::VK_RETURN;
    // Ids not in use: the column opens no menu, so the keys reach the list and set no id.
    clickCell(spaces, UWindowLayoutListDef::kId, 1, {down, down, enter});
    // -1 stands for no id. The panel is checked as well, since the Return key went to the list and
    // must not have closed it.
    EXPECT_EQ(manager->getWorkspaceId(1), -1);
    ASSERT_EQ(UWindowManagerPanel::findOpen(), panel);

    manager->setUseLayoutIds(true);
    // The menu: "Undefined", a separator, "1" to "9"; Escape closes it alone.
    clickCell(spaces, UWindowLayoutListDef::kId, 1, {down, down, down, down, enter});
    // The separator is skipped by the arrow keys: four presses go to "Undefined", "1", "2" and
    // "3".
    EXPECT_EQ(manager->getWorkspaceId(1), 3);
    EXPECT_TRUE(manager->isModified());
    clickCell(spaces, UWindowLayoutListDef::kId, 1, {platform::VK_ESCAPE});
    EXPECT_EQ(manager->getWorkspaceId(1), 3); // closed without a choice
    clickCell(spaces, UWindowLayoutListDef::kId, 1, {down, enter});
    // One press stops on the first item, which clears the id back to -1.
    EXPECT_EQ(manager->getWorkspaceId(1), -1); // "Undefined"
}

} // namespace windowmanagerpaneltest
