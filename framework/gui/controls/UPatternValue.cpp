#include "framework/gui/controls/UPatternValue.h"

#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UFormatedValue.h"
#include "framework/gui/value/IController.h"

#include <string>

namespace upatternvaluelocal {

bool patternIsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool patternIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Durations are not negative.
uint32_t patternDurationSeconds(int32_t value)
{
    return value < 0 ? 0u : uint32_t(value);
}

} // namespace upatternvaluelocal

using namespace upatternvaluelocal;

UPatternValue::UPatternValue(const char* text, IController* controller) : pattern(text ? text : ""), controller(controller)
{
    sources.setOwnership(CmContainer::kShared);
    collecting = true;
    patternStream = new (std::nothrow) FMemoryStream();
    if (patternStream) {
        // The terminating zero ends the expansion.
        patternStream->write(pattern.text(), int64_t(pattern.length()) + 1);
        setStream(patternStream);
        FString scratch;
        expand(scratch);
    }
    collecting = false;
    update(nullptr, kChanged);
}

UPatternValue::UPatternValue(const UPatternValue& other)
    : UStringValue(other),
      UPatternScanner(other),
      pattern(other.pattern),
      controller(other.controller),
      sources(other.sources),
      patternStream(other.patternStream),
      collecting(other.collecting)
{
    if (patternStream)
        patternStream->addRef();
}

UPatternValue::~UPatternValue()
{
    CmLinkedListIterator iterator(&sources);
    while (CmObject* source = iterator.next())
        source->removeDependent(this);
    sources.removeAll();
    stream = nullptr;
    if (patternStream)
        patternStream->release();
}

void UPatternValue::update(CmObject*, int32_t)
{
    FString text;
    if (patternStream) {
        setStream(patternStream);
        expand(text);
    }
    setText(text.text());
    bool enabled = true;
    CmLinkedListIterator iterator(&sources);
    while (CmObject* source = iterator.next())
        enabled = enabled && static_cast<UValue*>(source)->isEnabled();
    setEnabled(enabled);
}

bool UPatternValue::readIdentifier(FString& out)
{
    if (!patternIsLetter(current))
        return false;
    std::string name;
    while (patternIsLetter(current) || patternIsDigit(current) || current == '.') {
        name += current;
        readChar();
    }
    out.append(name.c_str());
    return true;
}

int32_t UPatternValue::findFunction(const FString& name)
{
    if (name.compare("timeSegments", kCompareNoCase) == 0)
        return kTimeSegments;
    if (name.compare("timeVerbose", kCompareNoCase) == 0)
        return kTimeVerbose;
    return 0;
}

UValue* UPatternValue::lookUp(const FString& name)
{
    UValue* value = controller ? controller->getParameter(name.text()) : nullptr;
    if (value && collecting && !sources.containsIdentical(value)) {
        sources.append(value);
        value->addDependent(this);
    }
    return value;
}

bool UPatternValue::callFunction(int32_t function, FString& text)
{
    if (function != kTimeSegments && function != kTimeVerbose)
        return false;
    UValue* value = lookUp(text);
    if (!value || collecting)
        return true;
    const uint32_t seconds = patternDurationSeconds(value->getValue());
    if (function == kTimeSegments) {
        char buffer[kFormatBufferSize];
        text.assign(formatTime(buffer, seconds, false, 0));
    } else {
        formatDuration(text, seconds, true);
    }
    return true;
}

bool UPatternValue::getVariable(const FString& name, FString& out)
{
    UValue* value = lookUp(name);
    if (!value || collecting)
        return false;
    value->toString(out);
    return true;
}
