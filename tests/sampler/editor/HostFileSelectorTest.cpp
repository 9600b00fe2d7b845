// Files chosen through the host's file selector, against the test host: one
// path, several, a refusal, damaged answers, and the native dialog for a host
// without both capabilities.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "sampler/editor/VstHostFileSelector.h"
#include "sampler/plugin/AudioEffect.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/DialogDriver.h"

namespace hostfileselectortest {

// Scripts a test host's answers to file selector requests and checks what VstHostFileSelector
// makes of them. Each test sets fields on the host, such as the paths to return or a refusal, then
// calls the selector and compares the returned paths with the opens and closes the host recorded.
// The first fixture grants both capabilities and supplies two file types. The second grants only
// one, so the same call has to end in the native dialog, which a scripted key press closes.
class Plugin : public AudioEffectX
{
public:
    Plugin() : AudioEffectX(VstTestHost::hostCallback(), 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

std::string text(FNPath* path)
{
    // The local copy keeps the characters alive until the std::string has taken them; null text
    // becomes an empty string.
    const FString full = path->getFullPathText();
    return full.text() ? full.text() : "";
}

class HostFileSelector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The plug-in was built on a callback that belongs to no particular host object, so this
        // ties it to the one the test inspects.
        host.adopt(plugin.getAeffect());
        host.canDos = {"openFileSelector", "closeFileSelector"};
        // An owning list takes over the types created with new below; the fixture never releases
        // them itself.
        types.setOwnership(CmContainer::kOwned);
        auto* wave = new FFileType("Wave File", "WAVE", "wav", "wav", "audio/wav");
        types.add(wave);
        // With the later arguments left out, the host records this type with an empty last field:
        // AIFF File|AIFF|aif|.
        types.add(new FFileType("AIFF File", "AIFF", "aif"));
    }
    int32_t opens() const
    {
        int32_t n = 0;
        for (int32_t op : host.opcodesSeen)
            n += op == vst::audioMasterOpenFileSelector;
        return n;
    }

    VstTestHost host;
    // Declared after the host, so it is destroyed before the host that adopted it.
    Plugin plugin;
    CmLinkedList types;
};

TEST_F(HostFileSelector, OnePathComesBackAndTheRecordLivesUntilClosed)
{
    host.selectorPaths = {"/samples/kick.wav"};
    VstHostFileSelector selector(&plugin);
    FNPath* path = selector.selectFile("Load Sample", &types);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(text(path), "/samples/kick.wav");
    // selectFile hands the caller a reference, dropped here once the text has been read.
    path->release();
    EXPECT_EQ(host.selectorCloses, 1);
    ASSERT_EQ(host.selectorSeen.size(), 2u);
    EXPECT_EQ(host.selectorSeen[0],
              "open command 0 title \"Load Sample\" types Wave File|WAVE|wav|wav AIFF File|AIFF|aif| buffer 0");
    // The buffer now holds the 17 characters of /samples/kick.wav, where the open saw 0; title and
    // types are unchanged, so the close got the same record still intact.
    EXPECT_EQ(host.selectorSeen[1],
              "close command 0 title \"Load Sample\" types Wave File|WAVE|wav|wav AIFF File|AIFF|aif| buffer 17");
}

TEST_F(HostFileSelector, SeveralPathsGoIntoTheList)
{
    host.selectorPaths = {"/a.wav", "/b.wav", "/c.wav"};
    VstHostFileSelector selector(&plugin);
    CmLinkedList out;
    // A sharing list takes references of its own, so the paths outlive the selector's results,
    // which are expected to be empty after the call.
    out.setOwnership(CmContainer::kShared);
    EXPECT_EQ(selector.selectFiles("Load", out, &types), 3);
    ASSERT_EQ(out.getSize(), 3);
    EXPECT_EQ(text(static_cast<FNPath*>(out.at(2))), "/c.wav");
    EXPECT_TRUE(selector.getResults().empty());
    EXPECT_EQ(host.selectorCloses, 1);
}

TEST_F(HostFileSelector, AListThatKeepsNoReferencesGetsTheSelectorsOwn)
{
    host.selectorPaths = {"/a.wav"};
    VstHostFileSelector selector(&plugin);
    CmLinkedList out; // mode 0
    ASSERT_EQ(selector.selectFiles("Load", out, &types), 1);
    auto* path = static_cast<FNPath*>(out.at(0));
    EXPECT_EQ(text(path), "/a.wav");
    // Emptying this list drops no reference, so the path is still valid and the one handed over is
    // released by hand.
    out.removeAll();
    path->release();
}

TEST_F(HostFileSelector, ARefusalGivesNothingAndStillCloses)
{
    host.selectorRefuses = true;
    VstHostFileSelector selector(&plugin);
    EXPECT_EQ(selector.selectFile("Load", &types), nullptr);
    CmLinkedList out;
    EXPECT_EQ(selector.selectFiles("Load", out, &types), 0);
    // One close for each of the two refused calls, single and multiple alike.
    EXPECT_EQ(host.selectorCloses, 2);
}

TEST_F(HostFileSelector, DamagedAnswersAreReadOnlyWithinTheirBounds)
{
    struct Damage
    {
        const char* name;
        bool wholeBuffer;
        int32_t count;
        bool nullArray;
        int32_t paths;
    };
    // Two paths are on offer in both cases, yet a count of -3, or a count of 2 with no array
    // behind it, has to yield none.
    const Damage cases[] = {
        {"negative count", false, -3, false, 0},
        {"null array", false, 2, true, 0},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        host.selectorPaths = {"/a.wav", "/b.wav"};
        host.selectorCountOverride = d.count;
        host.selectorNullArray = d.nullArray;
        VstHostFileSelector selector(&plugin);
        CmLinkedList out;
        out.setOwnership(CmContainer::kShared);
        EXPECT_EQ(selector.selectFiles("Load", out, &types), d.paths);
    }
    // A return path without terminator: the 1024 bytes and no more.
    host.selectorCountOverride = 0;
    // The damage settings are cleared so that only the missing terminator is tested next.
    host.selectorNullArray = false;
    host.selectorPaths = {"/abcdefgh"};
    host.selectorFillsWholeBuffer = true;
    VstHostFileSelector selector(&plugin);
    FNPath* path = selector.selectFile("Load", &types);
    ASSERT_NE(path, nullptr);
    // The path offered has 9 characters, so a length of 1024 shows that the filled buffer was read
    // to its end and cut off there.
    EXPECT_EQ(text(path).size(), 1024u);
    path->release();
}

class NativeFallback : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        host.adopt(plugin.getAeffect());
    }
    VstTestHost host;
    Plugin plugin;
};

TEST_F(NativeFallback, AHostWithoutBothCapabilitiesIsNeverAsked)
{
    host.canDos = {"openFileSelector"};
    host.selectorPaths = {"/a.wav"};
    VstHostFileSelector selector(&plugin);
    // The key press is scripted before the call because selectFile does not return until the
    // dialog has closed.
    dialogtest::drive({[] { dialogtest::key(platform::VK_ESCAPE); }});
    EXPECT_EQ(selector.selectFile("Load", nullptr), nullptr) << "the native dialog, cancelled";
    for (int32_t op : host.opcodesSeen)
        EXPECT_NE(op, vst::audioMasterOpenFileSelector);
    // One step taken means the Escape was delivered to a dialog; a null result alone could also
    // come from a selector that opened nothing.
    EXPECT_EQ(dialogtest::nextStep, 1u) << "the native dialog ran";
}

} // namespace hostfileselectortest
