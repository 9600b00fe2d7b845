// The navigation of zoomable views and the key-zone page's use of it: scroll
// values that follow the visible fraction, view areas in and out, the zoom
// buttons, and the view area a program brings from its file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "framework/gui/controls/UScrollView.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/editor/VsNavigation.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"

namespace {

// Checks how scroll range, visible fraction and view area depend on each other, first on a bare
// VsNavigation and then through the key-zone page in the test host. A view area goes in as four
// fractions, is limited there and is read back, while the scroll values derive their maximum and
// steps from the range and the visible part. On the page, an edit of the navigation is also stored
// in the edited program, and loading a program brings its stored area back through the same
// limits. NaN serves throughout as the component that no limit by comparison would catch.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Navigation, ViewAreasGoInAndComeBack)
{
    // Reference counted: made with new, given up with release() and not deleted.
    auto* nav = new VsNavigation;
    UScrollValue* x = nav->scrollValue(VsNavigation::kScrollXTag);
    ASSERT_NE(x, nullptr);
    // At the start half of a range of 500 is visible: 250 stay to be scrolled, a line step is a
    // tenth of the visible 250 and a page step half of it.
    EXPECT_EQ(x->getMax(), 250);
    EXPECT_EQ(x->getVisibleSize(), 250);
    EXPECT_EQ(x->getLineStep(), 25);
    EXPECT_EQ(x->getPageStep(), 125);
    // The components are x, y, zoomX and zoomY, in that order. The four numbers differ so that a
    // swapped pair would show.
    nav->setViewArea({0.3, 0.6, 0.25, 0.75}, false);
    EXPECT_NEAR(nav->getNormalizedOf(VsNavigation::kScrollXTag), 0.3, 1e-6);
    VsNavigation::ViewArea area;
    nav->getViewArea(area);
    EXPECT_NEAR(area.x, 0.3, 1e-6);
    EXPECT_NEAR(area.y, 0.6, 1e-6);
    EXPECT_NEAR(area.zoomX, 0.25, 1e-6);
    EXPECT_NEAR(area.zoomY, 0.75, 1e-6);
    // Components that are no number leave their values; the rest is limited.
    nav->setViewArea({kNaN, 7.0, -2.0, kNaN}, false);
    nav->getViewArea(area);
    EXPECT_NEAR(area.x, 0.3, 1e-6);
    EXPECT_EQ(area.y, 1.0);
    EXPECT_EQ(area.zoomX, 0.0);
    EXPECT_NEAR(area.zoomY, 0.75, 1e-6);
    nav->release();
}

// The maximum is the part of the range that is not visible, so it must follow a change of either
// one.
TEST(Navigation, VisibleFractionsAndRangesGiveTheScrollValuesLimits)
{
    auto* nav = new VsNavigation;
    UScrollValue* x = nav->scrollValue(VsNavigation::kScrollXTag);
    nav->setRange(500);
    EXPECT_EQ(x->getMax(), 250) << "the same range changes nothing";
    nav->setRange(1000);
    // Half of 1000 is visible, which leaves 500 to scroll.
    EXPECT_EQ(x->getMax(), 500);
    EXPECT_EQ(x->getVisibleSize(), 500);
    // A fraction outside 0..1 gives no negative maximum.
    const std::pair<double, int32_t> cases[] = {{1.5, 0}, {-0.5, 1000}, {kNaN, 0}, {0.25, 750}};
    for (const auto& [visible, maximum] : cases) {
        // With the range at 1000, a visible 0.25 leaves 1000 * 0.75 = 750. -0.5 counts as nothing
        // visible and gives the whole 1000; 1.5 and NaN leave nothing to scroll.
        nav->setVisibleX(visible);
        EXPECT_EQ(x->getMax(), maximum) << visible;
        // At -0.5 the visible size is no base for a step, as a tenth of nothing is 0. The steps
        // stay at 1 or more, so that scrolling still moves.
        EXPECT_GE(x->getLineStep(), 1);
        EXPECT_GE(x->getPageStep(), 1);
    }
    nav->release();
}

class KeyZonePage : public editortest::EditorFixture
{
protected:
    VsKeyZonesController* keyzones(TesselEditor* editor)
    {
        return static_cast<VsKeyZonesController*>(editor->findController("keyzones", "VsKeyZonesController"));
    }
};

TEST_F(KeyZonePage, VelocitiesStartAtATenthAndZoomingInStopsAtTheTop)
{
    TesselFullEditor* editor = makeFullEditor();
    VsKeyZonesController* page = keyzones(editor);
    ASSERT_NE(page, nullptr);
    IController* navigation = page->getController("navigation");
    ASSERT_NE(navigation, nullptr);
    VsNavigation* nav = page->getNavigation();
    // Asks for the lowest y there is; the page's own lower limit of 0.1 must win over the 0 given
    // here.
    navigation->getParameter("nY")->setNormalized(0.0f);
    VsNavigation::ViewArea area;
    nav->getViewArea(area);
    EXPECT_NEAR(area.y, 0.1, 1e-6) << "y never goes below 0.1";
    EXPECT_EQ(page->getParameter("KeyzoneLocked"), editor->getParameter("KeyzoneLocked"))
        << "names the page lacks are the editor's";
    page->getParameter("KeyzoneLocked")->updateValue(1);
    EXPECT_TRUE(page->isLocked()) << "the editor's lock reaches the page";
    editor->setPatternFill(false);
    EXPECT_FALSE(page->hasPatternFill());

    UValue* zoom = navigation->getParameter("xZ");
    zoom->setValueFloat(100.0f, true);
    // The zoom already stands at its end, so this press must leave it at 1.0 and the level at 2
    // instead of running past them.
    navigation->getParameter("zoomInX")->updateValue(1);
    EXPECT_FLOAT_EQ(zoom->getNormalized(), 1.0f);
    EXPECT_EQ(nav->zoomLevelX(), 2);
    EXPECT_NEAR(nav->getScaleX(), 0.8, 1e-9);
    // A scale of 0.8 on the range of 500 leaves a maximum of 400.
    EXPECT_EQ(nav->scrollValue(VsNavigation::kScrollXTag)->getMax(), int32_t(0.8 * 500));
    navigation->getParameter("zoomOutX")->updateValue(1);
    EXPECT_EQ(nav->zoomLevelX(), 1);
    EXPECT_NEAR(nav->getScaleX(), 0.6, 1e-9);
    // The area follows into the current program.
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    nav->getViewArea(area);
    // Index 2 of the stored area is zoomX, the component the zoom buttons have just changed.
    EXPECT_DOUBLE_EQ(VsKeyZonesController::storedArea(program)[2], area.zoomX);
}

TEST_F(KeyZonePage, AProgramWithANaNViewAreaLoadsWithTheDefaults)
{
    TesselFullEditor* editor = makeFullEditor();
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(4000));
    const std::vector<uint8_t> chunk =
        plugintest::plainZoneChunk(wave, false, [](VstSamplerEdit&, VstSamplerPatch& patch, VstSample&) {
            // Writes straight into the patch's four doubles, past the limits setViewArea keeps, so
            // the chunk carries these values to the load below.
            double* area = VsKeyZonesController::storedArea(&patch);
            area[0] = kNaN;
            area[1] = 2.0;
            area[2] = -1.0;
            area[3] = kNaN;
        });
    // Index 1 sends the chunk as a single program; 0 would stand for the whole bank.
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    pump();
    VsKeyZonesController* page = keyzones(editor);
    VsNavigation::ViewArea area;
    page->getNavigation()->getViewArea(area);
    // Each component is handled by itself: the two NaNs give way to the new program's defaults,
    // while -1.0 is limited to 0.
    EXPECT_EQ(area.x, VsKeyZonesController::kNewProgramArea.x);
    EXPECT_NEAR(area.y, 0.1, 1e-9) << "every velocity shows: nothing to scroll";
    EXPECT_EQ(area.zoomX, 0.0);
    EXPECT_EQ(area.zoomY, VsKeyZonesController::kNewProgramArea.zoomY);
    // Shown, not written back: saved again, the program keeps what its file held.
    const double* stored = VsKeyZonesController::storedArea(sampler->getProgramPatch(0));
    // NaN compares unequal even to itself, so only isnan can show that it was kept.
    EXPECT_TRUE(std::isnan(stored[0]));
    EXPECT_EQ(stored[1], 2.0);
    // The host's area takes the same way.
    editor->setKeyZonesViewArea(kNaN, 0.5, 0.9, 0.5);
    page->getNavigation()->getViewArea(area);
    EXPECT_EQ(area.x, 0.0);
    EXPECT_NEAR(area.zoomX, 0.9, 1e-6);
    EXPECT_NEAR(area.zoomY, 0.5, 1e-6);
}

TEST_F(KeyZonePage, ThePageShowsItsNavigation)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TesselFullEditor* editor = makeFullEditor();
    ASSERT_EQ(host.openEditor(), 1);
    editor->showPage(TesselEditor::kKeyzonesPage);
    fieldtest::matchReferencePicture(shownInHost(), "editor-keyzones.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    host.closeEditor();
}

} // namespace
