// A host preset bank's records and the preset data it applies, from
// arbitrary bytes. The first byte chooses: 0 the bank's binary record,
// 1 its attribute form (a binary attribute set), 2 a preset's snapshot
// (a binary attribute set) applied to a small device tree, 3 a device
// node's binary record and 4 its attribute form (a binary attribute set),
// read by a node with a preset bank. Whatever a bank takes in comes back
// whole through its own record; applied values stay within their
// parameters' ranges; a restored preset choice names a preset of the bank.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzHome.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/value/UIntValue.h"
#include "host/framework/PDeviceNode.h"
#include "host/framework/PHostPresets.h"

namespace hostpresetsfuzz {

class Node : public PDeviceNode
{
public:
    explicit Node(const char* name) : PDeviceNode(name, nullptr, nullptr)
    {
        setClassName("Fuzz");
        level.setTag(10);
        pan.setTag(20);
    }
    intptr_t getParameterInfo(int32_t selector, int32_t key, const char*) override
    {
        switch (selector) {
        case kCountParameters:
            return 2;
        case kTagAt:
            return key == 0 ? 10 : key == 1 ? 20 : -1;
        case kNameByTag:
            return key == 10 ? intptr_t("Level") : key == 20 ? intptr_t("Pan") : 0;
        case kValueByTag:
            return key == 10 ? intptr_t(&level) : key == 20 ? intptr_t(&pan) : 0;
        case kAutomatableByTag:
            return 1;
        default:
            return 0;
        }
    }
    bool inRange() const
    {
        return level.getValue() >= 0 && level.getValue() <= 100 && pan.getValue() >= -5 && pan.getValue() <= 5;
    }
    UIntValue level{0, 100};
    UIntValue pan{-5, 5};
};

// A node whose presets are the bank of its id (empty in a fresh folder).
class BankNode : public Node
{
public:
    BankNode() : Node("Banked")
    {
        bank.setBankID("Fuzz");
    }
    int32_t countPresetBanks() override { return 1; }
    CmObject* getPresetBank(int32_t index) override { return index == 0 ? &bank : nullptr; }
    bool choiceInRange()
    {
        UValue* choice = presetChoice();
        return !choice || (choice->getValue() >= 0 && choice->getValue() <= choice->getMax());
    }
    UValue* presetChoice() { return getParameter("preset"); }
    PHostPresets bank;
};

bool sameRecord(PHostPresets& a, PHostPresets& b)
{
    return std::strcmp(a.getBankName(), b.getBankName()) == 0 && a.getStorageType() == b.getStorageType() &&
           std::strcmp(a.getBankID(), b.getBankID()) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    // A bank id names a list folder in the per-user folder: a fresh one.
    static fuzzsupport::AlternatingHome home("hostpresets");
    home.next();
    const uint8_t mode = data[0] % 5;
    static uint8_t empty = 0;
    const size_t bodySize = size - 1;
    FMemoryStream stream(bodySize ? const_cast<uint8_t*>(data + 1) : &empty, int32_t(bodySize));

    if (mode == 3) {
        BankNode node;
        {
            FObjectArchive archive(&stream, false);
            node.load(archive);
        }
        if (!node.choiceInRange())
            __builtin_trap();
        return 0;
    }
    if (mode == 0) {
        PHostPresets bank;
        bool loaded = false;
        {
            FObjectArchive archive(&stream, false);
            loaded = bank.load(archive);
        }
        if (!loaded)
            return 0;
        FMemoryStream written;
        {
            FObjectArchive archive(&written, true);
            if (!bank.save(archive))
                __builtin_trap();
        }
        written.rewind();
        PHostPresets again;
        FObjectArchive archive(&written, false);
        if (!again.load(archive) || !sameRecord(bank, again))
            __builtin_trap();
        return 0;
    }

    auto* set = new FAttributes;
    FBinaryArchiveContext context(&stream, false);
    bool read = readBinaryAttributesTop(context, *set);
    set->resetAllCursors();
    if (mode == 4) {
        BankNode node;
        node.restoreAttributes(*set);
        if (!node.choiceInRange())
            __builtin_trap();
    } else if (mode == 1) {
        PHostPresets bank;
        bank.restoreAttributes(*set);
        FAttributes stored;
        PHostPresets again;
        if (!bank.storeAttributes(stored) || !again.restoreAttributes(stored) || !sameRecord(bank, again))
            __builtin_trap();
    } else if (read) {
        Node top("Top");
        auto* child = new Node("Child");
        top.addChild(child);
        PHostPresets bank;
        bank.applyPresetData(set, &top);
        if (!top.inRange() || !child->inRange())
            __builtin_trap();
    }
    set->removeReference();
    return 0;
}

} // namespace hostpresetsfuzz
