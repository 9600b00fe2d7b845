/*
 * Converts between a preset's index in its own bank and its global index over the whole tree, and
 * passes the applying of presets on to a device node. Both directions rest on countAllPresets:
 * findPreset walks down and subtracts the sizes of what it passes, getIndexOffset walks up and
 * adds them. They must agree on the order of numbering, so a change to one needs the same change
 * in the other.
 */
#include "host/framework/PPresetBank.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"
#include "framework/gui/value/UValue.h"
#include "host/framework/PDeviceNode.h"

CM_REGISTER_ABSTRACT_CLASS(PPresetBank);

namespace {

PPresetBank* bankChild(FNode* bank, int32_t index)
{
    return cmCast<PPresetBank>(bank->getChild(index));
}

} // namespace

// The derived part is already gone at this point, so a dependent may compare the pointer but must
// not call the bank's pure virtual methods.
PPresetBank::~PPresetBank()
{
    changed(kDestroyed);
}

// Returns true even when the bank refuses renaming and nothing was changed.
bool PPresetBank::renameBank(const char* text)
{
    if (canRenameBank())
        setBankName(text);
    return true;
}

bool PPresetBank::applyPreset(int32_t index, PDeviceNode* node)
{
    if (index < 0)
        return true;
    if (node)
        if (UValue* choice = node->getPresetChoice())
            choice->setValue(toGlobalIndex(this, index));
    return true;
}

bool PPresetBank::beginApply(int32_t index, PDeviceNode* node, FAttributes* data)
{
    return node && node->beginPresetLoad(index, data, this);
}

bool PPresetBank::endApply(int32_t index, PDeviceNode* node, FAttributes* data)
{
    return node && node->endPresetLoad(index, data, this);
}

bool PPresetBank::removePresets(CmContainer& container)
{
    if (container.count() == 0)
        return false;
    bool ok = true;
    for (int32_t i = 0, n = container.count(); i < n; ++i) {
        CmObject* element = container.at(i);
        if (!cmCast<FAttributes>(element))
            continue;
        // The index is looked up afresh for each element, because an earlier removal may have
        // shifted the later presets. A failed removal makes the result false but does not stop the
        // loop.
        int32_t index = indexOfPreset(element);
        if (index >= 0)
            ok = removePreset(index) && ok;
    }
    return ok;
}

int32_t PPresetBank::countAllPresets(PPresetBank* bank)
{
    return countAllPresets(bank, 0);
}

int32_t PPresetBank::countAllPresets(PPresetBank* bank, int32_t depth)
{
    if (!bank)
        return 0;
    int32_t count = bank->countPresets();
    if (count < 0)
        count = 0;
    if (depth >= kMaxDepth)
        return count;
    for (int32_t i = 0, n = bank->countChildren(); i < n; ++i)
        if (PPresetBank* child = bankChild(bank, i))
            count += countAllPresets(child, depth + 1);
    return count;
}

// Take a root with 3 presets and sub-banks A with 2 and B with 4. Index 6 is past the root's own;
// A ends at 5, so B is next and the local index becomes 6 - 5 = 1.
PPresetBank* PPresetBank::findPreset(PPresetBank* bank, int32_t globalIndex, int32_t& localIndex)
{
    localIndex = globalIndex;
    if (!bank || globalIndex < 0)
        return nullptr;
    for (int32_t depth = 0; localIndex >= bank->countPresets(); ++depth) {
        if (depth >= kMaxDepth)
            return nullptr;
        int32_t start = bank->countPresets();
        PPresetBank* next = nullptr;
        for (int32_t i = 0, n = bank->countChildren(); i < n && !next; ++i) {
            PPresetBank* child = bankChild(bank, i);
            if (!child)
                continue;
            int32_t count = countAllPresets(child, depth + 1);
            if (localIndex < start + count)
                next = child;
            else
                start += count;
        }
        if (!next)
            return nullptr;
        localIndex -= start;
        bank = next;
    }
    return bank;
}

// Adds what is numbered before the bank at each level: the parent's own presets and the subtrees
// of earlier siblings. For B in that tree this is 3 + 2 = 5, so its local index 1 is global 6.
int32_t PPresetBank::getIndexOffset(PPresetBank* bank)
{
    int32_t offset = 0;
    for (int32_t depth = 0; bank && depth < kMaxDepth; ++depth) {
        auto* parent = cmCast<PPresetBank>(bank->getParent());
        if (!parent)
            break;
        offset += parent->countPresets();
        for (int32_t i = 0, n = parent->countChildren(); i < n; ++i) {
            PPresetBank* child = bankChild(parent, i);
            if (child == bank)
                break;
            if (child)
                offset += countAllPresets(child, depth + 1);
        }
        bank = parent;
    }
    return offset;
}

int32_t PPresetBank::toGlobalIndex(PPresetBank* bank, int32_t localIndex)
{
    if (!bank || localIndex < 0 || localIndex >= bank->countPresets())
        return -1;
    return localIndex + getIndexOffset(bank);
}
