#include "framework/gui/value/UFloatValue.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/gui/value/URationalValue.h"
#include "platform/Text.h"

#include <cmath>
#include <string>

CM_REGISTER_CLASS(UFloatValue);
CM_REGISTER_CLASS(UFloatDefValue);

void formatFloatText(FString& out, double number, int32_t precision)
{
    if (precision < 0) {
        std::string text = platform::formatText("%.2lf", number);
        const size_t point = text.find('.');
        if (point != std::string::npos && point + 3 == text.size()) {
            if (text[point + 1] == '0' && text[point + 2] == '0')
                text.resize(point);
            else if (text[point + 2] == '0')
                text.resize(point + 2);
        }
        out.assign(text.c_str());
        return;
    }
    // Beyond this the text would outgrow any display of a value.
    if (precision > 30)
        precision = 30;
    if (number < 0 && std::fabs(number) * std::pow(10.0, precision) < 0.5)
        number = 0;
    out.assign(platform::formatText("%.*lf", int(precision), number).c_str());
}

// ---- UFloatValue ----

UFloatValue::UFloatValue(float minimum, float maximum) : value(minimum), minimum(minimum), maximum(maximum)
{
    setKind(kKindNumber);
}

UFloatValue::UFloatValue(const UFloatValue& other)
    : UValue(other), value(other.value), minimum(other.minimum), maximum(other.maximum), precision(other.precision)
{
}

tresult UFloatValue::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IFloatValue::kIID) {
        addReference();
        *object = static_cast<IFloatValue*>(&floatFace);
        return kResultOk;
    }
    return UValue::queryInterface(iid, object);
}

bool UFloatValue::load(FArchive& archive)
{
    float stored = 0;
    if (!archive.stream || !archive.stream->readFloat(&stored))
        return false;
    setFloatNotify(stored);
    return true;
}

bool UFloatValue::save(FArchive& archive)
{
    return archive.stream && archive.stream->writeFloat(getFloat()) && archive.getStatus() == FArchive::kOk;
}

bool UFloatValue::storeAttributes(FAttributes& attributes)
{
    attributes.setFloat("Value", getFloat());
    return true;
}

bool UFloatValue::restoreAttributes(FAttributes& attributes)
{
    double stored = 0;
    if (attributes.getDouble("Value", stored))
        setFloatNotify(float(stored));
    return true;
}

void UFloatValue::setNormalized(float x)
{
    setFloat(minimum + (maximum - minimum) * x);
}

float UFloatValue::getStep() const
{
    if (precision == 1)
        return 0.1f;
    if (precision == 2 || precision < 0)
        return 0.01f;
    return 1.0f;
}

namespace {

// A step too small for the float at this magnitude would leave the value
// where it is: move it by at least one representable number.
float steppedFloat(float value, float step, bool up)
{
    const float next = up ? value + step : value - step;
    if (next != value || !std::isfinite(value))
        return next;
    return std::nextafter(value, up ? HUGE_VALF : -HUGE_VALF);
}

} // namespace

void UFloatValue::decrement()
{
    setFloatNotify(steppedFloat(getFloat(), getStep(), false));
}

void UFloatValue::increment()
{
    setFloatNotify(steppedFloat(getFloat(), getStep(), true));
}

void UFloatValue::assign(UValue* other)
{
    if (!other)
        return;
    if (auto* floatValue = cmCast<UFloatValue>(other)) {
        setFloatNotify(floatValue->getFloat());
    } else if (auto* rational = cmCast<URationalValue>(other)) {
        // The true quotient: 3/2 is 1.5.
        setFloatNotify(float(double(rational->getNumerator()) / double(rational->getDenominator())));
    } else {
        updateValue(other->getValue());
    }
}

bool UFloatValue::getDefault(int32_t* number) const
{
    float stored = 0;
    if (!getDefaultFloat(&stored))
        return false;
    if (number)
        *number = truncateToInt32(stored);
    return true;
}

bool UFloatValue::setDefault(int32_t number)
{
    return setDefaultFloat(float(number));
}

void UFloatValue::toString(FString& out) const
{
    formatFloatText(out, value, precision);
}

void UFloatValue::setText(const char* text)
{
    double number = 0;
    char op = 0;
    if (!parseValueText(text, number, op))
        return;
    const float x = float(number);
    float result = 0;
    switch (op) {
    case '*':
        result = value * x;
        break;
    case '+':
        result = x + value;
        break;
    case '-':
        result = value - x;
        break;
    case '/':
        if (x == 0)
            return;
        result = value / x;
        break;
    default:
        result = x;
        break;
    }
    setFloatNotify(result);
}

void UFloatValue::setValueFloat(float x, bool notify)
{
    setFloat(x);
    if (notify)
        notifyTarget();
}

void UFloatValue::setMinFloat(float x)
{
    if (x == minimum || std::isnan(x))
        return;
    minimum = x;
    if (x > maximum)
        maximum = x;
    if (x > value)
        setFloat(x);
    else
        changed(kChanged);
}

void UFloatValue::setMaxFloat(float x)
{
    if (x == maximum || std::isnan(x))
        return;
    maximum = x;
    if (x < value)
        setFloat(x);
    else
        changed(kChanged);
}

float UFloatValue::getNormalized() const
{
    if (maximum == minimum)
        return 0.0f;
    return (value - minimum) / (maximum - minimum);
}

bool UFloatValue::resetToDefault()
{
    float stored = 0;
    if (!getDefaultFloat(&stored))
        return false;
    if (stored == value)
        return true;
    const bool framed = isNotifyOnEdit();
    if (framed)
        beginEdit();
    setFloatNotify(stored);
    if (framed)
        endEdit();
    return true;
}

bool UFloatValue::setDefaultFloat(float)
{
    return false;
}

bool UFloatValue::getDefaultFloat(float*) const
{
    return false;
}

void UFloatValue::setFloat(float x)
{
    // Not a number is no position in any range.
    if (std::isnan(x))
        return;
    x = boundFloat(x);
    if (x == value)
        return;
    value = x;
    changed(kChanged);
}

float UFloatValue::boundFloat(float x) const
{
    if (x < getMinFloat())
        x = getMinFloat();
    if (x > getMaxFloat())
        x = getMaxFloat();
    return x;
}

void UFloatValue::setFloatNotify(float x)
{
    setFloat(x);
    if (target)
        target->update(this, kChanged);
}

// ---- UFloatDefValue ----

UFloatDefValue::UFloatDefValue(float minimum, float maximum, float defaultValue)
    : UFloatValue(minimum, maximum), defaultValue(defaultValue)
{
}

bool UFloatDefValue::setDefaultFloat(float x)
{
    defaultValue = x;
    return true;
}

bool UFloatDefValue::getDefaultFloat(float* x) const
{
    if (x)
        *x = defaultValue;
    return true;
}

// ---- UFloatTransformValue ----

UFloatTransformValue::UFloatTransformValue(IFloatTransform* newTransform) : UFloatDefValue(0, 1, 0)
{
    setTransform(newTransform);
}

UFloatTransformValue::UFloatTransformValue(const UFloatTransformValue& other)
    : UFloatDefValue(other), transform(other.transform)
{
    if (transform)
        transform->addRef();
}

UFloatTransformValue::~UFloatTransformValue()
{
    if (transform)
        transform->release();
}

tresult UFloatTransformValue::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IFloatTransformHolder::kIID) {
        addReference();
        *object = static_cast<IFloatTransformHolder*>(&holderFace);
        return kResultOk;
    }
    return UFloatDefValue::queryInterface(iid, object);
}

void UFloatTransformValue::setTransform(IFloatTransform* newTransform)
{
    if (newTransform)
        newTransform->addRef();
    if (transform)
        transform->release();
    transform = newTransform;
    if (transform) {
        setMinFloat(transform->fromNormalized(0));
        setMaxFloat(transform->fromNormalized(1));
    }
}

void UFloatTransformValue::setNormalized(float x)
{
    if (transform)
        setFloat(transform->fromNormalized(x));
    else
        UFloatDefValue::setNormalized(x);
}

float UFloatTransformValue::getNormalized() const
{
    return transform ? transform->toNormalized(value) : UFloatDefValue::getNormalized();
}
