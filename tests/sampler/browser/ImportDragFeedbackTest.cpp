// The import feedbacks of the keyboard and the key-zone map without a
// person's drag: the mapping each place and modifier chooses, what they draw
// at the ends of what is shown, the velocity bands, and the drops refused.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/window/UController.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/KeyZonesDragFeedback.h"
#include "sampler/browser/KeyboardImportFeedback.h"
#include "sampler/browser/VstSamplesPack.h"
#include "sampler/editor/KeyZonesView.h"
#include "sampler/editor/KeyboardView.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "tests/sampler/editor/EditorFixture.h"

namespace keyboardimportfeedback {

using editortest::EditorFixture;

// Items dragged, the point and modifiers, and the mapping they choose.
struct MappingRow
{
    int32_t items;
    UPoint at;
    int32_t modifiers;
    int32_t mode, keysPerSample, key;
};

void expectMapping(const ImportOptions& options, const MappingRow& row)
{
    EXPECT_EQ(options.getMappingMode(), row.mode);
    EXPECT_EQ(options.getKeysPerSample(), row.keysPerSample);
    EXPECT_EQ(options.getRange().keyLow, row.key);
    EXPECT_EQ(options.getRange().keyHigh, row.key);
    EXPECT_EQ(options.getRange().velocityLow, 0);
    EXPECT_EQ(options.getRange().velocityHigh, 127);
    EXPECT_FALSE(options.getUseRootKey());
}

class KeyboardFeedback : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!platform::hasDisplay())
            GTEST_SKIP() << "needs an X display";
        KeyboardImportFeedback::installDragHandler();
        editor = makeEditor();
        ASSERT_EQ(host.openEditor(), 1);
        keyboard = dynamic_cast<KeyboardView*>(editor->getKeyboardView());
        ASSERT_NE(keyboard, nullptr);
        zone = sampler->getSamplesPool()->newSample(sampler->getProgramPatch(5));
        ASSERT_TRUE(sampler->getProgramPatch(5)->addSample(zone));
    }
    void TearDown() override
    {
        controller->setModifiers(0);
        if (host.editorWindow())
            host.closeEditor();
        EditorFixture::TearDown();
    }
    // Items of n zones (the same zone n times: only the count matters here).
    ImportItems* itemsOf(int32_t n)
    {
        auto* pack = new VstSamplesPack;
        for (int32_t i = 0; i < n; ++i)
            pack->add(zone);
        auto* items = new ImportItems;
        items->add(pack);
        pack->removeReference();
        return items;
    }
    template <class Feedback = KeyboardImportFeedback>
    Feedback* feedbackOf(int32_t n)
    {
        ImportItems* items = itemsOf(n);
        auto* feedback = new Feedback(items, sampler);
        items->removeReference();
        return feedback;
    }
    KeyZonesView* showMap()
    {
        EXPECT_TRUE(editor->showPage(TesselEditor::kKeyzonesPage));
        pump();
        auto* page = static_cast<VsKeyZonesController*>(editor->findController("keyzones", "VsKeyZonesController"));
        return page ? page->getView() : nullptr;
    }

    TesselEditor* editor = nullptr;
    KeyboardView* keyboard = nullptr;
    VstSample* zone = nullptr;
};

TEST_F(KeyboardFeedback, PlaceAndModifiersChooseTheMapping)
{
    const int32_t h = keyboard->getSize().getHeight();
    ASSERT_GT(h, 20);
    // Above the black keys' end the keys lie side by side, below it as on a piano.
    const auto xOf = [&](int32_t key) { return int32_t(keyboard->getKeyX(key)) + 3; };
    const auto topXOf = [&](int32_t key) { return int32_t(keyboard->getZoneX(key)) + 3; };
    // o = 9 lies between 20 % and 22.5 % of the height.
    const auto nine = int32_t(0.225 * h);
    ASSERT_GT(nine, 0.2 * h);
    const MappingRow rows[] = {
        {3, UPoint(xOf(36), 0), 0, ImportOptions::kMapChromatic, 72, 36},
        {3, UPoint(xOf(36), h * 60 / 100), kModifierCtrl, ImportOptions::kMapOverlapping, 1, 36},
        {3, UPoint(xOf(36), h * 60 / 100), 0, ImportOptions::kMapVelocity, 1, 36},
        // One item never stacks: chromatic, a key of its own low on the keyboard.
        {1, UPoint(xOf(40), h - 2), 0, ImportOptions::kMapChromatic, 1, 40},
        {5, UPoint(topXOf(37), 2), kModifierCtrl, ImportOptions::kMapBlackKeys, 1, 37},
        {5, UPoint(topXOf(38), 2), kModifierCtrl, ImportOptions::kMapWhiteKeys, 1, 38},
        {2, UPoint(xOf(36), nine), 0, ImportOptions::kMapChromatic, 10, 36},
        {2, UPoint(xOf(36), nine), kModifierShift, ImportOptions::kMapChromatic, 7, 36},
    };
    for (const MappingRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.items << " items at " << row.at.x << "," << row.at.y);
        controller->setModifiers(row.modifiers);
        std::unique_ptr<KeyboardImportFeedback> feedback(feedbackOf(row.items));
        ASSERT_TRUE(feedback->chooseMapping(*keyboard, row.at));
        expectMapping(feedback->state.options, row);
    }
}

// A keyboard of no height has no share of it to choose by: nothing is
// chosen or drawn.
TEST_F(KeyboardFeedback, AKeyboardOfNoHeightShowsNoFeedback)
{
    KeyboardView flat(CRect(0, 0, 400, 0), nullptr, sampler);
    std::unique_ptr<KeyboardImportFeedback> feedback(feedbackOf(3));
    EXPECT_FALSE(feedback->chooseMapping(flat, UPoint(10, 0)));
    feedback->updateFeedback(nullptr, &flat, UPoint(10, 0));
    EXPECT_TRUE(feedback->getDrawnArea().isEmpty());
    EXPECT_EQ(feedback->state.options.getMappingMode(), ImportOptions::kMapNone);
}

// A hundred items from the keyboard's last keys, one key each: the outlines
// end with the last key shown.
TEST_F(KeyboardFeedback, OutlinesEndAtTheLastKeyShown)
{
    const int32_t last = keyboard->getLastShownKey();
    ASSERT_LT(last, 127);
    // Just above the stacking part a chromatic item takes one key.
    const auto oneKey = int32_t(0.44 * keyboard->getSize().getHeight());
    for (int32_t modifiers : {0, int32_t(kModifierCtrl)}) {
        SCOPED_TRACE(modifiers);
        controller->setModifiers(modifiers);
        std::unique_ptr<KeyboardImportFeedback> feedback(feedbackOf(100));
        feedback->updateFeedback(nullptr, keyboard, UPoint(int32_t(keyboard->getKeyX(last - 3)) + 3, oneKey));
        EXPECT_EQ(feedback->state.options.getKeysPerSample(), 1);
        const URect& area = feedback->getDrawnArea();
        EXPECT_FALSE(area.isEmpty());
        EXPECT_LE(area.right, keyboard->keyRect(last).right + 2);
    }
}

TEST(VelocityBands, OnePerItemAtMostOnePerTwoPixels)
{
    struct Row
    {
        int32_t height, items, bands;
    };
    for (const Row& row : {Row{60, 100, 30}, Row{60, 3, 3}, Row{1, 5, 0}, Row{0, 5, 0}, Row{60, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << row.height << " px, " << row.items << " items");
        const URect column(10, 4, 24, 4 + row.height);
        const std::vector<URect> bands = ImportDragState::velocityBands(column, row.items);
        ASSERT_EQ(int32_t(bands.size()), row.bands);
        if (bands.empty())
            continue;
        // From the column's top to a pixel past its bottom, each reaching into the next.
        EXPECT_EQ(bands.front().top, column.top);
        EXPECT_EQ(bands.back().bottom, column.bottom + 1);
        for (size_t i = 1; i < bands.size(); ++i)
            EXPECT_EQ(bands[i - 1].bottom, bands[i].top + 1);
    }
}

// Only the keyboard's own feedback, with items and a program, is a drop to take.
TEST_F(KeyboardFeedback, DropsWithoutTheKeyboardsFeedbackAreNotTaken)
{
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    const int32_t before = program->getSampleCount();
    struct Row
    {
        const char* what;
        IDragFeedback* feedback;
        int32_t result;
    };
    const Row rows[] = {
        {"none", nullptr, 0},
        {"another view's", new UStandardDragFeedback, 0},
        {"the keyboard's", feedbackOf(2), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto* pack = new UDragPack;
        pack->setFeedback(row.feedback);
        EXPECT_EQ(keyboard->onDrop(UPoint(5, 5), pack), row.result);
        pack->release();
    }
    KeyZonesView* map = showMap();
    ASSERT_NE(map, nullptr);
    const Row onTheMap[] = {
        {"the keyboard's on the map", feedbackOf(2), 0},
        {"the map's", feedbackOf<KeyZonesDragFeedback>(2), 2},
    };
    for (const Row& row : onTheMap) {
        SCOPED_TRACE(row.what);
        auto* pack = new UDragPack;
        pack->setFeedback(row.feedback);
        EXPECT_EQ(map->onDrop(UPoint(5, 5), pack), row.result);
        pack->release();
    }
    for (int i = 0; i < 4; ++i)
        pump();
    // Only the two posted imports ran.
    EXPECT_EQ(program->getSampleCount(), before + 4);
}

TEST_F(KeyboardFeedback, PlaceAndCtrlChooseTheMapsMapping)
{
    KeyZonesView* map = showMap();
    ASSERT_NE(map, nullptr);
    const int32_t h = map->getSize().getHeight();
    const auto xOf = [&](int32_t key) { return map->getKeyColumn(key, key).left + 2; };
    const int32_t c = map->firstKey + 12 - KeyPitch::noteOf(map->firstKey); // the first C shown whole
    const MappingRow rows[] = {
        // The velocity mappings need two items.
        {1, UPoint(xOf(c), h - 2), 0, ImportOptions::kMapChromatic, 1, c},
        {2, UPoint(xOf(c), h - 2), 0, ImportOptions::kMapVelocity, 1, c},
        {2, UPoint(xOf(c), h - 2), kModifierCtrl, ImportOptions::kMapOverlapping, 1, c},
        {2, UPoint(xOf(c), 0), 0, ImportOptions::kMapChromatic, 13, c},
        {2, UPoint(xOf(c), h / 2), 0, ImportOptions::kMapChromatic, 1, c},
        {5, UPoint(xOf(c + 1), 3), kModifierCtrl, ImportOptions::kMapBlackKeys, 1, c + 1},
        {5, UPoint(xOf(c + 2), 3), kModifierCtrl, ImportOptions::kMapWhiteKeys, 1, c + 2},
    };
    for (const MappingRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.items << " items at " << row.at.x << "," << row.at.y);
        controller->setModifiers(row.modifiers);
        std::unique_ptr<KeyZonesDragFeedback> feedback(feedbackOf<KeyZonesDragFeedback>(row.items));
        feedback->updateFeedback(nullptr, map, row.at);
        expectMapping(feedback->state.options, row);
        EXPECT_FALSE(feedback->getDrawnArea().isEmpty());
        // While the feedback draws, the map knows a drag is over it.
        EXPECT_EQ(map->getDragState(), 1);
        map->onDragLeave(UPoint(), nullptr);
        EXPECT_EQ(map->getDragState(), KeyZonesView::kIdle);
    }
}

// Maps too low for a band, or of no height, draw what fits and nothing else.
TEST_F(KeyboardFeedback, MapsTooLowForBandsDrawTheirFeedbackSafely)
{
    KeyZonesView* map = showMap();
    ASSERT_NE(map, nullptr);
    const CRect full(map->getSize());
    for (int32_t height : {4, 1, 0}) {
        SCOPED_TRACE(height);
        map->setViewSize(CRect(full.left, full.top, full.right, full.top + height));
        for (int32_t y : {0, height - 1}) {
            std::unique_ptr<KeyZonesDragFeedback> feedback(feedbackOf<KeyZonesDragFeedback>(100));
            feedback->updateFeedback(nullptr, map, UPoint(10, std::max(y, 0)));
            if (height == 0)
                EXPECT_TRUE(feedback->getDrawnArea().isEmpty());
        }
    }
    map->setViewSize(full);
}

// A hundred one-key items from the map's last keys: the columns end with the last key shown.
TEST_F(KeyboardFeedback, MapColumnsEndAtTheLastKeyShown)
{
    KeyZonesView* map = showMap();
    ASSERT_NE(map, nullptr);
    // The largest keys, from the lowest: the high keys lie past the map's right edge.
    auto* page = static_cast<VsKeyZonesController*>(editor->findController("keyzones", "VsKeyZonesController"));
    page->setViewArea({0.0, 1.0, 1.0, 1.0});
    pump();
    const int32_t last = map->getLastShownKey();
    ASSERT_LT(last, 127);
    for (int32_t modifiers : {0, int32_t(kModifierCtrl)}) {
        SCOPED_TRACE(modifiers);
        controller->setModifiers(modifiers);
        std::unique_ptr<KeyZonesDragFeedback> feedback(feedbackOf<KeyZonesDragFeedback>(100));
        feedback->updateFeedback(nullptr, map, UPoint(map->getKeyColumn(last - 3, last - 3).left + 2, 3 * map->getSize().getHeight() / 5));
        EXPECT_EQ(feedback->state.options.getKeysPerSample(), 1);
        EXPECT_LE(feedback->getDrawnArea().right, map->getKeyColumn(last, last).right + 1);
    }
}

} // namespace keyboardimportfeedback
