#pragma once
// Round trips of attribute forms: straight through a set, and through the
// binary attribute form written to memory and read back.

#include <cstdint>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FMemoryStream.h"

namespace attributetest {

// The bytes of a set in the binary form.
inline std::string binaryOf(FAttributes& set)
{
    FMemoryStream stream;
    FBinaryArchiveContext context(&stream, true);
    if (!writeBinaryAttributesTop(context, set))
        return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// Reads bytes of the binary form into the set; the reader's answer.
inline bool readBinary(const std::string& bytes, FAttributes& set)
{
    FMemoryStream stream;
    if (!bytes.empty())
        stream.write(bytes.data(), int64_t(bytes.size()));
    stream.rewind();
    FBinaryArchiveContext context(&stream, false);
    return readBinaryAttributesTop(context, set);
}

// The set written in the binary form and read back into `out`.
inline bool throughBinary(FAttributes& set, FAttributes& out)
{
    std::string bytes = binaryOf(set);
    return !bytes.empty() && readBinary(bytes, out);
}

// The source's attribute form restored into the target straight from a set.
inline bool roundTrip(CmObject& source, CmObject& target)
{
    FAttributes set;
    return source.storeAttributes(set) && target.restoreAttributes(set);
}

// The source stored as a member of a set, the set passed through the binary
// form, and the target restored from the member read back.
inline bool roundTripBinary(CmObject& source, CmObject& target)
{
    FAttributes set;
    if (!set.storeMember("member", &source))
        return false;
    FAttributes read;
    return throughBinary(set, read) && read.restoreMember("member", &target);
}

// The object written in full as an object value and made again by class
// name from what was read; one reference for the caller, or null.
template <class T>
T* remadeThroughBinary(CmObject& source)
{
    FAttributes set;
    set.setObject("object", &source, false);
    FAttributes read;
    if (!throughBinary(set, read))
        return nullptr;
    CmObject* made = read.getObject("object");
    if (made && !made->isTypeOf(T::kClassName)) {
        made->removeReference();
        return nullptr;
    }
    return static_cast<T*>(made);
}

} // namespace attributetest
