#include "host/framework/PPortRegistry.h"

#include <algorithm>

#include "framework/core/CmArray.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/persistence/FXmlArchive.h"

namespace {

// The trimmed parts of a "|"-joined text.
std::vector<FString> splitSubtypes(const FString& joined)
{
    std::vector<FString> parts;
    CmArray list;
    list.setOwnership(CmContainer::kOwned);
    splitStringToList(joined.text(), list, '|', true);
    for (int32_t i = 0; i < list.count(); ++i)
        if (auto* part = cmCast<CmString>(list.at(i)))
            parts.emplace_back(part->text());
    return parts;
}

void appendAlternative(FString& field, const char* text)
{
    if (!field.isEmpty())
        field.append("|");
    field.append(text ? text : "");
}

bool isSystemPort(PPort* port)
{
    return port->isSubtype("system");
}

} // namespace

// ---- Start-up ----

namespace {

FUnknown* createPortRegistryFace()
{
    PPortRegistry& registry = PPortRegistry::instance();
    registry.addReference();
    return static_cast<IPortRegistry*>(&registry);
}

void savePortSetup()
{
    PPortRegistry::instance().save();
}

// Before the devices are built and register their ports: the stored port
// settings are read, and the file is written whenever the settings are.
bool startPortRegistry()
{
    registerHostClass(IPortRegistry::kIID, &createPortRegistryFace);
    FDefaultPool::addSaveCallback(&savePortSetup);
    PPortRegistry::instance().load(); // a missing or damaged file leaves the defaults
    return true;
}

FPreInitializer portRegistryHook(&startPortRegistry, "PPortRegistry");

} // namespace

// ---- PortQuery ----

void PortQuery::addAlternative(const char* subtype)
{
    appendAlternative(subtypes, subtype);
}

void PortQuery::addExclusion(const char* subtype)
{
    appendAlternative(excludedSubtypes, subtype);
}

bool PortQuery::matches(PPort* port) const
{
    if (!port)
        return false;
    if ((visibility == kVisible && !port->isVisible()) || (visibility == kHiddenOnly && port->isVisible()))
        return false;
    if ((state == kConnected && !port->isConnected()) || (state == kUnconnected && port->isConnected()))
        return false;
    if ((direction == kOutputs && !port->isOutput()) || (direction == kInputs && port->isOutput()))
        return false;
    if (!type.isEmpty() && !port->isType(type.text()))
        return false;
    if (!excludedSubtypes.isEmpty())
        for (const FString& subtype : splitSubtypes(excludedSubtypes))
            if (port->isSubtype(subtype.text()))
                return false;
    if (!subtypes.isEmpty())
    {
        bool any = false;
        for (const FString& subtype : splitSubtypes(subtypes))
            any = any || port->isSubtype(subtype.text());
        if (!any)
            return false;
    }
    if (device && port->getOwner() != device)
        return false;
    return std::find(excludedPorts.begin(), excludedPorts.end(), port) == excludedPorts.end();
}

// ---- PPortRegistry ----

PPortRegistry& PPortRegistry::instance()
{
    static PPortRegistry registry;
    return registry;
}

PPortRegistry::~PPortRegistry()
{
    removeAllSettings();
}

tresult PPortRegistry::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IPortRegistry::kIID)
    {
        addReference();
        *object = static_cast<IPortRegistry*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

int32_t PPortRegistry::notify(FMessage& message)
{
    // Alias ports ask to be checked after their last connection went; the
    // request is answered as handled.
    return message.isNamed("CheckAliasPort") ? 1 : 0;
}

bool PPortRegistry::registerPort(PPort* port)
{
    if (!port)
        return false;
    port->setFlags(port->getFlags() | PPort::kRegistered);
    port->assignIndex();
    FString id;
    if (port->getID(id) && isSystemPort(port))
        if (FAttributes* stored = findSettings(id.text()))
            port->restoreSettings(*stored);
    ports.push_back(port);
    portChanged(port, kPortsChanged);
    return true;
}

bool PPortRegistry::unregisterPort(PPort* port)
{
    if (!port || !(port->getFlags() & PPort::kRegistered))
        return false;
    port->setFlags(port->getFlags() & ~PPort::kRegistered);
    ports.erase(std::remove(ports.begin(), ports.end(), port), ports.end());
    if (isSystemPort(port))
        storePortSettings(port);
    portChanged(port, kPortsChanged);
    return true;
}

PPort* PPortRegistry::getPort(int32_t index) const
{
    return index >= 0 && index < int32_t(ports.size()) ? ports[size_t(index)] : nullptr;
}

PPort* PPortRegistry::getPortByIndex(int32_t number) const
{
    for (PPort* port : ports)
        if (port->getIndex() == number)
            return port;
    return nullptr;
}

bool PPortRegistry::findPorts(const PortQuery& query, CmContainer& result) const
{
    for (PPort* port : ports)
        if (query.matches(port))
            result.add(port);
    return !result.isEmpty();
}

PPort* PPortRegistry::findPortByID(const char* id) const
{
    for (PPort* port : ports)
    {
        FString own;
        if (port->getID(own) && own.compare(id ? id : "", kCompareDefault) == 0)
            return port;
    }
    return nullptr;
}

void PPortRegistry::portChanged(PPort* port, int32_t code)
{
    deferChanged(code);
    for (PPortListener* listener : std::vector<PPortListener*>(listeners))
        listener->portChanged(port, code);
}

void PPortRegistry::storePortSettings(PPort* port)
{
    FString id;
    if (!port || !port->getID(id))
        return;
    FAttributes* entry = findSettings(id.text());
    if (!entry)
    {
        entry = new FAttributes();
        settings.push_back(entry);
    }
    entry->removeAll();
    entry->setString("ID", id.text());
    port->storeSettings(*entry);
}

FAttributes* PPortRegistry::findSettings(const char* id) const
{
    for (FAttributes* entry : settings)
    {
        const char* stored = entry->getCString("ID");
        if (stored && FString(stored).compare(id ? id : "", kCompareDefault) == 0)
            return entry;
    }
    return nullptr;
}

void PPortRegistry::addSettings(FAttributes* entry)
{
    if (entry)
        settings.push_back(entry);
}

void PPortRegistry::removeAllSettings()
{
    for (FAttributes* entry : settings)
        entry->removeReference();
    settings.clear();
}

bool PPortRegistry::load()
{
    FAttributes file;
    if (!loadAttributesFromFile(kFileName, kDocumentName, file))
    {
        // Missing: nothing to read. Present but unreadable: keep it.
        damagedFile = objectFileExists(kFileName);
        return false;
    }
    damagedFile = false;
    removeAllSettings();
    const int32_t count = file.countListItems("Settings");
    for (int32_t i = 0; i < count; ++i)
    {
        FAttributes* item = file.nextFromSubList("Settings");
        if (!item)
            break;
        settings.push_back(item); // keeps the reference handed over
    }
    // Port id mappings ("Mappings") are read by the id mapping support.
    return true;
}

namespace {

// Copies the file's bytes to another settings file.
bool copyObjectFile(const char* from, const char* to)
{
    FStream* in = openObjectFileForLoad(from);
    if (!in)
        return false;
    releaseObjectPointer holdIn(in);
    FNPath* backup = nullptr;
    FStream* out = openObjectFileForSave(to, false, backup);
    bool ok = out != nullptr;
    char buffer[4096];
    for (int64_t n; ok && (n = in->read(buffer, sizeof buffer)) > 0;)
        ok = out->write(buffer, n) == n;
    ok = closeObjectFileForSave(out, to) && ok;
    return finishObjectFileSave(ok, to, backup);
}

} // namespace

bool PPortRegistry::save()
{
    for (PPort* port : ports)
        if (isSystemPort(port))
            storePortSettings(port);
    FAttributes file;
    for (FAttributes* entry : settings)
        if (entry->countValues() > 0)
        {
            entry->addReference();
            file.addToSubList("Settings", entry);
        }
    if (damagedFile)
    {
        // The file we could not read is the user's: it goes aside first.
        if (!copyObjectFile(kFileName, kDamagedFileName))
            return false;
        damagedFile = false;
    }
    if (file.countValues() == 0)
        return !objectFileExists(kFileName) || removeObjectFile(kFileName);
    return saveAttributesToFile(kFileName, kDocumentName, file, false);
}

void PPortRegistry::addListener(PPortListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

void PPortRegistry::removeListener(PPortListener* listener)
{
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

IPort* PPortRegistry::getPortFace(int32_t index)
{
    PPort* port = getPort(index);
    return port ? static_cast<IPort*>(port) : nullptr;
}

IPort* PPortRegistry::findPortFaceByID(const char* id)
{
    PPort* port = findPortByID(id);
    return port ? static_cast<IPort*>(port) : nullptr;
}

tresult PPortRegistry::unregisterPortFace(FUnknown* unknown)
{
    auto* port = cmCast<PPort>(cmObjectOf(unknown));
    if (!port)
        return kInvalidArgument;
    port->disconnectAll();
    return unregisterPort(port) ? kResultOk : kResultFalse;
}

tresult PPortRegistry::makePortID(FUnknown* stringObject, const char* deviceName, const char* portName, bool isOutput)
{
    if (!stringObject)
        return kInvalidArgument;
    FString id;
    ::makePortID(id, deviceName, portName, isOutput);
    static_cast<FStringObject*>(stringObject)->setText(id.text());
    return kResultOk;
}
