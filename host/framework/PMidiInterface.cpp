/*
 * A MIDI driver device keeps a tree of nodes in step with its ports: adding a port adds a port
 * node with its channel nodes, and removing the port takes that node away first. Nodes are found
 * again by the port's name, owner and direction rather than by pointer. On start the device moves
 * port names and visibility out of its old settings group, and notify turns thru messages into
 * calls on the input socket. Channel names come from one table shared by all devices and guarded
 * by a mutex.
 */
#include "host/framework/PMidiInterface.h"

#include <mutex>
#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "host/framework/PMidiSocket.h"

CM_REGISTER_CLASS(PMidiInterface);
CM_REGISTER_ABSTRACT_CLASS(PMidiParameterNode);
CM_REGISTER_CLASS(PMidiPortNode);
CM_REGISTER_CLASS(PMidiChannelNode);

namespace {

// The channel names, made on first use and freed at shut-down.
std::mutex channelNamesLock;
// Guarded by channelNamesLock. Null means not built yet, so a call after freeChannelNames builds
// the table again.
FString* channelNames = nullptr;

bool freeChannelNames()
{
    std::lock_guard<std::mutex> guard(channelNamesLock);
    delete[] channelNames;
    channelNames = nullptr;
    return true;
}

[[maybe_unused]] FTerminator channelNamesTerminator(&freeChannelNames, "PMidiChannelNode");

} // namespace

// ---- PMidiInterface ----

PMidiInterface::PMidiInterface(const char* name) : PDevice(name, nullptr) {}

PMidiInterface::PMidiInterface(const PMidiInterface& other) : PDevice(other)
{
    // The copy keeps its own UValue and takes over just the current value, so switching one device
    // later leaves the other alone.
    useSystemTimestamp.setValue(const_cast<PMidiInterface&>(other).useSystemTimestamp.getValue());
}

bool PMidiInterface::start()
{
    PDevice::start();
    takeOverPortSettings();
    return true;
}

bool PMidiInterface::stop()
{
    PDevice::stop();
    return true;
}

void PMidiInterface::takeOverPortSettings()
{
    // Older versions kept port names and visibility in the driver's own
    // group; each value is applied once and then lives in the port registry.
    FDefaults* group = getDefaults(getName().text(), 0, false);
    if (!group)
        return;
    // The first pass handles inputs, the second outputs. For a port named "A" the keys are "In A"
    // and "In Flags A", then "Out A" and "Out Flags A".
    for (int side = 0; side < 2; ++side)
    {
        const bool inputs = side == 0;
        const int32_t count = inputs ? countInputs() : countOutputs();
        for (int32_t i = 0; i < count; ++i)
        {
            PPort* port = inputs ? getInput(i) : getOutput(i);
            if (!port)
                continue;
            FString nameKey(inputs ? "In " : "Out ");
            nameKey.append(port->getName().text());
            FString flagsKey(inputs ? "In Flags " : "Out Flags ");
            flagsKey.append(port->getName().text());
            if (const char* userName = group->getString(nameKey.text()))
            {
                const FString copy(userName); // the group's text goes with the key
                port->setUserName(copy.text());
            }
            int32_t flags = 0;
            // Bit 0 of the old flags means hidden: 1 hides the port, 0 or 2 shows it. Without a
            // stored value the visibility stays as it is.
            if (group->findInt(flagsKey.text(), flags))
                port->setVisible((flags & 1) == 0);
            // Removing the keys is what makes this a one-time step; left in place, they would
            // overwrite the user's newer choices at the next start.
            group->removeValue(nameKey.text());
            group->removeValue(flagsKey.text());
        }
    }
}

bool PMidiInterface::addInput(PPort* port, bool registerPort)
{
    if (!PDevice::addInput(port, registerPort))
        return false;
    return addPortNode(port);
}

bool PMidiInterface::addOutput(PPort* port, bool registerPort)
{
    if (!PDevice::addOutput(port, registerPort))
        return false;
    return addPortNode(port);
}

bool PMidiInterface::removeInput(PPort* port)
{
    // The node is looked up through the port's name and owner, so it goes before the base class
    // lets go of the port. If no node matches, the port is not removed and the result is false.
    return removePortNode(port) && PDevice::removeInput(port);
}

bool PMidiInterface::removeOutput(PPort* port)
{
    return removePortNode(port) && PDevice::removeOutput(port);
}

bool PMidiInterface::addPortNode(PPort* port)
{
    auto* node = new PMidiPortNode(this, port);
    if (addChild(node))
        return true;
    // A node the tree did not accept still belongs to this method and has to be released here.
    node->removeReference();
    return false;
}

bool PMidiInterface::removePortNode(PPort* port)
{
    if (!port)
        return false;
    // Channel -1 asks for the port node itself; its channel nodes go with it.
    PDeviceNode* node = findMidiNode(port, -1);
    if (!node || !removeChild(node))
        return false;
    node->removeReference();
    return true;
}

PDeviceNode* PMidiInterface::findMidiNode(PPort* port, int32_t channel)
{
    if (!port)
        return nullptr;
    const int32_t count = countChildren();
    for (int32_t i = 0; i < count; ++i)
    {
        auto* portNode = cmCast<PMidiPortNode>(getChild(i));
        if (!portNode || !portNode->matches(port))
            continue;
        // The unsigned cast catches both ends in one test: -1 becomes 4294967295 and 16 is too
        // large as well, so both return the port node, while 0 to 15 go on to the channel nodes.
        if (uint32_t(channel) > 15)
            return portNode;
        const int32_t channels = portNode->countChildren();
        for (int32_t k = 0; k < channels; ++k)
        {
            auto* channelNode = cmCast<PMidiChannelNode>(portNode->getChild(k));
            if (channelNode && channelNode->getChannel() == channel)
                return channelNode;
        }
    }
    return nullptr;
}

int32_t PMidiInterface::notify(FMessage& message)
{
    const bool connect = message.isNamed(kConnectMidiThru);
    // Messages other than the two thru requests go on to the base node.
    if (!connect && !message.isNamed(kDisconnectMidiThru))
        return PDeviceNode::notify(message);
    // "Input" is the hardware output that receives, "Output" the hardware
    // input that delivers.
    auto* output = cmCast<PMidiOutSocket>(message.getObjectAttribute("Input"));
    auto* input = cmCast<PMidiInSocket>(message.getObjectAttribute("Output"));
    // A missing object or one of the wrong socket class fails the cast, and the request is
    // answered with 0, as a refused connection is.
    if (!output || !input)
        return 0;
    const auto source = int32_t(message.getIntAttribute("SourceChannel"));
    const auto destination = int32_t(message.getIntAttribute("DestinationChannel"));
    const bool done = connect ? input->connectThru(output, source, destination)
                              : input->disconnectThru(output, source, destination);
    return done ? 1 : 0;
}

UValue* PMidiInterface::getParameter(const char* name)
{
    // The caller gets the device's own value object, not a copy, so a change made through it acts
    // on the switch directly.
    if (name && FString(name).compare("useSystemTimestamp", kCompareDefault) == 0)
        return &useSystemTimestamp;
    return PDeviceNode::getParameter(name);
}

// ---- PMidiPortNode ----

PMidiPortNode::PMidiPortNode(PDeviceNode* device, PPort* port)
    : PMidiParameterNode(port ? port->getName().text() : "", device), port(port)
{
    for (int32_t channel = 0; channel < 16; ++channel)
    {
        auto* node = new PMidiChannelNode(this, channel);
        if (!addChild(node))
            node->removeReference();
    }
}

bool PMidiPortNode::isInput()
{
    return port && (port->getFlags() & PPort::kInput) != 0;
}

// Direction is part of the comparison because an input and an output of one device may carry the
// same name. Two ports alike in all three respects cannot be told apart, and findMidiNode then
// returns the first.
bool PMidiPortNode::matches(PPort* other) const
{
    if (!port || !other)
        return false;
    if (port->getName().compare(other->getName().text(), kCompareDefault) != 0)
        return false;
    return port->getOwner() == other->getOwner() &&
           (port->getFlags() & PPort::kInput) == (other->getFlags() & PPort::kInput);
}

void PMidiPortNode::onChanged()
{
    const int32_t count = countChildren();
    // Channel nodes are told before the port node's own handling, so anything watching a single
    // channel also learns of a change to its port.
    for (int32_t i = 0; i < count; ++i)
        if (auto* channel = cmCast<PMidiChannelNode>(getChild(i)))
            channel->changed(1);
    PDeviceNode::onChanged();
}

// ---- PMidiChannelNode ----

const char* PMidiChannelNode::channelName(int32_t channel)
{
    // The lock covers both building and reading, so two threads asking first cannot both create
    // the table. The returned text belongs to the table and is valid until freeChannelNames runs.
    std::lock_guard<std::mutex> guard(channelNamesLock);
    if (!channelNames)
    {
        channelNames = new (std::nothrow) FString[16];
        if (!channelNames)
            return "";
        // The word is translated once, when the table is built; a later change of language does
        // not reach these names.
        const char* word = translateText("Channel ");
        for (int32_t i = 0; i < 16; ++i)
        {
            channelNames[i] = word ? word : "Channel ";
            channelNames[i].append(std::to_string(i + 1).c_str());
        }
    }
    // The mask keeps the index within the table: 0 gives "Channel 1", 15 gives "Channel 16", and
    // 16 wraps round to "Channel 1".
    return channelNames[channel & 0x0F].text();
}

PMidiChannelNode::PMidiChannelNode(PDeviceNode* portNode, int32_t channel)
    : PMidiParameterNode(channelName(channel), portNode), channel(channel)
{
}

bool PMidiChannelNode::isInput()
{
    // A channel has no direction of its own and asks its parent; without a port node above it the
    // answer is false.
    auto* portNode = cmCast<PMidiPortNode>(getParent());
    return portNode && portNode->isInput();
}
