#pragma once
// The fixture of the tests that build views from skins: a controller in test
// mode, a scheme of the system colours and metrics as the default, and a
// wizard of the test's own that is current while the test runs.

#include <gtest/gtest.h>

#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace testskin {

class WizardFixture : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new UScheme;
        scheme->loadSystemColors();
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
        UIWizard::setCurrent(&wizard);
    }
    void TearDown() override
    {
        UIWizard::setCurrent(previous);
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    // What X shows of the content's first 120 by 80 pixels in a window of its
    // own, one window at a time, so each shows its first control with the
    // focus. The window takes the caller's reference to the content.
    platform::Bitmap shownInWindow(UView* content)
    {
        auto* window = new UWindow(URect(30, 30, 150, 110), UWindow::kTitle, FString("content"));
        if (content)
            window->addView(content);
        window->show();
        pump();
        const platform::Bitmap image = xscreenshot::shown(window->getHandle(), {0, 0, 120, 80}, [this] { pump(); });
        window->close();
        pump();
        return image;
    }
    // The template built for the controller into a window of its own, as X shows it.
    platform::Bitmap shownTemplate(const char* name, IController* controller)
    {
        UView* content = wizard.createViewFromTemplate(name, controller, nullptr);
        if (!content) {
            ADD_FAILURE() << "no template " << name;
            return platform::Bitmap(1, 1);
        }
        const URect size = content->getSize();
        auto* window = new UWindow(URect(20, 20, 20 + size.getWidth(), 20 + size.getHeight()), UWindow::kTitle,
                                   FString(name));
        content->setSize(URect(0, 0, size.getWidth(), size.getHeight()), false);
        window->addView(content);
        window->show();
        pump();
        const platform::Bitmap image = xscreenshot::shown(window->getHandle(), [this] { pump(); });
        window->close();
        pump();
        return image;
    }
    // How many pixels of two such pictures differ.
    static int32_t differingPixels(const platform::Bitmap& a, const platform::Bitmap& b)
    {
        int32_t differing = 0;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 120; ++x)
                differing += a.at(x, y) != b.at(x, y);
        return differing;
    }
    // How many pixels of such a picture are not the background.
    static int32_t inkedPixels(const platform::Bitmap& a, uint32_t background)
    {
        int32_t inked = 0;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 120; ++x)
                inked += a.at(x, y) != background;
        return inked;
    }

    UIWizard* const previous = UIWizard::getCurrent();
    UIWizard wizard;
};

} // namespace testskin
