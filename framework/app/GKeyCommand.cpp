/*
 * Binds a key to a command named by category and name, and reads and writes that binding as one
 * record in an archive's stream. The constructor and load both set the key through setKey, which
 * keeps the stored key and its packed code in step. Loading reads both names and the key bytes
 * into locals before it touches a member, so a failed load leaves the binding as it was.
 */
#include "framework/app/GKeyCommand.h"

#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FStream.h"
#include "platform/Text.h"

CM_REGISTER_CLASS(GKeyCommand);

GKeyCommand::GKeyCommand(const char* category, const char* name, const UKeyCode& key)
    : category(category ? category : ""), name(name ? name : "")
{
    setKey(key);
}

void GKeyCommand::setKey(const UKeyCode& newKey)
{
    key = newKey;
    // Only the ASCII letters are lowered: 'A' (65) becomes 'a' (97), while a character outside A
    // to Z stays as it is.
    if (key.character >= 'A' && key.character <= 'Z')
        key.character = uint8_t(key.character + ('a' - 'A'));
    keyCode = keyCodeOf(newKey);
}

int32_t GKeyCommand::keyCodeOf(const UKeyCode& key)
{
    UKeyCode normal = key;
    normal.normalize();
    return normal.toInt();
}

bool GKeyCommand::isEqual(const CmObject* other) const
{
    const auto* o = cmCast<GKeyCommand>(other);
    return o && category.compareString(o->category) == 0 && name.compareString(o->name) == 0;
}

int32_t GKeyCommand::compare(const CmObject* other) const
{
    const auto* o = cmCast<GKeyCommand>(other);
    // An object of another class has no names to compare, so the base class decides the order.
    if (!o)
        return CmObject::compare(other);
    const int32_t byCategory = category.compareString(o->category);
    return byCategory != 0 ? byCategory : name.compareString(o->name);
}

namespace {

// Bytes left in the stream; -1 when it cannot tell.
int64_t remainingBytes(FStream& stream)
{
    const int64_t here = stream.tell();
    // Finding the end moves the stream, so the old position must be restored; a failed restore
    // counts as not knowing.
    const int64_t end = stream.seek(0, FStreamer::kSeekEnd);
    if (here < 0 || end < 0 || stream.seek(here, FStreamer::kSeekSet) != here)
        return -1;
    return end - here;
}

enum class NameRead
{
    kOk,
    kTooLong, // skipped whole: the record is read but not taken
    kFailed,
};

// A length-prefixed string whose length is checked against the bytes present
// before anything is read or allocated.
NameRead readName(FStream& stream, FString& out)
{
    int32_t length = 0;
    if (!stream.readInt32(&length) || length < 0)
        return NameRead::kFailed;
    if (length == 0) {
        out.assign("");
        return NameRead::kOk;
    }
    const int64_t left = remainingBytes(stream);
    // The check comes before the allocation: a length of 1000000 with 50 bytes left fails here and
    // no buffer is made.
    if (left < 0 || length > left)
        return NameRead::kFailed;
    // The stored length counts one byte more than the text, so 1025 is still accepted and 1026 is
    // skipped.
    if (length - 1 > GKeyCommand::kMaxNameLength)
        return stream.seek(length, FStreamer::kSeekCurrent) < 0 ? NameRead::kFailed : NameRead::kTooLong;
    std::string bytes(size_t(length), '\0');
    if (stream.read(bytes.data(), length) != length)
        return NameRead::kFailed;
    // The text ends at the first zero byte; without one, all bytes are kept.
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    out.assign(platform::repairUtf8(bytes).c_str());
    return NameRead::kOk;
}

} // namespace

bool GKeyCommand::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    FString readCategory, readName_;
    const NameRead first = readName(*stream, readCategory);
    if (first == NameRead::kFailed)
        return false;
    // Read even when the first name was too long, because the three key bytes come after it.
    const NameRead second = readName(*stream, readName_);
    if (second == NameRead::kFailed)
        return false;
    uint8_t bytes[3] = {};
    if (stream->read(bytes, 3) != 3)
        return false;
    if (first == NameRead::kTooLong || second == NameRead::kTooLong) {
        // Read past, but no binding: what it named cannot be told.
        category.assign("");
        name.assign("");
        setKey(UKeyCode());
        return true;
    }
    category = readCategory;
    name = readName_;
    setKey(UKeyCode(bytes[0], bytes[1], bytes[2]));
    return true;
}

bool GKeyCommand::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    const uint8_t bytes[3] = {key.character, key.code, key.modifiers};
    return stream->writeLengthString(category.text()) && stream->writeLengthString(name.text()) &&
           stream->write(bytes, 3) == 3;
}
