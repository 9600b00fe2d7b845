// The browser page driven as a person does, through XTest: a click on a tree
// row, a name typed into the filter field, and a file dragged with Shift
// held from the folder view onto a folder of the tree, which moves it. Runs
// with a window manager placing the window and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/value/UValue.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/browser/RealInputPageSupport.h"
#include "tests/support/XTestInput.h"

namespace browserpagerealinput {

std::atomic<bool> gDragging{false};

using namespace browserpage;

class BrowserPageRealInput : public RealInputPageFixture
{
protected:
    std::pair<int, int> rowOnScreen(GTreeViewerBase* viewer, GTreeEntry* entry, int32_t across = 30)
    {
        const platform::IPoint p = rowPoint(viewer, entry, across);
        return {p.x, p.y};
    }
    // The page shown where X and a window manager put it, its place known to us.
    void showPlacedPage()
    {
        showPage();
        waitPlaced();
    }
    // A click on the test's folder in the tree opens it there and in the folder view.
    void clickFolderRow()
    {
        auto [fx, fy] = rowOnScreen(controller->getTreeViewer(), folder);
        x.moveTo(fx, fy);
        x.click();
        ASSERT_TRUE(settle([&] {
            return controller->getTreeViewer()->getCurrentEntry() == folder &&
                   controller->getFolderViewer()->getFolder() == folder;
        }));
    }
    // A click, once X has given us its press and release (not yet handed out).
    bool clickReachingUs()
    {
        (void)platform::getAsyncKeyState(platform::VK_LBUTTON);
        x.click();
        bool pressed = false;
        return testsupport::pumpUntil(
            [&] {
                const int16_t button = platform::getAsyncKeyState(platform::VK_LBUTTON);
                pressed = pressed || (button & 1);
                return pressed && !(button & 0x8000);
            },
            [] {
                platform::Message m;
                platform::peekMessage(m, nullptr, platform::WM_PAINT, platform::WM_PAINT, platform::PM_NOREMOVE);
            });
    }

};

TEST_F(BrowserPageRealInput, AClickATypedFilterAndAShiftDragMoveAFile)
{
    ASSERT_NO_FATAL_FAILURE(showPlacedPage());
    GTreeViewer* treeViewer = controller->getTreeViewer();
    GFolderViewer* folderViewer = controller->getFolderViewer();

    ASSERT_NO_FATAL_FAILURE(clickFolderRow());

    // A name typed into the filter field.
    UPoint field(20, 10);
    const platform::IPoint origin = platform::clientToScreen(window->getHandle(), {0, 0});
    x.moveTo(origin.x + field.x, origin.y + field.y);
    // The keys once the click has reached us: a window manager holding the
    // press for its own look lets keys typed after it through first.
    ASSERT_TRUE(clickReachingUs());
    pump();
    ASSERT_TRUE(x.typeText("case"));
    x.tapKey(XK_Return);
    EXPECT_TRUE(settle([&] { return titles(folder) == std::vector<std::string>{"Case.wav", "case.wav"}; }));
    controller->getValue("filter")->setText("");
    pump();

    // A drag from the folder view onto a folder of the tree, Shift held on
    // the way: a move, without a question.
    getDefaultPool()->setInt("browser", "DontAskForMove", 1);
    ASSERT_TRUE(settle([&] { return child(folder, "Case.wav") != nullptr; }));
    auto [sx, sy] = rowOnScreen(folderViewer, child(folder, "Case.wav"), 8);
    auto [dx, dy] = rowOnScreen(treeViewer, child(folder, "Drums"));
    // The drag runs a loop of its own: the hand moves on a thread of its own
    // while this one keeps the messages flowing. A timer, which runs in the
    // drag's loop too, tells the hand once the drag runs.
    gDragging = false;
    const uintptr_t timer = platform::setTimer(nullptr, 0, 10, [](platform::WindowHandle, uint32_t, uintptr_t, uint32_t) {
        if (platform::isDragRunning())
            gDragging = true;
    });
    std::thread hand([&, sx = sx, sy = sy, dx = dx, dy = dy] {
        x.waitPointerFree();
        x.moveTo(sx, sy);
        x.buttonDown();
        for (int step = 1; step <= 10; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Shift once the drag runs: at the press it would extend the selection.
            if (step == 3) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!gDragging && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                x.keyDown(XK_Shift_L);
            }
            x.moveTo(sx + (dx - sx) * step / 10, sy + (dy - sy) * step / 10);
            x.sync();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        x.buttonUp();
        x.keyUp(XK_Shift_L);
        x.sync();
    });
    testsupport::pumpUntil([&] { return exists(top + "/Drums/Case.wav"); }, [this] { pump(); });
    hand.join();
    platform::killTimer(nullptr, timer);
    EXPECT_TRUE(settle([&] { return exists(top + "/Drums/Case.wav"); }));
    EXPECT_FALSE(exists(top + "/Case.wav"));
    EXPECT_EQ(readFile(top + "/case.wav"), "data");
}

// F5 and Backspace typed on the keyboard: no view takes them, the
// application hands them to the page's key commands.
TEST_F(BrowserPageRealInput, F5RefreshesAndBackspaceGoesUpByTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(showPlacedPage());
    GTreeViewer* treeViewer = controller->getTreeViewer();
    ASSERT_NO_FATAL_FAILURE(clickFolderRow());

    makeFile(top + "/later.wav", "");
    x.tapKey(XK_F5);
    EXPECT_TRUE(settle([&] { return child(folder, "later.wav") != nullptr; }));

    GTreeEntry* drums = child(folder, "Drums");
    ASSERT_TRUE(drums);
    auto [rx, ry] = rowOnScreen(treeViewer, drums);
    x.moveTo(rx, ry);
    x.click();
    ASSERT_TRUE(settle([&] { return treeViewer->getCurrentEntry() == drums; }));
    x.tapKey(XK_BackSpace);
    EXPECT_TRUE(settle([&] { return treeViewer->getCurrentEntry() == folder; }));
}

// A double click on a folder in the folder view opens it there and in the tree.
TEST_F(BrowserPageRealInput, ADoubleClickOnAFolderInTheFolderViewOpensIt)
{
    ASSERT_NO_FATAL_FAILURE(showPlacedPage());
    GTreeViewer* treeViewer = controller->getTreeViewer();
    GFolderViewer* folderViewer = controller->getFolderViewer();
    ASSERT_NO_FATAL_FAILURE(clickFolderRow());

    GTreeEntry* drums = child(folder, "Drums");
    ASSERT_TRUE(drums);
    auto [dx, dy] = rowOnScreen(folderViewer, drums);
    x.moveTo(dx, dy);
    // The second click once X has given us the first (a window manager in
    // between may hold a press that comes at once), before it is handed out.
    ASSERT_TRUE(clickReachingUs());
    x.click();
    EXPECT_TRUE(settle([&] { return folderViewer->getFolder() == drums && treeViewer->getCurrentEntry() == drums; }));
    EXPECT_EQ(titles(drums), std::vector<std::string>{"Kicks"});
}

} // namespace browserpagerealinput
