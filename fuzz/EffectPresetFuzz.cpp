// Effect presets from outside: the first byte chooses the form, the rest is
// the input. 0: a "Prst" record; 1: a program's "VsFx" section; 2: a presets
// file whose "Effects" presets are applied to effects. Whatever the bytes,
// every value that reaches an effect lies in 0 .. 1 and a restored row
// processes audio into finite samples.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstFileStream.h"

namespace effectpresetfuzz {

namespace {

// The trap ends the process at the failed condition, and unlike assert it stays in force when
// NDEBUG is defined.
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A NaN value fails too, since both comparisons are false for it. The name must be
// zero-terminated, as strlen looks for its end before the length is compared.
void checkValues(const VsEffectPreset& preset)
{
    check(preset.getCount() >= 0 && preset.getCount() <= VsEffectPreset::kMaxValues);
    check(std::strlen(preset.getEffectName()) < 128);
    for (int32_t i = 0; i < preset.getCount(); ++i)
        check(preset.getValue(i) >= 0.0f && preset.getValue(i) <= 1.0f);
}

// Sends a unit impulse through the row. The same two arrays go into all four calls, so what one
// block leaves in them is the input of the next; only the samples left after the fourth block are
// tested.
void processRow(VsEffectSlots& row)
{
    float l[64], r[64];
    for (int32_t i = 0; i < 64; ++i)
        l[i] = r[i] = i == 0 ? 1.0f : 0.0f;
    float* pair[2] = {l, r};
    for (int32_t b = 0; b < 4; ++b)
        row.processAll(pair, nullptr, 64, 120.0, 0.0);
    for (int32_t i = 0; i < 64; ++i)
        check(std::isfinite(l[i]) && std::isfinite(r[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initializer runs registration once per process, before any effect is created by
    // name; the comma expression only supplies the value true.
    static const bool registered = (VsEffectRegistry::registerAll(), true);
    (void)registered;
    if (size < 1)
        return 0;
    // The remainder maps every byte to a form, for example 3 to form 0 and 255 also to form 0.
    const uint8_t mode = data[0] % 3;
    // An exact-size copy without the mode byte, so that a memory checker can see a read past the
    // end. It must outlive the stream built on it.
    std::vector<uint8_t> bytes(data + 1, data + size);
    VstMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    stream.setByteSwapped(true);

    if (mode == 0) {
        VsEffectPreset preset;
        // The result is not looked at: the checks below must hold after a failed read as well.
        preset.read(stream);
        checkValues(preset);
        check(stream.tell() <= int64_t(bytes.size()));
        if (VsEffect* effect = VsEffectRegistry::createEffectByName(preset.getEffectName())) {
            effect->applyPreset(preset);
            effect->release();
        }
    } else if (mode == 1) {
        VsEffectSlots row(4, 4);
        // The block size of 64 matches the frames processRow passes with each call.
        row.setSampleRate(22050.0f, 64);
        row.restore(stream);
        check(row.getSlotCount() >= 0 && row.getSlotCount() <= 4);
        check(row.getSendCount() >= 0 && row.getSendCount() <= 4);
        // Visits all four positions whatever the counts say; an empty slot gives null and is
        // passed over.
        for (int32_t i = 0; i < 4; ++i) {
            check(row.getSendLevel(i) >= 0.0f && row.getSendLevel(i) <= 1.0f);
            if (VsEffect* e = row.getEffect(i))
                for (int32_t p = 0; p < e->getNumParameters(); ++p)
                    check(e->getParameter(p) >= 0.0f && e->getParameter(p) <= 1.0f);
        }
        processRow(row);
        // What was restored saves and restores to the same row.
        VstMemoryStream again;
        again.setByteSwapped(true);
        check(row.save(again));
        // Saving leaves the position at the end, so without this the copy would restore from no
        // data.
        again.rewind();
        VsEffectSlots copy(4, 4);
        check(copy.restore(again));
        check(copy.getEffectCount() == row.getEffectCount());
    } else {
        PresetTable table;
        table.setRootName("Tessel_Presets");
        table.registerSection(4, "Effects", VsEffectPreset::create);
        const char* text = reinterpret_cast<const char*>(bytes.data());
        // The length is passed along because the bytes carry no terminating zero.
        PresetParser parser(table, text, int32_t(bytes.size()));
        parser.parse(nullptr);
        for (int32_t i = 0; i < table.getCount(4); ++i) {
            PresetEntry* entry = table.getEntry(4, i);
            // The cast relies on section 4 having been registered with VsEffectPreset::create.
            auto* preset = entry ? static_cast<VsEffectPreset*>(entry->getObject()) : nullptr;
            if (!preset)
                continue;
            checkValues(*preset);
            if (VsEffect* effect = VsEffectRegistry::createEffectByName(preset->getEffectName())) {
                effect->applyPreset(*preset);
                effect->release();
            }
        }
    }
    return 0;
}

} // namespace effectpresetfuzz
