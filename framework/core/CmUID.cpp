#include "framework/core/CmUID.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/core/FString.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>

CM_REGISTER_CLASS(CmUID);

namespace {

// The value of a hex digit of either case; anything else counts as 0.
uint8_t hexValue(char c)
{
    return uint8_t(std::max(platform::hexDigitValue(c), 0));
}

// Each whole pair of the first 32 characters gives one byte in memory order.
void readByteString(FUID& uid, const char* text, size_t length)
{
    uint8_t bytes[16];
    uid.toBytes(bytes);
    if (length > size_t(CmUID::kByteStringLength))
        length = size_t(CmUID::kByteStringLength);
    for (size_t i = 0; i + 1 < length; i += 2)
        bytes[i / 2] = uint8_t(hexValue(text[i]) << 4 | hexValue(text[i + 1]));
    uid.assignFromBytes(bytes);
}

} // namespace

bool CmUID::isEqual(const CmObject* other) const
{
    const CmUID* id = cmCast<CmUID>(other);
    return id && id->uid == uid;
}

bool CmUID::load(FArchive& archive)
{
    FString text;
    text.readFromArchive(archive);
    readByteString(uid, text.text(), size_t(text.length()));
    return true;
}

bool CmUID::save(FArchive& archive)
{
    char text[kByteStringLength + 1];
    toByteString(text);
    return archive.stream && archive.stream->writeLengthString(text);
}

bool CmUID::storeAttributes(FAttributes& attributes)
{
    char plain[33];
    uid.toString(plain);
    attributes.setString("GUID", plain, true);
    return true;
}

bool CmUID::restoreAttributes(FAttributes& attributes)
{
    return uid.fromString(attributes.getCString("GUID"));
}

void CmUID::getString(FString& text) const
{
    char plain[33];
    uid.toString(plain);
    text.assign(plain);
}

void CmUID::toByteString(char* buffer) const
{
    if (buffer)
        hexFromBytes(buffer, uid.data(), 0, 16);
}

bool CmUID::fromByteString(const char* text)
{
    if (text)
        readByteString(uid, text, strnlen(text, size_t(kByteStringLength)));
    return true;
}

void CmUID::toBase32(char* buffer) const
{
    if (!buffer)
        return;
    uint8_t groups[kBase32Length] = {};
    const uint8_t* bytes = uid.data();
    for (int32_t bit = 0; bit < 128; ++bit)
        if (bytes[bit / 8] >> (bit % 8) & 1)
            groups[bit / 5] |= uint8_t(1 << (bit % 5));
    for (int32_t i = 0; i < kBase32Length; ++i)
        buffer[i] = char(groups[i] < 10 ? '0' + groups[i] : 'A' + groups[i] - 10);
    buffer[kBase32Length] = 0;
}

bool CmUID::fromBase32(const char* text)
{
    if (!text || strnlen(text, size_t(kBase32Length)) < size_t(kBase32Length))
        return false;
    uint8_t bytes[16] = {};
    for (int32_t bit = 0; bit < 128; ++bit) {
        const char c = text[bit / 5];
        // Digits as 0-9, every later character as c - 55 ('A' = 10).
        const int32_t value = c >= '0' && c <= '9' ? c - '0' : int32_t(uint8_t(c)) - 55;
        if (value >> (bit % 5) & 1)
            bytes[bit / 8] |= uint8_t(1 << (bit % 8));
    }
    uid.assignFromBytes(bytes);
    return true;
}
