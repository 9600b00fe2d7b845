#include "host/framework/PPresetChoiceValue.h"

#include "framework/core/CmClassRecord.h"
#include "host/framework/PDeviceNode.h"
#include "host/framework/PPresetBank.h"

CM_REGISTER_CLASS(PPresetChoiceValue);

PPresetChoiceValue::PPresetChoiceValue(PDeviceNode* node, PPresetBank* bank, int32_t index)
    : index(index), node(node), previous(index)
{
    setKind(kKindReversed);
    setStepped(true);
    attachBank(bank, index);
}

PPresetChoiceValue::PPresetChoiceValue(const PPresetChoiceValue& other)
    : UValue(other), index(other.index), node(other.node), bank(other.bank), text(other.text),
      previous(other.previous)
{
}

PPresetChoiceValue::~PPresetChoiceValue()
{
    dropBank();
}

void PPresetChoiceValue::dropBank()
{
    if (bank && dependent)
        bank->removeDependent(this);
    dependent = false;
    bank = nullptr;
}

bool PPresetChoiceValue::attachBank(PPresetBank* newBank, int32_t newIndex)
{
    if (!newBank || !node)
        return false;
    dropBank();
    bank = newBank;
    bank->addDependent(this);
    dependent = true;
    // A stored index may name a preset the bank no longer has.
    index = bound(newIndex);
    previous = index;
    changed(kChanged);
    return true;
}

void PPresetChoiceValue::update(CmObject* sender, int32_t code)
{
    if (sender && sender == bank && code == kDestroyed) {
        bank->removeDependent(this);
        dependent = false;
        bank = nullptr;
        return;
    }
    UValue::update(sender, code);
}

int32_t PPresetChoiceValue::getMax() const
{
    if (!node || !bank)
        return 0;
    const int32_t last = PPresetBank::countAllPresets(bank) - 1;
    return last < 0 ? 0 : last;
}

void PPresetChoiceValue::setValue(int32_t value)
{
    value = bound(value);
    if (value == index)
        return;
    index = value;
    changed(kChanged);
}

int32_t PPresetChoiceValue::updateValue(int32_t value)
{
    previous = index;
    return UValue::updateValue(value);
}

void PPresetChoiceValue::revert()
{
    setValue(previous);
}

void PPresetChoiceValue::toString(FString& out) const
{
    if (!text.isEmpty()) {
        out = text;
        return;
    }
    if (!bank)
        return;
    if (PPresetBank::countAllPresets(bank) == 0) {
        out = "";
        return;
    }
    int32_t local = 0;
    if (PPresetBank* holder = PPresetBank::findPreset(bank, index, local)) {
        const char* name = holder->getPresetName(local);
        out = name ? name : "";
    }
}

void PPresetChoiceValue::setText(const char* newText)
{
    int32_t local = 0;
    PPresetBank* holder = bank ? PPresetBank::findPreset(bank, index, local) : nullptr;
    if (holder && holder->canRenamePreset() && holder->renamePreset(newText, local))
        changed(kChanged);
}
