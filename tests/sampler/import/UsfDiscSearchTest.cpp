#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "platform/BlockDevice.h"
#include "sampler/import/ULogProgressHook.h"
#include "sampler/import/UsfBaseNode.h"
#include "sampler/import/UsfDiscImportController.h"
#include "sampler/import/UsfImport.h"
#include "tests/support/TempHome.h"

namespace {

// The base gets no data source, as the title needs just the label. A label longer than formatLabel
// is cut to fit.
class LabelledImporter : public UsfImport
{
public:
    explicit LabelledImporter(const char* label) : UsfImport(nullptr)
    {
        std::snprintf(formatLabel, sizeof formatLabel, "%s", label);
    }
};

// The import page as the controller's target: keeps what it was sent.
class PageStandIn : public CmObject
{
public:
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("openDiscNodes"))
            return 0;
        ++messages;
        title = message.getStringAttribute("treeTitle");
        // An attribute that is missing or no container counts as -1, which cannot be mistaken for
        // the 0 of an empty list. Only the count is kept, because the list belongs to the sender
        // and may be gone after the call.
        auto* nodes = cmCast<CmContainer>(message.getObjectAttribute("nodes"));
        nodeCount = nodes ? nodes->count() : -1;
        return 1;
    }
    int32_t messages = 0;
    int32_t nodeCount = 0;
    std::string title;
};

void writeText(const std::filesystem::path& path, const char* text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
}

} // namespace

TEST(UsfDiscSearch, TreeTitleOfOneAndOfSeveralDiscs)
{
    struct Row
    {
        std::vector<const char*> labels;
        const char* title;
    };
    const Row rows[] = {
        {{"EMU 3/4"}, "EMU 3/4"},
        {{"A", "B", "C"}, "3 Discs: A, B, C"},
        {{"", "B"}, "2 Discs: sdx, B"}, // a disc without a description is named by its drive
    };
    for (const Row& row : rows) {
        PageStandIn page;
        UsfDiscImportController controller(&page);
        CmLinkedList nodes;
        // Nothing here deletes the nodes, so the list has to own them.
        nodes.setOwnership(CmContainer::kOwned);
        for (const char* label : row.labels)
            nodes.add(new UsfDeviceNode(nullptr, new LabelledImporter(label), "sdx"));
        EXPECT_TRUE(controller.sendDiscNodes(nodes));
        EXPECT_EQ(page.messages, 1);
        EXPECT_EQ(page.title, row.title);
        EXPECT_EQ(page.nodeCount, int32_t(row.labels.size()));
    }
    // Without a target there is nobody to send to, and the call reports false; the controller's
    // values exist all the same.
    UsfDiscImportController alone;
    CmLinkedList empty;
    EXPECT_FALSE(alone.sendDiscNodes(empty));
    ASSERT_NE(alone.getValue("browseDisc"), nullptr);
}

TEST(UsfDiscSearch, RemovableDrivesWithSamplerDisksAreOfferedInOneMessage)
{
    // Removable drives holding an E-mu and a Roland disk and one holding
    // neither: the two disks become nodes sent together, the third is left.
    testsupport::TempDir dir;
    // A drive is known by one name in both trees: block/sdb/removable under the first root says
    // that it can be removed, and sdb under the second holds its content.
    const std::filesystem::path sys = dir.path() + "/sys", dev = dir.path() + "/dev";
    std::filesystem::create_directories(dev);
    const struct
    {
        const char* name;
        size_t at;
        const char* mark;
    } drives[] = {{"sdb", 0, "EMU3"}, {"sdc", 4, "S770"}, {"sdd", 0, "NONE"}};
    for (const auto& d : drives) {
        std::filesystem::create_directories(sys / "block" / d.name);
        writeText(sys / "block" / d.name / "removable", "1\n");
        std::vector<char> image(4096, 0);
        std::memcpy(image.data() + d.at, d.mark, std::strlen(d.mark));
        FILE* f = std::fopen((dev / d.name).c_str(), "wb");
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    }
    platform::setBlockDeviceRoots(sys.c_str(), dev.c_str());
    PageStandIn page;
    UsfDiscImportController controller(&page);
    ULogProgressHook hook("Searching for disc ...");
    hook.setOutput(nullptr);
    FILE* sink = std::fopen("/dev/null", "w");
    hook.setOutput(sink);
    EXPECT_TRUE(controller.searchDiscs(&hook));
    EXPECT_EQ(page.messages, 1);
    EXPECT_EQ(page.nodeCount, 2);
    // rfind limited to position 0 tests the beginning only; the labels after it come from the
    // importers and are left open.
    EXPECT_EQ(page.title.rfind("2 Discs: ", 0), 0u) << page.title;
    EXPECT_EQ(hook.getNesting(), 0); // shown and closed again
    // The page's change starts a search too; the controller's own does not.
    controller.update(&controller, kChanged);
    controller.update(&page, kChanged);
    // The roots are reset only after both updates, so that a search started by them still meets
    // the three images.
    platform::setBlockDeviceRoots(nullptr, nullptr);
    std::fclose(sink);
}

TEST(UsfDiscSearch, LogHookCancelReachesTheImportsFlagOnItsOwnThread)
{
    FILE* sink = std::fopen("/dev/null", "w");
    ULogProgressHook steps("Import...");
    steps.setOutput(sink);
    bool canceled = false;
    steps.setCancelFlag(&canceled);
    steps.beginRun(3);
    ULogStepProgressHook step(steps);
    step.begin();
    step.setText("Import \"Piano\"...");
    EXPECT_FALSE(step.isCanceled());

    // The request is kept in the hook and seen at once through the step, but the caller's flag
    // stays false until the import next reports, here with setProgress. The flag thus needs no
    // guarding between threads.
    steps.requestCancel();
    EXPECT_TRUE(step.isCanceled());
    EXPECT_FALSE(canceled); // only the import's own calls write its flag
    step.setProgress(1);
    EXPECT_TRUE(canceled);
    step.end();
    EXPECT_EQ(steps.getNesting(), 1); // a step's end leaves the import open
    steps.end();
    EXPECT_GE(steps.getLineCount(), 3);
    std::fclose(sink);
}
