#include "framework/gui/controls/UValueProxy.h"

#include "framework/core/CmClassRecord.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"

CM_REGISTER_CLASS(UValueProxy);
CM_REGISTER_CLASS(UAliasValue);

// ---- UValueProxy ----

UValueProxy::UValueProxy(UValue* proxied)
{
    tag = -1;
    if (proxied)
        UValueProxy::setProxiedValue(proxied);
}

UValueProxy::UValueProxy(const UValueProxy& other) : UValue(other)
{
    UValue::setTarget(nullptr, 0, false);
    if (other.value)
        UValueProxy::setProxiedValue(other.value);
}

UValueProxy::~UValueProxy()
{
    if (!value)
        return;
    UValue* old = value;
    unhook();
    value = nullptr;
    old->removeReference();
    announceChange();
}

bool UValueProxy::bindingDiffers() const
{
    return value && (value->getTarget() != target || value->getIValue2()->getTag() != tag);
}

void UValueProxy::announceChange()
{
    UController* controller = UController::getInstance();
    if (controller && controller->isGuiThread())
        CmObject::changed(kChanged);
    else
        changed(kChanged);
}

void UValueProxy::unhook()
{
    if (value)
        value->removeDependent(this);
    UValue::setTarget(nullptr, 0, false);
}

void UValueProxy::setProxiedValue(UValue* newValue)
{
    if (newValue == value) {
        if (!value)
            return;
        const bool differed = bindingDiffers();
        UValue::setTarget(value->getTarget(), value->getIValue2()->getTag(), false);
        if (differed)
            announceChange();
        return;
    }
    if (UValue* old = value) {
        unhook();
        value = nullptr;
        old->removeReference();
    }
    value = newValue;
    if (value) {
        value->addReference();
        value->addDependent(this);
        UValue::setTarget(value->getTarget(), value->getIValue2()->getTag(), false);
    }
    announceChange();
}

void UValueProxy::setProxiedTarget(CmObject* newTarget, int32_t newTag)
{
    UValue::setTarget(newTarget, newTag, false);
    if (value)
        value->setTarget(newTarget, newTag, false);
    CmObject::changed(kChanged);
}

UValue* UValueProxy::getInnermostValue() const
{
    if (value && value->isTypeOf(UValueProxy::kClassName))
        return static_cast<UValueProxy*>(value)->getInnermostValue();
    return value;
}

tresult UValueProxy::queryInterface(const FUID& iid, void** object)
{
    if (object && (iid == IValue2::kIID || iid == IValue::kIID || iid == IParameter::kIID))
        return UValue::queryInterface(iid, object);
    tresult result = CmObject::queryInterface(iid, object);
    if (result == kResultOk)
        return result;
    if (value)
        return value->queryInterface(iid, object);
    return kNoInterface;
}

void UValueProxy::update(CmObject* sender, int32_t code)
{
    if (!value || sender != value)
        return;
    if (code == kDestroyed) {
        // The value is already going: each kind drops it its own way.
        setProxiedValue(nullptr);
        return;
    }
    if (bindingDiffers())
        UValue::setTarget(value->getTarget(), value->getIValue2()->getTag(), false);
    CmObject::changed(code);
}

void UValueProxy::setTag(int32_t newTag)
{
    UValue::setTag(newTag);
    if (value)
        value->setTag(newTag);
}

// Forwarded operations; without a proxied value the setters do nothing.
void UValueProxy::setValue(int32_t v) { if (value) value->setValue(v); }
int32_t UValueProxy::getValue() const { return value ? value->getValue() : UValue::getValue(); }
int32_t UValueProxy::getMin() const { return value ? value->getMin() : UValue::getMin(); }
void UValueProxy::setMin(int32_t v) { if (value) value->setMin(v); }
int32_t UValueProxy::getMax() const { return value ? value->getMax() : UValue::getMax(); }
void UValueProxy::setMax(int32_t v) { if (value) value->setMax(v); }
int32_t UValueProxy::bound(int32_t v) const { return value ? value->bound(v) : 0; }
void UValueProxy::setNormalized(float x) { if (value) value->setNormalized(x); }
void UValueProxy::decrement() { if (value) value->decrement(); }
void UValueProxy::increment() { if (value) value->increment(); }
void UValueProxy::assign(UValue* other) { if (value) value->assign(other); }
bool UValueProxy::getDefault(int32_t* v) const { return value ? value->getDefault(v) : false; }
bool UValueProxy::setDefault(int32_t v) { return value ? value->setDefault(v) : false; }
void UValueProxy::notifyTarget() { if (value) value->notifyTarget(); }
void UValueProxy::beginEdit() { if (value) value->beginEdit(); }
void UValueProxy::endEdit() { if (value) value->endEdit(); }
bool UValueProxy::isNotifyOnEdit() const { return value ? value->isNotifyOnEdit() : false; }
void UValueProxy::setNotifyOnEdit(bool state) { if (value) value->setNotifyOnEdit(state); }
bool UValueProxy::isStepped() const { return value ? value->isStepped() : true; }
void UValueProxy::setStepped(bool state) { if (value) value->setStepped(state); }
bool UValueProxy::isEditing() const { return value ? value->isEditing() : false; }
void UValueProxy::setEditing(bool state) { if (value) value->setEditing(state); }
void UValueProxy::toString(FString& out) const { if (value) value->toString(out); }
void UValueProxy::toDisplayString(FString& out) const { if (value) value->toDisplayString(out); }
void UValueProxy::setKind(int32_t kind) { if (value) value->setKind(kind); }
int32_t UValueProxy::getKind() const { return value ? value->getKind() : 0; }

void UValueProxy::setNotify(bool notify)
{
    if (value)
        value->setNotify(notify);
    UValue::setNotify(notify);
}

void UValueProxy::setImmediateNotify(bool immediate)
{
    if (value)
        value->setImmediateNotify(immediate);
    UValue::setImmediateNotify(immediate);
}

void UValueProxy::setText(const char* text) { if (value) value->getIValue2()->setText(text); }
int32_t UValueProxy::getValueType() const { return value ? value->getIValue2()->getValueType() : kTypeNone; }
float UValueProxy::getNormalized() const { return value ? value->getIValue2()->getNormalized() : 0.0f; }
float UValueProxy::getValueFloat() const { return value ? value->getIValue2()->getValueFloat() : 0.0f; }
void UValueProxy::setValueFloat(float v, bool notify) { if (value) value->getIValue2()->setValueFloat(v, notify); }
float UValueProxy::getMinFloat() const { return value ? value->getIValue2()->getMinFloat() : 0.0f; }
float UValueProxy::getMaxFloat() const { return value ? value->getIValue2()->getMaxFloat() : 0.0f; }
void UValueProxy::setMinFloat(float v) { if (value) value->getIValue2()->setMinFloat(v); }
void UValueProxy::setMaxFloat(float v) { if (value) value->getIValue2()->setMaxFloat(v); }
bool UValueProxy::resetToDefault() { return value ? value->getIValue2()->resetToDefault() : false; }
void UValueProxy::setEnabled(bool enabled) { if (value) value->getIValue2()->setEnabled(enabled); }
bool UValueProxy::isEnabled() const { return value ? value->getIValue2()->isEnabled() : false; }

int32_t UValueProxy::updateValue(int32_t v)
{
    if (!value)
        return 0;
    int32_t answer = value->getIValue2()->setValue(v);
    // A value bound to nobody still reaches the proxy's own target.
    if (!value->getTarget() && target)
        target->update(this, kChanged);
    return answer;
}

void UValueProxy::setNormalizedNotify(float x, bool notify)
{
    if (!value)
        return;
    value->setNormalized(x);
    if (notify)
        notifyTarget();
}

// ---- UWeakValueProxy ----

UWeakValueProxy::UWeakValueProxy(UValue* proxied)
{
    if (proxied)
        UWeakValueProxy::setProxiedValue(proxied);
}

UWeakValueProxy::~UWeakValueProxy()
{
    unhook();
    value = nullptr;
}

void UWeakValueProxy::setProxiedValue(UValue* newValue)
{
    if (newValue == value)
        return;
    unhook();
    value = newValue;
    if (value) {
        value->addDependent(this);
        UValue::setTarget(value->getTarget(), value->getIValue2()->getTag(), false);
    }
}

// ---- UAliasValue ----

UAliasValue::UAliasValue(UValue* proxied)
{
    if (proxied)
        UAliasValue::setProxiedValue(proxied);
}

UAliasValue::UAliasValue(const UAliasValue& other) : UValueProxy()
{
    if (other.value)
        UAliasValue::setProxiedValue(other.value);
}

UAliasValue::~UAliasValue()
{
    if (!value)
        return;
    UValue* old = value;
    old->removeDependent(this);
    value = nullptr;
    old->removeReference();
    changed(kChanged);
}

void UAliasValue::setProxiedValue(UValue* newValue)
{
    if (newValue == value)
        return;
    if (UValue* old = value) {
        old->removeDependent(this);
        value = nullptr;
        old->removeReference();
    }
    value = newValue;
    if (value) {
        value->addReference();
        value->addDependent(this);
    }
    changed(kChanged);
}

void UAliasValue::setProxiedTarget(CmObject* newTarget, int32_t newTag)
{
    if (value)
        value->setTarget(newTarget, newTag, false);
}

void UAliasValue::setTag(int32_t newTag)
{
    UValue::setTag(newTag);
}

void UAliasValue::update(CmObject* sender, int32_t code)
{
    if (!value || sender != value)
        return;
    if (code == kDestroyed) {
        setProxiedValue(nullptr);
        return;
    }
    CmObject::changed(code);
}

// ---- UValueSelector ----

UValueSelector::UValueSelector() : index(new UIntValue(0, 1))
{
    values.setOwnership(2);
    index->addDependent(this);
}

UValueSelector::UValueSelector(const UValueSelector& other) : UValueProxy(other), index(other.index), values(other.values)
{
    index->addReference();
    index->addDependent(this);
}

UValueSelector::~UValueSelector()
{
    index->removeDependent(this);
    index->removeReference();
    index = nullptr;
}

void UValueSelector::update(CmObject* sender, int32_t code)
{
    if (sender && sender == index) {
        setProxiedValue(cmCast<UValue>(values.at(index->getValue())));
        return;
    }
    UValueProxy::update(sender, code);
}

void UValueSelector::addValue(UValue* candidate)
{
    if (!candidate || !values.add(candidate))
        return;
    index->setMax(values.count() - 1);
}

namespace {

// The desktop hands out the value under the mouse as a proxy of it.
IValue2* makeProxyFace(UValue* value)
{
    auto* proxy = new UValueProxy(value);
    IValue2* face = proxy->getValueInterface();
    proxy->release();
    return face;
}

void installDesktopValueFace() { UDesktop::setValueFaceMaker(&makeProxyFace); }

[[maybe_unused]] const char* const desktopValueFaceInit =
    registerInitFunction("UValueProxy", &installDesktopValueFace);

} // namespace
