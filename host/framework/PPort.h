#pragma once
// Ports: how the host's devices talk to each other. A port belongs to one
// device, has a direction, and keeps the ports it is connected to; events
// and messages travel along the connections, synchronously on the sender's
// thread.
//
// Connections change on the GUI thread while MIDI input threads deliver
// along them. The list is therefore kept as an immutable snapshot: a change
// builds a new one and swaps it in under a short lock, a delivery takes the
// current snapshot under the same lock and walks it unlocked. A snapshot
// holds a reference on each partner, so a port that is disconnected and
// released during a delivery lives until that delivery has passed it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/FString.h"
#include "host/framework/FNode.h"

class PEvent;
class PPort;
class FMessage;

// The face of a port that the registry and the setup views use.
class IPort : public FUnknown
{
public:
    static constexpr FUID kIID{0xC7241571, 0x2D484403, 0x865285D9, 0xE162758D};

    virtual bool getID(FUnknown* stringObject) = 0;
    virtual bool isType(const char* text) = 0;
    virtual bool isSubtype(const char* text) = 0;
    virtual bool isOutput() = 0;
    virtual const char* getSystemNameText() = 0;
    virtual const char* getDeviceNameText() = 0;
    virtual const char* getDisplayNameText() = 0;
    virtual bool setUserNameText(const char* text) = 0;
    virtual bool isVisible() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isConnected() = 0;

protected:
    ~IPort() = default;
};

// Port id texts: direction letter ("I" for an output port, "O" for an input
// port), device name and port name joined by "|".
bool makePortID(FString& out, const char* deviceName, const char* portName, bool isOutput);
bool isValidPortID(const char* text);
bool isOutputPortID(const char* text);
bool getPortIDDevice(const char* text, FString& out);
bool getPortIDName(const char* text, FString& out);

class PPort : public CmObject, public IPort
{
    CM_DECLARE_REGISTERED_CLASS(PPort, CmObject)

public:
    enum Flags : int32_t
    {
        kInput = 0x01,
        kMulti = 0x02,
        kRegistered = 0x04,
        kHidden = 0x08,
        kInactive = 0x20,
        kNoPassThrough = 0x40,
    };

    PPort& operator=(const PPort&) = delete;
    ~PPort() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes&) override { return true; }
    bool restoreAttributes(FAttributes&) override { return true; }

    // ---- Port operations ----
    virtual const char* getType() { return nullptr; }
    virtual const char* getSubtype() { return nullptr; }
    virtual bool getID(FString& out);
    virtual bool getSystemID(uint8_t id[16]) { return false; }
    virtual bool getDeviceName(FString& out);
    virtual void setName(const char* text) { name = text; }
    virtual FString getName() { return name; }
    virtual FString getSystemName() { return name; }
    virtual FString getUserName() { return userName; }
    virtual void setUserName(const char* text);
    virtual void getDisplayName(FString& out);
    virtual bool start() { return true; }
    virtual bool stop() { return true; }
    virtual void setActive(bool active);
    virtual void activeChanged(PPort* port) {}
    virtual bool connect(PPort* port);
    virtual bool disconnect(PPort* port);
    virtual bool disconnectAll();
    virtual int32_t countConnections();
    // The partner stays alive only while it is connected.
    virtual PPort* getConnection(int32_t index);
    virtual CmObject* flushConnections(PPort* source);
    virtual CmObject* flushPending(PPort* source);
    virtual int32_t sendMessage(FMessage& message);
    virtual bool sendEvent(PEvent* event);
    virtual bool receiveEvent(PEvent* event) { return false; }
    virtual bool storeSettings(FAttributes& attributes);
    virtual bool restoreSettings(FAttributes& attributes);
    virtual bool addConnection(PPort* port);
    virtual bool removeConnection(PPort* port);

    // ---- IPort ----
    bool getID(FUnknown* stringObject) override;
    bool isType(const char* text) override;
    bool isSubtype(const char* text) override;
    bool isOutput() override { return (flags & kInput) == 0; }
    const char* getSystemNameText() override;
    const char* getDeviceNameText() override;
    const char* getDisplayNameText() override;
    bool setUserNameText(const char* text) override;
    bool isVisible() override { return (flags & kHidden) == 0; }
    void setVisible(bool visible) override;
    bool isConnected() override { return countConnections() > 0; }

    bool isConnectedTo(PPort* port);
    PPort* getRegisteredConnection();
    void transferConnections(PPort* other);
    void assignIndex();

    FNode* getOwner() const { return owner; }
    void setOwner(FNode* node) { owner = node; }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }
    int32_t getIndex() const { return index; }
    void setIndex(int32_t value) { index = value; }
    bool isMulti() const { return (flags & kMulti) != 0; }

protected:
    // Only the concrete port classes are made.
    PPort(FNode* owner, const char* name, int32_t flags);
    // Same owner, connections (the partners are not told), flags, names, index.
    PPort(const PPort& other);

private:
    // Immutable once published; holds a reference on each partner.
    struct Connections
    {
        std::vector<PPort*> ports;
        ~Connections();
    };
    using Snapshot = std::shared_ptr<const Connections>;

    Snapshot snapshot();
    // Publishes a new list (GUI thread).
    void publish(std::vector<PPort*> ports);

    FNode* owner = nullptr;
    std::mutex connectionLock; // held only to read or swap the snapshot pointer
    Snapshot connections;
    int32_t flags = 0;
    FString name;
    FString userName;
    int32_t index = -1;
    // The texts the IPort face hands out (one per operation, overwritten).
    FString systemNameText;
    FString deviceNameText;
    FString displayNameText;
};

class PInput : public PPort
{
    CM_DECLARE_REGISTERED_CLASS(PInput, PPort)

public:
    PInput() : PInput(nullptr, "") {}
    PInput(FNode* owner, const char* name) : PPort(owner, name, kInput) {}
    PInput(const PInput& other) = default;

protected:
    PInput(FNode* owner, const char* name, int32_t flags) : PPort(owner, name, flags) {}
};

class POutput : public PPort
{
    CM_DECLARE_REGISTERED_CLASS(POutput, PPort)

public:
    POutput() : POutput(nullptr, "") {}
    POutput(FNode* owner, const char* name) : PPort(owner, name, 0) {}
    POutput(const POutput& other) = default;

protected:
    POutput(FNode* owner, const char* name, int32_t flags) : PPort(owner, name, flags) {}
};

class PMultiInput : public PInput
{
    CM_DECLARE_REGISTERED_CLASS(PMultiInput, PInput)

public:
    PMultiInput() : PMultiInput(nullptr, "") {}
    PMultiInput(FNode* owner, const char* name) : PInput(owner, name, kInput | kMulti) {}
    PMultiInput(const PMultiInput& other) = default;
};

class PMultiOutput : public POutput
{
    CM_DECLARE_REGISTERED_CLASS(PMultiOutput, POutput)

public:
    PMultiOutput() : PMultiOutput(nullptr, "") {}
    PMultiOutput(FNode* owner, const char* name) : POutput(owner, name, kMulti) {}
    PMultiOutput(const PMultiOutput& other) = default;
};
