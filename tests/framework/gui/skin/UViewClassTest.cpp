#include <gtest/gtest.h>

#include <string>

#include "framework/gui/controls/UAlternateView.h"
#include "framework/gui/controls/UExpansionBox.h"
#include "framework/gui/controls/UStretchView.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UViewClass.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UOffsetView.h"
#include "framework/gui/window/UScheme.h"

namespace uviewclasstest {

UControl* makeFirst(UIElement*, IController*)
{
    return new UControl(URect(0, 0, 1, 1), FString("first"), nullptr);
}

UControl* makeSecond(UIElement*, IController*)
{
    return new UControl(URect(0, 0, 2, 2), FString("second"), nullptr);
}

TEST(UViewClass, TheFirstRegistrationOfANameWins)
{
    ASSERT_TRUE(UControlClass::registerClass("test-twice", &makeFirst));
    ASSERT_TRUE(UControlClass::registerClass("test-twice", &makeSecond));
    UControlClass* entry = UControlClass::find("test-twice");
    ASSERT_NE(entry, nullptr);
    UControl* made = entry->getCreator()(nullptr, nullptr);
    EXPECT_EQ(made->getName().text(), std::string("first"));
    made->release();
    EXPECT_TRUE(UIWizard::isControlClassRegistered("test-twice"));
    EXPECT_FALSE(UIWizard::isViewClassRegistered("test-twice"));
    EXPECT_FALSE(UIWizard::isControlClassRegistered("test-never"));
    EXPECT_EQ(UControlClass::find(nullptr), nullptr);
}

TEST(UViewClass, SchemesAreFoundByName)
{
    EXPECT_EQ(UIWizard::findScheme(""), nullptr);
    EXPECT_EQ(UIWizard::findScheme(nullptr), nullptr);
    EXPECT_FALSE(UIWizard::isSchemeClassRegistered("test-scheme"));
    static UScheme scheme; // the registry keeps it for the rest of the process
    ASSERT_TRUE(USchemeClass::registerClass("test-scheme", &scheme));
    EXPECT_TRUE(UIWizard::isSchemeClassRegistered("test-scheme"));
    EXPECT_EQ(UIWizard::findScheme("test-scheme"), &scheme);
    // Nothing of this program registers views or schemes of its own.
    EXPECT_FALSE(UIWizard::isViewClassRegistered("uoffsetview"));
}

// Knows three values by name.
class Controller : public IController
{
public:
    UValue* getParameter(const char* name) override
    {
        const std::string n(name);
        return n == "h" ? &horizontal : n == "v" ? &vertical : n == "open" ? &open : nullptr;
    }
    UValue horizontal, vertical, open;
};

class RegisteredControls : public ::testing::Test
{
protected:
    // The control the registered class builds from a "control" element.
    UControl* build(const std::string& attributes)
    {
        wizard.setDescription(nullptr);
        wizard.addDescriptionText(("<skin><template name='t'><control " + attributes + "/></template></skin>").c_str());
        UIElement* element = wizard.getDescription()->findTemplate("t")->getChild(0);
        FString className;
        if (!element || !element->getClassName(className))
            return nullptr;
        UControlClass* entry = UControlClass::find(className.text());
        return entry ? entry->getCreator()(element, &controller) : nullptr;
    }

    UIWizard wizard;
    Controller controller;
};

TEST_F(RegisteredControls, FrameworkViewsAreBuiltByTheirClassNames)
{
    for (const char* name : {"uoffsetview", "ustretchview", "ExpansionBox", "alternative"})
        EXPECT_TRUE(UIWizard::isControlClassRegistered(name)) << name;

    UControl* offset = build("class='uoffsetview' size='1,2,30,40' xvalue='h' yvalue='missing' style='invert-yvalue'");
    auto* offsetView = cmCast<UOffsetView>(offset);
    ASSERT_NE(offsetView, nullptr);
    EXPECT_EQ(offsetView->getSize(), URect(1, 2, 31, 42));
    EXPECT_EQ(offsetView->getHorizontalValue(), &controller.horizontal);
    EXPECT_EQ(offsetView->getVerticalValue(), nullptr);
    EXPECT_EQ(offsetView->getStyle(), UOffsetView::kInvertY);
    offset->release();

    UControl* stretch = build("class='ustretchview' size='0,0,10,10' xvalue='h' yvalue='v' "
                              "style='stretch-left|invert-xvalue' xminpercent='50'");
    ASSERT_NE(cmCast<UStretchView>(stretch), nullptr);
    EXPECT_EQ(cmCast<UStretchView>(stretch)->getStyle(), UStretchView::kStretchLeft | UStretchView::kInvertX);
    stretch->release();

    UControl* box = build("class='ExpansionBox' name='open' size='0,0,9,9' boxStyle='transparent plus'");
    ASSERT_NE(cmCast<UExpansionBox>(box), nullptr);
    EXPECT_EQ(cmCast<UExpansionBox>(box)->getBoxStyle(), UExpansionBox::kTransparent | UExpansionBox::kPlus);
    EXPECT_EQ(box->getValue(), &controller.open);
    box->release();
    UControl* flipping = build("class='ExpansionBox' name='open' size='0,0,9,9'");
    ASSERT_NE(cmCast<UExpansionBox>(flipping), nullptr);
    EXPECT_EQ(cmCast<UExpansionBox>(flipping)->getBoxStyle(), UExpansionBox::kOpaque);
    flipping->release();

    UControl* alternate = build("class='alternative' name='open' size='0,0,50,50' style='resizeToChild'");
    ASSERT_NE(dynamic_cast<UAlternateView*>(alternate), nullptr);
    EXPECT_EQ(static_cast<UAlternateView*>(alternate)->getOptions(), UAlternateView::kResizeToChild);
    alternate->release();
}

} // namespace uviewclasstest
