// Schemes as tables: their defaults, the system's colours and metrics, skin
// and theme input and output, the subclasses' remapping and delegation, the
// process-wide slots and the reaction to a change of the system colours.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControllerTestSupport.h"

#include "framework/gui/draw/UCursor.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UDelegatingScheme.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/SystemMetrics.h"
#include "tests/support/TempHome.h"

namespace schemetest {

// Checks the scheme tables by loading them from the platform, from a fake skin element tree or
// from a fake theme, then reading the entries back by index or name and comparing them with
// colours built by the two helpers below. The fakes stand in for the skin and theme layers: a
// scheme reads them when it applies a skin or theme, and writes children into the element when it
// exports. Schemes and cursors are reference counted, so the tests release what they create once a
// slot or cache holds its own reference. The scheme slots and system colours are shared by the
// whole process, and the fixtures put them back after each test.
UColor rgb(int32_t value)
{
    UColor c;
    c.setRGB(value);
    return c;
}

// Asks the platform at the moment of the call, so expected values follow whatever system colours
// are in force instead of fixed numbers.
UColor systemColor(int32_t index)
{
    UColor c;
    c.setColorRef(platform::getSysColor(index));
    return c;
}

// A skin description element as the skin layer would hand it over.
class FakeElement final : public USkinSchemeElement
{
public:
    FakeElement(int32_t tag, const char* name) : tag(tag), name(name ? name : "") {}
    static std::unique_ptr<FakeElement> color(const char* name, int32_t value)
    {
        auto e = std::make_unique<FakeElement>(kTagColor, name);
        e->colorValue = rgb(value);
        return e;
    }
    static std::unique_ptr<FakeElement> size(const char* name, int32_t value)
    {
        auto e = std::make_unique<FakeElement>(kTagSize, name);
        e->sizeValue = value;
        return e;
    }
    // The returned pointer stays good when more children are added, because the vector moves the
    // owning pointers and not the elements. It dangles once removeChildrenOfTag erases that child.
    FakeElement* add(std::unique_ptr<FakeElement> child)
    {
        children.push_back(std::move(child));
        return children.back().get();
    }

    int32_t getTag() const override { return tag; }
    const char* getName() const override { return name.c_str(); }
    int32_t countChildren() const override { return int32_t(children.size()); }
    USkinSchemeElement* getChild(int32_t i) override { return children[size_t(i)].get(); }
    // Only an element with the colour tag answers. For any other tag the result is false and the
    // caller's colour is left untouched, and getSize follows the same rule for sizes.
    bool getColor(UColor& out) const override
    {
        if (tag != kTagColor)
            return false;
        out = colorValue;
        return true;
    }
    bool getSize(int32_t& out) const override
    {
        if (tag != kTagSize)
            return false;
        out = sizeValue;
        return true;
    }
    bool readFont(UFont& out) override
    {
        if (!fontFirst)
            return false;
        out.setSize(fontSize);
        return true;
    }
    // Adds 100 to the size so that a test can tell which reader supplied the font: a fontSize of 7
    // arrives as 107 from here and as 7 from readFont.
    bool readFontAlternative(UFont& out) override
    {
        if (!fontSecond)
            return false;
        out.setSize(fontSize + 100);
        return true;
    }
    UCursor* getCursor() override { return cursor; }
    // Looks at direct children only and returns how many went, taken from the difference in length
    // before and after the erase.
    int32_t removeChildrenOfTag(int32_t t) override
    {
        const size_t before = children.size();
        std::erase_if(children, [t](const std::unique_ptr<FakeElement>& c) { return c->tag == t; });
        return int32_t(before - children.size());
    }
    void addColorChild(const char* n, const UColor& c) override
    {
        auto e = std::make_unique<FakeElement>(kTagColor, n);
        e->colorValue = c;
        children.push_back(std::move(e));
    }
    void addSizeChild(const char* n, int32_t v) override { add(size(n, v)); }
    // Keeps only the size of the font. Both reader flags stay false, so a font child written by an
    // export can be counted and inspected but not read back as a font.
    void addFontChild(const char* n, const UFont& f) override
    {
        auto e = std::make_unique<FakeElement>(kTagFont, n);
        e->fontSize = f.getSize();
        children.push_back(std::move(e));
    }
    int32_t count(int32_t t) const
    {
        int32_t n = 0;
        // The comparison yields 0 or 1, so adding it counts the matching children.
        for (const auto& c : children)
            n += c->tag == t;
        return n;
    }

    int32_t tag;
    std::string name;
    UColor colorValue;
    int32_t sizeValue = 0;
    bool fontFirst = false, fontSecond = false;
    int32_t fontSize = 0;
    UCursor* cursor = nullptr;
    std::vector<std::unique_ptr<FakeElement>> children;
};

// Holds one reference to each item from its creation until the destructor releases it. getEntry
// lends the pointer out, so entries must not be used after the theme is gone.
class FakeTheme : public USchemeColorTheme
{
public:
    void add(const char* name, float r, float g, float b) { items.emplace_back(new UColorThemeItem(name, r, g, b)); }
    ~FakeTheme()
    {
        for (UColorThemeItem* i : items)
            i->release();
    }
    int32_t countEntries() const override { return int32_t(items.size()); }
    const UColorThemeItem* getEntry(int32_t i) const override { return items[size_t(i)]; }
    std::vector<UColorThemeItem*> items;
};

class Schemes : public ::testing::Test
{
protected:
    // A scheme left in a slot would be found by the next test through getCurrent or getDefault, so
    // all four slots are emptied whichever of them the test used.
    void TearDown() override
    {
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        UScheme::setDialog(nullptr);
        UScheme::setMenu(nullptr);
        platform::resetSysColors();
    }
};

TEST_F(Schemes, ANewSchemeHoldsTheDefaultsUntilTheSystemIsRead)
{
    UScheme scheme;
    for (int32_t i = 0; i < UScheme::kColorCount; ++i) {
        // Before any loading the pen and the colour of an entry differ, standard colour 0 against
        // 1. After loadSystemColors both carry the same colour, as the next test checks.
        EXPECT_EQ(scheme.getPen(i).color, UColor::standard(0)) << i;
        EXPECT_EQ(scheme.getColor(i), UColor::standard(1)) << i;
    }
    // Listed in index order, so position matters: index 1 is 22, index 6 is 18 and index 13 is 50.
    // Other tests rely on these defaults, such as the scheme without a delegate that answers 22
    // for metric 1.
    const int32_t metrics[UScheme::kMetricCount] = {8, 22, 80, 20, 80, 2, 18, 16, 20, 20, 2, 2, 20, 50, 2, 16};
    for (int32_t i = 0; i < UScheme::kMetricCount; ++i)
        EXPECT_EQ(scheme.getMetric(i), metrics[i]) << UScheme::getMetricName(i);
    EXPECT_EQ(scheme.getTransparentColor(), UColor::standard(1));
    EXPECT_FALSE(scheme.isCustomized());
}

TEST_F(Schemes, SystemColoursAndMetricsFillTheTables)
{
    UScheme scheme;
    scheme.loadSystemColors();
    scheme.loadSystemMetrics();
    // Several entries may share one system colour, as 17, 18 and 19 do, while 35, 36 and 38 come
    // from the standard colours and do not depend on the system.
    struct Case
    {
        int32_t entry;
        UColor expected;
    } cases[] = {
        {0, systemColor(platform::COLOR_BTNFACE)},   {5, systemColor(platform::COLOR_3DDKSHADOW)},
        {17, systemColor(platform::COLOR_BTNFACE)},  {18, systemColor(platform::COLOR_BTNFACE)},
        {19, systemColor(platform::COLOR_BTNFACE)},  {24, systemColor(platform::COLOR_HIGHLIGHT)},
        {32, systemColor(platform::COLOR_INFOBK)},   {34, systemColor(platform::COLOR_MENU)},
        {35, UColor::standard(18)},                  {36, UColor::standard(9)},
        {38, UColor::standard(0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scheme.getColor(c.entry), c.expected) << UScheme::getColorName(c.entry);
        EXPECT_EQ(scheme.getPen(c.entry).color, c.expected) << UScheme::getColorName(c.entry);
    }
    EXPECT_EQ(scheme.getMetric(6), platform::getSystemMetrics(platform::SM_CXHSCROLL));
    // A null face means that the font must have no face name set at all, which is why it takes a
    // separate check from the string comparison.
    struct FontCase
    {
        int32_t index, size;
        int16_t style;
        const char* face;
    } fonts[] = {{0, 12, 0, nullptr}, {3, 9, 0, nullptr}, {4, 12, 1, nullptr}, {6, 16, 1, nullptr},
                 {7, 12, 1, "Courier New"}, {8, 10, 1, "Courier New"}, {12, 11, 1, nullptr}};
    for (const FontCase& f : fonts) {
        const UFont& font = scheme.getFont(f.index);
        EXPECT_EQ(font.getSize(), f.size) << UScheme::getFontName(f.index);
        EXPECT_EQ(font.getStyle(), f.style) << UScheme::getFontName(f.index);
        if (f.face)
            EXPECT_STREQ(font.getFaceName(), f.face);
        else
            EXPECT_EQ(font.getFaceName(), nullptr);
        EXPECT_EQ(font.getColor(), UColor::standard(0));
    }
}

TEST_F(Schemes, NamesAreLookedUpExactly)
{
    // Lookup is case sensitive, and a miss gives -1, as does a null name. Zero is a valid index,
    // so callers must test for a negative result and not for zero.
    EXPECT_EQ(UScheme::findColorIndex("buttonface"), 0);
    EXPECT_EQ(UScheme::findColorIndex("ButtonFace"), -1);
    EXPECT_EQ(UScheme::findColorIndex("datafieldledback"), 38);
    EXPECT_EQ(UScheme::findFontIndex("smallsongpos"), 13);
    EXPECT_EQ(UScheme::findFontIndex("bold"), -1);
    EXPECT_EQ(UScheme::findMetricIndex("columnheaderheight"), 15);
    EXPECT_EQ(UScheme::findMetricIndex(nullptr), -1);
    EXPECT_STREQ(UScheme::getColorName(24), "focus");
    EXPECT_STREQ(UScheme::getMetricName(13), "tabwidth");
}

TEST_F(Schemes, SkinElementsSetEntriesAndNamedColours)
{
    UScheme scheme;
    scheme.loadSystemColors();
    scheme.loadSystemMetrics();
    FakeElement element(USkinSchemeElement::kTagScheme, "scheme");
    element.add(FakeElement::color("windowback", 0x123456));
    // This name is not in the colour table, so it becomes a named colour, whereas "windowback"
    // above sets table entry 17.
    element.add(FakeElement::color("keyboardDrag1", 0x00FF00));
    element.add(FakeElement::color("keyboardDrag1", 0x0000FF)); // the same free name: changed, not added
    element.add(FakeElement::size("tabwidth", 60));
    // An unknown metric name is skipped without failing the whole call, which still returns true.
    element.add(FakeElement::size("nosuchmetric", 5));
    FakeElement* font = element.add(std::make_unique<FakeElement>(USkinSchemeElement::kTagFont, "label"));
    font->fontSecond = true; // the first reader declines
    font->fontSize = 7;
    FakeElement* none = element.add(std::make_unique<FakeElement>(USkinSchemeElement::kTagFont, "list"));
    none->fontSize = 99; // neither reader gives a font
    element.add(std::make_unique<FakeElement>(99, "windowback")); // an unknown tag is skipped
    ASSERT_TRUE(scheme.applySkinResources(&element));

    EXPECT_TRUE(scheme.isCustomized());
    EXPECT_EQ(scheme.getColor(17), rgb(0x123456));
    EXPECT_EQ(scheme.getPen(17).color, rgb(0x123456));
    EXPECT_EQ(scheme.countNamedColors(), 1);
    UColor found;
    ASSERT_TRUE(scheme.findNamedColor("keyboardDrag1", found));
    EXPECT_EQ(found, rgb(0x0000FF));
    EXPECT_EQ(scheme.getMetric(13), 60);
    // The second reader gave this font: 7 plus the 100 it adds. Font 9 below keeps its loaded size
    // of 12, not 99, because neither reader accepted.
    EXPECT_EQ(scheme.getFont(1).getSize(), 107);
    EXPECT_EQ(scheme.getFont(9).getSize(), 12);

    // The fall-backs of the named-colour getters.
    UColor out;
    // The three getters differ only in what they fall back on: a standard colour index, a plain
    // RGB value or an entry of the scheme's own table. Entry 17 still holds the skin's colour
    // here, so the last one returns 0x123456.
    scheme.getNamedColor("missing", 12, out);
    EXPECT_EQ(out, UColor::standard(12));
    scheme.getNamedColorRGB("missing", 0x010203, out);
    EXPECT_EQ(out, rgb(0x010203));
    scheme.getNamedOrSchemeColor("missing", 17, out);
    EXPECT_EQ(out, rgb(0x123456));

    // Reset from the system: colours and named colours go, metrics other than the scroll bar stay.
    scheme.setMetric(6, 40);
    scheme.updateFromSystem();
    EXPECT_FALSE(scheme.isCustomized());
    EXPECT_EQ(scheme.countNamedColors(), 0);
    EXPECT_EQ(scheme.getColor(17), systemColor(platform::COLOR_BTNFACE));
    EXPECT_EQ(scheme.getMetric(13), 60);
    EXPECT_EQ(scheme.getMetric(6), platform::getSystemMetrics(platform::SM_CXHSCROLL));
}

TEST_F(Schemes, ACursorElementReplacesTheNumberedCursor)
{
    UScheme scheme;
    UCursor* mine = UCursor::createStandard(1);
    FakeElement element(USkinSchemeElement::kTagScheme, "scheme");
    FakeElement* child = element.add(std::make_unique<FakeElement>(USkinSchemeElement::kTagCursor, "split-horizontal"));
    child->cursor = mine;
    FakeElement* unknown = element.add(std::make_unique<FakeElement>(USkinSchemeElement::kTagCursor, "nosuch"));
    unknown->cursor = mine;
    scheme.applySkinResources(&element);
    // The skin name "split-horizontal" stands for cursor number 8. get hands out a reference of
    // its own, which is released below separately from the one held in mine.
    UCursor* shared = UCursor::get(8);
    EXPECT_EQ(shared, mine);
    shared->release();
    // The cursor cache outlives the scheme, so without this the replacement would stay in place
    // for later tests. The test's own reference goes last.
    UCursor::replace(8, nullptr); // the cache gives its reference back
    mine->release();
}

TEST_F(Schemes, ThemeEntriesNamedSchemeDotSetColours)
{
    UScheme scheme;
    scheme.loadSystemColors();
    const UColor before = scheme.getColor(24);
    FakeTheme theme;
    theme.add("focus", 1, 0, 0);         // without the prefix: ignored
    theme.add("scheme.nothing", 1, 0, 0); // not a colour name: ignored
    // The red 1.5 is clamped to 1 and becomes 255, the blue -1 is clamped to 0, and the green 0.5
    // gives 127.5, cut to 127. The result is 0xFF7F00, where rounding would have given 0x80 for
    // green.
    theme.add("scheme.focus", 1.5f, 0.5f, -1); // channels clamped, then truncated
    scheme.applyColorTheme(theme);
    EXPECT_TRUE(scheme.isCustomized());
    EXPECT_EQ(scheme.getColor(24), rgb(0xFF7F00));
    EXPECT_NE(before, scheme.getColor(24));
    // Entry 25 starts from the same system colour as the focus entry, so this shows that the theme
    // changed one entry and not the colour behind both.
    EXPECT_EQ(scheme.getColor(25), systemColor(platform::COLOR_HIGHLIGHT));
}

TEST_F(Schemes, ExportWritesEveryEntryThroughTheGetters)
{
    USystemScheme scheme; // its getters remap fonts 4 and 5
    scheme.loadSystemColors();
    scheme.loadSystemMetrics();
    FakeElement element(USkinSchemeElement::kTagScheme, "scheme");
    element.add(FakeElement::color("old", 1));
    element.add(FakeElement::color("older", 2));
    element.add(FakeElement::size("margin", 3));
    // The flag asks for existing children of the same kind to be removed first. The two old
    // colours therefore vanish and 39 remain, while the metrics, written without it, come to the
    // old one plus 16.
    scheme.exportColors(&element, true);
    scheme.exportMetrics(&element, false);
    scheme.exportFonts(&element, true);
    EXPECT_EQ(element.count(USkinSchemeElement::kTagColor), 39);
    EXPECT_EQ(element.count(USkinSchemeElement::kTagSize), 17); // not replaced
    EXPECT_EQ(element.count(USkinSchemeElement::kTagFont), 14);
    for (const auto& c : element.children) {
        if (c->tag == USkinSchemeElement::kTagFont && c->name == "data") {
            EXPECT_EQ(c->fontSize, 12); // the message font
        }
    }
}

TEST_F(Schemes, SubclassesRemapTheirEntries)
{
    UGrayScheme gray;
    gray.loadSystemColors();
    gray.loadSystemMetrics();
    UScheme plain;
    plain.loadSystemMetrics();
    // Pairs a table entry with the standard colour the gray scheme must answer, even though the
    // system colours were loaded just before.
    struct Case
    {
        int32_t entry, standard;
    } grays[] = {{0, 7}, {17, 7}, {4, 1}, {25, 12}, {32, 25}, {38, 0}};
    for (const Case& c : grays)
        EXPECT_EQ(gray.getColor(c.entry), UColor::standard(c.standard)) << UScheme::getColorName(c.entry);
    EXPECT_EQ(gray.getFont(7).getSize(), plain.getFont(7).getSize());
    EXPECT_EQ(gray.getMetric(6), plain.getMetric(6));

    USystemScheme system;
    system.loadSystemColors();
    system.loadSystemMetrics();
    // Compares addresses: the getter must return font 0 itself and not an equal copy. In a plain
    // scheme font 4 differs from font 0, having style 1 where font 0 has 0.
    EXPECT_EQ(&system.getFont(4), &system.getFont(0));
    EXPECT_EQ(&system.getFont(5), &system.getFont(0));
    EXPECT_EQ(system.getFont(6).getSize(), 16);
    EXPECT_EQ(system.getPen(8).color, systemColor(platform::COLOR_BTNSHADOW));

    UScheme* clone = static_cast<UScheme*>(gray.clone());
    // The clone must keep its subclass, or the remapping above would be lost in the copy. It comes
    // with its own reference, released next.
    EXPECT_TRUE(clone->isA("UGrayScheme"));
    clone->release();
}

TEST_F(Schemes, DelegatingSchemesShareTheirDelegate)
{
    auto* base = new UScheme();
    base->loadSystemColors();
    base->setMetric(0, 11);
    base->setNamedColor("rolloverButton", rgb(0x332211));
    {
        // The inner scope ends the delegating scheme before base gives up its last reference
        // below.
        UDelegatingScheme delegating(base);
        EXPECT_EQ(delegating.getMetric(0), 11);
        delegating.setMetric(0, 12); // forwarded: the delegate changes
        EXPECT_EQ(base->getMetric(0), 12);
        UColor c;
        EXPECT_TRUE(delegating.findNamedColor("rolloverButton", c));
        // Loading system colours is refused through a delegating scheme, unlike setMetric, which
        // is passed on.
        EXPECT_FALSE(delegating.loadSystemColors());

        auto* copy = static_cast<UDelegatingScheme*>(delegating.clone());
        EXPECT_EQ(copy->getDelegate(), base);
        copy->release(); // the delegate stays for the original
        // Reading once more after the copy is gone shows that the copy gave up only its own hold
        // on the delegate.
        EXPECT_EQ(delegating.getMetric(0), 12);
    }
    {
        // The dialog scheme answers the dialog background for the window background.
        base->setMetric(1, 0);
        UDialogScheme dialog(base);
        EXPECT_EQ(dialog.getColor(17), base->getColor(18));
        EXPECT_EQ(dialog.getColor(12), base->getColor(12));
        EXPECT_TRUE(dialog.isTypeOf("UDelegatingScheme"));
    }
    base->release();

    UDelegatingScheme orphan(nullptr); // no delegate: its own tables answer
    EXPECT_EQ(orphan.getMetric(1), 22);
}

TEST_F(Schemes, SlotsHoldTheirReferencesAndTheCurrentSchemeFallsBack)
{
    auto* a = new UScheme();
    auto* dialog = new UScheme();
    UScheme::setDefault(a);
    UScheme::setDialog(dialog);
    // From here the slots alone keep both schemes alive. The local pointers stay usable only while
    // the slots still hold them.
    a->release();
    dialog->release();
    EXPECT_EQ(UScheme::getCurrent(), a);
    UScheme::setCurrent(dialog);
    EXPECT_EQ(UScheme::getCurrent(), dialog);
    // A null current scheme is allowed and makes getCurrent answer the default again.
    UScheme::setCurrent(nullptr);
    EXPECT_EQ(UScheme::getCurrent(), a);

    // A named colour's hue changes and is stored back.
    a->setNamedColor("keyboardDrag2", rgb(0xFF0000));
    const UColor& shared = UScheme::setNamedColorHue("keyboardDrag2", 85, *a);
    UColor stored;
    ASSERT_TRUE(a->findNamedColor("keyboardDrag2", stored));
    EXPECT_EQ(stored, shared);
    EXPECT_NE(stored, rgb(0xFF0000));
    // An unknown name still returns a valid reference, to the very object the earlier call
    // returned. The result is therefore not an object per name, and the address says nothing about
    // whether the name was found.
    EXPECT_EQ(&UScheme::setNamedColorHue("unknown", 10, *a), &shared);
}

TEST_F(Schemes, TheApplicationMakesOneSchemeForItsThreeSlots)
{
    // Declared before the application so that it is destroyed after it. Test mode is likewise
    // switched on before the application exists and off once it has gone.
    testsupport::TempHome home;
    platform::setTestMode(true);
    {
        UApplication app(1, "SchemeTest");
        ASSERT_TRUE(app.createSchemes());
        UScheme* scheme = UScheme::getDefault();
        ASSERT_NE(scheme, nullptr);
        EXPECT_EQ(UScheme::getDialog(), scheme);
        EXPECT_EQ(UScheme::getMenu(), scheme);
        EXPECT_EQ(UScheme::getCurrent(), scheme);
    }
    // The application's end must empty the slots it filled, so this is checked outside its scope.
    EXPECT_EQ(UScheme::getDefault(), nullptr);
    EXPECT_EQ(UScheme::getCurrent(), nullptr);
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

class SchemeWindows : public controllertest::ControllerFixture
{
protected:
    // Slots and colours are put back before the base fixture shuts down, and the base version has
    // to be called by hand because this override hides it.
    void TearDown() override
    {
        UScheme::setDefault(nullptr);
        UScheme::setDialog(nullptr);
        platform::resetSysColors();
        controllertest::ControllerFixture::TearDown();
    }
    // As a member it exists before the fixture's SetUp runs and lasts until after TearDown.
    testsupport::TempHome home;
};

TEST_F(SchemeWindows, ASystemColourChangeReloadsSchemesThatNoSkinCustomized)
{
    auto* plain = new UScheme();
    auto* skinned = new UScheme();
    UScheme::setDefault(plain);
    UScheme::setDialog(skinned);
    plain->release();
    skinned->release();
    plain->loadSystemColors();
    skinned->loadSystemColors();
    FakeElement element(USkinSchemeElement::kTagScheme, "scheme");
    // Even an element without children marks the scheme as customized, and that alone must keep it
    // from being reloaded.
    skinned->applySkinResources(&element);

    auto* w = new UWindow(URect(10, 10, 110, 110), UWindow::kTitle, FString("w"));
    w->show();
    EXPECT_EQ(w->getScheme(), plain);
    // The window must use the scheme's own brush for entry 17 and not a copy, hence the comparison
    // of addresses.
    EXPECT_EQ(&w->getBackground(), &plain->getBrush(17));

    const int32_t index = platform::COLOR_BTNFACE;
    const platform::ColorRef pink = platform::makeColorRef(250, 100, 200);
    platform::setSysColors(1, &index, &pink);
    // The change reaches the schemes through the message queue, so it must be pumped before the
    // colours are read. The channels 250, 100 and 200 are FA, 64 and C8 in hexadecimal.
    pump();
    EXPECT_EQ(plain->getColor(17), rgb(0xFA64C8));
    EXPECT_NE(skinned->getColor(17), rgb(0xFA64C8));
    w->close();
}

TEST_F(SchemeWindows, TheTransparentColourNameComesFromTheScheme)
{
    auto* scheme = new UScheme();
    UScheme::setDefault(scheme);
    // The slot still holds a reference, so the pointer may be used on the next line.
    scheme->release();
    scheme->setNamedColor("windowTransparency", rgb(0x00FF00));
    auto* w = new UWindow(URect(10, 10, 110, 110), UWindow::kTitle, FString("w"));
    w->show();
    platform::ColorRef key = 0;
    w->setTransparentColorName("nosuchname"); // nothing happens
    // False means that the window has no colour key at all, so an unknown name must not set some
    // default key either.
    EXPECT_FALSE(platform::getWindowColorKey(w->getHandle(), key));
    w->setTransparentColorName("windowTransparency");
    ASSERT_TRUE(platform::getWindowColorKey(w->getHandle(), key));
    // The scheme's 0x00FF00 has to arrive as red 0, green 255 and blue 0 in the platform's own
    // colour format.
    EXPECT_EQ(key, platform::makeColorRef(0, 255, 0));
    w->close();
}

} // namespace schemetest
