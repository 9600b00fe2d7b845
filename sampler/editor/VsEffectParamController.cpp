/*
 * Presents one effect's parameters as values a skin can bind to and keeps both sides in step. An
 * edited value arrives in update, which writes it to the effect, and a preset applied to the
 * effect arrives in effectChanged, which reads the parameters back into the values. The preset
 * controller works on a list filtered by the effect's name, and storing or removing a preset posts
 * a message to the owning panel so that its menus are built again. The values point at the effect
 * without a reference of their own, so the controller holds one and clears their pointers before
 * it lets go.
 */
#include "sampler/editor/VsEffectParamController.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UView.h"
#include "platform/Text.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsEffectsController.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/files/PresetTable.h"

namespace vseffectparams {

// Effects address at most this many parameters by tag.
constexpr int32_t kMaxEffectParameters = 32;
// Scroll bars as needed, vertically.
constexpr int32_t kParamScrollStyle = 130;

// Guards the static_cast in onPresetAction: a null object or one of another class gives false and
// is not applied.
bool isStoredEffectPreset(CPresetObject* object)
{
    return object && std::strcmp(object->getClassName(), "VsEffectPreset") == 0;
}

} // namespace vseffectparams

using namespace vseffectparams;

// ---- VsEffectPresetList -------------------------------------------------------------------

int32_t VsEffectPresetList::getSection() const { return VsEffectRegistry::getPresetRow(); }

int32_t VsEffectPresetList::getCount() const { return VsEffectPresetIterator(name.c_str()).getCount(); }

PresetEntry* VsEffectPresetList::getEntry(int32_t index) const
{
    return VsEffectPresetIterator(name.c_str()).entryAt(index);
}

int32_t VsEffectPresetList::findEntry(const char* text) const
{
    if (!text)
        return -1;
    VsEffectPresetIterator it(name.c_str());
    int32_t n = 0;
    while (PresetEntry* entry = it.next()) {
        // The comparison is exact, and with duplicate names the first one wins. The result counts
        // this effect's presets, not positions in the table row.
        if (std::strcmp(entry->getName(), text) == 0)
            return n;
        ++n;
    }
    return -1;
}

PresetEntry* VsEffectPresetList::addEntry(const char* text, CPresetObject* object)
{
    PresetTable* table = VsEffectRegistry::getPresetTable();
    const int32_t section = VsEffectRegistry::getPresetRow();
    // The caller gives the object away in either case. Without a table or a preset row nothing can
    // take it, so it is deleted here.
    if (!table || section < 0) {
        delete object;
        return nullptr;
    }
    return table->addEntry(section, text, object);
}

void VsEffectPresetList::removeEntry(int32_t index)
{
    PresetTable* table = VsEffectRegistry::getPresetTable();
    // The index counts this effect's presets, but the table removes by position in a row that
    // other effects share, so indexAt translates between the two. A negative result removes
    // nothing.
    const int32_t at = VsEffectPresetIterator(name.c_str()).indexAt(index);
    if (table && at >= 0)
        table->removeEntry(VsEffectRegistry::getPresetRow(), at);
}

void VsEffectPresetList::setModified()
{
    if (PresetTable* table = VsEffectRegistry::getPresetTable())
        table->setModified(true);
}

// ---- VsEffectValue ------------------------------------------------------------------------

VsEffectValue::VsEffectValue(VsEffect* owner, int32_t parameter)
    : UFloatDefValue(0.0f, kMaximum, 0.0f), effect(owner), index(parameter)
{
}

std::string VsEffectValue::displayText(VsEffect* effect, int32_t index)
{
    // After forgetEffect the pointer is null and the text is simply empty.
    if (!effect)
        return {};
    // The effect is promised the display size; the room behind it takes what
    // an effect writes beyond that, and is never shown.
    char text[4 * kDisplayBytes] = {};
    effect->getParameterDisplay(index, text);
    // Keeps strlen inside the array even when an effect has filled all 400 bytes.
    text[sizeof text - 1] = 0;
    const std::string_view written(text, std::strlen(text));
    // At most 99 bytes are kept, which leaves one of the 100 for a terminator. A character that
    // straddles the limit is dropped whole.
    return std::string(written.substr(0, platform::truncatedUtf8Length(written, kDisplayBytes - 1)));
}

void VsEffectValue::toString(FString& out) const
{
    const std::string text = displayText(effect, index);
    out = FString(text.c_str());
}

void VsEffectValue::setText(const char* text)
{
    if (!text)
        return;
    // The effect tries the text first. When it accepts, its parameter is read back, so the value
    // shows what the effect made of the text.
    if (effect && effect->setParameterFromText(index, text)) {
        setNormalized(effect->getParameter(index));
        return;
    }
    double percent = 0.0;
    if (!readFiniteNumber(text, percent))
        return;
    // The number is a percentage of the full range: "50" gives 16383.5, and "150" is held at 100
    // and gives 32767. Text that is no finite number has left the value unchanged above.
    percent = std::clamp(percent, 0.0, 100.0);
    setFloatNotify(float(double(getMaxFloat()) * percent / 100.0));
}

// ---- VsEffectParamController --------------------------------------------------------------

VsEffectParamController::VsEffectParamController(VsEffect* shown, VsEffectsController* panel)
    : effect(shown), owner(panel)
{
    // Without an effect there are neither values nor presets, and the other methods test for that.
    if (!effect)
        return;
    effect->addRef();
    effect->setListener(this);
    presets = new CPresetController(new VsEffectPresetList(effect->getName()), this, 0);
    presets->selectByIndex(effect->findMatchingPreset());
    // The cap keeps the parameter tags within 100 to 131, the range that update accepts.
    const int32_t count = std::min(effect->getNumParameters(), kMaxEffectParameters);
    for (int32_t i = 0; i < count; ++i) {
        auto* value = new VsEffectValue(effect, i);
        addExistingValue(this, kValueTag + i, platform::formatText("paramValue%d", i + 1).c_str(), value);
        const float x = effect->getParameter(i);
        value->setNormalized(x);
        // The setting found on opening becomes the default, so a parameter at 0.25 gets the
        // default 8191.75. Applying a preset later moves the defaults again.
        value->setDefaultFloat(x * VsEffectValue::kMaximum);
        char name[VsEffectValue::kDisplayBytes * 4] = {};
        effect->getParameterName(i, name);
        name[sizeof name - 1] = 0;
        const std::string_view written(name, std::strlen(name));
        const std::string cut(written.substr(0, platform::truncatedUtf8Length(written, VsEffectValue::kDisplayBytes - 1)));
        // Names are for display, so they get no target and changing them does not lead to update.
        addStringValue(nullptr, 0, platform::formatText("paramName%d", i + 1).c_str())->setTextNotify(cut.c_str(), false);
    }
}

VsEffectParamController::~VsEffectParamController()
{
    // A message delivered after this point would reach a destroyed object.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    if (presets)
        presets->release();
    // A value may outlive this controller if something else still holds it. With its pointer
    // cleared it shows empty text and reads typed text as a percentage. This has to happen before
    // removeAll, while the values can still be found.
    for (int32_t i = 0; i < countValues(); ++i)
        if (auto* value = dynamic_cast<VsEffectValue*>(getValueAt(i)))
            value->forgetEffect();
    if (effect) {
        // A newer panel of the same effect may listen by now.
        if (effect->getListener() == this)
            effect->setListener(nullptr);
        effect->release();
    }
    removeAll();
}

bool VsEffectParamController::checkCondition(const char* name)
{
    constexpr std::string_view prefix = "hasParam";
    if (!name || std::strncmp(name, prefix.data(), prefix.size()) != 0 || !effect)
        return false;
    // With five parameters "hasParam5" holds, while "hasParam0" and "hasParam6" do not. The test
    // for a digit turns away the blanks and signs that strtol would accept.
    const char* digits = name + prefix.size();
    if (*digits < '0' || *digits > '9')
        return false;
    const long n = std::strtol(digits, nullptr, 10);
    return n >= 1 && n <= effect->getNumParameters();
}

IController* VsEffectParamController::getController(const char* name)
{
    if (presets && name && std::strcmp(name, "presets") == 0)
        return presets;
    return nullptr;
}

UView* VsEffectParamController::createView(UIViewElement* element, UIDescription*)
{
    if (!element || !element->getName().equals("paramContainer"))
        return nullptr;
    UIWizard* wizard = UIWizard::getCurrent();
    UView* inner = wizard ? wizard->createViewFromTemplate(kInnerTemplate, this, nullptr) : nullptr;
    if (!inner)
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    const URect place(r.left, r.top, r.right, r.bottom);
    const int32_t builtHeight = inner->getSize().bottom - inner->getSize().top;
    // A panel taller than its place keeps its built size and goes into a scroll view: 320 high in
    // a place of 200 scrolls. One that fits is set to the place itself.
    if (place.bottom - place.top < builtHeight) {
        const URect& s = inner->getSize();
        inner->setSize(URect(0, 0, s.right - s.left, builtHeight), false);
        auto* scroller = new UScrollView(place, kParamScrollStyle, inner);
        return scroller;
    }
    inner->setSize(place, false);
    return inner;
}

void VsEffectParamController::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    // Notices other than a change of a value in this container go to the base class.
    if (!value || code != kChanged || indexOfValue(value) < 0) {
        CmObject::update(sender, code);
        return;
    }
    // Tag 102 is parameter 2. Tags outside the parameter range change nothing in the effect.
    const int32_t i = value->getTag() - kValueTag;
    if (!effect || i < 0 || i >= kMaxEffectParameters)
        return;
    effect->setParameter(i, value->getNormalized());
    // The third parameter's text may follow the second (a sync switch).
    if (i == 1)
        if (UValue* next = getValueByTag(kValueTag + 2))
            next->changed(kChanged);
}

void VsEffectParamController::effectChanged(VsEffect* changed, int32_t code)
{
    if (changed != effect || code != VsEffect::kPresetApplied)
        return;
    // The cast skips the name values, which live in the same container.
    for (int32_t i = 0; i < countValues(); ++i)
        if (auto* value = dynamic_cast<VsEffectValue*>(getValueAt(i)))
            value->setNormalized(effect->getParameter(value->getTag() - kValueTag));
    if (presets)
        presets->selectByIndex(effect->findMatchingPreset());
}

bool VsEffectParamController::onPresetAction(int32_t action, PresetEntry* entry, int32_t)
{
    if (!effect)
        return false;
    switch (action) {
    case kApply:
        if (entry && isStoredEffectPreset(entry->getObject())) {
            effect->applyPreset(*static_cast<VsEffectPreset*>(entry->getObject()));
            // Moves just the defaults, so that a reset returns to the applied preset;
            // effectChanged reads back the values themselves. A parameter at 0.5 gets the default
            // 16383.5.
            for (int32_t i = 0; i < countValues(); ++i)
                if (auto* value = dynamic_cast<VsEffectValue*>(getValueAt(i)))
                    value->setDefaultFloat(effect->getParameter(value->getTag() - kValueTag) * value->getMaxFloat());
        }
        break;
    case kStore:
        if (entry) {
            auto* preset = new VsEffectPreset;
            // The preset is filled from the effect's present settings before the entry receives
            // it.
            effect->makePreset(*preset);
            entry->setObject(preset);
        }
        postPresetChanged();
        break;
    case kRemove:
        postPresetChanged();
        break;
    default:
        break;
    }
    return true;
}

void VsEffectParamController::postPresetChanged()
{
    FMessenger* messenger = FMessenger::getInstance();
    // The owner is null once the last panel of a family has gone, and then there are no menus to
    // rebuild. The message is posted, not sent, so the rebuild does not run inside the preset
    // action; the panel's destructor cancels what is still waiting.
    if (!messenger || !owner)
        return;
    messenger->postMessage(static_cast<CmObject*>(owner), new FMessage("presetChanged"));
}
