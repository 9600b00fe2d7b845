/*
 * Checks the kernels that convert between integer or float samples and floats, then the way the
 * program obtains its shared converter. The first tests call a generic converter directly and
 * compare exact values, which works because the scale factors are powers of two. The later ones go
 * through the acquire and release functions, with a folder setting that decides whether a module
 * is loaded. That folder, the alert function and the shared converter are state outside the tests,
 * so tests stop the streaming manager first where needed and put the settings back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/persistence/FAlertHook.h"
#include "sampler/files/IntFloatConverterGeneric.h"
#include "sampler/files/OptFactory.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "tests/support/TempHome.h"

namespace {

// Owns one generic converter for the length of a test and gives it up through release() instead of
// delete. It must not be copied, as both copies would release the same object.
struct Converter
{
    Converter() : kernels(new IntFloatConverterGeneric()) {}
    ~Converter() { kernels->release(); }
    IntFloatConverter* operator->() const { return kernels; }
    IntFloatConverter* kernels;
};

} // namespace

TEST(IntFloatConverterTest, ToFloatAtTheRangeEnds)
{
    Converter c;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // The lambdas capture nothing and so convert to this plain function pointer. They give
        // kernels with different parameters, such as the extra shift of the 32-bit ones, a common
        // signature.
        void (*run)(IntFloatConverter*, const void*, float*);
        // Full scale is 2^(bits - 1), so the lowest value gives exactly -1 and the highest stays
        // just under 1. With shift 8 the sample is moved up first: 0x00400000 becomes 0x40000000,
        // and 2^30 / 2^31 is 0.5.
        float expected;
    } cases[] = {
        {"u8 0x80", {0x80}, [](IntFloatConverter* k, const void* s, float* d) { k->u8ToFloat(s, d, 1, 1.0f); }, 0.0f},
        {"u8 0x00", {0x00}, [](IntFloatConverter* k, const void* s, float* d) { k->u8ToFloat(s, d, 1, 1.0f); }, -1.0f},
        {"s8 0x80", {0x80}, [](IntFloatConverter* k, const void* s, float* d) { k->s8ToFloat(s, d, 1, 1.0f); }, -1.0f},
        {"s16le -32768", {0x00, 0x80}, [](IntFloatConverter* k, const void* s, float* d) { k->s16leToFloat(s, d, 1, 1.0f); }, -1.0f},
        {"s16le 32767", {0xFF, 0x7F}, [](IntFloatConverter* k, const void* s, float* d) { k->s16leToFloat(s, d, 1, 1.0f); },
         32767.0f / 32768.0f},
        {"s16be -32768", {0x80, 0x00}, [](IntFloatConverter* k, const void* s, float* d) { k->s16beToFloat(s, d, 1, 1.0f); }, -1.0f},
        {"s24be 80 00 00", {0x80, 0x00, 0x00},
         [](IntFloatConverter* k, const void* s, float* d) { k->s24beToFloat(s, d, 1, 1.0f); }, -1.0f},
        {"s24le 7FFFFF", {0xFF, 0xFF, 0x7F},
         [](IntFloatConverter* k, const void* s, float* d) { k->s24leToFloat(s, d, 1, 1.0f); }, 8388607.0f / 8388608.0f},
        {"s24le -1", {0xFF, 0xFF, 0xFF},
         [](IntFloatConverter* k, const void* s, float* d) { k->s24leToFloat(s, d, 1, 1.0f); }, -1.0f / 8388608.0f},
        {"s32le 0x00400000 shift 8", {0x00, 0x00, 0x40, 0x00},
         [](IntFloatConverter* k, const void* s, float* d) { k->s32leToFloat(s, d, 1, 1.0f, 8); }, 0.5f},
        {"s32be 0x80000000", {0x80, 0x00, 0x00, 0x00},
         [](IntFloatConverter* k, const void* s, float* d) { k->s32beToFloat(s, d, 1, 1.0f, 0); }, -1.0f},
        {"f32be 1.5", {0x3F, 0xC0, 0x00, 0x00},
         [](IntFloatConverter* k, const void* s, float* d) { k->f32beToFloat(s, d, 1, 1.0f); }, 1.5f},
        {"s16le gain 0.5", {0x00, 0x40},
         [](IntFloatConverter* k, const void* s, float* d) { k->s16leToFloat(s, d, 1, 0.5f); }, 0.25f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Starts at a value that no case expects, so a kernel that writes nothing fails.
        float out = 99.0f;
        t.run(c.kernels, t.bytes.data(), &out);
        EXPECT_EQ(out, t.expected);
    }
}

TEST(IntFloatConverterTest, PairKernelsDeinterleave)
{
    Converter c;
    const uint8_t frames[] = {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x00, 0x80}; // 0.5 -0.5 | max -1
    float left[2], right[2];
    // The two gains apply to one channel each: right holds -0.5 and -1, which gain 2 turns into -1
    // and -2. The result is not clamped in this direction.
    c->s16lePairToFloat(frames, left, right, 2, 1.0f, 2.0f);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[0], -1.0f);
    EXPECT_EQ(left[1], 32767.0f / 32768.0f);
    EXPECT_EQ(right[1], -2.0f);
}

TEST(IntFloatConverterTest, SixteenBitFromFloatSaturatesRoundsAndReportsThePeak)
{
    Converter c;
    // 2 and -2 test saturation; the last three are fractions of one step, where 1.5 must round to
    // 2, -1.5 to -2 and 0.49 to 0. Truncation would give 1 and -1 instead.
    float src[] = {1.0f, -1.0f, 0.5f, 2.0f, -2.0f, 1.5f / 32768.0f, -1.5f / 32768.0f, 0.49f / 32768.0f};
    int16_t out[8];
    const float peak = c->floatToS16le(src, out, 8, 1.0f, 0.0f, 0.0f, 0);
    const int16_t expected[] = {32767, -32768, 16384, 32767, -32768, 2, -2, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    // The peak is taken before saturation, so a caller can see by how much the signal went over.
    EXPECT_EQ(peak, 2.0f);

    float unit[] = {1.0f, -1.0f, 0.5f};
    EXPECT_EQ(c->floatToS16le(unit, out, 3, 1.0f, 0.0f, 0.0f, 0), 1.0f);
    uint8_t be[2];
    float one[] = {-1.0f};
    c->floatToS16be(one, be, 1, 1.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(be[0], 0x80);
    EXPECT_EQ(be[1], 0x00);
}

TEST(IntFloatConverterTest, GainRampEndsAtTheEndGain)
{
    Converter c;
    float src[] = {1.0f, 1.0f, 1.0f, 1.0f};
    float out[4];
    // The fourth argument is the gain of the last sample and the fifth the step per sample, so the
    // first of four gets 1 - 3 * 0.25 = 0.25. The other tests pass a step of 0 and keep the gain
    // constant.
    c->floatToF32le(src, out, 4, 1.0f, 0.25f, 0.0f, 1);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 0.75f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(src[0], 0.0f) << "the clear flag empties the source";
    EXPECT_EQ(src[3], 0.0f);
}

TEST(IntFloatConverterTest, OtherWidthsFromFloatAtTheirExtremes)
{
    Converter c;
    {
        float src[] = {1.0f, -1.0f, 0.5f, 2.0f};
        uint8_t out[12];
        c->floatToS24le(src, out, 4, 1.0f, 0.0f, 0.0f, 0);
        // Samples are packed in three bytes without sign extension, so -1 shows as 0x800000 in
        // this unsigned comparison.
        const uint32_t expected[] = {0x7FFFFF, 0x800000, 0x400000, 0x7FFFFF};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(uint32_t(out[3 * i] | out[3 * i + 1] << 8 | out[3 * i + 2] << 16), expected[i]) << i;
    }
    {
        // -0.999 * 128 is -127.87. This kernel cuts it to -127, where rounding as in the 16-bit
        // one would give -128.
        float src[] = {1.0f, -1.0f, 0.5f, -0.999f};
        int8_t out[4];
        c->floatToS8(src, out, 4, 1.0f, 0.0f, 0.0f, 0);
        EXPECT_EQ(out[0], 127);
        EXPECT_EQ(out[1], -128);
        EXPECT_EQ(out[2], 64);
        EXPECT_EQ(out[3], -127) << "truncated toward zero";
    }
    {
        // Unsigned samples are shifted up before scaling: 0 gives 128, and 1 gives 256, which is
        // limited to 255. The peak follows the shifted value, so -3 does not raise it although its
        // magnitude is the largest.
        float src[] = {1.0f, -1.0f, 0.0f, -3.0f};
        uint8_t out[4];
        const float peak = c->floatToU8(src, out, 4, 1.0f, 0.0f, 0.0f, 0);
        EXPECT_EQ(out[0], 255);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 128);
        EXPECT_EQ(out[3], 0);
        EXPECT_EQ(peak, 1.0f) << "(1 + 1) x 128 tracked, divided by 128, less 1";
    }
    {
        float src[] = {1.0f, -1.0f, 0.5f};
        int32_t out[3];
        // The last argument shifts the full 32-bit result down, here to a 24-bit range: 0.5 is
        // 0x40000000 and becomes 0x400000.
        c->floatToS32le(src, out, 3, 1.0f, 0.0f, 0.0f, 0, 8);
        EXPECT_EQ(out[0], 0x7FFFFFFF >> 8);
        EXPECT_EQ(out[1], INT32_MIN >> 8);
        EXPECT_EQ(out[2], 0x400000);
        c->floatToS32le(src, out, 3, 1.0f, 0.0f, 0.0f, 0, 0);
        EXPECT_EQ(out[0], 0x7FFFFFFF);
        EXPECT_EQ(out[1], INT32_MIN);
    }
    {
        float src[] = {1.5f, -1.5f, 0.25f};
        float clamped[3], free[3];
        // The clamped kernel limits what it writes but still reports 1.5. The clear flag is 0, so
        // the source is intact for the unclamped call that follows.
        EXPECT_EQ(c->floatToF32leClamped(src, clamped, 3, 1.0f, 0.0f, 0.0f, 0), 1.5f);
        c->floatToF32le(src, free, 3, 1.0f, 0.0f, 0.0f, 0);
        EXPECT_EQ(clamped[0], 1.0f);
        EXPECT_EQ(clamped[1], -1.0f);
        EXPECT_EQ(clamped[2], 0.25f);
        EXPECT_EQ(free[0], 1.5f);
    }
}

TEST(IntFloatConverterTest, MixAndInterleavedKernels)
{
    Converter c;
    float a[] = {0.25f, 0.5f};
    float b[] = {0.25f, -1.0f};
    int16_t d1[2], d2[2];
    // Both destinations receive the same mix of a at gain 1 and b at gain 0.5. The second sample
    // is 0.5 - 0.5 = 0, so the peak comes from the first, 0.25 + 0.125 = 0.375.
    const float peak = c->mixToS16le(a, b, d1, d2, 2, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0);
    EXPECT_EQ(d1[0], 12288); // 0.25 + 0.125
    EXPECT_EQ(d2[0], 12288);
    EXPECT_EQ(d1[1], 0);
    EXPECT_EQ(peak, 0.375f);

    int16_t frames[4];
    float peak1 = 0.0f;
    // Samples of a go to the even slots and those of b to the odd ones. Each source has its own
    // peak, and a null pointer is accepted where none is wanted: peak1 is 0.5 although b reaches
    // 1.
    c->interleaveToS16le(a, b, frames, 2, 1.0f, 1.0f, 0.0f, 0.0f, &peak1, nullptr, 0);
    EXPECT_EQ(frames[0], 8192);
    EXPECT_EQ(frames[1], 8192);
    EXPECT_EQ(frames[2], 16384);
    EXPECT_EQ(frames[3], -32768);
    EXPECT_EQ(peak1, 0.5f);
}

// The audio file's float readers use the same kernels; the source lies in the
// tail of the destination, so converting forward must not overwrite unread samples.
TEST(IntFloatConverterTest, InPlaceConversionFromTheTail)
{
    for (int bytes : {1, 2, 3, 4}) {
        SCOPED_TRACE(bytes);
        const int count = 37;
        std::vector<float> area(count);
        // Puts the packed samples at the very end of the float area. With 3 bytes and 37 samples
        // they start at byte 37 and end at 148, the end of the area. Writing float i ends at 4 *
        // (i + 1), which never passes the start of sample i + 1. With 4 bytes both ranges
        // coincide, and each sample is read before its own place is written.
        auto* raw = reinterpret_cast<uint8_t*>(area.data()) + (4 - bytes) * count;
        std::vector<uint8_t> source(size_t(bytes) * count);
        // The product wraps at 256, which spreads the values and gives both positive and negative
        // samples.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 37 + 11);
        std::memcpy(raw, source.data(), source.size());
        IntFloatConverterGeneric::convertToFloat(raw, area.data(), count, bytes, false, 1);
        // The expected value is computed from the separate copy, as the bytes in the area have
        // been overwritten by now.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(area[i], sampleToFloat(source.data() + i * bytes, bytes, false, 1)) << i;
    }
}

namespace {

int alerts = 0;
int32_t countAlert(const char*, const char*, const char*, const char*, bool*)
{
    // Counts instead of asking, and answers with the first button, so a test can demand that no
    // question was put.
    ++alerts;
    return 1;
}

// The streaming manager holds the converter while it runs, and streaming tests
// of this program may have started it before these.
void stopStreaming()
{
    // Without this, a converter still held by the manager would already be ready when a test
    // expects none, and the folder set by the test would not be consulted.
    SampleAudioFileNewDs::Manager::instance().shutdown();
}

} // namespace

TEST(IntFloatConverterTest, WithoutTheModuleTheBuiltInKernelsServeSilently)
{
    stopStreaming();
    // A folder with no module in it, so that loading fails and the built-in kernels take over.
    testsupport::TempDir empty;
    setIntFloatConverterFolder(empty.path().c_str());
    setQuestionAlertFunction(&countAlert);
    alerts = 0;
    EXPECT_FALSE(isIntFloatConverterReady());
    IntFloatConverter* first = acquireIntFloatConverter();
    ASSERT_NE(first, nullptr);
    // A second acquire returns the same object and adds a holder.
    EXPECT_EQ(acquireIntFloatConverter(), first);
    EXPECT_TRUE(isIntFloatConverterReady());
    const uint8_t sample[] = {0x00, 0x40};
    float out = 0;
    first->s16leToFloat(sample, &out, 1, 1.0f);
    EXPECT_EQ(out, 0.5f);
    releaseIntFloatConverter();
    // The first release leaves one holder, so the converter stays; the second one ends it. Each
    // acquire needs its own release.
    EXPECT_TRUE(isIntFloatConverterReady());
    releaseIntFloatConverter();
    EXPECT_FALSE(isIntFloatConverterReady());
    EXPECT_EQ(alerts, 0);
    setQuestionAlertFunction(nullptr);
    setIntFloatConverterFolder(nullptr);
}

TEST(IntFloatConverterTest, ModuleIsLoadedByFullPathAndItsVersionChecked)
{
    OptIntFloatConvFactory factory;
    EXPECT_FALSE(factory.load(nullptr)) << "no folder: no search through the library path";
    EXPECT_FALSE(factory.load(""));
    testsupport::TempDir dir;
    EXPECT_FALSE(factory.load(dir.path().c_str()));
    // A file of that name that is no module.
    FILE* junk = std::fopen((dir.path() + "/convif.opt").c_str(), "wb");
    // The file must exist for the next load to prove anything: otherwise it would fail just as the
    // empty folder did.
    ASSERT_NE(junk, nullptr);
    std::fputs("not a module", junk);
    std::fclose(junk);
    EXPECT_FALSE(factory.load(dir.path().c_str()));
    EXPECT_FALSE(factory.isLoaded());
    auto* generic = new IntFloatConverterGeneric();
    // With no module loaded, create hands back the converter it was given, so there is one object
    // and one release.
    EXPECT_EQ(factory.create(generic, 0), generic);
    generic->release();
}

#ifdef TESSEL_TEST_CONVERTER_MODULES
// Test modules built beside this test: one answering version 3 with its own
// converter, one answering another version.
TEST(IntFloatConverterTest, ModuleOfTheRightVersionSuppliesTheConverter)
{
    const struct
    {
        const char* module;
        // False stands for a module that is found but turned down for its version; a converter
        // must be supplied all the same.
        bool used;
    } cases[] = {{TESSEL_TEST_CONVERTER_MODULES "/good/convif.opt", true},
                 {TESSEL_TEST_CONVERTER_MODULES "/old/convif.opt", false}};
    stopStreaming();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        std::string folder(c.module);
        // Cuts the path at its last slash, as the setting takes a folder: ".../good/convif.opt"
        // becomes ".../good".
        folder.resize(folder.rfind('/'));
        setIntFloatConverterFolder(folder.c_str());
        IntFloatConverter* converter = acquireIntFloatConverter();
        ASSERT_NE(converter, nullptr);
        // The test module's converter answers 7 to its first query.
        EXPECT_EQ(converter->query1() == 7, c.used);
        // Must come before the next round: while a holder remains, acquire would return the same
        // converter and the next folder would go untested.
        releaseIntFloatConverter();
        setIntFloatConverterFolder(nullptr);
    }
}
#endif
