// The slot adapter over an in-module VST effect object: what each slot call
// asks of the object, and that the adapter owns it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sampler/plugin/AudioEffect.h"
#include "sampler/plugin/VstFxWrapper.h"

namespace {

// A gain effect with one parameter that writes down every call it gets.
class LoggingGain : public AudioEffectX
{
public:
    // The log and the flag belong to the test and are held by reference, so they can still be read
    // once the effect itself has been deleted.
    LoggingGain(std::vector<std::string>& calls, bool& deleted) : AudioEffectX(nullptr, 1, 1), log(calls), gone(deleted)
    {
        setNumInputs(2);
        setNumOutputs(2);
    }
    ~LoggingGain() override { gone = true; }

    void suspend() override { log.push_back("suspend"); }
    void resume() override { log.push_back("resume"); }
    void setBlockSize(int32_t size) override
    {
        // The call is written down and then passed to the base class, which keeps the size;
        // without that getBlockSize would not return it.
        log.push_back("setBlockSize " + std::to_string(size));
        AudioEffectX::setBlockSize(size);
    }
    void setSampleRate(float rate) override
    {
        log.push_back("setSampleRate " + std::to_string(int(rate)));
        AudioEffectX::setSampleRate(rate);
    }
    void setParameter(int32_t, float value) override { gain = value; }
    float getParameter(int32_t) override { return gain; }
    void getParameterName(int32_t, char* text) override { std::strcpy(text, "Gain"); }
    // Shows twice the gain, so 0.25 reads "0.50". string2parameter halves the number in turn,
    // which makes the typed "1.5" a gain of 0.75.
    void getParameterDisplay(int32_t, char* text) override { std::snprintf(text, 9, "%.2f", double(gain * 2.0f)); }
    void getParameterLabel(int32_t, char* text) override { std::strcpy(text, label); }
    bool string2parameter(int32_t, char* text) override
    {
        lastText = text;
        gain = float(std::atof(text)) / 2.0f;
        return true;
    }
    void processReplacing(float** inputs, float** outputs, int32_t frames) override
    {
        // The buffer pointers are kept so that a test can see whether the adapter passed on the
        // caller's own arrays or copies.
        seenInputs = inputs;
        seenOutputs = outputs;
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                outputs[c][i] = inputs[c][i] * gain;
    }
    bool setSpeakerArrangement(vst::VstSpeakerArrangement* input, vst::VstSpeakerArrangement* output) override
    {
        log.push_back("setSpeakerArrangement " + std::to_string(input->type) + " " + std::to_string(output->type) + " " +
                      std::to_string(input->numChannels) + " " + std::to_string(output->numChannels));
        // Only stereo in and out is accepted, which gives the tests one arrangement that succeeds
        // and one that is refused.
        return input->type == vst::kSpeakerArrStereo && output->type == vst::kSpeakerArrStereo;
    }

    std::vector<std::string>& log;
    bool& gone;
    float gain = 0.5f;
    const char* label = "dB";
    std::string lastText;
    float** seenInputs = nullptr;
    float** seenOutputs = nullptr;
};

struct WrapperFixture : ::testing::Test
{
    // The log and the flag must be declared before the effect, whose constructor takes references
    // to them, and members are initialised in the order of their declaration.
    std::vector<std::string> calls;
    bool deleted = false;
    LoggingGain* gain = new LoggingGain(calls, deleted);
    VstFxWrapper* wrapper = new VstFxWrapper(gain);

    ~WrapperFixture() override
    {
        // Frees the wrapper together with the effect. A test that has already given up the last
        // reference sets the pointer to null to prevent a second release.
        if (wrapper)
            wrapper->release();
    }
};

TEST_F(WrapperFixture, SampleRateSuspendsAroundBlockSizeAndRate)
{
    wrapper->setSampleRate(48000.0f, 512);

    // The order matters: the effect is suspended before its block size and rate change, and is
    // resumed only after both are set.
    EXPECT_EQ(calls, (std::vector<std::string>{"suspend", "setBlockSize 512", "setSampleRate 48000", "resume"}));
    EXPECT_EQ(wrapper->getSampleRate(), 48000.0f);
    EXPECT_EQ(wrapper->getBlockSize(), 512);
    EXPECT_EQ(gain->getSampleRate(), 48000.0f);
    EXPECT_EQ(gain->getBlockSize(), 512);
}

TEST_F(WrapperFixture, SwitchingOnPassesTheStoredRateAgain)
{
    wrapper->setSampleRate(96000.0f, 64);
    // Drops the calls of the first setup, so that the list below can only come from switching on,
    // which repeats the stored 96000 and 64 without being given them.
    calls.clear();

    wrapper->setActive(true);

    EXPECT_TRUE(wrapper->isActive());
    EXPECT_EQ(calls, (std::vector<std::string>{"suspend", "setBlockSize 64", "setSampleRate 96000", "resume"}));
}

TEST_F(WrapperFixture, ParametersGoToTheObject)
{
    EXPECT_EQ(wrapper->getNumParameters(), 1);
    wrapper->setParameter(0, 0.25f);
    EXPECT_EQ(gain->gain, 0.25f);
    EXPECT_EQ(wrapper->getParameter(0), 0.25f);

    char name[100] = {};
    wrapper->getParameterName(0, name);
    EXPECT_STREQ(name, "Gain");

    // The host's text stays untouched; the object gets a copy it may write to.
    const char* typed = "1.5";
    EXPECT_TRUE(wrapper->setParameterFromText(0, typed));
    EXPECT_EQ(gain->lastText, "1.5");
    EXPECT_EQ(gain->gain, 0.75f);
}

TEST_F(WrapperFixture, DisplayIsFollowedByTheLabelWithoutSeparator)
{
    wrapper->setParameter(0, 0.25f);
    char text[100];
    // Filled with a visible character, so the comparison as a string fails if the display is not
    // terminated right after the label.
    std::memset(text, 'x', sizeof text);
    wrapper->getParameterDisplay(0, text);
    EXPECT_STREQ(text, "0.50dB");

    // An over-long label is cut to 31 bytes, at a character boundary, and
    // the whole stays inside the caller's 100 bytes.
    std::string longLabel(30, 'a');
    // The 30 letters leave one byte up to the limit of 31, but this character needs two. It is
    // dropped whole, since half of it would be invalid UTF-8, and nothing behind it is taken
    // either.
    longLabel += "\xC3\xA9"; // bytes 31 and 32: one character that no longer fits
    longLabel += std::string(100, 'b');
    gain->label = longLabel.c_str();
    wrapper->getParameterDisplay(0, text);
    EXPECT_EQ(std::string(text), "0.50" + std::string(30, 'a'));
}

TEST_F(WrapperFixture, ProcessesThePairInPlace)
{
    wrapper->setParameter(0, 0.5f);
    float left[4] = {1.0f, -2.0f, 4.0f, 0.0f};
    float right[4] = {8.0f, 6.0f, -1.0f, 2.0f};
    float* buffers[2] = {left, right};

    // Three of the four frames are processed, so the last sample on each side must keep its value:
    // the 2.0 in the right channel would become 1.0 if one frame too many were done.
    wrapper->process(buffers, 3, 120.0, 16.0);

    // Input and output are the same arrays, so the effect writes over the samples it has just
    // read.
    EXPECT_EQ(gain->seenInputs, buffers);
    EXPECT_EQ(gain->seenOutputs, buffers);
    const float wantLeft[4] = {0.5f, -1.0f, 2.0f, 0.0f};
    const float wantRight[4] = {4.0f, 3.0f, -0.5f, 2.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(left[i], wantLeft[i]) << i;
        EXPECT_EQ(right[i], wantRight[i]) << i;
    }
}

TEST_F(WrapperFixture, SpeakerArrangementSuspendsAndReturnsTheAnswer)
{
    EXPECT_TRUE(wrapper->setSpeakerArrangement(vst::kSpeakerArrStereo, vst::kSpeakerArrStereo));
    EXPECT_EQ(calls, (std::vector<std::string>{"suspend", "setSpeakerArrangement 1 1 2 2", "resume"}));

    calls.clear();
    EXPECT_FALSE(wrapper->setSpeakerArrangement(vst::kSpeakerArrMono, vst::kSpeakerArr51));
    // The numbers are the two arrangement types followed by their channel counts, 1 for mono and 6
    // for 5.1. The effect is resumed even though it refused.
    EXPECT_EQ(calls, (std::vector<std::string>{"suspend", "setSpeakerArrangement 0 15 1 6", "resume"}));
}

TEST_F(WrapperFixture, OwnsTheObject)
{
    EXPECT_EQ(wrapper->getEffect(), gain);
    // The wrapper starts with one reference. This makes two, so the first release leaves the
    // effect alive and the second deletes the wrapper and the effect with it.
    wrapper->addRef();
    wrapper->release();
    EXPECT_FALSE(deleted);
    wrapper->release();
    wrapper = nullptr;
    EXPECT_TRUE(deleted);
}

TEST(VstFxWrapper, WithoutAnObjectDoesNothing)
{
    // With no effect to ask, calls return 0 or false and leave the caller's text and samples as
    // they were. The fixture is not used here, so the test releases the wrapper itself.
    VstFxWrapper* wrapper = new VstFxWrapper(nullptr);
    char text[100] = "kept";
    float sample = 1.0f;
    float* buffers[2] = {&sample, &sample};
    wrapper->setSampleRate(44100.0f, 32);
    wrapper->process(buffers, 1, 0.0, 0.0);
    wrapper->getParameterDisplay(0, text);
    EXPECT_EQ(wrapper->getNumParameters(), 0);
    EXPECT_FALSE(wrapper->setParameterFromText(0, "1"));
    EXPECT_FALSE(wrapper->setSpeakerArrangement(1, 1));
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(sample, 1.0f);
    wrapper->release();
}

} // namespace
