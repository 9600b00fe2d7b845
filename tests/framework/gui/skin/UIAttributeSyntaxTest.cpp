/*
 * Pins down how skin attribute texts are read and written: flag words, alignments, numbers,
 * points, rectangles, colours and coordinate expressions. Most tests run a table of texts with
 * their expected results through the reader, odd input included. Coordinate expressions are tried
 * first on simple elements defined here, whose frames and defines are set directly, and then on
 * real view elements, with the same circular example giving the same numbers. Tests that need
 * metrics or named colours use a fixture that installs a default scheme and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/FString.h"
#include "framework/foundation/FXmlParser.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UIViewElement.h"

#include <memory>
#include "framework/gui/window/UScheme.h"

namespace uiattributesyntaxtest {

namespace {

// An attribute list holding one attribute "v" with the given text.
struct OneValue
{
    explicit OneValue(const char* text)
    {
        // The list owns its entries, so the attribute created below is deleted together with it.
        list.setOwnership(CmContainer::kOwned);
        list.add(new FXmlAttribute("v", text));
    }
    CmArray list{0, 10};
};

// Runs either writer on a string that already holds text. An expected result of "" therefore also
// proves that the writer clears the string and does not append to it.
std::string written(void (*writer)(FString&, int32_t, const UIFlagWord*), int32_t value, int32_t table)
{
    FString s("junk");
    writer(s, value, getSkinWordTable(table));
    return s.text();
}

TEST(UIAttributeSyntax, FlagWordTable)
{
    // A word counts only when it stands alone, so "bordered" and "xborder" give 0. Words may be
    // separated by a bar, a blank or a comma, and their values combine: "rotate-90,rotate-270"
    // gives 0x28000.
    struct Row
    {
        const char* text;
        int32_t table;
        // Chooses parseFirstFlagWord, which answers one row's value, over parseFlagWords, which
        // combines them.
        bool first;
        int32_t expected;
    } rows[] = {
        {"no-title|border", 14, false, 0x3},
        {"bordered", 14, false, 0},
        {"xborder", 14, false, 0},
        {"title-right", 14, false, 0x4},
        // Only the first occurrence counts, even when a later one stands alone.
        {"bordered border", 14, false, 0},
        {"onoff", 6, true, 0x1},
        {"off on", 6, true, 0x2},
        {"push", 6, true, 0x0},
        {"", 14, false, 0},
        {"solidrect", 19, true, -1},
        {"vlines|extLastCol", 35, false, 0x20000},
        {"hrepeat vrepeat", 30, false, 0x3},
        {"rotate-90,rotate-270", 45, false, 0x28000},
    };
    for (const Row& row : rows) {
        const UIFlagWord* table = getSkinWordTable(row.table);
        const int32_t got = row.first ? parseFirstFlagWord(row.text, table) : parseFlagWords(row.text, table);
        EXPECT_EQ(got, row.expected) << row.text;
    }
    // Null text reads like empty text, as no flags.
    EXPECT_EQ(parseFlagWords(nullptr, getSkinWordTable(14)), 0);
    // A number without a table answers null, so a caller cannot use the result unchecked.
    EXPECT_EQ(getSkinWordTable(47), nullptr);
    EXPECT_EQ(getSkinWordTable(55), nullptr);
    EXPECT_STREQ(kSwitchEventNames[2].second, "onSwitchoff");
}

TEST(UIAttributeSyntax, FlagWordWriters)
{
    // Words come out in the table's order: "no-title|border" reads as 0x3 and is written back the
    // other way round.
    EXPECT_EQ(written(writeFlagWords, 0x3, 14), "border|no-title");
    EXPECT_EQ(written(writeFlagWords, 0, 14), "");
    // Rows of value 0 are never written by the flag writer, always by the choice writer.
    EXPECT_EQ(written(writeFlagWords, 0x1, 50), "vertical");
    EXPECT_EQ(written(writeFirstFlagWord, 0, 6), "push");
    // "off" is written for 3, yet "off on" reads as 0x2 above, so the choice reader does not
    // simply take the word that comes first in the text.
    EXPECT_EQ(written(writeFirstFlagWord, 3, 6), "off");
    EXPECT_EQ(written(writeFirstFlagWord, -1, 19), "solidrect");
    // A value that matches no row gives an empty text, not the nearest word.
    EXPECT_EQ(written(writeFirstFlagWord, 0x77, 6), "");
    // A negative value shares bits with every row; "extLastCol" is never written.
    EXPECT_EQ(written(writeFlagWords, -1, 35), "vlines|hlines|select|exclusive|selectAlways|close");
}

TEST(UIAttributeSyntax, AlignmentTable)
{
    // The default is returned only when no word is recognised. "center" has the value 0 and still
    // overrides a default of 1, and in "center|left" it adds nothing to the 0x1 of "left".
    struct Row
    {
        const char* text;
        int32_t defaultValue;
        int32_t expected;
    } rows[] = {
        {"center", 1, 0}, {"right|bottom", 0, 0x22}, {"middle", 1, 1}, {"", 7, 7}, {"center|left", 0, 0x1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(parseAlignment(row.text, row.defaultValue), row.expected) << row.text;
    EXPECT_EQ(parseAlignment(nullptr), 1);
    FString s;
    writeAlignment(s, 0x22, 0);
    EXPECT_STREQ(s.text(), "right|bottom");
    // A value equal to the default is written as empty text, which also removes the "right|bottom"
    // left from the call before. Centre is 0 and still gets its word below, because it differs
    // from the default 1.
    writeAlignment(s, 1, 1);
    EXPECT_STREQ(s.text(), "");
    writeAlignment(s, 0, 1);
    EXPECT_STREQ(s.text(), "center");
}

TEST(UIAttributeSyntax, StyleReaders)
{
    // A style number has meaning only for its own reader: the edit text and the button both get
    // "immediate" here, but answer 0x8001 and 0x101.
    EXPECT_EQ(parseTextStyle("border|led"), 0x21);
    EXPECT_EQ(parseEditTextStyle("border|immediate"), 0x8001);
    EXPECT_EQ(parseButtonStyle("onoff|immediate"), 0x101);
    EXPECT_EQ(parseValueBoxStyle("transparent no-updown"), 0x8200);
    EXPECT_EQ(parseAnimationMode("repeat|backward"), 0x21);
}

// Readers over one attribute: kind, text, whether it reads, and what.
TEST(UIAttributeSyntax, NumberReadersTable)
{
    enum Kind
    {
        kInt,
        kHex,
        kPoint,
        kRect,
        kSize
    };
    struct Row
    {
        Kind kind;
        const char* text;
        // Not looked at for kHex, whose reader returns the value itself and falls back to a
        // default.
        bool reads;
        // Expected numbers in the order of the text: x and y, then right and bottom for a
        // rectangle or width and height for a size.
        int32_t a = 0, b = 0, c = 0, d = 0;
    } rows[] = {
        {kInt, "12", true, 12},
        {kInt, "  -7px", true, -7},
        // No number: the field keeps its value.
        {kInt, "abc", true, 99},
        {kInt, "", true, 99},
        {kInt, "99999999999", true, INT_MAX},
        {kInt, "-99999999999", true, INT_MIN},
        {kHex, "#ff", true, 255},
        {kHex, "12", true, 12},
        {kHex, "abc", true, -5},
        {kHex, "#", true, -5},
        {kHex, "#FFFFFFFF", true, -1},
        {kHex, "#0x1A", true, 26},
        {kHex, "#123456789AB", true, -1},
        {kPoint, "5", false},
        {kPoint, "5,7,9", true, 5, 7},
        {kPoint, "10, 20", true, 10, 20},
        {kPoint, "10 ,20", false},
        {kRect, "0,0,*,*", true, 0, 0, INT_MAX, INT_MAX},
        {kRect, "0,0,10", false},
        {kRect, "1,2,3,4,5", false},
        {kRect, "1, 2, 3, 4", true, 1, 2, 3, 4},
        // "*" stands for its digits, so a number around it grows past 32 bits.
        {kRect, "1*,-*,**,*0", true, INT_MAX, -INT_MAX, INT_MAX, INT_MAX},
        {kSize, "0,0,*,*", true, 0, 0, INT_MAX, INT_MAX},
        {kSize, "3,4,5", false},
    };
    for (const Row& row : rows) {
        OneValue one(row.text);
        SCOPED_TRACE(row.text);
        switch (row.kind) {
        case kInt: {
            // Starts at 99 so that the rows without a number show the variable untouched, although
            // the reader answers true for them.
            int32_t out = 99;
            EXPECT_EQ(getIntAttributeValue(one.list, "v", out), row.reads);
            EXPECT_EQ(out, row.a);
            break;
        }
        case kHex:
            // The -5 is the fallback for "abc" and "#". Eight hex digits fill all 32 bits, so
            // "#FFFFFFFF" is -1, and the longer "#123456789AB" ends at -1 as well.
            EXPECT_EQ(getIntOrHexAttributeValue(one.list, "v", -5), row.a);
            break;
        case kPoint: {
            FTypes::Point p(-1, -1);
            ASSERT_EQ(getPointAttributeValue(one.list, "v", p), row.reads);
            // Both coordinates are checked as one number, 5007 for "5,7,9", where the third part
            // is ignored. After a refusal x must still be -1.
            if (row.reads)
                EXPECT_EQ(p.x * 1000 + p.y, row.a * 1000 + row.b);
            else
                EXPECT_EQ(p.x, -1);
            break;
        }
        case kRect: {
            FTypes::Rect r(-1, -1, -1, -1);
            // Unlike a point, a rectangle needs exactly four parts: both "0,0,10" and "1,2,3,4,5"
            // are refused.
            ASSERT_EQ(getRectAttributeValue(one.list, "v", r), row.reads);
            if (row.reads) {
                EXPECT_EQ(r.left, row.a);
                EXPECT_EQ(r.top, row.b);
                // The third and fourth numbers are the right and bottom edges themselves, so "1,
                // 2, 3, 4" ends at 3 and 4. In the coordinate texts further down they are a width
                // and a height.
                EXPECT_EQ(r.right, row.c);
                EXPECT_EQ(r.bottom, row.d);
            }
            break;
        }
        case kSize: {
            FTypes::Point p;
            int32_t w = 0, h = 0;
            ASSERT_EQ(getSizeAttributeValue(one.list, "v", p, w, h), row.reads);
            if (row.reads) {
                EXPECT_EQ(p.x, row.a);
                EXPECT_EQ(p.y, row.b);
                EXPECT_EQ(w, row.c);
                EXPECT_EQ(h, row.d);
            }
            break;
        }
        }
    }
}

TEST(UIAttributeSyntax, AbsentAttributes)
{
    CmArray list(0, 10);
    list.setOwnership(CmContainer::kOwned);
    int32_t out = 4;
    FTypes::Point p;
    FTypes::Rect r;
    UColor c;
    // False means that the attribute is absent. One that is present without holding a number
    // answers true, as the table above shows, so the result does not vouch for the text.
    EXPECT_FALSE(getIntAttributeValue(list, "v", out));
    EXPECT_EQ(out, 4);
    EXPECT_EQ(getIntOrHexAttributeValue(list, "v", 8), 8);
    EXPECT_FALSE(getPointAttributeValue(list, "v", p));
    EXPECT_FALSE(getRectAttributeValue(list, "v", r));
    EXPECT_FALSE(getColorAttributeValue(list, "v", c));
}

TEST(UIAttributeSyntax, WritersAndRoundTrip)
{
    CmArray list(0, 10);
    list.setOwnership(CmContainer::kOwned);
    FTypes::Rect r;
    // The star does not survive a round trip: it reads as INT_MAX and is written out as
    // 2147483647.
    OneValue star("0,0,*,*");
    ASSERT_TRUE(getRectAttributeValue(star.list, "v", r));
    setRectAttributeValue(list, "rect", r);
    setIntAttributeValue(list, "hex", -1, true);
    setIntAttributeValue(list, "dec", -12);
    setPointAttributeValue(list, "pt", FTypes::Point(3, -4));
    setSizeAttributeValue(list, "size", FTypes::Point(1, 2), 30, 40);
    // Colour channels hold 16 bits and the text has two digits for each, taken from the high byte:
    // 0x1200 becomes 12. These low bytes are 0, so green comes back unchanged as 0xAB00.
    setColorAttributeValue(list, "color", UColor(0x1200, 0xAB00, 0x0500));
    // A second write replaces the first value in place.
    setIntAttributeValue(list, "dec", 7);
    EXPECT_STREQ(getAttributeValue(list, "rect"), "0,0,2147483647,2147483647");
    EXPECT_STREQ(getAttributeValue(list, "hex"), "#FFFFFFFF");
    EXPECT_STREQ(getAttributeValue(list, "dec"), "7");
    EXPECT_STREQ(getAttributeValue(list, "pt"), "3,-4");
    EXPECT_STREQ(getAttributeValue(list, "size"), "1,2,30,40");
    EXPECT_STREQ(getAttributeValue(list, "color"), "#12AB05");
    // Seven writes leave six attributes, because "dec" was written twice.
    EXPECT_EQ(list.count(), 6);
    EXPECT_EQ(getIntOrHexAttributeValue(list, "hex", 0), -1);
    UColor back;
    ASSERT_TRUE(getColorAttributeValue(list, "color", back));
    EXPECT_EQ(back.getGreen(), 0xAB00);
}

// Installs a default scheme with a margin of 7 and a colour "skinRed", the values that the
// expected results of its tests rely on.
class SyntaxScheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scheme = new UScheme();
        scheme->setMetric(UScheme::findMetricIndex("margin"), 7);
        scheme->setNamedColor("skinRed", UColor(0xF000, 0, 0));
        UScheme::setDefault(scheme);
        // Gives up the reference from new. The default scheme keeps the object alive from here, so
        // the member pointer may be used until TearDown.
        scheme->release();
    }
    void TearDown() override { UScheme::setDefault(nullptr); }
    UScheme* scheme = nullptr;
};

TEST_F(SyntaxScheme, ColoursFromTextsSchemeAndNamedColours)
{
    UColor c;
    OneValue hexText("#102030");
    ASSERT_TRUE(getColorAttributeValue(hexText.list, "v", c));
    EXPECT_EQ(c.getBlue(), 0x3000);
    // The name is asked from the scheme, so the test does not depend on what colour 0 is called.
    OneValue schemeName(UScheme::getColorName(0));
    ASSERT_TRUE(getColorAttributeValue(schemeName.list, "v", c));
    EXPECT_TRUE(c.isEqual(const_cast<UColor*>(&scheme->getColor(0))) || c.getRed() == scheme->getColor(0).getRed());
    OneValue named("skinRed");
    ASSERT_TRUE(getColorAttributeValue(named.list, "v", c));
    EXPECT_EQ(c.getRed(), 0xF000);
    OneValue unknown("nosuchcolour");
    EXPECT_FALSE(getColorAttributeValue(unknown.list, "v", c));
}

// Elements of one template as the coordinate scope sees them: each keeps a
// pending text and resolves as a view element does.
struct FakeTemplate;

// Each override answers one form of name in an expression: getOwnFrame the bare "left" or "width",
// getDefine the "def." names and resolveView the edges of another element such as "other.right".
struct FakeElement : UICoordinateScope
{
    FakeTemplate* owner = nullptr;
    std::string name;
    // Empty once the frame is final; otherwise the frame still has to be computed from it.
    std::string text;
    UISkinFrame frame;

    UISkinFrame getOwnFrame() override { return frame; }
    bool getDefine(const char* define, int32_t& value) override;
    ViewAnswer resolveView(const char* view, int32_t depth, UISkinFrame& out) override;

    bool resolvePosition(int32_t depth)
    {
        // Tested before the depth, so an element that is already resolved answers true however
        // deep the request comes from.
        if (text.empty())
            return true;
        if (depth > kMaxCoordinateDepth)
            return false;
        FTypes::Rect r;
        // May come back to this same element through resolveView. Its text is still pending at
        // that point, so a circle of references goes on until the depth check above ends it.
        if (evaluateCoordinateText(text.c_str(), *this, r, depth)) {
            // The evaluator answers edges and the frame keeps a size: left 10 and right 110 become
            // x 10 and width 100.
            frame = {r.left, r.top, r.right - r.left, r.bottom - r.top};
            text.clear();
        }
        return true;
    }
};

// Holds the elements by value and each of them points back to it, so it must not be copied or
// moved once elements have been added.
struct FakeTemplate
{
    std::map<std::string, FakeElement> elements;
    std::map<std::string, int32_t> defines;

    // Adding a name again resets that element. References returned earlier stay valid, since a map
    // does not move its entries.
    FakeElement& add(const char* name, const char* text, UISkinFrame frame = {})
    {
        FakeElement& e = elements[name];
        e.owner = this;
        e.name = name;
        e.text = text;
        e.frame = frame;
        return e;
    }
};

// False leaves the value alone; the evaluator then counts the define as 0, as the "def.none" row
// shows.
bool FakeElement::getDefine(const char* define, int32_t& value)
{
    auto it = owner->defines.find(define);
    if (it == owner->defines.end())
        return false;
    value = it->second;
    return true;
}

UICoordinateScope::ViewAnswer FakeElement::resolveView(const char* view, int32_t depth, UISkinFrame& out)
{
    auto it = owner->elements.find(view);
    if (it == owner->elements.end())
        return kViewMissing;
    // An element that names itself, as in "self.height", gets its present frame and is not
    // evaluated again. The depth is passed on as received, so it is the evaluator that has to
    // count it up.
    if (&it->second != this && !it->second.resolvePosition(depth))
        return kViewFailed;
    out = it->second.frame;
    return kViewFound;
}

TEST_F(SyntaxScheme, CoordinateExpressionTable)
{
    // Operators run strictly from left to right: "1+2*3" is 9. Dividing by zero keeps the left
    // side, so "10/0" is 10. Of two signs in a row the second is dropped, making "4+-3" 7. After a
    // leading negative number the rest is not added: "-5+3" stays -5, and the overflow rows
    // therefore reach INT_MIN starting from 0.
    struct Row
    {
        const char* text;
        bool ok;
        // The last two parts are sizes added to the first two: "10,20,100,50" gives right 110 and
        // bottom 70. Parts left out count 0, and a fifth is ignored.
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    } rows[] = {
        {"10,20,100,50", true, 10, 20, 110, 70},
        {"2*3+4,10/0,-5,scheme.margin", true, 10, 10, 5, 17},
        {"1+2*3", true, 9, 0, 9, 0},
        {"other.right+4,other.top", true, 34, 5, 34, 5},
        {"10,,20", true, 10, 20, 10, 20},
        {"-5+3", true, -5, 0, -5, 0},
        {"4+-3", true, 7, 0, 7, 0},
        {"++3", true, 3, 0, 3, 0},
        {"left+1,top,width*2,height", true, 2, 2, 12, 5},
        {"def.gap,def.none,nosuch.left,bogus", true, 6, 0, 6, 0},
        {"scheme.nosuch,scheme.margin * 2", true, 0, 14, 0, 14},
        {"1,2,3,4,5", true, 1, 2, 4, 6},
        {"", false},
        {" , ", true, 0, 0, 0, 0},
        // Never wraps: sums, products and quotients saturate.
        {"2147483647+1,-2147483647-10,2000000000*2000000000,1", true, INT_MAX, -2147483647, INT_MAX, -2147483646},
        {"0-2147483647-1/def.minusOne,0-2147483647-1*def.minusOne", true, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {"2147483647,2147483647,2147483647,2147483647", true, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {"-2147483648,-2147483648,-2147483648,-2147483648", true, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {"99999999999999999999*99999999999", true, INT_MAX, 0, INT_MAX, 0},
    };
    for (const Row& row : rows) {
        FakeTemplate t;
        t.defines["gap"] = 6;
        t.defines["minusOne"] = -1;
        t.add("other", "", {20, 5, 10, 10});
        // With this frame "left+1,top,width*2,height" gives left 1 + 1 = 2, top 2, right 2 + 5 * 2
        // = 12 and bottom 2 + 3 = 5.
        FakeElement& self = t.add("self", "", {1, 2, 5, 3});
        // Starts at -9, a value no row expects, so an edge that is never set shows up.
        FTypes::Rect r(-9, -9, -9, -9);
        SCOPED_TRACE(row.text);
        ASSERT_EQ(evaluateCoordinateText(row.text, self, r, 0), row.ok);
        if (!row.ok)
            continue;
        EXPECT_EQ(r.left, row.left);
        EXPECT_EQ(r.top, row.top);
        EXPECT_EQ(r.right, row.right);
        EXPECT_EQ(r.bottom, row.bottom);
    }
    FakeTemplate t;
    FTypes::Rect r;
    // The limit itself is still evaluated; only a greater depth is refused.
    EXPECT_FALSE(evaluateCoordinateText("1,2,3,4", t.add("x", ""), r, kMaxCoordinateDepth + 1));
    EXPECT_TRUE(evaluateCoordinateText("1,2,3,4", t.add("x", ""), r, kMaxCoordinateDepth));
}

TEST(UIAttributeSyntax, MutualReferencesStopAtTheDepthLimit)
{
    FakeTemplate t;
    t.add("A", "B.left+10,0,10,10");
    t.add("B", "A.left+10,0,10,10");
    ASSERT_TRUE(t.elements["A"].resolvePosition(0));
    // Each level adds 10 to the result of the one inside it. The outermost evaluation writes its
    // frame last, so A ends at 100 and B, one level further in, at 90.
    EXPECT_EQ(t.elements["A"].frame.x, 100);
    EXPECT_EQ(t.elements["B"].frame.x, 90);
    EXPECT_TRUE(t.elements["A"].text.empty());
    EXPECT_TRUE(t.elements["B"].text.empty());
}

// Creates a view whose position is still a pending text. The parent owns it, so the returned
// pointer is only good while the parent lives and must not be deleted.
UIViewElement* addView(UIElement& parent, const char* name, const char* text)
{
    auto* view = static_cast<UIViewElement*>(createElementForTag(UITag::kView));
    view->setName(name);
    view->setPendingSize(text);
    parent.addChild(view);
    return view;
}

TEST(UIAttributeSyntax, ViewElementsOfOneTemplateReferToEachOther)
{
    std::unique_ptr<UIElement> templ(createElementForTag(UITag::kTemplate));
    UIViewElement* a = addView(*templ, "A", "B.left+10,0,10,10");
    UIViewElement* b = addView(*templ, "B", "A.left+10,0,10,10");
    UIViewElement* other = addView(*templ, "other", "20,5,10,10");
    // The view has no size yet, so its own width and height count 0: the width becomes 3 and the
    // height 2, which gives right 34 + 3 = 37 and bottom 5 + 2 = 7.
    UIViewElement* self = addView(*templ, "self", "other.right+4,other.top,width+3,self.height+2");
    ASSERT_TRUE(resolveElementPosition(*a, 0));
    EXPECT_EQ(a->getPosition().x, 100);
    EXPECT_EQ(b->getPosition().x, 90);
    EXPECT_TRUE(a->getPendingSize().isEmpty());
    EXPECT_TRUE(b->getPendingSize().isEmpty());
    ASSERT_TRUE(resolveElementPosition(*self, 0));
    // Nobody resolved "other" directly; being named by "self" was enough.
    EXPECT_TRUE(other->getPendingSize().isEmpty());
    FTypes::Rect r;
    self->getRect(r);
    EXPECT_EQ(r.left, 34);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 37);
    EXPECT_EQ(r.bottom, 7);
    // Past the depth limit the element answers false and keeps its text.
    UIViewElement* late = addView(*templ, "late", "1,2,3,4");
    EXPECT_FALSE(resolveElementPosition(*late, kMaxCoordinateDepth + 1));
    EXPECT_FALSE(late->getPendingSize().isEmpty());
    // Defines come from the "definitions" of the skin element above.
    std::unique_ptr<UIElement> skin(createElementForTag(UITag::kSkin));
    UIElement* definitions = createElementForTag(UITag::kDefinitions);
    skin->addChild(definitions);
    UIElement* define = createElementForTag(UITag::kDefine);
    UIDescription::setElementAttribute(define, "name", "gap");
    UIDescription::setElementAttribute(define, "value", "12");
    definitions->addChild(define);
    UIElement* templ2 = createElementForTag(UITag::kTemplate);
    skin->addChild(templ2);
    UIViewElement* spaced = addView(*templ2, "spaced", "def.gap*2,def.missing+1,def.gap,1");
    ASSERT_TRUE(resolveElementPosition(*spaced, 0));
    spaced->getRect(r);
    // With the gap at 12, left is 24 and right 24 + 12 = 36. The missing define counts 0, which
    // leaves top at 1.
    EXPECT_EQ(r.left, 24);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 36);
    // A view in no template finds no other view: its edges count 0.
    std::unique_ptr<UIElement> loose(createElementForTag(UITag::kView));
    FTypes::Rect free;
    ASSERT_TRUE(evaluateCoordinates(static_cast<UIViewElement*>(loose.get()), "A.left+1", free, 0));
    EXPECT_EQ(free.left, 1);
}

TEST(UIAttributeSyntax, SkinTextsPassTheTranslationOnlyWithTheOption)
{
    // The options are global, so they are put back at the end. Only EXPECT checks stand in
    // between, and these do not leave the test early.
    const int32_t saved = UISkinOptions::get();
    const char* text = "No Such Key Anywhere";
    UISkinOptions::setBit(UISkinOptions::kTranslate, false);
    // Compares pointers: without the option the caller gets its own text back, not a copy. With it
    // only the content is compared, for a key that has no translation.
    EXPECT_EQ(translateSkinText(text), text);
    UISkinOptions::setBit(UISkinOptions::kTranslate, true);
    EXPECT_STREQ(translateSkinText(text), text);
    EXPECT_EQ(translateSkinText(nullptr), nullptr);
    UISkinOptions::set(saved);
}

} // namespace

} // namespace uiattributesyntaxtest
