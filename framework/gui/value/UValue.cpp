#include "framework/gui/value/UValue.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "platform/IdlePath.h"
#include "platform/Text.h"

#include <cmath>
#include <cstring>
#include <string>

CM_REGISTER_CLASS(UValue);

// ---- Shared helpers ----

int32_t truncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

bool parseValueText(const char* text, double& number, char& op)
{
    number = 0;
    op = 0;
    if (!text)
        return false;
    std::string copy(text);
    // A decimal comma is accepted: the first comma reads as a point.
    if (auto comma = copy.find(','); comma != std::string::npos)
        copy[comma] = '.';
    size_t end = copy.size();
    while (end > 0 && (copy[end - 1] == ' ' || copy[end - 1] == '\t'))
        --end;
    if (end > 0 && std::strchr("*+-/", copy[end - 1]) && end > 1) {
        // A trailing operator applies the number before it to the value;
        // a text that is only a sign is no number.
        op = copy[end - 1];
        --end;
    }
    std::string_view body(copy.data(), end);
    double parsed = 0;
    const platform::ParseResult result = platform::parseDouble(body, parsed);
    if (result.consumed == 0 || result.outOfRange || !std::isfinite(parsed))
        return false;
    for (size_t i = result.consumed; i < body.size(); ++i)
        if (body[i] != ' ' && body[i] != '\t')
            return false;
    number = parsed;
    return true;
}

const char* translatedText(const char* key)
{
    return translateText(key);
}

UValue* getValueOf(IValue2* face)
{
    return cmCast<UValue>(cmObjectOf(face));
}

// ---- UValue ----

UValue::UValue() : flags(uint32_t(kKindPlain) | kEnabled) {}

UValue::UValue(const UValue& other) : CmObject(other), flags(other.flags), tag(other.tag), target(other.target)
{
    // Source and copy each release an owned target once.
    if (target && (flags & kOwnsTarget))
        target->addReference();
}

UValue::~UValue()
{
    if (target && (flags & kOwnsTarget))
        target->removeReference();
    target = nullptr;
    if (FDependencies* manager = FDependencies::getInstance()) {
        manager->notifyDependents(this, kDestroyed);
        manager->cancelDeferred(this);
        manager->removeDependent(this, nullptr);
    }
}

tresult UValue::queryInterface(const FUID& iid, void** object)
{
    if (object && (iid == IValue2::kIID || iid == IValue::kIID || iid == IParameter::kIID)) {
        addReference();
        *object = static_cast<IValue2*>(&face);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

IValue2* UValue::getValueInterface()
{
    // No interface wrappers are registered for values in this program, but a
    // registered one takes precedence.
    if (FUnknown* wrapper = createWrapperForObject(this)) {
        void* answer = nullptr;
        wrapper->queryInterface(IValue::kIID, &answer);
        wrapper->release();
        return static_cast<IValue2*>(static_cast<IValue*>(answer));
    }
    addReference();
    return &face;
}

void UValue::addDependent(CmObject* dependent)
{
    flags &= ~kQuiet;
    CmObject::addDependent(dependent);
}

void UValue::changed(int32_t code)
{
    if (flags & (kNotifyOff | kQuiet))
        return;
    if (flags & kImmediate)
        CmObject::changed(code);
    else
        deferChanged(code);
}

bool UValue::load(FArchive& archive)
{
    int32_t stored = 0;
    if (!archive.stream || !archive.stream->readInt32(&stored))
        return false;
    setValue(stored);
    return true;
}

bool UValue::save(FArchive& archive)
{
    return archive.stream && archive.stream->writeInt32(getValue()) && archive.getStatus() == FArchive::kOk;
}

bool UValue::storeAttributes(FAttributes& attributes)
{
    attributes.setInt("Value", getValue());
    attributes.setInt("Min", getMin());
    attributes.setInt("Max", getMax());
    return true;
}

bool UValue::restoreAttributes(FAttributes& attributes)
{
    int32_t number = 0;
    if (attributes.getInt32("Min", number))
        setMin(number);
    if (attributes.getInt32("Max", number))
        setMax(number);
    if (attributes.getInt32("Value", number))
        setValue(number);
    return true;
}

void UValue::setTarget(CmObject* newTarget, int32_t newTag, bool owned)
{
    if (target && (flags & kOwnsTarget) && target != newTarget)
        target->removeReference();
    target = newTarget;
    if (tag != newTag)
        tagChanges.fetch_add(1, std::memory_order_relaxed);
    tag = newTag;
    setFlag(kOwnsTarget, owned && newTarget);
}

void UValue::setTag(int32_t newTag)
{
    if (tag != newTag)
        tagChanges.fetch_add(1, std::memory_order_relaxed);
    tag = newTag;
}

TESSEL_IDLE_PATH void UValue::setValue(int32_t value)
{
    const uint32_t before = flags;
    setFlag(kOnState, value != 0);
    if (flags != before)
        changed(kChanged);
}

int32_t UValue::getValue() const
{
    return (flags & kOnState) ? 1 : 0;
}

int32_t UValue::getMin() const
{
    return 0;
}

void UValue::setMin(int32_t) {}

int32_t UValue::getMax() const
{
    return 1;
}

void UValue::setMax(int32_t) {}

int32_t UValue::bound(int32_t value) const
{
    if (value < getMin())
        value = getMin();
    if (value > getMax())
        value = getMax();
    return value;
}

void UValue::setNormalized(float x)
{
    const double span = double(getMax()) - double(getMin());
    setValue(truncateToInt32(double(getMin()) + std::trunc(span * double(x))));
}

void UValue::setNotify(bool notify)
{
    setFlag(kNotifyOff, !notify);
}

void UValue::setImmediateNotify(bool immediate)
{
    setFlag(kImmediate, immediate);
}

void UValue::decrement()
{
    const int32_t value = getValue();
    if (value != getMin() && value != INT32_MIN)
        updateValue(value - 1);
}

void UValue::increment()
{
    const int32_t value = getValue();
    if (value != getMax() && value != INT32_MAX)
        updateValue(value + 1);
}

void UValue::assign(UValue* other)
{
    if (other)
        updateValue(other->getValue());
}

bool UValue::getDefault(int32_t*) const
{
    return false;
}

bool UValue::setDefault(int32_t)
{
    return false;
}

void UValue::notifyTarget()
{
    if (target)
        target->update(this, kChanged);
}

bool UValue::sendEditMessage(const char* name)
{
    if (!(flags & kEditMessages) || !target)
        return false;
    FMessage message(name);
    message.setObjectAttribute("Value", this, false);
    // The target may unbind itself while it handles the message.
    CmObject* receiver = target;
    const bool plugTarget = receiver->isTypeOf(UPlugTarget::kClassName);
    receiver->notify(message);
    return plugTarget;
}

void UValue::beginEdit()
{
    flags |= kEditing;
    const bool toPlugTarget = sendEditMessage("BeginEdit");
    if (isNotifyOnEdit() && !toPlugTarget)
        notifyTarget();
}

void UValue::endEdit()
{
    flags &= ~kEditing;
    const bool toPlugTarget = sendEditMessage("EndEdit");
    if (flags & kAlwaysReportEnd) {
        notifyTarget();
        return;
    }
    const int32_t kind = getKind();
    if (isNotifyOnEdit() && !toPlugTarget && (kind == kKindNumber || kind == kKindReversed))
        notifyTarget();
}

void UValue::getTextForNormalized(float x, FString& out)
{
    const bool wasOn = !(flags & kNotifyOff);
    if (wasOn)
        setNotify(false);
    const int32_t kept = getValue();
    setNormalized(x);
    toString(out);
    setValue(kept);
    if (wasOn)
        setNotify(true);
}

void UValue::getTextForValue(int32_t value, FString& out)
{
    const bool wasOn = !(flags & kNotifyOff);
    if (wasOn)
        setNotify(false);
    const int32_t kept = getValue();
    setValue(value);
    toString(out);
    setValue(kept);
    if (wasOn)
        setNotify(true);
}

void UValue::toString(FString& out) const
{
    out.assign(translatedText((flags & kOnState) ? "On" : "Off"));
}

void UValue::setText(const char* text)
{
    updateValue(text && std::strcmp(text, translatedText("On")) == 0 ? 1 : 0);
}

float UValue::getNormalized() const
{
    const double min = getMin();
    const double max = getMax();
    if (max == min)
        return 0.0f;
    return float((double(getValue()) - min) / (max - min));
}

void UValue::setValueFloat(float value, bool notify)
{
    setValueNotify(truncateToInt32(value), notify);
}

void UValue::setMinFloat(float value)
{
    setMin(truncateToInt32(value));
}

void UValue::setMaxFloat(float value)
{
    setMax(truncateToInt32(value));
}

bool UValue::resetToDefault()
{
    int32_t value = 0;
    if (!getDefault(&value))
        return false;
    if (value == getValue())
        return true;
    const bool framed = isNotifyOnEdit();
    if (framed)
        beginEdit();
    updateValue(value);
    if (framed)
        endEdit();
    return true;
}

bool UValue::setDefaultFloat(float value)
{
    return setDefault(truncateToInt32(double(value) + 0.5));
}

bool UValue::getDefaultFloat(float* value) const
{
    int32_t number = 0;
    if (!getDefault(&number))
        return false;
    if (value)
        *value = float(number);
    return true;
}

int32_t UValue::updateValue(int32_t value)
{
    setValue(value);
    if (target) {
        target->update(this, kChanged);
        return 0;
    }
    return 0;
}

void UValue::setValueNotify(int32_t value, bool notify)
{
    setValue(value);
    if (notify)
        notifyTarget();
}

void UValue::setNormalizedNotify(float x, bool notify)
{
    setNormalized(x);
    if (notify)
        notifyTarget();
}

void UValue::setTextNotify(const char* text, bool notify)
{
    if (!text)
        return;
    if (notify) {
        setText(text);
        return;
    }
    // The setter's report to the target is lost while the target is away.
    CmObject* kept = target;
    target = nullptr;
    setText(text);
    target = kept;
}

void UValue::setListener(FUnknown* listener, int32_t newTag)
{
    CmObject* adapter = nullptr;
    if (listener) {
        adapter = new UPlugTarget(listener);
        void* editListener = nullptr;
        if (listener->queryInterface(IEditListener::kIID, &editListener) == kResultOk && editListener) {
            flags |= kEditMessages;
            static_cast<IEditListener*>(editListener)->release();
        }
    }
    setTarget(adapter, newTag, true);
}

void UValue::setEnabled(bool enabled)
{
    const uint32_t before = flags;
    setFlag(kEnabled, enabled);
    if (flags != before)
        changed(kChanged);
}

bool UValue::getOption(int32_t option) const
{
    switch (option) {
    case 1:
        return isNotifyOnEdit();
    case 2:
        return (flags & kOption2) != 0;
    case 4:
        return (flags & kOption4) != 0;
    case 8:
        return (flags & kOption8) != 0;
    default:
        return false;
    }
}

void UValue::setOption(int32_t option, bool state)
{
    if (option == 1)
        setNotifyOnEdit(state);
    else if (option == 2)
        setFlag(kOption2, state);
}

void UValue::getTextSized(char* buffer, int32_t* size) const
{
    FString text;
    toString(text);
    const int32_t length = text.length();
    if (!buffer) {
        if (size)
            *size = length + 1;
        return;
    }
    if (size) {
        if (*size <= 0)
            return;
        const int32_t count = std::min(length, *size - 1);
        std::memcpy(buffer, text.text(), size_t(count));
        buffer[count] = 0;
        buffer[*size - 1] = 0;
        return;
    }
    std::memcpy(buffer, text.text(), size_t(length) + 1);
}

void UValue::Face::getText(char* buffer128)
{
    if (!buffer128)
        return;
    FString text;
    owner->toString(text);
    const int32_t count = std::min(text.length(), 127);
    std::memcpy(buffer128, text.text(), size_t(count));
    buffer128[count] = 0;
}

// ---- UPlugTarget ----

void UPlugTarget::update(CmObject* sender, int32_t)
{
    UValue* value = cmCast<UValue>(sender);
    if (!value || !listener)
        return;
    static_cast<IValueListener*>(listener)->valueChanged(value->getIValue2(), value->getTag());
}

int32_t UPlugTarget::notify(FMessage& message)
{
    const bool begin = message.isNamed("BeginEdit");
    if (!begin && !message.isNamed("EndEdit"))
        return 0;
    UValue* value = cmCast<UValue>(message.getObjectAttribute("Value"));
    void* answer = nullptr;
    if (value && listener && listener->queryInterface(IEditListener::kIID, &answer) == kResultOk && answer) {
        auto* editListener = static_cast<IEditListener*>(answer);
        if (begin)
            editListener->beginEdit(value->getIValue2());
        else
            editListener->endEdit(value->getIValue2());
        editListener->release();
    }
    return 1;
}

// ---- Values made by class id ----

namespace {

FUnknown* createOnOffValue()
{
    auto* value = new UValue;
    value->setStepped(true);
    return value->getIValue2();
}

FUnknown* createIntDefValue()
{
    auto* value = new UIntDefValue(0, 1, 0);
    value->setStepped(true);
    return value->getIValue2();
}

FUnknown* createFloatDefValue()
{
    return (new UFloatDefValue(0, 1, 0))->getIValue2();
}

FUnknown* createStringValue()
{
    return (new UStringValue(nullptr))->getIValue2();
}

FUnknown* createStringListValue()
{
    return (new UStringListValue(nullptr))->getIValue2();
}

FUnknown* createFloatTransformValue()
{
    return (new UFloatTransformValue(nullptr))->getIValue2();
}

void registerValueHostClasses()
{
    registerHostClass(kOnOffValueClassID, &createOnOffValue);
    registerHostClass(kIntDefValueClassID, &createIntDefValue);
    registerHostClass(kFloatDefValueClassID, &createFloatDefValue);
    registerHostClass(kStringValueClassID, &createStringValue);
    registerHostClass(kStringListValueClassID, &createStringListValue);
    registerHostClass(kFloatTransformValueClassID, &createFloatTransformValue);
}

[[maybe_unused]] const char* const valueHostClassInit = registerInitFunction("UValue", &registerValueHostClasses);

} // namespace
