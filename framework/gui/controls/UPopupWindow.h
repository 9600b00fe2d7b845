#pragma once
// Windows outside the document and dialog planes: a popup that floats above
// everything, closes itself when it loses activation, after a delay or when
// asked, and can run a loop of its own until it has closed; and a window
// covering the whole primary screen.

#include "framework/gui/window/UWindow.h"

class UPopupWindow : public UWindow
{
    CM_DECLARE_CLASS(UPopupWindow, UWindow)

public:
    // Window-flag bits only popups use.
    static constexpr int32_t kCloseOnDeactivate = 0x200;
    static constexpr int32_t kAutoClose = 0x400;
    // The popup's own style bit for a dialog frame.
    static constexpr int32_t kDialogFrame = 0x80;
    static constexpr int32_t kSystemMenu = 0x10;

    // The rectangle is the client area on the screen; an empty one gives (50, 50, 100, 100).
    UPopupWindow(const URect& rect, int32_t style, const char* name);
    // No native window: a subclass makes it.
    UPopupWindow();
    UPopupWindow(const UPopupWindow& other);
    ~UPopupWindow() override;

    void onIdle(uint32_t ticks) override;
    bool canClose() override { return true; }
    bool destroy() override;
    bool deactivate() override;
    bool createNativeWindow() override;

    // Above 0 arms the delay from now; 0 or less disarms.
    void setAutoClose(int32_t milliseconds);
    void setCloseOnDeactivate(bool on);
    // Runs messages until the popup has closed (or a popup started inside closes).
    void run();
    // The popup whose loop runs; null when none.
    static UPopupWindow* getCurrent();
    // A short notice centred on the screen, after every open popup has closed; it goes when it
    // loses activation or, for a positive time, after that many milliseconds. The window
    // releases itself when it goes: the caller may drop the pointer.
    static UPopupWindow* showMessage(const char* text, int32_t milliseconds);

    // A native window that could not be made (the popup is then unusable).
    bool hasNativeWindow() const { return handle != nullptr; }

private:
    static platform::LResult popupProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                       platform::LParam lParam);

    int32_t autoCloseDelay = 0;
    uint32_t autoCloseStart = 0;
};

class UFullScreenWindow : public UWindow
{
    CM_DECLARE_CLASS(UFullScreenWindow, UWindow)

public:
    // Style bit: no mouse cursor over the window.
    static constexpr int32_t kHideCursor = 0x1;

    explicit UFullScreenWindow(int32_t style);
    UFullScreenWindow(const UFullScreenWindow& other) = default;
    ~UFullScreenWindow() override;

    bool createNativeWindow() override;

private:
    static platform::LResult fullScreenProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                            platform::LParam lParam);
};
