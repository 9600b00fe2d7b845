/*
 * Keeps an ordered list of named colours beside a second list of defaults, and tells dependents
 * when the live list changes. Colours and names sit in parallel vectors, so every insertion and
 * removal has to treat both alike. Edits record a change bit through note, which announces at once
 * or, inside a batch, leaves it pending until the batch closes. Inserted colours may be replaced
 * by the current scheme's. Both ways of loading read into local lists first and call take only
 * when all reads succeeded, so a failed load leaves the set as it was.
 */
#include "framework/gui/window/UColorSet.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UScheme.h"

CM_REGISTER_CLASS(UColorSet);

namespace {

constexpr const char* kColorSetOutOfRange = "Index out of range!";
constexpr const char* kColorSetName = "SetName";
constexpr const char* kColorSetEntries = "Set";
constexpr const char* kColorSetDefaults = "DefSet";
constexpr const char* kColorSetEntryName = "Name";
constexpr const char* kColorSetEntryColor = "Color";
constexpr const char* kColorSetFixedSize = "FixedSize";
// The bits that announce tests and clears. The open-batch bit is not among them, so announcing
// does not disturb the other flags.
constexpr int16_t kColorSetChangeBits = UColorSet::kColorsChanged | UColorSet::kCountChanged | UColorSet::kNameChanged;

// HLS components.
constexpr int32_t kSaturation = 0;
// adjust treats any component other than kSaturation as lightness.
constexpr int32_t kLightness = 1;

// The untranslated text of a name, for the skin's keys.
const char* keyTextOf(const FString& text)
{
    // The result may point into text itself, so it is good only as long as that string stays
    // unchanged.
    const char* key = findKeyText(text.text());
    return key ? key : text.text();
}

bool readColorSetText(FStream& stream, FString& out)
{
    char* text = stream.readLengthString();
    if (!text)
        return false;
    // The string takes over the buffer that the stream allocated, so it is not freed here.
    out.adopt(text);
    return true;
}

// Entries read from an archive; false on any short or refused read.
bool readColorSetEntries(FStream& stream, std::vector<int32_t>& colors, std::vector<FString>& names)
{
    uint32_t count = 0;
    if (!stream.readUInt32(&count))
        return false;
    // The count is only a bound: each entry must be read from the bytes.
    for (uint32_t i = 0; i < count; ++i) {
        FString name;
        uint32_t rgb = 0;
        // A failure can leave entries already read in the vectors; load keeps them in locals and
        // drops them.
        if (!readColorSetText(stream, name) || !stream.readUInt32(&rgb))
            return false;
        names.push_back(std::move(name));
        // Only the low 24 bits count: 0xFF102030 becomes 0x102030, so a colour read here is never
        // negative.
        colors.push_back(int32_t(rgb & 0xFFFFFF));
    }
    return true;
}

// Writes the count, then name and colour for each entry, which is the order readColorSetEntries
// expects. Both vectors must have the same length.
bool writeColorSetEntries(FStream& stream, const std::vector<int32_t>& colors, const std::vector<FString>& names)
{
    if (!stream.writeUInt32(uint32_t(colors.size())))
        return false;
    for (size_t i = 0; i < colors.size(); ++i)
        if (!stream.writeLengthString(names[i].text()) || !stream.writeUInt32(uint32_t(colors[i])))
            return false;
    return true;
}

void storeColorSetEntries(FAttributes& attributes, const char* list, const std::vector<int32_t>& colors,
                          const std::vector<FString>& names)
{
    for (size_t i = 0; i < colors.size(); ++i) {
        auto* entry = new (std::nothrow) FAttributes;
        if (!entry)
            return;
        entry->setString(kColorSetEntryName, names[i].text());
        entry->setInt(kColorSetEntryColor, colors[i]);
        // On success the list has the entry's reference; a refused entry is still ours and is
        // released.
        if (!attributes.addToSubList(list, entry))
            entry->removeReference();
    }
}

// The entries of a sub-list; those without both values are skipped. False
// when the value is there but no sub-list.
bool restoreColorSetEntries(FAttributes& attributes, const char* list, std::vector<int32_t>& colors,
                            std::vector<FString>& names)
{
    FStringIDAttribute* value = attributes.lookup(list);
    // Storing an empty list adds no sub-list, so a missing value means "no entries" and is not an
    // error.
    if (!value)
        return true;
    if (!cmCast<FSubList>(value->getObject()))
        return false;
    // The position of the walk is kept inside attributes. Resetting it first makes the walk start
    // at the first entry, and resetting it afterwards leaves nothing behind for the next reader.
    attributes.resetListCursor(list);
    while (FAttributes* entry = attributes.nextFromSubList(list)) {
        releaseObjectPointer hold(entry);
        FString name;
        int64_t rgb = 0;
        // Both values are fetched before either is pushed, which keeps the two vectors in step
        // when an entry is skipped.
        if (!entry->getFString(kColorSetEntryName, name) || !entry->getInt64(kColorSetEntryColor, rgb))
            continue;
        names.push_back(std::move(name));
        colors.push_back(int32_t(rgb & 0xFFFFFF));
    }
    attributes.resetListCursor(list);
    return true;
}

} // namespace

UColorSet::UColorSet(const char* title) : name(title ? title : "") {}

// The base is built afresh, so only the contents are copied. The flags come along, including
// pending change bits and an open batch.
UColorSet::UColorSet(const UColorSet& other)
    : CmObject(), colors(other.colors), defaultColors(other.defaultColors), names(other.names),
      defaultNames(other.defaultNames), name(other.name), flags(other.flags)
{
}

UColorSet::~UColorSet()
{
    // Dependents are kept by address: a later object there must not inherit them.
    if (FDependencies* manager = FDependencies::getInstance())
        manager->removeDependent(this, nullptr);
}

// ---- Announcing ----

void UColorSet::announce()
{
    if (flags & kBatchOpen)
        return;
    if (flags & kColorSetChangeBits) {
        // The bits are cleared only after the call, so dependents can still read from them what
        // has changed.
        changed(kChanged);
        flags = int16_t(flags & ~kColorSetChangeBits);
    }
}

void UColorSet::note(int16_t bit)
{
    flags = int16_t(flags | bit);
    announce();
}

void UColorSet::commitChanges()
{
    announce();
}

// A batch is one flag, not a counter: the first close ends it, and all the edits made meanwhile
// lead to a single announcement.
void UColorSet::setBatch(bool open)
{
    if (open) {
        flags = int16_t(flags | kBatchOpen);
        return;
    }
    flags = int16_t(flags & ~kBatchOpen);
    announce();
}

// True only for the caller that really opened the batch, and only that caller may close it. When
// resetToDefaults calls removeAll, the inner call gets false and leaves the outer batch open.
bool UColorSet::beginBatch()
{
    if (isBatchOpen())
        return false;
    setBatch(true);
    return true;
}

// ---- Accessors ----

bool UColorSet::findColorIndex(const char* name, int32_t& index) const
{
    index = -1;
    // The search does not stop at a hit, so the last of several equal names wins: in Red, Blue,
    // Red the name Red gives 2. A null name matches an empty one. indexOfColor, by contrast,
    // returns the first hit.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(name ? name : "") == 0)
            index = int32_t(i);
    return index >= 0;
}

UColor UColorSet::getColorAt(int32_t index) const
{
    if (index < 0 || index >= getColorCount())
        return UColor::standard(1);
    return UColor(colors[size_t(index)]);
}

UColor UColorSet::getColorByName(const char* name) const
{
    int32_t index = -1;
    findColorIndex(name, index);
    // An unknown name leaves -1, which getColorAt answers with its out-of-range colour.
    return getColorAt(index);
}

FString UColorSet::getColorNameAt(int32_t index) const
{
    if (index < 0 || index >= getColorCount())
        return FString(kColorSetOutOfRange);
    return names[size_t(index)];
}

int32_t UColorSet::indexOfColor(const UColor& color) const
{
    for (size_t i = 0; i < colors.size(); ++i)
        if (UColor(colors[i]) == color)
            return int32_t(i);
    return -1;
}

void UColorSet::setColorAt(int32_t index, const UColor& color)
{
    if (index < 0 || index >= getColorCount())
        return;
    // Setting the colour that is already there still counts as a change.
    colors[size_t(index)] = color.getRGB();
    note(kColorsChanged);
}

void UColorSet::setColorByName(const char* name, const UColor& color)
{
    int32_t index = -1;
    if (findColorIndex(name, index))
        setColorAt(index, color);
}

void UColorSet::setColorNameAt(int32_t index, const char* name)
{
    if (index >= 0 && index < getColorCount())
        names[size_t(index)].assign(name);
    // A renamed entry is reported as kColorsChanged; kNameChanged is for the title of the set.
    note(kColorsChanged);
}

void UColorSet::removeColorAt(int32_t index)
{
    if (index >= 0 && index < int32_t(names.size()))
        names.erase(names.begin() + index);
    if (index >= 0 && index < int32_t(colors.size()))
        colors.erase(colors.begin() + index);
    // Noted after both vectors have shrunk, because it may call the dependents at once and they
    // should find matching lengths.
    note(kCountChanged);
}

void UColorSet::setName(const char* text)
{
    name.assign(text);
    note(kNameChanged);
}

// ---- Building ----

void UColorSet::applySkinOverride(int32_t index)
{
    UScheme* scheme = UScheme::getCurrent();
    if (!scheme || index < 0 || index >= getColorCount())
        return;
    FString key;
    // Entry 2, named Red, in a set titled Tracks is looked up as ColorSet.Tracks.2.Red. The
    // position is part of the key, so the same colour inserted elsewhere has a different key.
    key.printf("ColorSet.%s.%d.%s", keyTextOf(name), index, keyTextOf(names[size_t(index)]));
    UColor skin;
    if (scheme->findNamedColor(key.text(), skin)) {
        colors[size_t(index)] = skin.getRGB();
        note(kColorsChanged);
    }
}

void UColorSet::insertColor(const char* name, const UColor& color, int32_t index)
{
    // Any index outside the list, such as -1, appends.
    if (index < 0 || index >= getColorCount())
        index = getColorCount();
    colors.insert(colors.begin() + index, color.getRGB());
    names.insert(names.begin() + index, FString(name));
    // Needs both vectors filled, as the key is built from the name at this index. Outside a batch
    // a skin colour is announced here, before the count change below.
    applySkinOverride(index);
    note(kCountChanged);
}

void UColorSet::removeAll()
{
    // The batch turns the single removals into one announcement; an empty set announces nothing.
    const bool batch = beginBatch();
    while (getColorCount() > 0)
        removeColorAt(0);
    if (batch)
        setBatch(false);
}

void UColorSet::resetToDefaults()
{
    const bool batch = beginBatch();
    // With equal counts the entries are overwritten in place and the skin is not asked. Otherwise
    // the list is emptied and rebuilt through insertColor, which lets the scheme replace colours
    // again.
    if (getColorCount() == getDefaultCount()) {
        for (size_t i = 0; i < colors.size(); ++i) {
            colors[i] = defaultColors[i];
            names[i] = defaultNames[i];
            note(kColorsChanged);
        }
        // This also drops a count change still pending from an outer batch, so dependents hear
        // only of changed colours.
        flags = int16_t(flags & ~kCountChanged);
    } else {
        removeAll();
        for (size_t i = 0; i < defaultColors.size(); ++i)
            insertColor(defaultNames[i].text(), UColor(defaultColors[i]), -1);
        flags = int16_t(flags | kCountChanged);
    }
    if (batch)
        setBatch(false);
}

int32_t UColorSet::storeAsDefaults()
{
    // The defaults are no part of the live list, so nothing is announced.
    defaultColors = colors;
    defaultNames = names;
    return getDefaultCount();
}

int32_t UColorSet::getDefaultRGBAt(int32_t index) const
{
    return index >= 0 && index < getDefaultCount() ? defaultColors[size_t(index)] : -1;
}

const char* UColorSet::getDefaultNameAt(int32_t index) const
{
    // The pointer leads into the stored default name and is good only until the defaults change.
    return index >= 0 && index < getDefaultCount() ? defaultNames[size_t(index)].text() : kColorSetOutOfRange;
}

void UColorSet::addDefault(const char* name, const UColor& color)
{
    defaultColors.push_back(color.getRGB());
    defaultNames.emplace_back(name);
}

void UColorSet::adjust(int32_t component, int32_t amount)
{
    for (int32_t i = 0; i < getColorCount(); ++i) {
        UColor color(colors[size_t(i)]);
        int32_t h = 0, l = 0, s = 0;
        color.toHLS(h, l, s);
        int32_t& changedPart = component == kSaturation ? s : l;
        // Clamping loses information: a lightness of 250 brightened by 20 becomes 255, and
        // darkening by 20 then gives 235, not 250.
        changedPart = std::clamp(changedPart + amount, 0, 255);
        color.setHLS(h, l, s);
        // Each colour is announced separately, so a caller who wants one announcement opens a
        // batch around the call.
        setColorAt(i, color);
    }
}

void UColorSet::saturate(int32_t amount)
{
    adjust(kSaturation, amount);
}

void UColorSet::desaturate(int32_t amount)
{
    adjust(kSaturation, -amount);
}

void UColorSet::brighten(int32_t amount)
{
    adjust(kLightness, amount);
}

void UColorSet::darken(int32_t amount)
{
    adjust(kLightness, -amount);
}

// ---- Persistence ----

void UColorSet::take(const FString& title, const Entries& entries, const Entries& defaults, bool fixedSize)
{
    // Set before the entries go in, because the skin key of each inserted colour contains the
    // title.
    name = title;
    removeAll();
    for (size_t i = 0; i < entries.colors.size(); ++i)
        insertColor(entries.names[i].text(), UColor(entries.colors[i]), -1);
    // Copied directly, without insertColor, so the defaults keep the stored colours even where the
    // skin replaced a live one.
    defaultColors = defaults.colors;
    defaultNames = defaults.names;
    setFixedSize(fixedSize);
}

// The order is title, live entries, defaults, fixed size, and load must read the same order. The
// chain stops at the first write that fails.
bool UColorSet::save(FArchive& archive)
{
    FStream* stream = archive.stream;
    return stream && stream->writeLengthString(name.text()) && writeColorSetEntries(*stream, colors, names) &&
           writeColorSetEntries(*stream, defaultColors, defaultNames) && stream->writeBool(isFixedSize());
}

bool UColorSet::load(FArchive& archive)
{
    FStream* stream = archive.stream;
    FString readName;
    Entries entries, defaults;
    bool fixedSize = false;
    if (!stream || !readColorSetText(*stream, readName) || !readColorSetEntries(*stream, entries.colors, entries.names) ||
        !readColorSetEntries(*stream, defaults.colors, defaults.names) || !stream->readBool(&fixedSize)) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    take(readName, entries, defaults, fixedSize);
    return true;
}

bool UColorSet::storeAttributes(FAttributes& attributes)
{
    attributes.setString(kColorSetName, name.text());
    storeColorSetEntries(attributes, kColorSetEntries, colors, names);
    storeColorSetEntries(attributes, kColorSetDefaults, defaultColors, defaultNames);
    // Stored only when set; restoreAttributes starts from 0, so a missing value means not fixed.
    if (isFixedSize())
        attributes.setInt(kColorSetFixedSize, 1);
    return true;
}

bool UColorSet::restoreAttributes(FAttributes& attributes)
{
    FString readName;
    Entries entries, defaults;
    // The title is required, while either list may be absent.
    if (!attributes.getFString(kColorSetName, readName) ||
        !restoreColorSetEntries(attributes, kColorSetEntries, entries.colors, entries.names) ||
        !restoreColorSetEntries(attributes, kColorSetDefaults, defaults.colors, defaults.names))
        return false;
    int64_t fixedSize = 0;
    attributes.getInt64(kColorSetFixedSize, fixedSize);
    take(readName, entries, defaults, fixedSize >= 1);
    return true;
}
