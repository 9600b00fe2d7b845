/*
 * Turns the settings of two preset objects into named elements with text attributes and reads them
 * back. Storing collects an element's name and value pairs in Attributes, which hands them to the
 * writer in one call. Each restore call handles one element: its name picks the branch, and the
 * read helpers take over the attributes they can parse, so a field that is not given keeps its
 * earlier value. Some elements are found again by position and others by an "idx" attribute, so
 * the order of writing matters. The modulation preset also owns its envelope curves and frees
 * them.
 */
#include "sampler/plugin/VsCondTrigPreset.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "sampler/files/XFadeEnvelope.h"

namespace {

// Attribute pairs as decimal text ("%d", and "%f" without the process locale).
class Attributes
{
public:
    void add(const char* name, int32_t value) { push(name, platform::formatInt(value)); }
    void add(const char* name, float value) { push(name, platform::formatDouble(value, 'f', 6)); }
    int32_t write(IPresetStoreCallback& writer, const char* element)
    {
        // The pointers are taken only now, when no more pairs are added: growing the values vector
        // moves its strings and could leave earlier c_str() pointers dangling.
        std::vector<const char*> texts;
        for (const std::string& value : values)
            texts.push_back(value.c_str());
        return writer.writeElement(element, int32_t(names.size()), names.data(), texts.data());
    }

private:
    // Only the pointer of the name is kept, so it must stay valid until write() has run; literals
    // and the static name tables below do. The value is owned here.
    void push(const char* name, std::string value)
    {
        names.push_back(name);
        values.push_back(std::move(value));
    }
    std::vector<const char*> names;
    std::vector<std::string> values;
};

const char* skipTriggerBlanks(const char* t)
{
    while (*t == ' ' || *t == '\t' || *t == '\r' || *t == '\n')
        ++t;
    return t;
}

// An absent or unreadable value leaves the field as it is.
void read(IPresetRestoreCallback& element, const char* name, int32_t& field)
{
    const char* text = element.findValue(name);
    if (!text)
        return;
    text = skipTriggerBlanks(text);
    // from_chars accepts a minus sign but no leading plus, so the plus is stepped over by hand: "
    // +5" reads as 5.
    if (*text == '+')
        ++text;
    int32_t value = 0;
    // Parsing stops at the first character that does not fit, so "12abc" gives 12. A number too
    // large for int32_t is an error and leaves the field alone.
    if (std::from_chars(text, text + std::strlen(text), value).ec == std::errc())
        field = value;
}

void read(IPresetRestoreCallback& element, const char* name, float& field)
{
    const char* text = element.findValue(name);
    if (!text)
        return;
    text = skipTriggerBlanks(text);
    if (*text == '+')
        ++text;
    float value = 0.0f;
    // from_chars expects a decimal point whatever the locale is, which matches the way the values
    // are written.
    if (std::from_chars(text, text + std::strlen(text), value).ec == std::errc())
        field = value;
}

// Brings "idx" into 0..last so that it can be used directly as an array index. With last 7, an
// index of 9 becomes 7 and -3 becomes 0; a missing or unreadable one also gives 0.
int32_t clampedIndex(IPresetRestoreCallback& element, int32_t last)
{
    int32_t index = 0;
    read(element, "idx", index);
    return index < 0 ? 0 : index > last ? last : index;
}

// The first word may be null, as an element's name might be, and then matches nothing; the second
// must not be null.
bool isTriggerWord(const char* a, const char* b)
{
    return a && std::strcmp(a, b) == 0;
}

// Shared by store and restore, so both sides spell the attributes alike. The position in each
// table is the index of the field in the preset.
const char* const kPlayIfNames[] = {"playif0", "playif1", "playif2", "playif3"};
const char* const kBoolNames[] = {"bool0", "bool1", "bool2"};
const char* const kControllerNames[] = {"c0", "c1", "c2", "c3"};

} // namespace

// ---- VsCondTrigPreset ------------------------------------------------------------------

CPresetObject* VsCondTrigPreset::createPreset(const char*)
{
    // A failed allocation gives null instead of throwing.
    return new (std::nothrow) VsCondTrigPreset();
}

// The conditions must stay the first elements written, since they carry no index and restore knows
// them by position. The elements after them are recognised by name alone.
bool VsCondTrigPreset::store(IPresetStoreCallback& writer)
{
    for (const Condition& c : conditions) {
        Attributes a;
        a.add("cond", c.cond);
        a.add("min", c.min);
        a.add("max", c.max);
        a.write(writer, "Condition");
    }
    Attributes p;
    for (int32_t i = 0; i < 4; ++i)
        p.add(kPlayIfNames[i], playIf[i]);
    p.write(writer, "PlayIf");
    Attributes b;
    for (int32_t i = 0; i < 3; ++i)
        b.add(kBoolNames[i], booleans[i]);
    b.write(writer, "Bool");
    Attributes l;
    l.add("value", logic);
    l.write(writer, "Logic");
    return true;
}

// Returns false for an unknown element name or a condition beyond the third, and changes nothing
// then.
bool VsCondTrigPreset::restore(IPresetRestoreCallback& element)
{
    const char* name = element.getName();
    if (isTriggerWord(name, "Condition")) {
        // Conditions are known by their position: they are the first three elements.
        const int32_t index = element.getIndex();
        if (index < 0 || index > 2)
            return false;
        read(element, "cond", conditions[index].cond);
        read(element, "min", conditions[index].min);
        read(element, "max", conditions[index].max);
    } else if (isTriggerWord(name, "PlayIf")) {
        for (int32_t i = 0; i < 4; ++i)
            read(element, kPlayIfNames[i], playIf[i]);
    } else if (isTriggerWord(name, "Bool")) {
        for (int32_t i = 0; i < 3; ++i)
            read(element, kBoolNames[i], booleans[i]);
    } else if (isTriggerWord(name, "Logic")) {
        read(element, "value", logic);
    } else {
        return false;
    }
    return true;
}

// ---- VsModulationPreset ----------------------------------------------------------------

VsModulationPreset::~VsModulationPreset()
{
    // Each slot owns its curve alone, so one curve must never sit in two slots: it would be
    // deleted twice here.
    for (XFadeEnvelope*& envelope : envelopes) {
        delete envelope;
        envelope = nullptr;
    }
}

bool VsModulationPreset::takeEnvelope(int32_t index, XFadeEnvelope* curve)
{
    // Ownership passes even on failure, so the caller must not touch the curve after a false
    // result.
    if (index < 0 || index >= kEnvelopes) {
        delete curve;
        return false;
    }
    // Handing in the curve that the slot already holds must not delete it, or the slot would keep
    // a dangling pointer.
    if (envelopes[index] != curve)
        delete envelopes[index];
    envelopes[index] = curve;
    return true;
}

CPresetObject* VsModulationPreset::createPreset(const char*)
{
    return new (std::nothrow) VsModulationPreset();
}

bool VsModulationPreset::store(IPresetStoreCallback& writer)
{
    // All twelve rows are written, unused ones too: skipping one would shift the later rows to
    // other positions, and restore would put them in the wrong place.
    for (const Entry& e : entries) {
        Attributes a;
        a.add("src", e.src);
        a.add("srcVal", e.srcVal);
        a.add("mod", e.mod);
        a.add("modVal", e.modVal);
        a.add("dst", e.dst);
        a.add("rangeLo", e.rangeLo);
        a.add("rangeHi", e.rangeHi);
        a.write(writer, "Entry");
    }
    Attributes c;
    for (int32_t i = 0; i < 4; ++i)
        c.add(kControllerNames[i], controllers[i]);
    c.write(writer, "Controller");
    // Triples carry their own index, so restore does not depend on where they stand among the
    // elements.
    auto writeTriple = [&](const char* element, int32_t index, const Triple& t) {
        Attributes a;
        a.add("idx", index);
        a.add("range", t.range);
        a.add("offset", t.offset);
        a.add("func", t.func);
        a.write(writer, element);
    };
    for (int32_t i = 0; i < 4; ++i)
        writeTriple("ControllerROF", i, controllerTriples[i]);
    for (int32_t i = 0; i < 8; ++i)
        writeTriple("ROF", i, triples[i]);
    // Empty slots are left out; the slot number goes along with each curve so that the gaps
    // survive.
    for (int32_t i = 0; i < kEnvelopes; ++i)
        if (envelopes[i])
            envelopes[i]->storeAs(writer, "XFade", i);
    return true;
}

bool VsModulationPreset::restore(IPresetRestoreCallback& element)
{
    const char* name = element.getName();
    auto readTriple = [&](Triple& t) {
        read(element, "range", t.range);
        read(element, "offset", t.offset);
        read(element, "func", t.func);
    };
    if (isTriggerWord(name, "Entry")) {
        // Entries are known by their position: they are the first twelve elements.
        const int32_t index = element.getIndex();
        if (index < 0 || index >= kEntries)
            return false;
        Entry& e = entries[index];
        read(element, "src", e.src);
        read(element, "srcVal", e.srcVal);
        read(element, "mod", e.mod);
        read(element, "modVal", e.modVal);
        read(element, "dst", e.dst);
        read(element, "rangeLo", e.rangeLo);
        read(element, "rangeHi", e.rangeHi);
    } else if (isTriggerWord(name, "Controller")) {
        for (int32_t i = 0; i < 4; ++i)
            read(element, kControllerNames[i], controllers[i]);
    } else if (isTriggerWord(name, "ControllerROF")) {
        readTriple(controllerTriples[clampedIndex(element, 3)]);
    } else if (isTriggerWord(name, "ROF")) {
        readTriple(triples[clampedIndex(element, 7)]);
    } else if (isTriggerWord(name, "XFade")) {
        // An existing curve is reused and restored in place; a new one is made only for an empty
        // slot. If that allocation fails, the element is passed over and still counts as handled.
        const int32_t index = clampedIndex(element, kEnvelopes - 1);
        if (!envelopes[index])
            envelopes[index] = new (std::nothrow) XFadeEnvelope(4);
        return envelopes[index] ? envelopes[index]->restore(element) : true;
    } else {
        return false;
    }
    return true;
}

// Packs the used rows together, so a position in out is not the row number: with rows 0 and 5 in
// use they land in out[0] and out[1], and the result is 2. Null for out only counts; otherwise it
// needs room for up to kEntries rows.
int32_t VsModulationPreset::getActiveEntries(Entry* out) const
{
    int32_t count = 0;
    for (const Entry& e : entries)
        if (e.dst != 0) {
            if (out)
                out[count] = e;
            ++count;
        }
    return count;
}

int32_t VsModulationPreset::countAmountSlots(bool flags[12]) const { return countAmountSlots(entries, flags); }

// Works on any set of rows, not just the preset's own. A row with src 24 and dst 8 marks slot 2
// twice, which counts as one.
int32_t VsModulationPreset::countAmountSlots(const Entry (&rows)[kEntries], bool flags[12])
{
    for (int32_t i = 0; i < 12; ++i)
        flags[i] = false;
    // Sources and amount sources 22..33 read slots 0..11, destinations 6..17
    // write them; a row without a destination (or below it) does neither.
    for (const Entry& e : rows) {
        if (e.dst <= 0)
            continue;
        for (int32_t v : {e.src, e.mod})
            if (v >= 22 && v <= 33)
                flags[v - 22] = true;
        // Destinations 1..5 and those above 17 mark no slot themselves, yet the sources of such a
        // row have been marked above.
        if (e.dst >= 6 && e.dst <= 17)
            flags[e.dst - 6] = true;
    }
    // Counted in a separate pass because several rows may mark the same slot.
    int32_t count = 0;
    for (int32_t i = 0; i < 12; ++i)
        count += flags[i] ? 1 : 0;
    return count;
}
