// Tessel.so's editor as a host meets it: the test host loads the built
// module, opens the editor into a window of its own, sends it keys through
// the editor key opcode and resizes its window when asked; what X shows of
// that window is each layout's reference picture.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "framework/gui/window/UKeyCode.h"
#include "platform/vst/Vst2.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/ChildProcess.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace tesseleditorhosttest {

constexpr uint32_t kBackground = 0x1C1F24;
constexpr const char* kReferences = "tests/fixtures/tessel-skin";

class TesselEditorHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start();
    }
    platform::Bitmap shown()
    {
        return editortest::shownInHost(host, [this] { host.idleEditor(); });
    }
    void key(int32_t virt)
    {
        host.dispatch(vst::effEditKeyDown, 0, virt, nullptr, 0.0f);
        host.dispatch(vst::effEditKeyUp, 0, virt, nullptr, 0.0f);
    }
    VstTestHost host;
};

TEST_F(TesselEditorHost, OpensInTheHostsWindowAndFollowsThePageKeys)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    EXPECT_TRUE(host.effect()->flags & vst::effFlagsHasEditor);
    ASSERT_EQ(host.openEditor(), 1);
    EXPECT_EQ(host.editorRect.right, 800);
    EXPECT_EQ(host.editorRect.bottom, 400);
    fieldtest::matchReferencePicture(shown(), "macro-editor-plugin.png", kBackground, kReferences);

    // The host is asked once for each layout switch, and not for a page
    // switch within the layout.
    host.sizeRequests.clear();
    key(UKeyCode::kF1 + 5); // F6: the global page, in the full layout
    const platform::Bitmap global = shown();
    using Sizes = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(host.sizeRequests, (Sizes{{800, 580}}));
    EXPECT_EQ(global.height(), 580);
    fieldtest::matchReferencePicture(global, "editor-global-plugin.png", kBackground, kReferences);
    key(UKeyCode::kF1 + 10); // F11: the options page
    shown();
    EXPECT_EQ(host.sizeRequests, (Sizes{{800, 580}}));

    key(UKeyCode::kF1 + 11); // F12: the macro page again
    const platform::Bitmap macro = shown();
    EXPECT_EQ(host.sizeRequests, (Sizes{{800, 580}, {800, 400}}));
    EXPECT_EQ(macro.height(), 400);
    fieldtest::matchReferencePicture(macro, "macro-editor-plugin.png", kBackground, kReferences);
    host.closeEditor();
    // Opened again, it builds the page it was left on; the host then ends
    // the plug-in with the editor open (effClose alone).
    ASSERT_EQ(host.openEditor(), 1);
    EXPECT_EQ(host.editorRect.bottom, 400);
    host.idleEditor();
    host.unload();
}

// Parts of what X shows: the program's name, the edited zone's output menu
// and the selection lamp beside the pedals.
struct Area
{
    const char* what;
    int32_t left, top, right, bottom;
};
constexpr Area kStartupAreas[] = {
    {"program name", 488, 2, 584, 22}, {"zone output", 116, 28, 174, 48}, {"selection lamp", 760, 2, 776, 16}};

platform::Bitmap cut(const platform::Bitmap& shown, const Area& a)
{
    platform::Bitmap part(a.right - a.left, a.bottom - a.top);
    for (int32_t y = a.top; y < a.bottom && y < shown.height(); ++y)
        for (int32_t x = a.left; x < a.right && x < shown.width(); ++x)
            part.at(x - a.left, y - a.top) = shown.at(x, y);
    return part;
}

// A fresh instance's editor shows, before any program change, what the
// sampler holds: its program's name, a disabled output menu (there is no
// edited zone) and the lamp of "no zone selected". The host's own program
// name stays the plug-in's.
TEST_F(TesselEditorHost, AFreshInstancesEditorShowsItsProgramBeforeAnyChange)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    ASSERT_EQ(host.openEditor(), 1);
    const platform::Bitmap fresh = shown();
    platform::Bitmap reference;
    ASSERT_TRUE(platform::readImageFile(fieldtest::referencePicturePath(kReferences, "macro-editor-plugin.png"),
                                        reference));
    for (const Area& a : kStartupAreas) {
        SCOPED_TRACE(a.what);
        const fieldtest::PictureDifference d = fieldtest::comparePictures(cut(fresh, a), cut(reference, a), kBackground);
        EXPECT_TRUE(d.withinTolerance()) << d.differing << " of " << d.ink << " pixels differ";
    }
    EXPECT_EQ(host.text(vst::effGetProgramName), "Tessel");

    // Program 2 and back to program 1 on channel 1: the first program
    // changes show the same as the start did.
    const auto playProgram = [this](uint8_t program) {
        host.sendMidi({{0, 0xC0, program, 0}});
        host.render(64);
        host.idleEditor();
        return shown();
    };
    EXPECT_NE(fieldtest::comparePictures(cut(playProgram(1), kStartupAreas[0]), cut(fresh, kStartupAreas[0]),
                                         kBackground).differing,
              0)
        << "program 2 was never shown";
    const platform::Bitmap changed = playProgram(0);
    for (const Area& a : kStartupAreas) {
        SCOPED_TRACE(a.what);
        const fieldtest::PictureDifference d = fieldtest::comparePictures(cut(changed, a), cut(fresh, a), kBackground);
        EXPECT_EQ(d.differing, 0);
    }
    EXPECT_EQ(host.text(vst::effGetProgramName), "Tessel");
    host.closeEditor();
}

// A program as a user leaves it: named, with two named zones over their own
// keys and velocities.
std::vector<uint8_t> namedZonesProgram(const std::filesystem::path& wave)
{
    editortest::NoPluginGlobals noGlobals;
    return plugintest::plainZoneChunk(wave, false, [&](VstSamplerEdit& maker, VstSamplerPatch& program, VstSample& low) {
        program.setName("Grand Piano");
        low.setName("Piano Low");
        low.setKeyRange(21, 59);
        low.rootKey = 48;
        VstSample* high = plugintest::newPlainZone(maker, &program, wave, 60, 108, 72);
        high->setName("Piano High");
        high->velocityLow = 20;
        high->velocityHigh = 110;
        high->rootKey = 66;
        EXPECT_TRUE(program.addSample(high));
    });
}

// The colours X shows from (left, top) to (right, bottom), row by row.
std::vector<uint32_t> pixelsIn(const platform::Bitmap& shown, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    std::vector<uint32_t> pixels;
    for (int32_t y = top; y < bottom && y < shown.height(); ++y)
        for (int32_t x = left; x < right && x < shown.width(); ++x)
            pixels.push_back(shown.at(x, y) & 0xFFFFFF);
    return pixels;
}

// What X shows of the header and the status strip: the program's name, the
// edited zone's name and output, and its key and velocity range and root key.
platform::Bitmap topStrip(const platform::Bitmap& shown)
{
    platform::Bitmap strip(shown.width(), 52);
    for (int32_t y = 0; y < strip.height() && y < shown.height(); ++y)
        for (int32_t x = 0; x < strip.width(); ++x)
            strip.at(x, y) = shown.at(x, y);
    return strip;
}

// Tessel.so holds the program of named zones; its editor is open.
class TesselEditorWithProgram : public TesselEditorHost
{
protected:
    // What X shows of the tip display's part of the status strip, where a tip's text lands.
    std::vector<uint32_t> tipArea()
    {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> now = host.captureEditor(width, height);
        std::vector<uint32_t> area;
        for (int32_t yy = 29; yy < 47 && !now.empty(); ++yy)
            for (int32_t xx = 688; xx < 792; ++xx)
                area.push_back(now[size_t(yy) * size_t(width) + size_t(xx)]);
        return area;
    }
    void openWithNamedZones()
    {
        const auto wave = std::filesystem::path(files.path()) / "piano.wav";
        plugintest::writeWave(wave, 4000);
        const std::vector<uint8_t> chunk = namedZonesProgram(wave);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        ASSERT_EQ(host.openEditor(), 1);
    }
    // The host's window shows on X.
    void waitUntilViewable(testsupport::XTestInput& x)
    {
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, [this] { host.idleEditor(); }))
            << "the host's window never showed";
    }
    testsupport::TempHome files;
};

TEST_F(TesselEditorWithProgram, TheTopStripShowsTheProgramAndTheEditedZone)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    ASSERT_NO_FATAL_FAILURE(openWithNamedZones());
    fieldtest::matchReferencePicture(topStrip(shown()), "top-strip-program.png", kBackground, kReferences);
    host.closeEditor();
}

// A person rests the pointer on the edited zone's "Note High": the tip
// display on the strip's right shows the box's tip with its value, whole.
TEST_F(TesselEditorWithProgram, RealInputTheTipDisplayShowsTheHoveredBoxAndItsValue)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_NO_FATAL_FAILURE(openWithNamedZones());
    ASSERT_NO_FATAL_FAILURE(waitUntilViewable(x));
    const auto idle = [this] { host.idleEditor(); };
    const std::vector<uint32_t> before = tipArea();
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(left + 452 + 16, top + 24 + 14);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return tipArea() != before; }, idle)) << "no tip after resting on the box";
    fieldtest::matchReferencePicture(topStrip(shown()), "top-strip-tip.png", kBackground, kReferences);
    host.closeEditor();
}

// The edited zone's name in the status strip, as X shows it.
std::vector<uint32_t> zoneName(const platform::Bitmap& shown) { return pixelsIn(shown, 8, 28, 92, 48); }

// A person switches on "Key selects its zones" on the Options page: a note
// of the edited channel then makes the zone it sounds the edited one, while
// the same note on another channel that plays the same program leaves the
// editor as it was.
TEST_F(TesselEditorWithProgram, RealInputOnlyTheEditedChannelsNotesPickTheEditedZone)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_NO_FATAL_FAILURE(openWithNamedZones());
    ASSERT_NO_FATAL_FAILURE(waitUntilViewable(x));
    const auto idle = [this] { host.idleEditor(); };
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(left + 380, top + 11); // "Options"
    x.click();
    x.sync();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !host.sizeRequests.empty(); }, idle)) << "no Options page";
    const uint32_t unlit = shown().at(24, 93);
    x.moveTo(left + 24, top + 93); // "Key selects its zones"
    x.click();
    x.sync();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return shown().at(24, 93) != unlit; }, idle)) << "the switch stayed off";

    const std::vector<uint32_t> before = zoneName(shown());
    const auto play = [this](uint8_t channel, uint8_t key) {
        host.sendMidi({{0, uint8_t(0x90 | channel), key, 100}});
        host.render(64);
        host.sendMidi({{0, uint8_t(0x80 | channel), key, 0}});
        host.render(64);
    };
    host.sendMidi({{0, 0xC1, 0, 0}}); // the second channel plays the first program too
    host.render(64);
    play(1, 72); // "Piano High" sounds on the second channel
    EXPECT_EQ(zoneName(shown()), before) << "a note of another channel picked a zone";
    play(0, 72);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return zoneName(shown()) != before; }, idle))
        << "the edited channel's note did not pick its zone";
    host.closeEditor();
}

// Resting the pointer on a control of the global, key-zone and options
// pages shows its tip in the header's tip display.
TEST_F(TesselEditorWithProgram, RealInputTheControlsOfThePagesShowTheirTips)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_NO_FATAL_FAILURE(openWithNamedZones());
    ASSERT_NO_FATAL_FAILURE(waitUntilViewable(x));
    const auto idle = [this] { host.idleEditor(); };
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    struct Case
    {
        const char* control;
        int32_t page; // its F key
        int32_t x, y; // in the window
    };
    const Case cases[] = {
        {"Clear All", UKeyCode::kF1 + 5, 160, 52 + 426},
        {"the zones' lock", UKeyCode::kF1 + 6, 768, 52 + 20},
        {"Quality", UKeyCode::kF1 + 10, 632, 52 + 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        key(c.page);
        // Away from any control first: the display shows no tip.
        x.moveTo(left + 4, top + 52 + 448);
        x.sync();
        testsupport::pumpUntil([] { return false; }, idle, std::chrono::milliseconds(600));
        const std::vector<uint32_t> before = tipArea();
        x.moveTo(left + c.x, top + c.y);
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return tipArea() != before; }, idle))
            << "no tip after resting on the control";
    }
    host.closeEditor();
}

std::function<bool(const platform::Bitmap&)> looksLike(const char* reference)
{
    return [reference](const platform::Bitmap& shown) {
        return fieldtest::looksLikeReference(shown, reference, kBackground, kReferences);
    };
}

// The header's sustain pedal lamp, in both layouts.
std::vector<uint32_t> sustainLamp(const platform::Bitmap& shown) { return pixelsIn(shown, 748, 12, 756, 20); }

// A host that never calls the editor's idle: our own timer shows what the
// host's calls change, what a person does in the window and what the audio
// thread leaves for the status lamps (with a window manager and without).
TEST_F(TesselEditorHost, RealInputWithoutTheHostsIdleTheEditorRunsOnItsOwn)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_EQ(host.openEditor(), 1);
    const auto showsReference = [this](const char* name) {
        fieldtest::matchReferencePicture(editortest::shownWhen(host, looksLike(name)), name, kBackground, kReferences);
    };
    showsReference("macro-editor-plugin.png");

    // A click on "Global": the page changes at once, and the host's window
    // follows at the host's next call (our timer does not call the host's windows).
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(left + 40, top + 12);
    x.click();
    x.sync();
    for (int i = 0; i < 2000 && host.sizeRequests.empty(); ++i) {
        host.dispatch(vst::effGetProgram);
        usleep(10000);
    }
    ASSERT_FALSE(host.sizeRequests.empty()) << "the click at " << left + 40 << "," << top + 12 << " changed nothing";
    EXPECT_EQ(host.sizeRequests.back(), std::make_pair(800, 580));
    const platform::Bitmap global = editortest::shownWhen(host, looksLike("editor-global-plugin.png"));
    fieldtest::matchReferencePicture(global, "editor-global-plugin.png", kBackground, kReferences);

    // The sustain pedal on the edited channel lights its lamp, and off again.
    const std::vector<uint32_t> unlit = sustainLamp(global);
    host.sendMidi({{0, 0xB0, 64, 127}});
    host.render(64);
    const auto lamp = [&](bool lit) {
        return sustainLamp(editortest::shownWhen(host, [&](const platform::Bitmap& shown) {
                   return (sustainLamp(shown) != unlit) == lit;
               })) != unlit;
    };
    EXPECT_TRUE(lamp(true)) << "the pedal's lamp never lit";
    host.sendMidi({{0, 0xB0, 64, 0}});
    host.render(64);
    EXPECT_FALSE(lamp(false)) << "the pedal's lamp stayed lit";

    key(UKeyCode::kF1 + 11); // F12 from the host: the macro page again
    EXPECT_EQ(host.sizeRequests.back(), std::make_pair(800, 400));
    showsReference("macro-editor-plugin.png");
    host.closeEditor();
}

// A host that idles the editor every few milliseconds gets each call back at
// once: a call that waits (the thread gave the processor up) for 4 ms or
// more would hold the host's windows and its other plug-ins that long.
TEST_F(TesselEditorHost, AHostThatIdlesOftenGetsEachIdleCallBackAtOnce)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    ASSERT_EQ(host.openEditor(), 1);
    shown();
    const auto waits = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    };
    int32_t held = 0;
    double longest = 0.0;
    for (int32_t call = 0; call < 300; ++call) {
        const long waitsBefore = waits();
        const auto start = std::chrono::steady_clock::now();
        host.idleEditor();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (waits() != waitsBefore && ms >= 4.0) {
            ++held;
            longest = std::max(longest, ms);
        }
        usleep(3000);
    }
    EXPECT_EQ(held, 0) << "of 300 idle calls, 3 ms apart, " << held << " waited, up to " << longest << " ms";
    host.closeEditor();
}

// The macro page's area chosen with the pointer ("Key Zones") is the one a
// reopened editor shows, not the first.
TEST_F(TesselEditorHost, RealInputAReopenedEditorShowsTheMacroAreaItHad)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    const auto idle = [this] { host.idleEditor(); };
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, idle)) << "the host's window never showed";
    // The area's switches and what they show under them (from 94).
    const auto rows = [](const platform::Bitmap& shown, int32_t from) {
        std::vector<uint32_t> pixels;
        for (int32_t y = from; y < 316; ++y)
            for (int32_t xx = 8; xx < 792; ++xx)
                pixels.push_back(shown.at(xx, y) & 0xFFFFFF);
        return pixels;
    };
    const auto area = [&](const platform::Bitmap& shown) { return rows(shown, 60); };
    const platform::Bitmap firstShown = shown();
    const std::vector<uint32_t> firstContent = rows(firstShown, 94);
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(left + 108 + 44, top + 64 + 10);
    x.click();
    x.sync();
    // The switch lights at once, the area under it at the next pass: the new
    // area once it shows, then drawn whole (a loaded machine may show it half
    // painted at first).
    ASSERT_NE(rows(editortest::shownWhen(
                       host, [&](const platform::Bitmap& shown) { return rows(shown, 94) != firstContent; }),
                   94),
              firstContent)
        << "the click on \"Key Zones\" changed nothing";
    const platform::Bitmap chosen = editortest::shownInHost(host, idle);
    host.closeEditor();
    ASSERT_EQ(host.openEditor(), 1);
    const platform::Bitmap reopened =
        editortest::shownWhen(host, [&](const platform::Bitmap& shown) { return area(shown) == area(chosen); });
    EXPECT_TRUE(area(reopened) == area(chosen)) << "the reopened editor shows another area";
    host.closeEditor();
}

// The editor closed, or the plug-in ended with it open, while our own timer
// is due and running: nothing of either is touched afterwards (ASan), again
// and again, beside a second instance of the module.
TEST_F(TesselEditorHost, ClosingOrEndingWhileOurOwnIdleRunsIsClean)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        VstTestHost other;
        other.canDos.push_back("sizeWindow");
        ASSERT_TRUE(other.load()) << other.error();
        other.start();
        ASSERT_EQ(other.openEditor(), 1);
        // Painted by our timer: it runs.
        editortest::shownWhen(other, [](const platform::Bitmap& shown) { return shown.at(400, 200) != 0x808080; });
        // The timer's next passes are due while the host goes on without idle.
        usleep(useconds_t(1000 * (round * 7 % 40)));
        if (round % 2 == 0)
            other.closeEditor();
        if (round % 3 == 0)
            other.dispatch(vst::effGetProgram);
        other.unload();
    }
}

using TesselEditorHeadless = childprocess::ChildProcessTest;

TEST_F(TesselEditorHeadless, WithoutADisplayTheEditorIsThereButOpensNothing)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            VstTestHost headless;
            CHILD_CHECK(headless.load());
            headless.start();
            CHILD_CHECK(headless.effect()->flags & vst::effFlagsHasEditor);
            CHILD_CHECK(headless.openEditor() == 0);
            CHILD_CHECK(headless.dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x400001))) == 0);
            headless.idleEditor();
            headless.unload();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every poll() the calling thread makes from now on is counted and answered
// "nothing ready" instead of running; the thread keeps the filter to its end.
std::atomic<int32_t> trappedPolls{0};

void onTrappedPoll(int, siginfo_t*, void* context)
{
    trappedPolls.fetch_add(1);
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = 0;
}

bool trapPollsOfThisThread()
{
    struct sigaction action{};
    action.sa_sigaction = onTrappedPoll;
    action.sa_flags = SA_SIGINFO;
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        return false;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_poll, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ppoll, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    sock_fprog program{uint16_t(sizeof filter / sizeof *filter), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

using TesselEditorOwnProcess = childprocess::ChildProcessTest;

// A host that idles the open editor while nothing happens: the idle calls
// make no poll() of the X connection (the kernel's watch tells that nothing
// came), in the built plug-in as a host loads it.
TEST_F(TesselEditorOwnProcess, IdleCallsThatFindNothingNewMakeNoPoll)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    EXPECT_EXIT(
        {
            VstTestHost host;
            host.canDos.push_back("sizeWindow");
            CHILD_CHECK(host.load());
            host.start();
            CHILD_CHECK(host.openEditor() == 1);
            editortest::shownInHost(host, [&] { host.idleEditor(); });
            for (int32_t call = 0; call < 20; ++call) {
                host.idleEditor();
                usleep(5000);
            }
            CHILD_CHECK(trapPollsOfThisThread());
            for (int32_t call = 0; call < 40; ++call) {
                host.idleEditor();
                usleep(25000);
            }
            const int32_t polls = trappedPolls.load();
            std::fprintf(stderr, "polls in 40 idle calls: %d\n", polls);
            std::_Exit(polls == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace tesseleditorhosttest
