/*
 * Checks the drawing tools and fonts by copying, saving and reloading them and comparing the
 * results. Brush copies share one pattern bitmap, so its reference count shows who holds it. The
 * binary tests write through one archive, rewind the memory stream and read back in the same
 * order. The font tests go from family numbers to LogFont records and native font specs and back.
 * The last test uses the shared font table, whose list of used fonts it fills, clears and then
 * releases with the table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"

namespace {

TEST(UPenBrush, CopiesAndEquality)
{
    UBrush source(12);
    source.alpha = 0.5f;
    source.antialias = true;
    UBitmap* pattern = new UBitmap(2, 2);
    source.setPatternBitmap(pattern);
    pattern->removeReference(); // the brush holds it now
    // The copy constructor takes the pattern but starts with alpha 1 and no antialiasing, whereas
    // assignment carries 0.5 and true over. clone() resets alpha like the constructor, so the ways
    // of copying can't be swapped.
    UBrush copy(source);
    EXPECT_FLOAT_EQ(copy.alpha, 1.0f);
    EXPECT_FALSE(copy.antialias);
    EXPECT_EQ(copy.getPatternBitmap(), pattern);
    UBrush assigned;
    assigned = source;
    EXPECT_FLOAT_EQ(assigned.alpha, 0.5f);
    EXPECT_TRUE(assigned.antialias);
    // The holders are source, copy and assigned; the creating reference was given up above.
    EXPECT_EQ(pattern->getRefCount(), 3);
    const UBrush& same = assigned;
    assigned = same;     // self-assignment keeps the pattern alive
    assigned = copy;     // so does a brush sharing it
    EXPECT_EQ(pattern->getRefCount(), 3);
    UBrush other(12);
    other.alpha = 0.5f;
    other.antialias = true;
    EXPECT_TRUE(other == source); // patterns are not compared
    CmObject* clone = source.clone();
    EXPECT_FLOAT_EQ(static_cast<UBrush*>(clone)->alpha, 1.0f);
    clone->removeReference();
}

TEST(UPenBrush, BinaryForms)
{
    // Both objects go into this one stream, so sizes add up and loading must follow the saving
    // order, pen before brush.
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        UPen pen(12);
        pen.width = 3;
        pen.antialias = true;
        EXPECT_TRUE(pen.save(archive));
        EXPECT_EQ(stream.getSize(), 20);
        UBrush brush(new UBitmap(1, 1));
        // The brush keeps a reference of its own, so the one from new is dropped here; otherwise
        // the bitmap would outlive the brush.
        brush.getPatternBitmap()->removeReference();
        EXPECT_TRUE(brush.save(archive));
        // The total includes the pen's 20 bytes, which leaves 16 for the brush.
        EXPECT_EQ(stream.getSize(), 36);
    }
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    UPen pen;
    EXPECT_TRUE(pen.load(archive));
    EXPECT_EQ(pen.width, 3);
    EXPECT_TRUE(pen.antialias);
    EXPECT_EQ(pen.color.getRGB(), 0xFF0000);
    UBrush brush(1);
    // Set beforehand, so that the check after load shows the flag was left alone rather than
    // cleared.
    brush.antialias = true;
    // Without a stored class version of 2 the antialias flag is not read.
    EXPECT_TRUE(brush.load(archive));
    EXPECT_TRUE(brush.antialias);
    // The saved brush had a pattern; it does not come back on loading.
    EXPECT_EQ(brush.getPatternBitmap(), nullptr);
    EXPECT_EQ(brush.color.getRGB(), 0x000000);
    // Attributes that are missing leave their fields as they were: alpha becomes 0.25 while the
    // colour stays the 0xFF0000 that index 12 gave.
    FAttributes onlyAlpha;
    onlyAlpha.setFloat("Alpha", 0.25);
    UBrush b(12);
    EXPECT_TRUE(b.restoreAttributes(onlyAlpha));
    EXPECT_FLOAT_EQ(b.alpha, 0.25f);
    EXPECT_EQ(b.color.getRGB(), 0xFF0000);
    FAttributes all;
    b.mode = 3;
    EXPECT_TRUE(b.storeAttributes(all));
    // Starts from the defaults and must equal b, with its alpha of 0.25 and mode 3, after the
    // round trip.
    UBrush c;
    EXPECT_TRUE(c.restoreAttributes(all));
    EXPECT_TRUE(c == b);
    FAttributes none;
    EXPECT_FALSE(UPen().storeAttributes(none));
}

TEST(UFont, FamiliesAndLogFont)
{
    // Family numbers outside the known range, above or below, fall back to the System face instead
    // of failing.
    UFont outside(7, 12);
    EXPECT_STREQ(outside.getFaceName(), "System");
    EXPECT_EQ(outside.familyWord, 0x0020);
    UFont negative(-1, 12);
    EXPECT_STREQ(negative.getFaceName(), "System");
    // Family names are not face names: family 1 has the face Arial, yet "Arial" is no family name
    // and gives -1.
    EXPECT_EQ(UFont::familyFromName("helvetica"), 2);
    EXPECT_EQ(UFont::familyFromName("Arial"), -1);
    UFont f(1, 12, UFont::kBold | UFont::kItalic);
    LogFont lf;
    f.getLogFont(lf);
    // A negative LogFont height means character height rather than cell height, so size 12 becomes
    // -12.
    EXPECT_EQ(lf.height, -12);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.italic, 1);
    EXPECT_EQ(lf.underline, 0);
    EXPECT_EQ(lf.strikeOut, 0);
    EXPECT_EQ(lf.quality, 4);
    EXPECT_STREQ(lf.faceName, "Arial");
    UFont symbol(5, 12);
    symbol.getLogFont(lf);
    EXPECT_EQ(lf.charSet, 2);
    EXPECT_EQ(lf.quality, 3);
    // A long face is cut at 31 bytes without splitting a character.
    UFont longFace(0x22, "Ääääääääääääääääääääääääää", 12); // 2-byte characters
    longFace.getLogFont(lf);
    // Fifteen characters of 2 bytes make 30; a sixteenth would need 32, so the last byte of the 31
    // stays unused.
    EXPECT_EQ(std::strlen(lf.faceName), 30u);
    // A font that is a whole record takes its face and font from it.
    LogFont record;
    std::strcpy(record.faceName, "Courier New");
    record.height = -20;
    record.weight = 700;
    UFont recorded;
    recorded.setLogFontRecord(&record);
    // A familyWord of -1 goes with a font set from a whole record. Its native font then has the
    // record's -20 and 700, until setStandardFamily() returns it to a numbered family.
    EXPECT_EQ(recorded.familyWord, -1);
    EXPECT_STREQ(recorded.getFaceName(), "Courier New");
    EXPECT_EQ(recorded.createNativeFont().height, -20);
    EXPECT_EQ(recorded.createNativeFont().weight, 700);
    recorded.setStandardFamily(1);
    EXPECT_STREQ(recorded.getFaceName(), "Arial");
    platform::FontSpec spec = f.createNativeFont();
    EXPECT_EQ(spec.face, "Arial");
    EXPECT_EQ(spec.height, -12);
    EXPECT_TRUE(spec.italic);
}

TEST(UFontDesc, OwnsItsNameAndPersists)
{
    UFontDesc* source = new UFontDesc(0x0250, "Quillmark Notation");
    UFontDesc copy(*source);
    // The source goes before the copy is read, so a copy that merely shared the name pointer would
    // read freed memory.
    source->removeReference();
    EXPECT_STREQ(copy.getFaceName(), "Quillmark Notation");
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(copy.save(archive));
    }
    // The stored form begins with the family word, low byte first: 0x0250 gives 50 02.
    EXPECT_EQ(std::vector<uint8_t>(stream.getData(), stream.getData() + 4), (std::vector<uint8_t>{0x50, 0x02, 0, 0}));
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    UFontDesc back;
    EXPECT_TRUE(back.load(archive));
    EXPECT_EQ(back.familyWord, 0x0250);
    EXPECT_STREQ(back.getFaceName(), "Quillmark Notat Legacy");
    UFontDesc arial(0x22, "Arial");
    UFont lower(0x22, "arial", 12);
    // Faces compare with case. 'A' (0x41) sorts before 'a' (0x61), hence the -1 from compare()
    // below.
    EXPECT_FALSE(arial.isEqual(&lower));
    UFont same(0x22, "Arial", 12);
    EXPECT_TRUE(arial.isEqual(&same));
    EXPECT_EQ(arial.compare(&lower), -1);
}

TEST(UFontTable, FindsFacesThroughTheAliases)
{
    UFontTable* table = UFontTable::getInstance();
    ASSERT_GT(table->countFonts(), 3);
    ASSERT_NE(table->getDefaultFont(), nullptr);
    EXPECT_STREQ(table->getDefaultFont()->getFaceName(), "Arial");
    UFont* arial = table->findFont("arial");
    ASSERT_NE(arial, nullptr);
    EXPECT_STREQ(arial->getFaceName(), "Arial");
    // findFont() ignores case and follows aliases, so a style name leads to its family's face;
    // indexOfFont() below wants the exact bytes.
    UFont* bold = table->findFont("Arial Bold");
    ASSERT_NE(bold, nullptr);
    EXPECT_STREQ(bold->getFaceName(), "Arial");
    EXPECT_NE(table->findFont("Liberation Mono"), nullptr);
    EXPECT_EQ(table->findFont("No Such Face"), nullptr);
    EXPECT_EQ(table->findFont(""), nullptr);
    EXPECT_EQ(table->findFont(nullptr), nullptr);
    EXPECT_EQ(table->indexOfFont("arial"), -1); // byte for byte
    EXPECT_GE(table->indexOfFont("Arial"), 0);
    // Sorted by face, byte-wise.
    for (int32_t i = 1; i < table->countFonts(); ++i)
        EXPECT_LT(std::strcmp(table->getFontAt(i - 1)->getFaceName(), table->getFontAt(i)->getFaceName()), 0);
    // Out of range positions answer nothing.
    EXPECT_EQ(table->getFontAt(-1), nullptr);
    // The count itself is the first position past the end.
    EXPECT_EQ(table->getFontAt(table->countFonts()), nullptr);
    EXPECT_EQ(table->getUsedFont(0), nullptr);
    EXPECT_FALSE(table->isUsedFontNamed(5, "Arial"));
    FStringList names;
    table->listFontNames(names);
    EXPECT_EQ(names.count(), table->countFonts()); // no used fonts: no separator
    // The result is the position in the used list. Adding a name again returns its old position,
    // and a face that is not installed is accepted too.
    EXPECT_EQ(table->addUsedFontNamed("Courier New"), 0);
    EXPECT_EQ(table->addUsedFontNamed("Courier New"), 0);
    EXPECT_EQ(table->addUsedFontNamed("Not Installed"), 1);
    EXPECT_TRUE(table->isUsedFontNamed(1, "Not Installed"));
    FStringList withUsed;
    table->listFontNames(withUsed);
    EXPECT_STREQ(withUsed.at(0), "Courier New");
    // Two names were added, but the separator already stands at 1: "Not Installed" is kept as used
    // and left out of the listing.
    EXPECT_STREQ(withUsed.at(1), "~-~");
    table->clearUsedFonts();
    // A font set from a record resolves its face through the table.
    LogFont lf;
    // Family 3 at size 14 fills the record, and reading it back must give the same face and size.
    // An unknown face then falls back to System.
    UFont(3, 14).getLogFont(lf);
    UFont fromRecord;
    fromRecord.setLogFont(lf);
    EXPECT_STREQ(fromRecord.getFaceName(), "Courier New");
    EXPECT_EQ(fromRecord.getSize(), 14);
    std::strcpy(lf.faceName, "Missing");
    fromRecord.setLogFont(lf);
    EXPECT_STREQ(fromRecord.getFaceName(), "System");
    UFontTable::releaseInstance();
}

} // namespace

