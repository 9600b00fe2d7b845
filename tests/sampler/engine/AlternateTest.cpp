/*
 * Tests the rotation that picks the next keyswitch for a played note, and its stored record. A key
 * goes to handleKey first, which answers true when it used up or blocked the key; only otherwise
 * is nextStep asked for a keyswitch value. The record tests write to a memory stream, read back
 * into a fresh object, and then try an older version, cut records and a false step count.
 */
#include "sampler/engine/Alternate.h"

#include "sampler/files/VstFileStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Plays the keys timeStep apart and collects one value per key: the keyswitch, or -2 where
// handleKey kept the key. The -2 can't be confused with the -1 that nextStep gives without steps.
// Time starts again from 0 in every call.
std::vector<int32_t> play(Alternate& a, const std::vector<int32_t>& keys, int32_t timeStep = 1000)
{
    std::vector<int32_t> out;
    int32_t t = 0;
    for (int32_t key : keys) {
        t += timeStep;
        if (!a.handleKey(key, t))
            out.push_back(a.nextStep(key));
        else
            out.push_back(-2);
    }
    return out;
}

Alternate threeSteps()
{
    Alternate a;
    a.appendStep("one", 24);
    a.appendStep("two", 25);
    a.appendStep("three", 26);
    return a;
}

} // namespace

TEST(AlternateTest, RoundRobinForwardBackwardAndStart)
{
    Alternate a = threeSteps();
    // Appending leaves the last step current, so the first note below plays 26, while setMode(0)
    // starts over at 24.
    EXPECT_EQ(a.current, 2);
    EXPECT_EQ(play(a, {60}), std::vector<int32_t>{26});
    a.setMode(0);
    EXPECT_EQ(play(a, {60, 61, 62, 63}), (std::vector<int32_t>{24, 25, 26, 24}));
    a.setMode(1);
    EXPECT_EQ(play(a, {60, 61, 62, 63}), (std::vector<int32_t>{26, 25, 24, 26}));
    a.setMode(2);
    for (int32_t v : play(a, std::vector<int32_t>(50, 60))) {
        EXPECT_GE(v, 24);
        EXPECT_LE(v, 26);
    }
    Alternate none;
    EXPECT_EQ(none.nextStep(60), -1);
}

TEST(AlternateTest, ControlKeysAndMinimumTime)
{
    Alternate a = threeSteps();
    a.setMode(0);
    // Key 1 is both stop and start key: it toggles; while stopped no note advances.
    EXPECT_EQ(play(a, {60, 1, 60, 60, 1, 60}), (std::vector<int32_t>{24, -2, -2, -2, -2, 25}));
    // Asking for the current value does not advance: it is still the 25 just played. That 25 also
    // shows that a stop keeps the position.
    EXPECT_EQ(a.getCurrentStepValue(60), 25);
    a.setMode(0);
    EXPECT_EQ(play(a, {60, 61, 0, 60}), (std::vector<int32_t>{24, 25, -2, 24})); // reset key
    a.setMode(0);
    a.minTime = 100;
    // The play call before ended at time 4000, so this note comes with an earlier time and still
    // has to pass.
    EXPECT_FALSE(a.handleKey(60, 1000));
    EXPECT_TRUE(a.handleKey(60, 1050));
    // 101 after the accepted note but only 51 after the blocked one: the minimum time counts from
    // the last accepted note.
    EXPECT_FALSE(a.handleKey(60, 1101));
}

TEST(AlternateTest, PerKeyRotations)
{
    Alternate a = threeSteps();
    a.setMode(0);
    a.setPerKey(true);
    EXPECT_EQ(play(a, {60, 70, 60, 70, 60}), (std::vector<int32_t>{24, 24, 25, 25, 26}));
    EXPECT_EQ(a.getCurrentStepValue(60), 26);
    EXPECT_EQ(a.getCurrentStepValue(70), 25);
    EXPECT_TRUE(a.handleKey(2, 0)); // mode key switches back to the shared rotation
    EXPECT_FALSE(a.isPerKey());
}

TEST(AlternateTest, RecordRoundTripAndOlderVersions)
{
    Alternate a = threeSteps();
    a.enabled = true;
    a.minTime = 30;
    a.startKey = 5;
    a.modeKey = 6;
    a.setMode(1);
    a.setPerKey(true);
    VstMemoryStream stream;
    ASSERT_TRUE(a.writeToStream(stream));
    stream.writeInt32(0x55aa55aa); // whatever follows the record
    stream.rewind();
    Alternate b;
    ASSERT_TRUE(b.readFromStream(stream));
    EXPECT_EQ(b.getCount(), 3);
    EXPECT_EQ(b.getStep(1)->name, "two");
    EXPECT_EQ(b.getStep(2)->keyswitch, 26);
    EXPECT_TRUE(b.enabled);
    EXPECT_EQ(b.getMode(), 1);
    EXPECT_EQ(b.minTime, 30);
    EXPECT_EQ(b.startKey, 5);
    EXPECT_EQ(b.modeKey, 6);
    EXPECT_TRUE(b.isPerKey());
    int32_t after = 0;
    // The marker is read intact only if readFromStream stopped exactly at the end of its record.
    EXPECT_TRUE(stream.readInt32(&after));
    EXPECT_EQ(after, 0x55aa55aa);

    // Version 3: start key, but mode key and per-key stay as constructed.
    VstMemoryStream v3;
    v3.writeInt32(3);
    VstStreamSizeField size(v3);
    size.beginWrite();
    v3.writeInt16(1);
    v3.writeInt16(0);
    v3.writeInt32(0);
    v3.writeInt32(0);
    v3.writeInt16(0);
    v3.writeInt16(1);
    v3.writeInt32(1);
    v3.writeInt32(300); // a name longer than records hold is cut
    std::string longName(300, 'x');
    v3.writeAll(longName.data(), 300);
    // The reader must skip the 45 name bytes it does not keep, or this keyswitch and the start key
    // after it would be read from the middle of the name.
    v3.writeInt16(40);
    v3.writeInt16(9);
    size.endWrite();
    v3.rewind();
    Alternate c;
    ASSERT_TRUE(c.readFromStream(v3));
    EXPECT_EQ(c.startKey, 9);
    EXPECT_EQ(c.modeKey, 2);
    EXPECT_FALSE(c.isPerKey());
    EXPECT_EQ(c.getStep(0)->name.size(), 255u);
    EXPECT_EQ(c.getStep(0)->keyswitch, 40);
}

TEST(AlternateTest, DamagedRecordsAreRefused)
{
    Alternate a = threeSteps();
    VstMemoryStream stream;
    ASSERT_TRUE(a.writeToStream(stream));
    const int64_t full = stream.getSize();
    // The cuts fall inside the version word, the header fields, the step count at bytes 24 to 27,
    // and the end of the record.
    for (int64_t cut : {int64_t(2), int64_t(10), int64_t(25), full - 3}) {
        std::vector<uint8_t> bytes(stream.getData(), stream.getData() + cut);
        VstMemoryStream part(bytes.data(), int64_t(bytes.size()));
        Alternate b;
        EXPECT_FALSE(b.readFromStream(part)) << cut;
    }
    // A step count far beyond the record.
    std::vector<uint8_t> bytes(stream.getData(), stream.getData() + full);
    // The count follows 8 bytes of version and size, four 16-bit and two 32-bit fields: 8 + 8 + 8
    // = 24. Low byte first, the new bytes give 0x0fffffff, or 268435455 steps.
    bytes[24] = 0xff;
    bytes[25] = 0xff;
    bytes[26] = 0xff;
    bytes[27] = 0x0f;
    VstMemoryStream huge(bytes.data(), int64_t(bytes.size()));
    Alternate c;
    EXPECT_FALSE(c.readFromStream(huge));
}
