// The zone info lines of the editor's menus and the keys a zone's trigger
// settings reserve.

#include <cstring>
#include <fstream>
#include <string>

#include "sampler/engine/ParameterMapping.h"
#include "sampler/plugin/ZoneInfo.h"
#include "EditTestSupport.h"

namespace {

using edittest::SamplerFixture;

// A stereo 32-bit float WAVE file.
void writeFloatWave(const std::filesystem::path& path, int32_t frames)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk, 8 for
    // the data header, then 8 bytes a frame.
    u32(uint32_t(36 + frames * 8));
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format tag 3 means IEEE float. The fields after it must agree: 2 channels of 4 bytes make 8
    // bytes a frame, and 48000 frames make 384000 bytes a second.
    u16(3);
    u16(2);
    u32(48000);
    u32(48000 * 8);
    u16(8);
    u16(32);
    out.write("data", 4);
    u32(uint32_t(frames * 8));
    for (int32_t i = 0; i < frames * 2; ++i) {
        const float v = 0.25f;
        out.write(reinterpret_cast<const char*>(&v), 4);
    }
}

using ZoneInfoTest = SamplerFixture;

TEST_F(ZoneInfoTest, KeysAndVelocitiesOnly)
{
    VstSample* zone = addZone(program(0), "z", 60, 60, 100, 100);
    std::string text;
    getZoneInfoText(*zone, text, false, false);
    // Equal bounds shrink to one entry without low and high. Natural notes get a blank where
    // sharps have their sign, hence the two spaces after C.
    EXPECT_EQ(text, "-TKey C  3  (60)\n-TVelocity 100");

    zone->setKeyRange(48, 72);
    zone->velocityLow = 1;
    zone->rootKey = 61;
    text.clear();
    getZoneInfoText(*zone, text, true, false);
    EXPECT_EQ(text, "-TLow Key C  2  (48) - High Key C  4  (72)\n-TLow Velocity 1 - High Velocity 100\n"
                    "-TRoot Key C# 3  (61)");
    // A null buffer is refused whatever size is claimed for it.
    EXPECT_FALSE(getZoneInfoText(*zone, nullptr, 16, false, false));
}

TEST_F(ZoneInfoTest, FileLinesAndLongPaths)
{
    const std::filesystem::path file = folder / "float.wav";
    writeFloatWave(file, 24000);
    VstSample* zone = addZone(program(0), "f", 60, 60, 0, 127, file.string());
    // Loaded first so the text can give the length and format: 24000 frames at 48000 Hz are 0.50
    // seconds.
    ASSERT_TRUE(zone->loadSample(false));
    std::string text;
    getZoneInfoText(*zone, text, false, true);
    EXPECT_NE(text.find("\n-TWave File - 0.50 sec - "), std::string::npos) << text;
    EXPECT_NE(text.find("\n-TStereo - 48000 Hz - 32 bits Float\n-T" + file.string()), std::string::npos) << text;

    struct PathCase
    {
        size_t length;
        bool whole;
    };
    for (const PathCase c : {PathCase{128, true}, PathCase{200, false}}) {
        SCOPED_TRACE(c.length);
        // The slash and ".wav" take 5 characters, so the path is exactly c.length long. At 128 it
        // is shown whole; at 200 it shrinks to 64 + 3 + 64 = 131.
        std::string path = "/" + std::string(c.length - 5, 'p') + ".wav";
        // One mark in each end that is kept, so a cut taken from the wrong place would not match.
        path[10] = 'A';
        path[path.size() - 10] = 'Z';
        VstSample* other = addZone(program(0), "p", 0, 0, 0, 127, path);
        text.clear();
        getZoneInfoText(*other, text, false, true);
        const std::string shown = text.substr(text.rfind("\n-T") + 3);
        if (c.whole)
            EXPECT_EQ(shown, path);
        else
            EXPECT_EQ(shown, path.substr(0, 64) + "..." + path.substr(path.size() - 64));
    }
    // A buffer too small is filled, never overrun.
    char small[20];
    std::memset(small, 0, sizeof small);
    ASSERT_TRUE(getZoneInfoText(*zone, small, sizeof small, false, false));
    // The buffer was zeroed, so a length of 19 means that 19 characters were written and the last
    // byte is still the terminator.
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

TEST_F(ZoneInfoTest, TriggerKeyMarks)
{
    VstSample* zone = addZone(program(0), "t", 0, 127);
    // Lists the marked keys in rising order, each followed by a space; true asks for key switches,
    // false for keyboard ranges.
    auto marks = [&](bool keySwitch) {
        uint8_t keys[128] = {};
        keySwitch ? markKeySwitchKeys(*zone, keys) : markKeyboardRangeKeys(*zone, keys);
        std::string out;
        for (int k = 0; k < 128; ++k)
            if (keys[k])
                out += std::to_string(k) + " ";
        return out;
    };
    zone->triggerController[0] = 7;
    zone->triggerController[1] = 122;
    zone->triggerController[2] = 122;
    zone->triggerLow[1] = intToNormalized(24, 0, 127);
    zone->triggerHigh[1] = intToNormalized(26, 0, 127);
    zone->triggerLow[2] = intToNormalized(30, 0, 127);
    zone->triggerHigh[2] = intToNormalized(31, 0, 127);
    std::fill(std::begin(zone->triggerCondition), std::end(zone->triggerCondition), 0);
    EXPECT_EQ(marks(true), "") << "a key switch no play-if uses marks nothing";
    zone->triggerCondition[3] = 7; // a range entry on condition 2 does not count: only the first condition does
    EXPECT_EQ(marks(true), "");
    zone->triggerCondition[2] = 6; // range entry on condition 1
    // Both ends are included, and 30 and 31 of the second condition stay out.
    EXPECT_EQ(marks(true), "24 25 26 ");
    EXPECT_EQ(marks(false), "");
    // 122 is what the key switch marks look for and 121 what the range marks look for, so the same
    // keys now move to the other list.
    zone->triggerController[1] = 121;
    EXPECT_EQ(marks(false), "24 25 26 ");
    zone->triggerHigh[1] = intToNormalized(20, 0, 127);
    EXPECT_EQ(marks(false), "") << "high below low marks nothing";
}

} // namespace
