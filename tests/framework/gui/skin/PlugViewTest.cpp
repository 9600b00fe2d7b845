// A module's interface in framework windows: an in-test module with a skin
// description and a resource reader, or with a view factory whose peer draws
// in a native child over a second X connection; a framework view offered to
// a test-made host window; the module's parameters as values and its table
// in a matrix; the skin service.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/StateDeadline.h"
#include "framework/core/AttributeVariant.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UIWizardService.h"
#include "framework/gui/skin/UMatrixValue.h"
#include "framework/gui/skin/UPlugFileSys.h"
#include "framework/gui/skin/UPlugView.h"
#include "framework/gui/skin/UPluginController.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FPath.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/BmpFile.h"

namespace plugviewtest {

// Hands the object out as the first of its faces whose id is asked for, and counts it.
template <class... Faces, class Self>
tresult answerAs(Self* self, const FUID& iid, void** object, int32_t& refs)
{
    *object = nullptr;
    ((!*object && iid == Faces::kIID ? void(*object = static_cast<Faces*>(self)) : void()), ...);
    // The fold tries the faces in the order listed, and the null check in front of each comparison
    // makes the first match final. Each cast goes to the exact face before it becomes a void
    // pointer, because a class with several bases has a different address for each of them. An id
    // outside the list leaves the object null and the count unchanged.
    if (!*object)
        return kNoInterface;
    // The new reference belongs to the caller, who has to release it for the counts checked at the
    // end of a test to come out at 1.
    ++refs;
    return kResultOk;
}

// Counted like a module's objects; never deleted by the count (the test owns them).
template <class Face>
struct Counted : Face
{
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (iid == kFUnknownIID || iid == Face::kIID) {
            *object = static_cast<Face*>(this);
            ++refs;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    int32_t refs = 1;
};

// A parameter that fills the whole text buffer and counts its sets.
struct Parameter final : IParameter
{
    // No id is answered here, so a caller has to manage with the IParameter pointer it was given.
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // The parameter is a member of its controller, so the count only records calls and deletes
    // nothing. It starts at 1, and a balanced test ends at 1.
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    // All 128 bytes are written and none of them is a zero, so the reader has to end the text
    // itself.
    void getText(char* buffer128) override { std::memset(buffer128, 'x', 128); }
    void setText(const char*) override {}
    int32_t getValue() override { return value; }
    // The value is stored as it comes, without a check against getMin and getMax. A value inside
    // the range after an oversized request therefore shows that the caller did the limiting.
    int32_t setValue(int32_t v) override
    {
        ++sets;
        value = v;
        return 0;
    }
    int32_t getMin() override { return 0; }
    int32_t getMax() override { return 10; }
    void setTarget(FUnknown*, int32_t) override {}
    int32_t refs = 1, value = 3, sets = 0;
};

// Knows the parameter "level" and, once the pointer is set, "table". Any other name gives null and
// kResultFalse. The controller and its parameter live inside the test, so their counts can still
// be read after the framework objects are gone.
struct Controller final : IPlugController
{
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    tresult getParameter(const char* name, IParameter** out) override
    {
        // Counted before the name is looked at, so failed lookups count too. A test can tell from
        // an unchanged number that the framework answered from what it already had.
        ++asked;
        if (std::strcmp(name, "level") == 0) {
            // The reference is added for the caller before the pointer goes out; releasing it is
            // the caller's part.
            level.addRef();
            *out = &level;
            return kResultOk;
        }
        // While table is null this name falls through to the refusal below, like an unknown one.
        if (std::strcmp(name, "table") == 0 && table) {
            table->addRef();
            *out = table;
            return kResultOk;
        }
        *out = nullptr;
        return kResultFalse;
    }
    Parameter level;
    // Borrowed: the controller adds a reference only when it hands the pointer out, so whoever
    // sets it has to keep the object alive.
    IParameter* table = nullptr;
    int32_t refs = 1, asked = 0;
};

// Stands above the plugin controller and answers the one name the module does not know.
class Parent final : public FController
{
public:
    // The pointer leads to a member, so it is valid only as long as this parent lives.
    UValue* getParameter(const char* name) override { return std::strcmp(name, "mine") == 0 ? &mine : nullptr; }
    UValue mine;
};

// Follows one value from the module's parameter through UPluginController, then checks that a
// parent's values are found and that all references come back.
TEST(PluginValue, TextsEndInsideOurBufferAndAnUnchangedValueIsNotSent)
{
    Controller module;
    // The controller is counted and goes with its release below, while the module is on the stack
    // and has to outlive it.
    auto* controller = new UPluginController(&module);
    UValue* value = controller->getParameter("level");
    ASSERT_NE(value, nullptr);
    // The second request returns the same object, and the module's count of 1 shows that it was
    // not asked again.
    EXPECT_EQ(controller->getParameter("level"), value); // one value per name
    EXPECT_EQ(module.asked, 1);
    FString text;
    value->toString(text);
    EXPECT_EQ(text.length(), 127); // the module wrote all 128 bytes
    // The parameter starts at 3, so this set changes nothing and must not reach the module.
    value->setValue(3);
    EXPECT_EQ(module.level.sets, 0);
    // 40 is cut to the maximum of 10. That differs from 3, so exactly one set arrives, carrying
    // 10.
    value->setValue(40); // bounded to the parameter's range first
    EXPECT_EQ(module.level.sets, 1);
    EXPECT_EQ(module.level.value, 10);

    Parent parent;
    // With a parent set, "mine" comes from there, and the module's count stays at 1.
    controller->setParent(&parent);
    EXPECT_EQ(controller->getParameter("mine"), &parent.mine);
    EXPECT_EQ(module.asked, 1);
    // The parent is on the stack, so the link is cut before the controller is torn down.
    controller->setParent(nullptr);
    controller->release();
    // Both counts are back at their starting value, so the controller has returned what it took on
    // the module and on the parameter.
    EXPECT_EQ(module.refs, 1);
    EXPECT_EQ(module.level.refs, 1);
}

// A table of three rows: names and an on flag.
struct Source final : IPlugMatrixSource
{
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    // The text handed out is the string's own storage, so it holds only until that name is
    // changed.
    tresult getCellString(int32_t row, const char* column, const char** text) override
    {
        // strcmp gives non-zero for a different column, so this refuses everything but "name" in
        // rows 0 to 2.
        if (std::strcmp(column, "name") || row < 0 || row >= 3)
            return kResultFalse;
        *text = names[row].c_str();
        return kResultOk;
    }
    tresult setCellString(int32_t row, const char* column, const char* text) override
    {
        if (std::strcmp(column, "name") || row < 0 || row >= 3)
            return kResultFalse;
        names[row] = text;
        return kResultOk;
    }
    tresult getCellFlag(int32_t row, const char* column, bool* flag) override
    {
        // Counted before the row check, so each call shows up, refused or not.
        ++flagReads;
        if (row < 0 || row >= 3)
            return kResultFalse;
        *flag = on[row];
        // Every column but "name" counts as a flag column, even one the source has not heard of.
        // For "name" the flag is written as well, but the answer tells the caller not to use it.
        return std::strcmp(column, "name") ? kResultOk : kResultFalse;
    }
    // The column is not looked at, so the "on" and "x" columns of the matrix test share one flag
    // per row.
    tresult setCellFlag(int32_t row, const char*, bool flag) override
    {
        on[row] = flag;
        return kResultOk;
    }
    std::string names[3] = {"one", "two", "three"};
    bool on[3] = {false, true, false};
    int32_t refs = 1, flagReads = 0;
};

// A module controller with every optional face: its state is one integer,
// its sub-controller "inner", its condition "wide", its commands "Edit/Go".
struct FullController final : IPlugController, IPlugState, IPlugSubControllers, IPlugCommandHandler,
                              IPlugConditions, IPlugDescribedViewProvider, IPlugViewProvider
{
    // Six faces share one count. The two view providers are both listed, so a caller can find
    // either and has to choose.
    tresult queryInterface(const FUID& iid, void** object) override
    {
        return answerAs<IPlugState, IPlugSubControllers, IPlugCommandHandler, IPlugConditions,
                        IPlugDescribedViewProvider, IPlugViewProvider>(this, iid, object, refs);
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    // This module has no parameters, so names looked up through it end without a value.
    tresult getParameter(const char*, IParameter** out) override
    {
        *out = nullptr;
        return kResultFalse;
    }
    // The id is fixed, so presets stored and loaded in the test belong to the same class.
    tresult getClassId(FUID* id) override
    {
        *id = FUID(0x11111111, 0x22223333, 0x44445555, 0x66667777);
        return kResultOk;
    }
    // Writes the state as one integer attribute under "state", the key restoreState reads back.
    tresult storeState(IAttributes* a) override
    {
        AttributeVariant v;
        v.type = AttributeVariant::kInteger;
        v.intValue = state;
        return a->set("state", v);
    }
    tresult restoreState(IAttributes* a) override
    {
        AttributeVariant v;
        // Without the attribute the current state is kept and the failure is reported.
        if (a->get("state", v) != kResultOk)
            return kResultFalse;
        state = int32_t(v.intValue);
        return kResultOk;
    }
    tresult getController(const char* name, IPlugController** out) override
    {
        if (std::strcmp(name, "inner") != 0) {
            *out = nullptr;
            return kResultFalse;
        }
        inner.addRef();
        *out = &inner;
        return kResultOk;
    }
    // Logs each request with "can " or "do " in front, then refuses checks and accepts real runs.
    // The two answers let the test see one command handled here and one passed on.
    tresult interpretCommand(const char* category, const char* name, bool checkOnly) override
    {
        commands.push_back(std::string(checkOnly ? "can " : "do ") + category + "/" + name);
        return checkOnly ? kResultFalse : kResultOk;
    }
    tresult checkCondition(const char* name) override { return std::strcmp(name, "wide") ? kResultFalse : kResultOk; }
    // The object pointer works both ways: it comes in as the view's description and goes out as
    // the peer. It must therefore be read before it is overwritten, and a refusal leaves the
    // description in place.
    tresult createView(const char* name, const FTypes::Rect*, FUnknown** object) override
    {
        auto* description = static_cast<IPlugViewDescription*>(*object);
        // The seen fields are overwritten on each call, so they describe the view asked for last.
        seenName = description->getName();
        seenNumber = description->getAttributeInt("number", -1);
        // A missing property comes back as null, which a std::string must not be assigned from, so
        // it becomes an empty text.
        seenProperty = description->getProperty("colour") ? description->getProperty("colour") : "";
        if (std::strcmp(name, "peer") != 0)
            return kResultFalse;
        peer.addRef();
        *object = static_cast<IPlugViewPeer2*>(&peer);
        return kResultOk;
    }
    // The plain form of the same request. It only counts, and the test expects it to stay at 0
    // while the described face is available.
    tresult createView(const char*, const FTypes::Rect*, IPlugViewPeer**) override
    {
        ++plainAsked;
        return kResultFalse;
    }
    // Accepts every call and does nothing; it exists so that the plug view has a peer to hold and
    // its count can be checked.
    struct Peer2 final : IPlugViewPeer2
    {
        tresult queryInterface(const FUID& iid, void** object) override
        {
            return answerAs<IPlugViewPeer, IPlugViewPeer2>(this, iid, object, refs);
        }
        uint32_t addRef() override { return uint32_t(++refs); }
        uint32_t release() override { return uint32_t(--refs); }
        tresult attached(uintptr_t) override { return kResultOk; }
        tresult removed() override { return kResultOk; }
        tresult idle() override { return kResultOk; }
        tresult onWheel(int32_t) override { return kResultOk; }
        tresult onKeyDown(int32_t, int32_t, int32_t) override { return kResultOk; }
        tresult onSize(const FTypes::Rect*) override { return kResultOk; }
        tresult onFocus(bool) override { return kResultOk; }
        tresult getSize(FTypes::Rect*) override { return kResultOk; }
        tresult setFrame(IPlugViewFrame*) override { return kResultOk; }
        tresult onKeyUp(int32_t, int32_t, int32_t) override { return kResultOk; }
        int32_t refs = 1;
    };
    Controller inner;
    Peer2 peer;
    int32_t refs = 1, state = 5, plainAsked = 0, seenNumber = 0;
    std::vector<std::string> commands;
    std::string seenName, seenProperty;
};

// A parent that records the names of the messages reaching it.
class Catcher final : public FController
{
public:
    UValue* getParameter(const char*) override { return nullptr; }
    int32_t notify(FMessage& message) override
    {
        caught.push_back(message.getNameString().text());
        // 7 differs from the 1 a handled command gives, so the test can tell whose answer came
        // back.
        return 7;
    }
    std::vector<std::string> caught;
};

// Gives the same category and name to any action that is not null, so a bare CmObject is enough to
// stand for a menu command.
struct ActionNames final : IMenuCommands
{
    CmObject* addCommand(const char*, const char*) override { return nullptr; }
    const char* getDisplayTitle(CmObject*) override { return nullptr; }
    bool isAvailable(CmObject*) override { return false; }
    bool isEnabled(CmObject*) override { return false; }
    bool findKeyCommand(const char*, const char*, UKeyCode&) override { return false; }
    bool getActionNames(CmObject* action, const char*& category, const char*& name) override
    {
        if (!action)
            return false;
        category = "Edit";
        name = "Go";
        return true;
    }
};

// Takes one controller through each optional face in turn. The steps share the module's logs and
// state, so their order matters to the expected values.
TEST(PluginController, SubControllersPresetsMessagesConditionsAndDescribedViews)
{
    FullController module;
    auto* controller = new UPluginController(&module);
    IController* inner = controller->getController("inner");
    ASSERT_NE(inner, nullptr);
    // The sub-controller is made once and kept; a second request returns the same pointer.
    EXPECT_EQ(controller->getController("inner"), inner);
    EXPECT_EQ(controller->getController("preset"), nullptr); // only the exact "Preset" is the presets
    EXPECT_TRUE(controller->checkCondition("wide"));
    EXPECT_FALSE(controller->checkCondition("narrow"));

    // The state round trip through the preset list of the module's class id.
    UPresetListValue::setNamePrompt([](const char*, const char*, const char*, FString& r) {
        // The prompt answers at once with a name, so storing a preset waits for no user.
        r = "Five";
        return true;
    });
    IController* presets = controller->getController("Preset");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(controller->getController("Preset"), presets);
    auto* list = cmCast<UPresetListValue>(presets->getParameter("preset list"));
    ASSERT_NE(list, nullptr);
    // Stores the state, 5 at this point, under the name "Five".
    ASSERT_TRUE(list->storePreset("Store"));
    // The state is moved away from the stored one, so that choosing preset 0 has something visible
    // to bring back: 9 becomes 5 again.
    module.state = 9;
    list->setValue(0);
    EXPECT_EQ(module.state, 5);
    // The prompt is shared by all preset lists, so it is cleared for whatever runs later.
    UPresetListValue::setNamePrompt(nullptr);

    // Commands: a handled one answers 1; a check the module declines goes to the parent.
    ActionNames names;
    // The menu commands are global and the replacement is on the stack, so the old ones are kept
    // and put back below.
    IMenuCommands* saved = getMenuCommands();
    setMenuCommands(&names);
    Catcher parent;
    controller->setParent(&parent);
    CmObject action;
    FMessage interpret("Interpret");
    interpret.setObjectAttribute("Action", &action, false);
    // The module runs the command and returns kResultOk, which becomes 1. The message stops here,
    // so the parent's list does not show it.
    EXPECT_EQ(controller->notify(interpret), 1);
    FMessage ask("CanInterpret");
    ask.setObjectAttribute("Action", &action, false);
    // The module declines the check, so the parent is notified and its 7 comes back unchanged.
    EXPECT_EQ(controller->notify(ask), 7);
    setMenuCommands(saved);
    EXPECT_EQ(module.commands, (std::vector<std::string>{"do Edit/Go", "can Edit/Go"}));
    EXPECT_EQ(parent.caught, std::vector<std::string>{"CanInterpret"});

    // A provider of both kinds is asked through the described face only; its peer becomes a plug view.
    UIWizard wizard;
    // The template asks for "peer", which the module provides, and then for "other", which it
    // refuses.
    wizard.addDescriptionText(R"(<skin><templates><template name="T" size="0,0,100,100">
        <view name="peer" title="Peer" size="0,0,40,30" number="#1F"><property name="colour" value="red"/></view>
        <view name="other" size="0,0,10,10"/></template></templates></skin>)");
    UView* root = wizard.createViewFromTemplate("T", controller, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(module.plainAsked, 0);
    // Views are requested in template order, so the refused one is the last the module saw.
    EXPECT_EQ(module.seenName, "other");
    auto* plug = root->getSubViews().empty() ? nullptr : cmCast<UPlugView>(root->getSubViews()[0]);
    ASSERT_NE(plug, nullptr);
    // The view is named after the title attribute, not the name used to request it.
    EXPECT_STREQ(plug->getName().text(), "Peer");
    EXPECT_EQ(plug->getWidth(), 40);
    // Releasing the root takes the plug view with it, which gives back the peer's reference.
    root->release();
    EXPECT_EQ(module.peer.refs, 1);
    controller->setParent(nullptr);
    controller->release();
    EXPECT_EQ(module.refs, 1);
    EXPECT_EQ(module.inner.refs, 1);
}

// Makes a wizard of its own the current one for the length of a test, so descriptions added by one
// test are not seen by the next.
class PlugView : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // Read after the base set-up and restored before the base tear-down, so the swap is nested
        // inside the base fixture's own work.
        previous = UIWizard::getCurrent();
        UIWizard::setCurrent(&wizard);
    }
    void TearDown() override
    {
        UIWizard::setCurrent(previous);
        PlainSchemeFixture::TearDown();
    }
    UIWizard wizard;
    UIWizard* previous = nullptr;
};

// Joins three parts: a UMatrixValue holding the source and row count, a module offering that value
// as its parameter "table", and a view built by the skin over it.
TEST_F(PlugView, MatrixElementBuildsOverTheValueAndCellsAreEditedThroughTheSource)
{
    FUnknown* made = createHostClassInstance(kMatrixValueClassID);
    ASSERT_NE(made, nullptr);
    // The factory hands out an interface; getValueOf leads back to the framework value behind it.
    auto* value = cmCast<UMatrixValue>(getValueOf(static_cast<IValue2*>(made)));
    ASSERT_NE(value, nullptr);
    IMatrixValue* matrix = value->getMatrixInterface();
    Source source;
    matrix->setSource(&source);
    matrix->setRowCount(3); // carried over to the view when it comes
    // One reference is the test's and one is held by the matrix value.
    EXPECT_EQ(source.refs, 2);

    Controller module;
    // From here the module's controller hands out the value under "table", the name the matrix
    // element uses.
    module.table = value->getIValue2();
    // The order of the columns fixes the indexes used below: 0 is the counter, 1 the name, 2 the
    // check box "on" and 3 the check mark "x".
    wizard.addDescriptionText(R"(<skin><templates><template name="T" size="0,0,300,200">
        <matrix name="table" size="0,0,300,200" style="vscroll">
          <columns><column name="n" width="30" style="counter"/><column name="name" width="100" style="text|edit"/>
            <column name="on" width="40" style="checkbox|edit|doubleclick"/><column name="x" width="40" style="checkmark|edit"/></columns>
          <columns><column name="ignored" width="10"/></columns>
        </matrix></template></templates></skin>)");
    auto* controller = new UPluginController(&module);
    UView* root = wizard.createViewFromTemplate("T", controller, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getSubViews().size(), 1u);
    auto* view = cmCast<UMatrixView>(root->getSubViews()[0]);
    ASSERT_NE(view, nullptr);
    UPlugMatrixDef* definition = value->getDefinition();
    EXPECT_EQ(view->getDefinition(), definition);
    EXPECT_EQ(definition->countColumns(), 4); // the second "columns" is left out
    // The three rows were set before any view existed, so this shows that the view picked them up.
    EXPECT_EQ(view->getRowCount(), 3);
    // The value is a row index, so its maximum is the row count less one: 3 rows give 2, and a
    // maximum of 9 gives 10 rows.
    EXPECT_EQ(value->getMax(), 2);
    value->setMax(9);
    EXPECT_EQ(matrix->getRowCount(), 10);
    // Back to the three rows the source really has.
    matrix->setRowCount(3);

    // A single click toggles the check mark, not the double-click check box; counters never edit.
    EXPECT_TRUE(definition->editCell(URect(0, 0, 40, 16), 3, 0, false));
    // The call was for column 3, row 0, without a double click. The flag started as false and has
    // been turned on.
    EXPECT_TRUE(source.on[0]);
    // Column 2 wants a double click, so the flag of row 1 keeps its starting value of true.
    EXPECT_FALSE(definition->editCell(URect(0, 0, 40, 16), 2, 1, false));
    EXPECT_TRUE(source.on[1]);
    EXPECT_FALSE(definition->editCell(URect(0, 0, 30, 16), 0, 1, false));

    // A text cell's edited text goes back to the source.
    matrix->selectRow(1);
    EXPECT_EQ(matrix->getSelectedRow(), 1);
    // The selected row and the value are the same number, seen through two interfaces.
    EXPECT_EQ(value->getValue(), 1);
    // The current row and column tell the definition which cell an edited text belongs to, so both
    // are set before the update.
    view->setCurrentRow(1);
    view->setCurrentColumn(1);
    UStringValue edited("zwei");
    // Stands for the change message of the edit field: the definition takes the text from the
    // string value and passes it to setCellString.
    definition->update(&edited, kChanged);
    EXPECT_EQ(source.names[1], "zwei");

    // Without a source nothing draws; an unknown kind reads the flag and draws nothing.
    UDrawPort port(view);
    EXPECT_TRUE(definition->drawCell(port, URect(0, 0, 100, 16), 1, 0));
    // Earlier steps may have read flags already, so the count is compared with this snapshot and
    // not with zero.
    const int32_t reads = source.flagReads;
    // The new column goes behind the four from the skin and so gets index 4.
    definition->addColumn("odd", 0x40, 0, nullptr);
    EXPECT_TRUE(definition->drawCell(port, URect(0, 0, 100, 16), 4, 0));
    EXPECT_EQ(source.flagReads, reads + 1);
    // Taking the source away also returns the matrix's reference, which brings the count from 2 to
    // 1.
    matrix->setSource(nullptr);
    EXPECT_FALSE(definition->drawCell(port, URect(0, 0, 100, 16), 1, 0));
    EXPECT_EQ(source.refs, 1);

    // The view goes first, then the controller that supplied its value, and last the test's own
    // reference to the value.
    root->release();
    controller->release();
    made->release();
}

// An 8 by 8 blue 24-bit BMP.
std::vector<uint8_t> bluePicture()
{
    // Every pixel has the same colour, so any point of the picture can be compared with it.
    return testsupport::bmpBytes(8, 8, [](int32_t, int32_t) { return 0x0000FFu; });
}

// A module with its own skin: its resources come through the reader, which
// answers a larger size the second time.
struct Skinned final : IPlugSkinProvider, IPlugResourceReader
{
    tresult queryInterface(const FUID& iid, void** object) override
    {
        return answerAs<IPlugSkinProvider, IPlugResourceReader>(this, iid, object, refs);
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    // Whatever name is asked for, the same module controller is returned.
    tresult getController(const char*, IPlugController** out) override
    {
        module.addRef();
        *out = &module;
        return kResultOk;
    }
    // Can be called in two steps: with a name buffer it gives the template name and the size of
    // the text, with a description buffer it copies the text.
    tresult getSkinDescription(const char*, char* name, char* description, int32_t* size) override
    {
        if (name) {
            std::memset(name, 'T', 128); // no end of its own when unterminated
            if (terminated)
                std::strcpy(name, "Main");
            *size = int32_t(text.size());
        }
        // Exactly as many bytes as the reported size are copied, without a closing zero, so the
        // caller has to allocate and read by that size.
        if (description)
            std::memcpy(description, text.data(), text.size());
        return kResultOk;
    }
    tresult reserved1() override { return 0; }
    tresult reserved2() override { return 0; }
    tresult readResource(const char* path, void* buffer, int32_t* size) override
    {
        // Size queries are recorded as well as real reads.
        asked.push_back(path);
        // Without a buffer only the size is asked for; the caller allocates from it and calls
        // again.
        if (!buffer) {
            *size = int32_t(picture.size());
            return kResultOk;
        }
        // The size comes in as the room in the caller's block, so the copy stops at the smaller of
        // the two.
        std::memcpy(buffer, picture.data(), std::min(picture.size(), size_t(*size)));
        *size = int32_t(picture.size()) + 4096; // grew meanwhile: never read past the block
        return kResultOk;
    }
    // The template needs both sides of the module: the slider takes its value from the controller,
    // and the image takes its file from the reader.
    std::string text = R"(<skin><resources><bitmap name="pic" path="pic.bmp"/></resources>
        <templates><template name="Main" size="0,0,120,80">
        <slider name="level" size="10,10,110,30"/><image bitmap="pic" size="20,40,28,48"/></template></templates></skin>)";
    std::vector<uint8_t> picture = bluePicture();
    // When false, the template name is 128 letters T with no zero behind them.
    bool terminated = true;
    Controller module;
    std::vector<std::string> asked;
    int32_t refs = 1;
};

// Goes from the skin text to pixels on the screen, then to a template name without an end, and
// finally uses the resource file system directly.
TEST_F(PlugView, SkinProviderBuildsFromItsDescriptionAndReadsThroughItsReader)
{
    Skinned plugin;
    // Skinned has two faces, so the cast states which one is passed in.
    UView* view = createPluginView(static_cast<IPlugSkinProvider*>(&plugin), "Main", nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getWidth(), 120);
    ASSERT_EQ(view->getSubViews().size(), 2u);
    EXPECT_EQ(plugin.module.asked, 1); // the slider's value came from the module
    ASSERT_FALSE(plugin.asked.empty());
    // Searched for and not compared, because the path may reach the reader with something in front
    // of it.
    EXPECT_NE(plugin.asked[0].find("pic.bmp"), std::string::npos);

    // In a window, the module's picture shows where its skin put it.
    auto* window = new UWindow(URect(50, 50, 250, 200), 0, FString("skinned"));
    // The view goes to the window, and the test does not release it itself.
    window->addView(view);
    ASSERT_TRUE(window->show());
    pump();
    // The rectangle is the image's place in the template, so the shot holds just the 8 by 8
    // picture.
    const platform::Bitmap shown = xscreenshot::shown(window->getHandle(), platform::IRect{20, 40, 28, 48},
                                                      [&] { pump(); });
    // The mask drops the top byte, which is not part of the colour. The first and last pixels
    // together show that the whole picture is in place.
    EXPECT_EQ(shown.at(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown.at(7, 7) & 0xFFFFFF, 0x0000FFu);
    window->close();
    pump();

    // A template name the module left unterminated ends inside our buffer (and names no template).
    plugin.terminated = false;
    EXPECT_EQ(createPluginView(static_cast<IPlugSkinProvider*>(&plugin), "Main", nullptr), nullptr);
    // With the window closed and the second build failed, both counts have to be at their start
    // again.
    EXPECT_EQ(plugin.refs, 1);
    EXPECT_EQ(plugin.module.refs, 1);

    plugin.addRef();
    UPlugFileSys files(&plugin);
    FPath path("pictures/knob.png", 0);
    // The size comes from the query without a buffer.
    EXPECT_EQ(files.getFileSize(&path), int64_t(plugin.picture.size()));
    FStream* stream = files.openStream(&path, 1, nullptr);
    ASSERT_NE(stream, nullptr);
    // The second read claimed 4096 bytes more, yet the stream has the size of the first answer,
    // since that is all the block holds.
    EXPECT_EQ(files.getStreamSize(stream), int64_t(plugin.picture.size()));
    EXPECT_TRUE(files.closeStream(stream));
    // Mode 1 opened the same path, while mode 2 is refused.
    EXPECT_EQ(files.openStream(&path, 2, nullptr), nullptr);
    FMemoryStream other;
    // A stream that this file system did not open has size 0 here.
    EXPECT_EQ(files.getStreamSize(&other), 0);
    EXPECT_FALSE(files.closeStream(nullptr));
}

// A peer that draws its view itself, over a connection of its own.
struct Peer final : IPlugViewPeer2
{
    // Unlike answerAs with a list of faces, this also answers the general kFUnknownIID. One
    // pointer serves all three ids.
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (iid == IPlugViewPeer::kIID || iid == IPlugViewPeer2::kIID || iid == kFUnknownIID) {
            *object = static_cast<IPlugViewPeer2*>(this);
            ++refs;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    // Keeps the X window it is given. The test draws into it from outside, and zero means that the
    // peer is not attached.
    tresult attached(uintptr_t parent) override
    {
        window = parent;
        return kResultOk;
    }
    tresult removed() override
    {
        window = 0;
        return kResultOk;
    }
    tresult idle() override
    {
        ++idles;
        return kResultOk;
    }
    tresult onWheel(int32_t) override { return kResultFalse; }
    // Only the character is kept; the other two arguments are ignored.
    tresult onKeyDown(int32_t character, int32_t, int32_t) override
    {
        keys += char(character);
        return kResultOk;
    }
    tresult onSize(const FTypes::Rect* r) override
    {
        lastSize = *r;
        return kResultOk;
    }
    tresult onFocus(bool on) override
    {
        focused = on;
        return kResultOk;
    }
    // The same 60 by 40 the factory reports, so both sources agree on the first size.
    tresult getSize(FTypes::Rect* r) override
    {
        *r = FTypes::Rect(0, 0, 60, 40);
        return kResultOk;
    }
    // The frame is kept without a reference, so it is good only until it is set to null again.
    tresult setFrame(IPlugViewFrame* f) override
    {
        frame = f;
        return kResultOk;
    }
    tresult onKeyUp(int32_t, int32_t, int32_t) override { return kResultFalse; }
    uintptr_t window = 0;
    IPlugViewFrame* frame = nullptr;
    FTypes::Rect lastSize;
    std::string keys;
    int32_t refs = 1, idles = 0;
    bool focused = false;
};

// Hands out the same peer on each request, so the peer's count tells whether the views have let go
// of it.
struct Factory final : IPlugViewFactory
{
    tresult queryInterface(const FUID& iid, void** object) override
    {
        return answerAs<IPlugViewFactory>(this, iid, object, refs);
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    tresult getViewSize(const char*, FTypes::Rect* r) override
    {
        *r = FTypes::Rect(0, 0, 60, 40);
        return kResultOk;
    }
    tresult createView(const char*, const FTypes::Rect*, IPlugViewPeer** out) override
    {
        peer.addRef();
        *out = &peer;
        return kResultOk;
    }
    Peer peer;
    int32_t refs = 1;
};

using xscreenshot::pixelOnceShown;

// The peer's window is painted by a second X client and read back from the top window, so the
// pixels show where the child window really is after each change.
TEST_F(PlugView, FactoryViewHoldsAForeignChildThatFollowsTheView)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other) << "needs an X display (xvfb-run)";
    Factory plugin;
    UView* base = createPluginView(&plugin, "Editor", nullptr);
    ASSERT_NE(base, nullptr);
    // The factory is needed only while the view is made; no reference to it is left.
    EXPECT_EQ(plugin.refs, 1);
    ASSERT_EQ(base->getSubViews().size(), 1u);
    auto* plugView = cmCast<UPlugView>(base->getSubViews()[0]);
    ASSERT_NE(plugView, nullptr);
    // Moves the 60 by 40 base away from the corner, so it covers 30 to 90 across and 20 to 60
    // down.
    base->setSize(URect(30, 20, 90, 60), false);

    auto* window = new UWindow(URect(100, 100, 400, 300), 0, FString("plugs"));
    window->addView(base);
    ASSERT_TRUE(window->show());
    pump();
    // Showing the window attached the peer, so there is now something to draw in.
    ASSERT_NE(plugin.peer.window, 0u);
    EXPECT_EQ(plugin.peer.frame, plugView->getFrame());
    // X window ids are valid across the whole server, so this connection can draw in a window made
    // by another one.
    GC gc = XCreateGC(other, Window(plugin.peer.window), 0, nullptr);
    XSetForeground(other, gc, 0xFF0000);
    // The server clips the fill to the window, so 200 by 200 covers the child at each size it has
    // in this test.
    XFillRectangle(other, Window(plugin.peer.window), gc, 0, 0, 200, 200);
    // Waits until the server has carried out the fill, before any pixel is read.
    XSync(other, False);
    const Window top = Window(platform::nativeWindow(window->getHandle()));
    // The point 40, 30 in the top window is 10, 10 inside the plug view.
    EXPECT_EQ(pixelOnceShown(other, top, 40, 30, 0xFF0000, [&] { pump(); }), 0xFF0000u);

    // The peer asks for more room: the view and its parents grow by as much.
    const FTypes::Rect bigger(0, 0, 100, 50);
    // From 60 by 40 to 100 by 50 the view gains 40 and 10, and the base grows with it, now
    // reaching to 130 across and 70 down.
    EXPECT_EQ(plugView->resizeView(&plugin.peer, &bigger), kResultOk);
    EXPECT_EQ(plugView->getWidth(), 100);
    EXPECT_EQ(base->getWidth(), 100);
    // Only the view's own peer may resize it; a request in another peer's name is refused.
    Peer stranger;
    EXPECT_EQ(plugView->resizeView(&stranger, &bigger), kResultFalse);
    XFillRectangle(other, Window(plugin.peer.window), gc, 0, 0, 200, 200);
    XSync(other, False);
    // The point 125, 65 was outside the old area, which ended at 90 and 60, so red here proves
    // that the child window grew too.
    EXPECT_EQ(pixelOnceShown(other, top, 125, 65, 0xFF0000, [&] { pump(); }), 0xFF0000u);

    // Moved with its parent.
    base->setSize(URect(150, 100, 250, 150), true);
    pump();
    XFillRectangle(other, Window(plugin.peer.window), gc, 0, 0, 200, 200);
    XSync(other, False);
    // The base now starts at 150, 100, so this point is again 10, 10 inside it.
    EXPECT_EQ(pixelOnceShown(other, top, 160, 110, 0xFF0000, [&] { pump(); }), 0xFF0000u);
    // The old place must no longer be red, which shows that the child was moved and left nothing
    // behind.
    EXPECT_NE(pixelOnceShown(other, top, 40, 30, 0xFFFFFF, [&] { pump(); }), 0xFF0000u);

    FMessage idle("Idle");
    // Idle time given to the framework's controller has to reach the peer through its plug view.
    controller->onIdle(false);
    EXPECT_GT(plugin.peer.idles, 0);
    XFreeGC(other, gc);
    window->close();
    // After closing and pumping, the peer has been removed, has lost its frame and has had its
    // reference returned.
    pump();
    EXPECT_EQ(plugin.peer.window, 0u);
    EXPECT_EQ(plugin.peer.frame, nullptr);
    EXPECT_EQ(plugin.peer.refs, 1);
    XCloseDisplay(other);
}

// A framework view that records what reaches it.
class Pad final : public UView
{
public:
    // Focusable, so that a mouse press can make it the focus view and keys can reach it.
    Pad() : UView(URect(0, 0, 120, 80), FString("pad")) { setFocusable(true); }
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        // Colour parts have 16 bits here, so a full green of 0xFFFF appears on the screen as
        // 0x00FF00.
        port.setBrush(UBrush(UColor(0, 0xFFFF, 0)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return UView::draw(update);
    }
    bool onMouseDown(const UPoint& p) override
    {
        // The point is stored as delivered, so the test can compare it with the one it sent.
        presses.push_back(p);
        return true;
    }
    bool onKeyDown(const UKeyCode& key) override
    {
        keys += char(key.character);
        return true;
    }
    std::vector<UPoint> presses;
    std::string keys;
};

// The reverse direction: a framework view is wrapped as a peer, and the test plays the host with
// plain Xlib calls. No framework window surrounds it, so the host has to drive everything through
// idle.
TEST_F(PlugView, HostPlugViewInAHostWindowPaintsAndTakesClicksAndKeys)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    Window host = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 40, 300, 200, 0, 0, 0);
    XMapWindow(d, host);
    // The window has to exist on the server before the framework, on its own connection, makes a
    // child in it.
    XSync(d, False);
    auto* pad = new Pad;
    // This reference lets the pad be examined after the host view has gone.
    pad->addRef(); // the test's
    auto* hostView = new UHostPlugView(pad);
    IPlugViewPeer2* peer = hostView->getPeerFace();
    FTypes::Rect size;
    EXPECT_EQ(peer->getSize(&size), kResultOk);
    EXPECT_EQ(size.right, 120);
    // A size change is refused while the view has no window, and so is a second attach further
    // down.
    EXPECT_EQ(peer->onSize(&size), tresult(0x80004005));
    ASSERT_EQ(peer->attached(uintptr_t(host)), kResultOk);
    EXPECT_EQ(peer->attached(uintptr_t(host)), tresult(0x80004005));
    // The peer's idle and the idle of the child windows are both run in each round, because no
    // host message loop does it here.
    auto idle = [&] {
        peer->idle();
        UChildWindow::idle();
    };
    // 60, 40 is the middle of the 120 by 80 pad, which sits in the host window's corner.
    EXPECT_EQ(pixelOnceShown(d, host, 60, 40, 0x00FF00, idle), 0x00FF00u);

    XEvent e{};
    e.xbutton.type = ButtonPress;
    // The event goes to the framework's own child window, not to the host window around it.
    e.xbutton.window = Window(platform::nativeWindow(hostView->getWindow()->getHandle()));
    e.xbutton.button = 1;
    e.xbutton.x = 30;
    e.xbutton.y = 20;
    e.xbutton.same_screen = True;
    XSendEvent(d, e.xbutton.window, False, ButtonPressMask, &e);
    XSync(d, False);
    // The event travels through the server, so the loop gives it idle rounds 5 milliseconds apart
    // until the press arrives or the deadline passes.
    for (const statedeadline::Deadline limit; !limit.passed() && pad->presses.empty();) {
        idle();
        usleep(5000);
    }
    ASSERT_EQ(pad->presses.size(), 1u);
    // The pad fills its window from the corner, so window and view coordinates are the same.
    EXPECT_EQ(pad->presses[0].x, 30);
    EXPECT_EQ(pad->presses[0].y, 20);
    // The press made the pad the focus view, where forwarded keys go.
    EXPECT_EQ(hostView->getWindow()->getFocusView(), pad);
    EXPECT_EQ(peer->onKeyDown('k', 0, 0), kResultOk);
    EXPECT_EQ(pad->keys, "k");

    // A plug view made over a host view is the framework view itself.
    peer->removed();
    // The first removal worked, so a second one finds nothing attached and fails.
    EXPECT_EQ(peer->removed(), tresult(0x80004005));
    // Keeps the host view alive beyond the next call, so that it can still be asked for its view.
    hostView->addRef();
    UView* back = UPlugView::makePlugView(peer);
    EXPECT_EQ(back, pad);
    // The view has been taken out of its wrapper, so the host view no longer holds it.
    EXPECT_EQ(hostView->getView(), nullptr);
    back->release();
    hostView->release();
    // What is left is the reference the test took at the start.
    EXPECT_EQ(pad->getRefCount(), 1);
    pad->release();
    XDestroyWindow(d, host);
    XCloseDisplay(d);
}

// Covers making the service by either id, opening windows from its description, and closing them
// one by one or together with the service.
TEST_F(PlugView, SkinServiceAnswersBothIdsAndClosesItsWindowsWithIt)
{
    for (const FUID& id : {IWizardService::kIID, kWizardServiceClassID2}) {
        FUnknown* made = createHostClassInstance(id);
        ASSERT_NE(made, nullptr);
        void* face = nullptr;
        // The face comes back as a void pointer and is read as a CmObject, from which cmCast can
        // find the wizard.
        EXPECT_EQ(made->queryInterface(kNullIID, &face), kResultOk);
        EXPECT_NE(cmCast<UIWizard>(static_cast<CmObject*>(face)), nullptr);
        made->release();
    }
    FUnknown* made = createHostClassInstance(IWizardService::kIID);
    auto* service = static_cast<IWizardService*>(made);
    UIWizard* current = UIWizard::getCurrent();
    // A null path is refused before anything is loaded.
    EXPECT_EQ(service->loadSkinFromPath(nullptr), kInvalidArgument);
    service->addDescriptionText(R"(<skin><templates><template name="Panel" size="0,0,100,60"/></templates></skin>)");
    Controller module;
    FUnknown* first = nullptr;
    FUnknown* second = nullptr;
    ASSERT_EQ(service->openWindow("Panel", &module, &first), kResultOk);
    ASSERT_EQ(service->openWindowMode2("Panel", &module, &second), kResultOk);
    // An unknown template opens nothing, and the place for the result may be null.
    EXPECT_EQ(service->openWindow("Missing", &module, nullptr), kResultFalse);
    // The service uses its own wizard while it builds windows, and the current one has to be the
    // same afterwards.
    EXPECT_EQ(UIWizard::getCurrent(), current);
    auto* service2 = static_cast<UIWizardService*>(service);
    ASSERT_NE(service2, nullptr);
    ASSERT_EQ(service2->getWindows().size(), 2u);
    auto* one = cmCast<UWindow>(static_cast<CmObject*>(first));
    auto* two = cmCast<UWindow>(static_cast<CmObject*>(second));
    ASSERT_TRUE(one && two);
    // The handle is read while the window is open, because it is needed after the window has been
    // closed.
    platform::WindowHandle twoHandle = two->getHandle();
    one->close();
    // A window that is closed on its own leaves the service's list, so the service is left with
    // one to close.
    EXPECT_EQ(service2->getWindows().size(), 1u);
    first->release();
    made->release(); // closes the window still open
    EXPECT_FALSE(platform::isWindow(twoHandle));
    // The test's reference kept the object past the closing of its window, so it is given up only
    // now.
    second->release();
    pump();
    // Both windows and the service are gone, so nothing holds the module any more except the test.
    EXPECT_EQ(module.refs, 1);
}

} // namespace plugviewtest
