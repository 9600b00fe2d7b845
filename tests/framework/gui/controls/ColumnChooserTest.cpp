// The column chooser run as a modal dialog with clicks injected on the
// virtual clock: columns hidden and shown through the check boxes and the
// buttons, moved up and down, OK applying a copy, Cancel restoring the list
// edited in place, fixed columns, the template joining the skin once, and
// the list as X shows it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UColumnChooser.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"

namespace columnchoosertest {

// Four clearly different colours, so that a pixel read back from X can be traced to the
// background, the selection or one of the two kinds of mark.
constexpr uint32_t kListBack = 0xF8F8F0, kSelectFill = 0x3050A0, kHideableMark = 0xC00000, kFixedMark = 0x00A000;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// The list's colours, and check marks that tell hideable from fixed columns.
class ChooserScheme : public UScheme
{
public:
    ChooserScheme()
    {
        // Loads the metrics only, then sets the colours the list draws with, which keeps the pixel
        // checks independent of the system's own colours.
        loadSystemMetrics();
        setEntryColor(findColorIndex("listback"), rgb(kListBack));
        setEntryColor(findColorIndex("listselect"), rgb(kSelectFill));
        setEntryColor(13, rgb(kHideableMark));
        setEntryColor(21, rgb(kFixedMark));
    }
};

// What the builder hands a controller's createView: here just a name and a rectangle.
struct FakeElement
{
    FString name;
    URect rect;
};

// Reads the element back as the FakeElement it really is. The cast holds only because the builder
// below passes nothing else to createView; SetUp installs this function as the reader.
bool readFakeElement(UIViewElement* element, FString& name, URect& rect)
{
    const auto* fake = reinterpret_cast<const FakeElement*>(element);
    name = fake->name;
    rect = fake->rect;
    return true;
}

// Builds the chooser's template the way its description lays it out, once
// the template text has joined; the controls are bound to the controller's values.
class ChooserBuilder : public IViewTemplateBuilder
{
public:
    std::vector<std::string> texts;
    std::map<std::string, UView*> controls;
    // The answer to a second request for the same "columns" element, kept so that a test can check
    // that the chooser builds its list just once.
    UView* secondColumns = nullptr;

    struct Opened
    {
        std::string name;
        int32_t style;
        bool titled;
        int32_t margin;
    };
    std::vector<Opened> opened;

    // The builder knows the template only after its text has been added. Until then both
    // createViewFromTemplate and the finder below turn the chooser down.
    bool holds() const { return !texts.empty(); }
    // What the skin's wizard does: a plain modal dialog around the template's view.
    bool openTemplateWindow(const char* name, IController* controller, int32_t style, const char* title,
                            int32_t margin) override
    {
        // Recorded before the view is built, so a failed attempt is counted as well.
        opened.push_back({name, style, title != nullptr, margin});
        UView* view = createViewFromTemplate(name, controller, nullptr);
        if (!view)
            return false;
        // The 100 by 100 size is provisional; sizeAroundViews fits the dialog to the template's
        // view once that has been added.
        auto* dialog = new UModalDialog(URect(0, 0, 100, 100), style, view->getName().text());
        dialog->addView(view);
        dialog->sizeAroundViews(10, 10);
        dialog->setController(controller);
        // Blocks until the dialog is closed. The controller is attached before this and detached
        // before the release, so the dialog does not go away still bound to the chooser.
        dialog->runModal();
        dialog->setController(nullptr);
        dialog->release();
        return true;
    }
    void addDescriptionText(const char* text) override { texts.emplace_back(text); }
    UView* createViewFromTemplate(const char* name, IController* controller, UView*) override
    {
        if (!holds() || std::string(name) != UColumnChooser::kTemplateName)
            return nullptr;
        auto* view = new UBaseView(URect(0, 0, 320, 400), 0, FString("Choose Columns"));
        view->addView(new ULabel(URect(0, 0, 300, 16), FString("Select the columns you want to display."), 1, 0));
        // This element lives on the stack, which is enough because the reader copies its name and
        // rectangle while createView runs.
        FakeElement columns{FString("columns"), URect(0, 20, 200, 320)};
        if (UView* list = controller->createView(reinterpret_cast<UIViewElement*>(&columns), nullptr))
            view->addView(list);
        // Asks again with the same element and does not add the result to the view.
        secondColumns = controller->createView(reinterpret_cast<UIViewElement*>(&columns), nullptr);
        int32_t y = 20;
        // The first of each pair is both the name of the chooser's value the button is bound to
        // and the key under which the tests find the button. The buttons stand at y 20, 50, 80 and
        // 110.
        for (auto [value, title] : {std::pair{"up", "Move Up"}, {"down", "Move Down"}, {"show", "Show"},
                                    {"hide", "Hide"}}) {
            add(view, value, new UTextButton(URect(210, y, 310, y + 24), 0, controller->getParameter(value), title));
            y += 30;
        }
        add(view, "width",
            new UTextEdit(URect(250, 330, 290, 350), 0, controller->getParameter("width"), FString("width"), 0));
        add(view, "ok", new UTextButton(URect(120, 366, 210, 390), 0, controller->getParameter("ok"), "OK"));
        add(view, "cancel",
            new UTextButton(URect(220, 366, 310, 390), 0, controller->getParameter("cancel"), "Cancel"));
        return view;
    }

private:
    // The map holds plain pointers to controls that belong to the view, so an entry is good only
    // while the dialog is open. Building the view again replaces the entries.
    void add(UView* parent, const char* name, UView* control)
    {
        controls[name] = control;
        parent->addView(control);
    }
};

// The finder is a plain function without a context argument, so it reaches the current test's
// builder through this pointer, which SetUp sets and TearDown clears.
ChooserBuilder* finderBuilder = nullptr;
bool findChooserTemplate(IViewTemplateBuilder*, const char* name, UDialogTemplate& out)
{
    // Reporting the template as missing until the text has joined is what lets the chooser add it
    // the first time and skip that the next.
    if (!finderBuilder || !finderBuilder->holds() || std::string(name) != UColumnChooser::kTemplateName)
        return false;
    out.title = "Choose Columns";
    return true;
}

// Counts the list's announcements.
class Announcements : public CmObject
{
public:
    int32_t count = 0;
    void update(CmObject*, int32_t code) override
    {
        // Other codes are ignored, so the count is that of the change announcements alone.
        if (code == kChanged)
            ++count;
    }
};

// Writes the columns in order as title and width, with a minus between them for a hidden one:
// "Name60 Size-50" is a visible Name of 60 and a hidden Size of 50. One string comparison thus
// covers order, visibility and widths.
std::string arrangement(const UColumnList& list)
{
    std::string text;
    for (int32_t i = 0; i < list.getColumnCount(); ++i) {
        const UColumn* c = list.getColumn(i);
        text += (text.empty() ? "" : " ") + std::string(c->getTitle().text()) + (c->isVisible() ? "" : "-") +
                std::to_string(c->getWidth());
    }
    return text;
}

class Provider : public IColumnWidthProvider
{
public:
    // 77 is a width that no column in these tests has.
    int32_t getPreferredColumnWidth(int32_t) override { return 77; }
};

class ColumnChooser : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new ChooserScheme;
        UScheme::setDefault(scheme);
        // The scheme stays in use as the default after this release, which gives up only the
        // reference from new.
        scheme->release();
        // The builder, the reader and the finder are global, so they are in place before a chooser
        // is made and are cleared in TearDown, before the builder goes with the fixture.
        IViewTemplateBuilder::setCurrent(&builder);
        IViewTemplateBuilder::setElementReader(&readFakeElement);
        finderBuilder = &builder;
        UDialogTemplate::setFinder(&findChooserTemplate);
        list = new UColumnList(UColumnList::kMovable | UColumnList::kMouse | UColumnList::kSortable |
                               UColumnList::kHideable);
        // Each column is given a width, a title and a minimum width. "Kind" alone can be neither
        // hidden nor moved, and the tests use it as the fixed column at the end.
        list->addColumn(60, "Name", 20);
        list->addColumn(50, "Size", 30);
        list->addColumn(40, "Date", 20);
        list->addColumn(30, "Kind", 20, UColumnList::kOptionNotHideable | UColumnList::kOptionNotMovable);
        heard = new Announcements;
        list->addDependent(heard);
    }
    void TearDown() override
    {
        // The double click judged last is not taken for the next test's click.
        UController::resetDoubleClick();
        // The listener is unhooked before it is released, so that the list is not left announcing
        // to an object that is gone.
        list->removeDependent(heard);
        heard->release();
        list->release();
        UDialogTemplate::setFinder(nullptr);
        finderBuilder = nullptr;
        IViewTemplateBuilder::setElementReader(nullptr);
        IViewTemplateBuilder::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }

    // Runs the dialog; the steps run one after the other while it is open,
    // each after the double-click time of the one before has passed.
    void runWith(UColumnChooser& chooser, std::vector<std::function<void()>> steps)
    {
        script.steps = std::move(steps);
        script.next = 0;
        // The interval is longer than the double-click time. With shorter ticks, two steps that
        // click the same spot could be taken for one double click.
        script.timer = controller->startTimer(&script, 0, int32_t(platform::doubleClickTime()) + 20);
        // The last step closes the dialog; one more for a dialog that stays open.
        script.steps.push_back([] {
            if (UWindow* w = UController::getInstance()->getDesktop()->getModalWindow())
                w->close();
        });
        chooser.run();
        // Clears the member and stops the timer it held in one go, so no stale pointer stays
        // behind.
        UTimer::stop(std::exchange(script.timer, nullptr));
        // The extra step must be the only one not run. With four steps given the script holds five
        // and next has to be 4; a smaller number means the dialog closed early, a larger one that
        // the extra step had to close it.
        EXPECT_EQ(script.steps.size() - 1, script.next) << "the dialog did not close at its last step";
    }
    static void clickAt(UPoint screen)
    {
        platform::setCursorPos({screen.x, screen.y});
        UController::setLastClickPosition(screen);
        platform::injectButton(1, true, {screen.x, screen.y});
        platform::injectButton(1, false, {screen.x, screen.y});
    }
    // A press on the box (column 0) or the title (column 1) of a row.
    std::function<void()> clickCell(UColumnChooser& chooser, int32_t column, int32_t row)
    {
        // The position is worked out when the step runs, not when the script is written, because
        // the matrix view and its row height are there only once the dialog has been built.
        return [&chooser, column, row] {
            // Four pixels into the row, with x 10 inside the check box and x 60 inside the title.
            // For row 2 and a row height of 16, y would be 36.
            UPoint p(column == 0 ? 10 : 60, row * chooser.getMatrixView()->getRowHeight() + 4);
            chooser.getMatrixView()->getMatrixClient()->getScreenPosition(p);
            clickAt(p);
        };
    }
    std::function<void()> press(const char* control)
    {
        return [this, control] {
            // Looked up when the step runs, since the builder fills the map while the dialog
            // opens. An unknown name makes at() throw.
            UView* view = builder.controls.at(control);
            UPoint p(view->getWidth() / 2, view->getHeight() / 2);
            view->getScreenPosition(p);
            clickAt(p);
        };
    }
    static bool enabled(UColumnChooser& chooser, const char* name)
    {
        return chooser.getValue(name)->getIValue2()->isEnabled();
    }

    controlstest::ModalSteps script;
    ChooserBuilder builder;
    UColumnList* list = nullptr;
    Announcements* heard = nullptr;
};

TEST_F(ColumnChooser, WithoutEditInPlaceTheOwnersListChangesOnlyOnOk)
{
    list->setSortColumn(1);
    UColumnChooser chooser(list, false);
    std::string ownerDuring, editedDuring;
    // Starts at -1, so the later check for 0 also fails if the recording step did not run.
    int32_t heardDuring = -1;
    // The box click hides "Size" and the title click selects "Date" in row 2. "up" then swaps the
    // two, which gives Name, Date, Size, Kind.
    runWith(chooser, {clickCell(chooser, 0, 1), // hides "Size", the sort column
                      clickCell(chooser, 1, 2), press("up"), [&] {
                          ownerDuring = arrangement(*list);
                          editedDuring = arrangement(*chooser.getEditedList());
                          heardDuring = heard->count;
                      },
                      press("ok")});
    // The owner's list is untouched while the dialog is open; the edited list, a separate copy,
    // already has both changes.
    EXPECT_EQ("Name60 Size50 Date40 Kind30", ownerDuring);
    EXPECT_EQ("Name60 Date40 Size-50 Kind30", editedDuring);
    EXPECT_EQ(0, heardDuring);
    EXPECT_EQ("Name60 Date40 Size-50 Kind30", arrangement(*list));
    EXPECT_EQ(0, list->getSortColumn()); // hiding the sort column reset it
    // The hidden column, the move and the reset sort column reach the owner's listeners as a
    // single announcement.
    EXPECT_EQ(1, heard->count);
    EXPECT_NE(list->getColumn(0), chooser.getEditedList()->getColumn(0)); // the owner holds clones
    // The chooser no longer controls a window in the desktop's planes once its dialog has closed.
    EXPECT_EQ(nullptr, UController::getInstance()->getDesktop()->findInPlanes(&chooser));
}

TEST_F(ColumnChooser, CancelAfterChangesInPlaceRestoresTheListAndAnnouncesOnce)
{
    Provider provider;
    list->setWidthProvider(&provider);
    list->setSortColumn(2);
    list->setFlag(UColumnList::kDescending, true);
    // Taken after the descending flag is set, so that this flag is among those Cancel has to bring
    // back.
    const uint16_t flags = list->getFlags();
    UColumnChooser chooser(list, true);
    std::string during;
    int32_t heardBeforeCancel = 0;
    // The title click selects "Date", and the steps up to "show" all act on it: hidden, moved
    // above "Size", widened to 90 and shown again. They depend on the selection following the
    // column to its new row. The last click hides "Name" through its box.
    runWith(chooser, {clickCell(chooser, 1, 2), press("hide"), press("up"),
                      [&] { chooser.getValue("width")->getIValue2()->setValue(90); }, press("show"),
                      clickCell(chooser, 0, 0), [&] {
                          during = arrangement(*list);
                          // Editing in place announces changes as they happen, so the count is
                          // noted here and only what Cancel adds is judged.
                          heardBeforeCancel = heard->count;
                      },
                      press("cancel")});
    EXPECT_EQ("Name-60 Date90 Size50 Kind30", during); // every change was live
    EXPECT_EQ("Name60 Size50 Date40 Kind30", arrangement(*list));
    EXPECT_EQ(flags, list->getFlags());
    EXPECT_EQ(2, list->getSortColumn());
    EXPECT_EQ(nullptr, list->getWidthProvider()); // the backup has none
    EXPECT_EQ(1, heard->count - heardBeforeCancel);
}

TEST_F(ColumnChooser, TheTitleNeedsADoubleClickAndFixedColumnsStay)
{
    UColumnChooser chooser(list, true);
    struct Seen
    {
        std::string arrangement;
        bool up, down, show, hide;
        int32_t width;
    };
    std::vector<Seen> seen;
    // Records the list and the state of the buttons after a step. It runs as a step of its own,
    // one tick after the action it judges.
    const auto look = [&] {
        seen.push_back({arrangement(*list), enabled(chooser, "up"), enabled(chooser, "down"),
                        enabled(chooser, "show"), enabled(chooser, "hide"),
                        chooser.getValue("width")->getValue()});
    };
    const auto doubleClickTitle = [&](int32_t row) {
        return [&chooser, row] {
            UPoint p(60, row * chooser.getMatrixView()->getRowHeight() + 4);
            chooser.getMatrixView()->getMatrixClient()->getScreenPosition(p);
            platform::setCursorPos({p.x, p.y});
            UController::setLastClickPosition(p);
            // Both clicks are injected within one step and so fall inside the double-click time,
            // whereas clicks from separate steps are kept apart by the timer interval.
            for (int32_t i = 0; i < 2; ++i) {
                platform::injectButton(1, true, {p.x, p.y});
                platform::injectButton(1, false, {p.x, p.y});
            }
        };
    };
    runWith(chooser, {clickCell(chooser, 1, 3), look,          // "Kind": fixed and not movable
                      clickCell(chooser, 0, 3), press("hide"), look, // stays shown
                      clickCell(chooser, 1, 2), look,          // "Date", the last movable row
                      press("down"), look,                     // refused by the fixed one below
                      clickCell(chooser, 1, 0), look,          // a single click only selects
                      press("up"), look,                       // nothing above the first row
                      doubleClickTitle(0), look,               // a double click hides
                      [&] { chooser.getValue("width")->getIValue2()->setValue(5); }, look, // below the minimum
                      press("ok")});
    // One record for each "look" in the script, numbered from 0 in the order they appear there;
    // the checks below rely on that numbering.
    ASSERT_EQ(8u, seen.size());
    const std::string all = "Name60 Size50 Date40 Kind30";
    EXPECT_EQ(all, seen[0].arrangement);
    EXPECT_FALSE(seen[0].up || seen[0].down || seen[0].show);
    EXPECT_TRUE(seen[0].hide); // enabled as shown, refused all the same
    EXPECT_EQ(30, seen[0].width);
    // Neither the click on the box nor the "hide" button takes the fixed column away.
    EXPECT_EQ(all, seen[1].arrangement);
    EXPECT_TRUE(seen[2].up);
    // "down" is enabled for "Date" although the move is refused in the next record, because the
    // column below may not move.
    EXPECT_TRUE(seen[2].down);
    EXPECT_EQ(40, seen[2].width);
    EXPECT_EQ(all, seen[3].arrangement);
    EXPECT_EQ(all, seen[4].arrangement);
    // The first row cannot go up, and the button says so; pressing it regardless changes nothing,
    // as record 5 shows.
    EXPECT_FALSE(seen[4].up);
    EXPECT_TRUE(seen[4].down);
    EXPECT_EQ(all, seen[5].arrangement);
    EXPECT_EQ("Name-60 Size50 Date40 Kind30", seen[6].arrangement);
    // Hiding the selected column swaps the two buttons: now it can be shown but not hidden.
    EXPECT_TRUE(seen[6].show);
    EXPECT_FALSE(seen[6].hide);
    // The width of 5 lies below the minimum of 20 given for "Name", and the column keeps its 60.
    EXPECT_EQ("Name-60 Size50 Date40 Kind30", seen[7].arrangement);
}

TEST_F(ColumnChooser, TheTemplateJoinsTheSkinOnceAndTheListIsBuiltOnce)
{
    UColumnChooser chooser(list, false);
    std::string title;
    runWith(chooser, {[&] {
                          // The chooser is the controller of its dialog, so the window can be
                          // found through it while the dialog is open.
                          UWindow* w = UController::getInstance()->getDesktop()->findInPlanes(&chooser);
                          title = w ? w->getName().text() : "";
                      },
                      press("cancel")});
    EXPECT_EQ("Choose Columns", title);
    ASSERT_EQ(1u, builder.opened.size()); // no extra style, the template's title, the scheme's margin
    EXPECT_EQ(UColumnChooser::kTemplateName, builder.opened[0].name);
    EXPECT_EQ(0, builder.opened[0].style);
    EXPECT_FALSE(builder.opened[0].titled);
    EXPECT_EQ(-1, builder.opened[0].margin);
    ASSERT_EQ(1u, builder.texts.size());
    EXPECT_STREQ(UColumnChooser::getTemplateText(), builder.texts[0].c_str());
    // The second request for the "columns" element got no view, so the dialog has one list and the
    // chooser one matrix view to keep track of.
    EXPECT_EQ(nullptr, builder.secondColumns);
    ASSERT_NE(nullptr, chooser.getMatrixView());
    EXPECT_EQ(4, chooser.getMatrixView()->getRowCount());
    // The matrix view can still be asked after the dialog has closed, but it no longer belongs to
    // a window. The width change that follows has to cope with that.
    EXPECT_EQ(nullptr, chooser.getMatrixView()->getWindow());
    // A change after the dialog went reaches no window.
    chooser.getEditedList()->setColumnWidth(0, 70);

    UColumnChooser again(list, false);
    // The builder already holds the text from the first chooser, so this one opens its dialog
    // without adding it again.
    runWith(again, {press("cancel")});
    EXPECT_EQ(1u, builder.texts.size());
    // A name the chooser does not know yields no view instead of some default one.
    EXPECT_EQ(nullptr, again.createView(FString("other"), URect(0, 0, 10, 10)));
}

TEST_F(ColumnChooser, XShowsTheBoxesMarksAndTitles)
{
    // Hidden before the chooser is made, so that row 2 shows how a column that starts out hidden
    // is drawn.
    list->setColumnVisible(2, false);
    UColumnChooser chooser(list, true);
    struct Row
    {
        bool hideableMark = false, fixedMark = false, title = false;
    };
    std::vector<Row> rows;
    runWith(chooser, {[&] {
                          UMatrixView* view = chooser.getMatrixView();
                          UMatrixClient* client = view->getMatrixClient();
                          UPoint origin(0, 0);
                          client->localToWindow(origin);
                          const int32_t h = view->getRowHeight();
                          // The whole window is captured once and every row is judged from that
                          // picture, hence the client's origin in window coordinates.
                          const platform::Bitmap px = xscreenshot::shown(view->getWindow()->getHandle(), [this] {
                              pump();
                          });
                          for (int32_t r = 0; r < 4; ++r) {
                              Row seen;
                              for (int32_t y = origin.y + r * h; y < origin.y + (r + 1) * h; ++y) {
                                  // The first 20 pixels of a row hold the check box, where the
                                  // colour of the mark tells which kind of column it is.
                                  for (int32_t x = origin.x; x < origin.x + 20; ++x) {
                                      const uint32_t c = px.at(x, y) & 0xFFFFFF;
                                      seen.hideableMark |= c == kHideableMark;
                                      seen.fixedMark |= c == kFixedMark;
                                  }
                                  for (int32_t x = origin.x + 22; x < origin.x + 120; ++x) {
                                      const uint32_t c = px.at(x, y) & 0xFFFFFF;
                                      // Any colour other than the background or the selection fill
                                      // counts as part of the title, so the check works for the
                                      // selected row too and does not depend on the font.
                                      seen.title |= c != kListBack && c != kSelectFill;
                                  }
                              }
                              rows.push_back(seen);
                          }
                      },
                      press("ok")});
    ASSERT_EQ(4u, rows.size());
    EXPECT_TRUE(rows[0].hideableMark);
    EXPECT_TRUE(rows[1].hideableMark);
    EXPECT_FALSE(rows[2].hideableMark || rows[2].fixedMark); // hidden: an empty box
    EXPECT_TRUE(rows[3].fixedMark);
    EXPECT_FALSE(rows[3].hideableMark);
    for (const Row& r : rows)
        EXPECT_TRUE(r.title);
}

} // namespace columnchoosertest
