// Colour themes: the tint of theme bitmaps (of any source depth), the
// default scheme's "scheme." colours, the per-user state, the client order,
// and theme presets through the preset list value and the theme menu.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FPreset.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/skin/UColorThemeBitmap.h"
#include "framework/gui/skin/UColorThemeManager.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UScheme.h"
#include "tests/support/TempHome.h"

namespace colorthemetest {

using Pixel = std::array<uint8_t, 4>; // blue, green, red, alpha as the memory holds them

// A one-row 32-bit bitmap of the pixels.
UDIBitmap* rowOf(const std::vector<Pixel>& pixels)
{
    auto* bitmap = new UDIBitmap(UPoint(int32_t(pixels.size()), 1), 32, nullptr);
    uint8_t* memory = bitmap->getPixels();
    // copy returns the position after the last byte written, so the pointer moves on by 4 bytes a
    // pixel. The caller owns the bitmap and has to release it.
    for (const Pixel& p : pixels)
        memory = std::copy(p.begin(), p.end(), memory);
    return bitmap;
}

// The memory row (0 = bottom) of a 32-bit bitmap, or of the one a theme bitmap draws.
std::vector<Pixel> memoryRow(UBitmap* bitmap, int32_t row)
{
    // A theme bitmap is looked through to the bitmap it draws; a plain one is taken as it is.
    if (auto* delegating = cmCast<UDelegatedBitmap>(bitmap))
        bitmap = delegating->getBitmap();
    auto* dib = cmCast<UDIBitmap>(bitmap);
    // If there is no 32-bit memory to read, the pointer stays null and the result is empty, so a
    // comparison fails instead of reading through null.
    const uint8_t* memory = dib ? dib->getMemoryRow(row) : nullptr;
    std::vector<Pixel> out;
    for (int32_t x = 0; memory && x < dib->getWidth(); ++x, memory += 4)
        out.push_back({memory[0], memory[1], memory[2], memory[3]});
    return out;
}

// Gives each test a new default scheme and an installed manager with no stored themes. The scheme
// and manager pointers and the defaults pool belong to the process, so TearDown resets all three.
class ColorThemes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* scheme = new UScheme;
        UScheme::setDefault(scheme);
        // Gives up the creator's reference; the scheme stays alive as the default until TearDown
        // replaces it with null.
        scheme->release();
        UColorThemeManager::setInstance(&manager);
        forgetStates();
    }
    void TearDown() override
    {
        UColorThemeManager::setInstance(nullptr);
        UScheme::setDefault(nullptr);
        forgetStates();
    }
    // The defaults pool is the process's: no test meets another's stored themes.
    static void forgetStates()
    {
        // The groups are named after the themes whose states the tests here store; a test that
        // stores another theme has to add its group.
        for (const char* group : {"UColorTheme\\UColorTheme", "UColorTheme\\Night", "UColorTheme\\Odd"})
            getDefaultPool()->removeDefaults(group);
    }
    testsupport::TempHome home;
    UColorThemeManager manager;
};

// The sums of the colours are no multiples of 3, so no mean lands on a byte
// boundary; the third pixel is half transparent (premultiplied).
const std::vector<Pixel> kSource = {{30, 60, 91, 255}, {255, 255, 255, 255}, {64, 64, 65, 128}, {0, 0, 0, 0}};

// The grey is the mean of the three channels, and each result is cut off to a whole byte. The
// first pixel has (30 + 60 + 91) / 3 = 60.33, so white gives 60, green at 0.5 gives 30 and blue at
// 1.5 gives 90.
TEST_F(ColorThemes, TheTintIsTheSourcesGreyTimesTheItemWithTheSourcesAlpha)
{
    struct Case
    {
        const char* name;
        float red, green, blue;
        // In memory order, blue first: the blue factor of a case shows in the first number of each
        // pixel.
        std::vector<Pixel> expected;
    } cases[] = {
        {"black keeps the alpha", 0, 0, 0, {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 128}, {0, 0, 0, 0}}},
        {"white gives the greys", 1, 1, 1, {{60, 60, 60, 255}, {255, 255, 255, 255}, {64, 64, 64, 128}, {0, 0, 0, 0}}},
        // Blue above 1 is clamped to 255 at white; green 0.5 truncates 127.5.
        {"channels apart", 1, 0.5f, 1.5f, {{90, 30, 60, 255}, {255, 127, 255, 255}, {96, 32, 64, 128}, {0, 0, 0, 0}}},
        {"below 0 is 0", -0.2f, 1, 0, {{0, 60, 0, 255}, {0, 255, 0, 255}, {0, 64, 0, 128}, {0, 0, 0, 0}}},
    };
    UDIBitmap* source = rowOf(kSource);
    // One bitmap goes through all the cases. White after black gives the greys again, which works
    // only if each tint starts from the source and not from the last result.
    UColorThemeBitmap bitmap(source, "accent");
    for (const Case& c : cases) {
        UColorThemeItem item("accent", c.red, c.green, c.blue);
        bitmap.tint(&item);
        EXPECT_EQ(c.expected, memoryRow(&bitmap, 0)) << c.name;
    }
    EXPECT_EQ(kSource, memoryRow(source, 0)) << "the source stays as it was";
    source->release();
}

TEST_F(ColorThemes, SourcesOfOtherDepthsAreReadPixelByPixel)
{
    // Three pixels a row at 24 bits: 9 bytes and 3 of padding per row.
    auto* source = new UDIBitmap(UPoint(3, 2), 24, nullptr);
    // The 9 bytes of a row are rounded up to a multiple of 4, which gives 12.
    ASSERT_EQ(12, source->getRowBytes());
    const uint8_t rows[2][9] = {{10, 20, 31, 200, 100, 1, 0, 0, 1}, {255, 0, 1, 40, 41, 43, 90, 90, 91}};
    // Copied row by row through getMemoryRow, since the rows do not follow each other directly in
    // memory.
    for (int32_t y = 0; y < 2; ++y)
        std::memcpy(source->getMemoryRow(y), rows[y], 9);
    UColorThemeBitmap bitmap(source, "accent");
    // The result is 32 bits deep whatever the source has. A 24-bit source has no alpha, so the
    // pixels below are expected opaque, with 255.
    EXPECT_EQ(32, bitmap.getDepth());
    UColorThemeItem white("accent", 1, 1, 1);
    bitmap.tint(&white);
    // The means are cut off, not rounded: 61 / 3 gives 20, 301 / 3 gives 100 and 1 / 3 gives 0.
    EXPECT_EQ((std::vector<Pixel>{{20, 20, 20, 255}, {100, 100, 100, 255}, {0, 0, 0, 255}}), memoryRow(&bitmap, 0));
    // The second row shows that padding was not read as pixels: 256 / 3 gives 85, 124 / 3 gives 41
    // and 271 / 3 gives 90.
    EXPECT_EQ((std::vector<Pixel>{{85, 85, 85, 255}, {41, 41, 41, 255}, {90, 90, 90, 255}}), memoryRow(&bitmap, 1));
    source->release();
}

TEST_F(ColorThemes, ThemeBitmapsFollowTheirItemOfTheCurrentTheme)
{
    UDIBitmap* source = rowOf(kSource);
    UColorTheme* theme = manager.getCurrentTheme();
    theme->findItem("other", true)->setColor(1, 1, 1);
    {
        // Building the bitmap registers it with the manager, adds its item and tints it at once.
        // The inner block ends its life before the client count is checked for 0.
        UColorThemeBitmap bitmap(source, "accent");
        EXPECT_EQ(1, manager.countClients());
        ASSERT_NE(nullptr, theme->findItem("accent", false)) << "a missing item is added, black";
        EXPECT_EQ((std::vector<Pixel>{{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 128}, {0, 0, 0, 0}}),
                  memoryRow(&bitmap, 0));
        const std::vector<Pixel> black = memoryRow(&bitmap, 0);
        // A given item limits the call to bitmaps of that name, while a null item, as used further
        // down, means every item of the theme.
        manager.applyTheme(nullptr, theme->findItem("other", false));
        EXPECT_EQ(black, memoryRow(&bitmap, 0)) << "another item leaves it alone";
        theme->findItem("accent", false)->setColor(1, 1, 1);
        manager.applyTheme(theme, theme->findItem("accent", false));
        EXPECT_EQ(60, memoryRow(&bitmap, 0)[0][0]) << "its own item tints it";
        theme->findItem("accent", false)->setColor(0, 1, 0);
        manager.applyTheme(nullptr, nullptr);
        EXPECT_EQ((Pixel{0, 60, 0, 255}), memoryRow(&bitmap, 0)[0]) << "the whole theme tints it";
    }
    EXPECT_EQ(0, manager.countClients());
    // Without a manager the bitmap shows its source.
    UColorThemeManager::setInstance(nullptr);
    // Built while no manager is installed, so there is no theme to take an item from and nothing
    // to register with.
    UColorThemeBitmap plain(source, "accent");
    EXPECT_EQ(kSource, memoryRow(&plain, 0));
    source->release();
}

TEST_F(ColorThemes, SchemeItemsRecolourTheDefaultSchemeAndClientsHearNewestFirst)
{
    struct Client : ColorThemeInterface
    {
        Client(std::string name, std::vector<std::string>& heard) : name(std::move(name)), heard(heard) {}
        void applyColorTheme(UColorTheme*, UColorThemeItem* item) override
        {
            // A call for the whole theme is recorded as the bare name, a call for one item as
            // "name:item", so one list shows both the order and the kind of call.
            heard.push_back(name + (item ? ":" + std::string(item->getName().text()) : ""));
        }
        std::string name;
        // All the clients write to the same list, which makes their order visible; it is declared
        // before them and so outlives them.
        std::vector<std::string>& heard;
    };
    std::vector<std::string> heard;
    Client first("first", heard), second("second", heard), late("late", heard);
    manager.addClient(&first, 0);
    // Lower numbers hear first, and among equal ones the latest added does. So "second" comes
    // before "first", both with 0, and "late" comes last with 5, although it was added before
    // "second".
    manager.addClient(&late, 5);
    manager.addClient(&second, 0);
    UColorTheme* theme = manager.getCurrentTheme();
    EXPECT_EQ(theme, manager.getCurrentTheme());
    EXPECT_STREQ("UColorTheme", theme->getName().text());
    // Two channels are out of range on purpose. 1.5 is clamped to 1 and gives 0xFF00, -0.2 becomes
    // 0, and 0.5 is cut from 127.5 to 127, which is 0x7F00.
    theme->findItem("scheme.buttonface", true)->setColor(1.5f, -0.2f, 0.5f);
    // Without the "scheme." prefix the name is no scheme colour. If it were taken for one, this
    // white would change the colour checked below.
    theme->findItem("buttonface", true)->setColor(1, 1, 1);
    // A prefixed name that the scheme does not have must be passed over without disturbing the
    // others.
    theme->findItem("scheme.nosuchcolour", true)->setColor(1, 1, 1);
    manager.applyTheme(nullptr, nullptr);
    EXPECT_EQ(UColor(0xFF00, 0, 0x7F00), UScheme::getDefault()->getColor(0));
    EXPECT_EQ((std::vector<std::string>{"second", "first", "late"}), heard);
    heard.clear();
    manager.removeClient(&first);
    manager.applyTheme(theme, theme->findItem("buttonface", false));
    EXPECT_EQ((std::vector<std::string>{"second:buttonface", "late:buttonface"}), heard);
    manager.removeClient(&second);
    manager.removeClient(&late);
    // Removing a client that is no longer listed has no effect, so the count ends at 0.
    manager.removeClient(&late);
    EXPECT_EQ(0, manager.countClients());
}

TEST_F(ColorThemes, EachThemesStateLivesInTheDefaultsAcrossSelections)
{
    // Null, an empty name and "UColorTheme" all select the standard theme; the other two forms are
    // used further down.
    manager.selectTheme(nullptr);
    UColorTheme* standard = manager.getCurrentTheme();
    EXPECT_STREQ("UColorTheme", standard->getName().text());
    standard->findItem("scheme.focus", true)->setColor(0.25f, 0.5f, 1);
    standard->findItem("knob", true)->setColor(1, 0, 0);

    // Switching is what writes the standard theme's state, under a group made of the prefix and
    // the theme's name. The new theme starts empty.
    manager.selectTheme("Night");
    EXPECT_STREQ("Night", manager.getCurrentTheme()->getName().text());
    EXPECT_EQ(0, manager.getCurrentTheme()->countItems());
    auto* stored = cmCast<FAttributes>(getDefaultPool()->getObject("UColorTheme\\UColorTheme", "State", "FAttributes"));
    ASSERT_NE(nullptr, stored) << "leaving a theme stores its state";

    // A fresh manager (the next run) reads the state back into the theme of that name.
    UColorThemeManager next;
    next.selectTheme("");
    UColorTheme* restored = next.getCurrentTheme();
    ASSERT_EQ(2, restored->countItems());
    EXPECT_STREQ("scheme.focus", restored->getItem(0)->getName().text());
    // Compared exactly, which works because 0.25, 0.5 and 1 have exact binary forms and lose
    // nothing on the way through the defaults.
    EXPECT_EQ(0.25f, restored->getItem(0)->getRed());
    EXPECT_EQ(0.5f, restored->getItem(0)->getGreen());
    EXPECT_EQ(1.0f, restored->getItem(0)->getBlue());
    EXPECT_STREQ("knob", restored->getItem(1)->getName().text());

    // Restoring keeps unnamed items and passes over entries without an id.
    FAttributes state;
    auto* entry = new FAttributes;
    entry->setFString("id", FString("knob"));
    // Only green is given, so the red of 1 that "knob" already has must survive the restoring.
    entry->setFloat("green", 1.0);
    state.addToSubList(UColorTheme::kItems, entry);
    entry = new FAttributes;
    entry->setFString("id", FString(""));
    entry->setFloat("red", 1.0);
    state.addToSubList(UColorTheme::kItems, entry);
    entry = new FAttributes;
    entry->setFString("id", FString("new"));
    entry->setFloat("blue", 0.5);
    state.addToSubList(UColorTheme::kItems, entry);
    restored->restoreAttributes(state);
    // "scheme.focus" is not in the state and stays, "knob" is changed in place, the entry with the
    // empty id is skipped and "new" is added: three items.
    ASSERT_EQ(3, restored->countItems());
    UColorThemeItem* knob = restored->findItem("knob", false);
    EXPECT_EQ(1.0f, knob->getRed()) << "a missing channel stays";
    EXPECT_EQ(1.0f, knob->getGreen());
    EXPECT_EQ(0.5f, restored->findItem("new", false)->getBlue());
    EXPECT_EQ(0.0f, restored->findItem("new", false)->getRed());

    // A stored object of another class is no state.
    getDefaultPool()->setObject("UColorTheme\\Odd", "State", new UColor(0xFF00, 0, 0));
    // The stored object is a colour and not attributes, so loading answers false and the theme
    // stays empty.
    EXPECT_FALSE(next.loadThemeState(next.findTheme("Odd", true)));
    EXPECT_EQ(0, next.findTheme("Odd", false)->countItems());

    // Saving the defaults stores the installed manager's current theme.
    UColorThemeManager::setInstance(&next);
    restored->findItem("knob", false)->setColor(0, 0, 1);
    UColorThemeManager::saveCurrentThemeState();
    UColorThemeManager third;
    third.selectTheme("UColorTheme");
    // A third manager sees the blue only if it was really written to the defaults, since it shares
    // no theme object with the others.
    EXPECT_EQ(1.0f, third.getCurrentTheme()->findItem("knob", false)->getBlue());
}

TEST_F(ColorThemes, ThemesAndItemsAreFoundByNameAndRemoved)
{
    UColorTheme* night = manager.findTheme("Night", true);
    EXPECT_EQ(night, manager.findTheme("Night", false));
    EXPECT_EQ(nullptr, manager.findTheme("Day", false));
    // With true, a missing item is created and an existing one returned, so asking twice gives the
    // same pointer.
    UColorThemeItem* item = night->findItem("accent", true);
    EXPECT_EQ(item, night->findItem("accent", true)) << "no second item of a name";
    item->setColor(1, 0.5f, 0);
    UColor color;
    EXPECT_TRUE(night->getColor(color, "accent"));
    EXPECT_EQ(UColor(0xFF00, 0x7F00, 0), color);
    EXPECT_FALSE(night->getColor(color, "none"));
    // This form returns a colour even for an unknown name, a default one, and the caller has to
    // release it. The form above reports the miss by returning false.
    UColor* missing = night->getColor("none");
    EXPECT_EQ(UColor(), *missing);
    missing->release();
    // Copied before the item is removed, so the counts below show that removing it from one theme
    // leaves the other alone.
    UColorTheme copy(*night);
    EXPECT_NE(item, copy.findItem("accent", false)) << "copies own their items";
    EXPECT_TRUE(night->removeItem(item));
    EXPECT_EQ(0, night->countItems());
    EXPECT_EQ(1, copy.countItems());
    manager.selectTheme("Night");
    // The theme being removed is the current one, so the manager has to fall back on the standard
    // theme.
    manager.removeTheme("Night");
    EXPECT_EQ(nullptr, manager.findTheme("Night", false));
    EXPECT_STREQ("UColorTheme", manager.getCurrentTheme()->getName().text());
}

// Answers the question for a preset name with "Warm" and reports success, so storing does not wait
// for a dialog.
bool namePreset(const char*, const char*, const char*, FString& result)
{
    result = "Warm";
    return true;
}

TEST_F(ColorThemes, PresetsStoreAndRecallTheThemeThroughTheMenu)
{
    UPresetListValue::setNamePrompt(&namePreset);
    UColorTheme* theme = manager.getCurrentTheme();
    FPresetList* list = manager.getPresetList(theme);
    ASSERT_NE(nullptr, list);
    // The list's name is the theme's name followed by "ColorTheme".
    EXPECT_STREQ("UColorThemeColorTheme", list->getName().text());
    theme->findItem("scheme.buttonface", true)->setColor(1, 0, 0);
    auto* value = new UPresetListValue(theme, list, &manager);
    ASSERT_TRUE(value->storePreset(nullptr));
    value->release();
    // The prompt is a static setting, so it is reset as soon as the preset is stored.
    UPresetListValue::setNamePrompt(nullptr);

    // Changed from red to blue after storing; otherwise the recall below would have nothing to
    // bring back.
    theme->findItem("scheme.buttonface", false)->setColor(0, 0, 1);
    UMenu* menu = manager.buildMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_STREQ("Color Theme", menu->getTitle());
    // The edit entry, a separator and one entry for the stored preset.
    ASSERT_EQ(3, menu->countEntries());
    EXPECT_STREQ("Edit Theme...", menu->getItem(0)->getTitle());
    EXPECT_EQ(UColorThemeManager::kEditThemeTag, menu->getItem(0)->getTag());
    EXPECT_EQ(&manager, menu->getItem(0)->getTarget());
    EXPECT_TRUE(menu->getItem(1)->isSeparator());
    UMenuItem* warm = menu->getItem(2);
    EXPECT_STREQ("Warm", warm->getTitle());
    // A preset's entry carries the preset's index as its tag, so the first one has 0.
    EXPECT_EQ(0, warm->getTag());
    EXPECT_FALSE(warm->isChecked());
    menu->canSelect();
    EXPECT_TRUE(warm->isEnabled()) << "a menu bar's check before showing keeps the entries usable";
    EXPECT_TRUE(menu->getItem(0)->isEnabled());
    // The choice reaches the manager, which recalls the preset into the theme and then applies it:
    // the item turns red again and the scheme follows.
    ASSERT_TRUE(warm->select());
    menu->release();
    EXPECT_EQ(1.0f, theme->findItem("scheme.buttonface", false)->getRed());
    EXPECT_EQ(UColor(0xFF00, 0, 0), UScheme::getDefault()->getColor(0)) << "the recalled theme is applied";

    // A tag that names no preset changes nothing; other messages are not the manager's.
    theme->findItem("scheme.buttonface", false)->setColor(0, 1, 0);
    FMessage select("MenuSelect");
    select.setIntAttribute("Tag", 7);
    // The list holds only index 0, so 7 finds no preset. The message still counts as handled, and
    // the answer is 1.
    EXPECT_EQ(1, manager.notify(select));
    // Recalling "Warm" would have set red to 1; the 0 from the green set above shows that the
    // theme was left alone.
    EXPECT_EQ(0.0f, theme->findItem("scheme.buttonface", false)->getRed());
    FMessage other("Idle");
    EXPECT_EQ(0, manager.notify(other));
    // Index 0 is "Warm", the only preset stored here, so the list is empty again.
    list->removePreset(0);
}

} // namespace colorthemetest
