#pragma once
// MIDI driver devices: a PMidiInterface is a device whose output ports are
// the driver's input sockets and whose input ports are its output sockets.
// It mirrors every port in the device tree as a port node with sixteen
// channel nodes, offers the system time stamp switch, routes MIDI thru
// requests to its sockets and takes over port settings of older versions.

#include <cstdint>

#include "host/framework/PDevice.h"

class PPort;

class PMidiInterface : public PDevice
{
    CM_DECLARE_REGISTERED_CLASS(PMidiInterface, PDevice)

public:
    static constexpr const char* kConnectMidiThru = "ConnectMidiThru";
    static constexpr const char* kDisconnectMidiThru = "DisconnectMidiThru";

    PMidiInterface() : PMidiInterface(nullptr) {}
    explicit PMidiInterface(const char* name);
    PMidiInterface(const PMidiInterface& other);

    bool start() override;
    bool stop() override;
    intptr_t doCommand(int32_t command) override { return 0; }
    bool addInput(PPort* port, bool registerPort) override;
    bool removeInput(PPort* port) override;
    bool addOutput(PPort* port, bool registerPort) override;
    bool removeOutput(PPort* port) override;
    int32_t notify(FMessage& message) override;
    UValue* getParameter(const char* name) override;

    // The port node of the port (channel outside 0-15) or its channel node.
    PDeviceNode* findMidiNode(PPort* port, int32_t channel);

    UValue& getUseSystemTimestamp() { return useSystemTimestamp; }
    bool usesSystemTimestamp() const { return useSystemTimestamp.getValue() > 0; }

private:
    bool addPortNode(PPort* port);
    bool removePortNode(PPort* port);
    void takeOverPortSettings();

    UValue useSystemTimestamp;
};

class PMidiParameterNode : public PDeviceNode
{
    CM_DECLARE_REGISTERED_CLASS(PMidiParameterNode, PDeviceNode)

public:
    PMidiParameterNode(const char* name, FNode* parent) : PDeviceNode(name, name, parent) {}
    PMidiParameterNode(const PMidiParameterNode& other) = default;

    virtual bool isInput() = 0;
};

class PMidiPortNode : public PMidiParameterNode
{
    CM_DECLARE_REGISTERED_CLASS(PMidiPortNode, PMidiParameterNode)

public:
    PMidiPortNode() : PMidiParameterNode("", nullptr) {}
    // Adds the sixteen channel nodes.
    PMidiPortNode(PDeviceNode* device, PPort* port);
    PMidiPortNode(const PMidiPortNode& other) = default;

    bool isInput() override;
    void onChanged() override;
    // Same name, same owner and same direction.
    bool matches(PPort* other) const;
    PPort* getPort() const { return port; }

private:
    PPort* port = nullptr; // not held: the device's lists hold it
};

class PMidiChannelNode : public PMidiParameterNode
{
    CM_DECLARE_REGISTERED_CLASS(PMidiChannelNode, PMidiParameterNode)

public:
    PMidiChannelNode() : PMidiParameterNode("", nullptr) {}
    PMidiChannelNode(PDeviceNode* portNode, int32_t channel);
    PMidiChannelNode(const PMidiChannelNode& other) = default;

    bool isInput() override;
    int32_t getChannel() const { return channel; }

    // "Channel 1" to "Channel 16", the word translated.
    static const char* channelName(int32_t channel);

private:
    int32_t channel = -1;
};
