// The effect base as a host meets it: what each wrapper asks the host, the
// dispatcher's answers, the number texts and the speaker arrangements.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sampler/plugin/AudioEffect.h"

namespace {

// One callback from the base to its host. The same struct holds the recorded call and the expected
// one, so the field order must match the brace lists in the case table: opcode, index, value, ptr,
// opt.
struct HostCall
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

// Global because the host callback is a plain function pointer and cannot capture a test's own
// list. What one test leaves here stays until the next clear.
std::vector<HostCall> gCalls;
intptr_t gAnswer = 0;

// Gives the same answer to every opcode, so a test must set gAnswer before the call it wants
// answered. The effect pointer is not recorded.
intptr_t recordingHost(vst::AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    gCalls.push_back({opcode, index, value, ptr, opt});
    return gAnswer;
}

// The smallest effect that can be instantiated. The 4 passed to the base is the number of
// programs, which the dispatcher test uses as its upper limit.
class Effect : public AudioEffectX
{
public:
    explicit Effect(vst::HostCallback host = recordingHost) : AudioEffectX(host, 4, 3) {}
    void processReplacing(float**, float**, int32_t) override {}
    // Notes the number before forwarding it, so a test can tell a program change the dispatcher
    // dropped from one it passed on.
    void setProgram(int32_t program) override
    {
        programsSet.push_back(program);
        AudioEffectX::setProgram(program);
    }
    std::vector<int32_t> programsSet;
};

// Empties the log and resets the answer, since both outlive a test. The plain TEST cases further
// down do without this fixture: the effects they build have no host and record nothing.
class AudioEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCalls.clear();
        gAnswer = 0;
    }
};

// Any address the base only passes through.
char gRecord[16];
void* const kRecord = gRecord;

// One row per wrapper: how to call it, the host call that must result, and the wrapper's own
// result for a host answer of 7 and of 0.
struct WrapperCase
{
    const char* name;
    // Takes the effect as an argument because a new one is built for each round.
    std::function<intptr_t(Effect&)> call;
    HostCall expected;
    // 7 separates wrappers that pass the number on (7) from those that reduce it to a bool (1).
    // The pin wrappers turn it into 0.
    intptr_t whenHostSays7;
    // Usually 0, but the pin wrappers answer 1, as does getMasterVersion, and updateSampleRate
    // keeps the rate it had.
    intptr_t whenHostSays0;
};

TEST_F(AudioEffectTest, EachWrapperAsksTheHostWithItsOpcodeAndAnswersWhatItMeans)
{
    // Turns a returned pointer into a number so that openWindow fits the same result columns. The
    // host's 7 comes back as an address that is compared and never followed.
    auto ptr = [](void* p) { return intptr_t(p); };
    auto offline = static_cast<vst::VstOfflineTask*>(kRecord);
    auto files = static_cast<vst::VstAudioFile*>(kRecord);
    auto window = static_cast<vst::VstWindow*>(kRecord);
    // The expected calls show where each argument travels. offlineRead(offline, 3, true) puts the
    // flag into index as 1 and the option into value as 3. isOutputConnected(2) sends pin 2 as
    // index and 1 as value, while an input pin sends 0 there, and a host answer of 0 means
    // connected.
    const std::vector<WrapperCase> cases = {
        {"offlineRead source", [&](Effect& e) { return intptr_t(e.offlineRead(offline, 3, true)); },
         {vst::audioMasterOfflineRead, 1, 3, kRecord, 0}, 1, 0},
        {"offlineRead destination", [&](Effect& e) { return intptr_t(e.offlineRead(offline, 2, false)); },
         {vst::audioMasterOfflineRead, 0, 2, kRecord, 0}, 1, 0},
        {"offlineWrite", [&](Effect& e) { return intptr_t(e.offlineWrite(offline, 5)); },
         {vst::audioMasterOfflineWrite, 0, 5, kRecord, 0}, 1, 0},
        {"offlineStart", [&](Effect& e) { return intptr_t(e.offlineStart(files, 4, 2)); },
         {vst::audioMasterOfflineStart, 2, 4, kRecord, 0}, 1, 0},
        {"offlineGetCurrentPass", [](Effect& e) { return intptr_t(e.offlineGetCurrentPass()); },
         {vst::audioMasterOfflineGetCurrentPass, 0, 0, nullptr, 0}, 1, 0},
        {"offlineGetCurrentMetaPass", [](Effect& e) { return intptr_t(e.offlineGetCurrentMetaPass()); },
         {vst::audioMasterOfflineGetCurrentMetaPass, 0, 0, nullptr, 0}, 1, 0},
        {"tempoAt", [](Effect& e) { return intptr_t(e.tempoAt(96000)); },
         {vst::audioMasterTempoAt, 0, 96000, nullptr, 0}, 7, 0},
        {"getNumAutomatableParameters", [](Effect& e) { return intptr_t(e.getNumAutomatableParameters()); },
         {vst::audioMasterGetNumAutomatableParameters, 0, 0, nullptr, 0}, 7, 0},
        {"getParameterQuantization", [](Effect& e) { return intptr_t(e.getParameterQuantization()); },
         {vst::audioMasterGetParameterQuantization, 0, 0, nullptr, 0}, 7, 0},
        {"getPreviousPlug", [](Effect& e) { return intptr_t(e.getPreviousPlug()); },
         {vst::audioMasterGetPreviousPlug, 0, 0, nullptr, 0}, 7, 0},
        {"getNextPlug", [](Effect& e) { return intptr_t(e.getNextPlug()); },
         {vst::audioMasterGetNextPlug, 0, 0, nullptr, 0}, 7, 0},
        {"willProcessReplacing", [](Effect& e) { return intptr_t(e.willProcessReplacing()); },
         {vst::audioMasterWillReplaceOrAccumulate, 0, 0, nullptr, 0}, 7, 0},
        {"setOutputSamplerate", [](Effect& e) { return intptr_t(e.setOutputSamplerate(48000.0f)); },
         {vst::audioMasterSetOutputSampleRate, 0, 0, nullptr, 48000.0f}, 1, 0},
        {"getInputSpeakerArrangement", [](Effect& e) { return intptr_t(e.getInputSpeakerArrangement()); },
         {vst::audioMasterGetInputSpeakerArrangement, 0, 0, nullptr, 0}, 7, 0},
        {"getOutputSpeakerArrangement", [](Effect& e) { return intptr_t(e.getOutputSpeakerArrangement()); },
         {vst::audioMasterGetOutputSpeakerArrangement, 0, 0, nullptr, 0}, 7, 0},
        {"openWindow", [&](Effect& e) { return ptr(e.openWindow(window)); },
         {vst::audioMasterOpenWindow, 0, 0, kRecord, 0}, 7, 0},
        {"closeWindow", [&](Effect& e) { return intptr_t(e.closeWindow(window)); },
         {vst::audioMasterCloseWindow, 0, 0, kRecord, 0}, 1, 0},
        {"getChunkFile", [&](Effect& e) { return intptr_t(e.getChunkFile(kRecord)); },
         {vst::audioMasterGetChunkFile, 0, 0, kRecord, 0}, 1, 0},
        {"isInputConnected", [](Effect& e) { return intptr_t(e.isInputConnected(3)); },
         {vst::audioMasterPinConnected, 3, 0, nullptr, 0}, 0, 1},
        {"isOutputConnected", [](Effect& e) { return intptr_t(e.isOutputConnected(2)); },
         {vst::audioMasterPinConnected, 2, 1, nullptr, 0}, 0, 1},
        {"getMasterVersion", [](Effect& e) { return intptr_t(e.getMasterVersion()); },
         {vst::audioMasterVersion, 0, 0, nullptr, 0}, 7, 1},
        {"updateSampleRate", [](Effect& e) { return intptr_t(e.updateSampleRate()); },
         {vst::audioMasterGetSampleRate, 0, 0, nullptr, 0}, 7, 7},
        {"sizeWindow", [](Effect& e) { return intptr_t(e.sizeWindow(800, 580)); },
         {vst::audioMasterSizeWindow, 800, 580, nullptr, 0}, 1, 0},
    };
    for (const WrapperCase& c : cases) {
        for (const intptr_t answer : {intptr_t(7), intptr_t(0)}) {
            SCOPED_TRACE(std::string(c.name) + " with the host answering " + std::to_string(answer));
            Effect effect;
            // updateSampleRate is expected to report 7 for both answers: a host answer of 7 is
            // taken over, and after a 0 the rate set here remains.
            effect.setSampleRate(7.0f);
            // Drops what earlier rounds recorded, so the count below belongs to this wrapper
            // alone. It has to come after setSampleRate and before the call.
            gCalls.clear();
            gAnswer = answer;
            const intptr_t result = c.call(effect);
            // Must be an ASSERT: the lines below read gCalls[0], which does not exist if nothing
            // was sent.
            ASSERT_EQ(gCalls.size(), 1u);
            EXPECT_EQ(gCalls[0].opcode, c.expected.opcode);
            EXPECT_EQ(gCalls[0].index, c.expected.index);
            EXPECT_EQ(gCalls[0].value, c.expected.value);
            EXPECT_EQ(gCalls[0].ptr, c.expected.ptr);
            EXPECT_EQ(gCalls[0].opt, c.expected.opt);
            EXPECT_EQ(result, answer ? c.whenHostSays7 : c.whenHostSays0);
        }
    }
}

// The results agree with the table's column for a host that answers 0: version 1, pins connected,
// and otherwise false, 0 or null.
TEST_F(AudioEffectTest, WithoutAHostEveryWrapperAnswersItsValueForNoHost)
{
    Effect effect(nullptr);
    EXPECT_EQ(effect.getMasterVersion(), 1);
    EXPECT_TRUE(effect.isInputConnected(0));
    EXPECT_TRUE(effect.isOutputConnected(0));
    EXPECT_FALSE(effect.offlineRead(nullptr, 0));
    EXPECT_FALSE(effect.offlineStart(nullptr, 1, 1));
    EXPECT_EQ(effect.tempoAt(0), 0);
    EXPECT_EQ(effect.getNextPlug(), nullptr);
    EXPECT_EQ(effect.openWindow(nullptr), nullptr);
    EXPECT_FALSE(effect.setOutputSamplerate(44100.0f));
    // A real path, so that the false comes from the absent host and not from the refusal of a null
    // path.
    char path[8] = "x";
    EXPECT_FALSE(effect.getChunkFile(path));
}

// Runs with the recording host attached, so that a request sent by one of these operations would
// show up in the log.
TEST_F(AudioEffectTest, OperationsThatAskNobodyAnswerTheirDefaults)
{
    Effect effect;
    char text[64] = "x";
    EXPECT_EQ(effect.getVu(), 0.0f);
    EXPECT_EQ(effect.offlineGetNumPasses(), 0);
    EXPECT_EQ(effect.offlineGetNumMetaPasses(), 0);
    EXPECT_EQ(effect.getNumCategories(), 1);
    EXPECT_FALSE(effect.copyProgram(2));
    EXPECT_EQ(effect.reportCurrentPosition(), 0);
    EXPECT_EQ(effect.reportDestinationBuffer(), nullptr);
    EXPECT_FALSE(effect.getErrorText(text));
    EXPECT_EQ(effect.getIcon(), nullptr);
    EXPECT_FALSE(effect.setViewPosition(10, 20));
    EXPECT_EQ(effect.fxIdle(), 0);
    EXPECT_FALSE(effect.keysRequired());
    // These two return nothing; the empty log below is the only check on them.
    effect.inputConnected(0, true);
    effect.outputConnected(1, false);
    // A null path is not sent.
    EXPECT_FALSE(effect.getChunkFile(nullptr));
    // The log was last cleared before the effect was built, so this also shows that construction
    // asks the host nothing.
    EXPECT_TRUE(gCalls.empty());

    effect.setBlockSizeAndSampleRate(256, 96000.0f);
    EXPECT_EQ(effect.getBlockSize(), 256);
    EXPECT_EQ(effect.getSampleRate(), 96000.0f);
}

// Flags are compared with their value after construction, so each setter must change its own bit
// and leave the others. Switching async off while the buffer flag is on proves this for clearing.
TEST_F(AudioEffectTest, FlagAndQualitySettersWriteTheRecord)
{
    Effect effect;
    vst::AEffect* record = effect.getAeffect();
    const int32_t initial = record->flags;
    effect.wantAsyncOperation(true);
    effect.hasExternalBuffer(true);
    EXPECT_EQ(record->flags, initial | vst::effFlagsExtIsAsync | vst::effFlagsExtHasBuffer);
    effect.wantAsyncOperation(false);
    EXPECT_EQ(record->flags, initial | vst::effFlagsExtHasBuffer);
    effect.hasExternalBuffer(false);
    EXPECT_EQ(record->flags, initial);
    // Two different values, so that a mix-up of the two fields would fail.
    effect.setRealtimeQualities(3);
    effect.setOfflineQualities(9);
    EXPECT_EQ(record->realQualities, 3);
    EXPECT_EQ(record->offQualities, 9);
}

// Sends opcodes the way a host does, through the function pointer in the record.
TEST_F(AudioEffectTest, TheDispatcherKeepsItsAnswersForEdgeCases)
{
    // Created with new and not deleted here, because effClose at the end disposes of it.
    auto* effect = new Effect;
    vst::AEffect* record = effect->getAeffect();
    auto dispatch = [&](int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        return record->dispatcher(record, opcode, index, value, ptr, 0.0f);
    };
    // Both calls return 0, so only programsSet tells them apart: 4 equals the program count and
    // never reaches setProgram, while -1 does.
    EXPECT_EQ(dispatch(vst::effSetProgram, 0, 4), 0);
    EXPECT_EQ(dispatch(vst::effSetProgram, 0, -1), 0);
    EXPECT_EQ(effect->programsSet, std::vector<int32_t>({-1})) << "at or above the count changes nothing";
    EXPECT_EQ(dispatch(vst::effIdentify), 0x4E764566);
    EXPECT_EQ(dispatch(80), 0);
    EXPECT_EQ(dispatch(1000), 0);
    char text[64] = {};
    vst::ERect* rect = nullptr;
    // Effect installs no editor, and the edit opcodes from here on answer 0.
    EXPECT_EQ(dispatch(vst::effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(dispatch(vst::effEditOpen, 0, 0, text), 0);
    EXPECT_EQ(dispatch(vst::effEditKeyDown, 'a', 0), 0);
    EXPECT_EQ(dispatch(vst::effEditKeyUp, 'a', 0), 0);
    EXPECT_EQ(dispatch(vst::effSetEditKnobMode, 0, 1), 0);
    EXPECT_EQ(dispatch(vst::effGetVstVersion), 2400);
    // Has to stay last: neither effect nor record may be used after it.
    EXPECT_EQ(dispatch(vst::effClose), 1) << "the close ends the instance";
}

// Float texts fill eight characters, sign and point included, so -2.5 shows one decimal fewer than
// 1.5. The last row is the exception: -9999999 keeps its point as a ninth character, and one step
// further, -10000000 gives "Huge!".
TEST(AudioEffectText, NumberTextsKeepTheirWidthAndLimits)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case floats[] = {
        {1.5f, "1.500000"},    {-2.5f, "-2.50000"},   {123.25f, "123.2500"},  {0.0f, "0.000000"},
        {1234567.0f, "1234567."}, {-0.75f, "-0.75000"}, {100000000.5f, "Huge!"}, {1e9f, "Huge!"},
        {-10000000.0f, "Huge!"},  {-9999999.0f, "-9999999."},
    };
    for (const Case& c : floats) {
        char text[32];
        // Filled with x so that a text written without a terminator would run on into the x's and
        // fail the comparison.
        std::memset(text, 'x', sizeof text);
        AudioEffect::float2string(c.value, text, 16);
        EXPECT_STREQ(text, c.text) << c.value;
    }
    struct IntCase
    {
        int32_t value;
        const char* text;
    };
    // The limit lies between eight and nine digits: 99999999 is printed, 100000000 is not.
    const IntCase ints[] = {{0, "0"}, {42, "42"}, {-17, "-17"}, {99999999, "99999999"}, {100000000, "Huge!"}};
    for (const IntCase& c : ints) {
        char text[32];
        AudioEffect::int2string(c.value, text, 16);
        EXPECT_STREQ(text, c.text) << c.value;
    }
    // The maximum length cuts the text and terminates it there.
    char cut[8];
    std::memset(cut, 'x', sizeof cut);
    // The maximum does not count the terminator: "1.5" takes cut[0] to cut[2] and the zero goes to
    // cut[3], so a buffer needs one byte more than the maximum passed.
    AudioEffect::float2string(1.5f, cut, 3);
    EXPECT_STREQ(cut, "1.5");

    Effect effect(nullptr);
    char text[32];
    // Zero and negative levels have no logarithm and give "-oo". A level of 10 gives 20 *
    // log10(10) = 20.
    effect.dB2string(0.0f, text, 16);
    EXPECT_STREQ(text, "-oo");
    effect.dB2string(-1.0f, text, 16);
    EXPECT_STREQ(text, "-oo");
    effect.dB2string(10.0f, text, 16);
    EXPECT_STREQ(text, "20.00000");
    // The next conversions depend on this rate. Hz2string takes a period in samples: 48000 / 480 =
    // 100, and a period of 0 gives 0 instead of a division. ms2string takes a length in samples:
    // 24000 * 1000 / 48000 = 500.
    effect.setSampleRate(48000.0f);
    effect.Hz2string(0.0f, text, 16);
    EXPECT_STREQ(text, "0.000000");
    effect.Hz2string(480.0f, text, 16);
    EXPECT_STREQ(text, "100.0000");
    effect.ms2string(24000.0f, text, 16);
    EXPECT_STREQ(text, "500.0000");
}

// Follows one arrangement through allocation, filling, matching and release. The caller owns what
// it allocates and hands over the address of its pointer, because these calls may replace or clear
// it.
TEST(AudioEffectSpeakers, ArrangementsAreAllocatedToTheirCountAndCopiedWhole)
{
    Effect effect(nullptr);
    vst::VstSpeakerArrangement* from = nullptr;
    ASSERT_TRUE(effect.allocateArrangement(&from, 3));
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->numChannels, 3);
    EXPECT_EQ(from->type, 0);
    from->type = 5;
    // Values differ between fields, and several differ between speakers, so that a field left out
    // or taken from the wrong speaker is noticed.
    for (int32_t i = 0; i < 3; ++i) {
        vst::VstSpeakerProperties& s = from->speakers[i];
        s.azimuth = 0.25f * float(i);
        s.elevation = 1.0f;
        s.radius = 2.0f;
        s.reserved = 3.0f;
        std::memset(s.name, 'A' + i, sizeof s.name); // no terminator: the copy adds one
        s.type = 10 + i;
        std::memset(s.future, i + 1, sizeof s.future);
    }
    vst::VstSpeakerArrangement* to = nullptr;
    ASSERT_TRUE(effect.allocateArrangement(&to, 1)); // replaced by the match
    // The target has room for one speaker and the source has three, so the target is allocated
    // anew. Pointers into the old target must not be used after this.
    ASSERT_TRUE(effect.matchArrangement(&to, from));
    ASSERT_EQ(to->numChannels, 3);
    EXPECT_EQ(to->type, 5);
    for (int32_t i = 0; i < 3; ++i) {
        const vst::VstSpeakerProperties& s = to->speakers[i];
        EXPECT_EQ(s.azimuth, 0.25f * float(i));
        EXPECT_EQ(s.elevation, 1.0f);
        EXPECT_EQ(s.radius, 2.0f);
        EXPECT_EQ(s.reserved, 3.0f);
        // 63 letters remain: the copy ends the name itself, since the source had no zero to bring
        // along.
        EXPECT_EQ(std::string(s.name), std::string(63, char('A' + i)));
        EXPECT_EQ(s.type, 10 + i);
        // An index far into the array, to show that the reserved bytes are copied beyond their
        // start.
        EXPECT_EQ(s.future[27], char(i + 1));
    }

    // A null on either side is refused with false, and so is a null source for a whole
    // arrangement.
    EXPECT_FALSE(effect.copySpeaker(nullptr, &from->speakers[0]));
    EXPECT_FALSE(effect.copySpeaker(&to->speakers[0], nullptr));
    EXPECT_FALSE(effect.matchArrangement(&to, nullptr));
    vst::VstSpeakerArrangement* refused = nullptr;
    // A negative count is refused and the caller's pointer stays null, leaving nothing to release.
    EXPECT_FALSE(effect.allocateArrangement(&refused, -1));
    EXPECT_EQ(refused, nullptr);

    // Frees the arrangement and nulls the pointer, which is why a second call on the same pointer
    // still succeeds. The match made a copy, so from remains valid after to is gone and needs its
    // own release.
    EXPECT_TRUE(effect.deallocateArrangement(&to));
    EXPECT_EQ(to, nullptr);
    EXPECT_TRUE(effect.deallocateArrangement(&from));
    EXPECT_EQ(from, nullptr);
    EXPECT_TRUE(effect.deallocateArrangement(&from)) << "nothing held, nothing freed";
}

} // namespace
