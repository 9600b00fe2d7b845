#pragma once
// Devices: device nodes that own ports (optionally entered in the port
// registry) and an optional "Channels" group of channel nodes; and the
// device tree that holds a studio's devices under one root.

#include <cstdint>
#include <vector>

#include "host/framework/FNode.h"
#include "host/framework/PDeviceNode.h"
#include "host/framework/PPort.h"

// Lets an outside port be connected to a device without knowing its ports.
class IPortOwner : public FUnknown
{
public:
    static constexpr FUID kIID{0x52F474D9, 0xA7284CA5, 0xA9CC0C30, 0x7B17127A};

    virtual tresult connectPort(FUnknown* port) = 0;
    virtual bool isConnectedTo(FUnknown* port) = 0;

protected:
    ~IPortOwner() = default;
};

class PDevice : public PDeviceNode
{
    CM_DECLARE_REGISTERED_CLASS(PDevice, PDeviceNode)

public:
    static constexpr int32_t kSetupCommand = 100;

    PDevice() : PDevice(nullptr, nullptr) {}
    PDevice(const char* name, const char* displayText);
    // The node part and copies of the ports; no "Channels" node of its own.
    PDevice(const PDevice& other);
    ~PDevice() override;

    tresult queryInterface(const FUID& iid, void** object) override;

    // ---- Device node ----
    PDeviceNode* getDevice() override { return this; }
    bool removeChild(FNode* node) override;
    intptr_t doCommand(int32_t command) override;

    // ---- Device operations ----
    virtual bool start();
    virtual bool stop();
    virtual bool restart();
    // Runs once the device is started, after every other device of the
    // studio started too (and last in restart).
    virtual void afterStart() {}
    virtual int32_t countChannels();
    virtual PDeviceNode* getChannel(int32_t index);
    virtual int32_t indexOfChannel(PDeviceNode* node);
    virtual bool addChannel(PDeviceNode* node);
    virtual bool insertChannel(PDeviceNode* node, int32_t index);
    virtual bool removeChannel(PDeviceNode* node);
    virtual bool removeChannelAt(int32_t index);
    virtual PPort* findPort(const char* deviceName, const char* portName, bool input);
    virtual void disconnectAll();
    virtual void storeSettings() {}
    // The lists take over the caller's reference.
    virtual bool addInput(PPort* port, bool registerPort);
    virtual bool removeInput(PPort* port);
    virtual bool addOutput(PPort* port, bool registerPort);
    virtual bool removeOutput(PPort* port);

    int32_t countInputs(const char* kind = nullptr) const { return countPorts(inputs, kind); }
    PPort* getInput(int32_t index, const char* kind = nullptr) const { return portAt(inputs, index, kind); }
    PPort* findInput(const char* name) const { return findByName(inputs, name); }
    int32_t countOutputs(const char* kind = nullptr) const { return countPorts(outputs, kind); }
    PPort* getOutput(int32_t index, const char* kind = nullptr) const { return portAt(outputs, index, kind); }
    PPort* findOutput(const char* name) const { return findByName(outputs, name); }

    IPortOwner* getPortOwner() { return &owner; }

private:
    class Owner : public IPortOwner
    {
    public:
        explicit Owner(PDevice* device) : device(device) {}
        tresult queryInterface(const FUID& iid, void** object) override { return device->queryInterface(iid, object); }
        uint32_t addRef() override { return device->CmObject::addRef(); }
        uint32_t release() override { return device->CmObject::release(); }
        tresult connectPort(FUnknown* port) override;
        bool isConnectedTo(FUnknown* port) override;

    private:
        PDevice* device;
    };

    static int32_t countPorts(const std::vector<PPort*>& list, const char* kind);
    static PPort* portAt(const std::vector<PPort*>& list, int32_t index, const char* kind);
    static PPort* findByName(const std::vector<PPort*>& list, const char* name);
    static bool removePort(std::vector<PPort*>& list, PPort* port);
    static void releasePorts(std::vector<PPort*>& list);
    bool hasChannels() const { return channelGroup && countChildren() > 0; }

    PDeviceNode* channelGroup = nullptr;
    std::vector<PPort*> inputs;  // one reference each
    std::vector<PPort*> outputs; // one reference each
    Owner owner{this};
};

class PDeviceTree : public FTree
{
    CM_DECLARE_REGISTERED_CLASS(PDeviceTree, FTree)

public:
    PDeviceTree();
    // Shares the root.
    PDeviceTree(const PDeviceTree& other);
    ~PDeviceTree() override;

    FNode* getRoot() override { return root; }
    const FString& getName() const { return name; }
    // The root takes over the caller's reference; a repeated name is numbered.
    bool addDevice(PDeviceNode* node);
    // Hands the reference back to the caller.
    bool removeDevice(PDeviceNode* node);

private:
    PDeviceNode* root;
    FString name;
};
