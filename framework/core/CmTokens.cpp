#include "framework/core/CmTokens.h"

#include "framework/core/CmClassRecord.h"

#include <cstring>

CM_REGISTER_CLASS(CmTokens);

CmTokens::CmTokens(const CmTokens& other)
    : CmObject(other), text(other.text), token(other.token), lastSeparator(other.lastSeparator)
{
}

CmTokens& CmTokens::operator=(const CmTokens& other)
{
    if (this != &other) {
        text.assignString(other.text);
        token.assignString(other.token);
        lastSeparator = other.lastSeparator;
        position = 0;
    }
    return *this;
}

const char* CmTokens::nextToken(const char* separators)
{
    if (!separators)
        separators = "";
    const char* start = text.text();
    const char* cursor = start + position;
    if (*cursor == 0) {
        token.assign("");
        lastSeparator = 0;
        return token.text();
    }
    const size_t skipped = std::strspn(cursor, separators);
    position += int32_t(skipped);
    cursor += skipped;
    if (*cursor == 0) {
        token.assign("");
        return token.text();
    }
    const size_t length = std::strcspn(cursor, separators);
    lastSeparator = cursor[length];
    token.assign(cursor, int32_t(length));
    position += int32_t(length);
    return token.text();
}

const char* CmTokens::reset()
{
    position = 0;
    return text.text();
}

bool CmTokens::isEqual(const CmObject* other) const
{
    if (const CmTokens* tokens = cmCast<CmTokens>(other))
        return text.isEqual(&tokens->text);
    return CmObject::isEqual(other);
}

int32_t CmTokens::compare(const CmObject* other) const
{
    if (const CmTokens* tokens = cmCast<CmTokens>(other))
        return text.compare(static_cast<const CmObject*>(&tokens->text));
    return CmObject::compare(other);
}

uint32_t CmTokens::hash(uint32_t tableSize) const
{
    return text.hash(tableSize);
}
