#pragma once
// The faces of a module's own view object as the framework's views talk to
// it. Rectangles cross as four int32 (left, top, right, bottom; right and
// bottom exclusive); a key as the character, key code and modifier bytes of
// the framework's key event. Key, wheel and size calls answer 0 when the
// module handled them. Fixed slot order and no virtual destructor: the
// tables match across modules.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"
#include "framework/gui/draw/FTypesRect.h"

class IPlugViewFrame;

class IPlugViewPeer : public FUnknown
{
public:
    static constexpr FUID kIID{0xAA3E50FF, 0xB78840EE, 0xADCD48E8, 0x094CEDB7};

    // The native handle of the parent window (0 without one).
    virtual tresult attached(uintptr_t parent) = 0;
    virtual tresult removed() = 0;
    virtual tresult idle() = 0;
    virtual tresult onWheel(int32_t distance) = 0;
    virtual tresult onKeyDown(int32_t character, int32_t keyCode, int32_t modifiers) = 0;
    virtual tresult onSize(const FTypes::Rect* size) = 0;

protected:
    ~IPlugViewPeer() = default;
};

// An object that offers this face answers the first id with it too.
class IPlugViewPeer2 : public IPlugViewPeer
{
public:
    static constexpr FUID kIID{0x69BB5DEC, 0xACA84AE3, 0xAC557263, 0x9397C636};

    virtual tresult onFocus(bool on) = 0;
    virtual tresult getSize(FTypes::Rect* size) = 0;
    virtual tresult setFrame(IPlugViewFrame* frame) = 0;
    virtual tresult onKeyUp(int32_t character, int32_t keyCode, int32_t modifiers) = 0;

protected:
    ~IPlugViewPeer2() = default;
};

// The framework view that holds a peer, as the peer sees it.
class IPlugViewFrame : public FUnknown
{
public:
    static constexpr FUID kIID{0x5D47C04F, 0xFEBF47D8, 0xB98DA156, 0x9CA40721};

    virtual tresult resizeView(IPlugViewPeer* peer, const FTypes::Rect* size) = 0;

protected:
    ~IPlugViewFrame() = default;
};
