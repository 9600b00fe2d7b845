/*
 * Turns a key range and a mapping type into dialog values and back. Each key is shown as a note
 * and an octave choice, joined as octave * 12 + note. The types act as a radio row, and a change
 * of type or key reads the shown range and applies it again, so the start key is adjusted to the
 * type. The types must be set before the range is applied, because that step reads the chosen type
 * from the values.
 */
#include "sampler/editor/VstMappingDialog.h"

#include <algorithm>

#include "framework/gui/value/UStringValue.h"

namespace {

// The index is the key's place in its octave; the closing null marks the end for appendList.
const char* const kNotes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", nullptr};
// Item o is octave o - 2.
const char* const kOctaves[] = {"-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", nullptr};
// In the order of Type, since entry t is registered under tag kFirstType + t.
const char* const kTypeNames[] = {"chroma", "noteName", "noteNumber", "whiteKeys", "blackKeys", "stack", "velocity"};

int32_t keyLimit(int32_t key) { return std::clamp(key, 0, 127); }

bool isBlackPitch(int32_t pitch) { return pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10; }

} // namespace

VstMappingDialog::VstMappingDialog(const KeyRange& given, int32_t mappingType, bool useRootKey)
    : VstDialogController(kTemplateName), range(given)
{
    // A low key of -1 means no range was given; both ends then start at key 36, shown as C in
    // octave "1" (36 / 12 = 3).
    if (range.lowKey == -1)
        range.lowKey = range.highKey = 36;
    values.addValue(this, kOk, "ok");
    values.addValue(this, kCancel, "cancel");
    static_cast<UStringListValue*>(values.addStringListValue(this, kNoteStart, "noteStart"))->appendList(kNotes);
    static_cast<UStringListValue*>(values.addStringListValue(this, kOctaveStart, "octaveStart"))->appendList(kOctaves);
    static_cast<UStringListValue*>(values.addStringListValue(this, kNoteEnd, "noteEnd"))->appendList(kNotes);
    static_cast<UStringListValue*>(values.addStringListValue(this, kOctaveEnd, "octaveEnd"))->appendList(kOctaves);
    values.addValue(this, kUseRootKey, "useRootKey")->setValue(useRootKey ? 1 : 0);
    // A mapping type outside 0 to 6 switches none on, and getMappingType() then answers 0.
    for (int32_t t = 0; t <= kVelocity; ++t)
        values.addValue(this, kFirstType + t, kTypeNames[t])->setValue(t == mappingType ? 1 : 0);
    applyKeyRange(range.lowKey, range.highKey);
}

int32_t VstMappingDialog::getMappingType()
{
    for (int32_t t = 0; t <= kVelocity; ++t)
        if (values.getIntValueOf(kFirstType + t) != 0)
            return t;
    return 0;
}

// Just the keys are refreshed from the values; the velocities stay as given to the constructor.
// The top choice, B in octave "8", is 10 * 12 + 11 = 131 and becomes 127.
VstMappingDialog::KeyRange VstMappingDialog::getKeyRange()
{
    // The highest octave's upper notes lie beyond key 127.
    range.lowKey = keyLimit(values.getIntValueOf(kOctaveStart) * 12 + values.getIntValueOf(kNoteStart));
    range.highKey = keyLimit(values.getIntValueOf(kOctaveEnd) * 12 + values.getIntValueOf(kNoteEnd));
    return range;
}

void VstMappingDialog::applyKeyRange(int32_t low, int32_t high)
{
    const int32_t type = getMappingType();
    const int32_t pitch = low % 12;
    // A black start key moves down one key: 37 (C#) becomes 36 (C). The high key moves along,
    // which keeps the width of the range unless a limit is met.
    if (type == kWhiteKeys && isBlackPitch(pitch)) {
        low = keyLimit(low - 1);
        high = keyLimit(high - 1);
    } else if (type == kBlackKeys && !isBlackPitch(pitch)) {
        // E and B have a white key directly above, so they need two steps up: 40 (E) goes past 41
        // (F) to 42 (F#). The other white notes need one.
        const int32_t steps = pitch == 4 || pitch == 11 ? 2 : 1;
        for (int32_t s = 0; s < steps; ++s) {
            low = keyLimit(low + 1);
            high = keyLimit(high + 1);
        }
    }
    // An end below the start is raised to it, giving a range of one key.
    high = std::max(high, low);
    values.setIntValueOf(kOctaveStart, low / 12);
    values.setIntValueOf(kNoteStart, low % 12);
    values.setIntValueOf(kOctaveEnd, high / 12);
    values.setIntValueOf(kNoteEnd, high % 12);
    // The end choices can be edited for the stack and velocity types alone; the others just show
    // them.
    const bool endEdited = type > kBlackKeys;
    values.setValueEnabled(kOctaveEnd, endEdited);
    values.setValueEnabled(kNoteEnd, endEdited);
}

void VstMappingDialog::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return VstDialogController::update(sender, code);
    const int32_t tag = value->getTag();
    if (tag == kOk || tag == kCancel) {
        closeDialog();
    } else if (tag >= kFirstType && tag <= kLastType) {
        if (value->getValue() == 0) {
            // The row always has one type on.
            value->setValue(1);
            return;
        }
        // Stopping at the first one found is enough, as at most one other type is on when the row
        // changes.
        for (int32_t other = kFirstType; other <= kLastType; ++other)
            if (other != tag && values.getIntValueOf(other) != 0) {
                values.setIntValueOf(other, 0);
                break;
            }
        // The start key may not suit the new type, so the range is applied again: with 37 shown,
        // choosing white keys shows 36.
        const KeyRange shown = getKeyRange();
        applyKeyRange(shown.lowKey, shown.highKey);
    } else if (tag >= kNoteStart && tag <= kOctaveEnd) {
        // Reading and applying again shows the limited keys: a choice that adds up to 131 jumps
        // back to 127, G in octave "8".
        const KeyRange shown = getKeyRange();
        applyKeyRange(shown.lowKey, shown.highKey);
    }
}
