// The window manager's capture and restore through two factories, screen
// adaptation, workspaces and layouts, and the stored forms: golden bytes of
// the binary layout, the old versions, damaged forms, the attribute and
// project forms and the settings file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FXmlArchive.h"
#include "tests/framework/app/WindowManagerTestSupport.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace windowmanagertestfile {

using windowmanagertest::ManagerFixture;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class WindowManager : public ManagerFixture
{
};

// Little-endian bytes of the binary forms.
struct Bytes
{
    // Holds zeros in the middle, so its length has to be used and not a terminator. Each method
    // returns the object, so that a stored form can be written as one chain in field order.
    std::string data;
    // Works on the unsigned value, lowest byte first: 5 becomes 05 00 00 00 and -1 becomes four FF
    // bytes.
    Bytes& i32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& i16(int16_t v)
    {
        data.push_back(char(uint16_t(v) & 0xFF));
        data.push_back(char(uint16_t(v) >> 8));
        return *this;
    }
    // A length that counts the terminating zero, then the text with that zero: "v0" gives the
    // number 3 and the bytes 'v', '0', 0.
    Bytes& str(const char* s)
    {
        i32(int32_t(std::strlen(s) + 1));
        data.append(s, std::strlen(s) + 1);
        return *this;
    }
    // Adds bytes with no length in front, for payloads and for forms that end too early.
    Bytes& raw(const std::string& s)
    {
        data += s;
        return *this;
    }
};

// The archive's scope ends before the stream is read, so whatever it does on closing is already in
// the bytes. A failed save marks the test as failed but still hands back what was written.
std::string written(CmObject& object)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(object.save(archive));
    }
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// The stream is rewound after the fill, or the load would begin at its end. The answer is that of
// load() itself, which the tests of damaged forms rely on.
bool readInto(CmObject& object, const std::string& bytes)
{
    FMemoryStream stream;
    stream.write(bytes.data(), int64_t(bytes.size()));
    stream.seek(0, FStreamer::kSeekSet);
    FBinaryArchive archive(&stream, false);
    return object.load(archive);
}

// A state of the Docs factory with a position and size.
UWindowState* docState(const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Both values are stored as points, with the size's width in x and its height in y. The caller
    // owns the state returned: the tests either hand it to addState or release it.
    auto* a = new FAttributes();
    a->setObject("Position", new UPoint(x, y), true);
    a->setObject("Size", new UPoint(w, h), true);
    a->setFString("Name", FString(name));
    return new UWindowState("Docs", a);
}

TEST_F(WindowManager, ANewManagerInstantiatesAutomaticallyAndWritesOnlyItsOptions)
{
    // A manager of its own beside the shared instance, so the options other tests touch do not
    // show here.
    UWindowManager fresh;
    EXPECT_EQ(fresh.getFlags(), UWindowManager::kAutoInstantiate);
    EXPECT_EQ(fresh.getStoredWord(), -1);
    fresh.setRecordScreenSize(true);
    // The version, the word of options, two empty counts and the stored word, which is still -1.
    // The automatic flag is set as well, but it is not among the options written.
    EXPECT_EQ(written(fresh), Bytes().i32(1).i16(0x40).i32(0).i32(0).i16(-1).data);
}

TEST_F(WindowManager, CaptureStoresEveryOwnedWindowWithPanelsFirstInZOrder)
{
    // Each window opens in front of the earlier ones, so "doc front" covers "doc back". The
    // stranger comes last and would lead the order, but no factory owns it and no state is made
    // for it.
    openDoc("doc back", URect(10, 10, 210, 160));
    openDoc("doc front", URect(50, 50, 250, 200));
    openPanel("panel", URect(300, 40, 400, 140));
    auto* stranger = new UWindow(URect(0, 0, 100, 100), UWindow::kTitle, FString("stranger"));
    controller->addDocWindow(stranger);
    stranger->show();

    UWindowLayout layout;
    EXPECT_TRUE(layout.capture(nullptr));
    EXPECT_TRUE(layout.isCaptured());
    ASSERT_EQ(layout.countStates(), 3);
    EXPECT_EQ(layout.getScreenWidth(), 0); // not recording
    std::vector<std::string> order;
    // Joins factory id and window name, so one comparison checks both the order and which factory
    // took each window.
    for (int32_t i = 0; i < layout.countStates(); ++i) {
        FString name;
        layout.getState(i)->getStateAttributes()->getFString("Name", name);
        order.emplace_back(std::string(layout.getState(i)->getFactoryId().text()) + ":" + name.text());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Panels:panel", "Docs:doc front", "Docs:doc back"}));
    // The entries are indexes into the states, front window first. A capture stores the states
    // from front to back here, so the list simply counts up.
    EXPECT_EQ(layout.getZOrder(), (std::vector<int32_t>{0, 1, 2}));
    URect r;
    FString id;
    // State 2 is "doc back". Its rectangle is compared with the position the window itself
    // reports, so the test does not depend on the window landing exactly at 10, 10.
    ASSERT_TRUE(layout.getStateRect(2, r, id));
    EXPECT_EQ(id.compare("Docs"), 0);
    UPoint p;
    named("doc back")->getRestoredPosition(p);
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y);

    // Recording the screen size takes the desktop's.
    UWindowLayout recorded;
    // The option belongs to the manager and not to the layout, and is needed only while the
    // capture runs.
    manager->setRecordScreenSize(true);
    recorded.capture(nullptr);
    manager->setRecordScreenSize(false);
    EXPECT_EQ(recorded.getScreenWidth(), UDesktop::getInstance()->getScreenRect().getWidth());
    EXPECT_GT(recorded.getScreenHeight(), 0);
}

// A stored state is outside input: a size that reaches past the coordinate
// range puts that edge at the range's end, and the position stays.
TEST_F(WindowManager, AStoredSizePastTheCoordinateRangeStopsAtItsEnd)
{
    // The lowest value is written as a subtraction, because 2147483648 does not fit an int32_t.
    constexpr int32_t kMax = 2147483647, kMin = -kMax - 1;
    struct Case
    {
        // Position and size go in; the rectangle expected back holds left, top, right and bottom.
        // In the first case 1 + 2147483647 passes the range, so the right edge stops at
        // 2147483647, while 2 + 40 = 42 is kept. In the third -1 plus the lowest value stops at
        // the lowest value. A size of zero at the very ends leaves the edges equal to the
        // position.
        int32_t x, y, w, h;
        URect rect;
    } const cases[] = {
        {1, 2, kMax, 40, URect(1, 2, kMax, 42)},
        {5, 7, 30, kMax, URect(5, 7, 35, kMax)},
        {-1, -2, kMin, kMin, URect(-1, -2, kMin, kMin)},
        {kMax, kMin, 0, 0, URect(kMax, kMin, kMax, kMin)},
    };
    for (const Case& c : cases) {
        UWindowState* state = docState("big", c.x, c.y, c.w, c.h);
        URect r;
        FString id;
        EXPECT_TRUE(state->getRect(r, id));
        EXPECT_EQ(r, c.rect) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        state->release();
    }
}

TEST_F(WindowManager, ARefusedWindowIsLeftOutAndChildrenFollowTheirParents)
{
    UWindow* parent = openDoc("parent", URect(10, 10, 210, 160));
    UWindow* child = openPanel("child", URect(300, 40, 400, 140));
    // The link changes the order of the states: without it a panel would come first. The stacking
    // is kept apart from that, so the order {1, 0} still names the panel, now state 1, as the
    // front window.
    parent->addChildWindow(child);
    UWindowLayout layout;
    layout.capture(nullptr);
    ASSERT_EQ(layout.countStates(), 2);
    EXPECT_EQ(layout.getState(0)->getFactoryId().compare("Docs"), 0); // the parent before its child panel
    EXPECT_EQ(layout.getZOrder(), (std::vector<int32_t>{1, 0}));
    // Unlinked first, so that the refusal alone accounts for the panel's absence below.
    parent->removeChildWindow(child);

    panels->refuse = true;
    // Capturing again into the same layout replaces the old states: one is left, not three.
    layout.capture(nullptr);
    ASSERT_EQ(layout.countStates(), 1);
    EXPECT_EQ(layout.getZOrder(), (std::vector<int32_t>{0}));
}

TEST_F(WindowManager, RestoreOpensItsStatesClosesTheOthersAndStacksInZOrder)
{
    UWindowLayout layout;
    // A layout filled by hand has to be marked as captured, or restore() turns it down, as the
    // last part of this test shows.
    layout.setFlag(UWindowLayout::kCaptured, true);
    layout.addState(docState("one", 20, 30, 200, 100));
    layout.addState(docState("two", 60, 70, 220, 120));
    // Front window first: "two" has index 1 and so ends up above "one", although it was added
    // later.
    layout.getZOrder() = {1, 0};
    // Neither leftover appears in the layout, yet both belong to factories, so the restore closes
    // them in either plane.
    openDoc("leftover", URect(0, 0, 100, 100));
    openPanel("leftover panel", URect(0, 0, 100, 100));

    EXPECT_TRUE(layout.restore(nullptr));
    EXPECT_EQ(plane(UDesktop::kDocPlane), (std::vector<std::string>{"two", "one"}));
    EXPECT_TRUE(plane(UDesktop::kPanelPlane).empty());
    // Both marks are on during a restore and have to be off again after it, or later restores
    // would be refused.
    EXPECT_FALSE(manager->isRestoring());
    EXPECT_FALSE(UWindow::isLayoutRestoring());
    UPoint p;
    named("one")->getRestoredPosition(p);
    EXPECT_EQ(p, UPoint(20, 30));
    EXPECT_EQ(named("one")->getWidth(), 200);

    // A layout that holds no arrangement does nothing.
    UWindowLayout never;
    never.addState(docState("three", 0, 0, 50, 50));
    // Lacks the captured flag: the answer is false, its state opens nothing, and the two windows
    // from before are still there.
    EXPECT_FALSE(never.restore(nullptr));
    EXPECT_EQ(plane(UDesktop::kDocPlane).size(), 2u);
}

TEST_F(WindowManager, OneMaximizedWindowEndsInFrontAndMinimizedOnesAreNotStacked)
{
    UWindowLayout layout;
    layout.setFlag(UWindowLayout::kCaptured, true);
    layout.addState(docState("a", 20, 30, 200, 100));
    UWindowState* big = docState("big", 40, 40, 200, 100);
    // The maximized state is the second of three and no stacking order is given, so its place in
    // front can come only from being maximized.
    big->getStateAttributes()->setInt("Maximized", 1);
    layout.addState(big);
    layout.addState(docState("c", 60, 60, 200, 100));
    EXPECT_TRUE(layout.restore(nullptr));
    EXPECT_EQ(plane(UDesktop::kDocPlane).front(), "big");
    EXPECT_TRUE(named("big")->isMaximized());
    EXPECT_FALSE(named("a")->isMaximized());

    UWindowLayout small;
    small.setFlag(UWindowLayout::kCaptured, true);
    small.addState(docState("front", 20, 30, 200, 100));
    UWindowState* icon = docState("icon", 40, 40, 200, 100);
    icon->getStateAttributes()->setInt("Minimized", 1);
    small.addState(icon);
    // The order asks for the icon in front. The expected result has it behind, because a minimized
    // window is passed over when the windows are stacked.
    small.getZOrder() = {1, 0};
    EXPECT_TRUE(small.restore(nullptr));
    EXPECT_TRUE(named("icon")->isMinimized());
    // Only "front" was stacked: the minimized window stays where it opened.
    EXPECT_EQ(plane(UDesktop::kDocPlane), (std::vector<std::string>{"front", "icon"}));
    URect r;
    FString id;
    EXPECT_FALSE(small.getStateRect(1, r, id)); // minimized: no placement to scale
}

TEST_F(WindowManager, ZOrderEntriesOutsideTheOpenedWindowsAreIgnored)
{
    UWindowLayout layout;
    layout.setFlag(UWindowLayout::kCaptured, true);
    layout.addState(docState("a", 20, 30, 200, 100));
    layout.addState(docState("b", 40, 50, 200, 100));
    // Two windows open, so just 0 and 1 are usable. -1, 7 and the lowest number are skipped
    // without ending the loop, and the rest is read as {1, 0}: "b" before "a".
    layout.getZOrder() = {-1, 7, 1, -2147483647 - 1, 0};
    EXPECT_TRUE(layout.restore(nullptr));
    EXPECT_EQ(plane(UDesktop::kDocPlane), (std::vector<std::string>{"b", "a"}));
}

TEST_F(WindowManager, ARestoreAskedFromInsideAFactoryIsRefused)
{
    UWindowLayout layout;
    layout.setFlag(UWindowLayout::kCaptured, true);
    layout.addState(docState("a", 20, 30, 200, 100));
    layout.addState(docState("b", 40, 50, 200, 100));
    std::vector<bool> inner;
    // Runs once for every window the factory makes, in the middle of the outer restore, and tries
    // both ways in: the layout's own restore and the manager's. Two windows with two tries each
    // give the four refusals below.
    docs->onCreate = [&] {
        inner.push_back(layout.restore(nullptr));
        inner.push_back(manager->applyLayout(nullptr, &layout));
    };
    EXPECT_TRUE(layout.restore(nullptr));
    EXPECT_EQ(inner, (std::vector<bool>{false, false, false, false}));
    // Still two: the refused calls opened no windows of their own, and the outer restore went on
    // to its end.
    EXPECT_EQ(docs->made, 2);
    EXPECT_EQ(plane(UDesktop::kDocPlane).size(), 2u);
}

TEST_F(WindowManager, ALayoutOfALargerScreenShrinksPositionsAndSizableWindows)
{
    // Xvfb runs at 1280 by 1024: 1280 / 1920 and 1024 / 1200.
    ASSERT_EQ(UDesktop::getInstance()->getScreenRect().getWidth(), 1280);
    // The expected numbers hold for this screen size only, so the test stops here on any other.
    ASSERT_EQ(UDesktop::getInstance()->getScreenRect().getHeight(), 1024);
    UWindowLayout layout;
    layout.setFlag(UWindowLayout::kCaptured, true);
    layout.setScreenSize(1920, 1200);
    // The values tell cutting from rounding: 301 * 1280 / 1920 is 200.67 and gives 200, 500 * 1024
    // / 1200 is 426.67 and gives 426, and the width 601 becomes 400.67 and gives 400.
    layout.addState(docState("a", 301, 500, 601, 400));
    EXPECT_TRUE(layout.restore(nullptr));
    UPoint p;
    named("a")->getRestoredPosition(p);
    EXPECT_EQ(p, UPoint(200, 426));          // 301 * 0.6667, 500 * 0.8533
    EXPECT_EQ(named("a")->getWidth(), 400);  // 601 * 0.6667
    EXPECT_EQ(named("a")->getHeight(), 341); // 400 * 0.8533

    // Without a stored screen size nothing scales.
    UWindowLayout plain;
    // The stored screen size is left at zero, so position and size must come back exactly as they
    // were put in.
    plain.setFlag(UWindowLayout::kCaptured, true);
    plain.addState(docState("b", 301, 500, 601, 400));
    plain.restore(nullptr);
    named("b")->getRestoredPosition(p);
    EXPECT_EQ(p, UPoint(301, 500));
    EXPECT_EQ(named("b")->getWidth(), 601);
}

TEST_F(WindowManager, TheSingleWindowRestoreReusesTheWindowItWasGiven)
{
    UWindowLayout layout;
    layout.setFlag(UWindowLayout::kCaptured, true);
    layout.addState(docState("a", 20, 30, 200, 100));
    UWindow* window = openDoc("mine", URect(0, 0, 100, 100));
    // The Docs factory makes a new window: the given one did not come back.
    EXPECT_FALSE(manager->showWindowFromLayout(window, nullptr, &layout));
    // The window opened by the test is not counted by the factory, so the one counted here came
    // from the layout.
    EXPECT_EQ(docs->made, 1);
    // Although the answer was false, the manager has noted the given window for the next restore.
    EXPECT_EQ(manager->getReusedWindow(), window);
    // The next restore meets the noted state: the noted window stands for it.
    window->destroy();
    EXPECT_TRUE(layout.restore(nullptr));
    EXPECT_EQ(manager->getReusedWindow(), nullptr);
    // One window from the first call and one from this restore: a window that is gone cannot stand
    // for its state, so the factory had to make another.
    EXPECT_EQ(docs->made, 2); // the closed window's note was dropped
}

TEST_F(WindowManager, LayoutsAreNumberedByCountAndRestoringCopiesIntoTheActiveWorkspace)
{
    // Without the dialog the answer is the new layout's index.
    EXPECT_EQ(manager->newLayout(false), 0);
    EXPECT_EQ(manager->getLayoutName(0).compare("Layout 1"), 0);
    // The next number is the count plus one, not one past the highest number in use: with "Layout
    // 7" as the single layout the next is still "Layout 2".
    manager->renameLayout(0, FString("Layout 7"));
    EXPECT_EQ(manager->newLayout(false), 1);
    EXPECT_EQ(manager->getLayoutName(1).compare("Layout 2"), 0);
    EXPECT_TRUE(manager->isCurrentLayout(1));
    // An index out of range is answered with a text here and with false by restoreLayout, so
    // callers need not check it first.
    EXPECT_EQ(manager->getLayoutName(5).compare("Not found"), 0);
    EXPECT_FALSE(manager->restoreLayout(5));

    manager->resetWorkspaces(nullptr); // copies of the two global layouts
    ASSERT_EQ(manager->getWorkspaceCount(), 2);
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 0);
    openDoc("x", URect(0, 0, 100, 100));
    // The id is set after the workspaces were copied, so finding 4 on the active workspace shows
    // that the restore brought it along.
    manager->setLayoutId(1, 4);
    EXPECT_TRUE(manager->restoreLayout(1));
    // Fetched after the restore, so it is the workspace as the restore left it. Arrangement and id
    // come from the layout, while the name and the workspace flag stay those of the workspace.
    UWindowLayout* active = manager->getActiveWorkspace();
    EXPECT_EQ(active->getName().compare("Layout 7"), 0); // the workspace's old name
    EXPECT_EQ(active->getId(), 4);
    EXPECT_TRUE(active->getFlags() & UWindowLayout::kWorkspace);

    // A locked active workspace keeps its arrangement.
    active->setFlag(UWindowLayout::kLocked, true);
    // The call still answers true: the lock guards what the workspace stores and does not refuse
    // the restore.
    EXPECT_TRUE(manager->restoreLayout(0));
    EXPECT_EQ(manager->getActiveWorkspace(), active);

    EXPECT_TRUE(manager->removeLayout(0));
    EXPECT_EQ(manager->getLayoutCount(), 1);
    // Removing index 0 moved the layout with id 4 down from index 1. An id that no layout has
    // gives -1.
    EXPECT_EQ(manager->findIndexById(4, false), 0);
    EXPECT_EQ(manager->findIndexById(9, false), -1);
}

TEST_F(WindowManager, SwitchingWorkspacesCapturesTheOutgoingOne)
{
    openDoc("first", URect(10, 10, 210, 160));
    // With no global layouts to copy, the reset makes a single workspace called "Main".
    manager->resetWorkspaces(nullptr);
    ASSERT_EQ(manager->getWorkspaceCount(), 1);
    EXPECT_EQ(manager->getWorkspaceName(0).compare("Main"), 0);
    EXPECT_EQ(manager->newWorkspace(false), 1);
    EXPECT_EQ(manager->getWorkspaceName(1).compare("Workspace 2"), 0);
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 1);
    // The new workspace holds nothing yet: the windows stayed; leaving "Main"
    // captured them into it with the screen size.
    EXPECT_EQ(plane(UDesktop::kDocPlane), (std::vector<std::string>{"first"}));
    ASSERT_EQ(manager->getWorkspace(0)->countStates(), 1);
    // The switch records the screen size although the option is off, and leaves the option off
    // afterwards.
    EXPECT_EQ(manager->getWorkspace(0)->getScreenWidth(), 1280);
    EXPECT_FALSE(manager->isRecordingScreenSize());

    // Swaps the open window, so that each workspace gets contents of its own and the switches
    // below can be told apart.
    named("first")->destroy();
    openDoc("second", URect(10, 10, 210, 160));
    // Leaving workspace 1 captures "second" into it before "first" is opened from workspace 0.
    // Without that capture the switch back would have nothing to show.
    EXPECT_TRUE(manager->activateWorkspace(0));
    EXPECT_EQ(plane(UDesktop::kDocPlane), (std::vector<std::string>{"first"}));
    EXPECT_FALSE(manager->activateWorkspace(0)); // already active
    EXPECT_TRUE(manager->activateWorkspace(1));
    EXPECT_EQ(plane(UDesktop::kDocPlane), (std::vector<std::string>{"second"}));

    // Locking the active workspace takes a fresh snapshot; a locked one applies again.
    EXPECT_TRUE(manager->toggleWorkspaceLock(1));
    EXPECT_TRUE(manager->getActiveWorkspace()->isLocked());
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 1);
    // Opened after the lock took its snapshot, so it is not part of the workspace.
    openDoc("third", URect(10, 10, 210, 160));
    // Activating the active workspace answered false above, while it was unlocked. Locked, it is
    // applied once more, which closes "third" and leaves the snapshot's "second".
    EXPECT_TRUE(manager->activateWorkspace(1));
    EXPECT_EQ(plane(UDesktop::kDocPlane), (std::vector<std::string>{"second"}));

    // The active workspace cannot be removed, whatever its index; the other one can, and the count
    // drops from two to one.
    EXPECT_FALSE(manager->removeWorkspace(1)); // the active one
    EXPECT_TRUE(manager->removeWorkspace(0));
    EXPECT_EQ(manager->getWorkspaceCount(), 1);
}

TEST_F(WindowManager, TheTranslatedWorkspaceNameIsFilledWithoutAFormatter)
{
    // Answers for one text and hands back any other unchanged. The translation carries %s and %n
    // besides %d: only %d may be replaced, by the 2, and the others have to come through as plain
    // text.
    setTranslateFunction([](const char* text) -> const char* {
        return std::strcmp(text, "Workspace %d") == 0 ? "%s %n Arbeitsbereich %d" : text;
    });
    manager->resetWorkspaces(nullptr);
    manager->newWorkspace(false);
    // The hook is global, so it is taken out before the checks. The name was made when the
    // workspace was, and does not change with it.
    setTranslateFunction(nullptr);
    EXPECT_EQ(std::string(manager->getWorkspaceName(1).text()), "%s %n Arbeitsbereich 2");
    // Names are not cut at any length.
    const std::string longName(3000, 'n');
    manager->renameWorkspace(1, FString(longName.c_str()));
    EXPECT_EQ(manager->getWorkspaceName(1).length(), 3000u);
}

// ---- stored forms ----

TEST_F(WindowManager, AVersionFiveLayoutHasItsGoldenBytes)
{
    UWindowLayout layout(FString("Main"), UWindowLayout::kCaptured | UWindowLayout::kLocked);
    layout.setScreenSize(1920, 1200);
    layout.setId(3); // the binary form carries no id
    // In order: the version, the name with its length, no states, no stacking entries, the flags,
    // and the screen's width and height. 0x0A is the captured and locked flags together. The id 3
    // appears nowhere.
    EXPECT_EQ(written(layout), Bytes().i32(5).str("Main").i32(0).i32(0).i16(0x0A).i32(1920).i32(1200).data);

    UWindowLayout full(FString("Two"), UWindowLayout::kCaptured);
    full.addState(docState("a", 1, 2, 30, 40));
    // A state without attributes has to survive the round trip as null and not come back as an
    // empty set.
    full.addState(new UWindowState("Panels", nullptr));
    full.getZOrder() = {1, 0};
    UWindowLayout back;
    ASSERT_TRUE(readInto(back, written(full)));
    EXPECT_EQ(back.getName().compare("Two"), 0);
    ASSERT_EQ(back.countStates(), 2);
    URect r;
    FString id;
    ASSERT_TRUE(back.getStateRect(0, r, id));
    // Position 1, 2 and size 30, 40 come back as a rectangle, so the right edge is 31 and the
    // bottom 42.
    EXPECT_EQ(r, URect(1, 2, 31, 42));
    EXPECT_EQ(back.getState(1)->getStateAttributes(), nullptr);
    EXPECT_EQ(back.getZOrder(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(back.getFlags(), UWindowLayout::kCaptured);
}

TEST_F(WindowManager, OldBinaryLayoutsReadBack)
{
    // The old form of a state: the factory id, a byte count and that many raw bytes, in place of
    // attributes.
    const std::string state = Bytes().str("Docs").i32(3).raw("abc").data;
    // The forms grow step by step. Version 0 stops after the states; version 1 adds the stacking
    // order and counts as captured; version 2 adds a word of flags at the end; version 3 puts a
    // byte order word right after the version. The last two fields are the flags and the number of
    // stacking entries expected.
    struct Case
    {
        const char* what;
        std::string bytes;
        int16_t flags;
        int32_t zOrder;
    } const cases[] = {
        {"version 0 ends after its states", Bytes().i32(0).str("v0").i32(1).raw(state).data, 0, 0},
        {"version 1 is captured", Bytes().i32(1).str("v1").i32(1).raw(state).i32(1).i32(0).data,
         UWindowLayout::kCaptured, 1},
        {"version 2 reads its flags", Bytes().i32(2).str("v2").i32(1).raw(state).i32(1).i32(0).i16(0x0A).data,
         0x0A, 1},
        {"version 3 has a byte order", Bytes().i32(3).i16(1).str("v3").i32(1).raw(state).i32(0).i16(0x02).data,
         0x02, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UWindowLayout layout;
        ASSERT_TRUE(readInto(layout, c.bytes));
        EXPECT_EQ(layout.getFlags(), c.flags);
        EXPECT_EQ(int32_t(layout.getZOrder().size()), c.zOrder);
        ASSERT_EQ(layout.countStates(), 1);
        UWindowState* s = layout.getState(0);
        EXPECT_EQ(s->getFactoryId().compare("Docs"), 0);
        EXPECT_EQ(s->getStateAttributes(), nullptr); // opens no window
        // The raw bytes are kept as they were read, with their length, although there are no
        // attributes to go with them.
        EXPECT_EQ(s->getRawData().getSize(), 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->getRawData().getData()), 3), "abc");
    }
    UWindowLayout v3;
    // Refers to the version 3 entry by its place, so a case added before it would move the index.
    ASSERT_TRUE(readInto(v3, cases[3].bytes));
    EXPECT_EQ(v3.getState(0)->getRawData().getByteOrder(), 1);

    // Version 4: attribute sets, no screen size.
    UWindowLayout source(FString("v4"), UWindowLayout::kCaptured);
    source.addState(docState("a", 5, 6, 70, 80));
    source.getZOrder() = {0};
    std::string five = written(source);
    // Builds version 4 from version 5, which differs in two places: the first four bytes are
    // replaced by the number 4, and the last eight, the screen's width and height, are cut off.
    std::string four = Bytes().i32(4).data + five.substr(4, five.size() - 4 - 8);
    UWindowLayout layout;
    ASSERT_TRUE(readInto(layout, four));
    EXPECT_EQ(layout.getName().compare("v4"), 0);
    // No size was stored, so it reads as zero, which means the layout will not be scaled.
    EXPECT_EQ(layout.getScreenWidth(), 0);
    URect r;
    FString id;
    ASSERT_TRUE(layout.getStateRect(0, r, id));
    EXPECT_EQ(r, URect(5, 6, 75, 86));
}

TEST_F(WindowManager, DamagedBinaryLayoutsAreRefused)
{
    // Version 0 is used because it ends after its states, so the count alone decides. 1000 is the
    // highest count accepted.
    std::string thousand = Bytes().i32(0).str("many").i32(1000).data;
    std::string thousandOne = Bytes().i32(0).str("many").i32(1001).data;
    for (int i = 0; i < 1000; ++i) {
        thousand += Bytes().str("D").i32(0).data;
        thousandOne += Bytes().str("D").i32(0).data;
    }
    // The extra state makes the data match its count of 1001. Without it the form could be refused
    // for being too short and not for its count.
    thousandOne += Bytes().str("D").i32(0).data;
    UWindowLayout ok;
    EXPECT_TRUE(readInto(ok, thousand));
    EXPECT_EQ(ok.countStates(), 1000);

    const std::string state = Bytes().str("Docs").i32(0).data;
    // Each form breaks one rule. 0x100000 is 1048576, one byte above the longest state. The short
    // state promises 10 bytes and holds 3, and the name past the end promises 100 and holds 2.
    struct Case
    {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"1001 states", thousandOne},
        {"a negative state count", Bytes().i32(5).str("x").i32(-1).data},
        {"more z-order entries than states", Bytes().i32(1).str("x").i32(1).raw(state).i32(2).i32(0).i32(0).data},
        {"a negative z-order count", Bytes().i32(2).str("x").i32(0).i32(-3).i16(0).data},
        {"a state longer than 1048575 bytes", Bytes().i32(1).str("x").i32(1).str("D").i32(0x100000).data},
        {"a short state", Bytes().i32(1).str("x").i32(1).str("D").i32(10).raw("abc").data},
        {"a name past the end", Bytes().i32(5).i32(100).raw("ab").data},
        {"a huge name", Bytes().i32(5).i32(0x7FFFFFFF).data},
        {"no screen size", Bytes().i32(5).str("x").i32(0).i32(0).i16(2).data},
        {"nothing at all", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layout for each case, so nothing a refused form left behind can affect the next.
        UWindowLayout layout;
        EXPECT_FALSE(readInto(layout, c.bytes));
    }
}

TEST_F(WindowManager, TheAttributeFormKeepsEverythingButTheWorkspaceFlag)
{
    UWindowLayout layout(FString("Kept"), UWindowLayout::kWorkspace | UWindowLayout::kLocked);
    layout.setId(6);
    layout.setScreenSize(1600, 900);
    layout.addState(docState("a", 1, 2, 30, 40));
    layout.getZOrder() = {0};
    FAttributes a;
    layout.storeAttributes(a);
    UWindowLayout back;
    back.restoreAttributes(a);
    EXPECT_EQ(back.getName().compare("Kept"), 0);
    EXPECT_EQ(back.getId(), 6);
    // The workspace flag is gone and the captured flag is there although the source never had it:
    // reading this form sets it.
    EXPECT_EQ(back.getFlags(), UWindowLayout::kCaptured | UWindowLayout::kLocked);
    EXPECT_EQ(back.getScreenWidth(), 1600);
    EXPECT_EQ(back.getZOrder(), (std::vector<int32_t>{0}));
    ASSERT_EQ(back.countStates(), 1);
    EXPECT_EQ(back.getState(0)->getFactoryId().compare("Docs"), 0);

    // Unlocked and without a screen size: neither key is written.
    UWindowLayout plain(FString("Plain"));
    FAttributes b;
    plain.storeAttributes(b);
    // A missing key is how these two defaults are stored, so the reader has to treat absence as a
    // value.
    EXPECT_FALSE(b.contains("Locked"));
    EXPECT_FALSE(b.contains("ScreenWidth"));
    // Read into the same object on purpose: it is locked and has a height of 900 from the first
    // form, and the missing keys must clear both.
    back.restoreAttributes(b);
    EXPECT_FALSE(back.isLocked());
    EXPECT_EQ(back.getScreenHeight(), 0);
}

TEST_F(WindowManager, ProjectFormsCarryWorkspacesAndTheActiveOne)
{
    // Three global layouts, so the reset makes three workspaces, and index 2 is the last of them.
    manager->newLayout(false);
    manager->newLayout(false);
    manager->newLayout(false);
    manager->resetWorkspaces(nullptr);
    manager->activateWorkspace(2);
    FAttributes project;
    EXPECT_TRUE(manager->storeProjectLayouts(project));

    // The fixture's manager pointer is no longer valid from here on; the rest goes through the new
    // instance, which knows the project only from the stored attributes.
    UWindowManager::destroyInstance();
    UWindowManager* fresh = UWindowManager::instance();
    fresh->enable();
    fresh->newLayout(false);
    EXPECT_TRUE(fresh->restoreProjectLayouts(project));
    // The project brings three workspaces, so the one global layout of the new manager adds none.
    EXPECT_EQ(fresh->getWorkspaceCount(), 3);
    EXPECT_EQ(fresh->getActiveWorkspaceIndex(), 2);
    EXPECT_EQ(fresh->getProjectLayouts().count(), 3);

    // A project of one workspace gets copies of the global layouts after the first.
    FAttributes single;
    auto* spaces = new FAttributes();
    UWindowLayout main(FString("Main"), UWindowLayout::kWorkspace);
    spaces->storeToSubList("Layouts", &main);
    single.setObject("Workspaces", spaces, true);
    // Now there are two global layouts. The stored workspace stands in for the first and just the
    // second is copied, which makes 1 + 1 = 2.
    fresh->newLayout(false);
    EXPECT_TRUE(fresh->restoreProjectLayouts(single));
    EXPECT_EQ(fresh->getWorkspaceCount(), 2);
    EXPECT_EQ(fresh->getActiveWorkspaceIndex(), -1); // no index stored
    // The copy comes from a global layout, which is not a workspace, so the flag has to be set
    // while copying.
    EXPECT_TRUE(fresh->getWorkspace(1)->getFlags() & UWindowLayout::kWorkspace);

    FAttributes none;
    // Attributes without workspaces are refused before anything is changed: the two from the last
    // restore are still there.
    EXPECT_FALSE(fresh->restoreProjectLayouts(none));
    EXPECT_EQ(fresh->getWorkspaceCount(), 2);
}

TEST_F(WindowManager, TheManagerRoundTripsThroughBothFormsAndTheSettingsFile)
{
    // Gives the settings file a temporary home, so the user's own is not touched. The process id
    // in the name keeps test processes that run at the same time apart.
    testsupport::TempHome home;
    ASSERT_TRUE(registerStandardFolders(("WindowManagerTest" + std::to_string(getpid())).c_str()));
    openDoc("kept", URect(10, 20, 210, 170));
    manager->newLayout(false);
    // Each setting differs from its default, so a value that was not stored would show after the
    // load.
    manager->setUseLayoutIds(true);
    manager->setLayoutId(0, 2);
    manager->toggleLayoutLock(0);

    UWindowManager binary;
    ASSERT_TRUE(readInto(binary, written(*manager)));
    EXPECT_TRUE(binary.useLayoutIds());
    ASSERT_EQ(binary.getLayoutCount(), 1);
    // The id is not checked for this copy, because the binary form has none; the settings file
    // below does keep it.
    EXPECT_TRUE(binary.getLayout(0)->isLocked());
    // Another version is skipped without error.
    UWindowManager other;
    // Load succeeds, but the option word that follows version 2 is not taken over.
    EXPECT_TRUE(readInto(other, Bytes().i32(2).i16(0x10).data));
    EXPECT_FALSE(other.useLayoutIds());

    UWindowManager::saveSettingsFile();
    UWindowManager::destroyInstance();
    UWindowManager* loaded = UWindowManager::instance();
    // The new instance starts from the defaults, which shows that the values below come from the
    // file and not from memory.
    EXPECT_FALSE(loaded->useLayoutIds());
    UWindowManager::loadSettingsFile();
    EXPECT_TRUE(loaded->useLayoutIds());
    // This flag is not written with the options, so the load has to leave it set.
    EXPECT_TRUE(loaded->isAutoInstantiating());
    ASSERT_EQ(loaded->getLayoutCount(), 1);
    EXPECT_EQ(loaded->getLayoutId(0), 2);
    EXPECT_TRUE(loaded->getLayout(0)->isLocked());
    EXPECT_EQ(loaded->getLayout(0)->countStates(), 1);
    unregisterStandardFolders();
}

TEST_F(WindowManager, AFailedSaveOfTheSettingsFileIsReported)
{
    testsupport::TempHome home;
    ASSERT_TRUE(registerStandardFolders(("WindowManagerTest" + std::to_string(getpid())).c_str()));
    FString folder;
    ASSERT_TRUE(getStandardFolderText(kFolderUserData, folder));
    ::mkdir(folder.text(), 0700);
    // A folder where the file goes: nothing can be written there.
    const std::string file = std::string(folder.text()) + "/Window Layouts.xml";
    // Asserted because the whole test depends on it: with a directory under the file's name, the
    // save has to fail.
    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    testsupport::recordAlerts();
    UWindowManager::saveSettingsFile();
    // Put back before the assertions, so an early return does not leave the recorder in place for
    // other tests.
    setQuestionAlertFunction(nullptr);
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    // One alert, made of the message, a line break and the full path of the file.
    EXPECT_EQ(testsupport::recordedAlerts()[0], "The file could not be saved.\n" + file);
    ::rmdir(file.c_str());
    unregisterStandardFolders();
}

TEST_F(WindowManager, ReadLayoutAnswersTheLayoutAtTheStoredPosition)
{
    UWindowLayout a(FString("A")), b(FString("B"));
    CmLinkedList list;
    list.append(&a);
    list.append(&b);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(writeLayoutList(archive, list));
        // The position follows the list in the stream and counts from zero, so 1 picks "B".
        stream.writeInt32(1);
    }
    list.removeAll();
    stream.seek(0, FStreamer::kSeekSet);
    FBinaryArchive archive(&stream, false);
    UWindowLayout* layout = manager->readLayout(archive);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getName().compare("B"), 0);
    // The layout is newly read and belongs to the caller, who has to release it.
    layout->release();

    FMemoryStream empty;
    empty.writeInt32(-1);
    empty.writeInt32(0);
    empty.seek(0, FStreamer::kSeekSet);
    FBinaryArchive none(&empty, false);
    // With nothing in the list there is no layout at position 0, and the answer is null.
    EXPECT_EQ(manager->readLayout(none), nullptr);
}

} // namespace windowmanagertestfile
