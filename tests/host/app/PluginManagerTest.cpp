// The host callback's answers, the time information and the plug-in
// instance's wrappers.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/app/PluginManager.h"
#include "tests/host/app/FakeAsio.h"

using namespace hosttest;

// Checks what the host tells a plug-in through its static callback and its time information, and
// how the plug-in instance wraps calls to the effect. The callback receives no manager, yet its
// answers follow what was last set on the one the test made. Buffers are filled with 'x'
// beforehand, so a write past the expected end shows up. The instance tests use a fake effect that
// records the opcodes it receives, which proves when a wrapper sends nothing.
TEST(PluginManager, TimeInformationPerBlock)
{
    PluginManager manager(false);
    manager.setTimeInfoDefaults(44100.0, 120.0, 4, 4);
    struct Case
    {
        double position, ppq, bar;
    };
    // At 44100 Hz and 120 BPM a quarter note lasts 22050 samples. 88200 / 22050 = 4 quarters,
    // exactly the start of the second 4/4 bar; 66150 gives 3, still in the bar that began at 0.
    for (const Case& c : {Case{88200.0, 4.0, 4.0}, Case{66150.0, 3.0, 0.0}}) {
        manager.updateTimeInfo(c.position, 1234.0, -1.0, false);
        const vst::VstTimeInfo* t = manager.getTimeInfo();
        EXPECT_DOUBLE_EQ(t->ppqPos, c.ppq);
        EXPECT_DOUBLE_EQ(t->barStartPos, c.bar);
        EXPECT_EQ(t->nanoSeconds, 1234.0);
        // An exact comparison: the playing flag must be absent as well, since the last argument
        // was false.
        EXPECT_EQ(t->flags, vst::kVstTempoValid | vst::kVstTimeSigValid | vst::kVstNanosValid | vst::kVstBarsValid
                                | vst::kVstPpqPosValid);
    }
    // Out-of-range defaults keep the old rate and tempo.
    manager.setTimeInfoDefaults(8000.0, 5.0, 3, 8);
    // A negative time clears the nanoseconds flag, and true as the last argument sets the playing
    // flag. The new signature was taken although the rate and tempo beside it were refused.
    manager.updateTimeInfo(0.0, -1.0, -1.0, true);
    const vst::VstTimeInfo* t = manager.getTimeInfo();
    EXPECT_EQ(t->sampleRate, 44100.0);
    EXPECT_EQ(t->tempo, 120.0);
    EXPECT_EQ(t->timeSigNumerator, 3);
    EXPECT_TRUE(t->flags & vst::kVstTransportPlaying);
    EXPECT_FALSE(t->flags & vst::kVstNanosValid);
}

TEST(PluginManager, HostCallbackAnswers)
{
    PluginManager manager(false);
    auto ask = [](int32_t opcode, void* ptr = nullptr) {
        return PluginManager::hostAudioMaster(nullptr, opcode, 0, 0, ptr, 0.0f);
    };
    EXPECT_EQ(ask(vst::audioMasterVersion), 2400);
    EXPECT_EQ(ask(vst::audioMasterGetVendorVersion), 1000);
    EXPECT_EQ(ask(vst::audioMasterGetLanguage), 1);
    EXPECT_EQ(ask(vst::audioMasterGetAutomationState), 1);
    // Without a buffer the string request answers 0 and writes nothing.
    EXPECT_EQ(ask(vst::audioMasterGetVendorString), 0);
    char text[64];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ask(vst::audioMasterGetVendorString, text), 1);
    EXPECT_STREQ(text, "Quillmark");
    // The nine letters and their terminator fill indexes 0 to 9, so index 10 must be untouched.
    EXPECT_EQ(text[10], 'x');
    EXPECT_EQ(ask(vst::audioMasterGetProductString, text), 1);
    EXPECT_STREQ(text, "VST QX Slave");
    struct CanDo
    {
        const char* text;
        intptr_t normal, hybrid;
    };
    for (const CanDo& c : {CanDo{"receiveVstTimeInfo", 0, 0}, CanDo{"", 1, 1}, CanDo{"sendVstMidiEvent", 1, 1},
                           CanDo{"QuillmarkRewireSlaveMode", 0, 1}, CanDo{"sizeWindow", 1, 1}}) {
        // Each question is asked in both modes on the same manager; the Rewire slave answer is the
        // one that changes with the mode.
        manager.setHybridRewireMode(false);
        EXPECT_EQ(ask(vst::audioMasterCanDo, const_cast<char*>(c.text)), c.normal) << c.text;
        manager.setHybridRewireMode(true);
        EXPECT_EQ(ask(vst::audioMasterCanDo, const_cast<char*>(c.text)), c.hybrid) << c.text;
    }
    // No current file has been set yet, so the request fails.
    EXPECT_EQ(ask(vst::audioMasterGetChunkFile, text), 0);
    const std::string current = "/tmp/some.fxb";
    manager.setCurrentFile(&current);
    char path[2048];
    EXPECT_EQ(ask(vst::audioMasterGetChunkFile, path), 1);
    EXPECT_STREQ(path, "/tmp/some.fxb");
    // A plug-in's buffer just large enough for the path: nothing is written past
    // it (the sanitizer sees a write beyond the heap block).
    {
        std::vector<char> exact(current.size() + 1, 'x');
        EXPECT_EQ(ask(vst::audioMasterGetChunkFile, exact.data()), 1);
        EXPECT_EQ(std::string(exact.data()), current);
    }
    // A path longer than the 2048 bytes is cut before a whole character.
    const std::string longPath = "/" + std::string(2045, 'a') + "\xc3\xa9.fxb";
    manager.setCurrentFile(&longPath);
    std::vector<char> wide(4096, 'x');
    EXPECT_EQ(ask(vst::audioMasterGetChunkFile, wide.data()), 1);
    // The slash and 2045 letters take 2046 bytes. With a terminator 2047 would fit, but that would
    // split the two-byte character, so the cut comes one byte earlier.
    EXPECT_EQ(std::string(wide.data()), longPath.substr(0, 2046));
    // The terminator sits at index 2046, so the last byte of the 2048 stays as it was.
    EXPECT_EQ(wide[2047], 'x');
    manager.setCurrentFile(nullptr);
    // The answer is the address of the manager's own time information, not a copy.
    EXPECT_EQ(ask(vst::audioMasterGetTime), intptr_t(manager.getTimeInfo()));
}

TEST(PluginManager, MissingModuleIsNamedAfterTheProgram)
{
    PluginManager manager(true);
    // Test programs have no module beside them.
    EXPECT_EQ(manager.getModuleCount(), 0);
    // With no modules even index 0 is out of range, and loading returns null.
    EXPECT_EQ(manager.loadPlugin(0), nullptr);
    EXPECT_EQ(manager.getDefaultModuleName(), "test_host_app.so");
}

TEST(PluginInstance, Wrappers)
{
    FakeEffect fake(4, false, 3, 1);
    std::unique_ptr<PluginInstance> plugin(makeInstance(fake));
    std::string name;
    plugin->getOutputName(name, 3);
    EXPECT_EQ(name, "Out 3");
    fake.opcodes.clear();
    EXPECT_EQ(plugin->setProgram(3), 0);
    EXPECT_EQ(plugin->setProgram(-1), 0);
    // Programs 3 and -1 were both refused before anything reached the effect.
    EXPECT_TRUE(fake.opcodes.empty());
    plugin->suspend();
    // Suspending an instance that was never resumed sends nothing either.
    EXPECT_TRUE(fake.opcodes.empty());
    plugin->resume();
    plugin->resume();
    // The second resume() is ignored, so the effect is switched on once.
    EXPECT_EQ(fake.mainsOn, 1);
    fake.names[0] = "  spaced  ";
    // Surrounding blanks are trimmed, and the length returned is that of the trimmed name.
    EXPECT_EQ(plugin->getProgramName(name), 6);
    EXPECT_EQ(name, "spaced");
    EXPECT_EQ(plugin->getOutputChannelCount(0), 1);
    plugin->getSpeakerName(name, 0, 0);
    EXPECT_EQ(name, "M");
    // The first character lands in the highest byte: 'q' is 0x71 and 'A', the last, is 0x41.
    EXPECT_EQ(fourCC("qmCA"), 0x716D4341);
}
