// Edits of the built Tessel.so in the test host, each made as a person or a
// host makes it (values typed into the header's boxes and stepped by the
// wheel through X, undo by its key, host automation from the audio thread
// and from another one), then heard: a zone's key and velocity ranges and
// its root key are what plays right after the edit, and what the saved
// state plays once it is loaded again. Runs with a window manager and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sampler/editor/VsKeyZonesController.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "tests/support/HandDrag.h"
#include "tests/support/XTestInput.h"

namespace editsreachthesound {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
constexpr double kHertz = 200.0;
// The key-zone map (from key 12, an octave 140 pixels) and the page button.
constexpr int32_t kMapLeft = 148, kMapTop = 88, kMapHeight = 380, kOctave = 140, kFirstKey = 12;
constexpr int32_t kPageButtonX = 108, kPageButtonY = 12;
// The header's boxes of the edited zone, on the status strip 24 down.
constexpr int32_t kBoxY = 24 + 14;
constexpr int32_t kNoteLowX = 432, kNoteHighX = 468, kVelocityLowX = 504, kVelocityHighX = 540, kRootKeyX = 576;
// The zone's host parameters in channel 1's block.
constexpr int32_t kVelocityLowParameter = 128 + 74, kNoteLowParameter = 128 + 76, kNoteHighParameter = 128 + 77;

// The zone at first: keys 48 to 60 (C 2 to C 3), every velocity, root 48.
constexpr int32_t kLow = 48, kHigh = 60, kRoot = 48;

struct Heard
{
    int32_t key, velocity, root; // root 0: silent
};

struct Row
{
    const char* what;
    std::function<void(class EditsReachTheSound&)> edit;
    std::vector<Heard> heard;
};

class EditsReachTheSound : public ::testing::Test
{
public:
    // Types into a header box: a double click opens its text cell.
    void typeInto(int32_t boxX, const char* text)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + boxX, editorTop + kBoxY);
        x.sync();
        delivered();
        x.doubleClick();
        delivered();
        ASSERT_TRUE(x.typeText(text));
        x.tapKey(XK_Return);
        delivered();
    }
    void wheel(int32_t boxX, unsigned button, int32_t notches)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + boxX, editorTop + kBoxY);
        x.sync();
        delivered();
        for (int32_t n = 0; n < notches; ++n) {
            x.click(button);
            delivered();
        }
    }
    void undo()
    {
        x.tapKey(XK_z, ControlMask);
        delivered();
    }
    // A press on the map at x (the map's own pixels, mid-height), moved to
    // `toX` and let go: the map's own loop follows the pointer meanwhile.
    void dragOnMap(int32_t fromX, int32_t toX)
    {
        const int32_t y = editorTop + kMapTop + kMapHeight / 2;
        std::atomic<bool> resting{false};
        handdrag::handDrag(x, platform::IPoint{editorLeft + kMapLeft + fromX, y}, UPoint(editorLeft + kMapLeft + toX, y),
                           {}, resting, {}, {}, settled, [] { return true; });
        delivered();
    }
    // A host parameter set from the thread that renders (the plug-in takes
    // it as its audio thread's) or from a thread of its own.
    void automate(int32_t index, int32_t value, bool fromRenderThread)
    {
        const float normalised = float(value) / 127.0f;
        vst::AEffect* effect = host.effect();
        if (fromRenderThread) {
            host.render(kBlock);
            effect->setParameter(effect, index, normalised);
        } else {
            std::thread other([&] { effect->setParameter(effect, index, normalised); });
            other.join();
        }
        settled();
    }
    void reload(const std::vector<uint8_t>& chunk)
    {
        std::vector<uint8_t> bytes = chunk;
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bytes.size()), bytes.data()), 1);
    }
    std::vector<uint8_t> bankChunk()
    {
        void* data = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
        EXPECT_GT(size, 0);
        return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + std::max<intptr_t>(size, 0));
    }

    // The pitch a note renders (0 for silence), a few blocks in.
    double hertzOf(int32_t key, int32_t velocity)
    {
        host.sendMidi({{0, 0x90, uint8_t(key), uint8_t(velocity)}});
        std::vector<float> heard;
        for (int32_t b = 0; b < 8; ++b) {
            host.render(kBlock);
            if (b >= 2)
                heard.insert(heard.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        for (int32_t b = 0; b < 50 && peak(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
        if (peak(heard) < 1e-4f)
            return 0.0;
        const double period = testsupport::measurePeriod(heard);
        return period > 0.0 ? kRate / period : 0.0;
    }
    void expectHeard(const std::vector<Heard>& heard)
    {
        for (const Heard& h : heard) {
            const double hertz = hertzOf(h.key, h.velocity);
            if (h.root == 0) {
                EXPECT_EQ(hertz, 0.0) << "key " << h.key << " velocity " << h.velocity << " sounded";
            } else {
                const double wanted = kHertz * std::pow(2.0, (h.key - h.root) / 12.0);
                EXPECT_NEAR(hertz, wanted, wanted * 0.01) << "key " << h.key << " velocity " << h.velocity;
            }
        }
    }

protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        writeBytes(wave, waveBytes(44100, 44100, [](int32_t n) {
                       return int16_t(std::lround(std::sin(2.0 * M_PI * kHertz * n / kRate) * 16000.0));
                   }));
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        first = plainZoneChunk(wave, true, [&](VstSamplerEdit&, VstSamplerPatch& program, VstSample& zone) {
            zone.setKeyRange(kLow, kHigh);
            zone.rootKey = kRoot;
            zone.velocityLow = 0;
            zone.velocityHigh = 127;
            double* area = VsKeyZonesController::storedArea(&program);
            area[0] = double(kFirstKey) / 128;
            area[1] = 1.0;
            area[2] = 0.5;
            area[3] = 1.0;
        });
        ASSERT_NO_FATAL_FAILURE(reload(first));
        ASSERT_TRUE(editortest::playsSoon([&] { return hertzOf(kLow, 100) > 0.0; })) << "the zone never played";
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        editorLeft = origin.first;
        editorTop = origin.second;
        x.waitPointerFree();
        x.moveTo(editorLeft + kPageButtonX, editorTop + kPageButtonY);
        x.click();
        x.sync();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return shownAt(kMapLeft, kMapTop + 10) == 0x4A525E; }, settled))
            << "the key-zone page never showed its map";
        // A click on the zone makes it the edited one: the header shows its ranges.
        x.moveTo(editorLeft + kMapLeft + (kLow - kFirstKey) / 12 * kOctave + 40, editorTop + kMapTop + kMapHeight / 2);
        x.sync();
        delivered();
        x.click();
        delivered();
    }
    void TearDown() override
    {
        if (host.editorWindow())
            host.closeEditor();
    }
    uint32_t shownAt(int32_t ex, int32_t ey)
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        const int64_t at = int64_t(ey) * w + ex;
        return ex < w && ey < h && at < int64_t(px.size()) ? px[size_t(at)] & 0xFFFFFF : 0u;
    }
    static float peak(const std::vector<float>& v)
    {
        float p = 0.0f;
        for (float s : v)
            p = std::max(p, std::fabs(s));
        return p;
    }
    void delivered() { editortest::delivered(x, settled); }

    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    testsupport::XTestInput x;
    VstTestHost host;
    std::vector<uint8_t> first;
    int32_t editorLeft = 0, editorTop = 0;
};

// One edit after the other on the one zone; after each, notes inside and
// just outside what the edit set. Then the state saved by the host plays the
// same once the plug-in has loaded the first state and the saved one again.
TEST_F(EditsReachTheSound, RealInputEveryRangeEditIsHeardAtOnceAndAfterReopening)
{
    using E = EditsReachTheSound;
    const std::vector<Row> rows = {
        {"Note High typed wider (C 5)", [](E& t) { t.typeInto(kNoteHighX, "C5"); },
         {{61, 100, kRoot}, {72, 100, kRoot}, {84, 100, kRoot}, {85, 100, 0}}},
        {"Note High two wheel notches down", [](E& t) { t.wheel(kNoteHighX, 5, 2); },
         {{82, 100, kRoot}, {83, 100, 0}}},
        {"Note Low typed narrower (C 4)", [](E& t) { t.typeInto(kNoteLowX, "C4"); },
         {{71, 100, 0}, {72, 100, kRoot}}},
        {"Velocity High typed (97)", [](E& t) { t.typeInto(kVelocityHighX, "97"); },
         {{75, 97, kRoot}, {75, 110, 0}}},
        {"Velocity Low typed (80)", [](E& t) { t.typeInto(kVelocityLowX, "80"); },
         {{75, 79, 0}, {75, 80, kRoot}}},
        {"Root Key typed (C 4)", [](E& t) { t.typeInto(kRootKeyX, "C4"); }, {{72, 90, 72}, {80, 90, 72}}},
        {"Root Key undone", [](E& t) { t.undo(); }, {{72, 90, kRoot}}},
        {"Note High automated on the audio thread (90)", [](E& t) { t.automate(kNoteHighParameter, 90, true); },
         {{90, 90, kRoot}, {91, 90, 0}}},
        {"Note Low automated from another thread (60)", [](E& t) { t.automate(kNoteLowParameter, 60, false); },
         {{59, 90, 0}, {60, 90, kRoot}}},
        {"Velocity Low automated (10)", [](E& t) { t.automate(kVelocityLowParameter, 10, false); },
         {{60, 10, kRoot}, {60, 9, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(row.edit(*this));
        expectHeard(row.heard);
    }

    const std::vector<uint8_t> saved = bankChunk();
    ASSERT_NO_FATAL_FAILURE(reload(first));
    ASSERT_TRUE(editortest::playsSoon([&] { return hertzOf(kLow, 100) > 0.0; })) << "the first state never played";
    ASSERT_NO_FATAL_FAILURE(reload(saved));
    SCOPED_TRACE("the saved state loaded again");
    ASSERT_TRUE(editortest::playsSoon([&] { return hertzOf(60, 90) > 0.0; })) << "the saved state never played";
    expectHeard({{59, 90, 0}, {60, 90, kRoot}, {90, 90, kRoot}, {91, 90, 0}, {60, 10, kRoot}, {60, 9, 0}, {70, 98, 0}});
}

// A one-key zone at the map's default key scale (a key about 11.7 pixels
// wide): its outer pixels take its edges, so both widen by a drag; a press
// in its middle would move it. What the drags set is what plays.
TEST_F(EditsReachTheSound, RealInputAOneKeyZonesEdgesWidenItAtTheDefaultScale)
{
    ASSERT_NO_FATAL_FAILURE(typeInto(kNoteHighX, "C2"));
    expectHeard({{48, 100, kRoot}, {49, 100, 0}, {47, 100, 0}});
    const double key = kOctave / 12.0;
    const auto left = int32_t((kLow - kFirstKey) * key), right = int32_t((kLow + 1 - kFirstKey) * key);
    SCOPED_TRACE("right edge");
    ASSERT_NO_FATAL_FAILURE(dragOnMap(right - 2, int32_t((50.5 - kFirstKey) * key)));
    expectHeard({{48, 100, kRoot}, {50, 100, kRoot}, {51, 100, 0}, {47, 100, 0}});
    SCOPED_TRACE("left edge");
    ASSERT_NO_FATAL_FAILURE(dragOnMap(left + 1, int32_t((46.5 - kFirstKey) * key)));
    expectHeard({{46, 100, kRoot}, {50, 100, kRoot}, {45, 100, 0}, {51, 100, 0}});
}

} // namespace editsreachthesound
