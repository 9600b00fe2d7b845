// Reads an attribute set in the binary attribute form from arbitrary bytes,
// then works the set as its users would: copies it, writes it again and
// reads that back, and looks values up.
//
// The first byte chooses how: bit 0 reads big-endian, bit 1 reads through an
// object archive (which the legacy archive-object entries need). The rest is
// the set record.
#include <cstddef>
#include <cstdint>

#include "framework/core/AttributeVariant.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FMemoryStream.h"

namespace binaryattributesfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    static uint8_t empty = 0;
    const size_t bodySize = size - 1;
    FMemoryStream stream(bodySize ? const_cast<uint8_t*>(data + 1) : &empty, int32_t(bodySize));
    stream.setByteOrder(mode & 1);

    auto* set = new FAttributes;
    bool read = false;
    if (mode & 2) {
        FObjectArchive archive(&stream, false);
        read = set->load(archive);
    } else {
        FBinaryArchiveContext context(&stream, false);
        read = readBinaryAttributesTop(context, *set);
    }

    // What was read, however far it got, must be usable.
    set->resetAllCursors();
    AttributeVariant value;
    set->findValue("a|b", value);
    set->findAttributes("a");
    if (CmObject* copy = set->clone())
        copy->removeReference();

    FMemoryStream written;
    written.setByteOrder(mode & 1);
    FBinaryArchiveContext writer(&written, true);
    if (writeBinaryAttributesTop(writer, *set) && read) {
        written.rewind();
        auto* again = new FAttributes;
        FBinaryArchiveContext reader(&written, false);
        readBinaryAttributesTop(reader, *again);
        again->removeReference();
    }
    set->removeReference();
    return 0;
}

} // namespace binaryattributesfuzz
