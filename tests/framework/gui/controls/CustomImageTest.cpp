// The custom image as X shows it after a picture file is dropped on it,
// stretched or at its natural size; what it refuses (files that are no
// images or give no pixels, drags over a control lying on top); the scaled
// copy made only for a new size; and the choice kept in the settings.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/BmpFile.h"
#include "tests/support/TempHome.h"

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UCustomImage.h"
#include "framework/gui/controls/UDragDataObject.h"
#include "framework/gui/controls/UDragPack.h"
#include "platform/gui/DragDrop.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/UImagePreview.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace customimagetest {

// Window ground and skin bitmap, as 0xRRGGBB. Both differ from the picture's blocks, whose blue
// byte is 0x80, so a wrong layer showing through cannot pass for the right one.
constexpr uint32_t kBack = 0x203040;
constexpr uint32_t kSkin = 0x10A0F0;

// The dropped picture: 4 x 4 blocks of 100 pixels, each its own colour.
uint32_t blockColour(int32_t bx, int32_t by) { return uint32_t(0x20 + bx * 0x40) << 16 | uint32_t(0x20 + by * 0x40) << 8 | 0x80; }
// Integer division finds the block: 250,130 lies in block 2,1 and gives 0xA06080. The same
// function writes the file and later serves as the rule for the natural-size view, so both sides
// follow one definition.
uint32_t pictureAt(int32_t x, int32_t y) { return blockColour(x / 100, y / 100); }

// A failed assertion returns from this helper only, not from the calling test, which goes on and
// then fails where the picture is expected.
void writeBmp(const std::string& file, int32_t w, int32_t h, uint32_t (*colour)(int32_t, int32_t))
{
    const std::vector<uint8_t> out = testsupport::bmpBytes(w, h, colour);
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// Writes exactly the characters of the text; the closing zero does not go into the file.
void writeText(const std::string& file, const char* text)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs(text, f);
    std::fclose(f);
}

// The caller owns the returned bitmap and must release it. The colour is made opaque here, while
// the comparisons look at the lower 24 bits only.
UBitmap* solid(int32_t w, int32_t h, uint32_t colour)
{
    platform::Bitmap p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.at(x, y) = 0xFF000000u | colour;
    return new UBitmap(std::move(p));
}

// A drag of another program carrying one file.
UDragPack* fileDrag(const std::string& file)
{
    // The package takes its own reference in add, so the one from new is given back at once. The
    // caller releases the package, and the path goes with it.
    auto* pack = new UDragPack();
    auto* path = new FNPath(file.c_str(), kPathFile);
    pack->add(path);
    path->release();
    return pack;
}

// A window of 240 x 160 with a known ground, a skin bitmap of 200 x 100 and a picture file of 400
// x 400. Tests put custom images into the window, drop the file on them and compare pixels with
// what X shows.
class CustomImages : public controllertest::ControllerFixture
{
protected:
    static constexpr int32_t W = 240, H = 160;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        // An image that is attached restores a stored path, so a choice left in the pool would
        // replace the skin's bitmap these tests start from.
        getDefaultPool()->removeDefaults("UCustomImage");
        picture = dir.path() + "/picture.bmp";
        writeBmp(picture, 400, 400, pictureAt);
        // Images built with an empty rectangle take this size, which is why later tests check 200
        // x 100 pixels for them.
        skin = solid(200, 100, kSkin);
        window = new UWindow(URect(30, 30, 30 + W, 30 + H), 0, FString("custom"));
        UColor back;
        back.setRGB(int32_t(kBack));
        window->setBackgroundColor(UBrush(back));
    }
    void TearDown() override
    {
        window->close();
        pump();
        skin->release();
        // Cleared after the window is closed, because an image writes its choice into the pool
        // when it is removed.
        getDefaultPool()->removeDefaults("UCustomImage");
        ControllerFixture::TearDown();
    }
    platform::Bitmap shown() { return xscreenshot::shown(window->getHandle(), {0, 0, W, H}, [this] { pump(); }); }
    // The mouse over a point of the window's client area.
    void mouseAt(int32_t x, int32_t y)
    {
        // The conversion changes the point in place, from window to screen coordinates; the pump
        // then delivers the move before the test goes on.
        UPoint p(x, y);
        window->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        pump();
    }
    template <typename Rule>
    static ::testing::AssertionResult matches(const platform::Bitmap& px, const URect& area, Rule rule)
    {
        // Right and bottom are exclusive. The rule gets positions relative to the area, so the
        // same rule fits wherever the view lies. The first wrong pixel ends the comparison and is
        // reported in window coordinates.
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x) {
                const uint32_t want = rule(x - area.left, y - area.top), got = px.at(x, y) & 0xFFFFFF;
                if (want != got) {
                    std::ostringstream s;
                    s << "at " << x << "," << y << std::hex << ": X shows " << got << ", the rule gives " << want;
                    return ::testing::AssertionFailure() << s.str();
                }
            }
        return ::testing::AssertionSuccess();
    }

    // Both directories exist before SetUp runs and go after TearDown, so the picture file stays
    // readable for the whole test.
    testsupport::TempHome home;
    testsupport::TempDir dir;
    std::string picture;
    // The fixture holds the reference from new until TearDown; tests hand the bitmap to their
    // images without releasing it.
    UBitmap* skin = nullptr;
    UWindow* window = nullptr;
};

TEST_F(CustomImages, ADroppedPictureIsSqueezedToTheViewOrShownAtItsSize)
{
    // Type 17 gives the image that squeezes its picture into the view, type 16, used further down,
    // the one that keeps the natural size.
    UImage* stretched = createImageView(URect(10, 10, 210, 110), skin, 17);
    ASSERT_TRUE(stretched && stretched->isTypeOf("UCustomImage"));
    auto* custom = static_cast<UCustomImage*>(stretched);
    window->addView(custom);
    ASSERT_TRUE(window->show());
    EXPECT_TRUE(matches(shown(), URect(10, 10, 210, 110), [](int32_t, int32_t) { return kSkin; }))
        << "the skin's bitmap before a drop";

    // Window point 50,50 is the image's own 40,40, since the image starts at 10,10. The mouse and
    // the point handed to the drag methods have to name the same place.
    mouseAt(50, 50);
    UDragPack* drag = fileDrag(picture);
    EXPECT_TRUE(custom->onDragEnter(UPoint(40, 40), drag));
    EXPECT_TRUE(custom->onDragOver(UPoint(40, 40), drag));
    EXPECT_EQ(custom->onDrop(UPoint(40, 40), drag), UDragPack::kCopied);
    ASSERT_TRUE(custom->getPath());
    // 400 x 400 into 200 x 100: each 100-pixel block becomes 50 x 25. The
    // block edges may blend; two pixels in from each edge they are exact.
    platform::Bitmap px = shown();
    // Block 2,1, for example, is checked from 112,37 up to but not including 158,58.
    for (int32_t by = 0; by < 4; ++by)
        for (int32_t bx = 0; bx < 4; ++bx)
            EXPECT_TRUE(matches(px, URect(10 + bx * 50 + 2, 10 + by * 25 + 2, 10 + bx * 50 + 48, 10 + by * 25 + 23),
                                [&](int32_t, int32_t) { return blockColour(bx, by); }))
                << "block " << bx << "," << by;
    // The strip to the right of the view must keep the window's ground: the picture may not be
    // drawn past the view.
    EXPECT_TRUE(matches(px, URect(210, 10, 240, 110), [](int32_t, int32_t) { return kBack; }));

    // Natural size: the picture's top-left 200 x 100 pixels.
    UImage* natural = createImageView(URect(10, 10, 210, 110), skin, 16);
    // Removing a view hands it back instead of destroying it, so it has to be released here. The
    // window then holds only the natural-size image when X is asked again.
    window->removeView(custom);
    custom->release();
    window->addView(natural);
    mouseAt(50, 50);
    // The package of the first drop is used again: a drop reads the path but leaves the package as
    // it was.
    EXPECT_EQ(natural->onDrop(UPoint(40, 40), drag), UDragPack::kCopied);
    // Area pixel 0,0 is picture pixel 0,0, so the file's own rule applies unchanged. The 200 x 100
    // area shows blocks 0,0 and 1,0.
    EXPECT_TRUE(matches(shown(), URect(10, 10, 210, 110), pictureAt));
    drag->release();
}

// Another program drops a file on the window: its drop target hands the
// path to the custom image under the point.
TEST_F(CustomImages, AFileDroppedFromAnotherProgramReplacesThePicture)
{
    window->addView(new UCustomImage(URect(10, 10, 210, 110), skin, 17, nullptr));
    ASSERT_TRUE(window->show());
    UDragPack* carried = fileDrag(picture);
    // Wrapped as a data object, the package reaches the target through the platform's interface,
    // as a file list from outside would.
    UDragDataObject* data = new UDragDataObject(carried);
    platform::IDropTarget* target = platform::getDropTarget(window->getHandle());
    ASSERT_TRUE(target);
    UPoint at(60, 60);
    window->getScreenPosition(at);
    platform::setCursorPos({at.x, at.y});
    platform::injectMouseMove({at.x, at.y});
    pump();
    // The effect goes in as what the source allows and comes out as what the target chose, so it
    // is set afresh before each call.
    uint32_t effect = platform::DROPEFFECT_COPY;
    target->dragEnter(data, 0, {at.x, at.y}, &effect);
    EXPECT_EQ(effect, platform::DROPEFFECT_COPY) << "taken at the entry";
    effect = platform::DROPEFFECT_COPY;
    target->dragOver(0, {at.x, at.y}, &effect);
    effect = platform::DROPEFFECT_COPY;
    target->drop(data, 0, {at.x, at.y}, &effect);
    EXPECT_EQ(effect, platform::DROPEFFECT_COPY);
    data->release();
    carried->release();
    const platform::Bitmap px = shown();
    // Samples the middle of each 50 x 25 block, away from blended edges: block 1,2 is read at
    // 85,72.
    for (int32_t by = 0; by < 4; ++by)
        for (int32_t bx = 0; bx < 4; ++bx)
            EXPECT_EQ(px.at(10 + bx * 50 + 25, 10 + by * 25 + 12) & 0xFFFFFF, blockColour(bx, by)) << bx << "," << by;
}

TEST_F(CustomImages, FilesThatAreNoPicturesAreNotTaken)
{
    auto* custom = new UCustomImage(URect(0, 0, 0, 0), skin, 17, nullptr);
    window->addView(custom);
    window->show();
    mouseAt(20, 20);
    // The entry is judged by the kind of file, without reading it, so a file that does not exist
    // is still let in. The drop has to load it and answers not taken for all three cases.
    struct Case
    {
        const char* name;
        const char* content;
        bool entered;
    } cases[] = {
        {"notes.txt", "not a picture", false},    // no image type: refused at once
        {"broken.bmp", "BM but no pixels", true}, // an image type whose file gives nothing
        {"missing.bmp", nullptr, true},
    };
    for (const Case& c : cases) {
        const std::string file = dir.path() + "/" + c.name;
        // Without content no file is written, which makes the path point at nothing.
        if (c.content)
            writeText(file, c.content);
        UDragPack* drag = fileDrag(file);
        // The cases share one image. That works because a refused drop leaves neither a path nor a
        // changed bitmap behind for the next case.
        EXPECT_EQ(custom->onDragEnter(UPoint(20, 20), drag), c.entered) << c.name;
        EXPECT_EQ(custom->onDrop(UPoint(20, 20), drag), UDragPack::kNotTaken) << c.name;
        EXPECT_FALSE(custom->getPath()) << c.name;
        EXPECT_EQ(custom->getPicture()->getSource(), skin) << c.name;
        drag->release();
    }
    // A package without objects has no path to judge: the entry is refused and the drop answers 0.
    UDragPack empty;
    EXPECT_FALSE(custom->onDragEnter(UPoint(20, 20), &empty));
    EXPECT_EQ(custom->onDrop(UPoint(20, 20), &empty), 0);
    EXPECT_TRUE(matches(shown(), URect(0, 0, 200, 100), [](int32_t, int32_t) { return kSkin; }));
}

TEST_F(CustomImages, ADragOverAControlOnTopIsRefusedButNotOverAnImageOrFrame)
{
    auto* custom = new UCustomImage(URect(0, 0, 0, 0), skin, 16, nullptr);
    auto* control = new UView(URect(10, 10, 40, 30), FString("button"));
    UBitmap* small = solid(20, 20, 0x808080);
    auto* image = new UImage(URect(60, 10, 0, 0), small);
    auto* frame = new UFrame(URect(100, 10, 140, 40), UFrame::kFrameRect, FString());
    // Order matters: views added later lie above the custom image, which covers 200 x 100 from the
    // window's corner.
    for (UView* v : std::vector<UView*>{custom, control, image, frame})
        window->addView(v);
    window->show();
    UDragPack* drag = fileDrag(picture);
    // 20,20 hits the control (10 to 40 across), 70,20 the image of 20 x 20 at 60,10, 120,20 the
    // frame, and 150,60 nothing but the custom image. Only the control keeps the drag for itself.
    struct Case
    {
        int32_t x, y;
        bool accepted;
    } cases[] = {{20, 20, false}, {70, 20, true}, {120, 20, true}, {150, 60, true}};
    for (const Case& c : cases) {
        // The custom image starts at 0,0, so its local points equal the window's and one pair of
        // numbers serves the mouse and the question.
        mouseAt(c.x, c.y);
        EXPECT_EQ(custom->onDragEnter(UPoint(c.x, c.y), drag), c.accepted) << c.x;
        EXPECT_EQ(custom->onDragOver(UPoint(c.x, c.y), drag), c.accepted) << c.x;
    }
    drag->release();
    small->release();
}

TEST_F(CustomImages, TheScaledCopyIsMadeOnlyForANewSize)
{
    UBitmap* source = solid(40, 20, kSkin);
    UScaledBitmapCache cache(source, UPoint(40, 20));
    EXPECT_EQ(cache.getScaled(), source) << "the same size needs no copy";
    // A new size alone changes nothing the caller holds; the copy is asked for with getScaled. The
    // test does not release what it gets, as the copy belongs to the cache.
    cache.resize(UPoint(80, 30));
    UBitmap* first = cache.getScaled();
    ASSERT_TRUE(first);
    EXPECT_NE(first, source);
    EXPECT_EQ(first->getWidth(), 80);
    // Setting the size it already has must not drop the copy. The same pointer as before shows
    // that nothing was scaled again.
    cache.resize(UPoint(80, 30));
    EXPECT_EQ(cache.getScaled(), first) << "kept for the size it was made for";
    // A view without area gets no scaled bitmap, and draws nothing from one.
    cache.resize(UPoint(0, 30));
    EXPECT_FALSE(cache.getScaled());
    cache.resize(UPoint(10, 0));
    EXPECT_FALSE(cache.getScaled());
    source->release();

    auto* empty = new UCustomImage(URect(5, 5, 5, 105), skin, 17, nullptr);
    // An empty rectangle given to the constructor is replaced by the bitmap's size, so the width
    // of 0 is set once more here.
    empty->setSize(URect(5, 5, 5, 105), false);
    window->addView(empty);
    window->show();
    // Drawing a view without width has to succeed although there is no scaled bitmap to draw from.
    EXPECT_TRUE(empty->drawFrame(URect(0, 0, 10, 10)));
    EXPECT_FALSE(empty->getPicture()->getScaled());
}

TEST_F(CustomImages, TheChoiceIsStoredWhenRemovedAndRestoredWhenAttached)
{
    auto* first = new UCustomImage(URect(0, 0, 0, 0), skin, 16, nullptr);
    window->addView(first);
    window->show();
    EXPECT_STREQ(first->getSettingsKey().text(), "UCustomImage") << "outside a base view, without a skin name";
    mouseAt(20, 20);
    UDragPack* drag = fileDrag(picture);
    ASSERT_EQ(first->onDrop(UPoint(20, 20), drag), 2);
    drag->release();
    // A drop alone does not touch the settings; removing the view from the window is what writes
    // the entry.
    EXPECT_FALSE(getDefaultPool()->getObject("UCustomImage", "Path", "FNPath")) << "stored only when removed";
    window->removeView(first);
    auto* stored = static_cast<FNPath*>(getDefaultPool()->getObject("UCustomImage", "Path", "FNPath"));
    ASSERT_TRUE(stored);
    // The pool's path has to be an object of its own, because the image and its path are released
    // next while the entry must stay usable.
    EXPECT_NE(stored, first->getPath()) << "a copy";
    first->release();

    // With the same class and no name of its own, this image has the same settings key as the
    // first and so finds that image's entry.
    auto* second = new UCustomImage(URect(0, 0, 0, 0), skin, 16, nullptr);
    window->addView(second);
    ASSERT_TRUE(second->getPath());
    EXPECT_TRUE(matches(shown(), URect(0, 0, 200, 100), pictureAt)) << "restored";

    // Forgetting the choice brings the skin's bitmap back and clears the entry.
    second->handleDefault();
    EXPECT_FALSE(second->getPath());
    EXPECT_FALSE(getDefaultPool()->getObject("UCustomImage", "Path", "FNPath"));
    EXPECT_TRUE(matches(shown(), URect(0, 0, 200, 100), [](int32_t, int32_t) { return kSkin; }));

    // A stored file that can no longer be read leaves the skin's bitmap.
    getDefaultPool()->setObject("UCustomImage", "Path", new FNPath((dir.path() + "/gone.bmp").c_str(), kPathFile));
    // Placed at 120, below the second image, which ends at 100.
    auto* third = new UCustomImage(URect(0, 120, 0, 0), skin, 16, nullptr);
    window->addView(third);
    EXPECT_FALSE(third->getPath());
    // A failed load must leave the image as if nothing had been stored: no path, and the skin's
    // bitmap as source.
    EXPECT_EQ(third->getPicture()->getSource(), skin);
    EXPECT_TRUE(getDefaultPool()->getObject("UCustomImage", "Path", "FNPath")) << "the entry stays";
}

TEST_F(CustomImages, CopiesShareThePictureAndTheFactoryNeedsABitmap)
{
    EXPECT_EQ(createImageView(URect(0, 0, 10, 10), nullptr, 16), nullptr);
    EXPECT_EQ(createImageView(URect(0, 0, 10, 10), nullptr, 17), nullptr);
    // A name passed here takes the place of the class name as the settings key, and the clone has
    // to carry it along.
    auto* custom = new UCustomImage(URect(0, 0, 0, 0), skin, 17, "Key");
    auto* copy = static_cast<UCustomImage*>(custom->clone());
    EXPECT_EQ(copy->getPicture(), custom->getPicture());
    EXPECT_STREQ(copy->getSettingsKey().text(), "Key");
    EXPECT_EQ(copy->getType(), 17);
    EXPECT_TRUE(copy->isTypeOf("UImage"));
    // Counted after cloning, so both images are registered. A drop by exactly one shows that the
    // released image took back its own registration and left the clone's alone.
    const int32_t observers = UIWizardObserver::countObservers();
    custom->release();
    EXPECT_EQ(UIWizardObserver::countObservers(), observers - 1);
    copy->release();
}

// The open dialog's preview: the file under the selection, fitted.
TEST_F(CustomImages, ThePreviewShowsTheSelectedFileFittedAndKeepsItForUnreadableOnes)
{
    auto* preview = new UImagePreview(URect(0, 0, 200, 150));
    EXPECT_STREQ(preview->getClassName(), "UView");
    UScheme* scheme = preview->getScheme();
    // Without a scheme the margin counts as 0. The inner image keeps twice this metric free on
    // every side.
    const int32_t m = scheme ? scheme->getMetric(0) : 0;
    UScaledImage* image = preview->getImageView();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), URect(2 * m, 2 * m, 200 - 2 * m, 150 - 2 * m));
    EXPECT_EQ(image->getMode(), UScaledImage::kFitted);
    EXPECT_EQ(image->getAttachment(), 0xF00u);
    EXPECT_EQ(preview->getAttachment(), 0xF00u);
    window->addView(preview);
    window->show();

    // A null type or path leaves that attribute out. The string made here is passed with true and
    // not released; the path, which the test keeps using and releases itself, is passed with
    // false. The caller deletes the message.
    const auto selectorMessage = [](const char* type, FPath* path) {
        auto* message = new FMessage("FileSelector");
        if (type)
            message->setObjectAttribute("Type", new CmString(type), true);
        if (path)
            message->setObjectAttribute("SelectedPath", path, false);
        return message;
    };
    auto* file = new FNPath(picture.c_str(), kPathFile);
    FMessage other("Other");
    EXPECT_EQ(preview->notify(other), 0);
    // A selector message without a type is answered with -1 and one of another type with 1, and
    // neither loads a picture.
    for (auto [type, answer] : {std::pair<const char*, int32_t>{nullptr, -1}, {"Folder", 1}}) {
        FMessage* message = selectorMessage(type, file);
        EXPECT_EQ(preview->notify(*message), answer);
        delete message;
    }
    EXPECT_FALSE(image->getCurrentBitmap());
    FMessage* select = selectorMessage("NewSelectedPath", file);
    EXPECT_EQ(preview->notify(*select), 1);
    delete select;
    UBitmap* shownBitmap = image->getCurrentBitmap();
    ASSERT_TRUE(shownBitmap);

    // 400 x 400 fitted into the inner rectangle: a square as high as it, centred.
    const int32_t w = 200 - 4 * m, h = 150 - 4 * m, block = h / 4, left = 2 * m + (w - h) / 2, top = 2 * m;
    const platform::Bitmap px = shown();
    // With a margin of 0 the square is 150 high and starts at 25; a block is 37 wide after integer
    // division, so the first sample lies at 43,18.
    for (int32_t by = 0; by < 4; ++by)
        for (int32_t bx = 0; bx < 4; ++bx)
            EXPECT_EQ(px.at(left + bx * block + block / 2, top + by * block + block / 2) & 0xFFFFFF,
                      blockColour(bx, by))
                << bx << "," << by;

    const std::string broken = dir.path() + "/broken.bmp";
    // The two letters suffice for a file that starts like a bitmap but holds no pixels, so loading
    // it fails.
    writeText(broken, "BM");
    auto* unreadable = new FNPath(broken.c_str(), kPathFile);
    select = selectorMessage("NewSelectedPath", unreadable);
    EXPECT_EQ(preview->notify(*select), 1);
    delete select;
    EXPECT_EQ(image->getCurrentBitmap(), shownBitmap) << "the previous picture stays";
    unreadable->release();
    file->release();
}

} // namespace customimagetest
