// "All MIDI Inputs": merges the registered hardware inputs that are not
// excluded, follows the registry and keeps the excluded ids.

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "host/framework/PMergedMidiInput.h"
#include "host/framework/PMidiEvent.h"
#include "host/framework/PMidiSocket.h"

namespace {

// Counts the events that reach it and ignores which port they came through.
class MergedCounter : public IEventReceiver
{
public:
    void receive(int32_t, PEvent*, PPort*) override { ++count; }
    int count = 0;
};

class MergedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The excluded ids live in the shared default pool and would carry over from one test to
        // the next, so they are cleared before and after.
        getDefaultPool()->removeDefaults(PMergedMidiInput::kName);
        hardware = new PDevice("Merge HW", nullptr);
        a = new PMidiInSocket(hardware, "A");
        b = new PMidiInSocket(hardware, "B");
        hardware->addOutput(a, true);
        hardware->addOutput(b, true);
        merged = new PMergedMidiInput();
    }
    void TearDown() override
    {
        // The merged input is stopped and dropped before the hardware whose sockets it connects
        // to.
        merged->stop();
        merged->removeReference();
        hardware->removeReference();
        getDefaultPool()->removeDefaults(PMergedMidiInput::kName);
    }
    PPort* mergedInput() { return merged->getInput(0); }
    std::string storedIDs()
    {
        FDefaults* group = getDefaults(PMergedMidiInput::kName, 0, false);
        auto* stored = group ? cmCast<FAttributes>(group->getObject("Excluded")) : nullptr;
        if (!stored)
            return "<none>";
        std::string all;
        FString id;
        // The cursor is kept in the attributes, so without this a second call could start where
        // the last one ended and miss the ids.
        stored->resetListCursor("PortIDs");
        while (stored->nextString("PortIDs", id))
            all += std::string(id.text()) + ";";
        return all;
    }

    PDevice* hardware = nullptr;
    PMidiInSocket* a = nullptr;
    PMidiInSocket* b = nullptr;
    PMergedMidiInput* merged = nullptr;
};

} // namespace

TEST_F(MergedTest, MergesEveryInputButTheExcluded)
{
    EXPECT_STREQ(merged->getOutput(0)->getName().text(), "All MIDI Inputs");
    EXPECT_STREQ(merged->getOutput(0)->getSubtype(), "merged");
    EXPECT_TRUE(merged->getOutput(0)->getFlags() & PPort::kRegistered);
    EXPECT_FALSE(mergedInput()->getFlags() & PPort::kRegistered);

    b->setVisible(false); // hidden inputs are merged as well
    merged->setExcluded(b, true);
    merged->start();
    EXPECT_TRUE(mergedInput()->isConnectedTo(a));
    EXPECT_FALSE(mergedInput()->isConnectedTo(b));
    // Its own output is registered like the hardware inputs. Connecting to it would send events
    // round in a loop.
    EXPECT_FALSE(mergedInput()->isConnectedTo(merged->getOutput(0)));

    MergedCounter first, second;
    PMidiInput consumer1(nullptr, "C1", "midi", &first, 0);
    PMidiInput consumer2(nullptr, "C2", "midi", &second, 0);
    merged->getOutput(0)->connect(&consumer1);
    merged->getOutput(0)->connect(&consumer2);
    auto* event = new PMidiEvent(0x90, 60, 100);
    // The same event is sent from both sockets. Since B is excluded, each consumer counts 1 and
    // not 2.
    a->sendEvent(event);
    b->sendEvent(event);
    event->removeReference();
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    merged->getOutput(0)->disconnectAll();

    merged->stop();
    // Stopping drops the connections but keeps the exclusion, which the second start applies
    // again.
    EXPECT_EQ(mergedInput()->countConnections(), 0);
    // The excluded list was read back from the settings at the start.
    merged->start();
    EXPECT_FALSE(mergedInput()->isConnectedTo(b));
    EXPECT_TRUE(mergedInput()->isConnectedTo(a));
}

TEST_F(MergedTest, FollowsTheRegistry)
{
    merged->start();
    auto* c = new PMidiInSocket(hardware, "C");
    hardware->addOutput(c, true);
    EXPECT_FALSE(mergedInput()->isConnectedTo(c));
    // Adding a port does not connect it by itself. The merged input reacts to the change message,
    // which the test passes on by hand.
    merged->update(&PPortRegistry::instance(), PPortRegistry::kPortsChanged);
    EXPECT_TRUE(mergedInput()->isConnectedTo(c));

    // The socket is still an output of its device, so the registry alone decides what is merged.
    PPortRegistry::instance().unregisterPort(a);
    merged->update(&PPortRegistry::instance(), PPortRegistry::kPortsChanged);
    EXPECT_FALSE(mergedInput()->isConnectedTo(a));
    EXPECT_TRUE(mergedInput()->isConnectedTo(b));
    hardware->removeOutput(c);
    merged->update(&PPortRegistry::instance(), PPortRegistry::kPortsChanged);
    // A was unregistered and C removed, which leaves B.
    EXPECT_EQ(mergedInput()->countConnections(), 1);
}

TEST_F(MergedTest, ExcludingAndIncludingAreStored)
{
    merged->start();
    FString idA;
    a->getID(idA);
    merged->setExcluded(a, true);
    // While running, a change takes effect at once, without a restart.
    EXPECT_FALSE(mergedInput()->isConnectedTo(a));
    EXPECT_EQ(storedIDs(), std::string(idA.text()) + ";");
    merged->setExcluded(a, true); // twice: stored once
    EXPECT_EQ(storedIDs(), std::string(idA.text()) + ";");
    merged->setExcluded(a, false);
    EXPECT_TRUE(mergedInput()->isConnectedTo(a));
    // Including the port again leaves an empty list in the settings rather than removing the
    // entry.
    EXPECT_EQ(storedIDs(), "");
}
