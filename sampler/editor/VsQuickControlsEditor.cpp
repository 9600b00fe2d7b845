/*
 * Ties the numbered quick controls of the edited program to whatever each one targets: a zone
 * parameter, an effect value or a MIDI controller. The program's parameter set holds the
 * assignments; the page reads an entry, makes the value class that fits its target and hangs it
 * behind a fixed alias, so the skin keeps the same value while the binding changes. A control
 * moves in positions from 0 to 1, and an entry's optional curve converts between that position and
 * the target's value. Zone and controller targets send positions to the sampler, while effect
 * targets write through the effects page's own values. The bound values look their program up
 * again on each use, and a change of program or edit channel rebuilds the bindings.
 */
#include "sampler/editor/VsQuickControlsEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "platform/Text.h"
#include "sampler/editor/ParamEditController.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsEffectsController.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Voicer.h"
#include "sampler/engine/VsParamCurve.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VSTXmlNodes.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr int32_t kZoneTargets = VstSampleParameters::kParameterCount; // 0..256
// Targets share one number space. Effect parameters take 355 to 402, send levels 404 to 407 and
// effect switches 408 to 411; 403 lies inside the effect range but is bound to nothing.
constexpr int32_t kFirstEffectTarget = 355, kLastEffectTarget = 411;
constexpr int32_t kUnusedTarget = 403;
constexpr int32_t kFirstSendTarget = 404, kFirstSwitchTarget = 408;
constexpr int32_t kFirstModTarget = 413, kLastModTarget = 416;
constexpr int32_t kControllerCount = 128;
constexpr int32_t kZoneTextSize = 128;
constexpr const char* kPresetList = "QuickControls";
constexpr const char* const kTypeTexts[] = {"Knob", "Switch", nullptr};

bool isZoneTarget(int32_t t) { return t >= 0 && t < kZoneTargets; }
bool isEffectTarget(int32_t t) { return t >= kFirstEffectTarget && t <= kLastEffectTarget && t != kUnusedTarget; }
bool isModTarget(int32_t t) { return t >= kFirstModTarget && t <= kLastModTarget; }

// A record's text as its fixed field holds it: at most one byte less than
// the field, never cut inside a character.
std::string fieldText(const std::string& text, std::size_t field)
{
    // The field size must be at least 1, because field - 1 is unsigned and would wrap at 0. A
    // field of 8 keeps up to 7 bytes, or fewer if the seventh would split a character.
    return text.substr(0, platform::truncatedUtf8Length(text, field - 1));
}

float clampUnit(double x) { return float(x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x); }

// The position of the quick control for a value of its target.
float towardsPosition(const VsParamCurve* curve, float x) { return curve ? curve->getInverse(x) : x; }

// The zones the begin of an edit refreshes for some targets: the cached
// value of the edited zone goes to every zone of the edited program.
void refreshZoneParameter(VstSampler* sampler, int32_t parameter)
{
    // Needs an edited patch, its program and an edited zone; if one is missing, nothing is
    // written.
    VstSamplerPatch* edited = sampler ? sampler->getEditPatch() : nullptr;
    VstSamplerPatch* program = edited ? edited->getProgramPatch() : nullptr;
    if (program && sampler->getEditSample())
        sampler->setPatchParameter(program, parameter, sampler->getZoneParameter(parameter), false);
}

} // namespace

// ---- VsQuickControlPlace ----------------------------------------------------------------

VstSamplerPatch* VsQuickControlPlace::liveProgram() const
{
    if (!sampler || !program)
        return nullptr;
    // The stored program pointer is only compared here, not followed. A place can therefore
    // outlive its program: once the sampler no longer lists it, the result is null, and set(),
    // entry(), patch() and zone() turn null with it.
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        if (sampler->getProgramPatch(p) == program)
            return program;
    return nullptr;
}

// The set lives inside the program, so the pointer is good only as long as the program is. Callers
// ask again instead of keeping it, except a dependent that is told of the set's end.
VsUserParamSet* VsQuickControlPlace::set() const
{
    VstSamplerPatch* live = liveProgram();
    return live ? &live->userParams : nullptr;
}

const VsUserParamSet::Entry* VsQuickControlPlace::entry() const
{
    // An index outside 0 to kCount - 1 gives null before getEntry() is reached.
    VsUserParamSet* s = set();
    return s && index >= 0 && index < VsUserParamSet::kCount ? &s->getEntry(index) : nullptr;
}

VstSamplerPatch* VsQuickControlPlace::patch() const
{
    const VsUserParamSet::Entry* e = entry();
    if (!e)
        return nullptr;
    // An entry may name a patch of its own; otherwise it stands for the whole program, which
    // entry() has just found to be live.
    return e->patch ? e->patch : program;
}

VstSample* VsQuickControlPlace::zone() const
{
    VstSamplerPatch* p = patch();
    return p ? p->getFirstSample(true) : nullptr;
}

// The curve stays owned by its entry and the pointer is borrowed, so it is fetched afresh for each
// conversion. Null means that position and value are the same.
VsParamCurve* VsQuickControlPlace::curve() const
{
    const VsUserParamSet::Entry* e = entry();
    return e ? e->curve.get() : nullptr;
}

bool VsQuickControlPlace::isSwitch() const
{
    const VsUserParamSet::Entry* e = entry();
    return e && e->isSwitch();
}

int32_t VsQuickControlPlace::channel() const { return sampler ? sampler->getEditChannel() : 0; }

// Takes a position, not a target value; callers that hold a value pass it through
// towardsPosition() first. The index selects the controller number, so index 3 goes out as
// kQuickControlBase + 3.
void VsQuickControlPlace::send(float position) const
{
    if (sampler)
        sampler->setQuickControl(channel(), MidiControllerMap::kQuickControlBase + index, position, false);
}

// ---- VsUserParamValue -------------------------------------------------------------------

VsUserParamValue::VsUserParamValue(const VsQuickControlPlace& where, int32_t t)
    : VstSamplerParameter(where.sampler, t + VstSampler::kFirstZoneParameter), VsParamChanged(where), target(t)
{
    // The set is remembered in joined because place.set() may return null later, when the program
    // is no longer listed, and leaving must still reach the set that was joined.
    if ((joined = place.set()))
        joined->addDependent(this);
    updateEnabled();
}

VsUserParamValue::VsUserParamValue(const VsUserParamValue& other)
    : VstSamplerParameter(other), VsParamChanged(other), VsUserParamSet::Dependent(), target(other.target)
{
    // The copy registers for itself; the registration of the other value does not carry over, and
    // each one leaves the set on its own.
    if ((joined = place.set()))
        joined->addDependent(this);
}

VsUserParamValue::~VsUserParamValue() { leaveSet(); }

// Can be called repeatedly, as joined is null after the first call.
void VsUserParamValue::leaveSet()
{
    if (joined)
        joined->removeDependent(this);
    joined = nullptr;
}

// Clearing joined keeps leaveSet() from calling into a set that no longer exists when this value
// is destroyed later.
void VsUserParamValue::setDestroyed(VsUserParamSet& set)
{
    // The program went (a loaded bank, an undo): there is nothing to leave.
    if (&set == joined)
        joined = nullptr;
}

void VsUserParamValue::updateEnabled() { setEnabled(place.zone() != nullptr); }

// Reads the zone's value and turns it back into a position through the inverse curve, so the
// control stands where the user would have to put it. Without a zone it rests at 0.
float VsUserParamValue::getNormalized() const
{
    VstSample* zone = place.zone();
    if (!zone)
        return 0.0f;
    return towardsPosition(place.curve(), zone->getParameter(target));
}

// The position goes out unconverted and the zone is not written here; getNormalized() goes on
// reading the zone's parameter.
void VsUserParamValue::setPluginParameter(float value)
{
    place.send(value);
    markChanged();
}

// The zone's own text comes first. If it is empty, or there is no zone, the position is shown as a
// number rounded to the nearest step: with the default step count 0.256 becomes "26%", and with a
// maximum of 12, 0.5 becomes "6" and has no percent sign.
void VsUserParamValue::toString(FString& out) const
{
    VstSample* zone = place.zone();
    char text[kZoneTextSize] = {};
    if (zone)
        zone->getParameterDisplay(target, text);
    // Ends the text at the last byte in case the zone filled the whole buffer.
    text[sizeof text - 1] = 0;
    if (text[0]) {
        out = text;
        return;
    }
    const int32_t scale = getMax();
    const double m = scale == kDefaultSteps ? 100.0 : double(scale);
    std::string shown = platform::formatInt(int64_t(double(getNormalized()) * m + 0.5));
    if (scale == kDefaultSteps)
        shown += "%";
    out = shown.c_str();
}

void VsUserParamValue::setText(const char* text)
{
    if (!text)
        return;
    float parsed = 0.0f;
    VstSample* zone = place.zone();
    // The zone's parser yields a target value, which must go through the inverse curve before it
    // is sent. The plain number handled below is already a position and skips the curve.
    if (zone && zone->stringToParameter(target, text, parsed)) {
        place.send(towardsPosition(place.curve(), parsed));
    } else {
        int32_t number = 0;
        // Text that doesn't start with a number changes nothing and notifies no one.
        if (platform::parseInt32(std::string_view(text), number).consumed == 0)
            return;
        const int32_t scale = getMax();
        const double divisor = scale == kDefaultSteps ? 100.0 : double(scale);
        // With the default step count "50" sends 0.5, and "250" is held at 1.
        place.send(clampUnit(number / divisor));
    }
    markChanged();
    // The cached value is dropped before the dependents are told, so that what they read in
    // response is fresh.
    forgetCachedValue();
    changed(kChanged);
}

void VsUserParamValue::beginEdit()
{
    UValue::beginEdit();
    if (VstSampler* s = place.sampler) {
        // The edit is opened under the quick control's index; endEdit() closes it with the same
        // index, so the two calls must stay paired.
        s->beginEdit(place.index);
        // Each of these two groups of targets refreshes one common parameter at the start of an
        // edit. Beginning an edit of target 155, for instance, copies parameter 154 of the edited
        // zone across the program.
        if (target == 138 || target == 139 || target == 242)
            refreshZoneParameter(s, 138);
        else if (target == 154 || target == 155 || target == 240)
            refreshZoneParameter(s, 154);
    }
}

void VsUserParamValue::endEdit()
{
    UValue::endEdit();
    if (place.sampler)
        place.sampler->endEdit(place.index);
}

// The set reports changes for any of its entries, so those of other quick controls are filtered
// out by index. A new binding may lead to another zone or to none, hence the check of the enabled
// state.
void VsUserParamValue::bindingChanged(VsUserParamSet&, int32_t index)
{
    if (index != place.index)
        return;
    updateEnabled();
    forgetCachedValue();
    changed(kChanged);
}

// ---- VsCurveParamProxy ------------------------------------------------------------------

VsCurveParamProxy::VsCurveParamProxy(const VsQuickControlPlace& where, int32_t t, UValue* value)
    : VSTParameterProxy(where.sampler, t), VsParamChanged(where), proxied(value)
{
    if (proxied) {
        // The reference keeps the effect's value alive, and the dependency brings its changes to
        // update(). Both are undone together in leave().
        proxied->addReference();
        proxied->addDependent(this);
    }
}

VsCurveParamProxy::VsCurveParamProxy(const VsCurveParamProxy& other)
    : VSTParameterProxy(other), VsParamChanged(other), proxied(other.proxied)
{
    // The copy takes a reference and a dependency of its own, so it and the original can be
    // destroyed in either order.
    if (proxied) {
        proxied->addReference();
        proxied->addDependent(this);
    }
}

VsCurveParamProxy::~VsCurveParamProxy() { leave(); }

void VsCurveParamProxy::leave()
{
    if (!proxied)
        return;
    UValue* old = proxied;
    // The member is cleared before the old value is let go, so an update() that arrives during the
    // release finds nothing to act on. The dependency is removed first, while the reference still
    // keeps the value alive.
    proxied = nullptr;
    old->removeDependent(this);
    old->removeReference();
}

float VsCurveParamProxy::getNormalized() const
{
    if (!proxied)
        return 0.0f;
    const float x = proxied->getNormalized();
    // A switch passes its value straight through; for a knob the inverse curve gives the position.
    // setPluginParameter() makes the same distinction in the other direction, and the two must
    // agree or the control would jump after a move.
    return place.isSwitch() ? x : towardsPosition(place.curve(), x);
}

void VsCurveParamProxy::setPluginParameter(float value)
{
    if (!proxied)
        return;
    if (!place.isSwitch())
        if (const VsParamCurve* curve = place.curve())
            value = curve->getValue(value);
    // The proxied value is set first and then told to notify its target, so the target hears the
    // new value.
    proxied->setNormalized(value);
    proxied->notifyTarget();
    markChanged();
}

// The text is the effect's own, so it shows the real value and not the position on the curve.
// Without a proxied value the output is left as it was.
void VsCurveParamProxy::toString(FString& out) const
{
    if (proxied)
        proxied->toString(out);
}

void VsCurveParamProxy::setText(const char* text)
{
    if (!proxied || !text)
        return;
    // Typed text is in the effect's terms, so the curve isn't applied.
    proxied->setText(text);
    markChanged();
}

void VsCurveParamProxy::beginEdit()
{
    UValue::beginEdit();
    if (place.sampler)
        place.sampler->beginEdit(place.index);
}

void VsCurveParamProxy::endEdit()
{
    UValue::endEdit();
    if (place.sampler)
        place.sampler->endEdit(place.index);
}

// Follows changes made elsewhere, for example on the effects page, so that the quick control moves
// along.
void VsCurveParamProxy::update(CmObject* sender, int32_t code)
{
    if (!proxied || sender != proxied)
        return;
    if (code == kDestroyed) {
        // The value is already being destroyed, so the pointer is just dropped; leave() then has
        // nothing more to release.
        proxied = nullptr;
        changed(kChanged);
        return;
    }
    if (code == kChanged) {
        markChanged();
        forgetCachedValue();
        changed(kChanged);
    }
}

// ---- VsModControllerValue ---------------------------------------------------------------

VsModControllerValue::VsModControllerValue(const VsQuickControlPlace& where, int32_t t)
    : UFloatValue(0.0f, kMaximum), VsParamChanged(where), target(t)
{
    // Incoming controller values are polled on the idle timer. The destructor must take the
    // receiver off again, or the next idle pass would call a destroyed value.
    if (UController* gui = UController::getInstance())
        gui->addIdleReceiver(this);
}

VsModControllerValue::VsModControllerValue(const VsModControllerValue& other)
    : UFloatValue(other), VsParamChanged(other), target(other.target), lastValue(other.lastValue)
{
    // The copy must register itself, as the list of receivers knows objects and not their copies.
    if (UController* gui = UController::getInstance())
        gui->addIdleReceiver(this);
}

VsModControllerValue::~VsModControllerValue()
{
    if (UController* gui = UController::getInstance())
        gui->removeIdleReceiver(this);
}

int32_t VsModControllerValue::notify(FMessage& message)
{
    if (message.isNamed("Idle"))
        follow();
    return 0;
}

// Brings the control in line with the controller byte the voicer holds for the edit channel. It
// assigns value directly and not through setFloat(), so a polled value isn't sent back to the
// sampler.
void VsModControllerValue::follow()
{
    VstSample* zone = place.zone();
    Voicer* voicer = place.sampler ? place.sampler->getVoicer() : nullptr;
    if (!zone || !voicer)
        return;
    // The number comes from a program file: only 0..127 names a controller.
    const int32_t number = loadShared(zone->controllerNumber[target - kFirstModTarget]);
    if (number < 0 || number >= kControllerCount)
        return;
    const int32_t byte = voicer->getControllerValue(place.channel(), number);
    // A changed byte is reported even if the position stays the same, because toString() shows the
    // byte.
    bool report = byte != lastValue;
    lastValue = byte;
    // While the user is moving the control its position is left alone, so incoming bytes don't
    // pull it away; the byte itself is still recorded for the text.
    if (!isEditing()) {
        // The byte is scaled to 0 to 1, taken back through the curve and rounded to a whole step.
        // Without a curve, 127 gives exactly kMaximum.
        const float shown = std::round(towardsPosition(place.curve(), float(byte) / 127.0f) * kMaximum);
        if (shown != value) {
            value = shown;
            report = true;
        }
    }
    if (report)
        changed(kChanged);
}

void VsModControllerValue::setFloat(float x)
{
    const float before = value;
    UFloatValue::setFloat(x);
    // Compared after the base class has stored the number, so a move that leaves the stored value
    // as it was sends nothing.
    if (value == before)
        return;
    place.send(getNormalized());
    markChanged();
}

// Shows the controller byte and not the position; a negative lastValue reads as 0.
void VsModControllerValue::toString(FString& out) const { out = platform::formatInt(std::max(lastValue, 0)).c_str(); }

void VsModControllerValue::setText(const char* text)
{
    int32_t number = 0;
    if (!text || platform::parseInt32(std::string_view(text), number).consumed == 0)
        return;
    // The number is a controller byte: "64" gives about 0.504 and "200" is held at 1, before the
    // inverse curve. Neither value nor lastValue is set here; follow() picks them up from the
    // voicer.
    place.send(towardsPosition(place.curve(), clampUnit(number / 127.0)));
    markChanged();
}

// ---- VsParamInformer and its menu builder ----------------------------------------------------

namespace {
// Holds no reference of its own. The informer lives as long as its users' references do, and its
// destructor clears this pointer so that the next acquire() makes a new one.
VsParamInformer* sharedInformer = nullptr;
}

// Each successful call hands out one reference, which the caller must release. The first call
// returns the one the object is created with; if the allocation fails, the result is null.
VsParamInformer* VsParamInformer::acquire()
{
    if (sharedInformer) {
        sharedInformer->addRef();
        return sharedInformer;
    }
    sharedInformer = new (std::nothrow) VsParamInformer;
    return sharedInformer;
}

// Adds no reference and may be null, unlike acquire().
VsParamInformer* VsParamInformer::current() { return sharedInformer; }

VsParamInformer::~VsParamInformer()
{
    if (sharedInformer == this)
        sharedInformer = nullptr;
    if (menu)
        menu->release();
}

// Builds the menu on the first call and keeps it. If the structure can't be loaded or parsed, the
// empty menu is kept too and no later call tries again. The caller gets no reference, so the menu
// must not be used after the informer is gone.
UMenu* VsParamInformer::getMenu()
{
    if (menu)
        return menu;
    menu = new UMenu;
    CmBuffer buffer;
    if (!loadVstXmlResource(nullptr, kStructureResource, buffer))
        return menu;
    FMemoryStream stream(buffer.getData(), int32_t(buffer.getLength()));
    auto* structure = new VSTParamStructure;
    if (structure->parse(stream) && structure->hasStructure()) {
        VsParamMenuBuilder builder(menu);
        // These entries come ahead of the parameter tree, and only if the tree could be read.
        builder.addItem(menu, "Not assigned", kNotAssigned);
        builder.addItem(menu, UMenuItem::kSeparatorTitle, 0);
        structure->build(builder, menu);
    }
    structure->release();
    return menu;
}

void VsParamMenuBuilder::addItem(UMenu* menu, const char* title, int32_t id)
{
    if (menu)
        menu->addItem(title, id);
}

// The returned menu serves as the parent of the entries that follow. A null menu gives null, which
// the builder's other methods take to mean the root.
UMenu* VsParamMenuBuilder::addSubMenu(UMenu* menu, const char* title)
{
    if (!menu)
        return nullptr;
    auto* sub = new UMenu(title);
    menu->addItemObject(sub);
    return sub;
}

// The parameter's number becomes the item's id, and that same id is later stored as the quick
// control's target.
void VsParamMenuBuilder::addParameter(VSTXmlNodes::Param* parameter, int32_t number, VSTXmlNodes::ValueType*,
                                      void* parent)
{
    if (parameter)
        addItem(parent ? static_cast<UMenu*>(parent) : root, parameter->getNameString().text(), number);
}

// Without a group no level is added: the parent itself is returned and the children land directly
// in it.
void* VsParamMenuBuilder::addGroup(VSTXmlNodes::Group* group, VSTXmlNodes::Template*, void* parent)
{
    UMenu* into = parent ? static_cast<UMenu*>(parent) : root;
    return group ? addSubMenu(into, group->getNameString().text()) : into;
}

// The list's index is the stored value: 0 for "Knob" and 1 for "Switch".
VsParamTypeValue::VsParamTypeValue() : UStringListValue(kTypeTexts) {}

// ---- VsQuickControlsEditor ------------------------------------------------------------------

VsQuickControlsEditor::VsQuickControlsEditor(TesselEditor* owner) : VsEditorController(owner)
{
    PresetTable& table = PresetTable::instance();
    presets = new (std::nothrow) CPresetController(table, table.findSection(kPresetList), this, 0);
    if (editor)
        effects = cmCast<VsEffectsController>(editor->findController("programFx", "VsEffectsController"));
    // The order matters: makeValues() needs the informer for the select menus, and
    // rebuildQuickControls() finds the values by tag, so they must exist by then.
    informer = VsParamInformer::acquire();
    makeValues();
    rebuildQuickControls();
}

VsQuickControlsEditor::VsQuickControlsEditor(const VsQuickControlsEditor& other)
    : VsEditorController(other), IPresetCallback(other), effects(other.effects), presets(other.presets),
      informer(other.informer)
{
    if (presets)
        presets->addRef();
    if (informer)
        informer->addRef();
    // Shared values would report to the page they were made for, which may
    // go first: the copy makes its own over the same bound values.
    removeAll();
    // The new select values take their menu from the informer, whose reference was added above.
    makeValues();
    for (int32_t i = 0; i < kCount; ++i) {
        // The bound values themselves are shared, each with a further reference, so neither page
        // depends on the other to keep them alive.
        if ((bound[i] = other.bound[i]))
            bound[i]->addReference();
        if (auto* alias = cmCast<UAliasValue>(getValueByTag(kParamTag + i)))
            alias->setProxiedValue(bound[i]);
        for (int32_t tag : {kTypeTag + i, kSelectTag + i, kEditTag + i}) {
            UValue* mine = getValueByTag(tag);
            UValue* theirs = const_cast<VsQuickControlsEditor&>(other).getValueByTag(tag);
            mine->setValue(theirs->getValue());
            mine->setEnabled(theirs->isEnabled());
        }
        auto* name = cmCast<UStringValue>(getValueByTag(kTargetTag + i));
        auto* theirName = cmCast<UStringValue>(const_cast<VsQuickControlsEditor&>(other).getValueByTag(kTargetTag + i));
        name->setString(theirName->getString().text());
        name->setEnabled(theirName->isEnabled());
    }
    refreshBypass();
}

VsQuickControlsEditor::~VsQuickControlsEditor()
{
    // The page's aliases go before the bound values they point to lose their references.
    removeAll();
    for (int32_t i = 0; i < kCount; ++i)
        if (UValue* old = std::exchange(bound[i], nullptr))
            old->removeReference();
    if (presets)
        presets->release();
    if (informer)
        informer->release();
}

void VsQuickControlsEditor::makeValues()
{
    UMenu* menu = informer ? informer->getMenu() : nullptr;
    // Names count from 1 and tags from 0: the first quick control is "param1" under kParamTag + 0.
    for (int32_t n = 1; n <= kCount; ++n) {
        const int32_t i = n - 1;
        addExistingValue(this, kParamTag + i, platform::formatText("param%d", n).c_str(), new UAliasValue());
        addExistingValue(this, kTypeTag + i, platform::formatText("paramType%d", n).c_str(), new VsParamTypeValue);
        addExistingValue(this, kSelectTag + i, platform::formatText("select%d", n).c_str(),
                         new VsQuickMenuValue(menu, true));
        addStringValue(this, kTargetTag + i, platform::formatText("target%d", n).c_str());
        addValue(this, kEditTag + i, platform::formatText("edit%d", n).c_str());
    }
    addValue(this, kBypassTag, "bypassFX");
    addValue(this, kDefaultTag, "setDefault");
}

VstSampler* VsQuickControlsEditor::sampler() const { return editor ? editor->getSampler() : nullptr; }

// The edited patch may lie below the program, but the quick controls belong to the program, so the
// step up to it is taken each time.
VstSamplerPatch* VsQuickControlsEditor::currentProgram() const
{
    VstSampler* s = sampler();
    VstSamplerPatch* edited = s ? s->getEditPatch() : nullptr;
    return edited ? edited->getProgramPatch() : nullptr;
}

VsUserParamSet* VsQuickControlsEditor::currentSet() const
{
    VstSamplerPatch* program = currentProgram();
    return program ? &program->userParams : nullptr;
}

IController* VsQuickControlsEditor::getController(const char* name)
{
    return name && std::strcmp(name, "presets") == 0 ? presets : nullptr;
}

// ---- Binding ---------------------------------------------------------------------------------

void VsQuickControlsEditor::releaseBound(int32_t index)
{
    // The alias is detached first, so that it never points at a value whose last reference has
    // just gone.
    if (auto* alias = cmCast<UAliasValue>(getValueByTag(kParamTag + index)))
        alias->setProxiedValue(nullptr);
    if (UValue* old = std::exchange(bound[index], nullptr))
        old->removeReference();
}

void VsQuickControlsEditor::rebuildQuickControls()
{
    // All old bindings are dropped before the first new one is made, so values for the previous
    // program and the new one don't stand side by side.
    for (int32_t i = 0; i < kCount; ++i)
        releaseBound(i);
    for (int32_t i = 0; i < kCount; ++i)
        bindQuickControl(i);
    refreshBypass();
}

// Effect names are asked of the current program, because they depend on what its slots hold. A
// number outside the known ranges, such as -1, gives an empty name.
FString VsQuickControlsEditor::targetName(int32_t target)
{
    std::string name;
    VstSampler* s = sampler();
    if (isZoneTarget(target)) {
        if (s)
            s->getEditorParameterName(target + VstSampler::kFirstZoneParameter, name);
    } else if (target >= kFirstEffectTarget && target <= kLastEffectTarget) {
        char text[64] = {};
        if (VstSamplerPatch* program = currentProgram())
            program->getEffectParameterName(target, text, true);
        else if (target == kUnusedTarget)
            std::strcpy(text, "unused");
        text[sizeof text - 1] = 0;
        name = text;
    } else if (isModTarget(target)) {
        // Numbers the controllers from 1: 413 is "Midi Contr. 1" and 416 is "Midi Contr. 4".
        name = platform::formatText("Midi Contr. %d", target - (kFirstModTarget - 1));
    }
    return FString(name.c_str());
}

UValue* VsQuickControlsEditor::findBoundValue(int32_t target)
{
    if (!effects || !isEffectTarget(target))
        return nullptr;
    // The ranges are tested from the top down. 409 gives the switch at index 1, 405 the send level
    // at index 1, and what is left is split into slot and parameter, so 355 is parameter 0 of slot
    // 0. The unused 403 has already been turned away.
    if (target >= kFirstSwitchTarget)
        return effects->getActiveValue(target - kFirstSwitchTarget);
    if (target >= kFirstSendTarget)
        return effects->getSendLevelValue(target - kFirstSendTarget);
    const int32_t k = target - kFirstEffectTarget;
    UValue* parameter =
        effects->getParamValue(k / VsEffectsController::kParamsPerSlot, k % VsEffectsController::kParamsPerSlot);
    // The page's parameter stands for nothing while its slot is empty or the effect has fewer parameters.
    auto* alias = cmCast<UAliasValue>(parameter);
    return alias && !alias->getProxiedValue() ? nullptr : parameter;
}

void VsQuickControlsEditor::bindQuickControl(int32_t i)
{
    if (i < 0 || i >= kCount)
        return;
    VsUserParamSet* set = currentSet();
    const VsUserParamSet::Entry* entry = set ? &set->getEntry(i) : nullptr;
    // A target of -1 marks a free entry; a missing set counts as unassigned as well.
    const bool assigned = entry && entry->target != -1;
    FString name;
    // An unassigned quick control keeps no value that would still act.
    releaseBound(i);
    if (assigned) {
        const int32_t t = entry->target;
        const VsQuickControlPlace place{sampler(), currentProgram(), i};
        UValue* made = nullptr;
        if (isZoneTarget(t)) {
            made = new (std::nothrow) VsUserParamValue(place, t);
        } else if (isEffectTarget(t)) {
            if (UValue* effectValue = findBoundValue(t))
                made = new (std::nothrow) VsCurveParamProxy(place, t, effectValue);
        } else if (isModTarget(t)) {
            made = new (std::nothrow) VsModControllerValue(place, t);
        }
        // This can be null although the entry is assigned, for example when the effect slot is
        // empty. The row then keeps its name and stays enabled, but the control acts on nothing.
        bound[i] = made;
        // A name given by the user wins; an empty one falls back to the target's current name.
        const std::string own = fieldText(entry->name, VsUserParamSet::kNameLength);
        name = own.empty() ? targetName(t) : FString(own.c_str());
    }
    if (auto* alias = cmCast<UAliasValue>(getValueByTag(kParamTag + i)))
        alias->setProxiedValue(bound[i]);
    if (auto* text = cmCast<UStringValue>(getValueByTag(kTargetTag + i))) {
        // The text is set only if it differs, which spares needless work on each rebuild.
        if (!text->getString().equals(name.text()))
            text->setString(name.text());
        text->setEnabled(assigned);
    }
    if (UValue* edit = getValueByTag(kEditTag + i))
        edit->setEnabled(assigned);
    if (UValue* select = getValueByTag(kSelectTag + i))
        select->setValue(assigned ? entry->target : VsParamInformer::kNotAssigned);
    if (UValue* type = getValueByTag(kTypeTag + i))
        type->setValue(assigned ? (entry->isSwitch() ? 1 : 0) : 1);
}

// Concerns zone targets only; the other kinds of bound value follow their sources themselves. A
// control that is being edited is skipped, so the user's move isn't disturbed.
void VsQuickControlsEditor::markChanged(int32_t parameter)
{
    for (UValue* value : bound) {
        auto* user = cmCast<VsUserParamValue>(value);
        if (!user || user->getTarget() != parameter || user->isEditing())
            continue;
        user->markChanged();
        user->forgetCachedValue();
        user->changed(kChanged);
    }
}

void VsQuickControlsEditor::setEffectTargetValue(int32_t target, float value)
{
    UValue* shown = findBoundValue(target);
    // An empty slot, a disabled value or one the user is holding keeps its state. The number is
    // the effect's own normalized value, so no curve is applied.
    if (!shown || !shown->isEnabled() || shown->isEditing())
        return;
    shown->setNormalized(value);
}

// ---- Changes ---------------------------------------------------------------------------------

void VsQuickControlsEditor::update(CmObject* sender, int32_t code)
{
    // Handled before the comparison with the editor, so a sender that is going away reaches the
    // base class and is not used here.
    if (code == kDestroyed) {
        VsEditorController::update(sender, code);
        return;
    }
    if (sender == editor) {
        if (code == kVsProgramChanged || code == kVsEditChannelChanged) {
            rebuildQuickControls();
            // The selected preset described the previous set, so the selection is cleared.
            if (presets)
                presets->selectByIndex(-1);
        } else if (code == kVsEditZoneChanged) {
            // A new edit zone leaves the assignments as they are; only whether a zone target has a
            // zone to act on may have changed.
            for (UValue* value : bound)
                if (auto* user = cmCast<VsUserParamValue>(value))
                    user->updateEnabled();
        }
        return;
    }
    if (auto* value = cmCast<UValue>(sender))
        if (indexOfValue(value) >= 0)
            onValue(value, value->getTag());
}

void VsQuickControlsEditor::onValue(UValue* value, int32_t tag)
{
    VsUserParamSet* set = currentSet();
    if (tag >= kSelectTag && tag < kSelectTag + kCount) {
        const int32_t i = tag - kSelectTag;
        if (!set)
            return;
        int32_t t = value->getValue();
        // The menu's id for "Not assigned" differs from the -1 an entry stores, so it is
        // translated here; bindQuickControl() translates it back.
        if (t == VsParamInformer::kNotAssigned)
            t = -1;
        VsUserParamSet::Entry& entry = set->getEntry(i);
        // Only unassigning resets the entry. A switch from one target to another writes just the
        // target and the name here, before the control is bound again.
        if (t == -1)
            set->resetEntry(i);
        entry.target = t;
        set->setName(i, fieldText(targetName(t).text(), VsUserParamSet::kNameLength).c_str());
        bindQuickControl(i);
    } else if (tag >= kTargetTag && tag < kTargetTag + kCount) {
        const int32_t i = tag - kTargetTag;
        auto* text = cmCast<UStringValue>(value);
        if (!set || !text)
            return;
        std::string name = fieldText(text->getString().text(), VsUserParamSet::kNameLength);
        const int32_t t = set->getEntry(i).target;
        // Clearing the name of an assigned control brings the target's name back, so its label
        // doesn't stay blank.
        if (name.empty() && t != -1) {
            name = fieldText(targetName(t).text(), VsUserParamSet::kNameLength);
            text->setString(name.c_str());
        }
        set->setName(i, name.c_str());
    } else if (tag >= kEditTag && tag < kEditTag + kCount) {
        // Acts on the press only; the button's return to 0 is ignored.
        if (value->getValue() != 0)
            editQuickControl(tag - kEditTag);
    } else if (tag >= kTypeTag && tag < kTypeTag + kCount) {
        if (!set)
            return;
        VsUserParamSet::Entry& entry = set->getEntry(tag - kTypeTag);
        const int32_t kind = value->getValue() != 0 ? VsUserParamSet::kSwitch : 1;
        // Replaces the low byte and keeps the high one: 0x0205 set to knob becomes 0x0201. No new
        // binding is needed, as a bound effect value asks the entry whether it is a switch each
        // time.
        entry.type = int16_t((uint16_t(entry.type) & 0xFF00) | uint16_t(kind));
    } else if (tag == kBypassTag) {
        VstSamplerPatch* program = currentProgram();
        VsEffectSlots* row = program ? program->getInsertEffects(false) : nullptr;
        if (row) {
            // Bypass is the inverse of active: 1 turns the whole row off and 0 turns it on. The
            // row's own flag is updated before the sampler's flags and the effects page are
            // refreshed.
            row->setAllActive(value->getValue() == 0);
            row->updateActiveFlag();
            if (VstSampler* s = sampler())
                s->updateEffectFlags();
            if (effects)
                effects->refreshAll();
        }
        // Runs even without a row, so the button falls back to the state the program really has.
        refreshBypass();
    } else if (tag == kDefaultTag) {
        if (value->getValue() == 0 || !set)
            return;
        // The set is reset and bound to the program before the rebuild reads its entries.
        set->reset();
        set->bind(currentProgram());
        rebuildQuickControls();
    }
}

void VsQuickControlsEditor::editQuickControl(int32_t i)
{
    VsUserParamSet* set = currentSet();
    if (!set)
        return;
    auto* dialog = new (std::nothrow) ParamEditController(editor, set, i);
    if (!dialog)
        return;
    if (UValue* type = getValueByTag(kTypeTag + i)) {
        // The type value belongs to this page, so a further reference is taken before it is handed
        // to the dialog.
        type->addReference();
        dialog->addObject(type, "paramType");
    }
    runSkinDialog("quickParamEditDialog", dialog);
    dialog->release();
    // The dialog may have altered how the entry maps values, so the control is told to show itself
    // again even if its target didn't move.
    if (UValue* param = getValueByTag(kParamTag + i))
        param->changed(kChanged);
}

void VsQuickControlsEditor::refreshBypass()
{
    VstSamplerPatch* program = currentProgram();
    VsEffectSlots* row = program ? program->getInsertEffects(false) : nullptr;
    // Being true also means that row isn't null, which the test below relies on.
    const bool any = row && row->getEffectCount() > 0;
    if (UValue* bypass = getValueByTag(kBypassTag)) {
        bypass->setEnabled(any);
        // Two effects with one of them active give 0; the button shows 1 only if there are effects
        // and none is active.
        bypass->setValue(any && !row->hasActiveEffect() ? 1 : 0);
    }
    if (effects)
        effects->refreshActiveStates();
}

int32_t VsQuickControlsEditor::notify(FMessage& message)
{
    // Keeps the bypass button right when effects are loaded, removed or switched elsewhere;
    // returning 1 marks the message as handled.
    if (message.isNamed("effectsChanged")) {
        refreshBypass();
        return 1;
    }
    return 0;
}

void VsQuickControlsEditor::prepareMenu(UMenu* menu, int32_t tag)
{
    // The select menu is shared through the informer and outlives changes of program and effects,
    // so its effect titles are renewed before it is shown.
    if (tag >= kSelectTag && tag < kSelectTag + kCount)
        retitleEffectTargets(menu);
}

void VsQuickControlsEditor::retitleEffectTargets(UMenu* menu)
{
    if (!menu)
        return;
    for (int32_t k = 0; k < menu->countEntries(); ++k) {
        UMenuItem* item = menu->getItem(k);
        if (!item)
            continue;
        if (UMenu* sub = item->getSubMenu()) {
            // Guards against a menu that contains itself, which would recurse without end.
            if (sub != menu)
                retitleEffectTargets(sub);
            continue;
        }
        const int32_t id = item->getTag();
        // Only the title changes. The id stays, as it is the target that a choice stores.
        if (id >= kFirstEffectTarget && id <= kLastEffectTarget)
            item->setTitle(targetName(id).text());
    }
}

// ---- Presets ---------------------------------------------------------------------------------

bool VsQuickControlsEditor::onPresetAction(int32_t action, PresetEntry* entry, int32_t)
{
    VsUserParamSet* set = currentSet();
    if (!entry || !set)
        return false;
    if (action == kStore) {
        // The preset gets a copy of the set, so later edits of the program don't reach into it.
        auto* copy = new (std::nothrow) VsUserParamSet(*set);
        if (!copy)
            return false;
        entry->setObject(copy);
        return true;
    }
    if (action == kApply) {
        // An entry with no object, or with one of another type, is refused before the program's
        // set is touched.
        auto* stored = dynamic_cast<VsUserParamSet*>(entry->getObject());
        if (!stored)
            return false;
        // The stored assignments are copied in, then bound to the current program, and only then
        // read for the new bindings; the stored set itself stays unchanged.
        set->assign(*stored);
        set->bind(currentProgram());
        rebuildQuickControls();
        return true;
    }
    return false;
}
