// Parameter structure documents (the "vstxml" side-car files a host may
// hand in) over arbitrary bytes: parse, then walk with a builder that checks
// what it is given; the walk must end within its bounds whatever the
// templates and variables say.
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/core/FMemoryStream.h"
#include "sampler/files/VSTParamStructure.h"
#include "sampler/files/VSTValueType.h"

namespace vstxmlfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Both callbacks add to the one count in items, so after the walk it holds parameters and groups
// together, and the caller can hold that sum against the walk's limit.
class CheckingBuilder : public IVSTParamBuilder
{
public:
    void addParameter(VSTXmlNodes::Param* parameter, int32_t number, VSTXmlNodes::ValueType* valueType,
                      void* parent) override
    {
        check(parameter && parameter->getKind() == VSTXmlNodes::kKindParam);
        ++items;
        if (valueType) {
            VSTValueType* type = valueType->getValueType();
            // The state count must already match the value type's ranges when the callback runs,
            // not only once the walk has ended.
            check(parameter->numberOfStates == type->countRanges());
            char text[16];
            // Both ends of the 0 to 1 range and two values between. The buffer is read only after
            // a conversion that reports success, as it starts uninitialised; a length below 16
            // means the terminator fitted too.
            for (float value : {0.0f, 0.33f, 0.5f, 1.0f})
                if (type->valueToString(value, text, sizeof text))
                    check(std::strlen(text) < sizeof text);
        }
        AttributeVariant attribute;
        parameter->getAttribute("numStates", attribute);
        parameter->getAttribute("label", attribute);
    }
    void* addGroup(VSTXmlNodes::Group* group, VSTXmlNodes::Template* templateNode, void* parent) override
    {
        check(group && group->getKind() == VSTXmlNodes::kKindGroup);
        check(!templateNode || templateNode->getKind() == VSTXmlNodes::kKindTemplate);
        ++items;
        // The handle is a number dressed as a pointer, one above its parent's: a null parent gives
        // 1, a parent of 1 gives 2. Nothing here dereferences it.
        return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(parent) + 1);
    }
    void reportMessage(const char* text) override { check(text != nullptr); }

    int64_t items = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    // The stream reads from this string's memory, so the string has to stay alive and unchanged
    // until parsing is done.
    std::string text(reinterpret_cast<const char*>(data), size);
    FMemoryStream stream(text.data(), int32_t(text.size()));
    VSTParamStructure* structure = new VSTParamStructure;
    if (structure->parse(stream)) {
        CheckingBuilder builder;
        check(structure->build(builder, nullptr));
        // Exactly one item over the limit is still accepted; two over traps.
        check(builder.items <= VSTParamStructure::kMaxWalkItems + 1);
    } else {
        // A refused document must say why: a failed parse with an empty error text traps.
        check(!structure->getErrorText().isEmpty());
    }
    // Reached from both branches, so a structure whose parse failed gives up its reference as
    // well.
    structure->removeReference();
    return 0;
}

} // namespace vstxmlfuzz
