// MIDI interface devices: their port and channel nodes, the thru messages
// and the takeover of older port settings.

#include <gtest/gtest.h>

#include <string>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "host/framework/PMidiInterface.h"
#include "host/framework/PMidiSocket.h"

namespace {

// Exercises a MIDI device as a tree of port and channel nodes, as the handler of thru messages and
// as the reader of settings kept under its own name. The sockets are added by hand, and directions
// cross over: an output socket goes in through addInput, an input socket through addOutput. The
// socket class here records what connectThru is given, so a test can see which partner and which
// channels the device passed on. A device made on the heap is given up with removeReference when
// its test is done.
class ThruInSocket : public PMidiInSocket
{
public:
    ThruInSocket(FNode* owner, const char* name) : PMidiInSocket(owner, name) {}
    bool connectThru(PMidiOutSocket* output, int32_t source, int32_t destination) override
    {
        thruTo = output;
        thruSource = source;
        thruDestination = destination;
        return true;
    }
    PMidiOutSocket* thruTo = nullptr;
    // The start values differ from channel 2, which the test sends, and from the default 0, so a
    // call that did not come cannot pass for one with defaults.
    int32_t thruSource = -99, thruDestination = -99;
};

} // namespace

TEST(PMidiInterface, PortNodesWithSixteenChannels)
{
    auto* device = new PMidiInterface("Windows MIDI");
    auto* port = new PMidiOutSocket(device, "Port A"); // a hardware output: an input port
    ASSERT_TRUE(device->addInput(port, false));
    ASSERT_EQ(device->countChildren(), 1);
    auto* node = cmCast<PMidiPortNode>(device->getChild(0));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->getName().text(), "Port A");
    EXPECT_TRUE(node->isInput());
    ASSERT_EQ(node->countChildren(), 16);
    for (int32_t i = 0; i < 16; ++i)
    {
        auto* channel = cmCast<PMidiChannelNode>(node->getChild(i));
        ASSERT_NE(channel, nullptr);
        // Names count from 1 and channel numbers from 0: the child at i = 9 is "Channel 10" with
        // getChannel() 9.
        EXPECT_EQ(channel->getName().text(), "Channel " + std::to_string(i + 1));
        EXPECT_EQ(channel->getChannel(), i);
        EXPECT_TRUE(channel->isInput());
    }
    EXPECT_EQ(device->findMidiNode(port, 3), node->getChild(3));
    // A channel outside 0 to 15 falls back to the node of the port, so -1 and 16 both give the
    // parent, while 3 gives the fourth child. A null port has no node to fall back to.
    EXPECT_EQ(device->findMidiNode(port, -1), node);
    EXPECT_EQ(device->findMidiNode(port, 16), node);
    EXPECT_EQ(device->findMidiNode(nullptr, 0), nullptr);

    // An input socket is an output port: its nodes answer false.
    auto* in = new PMidiInSocket(device, "Port B");
    ASSERT_TRUE(device->addOutput(in, false));
    auto* inNode = cmCast<PMidiPortNode>(device->findMidiNode(in, -1));
    ASSERT_NE(inNode, nullptr);
    EXPECT_FALSE(inNode->isInput());
    EXPECT_FALSE(cmCast<PMidiChannelNode>(inNode->getChild(0))->isInput());

    // A second port of the same name and direction finds the first node.
    auto* twin = new PMidiOutSocket(device, "Port A");
    ASSERT_TRUE(device->addInput(twin, false));
    EXPECT_EQ(device->findMidiNode(twin, -1), node);

    // A port without a node of its own cannot be removed.
    PMidiOutSocket stranger(nullptr, "Elsewhere");
    EXPECT_FALSE(device->removeInput(&stranger));
    EXPECT_FALSE(device->removeInput(nullptr));
    EXPECT_TRUE(device->removeOutput(in));
    EXPECT_EQ(device->countOutputs(), 0);
    // Removing the output socket leaves its node in the tree. The two children are the node of
    // Port A, shared with the twin, and that of Port B.
    EXPECT_EQ(device->countChildren(), 2);
    device->removeReference();
}

TEST(PMidiInterface, ThruMessagesNeedAnOutputAndAnInputSocket)
{
    auto* device = new PMidiInterface("DirectMusic");
    auto* in = new ThruInSocket(device, "In");
    auto* out = new PMidiOutSocket(device, "Out");
    device->addOutput(in, false);
    device->addInput(out, false);

    FMessage wrong(PMidiInterface::kConnectMidiThru);
    // Both attributes name the input socket, so "Input" holds a socket of the wrong kind and the
    // message is refused before connectThru is reached.
    wrong.setObjectAttribute("Input", in, false);
    wrong.setObjectAttribute("Output", in, false);
    EXPECT_EQ(device->notify(wrong), 0);
    FMessage missing(PMidiInterface::kConnectMidiThru);
    missing.setObjectAttribute("Input", out, false);
    EXPECT_EQ(device->notify(missing), 0);
    EXPECT_EQ(in->thruTo, nullptr);

    FMessage right(PMidiInterface::kConnectMidiThru);
    right.setObjectAttribute("Input", out, false);
    right.setObjectAttribute("Output", in, false);
    // The destination channel is left out on purpose: it must arrive as 0, the value used for a
    // missing attribute.
    right.setIntAttribute("SourceChannel", 2);
    EXPECT_EQ(device->notify(right), 1);
    EXPECT_EQ(in->thruTo, out);
    EXPECT_EQ(in->thruSource, 2);
    EXPECT_EQ(in->thruDestination, 0);
    // The base socket cannot route: disconnecting answers 0.
    FMessage off(PMidiInterface::kDisconnectMidiThru);
    // Both sockets are of the right kind here, so the 0 comes from the socket's answer and not
    // from the check of the attributes.
    off.setObjectAttribute("Input", out, false);
    off.setObjectAttribute("Output", in, false);
    EXPECT_EQ(device->notify(off), 0);
    device->removeReference();
}

TEST(PMidiInterface, StartTakesOverOlderPortSettingsOnce)
{
    // The group carries the same name as the device below, which is how start finds the old keys.
    // They must be in place before start runs.
    FDefaults* group = getDefaults("Old MIDI Driver");
    ASSERT_NE(group, nullptr);
    group->setInt("In Flags Port A", 1);
    group->setString("In Port A", "Keys");
    group->setInt("Out Flags Port B", 0);

    auto* device = new PMidiInterface("Old MIDI Driver");
    auto* a = new PMidiOutSocket(device, "Port A");
    auto* b = new PMidiInSocket(device, "Port B");
    // Hidden first, so that the visible port at the end proves the stored flags of 0 were applied.
    // Port A goes the other way: flags of 1 hide it.
    b->setVisible(false);
    device->addInput(a, false);
    device->addOutput(b, false);
    device->start();
    EXPECT_FALSE(a->isVisible());
    EXPECT_STREQ(a->getUserName().text(), "Keys");
    EXPECT_TRUE(b->isVisible());
    // The keys are removed once taken over, so a later start cannot put the old values back over
    // newer ones.
    EXPECT_FALSE(group->getString("In Port A"));
    int32_t flags = 0;
    EXPECT_FALSE(group->findInt("In Flags Port A", flags));
    EXPECT_FALSE(group->findInt("Out Flags Port B", flags));
    device->stop();
    device->removeReference();
    // The pool outlives this test, so the group is dropped to keep its settings away from other
    // tests.
    getDefaultPool()->removeDefaults("Old MIDI Driver");
}

TEST(PMidiInterface, SystemTimestampParameterAndCommands)
{
    PMidiInterface device("Windows MIDI");
    UValue* value = device.getParameter("useSystemTimestamp");
    ASSERT_NE(value, nullptr);
    // A second request gives the same object: the device keeps the parameter, so a value set
    // through one pointer is seen through the other.
    EXPECT_EQ(value, device.getParameter("useSystemTimestamp"));
    EXPECT_EQ(value->getValue(), 0);
    EXPECT_EQ(device.doCommand(PDevice::kSetupCommand), 0);
    EXPECT_TRUE(device.isTypeOf("PDevice"));
}
