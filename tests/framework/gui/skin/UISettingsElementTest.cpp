/*
 * Checks how the elements for custom settings, frames, rows and columns read their attributes and
 * write them back, and how layout items are collected from them. Most of the checks start from an
 * attribute string that becomes an element and then look at its fields or at the text it writes.
 * Two pieces of global state matter: the default scheme, which supplies margins that aren't given,
 * and the translation table, which changes titles. The fixture sets and clears the scheme, while
 * merged translations stay in the table.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/skin/FXmlTreeParser.h"
#include "framework/gui/skin/UIColumnsElement.h"
#include "framework/gui/skin/UICustomSettingsElement.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIFrameElement.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/window/UScheme.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"

namespace uisettingselementtest {

using namespace elementtest;

// Installs a scheme with a margin of 6 as the default, so that frames without margin and spacing
// have a known value to fall back on.
class MarginScheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* scheme = new UScheme();
        scheme->setMetric(UScheme::findMetricIndex("margin"), 6);
        UScheme::setDefault(scheme);
        // Gives up the creating reference; the default scheme lives on by the hold setDefault
        // took, until TearDown clears it.
        scheme->release();
    }
    void TearDown() override { UScheme::setDefault(nullptr); }
};

TEST_F(MarginScheme, ReadWriteAndBinaryRoundTripTable)
{
    // Each row pairs the attributes read with the text written. Attributes left out are written
    // too, in a fixed order, as empty, 0 or the scheme's 6. Flags may be separated by blanks or
    // bars and come back with bars in the table's order. Some input changes on the way: height=x
    // becomes 0, rows and columns of frames drop the direction their tag implies, checkbox gives
    // way to text, and a bitmap column writes its bitmap's name as data.
    struct Row
    {
        int32_t tag;
        const char* read;
        std::string writes;
    } rows[] = {
        {UITag::kCustomSettings, "name=cs;title=Mixer;style=default grouping;category=Views",
         "name=cs;data=;title=Mixer;style=grouping|default;category=Views"},
        {UITag::kCustomItem, "name=i;title=Faders;style=hidden|sizable;group=2;condition=c;command=View|Faders;"
                             "alternative=alt;shortcut=Ctrl+F",
         "name=i;data=;title=Faders;style=hidden|sizable;group=2;condition=c;command=View|Faders;alternative=alt;"
         "shortcut=Ctrl+F"},
        {UITag::kCustomItem, "name=i", "name=i;data=;title=;style=;group=;condition=;command=;alternative=;shortcut="},
        {UITag::kCustomGroup, "name=g;parent=p;style=vertical;attach=all", "name=g;data=;parent=p;style=vertical;attach=all"},
        {UITag::kCustomGroup, "name=g;attach=left|top", "name=g;data=;parent=;style=;attach=left|top"},
        {UITag::kFrame, "name=f", "name=f;data=;width=0;height=0;margin=6;spacing=6;attach=;style=;title="},
        {UITag::kRow, "width=100;height=x;margin=2;spacing=3;attach=all;style=vertical noautosize clip;title=Row",
         "name=;data=;width=100;height=0;margin=2;spacing=3;attach=all;style=noautosize|clip;title=Row"},
        {UITag::kCol, "style=horizontal|equalsize", "name=;data=;width=0;height=0;margin=6;spacing=6;attach=;style=equalsize;title="},
        {UITag::kColumns, "name=cols;style=move|sort;autosave=list", "name=cols;data=;style=move|sort;autosave=list"},
        {UITag::kColumn, "name=c;title=Name;width=80;minwidth=20;tip=t;style=checkbox text edit;disable=size",
         "name=c;data=;title=Name;just=;width=80;minwidth=20;tip=t;style=text|edit;bitmap=;disable=size"},
        {UITag::kColumn, "name=c;style=bitmap;bitmap=icons;data=d;just=center",
         "name=c;data=icons;title=;just=center;width=0;minwidth=0;tip=;style=bitmap;bitmap=icons;disable="},
        {UITag::kColumn, "name=c;style=counter doubleclick;just=right",
         "name=c;data=;title=;just=right;width=0;minwidth=0;tip=;style=counter|doubleclick;bitmap=;disable="},
    };
    for (const Row& row : rows) {
        // Names the failing row by its input, as all rows share one assertion helper.
        SCOPED_TRACE(row.read);
        expectRoundTrip(row.tag, row.read, true, row.writes);
    }
}

TEST_F(MarginScheme, KindsAndFields)
{
    auto row = readElement(UITag::kRow, "style=vertical clip");
    // A row is also a frame by tag, so code that looks for frames finds rows as well.
    EXPECT_TRUE(row->isTag(UITag::kFrame));
    // The direction adds no bit of its own here, which leaves the clip flag alone.
    EXPECT_EQ(static_cast<UIFrameElement*>(row.get())->getStyle(), 0x20);
    auto column = readElement(UITag::kColumn, "style=checkbox text");
    EXPECT_EQ(static_cast<UIColumnElement*>(column.get())->getStyle(), 0x1);
    // The temporary element lives until the end of the full expression, so the pointer from get()
    // must not be kept beyond this statement. Without a just attribute the alignment is 1, not 0.
    EXPECT_EQ(static_cast<UIColumnElement*>(readElement(UITag::kColumn, "").get())->getAlignment(), 1);
    auto item = readElement(UITag::kCustomItem, "shortcut=Ctrl+F");
    EXPECT_NE(static_cast<UICustomItemElement*>(item.get())->getShortcut().toInt(), 0);
}

// Shows that the translation is done while the element is read, not when its title is asked for.
TEST(UICustomItemElement, TitlesTranslateOnlyWhileTheOptionIsSet)
{
    const std::string us = "<StringTable><String Key=\"Translated Faders\"><us>Sliders</us></String>"
                           "<String Key=\"Mixer\"><us>Mix Desk</us></String></StringTable>";
    // The table is shared by the whole process and nothing here takes the strings out again. The
    // key differs from the plain "Faders" title of the round-trip table, so those rows are not
    // translated.
    ASSERT_EQ(UTranslationTable::instance().mergeText(us.data(), int32_t(us.size()), nullptr), kResultOk);
    EXPECT_STREQ(static_cast<UICustomItemElement*>(readElement(UITag::kCustomItem, "title=Translated Faders").get())
                     ->getTitle()
                     .text(),
                 "Sliders");
    // Custom settings keep their title as written.
    EXPECT_STREQ(static_cast<UICustomSettingsElement*>(readElement(UITag::kCustomSettings, "title=Mixer").get())
                     ->getTitle()
                     .text(),
                 "Mixer");
    const int32_t options = UISkinOptions::get();
    UISkinOptions::setBit(UISkinOptions::kTranslate, false);
    auto kept = readElement(UITag::kCustomItem, "title=Translated Faders");
    // The option is back on before the title is checked. The title still reads as written, because
    // the element was read while the option was off.
    UISkinOptions::set(options);
    EXPECT_STREQ(static_cast<UICustomItemElement*>(kept.get())->getTitle().text(), "Translated Faders");
}

// Only names that begin with the prefix give an item. Mixer.a comes first although the skin lists
// Mixer.b before it, so the order is that of the resource list and not of the text.
TEST(UCustomLayoutItem, OneItemPerSettingsOfThePrefixInResourceOrder)
{
    const std::string us = "<StringTable><String Key=\"Wide\"><us>Wide Layout</us></String></StringTable>";
    ASSERT_EQ(UTranslationTable::instance().mergeText(us.data(), int32_t(us.size()), nullptr), kResultOk);
    const std::string skin = "<skin><resources><customsettings name='Mixer.b' title='Wide' style='default'/>"
                             "<customsettings name='Mixer.a' title='Narrow'/><customsettings name='Other' title='x'/>"
                             "</resources></skin>";
    FXmlTreeParser parser(skin.data(), int32_t(skin.size()));
    ASSERT_TRUE(parser.parse());
    CmArray items;
    // Has to be set before collecting, as the array then releases the items it is given.
    items.setOwnership(CmContainer::kOwned);
    EXPECT_EQ(collectCustomLayoutItems(*parser.getDescription(), "Mixer.", items), 2);
    ASSERT_EQ(items.count(), 2);
    auto* first = static_cast<UCustomLayoutItem*>(items.at(0));
    auto* second = static_cast<UCustomLayoutItem*>(items.at(1));
    EXPECT_STREQ(first->getName().text(), "Mixer.a");
    EXPECT_STREQ(first->getTitle().text(), "Narrow");
    EXPECT_EQ(first->getFlags(), 0);
    // The settings element itself keeps its title as written, so the translation takes place when
    // the item is made.
    EXPECT_STREQ(second->getTitle().text(), "Wide Layout");
    EXPECT_EQ(second->getFlags(), UCustomLayoutItem::kDefaultLayout);
    EXPECT_TRUE(second->isTypeOf("UCustomLayoutItem"));
    // The copy isn't in the array, so it needs a release of its own.
    auto* copy = static_cast<UCustomLayoutItem*>(second->clone());
    EXPECT_STREQ(copy->getTitle().text(), "Wide Layout");
    EXPECT_EQ(copy->getFlags(), UCustomLayoutItem::kDefaultLayout);
    copy->release();
    CmArray none;
    EXPECT_EQ(collectCustomLayoutItems(*parser.getDescription(), "Nothing", none), 0);
}

} // namespace uisettingselementtest
