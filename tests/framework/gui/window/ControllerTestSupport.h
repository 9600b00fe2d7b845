#pragma once
// The fixture of the tests that run a controller over the window system in test mode.

#include <gtest/gtest.h>

#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UProgress.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Window.h"

namespace controllertest {

class ControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        // The yield's stamps outlive a test; the virtual clock starts again at 0.
        UProgress::resetStamps();
        controller = new UController(1);
    }
    void TearDown() override
    {
        delete controller;
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    // Handles what is queued, as the controller's own loop would.
    void pump()
    {
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    void key(int32_t vk)
    {
        platform::injectKey(vk, true);
        platform::injectKey(vk, false);
    }
    UController* controller = nullptr;
};

// A controller with an empty scheme as the default, which the test fills as it needs.
class EmptySchemeFixture : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new UScheme;
        UScheme::setDefault(scheme);
        scheme->release();
    }
    void TearDown() override
    {
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
};

// A controller with the shared offscreen and a plain scheme of the system
// metrics as the default, as the controls' screen tests draw with.
class PlainSchemeFixture : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
    }
    void TearDown() override
    {
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
};

} // namespace controllertest
