// A host as Qt hosts are: it links no pango or other GType library of its
// own, so what Tessel.so pulls in comes and goes with it unless the module
// keeps it. Round after round it loads the module, restores a program from
// the chunk file it is given, plays a note and hears it, opens the editor,
// clicks a page button on X, closes all and unloads the module. Each round
// must show the editor as the first did; after the last, only the host's own
// threads and descriptors remain.
//
//   reload_host <module> <chunk file> <rounds> <picture.ppm>
//
//   reload_host --driver <Pellow.so> <rounds> <picture.ppm>
//
// does the same with the ASIO driver: made through its class factory, its
// setup dialog opened, seen on X and ended with Escape, released, unloaded.
//
// Writes the first round's editor (or dialog), as X showed it, as a binary
// PPM; exits 0 when every round worked, else 1 with the reason on stderr.

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/ComServer.h"
#include "platform/asio/Asio.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/ProcessTraces.h"
#include "tests/support/XTestInput.h"
#include "tests/support/XWindows.h"

namespace {

// The header's "Key Zones" page button, and its foot, lit once the page shows.
constexpr int32_t kPageButtonX = 108, kPageButtonY = 12, kLitY = 19;
constexpr uint32_t kLit = 0xE8A23A;

int32_t roundNow = -1;

bool fail(const std::string& why)
{
    std::fprintf(stderr, "reload_host: round %d: %s\n", roundNow + 1, why.c_str());
    return false;
}

bool pangoMapped()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("libpango") != std::string::npos || line.find("libgobject") != std::string::npos)
            return true;
    return false;
}

// Idles the editor until `done`; false after the (failure-only) limit.
template <typename Done>
bool idleUntil(VstTestHost& host, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        host.idleEditor();
        usleep(5000);
    }
    return true;
}

// Parts of the header that follow time rather than the editor's state are
// left out (black): the tip box, which turns the pages of a long text every
// 2.5 s, and the lamps of the channels' notes and of the disk's reads and
// overloads, which depend on how fast a round's note found its pages.
void blankTimedParts(std::vector<uint32_t>& picture, int32_t width, int32_t height)
{
    struct Box
    {
        int32_t left, top, right, bottom;
    };
    constexpr Box kTimed[] = {{608, 0, 800, 24}, {684, 25, 796, 51}};
    for (const Box& b : kTimed)
        for (int32_t y = b.top; y < std::min(b.bottom, height); ++y)
            for (int32_t x = b.left; x < std::min(b.right, width); ++x)
                picture[size_t(y) * size_t(width) + size_t(x)] = 0;
}

// What X shows of the host's window once it stays the same over 120 idle
// passes and the editor painted over the window's grey. The status lamps
// (disk reads, channel activity, the load meter) change every 32 passes and
// the disk lamp holds for two changes: by then they rest, whatever the
// round's timing was.
std::vector<uint32_t> settledPicture(VstTestHost& host, int32_t& width, int32_t& height)
{
    constexpr int32_t kRestingPasses = 120;
    std::vector<uint32_t> last, shown;
    int32_t same = 0;
    idleUntil(host, [&] {
        last = std::move(shown);
        shown = host.captureEditor(width, height);
        blankTimedParts(shown, width, height);
        same = !shown.empty() && shown == last && shown[shown.size() / 2] != 0x808080 ? same + 1 : 0;
        return same >= kRestingPasses;
    });
    return same >= kRestingPasses ? shown : std::vector<uint32_t>{};
}

// Where two pictures of one width differ: the count and the bounding box.
std::string differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width)
{
    if (a.size() != b.size() || width <= 0)
        return "(in size)";
    int32_t count = 0, left = width, top = INT32_MAX, right = -1, bottom = -1;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return "(" + std::to_string(count) + " pixels in " + std::to_string(left) + "," + std::to_string(top) + " to " +
           std::to_string(right) + "," + std::to_string(bottom) + ")";
}

uint32_t pixelAt(VstTestHost& host, int32_t x, int32_t y)
{
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> shown = host.captureEditor(width, height);
    return x < width && y < height && !shown.empty() ? shown[size_t(y) * size_t(width) + size_t(x)] : 0;
}

bool oneRound(const std::string& modulePath, std::vector<uint8_t> chunk, testsupport::XTestInput& x,
              std::vector<uint32_t>& first, int32_t& firstWidth, int32_t& firstHeight)
{
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return fail(std::string("dlopen: ") + dlerror());
    auto entry = reinterpret_cast<vst::PluginEntry>(dlsym(module, "VSTPluginMain"));
    if (!entry)
        return fail("no VSTPluginMain");
    bool ok = true;
    {
        VstTestHost host;
        vst::AEffect* effect = entry(VstTestHost::hostCallback());
        if (!effect)
            return fail("the entry made no effect");
        host.attach(effect);
        host.start();
        if (host.dispatch(vst::effSetChunk, 0, intptr_t(chunk.size()), chunk.data()) != 1)
            ok = fail("the chunk was refused");
        else if (heardHertz(host, 60, 100, 512, 44100.0) <= 0.0)
            ok = fail("the note was not heard");
        else if (host.openEditor() != 1)
            ok = fail("effEditOpen failed");
        else if (!idleUntil(host, [&] { return testsupport::shownOnX(x.display(), Window(host.editorWindow())); }))
            ok = fail("the host's window never showed");
        else if (settledPicture(host, firstWidth, firstHeight).empty())
            ok = fail("the editor never drew");
        if (ok) {
            const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
            x.waitPointerFree();
            x.moveTo(left + kPageButtonX, top + kPageButtonY);
            x.sync();
            x.click();
            x.sync();
            int32_t width = 0, height = 0;
            std::vector<uint32_t> picture;
            if (!idleUntil(host, [&] { return pixelAt(host, kPageButtonX, kLitY) == kLit; }))
                ok = fail("the clicked page never showed");
            else if ((picture = settledPicture(host, width, height)).empty())
                ok = fail("the page never settled");
            else if (first.empty())
                first = picture;
            else if (picture != first)
                ok = fail("the editor shows otherwise than in the first round " + differing(first, picture, width));
        }
        if (host.editorWindow())
            host.closeEditor();
        host.dispatch(vst::effMainsChanged, 0, 0);
        host.dispatch(vst::effClose);
    }
    dlclose(module);
    return ok;
}

// A person at the screen while the driver's dialog runs on the host's
// thread: once the dialog shows and has painted (two looks alike, not one
// colour), its picture is taken and Escape ends it.
void answerSetupDialog(testsupport::XTestInput& x, std::vector<uint32_t>& picture, int32_t& width, int32_t& height,
                       std::atomic<bool>& ended)
{
    testsupport::VanishedWindowsIgnored ignored;
    Display* d = x.display();
    std::vector<uint32_t> last;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < end) {
        const Window dialog = testsupport::shownWindowStarting(d, DefaultRootWindow(d), "ASIO Ombrel Setup");
        if (dialog && testsupport::shownOnX(d, dialog)) {
            std::vector<uint32_t> shown = testsupport::captureWindow(d, dialog, width, height);
            const bool painted = !shown.empty() && std::count(shown.begin(), shown.end(), shown[0]) < int64_t(shown.size());
            if (painted && shown == last) {
                picture = std::move(shown);
                const auto [left, top] = x.rootOrigin(dialog);
                // Focus comes with a click on the dialog's ground, left of its buttons.
                x.waitPointerFree();
                x.moveTo(left + 4, top + height - 4);
                x.click();
                x.sync();
                x.waitPointerFree();
                x.tapKey(XK_Escape);
                x.sync();
                return;
            }
            last = std::move(shown);
        }
        usleep(20000);
    }
}

bool driverRound(const std::string& modulePath, testsupport::XTestInput& x, std::vector<uint32_t>& first,
                 int32_t& width, int32_t& height)
{
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return fail(std::string("dlopen: ") + dlerror());
    auto getClassObject = reinterpret_cast<platform::DllGetClassObjectFunction>(dlsym(module, "DllGetClassObject"));
    platform::IClassFactory* factory = nullptr;
    if (!getClassObject ||
        getClassObject(kDriverClassId, platform::kIIDIClassFactory, reinterpret_cast<void**>(&factory)) != platform::kSOk)
        return fail("no class factory");
    void* object = nullptr;
    bool ok = factory->createInstance(nullptr, kDriverClassId, &object) == platform::kSOk;
    factory->release();
    if (!ok)
        return fail("the factory made no driver");
    auto* driver = static_cast<asio::IASIO*>(object);
    if (driver->init(nullptr) != asio::ASIOTrue) {
        ok = fail("init failed");
    } else {
        std::vector<uint32_t> picture;
        std::atomic<bool> ended{false};
        std::thread person([&] { answerSetupDialog(x, picture, width, height, ended); });
        const asio::ASIOError result = driver->controlPanel();
        ended = true;
        person.join();
        if (result != asio::ASE_OK)
            ok = fail("the setup dialog failed: " + std::to_string(result));
        else if (picture.empty())
            ok = fail("the setup dialog never showed on X");
        else if (first.empty())
            first = picture;
        else if (picture != first)
            ok = fail("the dialog shows otherwise than in the first round");
    }
    driver->release();
    dlclose(module);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const bool driverMode = argc == 5 && std::string(argv[1]) == "--driver";
    if (argc != 5) {
        std::fprintf(stderr, "usage: reload_host <module> <chunk file> <rounds> <picture.ppm>\n"
                             "       reload_host --driver <module> <rounds> <picture.ppm>\n");
        return 2;
    }
    const std::string modulePath = argv[driverMode ? 2 : 1];
    std::vector<uint8_t> chunk;
    if (!driverMode) {
        std::ifstream in(argv[2], std::ios::binary);
        chunk.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int32_t rounds = std::atoi(argv[3]);
    if ((!driverMode && chunk.empty()) || rounds < 1)
        return fail("no chunk or no rounds"), 2;
    if (pangoMapped())
        return fail("this host has pango or GObject loaded before the module"), 2;
    testsupport::XTestInput x;
    if (!x.ok())
        return fail("no display with XTest"), 2;
    // Its dialogs are for a person at the screen here.
    setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    const testsupport::ProcessTraces before = testsupport::tracesOf(modulePath);
    std::vector<uint32_t> first;
    int32_t width = 0, height = 0;
    for (roundNow = 0; roundNow < rounds; ++roundNow) {
        std::fprintf(stderr, "reload_host: round %d\n", roundNow + 1);
        if (!(driverMode ? driverRound(modulePath, x, first, width, height)
                         : oneRound(modulePath, chunk, x, first, width, height)))
            return 1;
        if (roundNow == 0) {
            std::ofstream picture(argv[4], std::ios::binary);
            picture << "P6\n" << width << " " << height << "\n255\n";
            for (uint32_t pixel : first)
                picture << char(pixel >> 16) << char(pixel >> 8) << char(pixel);
        }
    }
    roundNow = rounds - 1;
    if (!testsupport::nothingLeftSince(before, modulePath, "after the last unload"))
        return fail("the module left threads or descriptors"), 1;
    return 0;
}
