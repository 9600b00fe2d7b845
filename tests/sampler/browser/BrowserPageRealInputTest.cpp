// The browser page driven as a person does, through XTest: a click on a tree
// row, a name typed into the filter field, and a file dragged with Shift
// held from the folder view onto a folder of the tree, which moves it. Runs
// with a window manager placing the window and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/value/UValue.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/browser/RealInputPageSupport.h"
#include "tests/support/XTestInput.h"

namespace browserpagerealinput {

using namespace browserpage;

class BrowserPageRealInput : public RealInputPageFixture
{
protected:
    // The middle of an entry's row on the screen (`across` pixels into it: a
    // drag starts on the icon).
    std::pair<int, int> rowOnScreen(GTreeViewerBase* viewer, GTreeEntry* entry, int32_t across = 30)
    {
        GTreeRow row(entry);
        URect rect;
        EXPECT_TRUE(viewer->getRowRectOf(row, rect));
        UPoint p(rect.left + across, (rect.top + rect.bottom) / 2);
        viewer->localToWindow(p);
        const platform::IPoint origin = platform::clientToScreen(window->getHandle(), {0, 0});
        return {origin.x + p.x, origin.y + p.y};
    }
};

TEST_F(BrowserPageRealInput, AClickATypedFilterAndAShiftDragMoveAFile)
{
    showPage();
    wmtest::waitManaged(x, xwin(), [this] { pump(); });
    ASSERT_TRUE(settle([&] {
        const platform::IPoint ours = platform::clientToScreen(window->getHandle(), {0, 0});
        return x.rootOrigin(xwin()) == std::pair<int, int>{ours.x, ours.y};
    }));
    GTreeViewer* treeViewer = controller->getTreeViewer();
    GFolderViewer* folderViewer = controller->getFolderViewer();

    // A click on the folder's row opens it in the folder view.
    auto [fx, fy] = rowOnScreen(treeViewer, folder);
    x.moveTo(fx, fy);
    x.click();
    ASSERT_TRUE(settle([&] { return treeViewer->getCurrentEntry() == folder && folderViewer->getFolder() == folder; }));

    // A name typed into the filter field.
    UPoint field(20, 10);
    const platform::IPoint origin = platform::clientToScreen(window->getHandle(), {0, 0});
    x.moveTo(origin.x + field.x, origin.y + field.y);
    x.click();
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
    // while this one keeps the messages flowing.
    std::thread hand([&, sx = sx, sy = sy, dx = dx, dy = dy] {
        x.moveTo(sx, sy);
        x.buttonDown();
        for (int step = 1; step <= 10; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Shift once the drag runs: at the press it would extend the selection.
            if (step == 3)
                x.keyDown(XK_Shift_L);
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
    EXPECT_TRUE(settle([&] { return exists(top + "/Drums/Case.wav"); }));
    EXPECT_FALSE(exists(top + "/Case.wav"));
    EXPECT_EQ(readFile(top + "/case.wav"), "data");
}

} // namespace browserpagerealinput
