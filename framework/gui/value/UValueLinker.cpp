/*
 * Ties groups of values together in two ways. UValueLinker registers as a dependent of a master
 * value and, when the master reports a change, copies its normalized position to the linked
 * values. UValueActivator switches the enabled state of a group and marks in a bit set which
 * values it changed, so that restore can undo just those.
 */
#include "framework/gui/value/UValueLinker.h"

#include "framework/core/CmContainer.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/value/UValueContainer.h"

#include <algorithm>
#include <cmath>

UValueLinker::UValueLinker(const UValueLinker& other) : CmObject(other), values(other.values), master(other.master) {}

UValueLinker::~UValueLinker()
{
    if (master)
        master->removeDependent(this);
}

void UValueLinker::setMaster(UValue* newMaster)
{
    if (master)
        master->removeDependent(this);
    master = newMaster;
    if (master)
        master->addDependent(this);
    // Brings the linked values into line at once; with a null master this returns without effect.
    propagate();
}

void UValueLinker::addValue(UValue* value)
{
    if (!value || std::find(values.begin(), values.end(), value) != values.end())
        return;
    values.push_back(value);
    propagate();
}

void UValueLinker::removeValue(UValue* value)
{
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

void UValueLinker::update(CmObject* sender, int32_t code)
{
    if (!master || sender != master)
        return;
    // The pointer is dropped so that the destructor and setMaster do not call a master that is
    // gone. The linked values stay listed for the next master.
    if (code == kDestroyed) {
        master->removeDependent(this);
        master = nullptr;
        return;
    }
    propagate();
}

void UValueLinker::propagate()
{
    if (!master || propagating)
        return;
    // If setting a linked value leads back to update, the nested call ends at the check above.
    propagating = true;
    const float x = master->getIValue2()->getNormalized();
    // Walking a copy keeps the loop valid if setting a value adds or removes links.
    const std::vector<UValue*> walk(values);
    for (UValue* value : walk) {
        // A value already at the position is left alone: float round trips
        // between two linked ranges would otherwise bounce for ever.
        if (std::fabs(value->getIValue2()->getNormalized() - x) <= 1e-6f)
            continue;
        value->getIValue2()->setNormalized(x, true);
    }
    propagating = false;
}

void UValueActivator::addValue(UValue* value)
{
    if (!value)
        return;
    values.push_back(value);
    // Bit i belongs to values[i], so the set has to grow with the list.
    changedBits.setSize(int32_t(values.size()));
}

void UValueActivator::addValues(const CmContainer& container)
{
    for (int32_t i = 0; i < container.getSize(); ++i)
        if (auto* value = cmCast<UValue>(container.at(i)))
            addValue(value);
}

void UValueActivator::addValues(const UValueContainer& container)
{
    for (int32_t i = 0; i < container.countValues(); ++i)
        if (auto* value = cmCast<UValue>(container.getValueAt(i)))
            addValue(value);
}

void UValueActivator::setActive(bool state)
{
    // Marks of an earlier call are lost, so restore undoes the latest setActive alone.
    changedBits.clearAll();
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i]->isEnabled() != state) {
            values[i]->getIValue2()->setEnabled(state);
            changedBits.setBit(int32_t(i));
        }
    lastState = state;
}

void UValueActivator::restore()
{
    // A marked value had the opposite state before. After setActive(false) on enabled A and
    // disabled B, just A is marked and enabled again. Clearing the marks makes a second restore do
    // nothing.
    for (size_t i = 0; i < values.size(); ++i)
        if (changedBits.getBit(int32_t(i)))
            values[i]->getIValue2()->setEnabled(!lastState);
    changedBits.clearAll();
}
