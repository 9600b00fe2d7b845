/*
 * Drives FPresetPool and its lists through real files in a temporary folder and compares exact
 * bytes, names and values. The second argument of getList picks the storage: 0 puts a list in the
 * shared file RAMPresets.xml, 1 in a file of its own, 2 in a folder with one file per preset. The
 * first two kinds reach the disk in saveToFolder, while folder lists write as presets are added,
 * renamed or removed. Folder lists come from the global pool, which outlives a test, so the tests
 * release them.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FPresetPool.h"
#include "platform/Paths.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace fpresetpooltest {

using testsupport::readFile;
using testsupport::writeFile;

// A stored setting with an attribute form.
class PpValue : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(PpValue, CmObject)

public:
    explicit PpValue(int32_t value = 0) : value(value) {}
    // The base is built afresh instead of copied, so a copy does not take over the reference count
    // of the object it came from.
    PpValue(const PpValue& other) : CmObject(), value(other.value) {}
    // The attribute form goes into the XML files; save and load below are the binary form that the
    // Presets2.bin test needs. A change to one half of a pair must be matched in the other.
    bool storeAttributes(FAttributes& attributes) override { return attributes.setInt("Value", value); }
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt32("Value", value); }
    bool save(FArchive& archive) override { return archive.stream->writeInt32(value); }
    bool load(FArchive& archive) override { return archive.stream->readInt32(&value); }
    int32_t value;
};
// The XML files name the class only as text, class="PpValue", and loading has to get from that
// name back to an object.
CM_REGISTER_CLASS(PpValue);

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Collects in index order, so comparing the result checks the order as well as the names.
std::vector<std::string> names(FPresetList& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getPresetCount(); ++i)
        out.push_back(list.getPresetName(i));
    return out;
}

// -1 stands for no object or one of another class. The tests store values from 0 to 9, so it
// cannot pass for a stored one.
int32_t valueOf(CmObject* object)
{
    auto* value = cmCast<PpValue>(object);
    return value ? value->value : -1;
}

// Each test gets a new fixture object and with it a new temporary folder. user() and factory()
// only build paths; nothing exists there until a test saves or makes the folder.
class PresetPool : public ::testing::Test
{
protected:
    FNPath folder(const std::string& path) const { return FNPath(path.c_str(), kPathFolder); }
    std::string user() const { return dir.path() + "/user"; }
    std::string factory() const { return dir.path() + "/factory"; }

    // A pool with a list in the pool file (one user preset, one fixed preset,
    // a sub-list) and an own-file list; the objects that are stored.
    std::vector<PpValue*> fill(FPresetPool& pool)
    {
        // Holds the three objects that a save writes, with the values 1, 3 and 4. PpValue(2) is
        // missing because its preset is fixed and stays out of the pool file. The golden test
        // relies on this order for its IDs.
        std::vector<PpValue*> stored{new PpValue(1), new PpValue(3), new PpValue(4)};
        FPresetList* synths = pool.getList("Synths", 0);
        synths->addPreset(stored[0], "Lead & Pad", true, -1);
        synths->addPreset(new PpValue(2), "Factory", false, -1);
        synths->addSubList("Bass")->addPreset(stored[1], "Sub", true, -1);
        pool.getList("Kits", 1)->addPreset(stored[2], "Rock", true, -1);
        return stored;
    }

    testsupport::TempDir dir;
};

TEST_F(PresetPool, PoolAndListFilesGoldenBytes)
{
    FPresetPool pool;
    const std::vector<PpValue*> stored = fill(pool);
    // An ID is the object's address as a decimal number. It can differ from run to run, so the
    // expected text has to be put together here.
    std::vector<std::string> id;
    for (PpValue* value : stored)
        id.push_back(std::to_string(int64_t(reinterpret_cast<intptr_t>(value))));
    // The user folder does not exist yet; the save has to make it.
    ASSERT_TRUE(pool.saveToFolder(folder(user())));
    // The archive names each object by an ID and writes deep ones after the roots.
    EXPECT_EQ(readFile(user() + "/RAMPresets.xml"),
              "<Presets>\r\n"
              "   <rootObjects>\r\n"
              "      <root name=\"Pool\">\r\n"
              "         <list name=\"Lists\" type=\"list\">\r\n"
              "            <item>\r\n"
              "               <string name=\"ID\" value=\"Synths\"/>\r\n"
              "               <list name=\"Presets\" type=\"list\">\r\n"
              "                  <item>\r\n"
              "                     <string name=\"Name\" value=\"Lead &amp; Pad\"/>\r\n"
              "                     <obj class=\"PpValue\" name=\"Object\" ID=\"" + id[0] + "\">\r\n"
              "                        <int name=\"Value\" value=\"1\"/>\r\n"
              "                     </obj>\r\n"
              "                     <int name=\"Unrenamed\" value=\"1\"/>\r\n"
              "                  </item>\r\n"
              "               </list>\r\n"
              "               <list name=\"SubLists\" type=\"list\">\r\n"
              "                  <item>\r\n"
              "                     <string name=\"ID\" value=\"Bass\"/>\r\n"
              "                     <list name=\"Presets\" type=\"list\">\r\n"
              "                        <item>\r\n"
              "                           <string name=\"Name\" value=\"Sub\"/>\r\n"
              "                           <obj name=\"Object\" ID=\"" + id[1] + "\"/>\r\n"
              "                           <int name=\"Unrenamed\" value=\"1\"/>\r\n"
              "                        </item>\r\n"
              "                     </list>\r\n"
              "                  </item>\r\n"
              "               </list>\r\n"
              "            </item>\r\n"
              "         </list>\r\n"
              "      </root>\r\n"
              "   </rootObjects>\r\n"
              "\r\n"
              "   <obj class=\"PpValue\" ID=\"" + id[1] + "\">\r\n"
              "      <int name=\"Value\" value=\"3\"/>\r\n"
              "   </obj>\r\n"
              "\r\n"
              "</Presets>\r\n");
    // The list name becomes the file name, and the root is called PresetList instead of Pool.
    EXPECT_EQ(readFile(user() + "/Kits.pxml"),
              "<Presets>\r\n"
              "   <rootObjects>\r\n"
              "      <root name=\"PresetList\">\r\n"
              "         <string name=\"ID\" value=\"Kits\"/>\r\n"
              "         <list name=\"Presets\" type=\"list\">\r\n"
              "            <item>\r\n"
              "               <string name=\"Name\" value=\"Rock\"/>\r\n"
              "               <obj class=\"PpValue\" name=\"Object\" ID=\"" + id[2] + "\">\r\n"
              "                  <int name=\"Value\" value=\"4\"/>\r\n"
              "               </obj>\r\n"
              "               <int name=\"Unrenamed\" value=\"1\"/>\r\n"
              "            </item>\r\n"
              "         </list>\r\n"
              "      </root>\r\n"
              "   </rootObjects>\r\n"
              "</Presets>\r\n");

    // A second pool reads the files back, so nothing the first one holds in memory can hide a
    // loss.
    FPresetPool back;
    EXPECT_TRUE(back.loadFromFolder(folder(user())));
    FPresetList* synths = back.findOrCreateList("Synths", false);
    // "Factory" was added with false and is not in the file, so one name of the two is left.
    EXPECT_EQ(names(*synths), (std::vector<std::string>{"Lead & Pad"}));
    EXPECT_EQ(valueOf(synths->getPresetObject(0)), 1);
    EXPECT_TRUE(synths->canModifyPreset(0));
    EXPECT_EQ(names(*synths->findSubList("Bass")), (std::vector<std::string>{"Sub"}));
    FPresetList* kits = back.findOrCreateList("Kits", false);
    // The list was read from Kits.pxml and keeps that kind, although the lookup above passes
    // false.
    EXPECT_EQ(kits->getStorageKind(), FPresetList::kOwnFile);
    EXPECT_EQ(valueOf(kits->getPresetObject(0)), 4);
}

// Follows one preset through add, read, a refused second add, rename and remove. Each change shows
// in the folder at once, without a save.
TEST_F(PresetPool, FolderListPresetGoldenBytesAndElementName)
{
    FNPath base = folder(dir.path());
    // The folder is made up of the base, Presets and the list name, here Presets/My Kits.
    FPresetList* list = FPresetPool::getGlobal().getList("My Kits", 2, &base);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getStorageKind(), FPresetList::kFolder);
    PpValue soft(5);
    // The answer is the index of the new preset, 0 in a list that was empty.
    EXPECT_EQ(list->addPreset(&soft, "Soft", true, -1), 0);
    const std::string file = dir.path() + "/Presets/My Kits/Soft.xml";
    const std::string id = std::to_string(int64_t(reinterpret_cast<intptr_t>(&soft)));
    // The root element is the list name plus Preset. The space becomes an underscore, since an XML
    // element name cannot contain one.
    EXPECT_EQ(readFile(file), "<My_KitsPreset>\r\n"
                              "   <int name=\"Can Modify\" value=\"1\"/>\r\n"
                              "   <obj class=\"PpValue\" name=\"Preset\" ID=\"" + id + "\">\r\n"
                              "      <int name=\"Value\" value=\"5\"/>\r\n"
                              "   </obj>\r\n"
                              "</My_KitsPreset>\r\n");
    // The list has written the object out and kept no reference, which is why an object on the
    // stack will do here. Lists that write only in saveToFolder still need theirs later, so fill
    // gives them objects from new.
    EXPECT_EQ(soft.getRefCount(), 1);
    // The object from a folder list comes with a reference to drop, so it goes into a holder.
    // Objects from the other two kinds are used in these tests without one.
    releaseObjectPointer read(list->getPresetObject(0));
    EXPECT_EQ(valueOf(read.get()), 5);

    // A name taken answers -1 and leaves the file alone.
    PpValue other(6);
    EXPECT_EQ(list->addPreset(&other, "Soft", true, -1), -1);
    // The 5 still in the file shows that the 6 was not written.
    EXPECT_NE(readFile(file).find("\"5\""), std::string::npos);

    // Renaming moves the file: Soft.xml goes and Hard.xml takes its place.
    EXPECT_TRUE(list->renamePreset(0, "Hard"));
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(exists(dir.path() + "/Presets/My Kits/Hard.xml"));
    EXPECT_STREQ(list->getPresetName(0), "Hard");
    EXPECT_TRUE(list->removePreset(0));
    EXPECT_FALSE(exists(dir.path() + "/Presets/My Kits/Hard.xml"));
    // The global pool lives on after this test, and an unreleased list would stay in it.
    list->releaseList();
}

TEST_F(PresetPool, FolderListsAreSharedUntilTheLastRelease)
{
    FNPath base = folder(dir.path());
    FPresetPool& pool = FPresetPool::getGlobal();
    FPresetList* first = pool.getList("KeyCommands", 2, &base);
    // The same name and base give the same list with one more reference, so each getList needs a
    // releaseList of its own.
    FPresetList* second = pool.getList("KeyCommands", 2, &base);
    ASSERT_EQ(first, second);
    EXPECT_EQ(first->getRefCount(), 2);
    first->releaseList();
    EXPECT_TRUE(pool.holdsFolderList(second));
    second->releaseList();
    // Both references are gone, so first may no longer be used to call the list. It is only handed
    // to the pool as the pointer to ask about.
    EXPECT_FALSE(pool.holdsFolderList(first));
}

TEST_F(PresetPool, AFolderIsReadWithItsSubFoldersAndElementNamesStayLegal)
{
    FNPath base = folder(dir.path());
    FPresetList* list = FPresetPool::getGlobal().getList("1 <Kits>", 2, &base);
    ASSERT_TRUE(list);
    PpValue value(9);
    ASSERT_EQ(list->addPreset(&value, "B", true, -1), 0);
    FPresetList* sub = list->addSubList("Sub");
    ASSERT_TRUE(sub);
    // In a folder list a fixed preset is written too, unlike in the pool file: "A" comes back
    // below.
    ASSERT_EQ(sub->addPreset(&value, "A", false, -1), 0);
    // A leading digit gets an underscore in front, and the space and both angle brackets turn into
    // underscores, which gives _1__Kits_Preset. These 15 characters, the element's own two
    // brackets and the carriage return make 18.
    EXPECT_EQ(readFile(dir.path() + "/Presets/1 <Kits>/B.xml").substr(0, 18), "<_1__Kits_Preset>\r");
    // This drops the only reference, so the next getList has to build the list from the disk.
    list->releaseList();

    // A fresh list reads the folder again.
    list = FPresetPool::getGlobal().getList("1 <Kits>", 2, &base);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"B"}));
    ASSERT_EQ(list->getSubListCount(), 1);
    FPresetList* readSub = list->getSubList(0);
    EXPECT_EQ(names(*readSub), (std::vector<std::string>{"A"}));
    releaseObjectPointer read(readSub->getPresetObject(0));
    EXPECT_EQ(valueOf(read.get()), 9);
    list->releaseList();
}

TEST_F(PresetPool, NamesThatAreNoPlainFileNameAreRefused)
{
    FNPath base = folder(dir.path());
    FPresetPool pool;
    FPresetList* list = FPresetPool::getGlobal().getList("Safe", 2, &base);
    ASSERT_TRUE(list);
    PpValue value(1);
    ASSERT_EQ(list->addPreset(&value, "ok", true, -1), 0);
    // Joined to a path, these names would lead out of the folder, into another one, to a hidden
    // file or to none. Adding, renaming, making a sub-list and opening a list must all refuse
    // them, with -1, false or null.
    for (const char* name : {"../x", "a/b", "", "..", ".hidden", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(list->addPreset(&value, name, true, -1), -1);
        EXPECT_FALSE(list->renamePreset(0, name));
        EXPECT_EQ(list->addSubList(name), nullptr);
        // An own-file list gives its name to its file, so the name is checked here already and not
        // only when saving.
        EXPECT_EQ(pool.getList(name, 1), nullptr);
        EXPECT_EQ(FPresetPool::getGlobal().getList(name, 2, &base), nullptr);
    }
    EXPECT_FALSE(isPresetFileName(nullptr));
    EXPECT_TRUE(isPresetFileName("Soft Pads 2"));
    // This is where "../x" would have landed, seen from Presets/Safe.
    EXPECT_FALSE(exists(dir.path() + "/Presets/x.xml"));
    EXPECT_FALSE(exists(dir.path() + "/x.pxml"));
    // The six refused renames have left the one good preset under its old name.
    EXPECT_STREQ(list->getPresetName(0), "ok");
    list->releaseList();
}

TEST_F(PresetPool, AListNameReadFromAFileCannotLeadItsFileElsewhere)
{
    FPresetPool pool;
    platform::makeFolders(user());
    FPresetPool writer;
    FPresetList* kept = writer.getList("Kept", 1);
    kept->addPreset(new PpValue(2), "q", true, -1);
    ASSERT_TRUE(writer.saveToFolder(folder(user())));
    // The file of a list named "../escaped", as an outside source could make it.
    std::string text = readFile(user() + "/Kept.pxml");
    // Swaps the quoted name, 6 characters with its quotes, and leaves the rest of the document
    // valid. The reader therefore has to judge the name itself.
    text.replace(text.find("\"Kept\""), 6, "\"../escaped\"");
    writeFile(user() + "/Kept.pxml", text);

    pool.loadFromFolder(folder(user()));
    // The list is dropped on loading, so a later save has no such name to build a path from.
    EXPECT_EQ(pool.getListCount(), 0);
    // A pool without lists writes nothing, so another list is needed to give the save below
    // something to do.
    pool.getList("Other", 0)->addPreset(new PpValue(3), "r", true, -1);
    EXPECT_TRUE(pool.saveToFolder(folder(user())));
    EXPECT_FALSE(exists(dir.path() + "/escaped.pxml"));
}

TEST_F(PresetPool, ListsOfTheSameNameMergeInFileOrder)
{
    platform::makeFolders(user());
    writeFile(user() + "/RAMPresets.xml",
              "<Presets>\r\n<rootObjects>\r\n<root name=\"Pool\">\r\n<list name=\"Lists\" type=\"list\">\r\n"
              "<item><string name=\"ID\" value=\"L\"/><list name=\"Presets\" type=\"list\">"
              "<item><string name=\"Name\" value=\"one\"/></item></list></item>\r\n"
              "<item><string name=\"ID\" value=\"L\"/><list name=\"Presets\" type=\"list\">"
              "<item><string name=\"Name\" value=\"two\"/><int name=\"No Modify\" value=\"1\"/></item>"
              "</list></item>\r\n"
              "</list>\r\n</root>\r\n</rootObjects>\r\n</Presets>\r\n");
    FPresetPool pool;
    ASSERT_TRUE(pool.loadFromFolder(folder(user())));
    // Both items are called L. The second adds its presets to the list the first one made, behind
    // those already there.
    ASSERT_EQ(pool.getListCount(), 1);
    FPresetList* list = pool.getListAt(0);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"one", "two"}));
    // "No Modify" marks a fixed preset; "one" has no such entry and so can be modified. Neither
    // has an object, and both are read all the same.
    EXPECT_TRUE(list->canModifyPreset(0));
    EXPECT_FALSE(list->canModifyPreset(1));
}

TEST_F(PresetPool, TheFirstRunCopiesTheFactoryFolder)
{
    FPresetPool source;
    fill(source);
    ASSERT_TRUE(source.saveToFolder(folder(factory())));
    platform::makeFolders(factory() + "/Drums/Acoustic");
    writeFile(factory() + "/Drums/Acoustic/Room.xml", "<DrumsPreset/>");

    FPresetPool pool;
    pool.loadAtStartup(folder(user()), nullptr, nullptr);
    // With nothing to read and no factory folder the pool stays empty, and that is no obstacle to
    // a second start-up load.
    EXPECT_EQ(pool.getListCount(), 0);
    const FNPath factoryFolder = folder(factory());
    // The user folder still has no presets, so this call copies the factory files, sub-folders
    // included, and the pool then holds what was copied.
    pool.loadAtStartup(folder(user()), &factoryFolder, nullptr);
    EXPECT_TRUE(exists(user() + "/RAMPresets.xml"));
    EXPECT_TRUE(exists(user() + "/Kits.pxml"));
    EXPECT_TRUE(exists(user() + "/Drums/Acoustic/Room.xml"));
    EXPECT_EQ(names(*pool.findOrCreateList("Synths", false)), (std::vector<std::string>{"Lead & Pad"}));
    EXPECT_EQ(names(*pool.findOrCreateList("Kits", true)), (std::vector<std::string>{"Rock"}));
}

TEST_F(PresetPool, AListFileAloneCountsAsRead)
{
    FPresetPool source;
    source.getList("Kits", 1)->addPreset(new PpValue(4), "Rock", true, -1);
    ASSERT_TRUE(source.saveToFolder(folder(user())));
    ::unlink((user() + "/RAMPresets.xml").c_str());
    FPresetPool pool;
    // Kits.pxml is all that is left, and it is enough for true. The factory folder was not made in
    // this test, so reading it gives false.
    EXPECT_TRUE(pool.loadFromFolder(folder(user())));
    EXPECT_FALSE(pool.loadFromFolder(folder(factory())));
}

// "Presets2.bin": a container (mode, count) of lists in their binary form.
TEST_F(PresetPool, TheOlderBinaryFileIsMergedAndKept)
{
    FMemoryStream stream;
    {
        // true opens the archive for writing; the one further down is opened with false for
        // reading.
        FObjectArchive archive(&stream, true);
        FPresetList first("Synths"), second("Kits"), third("Synths");
        first.addPreset(new PpValue(1), "a", true, -1);
        second.addPreset(new PpValue(2), "b", true, -1);
        third.addPreset(new PpValue(3), "c", true, -1);
        // The header takes 6 bytes, 2 for the mode and 4 for the count. Three lists follow, two of
        // them with the same name.
        stream.writeInt16(1);
        stream.writeInt32(3);
        ASSERT_TRUE(archive.writeObject(&first) && archive.writeObject(&second) && archive.writeObject(&third));
    }
    const std::string old = dir.path() + "/Presets2.bin";
    const std::string bytes(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    writeFile(old, bytes);

    FPresetPool pool;
    // A preset already in the pool stays in front when the old file is merged: "first", then "a"
    // from the first list and "c" from the third.
    pool.findOrCreateList("Synths", false)->addPreset(new PpValue(0), "first", true, -1);
    const FNPath oldFile(old.c_str(), kPathFile);
    pool.loadAtStartup(folder(user()), nullptr, &oldFile);
    EXPECT_EQ(names(*pool.findOrCreateList("Synths", false)), (std::vector<std::string>{"first", "a", "c"}));
    EXPECT_EQ(valueOf(pool.findOrCreateList("Kits", false)->getPresetObject(0)), 2);
    EXPECT_EQ(readFile(old), bytes);

    // A count beyond the bytes ends with them.
    std::string damaged = bytes;
    // Bytes 2 to 5 are the count. Read low byte first, the new ones make 2147483647, while only
    // three lists follow, so reading has to stop at the end of the data.
    damaged.replace(2, 4, std::string("\xff\xff\xff\x7f", 4));
    FMemoryStream input(damaged.data(), int32_t(damaged.size()));
    FObjectArchive archive(&input, false);
    FPresetPool other;
    // false reports the early end, yet the lists read up to there stay in the pool.
    EXPECT_FALSE(other.load(archive));
    EXPECT_EQ(names(*other.findOrCreateList("Synths", false)), (std::vector<std::string>{"a", "c"}));
}

TEST_F(PresetPool, ADamagedFileIsSetAsideBeforeTheNextSave)
{
    platform::makeFolders(user());
    writeFile(user() + "/RAMPresets.xml", "<Presets><rootObjects><root name=\"Pool\">");
    writeFile(user() + "/Kits.pxml", "not a document");
    FPresetPool pool;
    // A damaged pool file still counts, so the factory presets stay out.
    EXPECT_TRUE(pool.loadFromFolder(folder(user())));
    // Gives the save something to write under both of the damaged names.
    fill(pool);
    ASSERT_TRUE(pool.saveToFolder(folder(user())));
    // The damaged bytes survive under a new name, while the usual names now hold files that load
    // again.
    EXPECT_EQ(readFile(user() + "/RAMPresets.xml_damaged"), "<Presets><rootObjects><root name=\"Pool\">");
    EXPECT_EQ(readFile(user() + "/Kits.pxml_damaged"), "not a document");
    FPresetPool back;
    EXPECT_TRUE(back.loadFromFolder(folder(user())));
    EXPECT_EQ(names(*back.findOrCreateList("Synths", false)), (std::vector<std::string>{"Lead & Pad"}));
    EXPECT_EQ(names(*back.findOrCreateList("Kits", false)), (std::vector<std::string>{"Rock"}));
}

TEST_F(PresetPool, AFailedWriteKeepsTheOldFileAndIsReported)
{
    FPresetPool pool;
    fill(pool);
    ASSERT_TRUE(pool.saveToFolder(folder(user())));
    const std::string poolFile = readFile(user() + "/RAMPresets.xml");
    const std::string listFile = readFile(user() + "/Kits.pxml");
    // A name whose escaped form is longer than the reader takes back cannot be written.
    const std::string longName(3000, '&');
    // Each ampersand is written as 5 characters, so 3000 of them make 15000. The name goes into
    // both lists because each of the two files has to keep its old content.
    pool.getList("Synths", 0)->addPreset(new PpValue(7), longName.c_str(), true, -1);
    pool.getList("Kits", 1)->addPreset(new PpValue(8), longName.c_str(), true, -1);
    EXPECT_FALSE(pool.saveToFolder(folder(user())));
    EXPECT_EQ(readFile(user() + "/RAMPresets.xml"), poolFile);
    EXPECT_EQ(readFile(user() + "/Kits.pxml"), listFile);
}

TEST_F(PresetPool, AnEmptyPoolWritesNothing)
{
    platform::makeFolders(user());
    writeFile(user() + "/RAMPresets.xml", "old");
    FPresetPool pool;
    EXPECT_TRUE(pool.saveToFolder(folder(user())));
    // The old bytes stay: true means here that there was nothing to write, not that a file was
    // written.
    EXPECT_EQ(readFile(user() + "/RAMPresets.xml"), "old");
}

TEST_F(PresetPool, LoadedCallbacksRunInOrderAfterTheStartUpLoad)
{
    // The callbacks capture nothing, so they reach the results through a static. It survives a
    // repeat of the test in the same process, hence the clear.
    static std::vector<int> calls;
    calls.clear();
    FPresetPool::addLoadedCallback([] { calls.push_back(1); });
    FPresetPool::addLoadedCallback([] { calls.push_back(2); });
    FPresetPool pool;
    pool.loadAtStartup(folder(user()), nullptr, nullptr);
    // The callbacks belong to the class and not to this pool. Left in place, they would also run
    // when the next pool loads at start-up.
    FPresetPool::removeLoadedCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

} // namespace fpresetpooltest
