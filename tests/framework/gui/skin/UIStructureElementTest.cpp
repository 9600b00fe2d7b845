/*
 * Checks skin elements through the texts they read and write: each table row's attributes go into
 * an element, and what the element writes back is compared with the row. The rows also record the
 * defaults, since an attribute missing from the input shows up with its default or is left out.
 * The other tests look at typed fields after a cast, at the tags an element answers to, and at
 * when a script element lets go of its compiled script.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/skin/UIForElement.h"
#include "framework/gui/skin/UIHeaderElement.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UITemplateElement.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"

namespace uistructureelementtest {

using namespace elementtest;

// The view attributes as separated and template elements write them when none was read. "focus" is
// missing here because it is written only if it was given, so the row with "focus=no" adds it
// straight after this text.
const std::string kView = "size=;attach=;title=;tip=;cursor=";

TEST(UIStructureElement, ReadWriteAndBinaryRoundTripTable)
{
    // One element kind with the attributes it reads and the exact text expected back. The order of
    // the written attributes matters: it is the element's own, not the order of the input.
    struct Row
    {
        int32_t tag;
        const char* read;
        std::string writes;
    } rows[] = {
        {UITag::kComment, "comment= a note ", "comment= a note "},
        {UITag::kHeader, "name=h;data=d", "name=h;data=d"},
        {UITag::kScripts, "", "name=;data="},
        {UITag::kDefinitions, "name=x", "name=x;data="},
        {UITag::kTemplates, "", "name=;data="},
        {UITag::kController, "name=sub", "name=sub;data="},
        {UITag::kInfo, "name=Skin-Name;value=Sample", "name=Skin-Name;data=;value=Sample"},
        // Paths keep their "/"; "name" and "data" are not the include's.
        {UITag::kInclude, "file=more/big.xml;condition=big;name=n", "file=more/big.xml;condition=big"},
        {UITag::kInclude, "condition=c", "file=;condition=c"},
        {UITag::kTranslations, "file=lang/de.xml", "file=lang/de.xml;condition="},
        {UITag::kDefine, "name=w;value=#1F", "name=w;data=;value=31"},
        {UITag::kDefine, "name=w;value=-31", "name=w;data=;value=-31"},
        {UITag::kDefine, "name=w;value=none", "name=w;data=;value=0"},
        {UITag::kVariant, "condition=big", "condition=big"},
        {UITag::kVariant, "name=big", "condition="},
        {UITag::kSet, "condition=Language:Asia", "condition=Language:Asia"},
        {UITag::kProperty, "name=mode;value=1;data=x", "name=mode;value=1"},
        {UITag::kFor, "variable=i;range=1,8;offset=0,20;step=#10;condition=c;style=failspace",
         "variable=i;range=1,8;offset=0,20;step=16;condition=c;style=failspace"},
        {UITag::kFor, "variable=i;range=3;step=x", "variable=i;range=0,0;offset=0,0;step=1;condition="},
        {UITag::kMutable, "variable=a|b;setting=s1|s2;name=n", "variable=a|b;setting=s1|s2"},
        {UITag::kSeparated, "name=s;style=vertical keep-tl;bitmap=sep;min-topleft=10",
         "name=s;data=;" + kView + ";style=vertical|keep-tl;bitmap=sep;min-topleft=10;min-bottomright=35"},
        {UITag::kSeparated, "min-topleft=x", "name=;data=;" + kView + ";style=;bitmap=;min-topleft=35;min-bottomright=35"},
        {UITag::kTemplate, "name=t;style=dialogstyle sizable;buttons=ok|cancel;background=bg;shape=round;scheme=dark;"
                           "background-style=hrepeat;sizelimit=10,20,*,*;help=topic;focus=no",
         "name=t;data=;" + kView +
             ";focus=no;background=bg;shape=round;scheme=dark;buttons=ok|cancel;style=dialogstyle|title|menu|sizable;"
             "background-style=hrepeat;sizelimit=10,20,2147483647,2147483647;help=topic"},
        {UITag::kTemplate, "name=t",
         "name=t;data=;" + kView + ";background=;shape=;scheme=;buttons=;style=;background-style=;sizelimit=0,0,0,0;help="},
    };
    for (const Row& row : rows) {
        // Names the failing row by its input; rows with an empty input can only be told apart by
        // what they were to write.
        SCOPED_TRACE(row.read);
        expectRoundTrip(row.tag, row.read, true, row.writes);
    }
}

TEST(UIStructureElement, KindsAndFields)
{
    // The relation goes one way: a translations element also answers to the include tag, while a
    // plain include is not a translations element.
    auto translations = readElement(UITag::kTranslations, "file=a.xml");
    EXPECT_TRUE(translations->isTag(UITag::kInclude));
    EXPECT_FALSE(readElement(UITag::kInclude, "")->isTag(UITag::kTranslations));

    auto templ = readElement(UITag::kTemplate, "style=dialogstyle sizable");
    auto* t = static_cast<UITemplateElement*>(templ.get());
    // Kind and style differ only in the lowest bit: 0x400F3 is 0x400F2 with 0x1 added.
    EXPECT_EQ(t->getWindowKind(), 0x400F2);
    EXPECT_EQ(t->getWindowStyle(), 0x400F3);
    EXPECT_EQ(t->getTemplate(), t);
    EXPECT_TRUE(t->isTag(UITag::kView));

    auto separated = readElement(UITag::kSeparated, "");
    EXPECT_EQ(static_cast<UISeparatedElement*>(separated.get())->getMinTopLeft(), 35);
    EXPECT_TRUE(separated->isTag(UITag::kView));

    // "#10" is hexadecimal, so the step is 16.
    auto loop = readElement(UITag::kFor, "variable=i;range=2,5;step=#10");
    auto* f = static_cast<UIForElement*>(loop.get());
    EXPECT_EQ(f->getRange(), FTypes::Point(2, 5));
    EXPECT_EQ(f->getStep(), 16);
    // A single number leaves the range as it was.
    ListHolder again;
    // Read into the element that already holds 2,5. On a fresh element the same rule gives 0,0, as
    // the table's "range=3" row shows.
    fill(*again.list, "variable=i;range=7");
    loop->readAttributes(*again.list);
    EXPECT_EQ(f->getRange(), FTypes::Point(2, 5));
}

TEST(UIScriptElement, NewSourceDropsTheCompiledScript)
{
    UIScriptElement script;
    script.setText("go()");
    // The test keeps its own reference throughout, so the object outlives each drop and its count
    // can be read.
    auto* compiled = new CmObject();
    script.setCompiledScript(compiled);
    EXPECT_EQ(compiled->addReference(), 3); // ours, the element's, this one
    compiled->removeReference();
    script.setText("stop()");
    EXPECT_EQ(script.getCompiledScript(), nullptr);
    EXPECT_STREQ(script.getText(), "stop()");
    script.setCompiledScript(compiled);
    // Reading attributes drops the script too, even from an empty list.
    ListHolder none;
    script.readAttributes(*none.list);
    EXPECT_EQ(script.getCompiledScript(), nullptr);
    script.setCompiledScript(compiled);
    FMemoryStream stream;
    ASSERT_TRUE(script.save(stream));
    stream.rewind();
    UIScriptElement loaded;
    // Gives the loading element a script beforehand, so that the null after load() proves a drop
    // and not just a field that was never set.
    loaded.setCompiledScript(compiled);
    ASSERT_TRUE(loaded.load(stream));
    EXPECT_EQ(loaded.getCompiledScript(), nullptr);
    EXPECT_STREQ(loaded.getText(), "stop()");
    EXPECT_EQ(compiled->removeReference(), 1); // only the script's
    // Gives up the last reference; the object must not be used after this.
    script.setCompiledScript(nullptr);
    UIScriptElement empty;
    EXPECT_STREQ(empty.getText(), "");
}

} // namespace uistructureelementtest
