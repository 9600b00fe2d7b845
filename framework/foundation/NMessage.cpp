#include "framework/foundation/NMessage.h"

#include <cstring>
#include <new>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

CM_REGISTER_CLASS(NMessage);

const char* const kNetFrameClasses[] = {CmString::kClassName, nullptr};

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string underscored(const std::string& text, char from, char to)
{
    std::string out = text;
    for (char& c : out) {
        if (c == from)
            c = to;
    }
    return out;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

std::string composeNetDatagram(const NDatagram& datagram)
{
    std::string text = datagram.goodbye ? kNetGoodbyePrefix : kNetAnnouncePrefix;
    text += underscored(datagram.programName, ' ', '_');
    text += ' ';
    text += underscored(datagram.version, ' ', '_');
    text += ' ';
    text += std::to_string(uint16_t(datagram.port));
    text += ' ';
    text += datagram.hostName;
    for (const std::string& address : datagram.addresses) {
        text += ' ';
        text += address;
    }
    return text;
}

bool parseNetDatagram(const char* bytes, int32_t count, NDatagram& out)
{
    if (!bytes || count <= 0 || count > kNetMaxDatagram)
        return false;
    std::string text(bytes, strnlen(bytes, size_t(count)));
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);

    size_t from = 0;
    if (startsWith(text, kNetAnnouncePrefix)) {
        out.goodbye = false;
        from = std::strlen(kNetAnnouncePrefix);
    } else if (startsWith(text, kNetGoodbyePrefix)) {
        out.goodbye = true;
        from = std::strlen(kNetGoodbyePrefix);
    } else {
        return false;
    }

    std::vector<std::string> fields;
    for (size_t at = from;;) {
        const size_t blank = text.find(' ', at);
        fields.push_back(text.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos)
            break;
        at = blank + 1;
    }
    if (fields.size() < 4)
        return false;

    // Digits up to the first other character; a port that cannot be one is
    // refused rather than folded into 16 bits.
    int64_t port = 0;
    for (char c : fields[2]) {
        if (c < '0' || c > '9')
            break;
        port = port * 10 + (c - '0');
        if (port > 65535)
            return false;
    }
    if (port < 1)
        return false;

    out.programName = underscored(fields[0], '_', ' ');
    out.version = underscored(fields[1], '_', ' ');
    out.port = int32_t(port);
    out.hostName = fields[3];
    out.addresses.assign(fields.begin() + 4, fields.end());
    return true;
}

bool writeNetFrame(FStream& stream, const char* receiverName, FMessage& message)
{
    FBinaryArchive archive(&stream, true);
    const FString receiver(receiverName);
    return receiver.writeToArchive(archive) && stream.writeInt32(0) && message.save(archive);
}

namespace {

// One attribute of a frame into the message; false refuses the frame.
bool readFrameAttribute(FBinaryArchive& archive, FStream& stream, FMessage& message)
{
    FString key;
    uint16_t flags = 0;
    if (!key.readFromStream(stream) || !stream.readUInt16(&flags))
        return false;
    switch (flags & FAttributeValue::kKindMask) {
    case FAttributeValue::kInteger: {
        int64_t value = 0;
        return stream.readInt64(&value) && message.setIntAttribute(key.text(), value);
    }
    case FAttributeValue::kFloat: {
        double value = 0;
        return stream.readDouble(&value) && message.setFloatAttribute(key.text(), value);
    }
    case FAttributeValue::kString:
    case FAttributeValue::kObject: {
        CmObject* read = archive.readObjectEx(CmString::kClassName, true);
        if (!read)
            return false;
        bool kept = false;
        if (archive.getStatus() == FArchive::kOk) {
            if ((flags & FAttributeValue::kKindMask) == FAttributeValue::kString) {
                kept = message.setStringAttribute(key.text(), static_cast<CmString*>(read)->text());
            } else {
                kept = message.setObjectAttribute(key.text(), read, true);
                if (kept)
                    return true;
            }
        }
        read->removeReference();
        return kept;
    }
    default:
        return false;
    }
}

} // namespace

FMessage* readNetFrame(FStream& stream, FString& receiverName)
{
    FBinaryArchive archive(&stream, false);
    archive.setAllowedClasses(kNetFrameClasses);
    int32_t reserved = -1;
    if (!receiverName.readFromArchive(archive) || !stream.readInt32(&reserved) || reserved != 0)
        return nullptr;
    auto* message = new (std::nothrow) FMessage;
    if (!message)
        return nullptr;
    FString name;
    int32_t count = -1;
    bool good = name.readFromArchive(archive) && stream.readInt32(&count) && count >= 0
                && count <= kNetMaxFrameAttributes;
    if (good)
        message->setName(name.text());
    for (int32_t i = 0; good && i < count; ++i)
        good = readFrameAttribute(archive, stream, *message) && stream.tell() <= kNetMaxFrameBytes;
    if (!good) {
        message->removeReference();
        return nullptr;
    }
    return message;
}

NMessage::NMessage(const char* name, CmObject* attached) : FMessage(name)
{
    if (attached)
        object = attached->clone();
}

NMessage::NMessage(const NMessage& other) : FMessage(other), object(other.object)
{
    if (object)
        object->addReference();
}

NMessage::~NMessage()
{
    if (object)
        object->removeReference();
}
