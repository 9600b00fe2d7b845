// The key-command list dialog and its "Show List" operation under Xvfb with
// injected keys: what the rows hold, the jump to the row of a pressed key,
// the column setup kept in the settings, and how X shows the dialog.

#include <gtest/gtest.h>

#include <string>

#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/UListKeyDialog.h"
#include "framework/app/UMatrixKeyView.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Keys.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/framework/app/KeyListTestSupport.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TempHome.h"
#include "tests/support/TimerSteps.h"

namespace keycommandlisttest {

struct ShowListSteps;
using Steps = testsupport::TimerSteps<ShowListSteps>;

constexpr uint8_t kCtrl = 4, kShift = 1;

using keylisttest::dropListScheme;
using keylisttest::useListScheme;

class KeyLists : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        useListScheme();
        getDefaultPool()->removeDefaults(UListKeyDialog::kSettingsGroup);
        records.setOwnership(CmContainer::kOwned);
    }
    void TearDown() override
    {
        closeDialog();
        records.removeAll();
        getDefaultPool()->removeDefaults(UListKeyDialog::kSettingsGroup);
        dropListScheme();
        ControllerFixture::TearDown();
    }
    void add(const char* category, const char* name, UKeyCode key)
    {
        records.add(new GKeyCommand(category, name, key));
    }
    void openDialog()
    {
        dialog = new UListKeyDialog(URect(0, 0, 490, 430), 1, "List of key commands", &records);
        ASSERT_TRUE(dialog->show());
        pump();
        controller->setFocusView(dialog->getListView()->getMatrixClient());
        pump();
    }
    void closeDialog()
    {
        if (!dialog)
            return;
        dialog->closeWindow();
        dialog->release();
        dialog = nullptr;
        pump();
    }
    void press(std::initializer_list<int32_t> held, int32_t vk)
    {
        for (int32_t m : held) {
            platform::injectKey(m, true);
            pump();
        }
        key(vk);
        pump();
        for (int32_t m : held) {
            platform::injectKey(m, false);
            pump();
        }
    }
    std::string cellText(int32_t column, int32_t row)
    {
        auto* command = cmCast<GKeyCommand>(records.at(row));
        if (!command)
            return "";
        FString text;
        if (column == 0)
            command->getKey().toString(text, true);
        else
            text = column == 1 ? command->getCategory() : command->getName();
        return text.text() ? text.text() : "";
    }

    testsupport::TempHome home;
    CmLinkedList records;
    UListKeyDialog* dialog = nullptr;
};

TEST_F(KeyLists, APressedKeySelectsTheFirstRowBoundToIt)
{
    for (int32_t i = 0; i < 40; ++i)
        add("Edit", ("Command " + std::to_string(i)).c_str(), UKeyCode(0, uint8_t(41 + i % 10), 0));
    add("Edit", "Copy", UKeyCode('C', 0, kCtrl));
    add("File", "Copy too", UKeyCode('C', 0, kCtrl));
    add("Edit", "Paste", UKeyCode('V', 0, kCtrl | kShift));
    openDialog();
    UMatrixKeyView* view = dialog->getListView();
    ASSERT_EQ(view->getRowCount(), records.count());

    press({platform::VK_CONTROL}, 'C');
    EXPECT_EQ(view->getFirstSelectedRow(), 40) << "the first of the two rows with Ctrl+C";
    EXPECT_TRUE(view->isRowSelected(40));
    EXPECT_FALSE(view->isRowSelected(41));
    URect cell;
    ASSERT_TRUE(view->getCellRect(0, 40, cell));
    EXPECT_GT(view->getVerticalValue()->getValue(), 0) << "scrolled to show it";

    press({platform::VK_CONTROL, platform::VK_SHIFT}, 'V');
    EXPECT_EQ(view->getFirstSelectedRow(), 42);
    EXPECT_FALSE(view->isRowSelected(40)) << "the earlier row was deselected";

    // An unbound key changes nothing; the page keys only scroll.
    press({platform::VK_CONTROL}, 'Q');
    EXPECT_EQ(view->getFirstSelectedRow(), 42);
    view->getVerticalValue()->setValue(0);
    pump();
    press({}, platform::VK_NEXT);
    EXPECT_GT(view->getVerticalValue()->getValue(), 0);
    EXPECT_EQ(view->getFirstSelectedRow(), 42);
}

TEST_F(KeyLists, ColumnsKeepTheirWidthAndOrderForTheNextDialog)
{
    add("Edit", "Copy", UKeyCode('C', 0, kCtrl));
    openDialog();
    UColumnList* columns = dialog->getListView()->getColumnList();
    ASSERT_EQ(columns->getColumnCount(), 3);
    const char* titles[] = {"Keys", "Categories", "Commands"};
    const int32_t widths[] = {100, 100, 150};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(columns->getColumn(i)->getTitle().text(), titles[i]);
        EXPECT_EQ(columns->getColumn(i)->getWidth(), widths[i]);
        EXPECT_EQ(columns->getColumn(i)->getMinWidth(), 50);
    }
    columns->setColumnWidth(columns->getColumn(0)->getNumber(), 140);
    columns->moveColumn(2, 1);
    closeDialog();

    openDialog();
    columns = dialog->getListView()->getColumnList();
    ASSERT_EQ(columns->getColumnCount(), 3);
    EXPECT_EQ(columns->getColumn(0)->getWidth(), 140);
    EXPECT_STREQ(columns->getColumn(1)->getTitle().text(), "Commands");
    closeDialog();

    // A group that holds values but no columns gets the three default ones.
    FDefaults* group = getDefaults(UListKeyDialog::kSettingsGroup);
    group->setObject(UListKeyDialog::kColumnsKey, nullptr);
    group->setInt("Other", 1);
    openDialog();
    columns = dialog->getListView()->getColumnList();
    ASSERT_EQ(columns->getColumnCount(), 3);
    EXPECT_EQ(columns->getColumn(0)->getWidth(), 100);
}

TEST_F(KeyLists, XShowsTheKeyCategoryAndCommandOfEachRow)
{
    add("Edit", "Copy", UKeyCode('C', 0, kCtrl));
    add("Transport", "Start", UKeyCode(0, 7, 0));
    add("File", "Save As", UKeyCode('S', 0, kCtrl | kShift));
    openDialog();
    press({platform::VK_CONTROL, platform::VK_SHIFT}, 'S');
    const platform::Bitmap px = xscreenshot::shown(dialog->getHandle(), [this] { pump(); });
    ASSERT_NO_FATAL_FAILURE(
        fieldtest::matchReferencePicture(px, "key-command-list.png", 0xFFFFFF, "tests/fixtures/app"));
    EXPECT_EQ(cellText(0, 1), "Space");
    EXPECT_EQ(cellText(0, 2), "Ctrl+Shift+S");
}

class ShowList : public commandtest::CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        controller = new UController(1);
        useListScheme();
        getDefaultPool()->removeDefaults(UListKeyDialog::kSettingsGroup);
    }
    void TearDown() override
    {
        getDefaultPool()->removeDefaults(UListKeyDialog::kSettingsGroup);
        dropListScheme();
        delete controller;
        platform::resetWindowSystem();
        CommandFixture::TearDown();
    }
    testsupport::TempHome home;
    UController* controller = nullptr;
};

TEST_F(ShowList, ListsEveryBoundKeyInCommandOrderUntilOk)
{
    manager.addCommand("Edit", "Copy", "Copy Selection");
    manager.addCommand("Edit", "Cut", nullptr);
    manager.addCommand("File", "Save", nullptr);
    manager.addKeyCommand("File", "Save", UKeyCode('S', 0, kCtrl));
    manager.addKeyCommand("Edit", "Copy", UKeyCode('C', 0, kCtrl));
    manager.addKeyCommand("Edit", "Copy", UKeyCode(0, 41, 0));
    std::vector<std::string> rows;
    bool closedByOk = false;
    Steps::steps = {[&] {
                        auto* shown = cmCast<UListKeyDialog>(UDesktop::getInstance()->getModalWindow());
                        ASSERT_NE(shown, nullptr);
                        EXPECT_STREQ(shown->getName().text(), "List of key commands");
                        CmContainer* list = shown->getListView()->getKeyCommands();
                        for (int32_t i = 0; list && i < list->count(); ++i) {
                            auto* command = static_cast<GKeyCommand*>(list->at(i));
                            FString key;
                            command->getKey().toString(key);
                            rows.push_back(std::string(key.text()) + " " + command->getCategory().text() + " " +
                                           command->getName().text());
                        }
                        auto* ok = new UValue;
                        ok->setTag(0);
                        shown->update(ok, kChanged);
                        ok->release();
                        closedByOk = true;
                    },
                    [] {
                        if (UWindow* w = UDesktop::getInstance()->getModalWindow())
                            static_cast<UModalDialog*>(w)->closeWindow();
                    }};
    Steps::next = 0;
    const uintptr_t timer = platform::setTimer(nullptr, 0, 10, &Steps::run);
    showKeyCommandList(&manager);
    platform::killTimer(nullptr, timer);
    Steps::steps.clear();
    EXPECT_TRUE(closedByOk);
    EXPECT_EQ(rows, (std::vector<std::string>{"Ctrl+C Edit Copy Selection", "F2 Edit Copy Selection",
                                              "Ctrl+S File Save"}));
    EXPECT_NE(getDefaults(UListKeyDialog::kSettingsGroup)->getObject(UListKeyDialog::kColumnsKey, "UColumnList"),
              nullptr)
        << "the dialog kept its columns";
}

} // namespace keycommandlisttest
