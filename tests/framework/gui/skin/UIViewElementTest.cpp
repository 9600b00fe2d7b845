#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UTextEditController.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/skin/UIControlElement.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UITextElement.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"

namespace uiviewelementtest {

using namespace elementtest;

constexpr const char* kViewTail = ";attach=;title=;tip=;cursor=";

// Per tag: what is read, whether it is valid, what it writes back; the binary
// form gives an element that writes the same, and every shortened form is refused.
TEST(UIViewElement, ReadWriteAndBinaryRoundTripTable)
{
    struct Row
    {
        int32_t tag;
        const char* read;
        bool valid;
        std::string writes;
    } rows[] = {
        {UITag::kView, "name=v;size=10,20,*,30", true, std::string("name=v;data=;size=10,20,2147483647,30") + kViewTail},
        {UITag::kView, "rect=10,10,50,40", true, std::string("name=;data=;size=10,10,40,30") + kViewTail},
        {UITag::kView, "size=1,2,3,4;rect=10,10,50,40", true, std::string("name=;data=;size=1,2,3,4") + kViewTail},
        {UITag::kView, "", true, std::string("name=;data=;size=") + kViewTail},
        // An expression waits for resolvePosition and is written back as it stands.
        {UITag::kView, "size=def.x,0,10,10", true, std::string("name=;data=;size=def.x,0,10,10") + kViewTail},
        {UITag::kView, "attach=left|bottom;title=T;tip=Tip;cursor=beam", true,
         "name=;data=;size=;attach=left|bottom;title=T;tip=Tip;cursor=beam"},
        {UITag::kView, "attach=all", true, "name=;data=;size=;attach=all;title=;tip=;cursor="},
        {UITag::kView, "attach=top|left|right|bottom", true, "name=;data=;size=;attach=all;title=;tip=;cursor="},
        {UITag::kView, "attach=lefty", true, std::string("name=;data=;size=") + kViewTail},
        {UITag::kView, "focus=nothing", true, std::string("name=;data=;size=") + kViewTail + ";focus=no"},
        {UITag::kView, "focus=yes", true, std::string("name=;data=;size=") + kViewTail},
        {UITag::kText, "name=t", true, std::string("name=t;data=;size=") + kViewTail +
                                           ";style=;just=;bgcolor=;displaywidth=-1;units="},
        {UITag::kText, "just=left;style=autotooltip border;bgcolor=#102030;displaywidth=5;units=dB", true,
         std::string("name=;data=;size=") + kViewTail +
             ";style=border|autotooltip;just=left;bgcolor=#102030;displaywidth=5;units=dB"},
        {UITag::kText, "just=right|top;bgcolor=nocolour;displaywidth=x", true,
         std::string("name=;data=;size=") + kViewTail + ";style=;just=right|top;bgcolor=;displaywidth=-1;units="},
        {UITag::kText, "just=center", true,
         std::string("name=;data=;size=") + kViewTail + ";style=;just=;bgcolor=;displaywidth=-1;units="},
        {UITag::kText, "just=middle", true,
         std::string("name=;data=;size=") + kViewTail + ";style=;just=;bgcolor=;displaywidth=-1;units="},
        {UITag::kControl, "class=Knob;name=k;range=0,127;size=1,2,3,4;focus=no", true,
         std::string("class=Knob;name=k;range=0,127;size=1,2,3,4;focus=no;data=") + kViewTail},
        {UITag::kControl, "class=;name=k", true, std::string("class=;name=k;data=;size=") + kViewTail},
        {UITag::kControl, "name=k;x=1", false, std::string("name=k;x=1;data=;size=") + kViewTail + ";class="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.read);
        const std::unique_ptr<UIElement> e = expectRoundTrip(row.tag, row.read, row.valid, row.writes);
        if (e)
            EXPECT_TRUE(e->isTag(UITag::kView));
    }
}

// Controllers below the skin layer read the element they are asked for: the
// text editor's controller makes its edit view at the element's rectangle.
TEST(UIViewElement, ControllersReadTheirElementsNameAndRectangle)
{
    auto element = readElement(UITag::kView, "name=editView;size=5,6,200,150");
    auto* v = static_cast<UIViewElement*>(element.get());
    FString name;
    URect rect;
    ASSERT_TRUE(IViewTemplateBuilder::readElement(v, name, rect));
    EXPECT_STREQ(name.text(), "editView");
    EXPECT_EQ(rect, URect(5, 6, 205, 156));
    auto* edit = new UTextEditController(nullptr);
    UView* made = edit->createView(v, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getSize(), URect(5, 6, 205, 156));
    made->release();
    edit->release();
}

TEST(UIViewElement, FieldsAsRead)
{
    auto view = readElement(UITag::kView, "size=10,20,*,30;attach=left|bottom;focus=nope");
    auto* v = static_cast<UIViewElement*>(view.get());
    EXPECT_EQ(v->getWidth(), 2147483647);
    EXPECT_EQ(v->getAttachment(), 0x900);
    EXPECT_TRUE(v->isFocusOff());
    auto pending = readElement(UITag::kView, "size=def.x,0,10,10");
    auto* p = static_cast<UIViewElement*>(pending.get());
    FTypes::Rect r;
    p->getRect(r);
    EXPECT_EQ(r, FTypes::Rect(0, 0, 0, 0));
    EXPECT_STREQ(p->getPendingSize().text(), "def.x,0,10,10");

    auto text = readElement(UITag::kText, "just=right|top;bgcolor=#102030");
    auto* t = static_cast<UITextElement*>(text.get());
    EXPECT_EQ(t->getAlignment(), 0x12);
    ASSERT_TRUE(t->getBackground());
    FString colour;
    t->getBackground()->getColor().toString(colour);
    EXPECT_STREQ(colour.text(), "#102030");
    EXPECT_EQ(t->getDefaultAlignment(), 0);

    auto control = readElement(UITag::kControl, "class=Knob;just=right;style=border");
    int32_t alignment = 0, style = 0;
    EXPECT_TRUE(static_cast<UIViewElement*>(control.get())->getAlignment(alignment));
    EXPECT_EQ(alignment, 0x2);
    EXPECT_TRUE(static_cast<UIViewElement*>(control.get())->getStyleFlags(style));
    EXPECT_EQ(style, 0x1);
    FString className;
    EXPECT_TRUE(control->getClassName(className));
    EXPECT_STREQ(className.text(), "Knob");
}

TEST(UIViewElement, TitleAndTipPassTheTranslationTableWhileTheOptionIsSet)
{
    UTranslationTable& table = UTranslationTable::instance();
    const std::string us = "<StringTable><String Key=\"Volume\"><us>Loudness</us></String></StringTable>";
    ASSERT_EQ(table.mergeText(us.data(), int32_t(us.size()), nullptr), kResultOk);
    auto translated = readElement(UITag::kView, "title=Volume;tip=Volume");
    EXPECT_STREQ(static_cast<UIViewElement*>(translated.get())->getTitle().text(), "Loudness");
    EXPECT_STREQ(static_cast<UIViewElement*>(translated.get())->getTooltip().text(), "Loudness");
    const int32_t options = UISkinOptions::get();
    UISkinOptions::setBit(UISkinOptions::kTranslate, false);
    auto kept = readElement(UITag::kView, "title=Volume");
    UISkinOptions::set(options);
    EXPECT_STREQ(static_cast<UIViewElement*>(kept.get())->getTitle().text(), "Volume");
}

// A control element: the ten view fields, its kept attributes, then the
// focus-off flag and the pending size text.
TEST(UIControlElement, GoldenBytes)
{
    auto e = readElement(UITag::kControl, "class=K;size=1,2,3,4;attach=top;focus=no");
    const std::vector<uint8_t> expected = {
        0, 0, 0, 0,                                     // name
        0, 0, 0, 0,                                     // data
        1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, // x, y, width, height
        0, 2, 0, 0,                                     // attachment
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,             // title, tip, cursor
        4, 0, 0, 0,                                     // kept attributes
        6, 0, 0, 0, 'c', 'l', 'a', 's', 's', 0, 2, 0, 0, 0, 'K', 0,
        5, 0, 0, 0, 's', 'i', 'z', 'e', 0, 8, 0, 0, 0, '1', ',', '2', ',', '3', ',', '4', 0,
        7, 0, 0, 0, 'a', 't', 't', 'a', 'c', 'h', 0, 4, 0, 0, 0, 't', 'o', 'p', 0,
        6, 0, 0, 0, 'f', 'o', 'c', 'u', 's', 0, 3, 0, 0, 0, 'n', 'o', 0,
        1, 0, 0, 0,                                     // focus off
        0, 0, 0, 0,                                     // no pending size
    };
    EXPECT_EQ(saved(*e), expected);
}

TEST(UIControlElement, LoadingKeepsTheLaterValueOfARepeatedName)
{
    FMemoryStream stream;
    UIControlElement source;
    ASSERT_TRUE(source.save(stream));
    // Replace the empty list (the last eight bytes before the extras) by two pairs of one name.
    std::vector<uint8_t> bytes(stream.getData(), stream.getData() + stream.getSize() - 12);
    const uint8_t pairs[] = {2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 2, 0, 0, 0, '1', 0,
                             2, 0, 0, 0, 'a', 0, 2, 0, 0, 0, '2', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), std::begin(pairs), std::end(pairs));
    FMemoryStream in(bytes.data(), int32_t(bytes.size()));
    UIControlElement e;
    ASSERT_TRUE(e.load(in));
    EXPECT_STREQ(e.getAttribute("a"), "2");
}

TEST(UIViewElement, OverlongStringsAndDamagedCountsAreRefused)
{
    FMemoryStream stream;
    stream.writeInt32(60000);
    std::vector<uint8_t> bytes(stream.getData(), stream.getData() + stream.getSize());
    bytes.resize(bytes.size() + 60000, 'x');
    FMemoryStream in(bytes.data(), int32_t(bytes.size()));
    UIViewElement view;
    EXPECT_FALSE(view.load(in));

    UIControlElement control;
    FMemoryStream out;
    ASSERT_TRUE(control.save(out));
    std::vector<uint8_t> damaged(out.getData(), out.getData() + out.getSize());
    // The attribute count, far beyond the bytes left.
    damaged[40] = damaged[41] = damaged[42] = 0xFF;
    damaged[43] = 0x7F;
    FMemoryStream bad(damaged.data(), int32_t(damaged.size()));
    EXPECT_FALSE(control.load(bad));
}

} // namespace uiviewelementtest
