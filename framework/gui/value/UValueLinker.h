#pragma once
// Work on groups of values: the linker keeps values at the normalised
// position of one master value; the activator disables a set of values and
// later re-enables exactly those it changed. Neither owns the values.

#include "framework/core/CmBitSet.h"
#include "framework/core/CmObject.h"

#include <vector>

class CmContainer;
class UValue;
class UValueContainer;

class UValueLinker : public CmObject
{
    CM_DECLARE_CLASS(UValueLinker, CmObject)

public:
    UValueLinker() = default;
    // The same master and values, without becoming the master's dependent.
    UValueLinker(const UValueLinker& other);
    ~UValueLinker() override;

    void setMaster(UValue* master);
    UValue* getMaster() const { return master; }
    void addValue(UValue* value);
    void removeValue(UValue* value);
    int32_t countValues() const { return int32_t(values.size()); }

    void update(CmObject* sender, int32_t code) override;

private:
    void propagate();

    std::vector<UValue*> values;
    UValue* master = nullptr;
    // Two linkers that link each other's master stop after one round.
    bool propagating = false;
};

class UValueActivator
{
public:
    UValueActivator() = default;
    virtual ~UValueActivator() = default;
    // The same values (still not held), the same changed bits and state, so
    // the copy can restore what the original switched.
    UValueActivator(const UValueActivator&) = default;
    UValueActivator& operator=(const UValueActivator&) = delete;

    void addValue(UValue* value);
    // Every value element of the container, in its order.
    void addValues(const CmContainer& container);
    // Every value of a controller's container, in index order.
    void addValues(const UValueContainer& container);
    // Switches each value to the state; remembers which ones it changed.
    void setActive(bool state);
    // Switches back exactly the values the last setActive changed.
    void restore();
    int32_t countValues() const { return int32_t(values.size()); }
    bool getState() const { return lastState; }

private:
    std::vector<UValue*> values;
    CmBitSet changedBits;
    bool lastState = false;
};
