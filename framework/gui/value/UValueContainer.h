#pragma once
// The most common controller: values registered under names (usually bound
// to a target with a tag), found by name for the skin's controls and by tag
// for their owner. The container owns what is registered in it.

#include "framework/core/FString.h"
#include "framework/gui/value/IController.h"

#include <utility>
#include <vector>

class FAttributes;
class FDefaults;

class UValueContainer : public IController
{
public:
    UValueContainer() = default;
    UValueContainer(const UValueContainer&) = delete;
    UValueContainer& operator=(const UValueContainer&) = delete;
    ~UValueContainer() override;

    // getValue.
    UValue* getParameter(const char* name) override { return getValue(name); }
    // The first value in registration order with that tag.
    virtual UValue* getValueByTag(int32_t tag);

    // Registering: each binds the new value to the target with the tag (or
    // only sets the tag without a target) and answers it; the container keeps
    // the creator's reference.
    UValue* addValue(CmObject* target, int32_t tag, const char* name);
    UValue* addStringValue(CmObject* target, int32_t tag, const char* name);
    UValue* addStringListValue(CmObject* target, int32_t tag, const char* name);
    // Proxies belong to the controls layer; null while it is not linked.
    UValue* addValueProxy(CmObject* target, int32_t tag, const char* name);
    UValue* addValueProxy2(CmObject* target, int32_t tag, const char* name);
    UValue* addIntValue(CmObject* target, int32_t tag, const char* name, int32_t minimum, int32_t maximum);
    UValue* addIntDefValue(CmObject* target, int32_t tag, const char* name, int32_t minimum, int32_t maximum,
                           int32_t defaultValue);
    UValue* addFloatRangeValue(CmObject* target, int32_t tag, const char* name, float minimum, float maximum);
    UValue* addFloatValue(CmObject* target, int32_t tag, const char* name, float minimum, float maximum,
                          float defaultValue);
    // The value's reference passes to the container.
    UValue* addExistingValue(CmObject* target, int32_t tag, const char* name, UValue* value);
    // Any object, not bound; its reference passes to the container.
    void addObject(CmObject* object, const char* name);
    // A plain value bound to the named command (tag 0), when there is one.
    UValue* addCommandValue(const char* category, const char* command, const char* name);

    // The first value of that name (exact bytes); empty names never match.
    UValue* getValue(const char* name) const;
    UValue* getValueProxy(int32_t tag);
    CmObject* getValueAt(int32_t index) const;
    int32_t countValues() const { return int32_t(entries.size()); }
    int32_t indexOfValue(const CmObject* value) const;
    // Null out of range or for an empty name.
    const char* getNameAt(int32_t index) const;
    // "" for an empty name, null when not registered.
    const char* getNameOf(const CmObject* value) const;
    const char* getNameOfTag(int32_t tag);
    void removeAll();
    void setAllEnabled(bool state);

    // By tag and by name; nothing happens (or the default answers) without a
    // value of the needed kind.
    int32_t getIntValueOf(int32_t tag);
    int32_t getValueNumber(const char* name);
    void setIntValueOf(int32_t tag, int32_t value);
    void setValueNumber(const char* name, int32_t value);
    void updateIntValueOf(int32_t tag, int32_t value);
    void updateValueNumber(const char* name, int32_t value);
    float getNormalizedOf(int32_t tag);
    void setNormalizedOf(int32_t tag, float x);
    float getFloatValueOf(int32_t tag);      // -1.0 without a float value
    float getValueFloat(const char* name);   // 0.0 without a float value
    void setFloatValueOf(int32_t tag, float value);
    void setValueFloat(const char* name, float value);
    void setStringValueOf(int32_t tag, const char* text);
    void setValueString(const char* name, const char* text);
    void setValueEnabled(int32_t tag, bool state);
    void setValueEnabledByName(const char* name, bool state);
    void getValueTextOf(int32_t tag, FString& out);
    void getValueText(const char* name, FString& out);
    void setValueTextOf(int32_t tag, const char* text);
    void setValueText(const char* name, const char* text);
    void setValueTextNotifyOf(int32_t tag, const char* text, bool notify);
    void toggleValueOf(int32_t tag);
    void toggleValue(const char* name);

    // The key of a value is its name (string values as texts, float values as
    // doubles, the others as integers).
    bool restoreValue(const char* name, FDefaults& defaults, const char* key = nullptr);
    // Stops at the first missing key (the values before it are set).
    bool restoreValues(FDefaults& defaults);
    bool storeValue(const char* name, FDefaults& defaults, const char* key = nullptr);
    bool storeValues(FDefaults& defaults);
    bool restoreValuesFromAttributes(FAttributes& attributes);
    bool storeValuesToAttributes(FAttributes& attributes);

private:
    UValue* registerValue(UValue* value, CmObject* target, int32_t tag, const char* name);
    UValue* lookup(const char* name) { return getParameter(name); }

    std::vector<std::pair<FString, CmObject*>> entries;
    // The values by tag, each tag's first in the list, stably sorted: the
    // editor looks values up by tag in every status pass, and a scan of
    // hundreds of values costs more than the work. Made again at the second
    // look-up after the list or any tag changed.
    std::vector<std::pair<int32_t, UValue*>> byTag;
    uint32_t byTagAsOf = 0;
    bool byTagValid = false, byTagPending = false;
};

// A value container that is also a reference-counted object.
class CmValueContainer : public UValueContainer, public CmObject
{
    CM_DECLARE_CLASS(CmValueContainer, CmObject)

public:
    CmValueContainer() = default;
    CmValueContainer(const CmValueContainer&) = delete;

    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return nullptr; }
    int32_t notify(FMessage& message) override { return CmObject::notify(message); }
};
