#pragma once
// The fixture of the tests that show the test skin: a controller in test
// mode, a scheme of the system colours and metrics as the default, the test
// skin (as the build puts it together) loaded into a wizard of the test's own
// that is current while the test runs, the framework's alerts, and an idle
// script for steps while a popup tracks the mouse.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/controls/OpenPopups.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"

namespace testskin {

class TestSkinFixture : public WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        const std::string path = testsupport::buildPath("tests/fixtures/test-skin/skin.xml");
        ASSERT_TRUE(wizard.loadSkinFromPath(FNPath(path.c_str(), kPathFile))) << wizard.getErrorText().text();
        UAlert::install();
        controller->addIdleHandler(&script);
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        UAlert::uninstall();
        WizardFixture::TearDown();
    }
    // Starts the steps (one per timer tick of the interval), then runs the
    // body, which opens the dialog.
    template <typename Body>
    auto withSteps(std::vector<std::function<void()>> list, Body body, int32_t interval = 10)
    {
        controlstest::ModalSteps steps;
        steps.steps = std::move(list);
        steps.timer = controller->startTimer(&steps, 0, interval);
        auto answer = body();
        UTimer::stop(steps.timer);
        EXPECT_EQ(steps.next, steps.steps.size());
        return answer;
    }
    // What X shows of the window's client area.
    static platform::Bitmap shot(UWindow* window)
    {
        const platform::WindowHandle h = window->getHandle();
        return xscreenshot::shown(h, [h] { platform::updateWindow(h); });
    }

    controllertest::IdleScript script;
};

} // namespace testskin
