// The view builder: small skins from text built against a test controller,
// checked by the views they make (classes, rectangles, values, styles), the
// order in which a "view" is decided, layouts, separators, a template that
// names itself, the template paths of the controls layer, and what X shows
// of a built dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <time.h>
#include <typeinfo>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/UKnob.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/ULinkView.h"
#include "framework/gui/controls/UMultiPane.h"
#include "framework/gui/controls/UScrollDisplay.h"
#include "framework/gui/controls/USizeHandle.h"
#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/USwitchBase.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/draw/UPen.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIResourceObjects.h"
#include "framework/gui/skin/UITemplateElement.h"
#include "framework/persistence/FVFileSystem.h"
#include "tests/support/SourcePath.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UViewClass.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/skin/AnsweringController.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace uiviewbuildertest {

// Answers values by name, sub-controllers by name, makes the view named
// "own" itself, drops views named "drop", and writes down what it is asked.
class TestController : public IController
{
public:
    // Gives up the references taken over by add(). The controllers in "subs" are not released, so
    // whoever puts one in keeps it.
    ~TestController() override
    {
        for (auto& [name, value] : values)
            value->release();
    }
    // Takes over the caller's reference and hands the same pointer back, so a test can create,
    // register and remember a value in one line.
    UValue* add(const std::string& name, UValue* value)
    {
        values[name] = value;
        return value;
    }
    // The request is written down before the lookup, so names without a value appear in the trace
    // as well. The caller gets a borrowed pointer.
    UValue* getParameter(const char* name) override
    {
        trace.push_back(std::string("value ") + name);
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second;
    }
    IController* getController(const char* name) override
    {
        auto found = subs.find(name);
        return found == subs.end() ? nullptr : found->second;
    }
    // Null means "not mine" and sends the builder on to templates, registered classes and the
    // plain view. The name and rectangle are read from the element the same way the controls layer
    // does it.
    UView* createView(UIViewElement* element, UIDescription*) override
    {
        FString name;
        URect rect;
        IViewTemplateBuilder::readElement(element, name, rect);
        trace.push_back(std::string("create ") + name.text());
        return name.equals("own") ? new UView(rect, FString("own")) : nullptr;
    }
    // Goes by the view's name, which a plain view gets from its "title", not by the element's
    // "name". Returning null keeps the view out of its parent.
    UView* verifyView(UView* view, UIViewElement*) override
    {
        trace.push_back(std::string("verify ") + view->getClassName());
        return view->getName().equals("drop") ? nullptr : view;
    }
    // Called once a template's views are complete, with the template's own view as the root.
    void viewsCreated(UView* root, UIViewElement*) override
    {
        trace.push_back(std::string("done ") + root->getClassName());
    }
    std::map<std::string, UValue*> values;
    std::map<std::string, IController*> subs;
    std::vector<std::string> trace;
};

// Ignores the element and the controller. The fixed name and rectangle let a test recognise a view
// that came from here.
UView* makeRegistered(UIElement*, IController*)
{
    return new UView(URect(0, 0, 7, 7), FString("registered"));
}

// The constant exists only to run the registration during static initialisation, before the first
// test starts.
const bool registered = UViewClass::registerClass("BuilderRegistered", &makeRegistered);

// Builds small skins with one controller per test. Views handed to keep() are released in
// TearDown(), while the controller, being a member, is destroyed later, so the values outlive the
// views bound to them.
class ViewBuilder : public testskin::WizardFixture
{
protected:
    void TearDown() override
    {
        // The views go before the base fixture is torn down, since they were built with its
        // wizard.
        for (UView* v : built)
            v->release();
        WizardFixture::TearDown();
    }
    // The template "t" of a skin holding only it, built for the test controller.
    UView* build(const std::string& content, const std::string& attributes = "")
    {
        // The text is added to the description the wizard already has, so templates and resources
        // added earlier in the test can be named from the content. A test that builds a second "t"
        // resets the description first.
        wizard.addDescriptionText(("<skin><template name='t' " + attributes + ">" + content + "</template></skin>").c_str());
        return keep(wizard.createViewFromTemplate("t", &controller, nullptr));
    }
    // Takes over one reference to the view. Null is passed through unrecorded, so a failed build
    // can be wrapped directly and checked afterwards.
    UView* keep(UView* v)
    {
        if (v)
            built.push_back(v);
        return v;
    }
    // A null view or an index past the end gives null instead of a bad access, so a failed build
    // shows up as a failed expectation and calls can be chained.
    static UView* child(UView* v, size_t i) { return v && i < v->getSubViews().size() ? v->getSubViews()[i] : nullptr; }
    // Expected default sizes come from the current scheme, so the rectangles in the tests hold
    // whatever metrics it has.
    static int32_t metric(int32_t index) { return UScheme::getDefault()->getMetric(index); }

    TestController controller;
    std::vector<UView*> built;
};

TEST_F(ViewBuilder, EachKindBuildsItsControlBoundToItsValue)
{
    // One value serves all the rows, so a row only has to say whether its control is bound to it.
    UValue* v = controller.add("v", new UIntValue(0, 10));
    struct Row
    {
        const char* element;
        // Compared with the compiler's type name, which for a class outside a namespace is the
        // length followed by the name: "UKnob" is expected as "5UKnob".
        const char* className;
        // The skin gives left, top, width and height, while URect holds the right and bottom
        // edges: size='2,2,80,20' becomes 2,2,82,22. An empty rectangle here means that the size
        // is not checked.
        URect rect;
        // Also says that the view may be cast to UControl. Rows with false include views that
        // carry a name but are not checked for a value.
        bool bound;
    } rows[] = {
        {"<button name='v' title='OK'/>", "UTextButton", URect(0, 0, metric(2), metric(1)), true},
        {"<helpbutton size='2,2,80,20'/>", "UHelpButton", URect(2, 2, 82, 22), false},
        // Check boxes and radio buttons fit themselves to their text (no rectangle checked).
        {"<checkbox name='v' title='c' size='0,0,90,0'/>", "UCheckBox", URect(), true},
        {"<checkbox name='v' style='cross' size='0,0,90,16'/>", "UCrossCheckBox", URect(), true},
        {"<radiobutton name='v' size='0,0,50,20'/>", "URadioButton", URect(), true},
        {"<bitmapradiobutton name='v' size='0,0,50,20'/>", "URadioButton", URect(), true},
        {"<scrollbar name='v' style='vertical' size='0,0,0,100'/>", "UScrollBar", URect(0, 0, metric(6), 100), true},
        {"<slider name='v' size='0,0,100,20'/>", "USlider", URect(0, 0, 100, 20), true},
        {"<slider name='v' handle='missing' size='0,0,100,20'/>", "UBitmapSlider", URect(0, 0, 100, 20), true},
        {"<knob name='v' size='0,0,30,30'/>", "UKnob", URect(0, 0, 30, 30), true},
        {"<text name='v'/>", "UTextDisplay", URect(0, 0, metric(4), metric(3)), true},
        {"<edit name='v' size='1,1,50,0'/>", "UTextEdit", URect(1, 1, 51, 1 + metric(3)), true},
        {"<valuebox name='v' size='0,0,50,20'/>", "UValueBox", URect(0, 0, 50, 20), true},
        {"<rationalbox name='v'/>", "URationalValueBox", URect(0, 0, metric(2), metric(1)), true},
        {"<optmenu name='v' size='0,0,50,20'/>", "UOptionMenu", URect(0, 0, 50, 20), true},
        {"<opttoggle name='v' size='0,0,50,20'/>", "UOptionToggle", URect(0, 0, 50, 20), true},
        // A bitmap font the skin does not have: a plain text display.
        {"<bitmaptext name='v' bitmapfont='none' size='0,0,50,20'/>", "UTextDisplay", URect(0, 0, 50, 20), true},
        {"<updownbox name='v'/>", "UUpDownBox", URect(0, 0, metric(1), metric(1)), true},
        {"<hoverpad name='v' size='0,0,20,20'/>", "UHoverPad", URect(0, 0, 20, 20), false},
        {"<align size='0,0,40,40'/>", "UAlignView", URect(0, 0, 40, 40), false},
        {"<alternative name='v' size='0,0,40,40'/>", "UAlternateView", URect(0, 0, 40, 40), false},
        {"<progressbar name='v' title='p' size='0,0,80,12'/>", "UProgressBar", URect(0, 0, 80, 12), false},
        {"<pathselector name='v' size='0,0,200,24'/>", "UPathSelectorView", URect(0, 0, 200, 24), false},
        {"<sizehandle size='80,80,16,16'/>", "USizeHandle", URect(80, 80, 96, 96), false},
        {"<label title='Hi' size='2,2,40,16'/>", "ULabel", URect(2, 2, 42, 18), false},
        // Without a rectangle the label is fitted to its text, as every view is to its content.
        {"<label title='Hi'/>", "ULabel", URect(), false},
        {"<textview title='t' size='0,0,50,40'/>", "UTextView", URect(0, 0, 50, 40), false},
        {"<decor style='solidrect' size='0,0,30,30'/>", "UFrame", URect(0, 0, 30, 30), false},
        // A link with a text fits it.
        {"<a href='http://example.org/' title='Site' size='0,0,50,16'/>", "ULinkView", URect(), false},
        {"<a href='http://example.org/' size='0,0,50,16'/>", "ULinkView", URect(0, 0, 50, 16), false},
        {"<rowcol size='0,0,50,50'/>", "URowColumn", URect(0, 0, 50, 50), false},
        {"<rack name='v' size='0,0,50,50'/>", "URackView", URect(0, 0, 50, 50), false},
        {"<multipane name='v' size='0,0,80,60'/>", "UMultiPane", URect(0, 0, 80, 60), false},
        {"<multipane name='v' style='tabsTop hideFrame' size='0,0,80,60'/>", "UTabView", URect(0, 0, 80, 60), false},
        {"<expandable name='v' title='More' size='0,0,80,20'/>", "UExpandView", URect(0, 0, 80, 20), false},
        {"<scrolldisplay size='0,0,80,20'/>", "UScrollDisplay", URect(0, 0, 80, 20), false},
        {"<texteditor size='0,0,80,60' bgcolor='#102030'/>", "UTextEditorView", URect(0, 0, 80, 60), false},
        // A titled push switch of the button height is the scheme's button, one pixel taller a text switch.
        {"<switch name='v' title='Go' style='push' size='0,0,60,0'/>", "UTextButton", URect(0, 0, 60, metric(1)), true},
        {"<switch name='v' title='Go' style='push' size='0,0,60,30'/>", "UTextSwitch", URect(0, 0, 60, 30), true},
        {"<switch name='v' size='0,0,20,20'/>", "UTransparentButton", URect(0, 0, 20, 20), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.element);
        // Drops the skin of the previous row, so that "t" means this row's template alone.
        wizard.setDescription(nullptr);
        UView* root = build(row.element);
        UView* made = child(root, 0);
        // Ends the whole test and not just the row, because everything below dereferences the
        // view. A null root ends here too, since child() passes it on as null.
        ASSERT_NE(made, nullptr);
        // The dynamic type: not every control class names itself.
        EXPECT_EQ(typeid(*made).name(), std::to_string(std::strlen(row.className)) + row.className);
        if (!row.rect.isEmpty())
            EXPECT_EQ(made->getSize(), row.rect);
        // The cast is unchecked and valid only because the flag is set for control classes alone.
        // The pointer comparison proves the very same value object, not an equal one.
        if (row.bound)
            EXPECT_EQ(static_cast<UControl*>(made)->getValue(), v);
    }
}

// The attributes of the container and display kinds reach the views they build.
TEST_F(ViewBuilder, ContainerAndDisplayKindsTakeTheirAttributes)
{
    controller.add("level", new UStringValue("Level 3"));
    controller.add("site", new UStringValue("http://site.example/"));
    // The typed pointer is kept to compare with what the pane is bound to; the controller owns the
    // value.
    UIntValue* pane = static_cast<UIntValue*>(controller.add("pane", new UIntValue(0, 3)));
    // The checks below find the views by their position in this text, so a new element belongs at
    // the end or shifts every later index.
    UView* root = build("<label name='level' title='Title' just='right' size='0,0,60,16'/>"
                        "<rowcol title='rows' style='vertical' spacing='4,2,6,3' rowheight='18' colwidth='30' "
                        "size='0,0,50,50'/>"
                        "<rowcol spacing='1+1,2,3,4' size='0,0,50,50'/>"
                        "<multipane name='pane' title='tabs' style='tabsTop' tabwidth='40' size='0,0,80,60'/>"
                        "<scrolldisplay step='#10' distance='3' size='0,0,80,20'/>"
                        "<decor bgcolor='#102030' size='0,0,9,9'/>"
                        "<a href='http://example.org/' title='%url' size='0,0,90,16'/>"
                        "<a name='site' href='http://example.org/' size='0,0,90,16'/>"
                        "<sizehandle size='0,0,16,16'/>");
    ASSERT_NE(root, nullptr);
    // Guards the indexes: an element that built nothing would move all views after it down by one,
    // and the casts below would hit the wrong class.
    ASSERT_EQ(root->getSubViews().size(), 9u);
    // A bound label shows its value, not its title.
    auto* label = static_cast<ULabel*>(child(root, 0));
    EXPECT_STREQ(label->getName().text(), "Level 3");
    EXPECT_EQ(label->getAlignment(), 2);
    auto* rows = static_cast<URowColumn*>(child(root, 1));
    EXPECT_STREQ(rows->getName().text(), "rows");
    const URowColumnLayout& layout = rows->getLayout();
    // The four numbers of "spacing" are the margins x and y followed by the gaps x and y. The cell
    // size of this vertical layout is the row height of 18; the column width of 30 is not used for
    // it.
    EXPECT_EQ(std::vector<int32_t>({layout.marginX, layout.marginY, layout.spacingX, layout.spacingY, layout.cellSize}),
              std::vector<int32_t>({4, 2, 6, 3, 18}));
    EXPECT_TRUE(layout.getFlags() & URowColumnLayout::kVertical);
    // A spacing expression was evaluated when the skin was read.
    const URowColumnLayout& evaluated = static_cast<URowColumn*>(child(root, 2))->getLayout();
    // "1+1,2,3,4" arrives as 2, 2, 3, 4.
    EXPECT_EQ(std::vector<int32_t>({evaluated.marginX, evaluated.marginY, evaluated.spacingX, evaluated.spacingY}),
              std::vector<int32_t>({2, 2, 3, 4}));
    auto* tabs = dynamic_cast<UMultiPane*>(child(root, 3));
    ASSERT_NE(tabs, nullptr);
    EXPECT_STREQ(tabs->getName().text(), "tabs");
    // A multi-pane view is asked through its own getter, as it is not treated as a control with a
    // value here.
    EXPECT_EQ(tabs->getBoundValue(), pane);
    auto* display = static_cast<UScrollDisplay*>(child(root, 4));
    // "#10" is read as hexadecimal 16, the plain "3" as decimal, and the speed, which the element
    // does not give, stays 0.
    EXPECT_EQ(display->getStep(), 16);
    EXPECT_EQ(display->getDistance(), 3);
    EXPECT_EQ(display->getSpeed(), 0);
    EXPECT_TRUE(static_cast<UFrame*>(child(root, 5))->getBrush().getColor() == UColor("#102030", 0));
    // "%url" shows the link's own target; a named value replaces the target.
    auto* shown = static_cast<ULinkView*>(child(root, 6));
    EXPECT_STREQ(shown->getLink().text(), "http://example.org/");
    // Checked before its name is read, because a link may have no label; this one has a title and
    // so needs one.
    ASSERT_NE(shown->getLabel(), nullptr);
    EXPECT_STREQ(shown->getLabel()->getName().text(), "http://example.org/");
    EXPECT_STREQ(static_cast<ULinkView*>(child(root, 7))->getLink().text(), "http://site.example/");
    auto* handle = dynamic_cast<USizeHandle*>(child(root, 8));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->getHorizontalZone(), 1);
    EXPECT_EQ(handle->getVerticalZone(), 1);
}

// A "refresh-color" decor looks its colour up on every build; another keeps
// the colour it read with the skin.
TEST_F(ViewBuilder, ARefreshColorDecorPicksUpAChangedSchemeColourOnEachBuild)
{
    // Must be set before the skin is read: the second decor resolves "accent" at that moment and
    // holds on to red.
    UScheme::getDefault()->setNamedColor("accent", UColor("#FF0000", 0));
    UView* root = build("<decor mode='refresh-color' bgcolor='accent' size='0,0,9,9'/>"
                        "<decor bgcolor='accent' size='0,0,9,9'/><decor size='0,0,9,9'/>");
    ASSERT_NE(root, nullptr);
    // The third decor names no colour, so it shows which brush a frame has by itself.
    const UColor defaultBrush = static_cast<UFrame*>(child(root, 2))->getBrush().getColor();
    UScheme::getDefault()->setNamedColor("accent", UColor("#0000FF", 0));
    // Built from the same description without reading the skin text again; reading it again would
    // resolve both names afresh and hide the difference.
    UView* again = keep(wizard.createViewFromTemplate("t", &controller, nullptr));
    ASSERT_NE(again, nullptr);
    // Valid for decor views only, since the cast to UFrame is not checked.
    auto colour = [](UView* v) { return static_cast<UFrame*>(v)->getBrush().getColor(); };
    // The view from the first build stays red: the new colour reaches later builds, not views that
    // already exist.
    EXPECT_TRUE(colour(child(root, 0)) == UColor("#FF0000", 0));
    EXPECT_TRUE(colour(child(again, 0)) == UColor("#0000FF", 0));
    EXPECT_TRUE(colour(child(again, 1)) == UColor("#FF0000", 0));
    // Without "bgcolor" the frame keeps its own brush.
    EXPECT_TRUE(colour(child(again, 2)) == defaultBrush);
    // Keeps the previous check meaningful: with a red default brush, a decor that wrongly took the
    // accent colour would pass as well.
    EXPECT_FALSE(defaultBrush == UColor("#FF0000", 0));
}

TEST_F(ViewBuilder, ImagesTakeTheirKindFromTheStyleAndExtensiblesNeedAValueAndABase)
{
    // The value the first and third extensibles refer to. The second one has no name, and the
    // third fails for its base alone.
    controller.add("open", new UIntValue(0, 1));
    wizard.addDescriptionText("<skin><resources><bitmap name='pic' path='shape.png'/></resources>"
                              "<template name='base' size='0,0,30,20'/><template name='more' size='0,0,30,20'/>"
                              "<template name='t'>"
                              "<image bitmap='pic' title='picture' style='hrepeat vrepeat' size='0,0,20,20'/>"
                              "<image bitmap='pic' style='scale keepaspect' size='0,0,20,20'/>"
                              "<image bitmap='pic' size='0,0,4,4'/>"
                              "<image bitmap='none' style='custom' size='0,0,4,4'/>"
                              "<extensible name='open' style='bottom' base='base' extension='more' size='0,0,30,20'/>"
                              "<extensible style='bottom' base='base' extension='more' size='0,0,30,20'/>"
                              "<extensible name='open' style='bottom' base='nobase' extension='more' size='0,0,30,20'/>"
                              "</template></skin>");
    // The bitmap's path in the skin is relative, and this folder is what it is looked up in.
    FNPath folder(testsupport::sourcePath("tests/fixtures/skin-resources").c_str(), kPathFolder);
    auto* files = new FVFileSystem(&folder, true);
    // The archive has to be in place before the build below, when the image views ask for their
    // bitmaps. Reading the skin text did not need it.
    wizard.getDescription()->setArchive(files, nullptr);
    // Gives up the creator's reference; the description holds the file system from here on.
    files->removeReference();
    UView* root = keep(wizard.createViewFromTemplate("t", &controller, nullptr));
    ASSERT_NE(root, nullptr);
    // The custom image without its bitmap and the extensibles without value or base build nothing.
    ASSERT_EQ(root->getSubViews().size(), 4u);
    // The style decides the class: "hrepeat vrepeat" gives a repeated image, "scale" a scaled one,
    // and no style the plain image.
    EXPECT_STREQ(child(root, 0)->getClassName(), "URepeatedImage");
    EXPECT_STREQ(child(root, 0)->getName().text(), "picture");
    auto* scaled = dynamic_cast<UScaledImage*>(child(root, 1));
    ASSERT_NE(scaled, nullptr);
    // The kind bits are the factory's; the image keeps the aspect bit above them.
    EXPECT_EQ(scaled->getMode(), UScaledImage::kFitted);
    EXPECT_STREQ(child(root, 2)->getClassName(), "UImage");
    // Found at index 3 because the custom image before it was left out without leaving a gap.
    EXPECT_STREQ(child(root, 3)->getClassName(), "UExtensibleView");
}

// Global because the hook is a plain function with no object to record into. A test has to clear
// it before use.
std::vector<std::string> commands;

// Joins the two parts with "/" so that one string shows how the property was split. Returning a
// new object gives the switch a command to hold.
CmObject* recordCommand(const char* category, const char* name)
{
    commands.push_back(std::string(category) + "/" + name);
    return new CmObject;
}

TEST_F(ViewBuilder, SwitchActionsNameTheirCommandByTheActionProperty)
{
    // The hooks are shared by every switch in the process, so the previous set has to be put back.
    const USwitchBase::Hooks saved = USwitchBase::hooks;
    USwitchBase::hooks.newAction = &recordCommand;
    commands.clear();
    // Only the first switch gets a command: "Edit|Copy" splits at the bar into category and name.
    // The second has an empty category, and the third lacks the "action" keyword in its style, so
    // its property is not looked at.
    UView* root = build("<switch style='push action' size='0,0,20,20'><property name='action' value='Edit|Copy'/></switch>"
                        "<switch style='push action' size='0,0,20,20'><property name='action' value='|Copy'/></switch>"
                        "<switch style='push' size='0,0,20,20'><property name='action' value='Edit|Cut'/></switch>");
    // Restored before the first ASSERT, which would leave the function early and let later tests
    // run with the recording hook.
    USwitchBase::hooks = saved;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(commands, std::vector<std::string>{"Edit/Copy"});
    EXPECT_NE(static_cast<USwitchBase*>(child(root, 0))->getCommand(), nullptr);
}

TEST_F(ViewBuilder, ElementsThatNameMissingResourcesBuildNothing)
{
    controller.add("v", new UIntValue(0, 10));
    // Three elements fail for different reasons: a missing bitmap, missing scale bitmaps and an
    // unknown class. The text at the end shows that the build goes on after each of them.
    UView* root = build("<bitmapdisplay name='v' bitmap='none' size='0,0,9,9'/>"
                        "<bitmapscale name='v' bitmap='a' background='b' size='0,0,9,9'/>"
                        "<control class='NoSuchClass' size='0,0,9,9'/><text name='v' size='0,0,9,9'/>");
    ASSERT_NE(root, nullptr);
    // A skipped element leaves no placeholder, so the text ends up at index 0.
    ASSERT_EQ(root->getSubViews().size(), 1u);
    EXPECT_STREQ(child(root, 0)->getClassName(), "UTextDisplay");
}

TEST_F(ViewBuilder, KeywordsGiveTheControlsTheirStyles)
{
    controller.add("v", new UIntValue(0, 10));
    UView* root = build("<text name='v' style='border' just='right' size='0,0,50,20'/>"
                        "<slider name='v' style='vertical jump' size='0,0,20,100'/>"
                        "<knob name='v' style='showvalue' size='0,0,30,30'/>"
                        "<text name='v' tip='Level' focus='no' attach='left|bottom' size='0,0,50,20' bgcolor='#102030'/>");
    ASSERT_NE(root, nullptr);
    auto* text = static_cast<UTextDisplay*>(child(root, 0));
    // Only the border bit is tested, so other style bits of the text display may change freely.
    // The slider and knob styles below are compared whole.
    EXPECT_EQ(text->getStyle() & 0x1, 0x1);
    EXPECT_EQ(text->getTextAlignment(), 0x2);
    // "vertical" gives 0x1 and "jump" 0x80, so an extra or a lost bit fails here.
    EXPECT_EQ(static_cast<USlider*>(child(root, 1))->getStyle(), 0x1 | 0x80);
    EXPECT_STREQ(child(root, 2)->getClassName(), "UKnob");
    EXPECT_EQ(static_cast<UKnob*>(child(root, 2))->getStyle(), 0x2000);
    UView* last = child(root, 3);
    FString tip;
    last->getTooltip(tip, UPoint(0, 0));
    EXPECT_STREQ(tip.text(), "Level");
    EXPECT_FALSE(last->isFocusable());
    // The two keywords are combined into one mask; the cast only makes both sides unsigned.
    EXPECT_EQ(last->getAttachment(), uint32_t(UView::kAttachLeft | UView::kAttachBottom));
}

TEST_F(ViewBuilder, ValueReferencesAreSharedPerControllerAndGlobalOnesByAll)
{
    // No value was added to the controller, so these come from the references themselves. The last
    // number of "ctrl:int:0:10:5" is the value it starts with.
    UView* root = build("<slider name='ctrl:int:0:10:5' size='0,0,50,10'/><slider name='ctrl:int:0:10:5' size='0,0,50,10'/>"
                        "<checkbox name='glob:bool:true:viewbuilder' size='0,0,10,10'/>");
    ASSERT_NE(root, nullptr);
    UValue* first = static_cast<UControl*>(child(root, 0))->getValue();
    ASSERT_NE(first, nullptr);
    // Equal references under one controller give one object, so moving one slider moves the other.
    EXPECT_EQ(first, static_cast<UControl*>(child(root, 1))->getValue());
    EXPECT_EQ(first->getValue(), 5);
    TestController other;
    // Not passed to keep(): "other" dies at the end of this function, before TearDown() would
    // release the view. It is released by hand below, while its controller still exists.
    UView* again = wizard.createViewFromTemplate("t", &other, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(static_cast<UControl*>(child(again, 0))->getValue(), first);
    // The global value is the same object even though the two views were built for different
    // controllers.
    EXPECT_EQ(static_cast<UControl*>(child(again, 2))->getValue(), static_cast<UControl*>(child(root, 2))->getValue());
    again->release();
    // "true" in the reference is the starting state, read back as 1. The value is still there
    // after the second view has gone.
    EXPECT_EQ(static_cast<UControl*>(child(root, 2))->getValue()->getValue(), 1);
}

TEST_F(ViewBuilder, AViewIsTheControllersThenATemplateThenARegisteredClassThenPlain)
{
    // One template carries the name of the registered class, so the two sources compete for the
    // same view. The template "t" is added to this same description by build().
    wizard.addDescriptionText("<skin><template name='inner' size='0,0,120,40'><text name='x' size='0,0,10,10'/></template>"
                              "<template name='BuilderRegistered' size='0,0,60,60'/></skin>");
    UView* root = build("<view name='own' size='1,1,5,5'/><view name='inner' size='5,5,0,30'/>"
                        "<view name='BuilderRegistered' size='0,0,0,0'/><view name='Nothing' title='plain' size='0,50,10,10'/>",
                        "size='0,0,300,200'");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getSubViews().size(), 4u);
    EXPECT_TRUE(child(root, 0)->getName().equals("own"));
    // The template's width, the element's height.
    EXPECT_STREQ(child(root, 1)->getClassName(), "UBaseView");
    // A zero extent is filled from the template: the element's 5,5,0,30 takes the width 120 from
    // "inner" and keeps its own height 30, giving 5,5,125,35.
    EXPECT_EQ(child(root, 1)->getSize(), URect(5, 5, 125, 35));
    EXPECT_EQ(child(root, 1)->getSubViews().size(), 1u);
    // A template of a registered class's name wins.
    EXPECT_STREQ(child(root, 2)->getClassName(), "UBaseView");
    // Nothing answers to the name, so a plain view is made from the element's title and rectangle.
    EXPECT_STREQ(child(root, 3)->getClassName(), "UView");
    EXPECT_TRUE(child(root, 3)->getName().equals("plain"));
    EXPECT_EQ(child(root, 3)->getSize(), URect(0, 50, 10, 60));
    // The controller is asked first for each view, sees each view built, and hears of each template.
    const std::vector<std::string> expected = {"create own", "verify UView", "create inner", "value x",
                                               "verify UTextDisplay", "done UBaseView", "verify UBaseView",
                                               "create BuilderRegistered", "done UBaseView", "verify UBaseView",
                                               "create Nothing", "verify UView", "done UBaseView"};
    // For "inner" the order is: the controller is asked, the template's text is built and
    // verified, the template reports done, and only then is the finished view verified as a child
    // of "t". The outer template itself gets a "done" but no "create" or "verify".
    EXPECT_EQ(controller.trace, expected);

    // Without the skin no template has the name any more, so the registered class gets its turn.
    wizard.setDescription(nullptr);
    root = build("<view name='BuilderRegistered' attach='all'/>");
    EXPECT_TRUE(child(root, 0)->getName().equals("registered"));
    // The factory ignores its element, so the attachment must have been applied by the builder
    // after the view was made.
    EXPECT_EQ(child(root, 0)->getAttachment(), uint32_t(UView::kAttachMask));
}

TEST_F(ViewBuilder, AViewTheControllerDropsIsNotAddedNorBuiltInto)
{
    // The first view is dropped for its title, the second is the same but for being kept. Both
    // hold a text with the same value name, so the trace shows whose content was built.
    UView* root = build("<view title='drop' size='0,0,50,50'><text name='inside' size='0,0,10,10'/></view>"
                        "<view name='kept' size='0,0,50,50'><text name='inside' size='0,0,10,10'/></view>");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getSubViews().size(), 1u);
    EXPECT_EQ(child(root, 0)->getSubViews().size(), 1u);
    // One request and not two: the dropped view's content was never built, rather than built and
    // thrown away.
    EXPECT_EQ(std::count(controller.trace.begin(), controller.trace.end(), "value inside"), 1);
}

TEST_F(ViewBuilder, RowsLayOutHorizontallyFramesAndColumnsVertically)
{
    UView* root = build("<row margin='2' spacing='4'><button size='0,0,40,20'/><button size='0,0,40,20'/></row>"
                        "<col margin='0' spacing='3' width='100'><button size='0,0,40,20'/><button size='0,0,40,20'/></col>");
    ASSERT_NE(root, nullptr);
    // The checked cast gives null for another class, so a wrong kind of view stops at the asserts
    // below.
    auto* row = cmCast<URowColumn>(child(root, 0));
    auto* col = cmCast<URowColumn>(child(root, 1));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(col, nullptr);
    // The margin of 2 offsets the first button to 2,2. It ends at 42, and the spacing of 4 starts
    // the second at 46.
    EXPECT_EQ(child(row, 0)->getSize(), URect(2, 2, 42, 22));
    EXPECT_EQ(child(row, 1)->getSize(), URect(46, 2, 86, 22));
    // No margin here: the first button's height of 20 plus the spacing of 3 gives 23.
    EXPECT_EQ(child(col, 1)->getSize().top, 23);
    EXPECT_EQ(child(col, 1)->getSize().left, 0);
    // A lower bound only, so the column may be wider than the "width" it was given.
    EXPECT_GE(col->getWidth(), 100);
    // The low two bits hold the direction; the mask leaves the other layout flags out of the
    // comparison.
    EXPECT_EQ(row->getLayout().getFlags() & 0x3u, uint32_t(URowColumnLayout::kHorizontal));
    EXPECT_EQ(col->getLayout().getFlags() & 0x3u, uint32_t(URowColumnLayout::kVertical));
}

TEST_F(ViewBuilder, SeparatedChildrenGetASeparatorBetweenEachTwo)
{
    // Three children need two separators and a single child none, so the 12 of the second group
    // reaches no view.
    UView* root = build("<separated style='vertical'><view size='0,0,50,20'/><view size='0,20,50,40'/><view size='0,40,50,60'/></separated>"
                        "<separated min-topleft='12'><view size='60,0,90,20'/></separated>",
                        "size='0,0,100,100'");
    ASSERT_NE(root, nullptr);
    int32_t separators = 0;
    for (UView* v : root->getSubViews())
        if (auto* s = cmCast<USeparatorView>(v)) {
            ++separators;
            // 35 is the default for both limits, which the first group does not set.
            EXPECT_EQ(s->getMinTopLeft(), 35);
            EXPECT_EQ(s->getMinBottomRight(), 35);
        }
    EXPECT_EQ(separators, 2);
    // Three views and two separators from the first group and one view from the second: all sit
    // directly in the template's view, without a container for the groups.
    EXPECT_EQ(root->getSubViews().size(), 6u);
}

TEST_F(ViewBuilder, RadioGroupsPlaceTheirOwnButtonsOnce)
{
    controller.add("v", new UIntValue(0, 2));
    // The first button asks for position 5,9 to show that the group, not the element, decides
    // where its buttons go.
    UView* root = build("<radiogroup name='v' align='vert' spacing='4' size='0,0,60,80'>"
                        "<radiobutton name='v' size='5,9,50,20'/><radiobutton name='v' size='0,0,50,20'/>"
                        "<radiobutton name='v' size='0,0,50,20'/></radiogroup>");
    UView* group = child(root, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getClassName(), "URadioGroup");
    // Exactly three: the buttons are not added a second time by the builder after the group has
    // taken them in.
    ASSERT_EQ(group->getSubViews().size(), 3u);
    // Each button fits its width to its text.
    for (int32_t i = 0; i < 3; ++i) {
        const URect& r = child(group, size_t(i))->getSize();
        EXPECT_EQ(r.left, 0) << i;
        // The button height of 20 plus the spacing of 4 puts the tops at 0, 24 and 48.
        EXPECT_EQ(r.top, 24 * i) << i;
        EXPECT_EQ(r.getHeight(), 20) << i;
    }
}

TEST_F(ViewBuilder, ATemplateBuiltInsideItselfStopsAtTheNestingBound)
{
    // Two ways to recurse: "self" names itself directly, while "a" and "b" name each other. Both
    // have to stop at the same bound, so the bound counts levels and not repeated names.
    wizard.addDescriptionText("<skin><template name='self' size='0,0,10,10'><view name='self' size='0,0,10,10'/></template>"
                              "<template name='a'><view name='b'/></template><template name='b'><view name='a'/></template></skin>");
    for (const char* name : {"self", "a"}) {
        SCOPED_TRACE(name);
        UView* root = keep(wizard.createViewFromTemplate(name, &controller, nullptr));
        ASSERT_NE(root, nullptr);
        // The root counts as level 1, and each step down the first child adds one.
        int32_t depth = 1;
        UView* v = root;
        while (!v->getSubViews().empty()) {
            v = v->getSubViews()[0];
            ++depth;
        }
        // Each template level holds one base view; the last "view" finds no room and is a plain view.
        EXPECT_EQ(depth, UIWizard::kMaxTemplateNesting + 1);
        EXPECT_STREQ(v->getClassName(), "UView");
        // The count is back at zero after the build, so an aborted recursion does not use up
        // levels of the next one.
        EXPECT_EQ(wizard.getTemplateNesting(), 0);
    }
}

TEST_F(ViewBuilder, ABackgroundBitmapSizesTheTemplateHoldsItsViewsAndOutlinesIt)
{
    // "skinned" gives no width or height and a background with a mask, while "missing" gives a
    // size and a background the skin does not define.
    wizard.addDescriptionText("<skin><resources><bitmap name='back' path='shape.png' mask='#FF00FF'/></resources>"
                              "<template name='skinned' size='3,3,0,0' background='back'><text size='1,1,2,2'/></template>"
                              "<template name='missing' size='0,0,20,20' background='none'/></skin>");
    FNPath folder(testsupport::sourcePath("tests/fixtures/skin-resources").c_str(), kPathFolder);
    auto* files = new FVFileSystem(&folder, true);
    wizard.getDescription()->setArchive(files, nullptr);
    files->removeReference();

    UView* root = keep(wizard.createViewFromTemplate("skinned", &controller, nullptr));
    ASSERT_NE(root, nullptr);
    // The zero width and height are taken from the bitmap, 4 by 4 pixels: 3,3 becomes 3,3,7,7.
    EXPECT_EQ(root->getSize(), URect(3, 3, 7, 7));
    UView* image = child(root, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isTypeOf("UImage"));
    // The template's text is a child of the background image and not of the root.
    EXPECT_EQ(image->getSubViews().size(), 1u);
    auto* element = static_cast<UITemplateElement*>(wizard.getDescription()->findTemplate("skinned"));
    // The bitmap has a mask colour, and the outline made from it is kept at the template element,
    // where it can be read after the build.
    EXPECT_NE(element->getShape(), nullptr);

    root = keep(wizard.createViewFromTemplate("missing", &controller, nullptr));
    // Without its bitmap the template still builds, with its own size and no image view.
    EXPECT_EQ(root->getSize(), URect(0, 0, 20, 20));
    EXPECT_TRUE(root->getSubViews().empty());
}

// Counts the view itself and everything below it. The comparison is by the exact name the class
// reports, so a derived class that reports its own name is not counted.
int32_t countOfClass(UView* view, const char* className)
{
    int32_t n = std::strcmp(view->getClassName(), className) == 0 ? 1 : 0;
    for (UView* v : view->getSubViews())
        n += countOfClass(v, className);
    return n;
}

TEST_F(ViewBuilder, ATemplateNamingItselfSeveralTimesStopsAtTheTemplateBudget)
{
    // Unbounded, four views of itself per level would make 4^16 templates.
    wizard.addDescriptionText("<skin><template name='wide' size='0,0,10,10'><view name='wide'/><view name='wide'/>"
                              "<view name='wide'/><view name='wide'/></template></skin>");
    UView* root = keep(wizard.createViewFromTemplate("wide", &controller, nullptr));
    ASSERT_NE(root, nullptr);
    // The outermost template is not charged to the budget, hence the one more.
    EXPECT_EQ(countOfClass(root, "UBaseView"), UIWizard::kMaxNestedTemplates + 1);
    EXPECT_EQ(wizard.getTemplateNesting(), 0);
    // The next build has the whole budget again.
    UView* again = keep(wizard.createViewFromTemplate("wide", &controller, nullptr));
    EXPECT_EQ(countOfClass(again, "UBaseView"), UIWizard::kMaxNestedTemplates + 1);
}

TEST_F(ViewBuilder, ThousandsOfControlsOfOneValueAreBuiltAndGoQuickly)
{
    // Templates that name each other fill the template budget with controls,
    // thousands of them on the same few values.
    std::ifstream in(testsupport::sourcePath("fuzz/corpus/SkinTemplates/many-views-of-one-value.xml"));
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also gives an empty string, so a wrong path fails here and not
    // as a missing template.
    ASSERT_FALSE(skin.empty());
    wizard.addDescriptionText(skin.c_str());
    // Counts the processor time of this thread alone; time spent waiting or in other processes
    // does not enter the measurement.
    const auto threadSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    // Built and released once on a few shared values, once with a value of
    // its own for every control: the same work but for how many dependents
    // each value has, so a cost that grows with them shows as a ratio that a
    // busy machine, which slows both, leaves alone.
    const auto build = [&](bool shared, int32_t& views) {
        // Made before the clock is read, so its construction is not measured. It outlives the
        // views, which are released inside the loop.
        testskin::AnsweringController answering(shared);
        const double start = threadSeconds();
        for (const char* name : {"main", "self"}) {
            // Not passed to keep(), because releasing the view is part of what is measured.
            UView* view = wizard.createViewFromTemplate(name, &answering, nullptr);
            // A negative time stands for a template that did not build; the asserts on both
            // results catch it.
            if (!view)
                return -1.0;
            // Adds up over both templates, so the caller has to start the count at zero.
            views += countOfClass(view, "UTextDisplay");
            view->release();
        }
        return threadSeconds() - start;
    };
    int32_t views = 0, separateViews = 0;
    const double separate = build(false, separateViews);
    const double shared = build(true, views);
    ASSERT_GE(separate, 0.0);
    ASSERT_GE(shared, 0.0);
    // Makes sure the skin still produces a heavy load; with few controls the time comparison would
    // say nothing.
    EXPECT_GT(views, 4000);
    // Both runs must have built the same number of text displays, or their times could not be
    // compared.
    EXPECT_EQ(separateViews, views);
    // The factor allows for noise, and the constant keeps very short runs from failing on it: with
    // 0.10 s for separate values, up to 0.35 s is accepted for shared ones.
    EXPECT_LT(shared, 3.0 * separate + 0.05) << shared << " s on shared values, " << separate << " s on their own";
}

TEST_F(ViewBuilder, TheWizardIsTheControlsTemplateBuilder)
{
    // The cast matters for the comparison, since a base class may sit at another address within
    // the wizard object.
    EXPECT_EQ(IViewTemplateBuilder::getCurrent(), static_cast<IViewTemplateBuilder*>(&wizard));
    wizard.addDescriptionText("<skin><template name='ask' title='Question' buttons='ok|cancel' help='topic' "
                              "sizelimit='10,20,300,400' size='0,0,80,30'><text size='0,0,80,30'/></template></skin>");
    // Goes through the static entry the controls layer uses, not through the wizard directly, and
    // must end up with the same templates.
    UView* view = keep(IViewTemplateBuilder::build("ask", &controller, nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getName().equals("Question"));
    // The unchecked cast relies on a template's root being a UBaseView.
    EXPECT_EQ(static_cast<UBaseView*>(view)->getController(), &controller);
    EXPECT_EQ(IViewTemplateBuilder::build("missing", &controller, nullptr), nullptr);

    UDialogTemplate found;
    // Reads the dialog's data from the template without building a view. The result is filled only
    // if the template is found, hence the assert.
    ASSERT_TRUE(UDialogTemplate::find(&wizard, "ask", found));
    EXPECT_TRUE(found.hasOk);
    EXPECT_TRUE(found.hasCancel);
    EXPECT_STREQ(found.title.text(), "Question");
    EXPECT_STREQ(found.helpTopic.text(), "topic");
    // Unlike "size", the limits are not a position with width and height: 10,20,300,400 goes into
    // the rectangle unchanged.
    EXPECT_EQ(found.sizeLimits, URect(10, 20, 300, 400));
    EXPECT_FALSE(UDialogTemplate::find(&wizard, "missing", found));

    // Into a target: its views go, it takes the template's size and name.
    auto* target = new UBaseView(URect(0, 0, 5, 5), 0, FString("old"));
    keep(target);
    // Something to be removed: if the old views stayed, the count below would be two.
    target->addView(new UView(URect(0, 0, 1, 1), FString("gone")));
    // The target itself comes back, not a new view. It must not go to keep() again, as it would
    // then be released twice.
    EXPECT_EQ(wizard.createViewFromTemplate("ask", &controller, target), target);
    EXPECT_EQ(target->getSize(), URect(0, 0, 80, 30));
    EXPECT_TRUE(target->getName().equals("Question"));
    ASSERT_EQ(target->getSubViews().size(), 1u);
    EXPECT_STREQ(child(target, 0)->getClassName(), "UTextDisplay");
}

// Opening a modal dialog does not return until the dialog closes, so the test cannot act on it
// from the outside. Its checks are queued with during() before the dialog opens, run from a timer
// while it is up, and the last one has to close it.
class TemplateDialogs : public ViewBuilder
{
protected:
    // Runs the steps one per timer tick while a dialog has the thread.
    void during(std::vector<std::function<void()>> list)
    {
        // The functions are moved in and the position is reset, so one fixture can run several
        // lists one after another.
        steps.steps = std::move(list);
        steps.next = 0;
        // The qualification is needed because this fixture's own "controller", the test
        // controller, hides the inherited one that runs the timers.
        steps.timer = ControllerFixture::controller->startTimer(&steps, 0, 10);
    }
    // Call this once the dialog has returned; until then the timer keeps ticking. The exchange
    // leaves no stale pointer behind.
    void stopSteps() { UTimer::stop(std::exchange(steps.timer, nullptr)); }
    // Null if no modal window is up or if it is of another class, so a step can tell that its
    // dialog is not there.
    static UModalDialog* running()
    {
        UWindow* w = UController::getInstance()->getDesktop()->getModalWindow();
        return w && w->isTypeOf("UModalDialog") ? static_cast<UModalDialog*>(w) : nullptr;
    }
    // The text fills the template exactly, 120 by 40, so the rectangles checked in the tests show
    // nothing but the added margin.
    void addAskTemplate()
    {
        wizard.addDescriptionText("<skin><template name='ask' title='Question' buttons='ok|cancel' "
                                  "size='0,0,120,40'><text name='level' size='0,0,120,40'/></template></skin>");
    }
    controlstest::ModalSteps steps;
};

TEST_F(TemplateDialogs, TemplateWindowsRunModallyAroundTheirViewAndRestoreTheScheme)
{
    addAskTemplate();
    // A scheme of its own for dialogs, so that the override seen while the dialog is open can be
    // told from the one before.
    auto* dialogScheme = new UScheme;
    UScheme::setDialog(dialogScheme);
    dialogScheme->release();
    UScheme* before = wizard.getSchemeOverride();
    // An unknown template opens nothing, returns false at once and leaves the scheme override
    // alone.
    EXPECT_FALSE(wizard.openTemplateWindow("missing", &controller, 0, nullptr, 5));
    EXPECT_EQ(wizard.getSchemeOverride(), before);

    std::string title, identifier;
    URect content;
    // What the step sees is copied out, because the dialog no longer exists when the checks after
    // the call run.
    UScheme* schemeWhileOpen = nullptr;
    IController* dialogController = nullptr;
    // Capturing by reference is sound here, as the step runs inside openTemplateWindow() while
    // these variables are alive.
    during({[&] {
        UModalDialog* d = running();
        ASSERT_NE(d, nullptr);
        title = d->getName().text();
        identifier = d->getIdentifier().text();
        dialogController = d->getController();
        ASSERT_EQ(d->getSubViews().size(), 1u);
        content = d->getSubViews()[0]->getSize();
        schemeWhileOpen = wizard.getSchemeOverride();
        // Ends the dialog. Without it the call below would not return.
        key(platform::VK_ESCAPE);
    }});
    // True says that the template was found and shown, not how the dialog was closed: Escape ends
    // this one.
    EXPECT_TRUE(wizard.openTemplateWindow("ask", &controller, 0, nullptr, 5));
    stopSteps();
    EXPECT_EQ(title, "Question");
    EXPECT_EQ(identifier, "ask");
    EXPECT_EQ(dialogController, &controller);
    // The margin of 5 moves the 120 by 40 view to 5,5,125,45.
    EXPECT_EQ(content, URect(5, 5, 125, 45));
    EXPECT_EQ(schemeWhileOpen, UScheme::getDialog());
    EXPECT_EQ(wizard.getSchemeOverride(), before);
    // The dialog scheme is global, so it is taken back for the tests that follow.
    UScheme::setDialog(nullptr);
}

TEST_F(TemplateDialogs, TemplateDocumentsShowAroundTheirView)
{
    addAskTemplate();
    // Gives the next call an override to clear. It is cleared even though the template does not
    // exist.
    wizard.setSchemeOverride(UScheme::getDefault());
    EXPECT_FALSE(wizard.openTemplateDocument("missing", &controller, UWindow::kTitle, "Doc", 4));
    EXPECT_EQ(wizard.getSchemeOverride(), nullptr);
    ASSERT_TRUE(wizard.openTemplateDocument("ask", &controller, UWindow::kTitle, "Doc", 4));
    // Lets the events of the new window be handled before it is looked up; the call itself returns
    // without waiting.
    pump();
    // Found by the title given to the call. The template's own title "Question" is not used, and
    // its name serves as the identifier.
    UWindow* shown = UController::getInstance()->getDesktop()->findWindowByName("Doc");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->getIdentifier().equals("ask"));
    EXPECT_STREQ(shown->getClassName(), "UDocWindow");
    EXPECT_EQ(shown->getController(), &controller);
    ASSERT_EQ(shown->getSubViews().size(), 1u);
    EXPECT_EQ(shown->getSubViews()[0]->getSize(), URect(4, 4, 124, 44));
    // The margin counts on both sides: 120 + 2 * 4 gives 128, and 40 + 2 * 4 gives 48.
    EXPECT_EQ(shown->getWidth(), 128);
    EXPECT_EQ(shown->getHeight(), 48);
    // A document does not close by itself, so it is closed and the events are run before the
    // fixture goes.
    shown->close();
    pump();
}

// The dialogs of earlier layers that wait on a template builder find the wizard's templates.
TEST_F(TemplateDialogs, SkinDialogsOfTheControlsLayerRunTheWizardsTemplates)
{
    addAskTemplate();
    std::string title, content;
    // Queued first, because runSkinDialog() blocks until the Escape sent by this step.
    during({[&] {
        UModalDialog* d = running();
        ASSERT_NE(d, nullptr);
        title = d->getName().text();
        ASSERT_FALSE(d->getSubViews().empty());
        content = d->getSubViews()[0]->getClassName();
        key(platform::VK_ESCAPE);
    }});
    // Escape cancels: the template's buttons gave the dialog its Cancel button.
    EXPECT_FALSE(runSkinDialog("ask", &controller));
    stopSteps();
    EXPECT_EQ(title, "Question");
    EXPECT_EQ(content, "UBaseView");
}

// What X shows of a dialog built from a template is what the same controls
// made by hand show.
TEST_F(ViewBuilder, ABuiltDialogShowsAsItsControlsMadeByHand)
{
    // The raw pointer is used again for the hand-made display, so both pictures show the same
    // value. The controller owns it.
    auto* text = new UStringValue("Level");
    controller.add("level", text);
    UView* root = build("<text name='level' style='border' size='10,10,100,20'/>"
                        "<button title='OK' size='10,40,80,24'/>",
                        "size='0,0,120,80' title='Built'");
    ASSERT_NE(root, nullptr);
    // The view goes to the window next, so it is taken off the list first; TearDown() would
    // otherwise release it a second time.
    built.erase(std::find(built.begin(), built.end(), root));

    const platform::Bitmap got = shownInWindow(root);
    auto* page = new UBaseView(URect(0, 0, 120, 80), 0, FString("Built"));
    // The same rectangle with its edges worked out: 10,10 with 100 by 20 ends at 110,30. The 1 is
    // the "border" style.
    page->addView(new UTextDisplay(URect(10, 10, 110, 30), 1, text, FString(), -1));
    // Made by the scheme, as a skin's button is, and not as a fixed class, so both sides follow
    // the scheme's look.
    page->addView(UScheme::getDefault()->createControl(0, URect(10, 40, 90, 64), 0, nullptr, "OK"));
    // Not one pixel may differ, so every default the builder fills in has to match the hand-made
    // controls.
    EXPECT_EQ(differingPixels(got, shownInWindow(page)), 0);
    // Frame, text and button drew something.
    EXPECT_GT(inkedPixels(got, got.at(0, 0)), 200);
}

TEST_F(ViewBuilder, BuiltLabelsImagesAndRowsShowAsTheViewsMadeByHand)
{
    // Label text in a colour that stands out from the page.
    struct DarkLabels : UScheme
    {
        using UScheme::setEntryColor;
    };
    // The local class exists to make the scheme's colour setter callable from here.
    auto* scheme = new DarkLabels;
    // This scheme replaces the default one, so it needs its metrics before any control is built
    // with it.
    scheme->loadSystemMetrics();
    scheme->setEntryColor(20, UColor("#000000", 0));
    // Set before the skin is read and before either page is made, so both pictures use the same
    // colours.
    UScheme::setDefault(scheme);
    scheme->release();
    wizard.addDescriptionText("<skin><resources><bitmap name='pic' path='strip.png'/></resources>"
                              "<template name='t' size='0,0,120,80' title='Built'>"
                              "<label title='Level' size='10,10,60,16'/>"
                              "<image bitmap='pic' style='hrepeat vrepeat' size='10,30,20,20'/>"
                              "<rowcol style='horizontal' spacing='2,2,4,0' size='40,30,70,30'>"
                              "<label title='A' size='0,0,20,16'/><label title='B' size='0,0,20,16'/></rowcol>"
                              "</template></skin>");
    FNPath folder(testsupport::sourcePath("tests/fixtures/skin-resources").c_str(), kPathFolder);
    auto* files = new FVFileSystem(&folder, true);
    wizard.getDescription()->setArchive(files, nullptr);
    files->removeReference();
    // Not passed to keep(), since the window takes the view.
    UView* root = wizard.createViewFromTemplate("t", &controller, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getSubViews().size(), 3u);
    const platform::Bitmap got = shownInWindow(root);

    // Taken from the resources of the same description, so the hand-made image draws the very
    // bitmap the skin named.
    UBitmap* picture = UIResourceObjects(*wizard.getDescription()).getBitmap("pic", true);
    ASSERT_NE(picture, nullptr);
    auto* page = new UBaseView(URect(0, 0, 120, 80), 0, FString("Built"));
    page->addView(new ULabel(URect(10, 10, 70, 26), FString("Level"), 1, 0));
    // The skin's 10,30,20,20 becomes 10,30,30,50, and the factory gets the repeat style as a
    // number instead of keywords.
    page->addView(createImageView(URect(10, 30, 30, 50), picture, 6));
    auto* rows = new URowColumn(URect(40, 30, 110, 60), URowColumnLayout::kHorizontal);
    // The same four numbers in the same order as the skin's "spacing". They are set before the
    // labels come in, so the row places them with these gaps.
    rows->setInsets(2, 2, 4, 0);
    page->addView(rows);
    // Both labels start at 0,0; their places come from the row's layout, as they do in the skin.
    rows->addView(new ULabel(URect(0, 0, 20, 16), FString("A"), 1, 0));
    rows->addView(new ULabel(URect(0, 0, 20, 16), FString("B"), 1, 0));
    EXPECT_EQ(differingPixels(got, shownInWindow(page)), 0);
    // The texts and the tiled picture drew something.
    EXPECT_GT(inkedPixels(got, got.at(0, 0)), 100);
}

} // namespace uiviewbuildertest
