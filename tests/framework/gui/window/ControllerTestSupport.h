#pragma once
// The fixture of the tests that run a controller over the window system in test mode.

#include <gtest/gtest.h>

#include "framework/gui/window/UController.h"
#include "platform/gui/Window.h"

namespace controllertest {

class ControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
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

} // namespace controllertest
