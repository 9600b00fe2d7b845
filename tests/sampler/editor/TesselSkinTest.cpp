// Tessel's own skin as the build packs it (dist/Tessel.qrf): the names the
// editor asks it for, its pictures and colours, and what X shows of its two
// layouts, compared with reference pictures (TESSEL_WRITE_REFERENCES=1 writes
// them instead: look at them whole before committing).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/USwitch.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/Resources.h"
#include "sampler/editor/TesselScheme.h"
#include "tests/host/VstTestHost.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/support/SourcePath.h"
#include "tests/sampler/editor/EditorTestSupport.h"

namespace tesselskintest {

// The position of a name is the page number used throughout: PageController(1) means
// "keyzonesEditor" and PageController(6) means "macroEditor". Each name serves both as the name of
// a page button's value and as the name of the page's template, so it must match the skin in both
// roles. The constructor's loop and the switch count further down use a literal 7, which has to
// change together with this list.
const char* const kPages[] = {"globalEditor", "keyzonesEditor", "loopEditor",   "soundEditor",
                              "importEditor", "optionsEditor",  "macroEditor"};

// PageController has no values for these names and answers null for them. The layout test only
// checks that the skin asked for each one, so the spelling must be exactly what the skin passes to
// getParameter.
const char* const kStatusValues[] = {
    "currentProgramName", "programList",    "currentSampleName", "sampleList",      "sampleOutput",
    "progCategory",       "progSubCategory", "RelativeEditMode", "SelectEditMode",  "KeyzoneLocked",
    "Learn",              "Learning",        "VoicesAllocated",  "PerformancePeak", "diskStatus",
    "diskStatusReset",    "SelectionStatus", "FxUsed",           "sustainPedal",    "sustenutoPedal",
    "softPedal"};

// Answers the page buttons' values (the shown page's lit) and notes every
// view the skin asks it for, as the editor's controller is asked.
class PageController : public IController
{
public:
    // Builds one value per page and sets only the shown page's to 1: with page 1, "keyzonesEditor"
    // holds 1 and the other six hold 0. The page must be a valid index into kPages once a wizard
    // is set, because createView looks the template name up with it.
    explicit PageController(int32_t page) : shownPage(page)
    {
        for (int32_t i = 0; i < 7; ++i) {
            auto* value = new UIntValue(0, 1);
            value->setValue(i == page ? 1 : 0);
            values[kPages[i]] = value;
        }
    }
    ~PageController() override
    {
        // Gives back the reference taken for each value when it was created in the constructor.
        for (auto& [name, value] : values)
            value->release();
    }
    UValue* getParameter(const char* name) override
    {
        // Noted before the lookup, so a name without a value still counts as asked for. A null
        // name is kept as the empty string, since std::string cannot be built from null.
        asked.insert(name ? name : "");
        auto found = values.find(name ? name : "");
        return found == values.end() ? nullptr : found->second;
    }
    // With a wizard, "editorFrame" holds the shown page, as the editor builds it.
    UView* createView(UIViewElement* element, UIDescription*) override
    {
        // Noted before the wizard is looked at, so the tests that build a layout without a wizard
        // still learn which views it wanted, although each request is answered with null.
        views.insert(element->getName().text());
        if (!wizard || !element->getName().equals("editorFrame"))
            return nullptr;
        // The page is built with this same controller, so whatever it asks for lands in the same
        // two sets as the layout's own requests.
        UView* page = wizard->createViewFromTemplate(kPages[shownPage], this, nullptr);
        FTypes::Rect r;
        element->getRect(r);
        // The page takes over the rectangle of the element it stands in for. A template that could
        // not be built leaves null, which is passed on as it is.
        if (page)
            page->setSize(URect(r.left, r.top, r.right, r.bottom), false);
        return page;
    }

    // Borrowed, not owned. It stays null in the size and switch tests and is set by
    // TesselSkin::shown(), so only the pictures have a page inside the frame.
    UIWizard* wizard = nullptr;

    const int32_t shownPage;
    std::map<std::string, UValue*> values;
    std::set<std::string> asked;
    std::set<std::string> views;
};

class TesselSkin : public testskin::WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        // Tessel.so's scheme: the layouts' pictures are what the plug-in shows.
        editortest::useTesselScheme();
        editortest::loadTesselSkin(wizard);
        // A fatal assertion inside a helper ends only that helper. Asserting here makes SetUp
        // itself fail, and the test body is then not run against a skin that did not load.
        ASSERT_FALSE(HasFailure());
    }
    // The template built for the controller, released by the caller; its size checked.
    UView* build(const char* name, PageController& controller, int32_t width, int32_t height)
    {
        // A missing template is recorded as a failure and returned as null, so callers test the
        // pointer before they release or walk the view.
        UView* view = wizard.createViewFromTemplate(name, &controller, nullptr);
        EXPECT_TRUE(view) << name;
        if (view) {
            EXPECT_EQ(view->getWidth(), width) << name;
            EXPECT_EQ(view->getHeight(), height) << name;
        }
        return view;
    }
    // What X shows of the template in a window of its own.
    platform::Bitmap shown(const char* name, int32_t page)
    {
        PageController controller(page);
        controller.wizard = &wizard;
        return shownTemplate(name, &controller);
    }
};

TEST_F(TesselSkin, LayoutsAndPagesHaveTheirSizesAndAskForTheEditorsViews)
{
    struct Case
    {
        const char* name;
        int32_t height;
        std::vector<const char*> views;
    };
    const Case cases[] = {
        {"editor", 580, {"editorFrame", "keyboard", "trackBall", "CFrame"}},
        {"macroEditor", 400, {"keyboard", "trackBall", "CFrame"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageController controller(6);
        if (UView* view = build(c.name, controller, 800, c.height))
            view->release();
        // The view is already released here; the names live in the controller, which lasts until
        // the end of the loop body.
        for (const char* name : c.views)
            EXPECT_TRUE(controller.views.count(name)) << name;
        // Every page button is bound to its page's value, and both layouts
        // show the header's and the status strip's values.
        for (const char* page : kPages)
            EXPECT_TRUE(controller.asked.count(page)) << page;
        for (const char* name : kStatusValues)
            EXPECT_TRUE(controller.asked.count(name)) << name;
        // Two lamps for each of 16 channels make 32 names, from "midiActivity1" to
        // "midiSelected16".
        for (int32_t channel = 1; channel <= 16; ++channel)
            for (const char* lamp : {"midiActivity", "midiSelected"})
                EXPECT_TRUE(controller.asked.count(lamp + std::to_string(channel))) << lamp << channel;
    }
    // The pages fill the editor's frame.
    auto* layout = static_cast<UIViewElement*>(wizard.getDescription()->findTemplate("editor"));
    UIViewElement* frame = layout->findViewElement("editorFrame", true);
    ASSERT_TRUE(frame);
    FTypes::Rect r;
    frame->getRect(r);
    // The expected page size is read from the layout rather than written down here, so frame and
    // pages have to be changed together in the skin.
    const URect frameRect(r.left, r.top, r.right, r.bottom);
    for (const char* page : kPages) {
        // The macro page is a whole layout of its own, 800 by 400, and was measured above.
        if (std::string(page) == "macroEditor")
            continue;
        PageController controller(0);
        if (UView* view = build(page, controller, frameRect.getWidth(), frameRect.getHeight()))
            view->release();
    }
}

TEST_F(TesselSkin, PageButtonsAreSwitchesLitOnTheShownPage)
{
    PageController controller(1);
    UView* view = build("editor", controller, 800, 580);
    ASSERT_TRUE(view);
    int32_t switches = 0;
    std::vector<UView*> pending{view};
    // Walks the whole view tree with an explicit stack. The order of visits does not matter, as
    // the switches are only counted and checked one by one.
    while (!pending.empty()) {
        UView* v = pending.back();
        pending.pop_back();
        for (UView* child : v->getSubViews())
            pending.push_back(child);
        auto* button = cmCast<USwitchBase>(v);
        // A page button is recognised by holding the very value object the controller handed out,
        // so switches bound to anything else are passed over. The cast gives null for other kinds
        // of view, hence the test of button first.
        const bool pageButton = button && std::any_of(controller.values.begin(), controller.values.end(),
                                                       [&](const auto& entry) { return entry.second == button->getValue(); });
        if (pageButton) {
            ++switches;
            // Compares two truths: the "keyzonesEditor" button must read 1, and a button of
            // another page must not. A wrong page lit fails as surely as the right one dark.
            EXPECT_EQ(button->getValue() == controller.values["keyzonesEditor"], button->getValue()->getValue() == 1);
        }
    }
    EXPECT_EQ(switches, 7);
    view->release();
}

TEST_F(TesselSkin, PicturesColoursAndDefinesAreThere)
{
    USkinSource* source = USkinSource::getCurrent();
    ASSERT_TRUE(source);
    UBitmapCollection* bars = source->getBitmapCollection("scrollbar");
    ASSERT_TRUE(bars);
    // At least 12 pictures, indices 0 to 11, must be in the collection.
    EXPECT_GT(bars->count(), 11);
    for (int32_t i = 0; i < bars->count(); ++i)
        EXPECT_TRUE(bars->at(i) && bars->at(i)->getWidth() > 0) << i;
    for (const char* name : {"progressBar", "folderIcon", "discDriveIcon", "icon.fxp", "icon.fxb", "icon.kvb",
                             "icon.wav", "icon.aif", "bmTrackBallGlow", "bmTrackBallGlow2", "bmTrackBallRedBack"})
        EXPECT_TRUE(source->getBitmap(name, 0)) << name;
    UIDescription* description = wizard.getDescription();
    UColor colour;
    EXPECT_TRUE(description->findColor("kbUsedKey1", colour));
    EXPECT_TRUE(description->findColor("kbUsedKey2", colour));
    // Starts at neither expected answer. After the first lookup it holds 1, so the 0 expected from
    // the second can only come from that lookup.
    int32_t value = -1;
    EXPECT_TRUE(description->findDefine("ShowSampleRangeKeyboard", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(description->findDefine("Use Native Scrollbars", value));
    EXPECT_EQ(value, 0);
}

// A person resting the pointer on any control of these pages reads what it
// does in the header's tip display: no control there is left without a tip.
TEST_F(TesselSkin, EveryControlOfThePagesHasATip)
{
    const char* const templates[] = {"globalEditor",     "global:programRow", "global:macroProgramRow",
                                     "keyzonesEditor",   "optionsEditor",     "insertFxPanel",
                                     "programFxPanel",   "sendFxPanel",       "effectParameterView",
                                     "effectParameterViewInner", "quickControlsPanel", "quickParamEditDialog",
                                     "condtrig:page"};
    // Only elements with these tags need a tip; others are walked through but not judged.
    const std::set<int32_t> controls = {UITag::kButton,    UITag::kSwitch,   UITag::kCheckBox, UITag::kRadioButton,
                                        UITag::kScrollBar, UITag::kSlider,   UITag::kKnob,     UITag::kEdit,
                                        UITag::kValueBox,  UITag::kUpDownBox, UITag::kOptMenu, UITag::kOptToggle};
    for (const char* name : templates) {
        SCOPED_TRACE(name);
        UIElement* root = wizard.getDescription()->findTemplate(name);
        ASSERT_TRUE(root);
        int32_t seen = 0;
        std::vector<UIElement*> pending{root};
        while (!pending.empty()) {
            UIElement* e = pending.back();
            pending.pop_back();
            // Children are queued before the tag is tested, so controls inside a plain container
            // are reached too.
            for (int32_t i = 0; i < e->countChildren(); ++i)
                pending.push_back(e->getChild(i));
            if (!controls.count(e->getTag()))
                continue;
            ++seen;
            EXPECT_FALSE(static_cast<UIViewElement*>(e)->getTooltip().isEmpty()) << e->getName().text();
        }
        // Without this, a template in which no control was found would pass with nothing checked.
        EXPECT_GT(seen, 0);
    }
}

// A plain TEST, because it compares bytes and needs neither the wizard nor a loaded skin.
TEST(TesselSkinPack, TesselCarriesTheSamePackItsBuildPutsBesideIt)
{
    std::ifstream file(testsupport::buildPath("dist/Tessel.qrf"), std::ios::binary);
    const std::vector<uint8_t> beside((std::istreambuf_iterator<char>(file)), {});
    // A file that cannot be opened reads as an empty vector and stops here, before the comparison.
    ASSERT_GT(beside.size(), 1000u);
    std::vector<uint8_t> embedded;
    ASSERT_TRUE(platform::readResourceFromFile(VstTestHost::defaultModulePath().c_str(), 10, "TesselSkin", embedded));
    // Compared as one truth value, so a mismatch does not print the packs' bytes.
    EXPECT_TRUE(embedded == beside);
}

TEST_F(TesselSkin, LayoutsShowAsTheirReferences)
{
    struct Case
    {
        const char* name;
        // Index into kPages: 0 puts "globalEditor" into the "editor" layout's frame, while 6
        // lights the macro page's button.
        int32_t page;
        const char* reference;
    };
    // The skin alone: the pages' controls without the page controllers behind them.
    for (const Case& c : {Case{"macroEditor", 6, "macro-editor.png"}, Case{"editor", 0, "editor-global.png"}}) {
        SCOPED_TRACE(c.name);
        const platform::Bitmap image = shown(c.name, c.page);
        fieldtest::matchReferencePicture(image, c.reference, 0x1C1F24, "tests/fixtures/tessel-skin");
    }
}

} // namespace tesselskintest
