#pragma once
// A text value computed from a pattern over other values of a controller:
// "%name" is replaced by that value's text, "%timeSegments(name)" and
// "%timeVerbose(name)" by its integer as a time (case does not matter in the
// format names). The value follows its sources: any change of one expands the
// pattern again, and it is enabled exactly when all of them are.

#include "framework/core/CmLinkedList.h"
#include "framework/gui/controls/UTextScanner.h"
#include "framework/gui/value/UStringValue.h"

class FMemoryStream;
class IController;

class UPatternValue : public UStringValue, public UPatternScanner
{
    CM_DECLARE_CLASS(UPatternValue, UStringValue)

public:
    static constexpr int32_t kTimeSegments = 1;
    static constexpr int32_t kTimeVerbose = 2;

    // The controller must outlive the value.
    UPatternValue(const char* pattern, IController* controller);
    // Same pattern, controller and sources, sharing the pattern stream; the
    // copy does not watch the sources.
    UPatternValue(const UPatternValue& other);
    ~UPatternValue() override;

    void update(CmObject* sender, int32_t code) override;

    const FString& getPattern() const { return pattern; }
    int32_t getSourceCount() const { return sources.getSize(); }

    // A name starts with a letter and goes on with letters, digits and ".".
    bool readIdentifier(FString& out) override;
    int32_t findFunction(const FString& name) override;
    bool callFunction(int32_t function, FString& text) override;
    bool getVariable(const FString& name, FString& out) override;

private:
    // The value of that name; recorded and watched while collecting.
    UValue* lookUp(const FString& name);

    FString pattern;
    IController* controller;
    // Each source once, with a reference: a source its controller lets go of
    // stays valid until this value stops watching it.
    CmLinkedList sources;
    FMemoryStream* patternStream = nullptr;
    bool collecting = false;
};
