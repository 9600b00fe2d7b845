/*
 * Checks the binary record of a sampler zone by writing one zone into a memory stream, reading the
 * bytes into another and comparing fields and bytes. The exact bytes of a new zone are pinned
 * first, and later tests patch counts, sizes and versions at offsets that follow from that layout.
 * Plain read is tested for bringing stray values into range, readWhole for refusing a damaged
 * record without changing the zone. The last test is separate and pins the order in which an
 * iterator visits the zones of a node tree.
 */
#include "EngineTestSupport.h"

#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/XFadeEnvelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/SourcePath.h"

namespace {

// Returns a copy of the bytes, because the stream that holds them ends with this function. The
// default byte order puts the most significant byte first, which is what the golden bytes and the
// patch helpers expect.
std::vector<uint8_t> bytesOf(VstSample& zone, bool bigEndian = true)
{
    VstMemoryStream stream;
    stream.setByteSwapped(bigEndian);
    EXPECT_TRUE(zone.write(stream));
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

// The stream position is reported whether or not the read succeeds, so tests can check how far a
// refused record was consumed. The byte order has to match the default of bytesOf.
bool readInto(VstSample& zone, std::vector<uint8_t>& bytes, bool settingsOnly = false, int64_t* end = nullptr)
{
    VstMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    stream.setByteSwapped(true);
    const bool result = zone.read(stream, settingsOnly);
    if (end)
        *end = stream.tell();
    return result;
}

// Overwrites four existing bytes, most significant first: 4112 is 0x1010 and becomes 00 00 10 10.
// The vector does not grow, so at + 3 must lie inside it.
void putInt32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

// Zone a is the usual source of a record and b the usual target. Both share a pool and a program,
// which lets the tests compare path pointers. They are not entered in the program's zone list,
// since the record tests do not walk the tree.
struct RecordFixture : ::testing::Test
{
    RecordFixture() : program(&root), pool(&root)
    {
        root.outputs = 18;
        a = pool.newSample(&program);
        b = pool.newSample(&program);
    }
    ~RecordFixture() override
    {
        pool.deleteSample(a);
        pool.deleteSample(b);
    }

    // Every stored field away from its default.
    void fillEverything(VstSample& z)
    {
        // This path object ends with the function while the tests go on using the zone's path, so
        // they rely on setPath not keeping this address.
        VstPath file("/samples/piano/C3.wav");
        z.setPath(&file);
        z.setName("Grand C3");
        z.mute = 1;
        z.volume = 1.5;
        z.pan = 0.25;
        z.spread = 0.125f;
        z.channelCount = 2;
        z.boost36 = 0.0625f;
        z.rootKey = 60;
        z.octave = 6;
        z.tuneCoarse = -3;
        z.tuneFine = 0.625f;
        z.flags = VstSample::kSelected | VstSample::kNoTranspose | VstSample::kRawPlay | VstSample::kFilterEnvelopeBypass |
                  VstSample::kAmpEnvelopeBypass | VstSample::kFilterBypass | VstSample::kAmpBypass;
        // Most fields are assigned directly, past the setters. Derived values of this zone may
        // therefore be out of date, which does not matter here because the tests look at derived
        // state in the zone that reads the record.
        z.filterEnvelope->points[1].set(0.3, 0.7, 0.25);
        z.filterEnvelope->setFlags(MultiPointEnvelope::kFlagLoop);
        z.ampEnvelope->insertPoint(1);
        z.ampEnvelope->setSustainIndex(3);
        z.dcfAmount = 0.75f;
        z.dcfVelocity = 0.375f;
        z.dcaAmount = 0.875f;
        z.velocityAmount = 0.3125f;
        z.stepEnvelope->setStepCount(5);
        // Index 4 is the last of the five steps set just before. A reader that stops one step
        // short would lose this value.
        z.stepEnvelope->steps[4] = 0.9;
        z.stepEnvelope->setDenominator(8);
        // Sources run down from 34, amounts up from 22 and targets down from 21, so swapped rows
        // or swapped columns would show. None of them is 0, which makes the twelve rows active
        // after reading.
        for (int32_t row = 0; row < 12; ++row) {
            z.routeSource[row] = uint8_t(34 - row);
            z.routeAmount[row] = uint8_t(22 + row);
            z.routeTarget[row] = uint8_t(21 - row);
            z.modValue[row] = 0.01f * float(row + 1);
            z.modValueLow[row] = 0.125f;
            z.modValueHigh[row] = 0.875f;
        }
        for (int32_t i = 0; i < 4; ++i) {
            z.controllerNumber[i] = uint8_t(20 + i);
            z.controllerModOffset[i] = 0.25f;
            z.controllerModRange[i] = 0.5f;
            z.controllerModShape[i] = uint8_t(i + 3);
        }
        for (int32_t i = 0; i < 9; ++i) {
            z.directMod[i].offset = 0.1f * float(i);
            z.directMod[i].range = 0.9f - 0.05f * float(i);
            z.directModShape[i] = uint8_t(9 - i);
        }
        z.cutoff = 0.4f;
        z.resonance = 0.6f;
        z.filterSlope = 0.7f;
        z.filterType = 2;
        z.filterVendor = 1;
        z.fatness = 0.5f;
        for (int32_t i = 0; i < 4; ++i) {
            z.loops[i].start = 100.0 * (i + 1);
            z.loops[i].end = 100.0 * (i + 1) + 50;
            z.loops[i].tune = 0.01 * i;
            z.loops[i].spare = 1.0;
            z.loops[i].spareA = 7;
            z.loops[i].spareB = 8;
            z.loops[i].fade = 10 + i;
            // Gives modes 1 to 4, so no loop keeps the value 0 that the reader also uses for an
            // invalid mode.
            z.loops[i].mode = 1 + i % 4;
        }
        z.loopSet = 1;
        z.sampleStart = 50.0;
        z.sampleEnd = 900.0;
        z.startRange = 300;
        z.voiceGroup = 7;
        z.glide = 0.25f;
        z.voicePriority = 0.75f;
        z.output = 5;
        z.keyLow = 40;
        z.keyHigh = 72;
        z.velocityLow = 10;
        z.velocityHigh = 100;
        z.lfo1Frequency = 0.1f;
        z.lfo1Waveform = 3;
        z.lfo1Delay = 0.2f;
        z.lfo1Sync = 1.0f;
        z.lfo2Frequency = 0.3f;
        z.lfo2Waveform = 9;
        z.lfo2Delay = 0.4f;
        z.lfo2Sync = 0.5f;
        // The fade limits lie inside the key range 40 to 72 and the velocity range 10 to 100.
        // Limits outside would be open to correction on reading, and the comparison would then
        // fail for the wrong reason.
        z.keyFadeLow = 45;
        z.keyFadeHigh = 50;
        z.velocityFadeLow = 20;
        z.velocityFadeHigh = 30;
        for (int32_t i = 0; i < 3; ++i) {
            z.triggerLow[i] = 0.1f * float(i + 1);
            z.triggerHigh[i] = 0.5f + 0.1f * float(i);
            z.triggerController[i] = uint8_t(64 + i);
            z.triggerBoolean[i] = uint8_t(2 - i);
        }
        for (int32_t i = 0; i < 4; ++i)
            z.triggerCondition[i] = uint8_t(4 + i);
        z.releaseMode = 4;
        z.releaseAmount = 0.5f;
        z.keyOffDecay = 0.2f;
        // Slot 3 gets a curve with its table mark and slot 12 a curve without it, while slot 0
        // stays empty. The round trip has to keep these three cases apart.
        z.getModulationCurve(3, true)->curveIn = 0.25f;
        z.setModulationCurveTable(3, true);
        z.getModulationCurve(12, true)->x[1] = 90;
        z.state |= VstSample::kStateReverse | VstSample::kStateLfoBypass | VstSample::kStateReleased;
        z.legato = 2;
        z.keyVoiceLimit = 4;
        for (int32_t i = 0; i < 4; ++i)
            z.sendLevels[i] = 0.2f * float(i + 1);
        z.triggerLogic = 3;
    }

    TestNode root;
    TestNode program;
    SilentPool pool;
    VstSample* a = nullptr;
    VstSample* b = nullptr;
};

TEST_F(RecordFixture, GoldenBytesOfANewZone)
{
    const std::vector<uint8_t> bytes = bytesOf(*a);
    // The total is the 8 bytes of tag and length plus the 1412 the length field states; the length
    // does not count those first 8. Path and name are zero-terminated text of varying size, so
    // fixed offsets into the record hold for a zone with no file and no name, as here.
    ASSERT_EQ(bytes.size(), 1420u);
    const uint8_t head[] = {
        'T',  'e',  'S',  'm',                          // tag
        0x00, 0x00, 0x05, 0x84,                         // length 1412
        0x00, 0x00, 0x10, 0x20,                         // version 4128
        0x00, 0x00, 0x00, 0x00,                         // mute
        'C',  ':',  '/',  0x00,                         // a zone without a file
        0x00,                                           // empty name
        0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // volume 1.0
        0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // pan 0.5
        0x00, 0x00, 0x00, 0x00,                         // spread
        0x3F, 0x80, 0x00, 0x00,                         // 1.0f
        0x00, 0x00, 0x00, 0x00,                         // channels
        0x00, 0x00, 0x00, 0x00,                         // +36 dB
        0xFF, 0xFF, 0xFF, 0xFF,                         // -1
        0x00, 0x00, 0x00, 0x24,                         // root key 36
        0x00, 0x00, 0x00, 0x05,                         // octave
        0x00, 0x00, 0x00, 0x00,                         // coarse
        0x3F, 0x00, 0x00, 0x00,                         // fine 0.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // no transpose, raw play
        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x04, // envelope 1: version, 32, 4 points
    };
    ASSERT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    // The tail: released-by-request byte, trigger logic, then the loop set.
    const uint8_t tail[] = {0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - sizeof tail, tail, sizeof tail), 0);
    // The routing block of the new zone: rows 0 and 1 with their sources and amounts.
    const size_t rows = 8 + 509;
    // The row count takes two bytes, and each row then takes twelve: source, amount and target as
    // 4-byte numbers. The low byte of the first source is thus at +2+3, its amount at +2+7, and
    // row 1 starts twelve bytes later. The block ends at 517 + 2 + 12 * 12 = 663, where the next
    // count begins.
    EXPECT_EQ(bytes[rows], 0x00);
    EXPECT_EQ(bytes[rows + 1], 12);
    EXPECT_EQ(bytes[rows + 2 + 3], 4);
    EXPECT_EQ(bytes[rows + 2 + 7], 22);
    EXPECT_EQ(bytes[rows + 2 + 15], 5);
    EXPECT_EQ(bytes[rows + 2 + 19], 1);
}

TEST_F(RecordFixture, EveryFieldSurvivesTheRoundTrip)
{
    fillEverything(*a);
    std::vector<uint8_t> bytes = bytesOf(*a);
    int64_t end = 0;
    ASSERT_TRUE(readInto(*b, bytes, false, &end));
    // The reader must stop exactly at the end of the record; otherwise whatever follows it in a
    // larger stream would be read from the wrong place.
    EXPECT_EQ(end, int64_t(bytes.size()));

    ASSERT_NE(b->path, nullptr);
    EXPECT_EQ(b->path, a->path); // the pool shares one path
    EXPECT_STREQ(b->name, "Grand C3");
    EXPECT_EQ(b->mute, 1);
    EXPECT_DOUBLE_EQ(b->volume, 1.5);
    EXPECT_DOUBLE_EQ(b->pan, 0.25);
    EXPECT_FLOAT_EQ(b->spread, 0.125f);
    EXPECT_EQ(b->channelCount, 2);
    EXPECT_FLOAT_EQ(b->boost36, 0.0625f);
    EXPECT_EQ(b->rootKey, 60);
    EXPECT_EQ(b->octave, 6);
    EXPECT_EQ(b->tuneCoarse, -3);
    EXPECT_FLOAT_EQ(b->tuneFine, 0.625f);
    EXPECT_EQ(b->flags, a->flags);
    EXPECT_DOUBLE_EQ(b->filterEnvelope->pointAt(1).level, 0.7);
    EXPECT_DOUBLE_EQ(b->filterEnvelope->pointAt(1).bend, 0.25);
    EXPECT_EQ(b->filterEnvelope->getFlags(), MultiPointEnvelope::kFlagLoop);
    EXPECT_EQ(b->ampEnvelope->getCount(), 5);
    EXPECT_EQ(b->ampEnvelope->getSustainIndex(), 3);
    EXPECT_FLOAT_EQ(b->dcfAmount, 0.75f);
    EXPECT_FLOAT_EQ(b->dcfVelocity, 0.375f);
    EXPECT_FLOAT_EQ(b->dcaAmount, 0.875f);
    EXPECT_FLOAT_EQ(b->velocityAmount, 0.3125f);
    EXPECT_EQ(b->stepEnvelope->stepCount, 5);
    EXPECT_DOUBLE_EQ(b->stepEnvelope->steps[4], 0.9);
    EXPECT_EQ(b->stepEnvelope->denominator, 8);
    for (int32_t row = 0; row < 12; ++row) {
        EXPECT_EQ(b->routeSource[row], a->routeSource[row]) << row;
        EXPECT_EQ(b->routeAmount[row], a->routeAmount[row]) << row;
        EXPECT_EQ(b->routeTarget[row], a->routeTarget[row]) << row;
        EXPECT_FLOAT_EQ(b->modValue[row], a->modValue[row]) << row;
        EXPECT_FLOAT_EQ(b->modValueLow[row], 0.125f) << row;
        EXPECT_FLOAT_EQ(b->modValueHigh[row], 0.875f) << row;
    }
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b->controllerNumber[i], 20 + i);
        EXPECT_FLOAT_EQ(b->controllerModOffset[i], 0.25f);
        EXPECT_FLOAT_EQ(b->controllerModRange[i], 0.5f);
        EXPECT_EQ(b->controllerModShape[i], i + 3);
    }
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(b->directMod[i].offset, a->directMod[i].offset) << i;
        EXPECT_FLOAT_EQ(b->directMod[i].range, a->directMod[i].range) << i;
        EXPECT_EQ(b->directModShape[i], a->directModShape[i]) << i;
    }
    EXPECT_FLOAT_EQ(b->cutoff, 0.4f);
    EXPECT_FLOAT_EQ(b->resonance, 0.6f);
    EXPECT_FLOAT_EQ(b->filterSlope, 0.7f);
    EXPECT_EQ(b->filterType, 2);
    EXPECT_EQ(b->filterVendor, 1);
    EXPECT_FLOAT_EQ(b->fatness, 0.5f);
    EXPECT_NE(b->shaperTable, nullptr);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(b->loops[i].start, a->loops[i].start) << i;
        EXPECT_DOUBLE_EQ(b->loops[i].end, a->loops[i].end) << i;
        EXPECT_DOUBLE_EQ(b->loops[i].tune, a->loops[i].tune) << i;
        EXPECT_DOUBLE_EQ(b->loops[i].spare, 1.0) << i;
        EXPECT_EQ(b->loops[i].spareA, 7) << i;
        EXPECT_EQ(b->loops[i].spareB, 8) << i;
        EXPECT_EQ(b->loops[i].fade, 10 + i) << i;
        EXPECT_EQ(b->loops[i].mode, 1 + i % 4) << i;
    }
    EXPECT_EQ(b->loopSet, 1); // once lost on the way through a chunk
    EXPECT_DOUBLE_EQ(b->sampleStart, 50.0);
    EXPECT_DOUBLE_EQ(b->sampleEnd, 900.0);
    EXPECT_EQ(b->startRange, 300);
    EXPECT_EQ(b->voiceGroup, 7);
    EXPECT_FLOAT_EQ(b->glide, 0.25f);
    EXPECT_FLOAT_EQ(b->voicePriority, 0.75f);
    EXPECT_EQ(b->output, 5);
    EXPECT_EQ(b->keyLow, 40);
    EXPECT_EQ(b->keyHigh, 72);
    EXPECT_EQ(b->velocityLow, 10);
    EXPECT_EQ(b->velocityHigh, 100);
    EXPECT_FLOAT_EQ(b->lfo1Frequency, 0.1f);
    EXPECT_EQ(b->lfo1Waveform, 3);
    EXPECT_FLOAT_EQ(b->lfo1Delay, 0.2f);
    EXPECT_FLOAT_EQ(b->lfo1Sync, 1.0f);
    EXPECT_FLOAT_EQ(b->lfo2Frequency, 0.3f);
    EXPECT_EQ(b->lfo2Waveform, 9);
    EXPECT_FLOAT_EQ(b->lfo2Delay, 0.4f);
    EXPECT_FLOAT_EQ(b->lfo2Sync, 0.5f);
    EXPECT_EQ(b->keyFadeLow, 45);
    EXPECT_EQ(b->keyFadeHigh, 50);
    EXPECT_EQ(b->velocityFadeLow, 20);
    EXPECT_EQ(b->velocityFadeHigh, 30);
    // The source zone had its fade limits assigned directly, so this bit has to come from the
    // reader working it out from the limits.
    EXPECT_TRUE(b->state & VstSample::kStateCrossfade);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(b->triggerLow[i], a->triggerLow[i]);
        EXPECT_FLOAT_EQ(b->triggerHigh[i], a->triggerHigh[i]);
        EXPECT_EQ(b->triggerController[i], 64 + i);
        EXPECT_EQ(b->triggerBoolean[i], 2 - i);
    }
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(b->triggerCondition[i], 4 + i);
    EXPECT_EQ(b->releaseMode, 4);
    EXPECT_FLOAT_EQ(b->releaseAmount, 0.5f);
    EXPECT_FLOAT_EQ(b->keyOffDecay, 0.2f);
    ASSERT_NE(b->modCurve[3], nullptr);
    EXPECT_FLOAT_EQ(b->modCurve[3]->curveIn, 0.25f);
    EXPECT_TRUE(b->isModulationTableSet(3));
    ASSERT_NE(b->modCurve[12], nullptr);
    EXPECT_EQ(b->modCurve[12]->x[1], 90);
    EXPECT_FALSE(b->isModulationTableSet(12));
    EXPECT_EQ(b->modCurve[0], nullptr);
    // Compares just the bits set by hand. The state word also holds derived bits such as the
    // crossfade one, which may differ between the two zones.
    const uint32_t kept = VstSample::kStateReverse | VstSample::kStateLfoBypass | VstSample::kStateReleased;
    EXPECT_EQ(b->state & kept, kept);
    EXPECT_EQ(b->legato, 2);
    EXPECT_EQ(b->keyVoiceLimit, 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(b->sendLevels[i], 0.2f * float(i + 1));
    EXPECT_EQ(b->triggerLogic, 3);
    // Derived state is computed, not read.
    EXPECT_FLOAT_EQ(b->outputGain, float(0.875 * 1.5) * (64.0f * 0.0625f + 1.0f));
    EXPECT_EQ(b->activeRouteCount, 12);

    // And the copy writes the same bytes.
    EXPECT_EQ(bytesOf(*b), bytes);
}

TEST_F(RecordFixture, SettingsOnlyKeepsTheSampleMappingAndLoops)
{
    fillEverything(*a);
    VstPath own("/samples/own.wav");
    b->setPath(&own);
    b->setName("own");
    b->keyLow = 3;
    b->loops[0].start = 7.0;
    std::vector<uint8_t> bytes = bytesOf(*a);
    // Settings-only reading takes sound settings such as cutoff and voice group from the record.
    // What ties the zone to its sample stays: path, name, key range, root key, loops and loop set.
    // The root key is still the default 36 although the record holds 60.
    ASSERT_TRUE(readInto(*b, bytes, true));
    EXPECT_STREQ(b->path->getTextPointer(), "/samples/own.wav");
    EXPECT_STREQ(b->name, "own");
    EXPECT_EQ(b->keyLow, 3);
    EXPECT_EQ(b->rootKey, 36);
    EXPECT_DOUBLE_EQ(b->loops[0].start, 7.0);
    EXPECT_EQ(b->loopSet, 0);
    EXPECT_FLOAT_EQ(b->cutoff, 0.4f);
    EXPECT_EQ(b->voiceGroup, 7);

    // Duplicates take everything.
    VstSample* copy = a->duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->path, a->path);
    EXPECT_EQ(copy->keyHigh, 72);
    EXPECT_EQ(copy->loopSet, 1);
    // The copy comes back without an owner, and the fixture's destructor knows only a and b, so
    // the test has to delete it itself.
    EXPECT_EQ(copy->owner, nullptr);
    pool.deleteSample(copy);
}

TEST_F(RecordFixture, OlderCurrentFormsConvertTheStartRange)
{
    a->startRange = -100;
    a->mute = 1;
    std::vector<uint8_t> bytes = bytesOf(*a);
    // Offset 8 is the version, right after tag and length. Only that number changes; the remaining
    // bytes keep the layout that was just written. The reader then ignores the stored mute and
    // turns the negative start range into 100 plus a routing row.
    putInt32(bytes, 8, 4112);
    ASSERT_TRUE(readInto(*b, bytes));
    EXPECT_EQ(b->mute, 0);
    EXPECT_EQ(b->startRange, 100);
    // Rows 0 and 1 have amounts; the first free row takes velocity to sample start.
    EXPECT_EQ(b->routeSource[2], 3);
    EXPECT_EQ(b->routeTarget[2], 21);
    EXPECT_EQ(b->routeAmount[2], 24);
    EXPECT_FLOAT_EQ(b->modValue[2], 0.0f);
}

TEST_F(RecordFixture, DamagedRecordsAreRefusedOrBroughtIntoRange)
{
    const std::vector<uint8_t> good = bytesOf(*a);
    {
        std::vector<uint8_t> bytes = good;
        bytes[0] = 'X';
        int64_t end = 0;
        EXPECT_FALSE(readInto(*b, bytes, false, &end));
        // A wrong tag stops the reader right after the four tag bytes.
        EXPECT_EQ(end, 4);
    }
    {
        // A length beyond the bytes there: nothing is taken.
        std::vector<uint8_t> bytes = good;
        putInt32(bytes, 4, 5000);
        b->cutoff = 0.25f;
        int64_t end = 0;
        EXPECT_FALSE(readInto(*b, bytes, false, &end));
        EXPECT_FLOAT_EQ(b->cutoff, 0.25f);
        // Although nothing is taken from the record, the stream is left at its end and not behind
        // the header.
        EXPECT_EQ(end, int64_t(bytes.size()));
    }
    // Cut anywhere: the reader never reads past what is there.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + ptrdiff_t(cut));
        VstSample* z = pool.newSample(nullptr);
        int64_t end = 0;
        // The result is ignored on purpose: whether a cut record is accepted is not the point
        // here, only that the position stays within the bytes. Each cut gets a fresh zone, so no
        // earlier partial read has an influence.
        readInto(*z, bytes, false, &end);
        EXPECT_LE(end, int64_t(cut)) << cut;
        pool.deleteSample(z);
    }

    // Indexes outside their tables, as a damaged or foreign writer leaves them.
    a->routeSource[0] = 200;
    a->routeAmount[0] = 35;
    a->routeTarget[1] = 99;
    a->filterType = 9;
    a->filterVendor = -3;
    a->lfo1Waveform = 77;
    a->lfo2Waveform = -1;
    a->releaseMode = 42;
    a->triggerCondition[0] = 200;
    a->triggerBoolean[0] = 9;
    a->triggerController[0] = 200;
    a->triggerLogic = 77;
    a->voiceGroup = 99;
    a->keyVoiceLimit = 50;
    a->legato = 9;
    a->octave = 99;
    a->tuneCoarse = -40;
    a->rootKey = 300;
    a->keyLow = -5;
    a->keyHigh = 500;
    a->velocityHigh = -9;
    a->controllerModShape[0] = 55;
    a->directModShape[0] = 99;
    a->loops[0].mode = 99;
    a->loops[1].fade = -5;
    a->loopSet = 7;
    a->output = 1000;
    std::vector<uint8_t> bytes = bytesOf(*a);
    // The record is structurally sound, so reading succeeds and the values are repaired one by
    // one. Choices from a table fall back to entry 0, such as filter type 9 or voice group 99.
    // Quantities on a scale go to the nearest limit: octave 99 becomes 10, coarse tune -40 becomes
    // -11 and root key 300 becomes 127.
    ASSERT_TRUE(readInto(*b, bytes));
    EXPECT_EQ(b->routeSource[0], 0);
    EXPECT_EQ(b->routeAmount[0], 0);
    EXPECT_EQ(b->routeTarget[1], 0);
    EXPECT_EQ(b->filterType, 0);
    EXPECT_EQ(b->filterVendor, 0);
    EXPECT_EQ(b->lfo1Waveform, 0);
    EXPECT_EQ(b->lfo2Waveform, 0);
    EXPECT_EQ(b->releaseMode, 0);
    EXPECT_EQ(b->triggerCondition[0], 0);
    EXPECT_EQ(b->triggerBoolean[0], 0);
    EXPECT_EQ(b->triggerController[0], 0);
    EXPECT_EQ(b->triggerLogic, 0);
    EXPECT_EQ(b->voiceGroup, 0);
    EXPECT_EQ(b->keyVoiceLimit, 0);
    EXPECT_EQ(b->legato, 0);
    EXPECT_EQ(b->octave, 10);
    EXPECT_EQ(b->tuneCoarse, -11);
    EXPECT_EQ(b->rootKey, 127);
    EXPECT_EQ(b->keyLow, 0);
    EXPECT_EQ(b->keyHigh, 127);
    // The upper velocity was stored as -9. Fixing it by itself is not enough, as it must not end
    // up below the lower one either.
    EXPECT_GE(b->velocityHigh, b->velocityLow);
    EXPECT_EQ(b->controllerModShape[0], 0);
    EXPECT_EQ(b->directModShape[0], 0);
    EXPECT_EQ(b->loops[0].mode, 0);
    EXPECT_EQ(b->loops[1].fade, 0);
    EXPECT_EQ(b->loopSet, 0);
    // The output wraps around the 18 outputs of the root instead of falling to 0: 1000 = 55 * 18 +
    // 10, so it becomes 10.
    EXPECT_EQ(b->output, 1000 % 18);
}

namespace {

void putInt16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = uint8_t(value >> 8);
    bytes[at + 1] = uint8_t(value);
}

// A file that cannot be opened gives an empty vector and no error, so callers have to check the
// size before using the bytes.
std::vector<uint8_t> sourceFile(const char* relative)
{
    std::ifstream in(testsupport::sourcePath(relative), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Where the counts of a new zone's record lie (the layout the golden bytes pin).
constexpr size_t kFilterPointsAt = 89, kAmpPointsAt = 229, kStepsAt = 381, kRowsAt = 517, kAmountsAt = 663,
                 kLoopsAt = 993, kCurvesAt = 1363, kSendsAt = 1393;
// The filter envelope's point count in the old-form seed (after path, name and loops).
constexpr size_t kOldFilterPointsAt = 241;

} // namespace

TEST_F(RecordFixture, DamagedCountsAndSizesRefuseTheRecordAndLeaveTheZoneAsItWas)
{
    const std::vector<uint8_t> good = bytesOf(*a);
    // The patch offsets fit this one layout. If the record of a new zone changes in size, the test
    // stops here instead of damaging unrelated bytes.
    ASSERT_EQ(good.size(), 1420u);
    std::vector<uint8_t> old = sourceFile("fuzz/corpus/Zone/old-form-4109");
    ASSERT_EQ(old.size(), 1353u);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Takes the bytes by value, so each case damages its own copy and good and old stay intact for
    // the reads at the end.
    auto with = [](std::vector<uint8_t> bytes, auto change) {
        change(bytes);
        return bytes;
    };
    // Counts are signed, so 0xFFFF means -1 and 0x8000 means -32768; a check against an upper
    // limit alone would let them through. Too large can also be a near miss: 9 sends need 36
    // bytes, but just 25 follow their count in the record.
    const Case cases[] = {
        {"routing rows beyond the record", with(good, [](auto& b) { putInt16(b, kRowsAt, 0x7FFF); })},
        {"negative routing rows", with(good, [](auto& b) { putInt16(b, kRowsAt, 0xFFFF); })},
        {"amounts beyond the record", with(good, [](auto& b) { putInt16(b, kAmountsAt, 200); })},
        {"loops beyond the record", with(good, [](auto& b) { putInt16(b, kLoopsAt, 40); })},
        {"filter envelope points beyond the record", with(good, [](auto& b) { putInt32(b, kFilterPointsAt, 100); })},
        {"negative amp envelope points", with(good, [](auto& b) { putInt32(b, kAmpPointsAt, 0xFFFFFFFFu); })},
        {"steps beyond the record", with(good, [](auto& b) { putInt32(b, kStepsAt, 0x01000000); })},
        {"curves without their data", with(good, [](auto& b) { putInt16(b, kCurvesAt, 1); })},
        {"negative curve count", with(good, [](auto& b) { putInt16(b, kCurvesAt, 0x8000); })},
        {"sends beyond the record", with(good, [](auto& b) { putInt16(b, kSendsAt, 9); })},
        {"record size 0", with(good, [](auto& b) { putInt32(b, 4, 0); })},
        {"record ending inside its last fields", with(good, [](auto& b) {
             // Drops the trigger logic and the loop set, then sets the length to 1412 - 8 = 1404
             // to agree with the shorter data. The record thus has to be refused for its missing
             // fields and not for a length that reaches too far.
             b.resize(b.size() - 8);
             putInt32(b, 4, uint32_t(b.size() - 8));
         })},
        {"old form of size 0", with(old, [](auto& b) { putInt32(b, 4, 0); })},
        {"old form cut short", with(old, [](auto& b) { b.resize(700); })},
        {"oldest form shorter than its 4096 bytes", with(old, [](auto& b) { putInt32(b, 8, 4105); })},
        {"old form envelope points beyond the data", with(old, [](auto& b) { putInt32(b, kOldFilterPointsAt, 5000); })},
    };
    for (const Case& c : cases) {
        // The zone is filled with values away from the defaults, so that a partly applied record
        // or a reset to defaults would show. The reference bytes are taken after the fill because
        // filling again can change the zone: insertPoint is called on the amp envelope on each
        // pass.
        fillEverything(*b);
        const std::vector<uint8_t> before = bytesOf(*b);
        // The stream needs bytes it may modify, and the case is const, hence the copy.
        std::vector<uint8_t> bytes = c.bytes;
        VstMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        stream.setByteSwapped(true);
        EXPECT_FALSE(b->readWhole(stream, false)) << c.name;
        EXPECT_LE(stream.tell(), int64_t(bytes.size())) << c.name;
        // Comparing the written records checks the stored fields in one go, including those that
        // lie before the damaged spot and could have been applied already.
        EXPECT_EQ(bytesOf(*b), before) << c.name << ": the zone changed";
    }

    // The undamaged records read whole, the old form to its last field.
    std::vector<uint8_t> bytes = good;
    VstMemoryStream current(bytes.data(), int64_t(bytes.size()));
    current.setByteSwapped(true);
    // Zone b still holds the filled values from the last case, so equality with the untouched zone
    // a shows that the good record really was taken over.
    EXPECT_TRUE(b->readWhole(current, false));
    EXPECT_EQ(b->flags, a->flags);
    EXPECT_EQ(b->keyLow, a->keyLow);
    EXPECT_EQ(b->stepEnvelope->stepCount, a->stepEnvelope->stepCount);
    VstMemoryStream oldStream(old.data(), int64_t(old.size()));
    oldStream.setByteSwapped(true);
    EXPECT_TRUE(b->readWhole(oldStream, false));
    EXPECT_EQ(oldStream.tell(), int64_t(old.size()));
    char name[64] = {};
    b->getName(name);
    EXPECT_STREQ(name, "old");
}

TEST(VstSampleIterator, ChildrenBeforeOwnZonesRootLast)
{
    TestNode root;
    TestNode childA(&root);
    TestNode childB(&root);
    TestNode grandchild(&childA);
    SilentPool pool(&root);
    VstSample* r1 = pool.newSample(&root);
    VstSample* r2 = pool.newSample(&root);
    VstSample* a1 = pool.newSample(&childA);
    VstSample* g1 = pool.newSample(&grandchild);
    VstSample* b1 = pool.newSample(&childB);
    // The walk is expected to follow these lists. They are set by hand, with r1 before r2, and
    // that order has to reappear in the result.
    root.zones = {r1, r2};
    childA.zones = {a1};
    grandchild.zones = {g1};
    childB.zones = {b1};

    std::vector<VstSample*> seen;
    VstSampleIterator walk(&root);
    while (VstSample* zone = walk.next())
        seen.push_back(zone);
    // The walk goes down to the deepest node first: the grandchild, then its parent childA, then
    // childB, and the root's own zones at the end. Siblings come in the order in which they were
    // created.
    EXPECT_EQ(seen, (std::vector<VstSample*>{g1, a1, b1, r1, r2}));

    // A walk of one program stays inside it.
    seen.clear();
    // Starting at childA, the walk must end after that node's own zones and not climb to the root
    // or go on to childB.
    VstSampleIterator inner(&childA);
    while (VstSample* zone = inner.next())
        seen.push_back(zone);
    EXPECT_EQ(seen, (std::vector<VstSample*>{g1, a1}));

    for (VstSample* zone : {r1, r2, a1, g1, b1})
        pool.deleteSample(zone);
}

} // namespace
