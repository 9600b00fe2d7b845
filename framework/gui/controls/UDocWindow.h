#pragma once
// The document window: a window of the document plane with a native window of
// the document-window class. In a program with a frame window it is a child
// frame of the frame's multiple-document client area; otherwise a top-level
// window of its own.

#include "framework/gui/window/UWindow.h"

class UDocWindow : public UWindow
{
    CM_DECLARE_CLASS(UDocWindow, UWindow)
public:
    // An empty rectangle opens at 50, 50 with 450 by 350.
    UDocWindow(const URect& size, int32_t style, const FString& title);
    UDocWindow() = default;
    UDocWindow(const UDocWindow& other) = default;
    ~UDocWindow() override;

    bool destroy() override;
    bool activate() override;
    bool deactivate() override;
    bool onMinimized(bool state) override;
    bool createNativeWindow() override;

    // The thickness of a sizable captioned frame: left and right the frame
    // width, top the frame height and the caption, bottom the frame height.
    static bool getFrameInsets(URect& insets);
    static platform::LResult docWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                           platform::LParam lParam);
    platform::WindowHandle getSizeGrip() const { return sizeGrip; }

private:
    bool isMdiChild() const;
    // Outside separate-window mode the main bar's window menu lists every document window.
    static UMenuBar* listingBar();
    platform::WindowHandle sizeGrip = nullptr;
};
