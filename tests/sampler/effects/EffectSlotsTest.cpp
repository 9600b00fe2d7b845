/*
 * Checks a row of effect slots: who owns a reference, how blocks are mixed, which changes reach
 * the effects, which bytes a save writes and a restore accepts, and that processing allocates
 * nothing. The first tests use an effect that doubles its input and counts its live objects, so
 * results are exact and a leaked reference shows. The section tests build streams by hand with
 * Bytes, patch the size in section() and pass them to the fixture's restore helper, which swaps
 * bytes just as the saving side does. Effects created by name need the registry filled beforehand,
 * which the fixture does once.
 */
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/files/VstFileStream.h"
#include "tests/sampler/effects/FailingArrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace effectslotstest {

namespace {

// An effect that doubles its input and counts what happens to it.
class Doubler : public VsEffect
{
public:
    // Shared by the tests, which compare it with absolute numbers, so a Doubler leaked by one test
    // would also upset the count in a later one.
    static inline int alive = 0;
    Doubler() { ++alive; }
    ~Doubler() override { --alive; }
    void setSampleRate(float rate, int32_t size) override
    {
        // The base class has to see the call too: a test below reads the new rate back through
        // getSampleRate().
        VsEffect::setSampleRate(rate, size);
        ++rateCalls;
    }
    void process(float** buffers, int32_t frames, double, double) override
    {
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                buffers[c][i] *= 2.0f;
    }
    int rateCalls = 0;
};

// Eight frames of stereo at a constant level per channel. The pointers are filled in by ptr() at
// the call, so a copied or moved Pair never hands out addresses of another one's vectors.
struct Pair
{
    explicit Pair(float l = 0, float r = 0) : left(8, l), right(8, r) {}
    std::vector<float> left, right;
    float* p[2] = {nullptr, nullptr};
    float** ptr()
    {
        p[0] = left.data();
        p[1] = right.data();
        return p;
    }
};

TEST(EffectSlots, RowsAtCreation)
{
    VsEffectSlots insert(4, 4), send(4, 0);
    EXPECT_EQ(insert.getSlotCount(), 4);
    EXPECT_EQ(insert.getSendCount(), 4);
    EXPECT_EQ(send.getSendCount(), 0);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(insert.getOutput(i), VsEffectSlots::kNoOutput);
    EXPECT_FALSE(insert.hasActiveEffect());
    EXPECT_FALSE(insert.hasSendLevel());
    EXPECT_EQ(insert.getSampleRate(), 44100.0f);
    EXPECT_EQ(insert.getBlockSize(), 1024);
}

TEST(EffectSlots, IndexOutsideTheRowLeavesTheReferenceWithTheCaller)
{
    VsEffectSlots row(4, 0);
    auto* e = new Doubler;
    row.setEffect(4, e);
    // Valid indices run from 0 to 3, so 4 and -1 are the nearest ones outside. The row takes no
    // reference in either case, which leaves the count at 1 and the release to the caller.
    row.setEffect(-1, e);
    EXPECT_EQ(row.getEffectCount(), 0);
    EXPECT_EQ(e->getRefCount(), 1);
    e->release();
    EXPECT_EQ(Doubler::alive, 0);
}

TEST(EffectSlots, ReplacingReleasesTheOldEffect)
{
    {
        VsEffectSlots row(4, 0);
        row.setEffect(1, new Doubler);
        auto* kept = new Doubler;
        // A second reference for the test itself, so the object outlives its removal from the row
        // and its counters can still be read.
        kept->addRef();
        row.setEffect(1, kept);
        EXPECT_EQ(Doubler::alive, 1);
        EXPECT_EQ(row.getEffectCount(), 1);
        EXPECT_EQ(kept->rateCalls, 1);
        row.setEffect(1, nullptr);
        EXPECT_EQ(row.getEffectCount(), 0);
        EXPECT_EQ(kept->getRefCount(), 1);
        kept->release();
        row.setEffect(2, new Doubler);
    }
    EXPECT_EQ(Doubler::alive, 0) << "the row's destructor releases its effects";
}

TEST(EffectSlots, ProcessSlotAddsByTheSlotsState)
{
    VsEffectSlots row(4, 0);
    auto* off = new Doubler;
    auto* on = new Doubler;
    row.setEffect(1, off);
    row.setEffect(2, on);
    row.setActive(2, true);
    EXPECT_TRUE(row.hasActiveEffect());
    struct Case
    {
        int32_t slot;
        float added;
    };
    // An empty slot passes the input through (1), a slot with a switched-off effect adds nothing
    // (0), and an active one adds its processed output (1 doubled to 2). The buffers are new for
    // each case, so no earlier sum carries over.
    for (Case c : {Case{0, 1.0f}, Case{1, 0.0f}, Case{2, 2.0f}}) {
        Pair in(1.0f, 1.0f), sum;
        row.processSlot(c.slot, in.ptr(), sum.ptr(), 8, 120.0, 0.0);
        EXPECT_EQ(sum.left[3], c.added) << "slot " << c.slot;
        EXPECT_EQ(sum.right[3], c.added) << "slot " << c.slot;
    }
}

TEST(EffectSlots, ProcessAllChainsAndAddsUnlessTheSameBuffer)
{
    VsEffectSlots row(4, 4);
    row.setEffect(0, new Doubler);
    row.setEffect(3, new Doubler);
    row.setAllActive(true);
    row.updateActiveFlag();
    // Slots 1 and 2 are empty and leave the signal alone, so 1 becomes 2 in slot 0 and 4 in slot
    // 3.
    Pair a(1.0f, 1.0f);
    row.processAll(a.ptr(), nullptr, 8, 120.0, 0.0);
    EXPECT_EQ(a.left[0], 4.0f);

    Pair b(1.0f, 1.0f);
    Pair target(10.0f, 10.0f);
    // The left target is the very buffer being processed, and adding it to itself would give 8
    // instead of 4. The right target is separate and gets 10 + 4 = 14.
    float* addTo[2] = {b.left.data(), target.right.data()};
    row.processAll(b.ptr(), addTo, 8, 120.0, 0.0);
    EXPECT_EQ(b.left[0], 4.0f) << "left not added into itself";
    EXPECT_EQ(target.right[0], 14.0f);
}

TEST(EffectSlots, SampleRateReachesTheEffectsOnlyWhenItChanges)
{
    VsEffectSlots row(4, 0);
    auto* e = new Doubler;
    row.setEffect(0, e);
    // Placing the effect has already passed the rate on once, so the test counts from here. 44100
    // and 1024 are the values a new row starts with, hence the first call changes nothing.
    const int before = e->rateCalls;
    row.setSampleRate(44100.0f, 1024);
    EXPECT_EQ(e->rateCalls, before);
    row.setSampleRate(48000.0f, 1024);
    EXPECT_EQ(e->rateCalls, before + 1);
    EXPECT_EQ(e->getSampleRate(), 48000.0f);
}

TEST(EffectSlots, SendLevels)
{
    VsEffectSlots row(4, 4);
    row.setSendLevel(2, 0.5f);
    EXPECT_TRUE(row.hasSendLevel());
    // With a single level set, the returned value is the index of that send. Index 7 further down
    // lies beyond the four sends and is ignored.
    EXPECT_EQ(row.updateSendFlag(), 2);
    row.setSendLevel(2, 0.0f);
    EXPECT_FALSE(row.hasSendLevel());
    row.setSendLevel(7, 1.0f);
    EXPECT_FALSE(row.hasSendLevel());
}

// ---- The "VsFx" section ----

struct Bytes
{
    std::vector<uint8_t> b;
    Bytes& u32(uint32_t v)
    {
        // The high byte goes first, matching a stream with byte swapping on: 0x56734678 becomes 56
        // 73 46 78.
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
        return *this;
    }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    Bytes& str(const char* s)
    {
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    // Patches the section size behind the tag.
    std::vector<uint8_t> section()
    {
        // Works on a copy, so the builder can still be extended. The size leaves out the eight
        // bytes of tag and size field: a section of 60 bytes stores 52. At least those two fields
        // must have been written before the call.
        std::vector<uint8_t> out = b;
        const uint32_t size = uint32_t(out.size() - 8);
        for (int k = 0; k < 4; ++k)
            out[size_t(4 + k)] = uint8_t(size >> (24 - 8 * k));
        return out;
    }
};

// Appends one occupied slot: the used flag, the effect's name, its on state, then the preset with
// its tag, name, value count and six values. The slot's output index is left out, so callers must
// append it. The values are those of a newly created Delay, which the golden test relies on.
Bytes& delaySlot(Bytes& s, int32_t on)
{
    s.i32(1).str("Delay").i32(on).u32(0x50727374).str("Delay").i32(6);
    for (float v : {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f})
        s.f32(v);
    return s;
}

class EffectSection : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VsEffectRegistry::registerAll(); }
    // The bytes are taken by value because the stream wants a writable buffer. The end position is
    // reported for a failed restore as well, since the tests check where reading stopped.
    static bool restore(VsEffectSlots& row, std::vector<uint8_t> bytes, int64_t* endAt = nullptr)
    {
        VstMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        stream.setByteSwapped(true);
        const bool ok = row.restore(stream);
        if (endAt)
            *endAt = stream.tell();
        return ok;
    }
};

TEST_F(EffectSection, SaveWritesGoldenBytes)
{
    VsEffectSlots row(4, 4);
    row.setEffect(1, VsEffectRegistry::createEffectByName("Delay"));
    row.setActive(1, true);
    row.setOutput(0, 0);
    row.setSendLevel(2, 0.5f);
    VstMemoryStream out;
    out.setByteSwapped(true);
    ASSERT_TRUE(row.save(out));

    Bytes s;
    // The zero is a placeholder for the size that section() fills in; the 4 is the slot count.
    s.u32(0x56734678).u32(0).i32(1).i32(4);
    s.i32(0).i32(0);          // slot 0 empty, output 0
    delaySlot(s, 1).i32(-9999); // slot 1: Delay, switched on
    s.i32(0).i32(-9999);
    s.i32(0).i32(-9999);
    s.i32(0).i32(0).i32(4); // reserved, spare, send count
    for (float level : {0.0f, 0.0f, 0.5f, 0.0f})
        s.f32(level).i32(0);
    EXPECT_EQ(std::vector<uint8_t>(out.getData(), out.getData() + out.getSize()), s.section());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getData()), 4), "VsFx");
}

TEST_F(EffectSection, RoundTripRestoresEffectsStateAndLevels)
{
    VsEffectSlots row(4, 4);
    VsEffect* e = VsEffectRegistry::createEffectByName("Stereo Delay");
    e->setParameter(3, 0.25f);
    row.setEffect(2, e);
    row.setActive(2, true);
    // Left switched off, so the test can tell that the on state is restored per slot.
    row.setEffect(3, VsEffectRegistry::createEffectByName("Chorus"));
    row.setOutput(0, 6);
    row.setSendLevel(1, 0.75f);
    VstMemoryStream out;
    out.setByteSwapped(true);
    ASSERT_TRUE(row.save(out));
    out.writeInt32(0x12345678); // whatever follows the section stays unread

    VsEffectSlots back(4, 4);
    std::vector<uint8_t> bytes(out.getData(), out.getData() + out.getSize());
    int64_t end = 0;
    ASSERT_TRUE(restore(back, bytes, &end));
    EXPECT_EQ(end, int64_t(bytes.size()) - 4);
    EXPECT_EQ(back.getEffectCount(), 2);
    ASSERT_NE(back.getEffect(2), nullptr);
    EXPECT_STREQ(back.getEffect(2)->getName(), "Stereo Delay");
    EXPECT_TRUE(back.getEffect(2)->isActive());
    EXPECT_EQ(back.getEffect(2)->getParameter(3), 0.25f);
    EXPECT_FALSE(back.getEffect(3)->isActive());
    EXPECT_TRUE(back.hasActiveEffect());
    EXPECT_EQ(back.getOutput(0), 6);
    EXPECT_EQ(back.getSendLevel(1), 0.75f);
    EXPECT_TRUE(back.hasSendLevel());
}

TEST_F(EffectSection, SlotCountsFollowTheSection)
{
    // Six stored slots against a row of four: the surplus two must still be read past for the rest
    // to line up, and four are kept. Two stored slots shrink the row to two. The last slot's
    // output equals its index, 3 or 1, which shows that the slots were read in step.
    for (int32_t n : {6, 2}) {
        Bytes s;
        s.u32(0x56734678).u32(0).i32(1).i32(n);
        for (int32_t i = 0; i < n; ++i)
            delaySlot(s, 0).i32(i);
        s.i32(0).i32(0).i32(0);
        VsEffectSlots row(4, 0);
        ASSERT_TRUE(restore(row, s.section()));
        EXPECT_EQ(row.getSlotCount(), std::min(n, 4));
        EXPECT_EQ(row.getEffectCount(), std::min(n, 4));
        EXPECT_EQ(row.getOutput(std::min(n, 4) - 1), std::min(n, 4) - 1);
    }
}

TEST_F(EffectSection, UnknownEffectLeavesItsSlotEmpty)
{
    Bytes s;
    s.u32(0x56734678).u32(0).i32(1).i32(3);
    // The unknown effect carries a complete preset with one value and an output. Those bytes have
    // to be consumed even though no effect is created, or slot 1 would start at the wrong place.
    s.i32(1).str("No Such Effect").i32(1).u32(0x50727374).str("No Such Effect").i32(1).f32(0.5f).i32(0);
    delaySlot(s, 1).i32(1);
    s.i32(0).i32(2);
    s.i32(0).i32(0).i32(4);
    for (float level : {0.0f, 0.0f, 0.5f, 0.0f})
        s.f32(level).i32(0);
    VsEffectSlots row(4, 4);
    ASSERT_TRUE(restore(row, s.section()));
    EXPECT_EQ(row.getEffect(0), nullptr);
    ASSERT_NE(row.getEffect(1), nullptr);
    EXPECT_TRUE(row.getEffect(1)->isActive());
    EXPECT_EQ(row.getOutput(2), 2);
    EXPECT_TRUE(row.hasSendLevel());
}

// A distortion stored without its Out and Tone (three values) comes back at
// its defaults, which pass half the input: never the silence that the stored
// wet-only mix with no output level would make.
TEST_F(EffectSection, ADistortionStoredWithoutOutAndToneRestoresItsDefaults)
{
    Bytes s;
    s.u32(0x56734678).u32(0).i32(1).i32(1);
    s.i32(1).str("Distortion").i32(1).u32(0x50727374).str("Distortion").i32(3);
    s.f32(1.0f).f32(0.8f).f32(0.2f).i32(0);
    s.i32(0).i32(0).i32(0);
    VsEffectSlots row(4, 0);
    ASSERT_TRUE(restore(row, s.section()));
    VsEffect* distortion = row.getEffect(0);
    ASSERT_NE(distortion, nullptr);
    EXPECT_TRUE(distortion->isActive());
    ASSERT_EQ(distortion->getNumParameters(), 5);
    // The stored values were 1.0, 0.8 and 0.2, so finding 0.5 three times shows that the short
    // preset was dropped as a whole and not merged with the defaults.
    const float defaults[] = {0.5f, 0.5f, 0.5f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(distortion->getParameter(i), defaults[i]) << "parameter " << i + 1;
    Pair pair(0.5f, -0.25f);
    row.processAll(pair.ptr(), nullptr, 8, 120.0, 0.0);
    EXPECT_NEAR(pair.left[7], 0.25f, 1e-6f);
    EXPECT_NEAR(pair.right[7], -0.125f, 1e-6f);
}

TEST_F(EffectSection, WrongTagsAndTruncation)
{
    // Another section tag: false, the row empty, the stream just behind the tag.
    VsEffectSlots row(4, 0);
    // The row starts out filled, so the count of 0 below proves that even a refused section
    // empties it.
    row.setEffect(0, VsEffectRegistry::createEffectByName("Delay"));
    Bytes wrong;
    wrong.u32(0x56734679).u32(8).i32(1).i32(0);
    int64_t end = 0;
    EXPECT_FALSE(restore(row, wrong.b, &end));
    EXPECT_EQ(row.getEffectCount(), 0);
    EXPECT_EQ(end, 4);

    // A wrong preset tag: skip to the section's end; slots before it stay.
    Bytes s;
    s.u32(0x56734678).u32(0).i32(1).i32(2);
    delaySlot(s, 1).i32(0);
    // Slot 0 was complete before the bad tag, so its Delay stays and the count is 1.
    s.i32(1).str("Delay").i32(1).u32(0x41414141).str("Delay").i32(0).i32(0);
    s.i32(0).i32(0).i32(0);
    std::vector<uint8_t> bytes = s.section();
    EXPECT_FALSE(restore(row, bytes, &end));
    EXPECT_EQ(end, int64_t(bytes.size()));
    EXPECT_EQ(row.getEffectCount(), 1);

    // Counts far beyond the bytes: reading stops at the end of the data.
    Bytes huge;
    // The bytes hold just one empty slot after the counts. The Delay left over from the previous
    // restore has to be gone as well.
    huge.u32(0x56734678).u32(0x7fffffff).i32(1).i32(0x7fffffff).i32(0).i32(0);
    EXPECT_FALSE(restore(row, huge.b));
    EXPECT_EQ(row.getEffectCount(), 0);
}

TEST_F(EffectSection, SendLevelsFromTheFileAreRangeChecked)
{
    Bytes s;
    s.u32(0x56734678).u32(0).i32(1).i32(0).i32(0).i32(0).i32(4);
    // NaN fails every ordered comparison, so it needs care in a range check; it ends up as 0, like
    // -1, while 5 is limited to 1.
    for (float level : {std::numeric_limits<float>::quiet_NaN(), -1.0f, 5.0f, 0.0f})
        s.f32(level).i32(0);
    VsEffectSlots row(4, 4);
    ASSERT_TRUE(restore(row, s.section()));
    EXPECT_EQ(row.getSendLevel(0), 0.0f);
    EXPECT_EQ(row.getSendLevel(1), 0.0f);
    EXPECT_EQ(row.getSendLevel(2), 1.0f);
}

} // namespace

namespace {

// The audio thread's work allocates nothing: every effect type in a row,
// with parameter changes and tempo changes between blocks.
TEST(EffectSlots, ProcessingAllocatesNothing)
{
    VsEffectRegistry::registerAll();
    const int32_t types = VsEffectRegistry::getCount();
    std::vector<std::unique_ptr<VsEffectSlots>> rows;
    // Spreads the types over rows of four. If the count is no multiple of four, the last row keeps
    // empty slots, which is why the edits below test for null.
    for (int32_t t = 0; t < types; t += 4) {
        rows.push_back(std::make_unique<VsEffectSlots>(4, 0));
        rows.back()->setSampleRate(48000.0f, 64);
        for (int32_t j = 0; j < 4 && t + j < types; ++j) {
            rows.back()->setEffect(j, VsEffectRegistry::createEffect(t + j));
            rows.back()->setActive(j, true);
        }
    }
    float l[64], r[64], sl[64], sr[64];
    float* pair[2] = {l, r};
    float* sum[2] = {sl, sr};
    int64_t allocations = 0;
    for (int32_t block = 0; block < 200; ++block) {
        if (block % 50 == 25) // parameter edits reach the effects before their next block
            for (auto& row : rows)
                for (int32_t j = 0; j < 4; ++j)
                    if (VsEffect* e = row->getEffect(j))
                        for (int32_t p = 0; p < e->getNumParameters(); ++p)
                            e->setParameter(p, float((block + p) % 7) / 6.0f);
        for (int32_t i = 0; i < 64; ++i)
            l[i] = r[i] = sl[i] = sr[i] = (block * 64 + i) % 97 == 0 ? 1.0f : 0.0f;
        // Counting is on for the processing calls alone, so setParameter() itself is not counted,
        // but any work it leaves for the next block is. The total is checked after the loop,
        // outside the counted stretch.
        countAllocations() = true;
        allocationCount() = 0;
        for (auto& row : rows) {
            // The rows share one pair, so each row processes what the one before it left there.
            // The tempo changes once, at block 100.
            row->processAll(pair, nullptr, 64, block < 100 ? 120.0 : 97.0, 0.0);
            row->processSlot(0, pair, sum, 64, 120.0, 0.0);
        }
        countAllocations() = false;
        allocations += allocationCount();
    }
    EXPECT_EQ(allocations, 0);
}

} // namespace

} // namespace effectslotstest
