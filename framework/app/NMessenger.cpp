/*
 * Finds other instances on the network and passes messages between them. A broadcast thread
 * announces this instance by datagram and turns the announcements it hears into group messages;
 * notify makes peers of those and answers with a greeting over TCP. Outgoing messages are copied
 * into jobs for one sender worker, while a receiver thread accepts connections, reads a frame from
 * each and posts it to a permitted local receiver. start waits for both threads to report, and
 * stop ends them before the sender. Separate locks guard the port state, the peers and the host
 * names.
 */
#include "framework/app/NMessenger.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/core/NServer.h"
#include "framework/core/NSocket.h"
#include "framework/core/NStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FUrlHandler.h"
#include "framework/foundation/FWorkerThread.h"
#include "framework/foundation/NMessage.h"
#include "framework/gui/window/UApplication.h"
#include "platform/Net.h"

CM_REGISTER_CLASS(NMessenger);

namespace {

// Null, or the messenger that installed the forwarder and the stop hook. It is set and cleared by
// compare and exchange, so a second messenger neither replaces nor clears it.
std::atomic<NMessenger*> globalMessenger{nullptr};
// Off at first, and start() refuses to open anything until setEnabled(true).
std::atomic<bool> messengerEnabled{false};

bool systemLocalName(std::string& name)
{
    return platform::net::localHostName(name) && !name.empty();
}

bool systemAddressesOf(const char* name, std::vector<std::string>& addresses)
{
    std::vector<uint32_t> found;
    // On failure the caller's list stays as it was; it is cleared only once there is something to
    // put in.
    if (!name || !*name || !platform::net::resolveHost(name, found) || found.empty())
        return false;
    addresses.clear();
    for (uint32_t address : found)
        addresses.push_back(platform::net::formatDotted(address));
    return true;
}

bool systemNameOf(const char* address, std::string& name)
{
    // Dotted numbers alone are looked up; a host name passed as the address fails here without a
    // query.
    uint32_t numeric = 0;
    return address && platform::net::parseDotted(address, &numeric)
           && platform::net::lookupAddress(numeric, name, nullptr) && !name.empty();
}

void forwardToNetwork(const char* name, FMessage* message)
{
    if (NMessenger* messenger = NMessenger::getGlobal())
        messenger->sendToAll(name, message);
}

// Ends the threads but keeps the object, unlike the terminator's function below, which gives up a
// reference.
void stopGlobalMessenger()
{
    if (NMessenger* messenger = NMessenger::getGlobal())
        messenger->stop();
}

bool deleteGlobalMessenger()
{
    if (NMessenger* messenger = NMessenger::getGlobal())
        messenger->removeReference();
    return true;
}

[[maybe_unused]] FTerminator messengerTerminator(&deleteGlobalMessenger, "NMessenger");

FString peerUrlText(const std::string& address, int32_t port)
{
    FString text;
    text.printf("%s://%s:%d", kNetProtocol, address.c_str(), port);
    return text;
}

} // namespace

// One frame to one peer, on the sender worker. The job owns a copy of the
// message, so stamping "oTcK" touches nobody else's.
class NSendJob final : public IWorkerJob
{
public:
    NSendJob(NMessenger& owner, const FUrl& url, const char* receiverName, FMessage* copy)
        : owner(owner), url(url), receiverName(receiverName), message(copy)
    {
    }

    void run(intptr_t) override
    {
        int64_t ticks = 0;
        if (owner.readTicks(ticks))
            message->setIntAttribute("oTcK", ticks);
        // Without a handler for the address there is nothing to open, and the peer stays listed. A
        // failed open further down removes it.
        if (!url.findHandler())
            return;
        FUrlHandler* handler = url.getHandler();
        if (handler->open() && handler->getStream()) {
            writeNetFrame(*handler->getStream(), receiverName.text(), *message);
            handler->close();
        } else {
            // A peer that cannot be reached is forgotten, so later calls of sendToAll spend no
            // time on it. Its next announcement or greeting brings it back.
            owner.removePeer(url.getHost().text(), url.getPort());
        }
    }

    void release() override
    {
        // Gives back the place taken in queueSend. This also runs for a job the worker refused, so
        // the count stays balanced.
        owner.queuedSends.fetch_sub(1);
        delete this;
    }

    void cancel() override {}

private:
    ~NSendJob() { message->removeReference(); }

    NMessenger& owner;
    FUrl url;
    FString receiverName;
    FMessage* message;
};

class NNameLookupJob final : public IWorkerJob
{
public:
    NNameLookupJob(NMessenger& owner, const char* address, CmObject* receiver)
        : owner(owner), address(address), receiver(receiver)
    {
        // Keeps the receiver alive while the lookup is pending; the destructor gives the reference
        // back.
        receiver->addReference();
    }

    void run(intptr_t) override
    {
        FString name;
        // The result is not needed: on failure the name holds the address itself, which then goes
        // out as "Host".
        owner.resolveHostName(address.text(), name);
        FMessenger* messenger = FMessenger::getInstance();
        // A count of 1 means that the job's own reference is the last one, so nobody is left to
        // want the answer.
        if (receiver->getRefCount() > 1 && !cancelled.load() && messenger) {
            if (auto* answer = new (std::nothrow) FMessage("IpToNameResult")) {
                answer->setStringAttribute("IP", address.text());
                answer->setStringAttribute("Host", name.text());
                messenger->postMessage(receiver, answer);
            }
        }
    }

    void release() override { delete this; }
    void cancel() override { cancelled.store(true); }

private:
    ~NNameLookupJob() { receiver->removeReference(); }

    NMessenger& owner;
    FString address;
    CmObject* receiver;
    std::atomic<bool> cancelled{false};
};

// ---------------------------------------------------------------------------

NNameService NNameService::system()
{
    return {&systemLocalName, &systemAddressesOf, &systemNameOf};
}

NMessenger::NMessenger()
    : messagePort(kNetMessagePort), broadcastPort(kNetBroadcastPort), nameService(NNameService::system())
{
    // The exchange succeeds while no messenger is global, and the one that succeeds installs the
    // hooks. Any other leaves them as they are.
    NMessenger* none = nullptr;
    if (globalMessenger.compare_exchange_strong(none, this)) {
        FMessenger::setForwarder(&forwardToNetwork);
        UApplication::setMessengerStopHook(&stopGlobalMessenger);
    }
    // The messenger's own name has to be on the list, or handleConnection would drop the greetings
    // of peers.
    networkReceivers.push_back(kNetMessengerName);
    if (FMessenger* messenger = FMessenger::getInstance()) {
        // When the name is not granted here, start() asks for it again.
        ownsName = messenger->registerNamedReceiver(kNetMessengerName, this);
        group = messenger->createGroup();
        // Membership in its own group is how notify() gets the messages that handleBroadcast
        // posts.
        messenger->addToGroup(group, this);
    }
}

NMessenger::~NMessenger()
{
    // The threads work on this object, so they end before anything below is taken down.
    stop();
    setTickSource(nullptr);
    // A copy, because a failed exchange overwrites its first argument. The hooks are removed only
    // by the messenger that holds the slot.
    NMessenger* self = this;
    if (globalMessenger.compare_exchange_strong(self, nullptr)) {
        FMessenger::setForwarder(nullptr);
        UApplication::setMessengerStopHook(nullptr);
    }
    {
        FScopedLock held(peerLock);
        peers.clear();
    }
    if (FMessenger* messenger = FMessenger::getInstance()) {
        // Messages still queued for this object would otherwise be delivered after it is gone.
        messenger->cancelMessages(this);
        if (group > 0) {
            messenger->removeFromGroup(group, this);
            messenger->removeGroup(group);
        }
    }
    if (nameWorker)
        nameWorker->terminate();
}

NMessenger* NMessenger::getGlobal()
{
    return globalMessenger.load();
}

void NMessenger::setEnabled(bool enabled)
{
    messengerEnabled.store(enabled);
}

bool NMessenger::isEnabled()
{
    return messengerEnabled.load();
}

void NMessenger::setPorts(uint16_t message, uint16_t broadcast)
{
    FScopedLock held(stateLock);
    messagePort = message;
    broadcastPort = broadcast;
}

bool NMessenger::start()
{
    if (messageServer)
        return true;
    if (!isEnabled())
        return false;
    uint16_t tcpPort, udpPort;
    {
        FScopedLock held(stateLock);
        // 0 means that the receiver thread has not reported yet, -1 that it does not listen, and a
        // positive word is the port in use. The ports are copied here, so a later setPorts has no
        // effect on running threads.
        portWord = 0;
        tcpPort = messagePort;
        udpPort = broadcastPort;
    }
    if (FMessenger* messenger = FMessenger::getInstance(); messenger && !ownsName)
        ownsName = messenger->registerNamedReceiver(kNetMessengerName, this);
    sender = new (std::nothrow) FWorkerThread("Send Message", 1);
    messageServer = new (std::nothrow) NMessageReceiver(*this, tcpPort);
    broadcastReceiver = new (std::nothrow) NBroadcastReceiver(*this, udpPort);
    if (!sender || !messageServer || !broadcastReceiver) {
        // stop() copes with any of the three missing, so a half-built start is undone the same way
        // as a whole one.
        stop();
        return false;
    }
    messageServer->setPriority(1);
    messageServer->start(0, "FThread");
    broadcastReceiver->setPriority(0);
    broadcastReceiver->start(0, "FThread");

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeout);
    // Waits until the TCP side has reported and the datagram side is ready, or until the time is
    // up. A reported -1 counts as an answer and makes the result false.
    while ((getPortWord() == 0 || !broadcastReceiver->isReady()) && std::chrono::steady_clock::now() < until)
        FThread::sleep(2);
    return getPortWord() == int32_t(tcpPort);
}

void NMessenger::stop()
{
    // Told to stop, waited for and then deleted, in this order, since run() uses the object until
    // it returns.
    if (messageServer) {
        messageServer->stop();
        messageServer->waitForEnd(-1);
        delete messageServer;
        messageServer = nullptr;
    }
    // This thread says goodbye while it ends. The port word is left in place here, so the datagram
    // still names the port that peers have recorded.
    if (broadcastReceiver) {
        broadcastReceiver->stop();
        broadcastReceiver->waitForEnd(-1);
        delete broadcastReceiver;
        broadcastReceiver = nullptr;
    }
    if (sender) {
        sender->terminate();
        sender = nullptr;
    }
    // Only the messenger that holds the name gives it up.
    if (FMessenger* messenger = FMessenger::getInstance(); messenger && ownsName)
        messenger->unregisterNamedReceiver(kNetMessengerName);
    ownsName = false;
}

int32_t NMessenger::getPortWord()
{
    FScopedLock held(stateLock);
    return portWord;
}

int16_t NMessenger::getPort()
{
    // Ports above 32767 come out negative: 40000 becomes -25536, which setPort turns back into
    // 40000.
    return int16_t(getPortWord());
}

void NMessenger::setPort(int16_t port)
{
    // -1 keeps its meaning as the failure mark and is not widened to 65535; the 32-bit word can
    // hold both.
    setPortWord(port == -1 ? -1 : int32_t(uint16_t(port)));
}

void NMessenger::setPortWord(int32_t word)
{
    FScopedLock held(stateLock);
    portWord = word;
}

bool NMessenger::addReceiver(CmObject* receiver)
{
    FMessenger* messenger = FMessenger::getInstance();
    return messenger && receiver && messenger->addToGroup(group, receiver);
}

bool NMessenger::removeReceiver(CmObject* receiver)
{
    FMessenger* messenger = FMessenger::getInstance();
    return messenger && receiver && messenger->removeFromGroup(group, receiver);
}

void NMessenger::addNetworkReceiver(const char* name)
{
    if (!name || isNetworkReceiver(name))
        return;
    FScopedLock held(peerLock);
    networkReceivers.push_back(name);
}

void NMessenger::removeNetworkReceiver(const char* name)
{
    FScopedLock held(peerLock);
    // Takes out every entry equal to the name; null is treated as the empty name.
    networkReceivers.erase(std::remove(networkReceivers.begin(), networkReceivers.end(), name ? name : ""),
                           networkReceivers.end());
}

bool NMessenger::isNetworkReceiver(const char* name)
{
    FScopedLock held(peerLock);
    return name && std::find(networkReceivers.begin(), networkReceivers.end(), name) != networkReceivers.end();
}

void NMessenger::setNameService(const NNameService& service)
{
    const NNameService fallback = NNameService::system();
    FScopedLock held(hostLock);
    // A null function falls back to the system's, so callers need not check before each use.
    nameService.localName = service.localName ? service.localName : fallback.localName;
    nameService.addressesOf = service.addressesOf ? service.addressesOf : fallback.addressesOf;
    nameService.nameOf = service.nameOf ? service.nameOf : fallback.nameOf;
    // What the former service answered no longer counts and is asked for anew.
    hostName = FString();
    ownAddresses.clear();
    ownAddressesKnown = false;
}

NNameService NMessenger::currentNameService()
{
    FScopedLock held(hostLock);
    // Handed out as a copy, so its functions can be called without holding hostLock.
    return nameService;
}

bool NMessenger::localAddresses(std::string& name, std::vector<std::string>& addresses)
{
    const NNameService service = currentNameService();
    // On failure the name may already be filled in, so a caller that passes the values on has to
    // reset them, as sendDatagram does.
    return service.localName(name) && !name.empty() && service.addressesOf(name.c_str(), addresses);
}

const FString& NMessenger::getHostName()
{
    const NNameService service = currentNameService();
    FScopedLock held(hostLock);
    // Asked again on each call until a name is found, which is then kept in upper case until
    // setNameService clears it.
    if (hostName.isEmpty()) {
        std::string name;
        if (service.localName(name)) {
            hostName.assign(name.c_str());
            hostName.toUpper();
        }
    }
    return hostName;
}

bool NMessenger::isOwnAddress(const std::string& address)
{
    // Loopback addresses belong to this computer whatever the name service says.
    if (address.rfind("127.", 0) == 0)
        return true;
    {
        FScopedLock held(hostLock);
        if (ownAddressesKnown)
            return std::find(ownAddresses.begin(), ownAddresses.end(), address) != ownAddresses.end();
    }
    // Asked outside the lock: the name service may take its time.
    std::string name;
    std::vector<std::string> found;
    localAddresses(name, found);
    FScopedLock held(hostLock);
    // Another thread may have filled the list in the meantime; then its result stays and this one
    // is dropped. An empty result is kept as well, until setNameService.
    if (!ownAddressesKnown) {
        ownAddresses = std::move(found);
        ownAddressesKnown = true;
    }
    return std::find(ownAddresses.begin(), ownAddresses.end(), address) != ownAddresses.end();
}

bool NMessenger::resolveAddress(const char* name, FString& address)
{
    std::vector<std::string> found;
    if (!name || !*name || !currentNameService().addressesOf(name, found) || found.empty())
        return false;
    address.assign(found.front().c_str());
    return true;
}

bool NMessenger::resolveHostName(const char* address, FString& name)
{
    std::string found;
    uint32_t numeric = 0;
    if (address && platform::net::parseDotted(address, &numeric) && currentNameService().nameOf(address, found)
        && !found.empty()) {
        name.assign(found.c_str());
        return true;
    }
    // The name is set on failure too: to the address as given, or to an empty text for null.
    name.assign(address ? address : "");
    return false;
}

void NMessenger::setTickSource(NTickSource* source)
{
    // The new source gains its reference before the old one loses its own, so setting the same
    // source again cannot destroy it in between.
    if (source)
        source->addReference();
    NTickSource* old = nullptr;
    {
        FScopedLock held(stateLock);
        old = tickSource;
        tickSource = source;
    }
    // Given up outside the lock, as this may run the source's destructor.
    if (old)
        old->removeReference();
}

bool NMessenger::readTicks(int64_t& ticks)
{
    // Held during getTicks, so setTickSource cannot release the source in the middle of the call.
    FScopedLock held(stateLock);
    ticks = 0;
    return tickSource && tickSource->getTicks(&ticks);
}

// ---- Peers and sends ----

std::vector<std::string> NMessenger::getPeers()
{
    FScopedLock held(peerLock);
    std::vector<std::string> texts;
    for (const Peer& peer : peers)
        texts.push_back(peerUrlText(peer.address, peer.port).text());
    return texts;
}

bool NMessenger::addPeer(const char* address, int32_t port)
{
    // The range also keeps out instances that do not listen, whose port word is 0 or -1.
    if (!address || !*address || port < 1 || port > 65535)
        return false;
    FScopedLock held(peerLock);
    for (const Peer& peer : peers) {
        // A repeated announcement adds nothing. Addresses are compared as text, so a host name and
        // its number would be two peers.
        if (peer.address == address && peer.port == port)
            return false;
    }
    peers.push_back(Peer{address, port});
    return true;
}

bool NMessenger::removePeer(const char* address, int32_t port)
{
    FScopedLock held(peerLock);
    for (auto at = peers.begin(); at != peers.end(); ++at) {
        if (address && at->address == address && at->port == port) {
            peers.erase(at);
            return true;
        }
    }
    return false;
}

void NMessenger::queueSend(const FUrl& url, const char* receiverName, FMessage* message)
{
    // Before start() and after stop() there is no sender, and the message is dropped without
    // notice.
    if (!sender || !message)
        return;
    // A queue that does not drain (peers that take their time) loses the
    // newest sends rather than growing without bound.
    if (queuedSends.fetch_add(1) >= kMaxQueuedSends) {
        // The place was taken before the test, so it is given back: the old count had already
        // reached the limit.
        queuedSends.fetch_sub(1);
        return;
    }
    // Copied because the job outlives the call: notify passes a message from its own stack, and
    // sendToAll passes one message for all peers.
    auto* copy = new (std::nothrow) FMessage(*message);
    NSendJob* job = copy ? new (std::nothrow) NSendJob(*this, url, receiverName, copy) : nullptr;
    if (!job) {
        if (copy)
            copy->removeReference();
        // There is no job whose release() could give the place back, so it is done by hand.
        queuedSends.fetch_sub(1);
        return;
    }
    // A refused job is released at once, which frees the copy and its place in the queue.
    if (!sender->post(job, 0))
        job->release();
}

void NMessenger::sendToAll(const char* receiverName, FMessage* message)
{
    std::vector<Peer> targets;
    {
        FScopedLock held(peerLock);
        // Works on a copy, so the lock is free while queueing and the sender worker can remove a
        // dead peer meanwhile.
        targets = peers;
    }
    for (const Peer& peer : targets) {
        FUrl url(kNetProtocol, peer.address.c_str(), peer.port, "", "", "");
        queueSend(url, receiverName, message);
    }
}

void NMessenger::sendTo(const FUrl& url, const char* receiverName, FMessage* message)
{
    queueSend(url, receiverName, message);
}

bool NMessenger::lookupHostName(const char* address, CmObject* receiver)
{
    if (!address || !receiver)
        return false;
    // Made with the first lookup and kept across stop(); the destructor ends it. With a worker of
    // their own, slow lookups do not hold up the sends.
    if (!nameWorker)
        nameWorker = new (std::nothrow) FWorkerThread("Name Server", 0);
    if (nameWorker) {
        auto* job = new (std::nothrow) NNameLookupJob(*this, address, receiver);
        if (job && !nameWorker->post(job, 0))
            job->release();
    }
    // The name arrives later as an "IpToNameResult" message; false is returned whether or not a
    // job was queued.
    return false;
}

int32_t NMessenger::notify(FMessage& received)
{
    FMessage* message = &received;
    auto addressOf = [message]() -> const char* {
        // handleBroadcast and handleConnection store the address as a CmString object; a plain
        // string attribute is accepted as well.
        auto* text = cmCast<CmString>(message->getObjectAttribute("kMsgRemoteIPAddr"));
        return text ? text->text() : message->getStringAttribute("kMsgRemoteIPAddr");
    };
    if (message->isNamed("kNetAvailableMessage")) {
        const char* address = addressOf();
        const int32_t port = int32_t(message->getIntAttribute("kMsgRemotePort"));
        if (!address)
            return 1;
        addPeer(address, port);
        FMessage hello("kSendHalloMsg");
        // The connection leaves from a port of its own, so the port we listen on travels as an
        // attribute.
        hello.setIntAttribute("msgPort", getPortWord());
        FUrl url(kNetProtocol, address, port, "", "", "");
        queueSend(url, kNetMessengerName, &hello);
        return 1;
    }
    if (message->isNamed("kNetByeByeMessage")) {
        if (const char* address = addressOf())
            removePeer(address, int32_t(message->getIntAttribute("kMsgRemotePort")));
        return 1;
    }
    if (message->isNamed("kSendHalloMsg")) {
        // Takes "msgPort", since "kMsgRemotePort" holds the port of the incoming connection here.
        // A greeting is not answered, which ends the exchange.
        if (const char* address = addressOf())
            addPeer(address, int32_t(message->getIntAttribute("msgPort")));
        return 1;
    }
    return 0;
}

// ---- Datagrams ----

void NMessenger::sendDatagram(bool goodbye, uint16_t udpPort)
{
    NDatagram datagram;
    datagram.goodbye = goodbye;
    if (UApplication* application = UApplication::getInstance()) {
        datagram.programName = application->getApplicationName().text();
        datagram.version = application->getVersion().text();
    }
    datagram.port = getPortWord();
    datagram.hostName = "unknown";
    // The host goes out only if name and addresses were both found. A partial result is reset, and
    // the hearing side then tries to resolve the name or takes the sender's address.
    if (announceHost.load() && !localAddresses(datagram.hostName, datagram.addresses)) {
        datagram.hostName = "unknown";
        datagram.addresses.clear();
    }
    const std::string text = composeNetDatagram(datagram);
    NBroadcastStream out(NBroadcastStream::kSender);
    // The closing zero byte is sent along, hence the size plus one.
    if (out.bind(udpPort))
        out.write(text.c_str(), int64_t(text.size()) + 1);
}

void NMessenger::announce(uint16_t udpPort)
{
    sendDatagram(false, udpPort);
}

void NMessenger::sayGoodbye(uint16_t udpPort)
{
    sendDatagram(true, udpPort);
}

void NMessenger::handleBroadcast(const char* bytes, int32_t count, const char* senderAddress)
{
    NDatagram datagram;
    if (!parseNetDatagram(bytes, count, datagram))
        return;
    const FString& own = getHostName();
    // Broadcasts also reach the computer that sent them. This drops our own, and with them those
    // of other instances that announce the same host name.
    if (!own.isEmpty() && strcasecmp(own.text(), datagram.hostName.c_str()) == 0)
        return;
    const std::string sender = senderAddress ? senderAddress : "";
    // Without a host name our own datagrams come back unrecognised: known by
    // a sender address of this computer and our own port.
    if (datagram.port == getPortWord() && isOwnAddress(sender))
        return;
    FMessenger* messenger = FMessenger::getInstance();
    if (!messenger || group <= 0)
        return;

    const char* name = datagram.goodbye ? "kNetByeByeMessage" : "kNetAvailableMessage";
    std::string chosen;
    // The address is the first one listed in the datagram, else the one its host name resolves to,
    // else that of the sender.
    if (!datagram.addresses.empty()) {
        chosen = datagram.addresses.front();
    } else {
        FString resolved;
        chosen = resolveAddress(datagram.hostName.c_str(), resolved) ? resolved.text() : sender;
    }
    auto* first = new (std::nothrow) FMessage(name);
    if (!first)
        return;
    first->setObjectAttribute("kNetProgramName", new (std::nothrow) CmString(datagram.programName.c_str()), true);
    first->setObjectAttribute("kNetProgramVersion", new (std::nothrow) CmString(datagram.version.c_str()), true);
    first->setIntAttribute("kMsgRemotePort", datagram.port);
    first->setObjectAttribute("Sender", new (std::nothrow) CmString(datagram.hostName.c_str()), true);
    first->setObjectAttribute("kMsgRemoteIPAddr", new (std::nothrow) CmString(chosen.c_str()), true);
    messenger->postToGroup(group, first);
    // Each further address gets a message of its own, so it can become a peer too. With the
    // addresses A, A, B the first message carries A, the second A is skipped and B follows.
    for (size_t i = 1; i < datagram.addresses.size(); ++i) {
        if (datagram.addresses[i] == chosen)
            continue;
        auto* further = new (std::nothrow) FMessage(name);
        if (!further)
            return;
        further->setStringAttribute("kNetProgramName", datagram.programName.c_str());
        further->setStringAttribute("kNetProgramVersion", datagram.version.c_str());
        further->setIntAttribute("kMsgRemotePort", datagram.port);
        further->setObjectAttribute("kMsgRemoteIPAddr", new (std::nothrow) CmString(datagram.addresses[i].c_str()),
                                    true);
        messenger->postToGroup(group, further);
    }
}

// ---------------------------------------------------------------------------

NMessageReceiver::NMessageReceiver(NMessenger& owner, uint16_t port) : owner(owner), port(port)
{
}

uint32_t NMessageReceiver::run()
{
    // The owner's lock comes first, then this thread's; code that takes both has to keep this
    // order to avoid a deadlock.
    owner.getLock().lock();
    lock.lock();
    server = new (std::nothrow) NServer(port, NSocket::kProtocolTcp);
    // stop() may have come before the thread got this far, and then it must not begin to listen.
    if (!server || stopping || !server->listen(5)) {
        if (server)
            server->removeReference();
        server = nullptr;
        // Lets start() and the broadcast thread stop waiting for a port; the latter then announces
        // nothing.
        owner.setPortWord(-1);
        lock.unlock();
        owner.getLock().unlock();
        return 0;
    }
    // Set after listen() has succeeded, so a port that gets announced can already take
    // connections.
    owner.setPortWord(port);
    lock.unlock();
    owner.getLock().unlock();

    for (;;) {
        {
            FScopedLock held(lock);
            if (stopping)
                break;
        }
        // Called without the lock, as stop() needs it to close the server while this thread waits
        // here.
        NStream* connection = server->accept();
        if (connection)
            handleConnection(connection);
        else
            FThread::sleep(20); // a failing accept (no descriptors left) must not spin
    }
    FScopedLock held(lock);
    server->removeReference();
    server = nullptr;
    return 0;
}

void NMessageReceiver::stop()
{
    FScopedLock held(lock);
    // Set under the same lock as the close, so the loop finds the flag once accept has returned.
    stopping = true;
    if (server)
        server->close();
}

void NMessageReceiver::handleConnection(NStream* connection)
{
    // A peer that stops sending mid-frame holds this thread no longer than this.
    const int32_t silence = owner.silentPeerTimeout.load();
    connection->setTimeouts(silence, silence);
    FString receiverName;
    FMessage* message = readNetFrame(*connection, receiverName);
    FMessenger* messenger = FMessenger::getInstance();
    bool halted;
    {
        FScopedLock held(lock);
        halted = stopping;
    }
    if (message) {
        // Peers reach just the names listed with addNetworkReceiver. A refused message is released
        // here, the others are posted.
        if (halted || !messenger || !owner.isNetworkReceiver(receiverName.text())) {
            message->removeReference();
        } else {
            connection->updateRemoteAddress();
            // Taken from the connection itself and not from what the frame says.
            message->setObjectAttribute("kMsgRemoteIPAddr",
                                        new (std::nothrow) CmString(connection->getRemoteAddress().text()), true);
            message->setIntAttribute("kMsgRemotePort", connection->getRemotePort());
            int64_t ticks = 0;
            // A reading of 0 is treated like none and leaves the message unstamped.
            if (owner.readTicks(ticks) && ticks != 0)
                message->setIntAttribute("iTcK", ticks);
            // Greetings go to the messenger that served them, also when
            // another messenger of the process holds the name.
            if (std::strcmp(receiverName.text(), kNetMessengerName) == 0)
                messenger->postMessage(&owner, message);
            else
                messenger->postToNamedReceiver(receiverName.text(), message, false);
        }
    }
    connection->disconnect();
    connection->removeReference();
}

// ---------------------------------------------------------------------------

NBroadcastReceiver::NBroadcastReceiver(NMessenger& owner, uint16_t port) : owner(owner), port(port)
{
}

uint32_t NBroadcastReceiver::run()
{
    // Listening before announcing: a peer that answers at once is heard.
    auto* receiving = new (std::nothrow) NBroadcastStream(NBroadcastStream::kReceiver);
    if (receiving && !receiving->bind(port)) {
        receiving->removeReference();
        receiving = nullptr;
    }
    {
        FScopedLock held(lock);
        stream = receiving;
        // A stop() that came before the stream was stored had nothing to cancel, so it is done
        // here.
        if (stopping && stream)
            stream->cancel();
    }
    // Set after a failed bind too, so start() does not wait for a stream that will not come.
    ready.store(true);

    // An instance that could not listen has nothing to offer: it stays silent.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(NMessenger::kStartTimeout);
    // The announcement carries the port word, so it has to wait for the TCP thread's report.
    while (owner.getPortWord() == 0 && std::chrono::steady_clock::now() < until)
        FThread::sleep(20);
    const bool serving = owner.getPortWord() > 0;
    if (serving)
        owner.announce(port);

    // One byte more than allowed: a datagram that is too long reads as kNetMaxDatagram + 1 and is
    // dropped below instead of passing for a whole one.
    char buffer[kNetMaxDatagram + 1];
    for (;;) {
        {
            FScopedLock held(lock);
            if (stopping || !stream)
                break;
        }
        // Reads through the local pointer without the lock, so stop() can cancel the stream
        // meanwhile.
        const int64_t got = receiving->read(buffer, int64_t(sizeof buffer));
        bool halted;
        {
            FScopedLock held(lock);
            halted = stopping;
        }
        if (halted || receiving->isCancelled())
            break;
        if (got > 0 && got <= kNetMaxDatagram)
            owner.handleBroadcast(buffer, int32_t(got), receiving->getRemoteAddress().text());
    }
    // A goodbye goes out only where an announcement did.
    if (serving)
        owner.sayGoodbye(port);
    FScopedLock held(lock);
    // Released and set to null under the lock, so a late stop() finds no stream to cancel.
    if (stream) {
        stream->removeReference();
        stream = nullptr;
    }
    return 0;
}

void NBroadcastReceiver::stop()
{
    FScopedLock held(lock);
    stopping = true;
    if (stream)
        stream->cancel();
}
