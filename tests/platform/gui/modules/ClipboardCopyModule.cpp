// A second copy of the clipboard code in one process, as a plug-in module
// brings its own: it puts text on the clipboard and reads it back through that copy.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gui/Clipboard.h"

extern "C" __attribute__((visibility("default"))) int putClipboardText(const char* text)
{
    if (!platform::openClipboard(nullptr))
        return 0;
    const bool put = platform::emptyClipboard() && platform::setClipboardData(platform::CF_TEXT, text, std::strlen(text) + 1);
    platform::closeClipboard();
    return put;
}

// The text's length, or -1 when there is none or it does not fit.
extern "C" __attribute__((visibility("default"))) int readClipboardText(char* buffer, int capacity)
{
    std::vector<uint8_t> data;
    if (!platform::openClipboard(nullptr))
        return -1;
    const bool got = platform::getClipboardData(platform::CF_TEXT, data);
    platform::closeClipboard();
    const std::size_t length = std::find(data.begin(), data.end(), uint8_t(0)) - data.begin();
    if (!got || capacity <= 0 || length >= std::size_t(capacity))
        return -1;
    std::memcpy(buffer, data.data(), length);
    buffer[length] = 0;
    return int(length);
}
