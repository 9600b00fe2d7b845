/*
 * Runs a row of effect slots as a panel: menus choose the effects, each filled slot gets a
 * parameter controller, and one of these is shown in the parameter view. refreshAll looks up the
 * row for the panel's kind, then has refreshSlot fill the values of each slot and showSlot pick
 * the visible one. Edits come back through update and onValue, which write to the row. A program
 * change runs refreshAll again because the row may have been replaced. Copies of a panel share its
 * menus and parameter controllers, and through the family list a panel that is destroyed hands
 * what reports to it to a surviving one.
 */
#include "sampler/editor/VsEffectsController.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UView.h"
#include "platform/Text.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsEffectParamController.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace vseffects {

constexpr const char* kFxDefaultItem = "(Default)";
constexpr int32_t kFxZoneOutput = 5;
constexpr const char* kFxSettingsGroup = "General";
// Output kinds of the editor's output menu: only the outputs.
constexpr int32_t kFxProgramOutputMenu = 2;
constexpr int32_t kFxSendOutputMenu = 3;

// Does not count as a reference. The destructor sets it back to null, so the next acquire builds
// new menus.
VsEffectMenus* fxSharedMenus = nullptr;

std::string fxNumbered(const char* stem, int32_t n) { return platform::formatText("%s%d", stem, n); }

// A null value or one that is no alias gives null, so the result of a lookup can be passed in
// directly.
UAliasValue* fxAliasOf(UValue* value) { return dynamic_cast<UAliasValue*>(value); }

} // namespace vseffects

using namespace vseffects;

// ---- VsEffectMenus ------------------------------------------------------------------------

VsEffectMenus::VsEffectMenus() : chooser(new UMenu) { fillChooser(chooser); }

VsEffectMenus::~VsEffectMenus()
{
    if (fxSharedMenus == this)
        fxSharedMenus = nullptr;
    // These and the chooser carry the reference from their creation, which is given back here.
    for (auto& [name, menu] : presetMenus)
        menu->release();
    chooser->release();
}

// Each caller receives one reference, the first through construction and later ones through
// addReference, and has to release it.
VsEffectMenus* VsEffectMenus::acquire()
{
    if (fxSharedMenus) {
        fxSharedMenus->addReference();
        return fxSharedMenus;
    }
    fxSharedMenus = new VsEffectMenus;
    return fxSharedMenus;
}

VsEffectMenus* VsEffectMenus::current() { return fxSharedMenus; }

void VsEffectMenus::fillChooser(UMenu* menu)
{
    if (!menu)
        return;
    // Has to run before the registry is counted. It is called again on each rebuild.
    VsEffectRegistry::registerAll();
    menu->removeAllItems();
    menu->addItem(VsEffectsController::kNoEffectName, kNoEffect);
    menu->addItem(UMenuItem::kSeparatorTitle);
    for (int32_t e = 0; e < VsEffectRegistry::getCount(); ++e) {
        // A separator goes where the group changes from one effect to the next, so the grouping
        // relies on the registry's order.
        if (e > 0 && VsEffectRegistry::getGroup(e) != VsEffectRegistry::getGroup(e - 1))
            menu->addItem(UMenuItem::kSeparatorTitle);
        const char* name = VsEffectRegistry::getName(e);
        auto* sub = new UMenu(name);
        VsEffectPresetIterator it(name);
        int32_t n = 0;
        while (PresetEntry* entry = it.next()) {
            // The item's code packs both choices: preset 2 of effect 3 becomes 2 * kPresetShift +
            // 3, and chooseEffect takes it apart with % and /. This works as long as there are
            // fewer effects than kPresetShift.
            sub->addItem(entry->getName(), n * kPresetShift + e);
            ++n;
        }
        // The bare effect number reads as preset 0. As no preset is stored, chooseEffect finds
        // none to apply and the effect stays as created.
        if (n == 0)
            sub->addItem(kFxDefaultItem, e);
        menu->addItemObject(sub);
    }
}

void VsEffectMenus::fillPresetMenu(UMenu* menu, const char* effectName)
{
    if (!menu)
        return;
    menu->removeAllItems();
    VsEffectPresetIterator it(effectName);
    int32_t n = 0;
    while (PresetEntry* entry = it.next()) {
        // The items share the code 0 because the preset value over this menu works with positions,
        // which onValue hands to presetAt. The order therefore has to be that of the iterator.
        menu->addItem(entry->getName(), 0);
        ++n;
    }
    if (n == 0)
        menu->addItem(kFxDefaultItem, 0);
}

// Menus are made on first demand and kept by effect name, so slots with the same effect share one.
// The caller gets no reference of its own, and a null name counts as an empty one.
UMenu* VsEffectMenus::getPresetMenu(const char* effectName)
{
    const std::string name(effectName ? effectName : "");
    for (auto& [known, menu] : presetMenus)
        if (known == name)
            return menu;
    auto* menu = new UMenu(name.c_str());
    fillPresetMenu(menu, name.c_str());
    presetMenus.emplace_back(name, menu);
    return menu;
}

void VsEffectMenus::rebuild(const char* effectName)
{
    // The same menu objects, so the values over them follow.
    fillChooser(chooser);
    chooser->changed(kChanged);
    const std::string name(effectName ? effectName : "");
    // A menu not made yet needs no work, since getPresetMenu fills it when it is first asked for.
    for (auto& [known, menu] : presetMenus)
        if (known == name) {
            fillPresetMenu(menu, name.c_str());
            menu->changed(kChanged);
        }
}

// ---- VsEffectsController ------------------------------------------------------------------

VsEffectsController::VsEffectsController(TesselEditor* owner, int32_t panelKind)
    : VsEditorController(owner), kind(panelKind), menus(VsEffectMenus::acquire()), family(std::make_shared<Family>())
{
    family->members.push_back(this);
    for (int32_t s = 1; s <= kSlots; ++s) {
        // Names count from 1 and tags from 0, so "fxSelect1" carries kSelectTag itself.
        const int32_t j = s - 1;
        addValue(this, kSelectTag + j, fxNumbered("fxSelect", s).c_str());
        addValue(this, kActiveTag + j, fxNumbered("fxActive", s).c_str());
        addStringValue(this, kNameTag + j, fxNumbered("fxName", s).c_str());
        addExistingValue(this, kMenuTag + j, fxNumbered("fxMenu", s).c_str(), new VsMenuValue(menus->getChooser(), true))
            ->setValue(VsEffectMenus::kNoEffect);
        // The aliases start empty, and refreshSlot points them at the values of the slot's present
        // effect. Controls can stay bound to an alias while the effect behind it changes.
        addExistingValue(nullptr, kPresetTag + j, fxNumbered("fxPreset", s).c_str(), new UAliasValue);
        // The tags run on from slot to slot: parameter 3 of slot 2 has kParamTag + kParamsPerSlot
        // + 2.
        for (int32_t k = 1; k <= kParamsPerSlot; ++k)
            addExistingValue(nullptr, kParamTag + kParamsPerSlot * j + k - 1,
                             platform::formatText("fxSlot%dParam%d", s, k).c_str(), new UAliasValue);
    }
    if (kind == kSendEffects || kind == kProgramEffects) {
        auto* outputs = new UMenu;
        if (editor)
            editor->fillOutputMenu(outputs, kind == kSendEffects ? kFxSendOutputMenu : kFxProgramOutputMenu, 0, nullptr);
        // A send panel has an output for each slot, a program panel a single one for the whole
        // row.
        const int32_t count = kind == kSendEffects ? kSlots : 1;
        for (int32_t s = 1; s <= count; ++s)
            addExistingValue(this, kOutputTag + s - 1, fxNumbered("fxOutput", s).c_str(), new VsMenuValue(outputs, true));
        outputs->release();
    }
    if (kind == kProgramEffects)
        for (int32_t s = 1; s <= kSlots; ++s)
            addExistingValue(this, kSendLevelTag + s - 1, fxNumbered("sendLevel", s).c_str(), new UIntDefValue(0, 100, 0));
    if (kind == kInsertEffects)
        addStringValue(nullptr, kRoutingTag, "fxRouting");
    // Comes last because it looks up the values made above by their tags.
    refreshAll();
}

VsEffectsController::VsEffectsController(const VsEffectsController& other)
    : VsEditorController(other), kind(other.kind), row(other.row), shownSlot(-1), menus(other.menus),
      family(other.family)
{
    // The copied pointers to the menus and the parameter controllers need references of their own,
    // because the destructor of each panel releases them.
    menus->addReference();
    family->members.push_back(this);
    for (int32_t j = 0; j < kSlots; ++j)
        if ((paramControllers[j] = other.paramControllers[j]))
            paramControllers[j]->addReference();
}

VsEffectsController::~VsEffectsController()
{
    if (editor)
        editor->removeDependent(this);
    auto& members = family->members;
    // This panel leaves the family before an heir is picked, otherwise it could hand its values to
    // itself.
    members.erase(std::remove(members.begin(), members.end(), this), members.end());
    // The longest-standing remaining member inherits; after the last one the values report to
    // nobody.
    handOver(members.empty() ? nullptr : members.front());
    emptyParameterView();
    if (parameterView) {
        // Without this a view that goes later would call onWatchedGone on a destroyed panel.
        unwatch(parameterView);
        parameterView = nullptr;
    }
    for (auto*& controller : paramControllers)
        if (controller) {
            controller->release();
            controller = nullptr;
        }
    // Withdraws a "presetChanged" that a parameter controller posted and that has not arrived yet.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    // The values go before the menus they stand on.
    removeAll();
    menus->release();
}

// Redirects whatever still reports to this panel. Values and controllers that already name another
// panel are left alone, and a null heir cuts the connection.
void VsEffectsController::handOver(VsEffectsController* heir)
{
    for (int32_t i = 0; i < countValues(); ++i) {
        auto* value = cmCast<UValue>(getValueAt(i));
        if (!value)
            continue;
        if (value->getTarget() == this)
            value->setTarget(heir, value->getTag(), false);
        // The value behind an alias has a target of its own, as refreshSlot sets for the preset
        // value, so it is moved separately.
        if (UAliasValue* alias = fxAliasOf(value))
            if (UValue* inner = alias->getProxiedValue(); inner && inner->getTarget() == this)
                inner->setTarget(heir, inner->getTag(), false);
    }
    for (VsEffectParamController* controller : paramControllers)
        if (controller && controller->getOwner() == this)
            controller->setOwner(heir);
    // The shown controller is held by its own reference and need not be in the slot array any
    // more.
    if (shownController && shownController->getOwner() == this)
        shownController->setOwner(heir);
}

VstSampler* VsEffectsController::sampler() const { return editor ? editor->getSampler() : nullptr; }

// Without a row, or for an index outside the slots, the answer is null. Callers rely on this when
// they pass -1 for no slot.
VsEffect* VsEffectsController::slotEffect(int32_t j) const
{
    return row && j >= 0 && j < kSlots ? row->getEffect(j) : nullptr;
}

VsEffectParamController* VsEffectsController::getParamController(int32_t slot) const
{
    return slot >= 0 && slot < kSlots ? paramControllers[slot] : nullptr;
}

// Takes over the caller's reference to the new controller and releases the one it replaces. Null
// empties the slot.
void VsEffectsController::setParamController(int32_t j, VsEffectParamController* controller)
{
    if (paramControllers[j])
        paramControllers[j]->release();
    paramControllers[j] = controller;
}

// ---- Answers to the skin ------------------------------------------------------------------

bool VsEffectsController::checkCondition(const char* name)
{
    if (!name)
        return false;
    if (std::strcmp(name, "isSendFx") == 0)
        return kind == kSendEffects;
    if (std::strcmp(name, "isProgramFx") == 0)
        return kind == kProgramEffects;
    if (std::strcmp(name, "isInsertFx") == 0)
        return kind == kInsertEffects;
    constexpr const char* kHasOutput = "hasOutput";
    constexpr size_t kHasOutputLength = 9;
    if (std::strncmp(name, kHasOutput, kHasOutputLength) == 0) {
        if (kind == kSendEffects)
            return true;
        if (kind != kProgramEffects)
            return false;
        // A program panel has one output, so "hasOutput1" holds while "hasOutput2", "hasOutput12"
        // and "hasOutput1x" do not.
        const char* digits = name + kHasOutputLength;
        if (*digits < '0' || *digits > '9')
            return false;
        char* end = nullptr;
        const long n = std::strtol(digits, &end, 10);
        return *end == 0 && n == 1;
    }
    return editor && editor->checkCondition(name);
}

IController* VsEffectsController::getController(const char* name)
{
    return editor ? editor->getController(name) : nullptr;
}

UView* VsEffectsController::createView(UIViewElement* element, UIDescription*)
{
    // There is one parameter view at a time, and a further request gets nothing while the first is
    // alive.
    if (!element || !element->getName().equals("paramView") || parameterView)
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    parameterView = new UView(URect(r.left, r.top, r.right, r.bottom), FString("paramView"));
    // Lets onWatchedGone clear the pointer when the view is destroyed from outside.
    watch(parameterView);
    // The select values remember the slot chosen while no view existed, so the new view opens on
    // that slot. With none set, showSlot(-1) leaves it empty.
    int32_t first = -1;
    for (int32_t j = 0; j < kSlots && first < 0; ++j)
        if (getIntValueOf(kSelectTag + j) > 0)
            first = j;
    showSlot(first);
    return parameterView;
}

void VsEffectsController::onWatchedGone(CmObject* object)
{
    if (object != parameterView)
        return;
    parameterView = nullptr;
    if (shownController) {
        // Its controls may still be on their way out with the view.
        VsEffectParamController* gone = shownController;
        // Cleared before the release, so that nothing here reaches a controller on its way out.
        shownController = nullptr;
        if (UController* c = UController::getInstance())
            c->releaseLater(gone);
        else
            gone->release();
    }
}

int32_t VsEffectsController::notify(FMessage& message)
{
    if (!message.isNamed("presetChanged"))
        return VsEditorController::notify(message);
    // The message does not say which effect changed, so the name comes from the controller on
    // show. With no panel open nothing is rebuilt.
    if (parameterView && shownController && shownController->getEffect())
        menus->rebuild(shownController->getEffect()->getName());
    return 1;
}

// ---- The panel and its slots --------------------------------------------------------------

void VsEffectsController::emptyParameterView()
{
    // The views go first, as their controls work on the controller that is released next.
    if (parameterView)
        parameterView->removeAllViews();
    if (shownController) {
        shownController->release();
        shownController = nullptr;
    }
}

void VsEffectsController::refreshAll()
{
    VstSampler* s = sampler();
    VsEffectSlots* found = nullptr;
    // Send effects belong to the sampler as a whole, the other two kinds to the program of the
    // edited patch. With no sampler or program the panel stays without a row.
    if (kind == kSendEffects) {
        found = s ? s->getGlobalSendEffects() : nullptr;
    } else if (VstSamplerPatch* edited = s ? s->getEditPatch() : nullptr) {
        if (VstSamplerPatch* program = edited->getProgramPatch()) {
            // The program's row the zones' effect buses feed, and the one the
            // whole program runs through with its send levels.
            const bool made = kind == kInsertEffects ? !program->getSendEffects(false) : !program->getInsertEffects(false);
            // Passing true makes a row that does not exist yet. The query with false just before
            // tells whether that happened, because a new row still needs the effects rate.
            found = kind == kInsertEffects ? program->getSendEffects(true) : program->getInsertEffects(true);
            if (made)
                s->applyEffectsRate(*program);
        }
    }
    // The row shown before may have gone with the programs of a loaded bank.
    row = nullptr;
    // While row is null slotEffect finds nothing, so this empties the view without touching the
    // old row. The new row is set only afterwards.
    showSlot(-1);
    row = found;
    for (int32_t j = 0; j < kSlots; ++j)
        refreshSlot(j);
    // The first filled slot is shown; in an empty row this stays -1 and the view remains empty.
    int32_t first = -1;
    for (int32_t j = 0; j < kSlots && first < 0; ++j)
        if (slotEffect(j))
            first = j;
    showSlot(first);
    if (kind == kProgramEffects)
        for (int32_t j = 0; j < kSlots; ++j)
            if (UValue* level = getValueByTag(kSendLevelTag + j))
                level->setNormalized(row ? row->getSendLevel(j) : 0.0f);
    refreshRouting();
}

void VsEffectsController::refreshRouting()
{
    if (kind != kInsertEffects || !getValueByTag(kRoutingTag))
        return;
    // A zone plays into insert slot j when its output is "Ins.(j+1) FX":
    // an effect there hears nothing until one does. The row is read from the
    // program itself: a notice may come while a load has replaced it.
    bool fed[kSlots] = {};
    VstSampler* s = sampler();
    VstSamplerPatch* edited = s ? s->getEditPatch() : nullptr;
    VstSamplerPatch* program = edited ? edited->getProgramPatch() : nullptr;
    VsEffectSlots* slots = program ? program->getSendEffects(false) : nullptr;
    if (slots) {
        VstSampleIterator walk(program);
        // Negative outputs are effect buses, two to a slot: outputs -1 and -2 are buses 0 and 1
        // and feed slot 0, and -3 is bus 2 and feeds slot 1. Outputs from 0 up give a negative bus
        // and are passed over.
        while (VstSample* zone = walk.next())
            if (const int32_t bus = -1 - loadShared(zone->output); bus >= 0 && bus / 2 < kSlots)
                fed[bus / 2] = true;
    }
    std::string text;
    // Stops at the first active effect that no zone feeds, so one slot is named at a time.
    for (int32_t j = 0; slots && j < kSlots && j < slots->getSlotCount() && text.empty(); ++j)
        if (VsEffect* effect = slots->getEffect(j); effect && effect->isActive() && !fed[j])
            text = platform::formatText(translatedText("Ins.%d FX hears no zone: choose \"Ins.%d FX\" as a zone's Output."),
                                        j + 1, j + 1);
    // Also set when empty, which clears an earlier hint once the routing is right.
    setStringValueOf(kRoutingTag, text.c_str());
}

void VsEffectsController::refreshSlot(int32_t j)
{
    if (j < 0 || j >= kSlots)
        return;
    VsEffect* effect = slotEffect(j);
    for (int32_t base : {kSelectTag, kActiveTag, kNameTag})
        setValueEnabled(base + j, effect != nullptr);
    // The old controller belongs to the effect that was in the slot. If it is on show, the panel's
    // own reference keeps it alive until showSlot replaces it.
    setParamController(j, nullptr);
    UAliasValue* preset = fxAliasOf(getValueByTag(kPresetTag + j));
    if (effect) {
        setIntValueOf(kActiveTag + j, effect->isActive() ? 1 : 0);
        setStringValueOf(kNameTag + j, effect->getName());
        auto* presetValue = new VsMenuValue(menus->getPresetMenu(effect->getName()), false);
        presetValue->setTarget(this, kPresetTag + j, false);
        // When the settings match no stored preset the search gives a negative number, and the
        // menu stands on its first item instead.
        presetValue->setValue(std::max(effect->findMatchingPreset(), 0));
        if (preset)
            preset->setProxiedValue(presetValue);
        presetValue->release();
        setParamController(j, new VsEffectParamController(effect, this));
    } else {
        setIntValueOf(kActiveTag + j, 0);
        setStringValueOf(kNameTag + j, kNoEffectName);
        if (preset)
            preset->setProxiedValue(nullptr);
        setIntValueOf(kMenuTag + j, VsEffectMenus::kNoEffect);
    }
    // A row may have fewer slots than the panel, and those beyond its end show no output.
    if (kind == kSendEffects || (kind == kProgramEffects && j == 0))
        setIntValueOf(kOutputTag + j, row && j < row->getSlotCount() ? row->getOutput(j) : VsEffectSlots::kNoOutput);
    VsEffectParamController* controller = paramControllers[j];
    // The slot's aliases follow the first parameters of its controller. An alias is emptied when
    // the slot has no effect or the effect has fewer parameters.
    for (int32_t k = 0; k < kParamsPerSlot; ++k)
        if (UAliasValue* alias = fxAliasOf(getValueByTag(kParamTag + kParamsPerSlot * j + k)))
            alias->setProxiedValue(controller ? controller->getValueByTag(VsEffectParamController::kValueTag + k) : nullptr);
}

void VsEffectsController::showSlot(int32_t j)
{
    VsEffect* shown = shownController ? shownController->getEffect() : nullptr;
    VsEffect* wanted = slotEffect(j);
    // Effects are compared, not slot numbers, so asking for the effect already on show does not
    // build its panel again.
    if (parameterView && wanted != shown) {
        emptyParameterView();
        UIWizard* wizard = UIWizard::getCurrent();
        if (wanted && paramControllers[j] && wizard)
            if (UView* panel = wizard->createViewFromTemplate(kPanelTemplate, paramControllers[j], nullptr)) {
                parameterView->addView(panel);
                shownController = paramControllers[j];
                // A reference separate from that of the slot, so the panel on show outlives a
                // change of the slot's controller.
                shownController->addReference();
            }
    }
    if (parameterView) {
        shownSlot = -1;
        // The slot is looked up from the controller really on show. If the panel could not be
        // built, no slot counts as shown.
        VsEffect* now = shownController ? shownController->getEffect() : nullptr;
        for (int32_t i = 0; i < kSlots && now && shownSlot < 0; ++i)
            if (slotEffect(i) == now)
                shownSlot = i;
    } else {
        // Without a view the first filled slot stands in as the shown one.
        shownSlot = -1;
        for (int32_t i = 0; i < kSlots && shownSlot < 0; ++i)
            if (slotEffect(i))
                shownSlot = i;
    }
    // With no view to open, the request is kept in the select values, where createView reads it
    // later.
    const bool requested = !parameterView && wanted != nullptr;
    for (int32_t i = 0; i < kSlots; ++i)
        setIntValueOf(kSelectTag + i, (requested ? i == j : i == shownSlot) ? 1 : 0);
}

// Reads the on and off states back from the effects without building controllers or panels again.
void VsEffectsController::refreshActiveStates()
{
    for (int32_t j = 0; j < kSlots; ++j) {
        VsEffect* effect = slotEffect(j);
        setValueEnabled(kActiveTag + j, effect != nullptr);
        setIntValueOf(kActiveTag + j, effect && effect->isActive() ? 1 : 0);
    }
    refreshRouting();
}

void VsEffectsController::clearAllSlots()
{
    // The change goes through the menu value, so the slot is emptied by chooseEffect just as when
    // the user picks no effect.
    for (int32_t j = 0; j < kSlots; ++j)
        if (UValue* menu = getValueByTag(kMenuTag + j))
            menu->updateValue(VsEffectMenus::kNoEffect);
    if (kind == kProgramEffects)
        for (int32_t j = 0; j < kSlots; ++j)
            setIntValueOf(kSendLevelTag + j, 0);
    if (kind == kSendEffects || kind == kProgramEffects)
        for (int32_t j = 0; j < (kind == kSendEffects ? kSlots : 1); ++j)
            setIntValueOf(kOutputTag + j, VsEffectSlots::kNoOutput);
}

// ---- Changes ------------------------------------------------------------------------------

void VsEffectsController::update(CmObject* sender, int32_t code)
{
    // Changes of values are dropped while there is no row to write to, and notices from values do
    // not go on to the base class.
    if (auto* value = cmCast<UValue>(sender)) {
        if (code == kChanged && row)
            onValue(value, value->getTag());
        return;
    }
    if (code == kVsProgramChanged) {
        refreshAll();
        return;
    }
    // A zone's output may have changed, which can bring up or clear the routing hint. The base
    // class still gets the notice.
    if (code == kVsEditZoneChanged)
        refreshRouting();
    VsEditorController::update(sender, code);
}

// The range a tag falls in tells the kind of control, and the tag less its base gives the slot.
void VsEffectsController::onValue(UValue* value, int32_t tag)
{
    const int32_t v = value->getValue();
    // The select values work like radio buttons: switching one on shows its slot, and switching
    // one off by hand puts it back to 1.
    if (tag >= kSelectTag && tag < kSelectTag + kSlots) {
        if (v > 0)
            showSlot(tag - kSelectTag);
        else
            value->setValue(1);
    } else if (tag >= kActiveTag && tag < kActiveTag + kSlots) {
        const int32_t j = tag - kActiveTag;
        if (!slotEffect(j))
            return;
        row->setActive(j, v > 0);
        row->updateActiveFlag();
        effectsChanged();
        tellQuickControls();
        // An effect that is switched on is also brought into view. The select value is pulsed like
        // a pressed button: 1 shows the slot, and the 0 that follows is turned back into 1.
        if (v > 0)
            if (UValue* select = getValueByTag(kSelectTag + j); select && select->getValue() == 0) {
                select->updateValue(1);
                select->updateValue(0);
            }
    } else if (tag >= kMenuTag && tag < kMenuTag + kSlots) {
        chooseEffect(tag - kMenuTag, v);
    } else if (tag >= kPresetTag && tag < kPresetTag + kSlots) {
        VsEffect* effect = slotEffect(tag - kPresetTag);
        if (!effect)
            return;
        // The value is a position among this effect's presets. With none stored there, as for the
        // default item, the settings stay as they are.
        if (VsEffectPreset* preset = VsEffectPresetIterator(effect->getName()).presetAt(v))
            effect->applyPreset(*preset);
    } else if (tag >= kOutputTag && tag < kOutputTag + kSlots) {
        const int32_t j = tag - kOutputTag;
        if (j < row->getSlotCount())
            row->setOutput(j, v);
    } else if (tag >= kSendLevelTag && tag < kSendLevelTag + kSlots) {
        // The row takes levels from 0 to 1, so a value of 50 out of 100 arrives as 0.5.
        row->setSendLevel(tag - kSendLevelTag, value->getNormalized());
        effectsChanged();
    }
}

void VsEffectsController::chooseEffect(int32_t j, int32_t choice)
{
    // The panel moves off the slot first; it is built again below.
    if (j == shownSlot)
        showSlot(j == 0 ? 1 : 0);
    if (choice == VsEffectMenus::kNoEffect) {
        row->setEffect(j, nullptr);
        refreshSlot(j);
        tellQuickControls();
        effectsChanged();
        return;
    }
    // Undoes the packing of fillChooser: 2 * kPresetShift + 3 gives effect 3 here and preset 2
    // below.
    const int32_t entry = choice % VsEffectMenus::kPresetShift;
    VsEffect* effect = VsEffectRegistry::createEffect(entry);
    if (!effect)
        return;
    // The preset is applied before the effect enters the row, so the effect starts there with its
    // chosen settings.
    if (VsEffectPreset* preset = VsEffectPresetIterator(effect->getName()).presetAt(choice / VsEffectMenus::kPresetShift))
        effect->applyPreset(*preset);
    row->setEffect(j, effect);
    // Reading the slot back shows whether the row took the effect. A refused one is released here;
    // an accepted one is left to the row.
    if (row->getEffect(j) != effect) {
        effect->release();
        return;
    }
    // Comes before the value changes below, because it enables the slot's values and makes the
    // controller that showSlot needs.
    refreshSlot(j);
    // Switching on through the value lets onValue activate the effect in the row.
    if (UValue* active = getValueByTag(kActiveTag + j))
        active->updateValue(1);
    if (UValue* select = getValueByTag(kSelectTag + j)) {
        select->updateValue(1);
        select->updateValue(0);
    }
    // The first slot of the program's row is the one that brings the zones' outputs along.
    if (kind == kProgramEffects && j == 0)
        routeZonesToProgramEffects();
    tellQuickControls();
    effectsChanged();
}

void VsEffectsController::routeZonesToProgramEffects()
{
    // The 1 stands unless the settings hold another number. Zero or less leaves the zones' outputs
    // alone.
    int32_t route = 1;
    VstSettingsGroup(kFxSettingsGroup).findInt(kRouteSetting, route);
    VstSampler* s = sampler();
    VstSamplerPatch* edited = s ? s->getEditPatch() : nullptr;
    VstSamplerPatch* program = edited ? edited->getProgramPatch() : nullptr;
    if (route < 1 || !program)
        return;
    // Output 0 of the zones' scale is "Prog. FX".
    s->setPatchParameter(program, kFxZoneOutput, 0.0f, false);
    // The outputs were changed past the editor's controls, so it is told to pass on a zone change.
    if (editor)
        editor->onProgramChanged(kVsEditZoneChanged);
}

// Called after the row has changed: the sampler brings its flags up to date, then the hint is
// worked out again for the new state.
void VsEffectsController::effectsChanged()
{
    if (VstSampler* s = sampler())
        s->updateEffectFlags();
    refreshRouting();
}

void VsEffectsController::tellQuickControls()
{
    if (kind != kProgramEffects || !editor)
        return;
    if (CmObject* quick = editor->findController("quickControls")) {
        // Sent directly and not posted, so the quick controls have dealt with it before this
        // returns and the message can live on the stack.
        FMessage message("effectsChanged");
        quick->notify(message);
    }
}
