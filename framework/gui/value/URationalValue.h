#pragma once
// A fraction shown as numerator, slash, denominator. Neither part is ever 0.
// The integer form packs both: the numerator in the upper 16 bits, the
// denominator in the lower 15.

#include "framework/gui/value/UValue.h"

class URationalValue : public UValue
{
    CM_DECLARE_REGISTERED_CLASS(URationalValue, UValue)

public:
    // Option bit: a negative part becomes 1.
    static constexpr int16_t kForcePositive = 1;

    URationalValue();
    URationalValue(const URationalValue& other) = default;

    // The packed form; parts beyond 16 (numerator) and 15 (denominator) bits
    // are clamped into them, and the sign is carried by the numerator.
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    int32_t getMin() const override { return 0; }
    void setMin(int32_t) override {}
    int32_t getMax() const override { return 100; }
    void setMax(int32_t) override {}
    void decrement() override;
    void increment() override;
    void assign(UValue* other) override;
    void toString(FString& out) const override;
    // "3/4", "6" (6/1); a text that is not one or two numbers of that form
    // changes nothing.
    void setText(const char* text) override;

    virtual void setNumerator(int32_t numerator);
    virtual void setDenominator(int32_t denominator);
    virtual int32_t getNumerator() const { return numerator; }
    virtual int32_t getDenominator() const { return denominator; }
    virtual void setRational(int32_t numerator, int32_t denominator);
    virtual void getRational(int32_t* numerator, int32_t* denominator) const;
    virtual void setRationalNotify(int32_t numerator, int32_t denominator);
    virtual void normalize(int32_t* numerator, int32_t* denominator) const;

    void setOptions(int16_t value) { options = value; }
    int16_t getOptions() const { return options; }

private:
    int32_t numerator = 1;
    int32_t denominator = 1;
    int16_t options = 0;
};
