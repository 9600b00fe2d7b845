// Column lists: building and numbering, what the announcements carry while
// they run, moves across fixed columns, position queries, and the binary and
// attribute forms with damaged input.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmBitSet.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/window/UScheme.h"

namespace columnlisttest {

// The flags and sort column the list shows while it announces a change.
class Listener : public CmObject
{
public:
    // Entry n here and entry n of sortColumns come from the same announcement, so tests may read
    // both with one index.
    std::vector<uint16_t> flags;
    std::vector<int32_t> sortColumns;
    void update(CmObject* sender, int32_t code) override
    {
        // The state has to be copied inside the callback: the transient flags are set only while
        // the announcement runs and are clear again by the time the changing call returns. Senders
        // that are not column lists and codes other than kChanged leave no record, so the vector's
        // size counts the list's change announcements.
        if (auto* list = cmCast<UColumnList>(sender); list && code == kChanged) {
            flags.push_back(list->getFlags());
            sortColumns.push_back(list->getSortColumn());
        }
    }
};

// Changes one word and hands back the same pointer for any other text, so a test can tell the
// stored title "Name" from the displayed "Nom".
const char* translate(const char* text)
{
    return std::strcmp(text, "Name") == 0 ? "Nom" : text;
}

// A list of the titles in display order, hidden ones in brackets.
std::string order(const UColumnList& list)
{
    std::string out;
    // Walks the full column count, hidden ones included, and uses the stored title, so a
    // translation function has no effect on the result. With A hidden among F, A, B, C it gives
    // "F[A]BC".
    for (int32_t i = 0; i < list.getColumnCount(); ++i) {
        UColumn* c = list.getColumn(i);
        out += c->isVisible() ? c->getTitle().text() : "[" + std::string(c->getTitle().text()) + "]";
    }
    return out;
}

// Each test gets a fresh list that allows moving, sorting and hiding, with a listener attached
// before any column is added. Announcements made during a test's preparation would therefore be
// recorded too.
class ColumnLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = new UColumnList(UColumnList::kMovable | UColumnList::kMouse | UColumnList::kSortable |
                               UColumnList::kHideable);
        listener = new Listener;
        list->addDependent(listener);
    }
    void TearDown() override
    {
        // The listener is detached while both objects are still alive, so releasing the list
        // cannot reach a listener that is already gone. Each object then gives up the reference
        // its new created.
        list->removeDependent(listener);
        list->release();
        listener->release();
        // The translation function is shared by the whole process, not held by the fixture.
        // Without this reset, a test that installs one would change the displayed titles in the
        // tests after it.
        setTranslateFunction(nullptr);
    }
    // Columns "A", "B", ... of 100 pixels, numbered 0, 1, ...
    void fill(const char* titles, uint32_t options = 0)
    {
        // Each character becomes a title of its own. The minimum width is passed as -1, which
        // makes it equal to the width, so these columns cannot be made narrower than 100 until the
        // minimum is changed.
        for (const char* t = titles; *t; ++t)
            list->addColumn(100, std::string(1, *t).c_str(), -1, options);
    }
    std::string save(UColumnList& from)
    {
        FMemoryStream out;
        {
            // The inner scope ends the archive before the stream's bytes are copied, so anything
            // it writes on closing is part of the result.
            FObjectArchive archive(&out, true);
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // would not compile in a function that returns a string.
            EXPECT_TRUE(archive.writeObject(&from));
        }
        return std::string(reinterpret_cast<const char*>(out.getData()), size_t(out.getSize()));
    }
    // The list read from the bytes, or null.
    UColumnList* read(const std::string& bytes)
    {
        // The stream works on this local copy, which lives until the function returns. A list that
        // comes back belongs to the caller, who has to release it.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        FMemoryStream in(data.data(), int32_t(data.size()));
        FObjectArchive archive(&in, false);
        CmObject* object = archive.readObject(UColumnList::kClassName);
        return cmCast<UColumnList>(object);
    }

    UColumnList* list = nullptr;
    Listener* listener = nullptr;
};

TEST_F(ColumnLists, AddedColumnsTakeTheirFlagsFromTheListAndTheOptions)
{
    setTranslateFunction(&translate);
    auto* plain = new UColumnList(UColumnList::kMovable | UColumnList::kMouse);
    // A width of -1 asks for a width measured from the title, and a minimum of -1 takes over the
    // resulting width.
    UColumn* name = plain->addColumn(-1, "Name", -1, 0, nullptr);
    ASSERT_NE(nullptr, name);
    UPoint size;
    // The expected width must be measured with the font the list uses, so the default font stands
    // in when there is no current scheme. The column adds 11 pixels to the text: a title 30 pixels
    // wide would give a column of 41.
    UTextLayout::measureTextSize("Name", UScheme::getCurrent() ? UScheme::getCurrent()->getFont(11) : UFont(), size);
    EXPECT_EQ(size.x + 11, name->getWidth());
    EXPECT_EQ(name->getWidth(), name->getMinWidth());
    // This list is neither sortable nor hideable, so 0x4 and 0x8 are missing from the column's
    // flags. Bit 0x10 is set because the list does not translate, and the title stays "Name"
    // although a translation function is installed.
    EXPECT_EQ(0x13u, name->getFlags());
    EXPECT_STREQ("Name", name->getDisplayedTitle().text());
    // Without a title there is nothing to measure, and a width of zero is refused as well. Neither
    // call may leave a column behind, which the count of 1 checks.
    EXPECT_EQ(nullptr, plain->addColumn(-1, nullptr));
    EXPECT_EQ(nullptr, plain->addColumn(0, "Zero"));
    EXPECT_EQ(1, plain->getColumnCount());
    plain->release();

    auto* translated = new UColumnList(UColumnList::kMovable | UColumnList::kMouse | UColumnList::kTranslate);
    UColumn* nom = translated->addColumn(-1, "Name", -1, 0, nullptr);
    // With kTranslate on the list, bit 0x10 is absent and the displayed title goes through the
    // translation function. The stored title keeps the original text.
    EXPECT_EQ(0x3u, nom->getFlags());
    EXPECT_STREQ("Nom", nom->getDisplayedTitle().text());
    EXPECT_STREQ("Name", nom->getTitle().text());
    translated->release();

    // The options take away what the list would give; 0x2 fixes the width.
    struct Case
    {
        uint32_t options;
        uint32_t flags;
    };
    // Starting from 0x1F, three of the options clear one bit each, for example 0x8 clears 0x4 and
    // leaves 0x1B. Option 0x2 is the exception: it adds 0x20 and gives 0x3F.
    for (const Case& c : {Case{0, 0x1F}, Case{0x1, 0x1E}, Case{0x2, 0x3F}, Case{0x8, 0x1B}, Case{0x10, 0x17}}) {
        UColumn* column = list->addColumn(50, "x", -1, c.options);
        EXPECT_EQ(c.flags, column->getFlags()) << "options " << c.options;
    }
    EXPECT_EQ(4, list->getColumn(4)->getNumber());
}

TEST_F(ColumnLists, InsertsAndRemovalsRenumber)
{
    fill("ABC");
    // X goes in before B, giving AXBC, and F then shifts everything by one, so X is found at index
    // 2 below. Index 9 lies past the end and a width of 0 is invalid; both inserts return null and
    // leave the order alone.
    ASSERT_NE(nullptr, list->insertColumnAt(1, 100, "X", -1, UColumnList::kOptionFixedWidth));
    ASSERT_NE(nullptr, list->insertColumnAtFront(100, "F"));
    EXPECT_EQ(nullptr, list->insertColumnAt(9, 100, "Y"));
    EXPECT_EQ(nullptr, list->insertColumnAt(0, 0, "Z"));
    EXPECT_EQ("FAXBC", order(*list));
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < list->getColumnCount(); ++i)
        numbers.push_back(list->getColumn(i)->getNumber());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4}), numbers);
    // The insert operations leave the fixed-width flag clear.
    EXPECT_FALSE(list->getColumn(2)->hasFlag(UColumn::kFixedWidth));

    list->setColumnVisible(1, false); // A
    EXPECT_TRUE(list->removeVisibleColumn(1)); // X, the second visible one
    // F, B and C are the visible columns left, so visible index 4 names none of them.
    EXPECT_FALSE(list->removeVisibleColumn(4));
    EXPECT_EQ("F[A]BC", order(*list));
    numbers.clear();
    for (int32_t i = 0; i < list->getColumnCount(); ++i)
        numbers.push_back(list->getColumn(i)->getNumber());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), numbers);
}

TEST_F(ColumnLists, HidingTheSortColumnAnnouncesBothFlagsOnlyWhileItRuns)
{
    fill("ABC");
    // The listener is already attached, yet exactly one record is expected after the hide: adding
    // columns and choosing the sort column do not announce kChanged.
    list->setSortColumn(2);
    EXPECT_TRUE(list->setColumnVisible(2, false));
    ASSERT_EQ(1u, listener->flags.size());
    EXPECT_EQ(UColumnList::kVisibilityChanged | UColumnList::kSortColumnChanged,
              listener->flags[0] & UColumnList::kTransientFlags);
    // The sort column has already fallen back from 2 to 0 when the listener is called, so
    // dependents see the new state and not the old one.
    EXPECT_EQ(0, listener->sortColumns[0]);
    EXPECT_EQ(0, list->getFlags() & UColumnList::kTransientFlags);
    EXPECT_EQ(0, list->getSortColumn());

    // Another column: visibility only. The same state again: nothing.
    EXPECT_TRUE(list->setColumnVisible(1, false));
    EXPECT_EQ(UColumnList::kVisibilityChanged, listener->flags[1] & UColumnList::kTransientFlags);
    EXPECT_FALSE(list->setColumnVisible(1, false));
    EXPECT_EQ(2u, listener->flags.size());

    // A column that may not be hidden stays.
    list->addColumn(100, "D", -1, UColumnList::kOptionNotHideable);
    EXPECT_FALSE(list->setColumnVisible(3, false));
    EXPECT_TRUE(list->getColumn(3)->isVisible());

    // The bit set form: one announcement for all, the unhideable one kept.
    listener->flags.clear();
    list->setSortColumn(0);
    // B and C are hidden at this point. The bits ask for B and C to be shown and for A and D to be
    // hidden; A goes, taking the sort column with it, while D stays visible against its clear bit
    // because it is not hideable.
    CmBitSet bits(4);
    bits.setBit(1);
    bits.setBit(2);
    EXPECT_TRUE(list->setVisibleColumns(bits));
    EXPECT_EQ("[A]BCD", order(*list));
    ASSERT_EQ(1u, listener->flags.size());
    EXPECT_EQ(UColumnList::kVisibilityChanged | UColumnList::kSortColumnChanged,
              listener->flags[0] & UColumnList::kTransientFlags);
    EXPECT_EQ(0, list->getFlags() & UColumnList::kTransientFlags);
    CmBitSet visible;
    ASSERT_TRUE(list->getVisibleColumns(visible));
    EXPECT_FALSE(visible.getBit(0));
    EXPECT_TRUE(visible.getBit(1) && visible.getBit(2) && visible.getBit(3));
}

TEST_F(ColumnLists, MovesAreRefusedAcrossColumnsThatDoNotMove)
{
    struct Case
    {
        int32_t from, to;
        bool moved;
        const char* after;
    };
    // C is not movable.
    const Case cases[] = {
        {0, 1, true, "BACDE"}, {1, 0, true, "BACDE"}, {0, 3, false, "ABCDE"}, {4, 1, false, "ABCDE"},
        {2, 3, false, "ABCDE"}, {3, 4, true, "ABCED"}, {4, 3, true, "ABCED"}, {1, 1, false, "ABCDE"},
        {0, 5, false, "ABCDE"}, {-1, 0, false, "ABCDE"},
    };
    for (const Case& c : cases) {
        // The list is rebuilt for each case so that an earlier move cannot affect the next one,
        // and the records are cleared so that the count below covers this move alone. Refused
        // moves must not announce anything.
        list->removeAllColumns();
        list->addColumn(100, "A");
        list->addColumn(100, "B");
        list->addColumn(100, "C", -1, UColumnList::kOptionNotMovable);
        list->addColumn(100, "D");
        list->addColumn(100, "E");
        listener->flags.clear();
        EXPECT_EQ(c.moved, list->moveColumn(c.from, c.to)) << c.from << " -> " << c.to;
        EXPECT_EQ(c.after, order(*list)) << c.from << " -> " << c.to;
        EXPECT_EQ(c.moved ? 1u : 0u, listener->flags.size());
    }
    // Numbers go with the columns.
    ASSERT_TRUE(list->moveColumn(3, 4));
    EXPECT_EQ(4, list->getColumn(3)->getNumber());
}

TEST_F(ColumnLists, PositionsCountOnlyVisibleColumns)
{
    fill("ABC");
    list->setColumnVisible(1, false);
    struct Case
    {
        int32_t x, number, visibleIndex;
    };
    // A covers 0 to 99 and C follows directly at 100, since the hidden B takes no room. The right
    // edge is exclusive: 199 still hits C, 200 hits nothing. C keeps number 2 but is the second
    // visible column, hence visible index 1.
    for (const Case& c : {Case{0, 0, 0}, Case{99, 0, 0}, Case{100, 2, 1}, Case{199, 2, 1}, Case{200, -1, -1}}) {
        EXPECT_EQ(c.number, list->findColumnAt(c.x)) << c.x;
        EXPECT_EQ(c.visibleIndex, list->findVisibleIndexAt(c.x)) << c.x;
    }
    int32_t left = 0, right = 0;
    ASSERT_TRUE(list->getColumnRange(1, left, right)); // hidden B: it starts where C does
    EXPECT_EQ(100, left);
    // The hidden column still reports its own width of 100 from that start, so its range overlaps
    // the one of C.
    EXPECT_EQ(200, right);
    ASSERT_TRUE(list->getColumnRangeById(2, left, right));
    EXPECT_EQ(100, left);
    EXPECT_FALSE(list->getColumnRange(3, left, right));
    EXPECT_EQ(200, list->getTotalWidth());
    EXPECT_EQ(-1, list->getVisibleIndexOfId(1));
    EXPECT_EQ(1, list->getVisibleIndexOfId(2));
    EXPECT_EQ(list->getColumn(2), list->findColumnByTitle("C"));
    // With no visible column left, even position 0 finds nothing.
    list->setColumnVisible(0, false);
    list->setColumnVisible(2, false);
    EXPECT_EQ(-1, list->findColumnAt(0));

    EXPECT_FALSE(list->setColumnWidth(0, 10)); // below the minimum of 100
    // Raising the minimum above the current width of 100 pulls the width up to 120, so a column is
    // never narrower than its minimum here.
    EXPECT_TRUE(list->setMinWidth(0, 120));
    EXPECT_EQ(120, list->getColumn(0)->getWidth());
    EXPECT_TRUE(list->setColumnWidth(0, 130));
    EXPECT_FALSE(list->setColumnWidth(7, 130));
}

TEST_F(ColumnLists, EdgesOfHugeWidthsStopAtTheEndOfTheRange)
{
    // Widths read from a file can be anything; sums must not wrap into negative edges.
    fill("ABC");
    // The two widths add up to 4000000000, beyond INT32_MAX (2147483647). The edges are held at
    // that limit, so B covers 2000000000 up to but not including INT32_MAX, and C shrinks to an
    // empty range there.
    list->getColumn(0)->setWidth(2000000000);
    list->getColumn(1)->setWidth(2000000000);
    EXPECT_EQ(INT32_MAX, list->getTotalWidth());
    EXPECT_EQ(1, list->findColumnAt(2000000001));
    EXPECT_EQ(-1, list->findColumnAt(INT32_MAX));
    int32_t left = 0, right = 0;
    ASSERT_TRUE(list->getColumnRange(2, left, right));
    EXPECT_EQ(INT32_MAX, left);
    EXPECT_EQ(INT32_MAX, right);
}

// ---- the binary form ----

// The bytes of an object archive, written as the archive writes them.
struct Bytes
{
    std::string out;
    Bytes& i16(int16_t v)
    {
        // Copies the value in the machine's own byte order, so the expected bytes are those an
        // archive produces on the same machine.
        out.append(reinterpret_cast<const char*>(&v), 2);
        return *this;
    }
    Bytes& i32(int32_t v)
    {
        out.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& text(const char* t)
    {
        // The length counts the terminating zero, which is written too: "Bc" becomes the length 3
        // followed by three bytes.
        i32(int32_t(std::strlen(t) + 1));
        out.append(t, std::strlen(t) + 1);
        return *this;
    }
    Bytes& classEntry(int32_t tag, const char* name, int16_t version) { return i32(tag).text(name).i16(version); }
    // A framed object: its length, then the body.
    Bytes& framed(const std::string& body) { return i32(int32_t(body.size())).raw(body); }
    Bytes& raw(const std::string& s)
    {
        out += s;
        return *this;
    }
};

std::string columnBody(int32_t width, int32_t minWidth, const char* title, int32_t number, int32_t flags,
                       bool version0 = false)
{
    // Version 0 stores the flags in 16 bits instead of 32, so the body of "Bc" takes 21 bytes
    // rather than 23. The frame around it takes its length from the finished body and follows
    // along.
    Bytes b;
    b.i32(width).i32(minWidth).text(title).i32(number);
    if (version0)
        b.i16(int16_t(flags));
    else
        b.i32(flags);
    return b.out;
}

// A list of two columns "A" (80, min 40, flags 0x1f) and "Bc" (60, flags 0x1b).
std::string twoColumnArchive(int16_t listVersion, int16_t columnVersion, const std::string& tail)
{
    Bytes b;
    b.classEntry(-2, "CmObject", 0).classEntry(-1, "UColumnList", listVersion);
    Bytes body;
    body.i16(1).i32(2);
    // Positions of class entries count from the archive's start: the body
    // starts after the list's class entries and its length field.
    const int32_t bodyStart = int32_t(b.out.size()) + 4;
    const int32_t columnClass = bodyStart + int32_t(body.out.size());
    // Only the first column spells out its class. CmObject is not repeated before UColumn, because
    // the list's own entries have already named it.
    body.classEntry(-1, "UColumn", columnVersion).framed(columnBody(80, 40, "A", 0, 0x1f, columnVersion == 0));
    // A class seen before is written as its position with the top bit set, here 0x80000033 for
    // position 51. Any change to the bytes in front of the UColumn entry moves this value, which
    // is why it is computed.
    body.i32(int32_t(0x80000000u | uint32_t(columnClass)))
        .framed(columnBody(60, 60, "Bc", 1, 0x1b, columnVersion == 0));
    body.raw(tail);
    b.framed(body.out);
    return b.out;
}

TEST_F(ColumnLists, ArchiveGoldenBytesAndRoundTrip)
{
    list->addColumn(80, "A", 40);
    list->addColumn(60, "Bc", -1, UColumnList::kOptionNotSortable);
    list->setSortColumn(1);
    list->setFlag(UColumnList::kDescending, true);
    const std::string expected = twoColumnArchive(1, 1, Bytes().i16(0x3b).i16(1).out);
    // Comparing with bytes built by hand catches a mistake made alike in writing and reading,
    // which a round trip alone would let through.
    EXPECT_EQ(expected, save(*list));

    UColumnList* again = read(expected);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ("ABc", order(*again));
    // The list that was read carries kTranslate in addition to the stored 0x3b.
    EXPECT_EQ(0x3b | UColumnList::kTranslate, again->getFlags());
    EXPECT_EQ(1, again->getSortColumn());
    EXPECT_EQ(40, again->getColumn(0)->getMinWidth());
    EXPECT_EQ(0x1bu, again->getColumn(1)->getFlags());
    EXPECT_EQ(1, again->getColumn(1)->getNumber());
    again->release();
}

TEST_F(ColumnLists, VersionZeroArchivesReadTheirOlderFields)
{
    // The list's flags in one int32, the columns' flags a 16-bit movable switch.
    UColumnList* old = read(twoColumnArchive(0, 0, Bytes().i32(0x50019).out));
    ASSERT_NE(nullptr, old);
    // Only the low part of 0x50019 survives, 0x19; the upper bits are dropped. This version has no
    // field for the sort column, so it stays 0.
    EXPECT_EQ(0x19 | UColumnList::kTranslate, old->getFlags());
    EXPECT_EQ(0, old->getSortColumn());
    // 0x1f as a switch: movable, the other flags those of the factory (0x13).
    EXPECT_EQ(0x13u, old->getColumn(0)->getFlags());
    EXPECT_EQ(0x13u, old->getColumn(1)->getFlags());
    old->release();

    // A zero switch clears the movable flag.
    std::string zero = twoColumnArchive(1, 0, Bytes().i16(0x3).i16(0).out);
    const std::string stored = columnBody(60, 60, "Bc", 1, 0x1b, true);
    // The replacement has the same length as the stored body, which keeps the frame lengths and
    // the class position valid. A different size would make the archive fail for another reason
    // than the one tested.
    zero.replace(zero.find(stored), stored.size(), columnBody(60, 60, "Bc", 1, 0, true));
    UColumnList* cleared = read(zero);
    ASSERT_NE(nullptr, cleared);
    EXPECT_EQ(0x12u, cleared->getColumn(1)->getFlags());
    cleared->release();
}

TEST_F(ColumnLists, DamagedArchivesAreRefused)
{
    const std::string good = twoColumnArchive(1, 1, Bytes().i16(0x13).i16(0).out);
    // Every cut is refused, and nothing read so far leaks or crashes.
    for (size_t n = 0; n < good.size(); ++n) {
        UColumnList* cut = read(good.substr(0, n));
        EXPECT_EQ(nullptr, cut) << "cut at " << n;
        if (cut)
            cut->release();
    }
    // A count beyond what is there.
    std::string overcount = good;
    const std::string countField = Bytes().i16(1).i32(2).out;
    // The count is overwritten in place, with no other byte moved, so the reader runs into the end
    // of the data while it still expects more columns.
    overcount.replace(overcount.find(countField), countField.size(), Bytes().i16(1).i32(0x7fffffff).out);
    EXPECT_EQ(nullptr, read(overcount));

    // The same column twice (a reference back to the first one) is one column in two places.
    auto* reader = new UColumnList;
    {
        Bytes b;
        b.i16(1).i32(2).classEntry(-2, "CmObject", 0).classEntry(-1, "UColumn", 1);
        // An object is referred to by the position of its length field, without the top bit that
        // marks a class. Here that is 6 + 19 + 18 = 43.
        const int32_t firstObject = int32_t(b.out.size());
        b.framed(columnBody(80, 40, "A", 0, 0x1f)).i32(firstObject).i16(0x13).i16(0);
        std::vector<uint8_t> data(b.out.begin(), b.out.end());
        FMemoryStream in(data.data(), int32_t(data.size()));
        FObjectArchive archive(&in, false);
        EXPECT_FALSE(reader->load(archive));
    }
    // A failed load may keep the first column or none, but must not hold the same one in two
    // places.
    EXPECT_LE(reader->getColumnCount(), 1);
    // An element of another class.
    {
        Bytes b;
        b.i16(1).i32(1).classEntry(-2, "CmObject", 0).classEntry(-1, "UColumnList", 1);
        // The element is a well-formed empty list, so it is its class that gets it refused and not
        // its bytes. The reader is used again on purpose: afterwards it must not show a column
        // from the load before.
        b.framed(Bytes().i16(1).i32(0).i16(0).i16(0).out).i16(0x13).i16(0);
        std::vector<uint8_t> data(b.out.begin(), b.out.end());
        FMemoryStream in(data.data(), int32_t(data.size()));
        FObjectArchive archive(&in, false);
        EXPECT_FALSE(reader->load(archive));
        EXPECT_EQ(0, reader->getColumnCount());
    }
    reader->release();
}

// ---- the attribute form ----

TEST_F(ColumnLists, AttributesRoundTripAndDefaultMissingWidths)
{
    list->addColumn(80, "A", 40, 0, "tip");
    list->addColumn(60, "B", -1, UColumnList::kOptionFixedWidth);
    list->setSortColumn(1);
    auto* attributes = new FAttributes;
    ASSERT_TRUE(list->storeAttributes(*attributes));
    // Starts without any flags, so the equal flags checked below can only have come from the
    // attributes.
    auto* again = new UColumnList(0);
    ASSERT_TRUE(again->restoreAttributes(*attributes));
    EXPECT_EQ("AB", order(*again));
    EXPECT_EQ(list->getFlags(), again->getFlags());
    EXPECT_EQ(1, again->getSortColumn());
    for (int32_t i = 0; i < 2; ++i) {
        UColumn* a = list->getColumn(i);
        UColumn* b = again->getColumn(i);
        EXPECT_EQ(a->getWidth(), b->getWidth());
        EXPECT_EQ(a->getMinWidth(), b->getMinWidth());
        EXPECT_EQ(a->getNumber(), b->getNumber());
        EXPECT_EQ(a->getFlags(), b->getFlags());
        EXPECT_STREQ(a->getTooltip().text(), b->getTooltip().text());
    }
    again->release();
    attributes->release();

    // A column without widths; a list whose object list also holds a stranger
    // and the same column twice; transient flags never come in.
    auto* bare = new FAttributes;
    bare->setString("Name", "Bare");
    auto* column = new UColumn;
    column->restoreAttributes(*bare);
    // Widths that are missing fall back to 100 and a minimum of 50, while the title comes from the
    // "Name" attribute.
    EXPECT_EQ(100, column->getWidth());
    EXPECT_EQ(50, column->getMinWidth());
    EXPECT_STREQ("Bare", column->getDisplayedTitle().text());
    auto* mixed = new FAttributes;
    // Adding with true hands one reference over to the object list. The column is added twice and
    // needs a second reference for that; bare gives up the one it was created with, so neither is
    // released here.
    column->addReference();
    mixed->addToObjectList("Columns", column, true);
    mixed->addToObjectList("Columns", bare, true);
    mixed->addToObjectList("Columns", column, true);
    mixed->setInt("Flags", 0x1c3);
    auto* restored = new UColumnList;
    restored->restoreAttributes(*mixed);
    // The attribute object is skipped because it is no column, and the second entry of the same
    // column is dropped. Of the flags 0x1c3 only 0x3 remains, since 0x1c0 is transient, and the
    // missing sort column reads as 0.
    EXPECT_EQ(1, restored->getColumnCount());
    EXPECT_EQ(0x3, restored->getFlags());
    EXPECT_EQ(0, restored->getSortColumn());
    restored->release();
    mixed->release();
}

TEST_F(ColumnLists, CopiesCloneTheColumns)
{
    fill("AB");
    list->setSortColumn(1);
    auto* copy = static_cast<UColumnList*>(list->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("AB", order(*copy));
    // Different pointers show that the copy has columns of its own, so changing a width in one
    // list leaves the other alone.
    EXPECT_NE(list->getColumn(0), copy->getColumn(0));
    EXPECT_EQ(1, copy->getSortColumn());
    auto* assigned = new UColumnList(0);
    // The column Z and the empty flags are there to be replaced: assign must discard what the
    // target held and not append to it.
    assigned->addColumn(10, "Z");
    assigned->assign(*copy);
    EXPECT_EQ("AB", order(*assigned));
    EXPECT_EQ(list->getFlags(), assigned->getFlags());
    copy->release();
    assigned->release();
}

} // namespace columnlisttest
