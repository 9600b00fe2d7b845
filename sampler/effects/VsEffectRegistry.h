// The effect factory (effect id -> name, menu group, class) and the registry
// of the effect types that the rest of the plug-in lists and creates.
#pragma once

#include <cstdint>

class FX;
class VsEffect;
class PresetTable;

// With a name buffer: writes the id's name (and group) and returns null.
// Without one: a new object of the id's class. Unknown ids write nothing.
FX* createFX(int32_t id, char* name, int32_t* group);

class VsEffectRegistry
{
public:
    struct Entry;
    using Factory = VsEffect* (*)(const Entry& entry);
    struct Entry
    {
        char name[128];
        Factory factory;
        int32_t group;
        int32_t id;
    };
    static constexpr int32_t kMaxEntries = 100;

    // Fills the registry from the factory; only the first call in a process does anything.
    static void registerAll();
    static bool add(const char* name, Factory factory, int32_t id, int32_t group);
    static int32_t getCount();
    // Empty text / -1 outside 0 .. count - 1.
    static const char* getName(int32_t index);
    static int32_t getGroup(int32_t index);
    static int32_t getId(int32_t index);
    // A new effect with one reference for the caller, its name pointing at the
    // registry's text; null outside the range or when nothing could be made.
    static VsEffect* createEffect(int32_t index);
    static VsEffect* createEffectByName(const char* name);
    // Where the effect presets live.
    static void setPresetRow(PresetTable* table, int32_t row);
    static PresetTable* getPresetTable();
    static int32_t getPresetRow();

    static VsEffect* makeWrappedFX(const Entry& entry);
};
