#pragma once
// The studio: the host's one registry of devices. Every MIDI driver device
// and every other device of the host lives as a child of its device tree's
// root, is started and stopped with it and is found through it by name or
// kind. It passes changes of the port registry on to the devices, runs
// device detection and gives the devices a small settings service. GUI
// thread only.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "host/framework/PDevice.h"

class IDeviceNode;
class UView;
class UWindow;

// A device's panel as the studio lists it: its window is made by the create
// function when it is first opened. The record watches the view it was given
// and forgets it when the view goes, so the next opening makes a new one.
class PDevicePanel : public CmObject
{
    CM_DECLARE_CLASS(PDevicePanel, CmObject)
public:
    using CreateFunction = UView* (*)(void* argument, PDevicePanel* record, bool show);

    PDevicePanel(const char* name, CreateFunction create, void* argument);
    PDevicePanel(const PDevicePanel& other);
    ~PDevicePanel() override;

    void update(CmObject* sender, int32_t code) override;

    const FString& getName() const { return name; }
    UView* getView() const { return view; }
    void setView(UView* made);
    // The create function's view; null when it made none.
    UView* create(bool show);

private:
    FString name;
    CreateFunction createFunction = nullptr;
    void* argument = nullptr;
    UView* view = nullptr; // watched, not referenced
};

// What code outside the host's classes asks the studio for.
class IStudio : public FUnknown
{
public:
    static constexpr FUID kIID{0x5E0B7C21, 0x8D3A4F6E, 0x9B1C2D47, 0xA6F30E18};
    static constexpr FUID kIID2{0x2C49E8D3, 0x71B54A0C, 0xB8E6F592, 0x13D7A4C6};

    virtual int32_t countDevices() = 0;
    // No reference added; null outside the range.
    virtual IDeviceNode* getDevice(int32_t index) = 0;
    virtual int32_t countDevicesOfClass(const char* className) = 0;
    virtual IDeviceNode* getDeviceOfClass(const char* className, int32_t n) = 0;
    virtual IDeviceNode* createDeviceById(const FUID& classId, int32_t n, bool keep) = 0;
    virtual IDeviceNode* createDeviceByKeys(const char* name, const char* key, int32_t n, bool keep) = 0;
    // 0 removed, 1 not removed, kInvalidArgument for what is no removable device.
    virtual tresult removeDevice(FUnknown* device) = 0;

protected:
    ~IStudio() = default;
};

// A component found under "Device Detection" answers this besides the
// service face (initialize, terminate).
class IDeviceDetection : public FUnknown
{
public:
    static constexpr FUID kIID{0xCD115F16, 0xAD8243A5, 0xA355A7CB, 0xAFBD5D0C};

    struct Info
    {
        const char* category;
        const char* name;
        const char* subCategory;
    };

    virtual tresult run() = 0;
    virtual tresult getInfo(Info* info) = 0;

protected:
    ~IDeviceDetection() = default;
};

class PStudio : public CmObject, public IStudio
{
    CM_DECLARE_CLASS(PStudio, CmObject)

public:
    // Device flags the studio sets or reads.
    enum DeviceFlags : int32_t
    {
        kDriverDevice = 0x82, // built-in drivers: cannot be removed
        kNotRemovable = 0x80,
        kTakesPendingSetup = 0x100,
        kCreatedByInterface = 0x200,
        kStartFailed = 0x400,
        kCountsForModified = 0x800,
    };
    static constexpr int32_t kStarted = 4;
    static constexpr int32_t kDevicesChanged = 102;
    static constexpr const char* kDetectDevices = "DetectDevices";

    // Becomes the studio of the process.
    PStudio();
    PStudio(const PStudio&) = delete;
    PStudio& operator=(const PStudio&) = delete;
    // Devices are removed first (removeAllDevices).
    ~PStudio() override;

    static PStudio* getInstance();

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    bool start();
    bool stop();
    bool isStarted() const { return (flags & kStarted) != 0; }
    // The studio takes over the caller's reference when it answers true.
    bool addDevice(PDevice* device, int32_t deviceFlags);
    bool addNumberedDevice(PDevice* device, int32_t n, bool keep);
    bool removeDevice(PDevice* device);
    bool removeAllDevices();
    int32_t getDeviceCount() const;
    PDevice* getDeviceAt(int32_t index) const;
    PDevice* findDeviceByNodeName(const char* name) const;
    PDevice* findDeviceByName(const char* name) const;
    PDevice* findDeviceOfType(const char* className) const;
    void addCategory(const char* text);
    const CmLinkedList& getCategories() const { return categories; }
    PDeviceTree* getDeviceTree() const { return deviceTree; }

    // A saved device state waiting for the device of its node name; the
    // list takes over the caller's reference.
    void addPendingSetup(const char* nodeName, FAttributes* attributes);

    // Settings of the devices, in the framework's settings store.
    bool setObjectSetting(const char* group, const char* key, CmObject* object);
    bool setIntSetting(const char* group, const char* key, int32_t value);
    CmObject* getObjectSetting(const char* group, const char* key);
    bool getIntSetting(const char* group, const char* key, int32_t& value);

    bool isModified() const;
    void clearModified();

    void detectDevices(const char* category, const char* subCategory);

    // ---- Device panels ----
    static constexpr int32_t kPanelMenuTag = 0x12000;
    // The list holds a reference of its own. An open panel strip closes: its
    // buttons stand for the entries as they were.
    void addDevicePanel(PDevicePanel* panel);
    int32_t countPanels() const;
    bool getPanelName(int32_t index, FString& out) const;
    PDevicePanel* getPanel(int32_t index) const;
    // The panel's window, made on first use or brought to the front; an open
    // panel window (or one in front) closes instead: null then.
    UWindow* openPanel(int32_t index);
    UWindow* openPanelByName(const char* name);
    UWindow* createPanelWindow(PDevicePanel* panel, bool show);
    void showPanelStrip();
    UWindow* getPanelStrip() const;
    // Told "Device Panel OpenClose" when a panel window is made. Held without
    // a reference: a listener that is destroyed (and says so) leaves the list.
    void addPanelListener(CmObject* listener);
    void removePanelListener(CmObject* listener);
    // The priority the MIDI drivers give their input and timing threads.
    static int32_t midiThreadPriority(bool raised) { return raised ? 15 : 2; }

    // ---- IStudio ----
    int32_t countDevices() override { return getDeviceCount(); }
    IDeviceNode* getDevice(int32_t index) override;
    int32_t countDevicesOfClass(const char* className) override;
    IDeviceNode* getDeviceOfClass(const char* className, int32_t n) override;
    IDeviceNode* createDeviceById(const FUID& classId, int32_t n, bool keep) override;
    IDeviceNode* createDeviceByKeys(const char* name, const char* key, int32_t n, bool keep) override;
    tresult removeDevice(FUnknown* device) override;

private:
    bool hasDisplayName(const char* name, const PDevice* except) const;
    void applyPendingSetup(PDevice* device);
    void announceChange();
    void postDetection();
    IDeviceNode* adopt(CmObject* component, int32_t n, bool keep);
    void closePanelStrip();

    PDeviceTree* deviceTree = nullptr;
    CmLinkedList pendingSetups; // owned
    CmLinkedList categories;    // owned CmString
    CmLinkedList panels;        // shared
    CmLinkedList panelListeners;
    CmObject* panelStrip = nullptr;
    int32_t flags = 0;
};

// The process's studio, null when there is none.
inline PStudio* getStudio()
{
    return PStudio::getInstance();
}
