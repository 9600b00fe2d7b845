#pragma once
// A port that stands in the registry for a missing one: it shows "Missing: "
// before its name, keeps the connections made to it, hands them over when a
// port with its id registers, and leaves the registry once it has none.

#include "host/framework/PPort.h"

class PPortDescriptor;

class PAliasPort : public PPort
{
    CM_DECLARE_CLASS(PAliasPort, PPort)

public:
    // Holds a reference on the descriptor.
    explicit PAliasPort(PPortDescriptor* descriptor);
    // Shares the descriptor.
    PAliasPort(const PAliasPort& other);
    ~PAliasPort() override;

    const char* getType() override;
    const char* getSubtype() override { return "alias"; }
    bool getID(FString& out) override;
    using PPort::getID;
    bool getDeviceName(FString& out) override;
    FString getSystemName() override;
    void getDisplayName(FString& out) override;
    // With the last connection gone, the registry is asked (later, by a
    // posted message) to remove the port.
    bool removeConnection(PPort* port) override;

    PPortDescriptor* getDescriptor() const { return descriptor; }

private:
    PPortDescriptor* descriptor;
};
