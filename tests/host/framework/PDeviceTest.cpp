// Devices: their ports, channels, the port owner face and the device tree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/framework/PDevice.h"
#include "host/framework/PPortRegistry.h"

namespace {

class KindPort : public PInput
{
public:
    KindPort(FNode* owner, const char* name, const char* kind) : PInput(owner, name), kind(kind) {}
    const char* getType() override { return kind; }
    const char* kind;
};

class KindOutput : public PMultiOutput
{
public:
    KindOutput(FNode* owner, const char* name, const char* kind) : PMultiOutput(owner, name), kind(kind) {}
    const char* getType() override { return kind; }
    const char* kind;
};

// An output that records flush requests and passes none on.
class FlushCatcher : public PMultiInput
{
public:
    using PMultiInput::PMultiInput;
    CmObject* flushPending(PPort* source) override
    {
        sources.push_back(source);
        return nullptr;
    }
    std::vector<PPort*> sources;
};

} // namespace

TEST(PDevice, PortsByKindAndName)
{
    auto* device = new PDevice("Windows MIDI", nullptr);
    EXPECT_EQ(device->getDevice(), device);
    device->addInput(new KindPort(device, "Audio In", "audio"), false);
    auto* midiIn = new KindPort(device, "Synth", "midi");
    device->addInput(midiIn, true);
    device->addOutput(new KindOutput(device, "Keys", "midi"), true);
    EXPECT_EQ(device->countInputs(), 2);
    EXPECT_EQ(device->countInputs("MIDI"), 1);
    EXPECT_EQ(device->getInput(0, "midi"), midiIn);
    EXPECT_EQ(device->getInput(1, "midi"), nullptr);
    EXPECT_EQ(device->getInput(1), midiIn);
    EXPECT_EQ(device->findPort("Windows MIDI", "Synth", true), midiIn);
    EXPECT_EQ(device->findPort(nullptr, "Keys", false), device->getOutput(0));
    EXPECT_EQ(device->findPort("windows midi", "Synth", true), nullptr);
    EXPECT_EQ(PPortRegistry::instance().countPorts(), 2);
    EXPECT_TRUE(device->removeInput(midiIn));
    EXPECT_EQ(PPortRegistry::instance().countPorts(), 1);
    EXPECT_EQ(device->countInputs(), 1);
    EXPECT_EQ(device->doCommand(101), 0);

    auto* copy = static_cast<PDevice*>(device->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->countOutputs(), 1);
    EXPECT_NE(copy->getOutput(0), device->getOutput(0));
    copy->removeReference();
    device->removeReference(); // takes its ports out of the registry
    EXPECT_EQ(PPortRegistry::instance().countPorts(), 0);
}

TEST(PDevice, Channels)
{
    PDevice device("Synth", nullptr);
    EXPECT_EQ(device.countChannels(), 0);
    auto* one = new PDeviceNode("1", nullptr, nullptr);
    auto* two = new PDeviceNode("2", nullptr, nullptr);
    ASSERT_TRUE(device.addChannel(two));
    ASSERT_TRUE(device.insertChannel(one, 0));
    EXPECT_EQ(device.countChannels(), 2);
    EXPECT_EQ(device.getChannel(0), one);
    EXPECT_EQ(device.indexOfChannel(two), 1);
    ASSERT_EQ(device.countChildren(), 1);
    FNode* group = device.getChild(0);
    EXPECT_EQ(std::string(group->getName().text()), "Channels");
    // Taking the group away clears it; the next channel makes a new one.
    ASSERT_TRUE(device.removeChild(group));
    EXPECT_EQ(device.countChannels(), 0);
    EXPECT_EQ(device.getChannel(0), nullptr);
    EXPECT_EQ(device.indexOfChannel(one), -1);
    group->removeReference();
    auto* three = new PDeviceNode("3", nullptr, nullptr);
    ASSERT_TRUE(device.addChannel(three));
    EXPECT_EQ(device.countChannels(), 1);
    EXPECT_TRUE(device.removeChannelAt(0));
    EXPECT_FALSE(device.removeChannelAt(0));
    three->removeReference();
}

TEST(PDevice, PortOwnerFace)
{
    PDevice device("Merger", nullptr);
    device.addOutput(new KindOutput(&device, "Out", "midi"), false);
    IPortOwner* owner = nullptr;
    ASSERT_EQ(device.queryInterface(IPortOwner::kIID, reinterpret_cast<void**>(&owner)), kResultOk);

    KindOutput outside(nullptr, "Keyboard", "midi");
    EXPECT_EQ(owner->connectPort(static_cast<IPort*>(&outside)), static_cast<tresult>(0x80004005)); // no input
    device.addInput(new KindPort(&device, "In", "midi"), false);
    device.addInput(new KindPort(&device, "In 2", "midi"), false);
    EXPECT_EQ(owner->connectPort(static_cast<IPort*>(&outside)), kResultOk);
    EXPECT_TRUE(owner->isConnectedTo(static_cast<IPort*>(&outside)));
    EXPECT_TRUE(device.getInput(0)->isConnectedTo(&outside));
    KindOutput audio(nullptr, "Audio", "audio");
    EXPECT_EQ(owner->connectPort(static_cast<IPort*>(&audio)), kInvalidArgument);
    FNode notAPort;
    EXPECT_EQ(owner->connectPort(&notAPort), kInvalidArgument);
    EXPECT_FALSE(owner->isConnectedTo(&notAPort));
    EXPECT_EQ(owner->connectPort(nullptr), kResultOk);
    EXPECT_FALSE(outside.isConnected());
    owner->release();
}

TEST(PDevice, FlushesPassThroughTheDevice)
{
    // keyboard -> device input ... device output -> catcher
    PDevice device("Thru", nullptr);
    auto* in = new PMultiInput(&device, "In");
    auto* out = new PMultiOutput(&device, "Out");
    device.addInput(in, false);
    device.addOutput(out, false);
    PMultiOutput keyboard(nullptr, "Keys");
    FlushCatcher catcher(nullptr, "Sink");
    keyboard.connect(in);
    out->connect(&catcher);
    keyboard.flushConnections(&keyboard);
    EXPECT_EQ(catcher.sources, std::vector<PPort*>{&keyboard});
    in->setFlags(in->getFlags() | PPort::kNoPassThrough);
    keyboard.flushConnections(&keyboard);
    EXPECT_EQ(catcher.sources.size(), 1u);
    device.disconnectAll();
    EXPECT_FALSE(keyboard.isConnected());
    EXPECT_FALSE(catcher.isConnected());
}

TEST(PDeviceTree, HoldsDevicesUnderItsRoot)
{
    PDeviceTree tree;
    EXPECT_EQ(std::string(tree.getName().text()), "Devices");
    EXPECT_EQ(std::string(tree.getRoot()->getName().text()), "Device Root");
    auto* device = new PDevice("Synth", nullptr);
    ASSERT_TRUE(tree.addDevice(device));
    EXPECT_EQ(tree.getRoot()->countChildren(), 1);
    auto* copy = static_cast<PDeviceTree*>(tree.clone());
    EXPECT_EQ(copy->getRoot(), tree.getRoot());
    copy->removeReference();
    ASSERT_TRUE(tree.removeDevice(device));
    EXPECT_EQ(tree.getRoot()->countChildren(), 0);
    device->removeReference();
}
