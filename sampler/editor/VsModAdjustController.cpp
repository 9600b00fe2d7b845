#include "sampler/editor/VsModAdjustController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VSTParameterProxy.h"
#include "sampler/editor/VsMidiControllerDef.h"
#include "sampler/editor/XFadeEditor.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSampler.h"

namespace {

const char* const kFunctions[] = {"Linear",      "Logarithmic Positive", "Logarithmic Negative", "Sine",
                                  "Triangle",    "Pulse",                "Saw Pulse",            "Pulse 15/85",
                                  "Pulse 30/70", "Sine Complex",         "User Defined",         nullptr};

constexpr int32_t kZoneParameters = VstSampleParameters::kParameterCount;

} // namespace

VsModAdjustController::VsModAdjustController(TesselEditor* owner) : VsEditorController(owner)
{
    XFadeEnvelope::makePresetTable(shapes);
    controllerAlias = cmCast<UValueProxy>(addValueProxy(this, kMidiCC, "midiCC"));
    addIntDefValue(this, kAmountOffset, "amountOffset", -100, 100, 0);
    addIntDefValue(this, kAmountRange, "amountRange", 0, 100, 100);
    addExistingValue(this, kFunction, "function", new UStringListValue(kFunctions));
    addValue(this, kXfadeEdit, "xfadeEdit");
    addValue(nullptr, kXfadeEnabled, "xfadeEnabled");
    for (int32_t i = 0; i < kShapes; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "xfadePreset%d", i + 1);
        addValue(this, kXfadePreset1 + i, name);
    }
    setAllEnabled(editedZone() != nullptr);
}

VsModAdjustController::VsModAdjustController(const VsModAdjustController& other)
    : VsEditorController(other), source(other.source), controllerAlias(other.controllerAlias),
      curveEditor(other.curveEditor), previews(other.previews)
{
    for (int32_t i = 0; i < kShapes; ++i)
        shapes[i] = other.shapes[i];
    if (curveEditor)
        watch(curveEditor);
    for (XFadeEditor* view : previews)
        watch(view);
}

VsModAdjustController::~VsModAdjustController()
{
    // The views may outlive the panel: they must not tell a freed listener.
    if (curveEditor)
        curveEditor->setListener(nullptr);
}

VstSampler* VsModAdjustController::sampler() const { return editor ? editor->getSampler() : nullptr; }

VstSample* VsModAdjustController::editedZone() const
{
    VstSampler* s = sampler();
    return s ? s->getEditSample() : nullptr;
}

XFadeEnvelope* VsModAdjustController::zoneCurve() const
{
    VstSample* zone = editedZone();
    return zone ? zone->getModulationCurve(source.curve, true) : nullptr;
}

void VsModAdjustController::pointViewsAtZone()
{
    // Without a view nothing shows the curve: a zone gains one only to be shown.
    if (!curveEditor && previews.empty())
        return;
    XFadeEnvelope* curve = zoneCurve();
    if (curveEditor)
        curveEditor->setEnvelope(curve);
    for (XFadeEditor* view : previews)
        view->setEnvelope(curve);
    redrawViews();
}

void VsModAdjustController::passCurveOn()
{
    VstSampler* s = sampler();
    VstSample* zone = editedZone();
    XFadeEnvelope* curve = zoneCurve();
    if (s && zone && curve)
        s->copyModulationCurveToSelected(curve, source.curve, zone->isModulationTableSet(source.curve));
}

// ---- The skin's questions ------------------------------------------------------------------

bool VsModAdjustController::checkCondition(const char* name)
{
    if (name && std::strcmp(name, "midiCC") == 0)
        return source.controllerParameter >= 1;
    return editor && editor->checkCondition(name);
}

UView* VsModAdjustController::createView(UIViewElement* element, UIDescription*)
{
    if (!element)
        return nullptr;
    const FString& name = element->getName();
    const bool isEditor = name.equals("XFadeEditor");
    if (!isEditor && !name.equals("XFadePreview"))
        return nullptr;
    if (isEditor && (curveEditor || !editedZone()))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    const CRect size(r.left, r.top, r.right, r.bottom);
    auto* view = new (std::nothrow) XFadeEditor(size, isEditor ? this : nullptr, isEditor ? kCurveEditor : 0,
                                                zoneCurve(), nullptr, isEditor ? 0 : XFadeEditor::kPreview);
    if (!view)
        return nullptr;
    if (isEditor) {
        curveEditor = view;
    } else {
        view->setMouseEnabled(false);
        previews.push_back(view);
    }
    watch(view);
    return view;
}

void VsModAdjustController::redrawViews()
{
    if (curveEditor)
        curveEditor->setDirty(true);
    for (XFadeEditor* view : previews)
        view->setDirty(true);
}

void VsModAdjustController::onWatchedGone(CmObject* object)
{
    if (object == curveEditor)
        curveEditor = nullptr;
    const auto gone = std::find(previews.begin(), previews.end(), object);
    if (gone != previews.end())
        previews.erase(gone);
}

// ---- The source --------------------------------------------------------------------------

const char* VsModAdjustController::assignedParameterName(VstSampler& target, int32_t parameter, std::string& buffer)
{
    // The assignments come from a file the user edits: a number that names
    // neither a zone parameter nor a quick control has no name.
    const bool zoneParameter = parameter >= 0 && parameter < kZoneParameters;
    const bool quickControl = parameter >= MidiControllerMap::kQuickControlBase &&
                              parameter < MidiControllerMap::kQuickControlBase + MidiControllerMap::kQuickControls;
    if (!zoneParameter && !quickControl)
        return nullptr;
    VsMidiControllerReceiver receiver(target);
    const char* name = receiver.getParameterName(parameter);
    if (!name)
        return nullptr;
    buffer = name;
    return buffer.c_str();
}

void VsModAdjustController::fillControllerList(UValue* value)
{
    auto* list = cmCast<VSTParameterProxy>(value);
    VstSampler* s = sampler();
    if (!list || !s || list->countValueNames() != 0)
        return;
    MidiControllerMap& map = MidiControllerMap::instance();
    std::string assigned;
    for (int32_t c = 0; c < MidiControllerMap::kControllers; ++c) {
        const char* controller = VsMidiControllerDef::controllerName(c);
        const char* parameter = assignedParameterName(*s, map.getTarget(c), assigned);
        char text[160];
        if (parameter)
            std::snprintf(text, sizeof text, "%d. %s (%s)", c, controller ? controller : "", parameter);
        else
            std::snprintf(text, sizeof text, "%d. %s", c, controller ? controller : "");
        list->addValueName(text);
    }
}

void VsModAdjustController::showUserDefined(bool on)
{
    setValueEnabled(kXfadeEdit, on);
    setIntValueOf(kXfadeEnabled, on ? 1 : 0);
}

void VsModAdjustController::setSource(const Source& record)
{
    source = record;
    if (source.curve < 0 || source.curve >= kCurveCount)
        source.curve = 0;
    VstSample* zone = editedZone();
    setAllEnabled(zone != nullptr);
    // By pointer: the alias takes on the tag of the value it points at.
    UValueProxy* alias = controllerAlias;
    UValue* controller = nullptr;
    if (source.controllerParameter > 0 && editor) {
        controller = editor->getParameterValue(source.controllerParameter + VstSampler::kFirstZoneParameter);
        fillControllerList(controller);
    }
    if (alias)
        alias->setProxiedValue(controller);
    pointViewsAtZone();
    if (!zone) {
        showUserDefined(false);
        return;
    }
    auto parameter = [zone](int32_t index) {
        const float x = index > 0 && index < kZoneParameters ? zone->getParameter(index) : 0.0f;
        return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    };
    setNormalizedOf(kAmountOffset, parameter(source.offsetParameter));
    setNormalizedOf(kAmountRange, parameter(source.rangeParameter));
    const bool table = zone->isModulationTableSet(source.curve);
    const int32_t function = std::clamp(int32_t(parameter(source.functionParameter) * 9.0f + 0.5f), 0, 9);
    setIntValueOf(kFunction, table ? kUserDefined : function);
    showUserDefined(table);
}

// ---- Edits -------------------------------------------------------------------------------

void VsModAdjustController::valueChanged(CControl* control)
{
    if (!control || control->getTag() != kCurveEditor)
        return;
    for (XFadeEditor* view : previews)
        view->setDirty(true);
    passCurveOn();
}

void VsModAdjustController::update(CmObject* sender, int32_t code)
{
    if (sender == editor && editor) {
        // Another zone, or none: the views must not keep the former one's curve.
        if (code == kVsEditZoneChanged)
            setSource(source);
        return;
    }
    if (code == kDestroyed) {
        VsEditorController::update(sender, code);
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (value && indexOfValue(value) >= 0 && editedZone())
        onValue(value);
}

void VsModAdjustController::onValue(UValue* value)
{
    VstSampler* s = sampler();
    VstSample* zone = editedZone();
    const int32_t tag = value->getTag();
    const int32_t v = value->getValue();
    if (tag >= kXfadePreset1 && tag < kXfadePreset1 + kShapes) {
        XFadeEnvelope* curve = zoneCurve();
        UController* c = UController::getInstance();
        if (!curve)
            return;
        XFadeEnvelope& shape = shapes[tag - kXfadePreset1];
        if (c && (c->updateModifiers() & kModifierAlt)) {
            XFadeEnvelope::setEnvelope(shapes, tag - kXfadePreset1, *curve);
            return;
        }
        curve->assign(shape);
        zone->setModulationCurveTable(source.curve, true);
        passCurveOn();
        redrawViews();
        return;
    }
    switch (tag) {
    case kAmountOffset:
    case kAmountRange: {
        const int32_t parameter = tag == kAmountOffset ? source.offsetParameter : source.rangeParameter;
        if (parameter > 0)
            s->setZoneParameter(parameter, value->getNormalized(), false);
        break;
    }
    case kFunction: {
        // The table and the function a note reads change as one.
        ModulationEdit edit(s);
        if (v == kUserDefined) {
            if (zoneCurve())
                zone->setModulationCurveTable(source.curve, true);
            passCurveOn();
            showUserDefined(true);
        } else {
            if (XFadeEnvelope* curve = zoneCurve())
                *curve = XFadeEnvelope(4);
            zone->setModulationCurveTable(source.curve, false);
            passCurveOn();
            showUserDefined(false);
            if (source.functionParameter > 0)
                s->setZoneParameter(source.functionParameter, float(std::clamp(v, 0, 9)) / 9.0f, false);
        }
        redrawViews();
        break;
    }
    case kXfadeEdit:
        if (v != 0) {
            runSkinDialog("modulation:XFadeDialog", this, 0, translatedText("Crossfade"));
            setIntValueOf(kXfadeEdit, 0);
        }
        break;
    default: break;
    }
}
