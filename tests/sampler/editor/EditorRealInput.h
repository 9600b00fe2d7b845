#pragma once
// The editor of a real sampler in the test host's window on the test's X
// display, driven by real input (XTest): the edited channel 3 with one zone
// over keys 36 to 72, the editor's commands with their default keys.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorFixture.h"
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
    // Opens the host's window and waits until X shows it and it settled.
    void openOnX()
    {
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(waitFor([&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(x.display(), Window(host.editorWindow()), &a) && a.map_state == IsViewable;
        })) << "the host's window never showed";
        testsupport::pumpUntil([] { return false; }, [this] { settle(); }, std::chrono::milliseconds(300));
    }
    void settle()
    {
        pump();
        host.idleEditor();
        platform::sleepMilliseconds(2);
    }
    bool waitFor(const std::function<bool()>& done) { return testsupport::pumpUntil(done, [this] { settle(); }); }
    // A point of the editor's window on the root, as X placed the host's window.
    UPoint onRoot(int32_t left, int32_t top)
    {
        const auto [x0, y0] = x.rootOrigin(Window(host.editorWindow()));
        return UPoint(x0 + left, y0 + top);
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
        x.moveTo(field.x, field.y);
        x.click();
        x.sync();
        testsupport::pumpUntil([] { return false; }, [this] { settle(); }, std::chrono::milliseconds(200));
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
