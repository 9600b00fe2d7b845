// The conditional-trigger and modulation presets stored as elements and read back.

#include <gtest/gtest.h>
#include <algorithm>

#include <string>
#include <vector>

#include "sampler/files/XFadeEnvelope.h"
#include "sampler/plugin/VsCondTrigPreset.h"

namespace vscondtrigpresettest {

namespace {

// An element as the preset writes it, kept in strings of its own so that a test can change, insert
// or add elements before reading them back.
struct Element
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
};

class Recorder : public IPresetStoreCallback
{
public:
    int32_t writeElement(const char* name, int32_t count, const char* const* names, const char* const* values) override
    {
        Element e{name, {}};
        for (int32_t i = 0; i < count; ++i)
            e.attributes.emplace_back(names[i], values[i]);
        elements.push_back(e);
        return 1;
    }
    std::vector<Element> elements;
};

class Reader : public IPresetRestoreCallback
{
public:
    Reader(const Element& e, int32_t index) : element(e), index(index) {}
    // Unlike the name and the attributes, the position is not part of the element. It is supplied
    // from outside, because the presets use it to decide whether an element is in a valid place.
    int32_t getIndex() override { return index; }
    const char* getName() override { return element.name.c_str(); }
    int32_t getCount() override { return int32_t(element.attributes.size()); }
    const char* getAttributeName(int32_t i) override
    {
        return i >= 0 && i < getCount() ? element.attributes[size_t(i)].first.c_str() : nullptr;
    }
    const char* getAttributeValue(int32_t i) override
    {
        return i >= 0 && i < getCount() ? element.attributes[size_t(i)].second.c_str() : nullptr;
    }

private:
    // Held by reference, so the element must outlive the reader; restoreAll makes a reader for one
    // call while the list stays unchanged.
    const Element& element;
    int32_t index;
};

// Gives each element its place in the list as its position and returns the answers in the same
// order, so answers[i] belongs to elements[i].
std::vector<bool> restoreAll(CPresetObject& object, const std::vector<Element>& elements)
{
    std::vector<bool> answers;
    for (size_t i = 0; i < elements.size(); ++i) {
        Reader reader(elements[i], int32_t(i));
        answers.push_back(object.restore(reader));
    }
    return answers;
}

TEST(VsCondTrigPresetTest, StoredAndRestoredWithPositionsChecked)
{
    VsCondTrigPreset source;
    Recorder recorder;
    source.store(recorder);
    ASSERT_EQ(recorder.elements.size(), 6u);
    EXPECT_EQ(recorder.elements[3].name, "PlayIf");

    VsCondTrigPreset changed;
    changed.conditions[2] = {122, 24, 30};
    changed.playIf[0] = 7;
    changed.logic = 4;
    Recorder other;
    changed.store(other);
    VsCondTrigPreset back;
    back.conditions[1].max = 5; // overwritten from the stored defaults below
    restoreAll(back, other.elements);
    EXPECT_EQ(back.conditions[2].cond, 122);
    EXPECT_EQ(back.conditions[2].max, 30);
    // The 5 set beforehand is gone: defaults are stored too, and reading them back writes over
    // whatever the preset held.
    EXPECT_EQ(back.conditions[1].max, 127);
    EXPECT_EQ(back.playIf[0], 7);
    EXPECT_EQ(back.logic, 4);

    // A "Condition" element in fourth place changes nothing; unknown names are refused.
    std::vector<Element> odd = recorder.elements;
    // The conditions take the first three places. The inserted one stands at position 3 and is
    // refused, and the elements behind it move up by one, which puts "Other" at 7 and "Logic" at
    // 8.
    odd.insert(odd.begin() + 3, Element{"Condition", {{"cond", "9"}}});
    odd.push_back(Element{"Other", {}});
    // Text that is not a number is still accepted as an element, and the value then reads as 0.
    odd.push_back(Element{"Logic", {{"value", "x"}}});
    VsCondTrigPreset read;
    const std::vector<bool> answers = restoreAll(read, odd);
    EXPECT_FALSE(answers[3]);
    EXPECT_FALSE(answers[7]);
    EXPECT_TRUE(answers[8]);
    for (const auto& c : read.conditions)
        EXPECT_EQ(c.cond, 0);
    EXPECT_EQ(read.logic, 0);
}

TEST(VsModulationPresetTest, EntriesTriplesAndEnvelopes)
{
    VsModulationPreset source;
    source.entries[3] = {22, 0.25f, 0, 0.0f, 17, 0.1f, 0.9f};
    source.controllers[2] = 74;
    source.triples[7] = {0.5f, 0.75f, 2};
    Recorder recorder;
    source.store(recorder);
    // Twelve entries, one element for the controllers, four controller triples and eight triples,
    // 25 in all. No envelope exists yet, so none is written.
    ASSERT_EQ(recorder.elements.size(), 12u + 1 + 4 + 8);

    VsModulationPreset::Entry active[12];
    // The active rows are packed to the front of the array: entry 3 is the only one in use and
    // arrives as active[0].
    EXPECT_EQ(source.getActiveEntries(active), 1);
    EXPECT_EQ(active[0].dst, 17);
    EXPECT_EQ(VsModulationPreset().getActiveEntries(active), 0);

    std::vector<Element> elements = recorder.elements;
    // This is appended at position 25, where no entry belongs, so it is refused. The elements
    // after it go by their "idx" and are accepted at any place behind the rest.
    elements.push_back(Element{"Entry", {{"dst", "5"}}});                         // a thirteenth entry
    elements.push_back(Element{"ControllerROF", {{"idx", "9"}, {"func", "3"}}}); // clamped to 3
    elements.push_back(Element{"ROF", {{"idx", "-1"}, {"func", "4"}}});          // clamped to 0
    elements.push_back(Element{"XFade", {{"idx", "20"}}});                       // index 12
    elements.push_back(Element{"XFade", {}});                                   // index 0
    VsModulationPreset back;
    const std::vector<bool> answers = restoreAll(back, elements);
    EXPECT_EQ(back.entries[3].src, 22);
    EXPECT_FLOAT_EQ(back.entries[3].srcVal, 0.25f);
    EXPECT_FLOAT_EQ(back.entries[3].rangeHi, 0.9f);
    EXPECT_EQ(back.controllers[2], 74);
    EXPECT_EQ(back.triples[7].func, 2);
    EXPECT_FALSE(answers[25]);
    EXPECT_EQ(back.controllerTriples[3].func, 3);
    EXPECT_EQ(back.triples[0].func, 4);
    EXPECT_NE(back.getEnvelope(12), nullptr);
    EXPECT_NE(back.getEnvelope(0), nullptr);
    // Reading an "XFade" element creates the envelope of its index. Those that were not mentioned
    // stay null, which is why the second store writes just two more elements.
    EXPECT_EQ(back.getEnvelope(5), nullptr);

    // The envelopes that exist are stored after the rest, under "XFade" with their index.
    Recorder again;
    back.store(again);
    ASSERT_EQ(again.elements.size(), 25u + 2);
    EXPECT_EQ(again.elements[25].name, "XFade");
}

} // namespace

} // namespace vscondtrigpresettest

// Rows read amount slots through sources 22..33 and write them through
// destinations 6..17; a destination code outside 6..17 names no slot.
TEST(VsModulationPresetTest, AmountSlotsOfSourcesAndDestinations)
{
    struct Case
    {
        int32_t src, mod, dst;
        // A source gives slot code - 22 and a destination slot code - 6: in the first row 22 leads
        // to slot 0 and 17 to slot 11. The destination also decides whether the row counts at all,
        // so 0 or a negative one yields nothing.
        std::vector<int32_t> slots;
    } cases[] = {
        {22, 0, 17, {0, 11}},     // "Amount 1" into "Amount 12"
        {33, 23, 5, {1, 11}},     // two amount sources into "Pitch"
        {3, 0, 6, {0}},           // velocity into "Amount 1"
        {4, 0, 21, {}},           // "Sample Start" is no slot
        {22, 33, 0, {}},          // no destination: the row reads nothing
        {25, 0, -4, {}},          // a negative destination is none either
        {24, 0, 200, {2}},        // out of range: only the source counts
    };
    for (const Case& c : cases) {
        VsModulationPreset preset;
        preset.entries[7] = {c.src, 0.0f, c.mod, 0.0f, c.dst, 0.0f, 1.0f};
        // Left without start values on purpose of the check: the call has to write all twelve
        // flags, the false ones included, since the loop below reads each of them.
        bool flags[12];
        EXPECT_EQ(preset.countAmountSlots(flags), int32_t(c.slots.size())) << c.src << " " << c.mod << " " << c.dst;
        for (int32_t k = 0; k < 12; ++k)
            EXPECT_EQ(flags[k], std::find(c.slots.begin(), c.slots.end(), k) != c.slots.end()) << k;
    }
}
