#pragma once
// A browser page over a folder the test makes: a root that lists one folder
// node of the folder, the page's controller and its tree, in test mode with
// the media database in a home of its own and the trash under the test's
// folder. Questions are recorded and answered as the test says.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/app/GTree.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/window/UMenu.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/FolderNode.h"
#include "sampler/browser/FolderStack.h"
#include "sampler/browser/RootNode.h"
#include "framework/app/GFolderViewer.h"
#include "framework/app/GTreeViewer.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UWindow.h"
#include "tests/sampler/browser/BrowserRows.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/skin/WizardFixture.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace browserpage {

// Lists the drives of the page: here the one folder of the test.
class TestRoot : public RootNode
{
    CM_DECLARE_CLASS(TestRoot, RootNode)

public:
    explicit TestRoot(const std::string& folder) : RootNode("root"), folder(folder) {}
    void getSubNodes(CmContainer& list) override
    {
        appendNew(list, new FolderNode(this, new FNPath(folder.c_str(), kPathFolder)));
    }
    std::string folder;
};

struct Question
{
    std::string text;
    std::string first;
};

inline std::vector<Question>& questions()
{
    static std::vector<Question> asked;
    return asked;
}

// The answers the next questions get in turn (1 the first button); the
// first button once they are used up. The flag "do not ask again" as set.
inline std::vector<int32_t>& answers()
{
    static std::vector<int32_t> queue;
    return queue;
}

inline bool& dontAskAgain()
{
    static bool value = false;
    return value;
}

inline int32_t recordQuestion(const char* message, const char* first, const char*, const char*, bool* flag)
{
    questions().push_back({message ? message : "", first ? first : ""});
    if (flag)
        *flag = dontAskAgain();
    if (answers().empty())
        return 1;
    const int32_t next = answers().front();
    answers().erase(answers().begin());
    return next;
}

inline void makeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

class PageFixture : public testskin::WizardFixture
{
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        // A media database left open by an earlier test lives in that test's home, gone by now.
        AutoBrowseDB::destroyInstance();
        ASSERT_TRUE(registerStandardFolders("Tessel"));
        top = dir.path() + "/top";
        ::mkdir(top.c_str(), 0777);
        ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
        // Settings of one test do not reach the next.
        if (FDefaultPool* pool = getDefaultPool()) {
            pool->removeDefaults("browser");
            pool->removeDefaults("test page");
        }
        questions().clear();
        answers().clear();
        dontAskAgain() = false;
        setQuestionAlertFunction(&recordQuestion);
    }
    void TearDown() override
    {
        closePage();
        setQuestionAlertFunction(nullptr);
        AutoBrowseDB::destroyInstance();
        unregisterStandardFolders();
        ::unsetenv("XDG_DATA_HOME");
        WizardFixture::TearDown();
    }

    // The page over `top`, its folder listed.
    void openPage()
    {
        filter = new BrowserNodeFilter;
        controller = new BrowserController(filter, "test page");
        auto* root = new TestRoot(top);
        controller->setRootNode(root);
        root->removeReference();
        tree = controller->getInformer()->getTree();
        tree->setExpanded(tree->getRoot(), true);
        folder = tree->getRoot()->getFirstChild();
        tree->setExpanded(folder, true);
    }
    void closePage()
    {
        if (controller)
            controller->removeReference();
        if (filter)
            filter->removeReference();
        controller = nullptr;
        filter = nullptr;
    }

    BrowserNode* nodeOf(GTreeEntry* entry) const { return BrowserInformer::nodeOfEntry(entry); }
    GTreeEntry* child(GTreeEntry* parent, const char* name) const
    {
        for (GTreeEntry* e = parent ? parent->getFirstChild() : nullptr; e; e = e->getNextSibling())
            if (nodeOf(e) && nodeOf(e)->getName().compare(name, kCompareExact) == 0)
                return e;
        return nullptr;
    }
    std::vector<std::string> titles(GTreeEntry* parent) const
    {
        std::vector<std::string> out;
        for (GTreeEntry* e = parent ? parent->getFirstChild() : nullptr; e; e = e->getNextSibling())
            out.push_back(nodeOf(e) ? nodeOf(e)->getName().text() : "?");
        return out;
    }
    static void addRow(const std::string& path)
    {
        FNPath file(path.c_str(), kPathFile);
        FNPath parent(path.substr(0, path.rfind('/')).c_str(), kPathFolder);
        FolderStack stack(parent);
        AutoBrowseDB::getInstance()->addFile(file, -1, stack);
    }
    static bool hasRow(const std::string& path)
    {
        return AutoBrowseDB::getInstance()->getFileId(FNPath(path.c_str(), kPathFile)) > 0;
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    std::string top;
    BrowserNodeFilter* filter = nullptr;
    BrowserController* controller = nullptr;
    GTree* tree = nullptr;
    GTreeEntry* folder = nullptr;
};

inline constexpr const char* kPageReferences = "tests/fixtures/browser-page";

// What a right click collects: the views from the viewer up ask in turn, and
// the page's base view hands the question to the page's controller.
inline std::vector<std::string> contextMenuOf(UView* viewer)
{
    UContextMenu menu("Popup Menu", viewer);
    FMessage ask("ContextMenu");
    ask.setObjectAttribute("ContextMenu", &menu, false);
    ask.setObjectAttribute("BaseView", viewer, false);
    ask.setObjectAttribute("Where", new UPoint(1, 1), true);
    for (UView* v = viewer; v; v = v->getParent())
        if (v->notify(ask) != 0)
            break;
    std::vector<std::string> items;
    for (int32_t i = 0; i < menu.getMenu()->countEntries(); ++i)
        items.emplace_back(menu.getMenu()->getItem(i)->getTitle());
    return items;
}

class PageWindowFixture : public PageFixture
{
protected:
    // With real input (XTest) the window system runs outside test mode.
    explicit PageWindowFixture(bool realInput = false) : realInput(realInput) {}
    void SetUp() override
    {
        PageFixture::SetUp();
        if (realInput) {
            delete WizardFixture::controller;
            WizardFixture::controller = nullptr;
            platform::resetWindowSystem();
            platform::setTestMode(false);
            // As in the editor, the application is the controller's main
            // object: a key no view takes reaches the key commands through it.
            application = std::make_unique<UApplication>(UController::kWindowMode, "Tessel", false);
            WizardFixture::controller = UController::getInstance();
            ASSERT_TRUE(WizardFixture::controller);
            WizardFixture::controller->setMainObject(application.get());
        }
        // A sampler made by an earlier test of this process ran the plug-in's
        // start-up, which gives Backspace to the editor's "Delete": the page
        // alone in its window is tested here with its own keys.
        if (GCommandManager* manager = GCommandManager::getGlobal())
            manager->removeKeyCommands("Edit", "Delete");
        const std::string skin = testsupport::sourcePath("tests/fixtures/browser-page/skin.xml");
        ASSERT_TRUE(wizard.loadSkinFromPath(FNPath(skin.c_str(), kPathFile))) << wizard.getErrorText().text();
        UIWizardObserver::notifyObservers(); // the browser's named bitmaps take this skin's
        UScheme::setDialog(UScheme::getDefault());
        for (const char* name : {"quote\"s.wav", "50%.wav", "Case.wav", "case.wav", ".hidden.wav"})
            makeFile(top + "/" + name, "data");
        ::mkdir((top + "/Drums").c_str(), 0777);
        ::mkdir((top + "/Drums/Kicks").c_str(), 0777);
        ::mkdir((top + "/pads").c_str(), 0777);
    }
    // As the application's loop: the queue, then the value changes that wait
    // for it (its idle timer delivers them when nothing else is queued).
    void pump()
    {
        WizardFixture::pump();
        if (UController* c = UController::getInstance())
            c->flushMessages();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        pump();
        window = nullptr;
        closePage();
        UScheme::setDialog(nullptr);
        if (application) {
            WizardFixture::controller = nullptr; // the application's own, it goes with it
            application.reset();
        }
        PageFixture::TearDown();
    }
    void showPage()
    {
        openPage();
        showTemplate("BrowserPage", controller, "Browser");
    }
    // A page's template built over its controller, in a window of its size.
    void showTemplate(const char* name, BrowserController* page, const char* title)
    {
        if (!UIconCache::getInstance())
            icons = std::make_unique<UIconCache>();
        FileNode::registerFileKindIcons();
        UView* content = wizard.createViewFromTemplate(name, page, nullptr);
        ASSERT_TRUE(content);
        showInWindow(content, title);
        ASSERT_TRUE(page->getTreeViewer());
        ASSERT_TRUE(page->getFolderViewer());
    }
    // The view in a window of its size, shown.
    void showInWindow(UView* content, const char* title)
    {
        const URect size = content->getSize();
        window = new UWindow(URect(20, 20, 20 + size.getWidth(), 20 + size.getHeight()), UWindow::kTitle,
                             FString(title));
        content->setSize(URect(0, 0, size.getWidth(), size.getHeight()), false);
        window->addView(content);
        window->show();
        pump();
    }
    // The middle of an entry's row on the screen (`across` pixels into it: a
    // drag starts on the icon).
    platform::IPoint rowPoint(GTreeViewerBase* viewer, GTreeEntry* entry, int32_t across = 30)
    {
        const UPoint p = browserrows::rowInWindow(viewer, entry, across);
        return platform::clientToScreen(window->getHandle(), {p.x, p.y});
    }
    void select(GTreeEntry* entry)
    {
        controller->getTreeViewer()->setCurrentEntry(entry, false, true);
        pump();
    }
    platform::Bitmap shot()
    {
        const platform::WindowHandle h = window->getHandle();
        return xscreenshot::shown(h, [this, h] {
            platform::updateWindow(h);
            pump();
        });
    }
    void matchReference(const char* name)
    {
        const platform::Bitmap image = shot();
        fieldtest::matchReferencePicture(image, name, image.at(image.width() - 1, image.height() - 1) & 0xFFFFFF,
                                         kPageReferences);
    }

    const bool realInput;
    std::unique_ptr<UApplication> application;
    UWindow* window = nullptr;
    std::unique_ptr<UIconCache> icons;
};

} // namespace browserpage
