/*
 * Merges many MIDI sources into one: its input port is connected to the registry's matching ports,
 * and events arriving there are sent on through its output port. While started, the device is a
 * dependent of the port registry and adjusts its connections on each notice from it. The list of
 * excluded port IDs filters new connections; it is loaded from the settings on start and written
 * back when an exclusion changes and before a restart.
 */
#include "host/framework/PMergedMidiInput.h"

#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FTranslationHook.h"

CM_REGISTER_CLASS(PMergedMidiInput);

namespace {

constexpr const char* kExcludedKey = "Excluded";
constexpr const char* kPortIDs = "PortIDs";

// Hidden ports and ports in any state match too, so hiding a port in the setup does not silence it
// here; only an exclusion does.
void initMergedQuery(PortQuery& query)
{
    query.visibility = PortQuery::kAnyVisibility;
    query.state = PortQuery::kAnyState;
    query.addAlternative("system");
}

// The result is a plain list of pointers without references of its own, meant for use at once and
// not for keeping.
std::vector<PPort*> matchingPorts(const PortQuery& query)
{
    CmArray found;
    PPortRegistry::instance().findPorts(query, found);
    std::vector<PPort*> ports;
    for (int32_t i = 0; i < found.count(); ++i)
        if (auto* port = cmCast<PPort>(found.at(i)))
            ports.push_back(port);
    return ports;
}

} // namespace

PMergedMidiInput::PMergedMidiInput()
    : PDevice(kName, translateText(kName)), query(PortQuery::kOutputs, "midi")
{
    excludedIDs.setOwnership(CmContainer::kOwned);
    initMergedQuery(query);
    addOutput(new PMidiOutput(this, kName, kSubtype), true);
    // Naming this device as the receiver is what brings incoming events to receive().
    addInput(new PMidiInput(this, kName, kSubtype, this, 0), false);
}

PMergedMidiInput::PMergedMidiInput(const PMergedMidiInput& other)
    : PDevice(other), IEventReceiver(), query(other.query)
{
    // The ID strings are duplicated because each list owns and frees its entries. `watching` is
    // not copied: the copy is not registered with the registry until its own start().
    excludedIDs.setOwnership(CmContainer::kOwned);
    for (int32_t i = 0; i < other.excludedIDs.count(); ++i)
        excludedIDs.add(new CmString(*static_cast<CmString*>(other.excludedIDs.at(i))));
    // The copied input port must hand its events to this device.
    if (auto* input = cmCast<PMidiInput>(getInput(0)))
        input->setReceiver(this);
}

PMergedMidiInput::~PMergedMidiInput()
{
    if (watching)
        PPortRegistry::instance().removeDependent(this);
}

void PMergedMidiInput::receive(int32_t, PEvent* event, PPort*)
{
    // The event is passed on within the call, without a queue; it is dropped if there is no output
    // port.
    if (PPort* output = getOutput(0))
        output->sendEvent(event);
}

bool PMergedMidiInput::start()
{
    // The exclusions must be in place before the loop below, which would otherwise connect ports
    // the user has turned off.
    loadExcluded();
    if (PPort* input = getInput(0))
        for (PPort* port : matchingPorts(query))
            if (!isExcluded(port))
                input->connect(port);
    // The flag keeps a second start() without a stop() from registering this device as a dependent
    // twice.
    if (!watching)
        PPortRegistry::instance().addDependent(this);
    watching = true;
    return true;
}

bool PMergedMidiInput::stop()
{
    if (PPort* input = getInput(0))
        input->disconnectAll();
    if (watching)
        PPortRegistry::instance().removeDependent(this);
    watching = false;
    return true;
}

bool PMergedMidiInput::restart()
{
    // start() reloads the exclusions from the settings, so they are stored first; otherwise
    // changes held only in memory would be lost.
    storeSettings();
    stop();
    start();
    return true;
}

void PMergedMidiInput::update(CmObject* sender, int32_t code)
{
    if (sender == &PPortRegistry::instance())
        followRegistry();
}

// Only differences are applied, so links that are still valid carry on undisturbed. With A and B
// connected and B and C matching, A is disconnected, C is connected and B is not touched.
void PMergedMidiInput::followRegistry()
{
    PPort* input = getInput(0);
    if (!input)
        return;
    const std::vector<PPort*> matching = matchingPorts(query);
    std::vector<PPort*> connected;
    for (int32_t i = 0; i < input->countConnections(); ++i)
        if (PPort* port = input->getConnection(i))
        {
            port->addReference(); // kept while the list changes under us
            connected.push_back(port);
        }
    for (PPort* port : connected)
    {
        bool stillThere = false;
        for (PPort* candidate : matching)
            stillThere = stillThere || candidate == port;
        if (!stillThere)
            input->disconnect(port);
    }
    // Excluded ports are kept out here, but an existing connection to one is not cut by this
    // method; setExcluded does that when the exclusion is made.
    for (PPort* port : matching)
        if (!input->isConnectedTo(port) && !isExcluded(port))
            input->connect(port);
    // The references taken above are given back only after the last use of the pointers.
    for (PPort* port : connected)
        port->removeReference();
}

void PMergedMidiInput::loadExcluded()
{
    // Clearing comes first, so when nothing is stored the list ends up empty and no port is
    // excluded.
    excludedIDs.removeAll();
    FDefaults* group = getDefaults(getName().text(), 0, false);
    auto* stored = group ? cmCast<FAttributes>(group->getObject(kExcludedKey)) : nullptr;
    if (!stored)
        return;
    stored->resetListCursor(kPortIDs);
    FString id;
    while (stored->nextString(kPortIDs, id))
        excludedIDs.add(new CmString(id.text()));
}

bool PMergedMidiInput::isExcluded(PPort* port) const
{
    FString id;
    // A port that can't give an ID can't be looked up and counts as not excluded.
    if (!port || !port->getID(id))
        return false;
    for (int32_t i = 0; i < excludedIDs.count(); ++i)
        if (static_cast<CmString*>(excludedIDs.at(i))->compare(id.text(), kCompareDefault) == 0)
            return true;
    return false;
}

void PMergedMidiInput::setExcluded(PPort* port, bool exclude)
{
    // Leaving when nothing would change also keeps an ID from entering the list twice, so removing
    // one entry below is enough to include the port again.
    if (!port || isExcluded(port) == exclude)
        return;
    FString id;
    port->getID(id);
    PPort* input = getInput(0);
    if (exclude)
    {
        excludedIDs.add(new CmString(id.text()));
        if (input)
            input->disconnect(port);
    }
    else
    {
        for (int32_t i = 0; i < excludedIDs.count(); ++i)
            if (static_cast<CmString*>(excludedIDs.at(i))->compare(id.text(), kCompareDefault) == 0)
            {
                excludedIDs.removeAt(i);
                break;
            }
        // Only a port that start() would also pick is connected, so this call can't bring in a
        // port outside the query.
        if (input && query.matches(port))
            input->connect(port);
    }
    storeSettings();
}

void PMergedMidiInput::storeSettings()
{
    // The whole list is written anew each time, so IDs that were removed vanish from the settings.
    auto* attributes = new FAttributes();
    for (int32_t i = 0; i < excludedIDs.count(); ++i)
        attributes->appendString(kPortIDs, static_cast<CmString*>(excludedIDs.at(i))->text());
    if (FDefaults* group = getDefaults(getName().text()))
        group->setObject(kExcludedKey, attributes);
    else
        attributes->removeReference();
}
