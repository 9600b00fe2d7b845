/*
 * Keeps the host's devices in a tree, starts and stops them together, and opens the panels they
 * offer. A device enters through addDevice, directly or by way of adopt and addNumberedDevice,
 * gets a distinct display name and is started at once if the studio already runs; otherwise start
 * does it. Messages reach notify, which runs device detection, opens panels and passes on the
 * quitting notice, while update passes changes to the devices and drops windows and listeners that
 * were destroyed. The constructor publishes the studio in one atomic pointer, which getInstance
 * reads and the destructor clears.
 */
#include "host/framework/PStudio.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/app/GAction.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FHostService.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FServiceManager.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "host/framework/PDirectMusicDevice.h"
#include "host/framework/PPanelStrip.h"
#include "host/framework/PPortRegistry.h"

namespace {

std::atomic<PStudio*> theStudio{nullptr};

// A saved device state that waits for its device.
class PendingSetup : public CmObject
{
public:
    // Takes over one reference to the attributes, which the destructor gives back; a null name
    // becomes an empty one.
    PendingSetup(const char* name, FAttributes* attributes) : name(name ? name : ""), attributes(attributes) {}
    ~PendingSetup() override
    {
        if (attributes)
            attributes->removeReference();
    }
    FString name;
    FAttributes* attributes;
};

// What detection components are initialised with: host classes by id.
class StudioHostContext final : public IHostContext
{
public:
    tresult queryInterface(const FUID&, void** object) override
    {
        if (object)
            *object = nullptr;
        return kNoInterface;
    }
    // The constant counts mean that references do not control its life: the one object is a static
    // in detectDevices.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    // The leading :: reaches the global function; without it the method would call itself.
    tresult createInstance(const FUID& classId, void** object) override { return ::createInstance(classId, object); }
};

// The caller receives a reference of its own, or nullptr while no studio exists.
FUnknown* createStudioFace()
{
    PStudio* studio = PStudio::getInstance();
    if (!studio)
        return nullptr;
    studio->addReference();
    return static_cast<IStudio*>(studio);
}

void registerStudioClass()
{
    // Both ids lead to the same interface, as they do in queryInterface; the two places must
    // accept the same ids.
    registerHostClass(IStudio::kIID, &createStudioFace);
    registerHostClass(IStudio::kIID2, &createStudioFace);
}

[[maybe_unused]] const char* studioClassRegistration = registerInitFunction("PStudio", &registerStudioClass);

// The application makes the studio before the initializers run: the MIDI
// drivers join it then, showing the start-up phase "MIDI".
bool initMidiDriversModule()
{
    // A PMmeMidiDevice in the tree shows that the drivers have already joined, so a second run
    // adds nothing. Having no studio is not treated as a failure either.
    PStudio* studio = getStudio();
    if (!studio || studio->findDeviceOfType("PMmeMidiDevice"))
        return true;
    setHostStatusText("MIDI");
    createMidiDrivers();
    return true;
}

[[maybe_unused]] FInitializer midiDriversInitializer(&initMidiDriversModule, "PDirectMusic");

} // namespace

PStudio::PStudio()
{
    theStudio.store(this, std::memory_order_release);
    // Ownership is set before anything is added. The studio keeps the saved setups and categories
    // as its own, whereas panels are shared with others.
    pendingSetups.setOwnership(CmContainer::kOwned);
    categories.setOwnership(CmContainer::kOwned);
    panels.setOwnership(CmContainer::kShared);
    addCategory("Device Class");
    deviceTree = new PDeviceTree();
}

// stop comes first because removeAllDevices takes devices out without stopping them. The listeners
// are then released from the studio, so that none of them later notifies a destroyed object.
PStudio::~PStudio()
{
    stop();
    removeAllDevices();
    if (deviceTree)
        deviceTree->removeReference();
    for (int32_t i = 0; i < panelListeners.count(); ++i)
        panelListeners.at(i)->removeDependent(this);
    panelListeners.removeAll();
    // The pointer is cleared only if it still names this studio, so a newer one stays published.
    // The exchange writes into its first argument when it fails, hence the local copy of this.
    PStudio* self = this;
    theStudio.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

PStudio* PStudio::getInstance()
{
    return theStudio.load(std::memory_order_acquire);
}

tresult PStudio::queryInterface(const FUID& iid, void** object)
{
    if (object && (iid == IStudio::kIID || iid == IStudio::kIID2))
    {
        // The reference is added before the pointer is handed out; the cast selects the IStudio
        // part of the object, which is what the caller will use.
        addReference();
        *object = static_cast<IStudio*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// ---- Devices ----

int32_t PStudio::getDeviceCount() const
{
    return deviceTree ? deviceTree->getRoot()->countChildren() : 0;
}

// Gives nullptr for a child that is no PDevice, although getDeviceCount counts it; loops over the
// devices therefore test each result.
PDevice* PStudio::getDeviceAt(int32_t index) const
{
    return deviceTree ? cmCast<PDevice>(deviceTree->getRoot()->getChild(index)) : nullptr;
}

bool PStudio::hasDisplayName(const char* name, const PDevice* except) const
{
    for (int32_t i = 0; i < getDeviceCount(); ++i)
    {
        PDevice* device = getDeviceAt(i);
        if (device && device != except && device->getDisplayName().compare(name, kCompareDefault) == 0)
            return true;
    }
    return false;
}

void PStudio::announceChange()
{
    // Two audiences are told: those who depend on the studio and those who depend on the root node
    // of the tree.
    changed(kDevicesChanged);
    if (deviceTree && deviceTree->getRoot())
        deviceTree->getRoot()->changed(1);
}

// On false the device has not joined the tree and the caller still has to deal with its reference,
// as adopt does. Only the display name is made distinct here; the node name stays as it is.
bool PStudio::addDevice(PDevice* device, int32_t deviceFlags)
{
    if (!device || !deviceTree)
        return false;
    FNode* root = deviceTree->getRoot();
    if (root->findChild(device->getName().text()) == device)
        return false;
    const FString display = device->getDisplayName();
    if (!display.isEmpty())
    {
        if (findDeviceByName(display.text()) == device)
            return false;
        if (hasDisplayName(display.text(), device))
        {
            // The first free "name N" from 2 on.
            for (int32_t n = 2;; ++n)
            {
                // Ends the search well before n could overflow.
                if (n >= 1000000000)
                    return false;
                FString numbered(display);
                numbered.append(" ");
                numbered.append(std::to_string(n).c_str());
                if (!hasDisplayName(numbered.text(), device))
                {
                    device->setDisplayName(numbered.text());
                    break;
                }
            }
        }
    }
    device->setNodeFlags(device->getNodeFlags() | deviceFlags);
    if (!deviceTree->addDevice(device))
        return false;
    // In a running studio the device has missed the start loop, so the same steps are made up for
    // here. Before that it only joins the tree and waits for start.
    if (isStarted())
    {
        if (device->start())
        {
            device->afterStart();
            // Saved attributes are restored only after a successful start and afterStart.
            if (device->getNodeFlags() & kTakesPendingSetup)
                applyPendingSetup(device);
        }
        else
            device->setNodeFlags(device->getNodeFlags() | kStartFailed);
    }
    announceChange();
    return true;
}

// The entry takes over the caller's reference to the attributes. The name is compared with the
// node name, not the display name, and the entry has to be there before the device is added.
void PStudio::addPendingSetup(const char* nodeName, FAttributes* attributes)
{
    pendingSetups.add(new PendingSetup(nodeName, attributes));
}

void PStudio::applyPendingSetup(PDevice* device)
{
    for (int32_t i = 0; i < pendingSetups.count(); ++i)
    {
        auto* setup = static_cast<PendingSetup*>(pendingSetups.at(i));
        if (setup->name.compare(device->getName().text(), kCompareDefault) != 0)
            continue;
        if (setup->attributes)
            device->restoreAttributes(*setup->attributes);
        // Each entry serves one device. A second entry of the same name waits for the next one,
        // and returning here avoids going on with shifted indexes.
        pendingSetups.removeAt(i);
        return;
    }
}

// n counts from 0: the first device keeps its names, and n = 1 turns "Synth" into "Synth 2" for
// both node and display name. If that display name is taken, addDevice numbers it again, giving
// "Synth 2 2".
bool PStudio::addNumberedDevice(PDevice* device, int32_t n, bool keep)
{
    if (!device)
        return false;
    if (n > 0)
    {
        const std::string suffix = " " + std::to_string(n + 1);
        FString name(device->getName());
        name.append(suffix.c_str());
        FString display(device->getDisplayName());
        display.append(suffix.c_str());
        if (deviceTree->getRoot()->findChild(name.text()) == device || findDeviceByName(display.text()) == device)
            return false;
        device->setName(name.text());
        device->setDisplayName(display.text());
    }
    return addDevice(device, keep ? kCreatedByInterface : kCreatedByInterface | 0x02);
}

bool PStudio::removeDevice(PDevice* device)
{
    if (!device)
        return false;
    // The user is told and the device stays. The IStudio overload tests the same flag beforehand,
    // so a call through the interface is refused without an alert.
    if (device->getNodeFlags() & kNotRemovable)
    {
        const FString message =
            fillPlaceholder(translateText("This device \"%s\" can not be removed."), device->getDisplayName().text());
        showQuestionAlert(message.text(), "OK", nullptr);
        return false;
    }
    // A device whose start failed was never running, so it is not stopped.
    if (isStarted() && !(device->getNodeFlags() & kStartFailed))
        device->stop();
    // The device may be gone after its reference is released, so it must not be used below this
    // point.
    if (deviceTree->removeDevice(device))
        device->removeReference();
    announceChange();
    return true;
}

bool PStudio::removeAllDevices()
{
    // Runs from the last child to the first, so a removal does not shift the indexes still to
    // come. kNotRemovable is not asked here.
    if (deviceTree)
        for (int32_t i = getDeviceCount() - 1; i >= 0; --i)
        {
            FNode* node = deviceTree->getRoot()->getChild(i);
            if (deviceTree->removeDevice(cmCast<PDeviceNode>(node)))
                node->removeReference();
        }
    panels.removeAll();
    closePanelStrip();
    return true;
}

PDevice* PStudio::findDeviceByNodeName(const char* name) const
{
    // Looks in the tree of the published studio, whichever object the call is made on, and
    // compares node names; findDeviceByName compares display names.
    PStudio* studio = getInstance();
    if (!name || !studio || !studio->deviceTree)
        return nullptr;
    return cmCast<PDevice>(studio->deviceTree->getRoot()->findChild(name));
}

PDevice* PStudio::findDeviceByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < getDeviceCount(); ++i)
    {
        PDevice* device = getDeviceAt(i);
        if (device && device->getDisplayName().compare(name, kCompareDefault) == 0)
            return device;
    }
    return nullptr;
}

PDevice* PStudio::findDeviceOfType(const char* className) const
{
    // Asks isTypeOf, whereas countDevicesOfClass and getDeviceOfClass compare the text of the
    // class name.
    for (int32_t i = 0; i < getDeviceCount(); ++i)
    {
        PDevice* device = getDeviceAt(i);
        if (device && device->isTypeOf(className))
            return device;
    }
    return nullptr;
}

// A category already present is not added twice; null counts as the empty text.
void PStudio::addCategory(const char* text)
{
    for (int32_t i = 0; i < categories.count(); ++i)
        if (static_cast<CmString*>(categories.at(i))->compare(text ? text : "", kCompareDefault) == 0)
            return;
    categories.add(new CmString(text ? text : ""));
}

// ---- Life cycle ----

void PStudio::postDetection()
{
    // Posting leaves the work to a later notify, so detection does not run inside start or update.
    // stop cancels with the same IStudio pointer, which has to match the one used here.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->postMessage(static_cast<IStudio*>(this), new FMessage(kDetectDevices));
}

bool PStudio::start()
{
    if (isStarted())
        return true;
    // Dropped before the first device starts, so a start does not meet entries left from earlier.
    if (FDefaultPool* pool = getDefaultPool())
        pool->removeDefaults("MIDIPortReassign");
    for (int32_t i = 0; i < getDeviceCount(); ++i)
    {
        PDevice* device = getDeviceAt(i);
        if (!device)
            continue;
        if (getHostApplication())
            setHostStatusText(device->getDisplayName().text());
        // One failure does not end the loop; the flag makes stop and removeDevice pass over this
        // device.
        if (!device->start())
            device->setNodeFlags(device->getNodeFlags() | kStartFailed);
    }
    // A second pass, so that afterStart runs when the start of each device has been tried and one
    // device can look for another.
    for (int32_t i = 0; i < getDeviceCount(); ++i)
        if (PDevice* device = getDeviceAt(i))
            device->afterStart();
    // Set only after both passes: until then addDevice merely puts a device into the tree and does
    // not start it.
    flags |= kStarted;
    postDetection();
    PPortRegistry::instance().addDependent(this);
    return true;
}

bool PStudio::stop()
{
    if (!isStarted())
        return true;
    // Left first, so that a port change during the shutdown posts no new detection.
    PPortRegistry::instance().removeDependent(this);
    // Devices stop in the reverse of their starting order.
    for (int32_t i = getDeviceCount() - 1; i >= 0; --i)
    {
        PDevice* device = getDeviceAt(i);
        if (device && !(device->getNodeFlags() & kStartFailed))
            device->stop();
        // No message of a device is delivered after it stopped.
        if (FDependencies* dependencies = FDependencies::getInstance())
            dependencies->flushDeferred();
    }
    closePanelStrip();
    flags &= ~kStarted;
    // A detection still waiting would otherwise reach notify after the studio has stopped.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(static_cast<IStudio*>(this));
    return true;
}

void PStudio::update(CmObject* sender, int32_t code)
{
    // The two cases of a destroyed sender come before the isStarted test, because a strip or a
    // listener can go away while the studio is not running and its pointer must be dropped even
    // then.
    if (sender && sender == panelStrip && code == kDestroyed)
    {
        panelStrip->removeDependent(this);
        panelStrip = nullptr;
        return;
    }
    if (sender && code == kDestroyed && panelListeners.containsIdentical(sender))
    {
        panelListeners.remove(sender);
        return;
    }
    if (!isStarted())
        return;
    // There is no return here: after the detection is posted, the devices hear of the port change
    // as well.
    if (sender == &PPortRegistry::instance() && code == PPortRegistry::kPortsChanged)
        postDetection();
    for (int32_t i = 0; i < getDeviceCount(); ++i)
        if (PDevice* device = getDeviceAt(i))
            device->update(sender, code);
}

// Returns 1 for a message dealt with here and 0 for one left to others.
int32_t PStudio::notify(FMessage& message)
{
    if (message.isNamed(kDetectDevices))
    {
        detectDevices("Remote Devices", "Plug and Play");
        return 1;
    }
    if (message.isNamed("MenuSelect"))
    {
        const int64_t tag = message.getIntAttribute("Tag");
        // The low 12 bits carry the panel index, 0 to 4095, and the rest must equal kPanelMenuTag.
        // The tag kPanelMenuTag + 3 opens panel 3.
        if ((tag & ~int64_t(0xFFF)) != kPanelMenuTag)
            return 0;
        openPanel(int32_t(tag & 0xFFF));
        return 1;
    }
    if (message.isNamed("Interpret"))
    {
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        if (!action || !action->getCategory().equals("Devices"))
            return 0;
        // "Setup" is declined with 0. Other names are taken as panel names, and the answer is 1
        // even if no panel has that name.
        if (action->getName().equals("Show Panels"))
            showPanelStrip();
        else if (action->getName().equals("Setup"))
            return 0;
        else
            openPanelByName(action->getName().text());
        return 1;
    }
    if (message.isNamed("Quitting"))
    {
        // The answers of the devices are ignored, so none of them can hold up the others.
        for (int32_t i = 0; i < getDeviceCount(); ++i)
            if (PDevice* device = getDeviceAt(i))
                device->notify(message);
        return 1;
    }
    return 0;
}

void PStudio::detectDevices(const char* category, const char* subCategory)
{
    FComponentRegistry* registry = FComponentRegistry::getInstance();
    if (!registry)
        return;
    // Lives until the program ends, so a component that keeps the pointer after terminate does not
    // hold a dangling one.
    static StudioHostContext context;
    const int32_t count = registry->countComponentsInCategory("Device Detection");
    for (int32_t i = 0; i < count; ++i)
    {
        CmObject* component = registry->createComponentInCategory(nullptr, "Device Detection", i);
        if (!component)
            continue;
        void* base = nullptr;
        void* detection = nullptr;
        component->queryInterface(IServiceComponent::kIID, &base);
        component->queryInterface(IDeviceDetection::kIID, &detection);
        auto* service = static_cast<IServiceComponent*>(base);
        auto* detector = static_cast<IDeviceDetection*>(detection);
        // A component needs both interfaces. It is asked and run only between a successful
        // initialize and terminate.
        if (service && detector && service->initialize(&context) == kResultOk)
        {
            IDeviceDetection::Info info{};
            // The category must match exactly, while a null subCategory lets any pass. A null
            // category matches nothing.
            if (detector->getInfo(&info) == kResultOk && info.category && category &&
                std::string(info.category) == category &&
                (!subCategory || (info.subCategory && std::string(info.subCategory) == subCategory)))
                detector->run();
            service->terminate();
        }
        // Up to three references are given back: one for each interface obtained and the one from
        // the creation.
        if (service)
            service->release();
        if (detector)
            detector->release();
        component->removeReference();
    }
}

// ---- Settings ----

bool PStudio::setObjectSetting(const char* group, const char* key, CmObject* object)
{
    // Without a default pool the setting is not stored and the answer is false.
    FDefaultPool* pool = getDefaultPool();
    return pool && pool->setObject(group, key, object, 0);
}

bool PStudio::setIntSetting(const char* group, const char* key, int32_t value)
{
    FDefaultPool* pool = getDefaultPool();
    return pool && pool->setInt(group, key, value);
}

CmObject* PStudio::getObjectSetting(const char* group, const char* key)
{
    FDefaultPool* pool = getDefaultPool();
    return pool ? pool->getObject(group, key, "CmObject", 0) : nullptr;
}

bool PStudio::getIntSetting(const char* group, const char* key, int32_t& value)
{
    // Without a pool the answer is false and value keeps what the caller put in, so a preset
    // default survives.
    FDefaultPool* pool = getDefaultPool();
    return pool && pool->findInt(group, key, value);
}

bool PStudio::isModified() const
{
    for (int32_t i = 0; i < getDeviceCount(); ++i)
    {
        PDevice* device = getDeviceAt(i);
        // Only devices with at least one of the two flags take part; changes in others do not make
        // the studio modified.
        if (device && (device->getNodeFlags() & (kTakesPendingSetup | kCountsForModified)) &&
            PDeviceNode::isModified(device))
            return true;
    }
    return false;
}

void PStudio::clearModified()
{
    for (int32_t i = 0; i < getDeviceCount(); ++i)
    {
        PDevice* device = getDeviceAt(i);
        // The mask has to be the one isModified uses, or a device counted there would keep the
        // studio modified after this call.
        if (device && (device->getNodeFlags() & (kTakesPendingSetup | kCountsForModified)))
            PDeviceNode::clearModified(device);
    }
}

// ---- IStudio ----

IDeviceNode* PStudio::getDevice(int32_t index)
{
    PDevice* device = getDeviceAt(index);
    return device ? device->getDeviceNodeFace() : nullptr;
}

int32_t PStudio::countDevicesOfClass(const char* className)
{
    int32_t count = 0;
    for (int32_t i = 0; i < getDeviceCount(); ++i)
    {
        PDevice* device = getDeviceAt(i);
        if (device && device->getClassNameText().compare(className ? className : "", kCompareDefault) == 0)
            ++count;
    }
    return count;
}

// n counts from 0 in tree order, using the comparison of countDevicesOfClass, so valid values run
// up to that count minus one. With n = 1 the first match lowers n to 0 and the second is returned.
IDeviceNode* PStudio::getDeviceOfClass(const char* className, int32_t n)
{
    for (int32_t i = 0; i < getDeviceCount(); ++i)
    {
        PDevice* device = getDeviceAt(i);
        if (device && device->getClassNameText().compare(className ? className : "", kCompareDefault) == 0)
            if (n-- == 0)
                return device->getDeviceNodeFace();
    }
    return nullptr;
}

// Takes charge of the component: it either joins the tree or is released here, also when it is no
// PDevice. Callers must not release it themselves.
IDeviceNode* PStudio::adopt(CmObject* component, int32_t n, bool keep)
{
    auto* device = cmCast<PDevice>(component);
    if (device && addNumberedDevice(device, n, keep))
        return device->getDeviceNodeFace();
    if (component)
        component->removeReference();
    return nullptr;
}

IDeviceNode* PStudio::createDeviceById(const FUID& classId, int32_t n, bool keep)
{
    FComponentRegistry* registry = FComponentRegistry::getInstance();
    if (!registry || !classId.isValid())
        return nullptr;
    return adopt(registry->createComponentById(nullptr, classId), n, keep);
}

IDeviceNode* PStudio::createDeviceByKeys(const char* name, const char* key, int32_t n, bool keep)
{
    FComponentRegistry* registry = FComponentRegistry::getInstance();
    if (!registry || !name || !key)
        return nullptr;
    return adopt(registry->createComponentByKeys(nullptr, name, key), n, keep);
}

tresult PStudio::removeDevice(FUnknown* unknown)
{
    auto* device = unknown ? cmCast<PDevice>(cmObjectOf(unknown)) : nullptr;
    if (!device || (device->getNodeFlags() & kNotRemovable))
        return kInvalidArgument;
    return removeDevice(device) ? kResultOk : kResultFalse;
}

// ---- Device panels ----

PDevicePanel::PDevicePanel(const char* name, CreateFunction create, void* argument)
    : name(name ? name : ""), createFunction(create), argument(argument)
{
}

// The view is not taken over, as it belongs to the window opened for the other panel.
PDevicePanel::PDevicePanel(const PDevicePanel& other)
    : CmObject(other), name(other.name), createFunction(other.createFunction), argument(other.argument)
{
}

// Ends the dependency, so a view that outlives the panel does not notify a destroyed one.
PDevicePanel::~PDevicePanel() { setView(nullptr); }

// Keeps exactly one dependency, on the current view. The view is not owned; update hears of its
// end and clears the pointer, after which openPanel makes a new one.
void PDevicePanel::setView(UView* made)
{
    if (view)
        view->removeDependent(this);
    view = made;
    if (view)
        view->addDependent(this);
}

void PDevicePanel::update(CmObject* sender, int32_t code)
{
    // The window took the view along: what is left of it is no view to open.
    if (sender && sender == view && code == kDestroyed)
        setView(nullptr);
}

UView* PDevicePanel::create(bool show) { return createFunction ? createFunction(argument, this, show) : nullptr; }

void PStudio::addDevicePanel(PDevicePanel* panel)
{
    if (!panel)
        return;
    panels.add(panel);
    // An open strip was made before this panel joined, so it is closed; the next showPanelStrip
    // makes a new one.
    closePanelStrip();
}

int32_t PStudio::countPanels() const { return panels.count(); }

PDevicePanel* PStudio::getPanel(int32_t index) const
{
    // An index out of range gives nullptr, so menu tags and callers' indexes need no test of their
    // own.
    return index >= 0 && index < panels.count() ? cmCast<PDevicePanel>(panels.at(index)) : nullptr;
}

bool PStudio::getPanelName(int32_t index, FString& out) const
{
    PDevicePanel* panel = getPanel(index);
    if (!panel)
        return false;
    out = panel->getName();
    return true;
}

// Works as a switch: the first call makes the window, a call while it is behind others brings it
// forward, and a call while it is in front closes it. A UPanel is closed without the step to the
// front. nullptr is therefore also the answer after closing.
UWindow* PStudio::openPanel(int32_t index)
{
    PDevicePanel* panel = getPanel(index);
    if (!panel)
        return nullptr;
    if (!panel->getView())
        return createPanelWindow(panel, true);
    UWindow* window = panel->getView()->getWindow();
    if (!window)
        return nullptr;
    UController* controller = UController::getInstance();
    if (!window->isTypeOf("UPanel") && controller && !controller->isWindowInFront(window))
    {
        controller->bringWindowToFront(window);
        return window;
    }
    // An open modal window keeps the panel from being closed, unless the controller is ending.
    if ((controller && controller->isEnding()) || !controller || !controller->getModalWindow())
        window->destroy();
    return nullptr;
}

UWindow* PStudio::openPanelByName(const char* name)
{
    // The first panel of that name is used, and since openPanel does the work, a panel already in
    // front is closed.
    for (int32_t i = 0; i < panels.count(); ++i)
        if (PDevicePanel* panel = getPanel(i); panel && panel->getName().equals(name ? name : ""))
            return openPanel(i);
    return nullptr;
}

UWindow* PStudio::createPanelWindow(PDevicePanel* panel, bool show)
{
    if (!panel)
        return nullptr;
    UView* view = panel->create(show);
    if (!view)
        return nullptr;
    // Registered before the window is made, so the panel already follows the view if it is
    // destroyed along the way.
    panel->setView(view);
    UWindow* window = nullptr;
    // The view may be a window itself, may make its own through setWindowMode, or is put into a
    // new document window.
    if (view->isTypeOf("UWindow"))
    {
        window = static_cast<UWindow*>(view);
    }
    else if (auto* base = cmCast<UBaseView>(view))
    {
        window = base->setWindowMode(4, false, show);
    }
    else
    {
        // The document window's own rectangle is as large as the view, from 100, 100.
        const int32_t w = view->getWidth(), h = view->getHeight();
        // A view of 300 by 200 gives the window the rectangle 100, 100, 400, 300, and the view
        // itself moves to 0, 0, 300, 200.
        window = new UDocWindow(URect(100, 100, 100 + w, 100 + h), 0xFF, view->getName());
        view->setSize(URect(0, 0, w, h), false);
        window->addView(view);
    }
    if (!window)
        return nullptr;
    if (show)
        window->show();
    FMessage message("Device Panel OpenClose");
    message.setStringAttribute("ID", panel->getName().text());
    message.setObjectAttribute("Window", window, false);
    // A listener may leave the list while it hears of the window.
    CmLinkedList listeners;
    for (int32_t i = 0; i < panelListeners.count(); ++i)
        listeners.add(panelListeners.at(i));
    // The copy fixes the order, while the test against the live list skips a listener that left
    // during an earlier call and may no longer exist.
    for (int32_t i = 0; i < listeners.count(); ++i)
        if (panelListeners.containsIdentical(listeners.at(i)))
            listeners.at(i)->notify(message);
    listeners.removeAll();
    return window;
}

void PStudio::showPanelStrip()
{
    if (UWindow* strip = getPanelStrip())
    {
        strip->toFront();
        return;
    }
    auto* strip = new PPanelStrip(this);
    panelStrip = strip;
    // As a dependent the studio hears when the user closes the strip, and update then clears the
    // pointer so that a new one can be made.
    panelStrip->addDependent(this);
}

// The cast holds because only showPanelStrip gives the member a value other than null, and that is
// a PPanelStrip.
UWindow* PStudio::getPanelStrip() const { return static_cast<UWindow*>(panelStrip); }

void PStudio::closePanelStrip()
{
    if (!panelStrip)
        return;
    UWindow* strip = getPanelStrip();
    // Detached and cleared before destroy, so the notice of destruction does not come back to
    // update and no call made meanwhile finds a dying strip.
    panelStrip->removeDependent(this);
    panelStrip = nullptr;
    strip->destroy();
}

void PStudio::addPanelListener(CmObject* listener)
{
    if (!listener || panelListeners.containsIdentical(listener))
        return;
    panelListeners.add(listener);
    // The studio depends on the listener, not the reverse, so that update can drop a listener that
    // is destroyed without being removed.
    listener->addDependent(this);
}

void PStudio::removePanelListener(CmObject* listener)
{
    // An unknown listener is ignored, which keeps removeDependent paired with the addDependent
    // made when it was added.
    if (!listener || !panelListeners.containsIdentical(listener))
        return;
    panelListeners.remove(listener);
    listener->removeDependent(this);
}
