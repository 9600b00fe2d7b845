// WAV files dragged from another program (as a file manager drags them,
// through XDND) onto the keyboard of the built Tessel.so's editor in the test
// host: the files become zones on the key they were dropped on (as velocity
// layers), rooted there, so the key plays each file at its own pitch
// whatever root key the file's sampler record names; the keys beside stay
// silent, at 44.1, 48 and 96 kHz. The hand's pointer moves with the drag, as
// a person's does. Runs with a window manager and without.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/sampler/browser/PluginDropSupport.h"
#include "tests/sampler/browser/SoxWaves.h"

namespace droppedfilesintoplugin {

namespace fs = std::filesystem;
using namespace plugindrop;

class DroppedFilesIntoPlugin : public PluginEditorOnX
{
protected:
    // A sox tone whose sampler record names the root key, with a loop over
    // frames 100 to 199 (whole periods of 441 and 882 Hz).
    std::string wave(const std::string& name, int hertz, uint32_t rootKey)
    {
        const fs::path file = fs::path(home.path()) / name;
        EXPECT_EQ(soxwaves::soxTone(file, 1.0, hertz), 0);
        soxwaves::appendSamplerChunk(file, 100, 199, rootKey);
        return file.string();
    }
};

TEST_F(DroppedFilesIntoPlugin, RealInputWavesDroppedOnAKeyPlayThereAtTheirOwnPitch)
{
    // Root keys of their own far from the key of the drop: rooted there, C3 would play them a sixth and more lower.
    const std::string low = wave("low.wav", 441, 70), high = wave("high.wav", 882, 73);
    // Two files low on a key lie on it as velocity layers, the first soft.
    ASSERT_TRUE(dropFiles({low, high}, left + 280 + 4, top + kBelowBlackKeys)) << "C3 took no drop";
    // The same at the rates hosts run at, the notes in the first block after the change.
    for (const double at : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(testing::Message() << at << " Hz");
        if (at != rate)
            changeRate(at);
        EXPECT_NEAR(playedHertz(60, 30), 441.0, 4.0);
        EXPECT_NEAR(playedHertz(60, 110), 882.0, 8.0);
        EXPECT_EQ(playedHertz(62, 110), 0.0) << "D3 got no file";
        EXPECT_EQ(playedHertz(59, 110), 0.0) << "B2 got no file";
    }
}

// One file, the first zone of an empty Tessel, below the black keys: the zone is
// the key shown under the drop, A3, alone.
TEST_F(DroppedFilesIntoPlugin, RealInputTheFirstFileDroppedOnAnEmptyTesselLandsOnTheKeyShown)
{
    const std::string tone = wave("tone.wav", 441, 60);
    ASSERT_TRUE(dropFiles({tone}, left + 380 + 10, top + kBelowBlackKeys)) << "A3 took no drop";
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    ASSERT_TRUE(programInMemory());
    VstSamplerPatch* program = sampler->getProgramPatch(sampler->getProgram());
    ASSERT_EQ(program->getSampleCount(), 1);
    const VstSample* zone = program->getSample(0);
    EXPECT_EQ(zone->keyLow, 69);
    EXPECT_EQ(zone->keyHigh, 69);
    EXPECT_NEAR(playedHertz(69, 100), 441.0, 4.0);
    EXPECT_EQ(playedHertz(71, 100), 0.0) << "B3 got the file";
}

// A file manager holds the pointer for its drag: the editor hears no motion,
// only the positions the file manager sends. The host has put the editor 20
// pixels into its window, and moves it on between the last position and the
// drop. The pointer rested on B3 before the drag; the drag comes to rest on
// A3: X shows the drop's outline on A3, and the file lands there alone.
TEST_F(DroppedFilesIntoPlugin, RealInputADropFromAProgramHoldingThePointerLandsOnTheKeyShownAtItsLastPosition)
{
    const std::string tone = wave("tone.wav", 441, 60);
    const Window root = editortest::hostedRootOnX(x, host);
    ASSERT_NE(root, Window(None));
    // The host places the editor in its window, as a host centring it under a bar of its own does.
    const auto placeEditor = [&](int32_t at) {
        XMoveWindow(x.display(), root, at, 0);
        x.sync();
        settled();
        settled();
    };
    constexpr int32_t kPlaced = 20, kA3 = 380, kB3 = 400;
    placeEditor(kPlaced);
    x.waitPointerFree();
    x.moveTo(left + kPlaced + kB3 + 10, top + kBelowBlackKeys);
    editortest::delivered(x, settled);
    // Pixels of the drop's outline colour X shows over the keyboard between the two x (in the keyboard).
    const auto outlined = [&](int32_t from, int32_t to) {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> shown = host.captureEditor(width, height);
        const auto [hostLeft, hostTop] = x.rootOrigin(Window(host.editorWindow()));
        int32_t count = 0;
        for (int32_t y = top - hostTop; y < top - hostTop + 56 && y < height; ++y)
            for (int32_t at = left - hostLeft + kPlaced + from; at < left - hostLeft + kPlaced + to && at < width; ++at)
                count += y >= 0 && at >= 0 && (shown[size_t(y) * size_t(width) + size_t(at)] & 0xFFFFFF) == 0xFF9C13;
        return count;
    };
    int32_t onA3 = 0, onB3 = 0;
    ASSERT_TRUE(dropFilesAs({tone}, left + kPlaced + kA3 + 10, top + kBelowBlackKeys, true, [&] {
        onA3 = outlined(kA3, kA3 + 20);
        onB3 = outlined(kB3, kB3 + 20);
        placeEditor(kPlaced + 40);
    })) << "A3 took no drop";
    EXPECT_GT(onA3, 0) << "X shows no outline on A3 under the drag";
    EXPECT_EQ(onB3, 0) << "X shows the outline on B3, where the pointer rested before the drag";
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    ASSERT_TRUE(programInMemory());
    VstSamplerPatch* program = sampler->getProgramPatch(sampler->getProgram());
    ASSERT_EQ(program->getSampleCount(), 1);
    const VstSample* zone = program->getSample(0);
    EXPECT_EQ(zone->keyLow, 69);
    EXPECT_EQ(zone->keyHigh, 69);
    EXPECT_NEAR(playedHertz(69, 100), 441.0, 4.0);
    EXPECT_EQ(playedHertz(71, 100), 0.0) << "B3 got the file";
    EXPECT_EQ(playedHertz(67, 100), 0.0) << "G3 got the file";
}

} // namespace droppedfilesintoplugin
