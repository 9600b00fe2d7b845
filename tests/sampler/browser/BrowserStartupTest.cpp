/*
 * Checks what the sampler's browser has ready before a page is opened: its table of named skin
 * bitmaps, the classes an archive can create by name, and the bytes of its node interface ids. The
 * skin tests go through process-wide state, the current skin source and its observers, so a test
 * that loads a skin has to unload it again before that skin is destroyed. The archive test writes
 * objects to XML, lets them go, and reads them back from the text alone. The remaining tests
 * compare fixed tables with what the code under test reports.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "sampler/browser/AutoBrowseEntry.h"
#include "sampler/browser/BrowserBitmaps.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/content/ArchiveInfo.h"

namespace {

// A skin that has one bitmap and one collection, as the wizard offers them.
class OneBitmapSkin : public USkinSource
{
public:
    OneBitmapSkin(const char* bitmapName, const char* collectionName)
        : bitmapName(bitmapName), collectionName(collectionName)
    {
        // The collection exists by now, since default member initialisers run before this body. It
        // was built with one bitmap, so this one makes two and sits at index 1, which the count
        // and the lookup in the skin-load test rely on.
        collection->add(new UBitmap(3, 3));
    }
    // The skin gives back the one reference it holds on each object. Anything that still refers to
    // them must have let go or hold its own reference by then.
    ~OneBitmapSkin()
    {
        bitmap->release();
        collection->release();
    }
    // Hands out the member itself without an extra reference, so a caller that keeps it has to
    // hold its own. The comparison is by content and needs a non-null name; the second argument
    // plays no part.
    UBitmap* getBitmap(const char* name, int32_t) override { return bitmapName == name ? bitmap : nullptr; }
    UBitmapCollection* getBitmapCollection(const char* name) override
    {
        return collectionName == name ? collection : nullptr;
    }

    std::string bitmapName;
    std::string collectionName;
    UBitmap* bitmap = new UBitmap(7, 5);
    UBitmapCollection* collection = new UBitmapCollection(new UBitmap(2, 2));
};

// The source is set before the observers are told, because they look their bitmaps up in the
// current skin; the other way round they would resolve against the previous one. Null unloads the
// skin. The skin is not owned here and must outlive its time as the current one.
void loadSkin(USkinSource* skin)
{
    USkinSource::setCurrent(skin);
    UIWizardObserver::notifyObservers();
}

} // namespace

TEST(BrowserStartup, NamedSkinBitmaps)
{
    // The order counts as well as the names, since each is compared by index: 22 names, valid
    // indexes 0 to 21.
    const std::vector<std::string> names = {
        "discDriveIcon", "favoriteIcon", "folderIcon", "programIcon", "protectedProgramIcon", "sampleIcon",
        "progressBar", "contentIcon", "categoryIcon", "icon.fxp", "icon.fxb", "icon.kvb", "icon.kvb.broken",
        "folderIcon1", "folderIcon2", "folderIcon3", "folderIcon4", "folderIcon5", "giga1Icon", "giga2Icon",
        "giga3Icon", "kontakt2Icon"};
    // Fatal on purpose: with a shorter table the loop would reach a null name and compare it with
    // a string.
    ASSERT_EQ(BrowserBitmaps::getNameCount(), int32_t(names.size()));
    for (int32_t i = 0; i < int32_t(names.size()); ++i) {
        EXPECT_EQ(BrowserBitmaps::getName(i), names[i]) << i;
        USkinBitmap* bitmap = BrowserBitmaps::find(names[i].c_str());
        ASSERT_NE(bitmap, nullptr) << names[i];
        EXPECT_EQ(std::string(bitmap->getName().text()), names[i]);
    }
    EXPECT_EQ(BrowserBitmaps::getName(-1), nullptr);
    EXPECT_EQ(BrowserBitmaps::getName(int32_t(names.size())), nullptr);
    // Near misses: lookup is exact, so a different first letter's case or a number past
    // folderIcon5 finds nothing.
    for (const char* other : {"icon.wav", "FolderIcon", "", "folderIcon6"})
        EXPECT_EQ(BrowserBitmaps::find(other), nullptr) << other;
    EXPECT_EQ(BrowserBitmaps::find(nullptr), nullptr);
}

// Made before any skin, the bitmaps and the collection follow each load.
TEST(BrowserStartup, NamedBitmapsFollowEverySkinLoad)
{
    // These pointers are fetched once and used across both loads, so a load has to refresh the
    // objects in place; replacing them would leave holders with stale ones.
    USkinBitmap* sample = BrowserBitmaps::find("sampleIcon");
    USkinBitmap* folder = BrowserBitmaps::find("folderIcon");
    USkinBitmapCollection& scrollbar = BrowserBitmaps::getScrollbar();
    {
        OneBitmapSkin skin("sampleIcon", "scrollbar");
        loadSkin(&skin);
        EXPECT_EQ(sample->getSkinBitmap(), skin.bitmap);
        EXPECT_EQ(sample->getWidth(), 7);
        // This skin answers null for "folderIcon", which leaves that bitmap invalid while
        // "sampleIcon" resolves to the 7 by 5 one.
        EXPECT_FALSE(folder->isValid());
        EXPECT_EQ(scrollbar.count(), 2);
        EXPECT_EQ(scrollbar.at(1), skin.collection->at(1));

        // The first skin stays alive beside the second so that its reference counts can still be
        // read after the switch. A count of 1 is the skin's own reference.
        OneBitmapSkin other("folderIcon", "other");
        loadSkin(&other);
        EXPECT_FALSE(sample->isValid());
        EXPECT_EQ(folder->getSkinBitmap(), other.bitmap);
        EXPECT_FALSE(scrollbar.isValid());
        // Nothing of the first skin stays held.
        EXPECT_EQ(skin.bitmap->getRefCount(), 1);
        EXPECT_EQ(skin.collection->getRefCount(), 1);
        // Must come before the closing brace: both skins live on the stack, and the current source
        // would otherwise point at a destroyed one.
        loadSkin(nullptr);
    }
}

// Archives create these by their names.
TEST(BrowserStartup, ClassesRegisteredByName)
{
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    struct Case
    {
        const char* name;
        const char* base;
    };
    // Each row pairs a class with one it derives from, so a wrong parent shows too:
    // ManufacturerInfo has to answer to its own name and to ArchiveInfo.
    for (const Case& c : {Case{"AutoBrowseEntry", "CmObject"}, Case{"AutoBrowseFolderEntry", "AutoBrowseEntry"},
                          Case{"Favorite", "CmObject"}, Case{"ImportItems", "CmObject"},
                          Case{"ArchiveInfo", "CmObject"}, Case{"ManufacturerInfo", "ArchiveInfo"},
                          Case{"ArchiveResource", "CmObject"}}) {
        CmObject* object = registry->createObject(c.name);
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_TRUE(object->isA(c.name)) << c.name;
        EXPECT_TRUE(object->isTypeOf(c.base)) << c.name;
        // The created object comes with a reference that belongs to the caller.
        object->release();
    }
}

// An archive that names the entries and a maker's description reads back as
// objects of those classes, their paths and texts with them.
TEST(BrowserStartup, AnArchiveNamingTheEntriesAndTheMakersDescriptionRecreatesThem)
{
    std::string text;
    {
        auto* folder = new FNPath("/samples/drums", kPathFolder);
        auto* file = new FNPath("/samples/kick.wav", kPathFile);
        auto* folderEntry = new AutoBrowseFolderEntry(folder);
        auto* fileEntry = new AutoBrowseEntry(file);
        // The test drops its own references before anything is written, so the entries must keep
        // their paths usable by themselves.
        folder->release();
        file->release();
        auto* maker = new ManufacturerInfo;
        maker->setAttribute("FriendlyName", "Maker Strings");
        maker->setAttribute("Manufacturer", "Maker");
        FAttributes set;
        set.setObject("folder", folderEntry, true);
        set.setObject("file", fileEntry, true);
        set.setObject("maker", maker, true);
        FMemoryStream stream;
        FObjectArchiveContext context(&stream, true);
        ASSERT_TRUE(writeXmlArchive(context, "AutoBrowse", set));
        // Copied with an explicit size, as the stream's buffer goes with the block and need not
        // end in a zero. The original objects go too, so what is read back can come from the text
        // alone.
        text.assign(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    }
    for (const char* name : {"AutoBrowseFolderEntry", "AutoBrowseEntry", "ManufacturerInfo"})
        EXPECT_NE(text.find(std::string("class=\"") + name + "\""), std::string::npos) << text;

    FMemoryStream stream(text.data(), int32_t(text.size()));
    FObjectArchiveContext context(&stream, false);
    FAttributes back;
    ASSERT_TRUE(readXmlArchive(context, "AutoBrowse", back));
    struct Case
    {
        const char* key;
        const char* className;
        const char* path;
        bool folder;
    };
    for (const Case& c : {Case{"folder", "AutoBrowseFolderEntry", "/samples/drums", true},
                          Case{"file", "AutoBrowseEntry", "/samples/kick.wav", false}}) {
        SCOPED_TRACE(c.key);
        releaseObjectPointer object(back.getObject(c.key));
        ASSERT_NE(object.get(), nullptr);
        EXPECT_TRUE(object.get()->isA(c.className));
        // The folder entry derives from this class, so one cast and one set of checks serve both
        // rows.
        auto* entry = cmCast<AutoBrowseEntry>(object.get());
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->getPath(), nullptr);
        FString full;
        entry->getPath()->getFullPath(full);
        EXPECT_STREQ(full.text(), c.path);
        EXPECT_EQ(entry->getPath()->isFolder(), c.folder);
    }
    releaseObjectPointer maker(back.getObject("maker"));
    ASSERT_NE(maker.get(), nullptr);
    EXPECT_TRUE(maker.get()->isA("ManufacturerInfo"));
    auto* info = cmCast<ArchiveInfo>(maker.get());
    ASSERT_NE(info, nullptr);
    FString name;
    EXPECT_STREQ(info->getAttribute(name, "FriendlyName").text(), "Maker Strings");
    EXPECT_STREQ(info->getAttribute(name, "Manufacturer").text(), "Maker");
}

// Other modules ask for the node interfaces by these 16 bytes.
TEST(BrowserStartup, NodeInterfaceIdBytes)
{
    // The id is held by reference, so each row looks at the real constant and not at a copy.
    struct Case
    {
        const char* name;
        const FUID& id;
        uint8_t bytes[16];
    };
    const Case cases[] = {
        {"IImportItem", kIImportItemIID,
         {0x65, 0x8C, 0x56, 0x04, 0xA3, 0x73, 0x22, 0x42, 0x97, 0x8B, 0x22, 0xCB, 0x83, 0xA4, 0xB1, 0x9F}},
        {"ICategoryNode", kICategoryNodeIID,
         {0x94, 0x83, 0xD3, 0xE3, 0x2F, 0x6C, 0x53, 0x48, 0x99, 0xCB, 0xF8, 0x85, 0x44, 0x6F, 0x2A, 0xA3}},
        {"IProgramItem", kIProgramItemIID,
         {0xA4, 0x03, 0x3E, 0x54, 0x02, 0x9D, 0xE6, 0x4D, 0xBB, 0x53, 0xBF, 0x7B, 0xF1, 0x4B, 0x3D, 0x68}},
        {"ISampleNode", kISampleNodeIID,
         {0xBE, 0x1F, 0x52, 0x78, 0x6B, 0x72, 0x4A, 0x4C, 0xA4, 0x92, 0xA5, 0x1E, 0x6F, 0x09, 0xE4, 0xB6}},
    };
    // Compares raw memory, so a change in the byte order within an id fails here even if all code
    // built with it still agrees.
    for (const Case& c : cases)
        EXPECT_EQ(std::memcmp(c.id.data(), c.bytes, 16), 0) << c.name;
}
