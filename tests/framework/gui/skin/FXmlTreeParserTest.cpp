/*
 * Feeds short skin documents to FXmlTreeParser and checks the element tree they produce, flattened
 * by dump so that a whole tree is compared as one string. read runs a single parse and copies its
 * outcome into a Result; tests that need the tree itself keep the parser in scope, or detach the
 * description and release it. writeXml serves the round trips, which write a parsed tree, parse
 * that text and expect the second writing to equal the first. The skin options are shared by the
 * whole process, so the test that changes them puts the old value back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/skin/FXmlTreeParser.h"
#include "framework/gui/skin/UIConditions.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UITagTable.h"

namespace fxmltreeparsertest {

// Conditions that hold when their text is "yes".
class YesConditions : public UIConditions
{
public:
    // A null or empty condition does not hold, nor does any text but "yes". ReadTimeVariants
    // relies on this for its variant without a condition attribute.
    bool testCondition(const char* condition) override { return condition && std::strcmp(condition, "yes") == 0; }
    void addCondition(const char*) override {}
};

// tag(name){children} for every element below the element.
std::string dump(const UIElement* e)
{
    // The element passed in is not printed itself, so a dump of the root starts with its sections.
    // A template t holding one unnamed row comes out as template(t){row}.
    std::string out;
    for (int32_t i = 0; i < e->countChildren(); ++i) {
        const UIElement* c = e->getChild(i);
        // The separator goes before each child but the first, so the expected strings have no
        // leading or trailing space.
        out += std::string(i ? " " : "") + getTagName(c->getTag());
        if (!c->getName().isEmpty())
            out += std::string("(") + c->getName().text() + ")";
        // No braces for an element without children: a section that exists but is empty shows as
        // its bare tag, which several expected trees depend on.
        if (c->countChildren())
            out += "{" + dump(c) + "}";
    }
    return out;
}

// Holds copies, not pointers, because the parser that owns the tree is gone once read returns.
struct Result
{
    bool ok = false;
    int32_t error = 0;
    std::string line;
    std::string tree;
};

// A null context means that no conditions are tested; the tests pass either null or a
// YesConditions object. The text has to stay alive during the call, since the parser gets a
// pointer and a length.
Result read(const std::string& text, void* context = nullptr, int32_t mask = FXmlTreeParser::kAllSections)
{
    FXmlTreeParser parser(text.data(), int32_t(text.size()));
    // The mask must be in place before parse, which decides while reading what to skip.
    parser.setSectionMask(mask);
    Result r;
    r.ok = parser.parse(context);
    r.error = parser.getErrorCode();
    FString line;
    parser.formatErrorLine(line);
    r.line = line.text();
    // The tree is taken after a failed parse too. The failing rows of ReaderTable check what had
    // been built when the error came up.
    r.tree = dump(parser.getDescription()->getRoot());
    return r;
}

// Returns everything the description writes. The stream's size sets the string's length, so the
// data needs no terminating zero.
std::string writeXml(UIDescription& d)
{
    FMemoryStream s;
    // EXPECT, not ASSERT: the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_TRUE(d.writeXml(s));
    return std::string(reinterpret_cast<const char*>(s.getData()), size_t(s.getSize()));
}

// Each row is one document with its expected outcome. A failing row does not stop the loop, and
// its label is printed with the failure.
TEST(FXmlTreeParser, ReaderTable)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool ok;
        // For a row that fails this is the partial tree: with a frame after a row in template t,
        // the template and the row remain.
        const char* tree;
    };
    // Resources and templates are expected in name order, not document order: cursor a comes
    // before bitmap b although it is read second. Scheme entries and the children of
    // customsettings keep their order. An element nested in a bitmap, such as collection c, ends
    // up beside it under resources. A variant prints without its name even when the document gives
    // one.
    const Case cases[] = {
        {"skin root", "<skin><header><info name='n' value='1'/></header></skin>", true, "header{info(n)}"},
        {"root without skin",
         "<resources><bitmap name='b' path='b.png'/><cursor name='a' path='a.cur'/></resources>", true,
         "resources{cursor(a) bitmap(b)}"},
        {"unknown tags skipped with their content",
         "<skin><foo><header><info name='x'/></header></foo><header><info name='y'/></header></skin>", true,
         "header{info(y)}"},
        {"tags without class skipped",
         "<skin><resources><fontresource name='f'><bitmap name='in'/></fontresource><pen/><brush>t</brush>"
         "<bitmap name='b' path='p'/></resources></skin>",
         true, "resources{bitmap(b)}"},
        {"sections repeated fill one section",
         "<skin><resources><bitmap name='z' path='p'/></resources><resources><bitmap name='a' path='p'/>"
         "</resources></skin>",
         true, "resources{bitmap(a) bitmap(z)}"},
        {"invalid elements skipped with their content",
         "<skin><resources><bitmap name='nopath'><bitmap name='in' path='p'/></bitmap><bitmap name='ok' path='p'/>"
         "</resources></skin>",
         true, "resources{bitmap(ok)}"},
        {"nested resources",
         "<skin><resources><bitmap name='b' path='p'><collection name='c'><filmstrip name='f' path='p' framecount='2'/>"
         "</collection></bitmap></resources></skin>",
         true, "resources{bitmap(b) collection(c){filmstrip(f)}}"},
        {"area without a shape dropped, with one kept",
         "<skin><resources><area name='lost' bitmap='x'/><shape name='s'><area name='a' bitmap='x'/></shape>"
         "</resources></skin>",
         true, "resources{shape(s){area(a)}}"},
        {"customitem outside customsettings dropped",
         "<skin><resources><customitem name='lost'/><customsettings name='cs'><customitem name='i'/>"
         "<customgroup name='g'/></customsettings><bitmap name='b' path='p'><customitem name='no'/></bitmap>"
         "</resources></skin>",
         true, "resources{bitmap(b) customsettings(cs){customitem(i) customgroup(g)}}"},
        {"customsettings at document level",
         "<skin><customsettings name='cs'><customitem name='i'/></customsettings></skin>", true,
         "resources{customsettings(cs){customitem(i)}}"},
        {"templates in name order, rows and variants kept",
         "<skin><templates><template name='t2'><row name='r'><variant name='v'><view name='x'/></variant>"
         "</row></template><template name='t1'/></templates></skin>",
         true, "templates{template(t1) template(t2){row(r){variant{view(x)}}}}"},
        {"template at document level", "<skin><template name='t'><col name='c'/></template></skin>", true,
         "templates{template(t){col(c)}}"},
        {"scheme, scripts, definitions",
         "<skin><scheme><color name='c'/><size name='s'/><font name='f' face='Arial'/><cursor name='k' path='p'/>"
         "</scheme><scripts><script name='onLoad'/></scripts><definitions><define name='d'/></definitions></skin>",
         true, "scheme{color(c) size(s) font(f) cursor(k)} scripts{script(onLoad)} definitions{define(d)}"},
        {"frame in a template", "<skin><template name='t'>\n<row/>\n<frame/></template></skin>", false,
         "templates{template(t){row}}"},
        {"info outside the header", "<skin><resources>\n<info name='x'/></resources></skin>", false, "resources"},
        {"view in the header", "<skin><header><view/></header></skin>", false, "header"},
        {"define in the scheme", "<scheme><define name='d'/></scheme>", false, "scheme"},
        {"unknown at document level", "<skin><unknown/></skin>", false, ""},
        {"res is accepted nowhere", "<skin><resources><res name='r' path='p'/></resources></skin>", false,
         "resources"},
    };
    for (const Case& c : cases) {
        const Result r = read(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.tree, c.tree) << c.what;
        // The failing rows share one error code because each has a tag that is known or unknown
        // but not accepted where it stands. Skipping is expected elsewhere, such as for an unknown
        // tag inside skin that has content.
        if (!c.ok)
            EXPECT_EQ(r.error, FXmlParser::kErrorUnexpectedTag) << c.what;
    }
}

// The frame is on the fifth line: skin, templates, template and row take one line each before it.
TEST(FXmlTreeParser, UnexpectedTagNamesItsLine)
{
    const Result r = read("<skin>\n<templates>\n<template name='t'>\n<row/>\n<frame/>\n</template></templates></skin>");
    EXPECT_FALSE(r.ok);
    // Written as a number to pin the value of the code. That it equals the line number below is a
    // coincidence.
    EXPECT_EQ(r.error, 5);
    EXPECT_STREQ(FXmlParser::getErrorText(r.error), "Unexpected Tag!");
    EXPECT_EQ(r.line, "Line 5");
}

// Outside templates a variant is decided while reading: if it holds, its content joins the
// enclosing level and no variant element remains. Inside a template it stays in the tree, as
// ReaderTable shows.
TEST(FXmlTreeParser, ReadTimeVariants)
{
    const std::string text = "<skin><variant condition='yes'><resources><bitmap name='a' path='p'/></resources>"
                             "</variant><variant condition='no'><header><info name='hidden'/></header></variant>"
                             "<variant><definitions><define name='none'/></definitions></variant>"
                             "<resources><variant condition='no'><bitmap name='b' path='p'/></variant>"
                             "<variant condition='yes'><bitmap name='c' path='p'/></variant></resources>"
                             "<definitions><variant condition='yes'><define name='d'/></variant></definitions>"
                             "</skin>";
    YesConditions conditions;
    const Result withWizard = read(text, &conditions);
    EXPECT_TRUE(withWizard.ok);
    // Only a, c and d stand under a condition of "yes". The header and the first definitions block
    // leave no trace, not even an empty section.
    EXPECT_EQ(withWizard.tree, "resources{bitmap(a) bitmap(c)} definitions{define(d)}");
    // Without a wizard every block is read.
    const Result without = read(text);
    EXPECT_TRUE(without.ok);
    // Sections follow the order in which they were first met, so header comes between resources
    // and definitions. The later resources and definitions blocks add to the sections already
    // opened by the variants.
    EXPECT_EQ(without.tree,
              "resources{bitmap(a) bitmap(b) bitmap(c)} header{info(hidden)} definitions{define(none) define(d)}");
}

// Masked content is skipped without an error.
TEST(FXmlTreeParser, SectionMaskSkipsContent)
{
    const std::string text = "<skin><header><info name='i'/></header><resources><bitmap name='b' path='p'/>"
                             "</resources><customsettings name='cs'/><template name='t'><view name='v'/></template>"
                             "</skin>";
    const Result r = read(text, nullptr, FXmlTreeParser::kHeader);
    EXPECT_TRUE(r.ok);
    // The masked resources section still leaves an empty element, while the top-level template
    // does not bring a templates section into being.
    EXPECT_EQ(r.tree, "header{info(i)} resources");
}

TEST(FXmlTreeParser, DeepNestingIsRefused)
{
    // Builds well-formed text, so that only the depth can make it fail. The views stand inside
    // skin and template, so nested(200) has 202 elements open at its deepest point.
    auto nested = [](int depth) {
        std::string text = "<skin><template name='t'>";
        for (int i = 0; i < depth; ++i)
            text += "<view>";
        for (int i = 0; i < depth; ++i)
            text += "</view>";
        return text + "</template></skin>";
    };
    EXPECT_TRUE(read(nested(200)).ok);
    const Result deep = read(nested(5000));
    EXPECT_FALSE(deep.ok);
    // Too much depth is reported with the same code as malformed text; there is no separate one to
    // test for.
    EXPECT_EQ(deep.error, FXmlParser::kErrorMalformed);
    // Skipped content counts as well.
    std::string skipped = "<skin><foo>";
    for (int i = 0; i < 5000; ++i)
        skipped += "<a>";
    EXPECT_FALSE(read(skipped).ok);
}

// After detachTree the caller holds the description and must release it.
TEST(FXmlTreeParser, DetachAndResolve)
{
    const std::string text = "<skin><template name='t'><view name='v'/></template></skin>";
    FXmlTreeParser parser(text.data(), int32_t(text.size()));
    ASSERT_TRUE(parser.parse());
    UIDescription* d = parser.detachTree(true);
    ASSERT_NE(d, nullptr);
    // The tree can be handed over once; a second call finds nothing to give, whatever its
    // argument.
    EXPECT_EQ(parser.detachTree(false), nullptr);
    EXPECT_EQ(d->getRoot()->getDescription(), d);
    // Two levels further down, view v inside template t must lead back to the same description,
    // not just the root.
    EXPECT_EQ(d->getTemplates()->getChild(0)->getChild(0)->getDescription(), d);
    d->release();
}

// The raw string opens directly before the declaration, because XML allows one only at the very
// start of a document. The sample mixes named and unnamed elements, escaped text, a size
// expression and a variant inside a template, so that the round trip covers each of them.
const char kSampleSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<skin>
  <header>
    <info name="Skin-Name" value="Sample"/>
    <include file="more.xml" condition="big"/>
    <translations file="lang/de.xml"/>
    <bitmap name="Preview-Bitmap" path="preview.png"/>
  </header>
  <resources>
    <bitmap name="knob" path="images/knob.png" data="temporary"/>
    <filmstrip name="led" path="images/led.png" framecount="4"/>
    <collection name="icons"><bitmap name="i1" path="images/i1.png"/></collection>
    <shape name="round"><area bitmap="knob" attach="all"/></shape>
    <cursor name="hand" path="hand.cur"/>
  </resources>
  <scheme>
    <color name="dialogback" value="#C0C0C0"/>
    <size name="margin" value="4"/>
    <font name="small" face="Arial" size="9"/>
  </scheme>
  <scripts>
    <script name="onLoad">if (a &lt; b &amp;&amp; c) { go("x"); }</script>
  </scripts>
  <definitions><define name="width" value="120"/></definitions>
  <template name="main" size="0,0,300,200" style="dialogstyle">
    <view name="top" size="0,0,300,20" title="Hello &amp; welcome" attach="left|right">
      <text name="caption" size="4,4,100,12" just="left"/>
      <property name="mode" value="1"/>
    </view>
    <variant condition="big"><knob name="k" size="top.left,top.bottom+4,32,32"/></variant>
    <row name="buttons" style="horizontal"><button name="ok" title="OK"/></row>
  </template>
  <template name="about"><label name="l" title="About &amp; more"/></template>
</skin>
)";

TEST(FXmlTreeParser, SampleSkinWritesTheSameXmlTwice)
{
    // sizeof counts the terminating zero of the array, which is not part of the document.
    FXmlTreeParser first(kSampleSkin, int32_t(sizeof(kSampleSkin) - 1));
    ASSERT_TRUE(first.parse()) << first.getErrorText();
    // Passing true resolves size expressions. View top starts at 0,0 and ends at 20, so the knob's
    // "top.left,top.bottom+4,32,32" becomes 0,24,32,32. The deleter calls release, so the
    // reference is also given back when an ASSERT below leaves the test early.
    std::unique_ptr<UIDescription, void (*)(UIDescription*)> d(first.detachTree(true),
                                                               [](UIDescription* p) { p->release(); });
    const std::string xml1 = writeXml(*d);

    FXmlTreeParser second(xml1.data(), int32_t(xml1.size()));
    ASSERT_TRUE(second.parse()) << second.getErrorText() << "\n" << xml1;
    // Compares tags, names and nesting; attributes are covered by comparing the two texts.
    EXPECT_EQ(dump(second.getDescription()->getRoot()), dump(d->getRoot()));
    // This tree was not detached, so nothing is resolved here. The texts can still match because
    // the first writing already contains plain numbers.
    const std::string xml2 = writeXml(*second.getDescription());
    EXPECT_EQ(xml1, xml2);

    // Sections at the top, each template a top-level element, an empty line after each.
    EXPECT_EQ(xml1.find("<skin"), std::string::npos);
    // Without a skin root the written text has several top-level elements, so the second parse
    // also proves that the parser accepts such a document.
    EXPECT_EQ(xml1.find("<templates"), std::string::npos);
    EXPECT_NE(xml1.find("</header>\r\n\r\n<resources"), std::string::npos);
    EXPECT_NE(xml1.find("</template>\r\n\r\n<template"), std::string::npos);
    // Three line ends: one closes the last template's line, one is its empty line and one more
    // ends the text.
    EXPECT_EQ(xml1.substr(xml1.size() - 6), "\r\n\r\n\r\n");
    // The parser decodes the entity and the writer escapes it again; a missing step on either side
    // would change the text with every round.
    EXPECT_NE(xml1.find("title=\"About &amp; more\""), std::string::npos);
    // The knob's size expression was resolved when the tree was detached.
    EXPECT_NE(xml1.find("<knob name=\"k\" data=\"\" size=\"0,24,32,32\""), std::string::npos) << xml1;
    EXPECT_NE(xml1.find("<property name=\"mode\" value=\"1\"/>"), std::string::npos);
    // No conditions were given to the parser, yet the variant is still there as an element, with
    // its condition unevaluated.
    EXPECT_NE(xml1.find("<variant condition=\"big\">"), std::string::npos);
    // The writer escapes quotes in text as well, although the sample has them plain. The closing
    // tag goes on a line of its own, indented by one tab.
    EXPECT_NE(xml1.find("if (a &lt; b &amp;&amp; c) { go(&quot;x&quot;); }\r\n\t</script>"), std::string::npos);
}

TEST(FXmlTreeParser, ScriptTextIsDecodedAndWrittenBackEscaped)
{
    const std::string text = "<skin><scripts><script name='s'>if (a &lt; b &amp;&amp; c) {\n  go(\"&#x41;\");\n}"
                             "<ignored/>done();</script><script name='empty'></script></scripts>"
                             "<resources>text outside a script</resources></skin>";
    FXmlTreeParser parser(text.data(), int32_t(text.size()));
    ASSERT_TRUE(parser.parse()) << parser.getErrorText();
    UIDescription* d = parser.getDescription();
    UIElement* script = d->findScriptElement("s");
    ASSERT_NE(script, nullptr);
    // The entities are decoded, &#x41; being the letter A. The indent before go is dropped but its
    // line break stays, and the text after the skipped child element is joined on directly. Text
    // inside resources causes no error.
    EXPECT_STREQ(script->getText(), "if (a < b && c) {\ngo(\"A\");\n}done();");
    const std::string xml = writeXml(*d);
    EXPECT_NE(xml.find("if (a &lt; b &amp;&amp; c) {"), std::string::npos) << xml;
    // An empty script is written with both tags.
    EXPECT_NE(xml.find("<script name=\"empty\" data=\"\">\r\n\t</script>"), std::string::npos) << xml;

    FXmlTreeParser again(xml.data(), int32_t(xml.size()));
    ASSERT_TRUE(again.parse()) << again.getErrorText();
    // The line breaks and indents that the writer puts around the text must not become part of it,
    // or the script would grow with each save.
    EXPECT_STREQ(again.getDescription()->findScriptElement("s")->getText(), script->getText());
    EXPECT_EQ(writeXml(*again.getDescription()), xml);
}

// Comments stay in the tree only while the skin options keep them: in the
// element they stand in, else in the section they stand in, else at the root;
// skipped content keeps none. Written back, they read as they were.
TEST(FXmlTreeParser, KeptCommentsStandWhereTheyWereRead)
{
    const std::string text = "<!-- top --><skin><resources><!-- res --><bitmap name='b' path='p'><!-- in -->"
                             "</bitmap></resources><scheme><!--scheme--></scheme><template name='t'><!-- tpl -->"
                             "<view name='v'/><!--  --></template><foo><!-- skipped --></foo></skin>";
    // With the option off the comments vanish, but the scheme that held nothing else remains as an
    // empty section.
    EXPECT_EQ(read(text).tree, "resources{bitmap(b)} scheme templates{template(t){view(v)}}");
    // Saved in full, since setBit changes a value that other tests read too.
    const int32_t options = UISkinOptions::get();
    UISkinOptions::setBit(UISkinOptions::kKeepComments, true);
    const Result kept = read(text);
    EXPECT_TRUE(kept.ok);
    // A comment's text is printed as its name, blanks included. The one made of blanks alone
    // leaves no element, and the one inside foo is skipped with it.
    EXPECT_EQ(kept.tree, "comment( top ) resources{comment( res ) bitmap(b){comment( in )}} scheme{comment(scheme)} "
                         "templates{template(t){comment( tpl ) view(v)}}");

    FXmlTreeParser first(text.data(), int32_t(text.size()));
    ASSERT_TRUE(first.parse());
    // Both parsers of this round trip run while the option is still set; otherwise the second
    // would lose the comments and the texts would differ.
    const std::string xml = writeXml(*first.getDescription());
    FXmlTreeParser second(xml.data(), int32_t(xml.size()));
    ASSERT_TRUE(second.parse()) << xml;
    EXPECT_EQ(writeXml(*second.getDescription()), xml);
    EXPECT_NE(xml.find("<!-- in -->"), std::string::npos) << xml;
    UISkinOptions::set(options);
}

// One element is formatted alone, with no indent and no line end. The parser stays in scope
// because it holds the element.
TEST(FXmlTreeParser, FormatElementLine)
{
    const std::string text = "<skin><header><info name='Skin-Name' value='S'/></header></skin>";
    FXmlTreeParser parser(text.data(), int32_t(text.size()));
    ASSERT_TRUE(parser.parse());
    FString line;
    UIDescription::formatElementLine(parser.getDescription()->getHeader()->getChild(0), line);
    EXPECT_STREQ(line.text(), "<info name=\"Skin-Name\" value=\"S\"/>");
}

} // namespace fxmltreeparsertest
