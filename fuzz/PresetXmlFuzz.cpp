// Preset XML over arbitrary bytes, through the small scanner and the preset
// reader into a table with one section of generic objects and one of
// crossfade envelopes. Whatever was read is written again and must read
// back to the same presets.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sampler/files/PresetTable.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/XFadeEnvelope.h"

namespace presetxmlfuzz {

namespace {

// Traps in every build, whereas an assert would vanish with NDEBUG.
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Keeps every element it is given and writes them back.
class Recorded : public CPresetObject
{
public:
    // Attributes are kept as a list and not a map, so the defaulted comparison also notices a
    // changed order or a lost duplicate.
    struct Element
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        bool operator==(const Element&) const = default;
    };

    const char* getClassName() const override { return "Recorded"; }
    bool restore(IPresetRestoreCallback& element) override
    {
        // Each object starts with no elements, so its elements must arrive numbered from 0 without
        // gaps: with two already held, the next has index 2.
        check(element.getIndex() == int32_t(elements.size()));
        check(element.getCount() >= 0 && element.getCount() <= FxmlParser::kMaxAttributes);
        Element e{element.getName(), {}};
        for (int32_t i = 0; i < element.getCount(); ++i)
            e.attributes.emplace_back(element.getAttributeName(i), element.getAttributeValue(i));
        // The index one past the last attribute must give null: with two attributes, 0 and 1 are
        // names and 2 is null.
        check(element.getAttributeName(element.getCount()) == nullptr);
        elements.push_back(std::move(e));
        return true;
    }
    bool store(IPresetStoreCallback& writer) override
    {
        for (const Element& e : elements) {
            // These arrays only borrow the text held in elements, which must stay unchanged until
            // writeElement returns.
            std::vector<const char*> names, values;
            for (const auto& [name, value] : e.attributes) {
                names.push_back(name.c_str());
                values.push_back(value.c_str());
            }
            writer.writeElement(e.name.c_str(), int32_t(names.size()), names.data(), values.data());
        }
        return true;
    }
    // Short enough that the writer never cuts it.
    bool fitsOneLine() const
    {
        for (const Element& e : elements) {
            // The size starts afresh for each element, as the limit is per element and not per
            // object. An element "Point" with x="10" counts 5 + 1, then 1 + 2 + 2, which is 11.
            size_t size = e.name.size() + 1;
            for (const auto& [name, value] : e.attributes)
                size += name.size() + value.size() + 2;
            if (size > 4000)
                return false;
        }
        return true;
    }

    std::vector<Element> elements;
};

// Chooses by element name alone, and both sections that use it accept either type. The comparison
// therefore tries both casts in every section. Any other name gives null.
CPresetObject* makeObject(const char* elementName)
{
    if (std::strcmp(elementName, "XFadeEnvelope") == 0)
        return new XFadeEnvelope;
    if (std::strcmp(elementName, "Recorded") == 0)
        return new Recorded;
    return nullptr;
}

// Both tables must be set up by this same function, or the second could not be expected to hold
// what the first wrote.
void prepare(PresetTable& table)
{
    table.setRootName("Tessel_Presets");
    table.registerSection(0, "Envelopes", makeObject);
    table.registerSection(3, "CondTrig", makeObject);
    table.registerSection(7, "QuickControlCurves", nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    // The copy puts a zero byte behind the text, which the raw input does not have.
    const std::string text(reinterpret_cast<const char*>(data), size);
    PresetTable first;
    prepare(first);
    // The result is ignored because damaged input may be refused; whatever the table holds
    // afterwards must still survive the round trip.
    first.read(text.c_str(), int32_t(text.size()));

    VstMemoryStream stream;
    check(first.write(stream));
    const std::string written(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    PresetTable second;
    prepare(second);
    check(second.read(written.c_str(), int32_t(written.size())));

    for (int32_t section = 0; section < PresetTable::kSectionCount; ++section) {
        check(first.getCount(section) == second.getCount(section));
        for (int32_t i = 0; i < first.getCount(section); ++i) {
            const PresetEntry* a = first.getEntry(section, i);
            const PresetEntry* b = second.getEntry(section, i);
            check(std::strcmp(a->getName(), b->getName()) == 0);
            check((a->getObject() == nullptr) == (b->getObject() == nullptr));
            // A cast from a null object gives null, so entries without an object pass through the
            // checks below.
            const Recorded* ra = dynamic_cast<const Recorded*>(a->getObject());
            const Recorded* rb = dynamic_cast<const Recorded*>(b->getObject());
            check((ra == nullptr) == (rb == nullptr));
            // Objects with a longer element skip only this comparison; their name, presence and
            // type have been checked already.
            if (ra && ra->fitsOneLine())
                check(ra->elements == rb->elements);
            const XFadeEnvelope* xa = dynamic_cast<const XFadeEnvelope*>(a->getObject());
            const XFadeEnvelope* xb = dynamic_cast<const XFadeEnvelope*>(b->getObject());
            if (xa && xb) {
                uint16_t ta[128], tb[128];
                xa->renderTable16(ta);
                xb->renderTable16(tb);
                // The points are compared byte by byte, with no tolerance for rounding on the way
                // through the text.
                check(std::memcmp(xa->x, xb->x, sizeof xa->x) == 0);
                check(std::memcmp(xa->y, xb->y, sizeof xa->y) == 0);
            }
        }
    }
    return 0;
}

} // namespace presetxmlfuzz
