/*
 * Exercises the skin element tree from the tag table up: creating elements by tag number, ordering
 * and finding children, reading attribute lists, saving and loading the binary form, and placing
 * view elements. Most trees are built with `named`, which creates through the tag table, and are
 * then compared through `childNames` or, for streams, `bytesOf`. Root elements live on the stack
 * or in a unique_ptr, while their children are raw pointers handed to the parent. Sorting is a
 * static option shared by the tests, so the test that switches it off must switch it back on
 * before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FXmlParser.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UIViewElement.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"

namespace uielementtest {

// Needs a tag that has a class: the created element is used without a check, and tags such as 16,
// 24 and 25 create nothing. The caller owns the result until a parent takes it. Leaving out the
// data gives an element whose data reads as "".
UIElement* named(int32_t tag, const char* name, const char* data = nullptr)
{
    UIElement* e = createElementForTag(tag);
    e->setName(name);
    e->setData(data);
    return e;
}

// Gives "name:tag" for the direct children in list order, for example "a:14,b:8". The tag is part
// of the text so that two children with the same name can still be told apart when their order is
// checked.
std::string childNames(const UIElement& e)
{
    std::string out;
    for (int32_t i = 0; i < e.countChildren(); ++i)
        out += std::string(i ? "," : "") + e.getChild(i)->getName().text() + ":" + std::to_string(e.getChild(i)->getTag());
    return out;
}

// Copies from the start of the buffer for its full size, whatever the stream position, so it can
// be used straight after a save without a rewind.
std::vector<uint8_t> bytesOf(FMemoryStream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getSize());
}

TEST(UITagTable, RowsTextsAndClasses)
{
    EXPECT_STREQ(getTagName(0), "unknown");
    EXPECT_STREQ(getTagName(46), "view");
    EXPECT_STREQ(getTagName(82), "a");
    EXPECT_STREQ(getTagName(91), "hoverpad");
    EXPECT_STREQ(getTagName(92), "sizehandle");
    // The rows run from 0 to 92, so 93 is the first number past the end. It and negative numbers
    // give null rather than the "unknown" of row 0.
    EXPECT_EQ(getTagName(93), nullptr);
    EXPECT_EQ(getTagName(-1), nullptr);
    EXPECT_EQ(findTagIndex("matrix"), 87);
    EXPECT_EQ(findTagIndex("Matrix"), -1); // exact comparison
    EXPECT_EQ(findTagIndex("nothing"), -1);
    for (int32_t tag = 0; tag < UITag::kCount; ++tag) {
        std::unique_ptr<UIElement> e(createElementForTag(tag));
        // These three numbers lie inside the table but have no class to create. A loop over the
        // tags therefore has to expect null even for a number in range.
        if (tag == 16 || tag == 24 || tag == 25) {
            EXPECT_EQ(e, nullptr) << tag;
            continue;
        }
        ASSERT_NE(e, nullptr) << tag;
        EXPECT_EQ(e->getTag(), tag);
        // Going from tag to name and back holds only while no two of these rows share a name: with
        // a shared one, the search would return the same index for both and one of them would
        // fail.
        EXPECT_EQ(findTagIndex(getTagName(tag)), tag);
        // Tag 0 is the root of the kinds, so asking for it matches an element of whatever tag.
        // Searches use it to mean "any kind".
        EXPECT_TRUE(e->isTag(0));
        EXPECT_TRUE(e->getName().isEmpty());
        // The new element must report the same tag as its source, so a class that inherited its
        // base's newInstance unchanged would show up here.
        std::unique_ptr<UIElement> other(e->newInstance());
        EXPECT_EQ(other->getTag(), tag);
    }
    EXPECT_EQ(createElementForTag(93), nullptr);
    EXPECT_EQ(createElementForTag(-1), nullptr);
}

TEST(UITagTable, KindRelations)
{
    struct Case
    {
        // The question is directed: is `kind` the same as `tag` or derived from it? 26 is a kind
        // of 5, but 5 is not a kind of 26.
        int32_t kind, tag;
        bool expected;
    };
    // The relation passes through several levels: 9 is a kind of 8 and 8 of 7, so 9 is also a kind
    // of 7. Sharing a base is not enough: 14 and 8 are both kinds of 7, yet 14 is not a kind of 8.
    const Case cases[] = {
        {0, 0, true},     {0, 46, false},   {8, 7, true},     {9, 8, true},   {9, 7, true},   {13, 8, true},
        {14, 7, true},    {14, 8, false},   {20, 7, true},    {26, 5, true},  {5, 26, false}, {36, 35, true},
        {37, 35, true},   {41, 46, true},   {47, 46, true},   {48, 46, true}, {61, 60, true}, {61, 46, true},
        {67, 60, true},   {64, 60, false},  {73, 72, true},   {87, 78, true}, {87, 46, true}, {88, 46, false},
        {89, 46, false},  {90, 46, true},   {92, 46, true},   {42, 46, false}, {45, 46, false}, {60, 61, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTagKindOf(c.kind, c.tag), c.expected) << c.kind << " " << c.tag;
        std::unique_ptr<UIElement> e(createElementForTag(c.kind));
        // The table function and the element's own isTag answer the same question by two routes
        // and must agree. A tag added to one but not the other fails here.
        EXPECT_EQ(e->isTag(c.tag), c.expected) << c.kind << " " << c.tag;
    }
}

TEST(UIElementTree, SortedInsertionKeepsEqualNamesInOrder)
{
    UIElement parent;
    UIElement* b1 = named(8, "b");
    UIElement* a = named(14, "a");
    UIElement* b2 = named(15, "b");
    UIElement* c = named(8, "c");
    // "b" goes in first, then "a" in front of it, then the second "b" behind the first. Tags 8 and
    // 15 make the order of the two equal names visible.
    for (UIElement* e : {b1, a, b2, c})
        ASSERT_TRUE(parent.insertChild(e));
    EXPECT_EQ(childNames(parent), "a:14,b:8,b:15,c:8");
    EXPECT_EQ(parent.getChild(1), b1);
    EXPECT_EQ(parent.getChild(2), b2);
    for (UIElement* e : {b1, a, b2, c})
        EXPECT_EQ(e->getParent(), &parent);
    // More equal names in the middle still go behind their equals.
    UIElement* b3 = named(12, "b");
    parent.insertChild(b3);
    EXPECT_EQ(childNames(parent), "a:14,b:8,b:15,b:12,c:8");
    // The empty name compares lower than the others, so it lands at index 0 although it is
    // inserted last.
    UIElement* empty = named(8, "");
    parent.insertChild(empty);
    EXPECT_EQ(parent.getChild(0), empty);
}

TEST(UIElementTree, SortedInsertionOfManyNames)
{
    UIElement parent;
    // Fourteen names in mixed order with "m" three times and "d" and "a" twice, so insertion has
    // to find its place at the front, in the middle, at the end and among equals.
    const char* names[] = {"m", "d", "x", "d", "a", "q", "m", "b", "z", "c", "m", "e", "y", "a"};
    for (const char* n : names)
        parent.insertChild(named(8, n));
    // Starts at 1 because each child is compared with the one before it. Equal neighbours are
    // allowed, hence "less or equal".
    for (int32_t i = 1; i < parent.countChildren(); ++i)
        EXPECT_LE(std::strcmp(parent.getChild(i - 1)->getName().text(), parent.getChild(i)->getName().text()), 0);
}

TEST(UIElementTree, FindChildSharedNames)
{
    // A name shared by elements of other tags is found whichever comes first.
    for (int order = 0; order < 2; ++order) {
        // Three of the five children are called "shared", with "a" and "z" on either side. Order 0
        // lists them as 15, 14, 8 and order 1 as 14, 15, 8, so a search that stopped at the first
        // matching name would return the wrong tag in some of the lookups.
        UIElement parent;
        parent.insertChild(named(8, "a"));
        parent.insertChild(named(order ? 14 : 15, "shared"));
        parent.insertChild(named(order ? 15 : 14, "shared"));
        parent.insertChild(named(8, "shared"));
        parent.insertChild(named(8, "z"));
        UIElement* cursor = parent.findChild("shared", 14);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->getTag(), 14);
        ASSERT_NE(parent.findChild("shared", 15), nullptr);
        EXPECT_EQ(parent.findChild("shared", 15)->getTag(), 15);
        EXPECT_EQ(parent.findChild("shared", 8)->getTag(), 8);
        EXPECT_TRUE(parent.findChild("shared", 7)->isTag(7)); // bitmaps and cursors are "res"
        // The name is there three times but none of them is of kind 20, so the result is null and
        // not the nearest match.
        EXPECT_EQ(parent.findChild("shared", 20), nullptr);
        EXPECT_NE(parent.findChild("shared", 0), nullptr);
        EXPECT_EQ(parent.findChild("missing", 0), nullptr);
        EXPECT_EQ(parent.findChild("z", 8)->getName().text(), std::string("z"));
    }
    // Two children are scanned in order.
    UIElement two;
    two.insertChild(named(14, "x"));
    two.insertChild(named(8, "x"));
    EXPECT_EQ(two.findChild("x", 8)->getTag(), 8);
}

TEST(UIElementTree, UnsortedOptionAppends)
{
    // The option is static and outlives this test. Only EXPECT checks stand between here and the
    // line that sets it again, so a failed check does not skip the restoring.
    UISkinOptions::setBit(UISkinOptions::kSortedLists, false);
    UIElement parent;
    parent.insertChild(named(8, "b"));
    parent.insertChild(named(8, "a"));
    parent.insertChild(named(14, "a"));
    EXPECT_EQ(childNames(parent), "b:8,a:8,a:14");
    // The list now reads b, a, a, which is not in name order. The lookup must not rely on sorting
    // here, and it must still pass over the "a" of tag 8 to reach the one of tag 14.
    EXPECT_EQ(parent.findChild("a", 14)->getTag(), 14);
    UISkinOptions::setBit(UISkinOptions::kSortedLists, true);
    // Compares the whole option value, so another bit changed by the two calls would be noticed as
    // well.
    EXPECT_EQ(UISkinOptions::get(), UISkinOptions::kDefault);
}

TEST(UIElementTree, FailedInsertionLeavesTheParentUnset)
{
    UIElement parent;
    // With a growth step of 0 the empty list gets no room for a first entry, which makes all three
    // ways of adding a child fail.
    parent.getChildren().setGrowthStep(0);
    // The child stays in a unique_ptr because a failed insertion does not take it over; the caller
    // still has to delete it.
    std::unique_ptr<UIElement> child(named(8, "a"));
    EXPECT_FALSE(parent.insertChild(child.get()));
    // A parent pointer set before the failure was known would leave the child pointing at an
    // element that does not list it. The same check follows each of the three calls.
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_FALSE(parent.insertAt(child.get(), 0));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_FALSE(parent.addChild(child.get()));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent.countChildren(), 0);
}

TEST(UIElementTree, InsertAtRemoveAndLookups)
{
    UIElement root;
    UIElement* a = named(6, "a");
    UIElement* b = named(8, "b");
    UIElement* c = named(8, "c");
    root.addChild(a);
    // Positions outside the list are brought back into it: -5 puts b in front of a, and 99 puts c
    // at the end, which gives b, a, c.
    root.insertAt(b, -5);
    root.insertAt(c, 99);
    EXPECT_EQ(childNames(root), "b:8,a:6,c:8");
    UIElement* deep = named(14, "deep");
    a->addChild(deep);
    UIElement* later = named(14, "deep");
    c->addChild(later);
    // Two cursors are called "deep", one below a and one below c. The search follows child order,
    // so the one below a is met first. With the last argument false only direct children are
    // looked at, and root has no such child.
    EXPECT_EQ(root.findChildRecursive("deep", 14, true), deep);
    EXPECT_EQ(root.findChildRecursive("deep", 14, false), nullptr);
    EXPECT_EQ(deep->findAncestor(6), a);
    // c has tag 8 but stands beside the path. The ancestors of `deep` are a, with tag 6, and root,
    // so nothing matches.
    EXPECT_EQ(deep->findAncestor(8), nullptr);
    EXPECT_TRUE(root.isAncestorOf(deep));
    // An element does not count as its own ancestor.
    EXPECT_FALSE(deep->isAncestorOf(deep));
    EXPECT_EQ(deep->getRoot(), &root);
    EXPECT_EQ(deep->getDescription(), nullptr);

    UIElementList found;
    // With tag 8 only b and c are collected; a has tag 6 and is left out.
    root.collectChildrenByPrefix(found, "", 8);
    EXPECT_EQ(found.count(), 2);
    UIElementList all;
    // No child's name begins with "zzz", and still all three are collected. What narrows the
    // result is the tag, 0 here for any kind, so a caller cannot count on the text to filter.
    root.collectChildrenByPrefix(all, "zzz", 0);
    EXPECT_EQ(all.count(), 3);

    EXPECT_TRUE(root.removeChild(a));
    EXPECT_EQ(a->getParent(), nullptr);
    // A second removal finds nothing and reports false, leaving the other children as they are.
    EXPECT_FALSE(root.removeChild(a));
    EXPECT_EQ(childNames(root), "b:8,c:8");
    // Removal gives the element back to the caller, who has to delete it.
    delete a;
    // The cursor below c is still in the tree, but the result is 0: only direct children are
    // considered.
    EXPECT_EQ(root.removeChildrenOfTag(14), 0);
    EXPECT_EQ(root.countChildren(), 2);
    EXPECT_EQ(root.removeChildrenOfTag(8), 2);
    EXPECT_EQ(root.countChildren(), 0);
}

TEST(UIElementTree, Properties)
{
    UIElement e;
    // A property is a child of tag 42 with its name as key and its data as value. The view in
    // second place is there to be skipped when properties are counted and indexed.
    e.addChild(named(42, "ten", "10"));
    e.addChild(named(46, "view"));
    e.addChild(named(42, "zero", "0"));
    e.addChild(named(42, "yes", "Yes"));
    e.addChild(named(42, "no", "no"));
    e.addChild(named(42, "empty"));
    e.addChild(named(42, "word", "abc"));
    EXPECT_EQ(e.countProperties(), 6);
    // Index 1 counts properties and not children: "view" is child 1, so property 1 is "zero",
    // which is child 2. The six properties end at index 5, and 6 gives null.
    EXPECT_STREQ(e.getPropertyName(1), "zero");
    EXPECT_STREQ(e.getPropertyValue(1), "0");
    EXPECT_STREQ(e.getPropertyValue(4), "");
    EXPECT_EQ(e.getPropertyValue(6), nullptr);
    // Each default is the opposite of the expected answer, so a fallback cannot pass for a parsed
    // value. "Yes" shows that case does not matter, and "10" that a number other than 0 counts as
    // true.
    EXPECT_TRUE(e.getBoolProperty("ten", false));
    EXPECT_FALSE(e.getBoolProperty("zero", true));
    EXPECT_TRUE(e.getBoolProperty("yes", false));
    EXPECT_FALSE(e.getBoolProperty("no", true));
    EXPECT_TRUE(e.getBoolProperty("missing", true));
    EXPECT_EQ(e.getIntProperty("ten", 5), 10);
    // A property that exists with empty data reads as 0, while text without a number and an absent
    // property both give the default.
    EXPECT_EQ(e.getIntProperty("empty", 5), 0);
    EXPECT_EQ(e.getIntProperty("word", 5), 5);
    EXPECT_EQ(e.getIntProperty("missing", 7), 7);
    EXPECT_STREQ(e.getProperty("empty"), "");
    // A child called "view" exists, but its tag is not 42, so it does not answer as a property.
    EXPECT_EQ(e.getProperty("view"), nullptr);

    UIElement two;
    two.addChild(named(42, "p", "1"));
    two.addChild(named(8, "other"));
    two.addChild(named(42, "q", "2"));
    // Three children but two properties: child 2 exists, property 2 does not.
    EXPECT_EQ(two.getPropertyValue(2), nullptr);
}

TEST(UIElementAttributes, ReadWriteAndListOperations)
{
    std::unique_ptr<CmArray> list(newAttributeList());
    setAttributeValue(*list, "data", "first");
    setAttributeValue(*list, "name", "n");
    // Setting a name again replaces its value in place, so the count stays at 2 and the position
    // does not change.
    setAttributeValue(*list, "name", "second");
    EXPECT_EQ(attributeCount(*list), 2);
    EXPECT_STREQ(getAttributeValue(*list, "name"), "second");
    EXPECT_EQ(getAttributeValue(*list, "Name"), nullptr);
    // The separator goes only between two parts: "a" starts the value without one, "b" makes it
    // "a|b", and the empty text adds neither itself nor a separator. A separator of 0 joins the
    // parts directly, which gives "xy".
    appendAttributeValue(*list, "style", "a", '|');
    appendAttributeValue(*list, "style", "b", '|');
    appendAttributeValue(*list, "style", "", '|');
    appendAttributeValue(*list, "plain", "x", 0);
    appendAttributeValue(*list, "plain", "y", 0);
    EXPECT_STREQ(getAttributeValue(*list, "style"), "a|b");
    EXPECT_STREQ(getAttributeValue(*list, "plain"), "xy");
    EXPECT_STREQ(attributeNameAt(*list, 2), "style");
    EXPECT_EQ(attributeValueAt(*list, 9), nullptr);

    UIElement e;
    e.readAttributes(*list);
    EXPECT_STREQ(e.getName().text(), "second");
    EXPECT_STREQ(e.getData().text(), "first");

    std::unique_ptr<CmArray> copy(copyAttributeList(*list));
    EXPECT_EQ(attributeCount(*copy), 4);
    // The copy has to hold its own values: the change must not show in the list it was made from.
    setAttributeValue(*copy, "name", "changed");
    EXPECT_STREQ(getAttributeValue(*list, "name"), "second");
    std::unique_ptr<CmArray> target(newAttributeList());
    setAttributeValue(*target, "keep", "1");
    setAttributeValue(*target, "name", "old");
    // The incoming list wins for names both have, and names only the target has stay where they
    // were, so "keep" remains at index 0.
    mergeAttributes(*target, *copy);
    EXPECT_STREQ(getAttributeValue(*target, "name"), "changed");
    EXPECT_STREQ(attributeNameAt(*target, 0), "keep");

    // Absent attributes clear the fields; both are always written.
    std::unique_ptr<CmArray> none(newAttributeList());
    e.readAttributes(*none);
    EXPECT_TRUE(e.getName().isEmpty());
    std::unique_ptr<CmArray> written(newAttributeList());
    e.writeAttributes(*written);
    EXPECT_EQ(attributeCount(*written), 2);
    EXPECT_STREQ(getAttributeValue(*written, "name"), "");
    EXPECT_STREQ(getAttributeValue(*written, "data"), "");

    // The data text can carry words divided by "|". The temporary flag is found behind another
    // word, and it does not imply the reference flag.
    e.setData("a|temporary");
    EXPECT_TRUE(e.isDataTemporary());
    EXPECT_FALSE(e.isDataReference());
}

TEST(UIElementBinary, GoldenBytesOfTheBaseForm)
{
    UIElement e;
    e.setName("ab");
    FMemoryStream s;
    ASSERT_TRUE(e.save(s));
    // A text is a 32-bit length, low byte first, and then its characters. The length counts the
    // closing zero, so "ab" has 3. Empty text is a length of 0 with nothing after it, which is why
    // the empty data takes just the last four bytes: 4 + 3 + 4 = 11.
    const std::vector<uint8_t> expected = {3, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0};
    EXPECT_EQ(bytesOf(s), expected);
    s.rewind();
    UIElement back;
    // Loading must overwrite a field even when the stored text is empty; otherwise the old data
    // would survive.
    back.setData("stale");
    ASSERT_TRUE(back.load(s));
    EXPECT_STREQ(back.getName().text(), "ab");
    EXPECT_TRUE(back.getData().isEmpty());

    std::unique_ptr<CmArray> list(newAttributeList());
    setAttributeValue(*list, "k", "v");
    setAttributeValue(*list, "e", "");
    FMemoryStream l;
    ASSERT_TRUE(writeAttributeList(l, *list));
    // The number of pairs comes first, then name and value of each pair in the same text form. The
    // empty value of "e" is the closing length of 0.
    const std::vector<uint8_t> listBytes = {2, 0, 0, 0, 2, 0, 0, 0, 'k', 0, 2, 0, 0, 0, 'v', 0,
                                            2, 0, 0, 0, 'e', 0, 0, 0, 0, 0};
    EXPECT_EQ(bytesOf(l), listBytes);
    l.rewind();
    std::unique_ptr<CmArray> read(newAttributeList());
    ASSERT_TRUE(readAttributeList(l, *read));
    EXPECT_STREQ(getAttributeValue(*read, "k"), "v");
    EXPECT_STREQ(getAttributeValue(*read, "e"), "");
}

TEST(UIElementBinary, DamagedFormsAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // 0x51, 0xC3 with the low byte first is 0xC351, or 50001. In "data missing" the name loads
    // well and the stream ends before the second length, so a good name alone is not enough.
    const Case cases[] = {
        {"empty stream", {}},
        {"short length", {3, 0}},
        {"length over 50000", {0x51, 0xC3, 0, 0}},
        {"length beyond the bytes left", {9, 0, 0, 0, 'a', 'b', 0}},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"data missing", {2, 0, 0, 0, 'a', 0}},
        {"data cut", {0, 0, 0, 0, 4, 0, 0, 0, 'x'}},
    };
    for (const Case& c : cases) {
        // The stream takes a pointer to writable bytes and the cases are const, so each one is
        // copied. The copy has to live as long as the stream.
        std::vector<uint8_t> bytes = c.bytes;
        FMemoryStream s(bytes.data(), int32_t(bytes.size()));
        UIElement e;
        EXPECT_FALSE(e.load(s)) << c.what;
    }
    // Attribute lists: a count the bytes cannot hold, a negative one, a cut pair.
    const std::vector<std::vector<uint8_t>> lists = {
        {0xFF, 0xFF, 0xFF, 0x7F},
        {0xFF, 0xFF, 0xFF, 0xFF},
        {1, 0, 0, 0, 2, 0, 0, 0, 'k', 0, 9, 0, 0, 0},
    };
    for (std::vector<uint8_t> bytes : lists) {
        FMemoryStream s(bytes.data(), int32_t(bytes.size()));
        std::unique_ptr<CmArray> list(newAttributeList());
        EXPECT_FALSE(readAttributeList(s, *list));
    }
    // Tags outside the table and counts beyond the bytes.
    for (int32_t bad : {-1, 93, 1000}) {
        FMemoryStream s;
        s.writeInt32(bad);
        s.rewind();
        // A value no case writes: it must still be 5 after a refusal, which shows that the output
        // is set only on success.
        int32_t tag = 5;
        EXPECT_FALSE(readElementTag(s, tag));
        EXPECT_EQ(tag, 5);
    }
    FMemoryStream counts;
    counts.writeInt32(3);
    counts.writeInt32(0);
    counts.rewind();
    int32_t n = 0;
    // The last argument is the least number of bytes one entry takes. After the count 4 bytes are
    // left: 3 entries of 8 need 24 and are refused, 3 entries of 1 need 3 and pass.
    EXPECT_FALSE(readElementCount(counts, n, 8));
    counts.rewind();
    EXPECT_TRUE(readElementCount(counts, n, 1));
    EXPECT_EQ(n, 3);
}

// Every kind with a class, the kinds whose own attributes come later
// included: what it read from attributes of every sort it might take writes
// back the same after its binary form, and every shortened form is refused.
TEST(UIElementBinary, EveryKindSurvivesItsBinaryForm)
{
    const std::string read = "name=n;data=reference;size=1,2,3,4;attach=left;title=T;tip=P;cursor=beam;focus=no;"
                             "path=p.png;file=f.xml;class=C;value=3;framecount=2;style=border;just=right;"
                             "condition=c;range=1,4;bitmap=b;extra=x";
    for (int32_t tag = 0; tag < UITag::kCount; ++tag) {
        // The throwaway element only tells whether the tag has a class, since there is nothing to
        // read into otherwise.
        if (!std::unique_ptr<UIElement>(createElementForTag(tag)))
            continue;
        std::unique_ptr<UIElement> e = elementtest::readElement(tag, read);
        SCOPED_TRACE(getTagName(tag));
        // Validity and expected text are taken from the element itself, so this proves that
        // nothing changes on the way through the binary form, not that the values were read
        // correctly.
        elementtest::expectRoundTrip(tag, read, e->isValid(), elementtest::written(*e));
        // Kinds without their own class yet keep what they do not read.
        if (dynamic_cast<UITaggedViewElement*>(e.get()))
            EXPECT_NE(elementtest::written(*e).find("extra=x"), std::string::npos);
    }
}

TEST(UIElementBinary, LengthOf50001IsRefusedAnd50000Taken)
{
    for (int32_t length : {50000, 50001}) {
        FMemoryStream s;
        s.writeInt32(length);
        // One character fewer than the length, because the closing zero is counted too. With the
        // empty data after it the stream is well formed in both rounds, so only the limit decides.
        std::string text(size_t(length - 1), 'x');
        s.write(text.data(), length - 1);
        s.writeUChar8(0);
        s.writeInt32(0);
        s.rewind();
        UIElement e;
        EXPECT_EQ(e.load(s), length == 50000) << length;
    }
}

TEST(UIElementValues, ScanSkinInt)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // "  -7x" gives -7. Numbers too large for 32 bits stop at the nearest limit and still count as
    // read. Without a digit the result is false and the 99 stays.
    const Case cases[] = {
        {"12", true, 12},         {"  -7x", true, -7},       {"+3", true, 3},
        {"abc", false, 99},       {"", false, 99},           {"-", false, 99},
        {"99999999999", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"-99999999999", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        int32_t v = 99;
        EXPECT_EQ(scanSkinInt(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(UIViewElementFrame, TemplateBoundsAndSearches)
{
    UIElement* templ = createElementForTag(UITag::kTemplate);
    std::unique_ptr<UIElement> owner(templ);
    // The cast relies on the tag: 46 and the kinds derived from it are created as view elements. A
    // tag such as 38 must stay a plain UIElement pointer, as `font` does below.
    auto* outer = static_cast<UIViewElement*>(named(46, "outer"));
    templ->addChild(outer);
    auto* a = static_cast<UIViewElement*>(named(51, "a"));
    auto* b = static_cast<UIViewElement*>(named(46, "b"));
    a->setRect(FTypes::Rect(0, 0, 10, 10));
    b->setRect(FTypes::Rect(20, 5, 30, 40));
    UIElement* font = named(38, "font");
    outer->addChild(a);
    outer->addChild(font);
    font->addChild(b);
    auto* inner = static_cast<UIViewElement*>(named(46, "inner"));
    b->addChild(inner);

    // The rectangle around a at (0,0,10,10) and b at (20,5,30,40). b stands below the font
    // element, which is no view, so the walk has to look through such elements to reach it.
    const FTypes::Rect bounds = outer->getBounds();
    EXPECT_EQ(bounds, FTypes::Rect(0, 0, 30, 40));
    UIElementList found;
    EXPECT_TRUE(outer->collectViewElements(found));
    EXPECT_EQ(found.count(), 2); // b's own children are not visited

    EXPECT_EQ(a->getTemplate(), templ);
    EXPECT_EQ(inner->getTemplate(), templ);
    // A template answers with itself, and an element that has none above it gets null.
    EXPECT_EQ(static_cast<UIViewElement*>(templ)->getTemplate(), templ);
    UIViewElement loose;
    EXPECT_EQ(loose.getTemplate(), nullptr);

    EXPECT_EQ(outer->findViewElement("inner", false), inner);
    EXPECT_EQ(static_cast<UIViewElement*>(templ)->findViewElementInTemplate("b"), b);
    // An element of that name exists, but it is not a view, so the search does not return it.
    EXPECT_EQ(outer->findViewElement("font", false), nullptr);
    // Siblings share a direct parent. b is the only child of the font element, so a, which stands
    // one level higher, does not count.
    EXPECT_EQ(b->previousViewSibling(), nullptr);
    EXPECT_EQ(static_cast<UIViewElement*>(font->getChild(0))->previousViewSibling(), nullptr);
    auto* c = static_cast<UIViewElement*>(named(60, "c"));
    outer->addChild(named(42, "prop"));
    outer->addChild(c);
    // Going back from c, the property and the font element are passed over because they are no
    // views. The b inside the font element is not considered either, so a is the answer.
    EXPECT_EQ(c->previousViewSibling(), a);
}

} // namespace uielementtest

namespace uielementtest {

TEST(UIViewElementFrame, ResolveEvaluatesPendingSizesThroughTheTemplate)
{
    std::unique_ptr<UIElement> templ(createElementForTag(UITag::kTemplate));
    auto* a = static_cast<UIViewElement*>(named(46, "a"));
    auto* b = static_cast<UIViewElement*>(named(51, "b"));
    auto* c = static_cast<UIViewElement*>(named(46, "c"));
    templ->addChild(b);
    templ->addChild(a);
    a->addChild(c);
    // b comes first among the children but depends on a. Sizes are left, top, width, height, so a
    // becomes (10,20,40,60) and b starts at 40 + 4 = 44 with the top at 20. c is nested in a and
    // names b, which gives left 44 and top 30.
    b->setPendingSize("a.right+4,a.top,20,10");
    a->setPendingSize("10,20,30,40");
    c->setPendingSize("b.left,b.bottom,5,5");
    templ->resolve();
    FTypes::Rect r;
    b->getRect(r);
    EXPECT_EQ(r, FTypes::Rect(44, 20, 64, 30));
    c->getRect(r);
    EXPECT_EQ(r, FTypes::Rect(44, 30, 49, 35));
    // Once evaluated, the text is cleared, so a later resolve does not place the element again
    // from an old expression.
    EXPECT_TRUE(a->getPendingSize().isEmpty());
    EXPECT_TRUE(c->getPendingSize().isEmpty());
    a->setPendingSize("1,1,1,1");
    // The text is the same for both calls: 11 is refused and leaves it pending, so the call with 0
    // can still evaluate it.
    EXPECT_FALSE(a->resolvePosition(11));
    EXPECT_TRUE(a->resolvePosition(0));
}

// A "*" width beside a position, or an expression whose right edge saturated,
// gives edges and sizes at the largest coordinate instead of wrapping.
TEST(UIViewElementFrame, StarSizesSaturateTheirEdges)
{
    std::unique_ptr<UIElement> templ(createElementForTag(UITag::kTemplate));
    auto* star = static_cast<UIViewElement*>(named(46, "star"));
    auto* wide = static_cast<UIViewElement*>(named(46, "wide"));
    templ->addChild(star);
    templ->addChild(wide);
    CmArray* list = newAttributeList();
    setAttributeValue(*list, "name", "star");
    // A "*" stands for the largest size. Added to a left edge of 10 it would pass 32 bits, so the
    // right edge stops at INT32_MAX, and so does the bottom.
    setAttributeValue(*list, "size", "10,20,*,*");
    star->readAttributes(*list);
    list->removeReference();
    FTypes::Rect r;
    star->getRect(r);
    EXPECT_EQ(r, FTypes::Rect(10, 20, INT32_MAX, INT32_MAX));
    EXPECT_EQ(star->getBounds(), FTypes::Rect(10, 20, INT32_MAX, INT32_MAX));

    // Chosen to just fit: -5 + 2147483647 puts the right edge at 2147483642, and the height, taken
    // from star's saturated bottom, puts the lower edge at 0. Subtracting again gives exactly
    // INT32_MAX for both sizes.
    wide->setPendingSize("-5,-2147483647,2147483647,star.bottom");
    templ->resolve();
    EXPECT_EQ(wide->getPosition().x, -5);
    EXPECT_EQ(wide->getWidth(), INT32_MAX);
    EXPECT_EQ(wide->getHeight(), INT32_MAX);
    // The true width here is 4294967295, which 32 bits cannot hold, so it is cut to INT32_MAX
    // instead of wrapping to -1.
    wide->setRect(FTypes::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    EXPECT_EQ(wide->getWidth(), INT32_MAX);
}

} // namespace uielementtest

namespace uielementtest {

// A view element that keeps its attribute list, as the control element does.
class KeepingView : public UIViewElement
{
public:
    // The view holds the reference that came with the new list, and the destructor gives it back.
    // Tests fill the list directly through the public member.
    KeepingView() : list(newAttributeList()) {}
    ~KeepingView() override { list->release(); }
    // The attribute queries of the base class reach the list through this override, so nothing
    // else has to be supplied.
    const CmArray* getKeptAttributes() const override { return list; }
    CmArray* list;
};

TEST(UIViewElementFrame, QueriesOfTheKeptAttributes)
{
    KeepingView v;
    setAttributeValue(*v.list, "class", "Fader");
    setAttributeValue(*v.list, "just", "right|bottom");
    setAttributeValue(*v.list, "style", "no-title|border");
    setAttributeValue(*v.list, "count", "12px");
    setAttributeValue(*v.list, "word", "abc");
    setAttributeValue(*v.list, "empty", "");
    FString s;
    EXPECT_TRUE(v.getClassName(s));
    EXPECT_STREQ(s.text(), "Fader");
    // An attribute present with an empty value counts as not found here, just like an absent one.
    EXPECT_FALSE(v.getAttributeString("empty", s));
    EXPECT_FALSE(v.getAttributeString("missing", s));
    // This form returns "" and not null for an absent name, so the two cases look alike to its
    // caller.
    EXPECT_STREQ(v.getAttribute("missing"), "");
    int32_t n = 5;
    EXPECT_TRUE(v.getIntAttribute("count", n));
    EXPECT_EQ(n, 12);
    n = 5;
    // The result says that the attribute has text, not that a number was read. A caller has to set
    // a default before the call to notice the difference.
    EXPECT_TRUE(v.getIntAttribute("word", n));
    EXPECT_EQ(n, 5); // no number: the value stays
    EXPECT_FALSE(v.getIntAttribute("empty", n));
    int32_t a = -1, style = -1;
    EXPECT_TRUE(v.getAlignment(a));
    EXPECT_EQ(a, 0x22);
    EXPECT_TRUE(v.getStyleFlags(style));
    EXPECT_EQ(style, 0x3);

    // An element without a kept list finds nothing.
    UIViewElement plain;
    style = 9;
    EXPECT_FALSE(plain.getStyleFlags(style));
    // Unlike the integer query, this one writes 0 even when it reports false, so a default set
    // before the call is lost.
    EXPECT_EQ(style, 0);
    EXPECT_FALSE(plain.getClassName(s));
    EXPECT_FALSE(plain.getAlignment(a));
}

} // namespace uielementtest
