#pragma once
// Values that stand in for another value. A control is bound once, by name,
// to a proxy; the controller later points the proxy at whichever value is
// current, and every control bound to it follows.
//
// UValueProxy holds a reference on the proxied value and takes over its
// binding (target and tag). UWeakValueProxy holds none and forgets the value
// when it goes away. UAliasValue holds a reference but keeps its own binding.
// UValueSelector picks its value from a list of candidates by an index value.

#include "framework/core/CmArray.h"
#include "framework/gui/value/UValue.h"

class UIntValue;

class UValueProxy : public UValue
{
    CM_DECLARE_REGISTERED_CLASS(UValueProxy, UValue)

public:
    explicit UValueProxy(UValue* value = nullptr);
    UValueProxy(const UValueProxy& other);
    ~UValueProxy() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    void update(CmObject* sender, int32_t code) override;

    void setTag(int32_t tag) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    int32_t getMin() const override;
    void setMin(int32_t value) override;
    int32_t getMax() const override;
    void setMax(int32_t value) override;
    int32_t bound(int32_t value) const override;
    void setNormalized(float x) override;
    void setNotify(bool notify) override;
    void setImmediateNotify(bool immediate) override;
    void decrement() override;
    void increment() override;
    void assign(UValue* other) override;
    bool getDefault(int32_t* value) const override;
    bool setDefault(int32_t value) override;
    void notifyTarget() override;
    void beginEdit() override;
    void endEdit() override;
    bool isNotifyOnEdit() const override;
    void setNotifyOnEdit(bool state) override;
    bool isStepped() const override;
    void setStepped(bool state) override;
    bool isEditing() const override;
    void setEditing(bool state) override;
    void toString(FString& out) const override;
    void toDisplayString(FString& out) const override;
    void setKind(int32_t kind) override;
    int32_t getKind() const override;

    // The IValue2 face reaches the proxied value's face directly.
    void setText(const char* text) override;
    int32_t getValueType() const override;
    float getNormalized() const override;
    float getValueFloat() const override;
    void setValueFloat(float value, bool notify) override;
    float getMinFloat() const override;
    float getMaxFloat() const override;
    void setMinFloat(float value) override;
    void setMaxFloat(float value) override;
    bool resetToDefault() override;
    int32_t updateValue(int32_t value) override;
    void setNormalizedNotify(float x, bool notify) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;

    virtual void setProxiedValue(UValue* value);
    virtual void setProxiedTarget(CmObject* target, int32_t tag);
    virtual UValue* getProxiedValue() const { return value; }
    // The first value down a chain of proxies that is no proxy.
    virtual UValue* getInnermostValue() const;

protected:
    // The proxied value's binding differs from the proxy's.
    bool bindingDiffers() const;
    // At once on the GUI thread, else through the value's own change rules.
    void announceChange();
    // Detaches from the proxied value; the caller decides about its reference.
    void unhook();

    UValue* value = nullptr;
};

class UWeakValueProxy : public UValueProxy
{
    // Answers the class queries as UValueProxy does; its clone is a strong proxy.
public:
    explicit UWeakValueProxy(UValue* value);
    ~UWeakValueProxy() override;

    void setProxiedValue(UValue* value) override;
};

class UAliasValue : public UValueProxy
{
    CM_DECLARE_REGISTERED_CLASS(UAliasValue, UValueProxy)

public:
    explicit UAliasValue(UValue* value = nullptr);
    UAliasValue(const UAliasValue& other);
    ~UAliasValue() override;

    void update(CmObject* sender, int32_t code) override;
    void setTag(int32_t tag) override;
    void setProxiedValue(UValue* value) override;
    void setProxiedTarget(CmObject* target, int32_t tag) override;
};

class UValueSelector : public UValueProxy
{
    // No class record of its own: it cannot be made by name.
    CM_DECLARE_CLASS(UValueSelector, UValueProxy)

public:
    UValueSelector();
    UValueSelector(const UValueSelector& other);
    ~UValueSelector() override;

    void update(CmObject* sender, int32_t code) override;
    // Appends a candidate; what is proxied follows only the index.
    void addValue(UValue* candidate);
    UIntValue* getIndex() const { return index; }
    const CmArray& getValues() const { return values; }

private:
    UIntValue* index;
    CmArray values{0, 10};
};
