/*
 * Keeps the connections between ports, passes events and messages along them, and builds and
 * splits port id texts. A connection is two one-sided entries, one in each port's list: connect()
 * and disconnect() handle both sides, while addConnection() and removeConnection() change only
 * this one. A change copies the current list, edits the copy and gives it to publish(); the lock
 * does not span these steps, so changes must all come from one thread. The sending and flushing
 * methods walk a snapshot and return the answer of the last partner asked.
 */
#include "host/framework/PPort.h"

#include <atomic>
#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FMessage.h"
#include "host/framework/PDevice.h"
#include "host/framework/PEvent.h"
#include "host/framework/PPortRegistry.h"

CM_REGISTER_ABSTRACT_CLASS(PPort);
CM_REGISTER_CLASS(PInput);
CM_REGISTER_CLASS(POutput);
CM_REGISTER_CLASS(PMultiInput);
CM_REGISTER_CLASS(PMultiOutput);

// ---- Port id texts ----

bool makePortID(FString& out, const char* deviceName, const char* portName, bool isOutput)
{
    if (isEmptyText(deviceName) || isEmptyText(portName))
    {
        out = "";
        return false;
    }
    // An output port "Out 1" of device "Synth" gives "I|Synth|Out 1". The text is built aside, so
    // the names may point into the old content of out.
    FString id(isOutput ? "I|" : "O|");
    id.append(deviceName);
    id.append("|");
    id.append(portName);
    out = id;
    return true;
}

bool isValidPortID(const char* text)
{
    // Checks the prefix only: "I|" passes here although it has no device or port name to extract.
    // The second character is read only after the first has matched, so an empty text is fine.
    return text && (text[0] == 'I' || text[0] == 'O') && text[1] == '|';
}

bool isOutputPortID(const char* text)
{
    return isValidPortID(text) && text[0] == 'I';
}

namespace {

// The positions of the first and the last bar; false unless they differ.
bool splitPortID(const char* text, const char** first, const char** last)
{
    if (!text)
        return false;
    *first = std::strchr(text, '|');
    *last = std::strrchr(text, '|');
    // With the outer two bars as borders, a bar in between belongs to the device name: "I|A|B|C"
    // splits into device "A|B" and port "C". A text with one bar or none is refused.
    return *first && *first != *last;
}

} // namespace

bool getPortIDDevice(const char* text, FString& out)
{
    const char* first;
    const char* last;
    if (!splitPortID(text, &first, &last))
        return false;
    // For "I|Synth|Out 1" the bars are at 1 and 7, so 7 - 1 - 1 = 5 characters are taken. On
    // failure out keeps its old text.
    out.assign(first + 1, int32_t(last - first - 1));
    return true;
}

bool getPortIDName(const char* text, FString& out)
{
    const char* first;
    const char* last;
    if (!splitPortID(text, &first, &last))
        return false;
    out = last + 1;
    return true;
}

// ---- PPort ----

PPort::Connections::~Connections()
{
    // Gives back the references publish() took. This runs on whichever thread drops the last
    // snapshot, which can be a delivering one, so a partner's destructor may run there too.
    for (PPort* port : ports)
        port->removeReference();
}

PPort::PPort(FNode* owner, const char* name, int32_t flags) : owner(owner), flags(flags), name(name ? name : "")
{
}

PPort::PPort(const PPort& other)
    : CmObject(other), IPort(), owner(other.owner), flags(other.flags), name(other.name), userName(other.userName),
      index(other.index)
{
    // Taking a snapshot locks the other port's mutex, hence the const_cast. publish() then takes
    // references of its own for the copy's list.
    Snapshot theirs = const_cast<PPort&>(other).snapshot();
    if (theirs)
        publish(theirs->ports);
}

PPort::~PPort() = default;

tresult PPort::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IPort::kIID)
    {
        // The caller owns this reference and has to release it.
        addReference();
        *object = static_cast<IPort*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

PPort::Snapshot PPort::snapshot()
{
    std::lock_guard<std::mutex> guard(connectionLock);
    return connections;
}

void PPort::publish(std::vector<PPort*> ports)
{
    Snapshot next;
    // An empty list is published as a null pointer, which is why users of a snapshot test only the
    // pointer.
    if (!ports.empty())
    {
        auto list = std::make_shared<Connections>();
        // The references must be held before the swap makes the list visible to other threads.
        for (PPort* port : ports)
            port->addReference();
        list->ports = std::move(ports);
        next = std::move(list);
    }
    {
        std::lock_guard<std::mutex> guard(connectionLock);
        // Swapping leaves the old list in next, which is destroyed after the guard. Assigning
        // instead could run a partner's destructor while connectionLock is held.
        connections.swap(next);
    }
    // The old list goes when its last delivery pass has finished with it.
}

bool PPort::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The text is handed over to the caller and must be freed. A missing name is read as empty,
    // whereas a missing text in the pairs below makes the load fail.
    char* text = stream->readLengthString();
    name = text ? text : "";
    std::free(text);
    int32_t ignored = 0;
    int32_t count = 0;
    if (!stream->readInt32(&ignored) || !stream->readInt32(&count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // A pair of texts per connection, kept by older versions only.
        for (int k = 0; k < 2; ++k)
        {
            char* skipped = stream->readLengthString();
            if (!skipped)
                return false;
            std::free(skipped);
        }
    }
    return archive.getStatus() == FArchive::kOk;
}

// Writes the layout load() reads: name, a zero, the count, then two texts per connection. The
// pairs are empty, so partners are not restored from an archive; the count is taken once so that
// it agrees with the pairs written.
bool PPort::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !stream->writeLengthString(name.text()) || !stream->writeInt32(0))
        return false;
    const int32_t count = countConnections();
    if (!stream->writeInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!stream->writeLengthString("") || !stream->writeLengthString(""))
            return false;
    return archive.getStatus() == FArchive::kOk;
}

bool PPort::getID(FString& out)
{
    FString device;
    getDeviceName(device);
    // A port without a suitable owner leaves device empty, so makePortID() fails and clears out.
    return makePortID(out, device.text(), getName().text(), isOutput());
}

bool PPort::getDeviceName(FString& out)
{
    if (!owner || !owner->isTypeOf("FNode"))
        return false;
    out = owner->getName();
    return !out.isEmpty();
}

void PPort::setUserName(const char* text)
{
    // Null counts as empty, and setting the same name again does not notify the registry.
    if (userName.compare(text ? text : "", kCompareDefault) == 0)
        return;
    userName = text ? text : "";
    PPortRegistry::instance().portChanged(this, PPortRegistry::kUserNameChanged);
}

void PPort::getDisplayName(FString& out)
{
    out = userName.isEmpty() ? getSystemName() : userName;
}

void PPort::setActive(bool active)
{
    if (active)
        flags &= ~kInactive;
    else
        flags |= kInactive;
    // The flag is already changed when the partners are told, so they can read the new state from
    // this port. They are told even if the state was the same before.
    Snapshot list = snapshot();
    if (list)
        for (PPort* port : list->ports)
            port->activeChanged(this);
}

bool PPort::addConnection(PPort* port)
{
    // A second connection to the same partner is refused, so connect() also returns false for
    // ports that are already connected.
    if (!port || isConnectedTo(port))
        return false;
    if (!isMulti())
        disconnectAll(); // a single port keeps only its newest connection
    // Must follow disconnectAll(): an earlier snapshot would bring the old partner back into a
    // single port's list.
    Snapshot list = snapshot();
    std::vector<PPort*> ports;
    if (list)
        ports = list->ports;
    ports.push_back(port);
    publish(std::move(ports));
    deferChanged(kChanged);
    return true;
}

bool PPort::removeConnection(PPort* port)
{
    Snapshot list = snapshot();
    if (!port || !list)
        return false;
    // Works on a copy, since a delivery may be walking the published list at this moment.
    std::vector<PPort*> ports = list->ports;
    for (auto it = ports.begin(); it != ports.end(); ++it)
        if (*it == port)
        {
            ports.erase(it);
            publish(std::move(ports));
            deferChanged(kChanged);
            return true;
        }
    return false;
}

bool PPort::connect(PPort* port)
{
    if (!port || !addConnection(port))
        return false;
    if (port->addConnection(this))
        return true;
    // The partner refused, so this side's entry is taken out again; otherwise events would flow to
    // a port that does not know of the connection.
    removeConnection(port);
    return false;
}

bool PPort::disconnect(PPort* port)
{
    if (!port || !removeConnection(port))
        return false;
    port->removeConnection(this);
    return true;
}

bool PPort::disconnectAll()
{
    // The snapshot keeps every partner alive while the two sides are undone.
    Snapshot list = snapshot();
    if (!list)
        return true;
    for (PPort* port : list->ports)
    {
        removeConnection(port);
        port->removeConnection(this);
    }
    return true;
}

int32_t PPort::countConnections()
{
    Snapshot list = snapshot();
    return list ? int32_t(list->ports.size()) : 0;
}

PPort* PPort::getConnection(int32_t index)
{
    Snapshot list = snapshot();
    if (!list || index < 0 || index >= int32_t(list->ports.size()))
        return nullptr;
    return list->ports[size_t(index)];
}

bool PPort::isConnectedTo(PPort* port)
{
    Snapshot list = snapshot();
    if (!list || !port)
        return false;
    for (PPort* p : list->ports)
        if (p == port)
            return true;
    return false;
}

PPort* PPort::getRegisteredConnection()
{
    Snapshot list = snapshot();
    if (list)
        for (PPort* p : list->ports)
            if (p->getFlags() & kRegistered)
                return p;
    return nullptr;
}

void PPort::transferConnections(PPort* other)
{
    if (!other || other == this)
        return;
    // Has to be taken before disconnectAll(), which empties the other port's list.
    Snapshot theirs = other->snapshot(); // holds the references while they move
    other->disconnectAll();
    if (theirs)
        for (PPort* port : theirs->ports)
            connect(port);
}

void PPort::assignIndex()
{
    static std::atomic<int32_t> counter{0};
    // -1 means no index yet. The first port asked gets 1, the next 2, and further calls leave a
    // given index alone; the atomic counter keeps the numbers distinct across threads.
    if (index == -1)
        index = counter.fetch_add(1) + 1;
}

CmObject* PPort::flushConnections(PPort* source)
{
    CmObject* result = nullptr;
    Snapshot list = snapshot();
    if (list)
        for (PPort* port : list->ports)
            result = port->flushPending(source);
    return result;
}

// The request reaches an input and goes on from the device's outputs to their partners, or the
// other way round for an output. The walk ends at ports that are marked kNoPassThrough, have no
// PDevice as owner or override this method. Later answers replace earlier ones, even with null.
CmObject* PPort::flushPending(PPort* source)
{
    auto* device = cmCast<PDevice>(owner);
    if ((flags & kNoPassThrough) || !device)
        return nullptr;
    // On through the device to the ports of its other side.
    CmObject* result = nullptr;
    const bool input = !isOutput();
    const int32_t count = input ? device->countOutputs() : device->countInputs();
    for (int32_t i = 0; i < count; ++i)
        if (PPort* port = input ? device->getOutput(i) : device->getInput(i))
            result = port->flushConnections(source);
    return result;
}

int32_t PPort::sendMessage(FMessage& message)
{
    int32_t result = 0;
    Snapshot list = snapshot();
    if (list)
        for (PPort* port : list->ports)
            result = port->notify(message);
    return result;
}

// The partners receive the same event object one after another. The result is false without
// connections and otherwise tells only what the last partner returned.
bool PPort::sendEvent(PEvent* event)
{
    bool result = false;
    Snapshot list = snapshot();
    if (list)
        for (PPort* port : list->ports)
            result = port->receiveEvent(event);
    return result;
}

bool PPort::storeSettings(FAttributes& attributes)
{
    bool ok = true;
    // A user name equal to the port's name is left out. Restoring then leaves it empty, and the
    // display name falls back to the system name.
    if (!userName.isEmpty() && userName.compare(name.text(), kCompareDefault) != 0)
        ok = attributes.setString("UserName", userName.text());
    if (flags & kHidden)
        ok = attributes.setInt("Hidden", 1) && ok;
    return true;
}

bool PPort::restoreSettings(FAttributes& attributes)
{
    const char* text = attributes.getCString("UserName");
    userName = text ? text : "";
    int32_t hidden = 0;
    // A missing entry leaves hidden at 0 and so makes the port visible. The flag is set directly,
    // without the registry notice that setVisible() sends.
    if (attributes.getInt32("Hidden", hidden) && hidden >= 1)
        flags |= kHidden;
    else
        flags &= ~kHidden;
    return true;
}

// ---- IPort ----

bool PPort::getID(FUnknown* stringObject)
{
    if (!stringObject)
        return false;
    FString id;
    if (!getID(id))
        return false;
    // The cast is unchecked, so callers must pass an FStringObject.
    static_cast<FStringObject*>(stringObject)->setText(id.text());
    return true;
}

bool PPort::isType(const char* text)
{
    const char* type = getType();
    // A port that reports no type, as the base class does, matches no text, not even an empty one.
    return type && text && FString(type).compare(text, kCompareNoCase) == 0;
}

bool PPort::isSubtype(const char* text)
{
    const char* subtype = getSubtype();
    return subtype && text && FString(subtype).compare(text, kCompareNoCase) == 0;
}

const char* PPort::getSystemNameText()
{
    // getSystemName() returns a temporary, so the text is kept in a member; the pointer is good
    // until the next call on this port.
    systemNameText = getSystemName();
    return systemNameText.text();
}

const char* PPort::getDeviceNameText()
{
    if (!owner || !owner->isTypeOf("FNode"))
        return nullptr;
    deviceNameText = owner->getName();
    return deviceNameText.text();
}

const char* PPort::getDisplayNameText()
{
    getDisplayName(displayNameText);
    return displayNameText.text();
}

bool PPort::setUserNameText(const char* text)
{
    setUserName(text);
    return true;
}

void PPort::setVisible(bool visible)
{
    // Returning early keeps the registry from being told of a change that did not happen.
    if (visible == isVisible())
        return;
    if (visible)
        flags &= ~kHidden;
    else
        flags |= kHidden;
    PPortRegistry::instance().portChanged(this, PPortRegistry::kVisibilityChanged);
}
