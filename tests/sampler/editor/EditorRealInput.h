#pragma once
// The editor of a real sampler in the test host's window on the test's X
// display, driven by real input (XTest): the edited channel 3 with one zone
// over keys 36 to 72, the editor's commands with their default keys.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/support/Signal.h"
#include "tests/support/XTestInput.h"

namespace editortest {

// An editor in the test host's window on the test's X display: waits pump
// the editor and the host's idle, points are found on the root window.
class EditorOnX : public EditorFixture
{
protected:
    void TearDown() override
    {
        if (host.editorWindow())
            host.closeEditor();
        EditorFixture::TearDown();
    }
    // Opens the host's window and waits until X shows the editor in it, placed.
    void openOnX()
    {
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(waitFor([&] { return hostedEditorShown(x, host); })) << "the host's window never showed";
    }
    void settle()
    {
        pump();
        host.idleEditor();
        platform::sleepMilliseconds(2);
    }
    bool waitFor(const std::function<bool()>& done) { return testsupport::pumpUntil(done, [this] { settle(); }); }
    void delivered()
    {
        editortest::delivered(x, [this] { settle(); });
    }
    // A click that gives the editor the keyboard: keys typed after it reach
    // the editor once X has given its root the focus (under a window manager
    // the host's window takes it first).
    void clickForKeys(UPoint at)
    {
        x.waitPointerFree();
        x.moveTo(at.x, at.y);
        x.click();
        x.sync();
        ASSERT_TRUE(waitFor([&] { return testsupport::hasFocusOnX(x.display(), hostedRootOnX(x, host)); }))
            << "the click never gave the editor the keyboard";
    }
    // A point of the editor's window on the root, as X placed the host's window.
    UPoint onRoot(int32_t left, int32_t top)
    {
        const auto [x0, y0] = x.rootOrigin(Window(host.editorWindow()));
        return UPoint(x0 + left, y0 + top);
    }

    // The pitch the key plays through channel 1, 0 when it stays silent
    // (tried again for up to 20 seconds while samples load behind an import).
    double playedHertz(int32_t key)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            settle();
            host.sendMidi({{0, 0x90, uint8_t(key), 100}});
            std::vector<float> played;
            for (int32_t b = 0; b < 24; ++b) {
                host.render(512);
                // Past the first block's onset.
                if (b > 0)
                    played.insert(played.end(), host.outputs()[0].begin(), host.outputs()[0].end());
            }
            host.sendMidi({{0, 0x80, uint8_t(key), 0}});
            for (int32_t b = 0; b < 40; ++b)
                host.render(512);
            if (peak(played) > 0.01f) {
                const double period = testsupport::measurePeriod(played);
                return period > 0.0 ? 44100.0 / period : 0.0;
            }
            platform::sleepMilliseconds(20);
        }
        return 0.0;
    }

    testsupport::XTestInput x;
};

class EditorRealInput : public EditorOnX
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        editor = makeEditor();
        registerPageKeys();
        sampler->setEditChannel(3);
        VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
        ASSERT_TRUE(program);
        zone = program->getPool()->newSample(program);
        zone->setName("zone");
        zone->setKeyRange(36, 72);
        ASSERT_TRUE(program->addSample(zone));
        sampler->setEditSample(zone);
        openOnX();
    }
    // Clicks into a text field of the strips, types and confirms.
    void typeInto(UPoint field, const char* text)
    {
        ASSERT_NO_FATAL_FAILURE(clickForKeys(field));
        x.tapKey(XK_a, ControlMask);
        ASSERT_TRUE(x.typeText(text));
        x.tapKey(XK_Return);
        x.sync();
    }
    int countOpcode(int32_t opcode) const
    {
        return int(std::count(host.opcodesSeen.begin(), host.opcodesSeen.end(), opcode));
    }

    TesselEditor* editor = nullptr;
    VstSample* zone = nullptr;
};

} // namespace editortest
