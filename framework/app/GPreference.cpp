#include "framework/app/GPreference.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/controls/UPasswordDisplay.h"
#include "framework/gui/controls/UPathSelectorView.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"

CM_REGISTER_CLASS(GPreference);
CM_REGISTER_CLASS(GPreferenceValue);
CM_REGISTER_CLASS(GPrefBoolValue);
CM_REGISTER_CLASS(GPathPreference);

int32_t GPreferenceValue::labelWidth = 80;

namespace {

bool setLabelWidth()
{
    if (isDoubleByteLanguage(getUILanguageIndex()))
        GPreferenceValue::labelWidth = 120;
    return true;
}

[[maybe_unused]] FInitializer labelWidthInitializer(&setLabelWidth, "GPreferenceValue");

constexpr int32_t kSliderControl = 5;
constexpr int32_t kSliderStyle = 0x408;

// A string value exactly (its subclasses store numbers), a float value or
// anything derived from it, and every other value as an integer.
enum class StoredKind { kString, kFloat, kInt };

StoredKind storedKind(const UValue* value)
{
    if (cmNameEquals(value->getClassName(), "UStringValue"))
        return StoredKind::kString;
    if (value->isTypeOf("UFloatValue"))
        return StoredKind::kFloat;
    return StoredKind::kInt;
}

UValue* newValueOfType(int32_t type, const char* title)
{
    switch (type) {
    case GPreferenceValue::kCheckBox:
    case GPreferenceValue::kButton:
        return new UValue();
    case GPreferenceValue::kTextField:
    case GPreferenceValue::kPassword:
        return new UStringValue(title);
    default:
        return new UIntValue(0, 1000);
    }
}

int32_t dialogMetric(const char* name)
{
    return UScheme::getDialogMetric(name);
}

UView* newSlider(const URect& r, UValue* value)
{
    UScheme* scheme = UScheme::getDialogOrCurrent();
    return scheme ? scheme->createControl(kSliderControl, r, kSliderStyle, value, nullptr) : nullptr;
}

} // namespace

// ---- GPreference ----

void GPreference::setStorage(const char* groupName, const char* keyName)
{
    group = groupName ? groupName : "";
    key = keyName ? keyName : "";
}

bool GPreference::getStorageName(FString& out) const
{
    if (key.isEmpty())
        return false;
    out = group;
    out.append(key.text());
    return true;
}

void GPreference::setStorageName(const char* name)
{
    group = "";
    key = name ? name : "";
}

FDefaults* GPreference::storedGroup() const
{
    if (group.isEmpty() || key.isEmpty())
        return nullptr;
    return getDefaults(group.text(), 0, true);
}

// ---- GPreferenceValue ----

GPreferenceValue::GPreferenceValue(int32_t type, const char* title, UValue* value) : GPreference(title)
{
    setUp(type, value);
}

GPreferenceValue::GPreferenceValue(int32_t type, const char* title, GPreferenceCallback callback, int32_t tag,
                                   UValue* value)
    : GPreference(title)
{
    this->type = type;
    this->value = value ? value : newValueOfType(type, title);
    setCallback(callback, tag);
    defaultValue = static_cast<UValue*>(this->value->clone());
    defaultValue->setTarget(this, kDefaultTag, false);
}

GPreferenceValue::GPreferenceValue(const GPreferenceValue& other)
    : GPreference(other), defaultValue(other.defaultValue), value(other.value), controlValue(other.controlValue),
      type(other.type), callback(other.callback), unit(other.unit), commandName(other.commandName)
{
    for (UValue* v : {defaultValue, value, controlValue})
        if (v)
            v->addRef();
}

GPreferenceValue::~GPreferenceValue()
{
    for (UValue* v : {value, defaultValue, controlValue}) {
        if (!v)
            continue;
        if (v->getTarget() == this)
            v->setTarget(nullptr, v->getTag(), false);
        v->release();
    }
}

void GPreferenceValue::setUp(int32_t newType, UValue* newValue)
{
    type = newType;
    value = newValue ? newValue : newValueOfType(newType, getName().text());
    defaultValue = static_cast<UValue*>(value->clone());
    defaultValue->setTarget(this, kDefaultTag, false);
}

void GPreferenceValue::assignQuietly(UValue* to, UValue* from)
{
    CmObject* target = to->getTarget();
    const int32_t tag = to->getTag();
    to->setTarget(nullptr, tag, false);
    to->assign(from);
    to->setTarget(target, tag, false);
}

void GPreferenceValue::setCallback(GPreferenceCallback newCallback, int32_t tag)
{
    callback = newCallback;
    if (callback && value) {
        value->setTarget(this, tag, false);
        callback(value, 0);
    }
}

void GPreferenceValue::update(CmObject* sender, int32_t code)
{
    if (code != kChanged || !sender)
        return;
    if (sender == defaultValue && value) {
        // The live value follows its default without telling the application.
        assignQuietly(value, defaultValue);
    } else if (sender == value) {
        callBack(value, 1);
    } else if (sender == controlValue && type == kButton && value) {
        value->assign(controlValue);
    }
}

void GPreferenceValue::resetToDefault()
{
    if (controlValue && type != kButton)
        controlValue->assign(defaultValue);
}

void GPreferenceValue::apply()
{
    if (controlValue && value && type != kButton)
        value->assign(controlValue);
}

UView* GPreferenceValue::createControl(const URect& rect)
{
    if (!value)
        return nullptr;
    if (!controlValue) {
        controlValue = static_cast<UValue*>(value->clone());
        controlValue->setTarget(this, kControlTag, false);
    }
    callBack(value, 0);
    if (type == kButton)
        assignQuietly(controlValue, value);
    else
        controlValue->assign(value);

    const char* title = getName().text();
    const int32_t lw = labelWidth;
    const int32_t x = rect.left, y = rect.top;
    const int32_t fieldHeight = dialogMetric("datafieldheight");
    UTextDisplay* field = nullptr;
    switch (type) {
    case kCheckBox:
        return new UCheckBox(URect(x, y, x + rect.getWidth(), y + dialogMetric("checkboxheight")), controlValue,
                             title);
    case kTextField:
        field = new UTextEdit(URect(x, y, x + 3 * lw, y + fieldHeight), 1, controlValue, FString(title), 2 * lw);
        break;
    case kOptionMenu:
        return new UOptionMenu(URect(x, y, x + 3 * lw, y + fieldHeight), 0x10001, controlValue, FString(title),
                               2 * lw);
    case kNumberBox:
        field = new UValueBox(URect(x, y, x + 2 * lw, y + fieldHeight), 1, controlValue, FString(title), lw);
        break;
    case kSliderRow: {
        const int32_t sliderWidth = 2 * lw - 46;
        auto* row = new UView(URect(x, y, x + rect.getWidth(), y + fieldHeight), FString());
        row->addView(new ULabel(URect(0, 0, 20, fieldHeight), FString(translateText("min")), ULabel::kLeft, 0));
        if (UView* slider = newSlider(URect(20, 0, 20 + sliderWidth, fieldHeight), controlValue))
            row->addView(slider);
        const int32_t maxLeft = 20 + sliderWidth + 3;
        row->addView(
            new ULabel(URect(maxLeft, 0, maxLeft + 20, fieldHeight), FString(translateText("max")), ULabel::kLeft, 0));
        const int32_t titleLeft = maxLeft + 20 + 10;
        if (titleLeft < rect.getWidth())
            row->addView(new ULabel(URect(titleLeft, 0, rect.getWidth(), fieldHeight), FString(title), ULabel::kLeft, 0));
        return row;
    }
    case kSliderFrame: {
        const int32_t m = dialogMetric("margin");
        const int32_t inner = 2 * lw;
        auto* frame = new UFrame(URect(x, y, x + inner + 2 * m, y + 2 * fieldHeight), 3, FString(title));
        // The caption's height is the frame's to tell: size it around its client area.
        const int32_t captionTop = frame->getClientRect().top;
        const int32_t left = m - frame->getClientRect().left;
        frame->setSize(URect(x, y, x + inner + 2 * m, y + captionTop + 2 * fieldHeight + m / 2 + m), false);
        if (UView* slider = newSlider(URect(left, 0, left + inner, fieldHeight), controlValue))
            frame->addView(slider);
        frame->addView(new UTextDisplay(URect(left, fieldHeight + m / 2, left + inner, 2 * fieldHeight + m / 2), 0x202,
                                        controlValue, FString(), -1));
        return frame;
    }
    case kButton: {
        auto* button = new UTextButton(
            URect(x, y, x + dialogMetric("buttonwidth"), y + dialogMetric("buttonheight")), 0, controlValue, title);
        button->setAttachment(UView::kAttachLeft);
        // A long title widens the button rather than being cut off.
        button->autoSize(1, 0);
        return button;
    }
    case kPassword:
        field = new UPasswordDisplay(URect(x, y, x + 2 * lw, y + fieldHeight), 1, controlValue, FString(), 2 * lw);
        break;
    default:
        return nullptr;
    }
    if (!unit.isEmpty())
        field->setUnits(unit.text());
    return field;
}

void GPreferenceValue::discardControl()
{
    if (!controlValue)
        return;
    controlValue->setTarget(nullptr, 0, false);
    controlValue->release();
    controlValue = nullptr;
}

int GPreferenceValue::step()
{
    if (controlValue || !value || (type != kCheckBox && type != kOptionMenu))
        return -1;
    if (value->getValue() == value->getMax())
        value->updateValue(value->getMin());
    else
        value->increment();
    return value->getValue();
}

void GPreferenceValue::setStorage(const char* groupName, const char* keyName)
{
    GPreference::setStorage(groupName, keyName);
    FDefaults* defaults = getDefaults(getGroup().text(), 0, true);
    if (!defaults || !value)
        return;
    callBack(value, 0);
    const char* k = getKey().text();
    switch (storedKind(value)) {
    case StoredKind::kString:
        defaults->initString(k, static_cast<UStringValue*>(value)->getString().text());
        break;
    case StoredKind::kFloat:
        defaults->initFloat(k, static_cast<UFloatValue*>(value)->getFloat());
        break;
    case StoredKind::kInt:
        defaults->initInt(k, value->getValue());
        break;
    }
}

void GPreferenceValue::saveDefaults()
{
    if (getGroup().isEmpty() || getKey().isEmpty() || !value)
        return;
    callBack(value, 0);
    FDefaults* defaults = storedGroup();
    if (!defaults)
        return;
    const char* k = getKey().text();
    switch (storedKind(value)) {
    case StoredKind::kString:
        defaults->setString(k, static_cast<UStringValue*>(value)->getString().text());
        break;
    case StoredKind::kFloat:
        defaults->setFloat(k, static_cast<UFloatValue*>(value)->getFloat());
        break;
    case StoredKind::kInt:
        defaults->setInt(k, value->getValue());
        break;
    }
}

void GPreferenceValue::loadDefaults()
{
    FDefaults* defaults = storedGroup();
    if (!defaults || !value)
        return;
    const char* k = getKey().text();
    const StoredKind kind = storedKind(value);
    if (!callback) {
        switch (kind) {
        case StoredKind::kString: {
            const char* text = defaults->getString(k);
            static_cast<UStringValue*>(value)->setText(text ? text : "");
            break;
        }
        case StoredKind::kFloat:
            static_cast<UFloatValue*>(value)->setFloat(float(defaults->getFloat(k)));
            break;
        case StoredKind::kInt:
            value->setValue(defaults->getInt(k));
            break;
        }
        return;
    }
    // The stored setting reaches the application through a temporary value.
    UValue* temporary = nullptr;
    if (kind == StoredKind::kString) {
        const char* text = defaults->getString(k);
        temporary = new UStringValue(text ? text : "");
        temporary->setTag(value->getTag());
    } else {
        temporary = static_cast<UValue*>(value->clone());
        temporary->setTarget(nullptr, value->getTag(), false);
        if (kind == StoredKind::kFloat)
            static_cast<UFloatValue*>(temporary)->setFloat(float(defaults->getFloat(k)));
        else
            temporary->setValue(defaults->getInt(k));
    }
    callback(temporary, 1);
    temporary->release();
    callback(value, 0);
}

bool GPreferenceValue::storeAttributes(FAttributes& attributes)
{
    if (controlValue) {
        controlValue->storeAttributes(attributes);
    } else if (value) {
        callBack(value, 0);
        value->storeAttributes(attributes);
    }
    return true;
}

bool GPreferenceValue::restoreAttributes(FAttributes& attributes)
{
    if (controlValue) {
        controlValue->restoreAttributes(attributes);
    } else if (value) {
        value->restoreAttributes(attributes);
        callBack(value, 1);
    }
    return true;
}

// ---- GPrefBoolValue ----

GPrefBoolValue::GPrefBoolValue(const char* title, bool* flag) : flag(flag)
{
    setName(title);
    setUp(kCheckBox, new UValue());
    const int32_t state = flag && *flag ? 1 : 0;
    defaultValue->setValue(state);
    value->setValue(state);
    value->setTarget(this, 0, false);
}

void GPrefBoolValue::update(CmObject* sender, int32_t code)
{
    if (sender == value && code == kChanged) {
        if (callback)
            callback(value, 1);
        else if (flag)
            *flag = value->getValue() != 0;
        return;
    }
    GPreferenceValue::update(sender, code);
}

UView* GPrefBoolValue::createControl(const URect& rect)
{
    if (flag && value)
        value->setValue(*flag ? 1 : 0);
    return GPreferenceValue::createControl(rect);
}

void GPrefBoolValue::setStorage(const char* groupName, const char* keyName)
{
    GPreference::setStorage(groupName, keyName);
    if (FDefaults* defaults = getDefaults(getGroup().text(), 0, true); defaults && flag)
        defaults->initInt(getKey().text(), *flag ? 1 : 0);
}

void GPrefBoolValue::saveDefaults()
{
    if (FDefaults* defaults = storedGroup(); defaults && flag)
        defaults->setInt(getKey().text(), *flag ? 1 : 0);
}

void GPrefBoolValue::loadDefaults()
{
    FDefaults* defaults = storedGroup();
    if (!defaults || !flag)
        return;
    *flag = defaults->getInt(getKey().text()) != 0;
    if (value)
        value->setValue(*flag ? 1 : 0);
}

bool GPrefBoolValue::storeAttributes(FAttributes& attributes)
{
    int32_t state = 0;
    if (controlValue)
        state = controlValue->getValue() != 0 ? 1 : 0;
    else if (flag)
        state = *flag ? 1 : 0;
    attributes.setInt("State", state);
    return true;
}

bool GPrefBoolValue::restoreAttributes(FAttributes& attributes)
{
    bool state = false;
    if (!attributes.getBool("State", state))
        return true;
    if (controlValue) {
        controlValue->setValue(state ? 1 : 0);
    } else if (flag) {
        *flag = state;
        if (value)
            value->setValue(state ? 1 : 0);
    }
    return true;
}

// ---- GPathPreference ----

GPathPreference::GPathPreference(const char* title, FNPath* path) : GPreference(title), path(path)
{
    if (path) {
        path->addRef();
        defaultPath = new FNPath(*path);
    }
}

GPathPreference::GPathPreference(const GPathPreference& other)
    : GPreference(other), path(other.path), defaultPath(other.defaultPath ? new FNPath(*other.defaultPath) : nullptr),
      control(nullptr)
{
    if (path)
        path->addRef();
}

GPathPreference::~GPathPreference()
{
    if (path)
        path->release();
    if (defaultPath)
        defaultPath->release();
}

void GPathPreference::resetToDefault()
{
    if (!path || !defaultPath)
        return;
    path->assign(*defaultPath);
    if (control) {
        if (FNPath* shown = control->getPathValue())
            shown->assign(*defaultPath);
        control->applyPath();
    }
}

void GPathPreference::apply()
{
    if (control && path)
        if (FNPath* edited = control->getPathValue())
            path->assign(*edited);
}

UView* GPathPreference::createControl(const URect& rect)
{
    URect r(rect);
    r.bottom = r.top + 2 * dialogMetric("buttonheight");
    control = new UPathSelectorView(r, 33, nullptr, getName().text(), translateText("Browse..."), nullptr);
    if (path)
        if (FNPath* shown = control->getPathValue())
            shown->assign(*path);
    control->applyPath();
    return control;
}

void GPathPreference::setStorage(const char* groupName, const char* keyName)
{
    GPreference::setStorage(groupName, keyName);
    FDefaults* defaults = getDefaults(getGroup().text(), 0, true);
    if (!defaults || !path)
        return;
    if (!defaults->getObject(getKey().text(), "FNPath"))
        defaults->setObject(getKey().text(), new FNPath(*path));
}

void GPathPreference::saveDefaults()
{
    if (FDefaults* defaults = storedGroup(); defaults && path)
        defaults->setObject(getKey().text(), new FNPath(*path));
}

void GPathPreference::loadDefaults()
{
    FDefaults* defaults = storedGroup();
    if (!defaults || !path)
        return;
    if (auto* stored = static_cast<FNPath*>(defaults->getObject(getKey().text(), "FNPath")))
        path->assign(*stored);
}

bool GPathPreference::storeAttributes(FAttributes& attributes)
{
    FNPath* source = control ? control->getPathValue() : path;
    if (source)
        source->storeAttributes(attributes);
    return true;
}

bool GPathPreference::restoreAttributes(FAttributes& attributes)
{
    if (control) {
        if (FNPath* shown = control->getPathValue())
            shown->restoreAttributes(attributes);
        control->applyPath();
    } else if (path) {
        path->restoreAttributes(attributes);
    }
    return true;
}
