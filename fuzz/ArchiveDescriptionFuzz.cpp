// "archive.xml" over arbitrary bytes. A description that reads as valid is
// written again and must read back to the same texts (unless the writer
// refuses a text it could not write so that it reads back), and its stored
// attributes must restore the same description.
#include <cstdint>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "sampler/content/ArchiveInfo.h"

namespace archivedescriptionfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string field(const ArchiveInfo& info, const char* key)
{
    FString out;
    return info.getAttribute(out, key).text();
}

void checkSame(const ArchiveInfo& a, const ArchiveInfo& b)
{
    for (const char* key : ArchiveInfo::kWrittenKeys)
        check(field(a, key) == field(b, key));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    FMemoryStream input(const_cast<uint8_t*>(data), int32_t(size));
    ArchiveInfo* info = parseArchiveDescription(input);
    if (!info)
        return 0;
    check(info->isValid());

    FMemoryStream written;
    if (info->writeDescription(written)) {
        written.rewind();
        ArchiveInfo* back = parseArchiveDescription(written);
        check(back != nullptr);
        checkSame(*info, *back);
        back->removeReference();
    }

    auto* attributes = new FAttributes();
    check(info->storeAttributes(*attributes));
    ArchiveInfo restored;
    check(restored.restoreAttributes(*attributes));
    checkSame(*info, restored);
    attributes->removeReference();
    info->removeReference();
    return 0;
}

} // namespace archivedescriptionfuzz
