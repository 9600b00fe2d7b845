// The import page's program-file entries chosen as a person does, through
// XTest: a right click on an older program file in the tree offers "Repair
// FXP Files" and "Assign to Category"; choosing the first (answering its
// question with "Make Copy") writes the file in the current format beside a
// copy of the old one, and going down "Assign to Category" to a category and
// its sub-category writes that pair into the file. Runs with a window
// manager placing the window and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/foundation/FNPath.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/sampler/browser/ImportPageSupport.h"
#include "tests/sampler/browser/OldProgramFile.h"
#include "tests/sampler/browser/RealInputPageSupport.h"
#include "tests/sampler/plugin/PluginTestSupport.h"

namespace fxprepairrealinput {

using namespace importpage;

namespace {

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Steps run on a timer while the pop-up menu's loop runs, until one answers true.
std::function<bool()> menuStep;
void runMenuStep(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    if (menuStep && menuStep()) {
        platform::killTimer(nullptr, id);
        menuStep = nullptr;
    }
}

int32_t indexOf(const std::vector<std::string>& items, const char* title)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == title)
            return int32_t(i);
    return -1;
}

} // namespace

class FxpRepairRealInput : public ImportPageWindowBase<browserpage::RealInputPageFixture>
{
protected:
    void SetUp() override
    {
        ImportPageWindowBase::SetUp();
        ASSERT_TRUE(registerVstPatchFileKinds());
        ImportController::installStartupHooks();
        sampler = std::make_unique<VstSamplerEdit>(plugintest::quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        programs = top + "/programs";
        ::mkdir(programs.c_str(), 0777);
        file = programs + "/pad.fxp";
        old = oldprogram::oldProgramFile(*sampler, "pad", 1, 0, 2, programs);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
    }
    void TearDown() override
    {
        menuStep = nullptr;
        ImportPageWindowBase::TearDown();
        if (sampler)
            sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
        sampler.reset();
    }
    // The page with the program file's row shown, clicked and so selected; its entry.
    GTreeEntry* showProgramRow()
    {
        showImportPage(sampler.get());
        waitPlaced();
        // The window system made for real input answers questions itself; these are the test's.
        setQuestionAlertFunction(&browserpage::recordQuestion);
        page->showFolder(FNPath(file.c_str(), kPathFile));
        pump();
        GTreeViewer* viewer = page->getTreeViewer();
        GTreeEntry* shown = viewer->getCurrentEntry();
        if (!shown || !nodeOf(shown) || nodeOf(shown)->getName().compare("pad", kCompareExact) != 0) {
            ADD_FAILURE() << "the program file's row is not shown";
            return nullptr;
        }
        // The row is current already, where a click would start renaming it: the
        // folder above is clicked first (which gives the tree the focus), then the row.
        GTreeEntry* above = shown->getParentEntry();
        for (GTreeEntry* target : {above, shown}) {
            const platform::IPoint at = rowPoint(viewer, target);
            x.waitPointerFree();
            x.moveTo(at.x, at.y);
            x.click();
            if (!settle([&] { return viewer->isSelected(target) && page->getFocusViewer() == viewer; })) {
                ADD_FAILURE() << "the click did not select " << nodeOf(target)->getName().text();
                return nullptr;
            }
        }
        return shown;
    }
    // A right click on the row, then the entries at `path` chosen in turn:
    // each one of the menu shown at that depth (its submenu opens from it).
    bool chooseFromMenu(GTreeEntry* row, const std::vector<int32_t>& path)
    {
        size_t depth = 0;
        platform::MenuHandle shownAt = nullptr;
        bool chosen = false;
        menuStep = [&] {
            platform::MenuHandle menu = platform::trackedMenu();
            platform::IRect item;
            if (!menu || menu == shownAt || !platform::getMenuItemRect(menu, path[depth], item))
                return false;
            x.moveTo((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            x.click();
            x.sync();
            shownAt = menu;
            if (++depth < path.size())
                return false;
            chosen = true;
            return true;
        };
        platform::setTimer(nullptr, 0, 20, &runMenuStep);
        const platform::IPoint at = rowPoint(page->getTreeViewer(), row);
        x.waitPointerFree();
        x.moveTo(at.x, at.y);
        x.click(3);
        return settle([&] { return chosen && !platform::isTrackingMenu(); });
    }

    std::unique_ptr<VstSamplerEdit> sampler;
    std::string programs, file;
    std::vector<uint8_t> old;
};

TEST_F(FxpRepairRealInput, TheContextMenuRepairsAnOlderProgramFileWithABackupCopy)
{
    GTreeEntry* row = showProgramRow();
    ASSERT_TRUE(row);
    const std::vector<std::string> items = browserpage::contextMenuOf(page->getTreeViewer());
    const int32_t repair = indexOf(items, "Repair FXP Files");
    ASSERT_GE(repair, 0);
    EXPECT_EQ(indexOf(items, "Assign to Category"), repair + 1);
    ASSERT_EQ(oldprogram::recordVersion(old), oldprogram::kOldRecordVersion);

    browserpage::answers() = {1}; // "Make Copy"
    ASSERT_TRUE(chooseFromMenu(row, {repair}));
    ASSERT_TRUE(settle([&] { return browserpage::exists(programs + "/oldpad.fxp"); })) << "no backup copy";
    ASSERT_EQ(browserpage::questions().size(), 1u);
    EXPECT_EQ(browserpage::questions()[0].text.rfind("Repair will overwrite the selected FXP files", 0), 0u);
    EXPECT_EQ(browserpage::questions()[0].first, "Make Copy");
    EXPECT_EQ(readBytes(programs + "/oldpad.fxp"), old);
    bool enveloped = false;
    EXPECT_EQ(oldprogram::recordVersion(readBytes(file), &enveloped), VstSamplerPatch::kVersion);
    EXPECT_TRUE(enveloped);
    std::unique_ptr<VstSamplerPatch> loaded = sampler->readPatchFile(file.c_str());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getSampleCount(), 2);
}

TEST_F(FxpRepairRealInput, AssignToCategoryWritesTheChosenCategoryAndSubCategory)
{
    ASSERT_TRUE(VsPatchCategoryIndex::getCategoryName({2, 1}, false));
    ASSERT_TRUE(VsPatchCategoryIndex::getSubCategoryName({2, 1}, false));
    GTreeEntry* row = showProgramRow();
    ASSERT_TRUE(row);
    const std::vector<std::string> items = browserpage::contextMenuOf(page->getTreeViewer());
    const int32_t assign = indexOf(items, "Assign to Category");
    ASSERT_GE(assign, 0);
    // Category 2 follows the separator behind the first two; its sub-category 1 is the second entry.
    ASSERT_TRUE(chooseFromMenu(row, {assign, 3, 1}));
    int16_t category = -1, subCategory = -1;
    ASSERT_TRUE(settle([&] {
        return sampler->readWriteProgramCategory(file.c_str(), category, subCategory, false) && category == 2;
    })) << "category " << category;
    EXPECT_EQ(subCategory, 1);
    EXPECT_TRUE(browserpage::questions().empty()) << browserpage::questions()[0].text;
    std::unique_ptr<VstSamplerPatch> loaded = sampler->readPatchFile(file.c_str());
    ASSERT_TRUE(loaded) << "the program still loads";
    EXPECT_EQ(loaded->category, 2);
}

} // namespace fxprepairrealinput
