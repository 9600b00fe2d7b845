#pragma once
// Integer values: a number kept within a range, and the same with a default.

#include "framework/gui/value/UValue.h"

class UIntValue : public UValue
{
    CM_DECLARE_REGISTERED_CLASS(UIntValue, UValue)

public:
    // The value starts at the minimum.
    explicit UIntValue(int32_t minimum = 0, int32_t maximum = 1);
    UIntValue(const UIntValue& other) = default;

    void setValue(int32_t value) override;
    int32_t getValue() const override { return value; }
    int32_t getMin() const override { return minimum; }
    void setMin(int32_t value) override;
    int32_t getMax() const override { return maximum; }
    void setMax(int32_t value) override;
    // Rounds to the nearest step for positions 0 to 1.
    void setNormalized(float x) override;
    void toString(FString& out) const override;

    // "2*" doubles, "10+" adds, "3-" subtracts, "4/" divides; a text that is
    // no number of that form changes nothing.
    void setText(const char* text) override;
    int32_t getValueType() const override { return kTypeInt; }
    float getNormalized() const override;

protected:
    int32_t value;
    int32_t minimum;
    int32_t maximum;
};

class UIntDefValue : public UIntValue
{
    CM_DECLARE_REGISTERED_CLASS(UIntDefValue, UIntValue)

public:
    // The value starts at the minimum, not at the default.
    explicit UIntDefValue(int32_t minimum = 0, int32_t maximum = 1, int32_t defaultValue = 0);
    UIntDefValue(const UIntDefValue& other) = default;

    bool getDefault(int32_t* value) const override;
    bool setDefault(int32_t value) override;

protected:
    int32_t defaultValue;
};
