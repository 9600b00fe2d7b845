#pragma once
// The value model: the object behind a control. A value holds a number (or,
// in subclasses, a text or a selection of a list), its range, flag bits, a
// tag and a target. It announces every change to its dependents and reports
// values and the begin and end of user edits to its target.
//
// Code that only knows interfaces reaches a value through its IValue2 face
// (a member object whose slots keep the interface order, since the face
// crosses module boundaries). The C++ operations of UValue carry out what the
// face slots do; where a face slot and a value operation share a name but not
// a meaning, the value operation has its own name (updateValue for the face's
// setValue, setListener for the face's setTarget, setNormalizedNotify for the
// face's setNormalized with a notify flag).

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

#include <atomic>
#include <cstdint>

class FMessage;

class IParameter : public FUnknown
{
public:
    static constexpr FUID kIID{0x0466B780, 0xA08611D5, 0xBECC00A0, 0xC9A636BC};

    virtual void getText(char* buffer128) = 0;
    virtual void setText(const char* text) = 0;
    virtual int32_t getValue() = 0;
    virtual int32_t setValue(int32_t value) = 0;
    virtual int32_t getMin() = 0;
    virtual int32_t getMax() = 0;
    virtual void setTarget(FUnknown* listener, int32_t tag) = 0;

protected:
    ~IParameter() = default;
};

class IValue : public IParameter
{
public:
    static constexpr FUID kIID{0x7996D80C, 0x0C444221, 0xBD9EA6D8, 0x79F33A3E};

    virtual int32_t getValueType() = 0;
    virtual int32_t getTag() = 0;
    virtual void setNotify(bool notify) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
    virtual void performEdit(bool begin) = 0;
    virtual bool isEditing() = 0;
    virtual void getTextSized(char* buffer, int32_t* size) = 0;
    virtual void setTextNotify(const char* text, bool notify) = 0;
    virtual void setValueNotify(int32_t value, bool notify) = 0;
    virtual void setMin(int32_t value) = 0;
    virtual void setMax(int32_t value) = 0;
    virtual float getValueFloat() = 0;
    virtual void setValueFloat(float value, bool notify) = 0;
    virtual float getMinFloat() = 0;
    virtual float getMaxFloat() = 0;
    virtual void setMinFloat(float value) = 0;
    virtual void setMaxFloat(float value) = 0;
    virtual float getNormalized() = 0;
    virtual void setNormalized(float value, bool notify) = 0;

protected:
    ~IValue() = default;
};

class IValue2 : public IValue
{
public:
    static constexpr FUID kIID{0x5220E2C6, 0x4521450E, 0xAF2381AF, 0x28BD2208};

    virtual CmObject* getTarget() = 0;
    virtual bool resetToDefault() = 0;
    virtual void setDefaultFloat(float value) = 0;
    virtual bool getDefaultFloat(float* value) = 0;
    virtual bool getOption(int32_t option) = 0;
    virtual void setOption(int32_t option, bool state) = 0;

protected:
    ~IValue2() = default;
};

// An outside listener bound with IValue2::setTarget.
class IValueListener : public FUnknown
{
public:
    // Not called by the value model.
    virtual tresult reserved() = 0;
    virtual tresult valueChanged(IValue2* value, int32_t tag) = 0;

protected:
    ~IValueListener() = default;
};

// What an outside listener may answer to hear of the begin and end of edits.
class IEditListener : public FUnknown
{
public:
    static constexpr FUID kIID{0xFD4E5827, 0xC8984306, 0xB49DF0B7, 0x8A80AF22};

    virtual tresult beginEdit(IValue2* value) = 0;
    virtual tresult endEdit(IValue2* value) = 0;

protected:
    ~IEditListener() = default;
};

// Class ids of the values made for code outside the framework.
inline constexpr FUID kOnOffValueClassID{0x6F1A9248, 0x4D0548A6, 0x88FCF26A, 0xAF46D307};
inline constexpr FUID kIntDefValueClassID{0x5ABBE926, 0xA52F4F46, 0x93593657, 0x5562669A};
inline constexpr FUID kFloatDefValueClassID{0x20042660, 0x62E44B3C, 0x9384A3AA, 0x1968EF4B};
inline constexpr FUID kStringValueClassID{0xFDD71653, 0x030545AD, 0x95DBBBB8, 0x46E2BD74};
inline constexpr FUID kStringListValueClassID{0x220D8C5A, 0xF2FE42E9, 0xB8B0EBC0, 0x9CC2DE74};
inline constexpr FUID kFloatTransformValueClassID{0x1B8853E2, 0xA7C14F2E, 0x9D2B1945, 0x86D0735E};

class UValue : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UValue, CmObject)

public:
    // Flag bits.
    static constexpr uint32_t kKindMask = 0xF;
    static constexpr uint32_t kQuiet = 0x10;
    static constexpr uint32_t kOwnsTarget = 0x20;
    static constexpr uint32_t kOnState = 0x100;
    static constexpr uint32_t kEnabled = 0x200;
    static constexpr uint32_t kEditing = 0x400;
    static constexpr uint32_t kNotifyOff = 0x800;
    static constexpr uint32_t kImmediate = 0x1000;
    static constexpr uint32_t kNotifyOnEdit = 0x2000;
    static constexpr uint32_t kOption2 = 0x4000;
    static constexpr uint32_t kStepped = 0x8000;
    static constexpr uint32_t kEditMessages = 0x10000;
    static constexpr uint32_t kOption4 = 0x20000;
    static constexpr uint32_t kFineStep = 0x40000;
    static constexpr uint32_t kAlwaysReportEnd = 0x80000;
    static constexpr uint32_t kOption8 = 0x100000;

    // Kinds (the low four flag bits).
    static constexpr int32_t kKindPlain = 1;
    static constexpr int32_t kKindNumber = 2;
    static constexpr int32_t kKindList = 3;
    static constexpr int32_t kKindReversed = 4;

    // Kinds of number (IValue2::getValueType).
    static constexpr int32_t kTypeNone = 0;
    static constexpr int32_t kTypeInt = 1;
    static constexpr int32_t kTypeFloat = 2;
    static constexpr int32_t kTypeString = 3;

    UValue();
    UValue(const UValue& other);
    UValue& operator=(const UValue&) = delete;
    ~UValue() override;

    // The three value interface ids answer the face with a reference.
    tresult queryInterface(const FUID& iid, void** object) override;
    IValue2* getIValue2() { return &face; }
    // The face handed to interface-only code, with a reference added.
    IValue2* getValueInterface();

    void addDependent(CmObject* dependent) override;
    // Off and quiet announce nothing; immediate announces at once, otherwise
    // the change waits in the dependents manager's deferred queue.
    void changed(int32_t code = kChanged) override;

    // One int32, the value.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // "Value", "Min", "Max".
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // ---- Own operations ----
    virtual void setTarget(CmObject* target, int32_t tag, bool owned);
    virtual void setTag(int32_t tag);
    virtual void setValue(int32_t value);
    virtual int32_t getValue() const;
    virtual int32_t getMin() const;
    virtual void setMin(int32_t value);
    virtual int32_t getMax() const;
    virtual void setMax(int32_t value);
    virtual int32_t bound(int32_t value) const;
    virtual void setNormalized(float x);
    virtual void setNotify(bool notify);
    virtual void setImmediateNotify(bool immediate);
    virtual void decrement();
    virtual void increment();
    virtual void assign(UValue* other);
    virtual bool getDefault(int32_t* value) const;
    virtual bool setDefault(int32_t value);
    virtual void notifyTarget();
    virtual void beginEdit();
    virtual void endEdit();
    virtual bool isNotifyOnEdit() const { return (flags & kNotifyOnEdit) != 0; }
    virtual void setNotifyOnEdit(bool state) { setFlag(kNotifyOnEdit, state); }
    virtual bool isStepped() const { return (flags & kStepped) != 0; }
    virtual void setStepped(bool state) { setFlag(kStepped, state); }
    virtual bool isFineStep() const { return (flags & kFineStep) != 0; }
    virtual void setFineStep(bool state) { setFlag(kFineStep, state); }
    virtual bool isEditing() const { return (flags & kEditing) != 0; }
    virtual void setEditing(bool state) { setFlag(kEditing, state); }
    virtual void getTextForNormalized(float x, FString& out);
    virtual void getTextForValue(int32_t value, FString& out);
    virtual void toString(FString& out) const;
    virtual void toDisplayString(FString& out) const { toString(out); }
    virtual void setKind(int32_t kind) { flags = (flags & ~kKindMask) | (uint32_t(kind) & kKindMask); }
    virtual int32_t getKind() const { return int32_t(flags & kKindMask); }

    // ---- What the IValue2 face does; subclasses replace these ----
    // Sets the value from a text the user typed (the target hears of it).
    virtual void setText(const char* text);
    virtual int32_t getValueType() const { return kTypeNone; }
    virtual float getNormalized() const;
    virtual float getValueFloat() const { return float(getValue()); }
    virtual void setValueFloat(float value, bool notify);
    virtual float getMinFloat() const { return float(getMin()); }
    virtual float getMaxFloat() const { return float(getMax()); }
    virtual void setMinFloat(float value);
    virtual void setMaxFloat(float value);
    virtual bool resetToDefault();
    virtual bool setDefaultFloat(float value);
    virtual bool getDefaultFloat(float* value) const;

    // The face's setValue: set, then the target hears of it; the target's
    // answer, else 0.
    virtual int32_t updateValue(int32_t value);
    void setValueNotify(int32_t value, bool notify);
    virtual void setNormalizedNotify(float x, bool notify);
    // Without notify the target does not hear of the change.
    void setTextNotify(const char* text, bool notify);
    // Binds an outside listener through a UPlugTarget that the value owns.
    void setListener(FUnknown* listener, int32_t tag);
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return (flags & kEnabled) != 0; }
    bool getOption(int32_t option) const;
    void setOption(int32_t option, bool state);
    // Text forms of the face: at most size - 1 characters.
    void getTextSized(char* buffer, int32_t* size) const;

    uint32_t getFlags() const { return flags; }
    int32_t getTag() const { return tag; }
    // Bumped whenever a value's tag changes: what a container found by tag may be stale then.
    static uint32_t tagChangeCount() { return tagChanges.load(std::memory_order_relaxed); }
    CmObject* getTarget() const { return target; }
    bool ownsTarget() const { return (flags & kOwnsTarget) != 0; }

    // For the owner's bits (edit messages, end always reports, options).
    void setFlag(uint32_t bit, bool state) { flags = state ? (flags | bit) : (flags & ~bit); }

protected:
    // Reports to the target for begin/end: true when the target was a UPlugTarget.
    bool sendEditMessage(const char* name);

    uint32_t flags;
    int32_t tag = 0;
    CmObject* target = nullptr;

    static inline std::atomic<uint32_t> tagChanges{0};

private:
    class Face final : public IValue2
    {
    public:
        explicit Face(UValue* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        void getText(char* buffer128) override;
        void setText(const char* text) override { owner->setText(text); }
        int32_t getValue() override { return owner->getValue(); }
        int32_t setValue(int32_t value) override { return owner->updateValue(value); }
        int32_t getMin() override { return owner->getMin(); }
        int32_t getMax() override { return owner->getMax(); }
        void setTarget(FUnknown* listener, int32_t tag) override { owner->setListener(listener, tag); }
        int32_t getValueType() override { return owner->getValueType(); }
        int32_t getTag() override { return owner->tag; }
        void setNotify(bool notify) override { owner->setNotify(notify); }
        void setEnabled(bool enabled) override { owner->setEnabled(enabled); }
        bool isEnabled() override { return owner->isEnabled(); }
        void performEdit(bool begin) override { begin ? owner->beginEdit() : owner->endEdit(); }
        bool isEditing() override { return owner->isEditing(); }
        void getTextSized(char* buffer, int32_t* size) override { owner->getTextSized(buffer, size); }
        void setTextNotify(const char* text, bool notify) override { owner->setTextNotify(text, notify); }
        void setValueNotify(int32_t value, bool notify) override { owner->setValueNotify(value, notify); }
        void setMin(int32_t value) override { owner->setMin(value); }
        void setMax(int32_t value) override { owner->setMax(value); }
        float getValueFloat() override { return owner->getValueFloat(); }
        void setValueFloat(float value, bool notify) override { owner->setValueFloat(value, notify); }
        float getMinFloat() override { return owner->getMinFloat(); }
        float getMaxFloat() override { return owner->getMaxFloat(); }
        void setMinFloat(float value) override { owner->setMinFloat(value); }
        void setMaxFloat(float value) override { owner->setMaxFloat(value); }
        float getNormalized() override { return owner->getNormalized(); }
        void setNormalized(float value, bool notify) override { owner->setNormalizedNotify(value, notify); }
        CmObject* getTarget() override { return owner->target; }
        bool resetToDefault() override { return owner->resetToDefault(); }
        void setDefaultFloat(float value) override { owner->setDefaultFloat(value); }
        bool getDefaultFloat(float* value) override { return owner->getDefaultFloat(value); }
        bool getOption(int32_t option) override { return owner->getOption(option); }
        void setOption(int32_t option, bool state) override { owner->setOption(option, state); }

    private:
        UValue* owner;
    };

    Face face{this};
};

// The value behind an IValue2 face (no reference added); null for a face of
// another kind of object.
UValue* getValueOf(IValue2* face);

// Lets an outside listener (an FUnknown that is not a framework object) be a
// value's target. The listener is borrowed: its owner keeps it alive while a
// value is bound to it.
class UPlugTarget : public CmObject
{
    CM_DECLARE_CLASS(UPlugTarget, CmObject)

public:
    explicit UPlugTarget(FUnknown* listener = nullptr) : listener(listener) {}
    UPlugTarget(const UPlugTarget& other) : CmObject(other), listener(other.listener) {}

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    FUnknown* getListener() const { return listener; }

private:
    FUnknown* listener;
};

// Helpers the numeric kinds share.
// Truncation toward zero that saturates at the int32 range (NaN gives 0).
int32_t truncateToInt32(double value);
// Reads a text the user typed as a number: optional blanks, a number with a
// point or a comma as decimal separator (never the process locale's), and
// optionally one operator character (* + - /) at its end. False when the text
// holds anything else; `op` is the operator or 0.
bool parseValueText(const char* text, double& number, char& op);
// The translated text of a key ("On", "Off", unit words).
const char* translatedText(const char* key);
