#pragma once
// A named, ordered set of named colours with a second list of default
// entries it can be reset to. The set stores itself in the binary object
// archive and in attribute sets; a skin overrides any entry through a named
// colour of the current scheme, "ColorSet.<set>.<index>.<entry>" (the
// untranslated texts of the set and entry names).
//
// Changes are announced to the dependents with code 1 at once, or once at
// the end of a batch.

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class UColor;

class UColorSet : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UColorSet, CmObject)

public:
    // Flag bits.
    static constexpr int16_t kFixedSize = 0x1;
    static constexpr int16_t kColorsChanged = 0x2;
    static constexpr int16_t kCountChanged = 0x4;
    static constexpr int16_t kNameChanged = 0x8;
    static constexpr int16_t kBatchOpen = 0x10;

    explicit UColorSet(const char* title = nullptr);
    UColorSet(const UColorSet& other);
    UColorSet& operator=(const UColorSet&) = delete;
    ~UColorSet() override;

    // ---- Accessors ----
    const FString& getName() const { return name; }
    int32_t getColorCount() const { return int32_t(colors.size()); }
    // The last entry of that name; false (index -1) when there is none.
    bool findColorIndex(const char* name, int32_t& index) const;
    // Copies, so a caller's colour or name survives later calls and changes;
    // standard colour 1 out of range.
    UColor getColorAt(int32_t index) const;
    UColor getColorByName(const char* name) const;
    // "Index out of range!" out of range.
    FString getColorNameAt(int32_t index) const;
    // The first entry of that colour, -1 when none.
    int32_t indexOfColor(const UColor& color) const;
    void setColorAt(int32_t index, const UColor& color);
    void setColorByName(const char* name, const UColor& color);
    void setColorNameAt(int32_t index, const char* name);
    void removeColorAt(int32_t index);
    void setName(const char* text);
    // Announces what changed, unless a batch is open.
    void commitChanges();

    int16_t getFlags() const { return flags; }
    bool isFixedSize() const { return (flags & kFixedSize) != 0; }
    void setFixedSize(bool state) { setFlag(kFixedSize, state); }
    bool isBatchOpen() const { return (flags & kBatchOpen) != 0; }
    // Only the bit: changes made meanwhile wait for commitChanges.
    void setBatchOpen(bool state) { setFlag(kBatchOpen, state); }
    // Closing announces what the batch changed.
    void setBatch(bool open);

    // ---- Building ----
    // Appends for an index out of 0 .. count - 1; the skin's colour of the
    // new entry's key replaces the given one.
    void insertColor(const char* name, const UColor& color, int32_t index = -1);
    void removeAll();
    void resetToDefaults();
    // The defaults become the entries; their number.
    int32_t storeAsDefaults();
    int32_t getDefaultCount() const { return int32_t(defaultColors.size()); }
    int32_t getDefaultRGBAt(int32_t index) const;
    const char* getDefaultNameAt(int32_t index) const;
    void addDefault(const char* name, const UColor& color);

    // ---- HLS adjustments of every entry, clamped to 0 .. 255 ----
    void saturate(int32_t amount);
    void desaturate(int32_t amount);
    void brighten(int32_t amount);
    void darken(int32_t amount);

    // Name, entries (name, 0x00RRGGBB), defaults, fixed size (16-bit).
    // Loading reads everything first: damaged data answers false and leaves
    // the set as it was.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    // "SetName", the sub-lists "Set" and "DefSet" of "Name" and "Color",
    // "FixedSize" 1 when set. Restoring answers false on damage and then
    // leaves the set as it was.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    struct Entries
    {
        std::vector<int32_t> colors;
        std::vector<FString> names;
    };

    void setFlag(int16_t bit, bool state) { flags = state ? int16_t(flags | bit) : int16_t(flags & ~bit); }
    // Sets the change bit and announces unless a batch is open.
    void note(int16_t bit);
    void announce();
    // Opens a batch when none is; the answer says whether to close it.
    bool beginBatch();
    void applySkinOverride(int32_t index);
    void adjust(int32_t component, int32_t amount);
    void take(const FString& title, const Entries& entries, const Entries& defaults, bool fixedSize);

    std::vector<int32_t> colors;
    std::vector<int32_t> defaultColors;
    std::vector<FString> names;
    std::vector<FString> defaultNames;
    FString name;
    int16_t flags = 0;
};
