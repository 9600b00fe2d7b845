// The custom view of the test skin: A (fixed), B and C (C from its
// alternative template) with the variants Banner (wide) and Tall; its menu, the
// commands of the menu, the stored setup and what damaged setups still give.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FPreset.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FPresetPool.h"
#include "tests/framework/gui/skin/TestSkinFixture.h"

namespace customviewtest {

// Shows a custom view in a window and drives it by the tags of its context menu. Each choice goes
// to the settings, which change the view; the tests read the result as item order, as widths of
// the subviews and as a fresh copy of the menu. The setup is kept in the default pool and the
// presets in the global preset pool, both under this one name. Both outlive a window, so the
// fixture removes them around the tests.
constexpr const char* kSettings = "TestCustom";

// A copy of what one menu entry shows, which can be compared after the menu itself has been
// released.
struct Entry
{
    std::string title;
    int32_t tag;
    bool checked;
    bool enabled;
    bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print readable entries, such as "{B 2 ticked}" or "{Show All 1001
// disabled}".
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.title << " " << e.tag << (e.checked ? " ticked" : "") << (e.enabled ? "" : " disabled")
               << "}";
}

// Builds a new menu at each call, so the result reflects the settings at that moment. If no menu
// is built, the list is empty.
std::vector<Entry> entriesOf(UCustomViewSettings& settings)
{
    std::vector<Entry> out;
    UMenu* menu = UCustomView::buildContextMenu(settings);
    for (int32_t i = 0; menu && i < menu->countEntries(); ++i) {
        UMenuItem* e = menu->getItem(i);
        out.push_back({e->getTitle(), e->getTag(), e->isChecked(), e->isEnabled()});
    }
    if (menu)
        menu->release();
    return out;
}

// A controller that answers nothing but keeps the "Reset State" messages.
class Owner : public IController
{
public:
    UValue* getParameter(const char*) override { return nullptr; }
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("Reset State"))
            ++resets;
        // The message is counted but still reported as not handled, so the count doesn't change
        // what the sender gets back.
        return kMessageNotHandled;
    }
    int32_t resets = 0;
};

class CustomViews : public testskin::TestSkinFixture
{
protected:
    void SetUp() override
    {
        TestSkinFixture::SetUp();
        // A setup stored by an earlier test would change the order and the hidden items this one
        // starts with.
        if (FDefaultPool* pool = getDefaultPool())
            pool->removeDefaults(kSettings);
    }
    void TearDown() override
    {
        // Closed before the defaults are removed, so that a setup stored with the view doesn't
        // stay behind for the next test.
        closeWindow();
        if (FDefaultPool* pool = getDefaultPool())
            pool->removeDefaults(kSettings);
        // The preset pool is global, so presets added by one test would appear in the menus of the
        // next. Removing index 0 until the count is 0 empties the list.
        if (FPresetList* list = FPresetPool::getGlobal().getList(kSettings, FPresetList::kInPool))
            while (list->getPresetCount() > 0)
                list->removePreset(0);
        TestSkinFixture::TearDown();
    }
    // The test skin's custom view template shown in a window; the custom view.
    UCustomView* open()
    {
        UView* content = wizard.createViewFromTemplate("TestCustomView", &owner, nullptr);
        if (!content)
            return nullptr;
        window = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle, FString("custom"));
        window->addView(content);
        window->show();
        pump();
        // The custom view lies inside the template's view and is found by its class. Without one
        // the result is null, though the window is open.
        CmLinkedList found;
        content->collectViewsOfClass(UCustomView::kClassName, &found, true);
        return found.count() ? static_cast<UCustomView*>(found.at(0)) : nullptr;
    }
    void closeWindow()
    {
        if (window) {
            window->close();
            pump();
            window = nullptr;
        }
    }
    // The shown item views by width (A 30, B 40, C 20, Wide 120, Tall 24).
    static std::vector<int32_t> shownWidths(UCustomView* view)
    {
        std::vector<int32_t> out;
        // A hidden item has no subview, so its width is simply absent from the list.
        for (UView* sub : view->getSubViews())
            out.push_back(sub->getWidth());
        return out;
    }
    static std::vector<std::string> order(UCustomViewSettings& settings)
    {
        std::vector<std::string> out;
        // Hidden items are listed too, marked with "-", so this shows the whole arrangement and
        // not just what is visible.
        for (UCustomSettingsItem* item : settings.getItems())
            out.push_back(std::string(item->getName().text()) + (item->isHidden() ? "-" : ""));
        return out;
    }
    // Sends a menu choice by its tag alone. Tags up to the item count are item positions from 1,
    // 1001 shows all, 1002 onwards are the variants, 2001 is the default and 2002 to 2022 are
    // presets.
    static void choose(UCustomViewSettings& settings, int32_t tag)
    {
        UCommandMenuItem item("x", tag);
        UCustomView::handleMenuCommand(settings, &item);
    }
    // A stored setup of (name, Order, Hidden) entries; Order < -1000 leaves it out.
    static void store(std::initializer_list<std::tuple<const char*, int64_t, int64_t>> entries, int64_t variant = -1)
    {
        auto* setup = new FAttributes;
        for (const auto& [name, position, hidden] : entries) {
            auto* entry = new FAttributes;
            // A position of -2000 writes no order key, while -5 is written and so tests a stored
            // negative order.
            if (position > -1000)
                entry->setInt(UCustomViewSettings::kOrderKey, position);
            // A zero leaves the key out altogether, so a visible item is stored without a hidden
            // entry.
            if (hidden)
                entry->setInt(UCustomViewSettings::kHiddenKey, hidden);
            setup->setObject(name, entry, true);
        }
        // With the default of -1 the setup shows the items; 0 stands for the first variant.
        setup->setInt(UCustomViewSettings::kVariantKey, variant);
        getDefaultPool()->setObject(kSettings, UCustomViewSettings::kSetupKey, setup);
    }

    Owner owner;
    UWindow* window = nullptr;
};

TEST_F(CustomViews, TheMenuOffersTheMovableItemsTheCommandsAndTheVariants)
{
    UCustomView* view = open();
    ASSERT_NE(view, nullptr);
    UCustomViewSettings& settings = *view->getSettings();
    EXPECT_EQ(order(settings), (std::vector<std::string>{"CustomA", "CustomB", "CustomC"}));
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{30, 40, 20})) << "C comes from its alternative";
    // A row with the spacing of the element between its members.
    EXPECT_EQ(view->getSubViews()[1]->getSize().left, 32);
    // The spacing is 2: A ends at 30 and B starts at 32; B ends at 72 and C starts at 74.
    EXPECT_EQ(view->getSubViews()[2]->getSize().left, 74);

    // A is fixed and has no entry, yet it counts in the tags, so B has 2 and C has 3. Nothing is
    // hidden and no variant shows, so "Show All" is disabled.
    const std::vector<Entry> expected{{"B", 2, true, true},         {"C", 3, true, true},
                                      {"~-~", 0, false, true},      {"Show All", 1001, false, false},
                                      {"Default", 2001, false, true}, {"~-~", 0, false, true},
                                      {"Banner", 1002, false, true},  {"Tall", 1003, false, true},
                                      {"~-~", 0, false, true},      {"Setup...", 2023, false, true}};
    EXPECT_EQ(entriesOf(settings), expected);

    // Hiding B unticks it and enables "Show All".
    choose(settings, 2);
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{30, 20}));
    auto entries = entriesOf(settings);
    // Entry 0 is B and entry 3 is "Show All", as in the list above.
    EXPECT_FALSE(entries[0].checked);
    EXPECT_TRUE(entries[3].enabled);
    EXPECT_GT(owner.resets, 0) << "each rebuild tells the controller";
}

TEST_F(CustomViews, ShowAllDefaultAndVariantsSwitchTheView)
{
    UCustomView* view = open();
    ASSERT_NE(view, nullptr);
    UCustomViewSettings& settings = *view->getSettings();

    // Variant tags start at 1002, so 1003 is index 1, Tall, and its one view takes the place of
    // all the items.
    choose(settings, 1003);
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{24}));
    EXPECT_EQ(view->getWidth(), 24);
    EXPECT_EQ(view->getHeight(), 40) << "the view takes the variant's size";
    auto entries = entriesOf(settings);
    EXPECT_FALSE(entries[0].checked) << "no item is ticked while a variant shows";
    EXPECT_TRUE(entries[3].enabled) << "Show All leads back to the items";
    // Entry 7 is Tall: two items, a separator, two commands, another separator and Banner come
    // before it.
    EXPECT_TRUE(entries[7].checked);

    choose(settings, 1001);
    EXPECT_EQ(settings.getCurrentVariant(), -1);
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{30, 40, 20}));

    // "Default" brings back the skin's arrangement.
    choose(settings, 3);
    // With C already hidden this hides B too, so the default has two flags to bring back.
    choose(settings, 2);
    EXPECT_EQ(order(settings), (std::vector<std::string>{"CustomA", "CustomB-", "CustomC-"}));
    choose(settings, 2001);
    EXPECT_EQ(order(settings), (std::vector<std::string>{"CustomA", "CustomB", "CustomC"}));
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{30, 40, 20}));

    // Positions beyond the lists do nothing.
    choose(settings, 999);
    // The first tag would be far beyond the three items, and this one would be variant 498 of two.
    choose(settings, 1500);
    EXPECT_EQ(settings.getCurrentVariant(), -1);
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{30, 40, 20}));
}

TEST_F(CustomViews, TheSetupIsStoredWithTheViewAndReadBack)
{
    UCustomView* view = open();
    ASSERT_NE(view, nullptr);
    choose(*view->getSettings(), 2);
    closeWindow();

    // Read straight from the pool after the window has closed, to check the stored form itself.
    // The cast gives null if the object is of another class.
    auto* setup = cmCast<FAttributes>(getDefaultPool()->getObject(kSettings, UCustomViewSettings::kSetupKey));
    ASSERT_NE(setup, nullptr);
    const char* names[] = {"CustomA", "CustomB", "CustomC"};
    for (int32_t i = 0; i < 3; ++i) {
        FAttributes* entry = setup->getAttributes(names[i]);
        ASSERT_NE(entry, nullptr) << names[i];
        EXPECT_EQ(entry->getInt64Value(UCustomViewSettings::kOrderKey), i);
        // Only B was hidden; the other two must read as 0, whether their key is stored or absent.
        EXPECT_EQ(entry->getInt64Value(UCustomViewSettings::kHiddenKey), i == 1 ? 1 : 0);
    }
    EXPECT_EQ(setup->getInt64Value(UCustomViewSettings::kVariantKey), -1);

    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(order(*view->getSettings()), (std::vector<std::string>{"CustomA", "CustomB-", "CustomC"}));
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{30, 20}));

    // A stored variant comes back too.
    closeWindow();
    // Written only when the window is closed, so that nothing the closing view stores can replace
    // it. Variant 0 is Banner, hence the single width of 120.
    store({{"CustomA", 0, 0}, {"CustomB", 1, 0}, {"CustomC", 2, 0}}, 0);
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{120}));
}

// A complete stored order is applied; anything else keeps the skin's order
// and takes only the hidden bits.
TEST_F(CustomViews, OnlyACompleteStoredOrderIsApplied)
{
    // Below the limit in store(), so an entry with this position gets no order key.
    constexpr int64_t kAbsent = -2000;
    struct Case
    {
        const char* what;
        std::initializer_list<std::tuple<const char*, int64_t, int64_t>> stored;
        std::vector<std::string> expected;
    };
    // In the first case C at 1 and B at 2 give A, C, B-. In the others the order is refused as a
    // whole, but hidden flags still count: B at 2000000000 stays in second place and is hidden.
    // The fixed A is the exception, as its hidden flag is ignored. With A at -5, plain sorting
    // would give A, C, B, yet the skin's order stays.
    const Case cases[] = {
        {"a complete order", {{"CustomA", 0, 0}, {"CustomB", 2, 1}, {"CustomC", 1, 0}},
         {"CustomA", "CustomC", "CustomB-"}},
        {"two items at one place", {{"CustomA", 0, 0}, {"CustomB", 1, 0}, {"CustomC", 1, 1}},
         {"CustomA", "CustomB", "CustomC-"}},
        {"an order beyond the items", {{"CustomA", 0, 0}, {"CustomB", 2000000000, 1}, {"CustomC", 1, 0}},
         {"CustomA", "CustomB-", "CustomC"}},
        {"an order beyond 32 bits", {{"CustomA", 0, 0}, {"CustomB", int64_t(1) << 40, 0}, {"CustomC", 1, 1}},
         {"CustomA", "CustomB", "CustomC-"}},
        {"a moved fixed item", {{"CustomA", 1, 0}, {"CustomB", 0, 0}, {"CustomC", 2, 1}},
         {"CustomA", "CustomB", "CustomC-"}},
        {"a missing order", {{"CustomA", 0, 0}, {"CustomB", kAbsent, 1}, {"CustomC", 1, 0}},
         {"CustomA", "CustomB-", "CustomC"}},
        {"an item without entry", {{"CustomA", 0, 0}, {"CustomC", 1, 1}}, {"CustomA", "CustomB", "CustomC-"}},
        {"a hidden fixed item", {{"CustomA", 0, 1}, {"CustomB", 1, 0}, {"CustomC", 2, 0}},
         {"CustomA", "CustomB", "CustomC"}},
        {"a fixed item at a negative order", {{"CustomA", -5, 0}, {"CustomB", 2, 0}, {"CustomC", 1, 0}},
         {"CustomA", "CustomB", "CustomC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored before the view is opened, because the view takes its setup from there when it is
        // made.
        store(c.stored);
        UCustomView* view = open();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(order(*view->getSettings()), c.expected);
        // Closed before the next case is stored, so that this view can't overwrite it.
        closeWindow();
    }
}

TEST_F(CustomViews, PresetsOfTheSettingsNameAreOfferedAndApplied)
{
    FPresetList* list = FPresetPool::getGlobal().getList(kSettings, FPresetList::kInPool);
    ASSERT_NE(list, nullptr);
    // More presets than the menu has room for. Each one holds an entry for B alone, which is not a
    // complete order, so applying it can only change B's hidden flag.
    for (int32_t i = 0; i < 30; ++i) {
        auto* data = new FAttributes;
        auto* hidden = new FAttributes;
        hidden->setInt(UCustomViewSettings::kHiddenKey, 1);
        hidden->setInt(UCustomViewSettings::kOrderKey, 1);
        data->setObject("CustomB", hidden, true);
        list->addPreset(data, ("Preset " + std::to_string(i)).c_str(), true, -1);
    }
    UCustomView* view = open();
    ASSERT_NE(view, nullptr);
    UCustomViewSettings& settings = *view->getSettings();
    const std::vector<Entry> entries = entriesOf(settings);
    std::vector<int32_t> presetTags;
    for (const Entry& e : entries)
        if (e.tag >= UCustomView::kFirstPreset && e.tag <= UCustomView::kLastPreset)
            presetTags.push_back(e.tag);
    ASSERT_EQ(presetTags.size(), 21u) << "at most 21 presets";
    EXPECT_EQ(presetTags.front(), 2002);
    // The tags run without a gap from 2002 to 2022, which makes 21 of the 30 presets.
    EXPECT_EQ(presetTags.back(), 2022);

    // Banner is shown first, so that the preset has a variant to leave.
    choose(settings, 1002);
    choose(settings, 2005);
    EXPECT_EQ(settings.getCurrentVariant(), -1) << "a preset shows the items";
    EXPECT_EQ(order(settings), (std::vector<std::string>{"CustomA", "CustomB-", "CustomC"}));
    EXPECT_EQ(shownWidths(view), (std::vector<int32_t>{30, 20}));
}

TEST_F(CustomViews, ASecondaryClickOpensTheMenuUnlessAltAndCtrlAreHeld)
{
    UCustomView* view = open();
    ASSERT_NE(view, nullptr);
    // B spans 32 to 72 across, so x = 35 lies on it; the point is then converted to screen
    // coordinates in place.
    UPoint at(35, 5);
    view->getScreenPosition(at);
    // The first entry (B) chosen by keys hides B.
    platform::injectButton(3, true, {at.x, at.y});
    platform::injectButton(3, false, {at.x, at.y});
    // Moves to the first entry, and Return then chooses it.
    key(platform::VK_DOWN);
    key(platform::VK_RETURN);
    pump();
    EXPECT_EQ(order(*view->getSettings()), (std::vector<std::string>{"CustomA", "CustomB-", "CustomC"}));

    // With Alt and Ctrl held the click is a plain one: no menu takes the keys.
    controller->setModifiers(kModifierAlt | kModifierCtrl);
    // The keys are injected as held in addition to the controller's modifiers, and let go again
    // below, so that they don't stay down for later input.
    platform::injectKeyState(platform::VK_MENU, true);
    platform::injectKeyState(platform::VK_CONTROL, true);
    platform::injectButton(3, true, {at.x, at.y});
    platform::injectButton(3, false, {at.x, at.y});
    key(platform::VK_DOWN);
    key(platform::VK_RETURN);
    pump();
    platform::injectKeyState(platform::VK_MENU, false);
    platform::injectKeyState(platform::VK_CONTROL, false);
    // B is still hidden. Had the menu opened, the same two keys would have chosen B again and
    // shown it.
    EXPECT_EQ(order(*view->getSettings()), (std::vector<std::string>{"CustomA", "CustomB-", "CustomC"}));
}

TEST_F(CustomViews, SettingsWithoutAResourceBuildNoView)
{
    EXPECT_EQ(wizard.getDescription()->getCustomSettings("NoSuchSettings"), nullptr);
    // The template names settings the description doesn't have. The template's own view is still
    // built, but without a custom view in it.
    UView* content = wizard.createViewFromDescriptionText(
        "<skin><templates><template name='T' size='0,0,50,50'><customview name='NoSuchSettings' "
        "size='0,0,40,40'/></template></templates></skin>",
        "T",
        &owner);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->getSubViews().empty());
    // No window has taken this view, so the test releases it itself.
    content->release();
}

} // namespace customviewtest
