#pragma once
// What program instances on the local network say to each other: the
// announcement and good-bye datagrams (one UDP broadcast each) and the message
// frame (one TCP connection per message), and NMessage, a message that can
// carry an object besides its attributes.
//
// Both readers take bytes from anyone on the network. A frame may carry only
// integers, floats and texts, objects only of the classes in
// kNetFrameClasses, at most kNetMaxFrameAttributes of them and at most
// kNetMaxFrameBytes in all; anything else drops the whole frame.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"

class FStream;

constexpr uint16_t kNetMessagePort = 6991;
constexpr uint16_t kNetBroadcastPort = 6990;
constexpr int32_t kNetMaxDatagram = 1024;
constexpr int32_t kNetMaxFrameAttributes = 256;
constexpr int64_t kNetMaxFrameBytes = 1024 * 1024;
inline constexpr const char* kNetAnnouncePrefix = "pock...pock...QUILLMARK ";
inline constexpr const char* kNetGoodbyePrefix = "bye bye";
inline constexpr const char* kNetMessengerName = "kNetMessengerName";
inline constexpr const char* kNetProtocol = "stmp";
extern const char* const kNetFrameClasses[];

// An announcement or good-bye as it travels.
struct NDatagram
{
    bool goodbye = false;
    std::string programName; // blanks as they are; "_" on the wire
    std::string version;
    int32_t port = 0;        // 1..65535
    std::string hostName;    // "unknown" when the sender keeps it to itself
    std::vector<std::string> addresses;
};

// The text of the datagram (its zero byte goes out with it).
std::string composeNetDatagram(const NDatagram& datagram);
// False for anything but a datagram of either kind with fields 1 to 4 and a
// port of 1 to 65535 (underscores in name and version turned into blanks).
bool parseNetDatagram(const char* bytes, int32_t count, NDatagram& out);

// One frame: the receiver name, a reserved 0 and the message's stored form.
bool writeNetFrame(FStream& stream, const char* receiverName, FMessage& message);
// The frame's message (the caller holds its reference) and receiver name;
// null for a frame that breaks the rules above or ends early.
FMessage* readNetFrame(FStream& stream, FString& receiverName);

class NMessage : public FMessage
{
    CM_DECLARE_REGISTERED_CLASS(NMessage, FMessage)

public:
    NMessage() = default;
    // Holds a clone of the object (none for null).
    NMessage(const char* name, CmObject* object);
    // Shares the other's object (a reference of its own).
    NMessage(const NMessage& other);
    NMessage& operator=(const NMessage&) = delete;
    ~NMessage() override;

    CmObject* getObject() const { return object; }

private:
    CmObject* object = nullptr;
};
