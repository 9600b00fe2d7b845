// What other programs hand a drop: a URI list, text and a file list are read
// within the bytes given; every path is valid UTF-8 without a zero byte and
// starts at the root; what we write of the paths reads back the same.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "platform/gui/DragDrop.h"

namespace droppeddatafuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Copies of exactly the size given, so a read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    const std::vector<std::string> paths = platform::parseUriList(text);
    for (const std::string& p : paths) {
        check(!p.empty() && p.front() == '/');
        check(p.find('\0') == std::string::npos);
        check(platform::isValidUtf8(p));
    }
    check(platform::parseUriList(platform::makeUriList(paths)) == paths);

    const std::string dropped = platform::droppedText(bytes.data(), bytes.size());
    check(platform::isValidUtf8(dropped));
    check(dropped.find('\0') == std::string::npos);

    const std::vector<std::string> names = platform::readDropFiles(bytes.data(), bytes.size());
    for (const std::string& n : names) {
        check(!n.empty());
        check(platform::isValidUtf8(n));
    }
    // A list we make of those names reads back the same.
    const std::vector<uint8_t> list = platform::makeDropFiles(names);
    check(platform::readDropFiles(list.data(), list.size()) == names);
    return 0;
}

} // namespace droppeddatafuzz
