/*
 * Builds the list of effect types and creates effects from it. registerAll asks createFX for the
 * name of each possible id and adds those that answer; createEffect later hands the stored entry
 * to its factory, which calls createFX again, this time for an object, and wraps it. Callers
 * therefore deal in registry indices, while ids matter only between the entries and the factory
 * table. The registry also remembers where the effect presets are kept, for the preset iterator to
 * look up.
 */
#include "sampler/effects/VsEffectRegistry.h"

#include "sampler/effects/FXWrapper.h"

#include <atomic>
#include <cstring>
#include <new>

#include "sampler/effects/FX_AmpSim.h"
#include "sampler/effects/FX_Chorus.h"
#include "sampler/effects/FX_Compressor.h"
#include "sampler/effects/FX_Degrade.h"
#include "sampler/effects/FX_Delay.h"
#include "sampler/effects/FX_Distort.h"
#include "sampler/effects/FX_EarlyRef.h"
#include "sampler/effects/FX_Enhancer.h"
#include "sampler/effects/FX_Ensemble.h"
#include "sampler/effects/FX_Flanger.h"
#include "sampler/effects/FX_Gate.h"
#include "sampler/effects/FX_HallRev.h"
#include "sampler/effects/FX_Limiter.h"
#include "sampler/effects/FX_Mod_L_R.h"
#include "sampler/effects/FX_MultiBand.h"
#include "sampler/effects/FX_NonLinRev.h"
#include "sampler/effects/FX_Overdrive.h"
#include "sampler/effects/FX_PanTrem.h"
#include "sampler/effects/FX_ParaEQ.h"
#include "sampler/effects/FX_Phaser.h"
#include "sampler/effects/FX_Rotary.h"
#include "sampler/effects/FX_ShelfEQ.h"
#include "sampler/effects/FX_Stereo.h"
#include "sampler/effects/FX_StereoDel.h"
#include "sampler/effects/FX_TalkBox.h"
#include "sampler/effects/FX_TapeDel.h"
#include "sampler/effects/FX_Wah.h"

namespace {

// Gives every effect class a plain function of the same signature, so the table can hold
// constructors as pointers. A failed allocation yields null instead of an exception.
template <class T>
FX* make()
{
    return new (std::nothrow) T();
}

struct FactoryRow
{
    int32_t id;
    const char* name;
    int32_t group;
    FX* (*maker)();
};

// In id order, which is the order of the effects menu.
const FactoryRow kFactory[] = {
    {1, "Hall Reverb", 0, make<FX_HallRev>},
    {5, "Non-Linear Reverb", 0, make<FX_NonLinRev>},
    {6, "Early Reflection", 0, make<FX_EarlyRef>},
    {10, "Delay", 1, make<FX_Delay>},
    {11, "Stereo Delay", 1, make<FX_StereoDel>},
    {12, "Long Delay", 1, make<FX_LongDel>},
    {13, "Tape Delay", 1, make<FX_TapeDel>},
    {20, "Chorus", 3, make<FX_Chorus>},
    {23, "Ensemble", 3, make<FX_Ensemble>},
    {30, "Flanger", 3, make<FX_Flanger>},
    {40, "Phaser", 3, make<FX_Phaser>},
    {50, "Pan / Tremolo", 3, make<FX_PanTrem>},
    {51, "Stereo Width", 3, make<FX_Stereo>},
    {55, "Rotary Speaker", 1, make<FX_Rotary>},
    {71, "Wah Pedal", 2, make<FX_Wah>},
    {72, "TalkBox", 2, make<FX_TalkBox>},
    {80, "Shelf EQ", 2, make<FX_ShelfEQ>},
    {81, "Parametric EQ", 2, make<FX_ParaEQ>},
    {85, "Enhancer", 5, make<FX_Enhancer>},
    {90, "Limiter", 5, make<FX_Limiter>},
    {91, "Compressor", 5, make<FX_Compressor>},
    {92, "Multiband", 5, make<FX_MultiBand>},
    {95, "Gate", 5, make<FX_Gate>},
    {100, "Distortion", 4, make<FX_Distort>},
    {101, "Overdrive", 4, make<FX_Overdrive>},
    {102, "Bit Reduction", 4, make<FX_Degrade>},
    {103, "Amp Simulator", 4, make<FX_AmpSim>},
    {110, "Modulate L/R", 4, make<FX_Mod_L_R>},
};

struct Registry
{
    int32_t count = 0;
    VsEffectRegistry::Entry entries[VsEffectRegistry::kMaxEntries] = {};
    PresetTable* presetTable = nullptr;
    int32_t presetRow = -1;
};

// Built on the first call, so it can be used even while other static objects are still being
// initialised.
Registry& registry()
{
    static Registry r;
    return r;
}

std::atomic<bool> registered{false};

} // namespace

FX* createFX(int32_t id, char* name, int32_t* group)
{
    for (const FactoryRow& row : kFactory) {
        if (row.id != id)
            continue;
        // Written in both modes, before the name buffer decides between describing and creating.
        if (group)
            *group = row.group;
        if (name) {
            // Copies without a length limit: the buffer has to hold the longest name in the table,
            // "Non-Linear Reverb", which takes 18 bytes with its terminator.
            std::strcpy(name, row.name);
            return nullptr;
        }
        return row.maker ? row.maker() : nullptr;
    }
    return nullptr;
}

void VsEffectRegistry::registerAll()
{
    // exchange tests and sets the flag in one step, so two simultaneous callers cannot both fill
    // the registry.
    if (registered.exchange(true))
        return;
    // 110 is the highest id in kFactory; a row with a higher one needs this bound raised to be
    // registered.
    for (int32_t id = 0; id <= 110; ++id) {
        char name[100] = {};
        int32_t group = 0;
        createFX(id, name, &group);
        // The buffer is cleared for each id and unknown ids leave it empty, which skips the gaps.
        // Ids 2 to 4 add nothing, so in a registry that starts empty id 5 gets index 1.
        if (name[0] != 0)
            add(name, makeWrappedFX, id, group);
    }
}

bool VsEffectRegistry::add(const char* name, Factory factory, int32_t id, int32_t group)
{
    Registry& r = registry();
    if (!factory || r.count >= kMaxEntries)
        return false;
    // Entries sit in a fixed array and are not moved or removed, so pointers to their names stay
    // valid. The count rises only once the entry is filled, as lookups are bounded by it.
    Entry& e = r.entries[r.count];
    std::strncpy(e.name, name ? name : "", sizeof e.name - 1);
    e.name[sizeof e.name - 1] = 0;
    e.factory = factory;
    e.group = group;
    e.id = id;
    ++r.count;
    return true;
}

int32_t VsEffectRegistry::getCount()
{
    return registry().count;
}

const char* VsEffectRegistry::getName(int32_t index)
{
    const Registry& r = registry();
    return index >= 0 && index < r.count ? r.entries[index].name : "";
}

int32_t VsEffectRegistry::getGroup(int32_t index)
{
    const Registry& r = registry();
    return index >= 0 && index < r.count ? r.entries[index].group : -1;
}

int32_t VsEffectRegistry::getId(int32_t index)
{
    const Registry& r = registry();
    return index >= 0 && index < r.count ? r.entries[index].id : -1;
}

VsEffect* VsEffectRegistry::createEffect(int32_t index)
{
    const Registry& r = registry();
    if (index < 0 || index >= r.count)
        return nullptr;
    const Entry& e = r.entries[index];
    // Passing the entry lets one factory function serve many types, told apart by the id.
    VsEffect* effect = e.factory(e);
    // Presets are matched by this name, so an effect made elsewhere needs setName before it can
    // accept a named preset.
    if (effect)
        effect->setName(e.name);
    return effect;
}

VsEffect* VsEffectRegistry::createEffectByName(const char* name)
{
    if (!name || !name[0])
        return nullptr;
    const Registry& r = registry();
    // Names are compared exactly, case included, and add does not reject duplicates: the first one
    // registered wins.
    for (int32_t i = 0; i < r.count; ++i)
        if (std::strcmp(r.entries[i].name, name) == 0)
            return createEffect(i);
    return nullptr;
}

void VsEffectRegistry::setPresetRow(PresetTable* table, int32_t row)
{
    // Only the pointer is kept and nothing here deletes the table, so it must stay alive or be
    // replaced by null.
    registry().presetTable = table;
    registry().presetRow = row;
}

PresetTable* VsEffectRegistry::getPresetTable()
{
    return registry().presetTable;
}

int32_t VsEffectRegistry::getPresetRow()
{
    return registry().presetRow;
}

VsEffect* VsEffectRegistry::makeWrappedFX(const Entry& entry)
{
    // The null name selects createFX's creating mode.
    FX* fx = createFX(entry.id, nullptr, nullptr);
    if (!fx)
        return nullptr;
    VsEffect* wrapper = new (std::nothrow) FXWrapper(fx);
    // When the wrapper cannot be allocated its constructor never runs, so fx still belongs to this
    // function and is deleted here.
    if (!wrapper)
        delete fx;
    return wrapper;
}
