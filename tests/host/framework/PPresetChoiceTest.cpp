// A device node's preset choice: the value over its first bank, applied when
// it changes, restored from the node's stored forms; the control's menu for a
// small bank and browser for a large one, the browser's filter, clicks and
// idle handling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/host/framework/PresetChoiceSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TimerSteps.h"

namespace ppresetchoicetest {

using presetchoicetest::fill;
using presetchoicetest::PresetHome;
using presetchoicetest::presetName;
using presetchoicetest::SynthNode;

PPresetChoiceValue* choiceOf(PDeviceNode& node)
{
    // The result is null for a node without a bank, which is why the tests check it before using
    // it. Repeated calls give the same object.
    return cmCast<PPresetChoiceValue>(node.getPresetChoice());
}

TEST(PresetChoiceValue, AChoiceAppliesItsPresetAndOneThatFailsShowsThePreviousAgain)
{
    // Declared before the nodes, so it is still there when they are destroyed.
    PresetHome home;
    SynthNode synth("Synth");
    fill(synth.bank, 3, "Warm", 40); // levels 40, 41, 42
    {
        // A preset stored from a node marked foreign cannot be applied to synth later. The node
        // itself is only needed for the storing and goes with this block, while the preset stays
        // in the bank.
        SynthNode foreign("unused");
        foreign.foreign = true;
        ASSERT_TRUE(synth.bank->storePreset(&foreign, "Alien"));
    }
    PPresetChoiceValue* choice = choiceOf(synth);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->getNode(), &synth);
    EXPECT_EQ(choice->getValue(), 0) << "the bank's current preset";
    // Three filled presets and "Alien" make four, so the highest index is 3.
    EXPECT_EQ(choice->getMax(), 3);
    EXPECT_EQ(synth.getPresetChoice(), choice) << "made once";
    EXPECT_TRUE(synth.checkCondition("HasPresetValue"));

    // Where the bank puts a stored preset is its own affair, so the index is looked up by name.
    // The bound of 4 ends the search if the name is missing, and the assertion below reports that.
    int32_t alien = 0;
    while (alien < 4 && std::string(synth.bank->getPresetName(alien)) != "Alien")
        ++alien;
    ASSERT_LT(alien, 4);
    // "Warm 03" is the last of its series. If "Alien" sorted behind it, it has index 2, otherwise
    // "Alien" pushes it to 3.
    const int32_t warm3 = alien == 3 ? 2 : 3;
    // Setting the value applies the preset within the call, so the node's level changes from here
    // to 42, the third of 40, 41, 42.
    choice->getIValue2()->setValue(warm3);
    EXPECT_EQ(synth.level.getValue(), 42);
    FString shown;
    choice->toString(shown);
    EXPECT_STREQ(shown.text(), "Warm 03");

    // The value first takes the new index, then applying fails and it goes back to the one before.
    // The level stays at 42, so the failed attempt has changed nothing in the node.
    choice->getIValue2()->setValue(alien);
    EXPECT_EQ(choice->getValue(), warm3) << "the preset that could not be applied is not shown";
    EXPECT_EQ(synth.level.getValue(), 42);

    SynthNode bankless("Other");
    // Without a bank there is nothing to choose from: the node offers no choice, and the condition
    // for showing one is false as well.
    bankless.dropBank();
    EXPECT_EQ(bankless.getPresetChoice(), nullptr);
    EXPECT_FALSE(bankless.checkCondition("HasPresetValue"));
}

TEST(PresetChoiceValue, AnEmptyBankShowsNothingAndNeverGoesBelowTheFirstPreset)
{
    PresetHome home;
    SynthNode synth("Empty");
    PPresetChoiceValue* choice = choiceOf(synth);
    ASSERT_NE(choice, nullptr);
    // An empty bank gives 0, not -1, so the range from 0 to the maximum is never reversed and
    // setting -4 ends at 0.
    EXPECT_EQ(choice->getMax(), 0);
    choice->getIValue2()->setValue(-4);
    EXPECT_EQ(choice->getValue(), 0);
    FString shown("before");
    // The target holds a text beforehand to show that toString clears it when there is no preset
    // to name.
    choice->toString(shown);
    EXPECT_STREQ(shown.text(), "");
}

TEST(PresetChoiceValue, TheSelectedPresetRoundTripsInBothFormsAndStoredIndicesAreBounded)
{
    PresetHome home;
    SynthNode synth("Synth");
    fill(synth.bank, 4, "Pad");
    choiceOf(synth)->getIValue2()->setValue(2);

    FAttributes attributes;
    ASSERT_TRUE(synth.storeAttributes(attributes));
    // The second node has the same name and finds the four presets without a fill of its own, so
    // the restored index 2 exists for it.
    SynthNode fromAttributes("Synth");
    ASSERT_TRUE(fromAttributes.restoreAttributes(attributes));
    ASSERT_NE(choiceOf(fromAttributes), nullptr);
    EXPECT_EQ(choiceOf(fromAttributes)->getValue(), 2);

    FMemoryStream stream;
    {
        // The block ends the archive before the stream is read again from its start.
        FObjectArchive archive(&stream, true);
        ASSERT_TRUE(synth.save(archive));
    }
    stream.seek(0, FStream::kSeekSet);
    SynthNode fromRecord("Synth");
    {
        FObjectArchive archive(&stream, false);
        ASSERT_TRUE(fromRecord.load(archive));
    }
    ASSERT_NE(choiceOf(fromRecord), nullptr);
    EXPECT_EQ(choiceOf(fromRecord)->getValue(), 2);

    // Indices a file may hold that the bank does not have.
    struct Case
    {
        int32_t stored, shown;
    };
    // The bank has the indices 0 to 3. A negative index becomes 0, and 4 or 100000 become 3, the
    // last preset; 3 itself is kept, which shows that the bound is inclusive.
    for (const Case c : {Case{-5, 0}, Case{3, 3}, Case{4, 3}, Case{100000, 3}}) {
        SCOPED_TRACE(c.stored);
        FAttributes stored;
        // The attributes are written by hand, since a node would not store an index its bank does
        // not have.
        stored.setString("DeviceNode Name", "Synth");
        stored.setInt("Selected Preset", c.stored);
        SynthNode node("Synth");
        node.restoreAttributes(stored);
        ASSERT_NE(choiceOf(node), nullptr);
        EXPECT_EQ(choiceOf(node)->getValue(), c.shown);
        FString name("none");
        choiceOf(node)->toString(name);
        // The names count from 1 and the indices from 0, so index 3 is "Pad 04".
        EXPECT_EQ(std::string(name.text()), presetName("Pad", c.shown + 1));

        // The same check for the binary form. The record is put together by hand: the node's name,
        // two single bytes, then the index as a 32-bit integer, which the load has to bound just
        // as the attributes do.
        FMemoryStream record;
        {
            FObjectArchive archive(&record, true);
            FString("Synth").writeToArchive(archive);
            record.writeUChar8(2);
            record.writeUChar8(1);
            record.writeInt32(c.stored);
        }
        record.seek(0, FStream::kSeekSet);
        SynthNode loaded("Synth");
        FObjectArchive archive(&record, false);
        ASSERT_TRUE(loaded.load(archive));
        EXPECT_EQ(choiceOf(loaded)->getValue(), c.shown);
    }

    // A record with a preset index for a node without a bank fails.
    FMemoryStream record;
    {
        FObjectArchive archive(&record, true);
        FString("Synth").writeToArchive(archive);
        record.writeUChar8(2);
        record.writeUChar8(1);
        record.writeInt32(1);
    }
    record.seek(0, FStream::kSeekSet);
    // The index in the record has no bank it could refer to, and the load reports this as a
    // failure and does not skip the value.
    SynthNode bankless("Synth");
    bankless.dropBank();
    FObjectArchive archive(&record, false);
    EXPECT_FALSE(bankless.load(archive));
}

TEST(PresetChoiceValue, TheBrowserOpensWithHalfTheScreenAboveAControlNearTheBottom)
{
    const URect screen(0, 0, 1280, 1000);
    struct Case
    {
        // Half of the 1000 pixels is 500 and 30 % is 300. At y 100 there are 900 below, cut to
        // 500, so it ends at 600. At 650 the remaining 350 are enough and are used whole. At 701
        // only 299 remain, so it goes above: the bottom at 683, the top 500 higher at 183.
        int32_t y, top, bottom;
    };
    // Room below: the smaller of it and half the screen; under 30 % of the
    // screen: half the screen, 18 pixels clear above the point.
    for (const Case c : {Case{800, 800 - 518, 800 - 18}, Case{100, 100, 600}, Case{650, 650, 1000},
                         Case{701, 701 - 518, 701 - 18}}) {
        SCOPED_TRACE(c.y);
        // The left edge is the point's x and the width is 230 in all four cases, 40 to 270; only
        // the vertical placement depends on the room.
        EXPECT_EQ(PPresetChoice::browserRect(screen, UPoint(40, c.y)), URect(40, c.top, 270, c.bottom));
    }
}

// ---- The control, in test mode ----

struct MenuSteps;

class PresetChoiceControl : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // The current wizard is a process-wide setting. The one found here is remembered so that
        // TearDown can put it back before the fixture's own wizard is destroyed.
        previous = UIWizard::getCurrent();
        UIWizard::setCurrent(&wizard);
        wizard.addDescriptionText(presetchoicetest::kBrowserSkin);
        synth = new SynthNode("Synth");
    }
    void TearDown() override
    {
        // The order matters. The windows go first because their views show the node's choice, and
        // the node is released only after that. Each pump lets queued work finish while the
        // objects it may use still exist. A test that has closed its window itself sets the
        // pointer to null.
        if (window)
            window->close();
        pump();
        if (UDesktop* desktop = UDesktop::getInstance())
            desktop->closeAll();
        pump();
        synth->removeReference();
        pump();
        // The wizard gives up its description and its place as the current one while it still
        // exists; it is a member and is destroyed after TearDown.
        wizard.setDescription(nullptr);
        UIWizard::setCurrent(previous);
        PlainSchemeFixture::TearDown();
    }
    // The device's template in a window: the node's "Presets" control.
    PPresetChoice* showControl()
    {
        // The node is passed along with the template so that the control in it is tied to this
        // node's choice; the first test below checks that the two are the same object.
        UView* content = wizard.createViewFromTemplate("Device", synth, nullptr);
        EXPECT_NE(content, nullptr);
        if (!content)
            return nullptr;
        window = new UWindow(URect(100, 100, 300, 140), 0, FString("device"));
        window->addView(content);
        window->show();
        pump();
        // Only the direct children of the content are searched, and the first preset control found
        // is taken.
        for (UView* v : content->getSubViews())
            if (auto* control = cmCast<PPresetChoice>(v))
                return control;
        ADD_FAILURE() << "no preset choice";
        return nullptr;
    }
    void click(PPresetChoice* control)
    {
        // Injected input uses screen coordinates, so a point just inside the control is converted
        // first. The move comes before the press so that the pointer is over the control when the
        // button goes down.
        UPoint p(5, 5);
        control->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        platform::injectButton(1, true, {p.x, p.y});
        platform::injectButton(1, false, {p.x, p.y});
    }
    UPopupWindow* openPopup()
    {
        // Null when no popup is in front, which is how the tests tell that a menu was used or that
        // the browser has closed.
        return cmCast<UPopupWindow>(controller->getDesktop()->getPlane(UDesktop::kPopupPlane)->getFront());
    }
    // What is queued and posted, as the controller's loop would handle it.
    void settle()
    {
        // The first pump delivers queued input, the idle call then does the work put off until
        // idle, and the second pump handles whatever that has queued in turn, such as the end of a
        // window.
        pump();
        controller->onIdle(false);
        pump();
    }
    GTreeViewer* browserViewer(PPresetChoice* control)
    {
        return cmCast<GTreeViewer>(control->getBrowserView());
    }

    UIWizard wizard;
    UIWizard* previous = nullptr;
    PresetHome home;
    SynthNode* synth = nullptr;
    UWindow* window = nullptr;
};

using Steps = testsupport::TimerSteps<MenuSteps>;

TEST_F(PresetChoiceControl, ASmallBankOffersAMenuCheckedOnTheCurrentPreset)
{
    // Exactly kMenuLimit presets, here 30, still get a menu. The next test adds one more and gets
    // the browser.
    fill(synth->bank, PPresetChoice::kMenuLimit, "Lead", 10); // levels 10 ... 39
    choiceOf(*synth)->getIValue2()->setValue(4);
    ASSERT_EQ(synth->level.getValue(), 14);
    PPresetChoice* control = showControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getValue(), synth->getPresetChoice()) << "the control shows the node's choice";

    std::vector<std::string> shown;
    // The step list is static and outlives a test, so the position is set back before the new
    // steps are put in.
    Steps::next = 0;
    // The step captures locals by reference. That works because it runs while doPresetChoice below
    // is still waiting in the menu, before this function returns.
    Steps::steps = {[&] {
        platform::MenuHandle menu = platform::trackedMenu();
        // Without a tracked menu the loop is skipped and shown stays empty, so the size check
        // below fails cleanly.
        for (int32_t i = 0; menu && i < platform::getMenuItemCount(menu); ++i) {
            platform::MenuItemInfo info;
            platform::getMenuItemInfo(menu, i, info);
            std::string text = info.text;
            if (!text.empty() && text[0] == '&')
                text.erase(0, 1); // the access character
            // A star is added to a checked entry, so the text and the mark are compared in one go.
            shown.push_back(text + ((info.state & platform::MFS_CHECKED) ? "*" : ""));
        }
        // The eighth preset: the first key marks the first item.
        for (int i = 0; i < 8; ++i) {
            platform::injectKey(platform::VK_DOWN, true);
            platform::injectKey(platform::VK_DOWN, false);
        }
        // Eight steps down from no marked item end on the eighth entry, index 7, and Return
        // chooses it.
        platform::injectKey(platform::VK_RETURN, true);
        platform::injectKey(platform::VK_RETURN, false);
    }};
    // The timer has to be started first: the call below does not return until the menu is closed,
    // and the keys that close it come from the timer's step inside the menu's own message loop.
    platform::setTimer(nullptr, 0, 20, &Steps::run);
    EXPECT_TRUE(control->doPresetChoice());
    ASSERT_EQ(shown.size(), 30u) << "a menu, not the browser";
    EXPECT_EQ(shown[0], "Lead 01");
    EXPECT_EQ(shown[4], "Lead 05*");
    EXPECT_EQ(shown[29], "Lead 30");
    EXPECT_EQ(openPopup(), nullptr);
    // Index 7 in levels that start at 10 gives 17, so the choice was applied to the node and not
    // only shown.
    EXPECT_EQ(choiceOf(*synth)->getValue(), 7);
    EXPECT_EQ(synth->level.getValue(), 17) << "the chosen preset's level";
}

TEST_F(PresetChoiceControl, ALargeBankOpensTheBrowserWhoseFilterNarrowsTheTree)
{
    // One preset above the menu's limit. Only the bank's own presets are needed to pass it; the
    // sub-banks come on top.
    fill(synth->bank, PPresetChoice::kMenuLimit + 1, "Lead");
    PPresetBank* strings = synth->bank->addSubBank("Strings");
    ASSERT_NE(strings, nullptr);
    fill(strings, 2, "Violin", 60);
    PPresetBank* pads = synth->bank->addSubBank("Pads");
    fill(pads, 2, "Lead pad", 70);
    PPresetChoice* control = showControl();
    ASSERT_NE(control, nullptr);
    click(control);
    pump();
    UPopupWindow* popup = openPopup();
    ASSERT_NE(popup, nullptr) << "a bank of 31 presets opens the browser";
    // The browser hangs from the control's lower left corner, so the expected place is worked out
    // from that point with the real screen's size.
    UPoint corner(0, control->getHeight());
    control->getScreenPosition(corner);
    const URect expected = PPresetChoice::browserRect(UDesktop::getInstance()->getScreenRect(), corner);
    // The origin of the client area is compared, so a window frame would not count.
    const platform::IPoint client = platform::clientToScreen(popup->getHandle(), {0, 0});
    EXPECT_EQ(client.x, expected.left);
    EXPECT_EQ(client.y, expected.top);

    PPresetChoiceInformer* informer = control->getInformer();
    ASSERT_NE(informer, nullptr);
    GTree* tree = informer->getTree();
    std::vector<std::string> all = presetchoicetest::shownTree(tree);
    // Sub-banks come before the bank's own presets and start closed, so their four presets are not
    // among the entries: 2 + 31 = 33.
    ASSERT_EQ(all.size(), 33u) << "two closed banks and the 31 presets";
    EXPECT_EQ(all[0], "Strings");
    EXPECT_EQ(all[1], "Pads");
    EXPECT_EQ(all[2], "Lead 01");

    // The filter matches without regard to case; a bank whose name matches
    // shows all its presets.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"lEAD 3", {"Lead 30", "Lead 31"}},
        {"STRINGS", {"Strings", "  Violin 01", "  Violin 02"}},
        {"pad 0", {"Pads", "  Lead pad 01", "  Lead pad 02"}},
        {"01", {"Strings", "  Violin 01", "Pads", "  Lead pad 01", "Lead 01"}},
    };
    for (const auto& [filter, shown] : cases) {
        // The filter looks for the text anywhere in a title. "lEAD 3" finds Lead 30 and 31 but not
        // Lead 03, and "pad 0" fits the presets in Pads, not the bank's own name. A bank with a
        // hit inside is kept and shown open, with only the fitting presets below it.
        SCOPED_TRACE(filter);
        informer->setFilter(filter);
        EXPECT_EQ(presetchoicetest::shownTree(tree), shown);
    }
    // The text is read through the class, not through this informer, and is the one set by the
    // last case of the loop.
    EXPECT_EQ(PPresetChoiceInformer::getFilter().compare("01", kCompareExact), 0);
    GTreeEntry* before = presetchoicetest::entryTitled(tree, "Violin 01");
    // Comparing the entry's address shows that the tree was left alone; a rebuild would lose the
    // user's place in it for nothing.
    informer->setFilter("01");
    EXPECT_EQ(presetchoicetest::entryTitled(tree, "Violin 01"), before) << "the same text again rebuilds nothing";
    EXPECT_EQ(FString("A").compare("a", kCompareDefault) != 0, true)
        << "the process-wide comparison stays exact";
}

TEST_F(PresetChoiceControl, ASelectionAppliesAfterAPauseAndABankOpensOnlyAfterALongerOne)
{
    fill(synth->bank, PPresetChoice::kMenuLimit + 1, "Lead", 1); // levels 1 ... 31
    PPresetBank* sub = synth->bank->addSubBank("Strings");
    fill(sub, 2, "Violin", 60);
    PPresetChoice* control = showControl();
    ASSERT_NE(control, nullptr);
    click(control);
    pump();
    ASSERT_NE(openPopup(), nullptr);
    GTreeViewer* viewer = browserViewer(control);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(controller->getFocusView(), control->getBrowserView()) << "the tree takes the keys";
    GTree* tree = control->getInformer()->getTree();
    // The browser opens with the bank's current preset selected but does not apply it, so the
    // level is still 0 further down.
    ASSERT_EQ(tree->getEntryTitle(viewer->getCurrentEntry()), std::string("Lead 01")) << "the current preset";

    const auto keyDown = [&] {
        platform::injectKey(platform::VK_DOWN, true);
        platform::injectKey(platform::VK_DOWN, false);
        pump();
    };
    keyDown();
    ASSERT_EQ(tree->getEntryTitle(viewer->getCurrentEntry()), std::string("Lead 02"));
    // The clock is moved by hand, so the test does not really wait. The idle call after 90 ms is
    // too early, and the one after 110 ms in total applies the selection; the pause needed lies
    // between the two.
    platform::advanceClock(90);
    controller->onIdle(false);
    EXPECT_EQ(synth->level.getValue(), 0) << "the user may still be moving on";
    platform::advanceClock(20);
    controller->onIdle(false);
    EXPECT_EQ(synth->level.getValue(), 2);
    // "Lead 02" has index 1 in the bank although the tree shows the sub-bank above it: tree
    // positions and preset indices are not the same.
    EXPECT_EQ(choiceOf(*synth)->getValue(), 1);

    // Up to the bank: a pause of 200 ms does not open it, nor does a later idle.
    for (int i = 0; i < 2; ++i) {
        platform::injectKey(platform::VK_UP, true);
        platform::injectKey(platform::VK_UP, false);
        pump();
    }
    // One step up leads from "Lead 02" to "Lead 01", the next to "Strings", which stands above the
    // presets.
    GTreeEntry* bank = viewer->getCurrentEntry();
    ASSERT_EQ(tree->getEntryTitle(bank), std::string("Strings"));
    // The idle at 200 ms uses up the waiting selection without opening the bank. By the second
    // idle 800 ms have passed, but nothing is waiting any more, so only a new selection can open
    // it.
    platform::advanceClock(200);
    controller->onIdle(false);
    platform::advanceClock(600);
    controller->onIdle(false);
    EXPECT_FALSE(bank->isExpanded());
    // Selected again, it opens after 600 ms without input.
    keyDown();
    // Going down and up again makes the bank a fresh selection. The clock stands still between the
    // two keys, so "Lead 01" is passed over without being applied and the level stays at 2.
    platform::injectKey(platform::VK_UP, true);
    platform::injectKey(platform::VK_UP, false);
    pump();
    platform::advanceClock(610);
    controller->onIdle(false);
    EXPECT_TRUE(bank->isExpanded());
    EXPECT_EQ(synth->level.getValue(), 2) << "a bank applies nothing";
}

TEST_F(PresetChoiceControl, ADoubleClickAppliesAndClosesAndTheCurrentPresetClosesAtOnce)
{
    fill(synth->bank, PPresetChoice::kMenuLimit + 1, "Lead", 1);
    PPresetChoice* control = showControl();
    ASSERT_NE(control, nullptr);
    click(control);
    pump();
    ASSERT_NE(openPopup(), nullptr);
    PPresetChoiceInformer* informer = control->getInformer();
    GTree* tree = informer->getTree();
    GTreeEntry* fifth = presetchoicetest::entryTitled(tree, "Lead 05");
    ASSERT_NE(fifth, nullptr);
    // The second argument is 1 for a double click and 0 for a single one. A click applies the
    // preset within the call and does not wait for the pause that keys need.
    EXPECT_TRUE(informer->onEntryClick(fifth, 1));
    EXPECT_EQ(synth->level.getValue(), 5);
    // The click only posts the close, so that the browser is not destroyed while it is still
    // handling the click. The popup goes when the posted work is handled here.
    settle();
    EXPECT_EQ(openPopup(), nullptr) << "a double click closes the browser";

    click(control);
    pump();
    ASSERT_NE(openPopup(), nullptr);
    // The browser was opened anew, so the entry is looked up again and the pointer from the first
    // opening is not reused.
    GTreeEntry* current = presetchoicetest::entryTitled(control->getInformer()->getTree(), "Lead 05");
    // The level is moved away from the preset's 5, so applying it again would show. It stays at
    // 77, which keeps changes the user has made since choosing the preset.
    synth->level.setValue(77);
    EXPECT_TRUE(control->getInformer()->onEntryClick(current, 0));
    settle();
    EXPECT_EQ(openPopup(), nullptr);
    EXPECT_EQ(synth->level.getValue(), 77) << "the current preset is not applied again";
}

TEST_F(PresetChoiceControl, ABankThatChangesOrGoesWhileTheBrowserIsOpenIsNotReadFreed)
{
    fill(synth->bank, PPresetChoice::kMenuLimit + 1, "Lead", 1);
    PPresetBank* strings = synth->bank->addSubBank("Strings");
    fill(strings, 2, "Violin", 60);
    PPresetChoice* control = showControl();
    ASSERT_NE(control, nullptr);
    click(control);
    pump();
    ASSERT_NE(openPopup(), nullptr);
    PPresetChoiceInformer* informer = control->getInformer();
    GTree* tree = informer->getTree();
    // One closed sub-bank and the 31 presets of the bank itself.
    ASSERT_EQ(presetchoicetest::shownTree(tree).size(), 32u);

    // Presets removed and stored: the tree follows its bank.
    ASSERT_TRUE(synth->bank->removePreset(0));
    // The tree follows once the queued notice is delivered. With one preset gone, the closed bank
    // and 30 presets remain, 31 entries.
    pump();
    EXPECT_EQ(presetchoicetest::shownTree(tree).size(), 31u);
    ASSERT_TRUE(strings->storePreset(synth, "Cello"));
    ASSERT_TRUE(tree->setExpanded(presetchoicetest::entryTitled(tree, "Strings"), true));
    EXPECT_NE(presetchoicetest::entryTitled(tree, "Cello"), nullptr) << "a sub-bank's new preset shows";

    // The sub-bank leaves the tree of banks (its last reference but the
    // browser's): its entries still read it.
    ASSERT_TRUE(tree->setExpanded(presetchoicetest::entryTitled(tree, "Strings"), true));
    // The entry is taken while the sub-bank is still in place and used after it has left, which is
    // the case to be checked.
    GTreeEntry* violin = presetchoicetest::entryTitled(tree, "Violin 02");
    ASSERT_NE(violin, nullptr);
    // removeChild hands the list's reference back to the caller, so the release below is needed to
    // drop it. From then on the browser's own reference keeps the bank alive, and the click still
    // finds the level 61.
    ASSERT_TRUE(synth->bank->removeChild(strings));
    strings->release(); // the reference the bank's list held
    EXPECT_TRUE(informer->onEntryClick(violin, 0));
    EXPECT_EQ(synth->level.getValue(), 61);

    // The node gives its bank up: the entries still read it.
    synth->dropBank();
    // The node no longer has a bank, but the browser holds on to the one it shows. "Lead 10" still
    // leads to level 10, although the removal of the first preset has moved it down by one index.
    pump();
    GTreeEntry* entry = presetchoicetest::entryTitled(tree, "Lead 10");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(informer->onEntryClick(entry, 0));
    EXPECT_EQ(synth->level.getValue(), 10);
    // A close posted by a double click goes with the browser's window.
    EXPECT_TRUE(informer->onEntryClick(presetchoicetest::entryTitled(tree, "Lead 11"), 1));
    // The close from the double click is still waiting when all windows are destroyed here. settle
    // below then works through the queue, and the close must not reach the window that is gone.
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->closeAll();
    // closeAll has taken this window too, so the pointer is cleared to keep TearDown from closing
    // it again.
    window = nullptr;
    settle();
}

} // namespace ppresetchoicetest
