#include "framework/gui/value/UIntValue.h"

#include "framework/core/CmClassRecord.h"
#include "platform/IdlePath.h"
#include "platform/Text.h"

#include <cmath>

CM_REGISTER_CLASS(UIntValue);
CM_REGISTER_CLASS(UIntDefValue);

UIntValue::UIntValue(int32_t minimum, int32_t maximum) : value(minimum), minimum(minimum), maximum(maximum)
{
    setKind(kKindNumber);
}

TESSEL_IDLE_PATH void UIntValue::setValue(int32_t number)
{
    number = bound(number);
    if (number == value)
        return;
    value = number;
    changed(kChanged);
}

void UIntValue::setMin(int32_t number)
{
    if (number == minimum)
        return;
    minimum = number;
    if (maximum < number)
        maximum = number;
    if (value < number)
        setValue(number);
    else
        changed(kChanged);
}

void UIntValue::setMax(int32_t number)
{
    if (number == maximum)
        return;
    maximum = number;
    if (number < value)
        setValue(number);
    else
        changed(kChanged);
}

void UIntValue::setNormalized(float x)
{
    // In doubles: the span of a full int32 range does not fit an int32.
    const double span = double(maximum) - double(minimum);
    setValue(truncateToInt32(double(minimum) + std::trunc(span * double(x) + 0.5)));
}

void UIntValue::toString(FString& out) const
{
    out.assign(platform::formatInt(value).c_str());
}

void UIntValue::setText(const char* text)
{
    double number = 0;
    char op = 0;
    if (!parseValueText(text, number, op))
        return;
    const double current = value;
    double result = 0;
    switch (op) {
    case '*':
        result = std::trunc(current * number);
        break;
    case '+':
        result = std::trunc(number) + current;
        break;
    case '-':
        result = current - std::trunc(number);
        break;
    case '/':
        if (number == 0)
            return;
        result = std::trunc(current / number);
        break;
    default:
        result = std::trunc(number);
        break;
    }
    updateValue(truncateToInt32(result));
}

float UIntValue::getNormalized() const
{
    if (maximum == minimum)
        return 0.0f;
    return float((double(value) - double(minimum)) / (double(maximum) - double(minimum)));
}

UIntDefValue::UIntDefValue(int32_t minimum, int32_t maximum, int32_t defaultValue)
    : UIntValue(minimum, maximum), defaultValue(defaultValue)
{
}

bool UIntDefValue::getDefault(int32_t* number) const
{
    if (number)
        *number = defaultValue;
    return true;
}

bool UIntDefValue::setDefault(int32_t number)
{
    defaultValue = number;
    return true;
}
