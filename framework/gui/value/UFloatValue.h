#pragma once
// Float values: a number within a range shown at a precision, the same with
// a default, and one whose normalised position passes through a transform.

#include "framework/gui/value/UValue.h"

class IFloatValue : public FUnknown
{
public:
    static constexpr FUID kIID{0x86F79E00, 0x9B904F30, 0xAA215FA9, 0xFE4724BE};

    virtual void setPrecision(int32_t precision) = 0;
    virtual int32_t getPrecision() = 0;

protected:
    ~IFloatValue() = default;
};

// The mapping between stored values and normalised positions.
class IFloatTransform : public FUnknown
{
public:
    virtual float toNormalized(float value) = 0;
    virtual float fromNormalized(float position) = 0;

protected:
    ~IFloatTransform() = default;
};

// The face through which a transform value's transform is read and replaced.
class IFloatTransformHolder : public FUnknown
{
public:
    static constexpr FUID kIID{0xACA107D0, 0xC45E49F8, 0xA7D3B51B, 0xAB303194};

    virtual IFloatTransform* getTransform() = 0;
    virtual void setTransform(IFloatTransform* transform) = 0;

protected:
    ~IFloatTransformHolder() = default;
};

// The text of a number at a precision: a negative precision prints at most
// two decimals without trailing zeros; otherwise that many decimals, and a
// negative number that would print as zero prints without its minus sign.
// Never depends on the process locale.
void formatFloatText(FString& out, double number, int32_t precision);

class UFloatValue : public UValue
{
    CM_DECLARE_REGISTERED_CLASS(UFloatValue, UValue)

public:
    explicit UFloatValue(float minimum = 0, float maximum = 1);
    UFloatValue(const UFloatValue& other);

    tresult queryInterface(const FUID& iid, void** object) override;
    IFloatValue* getIFloatValue() { return &floatFace; }

    // One float; a loaded value is reported to the target.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // "Value" only.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    void setValue(int32_t value) override { setFloat(float(value)); }
    int32_t getValue() const override { return truncateToInt32(value); }
    int32_t getMin() const override { return truncateToInt32(minimum); }
    void setMin(int32_t value) override { setMinFloat(float(value)); }
    int32_t getMax() const override { return truncateToInt32(maximum); }
    void setMax(int32_t value) override { setMaxFloat(float(value)); }
    void setNormalized(float x) override;
    void decrement() override;
    void increment() override;
    void assign(UValue* other) override;
    bool getDefault(int32_t* value) const override;
    bool setDefault(int32_t value) override;
    void toString(FString& out) const override;

    void setText(const char* text) override;
    int32_t getValueType() const override { return kTypeFloat; }
    float getValueFloat() const override { return value; }
    void setValueFloat(float value, bool notify) override;
    float getMinFloat() const override { return minimum; }
    float getMaxFloat() const override { return maximum; }
    void setMinFloat(float value) override;
    void setMaxFloat(float value) override;
    float getNormalized() const override;
    bool resetToDefault() override;
    // UFloatValue: no default (false); UFloatDefValue stores and answers one.
    bool setDefaultFloat(float value) override;
    bool getDefaultFloat(float* value) const override;

    virtual float getFloat() const { return value; }
    virtual void setFloat(float x);
    virtual float boundFloat(float x) const;
    virtual void setFloatNotify(float x);

    void setPrecision(int32_t newPrecision) { precision = newPrecision; }
    int32_t getPrecision() const { return precision; }
    // The distance one increment or decrement moves.
    float getStep() const;

protected:
    float value;
    float minimum;
    float maximum;
    int32_t precision = 4;

private:
    class FloatFace final : public IFloatValue
    {
    public:
        explicit FloatFace(UFloatValue* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        void setPrecision(int32_t precision) override { owner->setPrecision(precision); }
        int32_t getPrecision() override { return owner->getPrecision(); }

    private:
        UFloatValue* owner;
    };

    FloatFace floatFace{this};
};

class UFloatDefValue : public UFloatValue
{
    CM_DECLARE_REGISTERED_CLASS(UFloatDefValue, UFloatValue)

public:
    explicit UFloatDefValue(float minimum = 0, float maximum = 1, float defaultValue = 0);
    UFloatDefValue(const UFloatDefValue& other) = default;

    bool setDefaultFloat(float value) override;
    bool getDefaultFloat(float* value) const override;

protected:
    float defaultValue;
};

class UFloatTransformValue : public UFloatDefValue
{
    CM_DECLARE_CLASS(UFloatTransformValue, UFloatDefValue)

public:
    // Range 0 to 1, value and default 0; a transform sets the range to its
    // values at the positions 0 and 1.
    explicit UFloatTransformValue(IFloatTransform* transform = nullptr);
    UFloatTransformValue(const UFloatTransformValue& other);
    ~UFloatTransformValue() override;

    tresult queryInterface(const FUID& iid, void** object) override;

    void setNormalized(float x) override;
    float getNormalized() const override;

    IFloatTransform* getTransform() const { return transform; }
    void setTransform(IFloatTransform* transform);

private:
    class HolderFace final : public IFloatTransformHolder
    {
    public:
        explicit HolderFace(UFloatTransformValue* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        IFloatTransform* getTransform() override { return owner->getTransform(); }
        void setTransform(IFloatTransform* transform) override { owner->setTransform(transform); }

    private:
        UFloatTransformValue* owner;
    };

    IFloatTransform* transform = nullptr;
    HolderFace holderFace{this};
};
