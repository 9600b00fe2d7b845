// The built-in key-command editor and its macro panel under Xvfb: keys typed
// into the key input, buttons clicked on the shown window, the questions
// answered by the test. What the lists show, what the manager holds and the
// key each command's menu item shows are checked after every step.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/app/GCommandEditor.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/GMacroCommand.h"
#include "framework/app/GMacroCommandInformer.h"
#include "framework/app/GMacroCommandView.h"
#include "framework/app/GTree.h"
#include "framework/app/UCommandSearchDialog.h"
#include "framework/app/UKeyCodeEdit.h"
#include "framework/app/UMatrixKeyView.h"
#include "framework/core/CmLinkedList.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Keys.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/framework/app/KeyListTestSupport.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TempHome.h"

namespace builtinkeycommandeditortest {

// Maps a function key's printed number to its key code, counting from 1: functionKey(5) is kF1 +
// 4. It relies on the codes following one another from kF1 and checks no range.
constexpr uint8_t functionKey(int32_t n) { return uint8_t(UKeyCode::kF1 + n - 1); }

// The questions asked, and the buttons the test answers them with (1 the first).
std::vector<std::string>& asked()
{
    // A function-local static, because the plain function answer() has no fixture to keep its
    // record in. It outlives a single test, so SetUp empties it, and whole-list comparisons in the
    // tests count from there.
    static std::vector<std::string> lines;
    return lines;
}
// Answers are taken from the front, so {1, 2} gives the first question button 1 and the second
// button 2. Assigning a new list drops replies that were left over.
std::deque<int32_t>& replies()
{
    static std::deque<int32_t> queue;
    return queue;
}
// Stands in for the question box by matching the hook's signature. It keeps the message, ignores
// the button labels and leaves the bool untouched. Nothing waits for input, so a click that raises
// a question runs straight through.
int32_t answer(const char* message, const char*, const char*, const char*, bool*)
{
    asked().push_back(message ? message : "");
    // With no reply queued the question is still recorded, and 0 is returned, which stands for
    // neither the first nor the second button. The tests count on this for the forbidden-command
    // message, for which they queue nothing.
    if (replies().empty())
        return 0;
    const int32_t reply = replies().front();
    replies().pop_front();
    return reply;
}

// Compared as a whole with the recorded message, so quotes, arrow and line break all have to
// match. The arrow form used here differs from the "Transport - Start" of the conflict label.
const char* const kReassignSpace = "\"Space\" is already used as key command by \"Transport->Start\".\n"
                                   "Do you want to reassign this existing key command?";
const char* const kForbidden = "This command is not allowed to be used in a macro!";

// Fixture that fills the manager with six commands and a menu bar showing four of them, then
// leaves opening the editor to the test. Tests can therefore rearrange keys between SetUp and
// open(). Each step acts on the editor and is checked in three places: the view's lists, the
// manager's bindings and the menu items.
class BuiltInKeyCommandEditor : public commandtest::CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        controller = new UController(1);
        keylisttest::useListScheme();
        asked().clear();
        replies().clear();
        // Kept so that TearDown can put back whichever function was installed before; the hook is
        // global and would otherwise go on calling answer() in later tests.
        previousQuestion = getQuestionAlertFunction();
        setQuestionAlertFunction(&answer);
        // The last command is static state from which a newly opened editor takes its selection.
        // Assigning an empty command keeps an earlier test's choice from deciding where this one
        // starts.
        GCommand::getLastCommand().assign(GCommand());

        // The arguments are character, key code and modifiers. Ctrl+C is given by its character,
        // while Space and the function keys have no character and are given by code.
        const UKeyCode ctrlC('c', 0, kModifierCtrl), space(0, UKeyCode::kSpace, 0), f5(0, functionKey(5), 0);
        manager.createCommand("Edit", "Copy", &ctrlC);
        // Disabled so that a test can show that the command list leaves it out although the
        // manager holds it.
        manager.createCommand("Edit", "Cut", nullptr)->setEnabled(false);
        manager.createCommand("Edit", "Paste", nullptr);
        manager.createCommand("Edit", "Undo", nullptr);
        GCommand* start = manager.createCommand("Transport", "Start", &space);
        // Start now has two default keys, Space and F5, but just Space is bound below. A reset is
        // thus visible as F5 appearing.
        start->addDefaultKey(f5);
        manager.createCommand("Transport", "Stop", nullptr);
        manager.addKeyCommand("Edit", "Copy", ctrlC);
        // F2 is bound without being a default, so Copy starts with Ctrl+C and F2, and a reset to
        // defaults has something to drop.
        manager.addKeyCommand("Edit", "Copy", UKeyCode(0, functionKey(2), 0));
        manager.addKeyCommand("Transport", "Start", space);

        // Cut and Undo get no menu item, so menuKey() returns an empty string for them whatever
        // keys they have.
        bar = new UMenuBar;
        auto* menu = new UMenu("Commands");
        for (const char* name : {"Copy", "Paste"})
            menu->addCommandItem("Edit", name);
        for (const char* name : {"Start", "Stop"})
            menu->addCommandItem("Transport", name);
        bar->addMenu(menu);
        controller->setMenuBar(bar);
    }
    // Undoes SetUp from the outside in. The editor goes first because closing it pumps messages
    // through the controller. The bar is detached before its reference is released, and the
    // controller is deleted before the window system is reset.
    void TearDown() override
    {
        closeEditor();
        controller->setMenuBar(nullptr);
        bar->release();
        setQuestionAlertFunction(previousQuestion);
        keylisttest::dropListScheme();
        delete controller;
        platform::resetWindowSystem();
        // The macro tests switch this on; switching it off here keeps the setting from carrying
        // over into the next test.
        manager.setMacrosEnabled(false);
        CommandFixture::TearDown();
    }
    // Creates the editor and takes its content view once the window is up. The reference from new
    // belongs to the fixture until closeEditor() releases it, so a test that opens twice has to
    // close in between.
    void open()
    {
        editor = new GCommandEditor(&manager);
        ASSERT_TRUE(editor->show());
        pump();
        view = editor->getContentView();
    }
    // Can be called at any time: with no editor open it returns at once. That lets a test close
    // the editor itself and TearDown call it again. Both pointers are cleared because view belongs
    // to the released editor.
    void closeEditor()
    {
        if (!editor)
            return;
        editor->closeWindow();
        editor->release();
        editor = nullptr;
        view = nullptr;
        pump();
    }
    void pump()
    {
        platform::Message m;
        // The peek leaves the message in the queue and just tells whether there is one;
        // processMessage() is what takes it out. The loop ends when the queue is empty, including
        // messages posted by the handlers themselves.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    void click(UView* button)
    {
        ASSERT_NE(button, nullptr);
        // The middle in the button's own coordinates, which the next call turns into screen
        // coordinates in place. For a button of 80 by 20 it starts as (40, 10).
        UPoint p(button->getWidth() / 2, button->getHeight() / 2);
        button->getScreenPosition(p);
        // Move, press and release are pumped one by one, so that the window has handled the
        // pointer's arrival before the press and the press before the release.
        platform::injectMouseMove({p.x, p.y});
        pump();
        platform::injectButton(1, true, {p.x, p.y});
        pump();
        platform::injectButton(1, false, {p.x, p.y});
        pump();
    }
    // Searches the whole editor for the tag. If the lookup yields null, the assertion in the other
    // overload reports it before the pointer is used.
    void click(int32_t tag) { click(UModalDialog::findControlByTag(editor, tag)); }
    // Types the key into the key input, with the modifiers held around it.
    void type(const std::vector<int32_t>& held, int32_t vk)
    {
        // Focus is set on every call, since the clicks between two calls may have moved it away
        // from the key input.
        controller->setFocusView(view->getKeyInput());
        pump();
        for (int32_t m : held) {
            platform::injectKey(m, true);
            pump();
        }
        platform::injectKey(vk, true);
        pump();
        platform::injectKey(vk, false);
        pump();
        // Modifiers are released in reverse order, after the key itself: held as Ctrl, Shift they
        // come up as Shift, Ctrl. The key is thus pressed and released while all of them are down.
        for (auto m = held.rbegin(); m != held.rend(); ++m) {
            platform::injectKey(*m, false);
            pump();
        }
    }
    // Reads the rows top to bottom, so comparing the result checks order as well as content.
    static std::vector<std::string> rows(UStringList* list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->getStringCount(); ++i)
            out.push_back(list->getStringAt(i));
        return out;
    }
    std::vector<std::string> keyRows() { return rows(view->getKeyList()); }
    // The manager's keys of a command, as the lists show them.
    std::vector<std::string> boundKeys(const char* category, const char* name)
    {
        std::vector<std::string> out;
        CmLinkedList keys;
        // The list is filled in the manager's own order. Tests compare it with keyRows(), which is
        // how they notice a view and a manager that disagree on which key comes last.
        manager.findKeyCommands(category, name, keys);
        for (int32_t i = 0; i < keys.count(); ++i) {
            FString text;
            GCommandEditorView::keyText(static_cast<GKeyCommand*>(keys.at(i))->getKey(), text);
            // A null text becomes an empty string, because constructing a std::string from a null
            // pointer is undefined.
            out.push_back(text.text() ? text.text() : "");
        }
        return out;
    }
    // The key the command's menu item shows; empty for none.
    std::string menuKey(const char* name)
    {
        UMenuItem* item = bar->getMenu(0)->findItemByTitle(name);
        UKeyCode key;
        // Three cases count as no key: the menu has no such item, the item reports no key, or the
        // key it reports has neither character nor code.
        if (!item || !item->getKey(key) || (!key.character && !key.code))
            return "";
        FString text;
        GCommandEditorView::keyText(key, text);
        return text.text() ? text.text() : "";
    }
    static std::string shown(UTextDisplay* display)
    {
        FString text;
        display->getDisplayText(text);
        return text.text() ? text.text() : "";
    }
    void select(const char* category, const char* title)
    {
        // Selects through the view's method instead of a mouse click, so tests don't depend on
        // where the rows lie. The pump lets updates that follow the selection arrive before
        // anything is read.
        view->selectCommand(category, title);
        pump();
    }
    void selectKeyRow(int32_t row)
    {
        view->getKeyList()->setSelectedIndex(row);
        pump();
    }

    // As a member it exists before SetUp runs and lasts until after TearDown, so it covers the
    // editor's whole life.
    testsupport::TempHome home;
    UController* controller = nullptr;
    UMenuBar* bar = nullptr;
    GCommandEditor* editor = nullptr;
    // Borrowed from editor and valid only while that is open; open() sets it and closeEditor()
    // clears it.
    GCommandEditorView* view = nullptr;
    FQuestionAlertFunction previousQuestion = nullptr;
};

// Copy starts with Ctrl+C, F2. Assigning its own Ctrl+C reorders the list to F2, Ctrl+C. Taking
// Space from Start asks first: button 2 changes nothing, button 1 moves the key over. Start had no
// other bound key, as its default F5 was never added, so its menu item ends up empty.
TEST_F(BuiltInKeyCommandEditor, AssignMovesOwnKeysAndAsksBeforeTakingAnother)
{
    open();
    select("Edit", "Copy");
    ASSERT_EQ(view->getSelectedCommand(), manager.findCommand("Edit", "Copy"));
    EXPECT_EQ(keyRows(), (std::vector<std::string>{"Ctrl+C", "F2"}));

    // Its own key goes to the end, without a question.
    type({platform::VK_CONTROL}, 'C');
    EXPECT_EQ(shown(view->getKeyInput()), "Ctrl+C");
    EXPECT_EQ(shown(view->getConflictLabel()), "Edit - Copy");
    click(GCommandEditorView::kAssignTag);
    EXPECT_TRUE(asked().empty());
    // The order matters beyond the list: the menu item shows the last key, so assigning an owned
    // key again is how a user picks the one displayed.
    EXPECT_EQ(keyRows(), (std::vector<std::string>{"F2", "Ctrl+C"}));
    EXPECT_EQ(boundKeys("Edit", "Copy"), (std::vector<std::string>{"F2", "Ctrl+C"}));

    // A key of another command: Cancel leaves both as they were.
    type({}, platform::VK_SPACE);
    EXPECT_EQ(shown(view->getConflictLabel()), "Transport - Start");
    replies() = {2};
    click(GCommandEditorView::kAssignTag);
    EXPECT_EQ(asked(), std::vector<std::string>{kReassignSpace});
    EXPECT_EQ(boundKeys("Transport", "Start"), std::vector<std::string>{"Space"});
    EXPECT_EQ(keyRows(), (std::vector<std::string>{"F2", "Ctrl+C"}));

    // Space isn't typed again: the refused assignment left it in the key input, so the same click
    // asks the same question once more.
    replies() = {1};
    click(GCommandEditorView::kAssignTag);
    // The record isn't cleared between the two clicks, so 2 means one question per click.
    EXPECT_EQ(asked().size(), 2u);
    EXPECT_TRUE(boundKeys("Transport", "Start").empty());
    EXPECT_EQ(keyRows(), (std::vector<std::string>{"F2", "Ctrl+C", "Space"}));
    EXPECT_EQ(boundKeys("Edit", "Copy"), (std::vector<std::string>{"F2", "Ctrl+C", "Space"}));
    EXPECT_EQ(menuKey("Start"), "") << "the command that lost its only key";
    EXPECT_EQ(menuKey("Copy"), "Space");
}

// Removes both of Copy's keys from the end. The menu shows the last remaining key, so it goes from
// F2 to Ctrl+C to nothing. The refused attempt comes first and proves that the question is asked
// before anything is changed.
TEST_F(BuiltInKeyCommandEditor, RemoveShowsThePreviousKeyInTheMenus)
{
    open();
    select("Edit", "Copy");
    selectKeyRow(1);
    EXPECT_EQ(shown(view->getKeyInput()), "F2");
    replies() = {2};
    click(GCommandEditorView::kRemoveTag);
    EXPECT_EQ(asked(), std::vector<std::string>{"Do you want to remove this key command\n\"F2\" ?"});
    EXPECT_EQ(keyRows(), (std::vector<std::string>{"Ctrl+C", "F2"})) << "refused";

    replies() = {1};
    click(GCommandEditorView::kRemoveTag);
    EXPECT_EQ(keyRows(), std::vector<std::string>{"Ctrl+C"});
    EXPECT_EQ(boundKeys("Edit", "Copy"), std::vector<std::string>{"Ctrl+C"});
    EXPECT_EQ(menuKey("Copy"), "Ctrl+C");
    // Removing a key also empties the key input, so the removed key isn't left there as if it were
    // still selected.
    EXPECT_EQ(shown(view->getKeyInput()), "");

    // Row 0 is selected explicitly, so the second removal doesn't depend on what the list selects
    // after losing a row.
    selectKeyRow(0);
    replies() = {1};
    click(GCommandEditorView::kRemoveTag);
    EXPECT_TRUE(keyRows().empty());
    EXPECT_TRUE(boundKeys("Edit", "Copy").empty());
    EXPECT_EQ(menuKey("Copy"), "");
}

// A reset replaces the command's keys by its defaults and asks separately about a default that
// another command holds. Refusing that question skips the one key and not the whole reset.
TEST_F(BuiltInKeyCommandEditor, ResetSkipsADefaultKeyWhoseReassignIsRefused)
{
    // Space has to leave Start before Paste gets it. With F6 added, Start then holds none of its
    // defaults, and one of them, Space, belongs to another command, while F5 is free.
    manager.removeKeyCommandByKey(UKeyCode(0, UKeyCode::kSpace, 0));
    manager.addKeyCommand("Edit", "Paste", UKeyCode(0, UKeyCode::kSpace, 0));
    manager.addKeyCommand("Transport", "Start", UKeyCode(0, functionKey(6), 0));
    open();
    select("Transport", "Start");
    EXPECT_EQ(keyRows(), std::vector<std::string>{"F6"});
    replies() = {1, 2}; // reset, but keep Space where it is
    click(GCommandEditorView::kResetTag);
    ASSERT_EQ(asked().size(), 2u);
    EXPECT_EQ(asked()[0], "Do you want to reset this key command\n\"Transport->Start\" ?");
    EXPECT_EQ(asked()[1], "\"Space\" is already used as key command by \"Edit->Paste\".\n"
                          "Do you want to reassign this existing key command?");
    // F6 is gone because it is no default, Space was refused, and F5 was free and bound without a
    // question. That explains both the two questions above and the single row.
    EXPECT_EQ(keyRows(), std::vector<std::string>{"F5"});
    EXPECT_EQ(boundKeys("Transport", "Start"), std::vector<std::string>{"F5"});
    EXPECT_EQ(boundKeys("Edit", "Paste"), std::vector<std::string>{"Space"});
    EXPECT_EQ(menuKey("Start"), "F5");

    // Taking it this time moves Space over, and Paste shows no key.
    replies() = {1, 1};
    click(GCommandEditorView::kResetTag);
    // The keys come back in the order in which the defaults were declared, not in the order they
    // were gained: Start held F5 already, and Space still comes first.
    EXPECT_EQ(keyRows(), (std::vector<std::string>{"Space", "F5"}));
    EXPECT_TRUE(boundKeys("Edit", "Paste").empty());
    EXPECT_EQ(menuKey("Paste"), "");
    EXPECT_EQ(menuKey("Start"), "F5") << "the last default key taken";
}

// Stop is given F5, which is a default of Start but not bound to it at this point. Resetting
// everything has to take it away from Stop, which has no defaults, and give it to Start.
TEST_F(BuiltInKeyCommandEditor, ResetAllBindsEveryDefaultKeyAgain)
{
    manager.addKeyCommand("Transport", "Stop", UKeyCode(0, functionKey(5), 0));
    open();
    select("Transport", "Stop");
    replies() = {2};
    click(GCommandEditor::kResetAllTag);
    EXPECT_EQ(asked(), std::vector<std::string>{"Do you want to reset all key commands?"});
    // F5 is still with Stop after the refusal, so nothing was unbound ahead of the question.
    EXPECT_EQ(boundKeys("Transport", "Stop"), std::vector<std::string>{"F5"});

    // One reply is queued for the whole operation; a further question about F5 moving from Stop to
    // Start would get 0.
    replies() = {1};
    click(GCommandEditor::kResetAllTag);
    // F2 is dropped here, since Copy's one default key is Ctrl+C.
    EXPECT_EQ(boundKeys("Edit", "Copy"), std::vector<std::string>{"Ctrl+C"});
    EXPECT_EQ(boundKeys("Transport", "Start"), (std::vector<std::string>{"Space", "F5"}));
    EXPECT_TRUE(boundKeys("Transport", "Stop").empty());
    EXPECT_TRUE(keyRows().empty());
    EXPECT_EQ(menuKey("Start"), "F5");
    EXPECT_EQ(menuKey("Copy"), "Ctrl+C");
}

TEST_F(BuiltInKeyCommandEditor, ListsEnabledCommandsAndReopensOnTheLastOne)
{
    open();
    EXPECT_EQ(rows(view->getCategoryList()), (std::vector<std::string>{"Edit", "Transport"}));
    // Choosing the disabled Cut is a way to bring up the Edit category, whose rows are then
    // checked. Cut itself must not be among them.
    select("Edit", "Cut");
    EXPECT_EQ(rows(view->getCommandList()), (std::vector<std::string>{"Copy", "Paste", "Undo"}))
        << "a disabled command has no row";

    select("Transport", "Stop");
    ASSERT_EQ(view->getSelectedCommand(), manager.findCommand("Transport", "Stop"));
    // Closing is what makes the selected command available to the next editor, so the static is
    // read after the close and before the reopening.
    closeEditor();
    EXPECT_STREQ(GCommand::getLastCommand().getName().text(), "Stop");

    open();
    EXPECT_EQ(view->getSelectedCommand(), manager.findCommand("Transport", "Stop"));
    // Both indexes start at 0: Transport follows Edit, and Stop follows Start.
    EXPECT_EQ(view->getCategoryList()->getSelectedIndex(), 1);
    EXPECT_EQ(view->getCommandList()->getSelectedIndex(), 1);

    select("Edit", "Copy");
    // Copy is selected before the picture is taken so that the key list has rows to show. The
    // callback keeps messages flowing while the window is captured.
    const platform::Bitmap px = xscreenshot::shown(editor->getHandle(), [this] { pump(); });
    ASSERT_NO_FATAL_FAILURE(
        fieldtest::matchReferencePicture(px, "key-command-editor.png", 0xFFFFFF, "tests/fixtures/app"));
}

// The search dialog is modal, so the click on the search button doesn't return until the dialog
// closes. The choice is therefore made by a timer step that runs inside the dialog's own loop.
TEST_F(BuiltInKeyCommandEditor, SearchSelectsTheChosenResult)
{
    open();
    select("Transport", "Stop");
    // Runs inside the search dialog's loop, once it is open.
    controlstest::ModalSteps steps;
    steps.steps = {[&] {
        UDesktop* desktop = UDesktop::getInstance();
        auto* search = cmCast<UCommandSearchDialog>(desktop ? desktop->getModalWindow() : nullptr);
        if (!search) {
            // The timer can fire before the dialog is up. Taking the counter back makes the next
            // tick run this same step again, and the final count is still 1.
            --steps.next;
            return;
        }
        // Order matters: the text fills the result rows, the row can be selected after that, and
        // closing hands the selection to the editor.
        search->getSearchText()->setText("paste");
        search->getResultView()->selectRow(0);
        search->closeWindow();
    }};
    // Has to start before the click, as the click returns after the dialog has closed.
    steps.timer = controller->startTimer(&steps, 0, 10);
    click(GCommandEditor::kSearchTag);
    // The timer points at steps, a local object, so it is stopped before the test leaves this
    // scope.
    UTimer::stop(steps.timer);
    EXPECT_EQ(steps.next, 1u);
    EXPECT_EQ(view->getSelectedCommand(), manager.findCommand("Edit", "Paste"));
    EXPECT_STREQ(view->getSelectedCategoryName(), "Edit");
    // Paste has no key bound, so an empty list shows that Stop's view was replaced and not merely
    // relabelled.
    EXPECT_EQ(keyRows(), std::vector<std::string>{});
}

TEST_F(BuiltInKeyCommandEditor, ShowMacrosGrowsTheDialogAndHideShrinksIt)
{
    // Set before open(), so that the editor is built with macros already enabled.
    manager.setMacrosEnabled(true);
    open();
    const int32_t height = editor->getHeight(), width = editor->getWidth();
    URect limits;
    editor->getSizeLimits(limits);
    click(GCommandEditor::kShowMacrosTag);
    ASSERT_TRUE(editor->areMacrosShown());
    // The extra height is the macro frame plus one dialog margin. With a frame of 150 and a margin
    // of 10 the dialog would grow by 160. It is computed from the live values because both depend
    // on layout and scheme.
    const int32_t grown = editor->getMacroFrame()->getSize().getHeight() + UScheme::getDialogMetric("margin");
    EXPECT_EQ(editor->getHeight(), height + grown);
    EXPECT_EQ(editor->getWidth(), width);
    URect grownLimits;
    editor->getSizeLimits(grownLimits);
    // The size limit rises by the same amount as the window, so that shrinking the grown dialog
    // can't squeeze out the space the macro frame needs.
    EXPECT_EQ(grownLimits.top, limits.top + grown);
    EXPECT_STREQ(UModalDialog::findControlByTag(editor, GCommandEditor::kShowMacrosTag)->getName().text(),
                 "Hide Macros");
    const platform::Bitmap px = xscreenshot::shown(editor->getHandle(), [this] { pump(); });
    ASSERT_NO_FATAL_FAILURE(
        fieldtest::matchReferencePicture(px, "key-command-editor-macros.png", 0xFFFFFF, "tests/fixtures/app"));

    // The same tag serves both directions, with the title telling which comes next. Hiding has to
    // restore the exact height and limit, or repeated toggling would let the dialog creep.
    click(GCommandEditor::kShowMacrosTag);
    EXPECT_FALSE(editor->areMacrosShown());
    EXPECT_EQ(editor->getHeight(), height);
    editor->getSizeLimits(grownLimits);
    EXPECT_EQ(grownLimits.top, limits.top);
    EXPECT_STREQ(UModalDialog::findControlByTag(editor, GCommandEditor::kShowMacrosTag)->getName().text(),
                 "Show Macros");
}

// Adds an open editor with the macro panel showing. Its SetUp calls open() already, so a test here
// must not call it again: the editor pointer would be overwritten without a release.
class MacroPanel : public BuiltInKeyCommandEditor
{
protected:
    void SetUp() override
    {
        BuiltInKeyCommandEditor::SetUp();
        manager.setMacrosEnabled(true);
        open();
        click(GCommandEditor::kShowMacrosTag);
        // The panel is taken as the frame's first subview. Should the cast fail, the assertion
        // ends SetUp with a fatal failure; googletest then skips the test body but still runs
        // TearDown.
        auto* panel = cmCast<GMacroCommandView>(editor->getMacroFrame()->getSubViews().at(0));
        ASSERT_NE(panel, nullptr);
        macros = panel->getMacroList();
        content = panel->getContentList();
        macroDef = panel->getMacroListDef();
        // The local variable hides the member of the same name, hence the explicit this.
        this->panel = panel;
    }
    // Searches below the panel instead of the whole editor, so a control elsewhere with the same
    // tag can't be hit.
    void clickPanel(int32_t tag) { click(UModalDialog::findControlByTag(panel, tag)); }
    // The macro's commands as "category/name".
    static std::vector<std::string> stepsOf(GMacroCommand* macro)
    {
        std::vector<std::string> out;
        // The null check sits in the loop condition, so a macro that wasn't found gives an empty
        // list.
        for (int32_t i = 0; macro && i < macro->getCommandCount(); ++i)
            out.push_back(std::string(macro->getCommandAt(i)->getCategory().text()) + "/" +
                          macro->getCommandAt(i)->getName().text());
        return out;
    }
    GMacroCommand* macroNamed(const char* name) { return cmCast<GMacroCommand>(manager.findCommand("Macro", name)); }
    // Types the new name into the open in-place edit and commits it.
    void rename(const char* text)
    {
        auto* edit = cmCast<UTextEdit>(macros->getEditControl());
        ASSERT_NE(edit, nullptr) << "the in-place edit is open";
        auto* value = cmCast<UStringValue>(edit->getValue());
        ASSERT_NE(value, nullptr);
        // Replaces the whole text through the edit's value, so the old name needn't be selected or
        // erased first. Return then commits it and ends the edit.
        value->setText(text);
        pump();
        platform::injectKey(platform::VK_RETURN, true);
        platform::injectKey(platform::VK_RETURN, false);
        pump();
    }

    // This and the three pointers below are borrowed from the open editor and die with it.
    GMacroCommandView* panel = nullptr;
    UMatrixView* macros = nullptr;
    UMatrixView* content = nullptr;
    GMacroCommandListDef* macroDef = nullptr;
};

// Follows one macro through creation, naming, inserting, refusing and removing, with the command
// to add always taken from the editor's selection. The steps build on one another, so the expected
// lists depend on all earlier clicks.
TEST_F(MacroPanel, NewAddRemoveAndDelete)
{
    clickPanel(GMacroCommandView::kNewMacroTag);
    GMacroCommand* made = macroNamed("New Command");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(macros->getRowCount(), 1);
    EXPECT_EQ(macroDef->getSelectedMacro(), made);
    EXPECT_NE(macros->getEditControl(), nullptr) << "its title is edited in place";
    rename("First");
    // First still has no command, so the click adds no row. Further down, once it has some, the
    // same click does make a second macro.
    clickPanel(GMacroCommandView::kNewMacroTag);
    EXPECT_EQ(macros->getRowCount(), 1) << "one empty macro at a time";

    select("Edit", "Copy");
    clickPanel(GMacroCommandView::kAddCommandTag);
    select("Transport", "Start");
    clickPanel(GMacroCommandView::kAddCommandTag);
    EXPECT_STREQ(made->getName().text(), "First");
    EXPECT_EQ(stepsOf(made), (std::vector<std::string>{"Edit/Copy", "Transport/Start"}));
    EXPECT_EQ(content->getRowCount(), 2);
    // Copy went into row 0 and Start into row 1. Since the new row becomes the selection, repeated
    // adding appends in the order of the clicks.
    EXPECT_EQ(content->getFirstSelectedRow(), 1) << "the inserted row";
    // After the first selected row.
    content->deselectAll();
    // The old selection is cleared first, leaving row 0 alone selected; Stop is then inserted at
    // row 1 and pushes Start to row 2.
    content->selectRow(0);
    select("Transport", "Stop");
    clickPanel(GMacroCommandView::kAddCommandTag);
    EXPECT_EQ(stepsOf(made), (std::vector<std::string>{"Edit/Copy", "Transport/Stop", "Transport/Start"}));

    // Undo is a forbidden step: the message appears once and the macro keeps its three commands.
    select("Edit", "Undo");
    clickPanel(GMacroCommandView::kAddCommandTag);
    EXPECT_EQ(asked(), std::vector<std::string>{kForbidden});
    EXPECT_EQ(made->getCommandCount(), 3);

    content->deselectAll();
    // Row 2 holds Start after the insertion above, so Copy and Stop remain.
    content->selectRow(2);
    clickPanel(GMacroCommandView::kRemoveCommandTag);
    EXPECT_EQ(stepsOf(made), (std::vector<std::string>{"Edit/Copy", "Transport/Stop"}));
    EXPECT_EQ(content->getRowCount(), 2);

    // With a command in it, the next "New Macro" makes a second one.
    clickPanel(GMacroCommandView::kNewMacroTag);
    rename("Second");
    EXPECT_EQ(macros->getRowCount(), 2);
    macros->deselectAll();
    macros->selectRow(0);
    pump();
    clickPanel(GMacroCommandView::kDeleteMacroTag);
    EXPECT_EQ(macroNamed("First"), nullptr);
    EXPECT_NE(macroNamed("Second"), nullptr);
    EXPECT_EQ(macros->getRowCount(), 1);
    // The one entry is the refusal of Undo from before; creating, removing and deleting added
    // none.
    EXPECT_EQ(asked().size(), 1u) << "deleting asks nothing";
}

// Keys are bound to a macro by category and name, so a rename has to carry the bindings along. It
// must also reach the editor's lists, and a later deletion must clear the editor's selection.
TEST_F(MacroPanel, RenamingKeepsTheKeys)
{
    clickPanel(GMacroCommandView::kNewMacroTag);
    const UKeyCode f9(0, functionKey(9), 0);
    // Bound under the initial name while the in-place edit is still open, so that the rename that
    // follows has a key to carry.
    ASSERT_TRUE(manager.addKeyCommand("Macro", "New Command", f9));
    rename("Copy Twice");
    GMacroCommand* macro = macroNamed("Copy Twice");
    ASSERT_NE(macro, nullptr);
    EXPECT_STREQ(macro->getTitle().text(), "Copy Twice");
    EXPECT_EQ(macroNamed("New Command"), nullptr);
    EXPECT_EQ(boundKeys("Macro", "Copy Twice"), std::vector<std::string>{"F9"});
    // Looks from the key's side: F9 must lead to the new name, which a mere copy of the binding
    // under both names might not show.
    GKeyCommand* bound = manager.findKeyCommandByKey(f9);
    ASSERT_NE(bound, nullptr);
    EXPECT_STREQ(bound->getName().text(), "Copy Twice");
    // The editor's lists follow the new name.
    select("Macro", "Copy Twice");
    EXPECT_EQ(view->getSelectedCommand(), macro);
    EXPECT_EQ(keyRows(), std::vector<std::string>{"F9"});

    // Deleted while the editor has it selected: the editor lets it go too.
    clickPanel(GMacroCommandView::kDeleteMacroTag);
    EXPECT_EQ(macroNamed("Copy Twice"), nullptr);
    // The macro is gone, so keeping the pointer would leave the editor holding a deleted object.
    EXPECT_EQ(view->getSelectedCommand(), nullptr);
    EXPECT_TRUE(keyRows().empty());
    // With nothing selected, both buttons have to do nothing: neither a step is added nor a
    // question raised.
    clickPanel(GMacroCommandView::kAddCommandTag);
    click(GCommandEditorView::kAssignTag);
    EXPECT_TRUE(asked().empty());
}

// Outer is in row 0 and holds Inner, in row 1. A macro that reached itself could never finish
// running, so each addition that closes a loop must be refused and leave both macros as they were.
TEST_F(MacroPanel, RefusesEveryCycle)
{
    GMacroCommand* outer = manager.addMacro("Outer");
    GMacroCommand* inner = manager.addMacro("Inner");
    ASSERT_TRUE(outer->addCommand(inner));
    view->update(&manager, kChanged); // the editor's lists learn of the new category
    // The macros were added through the manager and not through the panel, so the panel's list is
    // told to count its rows again.
    macroDef->recount();
    ASSERT_EQ(macros->getRowCount(), 2);
    struct Case
    {
        const char* what;
        int32_t targetRow; // in the macro list
        const char* command;
    } cases[] = {
        {"itself", 0, "Outer"},
        {"a macro that holds it", 1, "Outer"},
        {"itself, held by another", 1, "Inner"},
    };
    // Traced: Outer into Outer is a direct loop; Outer into Inner gives Outer, Inner, Outer; Inner
    // into Inner is direct again, though Inner is also held by Outer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked().clear();
        macros->deselectAll();
        macros->selectRow(c.targetRow);
        pump();
        select("Macro", c.command);
        // Both macros are recorded, because an addition that went to the wrong one would be missed
        // by looking at the target alone.
        const std::vector<std::string> before[] = {stepsOf(outer), stepsOf(inner)};
        clickPanel(GMacroCommandView::kAddCommandTag);
        EXPECT_EQ(asked(), std::vector<std::string>{kForbidden});
        EXPECT_EQ(stepsOf(outer), before[0]);
        EXPECT_EQ(stepsOf(inner), before[1]);
    }
    // A macro that does not reach back is fine.
    asked().clear();
    manager.addMacro("Other");
    view->update(&manager, kChanged);
    macroDef->recount();
    macros->deselectAll();
    // Row 0 is still Outer. Other holds nothing and leads nowhere, so it is accepted and placed
    // after Inner.
    macros->selectRow(0);
    pump();
    select("Macro", "Other");
    clickPanel(GMacroCommandView::kAddCommandTag);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(stepsOf(outer), (std::vector<std::string>{"Macro/Inner", "Macro/Other"}));
}

// Works without fixture or window, straight on the global manager, so it clears the commands
// before and after and switches macros off again. The informer describes a tree of two levels: the
// manager's children are macros, and a macro's children are its commands.
TEST(MacroInformer, ShowsMacrosAndTheirCommandsAndRenamesWithKeys)
{
    GCommandManager& manager = *GCommandManager::getGlobal();
    manager.removeAllCommands();
    manager.setMacrosEnabled(true);
    manager.createCommand("Edit", "Copy", nullptr);
    GMacroCommand* macro = manager.addMacro("Twice");
    macro->addCommand(manager.findCommand("Edit", "Copy"));
    manager.addKeyCommand("Macro", "Twice", UKeyCode(0, functionKey(9), 0));

    GMacroCommandInformer informer(nullptr, 2, &manager, nullptr);
    EXPECT_STREQ(informer.getTitle(&manager), "Macros");
    EXPECT_STREQ(informer.getTitle(macro), "Twice");
    EXPECT_STREQ(informer.getTitle(manager.findCommand("Edit", "Copy")), "Edit - Copy");
    EXPECT_TRUE(informer.mayHaveChildren(&manager, nullptr));
    EXPECT_TRUE(informer.mayHaveChildren(macro, nullptr));
    // A plain command is a leaf; this is where the tree ends.
    EXPECT_FALSE(informer.mayHaveChildren(manager.findCommand("Edit", "Copy"), nullptr));
    EXPECT_TRUE(informer.canRename(macro));
    EXPECT_FALSE(informer.canRename(manager.findCommand("Edit", "Copy")));
    CmLinkedList children;
    int32_t flags = 0;
    ASSERT_TRUE(informer.getChildObjects(&manager, children, flags));
    ASSERT_EQ(children.count(), 1);
    EXPECT_EQ(children.at(0), macro);
    // Emptied first, so that the count of 1 below can come from the macro's children alone.
    children.removeAll();
    ASSERT_TRUE(informer.getChildObjects(macro, children, flags));
    ASSERT_EQ(children.count(), 1);
    EXPECT_EQ(children.at(0), manager.findCommand("Edit", "Copy"));
    children.removeAll();
    UColumnList columns;
    // A column left from an earlier setup, to show that it is replaced: one column remains and it
    // is titled Macros.
    columns.addColumn(10, "old");
    ASSERT_TRUE(informer.setupColumns(&manager, columns, true));
    ASSERT_EQ(columns.getColumnCount(), 1);
    EXPECT_STREQ(columns.getColumn(0)->getTitle().text(), "Macros");

    GTreeEntry entry(nullptr, "Twice", &manager, macro);
    // Renaming through the informer has to move the key binding as the panel does, which the F9
    // lookup below confirms.
    ASSERT_TRUE(informer.renameEntry(&entry, "Copy Twice"));
    EXPECT_STREQ(macro->getName().text(), "Copy Twice");
    GKeyCommand* bound = manager.findKeyCommandByKey(UKeyCode(0, functionKey(9), 0));
    ASSERT_NE(bound, nullptr);
    EXPECT_STREQ(bound->getName().text(), "Copy Twice");
    manager.removeAllCommands();
    manager.setMacrosEnabled(false);
}

} // namespace builtinkeycommandeditortest
