// The studio's device panels: made on first opening, closed by the next and
// made again through their create function (the record forgets a view its
// window took along), the plain view's document window, the menu tags and
// "Devices" commands, the listeners, and the "Devices" strip of buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "host/framework/PPanelStrip.h"
#include "host/framework/PStudio.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/support/PinnedFonts.h"

namespace pdevicepaneltest {

// What the test device's create functions made, by kind.
struct Made
{
    int panels = 0, plains = 0, bases = 0;
};

UView* makePanel(void* argument, PDevicePanel*, bool)
{
    ++static_cast<Made*>(argument)->panels;
    return new UPanel(URect(200, 200, 400, 300), 0, FString("Mixer"));
}

UView* makePlain(void* argument, PDevicePanel*, bool)
{
    ++static_cast<Made*>(argument)->plains;
    return new UView(URect(0, 0, 300, 200), FString("Plain"));
}

UView* makeBase(void* argument, PDevicePanel*, bool)
{
    ++static_cast<Made*>(argument)->bases;
    return new UBaseView(URect(0, 0, 160, 120), 0, FString("Base"));
}

UView* makeNothing(void*, PDevicePanel*, bool) { return nullptr; }

// Hears of the panels that open.
class Listener : public UView
{
public:
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("Device Panel OpenClose"))
            heard.push_back(message.getStringAttribute("ID"));
        return 1;
    }
    std::vector<std::string> heard;
};

void collectButtons(UView* view, std::vector<UTextButton*>& out)
{
    for (UView* sub : view->getSubViews()) {
        if (auto* button = cmCast<UTextButton>(sub))
            out.push_back(button);
        collectButtons(sub, out);
    }
}

class DevicePanels : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        studio = new PStudio();
        add("Mixer", &makePanel);
        add("Plain", &makePlain);
        add("Base", &makeBase);
    }
    void TearDown() override
    {
        if (UDesktop* desktop = UDesktop::getInstance())
            desktop->closeAll();
        pump();
        studio->release();
        pump();
        PlainSchemeFixture::TearDown();
    }
    void add(const char* name, PDevicePanel::CreateFunction create)
    {
        auto* panel = new PDevicePanel(name, create, &made);
        studio->addDevicePanel(panel);
        panel->release();
    }
    int32_t interpret(const char* category, const char* name)
    {
        GAction action(category, name);
        FMessage message("Interpret");
        message.setObjectAttribute("Action", &action, false);
        return studio->notify(message);
    }

    PStudio* studio = nullptr;
    Made made;
};

TEST_F(DevicePanels, APressOpensThePanelTheNextClosesItTheThirdMakesItAgain)
{
    UWindow* first = studio->openPanel(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isTypeOf("UPanel"));
    EXPECT_EQ(made.panels, 1);
    pump();
    EXPECT_EQ(studio->openPanel(0), nullptr) << "an open panel closes";
    pump();
    EXPECT_EQ(studio->getPanel(0)->getView(), nullptr) << "the record forgot the destroyed window";
    UWindow* again = studio->openPanel(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(made.panels, 2);
    pump();

    EXPECT_EQ(studio->openPanel(7), nullptr);
    EXPECT_EQ(studio->openPanel(-1), nullptr);
    FString name("kept");
    EXPECT_FALSE(studio->getPanelName(studio->countPanels(), name));
    EXPECT_STREQ(name.text(), "kept");
}

TEST_F(DevicePanels, APlainViewGetsADocumentWindowOfItsOwnSize)
{
    UWindow* window = studio->openPanel(1);
    ASSERT_NE(window, nullptr);
    pump();
    EXPECT_TRUE(window->isTypeOf("UDocWindow"));
    ASSERT_EQ(window->getSubViews().size(), 1u);
    UView* plain = window->getSubViews()[0];
    EXPECT_EQ(plain->getSize().left, 0);
    EXPECT_EQ(plain->getSize().top, 0);
    EXPECT_EQ(plain->getWidth(), 300);
    EXPECT_EQ(plain->getHeight(), 200);
    EXPECT_EQ(window->getWidth(), 300) << "the window's area is the view's";
    EXPECT_EQ(window->getHeight(), 200);

    // The base view floats in the window of its own.
    UWindow* floating = studio->openPanel(2);
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(made.bases, 1);
    pump();
}

TEST_F(DevicePanels, MenuTagsAndDevicesCommandsOpenPanels)
{
    FMessage select("MenuSelect");
    select.setIntAttribute("Tag", 0x12001);
    EXPECT_EQ(studio->notify(select), 1);
    EXPECT_EQ(made.plains, 1);
    FMessage other("MenuSelect");
    other.setIntAttribute("Tag", 0x13001);
    EXPECT_EQ(studio->notify(other), 0);

    EXPECT_EQ(interpret("Devices", "Mixer"), 1);
    EXPECT_EQ(made.panels, 1);
    EXPECT_EQ(interpret("Devices", "Setup"), 0);
    EXPECT_EQ(interpret("File", "Mixer"), 0);
    EXPECT_EQ(made.panels, 1);
    EXPECT_EQ(interpret("Devices", "Show Panels"), 1);
    EXPECT_NE(studio->getPanelStrip(), nullptr);
    pump();
}

TEST_F(DevicePanels, ListenersHearOfPanelsUntilTheyAreGone)
{
    auto* kept = new Listener;
    auto* gone = new Listener;
    studio->addPanelListener(kept);
    studio->addPanelListener(gone);
    ASSERT_NE(studio->openPanel(0), nullptr);
    EXPECT_EQ(kept->heard, (std::vector<std::string>{"Mixer"}));
    EXPECT_EQ(gone->heard, (std::vector<std::string>{"Mixer"}));
    gone->release();
    add("Nothing", &makeNothing);
    EXPECT_EQ(studio->openPanel(3), nullptr) << "no view: no window and no message";
    ASSERT_NE(studio->openPanel(1), nullptr);
    EXPECT_EQ(kept->heard, (std::vector<std::string>{"Mixer", "Plain"}));
    studio->removePanelListener(kept);
    kept->release();
    pump();
}

TEST_F(DevicePanels, TheStripListsThePanelsAsButtonsOfOneWidthAndClosesWhenTheyChange)
{
    add("A", &makePanel);
    EXPECT_EQ(interpret("Devices", "Show Panels"), 1);
    UWindow* strip = studio->getPanelStrip();
    ASSERT_NE(strip, nullptr);
    pump();
    EXPECT_TRUE(strip->isTypeOf("PPanelStrip"));
    EXPECT_STREQ(strip->getName().text(), "Devices");
    std::vector<UTextButton*> buttons;
    collectButtons(strip, buttons);
    ASSERT_EQ(buttons.size(), 4u);
    int32_t widest = 0;
    for (UTextButton* b : buttons)
        widest = std::max(widest, b->getWidth());
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->getWidth(), widest) << i;
        EXPECT_EQ(buttons[i]->getTag(), int32_t(1000 + i));
    }
    UView* column = buttons[0]->getParent();
    EXPECT_EQ(column->getWidth(), widest + 4) << "margins of 2 around the column";
    EXPECT_EQ(column->getSize().left, 0);
    EXPECT_GE(strip->getWidth(), column->getWidth()) << "the panel keeps to its own limits";

    // A press opens its panel; a value tagged below 1000 opens nothing.
    strip->update(buttons[1]->getValue(), kChanged);
    EXPECT_EQ(made.plains, 1);
    UValue* stray = buttons[0]->getValue();
    stray->setTag(999);
    strip->update(stray, kChanged);
    EXPECT_EQ(made.panels, 0);
    pump();

    // Another panel: the buttons would name the old list; the strip goes.
    add("B", &makePanel);
    EXPECT_EQ(studio->getPanelStrip(), nullptr);
    pump();
    studio->showPanelStrip();
    buttons.clear();
    collectButtons(studio->getPanelStrip(), buttons);
    EXPECT_EQ(buttons.size(), 5u);
    pump();
}

TEST_F(DevicePanels, TheWindowManagersFactoryMakesTheStripOnceAndFindsItAfterwards)
{
    auto* factory = new PPanelStripFactory;
    EXPECT_STREQ(factory->getFactoryId(), "PPanelStrip");
    UWindow* made = factory->createWindow(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, studio->getPanelStrip());
    EXPECT_TRUE(factory->ownsWindow(made));
    EXPECT_TRUE(factory->isLayoutWindow(made, nullptr));
    EXPECT_EQ(factory->createWindow(nullptr), made) << "the open strip, no second one";
    pump();
    UWindow* panel = studio->openPanel(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(factory->ownsWindow(panel));
    UWindowManager::instance()->removeFactory(factory);
    factory->release();
    pump();
}

} // namespace pdevicepaneltest
