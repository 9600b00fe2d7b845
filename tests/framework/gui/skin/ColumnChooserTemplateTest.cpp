// The column chooser's built-in template as the skin reader takes it: one
// template of its name and title, holding the custom list view and the
// controls bound to the chooser's values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/controls/UColumnChooser.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"

namespace columnchoosertemplatetest {

void collect(UIElement* element, std::vector<UIElement*>& out)
{
    for (int32_t i = 0; i < element->countChildren(); ++i) {
        out.push_back(element->getChild(i));
        collect(element->getChild(i), out);
    }
}

TEST(ColumnChooserTemplate, TheTextGivesTheTemplateWithItsListAndControls)
{
    UIWizard* previous = UIWizard::getCurrent();
    UIWizard wizard;
    UIWizard::setCurrent(&wizard);
    wizard.addDescriptionText(UColumnChooser::getTemplateText());
    UIElement* found = wizard.getDescription()->findTemplate(UColumnChooser::kTemplateName);
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ("Choose Columns", static_cast<UIViewElement*>(found)->getTitle().text());

    std::vector<UIElement*> all;
    collect(found, all);
    std::string named;
    for (UIElement* e : all) {
        if (e->getName().isEmpty())
            continue;
        named += (named.empty() ? "" : " ") + std::string(e->getName().text());
        if (e->getTag() == UITag::kView) {
            auto* view = static_cast<UIViewElement*>(e);
            EXPECT_TRUE(view->resolvePosition(0));
            FTypes::Rect r;
            view->getRect(r);
            EXPECT_EQ(200, r.right - r.left);
            EXPECT_EQ(300, r.bottom - r.top);
        }
    }
    EXPECT_EQ("columns up down show hide width ok cancel", named);
    UIWizard::setCurrent(previous);
}

} // namespace columnchoosertemplatetest
