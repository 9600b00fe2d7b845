// Edits of the built Tessel.so in the test host, each made as a person or a
// host makes it (values typed into the header's boxes and stepped by the
// wheel through X, undo by its key, host automation from the audio thread
// and from another one), then heard: a zone's key and velocity ranges and
// its root key are what plays right after the edit, and what the saved
// state plays once it is loaded again. So are the pages' controls: the
// amplifier's release dragged on the sound page and its filter type, the
// global page's channel volume, pan and transpose, the wave page's loop mode
// and points, and the zone menu's Mute, at 44.1, 48 and 96 kHz. Runs with a
// window manager and without.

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
// The other pages' buttons, lit along their foot when shown.
constexpr int32_t kGlobalButtonX = 40, kWaveButtonX = 176, kSoundButtonX = 244, kLitY = 19;
constexpr uint32_t kLit = 0xE8A23A;
// The global page's first channel: its volume, pan and transpose boxes.
constexpr int32_t kChannelY = 52 + 56 + 10, kChannelVolumeX = 36 + 408 + 22, kChannelPanX = 36 + 456 + 20,
                  kChannelTransposeX = 36 + 588 + 18;
// The wave page's loop line: mode menu, start, end and tune boxes.
constexpr int32_t kLoopY = 52 + 368 + 9, kLoopModeX = 52 + 60, kLoopStartX = 212 + 32, kLoopEndX = 344 + 32,
                  kLoopTuneX = 572 + 20;
// The sound page's filter menu, and the amplifier envelope's release point
// at the end of the sustain gap on its bottom line; 100 pixels at the page's
// first zoom over four points are this many seconds.
constexpr int32_t kFilterY = 52 + 396 + 9, kFilterX = 16 + 60, kReleaseX = 459, kReleaseY = 340;
constexpr double kReleasePer100 = 100.0 * (0.55 * 0.55 * 0.55 * 2.99 + 0.01) / 625.0 * 10.0;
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

    // A click on a page's button, once X shows the button lit.
    void showPage(int32_t buttonX)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + buttonX, editorTop + kPageButtonY);
        x.sync();
        delivered();
        x.click();
        delivered();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return shownAt(buttonX, kLitY) == kLit; }, settled))
            << "the page of the button at " << buttonX << " never showed";
    }
    // Types into a value box of the page (the editor's own pixels).
    void typeAt(int32_t ex, int32_t ey, const char* text)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + ex, editorTop + ey);
        x.sync();
        delivered();
        x.doubleClick();
        delivered();
        ASSERT_TRUE(x.typeText(text));
        x.tapKey(XK_Return);
        delivered();
    }
    // Wheel notches over a control (down: an option menu's next choice).
    void wheelAt(int32_t ex, int32_t ey, unsigned button, int32_t notches)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + ex, editorTop + ey);
        x.sync();
        delivered();
        for (int32_t n = 0; n < notches; ++n) {
            x.click(button);
            delivered();
        }
    }
    // A choice of the zone's right-click menu on the key-zone map, by keys
    // from the menu's own loop.
    void zoneMenu(int32_t downs)
    {
        int32_t idles = 0;
        bool chosen = false;
        host.onMasterIdle = [&] {
            if (chosen || ++idles < 20)
                return;
            for (int32_t i = 0; i < downs; ++i)
                x.tapKey(XK_Down);
            x.tapKey(XK_Return);
            x.sync();
            chosen = true;
        };
        x.waitPointerFree();
        x.moveTo(editorLeft + kMapLeft + (kLow - kFirstKey) / 12 * kOctave + 40, editorTop + kMapTop + kMapHeight / 2);
        x.sync();
        delivered();
        x.click(3);
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return chosen; }, settled)) << "the zone's menu never ran";
        host.onMasterIdle = nullptr;
        delivered();
    }

    // Presses at the editor's (ex, ey), moves right in ten steps of `step`
    // pixels and lets go. The moves go from the editor's loop (the host's
    // idle) or from the pump, whichever runs while the press is held.
    void dragRight(int32_t ex, int32_t ey, int32_t step)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + ex, editorTop + ey);
        x.sync();
        delivered();
        bool released = false;
        int32_t calls = 0, moved = 0;
        const auto next = [&] {
            if (released || ++calls % 3)
                return;
            if (moved == 10) {
                x.buttonUp();
                released = true;
            } else {
                ++moved;
                x.moveTo(editorLeft + ex + step * moved, editorTop + ey);
            }
            x.sync();
        };
        host.onMasterIdle = next;
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return released; },
                                           [&] {
                                               settled();
                                               next();
                                           }))
            << "the press was never let go";
        host.onMasterIdle = nullptr;
        if (!released) {
            x.buttonUp();
            x.sync();
        }
        delivered();
    }
    // The seconds a note held eight blocks sounds after its release, down to -60 dB.
    double tailSeconds()
    {
        host.sendMidi({{0, 0x90, uint8_t(kRoot), 100}});
        for (int32_t b = 0; b < 8; ++b)
            host.render(kBlock);
        const float floor = peak(host.outputs()[0]) * 0.001f;
        host.sendMidi({{0, 0x80, uint8_t(kRoot), 0}});
        int32_t last = 0;
        for (int32_t b = 0; b < int32_t(3.0 * rate / kBlock); ++b) {
            host.render(kBlock);
            if (peak(host.outputs()[0]) > floor)
                last = b + 1;
        }
        return last * double(kBlock) / rate;
    }

    // A note of the root key as it sounds: the level of each side a few
    // blocks in, its pitch, and the peak once it has been held `heldSeconds`.
    struct Sound
    {
        double left = 0.0, right = 0.0, hertz = 0.0, lateLeft = 0.0;
        double db() const { return 20.0 * std::log10(std::max(left, 1e-9)); }
    };
    Sound noteOf(double heldSeconds = 0.0)
    {
        Sound s;
        host.sendMidi({{0, 0x90, uint8_t(kRoot), 100}});
        std::vector<float> left, right;
        double sumL = 0.0, sumR = 0.0;
        const int32_t held = std::max(8, int32_t(heldSeconds * rate / kBlock));
        for (int32_t b = 0; b < held; ++b) {
            host.render(kBlock);

            if (b >= 2 && b < 8) {
                left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
                for (size_t i = 0; i < host.outputs()[0].size(); ++i) {
                    sumL += double(host.outputs()[0][i]) * host.outputs()[0][i];
                    sumR += double(host.outputs()[1][i]) * host.outputs()[1][i];
                }
            }
        }
        s.lateLeft = peak(host.outputs()[0]);
        host.sendMidi({{0, 0x80, uint8_t(kRoot), 0}});
        for (int32_t b = 0; b < int32_t(3.0 * rate / kBlock) && peak(host.outputs()[0]) + peak(host.outputs()[1]) > 1e-7f; ++b)
            host.render(kBlock);
        s.left = std::sqrt(sumL / std::max<size_t>(left.size(), 1));
        s.right = std::sqrt(sumR / std::max<size_t>(left.size(), 1));
        const double period = peak(left) > 1e-4f ? testsupport::measurePeriod(left) : 0.0;
        s.hertz = period > 0.0 ? rate / period : 0.0;
        return s;
    }

    // The pitch a note renders (0 for silence), a few blocks in.
    double hertzOf(int32_t key, int32_t velocity) { return heardHertz(host, key, velocity, kBlock, rate); }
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
        host.start(float(rate), kBlock);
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
        // The restore returns once the played program's audio is in memory: its first note sounds.
        ASSERT_GT(hertzOf(kLow, 100), 0.0) << "the zone did not play after the restore";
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
    double rate = kRate;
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
    ASSERT_GT(hertzOf(kLow, 100), 0.0) << "the first state did not play after its restore";
    ASSERT_NO_FATAL_FAILURE(reload(saved));
    SCOPED_TRACE("the saved state loaded again");
    ASSERT_GT(hertzOf(60, 90), 0.0) << "the saved state did not play after its restore";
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

// The pages' controls of the same zone and its channel, each changed through
// X and then heard on the zone's root key, at the host's rate of the row set.
class PageEditsReachTheSound : public EditsReachTheSound, public ::testing::WithParamInterface<double>
{
public:
    PageEditsReachTheSound() { rate = GetParam(); }
};

struct PageRow
{
    const char* what;
    std::function<void(PageEditsReachTheSound&)> edit;
    std::function<void(const EditsReachTheSound::Sound&)> heard;
};

TEST_P(PageEditsReachTheSound, RealInputEveryPageControlIsHeardAtOnceAndAfterReopening)
{
    using P = PageEditsReachTheSound;
    const Sound before = noteOf(1.25);
    ASSERT_NEAR(before.hertz, kHertz, 2.0);
    ASSERT_NEAR(before.left, before.right, before.left * 0.02) << "the zone does not start centred";
    ASSERT_LT(before.lateLeft, 1e-4) << "the one-second sample still sounds after it ended";
    const double shortTail = tailSeconds();
    ASSERT_LT(shortTail, 0.1) << "the first release is not short";
    // The long release as it sounds at `ratio` times the sample's speed: cut
    // where the one-second sample ends.
    const auto tailAt = [this, shortTail](double ratio) {
        const double sampleLeft = 1.0 / ratio - 8.0 * kBlock / rate;
        EXPECT_NEAR(tailSeconds() - shortTail, std::min(kReleasePer100, sampleLeft), 0.06);
    };
    const auto longTail = [tailAt](const Sound&) { tailAt(1.0); };
    // A full pan gives its side what the centre shares between both: 6 dB more.
    const double fullSideDb = 20.0 * std::log10(2.0);
    const double transposed = kHertz * std::pow(2.0, 7.0 / 12.0);
    // What the edits before the mute leave: 6 dB down, all left, a fifth up, looping.
    const auto edited = [=](const Sound& s) {
        EXPECT_NEAR(s.db() - before.db(), -6.0 + fullSideDb, 0.5);
        EXPECT_LT(s.right, s.left * 0.01) << "the right side sounds";
        EXPECT_NEAR(s.hertz, transposed, transposed * 0.005);
        EXPECT_GT(s.lateLeft, 0.05) << "the note did not loop past the sample's end";
        tailAt(transposed / kHertz);
    };
    const std::vector<PageRow> rows = {
        {"Sound: the amplifier's release point dragged 100 pixels right",
         [](P& t) {
             t.showPage(kSoundButtonX);
             t.dragRight(kReleaseX, kReleaseY, 10);
         },
         longTail},
        {"Global: channel volume typed (-6 dB)",
         [](P& t) {
             t.showPage(kGlobalButtonX);
             t.typeAt(kChannelVolumeX, kChannelY, "-6");
         },
         [before](const Sound& s) {
             EXPECT_NEAR(s.db() - before.db(), -6.0, 0.5);
             EXPECT_NEAR(s.left, s.right, s.left * 0.02);
         }},
        {"Global: channel pan typed (L64)", [](P& t) { t.typeAt(kChannelPanX, kChannelY, "L64"); },
         [=](const Sound& s) {
             EXPECT_NEAR(s.db() - before.db(), -6.0 + fullSideDb, 0.5);
             EXPECT_LT(s.right, s.left * 0.01) << "the right side sounds";
         }},
        {"Global: channel transpose typed (+7)", [](P& t) { t.typeAt(kChannelTransposeX, kChannelY, "7"); },
         [=](const Sound& s) {
             EXPECT_NEAR(s.hertz, transposed, transposed * 0.005);
             EXPECT_NEAR(s.db() - before.db(), -6.0 + fullSideDb, 0.5);
         }},
        {"Wave: loop start and end typed, mode chosen by the wheel (Loop Until Release)",
         [](P& t) {
             t.showPage(kWaveButtonX);
             t.wheelAt(kLoopModeX, kLoopY, 5, 1);
             t.typeAt(kLoopEndX, kLoopY, "30000");
             t.typeAt(kLoopStartX, kLoopY, "20000");
         },
         [](const Sound& s) { EXPECT_GT(s.lateLeft, 0.05) << "the note did not loop past the sample's end"; }},
        {"Sound: filter type by the wheel (HighPass)",
         [](P& t) {
             t.showPage(kSoundButtonX);
             t.wheelAt(kFilterX, kFilterY, 5, 2);
         },
         [before](const Sound& s) {
             EXPECT_LT(s.db() - before.db(), -40.0) << "a 200 Hz note passes the open high-pass";
         }},
        {"Sound: filter type back (LowPass 12dB)", [](P& t) { t.wheelAt(kFilterX, kFilterY, 4, 2); }, edited},
        {"Key zones: the zone's menu, Mute",
         [](P& t) {
             t.showPage(kPageButtonX);
             t.zoneMenu(7);
         },
         [](const Sound& s) { EXPECT_LT(s.left + s.right, 1e-5) << "the muted zone sounds"; }},
    };
    for (const PageRow& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(row.edit(*this));
        row.heard(noteOf(1.25));
    }
    const std::vector<uint8_t> muted = bankChunk();
    {
        SCOPED_TRACE("Key zones: the zone's menu, Mute again");
        zoneMenu(7);
        edited(noteOf(1.25));
    }
    const std::vector<uint8_t> saved = bankChunk();

    ASSERT_NO_FATAL_FAILURE(reload(first));
    ASSERT_GT(hertzOf(kLow, 100), 0.0) << "the first state did not play after its restore";
    ASSERT_NO_FATAL_FAILURE(reload(muted));
    {
        SCOPED_TRACE("the muted state loaded again");
        ASSERT_EQ(hertzOf(kLow, 100), 0.0) << "the muted zone plays";
    }
    ASSERT_NO_FATAL_FAILURE(reload(saved));
    SCOPED_TRACE("the saved state loaded again");
    ASSERT_GT(hertzOf(kLow, 100), 0.0) << "the saved state did not play after its restore";
    edited(noteOf(1.25));
}

INSTANTIATE_TEST_SUITE_P(Rates, PageEditsReachTheSound, ::testing::Values(44100.0, 48000.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::to_string(int32_t(info.param)) + "Hz";
                         });

} // namespace editsreachthesound
