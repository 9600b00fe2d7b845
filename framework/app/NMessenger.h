#pragma once
// NMessenger: program instances on the local network find each other and
// pass messages to named receivers in each other. Started, it serves message
// frames on its TCP port, announces itself by UDP broadcast, hears the others'
// announcements and good-byes, keeps its peers and greets each new one.
// What it hears reaches local receivers through FMessenger, on the GUI thread.
//
// It runs only when the program asks (setEnabled) and tells the network its
// host name and addresses only when asked (setAnnounceHost). Frames reach
// only receiver names registered for the network (addNetworkReceiver).
//
// Threads: the message server, the broadcast receiver, one sender worker
// with a bounded queue (every job writes its own copy of the message) and
// the name-lookup worker. Locks: the state lock guards the port word and is
// taken before a receiver thread's own lock; the peer lock guards the peers
// and the network receiver names.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/core/FThread.h"

class FMessage;
class FUrl;
class FWorkerThread;
class NMessageReceiver;
class NBroadcastReceiver;

// Answers the current tick value; false when it has none.
class NTickSource : public CmObject
{
public:
    virtual bool getTicks(int64_t* ticks) = 0;
};

// Where a messenger learns names and addresses: the system's host database
// unless a program or a test gives its own. Each answers false when it knows nothing.
struct NNameService
{
    // This computer's host name.
    bool (*localName)(std::string& name);
    // Every IPv4 address of a host name, dotted, in the database's order.
    bool (*addressesOf)(const char* hostName, std::vector<std::string>& addresses);
    // The host name of a dotted address.
    bool (*nameOf)(const char* address, std::string& name);

    static NNameService system();
};

class NMessenger : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(NMessenger, CmObject)

public:
    static constexpr int32_t kStartTimeout = 5000;
    static constexpr int32_t kSilentPeerTimeout = 5000;
    static constexpr int32_t kMaxQueuedSends = 64;

    NMessenger();
    NMessenger(const NMessenger&) = delete;
    NMessenger& operator=(const NMessenger&) = delete;
    ~NMessenger() override;

    // The first messenger made, until it is destroyed.
    static NMessenger* getGlobal();
    // Whether start may run at all; off until the program's setting asks.
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // Before start: the TCP port of the message server and the UDP port of
    // the announcements (6991 and 6990 unless set).
    void setPorts(uint16_t messagePort, uint16_t broadcastPort);
    // Whether announcements carry the host name and addresses ("unknown" otherwise).
    void setAnnounceHost(bool announce) { announceHost.store(announce); }
    // Before start: the name service (a null entry keeps the system's); forgets
    // the own host name and addresses learnt so far.
    void setNameService(const NNameService& service);
    // How long a connection may stay silent before its frame is dropped.
    void setSilentPeerTimeout(int32_t milliseconds) { silentPeerTimeout.store(milliseconds); }

    // True when the message server listens; waits for it at most kStartTimeout.
    bool start();
    // Ends and joins every thread; unregisters "kNetMessengerName".
    void stop();

    // 0 before the server reported, its port when listening, -1 when it could not.
    int16_t getPort();
    void setPort(int16_t port);
    int32_t getPortWord();
    FLock& getLock() { return stateLock; }

    bool addReceiver(CmObject* receiver);
    bool removeReceiver(CmObject* receiver);
    // Receiver names that frames from the network may reach.
    void addNetworkReceiver(const char* name);
    void removeNetworkReceiver(const char* name);
    bool isNetworkReceiver(const char* name);

    const FString& getHostName();
    bool resolveAddress(const char* hostName, FString& address);
    bool resolveHostName(const char* address, FString& hostName);

    CmObject* getTickSource() const { return tickSource; }
    void setTickSource(NTickSource* source);
    // The tick source's value; false when none answers.
    bool readTicks(int64_t& ticks);

    void sendToAll(const char* receiverName, FMessage* message);
    void sendTo(const FUrl& url, const char* receiverName, FMessage* message);
    // Posts "IpToNameResult" to the receiver later; always false.
    bool lookupHostName(const char* address, CmObject* receiver);

    int32_t notify(FMessage& message) override;

    // The known peers as "stmp" URL texts, for inspection.
    std::vector<std::string> getPeers();
    bool addPeer(const char* address, int32_t port);
    bool removePeer(const char* address, int32_t port);

    void announce(uint16_t udpPort);
    void sayGoodbye(uint16_t udpPort);
    void handleBroadcast(const char* bytes, int32_t count, const char* senderAddress);

private:
    struct Peer
    {
        std::string address;
        int32_t port;
    };

    void setPortWord(int32_t word);
    void sendDatagram(bool goodbye, uint16_t udpPort);
    void queueSend(const FUrl& url, const char* receiverName, FMessage* message);
    bool isOwnAddress(const std::string& address);
    NNameService currentNameService();
    // This computer's host name and addresses as the name service tells them.
    bool localAddresses(std::string& name, std::vector<std::string>& addresses);

    std::vector<Peer> peers;
    std::vector<std::string> networkReceivers;
    FWorkerThread* nameWorker = nullptr;
    FWorkerThread* sender = nullptr;
    NMessageReceiver* messageServer = nullptr;
    NBroadcastReceiver* broadcastReceiver = nullptr;
    NTickSource* tickSource = nullptr;
    FString hostName;
    std::vector<std::string> ownAddresses;
    bool ownAddressesKnown = false;
    int32_t group = 0;
    bool ownsName = false;
    int32_t portWord = 0;
    uint16_t messagePort;
    uint16_t broadcastPort;
    std::atomic<bool> announceHost{false};
    NNameService nameService;
    std::atomic<int32_t> silentPeerTimeout{kSilentPeerTimeout};
    std::atomic<int32_t> queuedSends{0};
    FLock stateLock{"FLock"};
    FLock peerLock{"FLock"};
    FLock hostLock{"FLock"};

    friend class NSendJob;
    friend class NMessageReceiver;
};

// The message server thread: accepts one connection at a time and reads its frame.
class NMessageReceiver : public FThread
{
public:
    NMessageReceiver(NMessenger& owner, uint16_t port);
    uint32_t run() override;
    const char* getName() const override { return "Network Message Receiver"; }
    // Sets the stop flag and closes the server; the caller joins.
    void stop();
    void handleConnection(class NStream* connection);

private:
    NMessenger& owner;
    uint16_t port;
    bool stopping = false;
    FLock lock{"FLock"};
    class NServer* server = nullptr;
};

// The broadcast receiver thread: announces, hears datagrams, says good-bye.
class NBroadcastReceiver : public FThread
{
public:
    NBroadcastReceiver(NMessenger& owner, uint16_t port);
    uint32_t run() override;
    const char* getName() const override { return "Network Broadcast Receiver"; }
    void stop();
    // Its socket is bound (or could not be).
    bool isReady() const { return ready.load(); }

private:
    NMessenger& owner;
    uint16_t port;
    bool stopping = false;
    std::atomic<bool> ready{false};
    FLock lock{"FLock"};
    class NBroadcastStream* stream = nullptr;
};
