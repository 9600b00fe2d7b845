// The skin manager over a fixture "Skins" folder (a folder skin, a
// description file, a packed skin, a skin for another application, one that
// does not parse, and entries that are no skins): what it lists, the
// application filter and its alerts, the current skin, the menu of skins and
// the load that a menu choice asks for.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/skin/FSkinManager.h"
#include "framework/gui/skin/FXmlTreeParser.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FResourceArchive.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace fskinmanagertest {

namespace fs = std::filesystem;

// Runs the skin manager on a temporary copy of the fixture skins, to which SetUp() adds a pack
// built on the spot, so tests may write and remove files freely. Nothing is really loaded:
// recordLoad() takes the place of the load function and notes each request in this list, while
// alerts go to a recorder. Loads are posted, so a request shows up here only after the messenger
// has delivered. SetUp() empties the list for each test.
std::vector<std::string> loadsAsked;

// Notes the full path, with " with alerts" added when errors are to be shown, and reports success.
bool recordLoad(const FNPath& path, bool showErrors)
{
    FString text;
    path.getFullPath(text);
    loadsAsked.push_back(std::string(text.text()) + (showErrors ? " with alerts" : ""));
    return true;
}

class SkinManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FResourceArchive::registerFileType();
        previousName = UController::getApplicationName().text();
        // The application filter compares skins with this name. It is global state, so the
        // previous name is kept and put back in TearDown().
        UController::setApplicationName("PackTest");
        fs::copy(testsupport::sourcePath("tests/fixtures/skin-packs/Skins"), skins(), fs::copy_options::recursive);
        FNPath pack(testsupport::sourcePath("tests/fixtures/skin-packs/pack").c_str(), kPathFolder);
        FNPath packed((skins() + "/Packed.qrf").c_str(), kPathFile);
        // The packed skin is made from a plain folder at run time and released before a test scans
        // for it.
        auto* archive = new FResourceArchive(&packed);
        ASSERT_TRUE(archive->createFromFolder(&pack, kResourceRecurse, nullptr, nullptr));
        archive->release();
        testsupport::recordAlerts();
        loadsAsked.clear();
    }
    void TearDown() override
    {
        // These settings are static and would outlive the test: a later one would still record
        // alerts or loads, or filter by "PackTest".
        setQuestionAlertFunction(nullptr);
        FSkinManager::setSkinLoadFunction(nullptr);
        UController::setApplicationName(previousName.c_str());
    }
    std::string skins() const { return dir.path() + "/Skins"; }
    FNPath skinsFolder() const { return FNPath(skins().c_str(), kPathFolder); }
    FNPath path(const std::string& relative) const { return FNPath((skins() + "/" + relative).c_str(), kPathFile); }
    static std::string fullText(const FNPath& p)
    {
        FString text;
        p.getFullPath(text);
        return text.text();
    }
    static std::vector<std::string> listed(const FSkinManager& manager)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < manager.countPacks(); ++i)
            out.push_back(manager.getPack(i)->getSkinName().text());
        return out;
    }

    testsupport::TempDir dir;
    std::string previousName;
};

TEST_F(SkinManager, TheSkinsFolderListsEachSkinOnce)
{
    FSkinManager manager;
    // Three entries pass. The skin for another application, the one that does not parse and the
    // text file are left out without counting as an error.
    EXPECT_EQ(manager.scanSkinFolder(skinsFolder(), "Plain"), 3);
    // The iterator's order: by name, ignoring case.
    EXPECT_EQ(listed(manager), (std::vector<std::string>{"Folder Skin", "Packed", "Plain"}));
    // A folder skin is listed by the description inside it, while a packed skin is listed by the
    // archive file itself.
    EXPECT_EQ(fullText(manager.getPack(0)->getPath()), skins() + "/Folder/skin.xml");
    EXPECT_EQ(fullText(manager.getPack(1)->getPath()), skins() + "/Packed.qrf");
    EXPECT_EQ(fullText(manager.getDefaultSkinPath()), skins() + "/Plain.xml");
    // Validation is silent while scanning.
    EXPECT_TRUE(testsupport::recordedAlerts().empty());

    const FSkinPack* folder = manager.getPack(0);
    EXPECT_STREQ(folder->getAuthor().text(), "A. Painter");
    EXPECT_STREQ(folder->getContact().text(), "painter@example.org");
    EXPECT_STREQ(folder->getComment().text(), "A skin in a folder");
    ASSERT_TRUE(folder->getPreview());
    EXPECT_EQ(folder->getPreview()->getWidth(), 4);
    EXPECT_FALSE(manager.getPack(2)->getPreview());

    // Scanning again lists nothing twice; the default follows the name.
    EXPECT_EQ(manager.scanSkinFolder(skinsFolder(), "Packed"), 3);
    // The default is found by skin name and replaced by each scan: it was "Plain" before and is
    // "Packed" now.
    EXPECT_EQ(fullText(manager.getDefaultSkinPath()), skins() + "/Packed.qrf");
    // The valid indexes are 0 to 2, and one past either end gives null.
    EXPECT_EQ(manager.getPack(3), nullptr);
    EXPECT_EQ(manager.getPack(-1), nullptr);

    // A copy has packs of its own.
    auto* copy = static_cast<FSkinManager*>(manager.clone());
    EXPECT_EQ(listed(*copy), listed(manager));
    // The packs are equal in content but are different objects, so releasing the copy leaves the
    // first manager's packs alone.
    EXPECT_NE(copy->getPack(0), manager.getPack(0));
    EXPECT_TRUE(copy->getPack(0)->isEqual(manager.getPack(0)));
    copy->release();

    // Without a skins folder there is nothing to list.
    FSkinManager empty;
    // A missing folder counts as an empty one and gives 0.
    EXPECT_EQ(empty.scanSkinFolder(FNPath((dir.path() + "/none").c_str(), kPathFolder), "Plain"), 0);
}

TEST_F(SkinManager, TheSkinsFolderIsBesideTheModuleOrUpToThreeLevelsAbove)
{
    const std::string module = dir.path() + "/a/b/c/d";
    fs::create_directories(module);
    const FNPath moduleFolder(module.c_str(), kPathFolder);
    FNPath found(kPathFolder);
    // The fixture's own Skins folder lies four levels above d, one too many, so nothing is found
    // yet.
    EXPECT_FALSE(FSkinManager::findSkinsFolder(moduleFolder, found));
    // The folders are made from the farthest to the nearest, three levels up down to the module's
    // own. The farther ones stay in place, so each step shows that the nearest wins. Both "skins"
    // and "Skins" are accepted.
    struct Step
    {
        std::string made;
    } steps[] = {{dir.path() + "/a/skins"}, {dir.path() + "/a/b/skins"}, {dir.path() + "/a/b/c/skins"},
                 {module + "/Skins"}};
    for (const Step& step : steps) {
        fs::create_directories(step.made);
        ASSERT_TRUE(FSkinManager::findSkinsFolder(moduleFolder, found)) << step.made;
        EXPECT_EQ(fullText(found), step.made);
    }
    // Four levels above is too far.
    const std::string deeper = dir.path() + "/a/b/c/d/e";
    fs::create_directories(deeper);
    fs::remove_all(dir.path() + "/a/b/c/d/Skins");
    fs::remove_all(dir.path() + "/a/b/c/skins");
    fs::remove_all(dir.path() + "/a/b/skins");
    // Seen from f, the removed folders were two, three and four levels up. What is left is
    // a/skins, five levels up and out of reach. The folder f is just a path and is not created.
    EXPECT_FALSE(FSkinManager::findSkinsFolder(FNPath((deeper + "/f").c_str(), kPathFolder), found));
}

TEST_F(SkinManager, TheApplicationInfoMustNameThisApplication)
{
    // Without an Application entry a skin fits each application. With one, a name in its
    // comma-separated list must match, ignoring case, so "Kestrel, packtest" passes. An empty
    // entry is not the same as none: it names nobody and is refused.
    struct Case
    {
        const char* application;
        bool valid;
    } cases[] = {
        {nullptr, true}, {"PackTest", true}, {"Kestrel, packtest", true}, {"Kestrel", false}, {"", false},
    };
    FSkinManager manager;
    for (const Case& c : cases) {
        std::string header = "<info name='Skin-Name' value='S'/>";
        if (c.application)
            header += std::string("<info name='Application' value='") + c.application + "'/>";
        // The same file is rewritten in each round and checked by the same manager, so the answer
        // has to come from reading the file again.
        testsupport::writeFile(skins() + "/Case.xml", "<skin><header>" + header + "</header></skin>");
        EXPECT_EQ(manager.checkSkin(path("Case.xml"), false), c.valid) << (c.application ? c.application : "none");
    }
    EXPECT_TRUE(testsupport::recordedAlerts().empty());

    // Shown, the refusal names the file; a parse error names its line.
    EXPECT_FALSE(manager.checkSkin(path("Other.xml"), true));
    EXPECT_FALSE(manager.checkSkin(path("Broken.xml"), true));
    EXPECT_FALSE(manager.checkSkin(path("notes.txt"), true));
    // Three refusals give two alerts: the text file is turned down silently even though alerts
    // were asked for.
    ASSERT_EQ(testsupport::recordedAlerts().size(), 2u);
    EXPECT_EQ(testsupport::recordedAlerts()[0], "'Other.xml' is no valid skin file for this application!");
    EXPECT_EQ(testsupport::recordedAlerts()[1].rfind("Skin validation failed: ", 0), 0u);
    EXPECT_NE(testsupport::recordedAlerts()[1].find("\nLine "), std::string::npos)
        << testsupport::recordedAlerts()[1];

    // A file name with a "%" is shown as it is.
    fs::copy_file(skins() + "/Other.xml", skins() + "/100%s.xml");
    // If the finished text were used as a format string, the "%s" in the name would be replaced
    // and the comparison would fail.
    EXPECT_FALSE(manager.checkSkin(path("100%s.xml"), true));
    EXPECT_EQ(testsupport::recordedAlerts().back(), "'100%s.xml' is no valid skin file for this application!");
}

TEST_F(SkinManager, AddedAndCurrentSkinsAreListedOnce)
{
    FSkinManager manager;
    EXPECT_TRUE(manager.addSkin(path("Plain.xml")));
    // The same file in other letters is the same pack.
    EXPECT_TRUE(manager.hasSkin(path("PLAIN.XML")));
    // Adding a skin that is already listed succeeds without a second entry, while a skin that
    // fails validation answers false. The count therefore stays at 1.
    EXPECT_TRUE(manager.addSkin(path("plain.xml")));
    EXPECT_FALSE(manager.addSkin(path("Other.xml")));
    EXPECT_EQ(manager.countPacks(), 1);

    const std::string text = "<skin><header><info name='Skin-Name' value='Loaded'/></header></skin>";
    FXmlTreeParser parser(text.c_str(), int32_t(text.size()));
    ASSERT_TRUE(parser.parse());
    // The detached tree belongs to the test, which releases it at the end.
    UIDescription* description = parser.detachTree(false);
    manager.setCurrentSkin(path("Plain.xml"), *description);
    EXPECT_EQ(manager.countPacks(), 1);
    EXPECT_EQ(manager.getCurrentSkin(), manager.getPack(0));
    // The entry already listed keeps its own name and does not take "Loaded" from the description
    // passed in.
    EXPECT_STREQ(manager.getCurrentSkin()->getSkinName().text(), "Plain");

    // A skin not listed is taken as loaded, without validation.
    manager.setCurrentSkin(path("Other.xml"), *description);
    EXPECT_EQ(manager.countPacks(), 2);
    EXPECT_EQ(manager.getCurrentSkin(), manager.getPack(1));
    // Here the name can only come from the description, since addSkin() has refused this file
    // before. The new pack goes to the end of the list.
    EXPECT_STREQ(manager.getCurrentSkin()->getSkinName().text(), "Loaded");
    description->release();
}

TEST_F(SkinManager, TheMenuListsTheSkinsAndItsChoiceLoadsOne)
{
    FSkinManager manager;
    manager.scanSkinFolder(skinsFolder(), "Plain");
    // The length is passed separately: "<skin/>" has 7 characters.
    FXmlTreeParser parser("<skin/>", 7);
    ASSERT_TRUE(parser.parse());
    UIDescription* description = parser.detachTree(false);
    manager.setCurrentSkin(path("Packed.qrf"), *description);
    description->release();

    UStringListValue* list = manager.getSkinList();
    ASSERT_EQ(list->getCount(), 3);
    EXPECT_STREQ(list->getString(0), "Folder Skin - skin.xml");
    EXPECT_STREQ(list->getString(1), "Packed - Packed.qrf");
    EXPECT_STREQ(list->getString(2), "Plain - Plain.xml");
    // The list's value is the index of the current skin. "Packed" is second, so it is 1, and the
    // menu ticks the same index.
    EXPECT_EQ(list->getValue(), 1);
    list->release();

    UMenu* menu = manager.buildSkinMenu(&manager);
    EXPECT_STREQ(menu->getTitle(), "Skins");
    ASSERT_EQ(menu->countEntries(), 3);
    EXPECT_STREQ(menu->getItem(2)->getTitle(), "Plain - Plain.xml");
    EXPECT_TRUE(menu->getItem(1)->isChecked());
    EXPECT_FALSE(menu->getItem(0)->isChecked());

    // The choice reaches the manager, which loads the skin a little later.
    FSkinManager::setSkinLoadFunction(&recordLoad);
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_TRUE(messenger);
    // Selecting sends the choice to the manager, which posts the load instead of running it. The
    // record is therefore still empty until the messages are delivered.
    EXPECT_TRUE(menu->getItem(2)->select());
    EXPECT_TRUE(loadsAsked.empty());
    messenger->deliverMessages();
    EXPECT_EQ(loadsAsked, (std::vector<std::string>{skins() + "/Plain.xml with alerts"}));
    menu->release();

    // A tag beyond the list is taken and posts nothing.
    FMessage beyond("MenuSelect");
    // Tags count from 0, so with three skins 3 is the first one out of range.
    beyond.setIntAttribute("Tag", 3);
    EXPECT_EQ(manager.notify(beyond), 1);
    EXPECT_FALSE(messenger->hasPostedMessages(&manager));
    FMessage other("Other");
    EXPECT_EQ(manager.notify(other), 0);

    // A manager that goes away takes its posted loads with it.
    {
        // The manager leaves this block with a load still waiting. If the message stayed posted,
        // the delivery below would reach an object that no longer exists; the count stays at the
        // one load from before.
        FSkinManager brief;
        brief.addSkin(path("Plain.xml"));
        FMessage choice("MenuSelect");
        choice.setIntAttribute("Tag", 0);
        EXPECT_EQ(brief.notify(choice), 1);
        EXPECT_TRUE(messenger->hasPostedMessages(&brief));
    }
    messenger->deliverMessages();
    EXPECT_EQ(loadsAsked.size(), 1u);
}

TEST_F(SkinManager, BothClassesAreMadeByName)
{
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    ASSERT_TRUE(registry);
    for (const char* name : {"FSkinManager", "FSkinPack"}) {
        CmObject* made = registry->createObject(name);
        ASSERT_TRUE(made) << name;
        EXPECT_STREQ(made->getClassName(), name);
        made->release();
    }
    // An installed manager is the instance until it goes away.
    auto* manager = new FSkinManager;
    FSkinManager::setInstance(manager);
    EXPECT_EQ(FSkinManager::getInstance(), manager);
    // This single release ends the manager, so setInstance() holds no reference of its own. The
    // instance has to go back to null, or getInstance() would hand out a dead pointer.
    manager->release();
    EXPECT_EQ(FSkinManager::getInstance(), nullptr);
}

} // namespace fskinmanagertest
