// The command search dialog over the global command manager: which commands
// a text finds (by category or title, without case, disabled ones too), the
// pattern a text becomes, typing into the shown dialog, and the result the
// editor reads when it closes.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "framework/app/GKeyCommand.h"
#include "framework/app/UCommandSearchDialog.h"
#include "framework/app/UListKeyDialog.h"
#include "framework/app/UMatrixKeyView.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Keys.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/framework/app/KeyListTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TempHome.h"

namespace commandsearchtest {

// Fixture with six commands and a search dialog that is created but not shown. Setting the search
// text fills the results even so, which lets the matching tests do without a window; the typing
// test calls show() itself.
class CommandSearch : public commandtest::CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        controller = new UController(1);
        keylisttest::useListScheme();
        // Removed before the dialog is created, so that no stored column setup replaces the
        // defaults. TearDown does it again once the dialog is gone.
        getDefaultPool()->removeDefaults(UListKeyDialog::kSettingsGroup);
        manager.addCommand("Edit", "Copy", nullptr);
        // Disabled, yet expected among the results: the search lists it, unlike the editor's
        // command list.
        manager.addCommand("Edit", "Cut", nullptr)->setEnabled(false);
        manager.addCommand("Edit", "Paste", nullptr);
        manager.addCommand("Transport", "Start", nullptr);
        manager.addCommand("Transport", "Stop", nullptr);
        // Name and title differ here. The command is found by "copy" and listed as Copy Loop,
        // which shows that the title counts.
        manager.addCommand("Transport", "Loop", "Copy Loop");
        manager.addKeyCommand("Edit", "Copy", UKeyCode('C', 0, 4));
        // A second key for Copy. The expected rows show just Ctrl+C, so a result row carries the
        // first key.
        manager.addKeyCommand("Edit", "Copy", UKeyCode(0, 41, 0));
        manager.addKeyCommand("Transport", "Start", UKeyCode(0, 7, 0));
        // Comes last, when commands, scheme and settings are in place.
        dialog = new UCommandSearchDialog;
    }
    void TearDown() override
    {
        // The dialog is closed and released while the controller still exists, and the pump lets
        // it handle what that leaves in the queue.
        dialog->closeWindow();
        dialog->release();
        pump();
        getDefaultPool()->removeDefaults(UListKeyDialog::kSettingsGroup);
        keylisttest::dropListScheme();
        delete controller;
        platform::resetWindowSystem();
        CommandFixture::TearDown();
    }
    void pump()
    {
        platform::Message m;
        // Peeking doesn't remove the message; processMessage() does, and the loop runs until none
        // is left.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    void key(int32_t vk)
    {
        platform::injectKey(vk, true);
        platform::injectKey(vk, false);
        pump();
    }
    // "Category/Title Key" per result row; the key is empty for none.
    std::vector<std::string> results()
    {
        std::vector<std::string> rows;
        const CmLinkedList& list = dialog->getResults();
        for (int32_t i = 0; i < list.count(); ++i) {
            auto* record = static_cast<GKeyCommand*>(list.at(i));
            FString key;
            record->getKey().toString(key);
            // The blank is added even without a key, which is why expected rows such as "Edit/Cut
            // " end in one.
            rows.push_back(std::string(record->getCategory().text()) + "/" + record->getName().text() + " " +
                           (key.text() ? key.text() : ""));
        }
        // Each reading of the results also checks that the view has as many rows as the list
        // behind it.
        EXPECT_EQ(dialog->getResultView()->getRowCount(), list.count());
        return rows;
    }
    testsupport::TempHome home;
    UController* controller = nullptr;
    UCommandSearchDialog* dialog = nullptr;
};

// A text matches anywhere in category or title: "st" finds Paste, Start and Stop, and "s?op" finds
// Stop with ? standing for the t. "Edit" finds by category. An empty text finds nothing instead of
// everything.
TEST_F(CommandSearch, FindsCommandsByCategoryOrTitleWithoutCase)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {
        {"Edit", {"Edit/Copy Ctrl+C", "Edit/Cut ", "Edit/Paste "}},
        {"copy", {"Edit/Copy Ctrl+C", "Transport/Copy Loop "}},
        {"*copy*", {"Edit/Copy Ctrl+C", "Transport/Copy Loop "}},
        {"*COPY", {"Edit/Copy Ctrl+C", "Transport/Copy Loop "}},
        {"st", {"Edit/Paste ", "Transport/Start Space", "Transport/Stop "}},
        {"s?op", {"Transport/Stop "}},
        {"nothing like it", {}},
        {"", {}},
    };
    // Case sensitivity is switched on globally to show that the search ignores it, and checked
    // after each search to show that the setting is restored.
    setDefaultCaseSensitive(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialog->getSearchText()->setText(c.text);
        EXPECT_EQ(results(), c.rows);
        EXPECT_TRUE(isDefaultCaseSensitive()) << "the case switch comes back";
    }
}

TEST_F(CommandSearch, TheTextGetsOneStarAtEachEnd)
{
    // Pairs of typed text and expected pattern. A star already at an end isn't doubled, a lone "*"
    // serves as both ends, and one in the middle stays, so "a*b" becomes "*a*b*".
    const char* cases[][2] = {{"copy", "*copy*"}, {"*copy", "*copy*"}, {"copy*", "*copy*"},
                              {"*copy*", "*copy*"}, {"*", "*"},         {"a*b", "*a*b*"}};
    for (const auto& c : cases) {
        FString pattern;
        UCommandSearchDialog::makePattern(c[0], pattern);
        EXPECT_STREQ(pattern.text(), c[1]) << c[0];
    }
}

TEST_F(CommandSearch, TypedTextListsAndTheSelectedRowIsTheResult)
{
    ASSERT_TRUE(dialog->show());
    pump();
    UColumnList* columns = dialog->getResultView()->getColumnList();
    ASSERT_EQ(columns->getColumnCount(), 3) << "the default columns without a stored setup";
    EXPECT_STREQ(columns->getColumn(2)->getTitle().text(), "Commands");

    UTextEdit* field = nullptr;
    // Takes the first text edit among the subviews; once field is set, the others are passed over.
    for (UView* v : dialog->getSubViews())
        if (!field)
            field = cmCast<UTextEdit>(v);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->getName().text(), "Search Key Command");
    controller->setFocusView(field);
    pump();
    // Upper-case letters equal their virtual-key codes, so the characters can be injected
    // directly.
    for (char c : std::string("PASTE"))
        key(c);
    // Return commits the typed text, and the results are read after that.
    key(platform::VK_RETURN);
    EXPECT_EQ(results(), std::vector<std::string>{"Edit/Paste "});
    dialog->getSearchText()->setText("st");
    dialog->getResultView()->selectRow(1);
    pump();
    const platform::Bitmap px = xscreenshot::shown(dialog->getHandle(), [this] { pump(); });
    ASSERT_NO_FATAL_FAILURE(fieldtest::matchReferencePicture(px, "command-search.png", 0xFFFFFF, "tests/fixtures/app"));
    // A fresh search after the picture, so the row selected for it must not survive as a result.
    dialog->getSearchText()->setText("paste");

    FString category, title;
    EXPECT_FALSE(dialog->getSelectedResult(category, title)) << "no row selected yet";
    dialog->getResultView()->selectRow(0);
    ASSERT_TRUE(dialog->getSelectedResult(category, title));
    EXPECT_STREQ(category.text(), "Edit");
    EXPECT_STREQ(title.text(), "Paste");

    // A new search drops the old selection with the old rows.
    dialog->getSearchText()->setText("Transport");
    EXPECT_FALSE(dialog->getSelectedResult(category, title));
    // Clearing the text empties the list too, so no old rows stay behind.
    dialog->getSearchText()->setText("");
    EXPECT_EQ(dialog->getResultView()->getRowCount(), 0);
}

} // namespace commandsearchtest
