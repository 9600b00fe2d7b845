/*
 * Builds the import options as tagged values, lets the user change them and answers which slot and
 * mode were chosen. The constructor fills the target list, sets defaults, then lays the remembered
 * options over them; the destructor writes them back. In between, update() keeps the three modes
 * exclusive as values change. The target is not remembered: it starts from the program being
 * edited.
 */
#include "sampler/editor/VstImportDialog.h"

#include <cstdio>
#include <string>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/value/UStringValue.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// The options kept between runs, in tag order.
constexpr const char* kStoredOptions[] = {"merge",         "insertAtTarget",    "useEmpty",   "createFolders",
                                          "createDirectories", "shareSamples", "createFXP"};

} // namespace

VstImportDialog::VstImportDialog(VstSampler* sampler, const char* dialogName)
    : VstDialogController(dialogName), sampler(sampler)
{
    values.addValue(this, kOk, "ok");
    values.addValue(this, kCancel, "cancel");
    auto* target = static_cast<UStringListValue*>(values.addStringListValue(this, kTarget, "target"));
    // Labels count from 1 while the list index stays the slot number: slot 0 reads "01. " and slot
    // 127 "128. ", each followed by the program's name, if any. A longer name is cut to fit the
    // buffer.
    for (int32_t k = 0; k < kSlotCount; ++k) {
        char text[128];
        const VstSamplerPatch* program = sampler ? sampler->getProgramPatch(k) : nullptr;
        std::snprintf(text, sizeof text, "%02d. %s", int(k + 1), program ? program->getName().c_str() : "");
        target->append(text);
    }
    const int32_t initial[] = {1, 0, 0, 0, 1, 1, 1};
    // Option i gets tag kMerge + i, so the name table, these defaults and the tags must keep the
    // same order. By default merge is on, for example, and createFolders (i = 3, tag 6) is off.
    for (int32_t i = 0; i < 7; ++i)
        values.addValue(this, kMerge + i, kStoredOptions[i])->setValue(initial[i]);
    // Restoring comes after the defaults so that remembered settings replace them.
    if (FDefaults* stored = getDefaults(kSettingsGroup, 0, true))
        for (const char* name : kStoredOptions)
            values.restoreValue(name, *stored);
    if (sampler && sampler->getEditPatch())
        selectTarget(sampler->getEditPatch()->getProgramPatch());
}

VstImportDialog::~VstImportDialog()
{
    if (!isCancelled())
        if (FDefaults* stored = getDefaults(kSettingsGroup, 0, true))
            for (const char* name : kStoredOptions)
                values.storeValue(name, *stored);
}

void VstImportDialog::selectTarget(VstSamplerPatch* program)
{
    if (!sampler || !program)
        return;
    // Slots are compared by pointer, and the first match wins. A program found in no slot leaves
    // the target unchanged.
    for (int32_t k = 0; k < kSlotCount; ++k)
        if (sampler->getProgramPatch(k) == program) {
            setTargetIndex(k);
            return;
        }
}

int32_t VstImportDialog::getImportMode()
{
    // Should several modes be on at once, the order of these tests decides: merge, then insert,
    // then empty slots.
    if (values.getIntValueOf(kMerge))
        return 1;
    if (values.getIntValueOf(kInsertAtTarget))
        return 2;
    if (values.getIntValueOf(kUseEmpty))
        return 3;
    return 0;
}

void VstImportDialog::setMode(int32_t tag)
{
    for (int32_t mode = kMerge; mode <= kUseEmpty; ++mode)
        values.setIntValueOf(mode, mode == tag ? 1 : 0);
}

void VstImportDialog::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return VstDialogController::update(sender, code);
    const int32_t tag = value->getTag();
    if (tag == kOk || tag == kCancel) {
        closeDialog();
    } else if (tag >= kMerge && tag <= kUseEmpty && value->getValue() != 0) {
        // Switching the others off can't start another round: a value at 0 fails the test above.
        for (int32_t mode = kMerge; mode <= kUseEmpty; ++mode)
            if (mode != tag)
                values.setIntValueOf(mode, 0);
    }
}
