/*
 * Checks a named list of colours with its defaults: both stored forms, skin overrides, lookups,
 * edge indexes and the announcements sent on changes. Many tests start from the set that fill()
 * builds and follow it through changes, saving or loading. Archives travel as plain byte strings
 * between saved() and loaded(), so a test can cut or overwrite bytes on the way. A Listener lives
 * on the stack and has to be removed from the set before it goes out of scope. The current scheme
 * and the key text function are global, so the test that sets them puts them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UColorBrightness.h"
#include "framework/gui/window/UColorSet.h"
#include "framework/gui/window/UScheme.h"

namespace ucolorsettest {

// Counts change announcements whoever sends them and ignores other codes. The count is never reset
// by itself; tests zero it between steps.
class Listener : public CmObject
{
public:
    void update(CmObject*, int32_t code) override
    {
        if (code == kChanged)
            ++heard;
    }
    int heard = 0;
};

std::string bytesOf(FMemoryStream& stream)
{
    // The size is passed explicitly because the archive contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

std::string saved(UColorSet& set)
{
    FMemoryStream stream;
    {
        // The inner scope ends the archive before the stream is read, so the bytes are taken when
        // writing is over.
        FObjectArchive archive(&stream, true);
        EXPECT_TRUE(set.save(archive));
    }
    return bytesOf(stream);
}

// The bytes are taken by value, so the stream reads from a copy that lives as long as the call and
// the caller's string stays as it was.
bool loaded(UColorSet& set, std::string bytes)
{
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    FObjectArchive archive(&stream, false);
    return set.load(archive);
}

// Marker: five entries, the fourth named Red; two defaults; fixed size.
void fill(UColorSet& set)
{
    // Other tests depend on these values: the six letters of the name fix the byte offsets in the
    // damaged archives, and Red at index 3 matches the skin key. Changing them means changing
    // those tests too.
    set.setName("Marker");
    const char* names[] = {"White", "Black", "Blue", "Red", "Green"};
    const int32_t colors[] = {0xFFFFFF, 0x000000, 0x0000FF, 0xFF0000, 0x00FF00};
    for (int i = 0; i < 5; ++i)
        set.insertColor(names[i], UColor(colors[i]));
    set.addDefault("Grey", UColor(0x808080));
    set.addDefault("Red", UColor(0xFF0000));
    set.setFixedSize(true);
}

// The counts are asserted before the loops, so no index runs past the shorter set. A failed ASSERT
// leaves only this helper; the calling test goes on.
void expectSame(UColorSet& a, UColorSet& b)
{
    EXPECT_STREQ(a.getName().text(), b.getName().text());
    ASSERT_EQ(a.getColorCount(), b.getColorCount());
    for (int32_t i = 0; i < a.getColorCount(); ++i) {
        EXPECT_STREQ(a.getColorNameAt(i).text(), b.getColorNameAt(i).text());
        EXPECT_EQ(a.getColorAt(i).getRGB(), b.getColorAt(i).getRGB());
    }
    ASSERT_EQ(a.getDefaultCount(), b.getDefaultCount());
    for (int32_t i = 0; i < a.getDefaultCount(); ++i) {
        EXPECT_STREQ(a.getDefaultNameAt(i), b.getDefaultNameAt(i));
        EXPECT_EQ(a.getDefaultRGBAt(i), b.getDefaultRGBAt(i));
    }
    EXPECT_EQ(a.isFixedSize(), b.isFixedSize());
}

TEST(UColorSet, BinaryFormGoldenBytes)
{
    UColorSet set("M");
    set.insertColor("R", UColor(0xFF0000));
    set.addDefault("D", UColor(0x00FF00));
    set.setFixedSize(true);
    // Texts are stored as a four-byte little-endian length that counts the closing zero, then the
    // characters: "M" gives length 2. Each list has a four-byte count before it. A colour is a
    // little-endian integer, so 0xFF0000 becomes 00 00 FF 00. The last two bytes are the fixed
    // size flag. The length 36 is given because the text is full of zeros: 6+4+6+4 for name, count
    // and entry, 4+6+4 for the default, 2 for the flag.
    const std::string expected("\x02\0\0\0M\0"
                               "\x01\0\0\0"
                               "\x02\0\0\0R\0"
                               "\0\0\xff\0"
                               "\x01\0\0\0"
                               "\x02\0\0\0D\0"
                               "\0\xff\0\0"
                               "\x01\0",
                               36);
    EXPECT_EQ(saved(set), expected);
}

TEST(UColorSet, BinaryAndAttributeFormsRoundTrip)
{
    UColorSet set;
    fill(set);
    UColorSet back;
    ASSERT_TRUE(loaded(back, saved(set)));
    expectSame(set, back);

    FAttributes attributes;
    ASSERT_TRUE(set.storeAttributes(attributes));
    EXPECT_EQ(attributes.getInt64Value("FixedSize"), 1);
    UColorSet restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    expectSame(set, restored);

    set.setFixedSize(false);
    FAttributes unfixed;
    set.storeAttributes(unfixed);
    // False is stored by leaving the key out, not as a zero.
    EXPECT_FALSE(unfixed.contains("FixedSize"));
    // The same set is used again on purpose: it is fixed from the restore above, so this shows
    // that a missing key clears the flag.
    ASSERT_TRUE(restored.restoreAttributes(unfixed));
    EXPECT_FALSE(restored.isFixedSize());
}

TEST(UColorSet, DamagedArchivesAreRefusedAndLeaveTheSet)
{
    UColorSet source;
    fill(source);
    const std::string good = saved(source);
    std::string huge = good;
    // The offset 11 is four bytes of length plus the seven of "Marker" with its closing zero. The
    // new count is 0x7FFFFFFF, far more entries than the archive holds.
    huge.replace(11, 4, std::string("\xff\xff\xff\x7f", 4)); // the entry count after "Marker"
    std::string longText = good;
    longText.replace(0, 4, std::string("\x60\xea\0\0", 4)); // a name of 60000 bytes
    std::string noText = good;
    // A length of zero lacks even the closing zero byte that an empty text would have.
    noText.replace(0, 4, std::string(4, '\0'));
    // The cuts fall in different places: 3 bytes end inside the first length, 20 bytes end after
    // the first letter of "White", and one byte less than the whole ends inside the final flag.
    const std::string cases[] = {good.substr(0, 3), good.substr(0, 20), good.substr(0, good.size() - 1), huge,
                                 longText, noText};
    for (const std::string& bytes : cases) {
        // The set has content of its own, so a load that fails halfway would show as a changed
        // name, count or colour.
        UColorSet set("Kept");
        set.insertColor("Only", UColor(0x123456));
        Listener listener;
        set.addDependent(&listener);
        EXPECT_FALSE(loaded(set, bytes)) << bytes.size();
        EXPECT_STREQ(set.getName().text(), "Kept");
        ASSERT_EQ(set.getColorCount(), 1);
        EXPECT_EQ(set.getColorAt(0).getRGB(), 0x123456);
        // A refused load must not be announced either, since nothing changed.
        EXPECT_EQ(listener.heard, 0);
        set.removeDependent(&listener);
    }

    FAttributes noName;
    // This one has a name, but an integer where the list of entries belongs.
    FAttributes notAList;
    notAList.setString("SetName", "X");
    notAList.setInt("Set", 3);
    for (FAttributes* attributes : {&noName, &notAList}) {
        UColorSet set("Kept");
        set.insertColor("Only", UColor(0x123456));
        EXPECT_FALSE(set.restoreAttributes(*attributes));
        EXPECT_STREQ(set.getName().text(), "Kept");
        EXPECT_EQ(set.getColorCount(), 1);
    }
}

// Gives the key text for a shown name, and null for a name it does not know, as happens with "a",
// "b" and "c" below.
const char* untranslate(const char* text)
{
    return std::strcmp(text, "Rot") == 0 ? "Red" : nullptr;
}

TEST(UColorSet, TheSkinOverridesAnEntryByItsKey)
{
    UScheme scheme;
    // The key is made of the set's name, the entry's index and the entry's name, so all three must
    // match.
    scheme.setNamedColor("ColorSet.Marker.3.Red", UColor(0x123456));
    // The scheme is a local object, so the earlier one has to be current again before this test
    // returns.
    UScheme* before = UScheme::getCurrent();
    UScheme::setCurrent(&scheme);

    UColorSet source;
    fill(source);
    UScheme::setCurrent(before);
    const std::string bytes = saved(source);
    UScheme::setCurrent(&scheme);
    UColorSet set;
    ASSERT_TRUE(loaded(set, bytes));
    EXPECT_EQ(set.getColorAt(3).getRGB(), 0x123456);
    EXPECT_EQ(set.getColorAt(2).getRGB(), 0x0000FF);
    // The default is called Red too but keeps its own colour: the override applies to entries.
    EXPECT_EQ(set.getDefaultRGBAt(1), 0xFF0000);

    // A translated entry name is looked up by its key text.
    setKeyTextFunction(&untranslate);
    UColorSet translated("Marker");
    // Three fillers put "Rot" at index 3. Its key text "Red" then completes the key
    // ColorSet.Marker.3.Red.
    for (const char* name : {"a", "b", "c", "Rot"})
        translated.insertColor(name, UColor(0xFF0000));
    setKeyTextFunction(nullptr);
    // The function is already gone here, so the override must have been applied when the entry was
    // inserted.
    EXPECT_EQ(translated.getColorAt(3).getRGB(), 0x123456);
    UScheme::setCurrent(before);
}

TEST(UColorSet, ResetToDefaultsAnnouncesOnce)
{
    UColorSet set;
    fill(set);
    Listener listener;
    set.addDependent(&listener);
    set.resetToDefaults();
    // Five entries are replaced by two, yet listeners hear of it once, not once per entry.
    EXPECT_EQ(listener.heard, 1);
    ASSERT_EQ(set.getColorCount(), 2);
    EXPECT_STREQ(set.getColorNameAt(0).text(), "Grey");

    set.setColorAt(0, UColor(0x010203));
    listener.heard = 0;
    // This time the count is already right and just a colour differs; the reset must still restore
    // it and announce.
    set.resetToDefaults();
    EXPECT_EQ(listener.heard, 1);
    EXPECT_EQ(set.getColorCount(), 2);
    EXPECT_EQ(set.getColorAt(0).getRGB(), 0x808080);
    set.removeDependent(&listener);
}

TEST(UColorSet, LightnessAndRangeEdges)
{
    UColorSet set;
    fill(set);
    // 300 is more than a channel can hold. The channels must stop at 0, and at 255 below, rather
    // than wrap around.
    set.darken(300);
    for (int32_t i = 0; i < set.getColorCount(); ++i)
        EXPECT_EQ(set.getColorAt(i).getRGB(), 0) << i;
    set.brighten(300);
    for (int32_t i = 0; i < set.getColorCount(); ++i)
        EXPECT_EQ(set.getColorAt(i).getRGB(), 0xFFFFFF) << i;

    EXPECT_EQ(set.getColorAt(7), UColor::standard(1));
    EXPECT_STREQ(set.getColorNameAt(7).text(), "Index out of range!");
}

TEST(UColorSet, ColoursAndNamesAreAnsweredByValue)
{
    UColorSet set;
    fill(set);
    // Held the way a caller keeps an answer while asking again.
    const UColor& first = set.getColorAt(0);
    // Binding a returned value to a const reference keeps it alive to the end of the test. Were
    // these references into the set, the changes below would alter them, and the removal takes out
    // the very entry that this one came from.
    const UColor& byName = set.getColorByName("Blue");
    const UColor& outside = set.getColorAt(-1);
    const FString name = set.getColorNameAt(1);
    set.setColorAt(0, UColor(0x445566));
    set.setColorNameAt(1, "Changed");
    set.removeColorAt(2);
    EXPECT_EQ(first.getRGB(), 0xFFFFFF);
    EXPECT_EQ(byName.getRGB(), 0x0000FF);
    EXPECT_EQ(outside, UColor::standard(1));
    EXPECT_STREQ(name.text(), "Black");
    EXPECT_EQ(set.getColorAt(0).getRGB(), 0x445566);
    EXPECT_STREQ(set.getColorNameAt(1).text(), "Changed");

    FString outOfRange = set.getColorNameAt(-1);
    // Writes into the returned text. The next out-of-range answer must still be the original
    // message, so the text may not be shared.
    outOfRange.assign("mine");
    EXPECT_STREQ(set.getColorNameAt(set.getColorCount()).text(), "Index out of range!");
}

TEST(UColorSet, IndexEdgesOfTheAccessors)
{
    UColorSet set;
    fill(set);
    const int32_t count = set.getColorCount();
    struct Case
    {
        int32_t index;
        int32_t rgb; // -1: standard colour 1
        const char* name;
    } cases[] = {{-1, -1, "Index out of range!"},
                 {0, 0xFFFFFF, "White"},
                 {count - 1, 0x00FF00, "Green"},
                 {count, -1, "Index out of range!"}};
    for (const Case& c : cases) {
        const UColor color = set.getColorAt(c.index);
        if (c.rgb < 0)
            EXPECT_EQ(color, UColor::standard(1)) << c.index;
        else
            EXPECT_EQ(color, UColor(c.rgb)) << c.index;
        EXPECT_STREQ(set.getColorNameAt(c.index).text(), c.name) << c.index;
    }

    // Out of range a colour is neither stored nor announced; a name is not
    // stored but still announced, and so is a removal.
    Listener listener;
    set.addDependent(&listener);
    // These are the nearest indexes outside the valid range 0 to count - 1, one at each end.
    for (int32_t index : {-1, count}) {
        listener.heard = 0;
        set.setColorAt(index, UColor(0x010203));
        EXPECT_EQ(listener.heard, 0) << index;
        EXPECT_EQ(set.indexOfColor(UColor(0x010203)), -1) << index;
        set.setColorNameAt(index, "Lost");
        EXPECT_EQ(listener.heard, 1) << index;
        // Starts at 0, a valid index, so that the -1 below proves that a failed search writes its
        // result too.
        int32_t found = 0;
        EXPECT_FALSE(set.findColorIndex("Lost", found)) << index;
        EXPECT_EQ(found, -1) << index;
        set.removeColorAt(index);
        EXPECT_EQ(set.getColorCount(), count) << index;
        // One announcement came from the name and one from the removal, though neither changed the
        // set.
        EXPECT_EQ(listener.heard, 2) << index;
    }
    // fill() sets the fixed size flag, so it is masked out; no mark of a pending change may be
    // left over.
    EXPECT_EQ(set.getFlags() & ~UColorSet::kFixedSize, 0);
    set.removeDependent(&listener);
}

TEST(UColorSet, BatchesAnnounceOnceAndOutOfRangeNamesStillAnnounce)
{
    UColorSet set;
    fill(set);
    Listener listener;
    set.addDependent(&listener);
    set.setBatch(true);
    set.setColorAt(0, UColor(1));
    set.setColorNameAt(1, "x");
    set.removeColorAt(2);
    EXPECT_EQ(listener.heard, 0);
    // Ending the batch sends a single announcement for the three changes made inside it.
    set.setBatch(false);
    EXPECT_EQ(listener.heard, 1);
    set.setColorNameAt(99, "y");
    EXPECT_EQ(listener.heard, 2);
    set.setColorAt(99, UColor(2));
    EXPECT_EQ(listener.heard, 2);
    set.removeDependent(&listener);
}

TEST(UColorSet, LookupsByNameFindTheLastEntry)
{
    UColorSet set("Dups");
    // The name "Dup" is at 1 and 3 and the colour 0x222222 at 1 and 2, so a search from the wrong
    // end gives a different index.
    const char* names[] = {"A", "Dup", "B", "Dup"};
    const int32_t colors[] = {0x111111, 0x222222, 0x222222, 0x444444};
    for (int i = 0; i < 4; ++i)
        set.insertColor(names[i], UColor(colors[i]));
    Listener listener;
    set.addDependent(&listener);

    int32_t index = 0;
    EXPECT_TRUE(set.findColorIndex("Dup", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(set.getColorByName("Dup").getRGB(), 0x444444);
    set.setColorByName("Dup", UColor(0x555555));
    EXPECT_EQ(set.getColorAt(3).getRGB(), 0x555555);
    EXPECT_EQ(set.getColorAt(1).getRGB(), 0x222222);
    EXPECT_EQ(listener.heard, 1);

    EXPECT_FALSE(set.findColorIndex("None", index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(set.getColorByName("None"), UColor::standard(1));
    // An unknown name adds no entry and announces nothing.
    set.setColorByName("None", UColor(0x666666));
    EXPECT_EQ(listener.heard, 1);
    EXPECT_EQ(set.indexOfColor(UColor(0x666666)), -1);

    // By colour the first entry wins.
    EXPECT_EQ(set.indexOfColor(UColor(0x222222)), 1);
    set.removeDependent(&listener);
    // Standard colour 1 is the answer for a missing colour, but it does not count as an entry of
    // an empty set.
    EXPECT_EQ(UColorSet().indexOfColor(UColor::standard(1)), -1);
}

TEST(UColorSet, SuspendedChangesAreAnnouncedOnceByCommitChanges)
{
    UColorSet set;
    fill(set);
    Listener listener;
    set.addDependent(&listener);
    // Unlike setBatch(false), closing with setBatchOpen(false) announces nothing by itself; that
    // takes a commitChanges() afterwards.
    set.setBatchOpen(true);
    set.setColorAt(0, UColor(0x010203));
    set.setColorNameAt(1, "Renamed");
    set.setName("Other");
    EXPECT_EQ(listener.heard, 0);
    // While the batch is open, a commit does nothing: the marks for changed colours and name stay
    // set for later.
    set.commitChanges();
    EXPECT_EQ(listener.heard, 0);
    EXPECT_EQ(set.getFlags() & ~UColorSet::kFixedSize,
              UColorSet::kColorsChanged | UColorSet::kNameChanged | UColorSet::kBatchOpen);

    set.setBatchOpen(false);
    EXPECT_EQ(listener.heard, 0);
    set.commitChanges();
    EXPECT_EQ(listener.heard, 1);
    // The first commit cleared the marks, so a second one has nothing to announce.
    set.commitChanges();
    EXPECT_EQ(listener.heard, 1);
    EXPECT_EQ(set.getFlags() & ~UColorSet::kFixedSize, 0);
    EXPECT_STREQ(set.getName().text(), "Other");
    EXPECT_STREQ(set.getColorNameAt(1).text(), "Renamed");
    set.removeDependent(&listener);
}

TEST(UColorBrightness, ScalesTheReferenceProportions)
{
    // The channels 255, 128 and 0 keep their proportions: 255 becomes 128, and 128 * 128 / 255 is
    // 64.25, kept as 64.
    const UColorChannels scaled = scaleToBrightness(UColor(0xFF8000), 128);
    EXPECT_EQ(scaled.red, 128);
    EXPECT_EQ(scaled.green, 64);
    EXPECT_EQ(scaled.blue, 0);
    // Black has no proportions to scale, so it stays black even at brightness 200.
    const UColorChannels black = scaleToBrightness(UColor(0), 200);
    EXPECT_EQ(black.red + black.green + black.blue, 0);
}

} // namespace ucolorsettest
