// Pattern texts (skins carry them) expanded by the pattern value over a
// controller with a few values, and by a bare expander whose functions wrap
// their argument: nothing is read outside the text, nesting does not run the
// stack out, and a text without "%" comes out as it went in.
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UPatternValue.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"

namespace patternexpansionfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

class Controller : public IController
{
public:
    Controller()
    {
        time.setValue(3909);
        gain.setValue(-12);
    }
    UValue* getParameter(const char* name) override
    {
        if (std::strcmp(name, "time") == 0)
            return &time;
        if (std::strcmp(name, "gain.db") == 0)
            return &gain;
        if (std::strcmp(name, "name") == 0)
            return &text;
        return nullptr;
    }

    UIntValue time{0, 100000};
    UIntValue gain{-100, 100};
    UStringValue text{"time"};
};

class Wrapper : public UPatternScanner
{
public:
    using UPatternScanner::UPatternScanner;
    int32_t findFunction(const FString& name) override { return name.length() == 1 ? 1 : 0; }
    bool callFunction(int32_t, FString& text) override
    {
        FString wrapped("<");
        wrapped.appendString(text);
        wrapped.append(">");
        text = wrapped;
        return true;
    }
    bool getVariable(const FString& name, FString& out) override
    {
        out = name;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string text = size ? std::string(bytes, strnlen(bytes, size)) : std::string();

    Controller controller;
    auto* value = new UPatternValue(text.c_str(), &controller);
    FString shown;
    value->toString(shown);
    if (text.find('%') == std::string::npos)
        check(text == shown.text());
    controller.time.setValue(59);
    value->update(&controller.time, kChanged);
    value->release();

    FMemoryStream stream;
    stream.write(bytes, int64_t(size));
    stream.rewind();
    Wrapper wrapper(&stream);
    FString out;
    check(!wrapper.expand(out));
    return 0;
}

} // namespace patternexpansionfuzz
