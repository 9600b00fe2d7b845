// The import page's disc page with the disc search of the import layer: the
// page of a sampler gets that search as its disc controller, and the discs it
// sends become the disc page's roots under their tree title, replacing the
// last search's.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "sampler/browser/BrowseTree.h"
#include "sampler/browser/ImportController.h"
#include "sampler/import/UsfBaseNode.h"
#include "sampler/import/UsfDiscImportController.h"
#include "sampler/import/UsfImport.h"
#include "tests/sampler/plugin/EditTestSupport.h"

namespace importdiscpage {

constexpr const char* kPageName = "disc page test";

class LabelledImporter : public UsfImport
{
public:
    explicit LabelledImporter(const char* label) : UsfImport(nullptr)
    {
        std::snprintf(formatLabel, sizeof formatLabel, "%s", label);
    }
};

std::vector<std::string> rootTitles(ImportController& page)
{
    std::vector<std::string> out;
    GTree* tree = page.getTree();
    for (GTreeEntry* e = tree->getRoot()->getFirstChild(); e; e = e->getNextSibling())
        out.emplace_back(tree->getEntryTitle(e));
    return out;
}

void sendDiscs(UsfDiscImportController& disc, const std::vector<const char*>& labels)
{
    CmLinkedList nodes;
    nodes.setOwnership(CmContainer::kOwned);
    for (const char* label : labels)
        nodes.add(new UsfDeviceNode(nullptr, new LabelledImporter(label), "sdx"));
    EXPECT_TRUE(disc.sendDiscNodes(nodes));
}

void forgetPage()
{
    FDefaultPool* pool = getDefaultPool();
    pool->removeDefaults(kPageName);
    for (int i = 0; i < ImportController::kPageCount; ++i)
        pool->removeDefaults((std::string(kPageName) + " " + std::to_string(i)).c_str());
}

// A sampler made as a host makes it: the plug-in's start-up installs the disc search.
using ImportDiscPage = edittest::SamplerFixture;

TEST_F(ImportDiscPage, TheDiscsTheSearchSendsBecomeTheDiscPage)
{
    auto* page = new ImportController(sampler.get(), kPageName);
    auto* disc = cmCast<UsfDiscImportController>(page->getDiscController());
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->getTarget(), page);

    sendDiscs(*disc, {"A", "B"});
    EXPECT_EQ(page->getCurrentPage(), 0);
    EXPECT_EQ(page->getPage(0)->getRootNodes().count(), 2);
    EXPECT_EQ(rootTitles(*page).size(), 2u);
    FString title;
    page->getValueText("treeTitle", title);
    EXPECT_STREQ(title.text(), "2 Discs: A, B");

    // The next search's discs replace the last ones; a single disc opens.
    sendDiscs(*disc, {"EMU 3/4"});
    EXPECT_EQ(page->getPage(0)->getRootNodes().count(), 1);
    EXPECT_EQ(rootTitles(*page).size(), 1u);
    page->getValueText("treeTitle", title);
    EXPECT_STREQ(title.text(), "EMU 3/4");
    GTreeEntry* only = page->getTree()->getRoot()->getFirstChild();
    ASSERT_TRUE(only);
    EXPECT_TRUE(only->isExpanded() || !only->hasChildEntries());
    // The disc page is never saved.
    page->removeReference();
    EXPECT_FALSE(getDefaultPool()->getDefaults((std::string(kPageName) + " 0").c_str(), 0, false));
    forgetPage();
}

} // namespace importdiscpage
