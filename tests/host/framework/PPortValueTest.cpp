// The port choice value: what it offers, in which order, how it follows the
// watched port and the registry, and a target that drops values while they
// hear of a change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/window/UMenu.h"
#include "host/framework/FNode.h"
#include "host/framework/PPortRegistry.h"
#include "host/framework/PPortValue.h"
#include "tests/host/framework/MidiTestPorts.h"

namespace pportvaluetest {

using porttest::MidiIn;
using porttest::MidiOut;

// Reads the titles in menu order; a separator shows up as "~-~". The menu has to be built with
// rebuildMenu before the call, and the callers clear it afterwards.
std::vector<std::string> entries(PPortValue& value)
{
    std::vector<std::string> out;
    UMenu* menu = value.getMenu();
    for (int32_t i = 0; i < menu->countEntries(); ++i)
        out.push_back(menu->getItem(i)->getTitle());
    return out;
}

class PortValueTest : public ::testing::Test
{
protected:
    // The registry is shared by the whole process, so a port left behind by another test would
    // turn up in the menus checked here. Each test therefore insists on starting with none.
    void SetUp() override { ASSERT_EQ(registry.countPorts(), 0); }
    void TearDown() override
    {
        // The ports are members of the fixture and are destroyed after this runs. They have to
        // leave their partners and the registry first, or both would keep pointers to destroyed
        // ports.
        for (PPort* p : {static_cast<PPort*>(&host), static_cast<PPort*>(&keys), static_cast<PPort*>(&merged),
                 static_cast<PPort*>(&pads), static_cast<PPort*>(&alias), static_cast<PPort*>(&out)}) {
            p->disconnectAll();
            registry.unregisterPort(p);
        }
    }
    void registerAll()
    {
        // The merged port is registered third, yet the menu offers it first, so its place comes
        // from its kind and not from this order. Keys and Pads do appear in the order used here.
        for (PPort* p : {static_cast<PPort*>(&host), static_cast<PPort*>(&keys), static_cast<PPort*>(&merged),
                 static_cast<PPort*>(&pads), static_cast<PPort*>(&alias), static_cast<PPort*>(&out)})
            registry.registerPort(p);
    }

    PPortRegistry& registry = PPortRegistry::instance();
    MidiIn host{nullptr, "Host In", "virtual"};
    MidiOut keys{nullptr, "Keys", "system"};
    MidiOut merged{nullptr, "All MIDI Inputs", "merged"};
    MidiOut pads{nullptr, "Pads", "system"};
    MidiOut alias{nullptr, "Gone", "alias"};
    // An input port in spite of its name, like host. The other four are outputs.
    MidiIn out{nullptr, "Synth Out", "system"};
};

TEST_F(PortValueTest, OffersTheOtherDirectionMergedFirstAndNeverAliases)
{
    registerAll();
    PPortValue value(&host, PortQuery(PortQuery::kOutputs, "midi"));
    EXPECT_EQ(value.getQuery().direction, PortQuery::kOutputs);
    value.rebuildMenu();
    EXPECT_EQ(
        entries(value), (std::vector<std::string>{"Not Connected", "~-~", "All MIDI Inputs", "~-~", "Keys", "Pads"}));
    value.clearMenu();
    // Over an output port, input ports are offered.
    PPortValue reverse(&keys, PortQuery(PortQuery::kOutputs, "midi"));
    // The query asks for outputs, but the watched port is itself an output and could not be
    // connected to one, so the value turns the direction round.
    EXPECT_EQ(reverse.getQuery().direction, PortQuery::kInputs);
}

TEST_F(PortValueTest, FollowsTheWatchedPortsConnectionAndOffersAHiddenPartner)
{
    registerAll();
    PPortValue value(&host, PortQuery(PortQuery::kOutputs, "midi"));
    EXPECT_EQ(value.getValue(), 0);
    EXPECT_EQ(value.getSelectedPort(), nullptr);
    pads.setVisible(false);
    host.connect(&pads);
    // The notice is handed over directly, so the value looks up its port's connection now and the
    // test does not depend on when a notice from host would arrive.
    value.update(&host, kChanged);
    EXPECT_EQ(value.getSelectedPort(), &pads);
    FString text;
    value.getCurrentText(text);
    EXPECT_STREQ(text.text(), "Pads");
    value.rebuildMenu();
    // Entries are found by the port's index. Pads is hidden and would normally be left out, but as
    // the current partner it has to be there for the menu to show the selection.
    EXPECT_NE(value.getMenu()->findItem(pads.getIndex()), nullptr);
    value.clearMenu();
}

TEST_F(PortValueTest, ConnectionsTextNamesTheFirstTwo)
{
    registerAll();
    FString text;
    // Without connections the result is false, so a caller can tell "nothing to show" from a text.
    EXPECT_FALSE(PPortValue::getConnectionsText(&out, text));
    out.connect(&keys);
    out.connect(&pads);
    ASSERT_TRUE(PPortValue::getConnectionsText(&out, text));
    EXPECT_STREQ(text.text(), "[ Keys ] [ Pads ] ");
    // The third partner is not named: the text keeps the first two and ends in dots.
    out.connect(&merged);
    ASSERT_TRUE(PPortValue::getConnectionsText(&out, text));
    EXPECT_STREQ(text.text(), "[ Keys ] [ Pads ] ...");
}

// A target that destroys the other value when it hears of a change, as a
// closing dialog does.
class Dropper : public CmObject
{
public:
    void update(CmObject*, int32_t) override
    {
        if (victim) {
            // The member is cleared before the release, so a further notice, even one raised by
            // the release itself, finds no victim and cannot release it twice.
            PPortValue* gone = victim;
            victim = nullptr;
            gone->release();
        }
    }
    PPortValue* victim = nullptr;
};

TEST_F(PortValueTest, ATargetThatDropsValuesDuringARegistryChangeIsSafe)
{
    registerAll();
    auto* first = new PPortValue(&host, PortQuery(PortQuery::kOutputs, "midi"));
    auto* second = new PPortValue(&host, PortQuery(PortQuery::kOutputs, "midi"));
    Dropper dropper;
    dropper.victim = second;
    // Its option menu hears at once that the first value changed.
    first->setImmediateNotify(true);
    first->addDependent(&dropper);
    // The count is taken after both values exist, so a drop of exactly one shows that second was
    // destroyed, and only once.
    const int32_t before = PPortValue::countPortValues();
    host.connect(&keys);
    // This call goes through the existing port values. While first is being updated it notifies
    // the dropper, which destroys second in the middle of the walk; the walk must not go on to use
    // the value that is gone.
    PPortValue::updatePortValues(&keys, PPortRegistry::kPortsChanged);
    EXPECT_EQ(PPortValue::countPortValues(), before - 1);
    EXPECT_EQ(first->getSelectedPort(), &keys);
    // The dropper lives on the stack and first on the heap, so their link is cut before first is
    // released.
    first->removeDependent(&dropper);
    first->release();
}

} // namespace pportvaluetest
