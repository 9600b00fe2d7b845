// A server's response head as the HTTP handler reads it: lines are bounded,
// the head ends or fails within its bounds, and whatever a redirect names
// parses as a URL whose text composes again and survives escaping.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FUrlHttpHandler.h"

namespace httpresponsefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void followLocation(const FString& location)
{
    FUrl url("http://origin.invalid:8080/start");
    url.setUrl(location.text());
    FString composed;
    check(url.formatUrl(composed));
    FString path = url.getPath();
    FString escaped = path;
    urlEscape(escaped);
    FString back = escaped;
    urlUnescape(back);
    // Escaping is undone exactly, unless the path held a zero byte (never: C texts).
    check(back.compareString(path, kCompareExact) == 0);
    url.ascend();
    isValidUrl(composed.text());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream stream(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()));
    HttpResponseHead head;
    FString line;
    for (int32_t lines = 0;; ++lines) {
        check(lines <= HttpResponseHead::kMaxHead);
        int32_t length = readHttpHeadLine(stream, line, HttpResponseHead::kMaxLine);
        if (length == -2)
            break;
        check(length <= HttpResponseHead::kMaxLine);
        if (length < 0)
            line.assign(nullptr);
        HttpResponseHead::Step step = head.take(line);
        check(head.getText().length() <= HttpResponseHead::kMaxHead + HttpResponseHead::kMaxLine + 1);
        if (step == HttpResponseHead::Step::Redirect) {
            check(HttpResponseHead::isRedirectStatus(head.getStatus()));
            followLocation(head.getLocation());
            break;
        }
        if (step != HttpResponseHead::Step::More)
            break;
        if (length < 0)
            break;
    }
    return 0;
}

} // namespace httpresponsefuzz
