// The list box rule, the "combobox" and "colorcell" control classes, the
// outline a template hands to the window of its base view, and the find
// dialog's combo box: small skins from text, checked by the views they make
// and by what X shows.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UColorCell.h"
#include "framework/gui/controls/UComboBox.h"
#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UTextEditorBuffer.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/controls/UTextFindConroller.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UITemplateElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FVFileSystem.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/FindDocument.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"

namespace skincontrolclassestest {

// Answers values by name and makes the list box named "own" itself.
class Controller : public IController
{
public:
    // The map holds one reference to each value, given up here. As the controller is a member of
    // the fixture, this comes after TearDown has released the views that use the values.
    ~Controller() override
    {
        for (auto& [name, value] : values)
            value->release();
    }
    // Takes over the reference of a new value and returns the pointer in its own type, so a test
    // can make, register and keep a value in one line.
    template <class V>
    V* add(const std::string& name, V* value)
    {
        values[name] = value;
        return value;
    }
    // An unknown name gives null, which the tests use to build controls without a value.
    UValue* getParameter(const char* name) override
    {
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second;
    }
    // Reads the name and rectangle from the element and makes a view just for "own". Null leaves
    // any other element to the wizard.
    UView* createView(UIViewElement* element, UIDescription*) override
    {
        FString name;
        URect rect;
        IViewTemplateBuilder::readElement(element, name, rect);
        return name.equals("own") ? new UView(rect, FString("own")) : nullptr;
    }
    std::map<std::string, UValue*> values;
};

class SkinControls : public testskin::WizardFixture
{
protected:
    // The views go before the base class takes down the wizard they were made with.
    void TearDown() override
    {
        for (UView* v : built)
            v->release();
        WizardFixture::TearDown();
    }
    // The first view of the template "t" of a skin holding only it.
    UView* buildOne(const std::string& content, const std::string& sections = "")
    {
        // Starts from an empty description, so that no template "t" or section of an earlier call
        // remains.
        wizard.setDescription(nullptr);
        wizard.addDescriptionText(("<skin>" + sections + "<template name='t' size='0,0,120,80'>" + content +
                                   "</template></skin>")
                                      .c_str());
        UView* root = wizard.createViewFromTemplate("t", &skin, nullptr);
        if (!root)
            return nullptr;
        // Only the root is kept, because it owns its children. The view returned belongs to it and
        // must not be released by the test.
        built.push_back(root);
        // Null also when the template was built but its element made no view, which is how the
        // tests see that an element was refused.
        return root->getSubViews().empty() ? nullptr : root->getSubViews()[0];
    }
    // What X shows of a built template in a window of its own; the built views keep their reference.
    platform::Bitmap shownBuilt(UView* root)
    {
        root->addReference(); // the window's
        return shownInWindow(root);
    }
    // Searches depth first, beginning with the view itself, and gives the first match or null.
    static UView* findOfClass(UView* view, const char* className)
    {
        if (view->isTypeOf(className))
            return view;
        for (UView* v : view->getSubViews())
            if (UView* found = findOfClass(v, className))
                return found;
        return nullptr;
    }
    // Keeps the high byte of each 16-bit part: 0x2000, 0xA000 and 0x4000 give 0x20A040.
    static uint32_t rgbOf(const UColor& c)
    {
        return uint32_t(c.getRed() >> 8) << 16 | (c.getGreen() >> 8) << 8 | c.getBlue() >> 8;
    }

    // Supplies the values for the skins. It is not the window controller, which the fixture holds
    // under the name controller.
    Controller skin;
    std::vector<UView*> built;
};

TEST_F(SkinControls, TheFrameworksOwnControlClassesAreRegistered)
{
    // "patterntext", "delegate", "CFrame" and "UInvisibleView" come with the editors.
    for (const char* name : {"uoffsetview", "ustretchview", "ExpansionBox", "alternative", "combobox", "colorcell"}) {
        SCOPED_TRACE(name);
        // The two registries are separate: these names are values of the "class" attribute of a
        // control and must not turn up as view classes as well.
        EXPECT_TRUE(UIWizard::isControlClassRegistered(name));
        EXPECT_FALSE(UIWizard::isViewClassRegistered(name));
    }
}

TEST_F(SkinControls, AListBoxIsTheControllersElseAListOverItsValue)
{
    // The range 0 to 3 includes both ends, which is why the list is expected to have four rows.
    UValue* choice = skin.add("choice", new UIntValue(0, 3));
    UView* made = buildOne("<listbox name='choice' title='Sounds' style='vscroll border' size='4,4,100,60'/>");
    auto* box = cmCast<UListBox>(made);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getValue(), choice);
    // The skin gives position and size, the view holds edges: 4 + 100 = 104 and 4 + 60 = 64.
    EXPECT_EQ(box->getSize(), URect(4, 4, 104, 64));
    ASSERT_NE(box->getMatrixView(), nullptr);
    EXPECT_EQ(box->getMatrixView()->getRowCount(), 4);

    // The controller's own view is taken as it is, the common steps applied.
    made = buildOne("<listbox name='own' tip='Mine' size='2,2,50,50'/>");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), "UView");
    EXPECT_TRUE(made->getName().equals("own"));
    FString tip;
    // The controller made the view without a tip, so the text can only come from the wizard
    // applying the attribute afterwards.
    made->getTooltip(tip, UPoint());
    EXPECT_TRUE(tip.equals("Mine"));
}

TEST_F(SkinControls, AComboBoxTakesItsValueListStyleAlignmentAndSize)
{
    auto* text = skin.add("text", new UStringValue);
    auto* history = skin.add("history", new UStringListValue);
    // The size the default scheme gives a data field, used for the row below that has a size of
    // zero.
    const int32_t width = UScheme::getDefault()->getMetric(4), height = UScheme::getDefault()->getMetric(3);
    struct Row
    {
        const char* element;
        URect rect;
        int32_t alignment;
        bool updatesTarget;
    } rows[] = {
        {"<control class='combobox' name='text' menu='history' size='5,6,150,22' just='right'/>",
         URect(5, 6, 155, 28), 0x2, true},
        // No size: the data field's; no "just": 0.
        {"<control class='combobox' name='text' menu='history' style='noTargetUpdateOnSelect' size='5,6,0,0'/>",
         URect(5, 6, 5 + width, 6 + height), 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.element);
        // Each row builds the template anew; the box of the row before stays alive in the list of
        // built views.
        auto* box = cmCast<UComboBox>(buildOne(row.element));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getSize(), row.rect);
        EXPECT_EQ(box->getValue(), text);
        EXPECT_EQ(box->getListValue(), history);
        // The style word "noTargetUpdateOnSelect" turns off something that is on by default, so
        // the row without it expects true.
        EXPECT_EQ(box->isUpdateTargetOnSelect(), row.updatesTarget);
        auto* edit = cmCast<UTextEdit>(box->getEditControl());
        ASSERT_NE(edit, nullptr);
        // The alignment is given to the box but read from its field, which shows that it is passed
        // on.
        EXPECT_EQ(edit->getTextAlignment(), row.alignment);
    }
    // The enclosing font goes to the field.
    auto* framed = cmCast<UComboBox>(buildOne("<font name='big' face='Courier New' size='17'>"
                                              "<control class='combobox' name='text' size='0,0,80,20'/></font>"));
    ASSERT_NE(framed, nullptr);
    auto* framedEdit = cmCast<UTextEdit>(framed->getEditControl());
    ASSERT_NE(framedEdit, nullptr);
    // The size 17 stands only in the enclosing font element, so the field must have taken it from
    // there.
    EXPECT_EQ(framedEdit->getOwnFont().getSize(), 17);
    // Without a value of the name there is still a field; without "menu" no list.
    auto* bare = cmCast<UComboBox>(buildOne("<control class='combobox' name='unknown' size='0,0,80,20'/>"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getListValue(), nullptr);
    // Opening without a list is not an error: it returns -1, no choice, at once.
    EXPECT_EQ(bare->openList(), -1);
}

TEST_F(SkinControls, ABuiltListAndComboBoxShowAsTheOnesMadeByHand)
{
    auto* choice = skin.add("choice", new UIntValue(0, 3));
    // A value other than the first gives both pictures a selected row to compare.
    choice->setValue(2);
    auto* text = skin.add("text", new UStringValue("Piano"));
    auto* history = skin.add("history", new UStringListValue);
    buildOne("<listbox name='choice' title='Sounds' style='vscroll|border|select' size='4,4,70,60'/>"
             "<font name='label'><control class='combobox' name='text' menu='history' style='border' "
             "size='4,60,110,18'/></font>");
    // The result of buildOne is just the first child; the picture needs the root with both
    // controls.
    UView* root = built.back();
    ASSERT_EQ(root->getSubViews().size(), 2u);
    const platform::Bitmap got = shownBuilt(root);

    // The same page made in code. The edges have to agree with the skin's sizes: 4,4,70,60 becomes
    // 4,4,74,64, and 4,60,110,18 becomes 4,60,114,78.
    auto* page = new UBaseView(URect(0, 0, 120, 80), 0, FString());
    // This number has to equal the three style words of the skin's list box, or the two pictures
    // differ.
    page->addView(new UListBox(URect(4, 4, 74, 64), 0x10 | 0x2 | 0x80000, "Sounds", choice));
    auto* combo = new UComboBox(URect(4, 60, 114, 78), parseTextStyle("border"), text, history, nullptr, 0);
    combo->setTextAlignment(0);
    // The skin names the font "label" around the box, so the one made by hand is given the same
    // scheme font.
    combo->setFont(UScheme::getDefault()->getFont(UScheme::findFontIndex("label")));
    page->addView(combo);
    const platform::Bitmap byHand = shownInWindow(page);
    EXPECT_EQ(differingPixels(got, byHand), 0);
    // Two blank pictures would also be equal. More than 300 pixels must therefore differ from the
    // background, taken at the top right corner.
    EXPECT_GT(inkedPixels(got, got.at(119, 0)), 300);
}

TEST_F(SkinControls, AColourCellShowsAColourValueOrANamedSchemeColour)
{
    auto* colour = skin.add("colour", new UColorValue);
    colour->setColorRGB(0x2040C0);
    skin.add("number", new UIntValue(0, 10));
    // Entered in the scheme before the cell is built, since the "schemelookup" style looks the
    // name up there instead of asking the controller.
    UScheme::getDefault()->setNamedColor("accent", UColor(0x2000, 0xA000, 0x4000));

    auto* cell = cmCast<UColorCell>(buildOne("<control class='colorcell' name='colour' style='outline|dblclick' "
                                             "radius='3' size='10,10,40,30'/>"));
    ASSERT_NE(cell, nullptr);
    // The cell must share the controller's value itself, so that a later change of colour reaches
    // it.
    EXPECT_EQ(cell->getValue(), colour);
    EXPECT_EQ(cell->getStyle(), UColorCell::kOutline | UColorCell::kDoubleClick);
    EXPECT_EQ(cell->getRadius(), 3);
    EXPECT_EQ(cell->getSize(), URect(10, 10, 50, 40));

    // A value of another kind, or a scheme colour the scheme lacks, makes no cell.
    EXPECT_EQ(buildOne("<control class='colorcell' name='number' size='0,0,20,20'/>"), nullptr);
    EXPECT_EQ(buildOne("<control class='colorcell' name='missing' style='schemelookup' size='0,0,20,20'/>"), nullptr);

    cell = cmCast<UColorCell>(
        buildOne("<control class='colorcell' name='accent' style='schemelookup' size='0,0,20,20'/>"));
    ASSERT_NE(cell, nullptr);
    // The parts of the named colour, cut to their high bytes, make this number.
    EXPECT_EQ(rgbOf(cell->getColor()), 0x20A040u);
}

TEST_F(SkinControls, ASelectableCellShowsTheSkinsDialogBackgroundAroundItsColour)
{
    auto* colour = skin.add("colour", new UColorValue);
    colour->setColorRGB(0x2040C0);
    // The scheme section stands before the template in the same skin, so the dialog colour is the
    // skin's and not the default scheme's.
    buildOne("<control class='colorcell' name='colour' style='selection' size='10,10,40,30'/>",
             "<scheme><color name='dialogback' value='#D0A020'/></scheme>");
    const platform::Bitmap image = shownBuilt(built.back());
    // The selection ring in the skin's colour, then the cell's colour inside.
    EXPECT_EQ(image.at(10, 10) & 0xFFFFFF, 0xD0A020u);
    // A cell of 40 by 30 at (10, 10) ends at pixel (49, 39). Both outer corners belong to the
    // ring, while (30, 25) is the middle. The mask drops the top byte, which is not part of the
    // colour.
    EXPECT_EQ(image.at(49, 39) & 0xFFFFFF, 0xD0A020u);
    EXPECT_EQ(image.at(30, 25) & 0xFFFFFF, 0x2040C0u);
}

TEST_F(SkinControls, ABaseViewHandsItsTemplatesOutlineToTheWindowItComesTo)
{
    // The background bitmap has a mask colour, from which the outline of the template comes. The
    // template's size of zero leaves its extent to the bitmap.
    wizard.addDescriptionText("<skin><resources><bitmap name='back' path='shape.png' mask='#FF00FF'/></resources>"
                              "<template name='shaped' size='0,0,0,0' background='back'/>"
                              "<template name='plain' size='0,0,40,40'/></skin>");
    FNPath folder(testsupport::sourcePath("tests/fixtures/skin-resources").c_str(), kPathFolder);
    auto* files = new FVFileSystem(&folder, true);
    // The archive has to be set before the template is made, as the bitmap's path is found through
    // it. The description keeps the archive, so the test then gives up its own reference.
    wizard.getDescription()->setArchive(files, nullptr);
    files->removeReference();

    UView* shaped = wizard.createViewFromTemplate("shaped", &skin, nullptr);
    ASSERT_NE(shaped, nullptr);
    auto* element = static_cast<UITemplateElement*>(wizard.getDescription()->findTemplate("shaped"));
    ASSERT_NE(element->getShape(), nullptr);
    EXPECT_EQ(static_cast<UBaseView*>(shaped)->getTemplateLink(), element->getShape());

    auto* window = new UWindow(URect(40, 40, 44, 44), UWindow::kNoFrame, FString("shaped"));
    window->show();
    pump();
    platform::Region region;
    // Checked before the view comes in, so the region found afterwards must have come from the
    // view.
    EXPECT_FALSE(platform::getWindowRegion(window->getHandle(), region));
    window->addView(shaped);
    EXPECT_EQ(window->getShape(), element->getShape());
    EXPECT_TRUE(platform::getWindowRegion(window->getHandle(), region));
    // The window owns the view by now, so closing it is enough. The two views made below go into
    // no window and are released by hand.
    window->close();
    pump();

    // A template without an outline gives none, and without a current wizard nothing is linked.
    UView* plain = wizard.createViewFromTemplate("plain", &skin, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(static_cast<UBaseView*>(plain)->getTemplateLink(), nullptr);
    plain->release();
    shaped = wizard.createViewFromTemplate("shaped", &skin, nullptr);
    // The view was made while the wizard was current, yet it gives no link now, so the lookup
    // happens at each call.
    UIWizard::setCurrent(nullptr);
    EXPECT_EQ(static_cast<UBaseView*>(shaped)->getTemplateLink(), nullptr);
    // Put back before the release, so that the view ends in the same surroundings it was made in.
    UIWizard::setCurrent(&wizard);
    shaped->release();
}

TEST_F(SkinControls, TheBuiltInFindDialogShowsItsComboBoxAndFindsWhatIsTypedIntoIt)
{
    // The document window, its text buffer and the text view. The buffer is released at the very
    // end of the test, after the window is closed.
    auto [document, buffer, view] = controlstest::openFindDocument();
    pump();

    auto* find = new UTextFindConroller(buffer, "Combo Find");
    // Gives the history an entry before the dialog opens, which the second half of the test
    // chooses from the list.
    static_cast<UStringListValue*>(find->getParameter("history"))->append("three");
    UWindow* panel = find->openFindDialog(document, nullptr);
    ASSERT_NE(panel, nullptr);
    pump();
    // The panel is searched by class name, so the test does not depend on where the dialog places
    // the box.
    auto* combo = cmCast<UComboBox>(findOfClass(panel, "UComboBox"));
    ASSERT_NE(combo, nullptr);
    // The box must work on the find controller's own values, or text typed into it would not be
    // searched for.
    EXPECT_EQ(combo->getValue(), find->getParameter("findText"));
    EXPECT_EQ(combo->getListValue(), find->getParameter("history"));
    auto* field = cmCast<UTextEdit>(combo->getEditControl());
    ASSERT_NE(field, nullptr);

    // X shows the field's sunken border and the arrow button beside it.
    UPoint at;
    combo->getScreenPosition(at);
    // Both positions are in screen coordinates; subtracting the origin of the panel gives the
    // place of the box inside the window.
    const platform::IPoint origin = platform::clientToScreen(panel->getHandle(), {0, 0});
    at.x -= origin.x;
    at.y -= origin.y;
    const platform::Bitmap image =
        xscreenshot::shown(panel->getHandle(), {at.x, at.y, at.x + 200, at.y + 20}, [this] { pump(); });
    // The colour in the middle of the field counts as background, and pixels that differ from it
    // count as drawn.
    const uint32_t back = image.at(100, 10) & 0xFFFFFF;
    int32_t borderInk = 0, arrowInk = 0;
    // The field takes the columns 0 to 186 and its border is looked for in the top row. The arrow
    // button is looked for in the columns 188 to 199, two rows in from the top and bottom.
    for (int32_t x = 0; x < 187; ++x)
        borderInk += (image.at(x, 0) & 0xFFFFFF) != back;
    for (int32_t y = 2; y < 18; ++y)
        for (int32_t x = 188; x < 200; ++x)
            arrowInk += (image.at(x, y) & 0xFFFFFF) != back;
    EXPECT_GT(borderInk, 150);
    EXPECT_GT(arrowInk, 10);

    // The field has the focus: typed and entered, the first match is selected.
    controlstest::typeAndEnter("two");
    pump();
    int32_t start = -1, end = -1;
    ASSERT_TRUE(view->getSelection(start, end));
    // The selection from 4 to 7 covers the three characters of "two".
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 7);
    auto* history = static_cast<UStringListValue*>(find->getParameter("history"));
    // The text searched for is put before the older entry "three".
    ASSERT_EQ(history->getCount(), 2);
    EXPECT_STREQ(history->getString(0), "two");

    // A match moved the focus on to Find Next. Back in the field, Down opens
    // the history, and the text chosen there is searched for.
    controller->setFocusView(field);
    // Filled by the first step while the list is open, and compared after the list has closed.
    std::vector<std::string> shown;
    controlstest::ModalSteps steps;
    // Makes one half of a click as a step, the press or the release, so that the list can handle
    // the one before the other is injected.
    auto clickRow = [](int32_t row, bool down) {
        return [row, down] {
            UPopupListWindow* open = UPopupListWindow::getCurrent();
            ASSERT_NE(open, nullptr);
            auto* list = cmCast<UStringList>(open->getSubViews().front());
            ASSERT_NE(list, nullptr);
            // The middle of the row: for row 1 and a row height of 16 this is 16 + 8 = 24. The
            // next call turns the point into screen coordinates in place.
            UPoint p(20, row * list->getRowHeight() + list->getRowHeight() / 2);
            list->getMatrixClient()->getScreenPosition(p);
            platform::setCursorPos({p.x, p.y});
            platform::injectButton(1, down, {p.x, p.y});
        };
    };
    // The steps read the rows, press on the second row and release there. Each looks up the open
    // list anew instead of keeping a pointer to it.
    steps.steps = {[&] {
                       UPopupListWindow* open = UPopupListWindow::getCurrent();
                       ASSERT_NE(open, nullptr);
                       auto* list = cmCast<UStringList>(open->getSubViews().front());
                       ASSERT_NE(list, nullptr);
                       for (int32_t row = 0; row < list->getRowCount(); ++row)
                           shown.emplace_back(list->getStringAt(row));
                   },
                   clickRow(1, true), clickRow(1, false)};
    // The steps have to come from a timer because the list is open only while the key below is
    // being handled. The timer must be started before that key.
    steps.timer = controller->startTimer(&steps, 0, 10);
    key(platform::VK_DOWN);
    pump();
    // The steps object is local to the test, so the timer must stop before it goes out of scope.
    UTimer::stop(steps.timer);
    // Shows that all the steps ran; without it a list that closed early could pass unnoticed.
    EXPECT_EQ(steps.next, steps.steps.size());
    EXPECT_EQ(shown, (std::vector<std::string>{"two", "three"}));
    ASSERT_TRUE(view->getSelection(start, end));
    // The five characters of "three", from 8 to 13, are selected although Enter was not pressed:
    // choosing the entry starts the search.
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 13);
    // The chosen entry moves to the front, so the history is ordered by last use.
    EXPECT_STREQ(history->getString(0), "three");

    // The panel goes first, as its controls use the values of the find controller. The controller
    // follows, then the document, and last the buffer that both worked on.
    panel->close();
    pump();
    find->release();
    document->close();
    pump();
    buffer->release();
}

} // namespace skincontrolclassestest
