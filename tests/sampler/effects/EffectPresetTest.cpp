/*
 * Checks effect presets in their two stored forms, XML elements and a binary record, and then
 * their use on live effects. The byte tests build the expected record by hand with a small
 * big-endian writer and compare it with what the preset writes, or feed it to the preset to read.
 * The fixture at the end connects a preset table to the registry, through which iterators and
 * effects find the presets of their own type. That link is shared by the whole program, so it is
 * set up and removed around each of those tests.
 */
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstFileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string textOf(VstMemoryStream& stream)
{
    // The length comes from the stream, so the data needs no terminating zero.
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// Big-endian bytes as a program chunk holds them.
struct Bytes
{
    std::vector<uint8_t> b;
    Bytes& u32(uint32_t v)
    {
        // The highest byte goes first: 0x50727374 is appended as 50 72 73 74, whatever the byte
        // order of the machine.
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
        return *this;
    }
    Bytes& f32(float v)
    {
        uint32_t u;
        // Copies the bit pattern instead of converting the number, so 0.5f becomes 3F 00 00 00.
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    Bytes& str(const char* s)
    {
        // The terminating zero is part of the record, so "Delay" takes six bytes.
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
};

std::vector<uint8_t> bytesOf(VstMemoryStream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getSize());
}

TEST(EffectPreset, StoresEffectAndParamElements)
{
    // Values carry no index of their own; their order among the elements is what ties them to
    // parameters.
    VsEffectPreset p("Delay", 2);
    p.setValue(0, 0.5f);
    p.setValue(1, 1.0f);
    VstMemoryStream out;
    PresetWriter writer(out, "\t");
    EXPECT_TRUE(p.store(writer));
    EXPECT_EQ(textOf(out), "\t<Effect name=\"Delay\"/>\n"
                           "\t<Param value=\"0.500000\"/>\n"
                           "\t<Param value=\"1.000000\"/>\n");
}

// Restores the preset from elements given as (name, attribute, value) in order.
bool restoreFrom(VsEffectPreset& p, const std::vector<std::vector<const char*>>& elements)
{
    bool ok = true;
    for (size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        // An element given by its name alone gets no attributes, which is how a Param without a
        // value is made.
        const char* names[1] = {e.size() > 1 ? e[1] : nullptr};
        const char* values[1] = {e.size() > 2 ? e[2] : nullptr};
        XmlAttributes attributes(int32_t(i), e[0], e.size() > 1 ? 1 : 0, names, values);
        // restore stands before the && so that it runs for every element, even after an earlier
        // one was refused.
        ok = p.restore(attributes) && ok;
    }
    return ok;
}

TEST(EffectPreset, RestoresByPosition)
{
    VsEffectPreset p;
    EXPECT_TRUE(restoreFrom(p, {{"Effect", "name", "Delay"}, {"Param", "value", "0.500000"}, {"Param", "value", "1.000000"}}));
    EXPECT_STREQ(p.getEffectName(), "Delay");
    ASSERT_EQ(p.getCount(), 2);
    EXPECT_EQ(p.getValue(0), 0.5f);
    EXPECT_EQ(p.getValue(1), 1.0f);

    VsEffectPreset missing;
    EXPECT_TRUE(restoreFrom(missing, {{"Effect", "name", "Delay"}, {"Param", "value", "0.25"}, {"Param"}}));
    // The Param without a value still takes its place and reads as 0, so parameters behind it
    // would not shift.
    ASSERT_EQ(missing.getCount(), 2);
    EXPECT_EQ(missing.getValue(1), 0.0f);
}

TEST(EffectPreset, RestoreRefusesBadPositionsAndClampsValues)
{
    VsEffectPreset p;
    const char* names[1] = {"value"};
    const char* values[1] = {"0.5"};
    // Position 0 belongs to the Effect element, so a Param there is refused.
    XmlAttributes first(0, "Param", 1, names, values);
    EXPECT_FALSE(p.restore(first));
    XmlAttributes far(32, "Param", 1, names, values);
    EXPECT_FALSE(p.restore(far));

    VsEffectPreset q;
    // Values outside 0 to 1 do not fail the restore: 7 becomes 1, while -2 and nan become 0.
    EXPECT_TRUE(restoreFrom(q, {{"Effect", "name", "Delay"}, {"Param", "value", "7"}, {"Param", "value", "-2"}, {"Param", "value", "nan"}}));
    EXPECT_EQ(q.getValue(0), 1.0f);
    EXPECT_EQ(q.getValue(1), 0.0f);
    EXPECT_EQ(q.getValue(2), 0.0f);

    // A long name is cut inside the record.
    std::string longName(300, 'x');
    VsEffectPreset r;
    EXPECT_TRUE(restoreFrom(r, {{"Effect", "name", longName.c_str()}}));
    EXPECT_EQ(std::strlen(r.getEffectName()), 127u);
}

TEST(EffectPreset, StreamFormInGoldenBytes)
{
    VsEffectPreset p("Delay", 2);
    p.setValue(0, 0.5f);
    p.setValue(1, 1.0f);
    VstMemoryStream out;
    // The swap has to be set before writing, as it decides the order in which the bytes are
    // stored.
    out.setByteSwapped(true);
    ASSERT_TRUE(p.write(out));
    Bytes expected;
    // The record is the tag, the zero-terminated name, the count and the values: 4 + 6 + 4 + 8 =
    // 22 bytes.
    expected.u32(0x50727374).str("Delay").u32(2).f32(0.5f).f32(1.0f);
    EXPECT_EQ(bytesOf(out), expected.b);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getData()), 4), "Prst");
}

TEST(EffectPreset, ReadKeepsThirtyTwoOfFortyAndStopsBehindThem)
{
    Bytes in;
    in.u32(0x50727374).str("Chorus").u32(40);
    // Multiples of 1/64 are exact in a float, so the value read back can be compared for equality.
    for (int i = 0; i < 40; ++i)
        in.f32(float(i) / 64.0f);
    in.u32(0xDEADBEEF);
    VstMemoryStream stream(in.b.data(), int64_t(in.b.size()));
    stream.setByteSwapped(true);
    VsEffectPreset p;
    ASSERT_TRUE(p.read(stream));
    EXPECT_EQ(p.getCount(), 32);
    EXPECT_EQ(p.getValue(31), 31.0f / 64.0f);
    // The eight surplus values must be consumed too. Only the four marker bytes remain unread, so
    // whatever follows a record in a larger stream is still found at its right place.
    EXPECT_EQ(stream.tell(), int64_t(in.b.size()) - 4);
}

TEST(EffectPreset, ReadFailsOnAnotherTagOrAShortRecord)
{
    Bytes wrong;
    // The tag differs in its last byte only. Reading stops right behind it, at position 4, without
    // touching the name.
    wrong.u32(0x50727375).str("Delay").u32(0);
    VstMemoryStream a(wrong.b.data(), int64_t(wrong.b.size()));
    a.setByteSwapped(true);
    VsEffectPreset p;
    EXPECT_FALSE(p.read(a));
    EXPECT_EQ(a.tell(), 4);

    // A count far beyond the bytes there: the read ends with the stream.
    Bytes huge;
    huge.u32(0x50727374).str("Delay").u32(0x7fffffff).f32(0.5f);
    VstMemoryStream b(huge.b.data(), int64_t(huge.b.size()));
    b.setByteSwapped(true);
    EXPECT_FALSE(p.read(b));
}

TEST(EffectPreset, ApplyNeedsTheSameTypeAndCount)
{
    VsEffectRegistry::registerAll();
    VsEffect* delay = VsEffectRegistry::createEffectByName("Delay");
    ASSERT_NE(delay, nullptr);
    // Each refusal isolates one condition: here the name fits but the count does not, and below
    // the count fits but the name does not.
    VsEffectPreset twelve("Delay", 12);
    EXPECT_FALSE(delay->applyPreset(twelve));
    VsEffectPreset other("Chorus", delay->getNumParameters());
    EXPECT_FALSE(delay->applyPreset(other));

    struct Listener : IVsEffectListener
    {
        void effectChanged(VsEffect*, int32_t c) override { code = c; }
        int32_t code = 0;
    } listener;
    // The listener is attached after the two refusals, so the code it holds can come only from the
    // preset that is applied. It lives on the stack and has to outlast the effect's use of it,
    // which ends with release.
    delay->setListener(&listener);
    VsEffectPreset good("Delay", delay->getNumParameters());
    good.setValue(3, 0.25f);
    EXPECT_TRUE(delay->applyPreset(good));
    EXPECT_EQ(delay->getParameter(3), 0.25f);
    EXPECT_EQ(listener.code, VsEffect::kPresetApplied);
    delay->release();
}

class EffectPresetRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VsEffectRegistry::registerAll();
        // The section must exist before add puts entries into it, and the registry is pointed to
        // the same section number.
        table.registerSection(4, "Effects", VsEffectPreset::create);
        VsEffectRegistry::setPresetRow(&table, 4);
    }
    // The table is a member of the fixture and is destroyed after this call. Without the reset the
    // registry would keep a pointer to it into the next test.
    void TearDown() override { VsEffectRegistry::setPresetRow(nullptr, -1); }

    void add(const char* entryName, const char* effect, float first, int32_t count)
    {
        // The preset is handed to the table and not deleted here.
        auto* p = new VsEffectPreset(effect, count);
        p->setValue(0, first);
        table.addEntry(4, entryName, p);
    }

    PresetTable table;
};

TEST_F(EffectPresetRow, IteratorYieldsOnlyItsTypeInTableOrder)
{
    add("a", "Delay", 0.1f, 6);
    add("b", "Chorus", 0.2f, 3);
    add("c", "Delay", 0.3f, 6);
    add("d", "Phaser", 0.4f, 5);
    add("e", "Delay", 0.5f, 6);
    VsEffectPresetIterator it("Delay");
    std::string order;
    while (VsEffectPreset* p = it.nextPreset())
        order += std::to_string(int(p->getValue(0) * 10 + 0.5f));
    EXPECT_EQ(order, "135");
    EXPECT_EQ(it.nextPreset(), nullptr);
    EXPECT_EQ(it.getCount(), 3);
    // indexAt turns a place among the matches into a place in the table row. The second Delay
    // preset is "c", at row index 2 behind "a" and "b"; a place past the last match gives -1.
    EXPECT_EQ(it.indexAt(1), 2);
    EXPECT_EQ(it.indexAt(3), -1);
    EXPECT_EQ(std::string(it.entryAt(2)->getName()), "e");
    // An iterator that has run out stays at its end until it is reset.
    it.reset();
    EXPECT_EQ(std::string(it.next()->getName()), "a");
}

TEST_F(EffectPresetRow, FindsTheMatchingPreset)
{
    VsEffect* delay = VsEffectRegistry::createEffectByName("Delay");
    const int32_t n = delay->getNumParameters();
    add("x", "Chorus", 0.5f, 3);
    add("first", "Delay", 0.1f, n);
    add("second", "Delay", 0.2f, n);
    auto* third = new VsEffectPreset("Delay", n);
    for (int32_t i = 0; i < n; ++i)
        third->setValue(i, 0.75f);
    table.addEntry(4, "third", third);

    for (int32_t i = 0; i < n; ++i)
        delay->setParameter(i, 0.75f);
    // The index counts only presets of the effect's type. The match is fourth in the row, but the
    // Chorus entry is skipped, which makes it number 2 from zero.
    EXPECT_EQ(delay->findMatchingPreset(), 2);
    // One parameter off by 0.05 is enough to lose the match.
    delay->setParameter(0, 0.7f);
    EXPECT_EQ(delay->findMatchingPreset(), -1);
    delay->release();
}

} // namespace
