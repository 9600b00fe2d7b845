#pragma once
// The writing face of a console, apart from the console itself: code that
// only hands text over (the GUI's script contexts) needs nothing more.

#include "framework/core/CmObject.h"

class IConsoleWriter : public FUnknown
{
public:
    static constexpr FUID kIID{0xD2AA03D2, 0x38EA4B55, 0x92271884, 0x71F765D7};

    // Written by the thread that delivers messages (at once without a messenger); empty text writes nothing.
    virtual void writeDeferred(const char* text) = 0;

protected:
    ~IConsoleWriter() = default;
};
