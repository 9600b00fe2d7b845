#include "framework/gui/value/URationalValue.h"

#include "framework/core/CmClassRecord.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

CM_REGISTER_CLASS(URationalValue);

URationalValue::URationalValue()
{
    setKind(kKindNumber);
}

void URationalValue::setValue(int32_t packed)
{
    setRational(packed >> 16, packed & 0x7FFF);
}

int32_t URationalValue::getValue() const
{
    int64_t num = numerator;
    int64_t den = denominator;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Outside these the parts would overwrite each other's bits.
    num = std::clamp<int64_t>(num, INT16_MIN, INT16_MAX);
    den = std::clamp<int64_t>(den, 1, 0x7FFF);
    return int32_t((uint32_t(int32_t(num)) << 16) | uint32_t(den));
}

void URationalValue::decrement()
{
    if (numerator != INT32_MIN)
        setRationalNotify(numerator - 1, denominator);
}

void URationalValue::increment()
{
    if (numerator != INT32_MAX)
        setRationalNotify(numerator + 1, denominator);
}

void URationalValue::assign(UValue* other)
{
    if (auto* rational = cmCast<URationalValue>(other))
        setRationalNotify(rational->numerator, rational->denominator);
    else if (other)
        updateValue(other->getValue());
}

void URationalValue::toString(FString& out) const
{
    const int64_t num = numerator;
    const int64_t den = denominator;
    const bool sameSign = (num < 0) == (den < 0);
    out.assign(platform::formatText(sameSign ? "%lld/%lld" : "-%lld/%lld", (long long)std::llabs(num),
                                    (long long)std::llabs(den))
                   .c_str());
}

namespace {

// The whole text (blanks aside) is one number; a decimal comma reads as a point.
bool readWholeNumber(std::string part, double& number)
{
    if (auto comma = part.find(','); comma != std::string::npos)
        part[comma] = '.';
    const platform::ParseResult result = platform::parseDouble(part, number);
    if (result.consumed == 0 || result.outOfRange || !std::isfinite(number))
        return false;
    for (size_t i = result.consumed; i < part.size(); ++i)
        if (part[i] != ' ' && part[i] != '\t')
            return false;
    return true;
}

} // namespace

void URationalValue::setText(const char* text)
{
    if (!text)
        return;
    const std::string whole(text);
    double num = 0;
    double den = 1;
    const size_t slash = whole.find('/');
    if (slash == std::string::npos) {
        if (!readWholeNumber(whole, num))
            return;
    } else if (!readWholeNumber(whole.substr(0, slash), num) || !readWholeNumber(whole.substr(slash + 1), den)) {
        return;
    }
    setRationalNotify(truncateToInt32(num), truncateToInt32(den));
}

void URationalValue::setNumerator(int32_t value)
{
    setRational(value, denominator);
}

void URationalValue::setDenominator(int32_t value)
{
    setRational(numerator, value);
}

void URationalValue::setRational(int32_t num, int32_t den)
{
    normalize(&num, &den);
    if (num == numerator && den == denominator)
        return;
    numerator = num;
    denominator = den;
    changed(kChanged);
}

void URationalValue::getRational(int32_t* num, int32_t* den) const
{
    if (num)
        *num = numerator;
    if (den)
        *den = denominator;
}

void URationalValue::setRationalNotify(int32_t num, int32_t den)
{
    setRational(num, den);
    if (target)
        target->update(this, kChanged);
}

void URationalValue::normalize(int32_t* num, int32_t* den) const
{
    if (!num || !den)
        return;
    if (*den == 0)
        *den = 1;
    if (*num == 0) {
        *num = 1;
        return;
    }
    if (options & kForcePositive) {
        if (*den < 0)
            *den = 1;
        else if (*num < 0)
            *num = 1;
    }
}
