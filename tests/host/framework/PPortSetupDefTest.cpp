// The port setup matrix: its rows and their order, renames (also one that
// finishes after the rows changed), hiding with and without the question.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/persistence/FAlertHook.h"
#include "host/framework/FNode.h"
#include "host/framework/PPortRegistry.h"
#include "host/framework/PPortSetupDef.h"
#include "tests/host/framework/MidiTestPorts.h"

namespace pportsetupdeftest {

using porttest::MidiIn;
using porttest::MidiOut;

// Checks the port setup matrix with six ports on three nodes, which the fixture registers before a
// test builds its definition. Tests act through cell clicks, finished renames and change reports
// passed to update, then read cell texts and the ports themselves. A test function takes the place
// of the question dialog: it notes the message and returns the value set here, 1 for "Hide" and 2
// for Cancel. A test therefore sets the answer before the click and looks at the noted messages
// after it.
int32_t answer = 1;
// This list and the answer stand outside the fixture because the alert hook is a plain function
// without access to it.
std::vector<std::string> asked;
int32_t answerAlert(const char* message, const char*, const char*, const char*, bool*)
{
    asked.emplace_back(message ? message : "");
    return answer;
}

class PortSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(registry.countPorts(), 0);
        // These values outlive a test, so the previous test's questions and answer are cleared
        // first.
        asked.clear();
        answer = 1;
        setQuestionAlertFunction(&answerAlert);
        for (PPort* p : all())
            registry.registerPort(p);
    }
    void TearDown() override
    {
        setQuestionAlertFunction(nullptr);
        // Some tests have already unregistered one of these ports. Doing it again only returns
        // false, which is ignored here.
        for (PPort* p : all()) {
            p->disconnectAll();
            registry.unregisterPort(p);
        }
    }
    // Registration starts with Zeta and puts B before A, so rows in sorted order cannot simply
    // come from the registry's order.
    std::vector<PPort*> all() { return {&zetaOut, &alphaB, &alphaA, &alphaIn, &merged, &other}; }
    std::vector<std::string> rowNames(PPortSetupDef& def)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < def.countRows(); ++i) {
            FString device, name;
            PPortSetupDef::getCellText(def.getRow(i), PPortSetupDef::kDeviceColumn, device);
            PPortSetupDef::getCellText(def.getRow(i), PPortSetupDef::kSystemNameColumn, name);
            out.push_back(std::string(device.text()) + "/" + name.text());
        }
        return out;
    }

    PPortRegistry& registry = PPortRegistry::instance();
    // The nodes are declared before the ports that point to them, so they are built first and
    // destroyed last.
    FNode zeta{"Zeta", nullptr}, alpha{"Alpha", nullptr}, merger{"All MIDI Inputs", nullptr};
    MidiOut zetaOut{&zeta, "Z1", "system"};
    MidiOut alphaB{&alpha, "B", "system"};
    MidiOut alphaA{&alpha, "A", "system"};
    // Same device and name as alphaA, only the direction differs. This is why "Alpha/A" appears
    // twice among the expected rows.
    MidiIn alphaIn{&alpha, "A", "system"};
    MidiIn merged{&merger, "Merged", "merged"};
    MidiIn other{&zeta, "Z2", "system"};
};

TEST_F(PortSetupTest, RowsGoByDeviceThenOutputsFirstThenSystemNameAndShowHiddenPorts)
{
    alphaA.setVisible(false);
    PPortSetupDef def(PortQuery(PortQuery::kAnyDirection, "midi"));
    // Within Alpha the outputs A and B come before the input A. The hidden alphaA keeps its place
    // as row 1.
    EXPECT_EQ(rowNames(def),
        (std::vector<std::string>{"All MIDI Inputs/Merged", "Alpha/A", "Alpha/B", "Alpha/A", "Zeta/Z1", "Zeta/Z2"}));
    FString direction;
    PPortSetupDef::getCellText(def.getRow(1), PPortSetupDef::kDirectionColumn, direction);
    EXPECT_STREQ(direction.text(), "In"); // a hardware input is an output port of its device
    // A port that goes leaves the rows when the registry's change arrives.
    registry.unregisterPort(&zetaOut);
    // The test passes the change on itself; the rows are then built anew, and six become five.
    def.update(&registry, PPortRegistry::kPortsChanged);
    EXPECT_EQ(def.countRows(), 5);
}

TEST_F(PortSetupTest, TheSystemNameTypedAsShowAsClearsTheUserName)
{
    auto* def = new PPortSetupDef(PortQuery(PortQuery::kAnyDirection, "midi"));
    // The view takes over the definition, so the test releases only the view.
    auto* view = new UMatrixView(URect(0, 0, 600, 200), 0, def, PPortSetupDef::createColumns());
    const int32_t row = 1;
    ASSERT_EQ(def->getRow(row), &alphaA);
    ASSERT_TRUE(def->editCell(URect(325, 16, 475, 32), PPortSetupDef::kShowAsColumn, row, false));
    def->finishRename("Keys");
    FString shown;
    PPortSetupDef::getCellText(&alphaA, PPortSetupDef::kShowAsColumn, shown);
    EXPECT_STREQ(shown.text(), "Keys");
    // No new edit was started, so this rename reaches the same port. The text equals the system
    // name, so the user name is cleared instead of being set to "A".
    def->finishRename("A");
    EXPECT_TRUE(alphaA.getUserName().isEmpty());
    PPortSetupDef::getCellText(&alphaA, PPortSetupDef::kShowAsColumn, shown);
    EXPECT_STREQ(shown.text(), "A");
    FString state;
    PPortSetupDef::getCellText(&alphaA, PPortSetupDef::kStateColumn, state);
    // alphaA has no connections in this test.
    EXPECT_STREQ(state.text(), "Inactive");
    view->release();
}

TEST_F(PortSetupTest, HidingAskAboutOtherConnectionsOnlyAndKeepsTheMergedOne)
{
    PPortSetupDef def(PortQuery(PortQuery::kAnyDirection, "midi"));
    const URect cell(0, 0, 50, 16);
    // Looks the row up again for each click, so the test does not depend on fixed row numbers; -1
    // means the port has no row.
    auto rowOf = [&](PPort* p) {
        for (int32_t i = 0; i < def.countRows(); ++i)
            if (def.getRow(i) == p)
                return i;
        return -1;
    };
    // Connected only to the merged input: no question, the connection stays.
    alphaB.connect(&merged);
    EXPECT_TRUE(def.editCell(cell, PPortSetupDef::kVisibleColumn, rowOf(&alphaB), false));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(alphaB.isVisible());
    EXPECT_TRUE(alphaB.isConnectedTo(&merged));
    // Showing it again never asks.
    EXPECT_TRUE(def.editCell(cell, PPortSetupDef::kVisibleColumn, rowOf(&alphaB), false));
    EXPECT_TRUE(alphaB.isVisible());
    EXPECT_TRUE(asked.empty());
    // Another connection: the question; Cancel keeps it visible and connected.
    zetaOut.connect(&other);
    answer = 2;
    // The click counts as handled even when the user cancels, so true does not mean that the port
    // was hidden.
    EXPECT_TRUE(def.editCell(cell, PPortSetupDef::kVisibleColumn, rowOf(&zetaOut), false));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "The port is currently used!\nHiding it will disconnect it.");
    EXPECT_TRUE(zetaOut.isVisible());
    EXPECT_TRUE(zetaOut.isConnectedTo(&other));
    // "Hide" disconnects and hides.
    answer = 1;
    EXPECT_TRUE(def.editCell(cell, PPortSetupDef::kVisibleColumn, rowOf(&zetaOut), false));
    EXPECT_FALSE(zetaOut.isVisible());
    EXPECT_FALSE(zetaOut.isConnectedTo(&other));
    // A double click does nothing.
    EXPECT_FALSE(def.editCell(cell, PPortSetupDef::kVisibleColumn, rowOf(&zetaOut), true));
    // The registry keeps the hidden state of system ports, so without this the port would come
    // back hidden when registered again.
    zetaOut.setVisible(true);
}

TEST_F(PortSetupTest, ARenameFinishedAfterTheRowsChangedReachesItsOwnPortOrNone)
{
    auto* def = new PPortSetupDef(PortQuery(PortQuery::kAnyDirection, "midi"));
    auto* view = new UMatrixView(URect(0, 0, 600, 200), 0, def, PPortSetupDef::createColumns());
    // The test still uses the definition at the end, so it holds a reference of its own next to
    // the view's.
    def->addReference();
    const int32_t row = 1;
    PPort* started = def->getRow(row);
    ASSERT_TRUE(def->editCell(URect(325, 16, 475, 32), PPortSetupDef::kShowAsColumn, row, false));
    // The edit remembers the port and not the row number, which the rest of this test relies on.
    ASSERT_EQ(def->getEditedPort(), started);
    // A port before it leaves: the rows move up while the field is open.
    registry.unregisterPort(&merged);
    def->update(&registry, PPortRegistry::kPortsChanged);
    ASSERT_NE(def->getRow(row), started);
    def->finishRename("Keys");
    EXPECT_STREQ(started->getUserName().text(), "Keys");
    EXPECT_TRUE(def->getRow(row)->getUserName().isEmpty());
    // The edited port itself leaves: the rename is dropped.
    started->setUserName(nullptr);
    registry.unregisterPort(started);
    def->update(&registry, PPortRegistry::kPortsChanged);
    def->finishRename("Gone");
    EXPECT_TRUE(started->getUserName().isEmpty());
    view->release();
    def->release();
}

} // namespace pportsetupdeftest
