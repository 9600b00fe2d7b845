// The preset option menu and the preset popup with choices made by keys
// injected before the menu opens: a list with sub-lists opens as a
// hierarchical menu whose choice reaches the value, and the popup of a list
// answers the chosen preset's data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FPreset.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UPresetOptionMenu.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

namespace presetoptionmenutest {

class PmSetting : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(PmSetting, CmObject)

public:
    explicit PmSetting(int32_t value = 0) : value(value) {}
    PmSetting(const PmSetting& other) : CmObject(), value(other.value) {}
    int32_t value;
};
CM_REGISTER_CLASS(PmSetting);

// Records the numbers of the applied presets in order. It makes no data, since nothing is stored
// in these tests, and it relies on the lists holding PmSetting objects.
class Applied : public IPresetListOwner
{
public:
    std::vector<int32_t> values;
    CmObject* createPresetData(CmObject*) override { return nullptr; }
    void applyPresetData(CmObject*, CmObject* data) override { values.push_back(cmCast<PmSetting>(data)->value); }
};

class PresetMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        scheme = new UScheme;
        scheme->loadSystemMetrics();
        // The scheme is in place before the controller and the window are created.
        UScheme::setDefault(scheme);
        UScheme::setCurrent(scheme);
        controller = new UController(1);
        window = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
        window->show();
        // Root menu: "Keys" >, "Init", "Mine"; "Keys": "EP", "Rhodes".
        top.addPreset(new PmSetting(1), "Init", false, -1);
        top.addPreset(new PmSetting(2), "Mine", true, -1);
        FPresetList* keys = top.addSubList("Keys");
        keys->addPreset(new PmSetting(3), "EP", true, -1);
        keys->addPreset(new PmSetting(4), "Rhodes", true, -1);
    }
    void TearDown() override
    {
        window->close();
        platform::Message m;
        // PM_NOREMOVE merely looks at the queue; processMessage() takes the messages out. What
        // closing the window left behind is handled while the controller still exists.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
        delete controller;
        platform::resetWindowSystem();
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        scheme->release();
        platform::setTestMode(false);
    }
    // Queues a press and a release for each key. This has to happen before the menu opens, because
    // the call that opens it returns only after a choice or Escape.
    static void keys(std::initializer_list<int32_t> codes)
    {
        for (int32_t vk : codes) {
            platform::injectKey(vk, true);
            platform::injectKey(vk, false);
        }
    }
    UScheme* scheme = nullptr;
    UController* controller = nullptr;
    UWindow* window = nullptr;
    FPresetList top{"Synth"};
};

TEST_F(PresetMenus, ASubListsPresetIsChosenFromTheHierarchicalMenu)
{
    Applied owner;
    auto* value = new UPresetListValue(nullptr, &top, &owner);
    auto* menu = new UPresetOptionMenu(URect(10, 10, 110, 30), 0, value);
    value->release();
    window->addView(menu);
    // Down reaches "Keys", Right opens it on "EP", Down moves to "Rhodes" and Return takes it.
    keys({platform::VK_DOWN, platform::VK_RIGHT, platform::VK_DOWN, platform::VK_RETURN});
    EXPECT_TRUE(menu->onMouseDown(UPoint(5, 5)));
    // Sub-lists stand first in the menu but count after the top list: "Init" 0, "Mine" 1, "EP" 2,
    // "Rhodes" 3. The data of "Rhodes" is 4.
    EXPECT_EQ(value->getValue(), 3);
    EXPECT_EQ(owner.values, (std::vector<int32_t>{4}));
    // Escape chooses nothing.
    keys({platform::VK_ESCAPE});
    // The click still counts as handled, but the value stays and nothing is applied a second time.
    EXPECT_TRUE(menu->onMouseDown(UPoint(5, 5)));
    EXPECT_EQ(value->getValue(), 3);
    EXPECT_EQ(owner.values.size(), 1u);
}

TEST_F(PresetMenus, ThePopupOfAListAnswersTheChosenData)
{
    // The three steps down pass "Keys" and "Init" and stop on "Mine", whose data is 2.
    keys({platform::VK_DOWN, platform::VK_DOWN, platform::VK_DOWN, platform::VK_RETURN});
    CmObject* chosen = UPresetListValue::choosePreset(UPoint(100, 100), &top);
    ASSERT_TRUE(cmCast<PmSetting>(chosen));
    EXPECT_EQ(cmCast<PmSetting>(chosen)->value, 2);
    // Escape gives null, so a caller can tell that nothing was chosen.
    keys({platform::VK_ESCAPE});
    EXPECT_EQ(UPresetListValue::choosePreset(UPoint(100, 100), &top), nullptr);
}

} // namespace presetoptionmenutest
