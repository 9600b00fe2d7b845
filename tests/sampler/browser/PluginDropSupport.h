#pragma once
// The built Tessel.so's editor open in the test host's X window, files
// dragged onto it by another program through XDND (as a file manager drags
// them), and what the keys then play through the host.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/plugin/AudioEffect.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/browser/SoxWaves.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "tests/support/XDndPeer.h"
#include "tests/support/XTestInput.h"

namespace plugindrop {

constexpr int32_t kBlock = 512;
// Where the compact layout puts the keyboard; from key 36 each white key is
// 20 pixels wide, so C3 (60) lies at 280 and E3 (64) at 320.
constexpr int32_t kKeyboardLeft = 72, kKeyboardTop = 336;
// Below the black keys' end (28 pixels down), past 45 % of the keyboard's
// height: files dropped there lie on the key as velocity layers.
constexpr int32_t kBelowBlackKeys = 40;

class PluginEditorOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(access(soxwaves::kSox, X_OK), 0) << "sox is installed by scripts/install-deps";
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(rate), kBlock);
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        left = origin.first + kKeyboardLeft;
        top = origin.second + kKeyboardTop;
    }
    void TearDown() override { host.closeEditor(); }

    // The host runs on at another rate, as a host does when its session's changes.
    void changeRate(double to)
    {
        rate = to;
        host.changeSampleRate(float(to));
    }

    // Another program drags the files to the root point and drops them
    // there; false when the editor took no drop.
    bool dropFiles(const std::vector<std::string>& paths, int32_t rootX, int32_t rootY)
    {
        return dropFilesAs(paths, rootX, rootY, false, {});
    }
    // The same as a file manager that holds the pointer for its drag (the
    // editor then hears no motion, only the positions it is sent), when
    // `holdPointer`; `beforeDrop` runs between the last position and the drop.
    bool dropFilesAs(const std::vector<std::string>& paths, int32_t rootX, int32_t rootY, bool holdPointer,
                     const std::function<void()>& beforeDrop)
    {
        testsupport::XDndPeer peer(0, 0, 8, 8);
        if (!peer.d)
            return false;
        if (holdPointer) {
            x.waitPointerFree();
            EXPECT_EQ(XGrabPointer(peer.d, peer.window, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime),
                      GrabSuccess)
                << "the file manager could not hold the pointer";
            XSync(peer.d, False);
        }
        const Window target = testsupport::xdndAwareWindowAt(peer.d, rootX, rootY);
        EXPECT_NE(target, Window(0)) << "no window takes drops there";
        if (!target)
            return false;
        XSetSelectionOwner(peer.d, peer.selection, peer.window, CurrentTime);
        XSync(peer.d, False);
        std::atomic<int> statusSeen{0};
        std::atomic<bool> accepted{false}, finished{false};
        std::string uris;
        for (const std::string& path : paths)
            uris += "file://" + path + "\r\n";
        peer.start([&](XEvent& e) {
            if (e.type == SelectionRequest)
                peer.serve(e.xselectionrequest, uris, paths.front());
            else if (e.type == ClientMessage && Atom(e.xclient.message_type) == peer.status) {
                accepted = (e.xclient.data.l[1] & 1) != 0;
                ++statusSeen;
            } else if (e.type == ClientMessage && Atom(e.xclient.message_type) == peer.finished) {
                accepted = (e.xclient.data.l[1] & 1) != 0;
                finished = true;
            }
        });
        peer.send(target, peer.enter, long(peer.window), 5L << 24, long(peer.uriList), 0, 0);
        // Two positions a pixel apart, as a hand comes to rest; the hand's
        // pointer is where the drag is, as under a person's drag.
        for (int32_t step = 0; step < 2; ++step) {
            x.moveTo(rootX - 1 + step, rootY);
            x.sync();
            const int seen = statusSeen;
            peer.send(target, peer.position, long(peer.window), 0, (long(rootX - 1 + step) << 16) | long(rootY),
                      CurrentTime, long(peer.copy));
            EXPECT_TRUE(testsupport::pumpUntil([&] { return statusSeen > seen; }, settled)) << "no status";
        }
        const bool wanted = accepted;
        if (beforeDrop)
            beforeDrop();
        peer.send(target, peer.drop, long(peer.window), 0, CurrentTime, 0, 0);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return finished.load(); }, settled)) << "the drop never finished";
        peer.stop();
        if (holdPointer) {
            XUngrabPointer(peer.d, CurrentTime);
            XSync(peer.d, False);
        }
        return wanted && accepted;
    }

    // True once the played program has zones, each with its file open and
    // the frames a note starts from in memory; the host's idle runs meanwhile
    // (the drop's import and the files' loading happen there). A note started
    // earlier plays silence where its pages have not arrived.
    bool programInMemory()
    {
        auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // Read right after an idle call: the plug-in's own idle thread
            // works only once the host's calls have stopped for a while.
            if (VstSamplerPatch* program = sampler ? sampler->getProgramPatch(sampler->getProgram()) : nullptr;
                program && zonesInMemory(*program, true))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            settled();
        }
    }
    // Every zone of the program and of its folders; none counts as not yet.
    static bool zonesInMemory(const VstSamplerPatch& program, bool top)
    {
        int32_t zones = program.getSampleCount();
        for (int32_t z = 0; z < program.getSampleCount(); ++z) {
            VstSample* zone = program.getSample(z);
            SampleAudioFileNewDs* file = zone && zone->loaded ? zone->getAudioFile() : nullptr;
            if (!file || !file->arePinnedPagesCached())
                return false;
        }
        for (int32_t c = 0; c < program.getChildCount(); ++c) {
            const VstSamplerPatch* child = program.getChild(c);
            if (child && !zonesInMemory(*child, false))
                return false;
            zones += child ? child->getSampleCount() : 0;
        }
        return !top || zones > 0;
    }
    static float peakOf(const std::vector<float>& played)
    {
        float peak = 0.0f;
        for (float s : played)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }

    // Output 1 over `blocks` blocks from one note on the key at the velocity,
    // once the program is in memory; empty when it is not. The note is then
    // let die away.
    std::vector<float> playKey(int32_t key, int32_t velocity, int32_t blocks)
    {
        if (!programInMemory()) {
            ADD_FAILURE() << "the program's samples never reached memory";
            return {};
        }
        host.sendMidi({{0, 0x90, uint8_t(key), uint8_t(velocity)}});
        std::vector<float> played;
        for (int b = 0; b < blocks; ++b) {
            host.render(kBlock);
            played.insert(played.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        for (int b = 0; b < 100; ++b)
            host.render(kBlock);
        return played;
    }
    // The pitch key `key` plays at the velocity, 0 when silent.
    double playedHertz(int32_t key, int32_t velocity)
    {
        const std::vector<float> played = playKey(key, velocity, 16);
        const double period = peakOf(played) > 0.01f ? testsupport::measurePeriod(played) : 0.0;
        return period > 0.0 ? rate / period : 0.0;
    }

    // A menu or dialog that the plug-in's own idle pass opened (the host's
    // calls paused past its limit on a loaded machine) runs its loop on the
    // plug-in's thread and calls no host idle: the person at the screen then
    // acts from here, between the host's calls.
    std::function<void()> settled = [this] {
        host.idleEditor();
        if (host.onMasterIdle)
            host.onMasterIdle();
        platform::sleepMilliseconds(2);
    };
    testsupport::TempHome home;
    testsupport::XTestInput x;
    VstTestHost host;
    int32_t left = 0, top = 0;
    // The host's rate, set before SetUp to start at another.
    double rate = 44100.0;
};

} // namespace plugindrop
