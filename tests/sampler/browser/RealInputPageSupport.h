#pragma once
// A browser-page window driven through XTest: the real window system (out of
// test mode), the test's X connection, and waits that flush it between looks.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>

#include "platform/gui/Window.h"
#include "tests/sampler/browser/BrowserPageSupport.h"
#include "tests/support/XTestInput.h"

namespace browserpage {

class RealInputPageFixture : public PageWindowFixture
{
protected:
    RealInputPageFixture() : PageWindowFixture(true) {}
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "needs an X display with XTest";
        PageWindowFixture::SetUp();
    }
    Window xwin() { return Window(platform::nativeWindow(window->getHandle())); }
    bool settle(const std::function<bool()>& done)
    {
        return testsupport::pumpUntil(
            [&] {
                x.sync();
                return done();
            },
            [this] { pump(); });
    }

    testsupport::XTestInput x;
};

} // namespace browserpage
