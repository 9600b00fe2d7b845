// The container and display elements: what each reads, writes back and
// keeps through its binary form.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/gui/skin/UIContainerElements.h"
#include "framework/gui/skin/UIControlElements.h"
#include "framework/gui/skin/UITagTable.h"
#include "tests/framework/gui/skin/ElementTestSupport.h"

namespace uicontainerelementstest {

using namespace elementtest;

// Attributes written first for the element kinds in the table, in this fixed order. Expected texts
// are compared as strings, so a changed order would break every row built on this prefix.
const std::string kView = "name=;data=;size=;attach=;title=;tip=;cursor=";
// Follows a bare ";style=" in the row-column rows, so the expected text there becomes
// ";style=;spacing=0,0,0,0": an empty style and then four zeros for a spacing that was absent or
// not yet resolved.
const std::string kNoSpacing = ";spacing=0,0,0,0";

// Each row gives the attributes as "key=value" pairs split by semicolons, the validity expected
// after reading, and the text expected from writing. Numbers show the fallbacks: "step=#10" is
// read as hexadecimal and written as 16, "step=fast" ends as 1, "rate=#zz" as 0, and a "*" in a
// spacing becomes 2147483647, the largest int32_t. Style words come back in a fixed order joined
// by "|", whatever order they were read in: "style=separator left" returns as "left|separator".
TEST(UIContainerElements, ReadWriteAndBinaryRoundTripTable)
{
    struct Row
    {
        int32_t tag;
        const char* read;
        // False where a needed attribute is absent, such as "href" on a link. An image with
        // "keepaspect scale" but no bitmap is invalid too, yet its style is still expected in the
        // written text, so being invalid does not empty an element.
        bool valid;
        // A std::string, not a pointer, because most rows join a shared prefix with their own
        // tail.
        std::string writes;
    } rows[] = {
        {UITag::kLabel, "", true, kView + ";just=;style="},
        {UITag::kLabel, "just=wordwrap;style=autowidth", true, kView + ";just=wordwrap;style=autowidth"},
        // No alignment word: left.
        {UITag::kLabel, "just=middle", true, kView + ";just=;style="},
        {UITag::kLabel, "just=center", true, kView + ";just=center;style="},
        {UITag::kTextView, "just=right bottom", true, kView + ";just=right|bottom"},
        {UITag::kImage, "bitmap=b;style=vrepeat hrepeat", true, kView + ";bitmap=b;style=hrepeat|vrepeat"},
        {UITag::kImage, "style=keepaspect scale", false, kView + ";bitmap=;style=scale|keepaspect"},
        {UITag::kDecor, "", true, kView + ";style=workarea;mode=;bgcolor="},
        {UITag::kDecor, "style=solidroundrect framerect;mode=refresh-color;bgcolor=#102030", true,
         kView + ";style=solidroundrect;mode=refresh-color;bgcolor=#102030"},
        // A colour text that names nothing gives no brush.
        {UITag::kDecor, "style=toptab-inactive;bgcolor=nocolour", true, kView + ";style=toptab-inactive;mode=;bgcolor="},
        {UITag::kLink, "href=http://example.org/", true, kView + ";href=http://example.org/"},
        {UITag::kLink, "name=site", true, "name=site;data=;size=;attach=;title=;tip=;cursor=;href="},
        {UITag::kLink, "", false, kView + ";href="},
        {UITag::kGraphics, "script=draw", true, kView + ";script=draw"},
        {UITag::kGraphics, "", false, kView + ";script="},
        {UITag::kExpandable, "style=start-expand title;expandtemplate=more;id=7", true,
         kView + ";style=title|start-expand;expandtemplate=more;id=7"},
        {UITag::kExtensible, "style=separator left;base=b;extension=e", true,
         kView + ";style=left|separator;base=b;extension=e"},
        {UITag::kExtensible, "style=separator;base=b;extension=e", true, kView + ";style=separator;base=b;extension=e"},
        {UITag::kExtensible, "base=b;extension=e", false, kView + ";style=;base=b;extension=e"},
        {UITag::kExtensible, "style=top", false, kView + ";style=top;base=;extension="},
        // Vertical: "rowheight" is the cell size, "colwidth" is not read.
        {UITag::kRowCol, "style=vertical;spacing=4,2,6,3;rowheight=18;colwidth=30", true,
         kView + ";style=vertical;spacing=4,2,6,3;rowheight=18"},
        {UITag::kRowCol, "colwidth=20;rowheight=9", true, kView + ";style=" + kNoSpacing + ";colwidth=20"},
        // A cell size without a number keeps -1; an expression waits for the resolve pass.
        {UITag::kRowCol, "colwidth=wide;spacing=def.x,1,2,3", true, kView + ";style=" + kNoSpacing + ";colwidth=-1"},
        {UITag::kRack, "style=horizontal equalsize;spacing=1,*,3,4", true,
         kView + ";style=horizontal|equalsize;spacing=1,2147483647,3,4;colwidth=-1"},
        {UITag::kCustomView, "spacing=1,2,3,4", true, kView},
        {UITag::kMultiPane, "", true, kView + ";style=;tabwidth=-1"},
        {UITag::kMultiPane, "style=hideFrame tabsTop;tabwidth=80", true, kView + ";style=tabsTop|hideFrame;tabwidth=80"},
        {UITag::kListBox, "style=select vscroll", true, kView + ";style=vscroll|select"},
        {UITag::kMatrix, "style=extLastCol border hlines", true, kView + ";style=border|hlines"},
        {UITag::kScrollDisplay, "step=#10;bitmapfont=digits;modeval=mode;distance=4", true,
         kView + ";bitmapfont=digits;step=16;distance=4;modeval=mode;rate=0"},
        {UITag::kScrollDisplay, "step=fast;rate=#zz", true, kView + ";bitmapfont=;step=1;distance=0;modeval=;rate=0"},
        {UITag::kTextEditor, "style=wordwrap border;bgcolor=#102030", true, kView + ";style=border|wordwrap;bgcolor=#102030"},
        {UITag::kTextEditor, "style=sync-on-focus", true, kView + ";style=sync-on-focus;bgcolor="},
    };
    for (const Row& row : rows) {
        // Adds the tag name and the input to failure messages, since all rows share the same
        // assertion lines.
        SCOPED_TRACE(std::string(getTagName(row.tag)) + " " + row.read);
        const std::unique_ptr<UIElement> e = expectRoundTrip(row.tag, row.read, row.valid, row.writes);
        // The helper may hand back no element; the guard keeps one bad row from ending the run of
        // the others.
        if (e)
            EXPECT_TRUE(e->isTag(UITag::kView));
    }
}

// A new element's own fields survive its binary form.
template <class E>
std::unique_ptr<E> reloaded(E& e)
{
    // The element goes through its binary form into a fresh default-constructed E, not one made
    // from a tag, so E needs a default constructor and the caller's cast must name the real type.
    // The byte vector has to stay alive until load has finished with the stream.
    std::vector<uint8_t> bytes = saved(e);
    auto back = std::make_unique<E>();
    FMemoryStream in(bytes.data(), int32_t(bytes.size()));
    // An EXPECT rather than an ASSERT, because ASSERT needs a function returning void. After a
    // failed load the caller still gets an object, and its own checks then fail too.
    EXPECT_TRUE(back->load(in));
    return back;
}

TEST(UIContainerElements, TheBinaryFormCarriesWhatTheXmlFormLeavesOut)
{
    // The colour is given by name, not as a "#" value. The binary form has to keep that text as
    // written, so the name is still there after a reload.
    auto decor = readElement(UITag::kDecor, "mode=refresh-color;bgcolor=dialog.back");
    EXPECT_STREQ(reloaded(*static_cast<UIDecorElement*>(decor.get()))->getColorText().text(), "dialog.back");

    auto display = readElement(UITag::kScrollDisplay, "bitmapfont=digits");
    EXPECT_STREQ(reloaded(*static_cast<UIScrollDisplayElement*>(display.get()))->getBitmapFont().text(), "digits");

    // One unresolved part keeps the whole list pending: all of "def.m,1,2,3" is stored, not just
    // its first item. The XML form shows such a spacing as 0,0,0,0, so the binary form is what
    // carries the text.
    auto layout = readElement(UITag::kRowCol, "spacing=def.m,1,2,3");
    auto back = reloaded(*static_cast<UIRowColumnElement*>(layout.get()));
    EXPECT_STREQ(back->getSpacing().pending.text(), "def.m,1,2,3");

    // A custom view reads a spacing but does not write it to XML, as its row in the table shows.
    // Four different numbers make a swapped field visible: margins come first, then the spacings,
    // each with x before y.
    auto custom = readElement(UITag::kCustomView, "spacing=5,6,7,8");
    const auto customBack = reloaded(*static_cast<UICustomViewElement*>(custom.get()));
    const UILayoutSpacing& s = customBack->getSpacing();
    EXPECT_EQ(s.marginX, 5);
    EXPECT_EQ(s.marginY, 6);
    EXPECT_EQ(s.spacingX, 7);
    EXPECT_EQ(s.spacingY, 8);
}

TEST(UIContainerElements, KindsAndTheirNewElementDefaults)
{
    // isTag also accepts the kind an element is built on: a rack counts as a row-column and a
    // matrix as a list box, but a list box does not count as a matrix.
    EXPECT_TRUE(readElement(UITag::kRack, "")->isTag(UITag::kRowCol));
    EXPECT_NE(dynamic_cast<UIRowColumnElement*>(readElement(UITag::kRack, "").get()), nullptr);
    EXPECT_TRUE(readElement(UITag::kMatrix, "")->isTag(UITag::kListBox));
    EXPECT_FALSE(readElement(UITag::kListBox, "")->isTag(UITag::kMatrix));
    // A multi-pane holds bottom tabs and a scroll display a rate of 150 until their attributes are read.
    EXPECT_EQ(UIMultiPaneElement().getStyle(), 2);
    EXPECT_EQ(UIScrollDisplayElement().getRate(), 150);
    // Reading replaces the constructor's value even when "style" is absent: 2 becomes 0. Code that
    // creates the element directly and code that reads it from a skin therefore start from
    // different styles.
    EXPECT_EQ(static_cast<UIMultiPaneElement*>(readElement(UITag::kMultiPane, "").get())->getStyle(), 0);
    // Pins the numeric bits behind the words, which the table can't do because it only compares
    // text. The two words here set one bit each, 0x80000 and 0x2.
    EXPECT_EQ(static_cast<UIListBoxElement*>(readElement(UITag::kListBox, "style=vscroll select").get())->getStyle(),
              0x80002);
    // This style separates its words with "|" where the table's inputs use a space; both forms are
    // accepted. The result joins the bits 0x20 and 0x1.
    EXPECT_EQ(static_cast<UIExtensibleElement*>(readElement(UITag::kExtensible, "style=left|separator").get())->getStyle(),
              0x21);
}

} // namespace uicontainerelementstest
