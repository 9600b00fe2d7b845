#include "host/framework/PDevice.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FComponentRegistry.h"
#include "host/framework/PPortRegistry.h"

CM_REGISTER_CLASS(PDevice);
CM_REGISTER_CLASS(PDeviceTree);

namespace {

constexpr tresult kFail = static_cast<tresult>(0x80004005);

} // namespace

PDevice::PDevice(const char* name, const char* displayText) : PDeviceNode(name, displayText, nullptr) {}

PDevice::PDevice(const PDevice& other) : PDeviceNode(other)
{
    for (PPort* port : other.inputs)
        if (auto* copy = static_cast<PPort*>(port->clone()))
            inputs.push_back(copy);
    for (PPort* port : other.outputs)
        if (auto* copy = static_cast<PPort*>(port->clone()))
            outputs.push_back(copy);
}

PDevice::~PDevice()
{
    for (std::vector<PPort*>* list : {&inputs, &outputs})
        for (PPort* port : *list)
        {
            port->disconnectAll();
            if (port->getFlags() & PPort::kRegistered)
                PPortRegistry::instance().unregisterPort(port);
        }
    if (channelGroup && countChildren() > 0)
    {
        PDeviceNode* group = channelGroup;
        if (PDeviceNode::removeChild(group))
            group->removeReference();
    }
    channelGroup = nullptr;
    releasePorts(outputs);
    releasePorts(inputs);
}

tresult PDevice::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IPortOwner::kIID)
    {
        addReference();
        *object = static_cast<IPortOwner*>(&owner);
        return kResultOk;
    }
    return PDeviceNode::queryInterface(iid, object);
}

bool PDevice::removeChild(FNode* node)
{
    if (node && node == channelGroup)
        channelGroup = nullptr;
    return PDeviceNode::removeChild(node);
}

intptr_t PDevice::doCommand(int32_t command)
{
    if (command != kSetupCommand)
        return 0; // devices answer for themselves, not through their parents
    FComponentRegistry* registry = FComponentRegistry::getInstance();
    return registry && registry->callClassHandler(this, nullptr, "Setup", 0) ? 1 : 0;
}

// ---- Ports ----

bool PDevice::start()
{
    for (PPort* port : outputs)
        port->start();
    for (PPort* port : inputs)
        port->start();
    return true;
}

bool PDevice::stop()
{
    for (PPort* port : outputs)
        port->stop();
    for (PPort* port : inputs)
        port->stop();
    return true;
}

bool PDevice::restart()
{
    stop();
    start();
    afterStart();
    return true;
}

PPort* PDevice::findPort(const char* deviceName, const char* portName, bool input)
{
    if (deviceName && getName().compare(deviceName, kCompareDefault) != 0)
        return nullptr;
    return input ? findInput(portName) : findOutput(portName);
}

void PDevice::disconnectAll()
{
    for (PPort* port : inputs)
        port->disconnectAll();
    for (PPort* port : outputs)
        port->disconnectAll();
}

bool PDevice::addInput(PPort* port, bool registerPort)
{
    if (!port)
        return false;
    inputs.push_back(port);
    if (registerPort)
        PPortRegistry::instance().registerPort(port);
    return true;
}

bool PDevice::addOutput(PPort* port, bool registerPort)
{
    if (!port)
        return false;
    outputs.push_back(port);
    if (registerPort)
        PPortRegistry::instance().registerPort(port);
    return true;
}

bool PDevice::removeInput(PPort* port)
{
    return removePort(inputs, port);
}

bool PDevice::removeOutput(PPort* port)
{
    return removePort(outputs, port);
}

bool PDevice::removePort(std::vector<PPort*>& list, PPort* port)
{
    if (!port)
        return false;
    port->disconnectAll();
    if (port->getFlags() & PPort::kRegistered)
        PPortRegistry::instance().unregisterPort(port);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == port)
        {
            list.erase(it);
            port->removeReference();
            break;
        }
    return true;
}

void PDevice::releasePorts(std::vector<PPort*>& list)
{
    for (PPort* port : list)
        port->removeReference();
    list.clear();
}

int32_t PDevice::countPorts(const std::vector<PPort*>& list, const char* kind)
{
    if (!kind)
        return int32_t(list.size());
    int32_t count = 0;
    for (PPort* port : list)
        count += port->isType(kind) ? 1 : 0;
    return count;
}

PPort* PDevice::portAt(const std::vector<PPort*>& list, int32_t index, const char* kind)
{
    if (index < 0)
        return nullptr;
    for (PPort* port : list)
        if (!kind || port->isType(kind))
            if (index-- == 0)
                return port;
    return nullptr;
}

PPort* PDevice::findByName(const std::vector<PPort*>& list, const char* name)
{
    for (PPort* port : list)
        if (port->getName().compare(name ? name : "", kCompareDefault) == 0)
            return port;
    return nullptr;
}

// ---- Channels ----

int32_t PDevice::countChannels()
{
    return hasChannels() ? channelGroup->countChildren() : 0;
}

PDeviceNode* PDevice::getChannel(int32_t index)
{
    return hasChannels() ? cmCast<PDeviceNode>(channelGroup->getChild(index)) : nullptr;
}

int32_t PDevice::indexOfChannel(PDeviceNode* node)
{
    return hasChannels() ? channelGroup->getChildIndex(node) : -1;
}

bool PDevice::addChannel(PDeviceNode* node)
{
    return insertChannel(node, -1);
}

bool PDevice::insertChannel(PDeviceNode* node, int32_t index)
{
    if (!channelGroup)
    {
        channelGroup = new PDeviceNode("Channels", nullptr, this);
        if (!addChild(channelGroup))
        {
            channelGroup->removeReference();
            channelGroup = nullptr;
            return false;
        }
    }
    return index < 0 ? channelGroup->addChild(node) : channelGroup->insertChild(node, index);
}

bool PDevice::removeChannel(PDeviceNode* node)
{
    return hasChannels() && channelGroup->removeChild(node);
}

bool PDevice::removeChannelAt(int32_t index)
{
    PDeviceNode* channel = getChannel(index);
    return channel && removeChannel(channel);
}

// ---- Port owner face ----

tresult PDevice::Owner::connectPort(FUnknown* unknown)
{
    if (!unknown)
    {
        device->disconnectAll();
        return kResultOk;
    }
    auto* port = cmCast<PPort>(cmObjectOf(unknown));
    if (!port)
        return kInvalidArgument;
    PPort* own = port->isOutput() ? device->getInput(0) : device->getOutput(0);
    if (!own)
        return kFail;
    if (!own->isType(port->getType()))
        return kInvalidArgument;
    own->disconnectAll();
    own->connect(port);
    return kResultOk;
}

bool PDevice::Owner::isConnectedTo(FUnknown* unknown)
{
    auto* port = unknown ? cmCast<PPort>(cmObjectOf(unknown)) : nullptr;
    if (!port)
        return false;
    PPort* own = port->isOutput() ? device->getInput(0) : device->getOutput(0);
    return own && own->isConnectedTo(port);
}

// ---- Device tree ----

PDeviceTree::PDeviceTree() : root(new PDeviceNode("Device Root", nullptr, nullptr)), name("Devices") {}

PDeviceTree::PDeviceTree(const PDeviceTree& other) : FTree(other), root(other.root), name(other.name)
{
    root->addReference();
}

PDeviceTree::~PDeviceTree()
{
    root->removeReference();
}

bool PDeviceTree::addDevice(PDeviceNode* node)
{
    return root->addChild(node);
}

bool PDeviceTree::removeDevice(PDeviceNode* node)
{
    return root->removeChild(node);
}
