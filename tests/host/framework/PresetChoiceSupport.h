#pragma once
// A device node with a host preset bank in a per-user folder of its own, and
// the skin of the preset browser, for the preset choice tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UIntValue.h"
#include "host/framework/PDeviceNode.h"
#include "host/framework/PHostPresets.h"
#include "host/framework/PPresetChoice.h"
#include "host/framework/PPresetChoiceValue.h"
#include "tests/support/TempHome.h"

namespace presetchoicetest {

// A synth with one parameter, "Level" (tag 10), whose presets live in the
// bank of its id. A preset stored from a node with `foreign` set holds a tag
// this synth does not have: it cannot be applied.
class SynthNode : public PDeviceNode
{
public:
    explicit SynthNode(const char* bankID) : PDeviceNode("Synth", nullptr, nullptr)
    {
        level.setTag(10);
        bank = new PHostPresets;
        bank->setBankID(bankID);
        bank->setName(bankID);
    }
    ~SynthNode() override
    {
        if (bank)
            bank->release();
    }
    intptr_t getParameterInfo(int32_t selector, int32_t key, const char*) override
    {
        const int32_t tag = foreign ? 99 : 10;
        switch (selector) {
        case kCountParameters:
            return 1;
        case kTagAt:
            return key == 0 ? tag : -1;
        case kNameByTag:
            return key == tag ? intptr_t("Level") : 0;
        case kValueByTag:
            return key == tag ? intptr_t(&level) : 0;
        case kAutomatableByTag:
            return key == tag;
        default:
            return 0;
        }
    }
    int32_t countPresetBanks() override { return bank ? 1 : 0; }
    CmObject* getPresetBank(int32_t index) override { return index == 0 ? bank : nullptr; }
    // Gives the bank up, as a device whose presets go away does.
    void dropBank()
    {
        if (bank)
            bank->release();
        bank = nullptr;
    }

    UIntValue level{0, 100};
    PHostPresets* bank = nullptr;
    bool foreign = false;
};

inline std::string presetName(const char* prefix, int32_t i)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s %02d", prefix, int(i));
    return text;
}

// Presets "<prefix> 01" ... of levels first, first + 1, ...
inline void fill(PPresetBank* bank, int32_t count, const char* prefix, int32_t first = 1)
{
    SynthNode maker("unused");
    for (int32_t i = 1; i <= count; ++i) {
        maker.level.setValue(first + i - 1);
        ASSERT_TRUE(bank->storePreset(&maker, presetName(prefix, i).c_str()));
    }
}

// The titles of the entries the tree shows below its root, depth first,
// indented by two spaces per level (only entries whose parents are expanded).
inline std::vector<std::string> shownTree(GTree* tree)
{
    std::vector<std::string> out;
    if (!tree || !tree->getRoot())
        return out;
    std::function<void(GTreeEntry*, int)> walk = [&](GTreeEntry* entry, int depth) {
        if (!entry->isExpanded())
            return;
        for (int32_t i = 0; GTreeEntry* child = entry->getChildAt(i); ++i) {
            out.push_back(std::string(size_t(depth) * 2, ' ') + tree->getEntryTitle(child));
            walk(child, depth + 1);
        }
    };
    walk(tree->getRoot(), 0);
    return out;
}

inline GTreeEntry* entryTitled(GTree* tree, const char* title)
{
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone(); it.next())
        if (const char* t = tree->getEntryTitle(it.getCurrent()); t && std::string(t) == title)
            return it.getCurrent();
    return nullptr;
}

// The browser's template: the filter field above the tree.
inline constexpr const char* kBrowserSkin =
    "<skin>"
    "<template name='PopupPresetBrowser' size='0,0,230,400'>"
    "<edit name='filter' style='immediate' size='4,4,222,20' attach='left right'/>"
    "<view name='tree' size='0,28,230,400' attach='all'/>"
    "</template>"
    "<template name='Device' size='0,0,200,40'>"
    "<control name='Presets' class='PresetChoice' size='10,10,150,28'/>"
    "</template>"
    "</skin>";

// A per-user folder of its own for the preset pool, and the filter text cleared.
struct PresetHome
{
    PresetHome()
    {
        EXPECT_TRUE(registerStandardFolders("PresetChoiceTest"));
        clearFilter();
    }
    ~PresetHome() { clearFilter(); }
    static void clearFilter()
    {
        PPresetChoiceInformer none(nullptr, nullptr);
        none.setFilter("");
    }
    testsupport::TempHome home;
};

} // namespace presetchoicetest
