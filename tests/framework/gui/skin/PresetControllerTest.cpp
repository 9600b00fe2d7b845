// The preset controller: buttons bound to its command values fire the
// commands when pressed, and a "preset control" element makes the preset
// option menu with the style its properties or control attributes ask for.

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/FPreset.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UPresetOptionMenu.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UPresetController.h"
#include "framework/persistence/FAlertHook.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"

namespace presetcontrollertest {

// Stands in for the name prompt and answers true at once with "Typed", so storing a preset needs
// no input. It ignores the three text arguments.
bool typeName(const char*, const char*, const char*, FString& result)
{
    result = "Typed";
    return true;
}

// The least a preset list needs as an owner: each request for data gives a fresh empty object, and
// applying a preset changes nothing.
class CountingOwner : public IPresetListOwner
{
public:
    int32_t made = 0;
    // The comma expression counts the call first and then yields the new object as the result.
    CmObject* createPresetData(CmObject*) override { return ++made, new CmObject; }
    void applyPresetData(CmObject*, CmObject*) override {}
};

TEST(PresetController, CommandValuesFireWhenPressed)
{
    // The prompt belongs to the class, not to one value, so it stays set for whatever runs next
    // until the reset to null at the end.
    UPresetListValue::setNamePrompt(&typeName);
    FPresetList list("Looks");
    CountingOwner owner;
    auto* value = new UPresetListValue(nullptr, &list, &owner);
    // As a button sets its value: the target is told.
    auto press = [](UValue* command, int32_t state) { command->setValueNotify(state, true); };
    // The test does not release the value itself; it only releases the controller.
    auto* controller = new UPresetController(value);
    EXPECT_EQ(controller->getParameter("preset list"), value);
    EXPECT_EQ(controller->getParameter("other"), nullptr);
    // Asking twice must give the same pointer, so that every button bound to the name works on one
    // command value.
    UValue* store = controller->getParameter("store preset");
    ASSERT_TRUE(store);
    EXPECT_EQ(controller->getParameter("store preset"), store);
    EXPECT_EQ(store->getTarget(), controller);

    // Only a state of 1 runs the command. The 0 of a button going up must leave the list at zero
    // presets.
    press(store, 0);
    EXPECT_EQ(list.getPresetCount(), 0);
    press(store, 1);
    EXPECT_EQ(list.getPresetCount(), 1);
    EXPECT_STREQ(list.getPresetName(0), "Typed");
    EXPECT_EQ(value->getValue(), 0);

    UValue* rename = controller->getParameter("rename preset");
    // A lambda without captures converts to the plain function pointer the prompt takes.
    UPresetListValue::setNamePrompt([](const char*, const char*, const char*, FString& r) {
        r = "Renamed";
        return true;
    });
    press(rename, 1);
    EXPECT_STREQ(list.getPresetName(0), "Renamed");

    UValue* remove = controller->getParameter("remove preset");
    press(remove, 1);
    EXPECT_EQ(list.getPresetCount(), 0);
    // With the last preset gone there is no valid index, so the selection falls back from 0 to -1.
    EXPECT_EQ(value->getValue(), -1);
    controller->release();
    UPresetListValue::setNamePrompt(nullptr);
}

TEST(PresetController, PresetControlStyleFromPropertiesOrControlAttributes)
{
    FPresetList list("Looks");
    CountingOwner owner;
    auto* controller = new UPresetController(new UPresetListValue(nullptr, &list, &owner));

    auto view = elementtest::readElement(UITag::kView, "name=preset control");
    // Without properties the style is 0x10001, the base that the rows with properties below add
    // their flags to.
    EXPECT_EQ(UPresetController::styleOf(static_cast<UIViewElement*>(view.get())), 1 | 0x10000);
    UView* made = controller->createView(static_cast<UIViewElement*>(view.get()), nullptr);
    ASSERT_TRUE(cmCast<UPresetOptionMenu>(made));
    // The cast to UControl relies on the class check just above.
    EXPECT_EQ(static_cast<UControl*>(made)->getValue(), controller->getParameter("preset list"));
    made->release();

    auto withProperties = elementtest::readElement(UITag::kView, "name=preset control");
    // Calling release() on the holder gives the child up to its new parent, so that only the
    // parent frees it.
    withProperties->insertChild(elementtest::readElement(UITag::kProperty, "name=invisible;value=true").release());
    withProperties->insertChild(elementtest::readElement(UITag::kProperty, "name=hidefirst;value=true").release());
    EXPECT_EQ(UPresetController::styleOf(static_cast<UIViewElement*>(withProperties.get())),
              1 | 0x10000 | UOptionMenu::kHidden | UOptionMenu::kHideFirst);

    // A control without a style keeps none of the 1.
    auto control = elementtest::readElement(UITag::kControl, "name=preset control");
    EXPECT_EQ(UPresetController::styleOf(static_cast<UIViewElement*>(control.get())), 0x10000);

    auto other = elementtest::readElement(UITag::kView, "name=other");
    // A name the controller does not know gives null, not some default view.
    EXPECT_EQ(controller->createView(static_cast<UIViewElement*>(other.get()), nullptr), nullptr);
    controller->release();
}

} // namespace presetcontrollertest
