// Bitmap kinds, collections, sections, film strips and bitmap fonts, seen
// through the calls they hand on: a recording bitmap and a recording device
// note what reaches them. The pixels are checked on screen in the window tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UBitmapResource.h"
#include "framework/gui/draw/UBitmapTiling.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/draw/USkinBitmap.h"

namespace bitmapkinds {

// One drawing request as it arrived. Tests compare whole lists of these, so the order of the calls
// counts as well as their rectangles.
struct Call
{
    URect source, destination;
    int16_t mode;
    bool operator==(const Call& o) const
    {
        return source == o.source && destination == o.destination && mode == o.mode;
    }
};

std::ostream& operator<<(std::ostream& s, const URect& r)
{
    return s << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
// Lets a failed comparison print the rectangles and the mode instead of raw bytes.
std::ostream& operator<<(std::ostream& s, const Call& c)
{
    return s << c.source << "->" << c.destination << " mode " << c.mode;
}

// A bitmap of a size that records what it is asked to draw or copy.
class RecordingBitmap : public UBitmap
{
public:
    std::vector<Call> draws;
    std::vector<URect> parts, copies;
    RecordingBitmap(int32_t w, int32_t h) : UBitmap(w, h) {}
    bool draw(UPhysicalDrawDevice&, const URect& s, const URect& d, int16_t mode) override
    {
        // Notes the call and reports success without touching pixels, so a test sees exactly what
        // the code under test asked for.
        draws.push_back({s, d, mode});
        return true;
    }
    UBitmap* createPart(const URect& part) override
    {
        parts.push_back(part);
        // No part is made. Tests look at the rectangle in `parts` and do not use the result.
        return nullptr;
    }
    bool copyFrom(UBitmap*, const URect&, const URect& destinationPart, int16_t) override
    {
        // Keeps the destination alone. The source bitmap is not looked at, which lets a test pass
        // null for it.
        copies.push_back(destinationPart);
        return true;
    }
};

// A device without a context that records bitmaps, clip questions and text.
class RecordingDevice : public UPhysicalDrawDevice
{
public:
    std::vector<Call> bitmaps;
    std::vector<std::string> texts;
    // So wide that nothing in these tests falls outside it. A test on clipping sets a smaller one.
    URect clipRect{-30000, -30000, 30000, 30000};
    void drawBitmap(UBitmap* b, const URect& s, const URect& d, int16_t mode) override
    {
        // Records first and then hands on to the bitmap, so a draw through the device shows up in
        // both lists. A draw made on the bitmap directly shows up in the bitmap's list alone.
        bitmaps.push_back({s, d, mode});
        if (b)
            b->draw(*this, s, d, mode);
    }
    void drawBitmapAt(UBitmap* b, const UPoint& p, int16_t mode) override
    {
        // Goes through drawBitmap with the whole bitmap as source, so both ways of drawing end in
        // the same list.
        drawBitmap(b, URect(0, 0, b->getWidth(), b->getHeight()), URect(p, b->getWidth(), b->getHeight()), mode);
    }
    void getClipRect(URect& r) override { r = clipRect; }
    void drawStringAligned(const char* text, const URect&, int32_t, int32_t) override { texts.push_back(text); }
};

// ---- Tiling ----

TEST(BitmapTiling, WholeBitmapTilingCutsTheLastPieceAndSkipsPiecesOutsideTheUpdate)
{
    auto* b = new RecordingBitmap(10, 4);
    RecordingDevice d;
    // A width of 25 takes two pieces of 10 and one of 5. The last one is cut in the source as
    // well, so it is not squeezed.
    tileBitmapHorizontally(&d, b, URect(0, 0, 25, 4), URect(0, 0, 100, 100));
    EXPECT_EQ(d.bitmaps, (std::vector<Call>{{URect(0, 0, 10, 4), URect(0, 0, 10, 4), 4},
                                            {URect(0, 0, 10, 4), URect(10, 0, 20, 4), 4},
                                            {URect(0, 0, 5, 4), URect(20, 0, 25, 4), 4}}));
    // The piece [0, 10] lies left of the update; [10, 20] touches its edge.
    d.bitmaps.clear();
    // Pieces that merely touch the update rectangle are still drawn, so two calls remain out of
    // three.
    tileBitmapHorizontally(&d, b, URect(0, 0, 25, 4), URect(20, 0, 30, 4));
    EXPECT_EQ(d.bitmaps.size(), 2u);
    EXPECT_EQ(d.bitmaps[0].destination, URect(10, 0, 20, 4));
    // Nothing to repeat: no endless loop.
    auto* empty = new RecordingBitmap(0, 0);
    d.bitmaps.clear();
    // A bitmap of size 0 would never advance the position, so tiling has to stop before its loop.
    tileBitmap(&d, empty, URect(0, 0, 25, 25), URect(0, 0, 25, 25));
    tileBitmapVertically(&d, empty, URect(0, 0, 25, 25), URect(0, 0, 25, 25));
    EXPECT_TRUE(d.bitmaps.empty());
    empty->release();
    b->release();
}

// A bitmap of 100 by 50 in 40 by 40 is scaled to 40 by 20 and placed (40 - 20) / 2 = 10 from the
// top. One of 20 by 10 fits, so it keeps its size and is centred at 10, 15, unless `always` asks
// for scaling up. Unscaled draws go out with mode 3 and scaled ones with mode 4.
TEST(BitmapTiling, FittedDrawingCentresOrScalesKeepingTheAspectRatio)
{
    struct Case
    {
        int32_t w, h;
        bool always;
        Call expected;
    } cases[] = {
        {100, 50, false, {URect(0, 0, 100, 50), URect(0, 10, 40, 30), 4}},
        {20, 10, false, {URect(0, 0, 20, 10), URect(10, 15, 30, 25), 3}},
        {20, 10, true, {URect(0, 0, 20, 10), URect(0, 10, 40, 30), 4}},
        {10, 40, false, {URect(0, 0, 10, 40), URect(15, 0, 25, 40), 3}},
        {20, 80, false, {URect(0, 0, 20, 80), URect(15, 0, 25, 40), 4}},
    };
    for (const Case& c : cases) {
        auto* b = new RecordingBitmap(c.w, c.h);
        RecordingDevice d;
        drawBitmapFitted(&d, b, URect(0, 0, 40, 40), c.always);
        ASSERT_EQ(d.bitmaps.size(), 1u) << c.w << "x" << c.h;
        EXPECT_EQ(d.bitmaps[0], c.expected) << c.w << "x" << c.h;
        b->release();
    }
}

TEST(BitmapTiling, PartTilingTakesPixelsOnlyFromThePartWhateverTheOffset)
{
    auto* b = new RecordingBitmap(40, 10);
    RecordingDevice d;
    URect part(10, 0, 20, 10);
    // Offsets -13, -3, 7 and 17 are one phase: the pattern moved left by 7.
    for (int32_t offset : {7, 17, -3, -13}) {
        SCOPED_TRACE(offset);
        b->draws.clear();
        // With a part 10 wide, offset 7 starts at source x 17 and shows 3 pixels. Two whole pieces
        // follow, and the last takes the 2 pixels left up to 125. Negative offsets must wrap to
        // the same phase: -3 + 10 = 7.
        tileBitmapPartHorizontally(d, b, part, URect(100, 0, 125, 10), offset, 4, false);
        EXPECT_EQ(b->draws, (std::vector<Call>{{URect(17, 0, 20, 10), URect(100, 0, 103, 10), 4},
                                               {URect(10, 0, 20, 10), URect(103, 0, 113, 10), 4},
                                               {URect(10, 0, 20, 10), URect(113, 0, 123, 10), 4},
                                               {URect(10, 0, 12, 10), URect(123, 0, 125, 10), 4}}));
        // The neighbouring pixels of the bitmap belong to other pictures, so no source may reach
        // past the part on either side.
        for (const Call& c : b->draws)
            EXPECT_TRUE(c.source.left >= part.left && c.source.right <= part.right) << c;
    }
    // An offset of a whole part is no shortened piece; full height stretches.
    b->draws.clear();
    // Offset 10 equals the part's width and so counts as 0. The last argument stretches the part's
    // height of 10 over the full 30 instead of tiling it.
    tileBitmapPartHorizontally(d, b, part, URect(0, 0, 20, 30), 10, 4, true);
    EXPECT_EQ(b->draws, (std::vector<Call>{{part, URect(0, 0, 10, 30), 4}, {part, URect(10, 0, 20, 30), 4}}));
    // Vertically, and in both directions with a negative offset each way.
    b->draws.clear();
    // The part is 4 high, so offset -1 is phase 3: one row from source y 5, then a whole piece of
    // 4, then the one row left of 6.
    tileBitmapPartVertically(d, b, URect(0, 2, 5, 6), URect(0, 0, 5, 6), -1, 4, false);
    EXPECT_EQ(b->draws, (std::vector<Call>{{URect(0, 5, 5, 6), URect(0, 0, 5, 1), 4},
                                           {URect(0, 2, 5, 6), URect(0, 1, 5, 5), 4},
                                           {URect(0, 2, 5, 3), URect(0, 5, 5, 6), 4}}));
    b->draws.clear();
    // Offsets -1 and -2 in a part of 4 by 4 are phases 3 and 2. The widths are then 1, 4 and 1 and
    // the heights 2 and 2. The pieces come column by column, top to bottom in each.
    tileBitmapPart(d, b, URect(0, 0, 4, 4), URect(0, 0, 6, 4), -1, -2, 4);
    EXPECT_EQ(b->draws, (std::vector<Call>{{URect(3, 2, 4, 4), URect(0, 0, 1, 2), 4},
                                           {URect(3, 0, 4, 2), URect(1 - 1, 2, 1, 4), 4},
                                           {URect(0, 2, 4, 4), URect(1, 0, 5, 2), 4},
                                           {URect(0, 0, 4, 2), URect(1, 2, 5, 4), 4},
                                           {URect(0, 2, 1, 4), URect(5, 0, 6, 2), 4},
                                           {URect(0, 0, 1, 2), URect(5, 2, 6, 4), 4}}));
    // A part of no width draws nothing.
    b->draws.clear();
    tileBitmapPartHorizontally(d, b, URect(5, 0, 5, 10), URect(0, 0, 50, 10), 3, 4, false);
    tileBitmapPart(d, b, URect(5, 0, 5, 10), URect(0, 0, 50, 10), 3, 3, 4);
    EXPECT_TRUE(b->draws.empty());
    b->release();
}

// The four numbers are margins: left 3, top 2, right 4, bottom 1. That leaves a middle of 12 - 3 -
// 4 = 5 by 9 - 2 - 1 = 6. As the destination has the bitmap's own size, every part fits once and
// goes out unscaled with mode 3.
TEST(BitmapTiling, MarginDrawingOfTheBitmapsOwnSizeDrawsEachPartOnceUnscaled)
{
    auto* b = new RecordingBitmap(12, 9);
    RecordingDevice d;
    drawTiledMarginBitmap(&d, URect(50, 60, 62, 69), b, URect(3, 2, 4, 1));
    std::vector<Call> expected = {
        {URect(0, 0, 3, 2), URect(50, 60, 53, 62), 3},   {URect(3, 0, 8, 2), URect(53, 60, 58, 62), 3},
        {URect(8, 0, 12, 2), URect(58, 60, 62, 62), 3},  {URect(0, 2, 3, 8), URect(50, 62, 53, 68), 3},
        {URect(3, 2, 8, 8), URect(53, 62, 58, 68), 3},   {URect(8, 2, 12, 8), URect(58, 62, 62, 68), 3},
        {URect(0, 8, 3, 9), URect(50, 68, 53, 69), 3},   {URect(3, 8, 8, 9), URect(53, 68, 58, 69), 3},
        {URect(8, 8, 12, 9), URect(58, 68, 62, 69), 3},
    };
    EXPECT_EQ(d.bitmaps, expected);
    // The border leaves the centre out; no middle height draws no rows.
    d.bitmaps.clear();
    drawTiledBorderBitmap(&d, URect(50, 60, 62, 69), b, URect(3, 2, 4, 1));
    EXPECT_EQ(d.bitmaps.size(), 8u);
    d.bitmaps.clear();
    // Left and right margins of 6 use up the width of 12, and 5 + 4 the height of 9. With no
    // middle to repeat, the larger destination gets just its corners.
    drawTiledMarginBitmap(&d, URect(0, 0, 30, 30), b, URect(6, 5, 6, 4));
    EXPECT_EQ(d.bitmaps.size(), 4u); // the corners only: no middle width or height
    b->release();
}

// ---- Kinds ----

TEST(BitmapKinds, ANinePartBitmapOfItsOwnSizeDrawsEveryPartInPlaceWhateverTheFlags)
{
    for (int32_t flags : {0, 1, 2, 3}) {
        SCOPED_TRACE(flags);
        auto* source = new RecordingBitmap(12, 9);
        // Here the rectangle is the middle part in the bitmap's coordinates, 3 to 8 across and 2
        // to 8 down, and not four margin widths as drawTiledMarginBitmap takes them.
        auto* nine = new UDynamicBitmap(source, flags, URect(3, 2, 8, 8));
        EXPECT_EQ(nine->getWidth(), 12);
        RecordingDevice d;
        nine->draw(d, URect(0, 0, 12, 9), URect(20, 30, 32, 39), 4);
        ASSERT_EQ(source->draws.size(), 9u);
        for (const Call& c : source->draws) {
            // In the bitmap's own size nothing is repeated or stretched, so each destination is
            // its source moved by 20, 30.
            URect moved = c.source;
            moved.offset(20, 30);
            EXPECT_EQ(c.destination, moved) << c;
        }
        nine->release();
        // The nine-part bitmap holds its own reference to the source and gives it back, which
        // leaves the test's one.
        EXPECT_EQ(source->getRefCount(), 1);
        source->release();
    }
}

// The bottom band is 9 - 6 = 3 rows high and keeps its height, so the top band gets the one row
// left of 4. Across, 20 - 3 - 4 = 13 pixels remain for the middle.
TEST(BitmapKinds, ANinePartBitmapLowerThanItsBandsShortensTheTopBandAndDrawsNoMiddle)
{
    auto* source = new RecordingBitmap(12, 9);
    auto* nine = new UDynamicBitmap(source, 2, URect(3, 2, 8, 6));
    RecordingDevice d;
    // Bands of 2 and 3 in a height of 4: the top band loses one row.
    nine->draw(d, URect(0, 0, 12, 9), URect(0, 0, 20, 4), 4);
    std::vector<URect> sources;
    for (const Call& c : source->draws)
        sources.push_back(c.source);
    // The edges repeat over 13 pixels: two whole pieces of 5 and one of 3.
    EXPECT_EQ(sources, (std::vector<URect>{URect(0, 0, 3, 1), URect(3, 0, 8, 1), URect(3, 0, 8, 1),
                                           URect(3, 0, 6, 1), URect(8, 0, 12, 1), URect(0, 6, 3, 9),
                                           URect(3, 6, 8, 9), URect(3, 6, 8, 9), URect(3, 6, 6, 9),
                                           URect(8, 6, 12, 9)}));
    // The sixth call is the bottom left corner. It starts right below the shortened top band and
    // ends at the destination's lower edge, 4.
    EXPECT_EQ(source->draws[5].destination, URect(0, 1, 3, 4));
    nine->release();
    source->release();
}

TEST(BitmapKinds, DelegatingBitmapsForwardAndKeepTheirDelegateAlive)
{
    auto* source = new RecordingBitmap(6, 5);
    auto* delegated = new UDelegatedBitmap(source);
    auto* copy = static_cast<UDelegatedBitmap*>(delegated->clone());
    // One reference each for the test, the first delegating bitmap and its clone.
    EXPECT_EQ(source->getRefCount(), 3);
    EXPECT_EQ(copy->getWidth(), 6);
    // The delegate may be shared, so resizing through a delegating bitmap is refused and the
    // source keeps its width.
    EXPECT_FALSE(copy->resize(UPoint(3, 3)));
    EXPECT_EQ(source->getWidth(), 6);
    delegated->release();
    // Unlike a resize, the transparent colour is passed on. It reaches the source through the
    // clone although the first delegating bitmap is already gone.
    copy->setTransparentColor(UColor(1, 2, 3));
    EXPECT_TRUE(source->hasTransparentColor());
    copy->release();
    EXPECT_EQ(source->getRefCount(), 1);

    // An animation that draws stands in for the delegate.
    struct Animation : IBitmapAnimation
    {
        // The answer drawAnimated gives: true says that it has drawn, false leaves the drawing to
        // the delegate.
        bool drawing;
        int calls = 0;
        bool drawAnimated(UPhysicalDrawDevice&, const URect&, const URect&) override
        {
            ++calls;
            return drawing;
        }
    } animation;
    auto* animated = new UAnimatedBitmap(source);
    EXPECT_TRUE(animated->isTypeOf("UAnimatedBitmap") && animated->isTypeOf("UDelegatedBitmap"));
    RecordingDevice d;
    animated->setAnimation(&animation);
    for (bool drawing : {true, false}) {
        animation.drawing = drawing;
        animated->draw(d, URect(0, 0, 6, 5), URect(0, 0, 6, 5), 4);
    }
    EXPECT_EQ(animation.calls, 2);
    // The animation is asked both times, and the source is drawn just for the answer false.
    EXPECT_EQ(source->draws.size(), 1u);
    animated->release();
    source->release();
}

// A skin of named bitmaps and collections, as the wizard would offer it.
class FakeSkin : public USkinSource
{
public:
    // The skin owns one reference to each entry, which its destructor releases. Tests hand their
    // new bitmaps over when they add them.
    std::vector<std::pair<std::string, UBitmap*>> bitmaps;
    std::vector<std::pair<std::string, UBitmapCollection*>> collections;
    ~FakeSkin()
    {
        for (auto& b : bitmaps)
            b.second->release();
        for (auto& c : collections)
            c.second->release();
    }
    UBitmap* getBitmap(const char* name, int32_t) override
    {
        // Looks the name up and returns the skin's own pointer with no added reference. An unknown
        // name gives null. The collections below work the same way.
        for (auto& b : bitmaps)
            if (b.first == name)
                return b.second;
        return nullptr;
    }
    UBitmapCollection* getBitmapCollection(const char* name) override
    {
        for (auto& c : collections)
            if (c.first == name)
                return c.second;
        return nullptr;
    }
};

// Before any skin is set the names lead nowhere: sizes and counts are 0, there is no current
// bitmap, and selecting fails.
TEST(BitmapKinds, SkinBitmapsAndCollectionsFollowSkinLoads)
{
    auto* skinBitmap = new USkinBitmap("knob");
    auto* skinCollection = new USkinBitmapCollection("leds");
    EXPECT_FALSE(skinBitmap->isValid());
    EXPECT_EQ(skinBitmap->getWidth(), 0);
    EXPECT_FALSE(skinCollection->isValid());
    EXPECT_EQ(skinCollection->count(), 0);
    EXPECT_EQ(skinCollection->getCurrent(), nullptr);
    EXPECT_FALSE(skinCollection->select(0));

    {
        FakeSkin skin;
        skin.bitmaps.push_back({"knob", new UBitmap(7, 3)});
        auto* leds = new UBitmapCollection(new UBitmap(2, 2));
        leds->add(new UBitmap(4, 4));
        skin.collections.push_back({"leds", leds});
        USkinSource::setCurrent(&skin);
        // Comes after setCurrent, so that the observers told of the change find the new skin in
        // place.
        UIWizardObserver::notifyObservers();
        EXPECT_TRUE(skinBitmap->isValid());
        EXPECT_EQ(skinBitmap->getWidth(), 7);
        EXPECT_EQ(skinCollection->count(), 2);
        // The current bitmap is the skin's, shared by every collection of the name.
        auto* other = static_cast<USkinBitmapCollection*>(skinCollection->clone());
        // Selecting through the clone changes the current bitmap that the first collection
        // reports, because the selection lives in the skin's collection.
        EXPECT_TRUE(other->select(1));
        EXPECT_EQ(skinCollection->getCurrent(), leds->at(1));
        other->release();

        // A skin without the names leaves both without pictures.
        FakeSkin plain;
        USkinSource::setCurrent(&plain);
        UIWizardObserver::notifyObservers();
        EXPECT_FALSE(skinBitmap->isValid());
        EXPECT_FALSE(skinCollection->isValid());
        EXPECT_EQ(skinBitmap->getWidth(), 0);
        // Done before `skin` and `plain` go out of scope, so the current skin does not point to a
        // destroyed object.
        USkinSource::setCurrent(nullptr);
        // With the names gone from the second skin, both objects have let go of what they held
        // from the first, and the skin's own reference is the last one.
        EXPECT_EQ(skin.bitmaps[0].second->getRefCount(), 1);
        EXPECT_EQ(leds->getRefCount(), 1);
    }
    // Taken while both objects are still alive. Releasing them has to take exactly two observers
    // off the list.
    int32_t observers = UIWizardObserver::countObservers();
    skinBitmap->release();
    skinCollection->release();
    EXPECT_EQ(UIWizardObserver::countObservers(), observers - 2);
}

// ---- Collections ----

TEST(BitmapCollection, ResourceIdsSelectionAndReleasing)
{
    // The 0 ends the list and makes no bitmap, so the count is 2.
    const int32_t ids[] = {101, 102, 0};
    auto* fromIds = new UBitmapCollection(ids);
    EXPECT_EQ(fromIds->count(), 2);
    ASSERT_TRUE(fromIds->getCurrent());
    EXPECT_EQ(fromIds->getCurrent(), fromIds->at(0));
    EXPECT_TRUE(fromIds->getCurrent()->isA("UBitmapResource"));
    EXPECT_TRUE(fromIds->at(1)->isA("UBitmapResource"));
    // An index past the end is accepted and leads to no current bitmap, unlike a skin collection
    // without a skin, where select returns false.
    EXPECT_TRUE(fromIds->select(5));
    EXPECT_EQ(fromIds->getCurrent(), nullptr);
    EXPECT_EQ(fromIds->at(-1), nullptr);
    fromIds->release();

    auto* range = new UBitmapCollection(200, 0);
    EXPECT_EQ(range->count(), 0);
    EXPECT_EQ(range->getCurrent(), nullptr);
    // Adding null reports success but adds no entry.
    EXPECT_TRUE(range->add(nullptr));
    EXPECT_EQ(range->count(), 0);
    range->release();

    // Each bitmap is released once by each collection holding it.
    auto* a = new UBitmap(2, 2);
    auto* b = new UBitmap(2, 2);
    // A collection takes over the reference it is given, so the test adds one of its own to be
    // able to read the counts after both collections are gone.
    a->addRef();
    b->addRef();
    auto* collection = new UBitmapCollection(a);
    collection->add(b);
    auto* copy = static_cast<UBitmapCollection*>(collection->clone());
    EXPECT_EQ(copy->getCurrent(), a);
    // One for the test, one for the collection and one for its clone.
    EXPECT_EQ(a->getRefCount(), 3);
    collection->release();
    copy->release();
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
    a->release();
    b->release();
}

// ---- Sections and film strips ----

TEST(FilmStrip, FramesForValuesAndFractionsStayInTheStrip)
{
    auto* strip = new RecordingBitmap(40, 2560);
    // 64 stacked frames in a height of 2560 are 40 pixels high each.
    auto* film = new UFilmStrip(strip, 64, UFilmStrip::kStacked, 0, 0);
    EXPECT_EQ(film->getWidth(), 40);
    EXPECT_EQ(film->getHeight(), 40);
    struct Case
    {
        float value;
        int32_t frame;
    } values[] = {{0.5f, 32}, {1.3f, 63}, {-0.2f, 0}, {1.0f, 63}, {0.0f, 0}};
    for (const Case& c : values) {
        URect r;
        film->getFrameRectForValue(r, c.value);
        // Value 0.5 gives frame 32, with its top at 32 * 40 = 1280. Values of 1 and above stay on
        // the last frame, 63, and negative ones on frame 0.
        EXPECT_EQ(r, URect(0, c.frame * 40, 40, c.frame * 40 + 40)) << c.value;
    }
    URect r;
    // For frame numbers out of range the test asks for no particular frame, just that the
    // rectangle lies inside the strip.
    for (int32_t frame : {64, 1000, -1}) {
        film->getFrameRect(r, frame);
        EXPECT_TRUE(r.top >= 0 && r.bottom <= 2560) << frame;
    }
    // Drawing the strip as a bitmap draws its current frame.
    film->setFrame(3);
    RecordingDevice d;
    film->draw(d, URect(0, 0, 40, 40), URect(5, 5, 45, 45), 4);
    EXPECT_EQ(strip->draws.back().source, URect(0, 120, 40, 160));
    film->setFrame(99);
    // Setting a frame past the end stops at the last one. The part asked for next is therefore
    // moved down by 63 * 40 = 2520.
    EXPECT_EQ(film->getFrame(), 63);
    film->createPart(URect(0, 0, 10, 10));
    EXPECT_EQ(strip->parts.back(), URect(0, 2520, 10, 2530));
    film->release();

    auto* wide = new RecordingBitmap(100, 8);
    auto* seven = new UFilmStrip(wide, 7, UFilmStrip::kSideBySide, 0, 6);
    // 100 / 7 is cut to 14, so the seven frames cover 98 pixels and the last one runs from 84 to
    // 98.
    EXPECT_EQ(seven->getWidth(), 14);
    EXPECT_EQ(seven->getHeight(), 8);
    seven->getFrameRect(r, 6);
    EXPECT_EQ(r, URect(84, 0, 98, 8)); // the last 2 pixels are never shown
    seven->release();

    // A count of 0 or less becomes a single frame over the whole strip, which also keeps the frame
    // size from being divided by 0.
    for (int32_t count : {0, -5}) {
        auto* one = new UFilmStrip(wide, count, UFilmStrip::kSideBySide, 0, 0);
        EXPECT_EQ(one->getFrameCount(), 1);
        EXPECT_EQ(one->getWidth(), 100);
        one->getFramesRect(r, 1.0f);
        EXPECT_EQ(r, URect(0, 0, 100, 8));
        one->release();
    }

    auto* eighty = new RecordingBitmap(80, 6);
    auto* ten = new UFilmStrip(eighty, 10, UFilmStrip::kSideBySide, 7, 0);
    struct Fraction
    {
        float fraction;
        int32_t right;
    } fractions[] = {{0.25f, 16}, {1.0f, 80}, {2.5f, 80}, {-1.0f, 0}};
    for (const Fraction& f : fractions) {
        ten->getFramesRect(r, f.fraction);
        // Frames are counted whole: 0.25 of 10 is 2.5, cut to 2 frames of 8 pixels, so the right
        // edge is 16. Fractions outside 0 to 1 stop at none or at the full 80.
        EXPECT_EQ(r, URect(0, 0, f.right, 6)) << f.fraction;
    }
    ten->drawFrames(&d, UPoint(3, 4), 0.25f);
    // The destination starts at the given point and has the size of the frames drawn: 3 + 16 = 19
    // and 4 + 6 = 10.
    EXPECT_EQ(d.bitmaps.back(), (Call{URect(0, 0, 16, 6), URect(3, 4, 19, 10), 4}));
    ten->drawFrameForValue(&d, UPoint(0, 0), 1.0f, 3);
    // Value 1.0 picks the last frame, 9, from 72 to 80. This is one frame, whereas drawFrames
    // shows the strip from its start up to the fraction.
    EXPECT_EQ(d.bitmaps.back(), (Call{URect(72, 0, 80, 6), URect(0, 0, 8, 6), 3}));
    // Copies share the strip and go in any order.
    auto* copy = static_cast<UFilmStrip*>(ten->clone());
    EXPECT_EQ(copy->getExtra(), 7);
    ten->release();
    // The test and the clone hold the strip. The film strip it was cloned from has given its
    // reference back.
    EXPECT_EQ(eighty->getRefCount(), 2);
    copy->release();
    EXPECT_EQ(eighty->getRefCount(), 1);
    eighty->release();
    wide->release();
    strip->release();
}

TEST(FilmStrip, ASectionMovesItsRectanglesIntoTheUnderlyingBitmap)
{
    auto* under = new RecordingBitmap(100, 100);
    auto* section = new UBitmapSection(under, URect(10, 20, 60, 40));
    EXPECT_EQ(section->getWidth(), 50);
    EXPECT_EQ(section->getHeight(), 20);
    EXPECT_EQ(section->getBounds(), URect(0, 0, 50, 20));
    RecordingDevice d;
    section->draw(d, URect(0, 0, 50, 20), URect(0, 0, 50, 20), 4);
    // Rectangles are given in the section's own coordinates and moved by its corner at 10, 20
    // before they reach the bitmap below.
    EXPECT_EQ(under->draws.back().source, URect(10, 20, 60, 40));
    section->createPart(URect(5, 5, 15, 15));
    EXPECT_EQ(under->parts.back(), URect(15, 25, 25, 35));
    // Here the section is the target, so the destination part is moved, 1 + 10 and 1 + 20. The
    // source rectangle belongs to the other bitmap.
    section->copyFrom(nullptr, URect(0, 0, 2, 2), URect(1, 1, 3, 3), 4);
    EXPECT_EQ(under->copies.back(), URect(11, 21, 13, 23));
    auto* copy = static_cast<UBitmapSection*>(section->clone());
    section->release();
    // The clone has its own copy of the rectangle and its own hold on the bitmap, so it outlives
    // the section.
    EXPECT_EQ(copy->getSection(), URect(10, 20, 60, 40));
    copy->release();
    EXPECT_EQ(under->getRefCount(), 1);
    under->release();
}

// ---- Bitmap fonts ----

TEST(BitmapFont, CapitalsCellsSizesAndGlyphSources)
{
    auto* glyphs = new RecordingBitmap(260, 30);
    // 26 capitals in 13 columns make two rows, so a cell is 260 / 13 = 20 by 30 / 2 = 15.
    UBitmapFont* font = UBitmapFont::create(glyphs, "capitals", 13, 0);
    EXPECT_EQ(font->getCellWidth(), 20);
    EXPECT_EQ(font->getCellHeight(), 15);
    EXPECT_EQ(font->getHeight(), 15);
    RecordingDevice d;
    font->drawGlyphs("BaN", &d, UPoint(0, 0), 4);
    // "a" is no glyph: a blank of a full cell; "N" is the first of row 2.
    EXPECT_EQ(glyphs->draws, (std::vector<Call>{{URect(20, 0, 40, 15), URect(0, 0, 20, 15), 4},
                                                {URect(0, 15, 20, 30), URect(40, 0, 60, 15), 4}}));
    // Twice the height: twice as wide, glyph by glyph.
    EXPECT_EQ(font->setSize(30), 40);
    font->setGlyphWidth('B', 10);
    glyphs->draws.clear();
    font->drawGlyphs("B", &d, UPoint(0, 0), 4);
    // The glyph width of 10 is in bitmap pixels: the source is cut to 10 and the destination,
    // scaled by 2, is 20 wide.
    EXPECT_EQ(glyphs->draws[0], (Call{URect(20, 0, 30, 15), URect(0, 0, 20, 30), 4}));
    font->setGlyphWidthFactor('C', 0.5f);
    EXPECT_EQ(font->getGlyphWidth('C'), 10);
    font->setGlyphWidthFactor('C', 0.33f);
    // The factor applies to the cell width and not to the width set before: 20 * 0.33 = 6.6, cut
    // to 6.
    EXPECT_EQ(font->getGlyphWidth('C'), 6);
    font->release();

    UBitmapFont* digits = UBitmapFont::create(glyphs, "0123456789", 10, 6);
    EXPECT_EQ(digits->getGlyphIndex('7'), 7);
    EXPECT_EQ(digits->getGlyphIndex('A'), -1);
    EXPECT_EQ(digits->getCellWidth(), 26);
    // Width 6 for every byte when measuring; drawing skips a full cell for bytes outside.
    EXPECT_EQ(digits->getStringWidth("1x"), 12);
    glyphs->draws.clear();
    digits->drawGlyphs("x1", &d, UPoint(0, 0), 4);
    // The "x" moves the position by a whole cell of 26, while the "1" is as wide as the glyph
    // width of 6. So the drawn text can be wider than the measured one.
    EXPECT_EQ(glyphs->draws[0].destination, URect(26, 0, 32, 30));
    digits->release();
    glyphs->release();
}

// The scale is 30 / 20 = 1.5, which makes a glyph 7 * 1.5 = 10.5 wide. Measuring cuts the sum, 21.
// Drawing cuts each glyph to 10, so "AB" ends at 20.
TEST(BitmapFont, MeasuringTruncatesTheSumWhileDrawingTruncatesEachGlyph)
{
    auto* glyphs = new RecordingBitmap(40, 20);
    UBitmapFont* font = UBitmapFont::create(glyphs, "AB", 2, 7);
    font->setSize(30); // a scaled advance of 30 on cells of 20
    EXPECT_EQ(font->getScaledAdvance(), 30);
    EXPECT_EQ(font->getStringWidth("AB"), 21);
    RecordingDevice d;
    font->drawGlyphs("AB", &d, UPoint(0, 0), 4);
    EXPECT_EQ(glyphs->draws[0].destination, URect(0, 0, 10, 30));
    EXPECT_EQ(glyphs->draws[1].destination, URect(10, 0, 20, 30));
    // Glyphs outside the clip are not drawn; touching counts.
    d.clipRect = URect(10, 0, 12, 5);
    glyphs->draws.clear();
    font->drawGlyphs("ABAB", &d, UPoint(0, 0), 4);
    EXPECT_EQ(glyphs->draws.size(), 2u);
    font->release();
    glyphs->release();
}

TEST(BitmapFont, AlignmentInTheRectangle)
{
    auto* glyphs = new RecordingBitmap(100, 10);
    UBitmapFont* font = UBitmapFont::create(glyphs, "ABCDEFGHIJ", 10, 0); // cells of 10 x 10
    struct Case
    {
        int32_t flags;
        UPoint topLeft;
    } cases[] = {
        {0x11, UPoint(104, 50)}, {0x21, UPoint(104, 60)}, {0x12, UPoint(276, 50)}, {0x00, UPoint(190, 55)},
    };
    for (const Case& c : cases) {
        glyphs->draws.clear();
        RecordingDevice d;
        // "AB" is 20 wide and 10 high, with a margin of 4. At the right it starts at 300 - 20 - 4
        // = 276, and centred at 100 + (200 - 20) / 2 = 190. The margin does not move the text
        // vertically: at the top it stays at 50.
        font->drawString("AB", &d, URect(100, 50, 300, 70), c.flags, 4, 4);
        ASSERT_EQ(glyphs->draws.size(), 2u) << c.flags;
        EXPECT_EQ(glyphs->draws[0].destination.left, c.topLeft.x) << c.flags;
        EXPECT_EQ(glyphs->draws[0].destination.top, c.topLeft.y) << c.flags;
    }
    font->release();
    glyphs->release();
}

TEST(BitmapFont, Utf8TextMapsToWindows1252GlyphsAndOtherCharactersTakeTheFallback)
{
    // 216 cells of 4 pixels in a single row, so a glyph's source x is its index times 4.
    auto* glyphs = new RecordingBitmap(216 * 4, 5);
    UBitmapFont* font = UBitmapFont::create(glyphs, "extended", 216, 0);
    EXPECT_EQ(font->getGlyphIndex(0xC4), 163); // the last of its two places
    EXPECT_EQ(font->getGlyphIndex('?'), 95 + 109);
    RecordingDevice d;
    // "Ä" and "™" (0x99) by their Windows-1252 bytes; an invalid byte reads as one.
    font->drawGlyphs("\xC3\x84\xE2\x84\xA2\xC4", &d, UPoint(0, 0), 4);
    ASSERT_EQ(glyphs->draws.size(), 3u);
    EXPECT_EQ(glyphs->draws[0].source.left, 163 * 4);
    EXPECT_EQ(glyphs->draws[1].source.left, (95 + 42) * 4);
    EXPECT_EQ(glyphs->draws[2].source.left, 163 * 4);

    // "Ж" has no byte: with a fallback font the text goes through it.
    const char* cyrillic = "A\xD0\x96";
    EXPECT_TRUE(UBitmapFont::hasDoubleByteCharacter(cyrillic));
    // Two bytes in UTF-8 are not what counts. The letter has a Windows-1252 byte, so the bitmap
    // font can draw it.
    EXPECT_FALSE(UBitmapFont::hasDoubleByteCharacter("\xC3\x84"));
    EXPECT_FALSE(UBitmapFont::hasDoubleByteCharacter(""));
    glyphs->draws.clear();
    font->drawString(cyrillic, &d, URect(0, 0, 100, 10), 0x11, 0, 4);
    EXPECT_TRUE(d.texts.empty());
    EXPECT_EQ(glyphs->draws.size(), 1u); // without a fallback font: a blank for "Ж"
    font->setFallbackFont(UFont(0, 12));
    // The clone must carry the fallback font along, since the original is released before the
    // clone draws.
    auto* copy = static_cast<UBitmapFont*>(font->clone());
    font->release();
    glyphs->draws.clear();
    copy->drawString(cyrillic, &d, URect(0, 0, 100, 10), 0x11, 0, 4);
    // The whole string goes to the device, with the "A" that has a glyph: one character without a
    // byte switches all of the text.
    EXPECT_EQ(d.texts, std::vector<std::string>{cyrillic});
    EXPECT_TRUE(glyphs->draws.empty());
    copy->release();
    EXPECT_EQ(glyphs->getRefCount(), 1);
    glyphs->release();
}

TEST(BitmapFont, SeveralLinesAreLaidOutByTheSystemFontAndDrawnLineByLine)
{
    auto* glyphs = new RecordingBitmap(100, 10);
    UBitmapFont* font = UBitmapFont::create(glyphs, "ABCDEFGHIJ", 10, 0); // cells of 10 x 10
    const char* text = "AB\nC\n\nDEF";
    const URect rect(100, 50, 300, 250);
    // The breaks and the line height are the system font's at size 12.
    UTextLayout layout(text, rect, UFont(0, 12));
    // The expected positions below rely on these breaks. The empty third line counts as a line and
    // takes up height.
    ASSERT_EQ(layout.countLines(), 4);
    const int32_t lh = layout.getLineHeight();
    ASSERT_GT(lh, 0);
    struct Line
    {
        // The line's index in the layout and the x of its first glyph.
        int32_t line, left;
    };
    struct Case
    {
        int32_t flags;
        // The top of the whole block. For bottom alignment that is the rectangle's lower edge less
        // four line heights.
        int32_t top;
        std::vector<Line> lines; // the empty line draws nothing
    } cases[] = {
        // Right-aligned with the block's margin of 1, from the top: the given margin is not used.
        {0x40 | 0x12, 50, {{0, 300 - 20 - 1}, {1, 300 - 10 - 1}, {3, 300 - 30 - 1}}},
        // Left, stacked upwards from the bottom edge.
        {0x40 | 0x21, 250 - 4 * lh, {{0, 101}, {1, 101}, {3, 101}}},
        // Centred: each line in the middle of the rectangle's width.
        {0x40, 50, {{0, 190}, {1, 195}, {3, 185}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        glyphs->draws.clear();
        RecordingDevice d;
        // Asks for margin 4 and mode 3, but the calls expected below use a margin of 1 and mode 4.
        // With several lines neither argument has an effect.
        font->drawString(text, &d, rect, c.flags, 4, 3);
        std::vector<Call> expected;
        for (const Line& l : c.lines) {
            const char* line = layout.getLine(l.line);
            // Each glyph in the middle of its line's height, as a plain copy.
            const int32_t y = c.top + l.line * lh + (lh - 10) / 2;
            for (int32_t i = 0; line[i]; ++i) {
                // The set begins with "A" and fills one row of cells 10 wide, so "C" is column 2
                // with its source from 20 to 30.
                const int32_t column = line[i] - 'A';
                expected.push_back({URect(column * 10, 0, column * 10 + 10, 10),
                                    URect(l.left + i * 10, y, l.left + i * 10 + 10, y + 10), 4});
            }
        }
        EXPECT_EQ(glyphs->draws, expected);
        EXPECT_TRUE(d.texts.empty());
    }

    // Through the fallback font the lines go out as texts, left and top whatever the flags.
    font->setFallbackFont(UFont(0, 12));
    RecordingDevice d;
    glyphs->draws.clear();
    font->drawString("A\xD0\x96\nB", &d, rect, 0x40 | 0x22, 4, 4);
    // The second line has a glyph for its "B" and still goes out as text, because the choice is
    // made once for the whole string. The line break itself is not passed on.
    EXPECT_EQ(d.texts, (std::vector<std::string>{"A\xD0\x96", "B"}));
    EXPECT_TRUE(glyphs->draws.empty());
    font->release();
    glyphs->release();
}

// Each case leaves the font without a usable cell: no or negative columns, no characters, 3 pixels
// shared by 4 columns, which gives a width of 0, or no bitmap at all.
TEST(BitmapFont, NoColumnsAnEmptySetOrEmptyCellsDrawNothing)
{
    auto* glyphs = new RecordingBitmap(20, 10);
    auto* tiny = new RecordingBitmap(3, 10);
    struct Case
    {
        UBitmap* bitmap;
        const char* set;
        int32_t columns;
    } cases[] = {{glyphs, "AB", 0}, {glyphs, "AB", -2}, {glyphs, "", 4}, {tiny, "AB", 4}, {nullptr, "AB", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        UBitmapFont* font = UBitmapFont::create(c.bitmap, c.set, c.columns, 0);
        // Sets a size on purpose, since scaling relates it to the cell height and has to cope with
        // a font that has no cells.
        font->setSize(20);
        RecordingDevice d;
        font->drawString("AB", &d, URect(0, 0, 50, 50), 0, 0, 4);
        EXPECT_EQ(font->getStringWidth("AB"), 0);
        EXPECT_TRUE(d.bitmaps.empty());
        font->release();
    }
    tiny->release();
    glyphs->release();
}

} // namespace bitmapkinds
