// The plug-in's scheme over skins made for each case: scroll bars from the
// skin's parts or native, the progress bar drawn from the skin's picture
// (pixel by pixel, also for fractions past the ends), the folder and drive
// icons, and the "patterntext" control.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UScrollBar.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/TextLayout.h"
#include "sampler/editor/TesselScheme.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/support/TempHome.h"

namespace tesselschemetest {

// The four colours all differ, so a drawn pixel tells which quarter of the progress picture it was
// taken from. They carry no alpha; the picture writer adds it, and the pixel checks mask it off
// again.
constexpr uint32_t kEmptyLeft = 0x102030, kEmptyRight = 0x203040, kFullLeft = 0xA0B0C0, kFullRight = 0xC0D0E0;

void writeText(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the text is completely on disk
    // before a caller lets the wizard read it.
    std::ofstream(path) << text;
}

// A picture of one colour.
void writePicture(const std::string& path, int32_t w, int32_t h, uint32_t rgb)
{
    platform::Bitmap b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.at(x, y) = 0xFF000000u | rgb;
    // A fatal assertion leaves only this helper, not the test that called it, and it needs a
    // function that returns void.
    ASSERT_TRUE(platform::writePngFile(path, b, false));
}

// The progress picture: 8 x 4, each half in two colours side by side.
void writeProgressPicture(const std::string& path)
{
    platform::Bitmap b(8, 4);
    // Rows 0 and 1 are the empty half, rows 2 and 3 the full one. Pixel (5, 1) is kEmptyRight, for
    // instance, and pixel (5, 2) just below it is kFullRight.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            b.at(x, y) = 0xFF000000u | (y < 2 ? (x < 4 ? kEmptyLeft : kEmptyRight) : (x < 4 ? kFullLeft : kFullRight));
    ASSERT_TRUE(platform::writePngFile(path, b, false));
}

// A controller with a single value, "level", set to 42; a request for another name gets null. It
// holds its own reference to the value until it is destroyed.
class OneValue : public IController
{
public:
    // The member initializer below has already made the value when this body runs.
    OneValue() { level->setValue(42); }
    ~OneValue() override { level->release(); }
    UValue* getParameter(const char* name) override { return std::string(name) == "level" ? level : nullptr; }
    UIntValue* level = new UIntValue(0, 100);
};

// Gives each test a temporary folder for its skin, a scheme with the system colours and metrics
// loaded, and helpers that write a skin and draw a progress bar to memory.
class TesselSchemeTest : public testskin::WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        scheme = new TesselScheme;
        scheme->loadSystemColors();
        scheme->loadSystemMetrics();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the scheme goes while what the base fixture set up is still there.
        scheme->release();
        WizardFixture::TearDown();
    }
    // A skin with the scroll-bar parts, the resources and the definitions given.
    void loadSkin(int32_t scrollParts, const std::string& resources = "", const std::string& definitions = "")
    {
        // Can be called again within a test: skin.xml is written anew and names only the parts
        // asked for, so picture files left by an earlier call with more parts don't count. With
        // scrollParts 2 the collection lists part0.png and part1.png.
        std::string collection;
        for (int32_t i = 0; i < scrollParts; ++i) {
            const std::string file = "part" + std::to_string(i) + ".png";
            writePicture(dir.path() + "/" + file, 12, 24, 0x404040);
            collection += "<bitmap name='part" + std::to_string(i) + "' path='" + file + "'/>";
        }
        // The extra resources go beside the scroll-bar collection, not into it, so they leave the
        // number of parts unchanged. Template T is in every skin, though only the pattern text
        // test builds it.
        writeText(dir.path() + "/skin.xml", "<skin><definitions>" + definitions +
                                                "</definitions><resources><collection name='scrollbar'>" +
                                                collection + "</collection>" + resources +
                                                "</resources><templates><template name='T' size='0,0,80,20'>"
                                                "<control class='patterntext' name='%level dB' style='right' "
                                                "size='0,0,80,20'/></template></templates></skin>");
        ASSERT_TRUE(wizard.loadSkinFromPath(FNPath((dir.path() + "/skin.xml").c_str(), kPathFile)))
            << wizard.getErrorText().text();
    }
    // The progress bar drawn at (10, 2) to (50, 8) into a bitmap of the window-back colour 0x000000.
    platform::Bitmap drawnProgress(float fraction)
    {
        // The bitmap is larger than the bar by 10 pixels at each side and 2 above and below, which
        // lets a test notice drawing outside the bar.
        auto* target = new UBitmap(platform::Bitmap(60, 10));
        {
            // The inner block ends the port and then the device before the pixels are read.
            UOffscreen device(target);
            UDrawPort port(&device, URect(0, 0, 60, 10));
            scheme->drawProgressBar(port, URect(10, 2, 50, 8), fraction, nullptr);
        }
        // Copied by value, because the native bitmap belongs to target, which is released next.
        platform::Bitmap pixels = *target->getNativeBitmap();
        target->release();
        return pixels;
    }

    testsupport::TempDir dir;
    TesselScheme* scheme = nullptr;
};

TEST_F(TesselSchemeTest, ScrollBarsAreTheSkinsWithTwelvePartsUnlessNativeIsAsked)
{
    struct Case
    {
        int32_t parts;
        const char* definitions;
        bool skinDrawn;
    };
    // Eleven parts are one too few and twelve just enough, so the first two rows pin the limit.
    // The last two have parts to spare, which leaves the decision to the definition: 0 keeps the
    // skin's bar, 1 asks for the native one.
    const Case cases[] = {
        {11, "", false},
        {12, "", true},
        {16, "<define name='Use Native Scrollbars' value='0'/>", true},
        {16, "<define name='Use Native Scrollbars' value='1'/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parts) + c.definitions);
        loadSkin(c.parts, "", c.definitions);
        auto* value = new UIntValue(0, 100);
        UControl* bar = scheme->createControl(4, URect(0, 0, 12, 100), 1, value, nullptr);
        ASSERT_TRUE(bar);
        // Checked as a pair: a skin-drawn bar must not report itself as a UScrollBar too, nor a
        // native one as a UBitmapScrollBar.
        EXPECT_EQ(bar->isTypeOf("UBitmapScrollBar"), c.skinDrawn);
        EXPECT_EQ(bar->isTypeOf("UScrollBar"), !c.skinDrawn);
        bar->release();
        value->release();
    }
    // Other controls are the framework's.
    UControl* button = scheme->createControl(0, URect(0, 0, 60, 20), 0, nullptr, "OK");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isTypeOf("UBitmapScrollBar"));
    button->release();
}

TEST_F(TesselSchemeTest, ProgressBarShowsTheDonePartFromTheLowerHalf)
{
    writeProgressPicture(dir.path() + "/progress.png");
    loadSkin(0, "<bitmap name='progressBar' path='progress.png'/>");
    struct Case
    {
        float fraction;
        uint32_t left, right; // x 10..29 and 30..49
    };
    // 0.5: the done half stretches the lower half's first four columns, the
    // rest the upper half's last four; above 1 it stays the whole lower half.
    const Case cases[] = {
        {0.0f, kEmptyLeft, kEmptyRight},
        {0.5f, kFullLeft, kEmptyRight},
        {1.0f, kFullLeft, kFullRight},
        {1.5f, kFullLeft, kFullRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        const platform::Bitmap px = drawnProgress(c.fraction);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 60; ++x) {
                // Outside the bar the bitmap must keep its black, so a bar drawn one pixel too
                // wide or too high fails here.
                uint32_t expected = 0x000000;
                // The bar is 40 wide, so fraction 0.5 splits it at 10 + 20 = 30. The picture's own
                // colour change, at column 4 of 8, stretches to the same x, so one boundary serves
                // all the cases.
                if (y >= 2 && y < 8 && x >= 10 && x < 50)
                    expected = x < 30 ? c.left : c.right;
                // The mask drops the alpha byte. A fatal check stops at the first wrong pixel
                // instead of reporting up to 600 of them.
                ASSERT_EQ(px.at(x, y) & 0xFFFFFF, expected) << x << "," << y;
            }
    }
    // A negative fraction clears the bar with the window background.
    const platform::Bitmap cleared = drawnProgress(-1.0f);
    EXPECT_EQ(cleared.at(20, 4) & 0xFFFFFF, scheme->getColor(17).getRGB() & 0xFFFFFF);
}

// At namespace scope because the observer is a free function with no object to write to. The test
// empties it before each drawing.
std::vector<platform::DrawnText> drawnTexts;
void recordText(const platform::DrawnText& t) { drawnTexts.push_back(t); }

// Its figure stays whole and readable wherever the split falls: the part over
// the bright done part in the dark colour of the empty part, the rest light.
TEST_F(TesselSchemeTest, ProgressFigureIsWholeAndStandsOutOnBothParts)
{
    writeProgressPicture(dir.path() + "/progress.png");
    loadSkin(0, "<bitmap name='progressBar' path='progress.png'/>");
    // The skin's colours: light selection text, dark data fields.
    struct SkinColours : TesselScheme
    {
        // Replaces one colour entry and leaves the rest of the loaded system colours as they are.
        void set(int32_t entry, uint32_t rgb)
        {
            UColor c;
            c.setRGB(int32_t(rgb));
            setEntryColor(entry, c);
        }
    };
    auto* skinned = new SkinColours;
    skinned->loadSystemColors();
    skinned->loadSystemMetrics();
    constexpr uint32_t light = 0xDCE2EA, dark = 0x14171B;
    // Set after loadSystemColors, so that loading cannot replace the two entries.
    skinned->set(31, light);
    skinned->set(12, dark);
    // On a bar 120 wide the middle three split at about 54, 60 and 66, around the centre; 0 and 1
    // leave one ground under the whole figure.
    for (const float fraction : {0.0f, 0.45f, 0.5f, 0.55f, 1.0f}) {
        SCOPED_TRACE(fraction);
        auto* target = new UBitmap(platform::Bitmap(120, 14));
        drawnTexts.clear();
        // Installed only around this drawing, so that no other text gets into the records.
        platform::setTextObserver(&recordText);
        {
            UOffscreen device(target);
            UDrawPort port(&device, URect(0, 0, 120, 14));
            skinned->drawProgressBar(port, URect(0, 0, 120, 14), fraction, "50 %");
        }
        platform::setTextObserver(nullptr);
        target->release();
        ASSERT_FALSE(drawnTexts.empty());
        const platform::IRect ink = drawnTexts.front().ink;
        // One flag for each pixel of the figure's ink, row by row. With an ink 30 wide, the pixel
        // 2 to the right and 1 down from its corner has index 1 * 30 + 2 = 32.
        std::vector<bool> covered(size_t((ink.right - ink.left) * (ink.bottom - ink.top)), false);
        for (const platform::DrawnText& t : drawnTexts) {
            // Each record must hold the whole text: the figure is drawn complete and limited to
            // its shown area, never cut into shorter strings.
            EXPECT_EQ(t.text, "50 %");
            const bool onDone = t.ground == kFullLeft || t.ground == kFullRight;
            EXPECT_EQ(t.colour, onDone ? dark : light) << std::hex << t.ground;
            // Marks what this drawing left visible. The index relies on the shown area lying
            // within the ink of the first record.
            for (int32_t y = t.shown.top; y < t.shown.bottom; ++y)
                for (int32_t x = t.shown.left; x < t.shown.right; ++x)
                    covered[size_t((y - ink.top) * (ink.right - ink.left) + x - ink.left)] = true;
        }
        EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](bool b) { return b; })) << "part of the figure missing";
    }
    skinned->release();
}

TEST_F(TesselSchemeTest, WithoutThePictureTheBarIsTheSchemesInTheSelectionColour)
{
    loadSkin(0);
    // At fraction 1 the whole bar is done, so the pixel read below lies in the done part.
    const platform::Bitmap px = drawnProgress(1.0f);
    EXPECT_EQ(px.at(20, 4) & 0xFFFFFF, scheme->getColor(30).getRGB() & 0xFFFFFF);
}

TEST_F(TesselSchemeTest, FolderAndDriveIconsComeFromTheSkinElseTheCache)
{
    auto* icons = new UIconCache;
    // getDiscDriveIcon is static and is handed no cache, so the one made here has to be the
    // current instance.
    ASSERT_EQ(UIconCache::getInstance(), icons);
    auto* cdrom = new UBitmap(platform::Bitmap(16, 16));
    icons->setNamedIcon("CD-ROM", cdrom, true, UIconCache::kSmall);

    loadSkin(0);
    // This skin defines no discDriveIcon, so the icon named in the cache is returned.
    EXPECT_EQ(TesselScheme::getDiscDriveIcon(), cdrom);

    writePicture(dir.path() + "/folder.png", 16, 16, 0x8C96A3);
    writePicture(dir.path() + "/drive.png", 16, 16, 0xE8A23A);
    loadSkin(0, "<bitmap name='folderIcon' path='folder.png'/><bitmap name='discDriveIcon' path='drive.png'/>");
    UBitmap* folder = USkinSource::getCurrent()->getBitmap("folderIcon", 0);
    ASSERT_TRUE(folder);
    // The open and the closed folder share the skin's single folderIcon; comparing pointers shows
    // that it is that very bitmap.
    EXPECT_EQ(icons->getClosedFolderIcon(), folder);
    EXPECT_EQ(icons->getOpenFolderIcon(), folder);
    EXPECT_EQ(TesselScheme::getDiscDriveIcon(), USkinSource::getCurrent()->getBitmap("discDriveIcon", 0));
    icons->release();
}

TEST_F(TesselSchemeTest, PatternTextShowsThePatternOverTheControllersValues)
{
    // Comes before the template is built, since T contains a control of class patterntext.
    ASSERT_TRUE(TesselScheme::registerControlClasses());
    loadSkin(0);
    OneValue controller;
    UView* view = wizard.createViewFromTemplate("T", &controller, nullptr);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->getSubViews().size(), 1u);
    auto* display = cmCast<UTextDisplay>(view->getSubViews().front());
    ASSERT_TRUE(display);
    char text[128] = {};
    // Passed by address; it starts as the capacity of the buffer.
    int32_t size = int32_t(sizeof text);
    display->getValue()->getTextSized(text, &size);
    // The control's name is the pattern "%level dB": "%level" is replaced by the controller's
    // value, 42, and " dB" stays as written.
    EXPECT_STREQ(text, "42 dB");
    // Released while the controller, a local of this test, still exists.
    view->release();
}

} // namespace tesselschemetest
