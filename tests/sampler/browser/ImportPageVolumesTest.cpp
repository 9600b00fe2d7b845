// Drives that come and go while the import page is open: the mount watcher
// notices on its own thread and only posts; the page changes its trees when
// the GUI thread delivers. The shown file-browser page refreshes or adds its
// drive entries, the pages kept aside follow, and a volume mounted again
// keeps its one drive.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNode.h"
#include "tests/sampler/browser/ImportPageSupport.h"

namespace importpagevolumes {

using namespace importpage;

std::string pathOf(CmObject* entry)
{
    BrowserNode* node = BrowserInformer::nodeOfEntry(cmCast<GTreeEntry>(entry));
    const FPath* path = node ? node->getPath() : nullptr;
    return path ? path->getFullPathText().text() : std::string();
}

// The volumes among a page's root entries (the archive list has no path).
std::vector<std::string> drivesOf(CmContainer& entries)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < entries.count(); ++i)
        if (std::string p = pathOf(entries.at(i)); !p.empty())
            out.push_back(p);
    return out;
}

std::vector<std::string> shownDrives(ImportController& page)
{
    CmLinkedList entries;
    entries.setOwnership(CmContainer::kNotOwned);
    GTree* tree = page.getTree();
    for (GTreeEntry* e = tree->getRoot()->getFirstChild(); e; e = e->getNextSibling())
        entries.add(e);
    return drivesOf(entries);
}

// The shown page's listing, as its tree view asks for it.
void listShownPage(ImportController& page)
{
    page.getTree()->setExpanded(page.getTree()->getRoot(), true);
}

// As the kernel's signal does: the table is read on another thread.
void checkOnAnotherThread()
{
    std::thread watcher([] { FNFileSystem::instance()->checkVolumes(); });
    watcher.join();
}

using ImportPageVolumes = ImportPageFixture;

TEST_F(ImportPageVolumes, ShownAndKeptPagesFollowWhatTheWatcherReports)
{
    makePage();
    listShownPage(*page);
    const std::vector<std::string> both = {"/", "/media/anna/STICK"};
    EXPECT_EQ(shownDrives(*page), both);
    // Page 1 is kept aside with its drives; page 3 was never listed.
    page->showPage(2, false);
    ASSERT_EQ(page->getCurrentPage(), 2);
    listShownPage(*page);
    EXPECT_EQ(shownDrives(*page), both);

    useTable(kRootMount + mountLine(61, "/media/anna/Take\\0402", "vfat", "/dev/sdc1"));
    checkOnAnotherThread();
    // Nothing changed before the GUI thread took the messages.
    EXPECT_EQ(shownDrives(*page), both);
    FMessenger::getInstance()->deliverMessages();
    // The shown page refreshes the stick's entry and adds the new volume.
    EXPECT_EQ(shownDrives(*page), (std::vector<std::string>{"/", "/media/anna/STICK", "/media/anna/Take 2"}));
    EXPECT_EQ(drivesOf(page->getPage(1)->getOpenItems()),
              (std::vector<std::string>{"/", "/media/anna/Take 2"}));
    EXPECT_EQ(page->getPage(3)->getOpenItems().count(), 0);
    EXPECT_FALSE(page->getPage(3)->isOpened());

    // Back on page 1 its kept entries are what the tree shows.
    page->showPage(1, false);
    EXPECT_EQ(shownDrives(*page), (std::vector<std::string>{"/", "/media/anna/Take 2"}));
}

TEST_F(ImportPageVolumes, AVolumeMountedAgainKeepsItsOneDrive)
{
    makePage();
    listShownPage(*page);
    page->showPage(2, false);
    listShownPage(*page);
    // Reported mounted while its drive is shown here and kept on page 1.
    std::thread watcher([] {
        FNFileSystem::instance()->notifyVolumeChange("VolMount", new FNPath("/media/anna/STICK", kPathFolder));
    });
    watcher.join();
    FMessenger::getInstance()->deliverMessages();
    const std::vector<std::string> both = {"/", "/media/anna/STICK"};
    EXPECT_EQ(shownDrives(*page), both);
    EXPECT_EQ(drivesOf(page->getPage(1)->getOpenItems()), both);
    // Unmounted and mounted in one look at the table (a new mount id).
    useTable(kRootMount + mountLine(62, "/media/anna/STICK", "vfat", "/dev/sdb1"));
    checkOnAnotherThread();
    FMessenger::getInstance()->deliverMessages();
    EXPECT_EQ(shownDrives(*page), both);
    EXPECT_EQ(drivesOf(page->getPage(1)->getOpenItems()), both);
}

} // namespace importpagevolumes
