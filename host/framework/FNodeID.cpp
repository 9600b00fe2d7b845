#include "host/framework/FNodeID.h"

#include <cstring>

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(FNodeID);

FNodeID::FNodeID()
{
    setByteOrder(1);
}

FNodeID::FNodeID(const FNodeID& other) : FMemoryStream()
{
    setByteOrder(other.getByteOrder());
    auto& source = const_cast<FNodeID&>(other);
    source.seek(0, kSeekSet);
    if (other.getSize() > 0)
        write(other.getData(), other.getSize());
    source.seek(0, kSeekSet);
}

FNodeID::~FNodeID() = default;

bool FNodeID::getPath(FString& out, bool withTop)
{
    seek(0, kSeekSet);
    uint32_t value = 0;
    readUInt32(&value);
    if (value != kMarker) {
        value = __builtin_bswap32(value);
        if (value != kMarker)
            return false;
        setByteOrder(getByteOrder() == 0 ? 1 : 0);
    }
    FString first;
    first.readFromStream(*this);
    if (withTop)
        out = first.text();
    while (readUInt32(&value) && value == kMarker) {
        FString next;
        next.readFromStream(*this);
        if (out.isEmpty())
            out = next.text();
        else
            out.append("\\").appendString(next);
    }
    return true;
}

bool FNodeID::equals(const FNodeID& other) const
{
    if (getSize() != other.getSize())
        return false;
    return getSize() <= 0 || std::memcmp(getData(), other.getData(), size_t(getSize())) == 0;
}
