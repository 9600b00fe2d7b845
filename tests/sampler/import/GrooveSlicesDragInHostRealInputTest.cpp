// Slices of a groove file, opened in the browser, dragged by a person
// through the X server onto the editor in the test host's window (with a
// window manager and without): each becomes a zone of its own frames,
// selected; on the program list slices 2 and 5 land two and five keys above
// the groove's start key, on the keyboard they take the keys of the drop.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "sampler/browser/FileNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/import/ZeroXFileNode.h"
#include "tests/sampler/browser/EditorDragSupport.h"
#include "tests/sampler/browser/SoxWaves.h"

namespace grooveslicesdrag {

namespace fs = std::filesystem;

class GrooveSlicesDragInHost : public droptest::EditorDragFixture
{
protected:
    void SetUp() override
    {
        for (int32_t k = 0; k < FileNode::getFileKindCount(); ++k)
            factories.push_back(*FileNode::getFileKind(k));
        EditorDragFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(registerZeroXFileKind());
        wave = folder / "beat.wav";
        ASSERT_EQ(soxwaves::soxTone(wave, 0.2), 0);
    }
    void TearDown() override
    {
        EditorDragFixture::TearDown();
        for (int32_t k = 0; k < int32_t(factories.size()); ++k)
            FileNode::setFileKindFactory(k, factories[size_t(k)].factory, factories[size_t(k)].check);
    }

    fs::path wave;
    std::vector<FileNode::FileTypeDesc> factories;
};

TEST_F(GrooveSlicesDragInHost, RealInputSlicesTwoAndFiveKeepTheirFramesAndLandByTheDropsMapping)
{
    // Markers every 1000 frames: eight slices.
    std::vector<uint32_t> markers;
    for (uint32_t m = 0; m <= 8; ++m)
        markers.push_back(m * 1000);
    const int32_t dropKey = firstC();
    struct Case
    {
        const char* what;
        bool onKeyboard;
        int32_t baseKey;
        int32_t keys[2];
    };
    // The keyboard's mapping lays the new zones out anew from the key of the
    // drop, one key each; the program list maps nothing, so the slices keep
    // their places in the groove from its start key (its base key, else 36).
    const Case cases[] = {
        {"on the keyboard", true, -1, {dropKey, dropKey + 1}},
        {"on the keyboard, with a base key", true, 72, {dropKey, dropKey + 1}},
        {"on the program list", false, -1, {36 + 2, 36 + 5}},
        {"on the program list, with a base key", false, 72, {72 + 2, 72 + 5}},
    };
    const int32_t placed[] = {2, 5};
    int32_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program(0)->clear(false);
        sampler->programChanged(program(0), false);
        const fs::path file = folder / ("groove" + std::to_string(made++) + ".zgr");
        importtest::writeBytes(file, importtest::Groove::of(markers, wave.string(), c.baseKey).build());
        BrowserNode* groove = node(file.string());
        ASSERT_NE(groove, nullptr);
        const std::vector<BrowserNode*> slices = childrenOf(groove);
        ASSERT_EQ(slices.size(), 8u);
        drag({slices[2], slices[5]}, c.onKeyboard ? keyOnRoot(dropKey, 0.4375) : rowOnRoot(0));
        ASSERT_TRUE(waitFor([&] { return program(0)->getSampleCount() == 2; })) << program(0)->getSampleCount();
        for (int32_t z = 0; z < 2; ++z) {
            SCOPED_TRACE(testing::Message() << "slice " << placed[z]);
            VstSample* zone = program(0)->getSample(z);
            EXPECT_EQ(zone->keyLow, c.keys[z]);
            EXPECT_EQ(zone->keyHigh, c.keys[z]);
            EXPECT_EQ(zone->rootKey, c.keys[z]);
            EXPECT_EQ(zone->getSampleStart(), double(markers[size_t(placed[z])]));
            EXPECT_EQ(zone->getSampleEnd(), double(markers[size_t(placed[z]) + 1]));
            EXPECT_TRUE(zone->flags & VstSample::kSelected);
        }
    }
}

} // namespace grooveslicesdrag
