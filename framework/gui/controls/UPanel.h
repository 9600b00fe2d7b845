#pragma once
// The floating tool window: a popup tool window owned by the application's
// frame window and kept in the panels plane of the desktop. It never takes
// the maximized state and always shows its caption as active. With style bit
// 0x80000000 it has a strip of half a caption at each side instead of the
// usual frame.

#include "framework/gui/window/UWindow.h"

class UPanel : public UWindow
{
    CM_DECLARE_CLASS(UPanel, UWindow)
public:
    static constexpr const char* kDefaultTitle = "Panel";

    // Creates the native window at once and puts the panel into the panels plane.
    UPanel(const URect& size, int32_t style, const FString& name);
    // Without a native window.
    UPanel() = default;
    UPanel(const UPanel& other) = default;
    ~UPanel() override;

    // The application's default scheme, whatever is current for dialogs.
    UScheme* getScheme() override;
    bool activate() override;
    bool deactivate() override;
    void setWindowSize(const UPoint& clientSize) override;
    bool createNativeWindow() override;
    int32_t getTitleBarHeight() override;

    // The native window's outer top-left corner on the screen.
    void getWindowPosition(UPoint& out);

    static platform::LResult panelWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                             platform::LParam lParam);

private:
    bool hasSideStrips() const { return style & kSideStrips; }
};
