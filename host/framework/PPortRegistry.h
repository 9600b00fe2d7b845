#pragma once
// The one list of the ports the host offers for connection. It numbers the
// ports, answers queries over them, tells listeners when ports come and go
// or change their names or visibility, and keeps the user's per-port
// settings (user name, hidden) under the port id texts, so they find their
// port again when a device offers it anew. Used on the GUI thread only.

#include <cstdint>
#include <vector>

#include "framework/core/FString.h"
#include "host/framework/PPort.h"

class CmContainer;
class FAttributes;
class FMessage;
class PAliasPort;
class PPortDescriptor;
class PPortIDMapping;

// What findPorts and the setup views look for.
struct PortQuery
{
    enum Direction : int16_t { kOutputs = 0, kInputs = 1, kAnyDirection = 2 };
    enum Visibility : int16_t { kVisible = 0, kHiddenOnly = 1, kAnyVisibility = 2 };
    enum State : int16_t { kConnected = 0, kUnconnected = 1, kAnyState = 3 };

    PortQuery(int16_t direction, const char* type) : direction(direction), type(type ? type : "") {}

    void addAlternative(const char* subtype);
    void addExclusion(const char* subtype);
    bool matches(PPort* port) const;

    int16_t direction;
    int16_t visibility = kVisible;
    int16_t state = kAnyState;
    FString type;
    FString subtypes;         // joined by "|"
    FString excludedSubtypes; // joined by "|"
    FNode* device = nullptr;
    std::vector<PPort*> excludedPorts;
};

class IPortRegistry : public FUnknown
{
public:
    static constexpr FUID kIID{0xB6C29A8E, 0x5476493E, 0xA8E99F1C, 0xB51AB756};

    virtual int32_t countPorts() = 0;
    // No reference added.
    virtual IPort* getPortFace(int32_t index) = 0;
    virtual IPort* findPortFaceByID(const char* id) = 0;
    virtual tresult unregisterPortFace(FUnknown* port) = 0;
    virtual tresult makePortID(FUnknown* stringObject, const char* deviceName, const char* portName, bool isOutput) = 0;

protected:
    ~IPortRegistry() = default;
};

// Told of every change of the registered ports.
class PPortListener
{
public:
    virtual void portChanged(PPort* port, int32_t code) = 0;

protected:
    ~PPortListener() = default;
};

class PPortRegistry : public CmObject, public IPortRegistry
{
    CM_DECLARE_CLASS(PPortRegistry, CmObject)

public:
    // Change codes, to listeners with the port and to dependents without.
    static constexpr int32_t kPortsChanged = 100;
    static constexpr int32_t kUserNameChanged = 101;
    static constexpr int32_t kVisibilityChanged = 102;

    static PPortRegistry& instance();

    PPortRegistry() = default;
    PPortRegistry(const PPortRegistry&) = delete;
    ~PPortRegistry() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    int32_t notify(FMessage& message) override;

    bool registerPort(PPort* port);
    bool unregisterPort(PPort* port);
    PPort* getPort(int32_t index) const;
    PPort* getPortByIndex(int32_t number) const;
    bool findPorts(const PortQuery& query, CmContainer& result) const;
    // With resolve, an id that no registered port has goes through the id
    // mappings and the descriptors (resolvePortID, creating an alias port).
    PPort* findPortByID(const char* id, bool resolve = false);
    PPort* findPortByID(const char* id) const;
    void portChanged(PPort* port, int32_t code);
    void storePortSettings(PPort* port);
    FAttributes* findSettings(const char* id) const;
    int32_t countSettings() const { return int32_t(settings.size()); }
    // Takes over the caller's reference.
    void addSettings(FAttributes* entry);
    void removeAllSettings();

    // The file "Port Setup" in the settings folder. A file that exists but
    // cannot be read is refused and kept: the next save first copies it
    // aside to "Port Setup damaged", so the user's file is never lost.
    static constexpr const char* kFileName = "Port Setup";
    static constexpr const char* kDamagedFileName = "Port Setup damaged";
    static constexpr const char* kDocumentName = "PortSetup";
    bool load();
    bool save();

    // ---- Id mappings, descriptors and alias ports ----
    int32_t countMappings() const { return int32_t(mappings.size()); }
    PPortIDMapping* getMapping(int32_t index) const;
    // Takes over the caller's reference.
    void addMapping(PPortIDMapping* mapping);
    void removeAllMappings();
    // The descriptors the resolution looks through; not owned, null for none.
    void setDescriptors(std::vector<PPortDescriptor*>* list) { descriptors = list; }
    PAliasPort* findAliasPort(const char* id) const;
    PAliasPort* createAliasPort(PPortDescriptor* descriptor);
    bool removeAliasPort(PPort* port);
    int32_t countAliasPorts() const { return int32_t(aliasPorts.size()); }
    PPort* resolvePortID(const char* id, bool create);

    void addListener(PPortListener* listener);
    void removeListener(PPortListener* listener);

    // ---- IPortRegistry ----
    int32_t countPorts() override { return int32_t(ports.size()); }
    IPort* getPortFace(int32_t index) override;
    IPort* findPortFaceByID(const char* id) override;
    tresult unregisterPortFace(FUnknown* port) override;
    tresult makePortID(FUnknown* stringObject, const char* deviceName, const char* portName, bool isOutput) override;

private:
    std::vector<PPort*> ports;          // no references: ports belong to their devices
    std::vector<PAliasPort*> aliasPorts; // owned; each is also in ports
    std::vector<PPortIDMapping*> mappings; // owned
    std::vector<FAttributes*> settings; // owned
    std::vector<PPortDescriptor*>* descriptors = nullptr;
    std::vector<PPortListener*> listeners;
    bool damagedFile = false;
};
