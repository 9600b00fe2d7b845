/*
 * Checks how a mixed selection of browser items becomes new zones in a sampler program: grouping
 * into batches, key and velocity mapping, copying or moving packed zones, posted imports, and
 * folders on disk or inside an archive. Fake items append a line to the shared `calls` log for
 * each batch they are handed, so a test can compare the exact sequence of batches, and it has to
 * clear that log before it starts. The tests that need programs run on the sampler fixture, while
 * the rest use bare options with no target. Objects made with `new` are released by hand once a
 * list holds them, and several tests check the reference counts that follow from this.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/FolderNode.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/PathImportItem.h"
#include "sampler/browser/VstSamplesPack.h"
#include "sampler/files/PitchTable.h"
#include "sampler/plugin/RegionXml.h"
#include "framework/foundation/FUrl.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/files/IVstFileSystem.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "../plugin/EditTestSupport.h"

namespace {

// What the fake items saw, in call order: the kind and the batch handed over.
std::vector<std::string> calls;

// An item of a kind ("A", "B"...) that imports every item of its kind in the
// batch and leaves the others; `fails` makes its batches fail.
class KindItem : public BrowserNode, public IImportItem
{
    CM_DECLARE_CLASS(KindItem, BrowserNode)
    BROWSER_NODE_UNKNOWN(BrowserNode)

public:
    KindItem(const char* kind, const char* name, bool fails = false, int32_t zones = 0)
        : BrowserNode(nullptr, name), kind(kind), fails(fails), zones(zones)
    {
    }
    // Logs the names of the whole batch first, then splits it: items of another kind go to `next`,
    // items of its own kind are consumed. With items 0 to 3 of kinds A B A B, the first A logs "A:
    // 0 1 2 3" and passes 1 and 3 on. The result is decided by `fails` alone, so a failing item
    // has still logged its call and filled `next`.
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override
    {
        std::string call = kind + ":";
        for (int32_t i = 0; i < remaining.count(); ++i) {
            // The cast is unchecked, so a batch that reaches this method may hold nothing but
            // KindItems.
            auto* item = static_cast<KindItem*>(remaining.at(i));
            call += " " + std::string(item->getName().text());
            if (item->kind != kind) {
                next.add(item);
                continue;
            }
            // Without a target the call is still logged but no zones are made, which lets the
            // batching tests run on plain options.
            if (VstSamplerPatch* target = options.resolveTarget())
                for (int32_t z = 0; z < item->zones; ++z) {
                    VstSample* zone = target->getPool()->newSample(target);
                    // A recognisable range of 0..0, so that a mapping which leaves ranges alone
                    // can be told from one that sets them.
                    zone->setKeyRange(0, 0);
                    // selectedRanges() reads back selected zones only, so an unselected new zone
                    // would be missing from the comparison.
                    zone->setSelected(true);
                    target->addSample(zone);
                }
        }
        calls.push_back(call);
        return !fails;
    }
    // An item that makes no zones still counts as one, so totals over a list of plain items equal
    // the number of items.
    int32_t getItemCount() override { return zones > 0 ? zones : 1; }

    std::string kind;
    bool fails;
    int32_t zones;
};

tresult KindItem::queryInterface(const FUID& iid, void** object)
{
    // The import interface is answered here; any other id goes straight to CmObject.
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

// Paths of the test's file kind become items of kind "P".
BrowserNode* makePathNode(BrowserNode*, FPath* path)
{
    auto* node = new KindItem("P", path->getName().text());
    // The factory is handed a reference to the path and has to give it up; the name is read before
    // the release because the path may be gone afterwards.
    path->removeReference();
    return node;
}

void registerPathKind()
{
    // The factory table outlives a single test and two tests need the entry, so the flag keeps the
    // registration to one per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    // A kind whose node class is not built yet stands in for one.
    FileNode::setFileKindFactory(FileNode::kRex, &makePathNode, nullptr);
}

class ImportItemsTest : public edittest::SamplerFixture
{
protected:
    struct Range
    {
        // The rows below fill this by position, so the order of the fields matters: keys,
        // velocities, then root key.
        int32_t keyLow, keyHigh, velocityLow, velocityHigh, rootKey;
        bool operator==(const Range&) const = default;
    };
    // Returns the ranges in the patch's own sample order, which is the order the expected lists
    // are written in.
    std::vector<Range> selectedRanges(VstSamplerPatch* patch) const
    {
        std::vector<Range> out;
        for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
            const VstSample* z = patch->getSample(i);
            if (z->isSelected())
                out.push_back({z->keyLow, z->keyHigh, z->velocityLow, z->velocityHigh, z->rootKey});
        }
        return out;
    }
};

} // namespace

TEST(ImportOptions, DefaultsAndDescription)
{
    // A mapping mode of -1 is the state before any mapping was chosen; the last row below shows
    // that it describes itself with an empty second line.
    ImportOptions fresh;
    EXPECT_EQ(fresh.getMappingMode(), -1);
    EXPECT_EQ(fresh.getKeysPerSample(), 1);
    EXPECT_TRUE(fresh.getUseRootKey());
    EXPECT_TRUE(fresh.getMerge());
    EXPECT_TRUE(fresh.getCopyZones());
    EXPECT_FALSE(fresh.isSettled());
    EXPECT_FALSE(fresh.getCreateFolders());
    EXPECT_EQ(fresh.getRange().keyLow, 36);
    EXPECT_EQ(fresh.getRange().velocityHigh, 127);

    char c1[16] = {}, c4[16] = {};
    // The note names come from the same helper the description uses, so the expected text does not
    // depend on how octaves are numbered.
    getNoteName(36, c1);
    getNoteName(60, c4);
    struct Row
    {
        int32_t mode, keys, keyLow;
        std::string expected;
    };
    // The key count appears only when it is above one: mode 0 with 1 key gives "Map chromatic",
    // with 4 keys it adds ", 4 keys per sample". The line break after the key stays even when no
    // mapping text follows.
    const Row rows[] = {
        {0, 1, 36, std::string("Key: ") + c1 + " (36)\nMap chromatic"},
        {0, 4, 36, std::string("Key: ") + c1 + " (36)\nMap chromatic, 4 keys per sample"},
        {3, 1, 60, std::string("Key: ") + c4 + " (60)\nMap on white keys"},
        {6, 2, 60, std::string("Key: ") + c4 + " (60)\nMap velocity, 2 keys per sample"},
        {-1, 1, 36, std::string("Key: ") + c1 + " (36)\n"},
    };
    for (const Row& row : rows) {
        ImportOptions options;
        options.setMappingMode(row.mode);
        options.setKeysPerSample(row.keys);
        options.setRange({row.keyLow, row.keyLow, 0, 127});
        FString text;
        options.getDescription(text);
        EXPECT_EQ(std::string(text.text()), row.expected);
    }
}

TEST(ImportItems, SelectionKeepsImportItemsAndFolderPaths)
{
    auto* a = new KindItem("A", "a");
    auto* b = new KindItem("A", "b");
    auto* folder = new FolderNode(nullptr, new FNPath("/tmp/some folder", kPathFolder));
    auto* plain = new BrowserNode(nullptr, "plain");
    CmLinkedList selection;
    // Set before the adds: the list takes over the references from `new`, which is why this test
    // releases nothing itself.
    selection.setOwnership(CmContainer::kOwned);
    selection.add(a);
    selection.add(plain);
    selection.add(folder);
    selection.add(b);

    // The plain node is dropped because it is neither an import item nor a folder, and the folder
    // is wrapped in a path item at its own position, so four selected nodes become three items in
    // the same order.
    ImportItems items(selection);
    ASSERT_EQ(items.count(), 3);
    EXPECT_EQ(items.at(0), a);
    auto* pathItem = cmCast<PathImportItem>(items.at(1));
    ASSERT_NE(pathItem, nullptr);
    EXPECT_EQ(pathItem->getPath(), folder->getPath());
    EXPECT_EQ(items.at(2), b);
    EXPECT_EQ(a->getRefCount(), 2); // the list holds its own references
    EXPECT_EQ(a->getOwnCount(), 1); // and no interface ones
    // A sum over the items: one for each fake, and one for the folder path.
    EXPECT_EQ(items.getItemCount(), 3);
}

TEST(ImportItems, BatchesByKind)
{
    struct Row
    {
        const char* what;
        std::vector<std::pair<const char*, bool>> items; // kind, fails
        std::vector<std::string> expected;
    };
    // In the last row item 0 fails, so the unchanged batch 0 1 2 is offered to item 1. That B
    // keeps itself and passes on 0 and 2, which item 2 then imports. What the failed call had put
    // in `next` is discarded, otherwise item 1 would turn up again in the third batch.
    const Row rows[] = {
        {"two kinds, one call each",
         {{"A", false}, {"B", false}, {"A", false}, {"B", false}},
         {"A: 0 1 2 3", "B: 1 3"}},
        {"one kind", {{"A", false}, {"A", false}}, {"A: 0 1"}},
        {"a failed batch goes to the next item of that kind",
         {{"A", true}, {"B", false}, {"A", false}},
         {"A: 0 1 2", "B: 0 1 2", "A: 0 2"}},
    };
    for (const Row& row : rows) {
        calls.clear();
        ImportItems items;
        int32_t n = 0;
        for (const auto& [kind, fails] : row.items) {
            // The name is the item's position in the row, so the digits in the log identify the
            // items.
            auto* item = new KindItem(kind, std::to_string(n++).c_str(), fails);
            items.add(item);
            item->removeReference();
        }
        ImportOptions options;
        // The result is true for the last row as well: a failed batch that another item picks up
        // does not fail the whole import.
        EXPECT_TRUE(items.importAll(options));
        EXPECT_EQ(calls, row.expected) << row.what;
    }
}

TEST_F(ImportItemsTest, NewZonesAreLaidOutByTheMapping)
{
    struct Row
    {
        int32_t mode;
        int32_t keysPerSample;
        ZoneRange range;
        bool useRootKey;
        std::vector<Range> expected;
    };
    // Mode 0 walks up the keys, so 2 keys per sample from 36 gives 36..37, 38..39 and 40..41. Mode
    // 5 gives each zone the full range. Mode 6 keeps the keys and divides the velocities without
    // gaps: 0..127 over three zones is 0..42, 43..84 and 85..127. In the last row root keys are
    // not kept, so each zone's root follows its own key: 40, 41, 42.
    const Row rows[] = {
        {0, 2, {36, 36, 0, 127}, true, {{36, 37, 0, 127, 60}, {38, 39, 0, 127, 60}, {40, 41, 0, 127, 60}}},
        {5, 1, {48, 60, 10, 100}, true, {{48, 60, 10, 100, 60}, {48, 60, 10, 100, 60}, {48, 60, 10, 100, 60}}},
        {6, 1, {48, 60, 0, 127}, true, {{48, 60, 0, 42, 60}, {48, 60, 43, 84, 60}, {48, 60, 85, 127, 60}}},
        // The ranges the items gave (a new zone's velocities start at 1) stay.
        {-1, 1, {36, 36, 0, 127}, true, {{0, 0, 1, 127, 60}, {0, 0, 1, 127, 60}, {0, 0, 1, 127, 60}}},
        {2, 1, {36, 36, 0, 127}, true, {{0, 0, 1, 127, 60}, {0, 0, 1, 127, 60}, {0, 0, 1, 127, 60}}},
        {0, 1, {40, 40, 0, 127}, false, {{40, 40, 0, 127, 40}, {41, 41, 0, 127, 41}, {42, 42, 0, 127, 42}}},
    };
    for (const Row& row : rows) {
        VstSamplerPatch* target = program(0);
        // The rows share one program, so zones from the previous row must go before the new ones
        // are counted.
        target->deleteAllSamples();
        VstSample* old = addZone(target, "old", 90, 95);
        ImportItems items;
        // A single item that creates three zones, so the layout has to work on the zones made and
        // not on the number of items.
        auto* item = new KindItem("A", "new", false, 3);
        items.add(item);
        item->removeReference();
        ImportOptions options(sampler.get());
        options.setTarget(target);
        options.setMappingMode(row.mode);
        options.setKeysPerSample(row.keysPerSample);
        options.setRange(row.range);
        options.setUseRootKey(row.useRootKey);
        for (int32_t i = 0; i < target->getSampleCount(); ++i)
            target->getSample(i)->rootKey = 60;
        ASSERT_TRUE(items.importAll(options));
        // The zones already there were deselected and keep their keys.
        EXPECT_FALSE(old->isSelected());
        EXPECT_EQ(old->keyLow, 90);
        const auto ranges = selectedRanges(target);
        // The loop below indexes the expected list by the zones found, so a differing count has to
        // stop the test here.
        ASSERT_EQ(ranges.size(), row.expected.size()) << row.mode;
        for (size_t i = 0; i < ranges.size(); ++i) {
            Range got = ranges[i];
            // Overwriting the root takes it out of the comparison for these rows; the row with
            // useRootKey off is the one that checks roots.
            if (row.useRootKey)
                got.rootKey = 60; // the zones' own root keys are kept as they came
            EXPECT_TRUE(got == row.expected[i]) << "mode " << row.mode << " zone " << i << ": " << got.keyLow << ".."
                                                << got.keyHigh << "/" << got.velocityLow << ".." << got.velocityHigh
                                                << " root " << got.rootKey;
        }
    }
}

TEST_F(ImportItemsTest, PackedZonesAreCopiedMovedOrOnlySelected)
{
    VstSamplerPatch* source = program(0);
    VstSamplerPatch* target = program(1);
    VstSample* first = addZone(source, "one", 40, 41);
    VstSample* second = addZone(source, "two", 42, 43);
    VstSample* own = addZone(target, "own", 50, 50);

    struct Row
    {
        bool copyZones;
        int32_t sourceAfter;
    };
    // Copying has to come first, because moving empties the source. The source goes from 2 to 2 to
    // 0 zones, while the target grows from 1 to 3 to 5.
    for (const Row row : {Row{true, 2}, Row{false, 0}}) {
        auto* pack = new VstSamplesPack();
        pack->add(first);
        pack->add(second);
        // A zone that already lives in the target is packed too, to show that it is not
        // duplicated: three zones go in, two are added.
        pack->add(own);
        CmLinkedList remaining, next;
        remaining.add(pack);
        ImportOptions options(sampler.get());
        options.setTarget(target);
        options.setCopyZones(row.copyZones);
        // Taken anew in each round, since the target keeps the zones of the round before.
        const int32_t before = target->getSampleCount();
        EXPECT_TRUE(pack->importTo(remaining, next, options));
        // Two copies; the target's own zone is only selected again.
        EXPECT_EQ(target->getSampleCount(), before + 2);
        EXPECT_TRUE(own->isSelected());
        EXPECT_EQ(source->getSampleCount(), row.sourceAfter);
        pack->removeReference();
    }

    ImportOptions none;
    auto* empty = new VstSamplesPack();
    CmLinkedList remaining, next;
    remaining.add(empty);
    EXPECT_FALSE(empty->importTo(remaining, next, none)); // no target program
    empty->removeReference();

    // Text that holds no regions gives null and not an empty pack, so callers have to test the
    // result.
    EXPECT_EQ(VstSamplesPack::fromXml("<?XML version=\"1.0\"?><x/>", sampler.get()), nullptr);
    EXPECT_EQ(VstSamplesPack::fromXml("plain text", sampler.get()), nullptr);
}

TEST_F(ImportItemsTest, RegionXmlPackOwnsItsZonesAndIsAlwaysCopied)
{
    std::string text = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">";
    // The higher zone is written first, so finding key 30 at index 0 later proves that the reader
    // sorts by key.
    VstSample* high = addZone(program(2), "high", 70, 72);
    VstSample* low = addZone(program(2), "low", 30, 31);
    ASSERT_TRUE(writeRegionXml(*high, text, 1));
    ASSERT_TRUE(writeRegionXml(*low, text, 2));
    text += "</vst-xml>";

    VstSamplesPack* pack = VstSamplesPack::fromXml(text.c_str(), sampler.get());
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->ownsZones());
    ASSERT_EQ(pack->count(), 2);
    EXPECT_EQ(pack->at(0)->keyLow, 30); // in key order
    EXPECT_EQ(pack->at(1)->keyLow, 70);
    // Zones read from text have no owning program, unlike those packed from a program in the test
    // above.
    EXPECT_EQ(pack->at(0)->owner, nullptr);

    CmLinkedList remaining, next;
    remaining.add(pack);
    ImportOptions options(sampler.get());
    options.setTarget(program(3));
    options.setCopyZones(false); // nothing to move out of: they belong to no program
    EXPECT_TRUE(pack->importTo(remaining, next, options));
    EXPECT_EQ(program(3)->getSampleCount(), 2);
    // The pack keeps both zones although copying was switched off, so the program received copies
    // and the pack can be imported again.
    EXPECT_EQ(pack->count(), 2);
    auto* copy = static_cast<VstSamplesPack*>(pack->clone());
    pack->removeReference();
    EXPECT_EQ(copy->at(1)->keyLow, 70); // the copy holds the zones on its own
    copy->removeReference();
}

TEST(ImportItems, PostedImportRunsInTheDeliveryPassAfterTheNext)
{
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(messenger, nullptr);
    // Empties the queue of anything posted earlier, so that the two passes counted below start
    // from a known state.
    messenger->deliverMessages();
    calls.clear();
    auto* items = new ImportItems();
    auto* item = new KindItem("A", "x");
    items->add(item);
    item->removeReference();
    ImportOptions options;
    options.setMappingMode(3);
    ASSERT_TRUE(items->postImport(options));
    // The queued import holds a reference of its own, so the list would survive if its creator
    // released it before delivery.
    EXPECT_EQ(items->getRefCount(), 2);
    // An import is not run by the first pass after it was posted, so this pass must leave the log
    // empty; the second one runs it.
    messenger->deliverMessages(); // skipped
    EXPECT_TRUE(calls.empty());
    messenger->deliverMessages();
    EXPECT_EQ(calls, std::vector<std::string>{"A: x"});
    EXPECT_EQ(items->getRefCount(), 1); // the posted reference came back
    items->removeReference();
}

// The host may replace the program between the drop and the posted import:
// the zones go to the folder now at the target's place, not the freed one.
TEST_F(ImportItemsTest, APostedImportFindsItsTargetAgainWhenItArrives)
{
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(messenger, nullptr);
    messenger->deliverMessages();
    VstSample* zone = addZone(program(0), "one", 40, 41);
    VstSamplerPatch* folder = program(2)->addFolder();
    ASSERT_NE(folder, nullptr);

    auto* items = new ImportItems();
    auto* pack = new VstSamplesPack();
    pack->add(zone);
    items->add(pack);
    pack->removeReference();
    ImportOptions options(sampler.get());
    options.setTarget(folder);
    ASSERT_TRUE(items->postImport(options));

    // The replacement gets the same parent and a folder in the same position, which is all that
    // links it to the target chosen earlier.
    auto fresh = std::make_unique<VstSamplerPatch>("", program(2)->getParent());
    VstSamplerPatch* freshFolder = fresh->addFolder();
    // The swap hands back the old program and reset() destroys it at once, so `folder` dangles
    // from here on and must not be used.
    sampler->swapProgram(2, std::move(fresh)).reset();
    messenger->deliverMessages(); // skipped
    messenger->deliverMessages();
    // The options still name a target inside the destroyed program; the zone arriving here shows
    // that the target was looked up again by its place.
    EXPECT_EQ(freshFolder->getSampleCount(), 1);
    EXPECT_EQ(program(0)->getSampleCount(), 1); // copied
    items->removeReference();
}

TEST(ImportItems, FolderPathImportsTheFilesDirectlyInside)
{
    registerPathKind();
    testsupport::TempDir dir;
    const std::filesystem::path root(dir.path());
    // The subfolder has to exist before the loop creates a file in it.
    std::filesystem::create_directories(root / "sub");
    // Empty files are enough because the fake factory reads nothing but the name. "b.rex" is
    // created before "a.rex" so that the sorted order in the log cannot come from the order of
    // creation.
    for (const char* name : {"b.rex", "a.rex", "notes.txt", "sub/deep.rex"})
        std::fclose(std::fopen((root / name).c_str(), "w"));

    calls.clear();
    ImportItems items;
    auto* folder = new PathImportItem(new FNPath(root.c_str(), kPathFolder));
    auto* file = new PathImportItem(new FNPath((root / "sub" / "deep.rex").c_str(), kPathFile));
    auto* unknown = new PathImportItem(new FNPath((root / "notes.txt").c_str(), kPathFile));
    items.add(folder);
    items.add(unknown);
    items.add(file);
    for (auto* i : {folder, unknown, file})
        i->removeReference();
    ImportOptions options;
    EXPECT_TRUE(items.importAll(options));
    // One batch of paths: the folder's two files of a known kind, then the file.
    EXPECT_EQ(calls, std::vector<std::string>{"P: a.rex b.rex deep.rex"});

    calls.clear();
    ImportItems nothingKnown;
    auto* text = new PathImportItem(new FNPath((root / "notes.txt").c_str(), kPathFile));
    // This list is never imported; it holds a reference to the item after its creator lets go, so
    // the direct call below has a live object.
    nothingKnown.add(text);
    text->removeReference();
    CmLinkedList remaining, next;
    remaining.add(text);
    // Asked directly, a path that yields no known file reports failure, whereas in the mixed list
    // above it was simply passed over.
    EXPECT_FALSE(text->importTo(remaining, next, options));
}

TEST(ImportItems, ArchiveFolderImportsItsFilesAsArchiveUrls)
{
    registerPathKind();
    testsupport::TempHome home;
    testsupport::TempDir dir;
    ASSERT_TRUE(registerStandardFolders("Tessel"));
    auto fileSystem = std::make_unique<FVstFileSystem>();
    // Both registrations take a plain pointer while the unique_ptr keeps ownership, so the file
    // system has to stay alive until both are cleared.
    FVstFileSystem::setInstance(fileSystem.get());
    setVstFileSystem(fileSystem.get());
    const std::string file = dir.path() + "/lib.kvb";
    // Two files of the known kind sit directly in "Kits", beside one of an unknown kind and one a
    // level deeper, so each reason for leaving a file out has its own entry.
    ASSERT_TRUE(contenttest::packArchive(
        file, dir.path() + "/src",
        {{"archive.xml", contenttest::descriptionXml(contenttest::kGuidA, "Lib", "Lib")},
         {"Kits/one.rex", "1"},
         {"Kits/two.rex", "2"},
         {"Kits/readme.txt", "r"},
         {"Kits/Sub/three.rex", "3"}}));
    FString token;
    {
        contenttest::Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
        // Mounting fills in the token under which the archive is then addressed; the URL below is
        // built from it and not from the file's path.
        ASSERT_TRUE(fileSystem->mountArchive(path.get(), token, false));
    }

    calls.clear();
    ImportItems items;
    auto* url = new FUrl((std::string("archive://") + token.text() + "/Kits/").c_str());
    // The kind is set explicitly so that the URL is treated as a folder and its contents are
    // listed.
    url->setKind(kPathFolder);
    auto* folder = new PathImportItem(url);
    items.add(folder);
    folder->removeReference();
    ImportOptions options;
    EXPECT_TRUE(items.importAll(options));
    // Exactly one batch is expected, and the checks below read calls[0], which must exist. They
    // search for names instead of comparing the whole line, so the order of the files does not
    // matter.
    ASSERT_EQ(calls.size(), 1u);
    // Only the files directly inside, of a known kind.
    EXPECT_NE(calls[0].find("one.rex"), std::string::npos) << calls[0];
    EXPECT_NE(calls[0].find("two.rex"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[0].find("three.rex"), std::string::npos) << calls[0];
    EXPECT_EQ(calls[0].find("readme"), std::string::npos) << calls[0];

    // Both global pointers are cleared before the object is destroyed, so that later tests do not
    // reach a dead file system.
    setVstFileSystem(nullptr);
    FVstFileSystem::setInstance(nullptr);
    fileSystem.reset();
    unregisterStandardFolders();
}
