#pragma once
// The import page over a mount table of the test: the root volume "/" (so
// the test's folder is reachable from its drive) and one removable stick.
// The page's settings groups are emptied before and after each test; the
// window shows the fixture skin's "ImportPage" template.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessenger.h"
#include "platform/Volumes.h"
#include "sampler/browser/BrowseTree.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/ImportNodeFilter.h"
#include "tests/sampler/browser/BrowserPageSupport.h"

namespace importpage {

inline constexpr const char* kPageName = "import test";

inline std::string mountLine(int id, const char* point, const char* type, const char* device)
{
    return std::to_string(id) + " 1 8:" + std::to_string(id) + " / " + point + " rw,relatime shared:" +
           std::to_string(id) + " - " + type + " " + device + " rw\n";
}

inline const std::string kRootMount = mountLine(28, "/", "ext4", "/dev/sda2");
inline const std::string kStick = mountLine(60, "/media/anna/STICK", "vfat", "/dev/sdb1");

inline void clearPageGroups()
{
    FDefaultPool* pool = getDefaultPool();
    if (!pool)
        return;
    pool->removeDefaults(kPageName);
    pool->removeDefaults("import");
    for (int i = 0; i < ImportController::kPageCount; ++i)
        pool->removeDefaults((std::string(kPageName) + " " + std::to_string(i)).c_str());
}

// The titles of the root's entries in order.
inline std::vector<std::string> rootTitles(ImportController& page)
{
    std::vector<std::string> out;
    GTree* tree = page.getTree();
    for (GTreeEntry* e = tree && tree->getRoot() ? tree->getRoot()->getFirstChild() : nullptr; e;
         e = e->getNextSibling())
        out.emplace_back(tree->getEntryTitle(e));
    return out;
}

template <class Base>
class ImportPageBase : public Base
{
protected:
    template <class... Args>
    explicit ImportPageBase(Args... args) : Base(args...)
    {
    }
    void SetUp() override
    {
        Base::SetUp();
        table = Base::dir.path() + "/mountinfo";
        useTable(kRootMount + kStick);
        platform::setLabelFolder((Base::dir.path() + "/no-labels").c_str());
        clearPageGroups();
    }
    void TearDown() override
    {
        closeImportPage();
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->deliverMessages();
        clearPageGroups();
        platform::setMountTableFile(nullptr);
        platform::setLabelFolder(nullptr);
        Base::TearDown();
    }
    void useTable(const std::string& text)
    {
        std::ofstream(table) << text;
        platform::setMountTableFile(table.c_str());
    }
    ImportController* makePage(VstSampler* sampler = nullptr)
    {
        page = new ImportController(sampler, kPageName);
        return page;
    }
    void closeImportPage()
    {
        if (page)
            page->removeReference();
        page = nullptr;
    }

    std::string table;
    ImportController* page = nullptr;
};

using ImportPageFixture = ImportPageBase<browserpage::PageFixture>;

// The page in a window, built from the fixture skin's "ImportPage"; the test's
// folder is a volume of its own, so the way down to it lists no system folders.
template <class Base>
class ImportPageWindowBase : public ImportPageBase<Base>
{
protected:
    using Page = ImportPageBase<Base>;
    template <class... Args>
    explicit ImportPageWindowBase(Args... args) : Page(args...)
    {
    }
    void SetUp() override
    {
        Page::SetUp();
        Page::useTable(kRootMount + kStick + mountLine(70, Page::dir.path().c_str(), "ext4", "/dev/sdd1"));
    }
    void showImportPage(VstSampler* sampler = nullptr)
    {
        Page::makePage(sampler);
        Page::showTemplate("ImportPage", Page::page, "Import");
    }
    void TearDown() override
    {
        if (Page::window)
            Page::window->close();
        Page::pump();
        Page::window = nullptr;
        Page::TearDown();
    }
};

using ImportPageWindowFixture = ImportPageWindowBase<browserpage::PageWindowFixture>;

} // namespace importpage
