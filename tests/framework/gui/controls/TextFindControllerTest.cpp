// The find controller: its first find text, the history it keeps in the
// settings (31 shown, the searched text on top once), the options kept on
// Close, and searches through the editor view with their one alert.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/controls/UTextFindConroller.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "tests/framework/gui/controls/FindDocument.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace findcontrollertest {

// Kept outside the fixture because the alert hook is a plain function without a context argument.
// SetUp empties it, so each test sees its own alerts only.
std::vector<std::string> findAlerts;

// Takes the place of the question dialog, so a failed search records its message and does not wait
// for a user. A null message is kept as an empty string, since a std::string can't be built from
// null.
int32_t recordFindAlert(const char* message, const char*, const char*, const char*, bool*)
{
    findAlerts.emplace_back(message ? message : "");
    return 1;
}

class FindControllers : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        findAlerts.clear();
        // The hook goes in before the document is opened, so no alert of the test can reach a real
        // dialog.
        setQuestionAlertFunction(&recordFindAlert);
        std::tie(window, buffer, view) = controlstest::openFindDocument();
        pump();
    }
    // Undoes SetUp backwards: the window closes and its events run before the buffer is released,
    // and the hook is taken out before the base fixture ends.
    void TearDown() override
    {
        window->close();
        pump();
        buffer->release();
        setQuestionAlertFunction(nullptr);
        ControllerFixture::TearDown();
    }
    // The cast is unchecked: "history" must name a string list value. Index 0 is the top entry.
    static std::string historyAt(UTextFindConroller* find, int32_t i)
    {
        return static_cast<UStringListValue*>(find->getParameter("history"))->getString(i);
    }
    static int32_t historyCount(UTextFindConroller* find)
    {
        return static_cast<UStringListValue*>(find->getParameter("history"))->getCount();
    }
    static std::string findText(UTextFindConroller* find)
    {
        return static_cast<UStringValue*>(find->getParameter("findText"))->getString().text();
    }
    // Acts as a user's entry. The notification matters as much as the text, for the controller
    // answers it with a search and a new history entry.
    static void type(UTextFindConroller* find, const char* text)
    {
        static_cast<UStringValue*>(find->getParameter("findText"))->setStringAndNotify(text);
    }
    UWindow* window = nullptr;
    UTextEditorBuffer* buffer = nullptr;
    UTextEditorView* view = nullptr;
};

TEST_F(FindControllers, SelectionUpTo49CharactersIsTheFirstFindText)
{
    // 49 letters a and 50 letters b put the two selections below on either side of the limit.
    std::string text(49, 'a');
    text += std::string(50, 'b');
    view->setText(text.c_str());
    // Each test uses a group name of its own, so the history stored here does not show up in the
    // others.
    FDefaults* group = getDefaults("Find 49", 0, true);
    auto* stored = new CmLinkedList;
    // The list has to own its strings, as nothing else here deletes them.
    stored->setOwnership(CmContainer::kOwned);
    stored->add(new CmString("remembered"));
    group->setObject("FindHistory", stored);

    view->setSelection(0, 49);
    auto* find = new UTextFindConroller(buffer, "Find 49");
    EXPECT_EQ(std::string(49, 'a'), findText(find));
    find->release();
    // Positions 49 to 99 make 50 characters, one too many, so the find text falls back to the
    // first stored entry.
    view->setSelection(49, 99);
    find = new UTextFindConroller(buffer, "Find 49");
    EXPECT_EQ("remembered", findText(find));
    find->release();

    FMessage compare("ModelCompare");
    compare.setObjectAttribute("Model", buffer, false);
    find = new UTextFindConroller(buffer, "Find 49");
    EXPECT_EQ(1, find->notify(compare));
    auto* other = new UTextEditorBuffer;
    // The same message is used again with its model replaced; the controller must now answer 0.
    compare.setObjectAttribute("Model", other, false);
    EXPECT_EQ(0, find->notify(compare));
    other->release();
    find->release();
}

TEST_F(FindControllers, HistoryShows31AndCloseKeepsThemWithTheNewOnes)
{
    FDefaults* group = getDefaults("Find 40", 0, true);
    auto* stored = new CmLinkedList;
    stored->setOwnership(CmContainer::kOwned);
    for (int i = 0; i < 40; ++i)
        stored->add(new CmString(("old " + std::to_string(i)).c_str()));
    group->setObject("FindHistory", stored);

    auto* find = new UTextFindConroller(buffer, "Find 40");
    // Only the entries "old 0" to "old 30" are loaded; the other nine stay behind in the settings.
    EXPECT_EQ(31, historyCount(find));
    EXPECT_EQ("old 0", findText(find));
    type(find, "two");
    type(find, "three");
    type(find, "two");
    // 31 loaded and 2 new make 33. The second "two" moves the existing entry to the top and adds
    // none, and new entries may push the list past 31.
    EXPECT_EQ(33, historyCount(find));
    EXPECT_EQ("two", historyAt(find, 0));
    EXPECT_EQ("three", historyAt(find, 1));
    EXPECT_EQ("old 0", historyAt(find, 2));

    // An empty text starts no search and leaves the history alone.
    type(find, "");
    EXPECT_EQ(33, historyCount(find));

    find->getParameter("matchCase")->getIValue2()->setValue(1);
    // Setting the close parameter to 1 works like a press of the button and writes history and
    // options to the settings.
    find->getParameter("close")->getIValue2()->setValue(1);
    auto* kept = static_cast<CmLinkedList*>(getDefaults("Find 40")->getObject("FindHistory", "CmLinkedList"));
    ASSERT_NE(nullptr, kept);
    // The stored list is replaced, not extended: 33 entries remain of the former 40, and the nine
    // that were never loaded are gone.
    EXPECT_EQ(33, kept->getSize());
    EXPECT_STREQ("two", static_cast<CmString*>(kept->at(0))->text());
    EXPECT_EQ(1, getDefaults("Find 40")->getInt("Match Case"));
    EXPECT_EQ(0, getDefaults("Find 40")->getInt("Match Whole Word"));
    find->release();

    find = new UTextFindConroller(buffer, "Find 40");
    EXPECT_EQ(1, find->getParameter("matchCase")->getValue());
    EXPECT_EQ(0, find->getParameter("matchWholeWord")->getValue());
    // 33 entries are stored now, yet a new controller again takes 31: the limit applies on
    // loading.
    EXPECT_EQ(31, historyCount(find));
    find->release();
}

TEST_F(FindControllers, SearchesGoThroughTheViewWithTheOptions)
{
    auto* find = new UTextFindConroller(buffer, "Find search");
    // The last "two" starts at 14 and is 3 long, so the caret at 17 stands right behind it.
    view->setCaret(17);
    type(find, "two"); // only before the caret: the second run finds it
    int32_t start = 0, end = 0;
    view->getSelection(start, end);
    EXPECT_EQ(4, start);
    // Going on from the match at 4, the search reaches 14 without starting over.
    find->getParameter("findNext")->getIValue2()->setValue(1);
    view->getSelection(start, end);
    EXPECT_EQ(14, start);
    EXPECT_TRUE(findAlerts.empty());

    find->getParameter("matchCase")->getIValue2()->setValue(1);
    // From position 0 the whole text lies ahead, so only the case of "TWO" can make the search
    // fail.
    view->setCaret(0);
    type(find, "TWO");
    // One failed search gives one alert. The test must stop here on failure, because the next line
    // reads the first element.
    ASSERT_EQ(1u, findAlerts.size());
    EXPECT_EQ("Text not found.", findAlerts[0]);
    // The flags equal this one exactly, so whole word matching was not passed on.
    EXPECT_EQ(UTextEditorView::kMatchCase, view->getFindFlags());
    find->release();

    // Without a view there is nothing to search.
    auto* lonely = new UTextEditorBuffer;
    find = new UTextFindConroller(lonely, "Find search");
    type(find, "two");
    // Still the one alert from the search above; the typed text added none.
    EXPECT_EQ(1u, findAlerts.size());
    find->release();
    lonely->release();
}

TEST_F(FindControllers, WindowizedFocusesTheFindTextControl)
{
    auto* find = new UTextFindConroller(buffer, "Find window");
    auto* dialog = new UWindow(URect(50, 50, 250, 150), UWindow::kTitle, FString("Find"));
    auto* other = new UTextButton(URect(10, 10, 80, 30), 0, find->getParameter("close"), "Close");
    // Added after the close button, so a focus that simply went to the first view would be
    // noticed.
    auto* field = new UTextButton(URect(10, 40, 80, 60), 0, find->getParameter("findText"), "Text");
    dialog->addView(other);
    dialog->addView(field);
    dialog->show();
    pump();
    FMessage windowized("Windowized");
    windowized.setObjectAttribute("Window", dialog, false);
    EXPECT_EQ(1, find->notify(windowized));
    EXPECT_EQ(field, dialog->getFocusView());
    // Without a "Window" attribute there is no view to focus, but the message still counts as
    // handled.
    FMessage bare("Windowized");
    EXPECT_EQ(1, find->notify(bare));
    // The dialog goes before the controller, because its buttons were built over the controller's
    // parameters.
    dialog->close();
    pump();
    find->release();
}

} // namespace findcontrollertest
