/*
 * Ties eight envelope knobs and an options menu to the sampler's edited zone and settings. A knob
 * change reaches update(), which finds the zone parameter from the knob's tag, writes it to the
 * sampler and passes it on to the editor. In the other direction the refresh methods copy the
 * sampler's state back into the knobs and the menu. The busy flag covers the editor call made by a
 * write, so that an updateEnvelopes message arriving meanwhile does not reset the knobs.
 */
#include "sampler/editor/VsMacroController.h"

#include <cmath>

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UMenu.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsOptionsEditorController.h"
#include "sampler/plugin/VstSampler.h"

namespace {

struct Knob
{
    const char* name;
    int32_t defaultValue;
    int32_t parameter;
};

// Row order is tag order: the knob with tag kFirstEnvelopeTag + i takes its name, default and zone
// parameter from row i. Moving a row therefore changes which parameter a tag writes.
constexpr Knob kKnobs[VsMacroController::kEnvelopeCount] = {
    {"DCFEnv1", 0, 138},  {"DCFEnv2", 66, 139}, {"DCFEnv3", 100, 241}, {"DCFEnv4", 10, 242},
    {"DCAEnv1", 0, 154},  {"DCAEnv2", 66, 155}, {"DCAEnv3", 100, 239}, {"DCAEnv4", 10, 240},
};

// Positions must match the Item values, separators included, since runItem() picks its branch by
// them. The constructor also knows the separators by their positions, 3 and 6.
constexpr const char* kItems[] = {
    "High Quality",        "Mid Quality",        "Low Quality",        "~-~",
    "Edit Absolute",       "Edit Relative",      "~-~",                "High Disk Streaming",
    "Mid Disk Streaming",  "Low Disk Streaming", "Very Low Disk Streaming", "Very Very Low Disk Streaming",
};
constexpr int32_t kItemCount = int32_t(sizeof(kItems) / sizeof(kItems[0]));
constexpr float kQualities[3] = {1.0f, 0.5f, 0.25f};
// Indexed by the item less kHighDiskStreaming, so item 9, Low Disk Streaming, gives 2.0.
constexpr float kPreloads[5] = {0.5f, 1.0f, 2.0f, 5.0f, 10.0f};

} // namespace

VsMacroController::VsMacroController(TesselEditor* e) : VsEditorController(e)
{
    auto* menu = new UMenu();
    for (int32_t i = 0; i < kItemCount; ++i) {
        const bool separator = i == 3 || i == 6;
        menu->addItem(kItems[i], separator ? 0 : i);
    }
    addExistingValue(this, kOptionsTag, "options", new VsMenuValue(menu, false));
    menu->release();
    refreshOptions();
    for (int32_t i = 0; i < kEnvelopeCount; ++i) {
        auto* knob = new UIntDefValue(0, 100, kKnobs[i].defaultValue);
        knob->setFlag(UValue::kEditMessages, true);
        addExistingValue(this, kFirstEnvelopeTag + i, kKnobs[i].name, knob);
    }
    refreshEnvelopes();
}

VstSampler* VsMacroController::sampler() const { return editor ? editor->getSampler() : nullptr; }

// Tag 1 gives 138 and tag 8 gives 240. The options tag 0 gives -1, which callers test before
// touching the sampler.
int32_t VsMacroController::zoneParameterOf(int32_t tag)
{
    return tag >= kFirstEnvelopeTag && tag < kFirstEnvelopeTag + kEnvelopeCount ? kKnobs[tag - kFirstEnvelopeTag].parameter
                                                                               : -1;
}

void VsMacroController::update(CmObject* sender, int32_t code)
{
    if (code == kVsEditZoneChanged) {
        refreshEnvelopes();
        return;
    }
    UValue* value = cmCast<UValue>(sender);
    // The pointer is compared as well as the tag, because a value of another controller may carry
    // the same tag. Such senders go to the base class.
    if (!value || getValueByTag(value->getTag()) != value) {
        VsEditorController::update(sender, code);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag == kOptionsTag) {
        runItem(value->getValue());
        // Items act as commands, so after a disk-streaming or edit-mode choice the menu's value
        // has to be put back to the current quality.
        refreshOptions();
    } else if (const int32_t parameter = zoneParameterOf(tag); parameter >= 0) {
        writeParameter(parameter, value->getNormalized(), value);
    }
}

void VsMacroController::runItem(int32_t item)
{
    VstSampler* s = sampler();
    if (item >= kHighQuality && item <= kLowQuality) {
        if (s)
            s->setRateFactor(kQualities[item]);
    } else if (item == kEditAbsolute || item == kEditRelative) {
        if (UValue* mode = editor ? editor->getParameter("RelativeEditMode") : nullptr)
            mode->setValueNotify(item == kEditRelative ? 1 : 0, true);
    } else if (item >= kHighDiskStreaming && item <= kVeryVeryLowDiskStreaming) {
        auto* options =
            static_cast<VsOptionsEditorController*>(editor ? editor->findController("options", "VsOptionsEditorController") : nullptr);
        if (UValue* preload = options ? options->getParameter("ramPreload") : nullptr)
            preload->setValueFloat(kPreloads[item - kHighDiskStreaming], true);
    }
}

void VsMacroController::writeParameter(int32_t parameter, float x, const UValue* knob)
{
    VstSampler* s = sampler();
    if (!s || !s->getEditSample())
        return;
    // With the zone at 0.664 and the knob at 66, the truncated 66 matches and nothing is written,
    // so the zone is not coarsened to 0.66.
    const float present = s->getZoneParameter(parameter);
    // A knob left at the step it shows keeps the zone's finer value.
    if (present == x || (knob && int32_t(std::trunc(double(present) * 100.0)) == knob->getValue()))
        return;
    s->setZoneParameter(parameter, x, false);
    // The editor call may come back here as an updateEnvelopes message, which is ignored while
    // this is set. A changed edit zone still refreshes the knobs, since update() does not look at
    // the flag.
    busy = true;
    if (editor)
        editor->onParameterChanged(VstSampler::kFirstZoneParameter + parameter, x);
    busy = false;
}

void VsMacroController::bracket(const UValue* value, bool begin)
{
    VstSampler* s = sampler();
    // The options menu has no zone parameter and gets -1, so its edits are not bracketed.
    const int32_t parameter = value ? zoneParameterOf(value->getTag()) : -1;
    if (!s || parameter < 0)
        return;
    // The host records touch automation for the parameter that changes: the
    // edited channel's one, the release and sustain knobs their point's.
    if (begin)
        s->beginZoneParameterEdit(parameter);
    else
        s->endZoneParameterEdit(parameter);
}

int32_t VsMacroController::notify(FMessage& message)
{
    const bool begin = message.isNamed("BeginEdit");
    if (begin || message.isNamed("EndEdit")) {
        UValue* value = cmCast<UValue>(message.getObjectAttribute("Value"));
        if (!value)
            return 0;
        bracket(value, begin);
        return 1;
    }
    if (message.isNamed("updateEnvelopes")) {
        updateEnvelopes();
        return 1;
    }
    if (message.isNamed("updateOptions")) {
        refreshOptions();
        return 1;
    }
    return 0;
}

void VsMacroController::updateEnvelopes()
{
    if (!busy)
        refreshEnvelopes();
}

void VsMacroController::refreshEnvelopes()
{
    VstSampler* s = sampler();
    // Without an edited zone the knobs are disabled and keep their last positions, as there is
    // nothing to read.
    const bool zone = s && s->getEditSample();
    for (int32_t i = 0; i < kEnvelopeCount; ++i) {
        UValue* knob = getValueByTag(kFirstEnvelopeTag + i);
        if (!knob)
            continue;
        knob->setEnabled(zone);
        if (zone)
            knob->setNormalized(s->getZoneParameter(kKnobs[i].parameter));
    }
}

void VsMacroController::refreshOptions()
{
    auto* value = static_cast<UMenuValue*>(getValueByTag(kOptionsTag));
    UMenu* menu = value ? value->getMenu() : nullptr;
    if (!menu)
        return;
    VstSampler* s = sampler();
    const float q = s ? s->getRateFactor() : 1.0f;
    // Factors between the three steps fall to the lower one: 0.7 shows as mid quality, and
    // anything below 0.5 as low. Without a sampler 1.0 is assumed, hence high.
    const int32_t quality = q >= 1.0f ? kHighQuality : q >= 0.5f ? kMidQuality : kLowQuality;
    if (UMenuItem* item = menu->getItem(quality))
        item->checkExclusive();
    value->setValue(quality);
    if (UMenuItem* item = menu->getItem(s && s->isRelativeEditMode() ? kEditRelative : kEditAbsolute))
        item->setChecked(true);
    value->updateRange();
}
