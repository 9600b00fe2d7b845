/*
 * Draws through a UScreen into a bitmap held in memory and reads the pixels back, so that lines,
 * fills, text, clipping and scrolling can be checked exactly. TestWindow owns that bitmap: the
 * screen fetches a device context from it, draws into the store, gives the context back when it
 * ends and reports areas to repaint, while the window counts or collects those calls. Tests that
 * compare the number of black pixels with an expected count catch stray ink as well as missing
 * ink. Resource lookup and the conversion of native paths to file URLs are tested on their own,
 * without a window.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UResourceRef.h"
#include "framework/gui/draw/UScreen.h"

namespace {

// A window as far as a screen needs one: a backing store at an offset.
class TestWindow : public UDrawDeviceOwner
{
public:
    // The store starts opaque white, so any black pixel found later was put there by the device
    // under test.
    explicit TestWindow(int w = 64, int h = 48) : store(w, h) { store.fill(0xFFFFFFFFu); }
    // Makes a new context per call and keeps it in contexts, so the returned pointer stays valid
    // until the window itself goes, even after it was given back. The vector may reallocate, but
    // that moves the unique_ptrs and not the contexts they point to.
    platform::DeviceContext* getDeviceContext() override
    {
        ++gets;
        contexts.push_back(std::make_unique<platform::DeviceContext>(&store));
        return contexts.back().get();
    }
    void releaseDeviceContext(platform::DeviceContext*) override { ++releases; }
    void setOwnDevice(UDrawDevice* d) override { device = d; }
    UDrawDevice* getOwnDevice() const override { return device; }
    // Collects the area and redraws nothing, so a test can compare the sum of what was
    // invalidated.
    void invalidateAndRedraw(const platform::Region& r) override { invalid.unite(r); }

    // The mask drops the alpha byte. Pure black counts and nothing near it: antialiased text edges
    // or a red pen do not.
    bool black(int x, int y) const { return (store.at(x, y) & 0xFFFFFF) == 0; }
    int countBlack() const
    {
        int n = 0;
        for (int y = 0; y < store.height(); ++y)
            for (int x = 0; x < store.width(); ++x)
                n += black(x, y);
        return n;
    }

    // Declared before contexts on purpose: members are destroyed in reverse order, so the
    // contexts, which point at this bitmap, go first.
    platform::Bitmap store;
    std::vector<std::unique_ptr<platform::DeviceContext>> contexts;
    UDrawDevice* device = nullptr;
    int gets = 0, releases = 0;
    platform::Region invalid;
};

TEST(UScreen, TakesAndGivesBackTheContextOnce)
{
    TestWindow window;
    {
        UScreen* screen = new UScreen(&window);
        EXPECT_EQ(window.getOwnDevice(), screen);
        EXPECT_TRUE(screen->ownsDeviceContext());
        // Drops the one reference, which ends the screen; its destructor has to give the context
        // back and clear the window's own device, as checked below.
        screen->removeReference();
    }
    EXPECT_EQ(window.gets, 1);
    EXPECT_EQ(window.releases, 1);
    EXPECT_EQ(window.getOwnDevice(), nullptr);
    // A context passed in is borrowed. Neither the screen nor its copy may give it back, so the
    // count of releases stays at 1 after both are gone.
    platform::DeviceContext paint(&window.store);
    {
        UScreen screen(&window, &paint);
        EXPECT_FALSE(screen.ownsDeviceContext());
        UScreen copy(screen);
        EXPECT_FALSE(copy.ownsDeviceContext());
    }
    EXPECT_EQ(window.releases, 1);
}

TEST(UPhysicalDrawDevice, ClipAndObjectCaching)
{
    TestWindow window;
    UScreen screen(&window);
    // The right edge 5 lies left of the left edge 10. The device stores an empty clip by pulling
    // left back to 5, giving (5, 10, 5, 20), and does not swap the two sides.
    screen.setClipRect(URect(10, 10, 5, 20));
    URect clip;
    screen.getClipRect(clip);
    EXPECT_EQ(static_cast<FTypes::Rect&>(clip), FTypes::Rect(5, 10, 5, 20));
    screen.setBrushColor(0);
    screen.fillRect(URect(0, 0, 10, 10));
    EXPECT_EQ(window.countBlack(), 0); // an empty clip draws nothing
    screen.setClipRect(URect(-30000, -30000, 30000, 30000));
    // Read after the first fillRect, so a brush already made for colour 0 is part of the starting
    // count.
    int before = screen.getCreatedObjectCount();
    screen.fillRect(URect(0, 0, 2, 2));
    screen.fillRect(URect(4, 0, 6, 2));
    EXPECT_EQ(screen.getCreatedObjectCount(), before); // same colour: no new brush
    screen.setBrushColor(12);
    screen.fillRect(URect(8, 0, 10, 2));
    EXPECT_EQ(screen.getCreatedObjectCount(), before + 1);
    // The two black squares give 2 * 4 = 8 pixels; the third square has colour 12, which is not
    // black and so adds none.
    EXPECT_EQ(window.countBlack(), 8);
}

TEST(UPhysicalDrawDevice, LinesAndFrames)
{
    struct Row
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // what they need arrives through the device.
        void (*draw)(UPhysicalDrawDevice&);
        std::vector<std::pair<int, int>> pixels;
    };
    auto hline = [](int from, int to) {
        std::vector<std::pair<int, int>> p;
        for (int x = from; x <= to; ++x)
            p.push_back({x, 5});
        return p;
    };
    // The outline of a 10 by 5 rectangle with right and bottom exclusive: columns 0 to 9 and rows
    // 0 to 4. The second loop leaves out rows 0 and 4, because a corner listed twice would spoil
    // the comparison of counts: 20 + 6 = 26 pixels.
    std::vector<std::pair<int, int>> frame;
    for (int x = 0; x < 10; ++x)
        frame.push_back({x, 0}), frame.push_back({x, 4});
    for (int y = 1; y < 4; ++y)
        frame.push_back({0, y}), frame.push_back({9, y});
    const Row rows[] = {
        {"horizontal includes its end", [](UPhysicalDrawDevice& d) { d.moveTo(UPoint(0, 5)); d.lineTo(UPoint(10, 5)); }, hline(0, 10)},
        {"backwards the same", [](UPhysicalDrawDevice& d) { d.moveTo(UPoint(10, 5)); d.lineTo(UPoint(0, 5)); }, hline(0, 10)},
        {"dotted from outside", [](UPhysicalDrawDevice& d) {
             // The dots are counted from the start of the line, not from the window's edge: from
             // -3 every second pixel is set, so -3 and -1 fall outside and 1, 3 and 5 show.
             UPen pen(0);
             pen.dotted = 1;
             d.setPen(pen);
             d.moveTo(UPoint(-3, 5));
             d.lineTo(UPoint(6, 5));
         }, {{1, 5}, {3, 5}, {5, 5}}},
        {"frame", [](UPhysicalDrawDevice& d) { d.frameRect(URect(0, 0, 10, 5)); }, frame},
    };
    for (const Row& r : rows) {
        // A new window and screen for each row keep pixels, pen and position of one case out of
        // the next.
        TestWindow window;
        UScreen screen(&window);
        r.draw(screen);
        // With no pixel listed twice, an equal count together with the loop below means that
        // exactly the listed pixels are black.
        EXPECT_EQ(window.countBlack(), int(r.pixels.size())) << r.what;
        for (auto [x, y] : r.pixels)
            EXPECT_TRUE(window.black(x, y)) << r.what << " " << x << "," << y;
    }
}

TEST(UPhysicalDrawDevice, DrawLinesBatchesAndSegments)
{
    // The count is in integers, four to a segment: 2048 makes 512 segments and 2052 makes 513, so
    // the second run has to draw one segment beyond the first.
    for (int32_t count : {2048, 2052}) {
        TestWindow window(600, 10);
        UScreen screen(&window);
        std::vector<int32_t> c;
        for (int32_t i = 0; i < count / 4; ++i) {
            // Both runs stay below 600 segments, so each one gets a column of its own and none is
            // counted twice.
            int32_t x = i % 600;
            c.insert(c.end(), {x, 0, x, 3});
        }
        screen.drawLines(c.data(), count);
        EXPECT_EQ(window.countBlack(), count / 4 * 3) << count; // every whole segment, ends left out
    }
}

TEST(UPhysicalDrawDevice, TextOutsideTheRangeAndAlignment)
{
    // Fontconfig takes its configuration file from this variable, so it is set before a font is
    // selected here. It stays set for the rest of the process.
    setenv("FONTCONFIG_FILE", testsupport::pinnedFontsConfig().c_str(), 1);
    TestWindow window(200, 40);
    UScreen screen(&window);
    screen.setFont(UFont(1, 14));
    screen.drawString("Hello", UPoint(40000, 20));
    EXPECT_EQ(window.countBlack(), 0);
    // Null text has to be accepted; the test asks no more than that the call returns.
    screen.drawString(nullptr, UPoint(0, 20));
    UFontMetrics m;
    screen.getFontMetrics(m);
    EXPECT_GT(m.ascent, 8);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    int32_t w = screen.getStringWidth("HH");
    EXPECT_GT(w, 10);
    URect bounds;
    screen.getStringBounds("HH", bounds);
    EXPECT_EQ(static_cast<FTypes::Rect&>(bounds), FTypes::Rect(0, 0, w, m.height));
    // Right-aligned with a margin: the ink ends left of right - margin.
    screen.drawStringAligned("HH", URect(0, 0, 100, 20), 0x12, 4);
    // Looks for the rightmost and lowest pixel that is not pure white, so faint antialiased edges
    // count as ink. Values left at -1 would mean that no text was drawn.
    int right = -1, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if ((window.store.at(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    EXPECT_NEAR(right, 100 - 4 - 1 - 1, 2);
    EXPECT_NEAR(bottom, m.ascent - m.descent - 1, 1); // capital letters end on the baseline
}

// The scheme's fonts name no face: their size and weight must still reach
// the text, and they must not keep the face of a font selected before them.
TEST(UPhysicalDrawDevice, AFontWithoutAFaceKeepsItsSizeAndWeight)
{
    TestWindow window(200, 40);
    UScreen screen(&window);
    // Selects the font, fills in its metrics and returns the width of a fixed text. The font stays
    // selected afterwards, which is how the last case below brings in an earlier face.
    auto measure = [&](const UFont& font, UFontMetrics& m) {
        screen.setFont(font);
        screen.getFontMetrics(m);
        return screen.getStringWidth("Wide text");
    };
    UFontMetrics plain, m;
    const int32_t plainWidth = measure(UFont(), plain);
    // Guards the comparisons below: with a width of 0 everywhere, the cases that expect equal
    // widths would pass without any text being measured.
    ASSERT_GT(plainWidth, 30);
    struct Case
    {
        const char* what;
        UFont before; // selected first
        int32_t size;
        int16_t style;
        // False asks for equality with the default font, not merely for "no larger".
        bool wider, taller;
    };
    const Case cases[] = {
        {"the default size", UFont(), 12, 0, false, false},
        {"a larger size", UFont(), 16, 0, true, true},
        {"bold", UFont(), 12, UFont::kBold, true, false},
        {"after another face", UFont(3, 20), 12, 0, false, false},
    };
    for (const Case& c : cases) {
        UFontMetrics before;
        measure(c.before, before);
        // Only size and style are set, so the face name stays null; the assertion below makes sure
        // the case really tests a font without a face.
        UFont font;
        font.setSize(c.size);
        font.setStyle(c.style);
        ASSERT_EQ(font.getFaceName(), nullptr);
        const int32_t w = measure(font, m);
        if (c.wider)
            EXPECT_GT(w, plainWidth) << c.what;
        else
            EXPECT_EQ(w, plainWidth) << c.what;
        if (c.taller)
            EXPECT_GT(m.ascent, plain.ascent + 2) << c.what;
        else
            EXPECT_EQ(m.height, plain.height) << c.what;
    }
}

TEST(UPhysicalDrawDevice, EllipseKeepsThePenAndScrollInvalidates)
{
    TestWindow window;
    UScreen screen(&window);
    UPen pen(12);
    pen.width = 3;
    screen.setPen(pen);
    screen.setBrushColor(0);
    screen.fillEllipse(URect(0, 0, 20, 10));
    EXPECT_EQ(screen.getPen().width, 3);
    EXPECT_EQ(screen.getPen().color.getRGB(), 0xFF0000);
    EXPECT_TRUE(window.black(10, 5));
    EXPECT_TRUE(window.black(0, 5)); // outlined in the brush colour, not the red pen
    // Moves the picture down by 10: the black pixel at (10, 5) turns up at (10, 15). The uncovered
    // strip, rows 0 to 9 over the full width, is what has to be reported for repainting.
    screen.scrollRect(URect(0, 0, 64, 48), UPoint(0, 10));
    EXPECT_TRUE(window.black(10, 15));
    EXPECT_EQ(window.invalid, platform::Region(platform::IRect{0, 0, 64, 10}));
}

TEST(UPhysicalDrawDevice, FailuresWithoutAContext)
{
    UScreen screen(nullptr);
    EXPECT_FALSE(screen.selectPen());
    EXPECT_FALSE(screen.selectBrush());
    EXPECT_FALSE(screen.selectFont());
    EXPECT_EQ(screen.getStringWidth("x"), 0);
    screen.lineTo(UPoint(5, 5)); // nothing to draw on: nothing happens
    // The position moves although nothing was drawn.
    EXPECT_EQ(screen.getPosition().x, 5);
    UBitmap bitmap(4, 4);
    EXPECT_FALSE(bitmap.draw(screen, URect(0, 0, 4, 4), URect(0, 0, 4, 4), UBitmap::kModePlainCopy));
}

TEST(UResourceRef, FindsEmbeddedDataAndCursors)
{
    UResourceRef skin(UResourceRef::kData, "skin.xml");
    EXPECT_EQ(skin.getSize(), 16);
    // The stream is reference counted, so the deleter drops a reference and must not be replaced
    // by a plain delete.
    std::unique_ptr<FMemoryStream, void (*)(FMemoryStream*)> stream(skin.openResourceStream(),
                                                                   [](FMemoryStream* s) { s->removeReference(); });
    ASSERT_NE(stream, nullptr);
    // One byte more than the resource holds, zeroed, so the 16 bytes read end up terminated for
    // the string comparison.
    char text[17] = {};
    EXPECT_EQ(stream->read(text, 16), 16);
    EXPECT_STREQ(text, "Hello resources\n");
    EXPECT_LT(stream->write("x", 1), 1); // read-only
    UResourceRef empty(UResourceRef::kData, "Empty");
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_EQ(UResourceRef(UResourceRef::kData, 7).getSize(), 16);
    EXPECT_EQ(UResourceRef(UResourceRef::kData, "skin.xml").loadCursor(), nullptr);
    EXPECT_NE(UResourceRef(UResourceRef::kCursor, "hand").loadCursor(), nullptr);
    // A cursor reference still opens a data resource of that name.
    UResourceRef byCursor(UResourceRef::kCursor, "skin.xml");
    FMemoryStream* s = byCursor.openResourceStream();
    ASSERT_NE(s, nullptr);
    s->removeReference();
    EXPECT_EQ(UResourceRef(UResourceRef::kData, "missing").openResourceStream(), nullptr);
    // The size honours the kind of the reference and finds no cursor of this name, although
    // opening a stream through such a reference works.
    EXPECT_EQ(UResourceRef(UResourceRef::kCursor, "skin.xml").getSize(), 0);
}

} // namespace

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/draw/UObjectFilter.h"

namespace {

TEST(UObjectFilter, NativePathsBecomeFileUrls)
{
    UrlFromPathFilter* filter = new UrlFromPathFilter();
    FNPath path("/Samples/Piano/C3.wav", 0);
    EXPECT_TRUE(filter->canConvert(&path));
    // The converted object comes with a reference that the caller has to drop. An object of
    // another class, like the rectangle below, gives null.
    CmObject* converted = filter->convert(&path);
    ASSERT_NE(converted, nullptr);
    FUrl* url = cmCast<FUrl>(converted);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url->getProtocol().text(), "file");
    // The path part follows the slash that ends the (empty) host: file:///Samples/...
    EXPECT_STREQ(url->getPath().text(), "Samples/Piano/C3.wav");
    converted->removeReference();
    URect notAPath;
    EXPECT_FALSE(filter->canConvert(&notAPath));
    EXPECT_EQ(filter->convert(&notAPath), nullptr);
    filter->removeReference();
}

} // namespace

namespace {

TEST(UPhysicalDrawDevice, InvertingPenTwiceRestoresThePixels)
{
    TestWindow window;
    // Red follows x and green follows y, so neighbours differ and a misplaced pixel shows. The
    // largest values, 63 * 4 = 252 and 47 * 5 = 235, still fit a byte.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            window.store.at(x, y) = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x33;
    platform::Bitmap before = window.store;
    UScreen screen(&window);
    UPen pen(0);
    // The mode stores NOT (pen XOR pixel). With pen 0 that inverts: blue 0x33 becomes 0xCC and
    // then 0x33 again, provided both passes touch the same pixels equally often.
    pen.mode = UPen::kModeNotXor;
    for (int32_t width : {1, 4}) {
        pen.width = width;
        screen.setPen(pen);
        UPolygon zigzag;
        zigzag.addPoint(3, 3);
        zigzag.addPoint(30, 20);
        zigzag.addPoint(5, 40);
        zigzag.addPoint(60, 44);
        for (int pass = 0; pass < 2; ++pass) {
            screen.frameRect(URect(2, 2, 50, 30));
            screen.frameEllipse(URect(10, 5, 60, 45));
            screen.drawPolyline(zigzag);
            screen.framePolygon(zigzag);
            // Without this check a device that draws nothing would pass the comparison after the
            // second pass.
            if (pass == 0) {
                EXPECT_FALSE(window.store == before);
            }
        }
        EXPECT_TRUE(window.store == before) << "width " << width;
    }
}

} // namespace
