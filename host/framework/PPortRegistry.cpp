#include "host/framework/PPortRegistry.h"

#include <algorithm>
#include <utility>

#include "framework/core/CmArray.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/persistence/FXmlArchive.h"
#include "host/framework/PAliasPort.h"
#include "host/framework/PPortIDMapping.h"
#include "host/framework/PPortValue.h"

namespace {

// The trimmed parts of a "|"-joined text.
std::vector<FString> splitSubtypes(const FString& joined)
{
    std::vector<FString> parts;
    CmArray list;
    // The list owns the strings the split creates and frees them on return, so their texts are
    // copied into parts first.
    list.setOwnership(CmContainer::kOwned);
    splitStringToList(joined.text(), list, '|', true);
    for (int32_t i = 0; i < list.count(); ++i)
        if (auto* part = cmCast<CmString>(list.at(i)))
            parts.emplace_back(part->text());
    return parts;
}

void appendAlternative(FString& field, const char* text)
{
    // The bar goes in only between two entries: "a" added to an empty field gives "a", and adding
    // "b" then gives "a|b".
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
    // The caller gets a reference of its own to the one shared registry; no second registry is
    // made.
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

// Constructing this static object hands startPortRegistry to the framework's start-up; no other
// code here calls it.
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
    // Each test can only reject, so a port passes when none of the set conditions fails. An empty
    // type or subtype text, a null device and the "any" values leave their condition out.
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
    // One matching exclusion is enough to reject the port, even when it also has a wanted subtype.
    if (!excludedSubtypes.isEmpty())
        for (const FString& subtype : splitSubtypes(excludedSubtypes))
            if (port->isSubtype(subtype.text()))
                return false;
    if (!subtypes.isEmpty())
    {
        // Alternatives are joined by "or": with "a|b" a port of subtype b passes, and one that has
        // neither is refused.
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
    // Built on the first call, so start-up code can use the registry whatever order the static
    // objects are constructed in.
    static PPortRegistry registry;
    return registry;
}

PPortRegistry::~PPortRegistry()
{
    // Messages still queued for this object must go first, since they would otherwise reach a
    // destroyed registry.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    removeAllSettings();
    removeAllMappings();
    // Only alias ports are released here; the other entries of ports were never referenced by the
    // registry.
    for (PAliasPort* port : aliasPorts)
        port->removeReference();
    aliasPorts.clear();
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
    // Alias ports ask to be checked after their last connection went.
    if (!message.isNamed("CheckAliasPort"))
        return 0;
    // removeAliasPort checks again whether the port is an alias without connections, so a port
    // connected anew since the message was sent stays. The message counts as handled either way.
    if (auto* port = cmCast<PPort>(message.getObjectAttribute("Port")))
        removeAliasPort(port);
    return 1;
}

bool PPortRegistry::registerPort(PPort* port)
{
    if (!port)
        return false;
    port->setFlags(port->getFlags() | PPort::kRegistered);
    port->assignIndex();
    FString id;
    // A port without an id can neither replace an alias port nor find stored settings, but it is
    // still listed.
    if (port->getID(id)) {
        // The port stood in for by an alias port takes its connections.
        if (PAliasPort* alias = findAliasPort(id.text()); alias && alias != port)
            port->transferConnections(alias);
        if (isSystemPort(port))
            if (FAttributes* stored = findSettings(id.text()))
                port->restoreSettings(*stored);
    }
    // Listing and announcing come last, so listeners already see the port with its connections,
    // user name and visibility in place.
    ports.push_back(port);
    portChanged(port, kPortsChanged);
    return true;
}

bool PPortRegistry::unregisterPort(PPort* port)
{
    if (!port || !(port->getFlags() & PPort::kRegistered))
        return false;
    // The flag falls before portChanged runs, so whoever is told can see from it that the port has
    // left.
    port->setFlags(port->getFlags() & ~PPort::kRegistered);
    ports.erase(std::remove(ports.begin(), ports.end(), port), ports.end());
    // save only refreshes the settings of ports still listed. Without this step, changes made to
    // the port since the last save would be lost when its device goes.
    if (isSystemPort(port))
        storePortSettings(port);
    portChanged(port, kPortsChanged);
    return true;
}

PPort* PPortRegistry::getPort(int32_t index) const
{
    // The index is a position in the list and shifts when an earlier port leaves; getPortByIndex
    // takes the number the port itself carries.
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
    // The answer looks at the whole container, so the caller should pass an empty one: entries it
    // held before also make the result true.
    return !result.isEmpty();
}

PPort* PPortRegistry::findPortByID(const char* id) const
{
    for (PPort* port : ports)
    {
        // Ports without an id are skipped, so a null id, compared as empty text, does not find
        // them.
        FString own;
        if (port->getID(own) && own.compare(id ? id : "", kCompareDefault) == 0)
            return port;
    }
    return nullptr;
}

PPort* PPortRegistry::findPortByID(const char* id, bool resolve)
{
    // as_const picks the overload that only compares ids; the plain call would come back to this
    // method.
    PPort* port = std::as_const(*this).findPortByID(id);
    if (!port && resolve)
        port = resolvePortID(id, true);
    return port;
}

PPortIDMapping* PPortRegistry::getMapping(int32_t index) const
{
    return index >= 0 && index < int32_t(mappings.size()) ? mappings[size_t(index)] : nullptr;
}

void PPortRegistry::addMapping(PPortIDMapping* mapping)
{
    if (mapping)
        mappings.push_back(mapping);
}

void PPortRegistry::removeAllMappings()
{
    for (PPortIDMapping* mapping : mappings)
        mapping->removeReference();
    mappings.clear();
}

PAliasPort* PPortRegistry::findAliasPort(const char* id) const
{
    // Goes by the id text of the descriptor the alias port was created from, which is the id the
    // missing port was asked for under.
    for (PAliasPort* port : aliasPorts)
        if (PPortDescriptor* descriptor = port->getDescriptor())
            if (descriptor->id.compare(id ? id : "", kCompareDefault) == 0)
                return port;
    return nullptr;
}

PAliasPort* PPortRegistry::createAliasPort(PPortDescriptor* descriptor)
{
    auto* port = new PAliasPort(descriptor);
    port->setFlags(port->getFlags() | PPort::kRegistered);
    port->assignIndex();
    // The alias port is listed like any other, so queries and lookups see it, but it skips
    // registerPort: it takes over no connections and restores no settings.
    ports.push_back(port);
    aliasPorts.push_back(port); // keeps the creation reference
    portChanged(port, kPortsChanged);
    return port;
}

bool PPortRegistry::removeAliasPort(PPort* port)
{
    auto it = std::find(aliasPorts.begin(), aliasPorts.end(), port);
    // Refuses a port that is not an alias and an alias still in use, so callers can ask at any
    // time.
    if (it == aliasPorts.end() || port->countConnections() > 0)
        return false;
    ports.erase(std::remove(ports.begin(), ports.end(), port), ports.end());
    aliasPorts.erase(it);
    port->setFlags(port->getFlags() & ~PPort::kRegistered);
    // The listeners still see the port; it goes after them.
    portChanged(port, kPortsChanged);
    port->removeReference();
    return true;
}

PPort* PPortRegistry::resolvePortID(const char* id, bool create)
{
    const char* text = id ? id : "";
    for (PPortIDMapping* mapping : mappings)
        if (mapping->getSourceID().compare(text, kCompareDefault) == 0) {
            // The target is looked up by plain id, so mappings do not chain: with A to B and B to
            // C, asking for A finds B or nothing, never C. If B is missing, the search goes on to
            // the descriptors with A.
            if (PPort* port = std::as_const(*this).findPortByID(mapping->getDestID().text()))
                return port;
            break; // only the first mapping of an id counts
        }
    // Without descriptors no alias port can be created, even when create is set.
    if (!descriptors)
        return nullptr;
    PPortDescriptor* descriptor = nullptr;
    for (PPortDescriptor* candidate : *descriptors)
        if (candidate && candidate->id.compare(text, kCompareDefault) == 0) {
            descriptor = candidate;
            break;
        }
    if (!descriptor)
        return nullptr;
    // Among the matching ports the one with the fewest connections wins, which spreads connections
    // over equal ports. With 2, 0 and 0 connections the second port is taken, because a tie keeps
    // the earlier one.
    PPort* best = nullptr;
    int32_t fewest = 0;
    for (PPort* port : ports)
        if (descriptor->matches(port)) {
            const int32_t connections = port->countConnections();
            if (!best || connections < fewest) {
                best = port;
                fewest = connections;
            }
        }
    if (best)
        return best;
    return create ? createAliasPort(descriptor) : nullptr;
}

void PPortRegistry::portChanged(PPort* port, int32_t code)
{
    // The port choices first, so that what the dependents redraw is current.
    PPortValue::updatePortValues(port, code);
    deferChanged(code);
    // The loop runs over a copy, so a listener may add or remove listeners in its callback without
    // upsetting the iteration.
    for (PPortListener* listener : std::vector<PPortListener*>(listeners))
        listener->portChanged(port, code);
}

void PPortRegistry::storePortSettings(PPort* port)
{
    FString id;
    if (!port || !port->getID(id))
        return;
    FAttributes* entry = findSettings(id.text());
    // An id keeps one entry: a known one is emptied and refilled, a new one stays in settings with
    // its creation reference.
    if (!entry)
    {
        entry = new FAttributes();
        settings.push_back(entry);
    }
    entry->removeAll();
    // The id has to be written again after removeAll, since findSettings recognises an entry by
    // it.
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
    // The old lists are dropped only once the file has been read, so a failed load leaves the
    // settings and mappings in memory as they were.
    removeAllSettings();
    const int32_t count = file.countListItems("Settings");
    for (int32_t i = 0; i < count; ++i)
    {
        FAttributes* item = file.nextFromSubList("Settings");
        if (!item)
            break;
        settings.push_back(item); // keeps the reference handed over
    }
    removeAllMappings();
    const int32_t mappingCount = file.countListItems("Mappings");
    for (int32_t i = 0; i < mappingCount; ++i)
    {
        FAttributes* item = file.nextFromSubList("Mappings");
        if (!item)
            break;
        auto* mapping = new PPortIDMapping;
        if (mapping->restoreAttributes(*item))
            mappings.push_back(mapping);
        else
            mapping->removeReference(); // an item without both ids is dropped
        // The mapping has taken its ids from the item by now; unlike a settings item, this one is
        // not kept.
        item->removeReference();
    }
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
    // The close stands before the "&&" so that it runs after a failed write too. The finishing
    // step then gets the overall result together with the backup.
    ok = closeObjectFileForSave(out, to) && ok;
    return finishObjectFileSave(ok, to, backup);
}

} // namespace

bool PPortRegistry::save()
{
    // Fresh settings are taken from the listed system ports only. Entries of absent ports stay as
    // last stored and are written too, so a device that is switched off keeps its names.
    for (PPort* port : ports)
        if (isSystemPort(port))
            storePortSettings(port);
    FAttributes file;
    for (FAttributes* entry : settings)
        if (entry->countValues() > 0)
        {
            // The settings list keeps its own reference; this extra one goes with the entry into
            // the file's list.
            entry->addReference();
            file.addToSubList("Settings", entry);
        }
    for (PPortIDMapping* mapping : mappings)
        file.storeToSubList("Mappings", mapping);
    if (damagedFile)
    {
        // The file we could not read is the user's: it goes aside first.
        if (!copyObjectFile(kFileName, kDamagedFileName))
            return false;
        // Cleared only after the copy succeeded. A failed copy ends the save with the unreadable
        // file untouched, and the next save tries again.
        damagedFile = false;
    }
    // With nothing to store the file is removed instead of written empty; having no file at all
    // counts as success.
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
    // Takes out one registration, so a listener added twice is still told once. An unknown
    // listener is ignored.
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
    // Leaves resolve at false, so asking through the interface never creates an alias port.
    PPort* port = findPortByID(id);
    return port ? static_cast<IPort*>(port) : nullptr;
}

tresult PPortRegistry::unregisterPortFace(FUnknown* unknown)
{
    auto* port = cmCast<PPort>(cmObjectOf(unknown));
    if (!port)
        return kInvalidArgument;
    // Connections are cut while the port is still registered. A port that was not registered loses
    // them as well, and the result is then kResultFalse.
    port->disconnectAll();
    return unregisterPort(port) ? kResultOk : kResultFalse;
}

tresult PPortRegistry::makePortID(FUnknown* stringObject, const char* deviceName, const char* portName, bool isOutput)
{
    if (!stringObject)
        return kInvalidArgument;
    // The "::" below is needed: the member of the same name hides the free function that builds
    // the id.
    FString id;
    ::makePortID(id, deviceName, portName, isOutput);
    static_cast<FStringObject*>(stringObject)->setText(id.text());
    return kResultOk;
}
