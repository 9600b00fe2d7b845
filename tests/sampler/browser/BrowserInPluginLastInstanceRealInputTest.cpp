// The Browser page of the built Tessel.so used through X (XTest, with a
// window manager and without): its Auto view lists the folder the media
// database holds. Then the host closes its last instance and keeps the
// module loaded: the database and its WAL files close and no thread of the
// plug-in runs on; the next instance's Auto view opens the database again
// and lists the folder as before.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FolderStack.h"
#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/sampler/browser/SoxWaves.h"

namespace browserlastinstance {

namespace fs = std::filesystem;
using namespace plugindrop;
using namespace pluginbrowserpage;

constexpr int32_t kAutoX = kBodyLeft + 320 + 28, kPageButtonsY = kBodyTop + 8 + 10;
// The tree's first rows: the page's own, then the database's top folder.
constexpr int32_t kRowsLeft = kBodyLeft + 8 + 4, kRowsTop = kFirstFileY - kRowHeight / 2, kRowsWidth = 240,
                  kRowsHeight = 2 * kRowHeight;

// The descriptors of the process open on the media database or its WAL files.
int32_t databaseDescriptors()
{
    int32_t count = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const fs::path target = fs::read_symlink(entry.path(), unreadable);
        count += !unreadable && target.filename().string().rfind("autobrowse2.db", 0) == 0;
    }
    return count;
}

std::set<std::string> threadsOfProcess()
{
    std::set<std::string> threads;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/task", error))
        threads.insert(entry.path().filename().string());
    return threads;
}

class BrowserInPluginLastInstance : public PluginBrowserPageOnX
{
protected:
    void SetUp() override
    {
        before = threadsOfProcess();
        PluginBrowserPageOnX::SetUp();
    }
    // The library as a scan records it, before the plug-in starts.
    void fillLibrary() override
    {
        ASSERT_EQ(soxwaves::soxTone(library / "a440.wav", 0.2, 440), 0);
        const fs::path folder = fs::path(home.path()) / "Tessel";
        fs::create_directories(folder);
        AutoBrowseDB database(FNPath((folder / "autobrowse2.db").c_str(), kPathFile));
        FolderStack stack(FNPath(library.c_str(), kPathFolder));
        database.addFile(FNPath((library / "a440.wav").c_str(), kPathFile), -1, stack);
        database.updateFolderFileTypes(FNPath(library.c_str(), kPathFolder));
    }
    // The Browser page by its button, its Auto view by its own.
    void showAutoView()
    {
        clickOnRoot(kBrowserButtonX, kHeaderButtonY);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
            << "the Browser page never showed";
        delivered();
        clickOnRoot(kAutoX, kPageButtonsY);
        delivered();
    }
    // What X shows of the folder view's first rows, once two captures agree.
    std::vector<uint32_t> rowsShown()
    {
        std::vector<uint32_t> last;
        for (int32_t pass = 0; pass < 1000; ++pass) {
            settled();
            int32_t width = 0, height = 0;
            const std::vector<uint32_t> whole = host.captureEditor(width, height);
            std::vector<uint32_t> rows;
            for (int32_t y = kRowsTop; y < kRowsTop + kRowsHeight && y < height; ++y)
                for (int32_t x = kRowsLeft; x < kRowsLeft + kRowsWidth && x < width; ++x)
                    rows.push_back(whole[size_t(y) * size_t(width) + size_t(x)]);
            if (!rows.empty() && rows == last)
                return rows;
            last = std::move(rows);
        }
        return {};
    }
    std::set<std::string> before;
};

TEST_F(BrowserInPluginLastInstance, RealInputTheMediaDatabaseClosesWithTheLastInstanceAndOpensForTheNext)
{
    ASSERT_NO_FATAL_FAILURE(showAutoView());
    // The top folder's row holds a name: more than a few pixels differ from its commonest colour.
    std::vector<uint32_t> listed;
    const auto named = [&] {
        listed = rowsShown();
        const auto begin = listed.begin() + std::min<std::ptrdiff_t>(listed.size(), kRowsWidth * kRowHeight);
        std::vector<uint32_t> row(begin, listed.end());
        std::sort(row.begin(), row.end());
        std::ptrdiff_t most = 0;
        for (auto at = row.begin(); at != row.end();) {
            const auto next = std::upper_bound(at, row.end(), *at);
            most = std::max(most, next - at);
            at = next;
        }
        return std::ptrdiff_t(row.size()) - most > 30;
    };
    ASSERT_TRUE(testsupport::pumpUntil(named, settled)) << "the Auto view lists no folder";
    ASSERT_TRUE(testsupport::pumpUntil([] { return databaseDescriptors() > 0; }, settled))
        << "the Browser page never opened the media database";

    // The host keeps the module loaded while it closes its only instance.
    void* module = dlopen(VstTestHost::defaultModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    host.closeEditor();
    host.dispatch(vst::effMainsChanged, 0, 0);
    host.dispatch(vst::effClose);
    EXPECT_EQ(databaseDescriptors(), 0) << "the media database stayed open";
    std::set<std::string> left;
    const auto threadsEnded = [&] {
        left.clear();
        for (const std::string& thread : threadsOfProcess())
            if (!before.count(thread))
                left.insert(thread);
        return left.empty();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!threadsEnded() && std::chrono::steady_clock::now() < end)
        platform::sleepMilliseconds(10);
    EXPECT_TRUE(left.empty()) << left.size() << " threads of the plug-in run on";

    // The next instance's Browser page lists the folder again, from the database opened anew.
    auto entry = reinterpret_cast<vst::PluginEntry>(dlsym(module, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    vst::AEffect* effect = entry(VstTestHost::hostCallback());
    ASSERT_NE(effect, nullptr);
    host.attach(effect);
    host.start(float(rate), kBlock);
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
    ASSERT_NO_FATAL_FAILURE(showAutoView());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == listed; }, settled))
        << "the next Auto view does not list the folder as before";
    EXPECT_TRUE(testsupport::pumpUntil([] { return databaseDescriptors() > 0; }, settled))
        << "the next Browser page never opened the media database";
    host.closeEditor();
    host.dispatch(vst::effMainsChanged, 0, 0);
    host.dispatch(vst::effClose);
    EXPECT_EQ(databaseDescriptors(), 0);
    dlclose(module);
}

} // namespace browserlastinstance
