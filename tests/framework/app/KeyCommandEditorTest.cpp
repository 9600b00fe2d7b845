// The key-command editor built from a small "KeyCommands" template, run as
// the "Key Commands" command runs it, driven by injected keys and clicks with
// scripted answers to its questions: assigning, reassigning, removing and
// resetting keys, the search, the macro controls, the command selected last,
// the storage filter, and the alternative sets with their names and toggle.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandEditController.h"
#include "framework/app/GCommandInformer.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/GMacroCommand.h"
#include "framework/app/GMacroCommandInformer.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/app/KeyCommandSets.h"
#include "framework/app/UKeyCodeEdit.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileDialogHook.h"
#include "platform/Paths.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TempHome.h"

namespace keycommandeditortest {

using Editor = GCommandEditController;

// The template carries the names that tie its views to the editor's parts. The attachments matter
// to the resizing test: the tree follows all four sides, the macro controls left, right and
// bottom. The title of showMacros is replaced by the editor, which sets "Show Macros" or "Hide
// Macros" itself.
const char* const kSkin =
    "<skin><templates><template name='KeyCommands' size='0,0,520,330'>"
    "<view name='commandTree' size='0,0,340,220' attach='all'/>"
    "<view name='macroControls' size='0,228,340,40' attach='left|right|bottom'>"
    "<button name='newMacro' title='New Macro' size='5,10,90,20'/></view>"
    "<view name='keyList' size='350,0,160,80'/>"
    "<view name='keyInput' size='350,88,160,20'/>"
    "<text name='assignedCommand' size='350,112,160,20'/>"
    "<button name='assignKeyCommand' title='Assign' size='350,136,75,20'/>"
    "<button name='removeKeyCommand' title='Remove' size='435,136,75,20'/>"
    "<button name='resetCurrent' title='Reset' size='350,160,75,20'/>"
    "<button name='resetAll' title='Reset All' size='435,160,75,20'/>"
    "<button name='search' title='Search' size='350,184,75,20'/>"
    "<button name='showMacros' title='?' size='435,184,75,20'/>"
    "<view name='altKeySetList' size='350,208,160,60'/>"
    "<button name='storeAlternateSet' title='Store' size='350,276,50,20'/>"
    "<button name='loadAlternateSet' title='Load' size='405,276,50,20'/>"
    "<button name='deleteAlternateSet' title='Delete' size='460,276,50,20'/>"
    "<checkbox name='storageFilter' title='Marked only' size='350,300,80,20'/>"
    "<button name='ok' title='OK' size='435,300,75,20'/>"
    "</template></templates></skin>";

// The colour of the marks in the "Store" column, apart from everything else.
constexpr uint32_t kCheckMark = 0xC02080;

class EditorScheme : public UScheme
{
public:
    EditorScheme()
    {
        // The system colours come first; loading them after the override could put entry 10 back
        // to its usual value.
        loadSystemColors();
        loadSystemMetrics();
        UColor check;
        check.setRGB(int32_t(kCheckMark));
        setEntryColor(10, check);
    }
};

// Keys the tests add, remove or look up in the manager are built here, so the same text gives the
// same normalised key each time.
UKeyCode keyOf(const char* text)
{
    UKeyCode key;
    key.fromString(text);
    key.normalize();
    return key;
}

// The questions asked, answered from a script (the first button when it runs out).
std::vector<std::string> asked;
// Button numbers for the coming questions, first in, first out. In these tests 1 agrees and 2
// cancels. The queue and the list of questions are global because a plain function has to reach
// them; SetUp empties both.
std::deque<int32_t> answers;

int32_t answerQuestion(const char* message, const char*, const char*, const char*, bool*)
{
    // The question is recorded before the script is consulted, so an unexpected one shows up in
    // asked even when no answer was prepared, and no alert window holds up the run.
    asked.emplace_back(message ? message : "");
    if (answers.empty())
        return 1;
    const int32_t answer = answers.front();
    answers.pop_front();
    return answer;
}

// The running editor's window and controller.
UWindow* dialog()
{
    UDesktop* desktop = UDesktop::getInstance();
    return desktop ? desktop->getModalWindow() : nullptr;
}

// Gives null unless the modal window's controller is this editor, so another modal window does not
// pass for it. The steps call it anew each time, because the editor exists only while runEditor is
// inside the dialog.
Editor* editor()
{
    UWindow* window = dialog();
    IController* c = window ? window->getController() : nullptr;
    return c ? cmCast<Editor>(c->getObject()) : nullptr;
}

// Runs the real editor against the process-wide command manager, with files kept under a temporary
// home. SetUp and TearDown both reset what outlives a test: the manager, the remembered window,
// the current wizard, the default scheme and the question function.
class KeyCommandEditor : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new EditorScheme;
        UScheme::setDefault(scheme);
        scheme->release();
        UIWizard::setCurrent(&wizard);
        wizard.addDescriptionText(kSkin);
        ASSERT_TRUE(registerStandardFolders("KeyCommandEditorTest"));
        asked.clear();
        answers.clear();
        setQuestionAlertFunction(&answerQuestion);
        resetManager();
        // These keys are also the defaults the reset buttons go back to. Stop has none, which lets
        // a test see at once whether a set or a key was applied to it.
        static const GCommandManager::TableEntry table[] = {
            {"File", "New", keyOf("Ctrl+N")},     {"File", "Open", keyOf("Ctrl+O")},
            {"File", "Save", keyOf("Ctrl+S")},    {"Edit", "Undo", keyOf("Ctrl+Z")},
            {"Edit", "Copy", keyOf("Ctrl+C")},    {"Edit", "Paste", keyOf("Ctrl+V")},
            {"Transport", "Play", keyOf("F5")},   {"Transport", "Stop", UKeyCode()},
        };
        manager.addCommands(table, int32_t(std::size(table)));
        // An empty record keeps the editor from opening on the command a former test left
        // selected, and index 0 makes the toggle begin at the first set.
        Editor::lastCommandRecord().assign(GCommand());
        setAlternateSetIndex(0);
        forgetEditorWindow();
    }
    void TearDown() override
    {
        // The toggle shows popups that may still be open; they are closed while the desktop and
        // the scheme are still there.
        if (UDesktop* desktop = UDesktop::getInstance())
            desktop->closeWindowsOfClass("UPopupWindow");
        pump();
        setQuestionAlertFunction(nullptr);
        resetManager();
        forgetEditorWindow();
        unregisterStandardFolders();
        // The fixture's own wizard is a member and dies with it, so the former one becomes current
        // again first.
        UIWizard::setCurrent(previous);
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    // The editor remembers its window's size and place in the process-wide
    // defaults; a size left by another test moves the template's views.
    static void forgetEditorWindow() { getDefaultPool()->removeDefaults(Editor::kClassName); }
    void resetManager()
    {
        // The manager lives as long as the process, so this runs on both sides of a test: open
        // again, macros off, no commands, no keys.
        manager.setClosed(false);
        manager.setMacrosEnabled(false);
        manager.removeAllCommands();
        manager.removeAllKeyCommands();
    }

    // Runs the editor as the command does; the steps run one per timer tick
    // while it is open, and the last one should close it.
    void runEditor(std::vector<std::function<void()>> list)
    {
        controlstest::ModalSteps steps;
        steps.steps = std::move(list);
        // The dialog call below blocks until the editor closes, so the steps are driven from a
        // timer that ticks inside its modal loop. A step's injected clicks and keys are handled
        // after it returns, which is why their results are read in the next step.
        steps.timer = controller->startTimer(&steps, 0, 10);
        EXPECT_TRUE(manager.openKeyCommandsDialog());
        // The timer points at the local steps object and has to stop before that goes out of
        // scope. The count then proves that every step ran: an editor closing early would leave
        // some over.
        UTimer::stop(steps.timer);
        EXPECT_EQ(steps.next, steps.steps.size());
        pump();
    }
    static void clickAt(const UPoint& p)
    {
        const platform::IPoint at{p.x, p.y};
        platform::setCursorPos(at);
        platform::injectMouseMove(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // Clicks the control of the editor's value.
    static void press(int32_t tag)
    {
        // Tags rather than names find the control. The click goes to its middle in screen
        // coordinates and is only injected here: its effect shows in the next step.
        UControl* control = UDialogController::findControlByTag(dialog(), tag);
        ASSERT_NE(control, nullptr) << tag;
        UPoint p;
        control->getScreenPosition(p);
        clickAt(UPoint(p.x + control->getWidth() / 2, p.y + control->getHeight() / 2));
    }
    // The steps that type a key into the key input: focus, the modifier
    // down, the key, the modifier up, each handled before the next.
    static std::vector<std::function<void()>> typeKey(int32_t vk, int32_t modifier = 0)
    {
        // Gives steps instead of typing at once: two without a modifier, focus and key, and four
        // with one, so that the modifier's state is already in place when the key is handled.
        std::vector<std::function<void()>> s;
        s.push_back([] { UController::getInstance()->setFocusView(editor()->getKeyInput()); });
        if (modifier)
            s.push_back([modifier] { platform::injectKey(modifier, true); });
        s.push_back([vk] {
            platform::injectKey(vk, true);
            platform::injectKey(vk, false);
        });
        if (modifier)
            s.push_back([modifier] { platform::injectKey(modifier, false); });
        return s;
    }
    static void select(const char* category, const char* name)
    {
        GCommand* command = GCommandManager::getGlobal()->findCommand(category, name);
        ASSERT_NE(command, nullptr);
        GTree* tree = editor()->getCommandInformer()->getTree();
        // The whole tree is built first, so that the command's entry exists to be found even under
        // a category nobody opened.
        tree->buildAllChildren();
        editor()->getCommandTreeViewer()->setCurrentEntry(tree->findEntryOf(command), false, true);
    }
    static std::string selectedTitle()
    {
        GCommand* command = editor()->getSelectedCommand();
        return command ? command->getTitle().text() : "";
    }
    static std::vector<std::string> rows(UStringList* list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->getStringCount(); ++i)
            out.emplace_back(list->getStringAt(i));
        return out;
    }
    std::vector<std::string> keysOf(const char* category, const char* name) const
    {
        // Asks the manager, not the dialog, so it can be used while the editor is open and after
        // it closed. The texts keep the order in which the manager lists the keys.
        CmLinkedList found;
        manager.findKeyCommands(category, name, found);
        std::vector<std::string> out;
        for (int32_t i = 0; i < found.count(); ++i) {
            FString text;
            static_cast<GKeyCommand*>(found.at(i))->getKey().toString(text);
            out.emplace_back(text.text());
        }
        return out;
    }
    static std::string text(const char* name)
    {
        FString out;
        editor()->getParameter(name)->toString(out);
        return out.text() ? out.text() : "";
    }
    static void setText(const char* name, const char* value) { editor()->getParameter(name)->setText(value); }
    static void closeStep() { press(Editor::kOk); }

    GCommandManager& manager = *GCommandManager::getGlobal();
    testsupport::TempHome home;
    UIWizard* const previous = UIWizard::getCurrent();
    UIWizard wizard;
};

std::vector<std::function<void()>> operator+(std::vector<std::function<void()>> a,
                                             const std::vector<std::function<void()>>& b)
{
    // The first list arrives by value and is extended and returned, which lets a test chain its
    // own steps with those of typeKey by plus signs.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(KeyCommandEditor, AssigningAKeyOfAnotherCommandAsksAndCancelKeepsBoth)
{
    std::vector<std::string> heard, keyRows;
    runEditor(std::vector<std::function<void()>>{[] { select("File", "New"); }} + typeKey('O', platform::VK_CONTROL) +
              std::vector<std::function<void()>>{
                  [&] {
                      heard.push_back(text("assignedCommand"));
                      // Answer 2 cancels: the next step finds Ctrl+O still with Open, and only
                      // then is the same button pressed again with 1.
                      answers = {2};
                      press(Editor::kAssignKeyCommand);
                  },
                  [&] {
                      EXPECT_EQ(keysOf("File", "Open"), (std::vector<std::string>{"Ctrl+O"}));
                      answers = {1};
                      press(Editor::kAssignKeyCommand);
                  },
                  [&] {
                      keyRows = rows(editor()->getKeyList());
                      heard.push_back(text("assignedCommand"));
                      // A key the command already has: nothing asked, nothing changed.
                      press(Editor::kAssignKeyCommand);
                  },
                  [&] { EXPECT_TRUE(editor()->isModified()); },
                  closeStep});
    // Three presses, two questions: the last one offers New a key that is already its own.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "\"Ctrl+O\" is already used as key command by \"File->Open\".\n"
                        "Do you want to reassign this existing key command?");
    EXPECT_EQ(heard, (std::vector<std::string>{"File - Open", "File - New"}));
    EXPECT_EQ(keyRows, (std::vector<std::string>{"Ctrl+N", "Ctrl+O"}));
    EXPECT_EQ(keysOf("File", "New"), (std::vector<std::string>{"Ctrl+N", "Ctrl+O"}));
    EXPECT_TRUE(keysOf("File", "Open").empty());
    struct stat info;
    EXPECT_EQ(::stat((home.path() + "/KeyCommandEditorTest/Key Commands.xml").c_str(), &info), 0)
        << "\"ok\" writes the key-command file";
}

TEST_F(KeyCommandEditor, RemovingAskedForAKeyEmptiesTheKeyInputThatShowsIt)
{
    std::string shownAfter, assignedAfter;
    std::vector<std::string> rowsAfterCancel;
    runEditor(std::vector<std::function<void()>>{[] { select("Edit", "Copy"); }} +
              typeKey('C', platform::VK_CONTROL) +
              std::vector<std::function<void()>>{
                  [&] {
                      answers = {2};
                      press(Editor::kRemoveKeyCommand);
                  },
                  [&] {
                      rowsAfterCancel = rows(editor()->getKeyList());
                      answers = {1};
                      press(Editor::kRemoveKeyCommand);
                  },
                  [&] {
                      // The removed key is the one typed into the input, so the input and the
                      // field naming its command both go blank along with the list.
                      FString shown;
                      editor()->getKeyInput()->getDisplayText(shown);
                      shownAfter = shown.text() ? shown.text() : "";
                      assignedAfter = text("assignedCommand");
                      EXPECT_TRUE(rows(editor()->getKeyList()).empty());
                  },
                  closeStep});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Do you want to remove this key command\n\"Ctrl+C\" ?");
    EXPECT_EQ(rowsAfterCancel, (std::vector<std::string>{"Ctrl+C"}));
    EXPECT_TRUE(keysOf("Edit", "Copy").empty());
    EXPECT_EQ(shownAfter, "");
    EXPECT_EQ(assignedAfter, "");
}

TEST_F(KeyCommandEditor, ResetCurrentTakesItsDefaultBackSilentlyAndResetAllAsks)
{
    // Ctrl+N is moved from New to Save, New gets F9 and Play loses F5. Resetting New alone must
    // therefore drop F9, fetch Ctrl+N back from Save and leave Play without a key.
    manager.removeKeyCommandByKey(keyOf("Ctrl+N"));
    manager.addKeyCommand("File", "Save", keyOf("Ctrl+N"));
    manager.addKeyCommand("File", "New", keyOf("F9"));
    manager.removeKeyCommandByKey(keyOf("F5"));
    std::vector<std::string> newKeys, saveKeys;
    runEditor({[] { select("File", "New"); },
               [] { press(Editor::kResetCurrent); },
               [&] {
                   newKeys = keysOf("File", "New");
                   saveKeys = keysOf("File", "Save");
                   EXPECT_TRUE(asked.empty()) << "reset current asks nothing";
                   answers = {2};
                   press(Editor::kResetAll);
               },
               [&] {
                   EXPECT_TRUE(keysOf("Transport", "Play").empty()) << "cancelled";
                   answers = {1};
                   press(Editor::kResetAll);
               },
               [&] { EXPECT_EQ(rows(editor()->getKeyList()), (std::vector<std::string>{"Ctrl+N"})); },
               closeStep});
    EXPECT_EQ(newKeys, (std::vector<std::string>{"Ctrl+N"}));
    EXPECT_EQ(saveKeys, (std::vector<std::string>{"Ctrl+S"}));
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Do you want to reset all key commands?")));
    EXPECT_EQ(keysOf("Transport", "Play"), (std::vector<std::string>{"F5"}));
    EXPECT_EQ(keysOf("File", "Save"), (std::vector<std::string>{"Ctrl+S"}));
}

TEST_F(KeyCommandEditor, SearchMovesToTheNextMatchAndWrapsOnce)
{
    std::vector<std::string> found;
    auto record = [&] { found.push_back(selectedTitle()); };
    runEditor({[&] {
                   setText("searchText", "OP"); // every change searches
                   // Matching ignores case and looks inside the title, so OP finds Open, Copy and
                   // Stop in tree order; the third further search runs past the end and comes back
                   // to Open.
                   record();
                   for (int i = 0; i < 3; ++i) {
                       // Setting the parameter to 1 with notification has the effect of the Search
                       // button, and the search is complete when the call returns.
                       editor()->getParameter("search")->setValueNotify(1, true);
                       record();
                   }
                   // A category found by its name: its first command.
                   setText("searchText", "trans");
                   record();
                   // Play stays selected for the next two records: the repeated search comes back
                   // to the category's first command, and text that matches nothing leaves the
                   // selection alone.
                   editor()->getParameter("search")->setValueNotify(1, true);
                   record();
                   setText("searchText", "nothing like it");
                   record();
                   // A lone star matches every title: the next command.
                   setText("searchText", "*");
                   record();
               },
               closeStep});
    EXPECT_EQ(found, (std::vector<std::string>{"Open", "Copy", "Stop", "Open", "Play", "Play", "Play", "Stop"}));
}

TEST_F(KeyCommandEditor, ShowMacrosTwiceRestoresWhatXShowedAtOpening)
{
    platform::Bitmap before, during, after;
    URect button;
    std::vector<std::string> titles;
    std::vector<bool> shown;
    // The controls are hidden by taking them out of the window, so a missing parent is what hidden
    // means here.
    auto look = [&] {
        titles.emplace_back(editor()->getShowMacrosButton()->getName().text());
        shown.push_back(editor()->getMacroControls()->getParent() != nullptr);
    };
    auto picture = [] {
        const platform::WindowHandle h = dialog()->getHandle();
        return xscreenshot::shown(h, [h] { platform::updateWindow(h); });
    };
    runEditor({[&] {
                   look();
                   before = picture();
                   UView* b = editor()->getShowMacrosButton();
                   UPoint p(0, 0);
                   b->localToWindow(p);
                   button = URect(p.x, p.y, p.x + b->getWidth(), p.y + b->getHeight());
                   press(Editor::kShowMacros);
               },
               [&] {
                   look();
                   during = picture();
                   press(Editor::kShowMacros);
               },
               [&] {
                   look();
                   after = picture();
               },
               closeStep});
    EXPECT_EQ(titles, (std::vector<std::string>{"Show Macros", "Hide Macros", "Show Macros"}));
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
    ASSERT_GT(before.width(), 0);
    ASSERT_EQ(before.width(), after.width());
    ASSERT_EQ(before.height(), after.height());
    ASSERT_EQ(before.width(), during.width());
    // The clicked button keeps the focus; everything else looks as it did.
    int32_t restored = 0, shownPanel = 0;
    for (int32_t y = 0; y < before.height(); ++y)
        for (int32_t x = 0; x < before.width(); ++x)
            if (!button.contains(UPoint(x, y))) {
                // Pixels that differ are counted: between the first and last picture there may be
                // none, while the picture with the panel shown must differ clearly, or the
                // comparison would prove nothing.
                restored += before.at(x, y) != after.at(x, y);
                shownPanel += before.at(x, y) != during.at(x, y);
            }
    EXPECT_EQ(restored, 0);
    EXPECT_GT(shownPanel, 100) << "the macro controls show while shown";
}

TEST_F(KeyCommandEditor, HiddenMacroControlsFollowTheWindowsSizeByTheirAttachments)
{
    URect hidden, shownAt, treeBefore, treeAfter;
    runEditor({[&] {
                   // The hidden controls are not in the window at this moment, so the window's own
                   // resizing cannot reach them; the editor has to keep their rectangle in step
                   // with the attachments.
                   hidden = editor()->getMacroControls()->getSize();
                   treeBefore = editor()->getCommandTreeView()->getSize();
                   dialog()->setWindowSize(UPoint(dialog()->getWidth() + 40, dialog()->getHeight() + 30));
               },
               [] { press(Editor::kShowMacros); },
               [&] {
                   shownAt = editor()->getMacroControls()->getSize();
                   treeAfter = editor()->getCommandTreeView()->getSize();
               },
               closeStep});
    // Attached left, right and bottom: wider by the width's change, lower by the height's.
    EXPECT_EQ(shownAt.left, hidden.left);
    EXPECT_EQ(shownAt.right, hidden.right + 40);
    EXPECT_EQ(shownAt.top, hidden.top + 30);
    EXPECT_EQ(shownAt.bottom, hidden.bottom + 30);
    // The tree grew with the window and gave the controls their room back.
    EXPECT_EQ(treeAfter.right, treeBefore.right + 40);
    // treeBefore was taken with the controls hidden and so includes their room. The bottom gains
    // 30 and, once they are shown, loses their height, 40 in the template, and metric 0 of the
    // scheme.
    EXPECT_EQ(treeAfter.bottom, treeBefore.bottom + 30 - hidden.getHeight() - UScheme::getDefault()->getMetric(0));
}

TEST_F(KeyCommandEditor, OpensOnTheCommandSelectedWhenItLastClosedAndKeyCommandsClosesIt)
{
    runEditor({[] { select("Edit", "Paste"); },
               [] {
                   // No OK is pressed in this run: sending the command again while the editor is
                   // open closes it, and the selection must be recorded on that way out as well.
                   GAction action("File", "Key Commands");
                   GCommandManager::getGlobal()->sendInterpret(&action);
               }});
    EXPECT_EQ(std::string(Editor::lastCommandRecord().getName().text()), "Paste");
    std::string opened;
    runEditor({[&] { opened = selectedTitle(); }, closeStep});
    EXPECT_EQ(opened, "Paste");
}

// Where the "Store" cell of a command's row is on the screen, and what X
// shows of it.
struct StoreCell
{
    static bool find(const char* category, const char* name, URect& screen)
    {
        GCommandManager* manager = GCommandManager::getGlobal();
        CmObject* object = name ? static_cast<CmObject*>(manager->findCommand(category, name))
                                : static_cast<CmObject*>(manager->findCategory(category));
        GTreeViewer* viewer = editor()->getCommandTreeViewer();
        GTreeRow row(editor()->getCommandInformer()->getTree()->findEntryOf(object));
        URect r;
        int32_t left = 0, right = 0;
        // The entry is tested first, since the calls after it need one. A row the viewer cannot
        // place, or a missing column, also gives false and leaves screen untouched.
        if (!row.entry || !viewer->getRowRectOf(row, r) ||
            !viewer->getColumnList()->getColumnRangeById(GCommandInformer::kStoreColumn, left, right))
            return false;
        UPoint origin;
        viewer->getScreenPosition(origin);
        // The column gives the horizontal range and the row the vertical one, both relative to the
        // viewer; its screen origin is added to each.
        screen = URect(origin.x + left, origin.y + r.top, origin.x + right, origin.y + r.bottom);
        return true;
    }
    static int32_t inked(const char* category, const char* name)
    {
        URect cell;
        // -1 for a cell that is not there keeps it apart from 0, a cell without a mark.
        if (!find(category, name, cell))
            return -1;
        const platform::WindowHandle h = dialog()->getHandle();
        UPoint corner;
        dialog()->getScreenPosition(corner);
        const platform::IRect area{cell.left - corner.x, cell.top - corner.y, cell.right - corner.x,
                                   cell.bottom - corner.y};
        const platform::Bitmap image = xscreenshot::shown(h, area, [h] { platform::updateWindow(h); });
        // Only the exact mark colour counts, with the top byte masked off, so text and row
        // backgrounds add nothing.
        int32_t count = 0;
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x)
                count += (image.at(x, y) & 0xFFFFFF) == kCheckMark;
        return count;
    }
};

TEST_F(KeyCommandEditor, TheStorageFilterStoresOnlyTheCommandsMarkedInItsColumn)
{
    std::vector<std::string> categories;
    bool emptySet = false;
    int32_t markedInk = -1, unmarkedInk = -1, allInk = -1;
    auto click = [](const char* category, const char* name) {
        // The names are captured by value, because the step runs long after click has returned.
        // The point is 8 pixels into the cell at half the row's height.
        return [=] {
            URect cell;
            ASSERT_TRUE(StoreCell::find(category, name, cell)) << category;
            clickAt(UPoint(cell.left + 8, cell.top + cell.getHeight() / 2));
        };
    };
    // The viewer waits for a second click of a double click until the time is over.
    auto settle = [] { platform::advanceClock(1000); };
    runEditor({[] { press(Editor::kStorageFilter); },
               [&] {
                   EXPECT_FALSE(editor()->getCommandInformer()->storesAll());
                   // With the filter on and nothing marked there is nothing to store, and
                   // makeAttributes answers null instead of an empty set.
                   FAttributes* none = editor()->makeAttributes();
                   emptySet = none == nullptr;
                   if (none)
                       none->release();
                   press(Editor::kStoreAlternateSet);
               },
               [] {
                   // These keys answer the name dialog of the Store button, if it opens; the check
                   // on listAlternateSets shows that the name N led to no file.
                   platform::injectKey('N', true);
                   platform::injectKey('N', false);
                   platform::injectKey(platform::VK_RETURN, true);
                   platform::injectKey(platform::VK_RETURN, false);
               },
               [] { editor()->getCommandTreeViewer()->expandAll(true); },
               // Marking a category marks its commands.
               click("Edit", nullptr),
               settle,
               click("Transport", "Play"),
               settle,
               [&] {
                   // Copy carries a mark though only its category's row was clicked; Save, in an
                   // untouched category, has none.
                   markedInk = StoreCell::inked("Edit", "Copy");
                   unmarkedInk = StoreCell::inked("File", "Save");
                   FAttributes* set = editor()->makeAttributes();
                   ASSERT_NE(set, nullptr);
                   // nextFromSubList hands out the next entry until null, each with a reference
                   // the loop gives back. The lines built here read Edit Undo Copy Paste and
                   // Transport Play: the whole marked category, one command of the other, and File
                   // not at all.
                   while (FAttributes* category = set->nextFromSubList("Categories")) {
                       std::string line = category->getCString("Name");
                       while (FAttributes* command = category->nextFromSubList("Commands")) {
                           line += std::string(" ") + command->getCString("Name");
                           command->release();
                       }
                       categories.push_back(line);
                       category->release();
                   }
                   set->release();
               },
               // With a modifier held the whole tree takes the new mark.
               [] { platform::injectKey(platform::VK_CONTROL, true); },
               click("File", "Save"),
               settle,
               [] { platform::injectKey(platform::VK_CONTROL, false); },
               [&] { allInk = StoreCell::inked("File", "New"); },
               closeStep});
    EXPECT_TRUE(emptySet);
    EXPECT_TRUE(listAlternateSets().empty()) << "nothing marked: no set written";
    EXPECT_EQ(categories, (std::vector<std::string>{"Edit Undo Copy Paste", "Transport Play"}));
    EXPECT_GT(markedInk, 10) << "a check mark";
    EXPECT_EQ(unmarkedInk, 0);
    // New was not clicked itself. Its mark comes from the click on Save with Ctrl held, and the
    // same mark means the same number of pixels.
    EXPECT_EQ(allInk, markedInk);
}

TEST_F(KeyCommandEditor, SetNamesMustBeOnePlainFileName)
{
    struct Case
    {
        const char* name;
        bool accepted;
    } const cases[] = {{"Live", true},      {"My keys 2", true}, {"a.b", true},  {"", false},
                       {".hidden", false},  {"..", false},       {"a/b", false}, {"..\\up", false},
                       {"up/../x", false},  {"a\\b", false},     {"a..b", false}};
    // The accepted names are not empty, do not start with a dot and hold neither a slash, a
    // backslash nor two dots in a row; a single dot inside, as in a.b, is fine.
    for (const Case& c : cases)
        EXPECT_EQ(isAcceptableSetName(c.name), c.accepted) << c.name;

    FAttributes set;
    // The writer applies the rule too, not just the dialog. From the set folder the name would
    // lead one level up, which is where the file is looked for and must be absent.
    EXPECT_FALSE(writeAlternateSet("../escaped", set));
    struct stat info;
    EXPECT_NE(::stat((home.path() + "/KeyCommandEditorTest/escaped.xml").c_str(), &info), 0);
    EXPECT_TRUE(listAlternateSets().empty());
}

TEST_F(KeyCommandEditor, AStoredSetIsNamedInTheDialogAndListed)
{
    std::vector<std::string> listed, listedAfterBadName;
    auto type = [](const char* text) {
        return [text] {
            for (const char* c = text; *c; ++c) {
                // Virtual key codes are injected, so letters are raised to capitals, and dot and
                // slash need codes of their own. The cast to unsigned char keeps toupper within
                // its defined range.
                const int32_t vk = *c == '.' ? platform::VK_OEM_PERIOD : *c == '/' ? platform::VK_OEM_2 : std::toupper(static_cast<unsigned char>(*c));
                platform::injectKey(vk, true);
                platform::injectKey(vk, false);
            }
            platform::injectKey(platform::VK_RETURN, true);
            platform::injectKey(platform::VK_RETURN, false);
        };
    };
    runEditor({[] { press(Editor::kStoreAlternateSet); },
               type("mine"),
               [&] {
                   listed = rows(editor()->getAltKeySetList());
                   press(Editor::kStoreAlternateSet);
               },
               type("../x"),
               [&] { listedAfterBadName = rows(editor()->getAltKeySetList()); },
               closeStep});
    EXPECT_EQ(listed, (std::vector<std::string>{"mine"}));
    EXPECT_EQ(listedAfterBadName, (std::vector<std::string>{"mine"}));
    struct stat info;
    EXPECT_EQ(::stat((home.path() + "/KeyCommandEditorTest/Alt_Keycommands/mine.xml").c_str(), &info), 0);
    // "../x" would put the file beside the set folder; neither that file nor a second row appears.
    EXPECT_NE(::stat((home.path() + "/KeyCommandEditorTest/x.xml").c_str(), &info), 0);
}

TEST_F(KeyCommandEditor, TheToggleLoadsThreeSetsInFolderOrderAndStartsOverAfterARemovedOne)
{
    // Each set gives "Transport" "Stop" a key of its own.
    for (const char* name : {"A", "B", "C"}) {
        // The key of the set before is dropped first, so each stored set has exactly one key for
        // Stop.
        manager.removeKeyCommands("Transport", "Stop");
        manager.addKeyCommand("Transport", "Stop", keyOf((std::string("Alt+") + name).c_str()));
        FAttributes set;
        manager.storeAttributes(set);
        ASSERT_TRUE(writeAlternateSet(name, set));
    }
    // With Stop empty again, a key read after a toggle can only come from a loaded set.
    manager.removeKeyCommands("Transport", "Stop");
    // The toggle is sent through the manager as an action; this call has to come first so that
    // something answers it.
    ASSERT_TRUE(installKeyCommandEditor());
    auto toggle = [&] {
        GAction action("Transport", "Toggle Alternate Key Commands");
        EXPECT_EQ(manager.sendInterpret(&action), 1);
        const std::vector<std::string> keys = keysOf("Transport", "Stop");
        return keys.empty() ? std::string() : keys.front();
    };
    std::vector<std::string> loaded, told;
    for (int i = 0; i < 4; ++i) {
        loaded.push_back(toggle());
        // The user is told in a transient popup.
        UWindow* popup = UDesktop::getInstance()->findWindow("UPopupWindow");
        const std::vector<UView*> shown = popup ? popup->getSubViews() : std::vector<UView*>();
        told.emplace_back(shown.empty() ? "" : shown.front()->getName().text());
    }
    // Four toggles for three sets: the fourth begins again at A, and the extra one after it loads
    // B, which leaves C as the next in line.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Alt+A", "Alt+B", "Alt+C", "Alt+A"}));
    EXPECT_EQ(told[1], "'B' Key Commands Loaded");

    // The toggle points at "C"; without it the next load is the first set.
    toggle();
    // Two sets remain and the position now lies behind the last of them, so the toggle returns to
    // the first.
    ASSERT_TRUE(removeAlternateSet(alternateSetsFolder() + "/C.xml"));
    EXPECT_EQ(toggle(), "Alt+A");

    for (const std::string& path : listAlternateSets())
        removeAlternateSet(path);
    GAction action("Transport", "Toggle Alternate Key Commands");
    EXPECT_EQ(manager.sendInterpret(&action), -1) << "no set to load";
}

TEST_F(KeyCommandEditor, ASetChosenInTheListLoadsAndADeletedOneGoes)
{
    manager.removeKeyCommands("Transport", "Stop");
    manager.addKeyCommand("Transport", "Stop", keyOf("Ctrl+Q"));
    FAttributes set;
    manager.storeAttributes(set);
    ASSERT_TRUE(writeAlternateSet("Quick", set));
    // The set was written while Stop had Ctrl+Q; the key is removed now, so its return proves the
    // load.
    manager.removeKeyCommands("Transport", "Stop");
    std::vector<std::string> listed;
    runEditor({[&] {
                   listed = rows(editor()->getAltKeySetList());
                   // Load and Delete act on the selected row; it is selected again before
                   // deleting, as the list may have been filled anew.
                   editor()->getAltKeySetList()->selectRow(0);
                   press(Editor::kLoadAlternateSet);
               },
               [&] {
                   EXPECT_EQ(keysOf("Transport", "Stop"), (std::vector<std::string>{"Ctrl+Q"}));
                   answers = {1};
                   editor()->getAltKeySetList()->selectRow(0);
                   press(Editor::kDeleteAlternateSet);
               },
               [&] { EXPECT_TRUE(rows(editor()->getAltKeySetList()).empty()); },
               closeStep});
    EXPECT_EQ(listed, (std::vector<std::string>{"Quick"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"Do you want to remove this key command set?"}));
    EXPECT_TRUE(listAlternateSets().empty());
}

TEST_F(KeyCommandEditor, OlderSetsOfTheProgramFolderAreCopiedOnlyWhenTheUserHasNone)
{
    FString program;
    ASSERT_TRUE(getStandardFolderText(kFolderProgram, program));
    const std::string older = std::string(program.text()) + "/" + kAlternateSetsFolderName;
    ASSERT_TRUE(platform::makeFolders(older));
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is copied.
    std::ofstream(older + "/Old.xml") << "<x/>";
    const std::string user = home.path() + "/KeyCommandEditorTest/" + kAlternateSetsFolderName;

    EXPECT_TRUE(moveOlderAlternateSets());
    struct stat info;
    EXPECT_EQ(::stat((user + "/Old.xml").c_str(), &info), 0);
    ::unlink((user + "/Old.xml").c_str());
    // The copied file was deleted but its folder stays, and an existing folder, even an empty one,
    // is enough to stop a second copy. Otherwise sets the user deleted would come back.
    EXPECT_FALSE(moveOlderAlternateSets()) << "the user's folder exists now";
    EXPECT_NE(::stat((user + "/Old.xml").c_str(), &info), 0);

    ::unlink((older + "/Old.xml").c_str());
    ::rmdir(older.c_str());
}

TEST_F(KeyCommandEditor, PresetsAreTheManagersSetsAndAnAppliedOneRefreshesTheKeys)
{
    FAttributes* made = nullptr;
    bool applied = true;
    std::vector<std::string> rowsAfter;
    // applied and otherName start with the value the test does not expect, so a step that failed
    // to run cannot pass for a good result.
    bool samePreset = false, otherName = true;
    runEditor({[&] {
                   IController* preset = editor()->getController("Preset");
                   samePreset = preset && preset == editor()->getController("Preset");
                   otherName = editor()->getController("preset") != nullptr;
                   select("Transport", "Stop");
                   // Made before the new key is added; the storage filter is off, so it holds all
                   // the manager's categories.
                   made = editor()->makeAttributes();
                   GCommandManager::getGlobal()->addKeyCommand("Transport", "Stop", keyOf("Ctrl+T"));
                   FAttributes set;
                   GCommandManager::getGlobal()->storeAttributes(set);
                   // The key is taken away after the set was stored, so applying the set is the
                   // only way Ctrl+T can reach the list. The false that applyAttributes returns
                   // says nothing about that: it comes back although the set was applied.
                   GCommandManager::getGlobal()->removeKeyCommands("Transport", "Stop");
                   applied = editor()->applyAttributes(&set);
               },
               [&] { rowsAfter = rows(editor()->getKeyList()); },
               closeStep});
    EXPECT_TRUE(samePreset);
    EXPECT_FALSE(otherName);
    EXPECT_FALSE(applied) << "the answer is always false";
    EXPECT_EQ(rowsAfter, (std::vector<std::string>{"Ctrl+T"})) << "the key list follows the applied set";
    ASSERT_NE(made, nullptr);
    // Unfiltered, a preset is the manager's own form: all three categories.
    int32_t categories = 0;
    while (FAttributes* category = made->nextFromSubList("Categories")) {
        ++categories;
        category->release();
    }
    EXPECT_EQ(categories, 3);
    made->release();
}

// The import's file dialog answers the file of the test, once.
std::string importedFile;

int32_t chooseImportedFile(const FFileDialogRequest&, CmLinkedList& results)
{
    // No file waiting plays a cancelled dialog. Clearing the name after use makes the next call a
    // cancelled one by itself.
    if (importedFile.empty())
        return 0;
    auto* path = new FNPath(importedFile.c_str(), kPathFile);
    results.add(path);
    path->release();
    importedFile.clear();
    return 1;
}

TEST_F(KeyCommandEditor, AnImportedFileReplacesTheKeysAndTheKeyListShowsThem)
{
    // The older text form: the file's one binding replaces every key command.
    const std::string file = home.path() + "/old.key";
    // Binary mode keeps the line ends exactly as written here. The stream is closed with the
    // statement, before the import reads the file.
    std::ofstream(file, std::ios::binary) << "Keys\r\n# Key Commands File\r\n# Version: 1.1\r\n"
                                             "\"Transport\"    \"Stop\"                \"Ctrl+T\"\r\n";
    const FFileDialogFunction previousDialog = getFileDialogFunction();
    setFileDialogFunction(&chooseImportedFile);
    std::vector<std::string> rowsAfter, rowsCancelled;
    runEditor({[] { select("Transport", "Stop"); },
               [&] {
                   importedFile = file;
                   // The import runs inside this call, dialog and all, so the rows can be read on
                   // the next line.
                   editor()->getParameter("importKeyFile")->setValueNotify(1, true);
                   rowsAfter = rows(editor()->getKeyList());
                   // A cancelled dialog changes nothing.
                   editor()->getParameter("importKeyFile")->setValueNotify(0, false);
                   // The value was put back to 0 without notice, so that setting 1 is a change
                   // again and runs the import a second time.
                   editor()->getParameter("importKeyFile")->setValueNotify(1, true);
                   rowsCancelled = rows(editor()->getKeyList());
               },
               closeStep});
    setFileDialogFunction(previousDialog);
    EXPECT_EQ(rowsAfter, (std::vector<std::string>{"Ctrl+T"}));
    EXPECT_EQ(rowsCancelled, rowsAfter);
    EXPECT_TRUE(keysOf("File", "New").empty());
    EXPECT_EQ(keysOf("Transport", "Stop"), (std::vector<std::string>{"Ctrl+T"}));
}

TEST_F(KeyCommandEditor, WithoutTheTemplateTheBuiltInEditorOpens)
{
    // This wizard has no templates at all, so openSkinEditor answers false and the manager's own
    // dialog call falls back to the built-in window.
    UIWizard empty;
    UIWizard::setCurrent(&empty);
    EXPECT_FALSE(Editor::openSkinEditor(&manager));
    std::string shown;
    runEditor({[&] {
        UWindow* window = dialog();
        shown = window ? window->getClassName() : "";
        if (auto* modal = cmCast<UModalDialog>(window))
            modal->closeWindow();
    }});
    EXPECT_EQ(shown, "GCommandEditor");
    UIWizard::setCurrent(&wizard);
}

// A layout with the macro tree and its three buttons.
const char* const kMacroSkin =
    "<skin><templates><template name='KeyCommands' size='0,0,520,330'>"
    "<view name='commandTree' size='0,0,250,300' attach='all'/>"
    "<view name='macroView' size='260,0,250,220' attach='all'/>"
    "<button name='newMacro' title='New Macro' size='260,230,80,20'/>"
    "<button name='deleteMacro' title='Delete' size='345,230,80,20'/>"
    "<button name='addToMacro' title='Add' size='430,230,80,20'/>"
    "<view name='keyList' size='260,255,160,40'/>"
    "<view name='keyInput' size='260,300,160,20'/>"
    "<button name='ok' title='OK' size='435,300,75,20'/>"
    "</template></templates></skin>";

TEST_F(KeyCommandEditor, MacroTreeMakesFillsAndEmptiesMacros)
{
    UIWizard macros;
    macros.addDescriptionText(kMacroSkin);
    UIWizard::setCurrent(&macros);
    manager.setMacrosEnabled(true);
    // The helpers look their objects up afresh at every call, since the viewer exists only while
    // the editor is open and the macro only from its making to its deletion.
    auto viewer = [] {
        auto* informer = cmCast<GMacroCommandInformer>(editor()->getMacroInformer());
        return informer ? informer->getViewer() : nullptr;
    };
    auto current = [&] {
        GTreeEntry* entry = viewer() ? viewer()->getCurrentEntry() : nullptr;
        return entry ? entry->getDataObject() : nullptr;
    };
    auto macro = [] { return cmCast<GMacroCommand>(GCommandManager::getGlobal()->findCommand("Macro", "Copy Twice")); };
    auto steps = [](GMacroCommand* m) {
        std::vector<std::string> out;
        for (int32_t i = 0; m && i < m->getCommandCount(); ++i)
            out.emplace_back(m->getCommandAt(i)->getName().text());
        return out;
    };
    // One command can be a step of several macros, so its entry is looked for below a given
    // parent. The macro itself stands below the root, whose data object is the manager.
    auto makeCurrent = [&](CmObject* object, CmObject* parent) {
        GTree* tree = editor()->getMacroInformer()->getTree();
        tree->buildAllChildren();
        GTreeEntry* parentEntry = tree->findEntryOf(parent);
        ASSERT_NE(parentEntry, nullptr);
        GTreeEntry* entry = parentEntry->findChildOf(object);
        ASSERT_NE(entry, nullptr);
        viewer()->setCurrentEntry(entry, false, true);
    };
    std::vector<std::string> trace;
    runEditor({
        [] { press(GCommandEditController::kNewMacro); },
        [&] {
            ASSERT_NE(viewer(), nullptr);
            auto* edit = cmCast<UTextEdit>(viewer()->getEditControl());
            ASSERT_NE(edit, nullptr) << "the new macro's title is edited in place";
            // The macro is still called New Command at this point. The key is bound under that
            // name so the next steps can check that renaming carries it over, which the trace
            // shows as key:Copy Twice.
            GCommandManager::getGlobal()->addKeyCommand("Macro", "New Command", keyOf("F9"));
            cmCast<UStringValue>(edit->getValue())->setText("Copy Twice");
            platform::injectKey(platform::VK_RETURN, true);
            platform::injectKey(platform::VK_RETURN, false);
        },
        [] { press(GCommandEditController::kNewMacro); }, // it has no commands yet: nothing
        [&] {
            ASSERT_NE(macro(), nullptr) << "renamed";
            GKeyCommand* key = GCommandManager::getGlobal()->findKeyCommandByKey(keyOf("F9"));
            trace.push_back(std::string("key:") + (key ? key->getName().text() : "none"));
            makeCurrent(macro(), GCommandManager::getGlobal());
            select("Edit", "Copy");
            press(GCommandEditController::kAddToMacro);
        },
        [&] {
            select("Transport", "Play");
            press(GCommandEditController::kAddToMacro);
        },
        [&] {
            // After the current command of the macro.
            makeCurrent(GCommandManager::getGlobal()->findCommand("Edit", "Copy"), macro());
            select("Transport", "Stop");
            press(GCommandEditController::kAddToMacro);
        },
        [&] {
            // The macro now holds Copy, Stop, Play, and the step just put in has become the
            // current entry.
            trace.push_back("inserted:" + std::string(cmCast<GCommand>(current())->getName().text()));
            makeCurrent(macro(), GCommandManager::getGlobal());
            // Undo is refused, and so is the macro itself in the next step; each leaves the macro
            // as it was and adds one text to asked.
            select("Edit", "Undo");
            press(GCommandEditController::kAddToMacro);
        },
        [&] {
            select("Macro", "Copy Twice");
            press(GCommandEditController::kAddToMacro);
        },
        [&] {
            // With a step current, Delete takes out that step alone; with the macro current, as
            // further down, the whole macro goes and the root becomes current.
            makeCurrent(GCommandManager::getGlobal()->findCommand("Transport", "Stop"), macro());
            press(GCommandEditController::kDeleteMacro);
        },
        [&] {
            for (const std::string& name : steps(macro()))
                trace.push_back("step:" + name);
            makeCurrent(macro(), GCommandManager::getGlobal());
            press(GCommandEditController::kDeleteMacro);
        },
        [&] {
            trace.push_back(current() == GCommandManager::getGlobal() ? "root" : "not root");
            press(GCommandEditController::kOk);
        },
    });
    UIWizard::setCurrent(&wizard);
    EXPECT_EQ(asked, (std::vector<std::string>{"This command is not allowed to be used in a macro!",
                                               "This command is not allowed to be used in a macro!"}))
        << "Undo and the macro itself are refused";
    EXPECT_EQ(trace, (std::vector<std::string>{"key:Copy Twice", "inserted:Stop", "step:Copy", "step:Play", "root"}));
    EXPECT_EQ(manager.findCommand("Macro", "Copy Twice"), nullptr) << "deleted without a question";
}

} // namespace keycommandeditortest
