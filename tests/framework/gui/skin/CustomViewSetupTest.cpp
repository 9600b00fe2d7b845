// The setup dialog of custom views over the test skin's "CustomViewSetup":
// items A, B (hidden), C and D moved between the lists and up and down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/skin/UCustomViewSetupController.h"
#include "framework/gui/value/UValue.h"
#include "tests/framework/gui/skin/TestSkinFixture.h"

namespace customviewsetuptest {

// Drives the setup controller without a window: rows are selected in its two lists, a command is
// given through a named parameter, and the result is read back. The settings hold the one order of
// all items, hidden ones included, while each list shows only its share. The tests therefore
// compare order() from the settings with rows() from the lists.
class CustomViewSetup : public testskin::TestSkinFixture
{
protected:
    void SetUp() override
    {
        TestSkinFixture::SetUp();
        settings = wizard.getDescription()->getCustomSettings("TestFour");
        ASSERT_NE(settings, nullptr);
        // Hidden before the controller and its view are made, so that B starts out in the hidden
        // list.
        settings->findItem("FourB")->setHidden(true);
        controller = new UCustomViewSetupController(UCustomView::kSetupTemplate, settings);
        content = wizard.createViewFromTemplate(UCustomView::kSetupTemplate, controller, nullptr);
        ASSERT_NE(content, nullptr);
        // The lists are asked for only after the view has been built from the template with this
        // controller.
        ASSERT_NE(controller->getVisibleList(), nullptr);
        ASSERT_NE(controller->getHiddenList(), nullptr);
    }
    void TearDown() override
    {
        // The pointers are tested because SetUp stops at the first failed assertion and may leave
        // later ones null. The view goes before its controller, and the controller before the
        // settings it works on.
        if (content)
            content->release();
        if (controller)
            controller->release();
        if (settings)
            settings->release();
        TestSkinFixture::TearDown();
    }
    // Titles in the order of the settings, with "-" after a hidden one: "B-".
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (UCustomSettingsItem* item : settings->getItems())
            out.push_back(std::string(item->getTitle().text()) + (item->isHidden() ? "-" : ""));
        return out;
    }
    // Titles in the order of the rows, with "*" after a selected one: "C*".
    static std::vector<std::string> rows(UCustomItemListDef* list)
    {
        std::vector<std::string> out;
        for (int32_t r = 0; r < list->getView()->getRowCount(); ++r)
            out.push_back(std::string(list->itemAtRow(r)->getTitle().text()) +
                          (list->getView()->isRowSelected(r) ? "*" : ""));
        return out;
    }
    void select(UCustomItemListDef* list, std::initializer_list<int32_t> chosen)
    {
        // The earlier selection is dropped, so exactly the given rows are selected afterwards.
        list->getView()->deselectAll();
        for (int32_t r : chosen)
            list->getView()->selectRow(r);
    }
    // Sets the command's value to 1 with a notification, in place of a click on its button.
    void press(const char* name) { controller->getParameter(name)->setValueNotify(1, true); }

    UCustomViewSettings* settings = nullptr;
    UCustomViewSetupController* controller = nullptr;
    UView* content = nullptr;
};

TEST_F(CustomViewSetup, MovingUpKeepsTheMovedItemsSelected)
{
    EXPECT_EQ(rows(controller->getVisibleList()), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(rows(controller->getHiddenList()), (std::vector<std::string>{"B"}));
    select(controller->getVisibleList(), {1, 2});
    press("moveUp");
    // From A, B-, C, D the selected C and D go before A, the row above them. B is not in the
    // visible list, but keeps its place behind A in the settings.
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "D", "A", "B-"}));
    EXPECT_EQ(rows(controller->getVisibleList()), (std::vector<std::string>{"C*", "D*", "A"}));

    // The first row has nothing above it.
    press("moveUp");
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "D", "A", "B-"}));
}

TEST_F(CustomViewSetup, MovingDownPutsTheItemsAfterTheRowBelow)
{
    select(controller->getVisibleList(), {0, 1});
    press("moveDown");
    // The selected A and C leave B- and D behind and go in after D, the row below them, in their
    // old order.
    EXPECT_EQ(order(), (std::vector<std::string>{"B-", "D", "A", "C"}));
    EXPECT_EQ(rows(controller->getVisibleList()), (std::vector<std::string>{"D", "A*", "C*"}));
    // The last two have nothing below them.
    press("moveDown");
    EXPECT_EQ(order(), (std::vector<std::string>{"B-", "D", "A", "C"}));
}

TEST_F(CustomViewSetup, ShowingAndHidingMovesItemsBetweenTheListsAndLeavesTheVariant)
{
    settings->setCurrentVariant(0);
    select(controller->getHiddenList(), {0});
    press("showItems");
    EXPECT_EQ(settings->getCurrentVariant(), -1) << "a shown item brings back the items";
    // B comes back between A and C, since hiding had not changed its place in the settings.
    EXPECT_EQ(rows(controller->getVisibleList()), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(rows(controller->getHiddenList()).empty());

    select(controller->getVisibleList(), {0, 3});
    press("hideItems");
    // Hiding sets just the flag: the order of the four stays as it was.
    EXPECT_EQ(order(), (std::vector<std::string>{"A-", "B", "C", "D-"}));
    EXPECT_EQ(rows(controller->getHiddenList()), (std::vector<std::string>{"A", "D"}));
}

TEST_F(CustomViewSetup, APresetControlOnlyForNamedSettings)
{
    EXPECT_NE(controller->getController("Preset"), nullptr);
    // The second call gives the same controller, not a new one, and the next check shows that the
    // name is case-sensitive.
    EXPECT_EQ(controller->getController("Preset"), controller->getController("Preset"));
    EXPECT_EQ(controller->getController("preset"), nullptr);
    UCustomViewSettings unnamed;
    UCustomViewSetupController other(UCustomView::kSetupTemplate, &unnamed);
    // Settings without a name get no preset controller.
    EXPECT_EQ(other.getController("Preset"), nullptr);
}

} // namespace customviewsetuptest
