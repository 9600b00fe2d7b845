// What a skin script hands the framework: property reads and writes and
// method calls on the published objects ("port", "scheme", "skin", "alert",
// "console", "view") and on the objects of the classes scripts make
// ("Bitmap", "Rect", "Timer"), with member ids and argument records of any
// kind and value; and the errors the engine reports, whose texts and
// numbers reach the console. The input is read as a list of such calls.
// Whatever they hold, the objects answer without crashing, reading past
// their arguments or allocating without bound.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/foundation/IConsoleWriter.h"
#include "framework/gui/skin/FScriptContext.h"
#include "framework/gui/skin/FScriptObject.h"
#include "framework/persistence/FAlertHook.h"

namespace skinscriptfuzz {

namespace {

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int64_t number()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | byte();
        return int64_t(v);
    }
    // Up to 64 bytes, as the engine's text.
    std::string text()
    {
        const size_t length = std::min<size_t>(byte() % 65, size - std::min(at, size));
        std::string out(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return out;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

class Console final : public CmObject, public IConsoleWriter
{
public:
    tresult queryInterface(const FUID& iid, void** object) override { return CmObject::queryInterface(iid, object); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    void writeDeferred(const char* text) override { written += text ? std::strlen(text) : 0; }
    size_t written = 0;
};

int32_t answerAlert(const char*, const char*, const char*, const char*, bool*)
{
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FQuestionAlertFunction previous = getQuestionAlertFunction();
    setQuestionAlertFunction(&answerAlert);
    Reader in(data, size);
    auto* context = new FScriptContext(nullptr);
    auto* console = new Console;
    context->setConsole(console);
    // Texts live until the end of the input: records lend them.
    std::vector<std::string> texts;
    texts.reserve(size + 1);
    std::vector<IScriptObject*> objects = {new USDrawDevice, new USView, new USScheme, new USSkin, new USAlert,
                                           new USConsole(context)};
    const ScriptClassDescriptor* classes[] = {&USBitmap::descriptor, &USRect::descriptor, &USTimer::descriptor};
    auto record = [&](AttributeVariant& v) {
        switch (in.byte() % 6) {
        case 0: v = AttributeVariant::fromInteger(in.number()); break;
        case 1: {
            const int64_t bits = in.number();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            v = AttributeVariant::fromFloat(d);
            break;
        }
        case 2: texts.push_back(in.text()); v = AttributeVariant::fromString(texts.back().c_str()); break;
        case 3: v = AttributeVariant::fromObject(objects[in.byte() % objects.size()]); break;
        case 4: v.type = int16_t(in.byte() | in.byte() << 8); v.intValue = 0; break; // a kind of no value
        default: break; // empty
        }
    };
    for (int32_t calls = 0; in.more() && calls < 256; ++calls) {
        const uint8_t what = in.byte();
        std::vector<AttributeVariant> values(in.byte() % 6);
        for (AttributeVariant& v : values)
            record(v);
        ScriptArguments arguments{int32_t(values.size()), values.data(), nullptr};
        const int32_t id = int32_t(int8_t(in.byte()));
        AttributeVariant result;
        switch (what % 6) {
        case 0: {
            // A new object of a class, kept for later calls; Timers are made but
            // never started. A few per input: each Bitmap may take 64 MB.
            const ScriptClassDescriptor* d = classes[in.byte() % 3];
            if (objects.size() < 10)
                if (IScriptObject* made = d->factory(&arguments))
                    objects.push_back(made);
            break;
        }
        case 1: objects[in.byte() % objects.size()]->getProperty(id, result); break;
        case 2: {
            AttributeVariant value;
            record(value);
            objects[in.byte() % objects.size()]->setProperty(id, value);
            break;
        }
        case 3: {
            IScriptObject* target = objects[in.byte() % objects.size()];
            const bool timer = std::strcmp(target->getClassDescriptor()->name, USTimer::descriptor.name) == 0;
            if (!timer || id != USTimer::kStart)
                target->invoke(id, in.byte() & 1 ? &arguments : nullptr, result);
            break;
        }
        case 4: {
            texts.push_back(in.text());
            texts.push_back(in.text());
            texts.push_back(in.text());
            const ScriptErrorInfo error{in.byte() & 1 ? texts[texts.size() - 3].c_str() : nullptr,
                                        int32_t(in.number()), int32_t(in.number()),
                                        in.byte() & 1 ? texts[texts.size() - 2].c_str() : nullptr,
                                        in.byte() & 1 ? texts.back().c_str() : nullptr};
            context->reportError(&error);
            break;
        }
        default: {
            // The whole text, or a length within it.
            texts.push_back(in.text());
            const int32_t length = int32_t(in.byte() % (texts.back().size() + 2)) - 1;
            context->compile(texts.back().c_str(), length, nullptr);
            break;
        }
        }
    }
    for (IScriptObject* object : objects)
        object->release();
    context->setConsole(nullptr);
    console->release();
    context->release();
    setQuestionAlertFunction(previous);
    return 0;
}

} // namespace skinscriptfuzz
