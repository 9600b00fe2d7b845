/*
 * Wraps a plain 120 x 40 view in the options dialog and sends the dialog values with three
 * different tags through update(); only tag 1 may make the result true. The view must sit inside
 * the scheme's margin and have no parent once the dialog is released.
 */
#include <gtest/gtest.h>

#include "framework/gui/controls/UImageOptionsDialog.h"
#include "framework/gui/draw/UImageFileSelection.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UScheme.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace imageoptionsdialogtest {

class ImageOptionsDialogs : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new UScheme();
        UScheme::setDefault(scheme);
        // The default slot keeps the scheme alive from here until TearDown() clears it.
        scheme->release();
    }
    void TearDown() override
    {
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
};

TEST_F(ImageOptionsDialogs, OnlyOkConfirmsAndTheViewSitsInsideTheMargin)
{
    EXPECT_EQ(getImageOptionsFunction(), &UImageOptionsDialog::run);
    UScheme* scheme = UScheme::getDialog() ? UScheme::getDialog() : UScheme::getCurrent();
    ASSERT_TRUE(scheme);
    const int32_t margin = scheme->getMetric(UScheme::findMetricIndex("margin"));

    struct Case
    {
        int32_t tag;
        bool result;
        bool closes;
    };
    for (const Case& c : {Case{1, true, true}, Case{-1, false, true}, Case{7, false, false}}) {
        auto* options = new UView(URect(0, 0, 120, 40), FString("options"));
        // Without a second reference the view could go with the dialog, and getParent() after the
        // release would read a dead object.
        options->addReference(); // the handler's own
        auto* dialog = new UImageOptionsDialog(options);
        EXPECT_EQ(options->getParent(), dialog);
        EXPECT_EQ(options->getSize(), URect(margin, margin, margin + 120, margin + 40));
        // Lower bounds only, as the dialog may need more room than the view and its margins.
        EXPECT_GE(dialog->getWidth(), 120 + 2 * margin);
        EXPECT_GE(dialog->getHeight(), 40 + 2 * margin);
        UValue value;
        value.setTag(c.tag);
        dialog->update(&value, 0);
        EXPECT_EQ(dialog->getResult(), c.result) << c.tag;
        dialog->release();
        EXPECT_EQ(options->getParent(), nullptr);
        options->removeReference();
    }
}

} // namespace imageoptionsdialogtest
