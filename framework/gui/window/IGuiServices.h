#pragma once
// What components reach the GUI controller through without knowing it. The
// controller answers both identifiers with this interface, and two host
// classes registered at start-up make it (null while there is no controller).
// Its references count nothing: the controller lives as long as the GUI.

#include <cstdint>

#include "framework/core/CmObject.h"

class IIdleHandler;

// Busy, or nothing open.
inline constexpr tresult kResultFailed = static_cast<tresult>(0x80004005);

inline constexpr FUID kGuiServicesClassID{0x3B0C51E2, 0x9A7F4D16, 0xB2E8C0D4, 0x5F6A7181};
inline constexpr FUID kGuiServices2ClassID{0x3B0C51E3, 0x9A7F4D16, 0xB2E8C0D4, 0x5F6A7181};

class IGuiServices : public FUnknown
{
public:
    // One throttled idle step, then at most one paint and one timer message.
    virtual bool yield() = 0;
    virtual int32_t addIdleHandler(IIdleHandler* handler) = 0;
    virtual int32_t removeIdleHandler(IIdleHandler* handler) = 0;
    virtual void setWaitCursor(bool state) = 0;
    virtual bool isWaitCursor() const = 0;
    // The cursor display counter up (true) or down.
    virtual void showCursor(bool state) = 0;
    // A progress dialog titled with the text (null: the default title) as the
    // non-blocking modal window; the idle step keeps it alive and closes it
    // when the user cancels. Only on the GUI thread, and one at a time.
    virtual tresult beginProgress(const char* text) = 0;
    // The object must be a window; it is shown as the non-blocking modal window.
    virtual tresult beginModalWindow(FUnknown* window) = 0;
    // Ends what beginProgress or beginModalWindow began.
    virtual tresult endModalWindow() = 0;
    virtual bool isModal() const = 0;
    virtual void sleep(uint32_t ms) = 0;
    virtual uint32_t getTickCount() = 0;

protected:
    ~IGuiServices() = default;
};

class IGuiServices2 : public IGuiServices
{
public:
    virtual bool isQuitting() const = 0;
    virtual bool isApplicationActive() const = 0;
    virtual bool isGuiThread() const = 0;
    // Escape is down or was pressed since the last question.
    virtual bool isEscapePressed() = 0;
    virtual int32_t getModifiers() const = 0;
    virtual bool isDoubleClick() = 0;
    virtual bool waitForDrag() = 0;

protected:
    ~IGuiServices2() = default;
};
