#include "host/framework/PAliasPort.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "host/framework/PPortIDMapping.h"
#include "host/framework/PPortRegistry.h"

namespace {

FString aliasPortName(PPortDescriptor* descriptor)
{
    FString name;
    if (descriptor)
        getPortIDName(descriptor->id.text(), name);
    return name;
}

int32_t aliasPortFlags(PPortDescriptor* descriptor)
{
    const bool input = descriptor && descriptor->id.text()[0] == 'O' && isValidPortID(descriptor->id.text());
    return (input ? PPort::kInput : 0) | PPort::kMulti;
}

} // namespace

PAliasPort::PAliasPort(PPortDescriptor* descriptor)
    : PPort(nullptr, aliasPortName(descriptor).text(), aliasPortFlags(descriptor)), descriptor(descriptor)
{
    if (descriptor) {
        descriptor->addReference();
        setUserName(descriptor->userName.text());
    }
}

PAliasPort::PAliasPort(const PAliasPort& other) : PPort(other), descriptor(other.descriptor)
{
    if (descriptor)
        descriptor->addReference();
}

PAliasPort::~PAliasPort()
{
    if (descriptor)
        descriptor->removeReference();
}

const char* PAliasPort::getType()
{
    return descriptor ? descriptor->type.text() : nullptr;
}

bool PAliasPort::getID(FString& out)
{
    if (descriptor && isValidPortID(descriptor->id.text())) {
        out = descriptor->id;
        return true;
    }
    return PPort::getID(out);
}

bool PAliasPort::getDeviceName(FString& out)
{
    return descriptor && getPortIDDevice(descriptor->id.text(), out);
}

FString PAliasPort::getSystemName()
{
    if (descriptor && !descriptor->systemName.isEmpty())
        return descriptor->systemName;
    return getName();
}

void PAliasPort::getDisplayName(FString& out)
{
    FString shown;
    PPort::getDisplayName(shown);
    out = "Missing: ";
    out.append(shown.text());
}

bool PAliasPort::removeConnection(PPort* port)
{
    const bool removed = PPort::removeConnection(port);
    if (countConnections() == 0) {
        // Later, not now: a connection being moved elsewhere is removed
        // before it is made again, and the port must outlive that.
        if (FMessenger* messenger = FMessenger::getInstance()) {
            auto* message = new FMessage("CheckAliasPort");
            addReference();
            message->setObjectAttribute("Port", this, true);
            PPortRegistry& registry = PPortRegistry::instance();
            messenger->postMessage(static_cast<CmObject*>(&registry), message);
        }
    }
    return removed;
}
