/*
 * Checks how named skin resources become live bitmaps, sections, film strips, cursors, shapes,
 * fonts, animations and scheme entries. The usual path is that add() files an element under the
 * description, a getter of UIResourceObjects looks it up by name and builds the object, and the
 * test inspects the result. Repeated lookups are expected to give the same pointer, and these
 * pointers are borrowed. What createPart, createAnimation and parseInlineFont return belongs to
 * the test, which drops the reference itself. Pixel expectations depend on the fixture PNGs, above
 * all strip.png, which is 4 wide and 8 high.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/controls/UCompositeShape.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/gui/skin/UColorThemeBitmap.h"
#include "framework/gui/skin/UColorThemeManager.h"
#include "platform/draw/DeviceContext.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIDescriptionSkinSource.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UIFontElement.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UIResourceObjects.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/persistence/FVFileSystem.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace uiresourceobjectstest {

namespace {

// Written as 0xRRGGBB without alpha, the form rgbAt returns.
constexpr int32_t kGreen = 0x00FF00, kRed = 0xFF0000, kBlue = 0x0000FF;

// Gives the colour with its alpha byte cut off. The result -1 means no pixel memory or no such
// pixel, and no real colour can equal it, because masked values stay within 0 to 0xFFFFFF.
int32_t rgbAt(UBitmap* bitmap, int32_t x, int32_t y)
{
    auto* dib = dynamic_cast<UDIBitmap*>(bitmap);
    int32_t value = -1;
    if (!dib || !dib->getPixel(UPoint(x, y), value))
        return -1;
    return value & 0xFFFFFF;
}

// A description over the fixture folder of small PNGs, its resources added
// as the reader files them.
class SkinResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        description = new UIDescription();
        const std::string folder = testsupport::sourcePath("tests/fixtures/skin-resources");
        FNPath root(folder.c_str(), kPathFolder);
        auto* fileSystem = new FVFileSystem(&root, true);
        description->setArchive(fileSystem, nullptr);
        // Drops the creating reference, so from here on the archive lives by the description's
        // hold alone.
        fileSystem->removeReference();
        objects = std::make_unique<UIResourceObjects>(*description);
    }
    void TearDown() override
    {
        // The resolver was built on a reference to the description, so it has to go first.
        objects.reset();
        description->removeReference();
    }

    // "a=1;b=2" as the element's attributes.
    UIElement* add(int32_t tag, const std::string& attributes, UIElement* parent = nullptr)
    {
        // The element ends up owned by the tree it is inserted into, and the returned pointer is
        // only borrowed. For "a=1;b=2" the loop takes "a=1" from 0 to 3, goes on at 4, takes "b=2"
        // up to the end at 7, and stops with start at 8.
        UIElement* e = createElementForTag(tag);
        CmArray* list = newAttributeList();
        size_t start = 0;
        while (start < attributes.size()) {
            size_t end = attributes.find(';', start);
            if (end == std::string::npos)
                end = attributes.size();
            const std::string pair = attributes.substr(start, end - start);
            // Only the first equals sign splits, so a value may hold more of them:
            // "charwidth=a=1,b=0.5," gives the value "a=1,b=0.5,". A semicolon can't be part of a
            // value, since it ends the pair. An item without an equals sign would become both name
            // and value, because npos + 1 wraps to 0.
            const size_t eq = pair.find('=');
            setAttributeValue(*list, pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
            start = end + 1;
        }
        e->readAttributes(*list);
        list->removeReference();
        // Without a parent the element becomes a top-level resource, which is where the lookups by
        // name find it.
        if (parent)
            parent->addChild(e);
        else
            description->getResources()->insertChild(e);
        return e;
    }

    UIDescription* description = nullptr;
    std::unique_ptr<UIResourceObjects> objects;
};

TEST_F(SkinResources, PlainBitmapsLoadFromTheSkinWithTheirMask)
{
    add(UITag::kBitmap, "name=plain;path=strip.png;mask=#FF00FF;alpha=#40");
    add(UITag::kBitmap, "name=missing;path=nothere.png");
    // This path leads back to the existing strip.png, so the null expected below comes from
    // leaving the skin folder and not from a file that isn't there.
    add(UITag::kBitmap, "name=outside;path=../skin-resources/strip.png");
    UBitmap* plain = objects->getBitmap("plain", false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getWidth(), 4);
    EXPECT_EQ(plain->getHeight(), 8);
    // A plain bitmap takes its mask even when asked without.
    ASSERT_TRUE(plain->getTransparentColor());
    // Colour channels are 16 bits wide with the 8-bit value in the high byte, so 0xFF reads back
    // as 0xFF00.
    EXPECT_EQ(plain->getTransparentColor()->getBlue(), 0xFF00);
    EXPECT_EQ(static_cast<UDIBitmap*>(plain)->getBlendAlpha(), 0x40);
    // The bitmap is loaded once: a second request, even with the other flag, gives the same
    // object.
    EXPECT_EQ(objects->getBitmap("plain", true), plain);
    EXPECT_EQ(objects->getBitmap("missing", true), nullptr);
    EXPECT_EQ(objects->getBitmap("outside", true), nullptr);
    EXPECT_EQ(objects->getBitmap("", true), nullptr);
    EXPECT_EQ(objects->getBitmap("nosuch", true), nullptr);
}

TEST_F(SkinResources, FilmStripsTakeTheFileBeforeAResourceOfThatName)
{
    // A decoy: this resource bears the name of the file but points at another picture. If the
    // strip took the resource first, the decoy's bitmap would be loaded, and the last check shows
    // that it isn't.
    UIElement* sameName = add(UITag::kBitmap, "name=strip.png;path=shape.png");
    add(UITag::kFilmstrip, "name=frames;path=strip.png;framecount=2;interval=40;defaultframe=1");
    auto* strip = dynamic_cast<UFilmStrip*>(objects->getBitmap("frames", true));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->getFrameCount(), 2);
    // The interval attribute comes back through getExtra.
    EXPECT_EQ(strip->getExtra(), 40);
    EXPECT_EQ(strip->getFrame(), 1);
    EXPECT_EQ(strip->getStrip()->getHeight(), 8);
    EXPECT_EQ(static_cast<UIBitmapElement*>(sameName)->getBitmap(), nullptr);
}

TEST_F(SkinResources, SectionsByReferenceAndByCopy)
{
    add(UITag::kBitmap, "name=plain;path=strip.png");
    // The rect attribute holds left, top, right and bottom, so 0,4,4,8 is the lower 4 by 4 half of
    // the 4 by 8 strip. The size attribute used further down holds left, top, width and height
    // instead.
    add(UITag::kSection, "name=copied;path=plain;rect=0,4,4,8;alpha=#20");
    add(UITag::kSection, "name=referred;data=reference;path=plain;rect=0,4,4,8;mask=#0000FF");
    add(UITag::kSection, "name=fromFile;data=reference;path=strip.png;size=1,5,2,2");
    // Right and bottom lie far outside the source. Cut at 4 and 8, they leave 4 - 2 = 2 columns
    // and 8 - 6 = 2 rows.
    add(UITag::kSection, "name=clipped;path=plain;rect=2,6,100,100");
    add(UITag::kSection, "name=outside;path=plain;rect=10,10,20,20");
    // With the right edge at 4, the unclipped width would be 4 + 2147483647, more than an int32_t
    // holds. The edges therefore have to be clipped before a width is computed, and the result is
    // the whole 4 by 8 source.
    add(UITag::kSection, "name=huge;path=plain;rect=-2147483647,-5,*,*");

    UBitmap* copied = objects->getBitmap("copied", true);
    ASSERT_TRUE(dynamic_cast<UDIBitmap*>(copied));
    EXPECT_EQ(copied->getWidth(), 4);
    // Pixel (1,1) of the section is pixel (1,5) of the strip, as the section starts at row 4.
    EXPECT_EQ(rgbAt(copied, 1, 1), kGreen);
    EXPECT_EQ(static_cast<UDIBitmap*>(copied)->getBlendAlpha(), 0x20);

    UBitmap* referred = objects->getBitmap("referred", true);
    ASSERT_TRUE(dynamic_cast<UBitmapSection*>(referred));
    EXPECT_EQ(referred->getHeight(), 4);
    // A reference takes neither mask nor alpha.
    EXPECT_EQ(referred->getTransparentColor(), nullptr);

    // Later changes of the source show through the reference, not the copy.
    auto* source = static_cast<UDIBitmap*>(objects->getBitmap("plain", true));
    // Opaque red in ARGB order, written to the source pixel that both sections show at (1,1).
    source->setPixel(UPoint(1, 5), int32_t(0xFFFF0000u));
    // A reference has no pixels that rgbAt could read, so a part is cut out as a bitmap of its
    // own. The caller holds its reference and releases it below.
    UBitmap* now = referred->createPart(URect(0, 0, 4, 4));
    ASSERT_TRUE(now);
    EXPECT_EQ(rgbAt(now, 1, 1), kRed);
    now->removeReference();
    EXPECT_EQ(rgbAt(copied, 1, 1), kGreen);

    // From a file a section is always a copy.
    UBitmap* fromFile = objects->getBitmap("fromFile", true);
    ASSERT_TRUE(dynamic_cast<UDIBitmap*>(fromFile));
    // The section begins at (1,5), so its first pixel is the green one of the strip.
    EXPECT_EQ(rgbAt(fromFile, 0, 0), kGreen);

    // Sections never reach past their source.
    UBitmap* clipped = objects->getBitmap("clipped", true);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->getWidth(), 2);
    EXPECT_EQ(clipped->getHeight(), 2);
    EXPECT_EQ(objects->getBitmap("outside", true), nullptr);
    UBitmap* huge = objects->getBitmap("huge", true);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->getWidth(), 4);
    EXPECT_EQ(huge->getHeight(), 8);
}

// Cutting a section out of a keyed bitmap, and keying the part again, keeps
// the transparent pixels transparent.
TEST_F(SkinResources, SectionsOfKeyedBitmapsKeepTheirTransparency)
{
    add(UITag::kBitmap, "name=masked;path=shape.png;mask=#FF00FF;alpha=#80");
    add(UITag::kSection, "name=corner;path=masked;rect=0,0,2,2");
    // The new mask is white, not the magenta that made the corner transparent. The corner must
    // stay transparent all the same, so keying again may add transparent pixels but must not
    // restore the alpha of those already cleared.
    add(UITag::kSection, "name=rekeyed;path=masked;rect=0,0,2,2;mask=#FFFFFF;alpha=#80");
    add(UITag::kSection, "name=fromFile;path=shape.png;rect=0,0,2,2;mask=#FF00FF;alpha=#80");
    for (const char* name : {"corner", "rekeyed", "fromFile"}) {
        SCOPED_TRACE(name);
        auto* part = dynamic_cast<UDIBitmap*>(objects->getBitmap(name, true));
        ASSERT_TRUE(part);
        int32_t v = -1;
        ASSERT_TRUE(part->getPixel(UPoint(0, 0), v));
        // The top byte is the alpha, and 0 is fully transparent.
        EXPECT_EQ(uint32_t(v) >> 24, 0u);
    }
}

// Covers loops of two strips, of a section naming itself, and of two different kinds of element.
// Each lookup has to come back with null instead of recursing for ever.
TEST_F(SkinResources, ResourcesNamingEachOtherGiveNull)
{
    add(UITag::kFilmstrip, "name=A;path=B;framecount=2");
    add(UITag::kFilmstrip, "name=B;path=A;framecount=2");
    add(UITag::kSection, "name=S;path=S;rect=0,0,1,1");
    add(UITag::kDBitmap, "name=D;path=T");
    add(UITag::kSection, "name=T;path=D;rect=0,0,1,1");
    EXPECT_EQ(objects->getBitmap("A", true), nullptr);
    EXPECT_EQ(objects->getBitmap("B", true), nullptr);
    EXPECT_EQ(objects->getBitmap("S", true), nullptr);
    EXPECT_EQ(objects->getBitmap("D", true), nullptr);
    EXPECT_EQ(objects->getBitmap("T", true), nullptr);
    // A long chain ends too, without exhausting the stack.
    for (int i = 0; i < 200; ++i)
        add(UITag::kDBitmap, "name=chain" + std::to_string(i) + ";path=chain" + std::to_string(i + 1));
    // The chain does end in a real bitmap, so chain0 fails for its length alone: it is 200 links
    // away, while chain150 is only 50. The depth limit lies somewhere between the two. Asking for
    // chain150 second also shows that a failed lookup doesn't spoil a later one.
    add(UITag::kBitmap, "name=chain200;path=strip.png");
    EXPECT_EQ(objects->getBitmap("chain0", true), nullptr);
    EXPECT_TRUE(objects->getBitmap("chain150", true));
}

// A temporary bitmap is a source for other resources only. Its element lets go of it once
// preloading is done, while the strip built from it must keep the pixels alive.
TEST_F(SkinResources, TemporaryBitmapsGoAfterPreloadingWhileTheFilmStripKeepsDrawing)
{
    UIElement* temporary = add(UITag::kBitmap, "name=tmp;data=temporary;path=strip.png");
    add(UITag::kFilmstrip, "name=frames;path=tmp;framecount=2");
    UIElement* collection = add(UITag::kCollection, "name=both");
    add(UITag::kBitmap, "name=one;data=temporary;path=shape.png", collection);
    add(UITag::kBitmap, "name=two;path=glyphs.png", collection);
    add(UITag::kBitmapFont, "name=font;bitmap=tmp;chars=ab;columns=2");
    objects->preloadResources();
    EXPECT_EQ(static_cast<UIBitmapElement*>(temporary)->getBitmap(), nullptr);

    auto* strip = dynamic_cast<UFilmStrip*>(objects->getBitmap("frames", true));
    ASSERT_TRUE(strip);
    URect frame;
    strip->getFrameRect(frame, 1);
    // Two frames share 8 rows, so frame 1 starts at row 4.
    EXPECT_EQ(frame.top, 4);
    // The second frame draws from the pixels the released resource left to the strip.
    platform::Bitmap pixels(4, 4);
    // Starts from opaque black, so the green and blue found afterwards can only come from the
    // strip.
    pixels.fill(0xFF000000u);
    platform::DeviceContext dc(&pixels);
    UScreen* screen = new UScreen(nullptr, &dc);
    strip->setFrame(1);
    EXPECT_TRUE(strip->draw(*screen, URect(0, 0, 4, 4), URect(0, 0, 4, 4), UBitmap::kModePlainCopy));
    screen->release();
    // Frame 1 starts at row 4, so this is (1,5) of the strip and the next check is (0,6).
    EXPECT_EQ(pixels.at(1, 1) & 0xFFFFFF, uint32_t(kGreen));
    EXPECT_EQ(pixels.at(0, 2) & 0xFFFFFF, uint32_t(kBlue));

    // Nested bitmaps are reached through their collection only.
    EXPECT_EQ(objects->getBitmap("one", true), nullptr);
    UBitmapCollection* both = objects->getBitmapCollection("both");
    ASSERT_TRUE(both);
    // Both children count, although the first is marked temporary: the collection still has its
    // bitmap after preloading.
    EXPECT_EQ(both->count(), 2);
    EXPECT_EQ(both->at(0)->getWidth(), 4);
    EXPECT_EQ(objects->getBitmapCollection("nosuch"), nullptr);
    ASSERT_TRUE(objects->getBitmapFont("font"));
    EXPECT_EQ(rgbAt(objects->getBitmapFont("font")->getBitmap(), 1, 5), kGreen);
}

TEST_F(SkinResources, BuiltInCursorsAnswerNamesWithoutAResource)
{
    UCursor* wait = objects->getCursor("wait");
    ASSERT_TRUE(wait);
    EXPECT_EQ(objects->getCursor("wait"), wait);
    EXPECT_EQ(objects->getCursor("speaker"), objects->getCursor("speaker"));
    EXPECT_NE(objects->getCursor("speaker"), nullptr);
    // The names of built-in cursors are matched with their case.
    EXPECT_EQ(objects->getCursor("Wait"), nullptr);
    EXPECT_EQ(objects->getCursor("nosuch"), nullptr);
    // A cursor resource whose file is no cursor gives none.
    add(UITag::kCursor, "name=hand;path=strip.png");
    EXPECT_EQ(objects->getCursor("hand"), nullptr);
}

// An area counts only if its bitmap exists and has a mask. The unmasked one would cover the full 4
// by 4 square, so the corners being outside the outline shows that it was left out.
TEST_F(SkinResources, ShapesTakeTheAreasWithAMaskedBitmap)
{
    add(UITag::kBitmap, "name=masked;path=shape.png;mask=#FF00FF");
    add(UITag::kBitmap, "name=unmasked;path=shape.png");
    UIElement* shape = add(UITag::kShape, "name=outline");
    add(UITag::kArea, "name=a;bitmap=masked;attach=left|top", shape);
    add(UITag::kArea, "name=b;bitmap=unmasked", shape);
    add(UITag::kArea, "name=c;bitmap=nosuch", shape);
    auto* composite = dynamic_cast<UCompositeShape*>(objects->getShape("outline"));
    ASSERT_TRUE(composite);
    EXPECT_EQ(objects->getShape("outline"), composite);
    const platform::Region outline = composite->outlineFor(4, 4);
    EXPECT_FALSE(outline.contains(0, 0));
    EXPECT_TRUE(outline.contains(1, 1));
    EXPECT_FALSE(outline.contains(3, 3));
    add(UITag::kShape, "name=empty");
    // A shape without a usable area gives null, not an empty outline.
    EXPECT_EQ(objects->getShape("empty"), nullptr);
}

TEST_F(SkinResources, BitmapFontsTakeWidthsAndFallback)
{
    add(UITag::kBitmap, "name=glyphs;path=glyphs.png");
    // The list of widths ends in a comma on purpose, since an item needs an ending to count. The
    // parser also takes a semicolon there, but add() would split the attribute at it.
    add(UITag::kBitmapFont, "name=font;bitmap=glyphs;chars=ab;columns=2;charwidth=a=1,b=0.5,;fallback=face:Arial|size:11");
    add(UITag::kBitmapFont, "name=nobitmap;bitmap=nosuch");
    UBitmapFont* font = objects->getBitmapFont("font");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getCellWidth(), 3);
    EXPECT_EQ(font->getGlyphWidth('a'), 1);
    EXPECT_EQ(font->getGlyphWidth('b'), 1);
    ASSERT_TRUE(font->getFallbackFont());
    EXPECT_EQ(font->getFallbackFont()->getSize(), 11);
    EXPECT_EQ(objects->getBitmapFont("nobitmap"), nullptr);
}

// Works on a font without a bitmap, so the widths come from the parser alone.
TEST(UIResourceObjects, CharWidthItemsNeedTheirEnding)
{
    UBitmapFont font;
    parseCharWidths("i=3,l=0.5", font);
    EXPECT_EQ(font.getGlyphWidth('i'), 3);
    // The last item has neither comma nor semicolon behind it, and its width stays 0.
    EXPECT_EQ(font.getGlyphWidth('l'), 0);
    parseCharWidths("x=99999999999999;y=1.5;z=..;", font);
    // Too large a number stops at 32767, the highest signed 16-bit value, instead of wrapping. In
    // the next two checks 1.5 loses its fraction, and a value without digits gives 0.
    EXPECT_EQ(font.getGlyphWidth('x'), 32767);
    EXPECT_EQ(font.getGlyphWidth('y'), 1);
    EXPECT_EQ(font.getGlyphWidth('z'), 0);
}

TEST(UIResourceObjects, InlineFonts)
{
    // Nothing but separators and blanks is no font at all. The holder is there to release a font
    // if one is returned after all.
    std::unique_ptr<UFont, void (*)(UFont*)> none(parseInlineFont(" | |"), [](UFont* f) {
        if (f)
            f->removeReference();
    });
    EXPECT_EQ(none.get(), nullptr);
    UFont* unknown = parseInlineFont("face:NoSuchFace|size:20");
    ASSERT_TRUE(unknown);
    // An unknown face still yields a font, but with size 12 and not the 20 asked for, so callers
    // can't tell from null that the face was missing.
    EXPECT_EQ(unknown->getSize(), 12);
    unknown->removeReference();
    // Faces are tried in order, so Courier is taken after the unknown one, and here size and style
    // do apply. Blanks around the parts are ignored.
    UFont* stock = parseInlineFont(" face:NoSuchFace, Courier | size:9 | style:bold ");
    ASSERT_TRUE(stock);
    EXPECT_EQ(stock->getSize(), 9);
    EXPECT_EQ(stock->getStyle(), UFont::kBold);
    stock->removeReference();
}

TEST_F(SkinResources, AnimationsOverFilmStripsElseTheBuiltInOnes)
{
    add(UITag::kFilmstrip, "name=frames;path=strip.png;framecount=2;interval=30");
    add(UITag::kBitmap, "name=plain;path=strip.png");
    add(UITag::kAnimation, "name=spin;bitmap=frames;mode=repeat|backward");
    add(UITag::kAnimation, "name=still;bitmap=plain");
    UAnimation* spin = objects->createAnimation("spin", nullptr, nullptr);
    ASSERT_TRUE(dynamic_cast<UFilmStripAnimation*>(spin));
    // Only the low byte is compared, which holds the two modes given in the attribute.
    EXPECT_EQ(spin->getFlags() & 0xFF, 0x21);
    spin->removeReference();
    // The resource exists, but its bitmap isn't a film strip, so there is nothing to animate.
    EXPECT_EQ(objects->createAnimation("still", nullptr, nullptr), nullptr);
    EXPECT_EQ(objects->createAnimation("nosuch", nullptr, nullptr), nullptr);
}

TEST_F(SkinResources, ThemeBitmapsTintTheirFileOrAPixelBitmapOfTheSkin)
{
    UColorThemeManager manager;
    // The manager is a local object installed as the global one, so it has to be taken out again
    // before the test returns.
    UColorThemeManager::setInstance(&manager);
    // Passing true creates the item when it is missing. Its channels run from 0 to 1, so this is
    // white, which leaves the grey of the picture unchanged.
    manager.getCurrentTheme()->findItem("accent", true)->setColor(1, 1, 1);
    add(UITag::kBitmap, "name=plain;path=strip.png");
    add(UITag::kFilmstrip, "name=frames;path=strip.png;framecount=2");
    add(UITag::kThemeBitmap, "name=fromfile;path=strip.png;group=accent");
    add(UITag::kThemeBitmap, "name=fromplain;path=plain;group=knob");
    add(UITag::kThemeBitmap, "name=fromstrip;path=frames;group=accent");
    auto* fromFile = dynamic_cast<UColorThemeBitmap*>(objects->getBitmap("fromfile", true));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(objects->getBitmap("fromfile", true), fromFile);
    EXPECT_STREQ("accent", fromFile->getItemName().text());
    // Red and blue alike are the grey of their mean under a white item.
    EXPECT_EQ(0x555555, rgbAt(fromFile->getBitmap(), 0, 0));
    EXPECT_EQ(0x555555, rgbAt(fromFile->getBitmap(), 0, 7));
    auto* fromPlain = dynamic_cast<UColorThemeBitmap*>(objects->getBitmap("fromplain", true));
    ASSERT_TRUE(fromPlain);
    // The theme bitmap tints the resource's own bitmap, not a second copy loaded from the file.
    EXPECT_EQ(objects->getBitmap("plain", true), fromPlain->getSource());
    EXPECT_EQ(0, rgbAt(fromPlain->getBitmap(), 0, 0)) << "its new item is black";
    EXPECT_EQ(objects->getBitmap("fromstrip", true), nullptr) << "a film strip has no pixel memory of its own";
    UColorThemeManager::setInstance(nullptr);
}

TEST_F(SkinResources, ForgottenBitmapsAreLeftToTheirOwner)
{
    add(UITag::kBitmap, "name=plain;path=strip.png");
    UBitmap* plain = objects->getBitmap("plain", true);
    ASSERT_TRUE(plain);
    // This extra reference keeps the bitmap alive for the checks below, whatever forgetBitmap does
    // with the element's.
    plain->addReference();
    EXPECT_TRUE(objects->forgetBitmap(plain));
    EXPECT_FALSE(objects->forgetBitmap(plain));
    // The element gave up its reference without releasing it: ours is the
    // element's former one plus the one taken above.
    plain->removeReference();
    plain->removeReference();
}

TEST_F(SkinResources, SkinBitmapsAndCollectionsComeFromTheDescription)
{
    add(UITag::kBitmap, "name=plain;path=strip.png");
    UIElement* collection = add(UITag::kCollection, "name=both");
    add(UITag::kBitmap, "name=one;path=shape.png", collection);
    UIDescriptionSkinSource source(*description);
    UBitmap* plain = source.getBitmap("plain", 0);
    ASSERT_TRUE(plain);
    // Two separate resolvers over one description give the same pointer, so a loaded bitmap is
    // kept with the description's resources and not in the resolver that asked first.
    EXPECT_EQ(plain, objects->getBitmap("plain", true));
    EXPECT_EQ(source.getBitmap("", 0), nullptr);
    ASSERT_TRUE(source.getBitmapCollection("both"));
    EXPECT_EQ(source.getBitmapCollection("both")->count(), 1);
}

TEST_F(SkinResources, SchemesTakeAndGiveTheSchemeSectionsEntries)
{
    UIElement* section = description->getScheme();
    add(UITag::kColor, "name=buttonface;value=#102030", section);
    // Not a colour the scheme has an index for, so it is looked up by name further down.
    add(UITag::kColor, "name=skinBlue;value=#0000FF", section);
    add(UITag::kSize, "name=margin;value=5", section);
    // An entry with an unknown name must not disturb the import of the others.
    add(UITag::kSize, "name=nosuchmetric;value=7", section);
    // The name is asked from the scheme, so that the entry is sure to match font slot 0.
    const std::string fontName = UScheme::getFontName(0);
    add(UITag::kFont, "name=" + fontName + ";face=Arial;size=17", section);
    UISchemeElementAdapter adapter(*section, *description);
    auto* scheme = new UScheme();
    scheme->applySkinResources(&adapter);
    const UColor& face = scheme->getColor(UScheme::findColorIndex("buttonface"));
    EXPECT_EQ(face.getRed(), 0x1000);
    EXPECT_EQ(face.getBlue(), 0x3000);
    UColor blue;
    ASSERT_TRUE(scheme->findNamedColor("skinBlue", blue));
    EXPECT_EQ(blue.getBlue(), 0xFF00);
    EXPECT_EQ(scheme->getMetric(UScheme::findMetricIndex("margin")), 5);
    EXPECT_EQ(scheme->getFont(0).getSize(), 17);

    // The export replaces the entries of a kind with the scheme's own.
    scheme->setMetric(UScheme::findMetricIndex("margin"), 11);
    scheme->exportMetrics(&adapter, true);
    int32_t sizes = 0, margin = -1;
    for (int32_t i = 0; i < section->countChildren(); ++i) {
        auto* size = dynamic_cast<UISizeElement*>(section->getChild(i));
        if (!size)
            continue;
        ++sizes;
        if (size->getName().equals("margin"))
            margin = size->getValue();
    }
    // An exact count shows that the old entries went away: a kept margin or nosuchmetric would
    // push the number above the scheme's own metrics.
    EXPECT_EQ(sizes, UScheme::kMetricCount);
    EXPECT_EQ(margin, 11);
    scheme->exportFonts(&adapter, true);
    // The size is still 17, so the font has come through the import and back out by way of the
    // scheme.
    auto* font = dynamic_cast<UIFontElement*>(section->findChildRecursive(fontName.c_str(), UITag::kFont, false));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getSize(), 17);
    scheme->release();
}

} // namespace

} // namespace uiresourceobjectstest
