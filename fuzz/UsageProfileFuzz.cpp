// The "Usage Profile" file reader over arbitrary bytes: an XML document
// restored into a profile list. Every entry read has a key and a name, and
// its string written again reads back as the same entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/UsageProfile.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "platform/Text.h"

namespace usageprofilefuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    CmLinkedList list;
    list.setOwnership(CmContainer::kOwned);
    UsageProfiler profiler(&list);
    if (!loadObjectFromStream(input, usageprofile::kRootName, profiler))
        return 0;
    for (int32_t i = 0; i < list.count(); ++i) {
        auto* entry = cmCast<UsageProfile>(list.at(i));
        if (!entry || entry->getKey().isEmpty() || entry->getName().isEmpty())
            __builtin_trap();
        // A key or name holding a separator of its own reads back split elsewhere.
        const std::string key = entry->getKey().text(), name = entry->getName().text();
        if (key.find("///") != std::string::npos || key.find("-//A//-") != std::string::npos ||
            name.find("///") != std::string::npos || name.find("-//B//-") != std::string::npos)
            continue;
        const std::string line = key + "-//A//-" + name + "-//B//-" + platform::formatInt(entry->getCount());
        FString k, n;
        int32_t count = 0;
        if (!UsageProfiler::parseProfile(line.c_str(), k, n, count) || key != k.text() || name != n.text() ||
            count != entry->getCount())
            __builtin_trap();
    }
    return 0;
}

} // namespace usageprofilefuzz
