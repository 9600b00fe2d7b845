#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "sampler/browser/Favorites.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

// The import page's part: records what the controller tells it.
class TestPage : public CmObject
{
public:
    int32_t notify(FMessage& message) override
    {
        messages.push_back(message.getNameString().text());
        if (auto* path = cmCast<FPath>(message.getObjectAttribute("path"))) {
            FString text;
            path->getFullPath(text);
            paths.push_back(text.text());
        }
        return 1;
    }
    std::vector<std::string> messages;
    std::vector<std::string> paths;
};

// One line per menu entry, submenus indented: "title tag" with "-" for a
// disabled entry.
void describe(UMenu* menu, std::string& out, int depth = 0)
{
    for (int32_t i = 0; i < menu->countEntries(); ++i) {
        UMenuItem* item = menu->getItem(i);
        out.append(size_t(depth) * 2, ' ').append(item->getTitle());
        if (UMenu* sub = item->getSubMenu()) {
            out.append(":\n");
            describe(sub, out, depth + 1);
            continue;
        }
        if (!item->isSeparator())
            out.append(" ").append(std::to_string(item->getTag()));
        out.append(item->isEnabled() ? "" : " -").append("\n");
    }
}

std::string menuText()
{
    std::string out;
    describe(FavoritesController::getMenu(), out);
    return out;
}

// A data object whose attributes cannot be stored: the save fails midway.
class Unwritable : public CmObject
{
public:
    bool storeAttributes(FAttributes&) override { return false; }
};

FNPath* folderPath(const char* text) { return new FNPath(text, kPathFolder); }

class Favorites : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(registerStandardFolders("FavoritesTest")); }
    void TearDown() override { unregisterStandardFolders(); }

    std::string folder() { return home.path() + "/FavoritesTest/"; }
    std::string fileText(const std::string& name)
    {
        std::ifstream in(folder() + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void addFavorite(FavoritesController& controller, const char* text)
    {
        FNPath* path = folderPath(text);
        controller.addFavorite(path);
        path->removeReference();
    }
    void choose(FavoritesController& controller, int32_t number)
    {
        UValue* value = controller.getValue("favoritesMenu");
        ASSERT_NE(value, nullptr);
        value->updateValue(number);
    }

    testsupport::TempHome home;
};

TEST_F(Favorites, AFirstStartShowsTheCommandsAndTwoEmptyFolders)
{
    auto* controller = new FavoritesController;
    EXPECT_EQ(menuText(), "Add to Favorites 2147483547\n"
                          "Organize Favorites ... 2147483548\n"
                          "~-~\n"
                          "Samples:\n"
                          "  <Empty> 0 -\n"
                          "Instruments:\n"
                          "  <Empty> 0 -\n");
    controller->removeReference();
}

TEST_F(Favorites, AFavoriteIsNamedByItsPathAndTellsThePageWhenChosen)
{
    TestPage page;
    auto* controller = new FavoritesController(&page);
    addFavorite(*controller, "/srv/library/Drums");
    addFavorite(*controller, "/");
    GTree* tree = FavoritesController::getTree();
    GTreeEntry* drums = tree->getRoot()->getChildAt(2);
    GTreeEntry* root = tree->getRoot()->getChildAt(3);
    ASSERT_TRUE(drums && root);
    EXPECT_STREQ(tree->getEntryTitle(drums), "Drums");
    EXPECT_STREQ(tree->getEntryTitle(root), "/");
    EXPECT_FALSE(drums->mayHaveChildren());

    choose(*controller, drums->getId());
    choose(*controller, 12345); // no such entry: nothing happens
    choose(*controller, FavoritesController::kAddToFavorites);
    EXPECT_EQ(page.messages, (std::vector<std::string>{"favoriteSelected", "addToFavorites"}));
    EXPECT_EQ(page.paths, (std::vector<std::string>{"/srv/library/Drums"}));

    // Folders first, then a separator and the favourites, at every level.
    GTreeEntry* nested = tree->addEntry(tree->getRoot()->getChildAt(0), "Loops");
    tree->addEntry(nested, "Empty");
    auto* inner = new Favorite(folderPath("/srv/loops/Breaks"), nullptr);
    inner->getPath()->removeReference();
    tree->addObjectEntry(nested, inner)->setMayHaveChildren(false);
    controller->rebuildMenu();
    const std::string ids = std::to_string(drums->getId()) + "\n/ " + std::to_string(root->getId()) + "\n";
    EXPECT_EQ(menuText(), "Add to Favorites 2147483547\n"
                          "Organize Favorites ... 2147483548\n"
                          "~-~\n"
                          "Samples:\n"
                          "  Loops:\n"
                          "    Empty:\n"
                          "      <Empty> 0 -\n"
                          "    ~-~\n"
                          "    Breaks " +
                              std::to_string(nested->getLastChild()->getId()) +
                              "\n"
                              "Instruments:\n"
                              "  <Empty> 0 -\n"
                              "~-~\n"
                              "Drums " +
                              ids);
    controller->removeReference();
}

TEST_F(Favorites, TheTreeComesBackAfterARestart)
{
    {
        auto* controller = new FavoritesController;
        addFavorite(*controller, "/srv/library/Pianos");
        GTree* tree = FavoritesController::getTree();
        cmCast<Favorite>(tree->getRoot()->getChildAt(2)->getDataObject())->setName("My \"pianos\" & more");
        tree->addEntry(tree->getRoot()->getChildAt(1), "Strings");
        controller->removeReference(); // the last controller saves and lets go
        EXPECT_EQ(FavoritesController::getTree(), nullptr);
    }
    EXPECT_TRUE(fs::exists(folder() + "favorites.xml"));
    EXPECT_FALSE(fs::exists(folder() + "favorites_old.xml"));
    auto* controller = new FavoritesController;
    GTree* tree = FavoritesController::getTree();
    ASSERT_EQ(tree->getRoot()->countChildren(false), 3);
    auto* favorite = cmCast<Favorite>(tree->getRoot()->getChildAt(2)->getDataObject());
    ASSERT_NE(favorite, nullptr);
    EXPECT_EQ(std::string(favorite->getName().text()), "My \"pianos\" & more");
    FString text;
    ASSERT_NE(favorite->getPath(), nullptr);
    favorite->getPath()->getFullPath(text);
    EXPECT_STREQ(text.text(), "/srv/library/Pianos");
    EXPECT_STREQ(tree->getEntryTitle(tree->getRoot()->getChildAt(1)->getChildAt(0)), "Strings");
    // The menu's text doubles the name's "&", which it would take for the mark of a key letter.
    EXPECT_NE(menuText().find("My \"pianos\" && more"), std::string::npos);
    controller->removeReference();
}

// A name beyond ASCII is written once, in UTF-8; a file of an earlier
// version, which wrote each of its bytes as an entity, reads as the same name.
TEST_F(Favorites, NamesBeyondAsciiAreWrittenOnceAndOldFilesStillRead)
{
    const std::string name = "M\xC3\xBCsik \xE6\x97\xA5";
    {
        auto* controller = new FavoritesController;
        addFavorite(*controller, ("/srv/" + name).c_str());
        controller->removeReference();
    }
    const std::string written = fileText("favorites.xml");
    EXPECT_NE(written.find("\"" + name + "\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"/srv/\""), std::string::npos) << written;
    EXPECT_EQ(written.find("&Atilde;"), std::string::npos) << written;

    std::string old = written;
    for (size_t at = old.find(name); at != std::string::npos; at = old.find(name))
        old.replace(at, name.size(), "M&Atilde;&frac14;sik &aelig;&#x97;&yen;");
    std::ofstream(folder() + "favorites.xml", std::ios::binary) << old;
    auto* controller = new FavoritesController;
    GTree* tree = FavoritesController::getTree();
    auto* favorite = cmCast<Favorite>(tree->getRoot()->getChildAt(2)->getDataObject());
    ASSERT_NE(favorite, nullptr);
    EXPECT_EQ(std::string(favorite->getName().text()), name);
    FString text;
    ASSERT_NE(favorite->getPath(), nullptr);
    favorite->getPath()->getFullPath(text);
    EXPECT_EQ(std::string(text.text()), "/srv/" + name);
    controller->removeReference();
}

// A root entry with flags and nothing else is a menu of its own: saved at the
// end of a run and read at the next start, it is the same menu, not the
// two default folders of a first start.
TEST_F(Favorites, ARootOfFlagsAloneReadsBackAsTheSameMenu)
{
    fs::create_directories(folder());
    std::ofstream(folder() + "favorites.xml", std::ios::binary)
        << R"(<favorites><obj class="GTreeEntry" name="Root" ID="6"><int name="Flags" value="304"/></obj></favorites>)";
    std::string shown;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        auto* controller = new FavoritesController;
        if (run == 0)
            shown = menuText();
        else
            EXPECT_EQ(menuText(), shown);
        EXPECT_EQ(FavoritesController::getTree()->getRoot()->countChildren(false), 0);
        controller->removeReference();
    }
    EXPECT_EQ(shown.find("Samples"), std::string::npos) << shown;
}

// What lies in the folder before a start, and what the start must show.
TEST_F(Favorites, LoadingFallsBackToTheBackupOnlyWhenTheFileIsGone)
{
    {
        auto* controller = new FavoritesController;
        addFavorite(*controller, "/srv/kept");
        controller->removeReference();
    }
    const std::string saved = fileText("favorites.xml");
    struct Case
    {
        bool file;
        bool backup;
        const char* shows; // the third top-level title, or "" for the defaults only
    };
    const Case cases[] = {{true, false, "kept"}, {false, true, "kept"}, {false, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.file) + std::to_string(c.backup));
        fs::remove(folder() + "favorites.xml");
        fs::remove(folder() + "favorites_old.xml");
        if (c.file)
            std::ofstream(folder() + "favorites.xml", std::ios::binary) << saved;
        if (c.backup)
            std::ofstream(folder() + "favorites_old.xml", std::ios::binary) << saved;
        auto* controller = new FavoritesController;
        GTree* tree = FavoritesController::getTree();
        GTreeEntry* third = tree->getRoot()->getChildAt(2);
        EXPECT_STREQ(third ? tree->getEntryTitle(third) : "", c.shows);
        EXPECT_STREQ(tree->getEntryTitle(tree->getRoot()->getChildAt(0)), "Samples");
        controller->removeReference();
        // The next save stands alone: no backup left.
        EXPECT_FALSE(fs::exists(folder() + "favorites_old.xml"));
    }
}

TEST_F(Favorites, AFailedSaveKeepsTheOldFile)
{
    auto* controller = new FavoritesController;
    addFavorite(*controller, "/srv/lost");
    const std::string before = fileText("favorites.xml");
    ASSERT_NE(before.find("lost"), std::string::npos);
    GTree* tree = FavoritesController::getTree();
    GTreeEntry* bad = tree->addObjectEntry(tree->getRoot(), new Unwritable);
    const FQuestionAlertFunction previous = getQuestionAlertFunction();
    testsupport::recordAlerts();
    EXPECT_FALSE(exitFavorites());
    setQuestionAlertFunction(previous);
    // The user is told, with the file's name.
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    EXPECT_NE(testsupport::recordedAlerts()[0].find("favorites.xml"), std::string::npos)
        << testsupport::recordedAlerts()[0];
    EXPECT_EQ(fileText("favorites.xml"), before);
    EXPECT_FALSE(fs::exists(folder() + "favorites_old.xml"));
    tree->removeEntry(bad);
    EXPECT_TRUE(saveFavorites());
    EXPECT_NE(fileText("favorites.xml").find("lost"), std::string::npos);
    controller->removeReference();
}

// The settings save of one page while another page still shows the tree.
TEST_F(Favorites, TheTreeOutlivesASettingsSaveAndTheFirstOfTwoPages)
{
    TestPage firstPage, secondPage;
    auto* first = new FavoritesController(&firstPage);
    auto* second = new FavoritesController(&secondPage);
    addFavorite(*first, "/srv/one");
    EXPECT_TRUE(exitFavorites());
    first->removeReference();
    ASSERT_NE(FavoritesController::getTree(), nullptr);
    addFavorite(*second, "/srv/two");
    second->rebuildMenu();
    GTreeEntry* one = FavoritesController::getTree()->getRoot()->getChildAt(2);
    choose(*second, one->getId());
    EXPECT_EQ(secondPage.paths, (std::vector<std::string>{"/srv/one"}));
    EXPECT_TRUE(firstPage.messages.empty());
    second->removeReference();
    EXPECT_EQ(FavoritesController::getTree(), nullptr);
    // A page opened afterwards starts over from the file.
    auto* third = new FavoritesController;
    EXPECT_EQ(FavoritesController::getTree()->getRoot()->countChildren(false), 4);
    third->removeReference();
}

TEST_F(Favorites, DeepNestingIsBoundedInTheFileAndTheMenu)
{
    {
        auto* controller = new FavoritesController;
        GTree* tree = FavoritesController::getTree();
        GTreeEntry* entry = tree->getRoot();
        for (int i = 0; i < 40; ++i)
            entry = tree->addEntry(entry, ("level" + std::to_string(i)).c_str());
        controller->rebuildMenu();
        // Past "Samples" and "Instruments" the chain of submenus begins.
        int depth = 0;
        UMenuItem* item = FavoritesController::getMenu()->getItem(5);
        while (item && item->getSubMenu()) {
            ++depth;
            item = item->getSubMenu()->getItem(0);
        }
        EXPECT_EQ(depth, FavoritesController::kMaxMenuDepth);
        EXPECT_STREQ(item ? item->getTitle() : "", "<Empty>");
        controller->removeReference();
    }
    // A file nested far deeper than any tree the user builds reads as the defaults.
    std::string text = "<favorites>\r\n<obj class=\"GTreeEntry\" name=\"Root\">\r\n";
    std::string close = "</obj>\r\n<int name=\"Flags\" value=\"1\"/>\r\n</favorites>\r\n";
    for (int i = 0; i < 2000; ++i) {
        text += "<list name=\"SubEntries\" type=\"obj\">\r\n<obj class=\"GTreeEntry\">\r\n"
                "<int name=\"Flags\" value=\"608\"/>\r\n<string name=\"Name\" value=\"d\"/>\r\n";
        close = "</obj>\r\n</list>\r\n" + close;
    }
    std::ofstream(folder() + "favorites.xml", std::ios::binary) << text << close;
    auto* controller = new FavoritesController;
    GTree* tree = FavoritesController::getTree();
    ASSERT_NE(tree->getRoot(), nullptr);
    EXPECT_LE(tree->getRoot()->countChildren(true), GTreeEntry::kMaxStoredDepth + 2);
    const std::string shown = menuText();
    EXPECT_LE(std::count(shown.begin(), shown.end(), ':'), FavoritesController::kMaxMenuDepth + 2);
    controller->removeReference();
}

// A process killed in the middle of saving leaves a file that reads whole.
TEST_F(Favorites, AKilledSaveLeavesAReadableFile)
{
    auto* controller = new FavoritesController;
    // Straight into the tree: the controller writes the file on each addition.
    GTree* tree = FavoritesController::getTree();
    for (int i = 0; i < 2000; ++i) {
        FNPath* favorite = folderPath(("/srv/library/folder" + std::to_string(i)).c_str());
        tree->addObjectEntry(tree->getRoot(), new Favorite(favorite, nullptr));
        favorite->removeReference();
    }
    ASSERT_TRUE(saveFavorites());
    const std::string path = folder() + "favorites.xml";
    const auto firstSave = fs::last_write_time(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each save changes a title: unchanged favorites are not written again.
        GTreeEntry* first = FavoritesController::getTree()->getRoot()->getChildAt(0);
        for (int n = 0;; ++n) {
            first->setTitle(n % 2 ? "Library" : "Library 2");
            saveFavorites();
        }
    }
    // Kill it once it has replaced the file at least twice (bounded wait).
    auto stamp = firstSave;
    int replaced = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (replaced < 2 && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        const auto now = fs::last_write_time(path, error);
        if (!error && now != stamp) {
            stamp = now;
            ++replaced;
        }
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(replaced, 2);
    const std::string left = fileText("favorites.xml");
    controller->removeReference(); // saves once more: put back what the killed save left
    std::ofstream(path, std::ios::binary | std::ios::trunc) << left;
    auto* reader = new FavoritesController;
    EXPECT_EQ(FavoritesController::getTree()->getRoot()->countChildren(false), 2002);
    reader->removeReference();
}

} // namespace

// A favourite is on disk as soon as it is added, renamed or deleted: a host
// that ends without closing the plug-in (a crash, a kill) keeps it.
TEST_F(Favorites, EachChangeIsWrittenAtOnce)
{
    auto* controller = new FavoritesController;
    addFavorite(*controller, "/srv/library/Kept");
    EXPECT_NE(fileText("favorites.xml").find("Kept"), std::string::npos) << fileText("favorites.xml");
    GTree* tree = FavoritesController::getTree();
    GTreeEntry* kept = tree->getRoot()->getChildAt(2);
    ASSERT_TRUE(FavoritesController::getInformer()->renameEntry(kept, "Renamed"));
    EXPECT_NE(fileText("favorites.xml").find("Renamed"), std::string::npos);
    controller->removeReference();
}
