#pragma once
// The view that owns a native window: its view tree draws into the window's
// backing store (through the shared offscreen unless the style says not to),
// and the window procedure turns native messages into view calls.

#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/window/UView.h"
#include "platform/gui/Window.h"

class UWindow : public UView, public UDrawDeviceOwner
{
    CM_DECLARE_CLASS(UWindow, UView)
public:
    enum Style : int32_t
    {
        kSizable = 0x1,
        kMaximize = 0x4,
        kMinimize = 0x8,
        kMenu = 0x20,
        kTitle = 0x40,
        kNoErase = 0x200,
        kNoFocusOnFront = 0x100,
        kNoOffscreen = 0x10000,
        kRememberSize = 0x1000,
        kRememberPos = 0x2000,
        kNoFrame = 0x10000000,
    };
    enum WindowFlags : int32_t
    {
        kPainted = 0x1,
        kMinimized = 0x2,
        kMaximized = 0x4,
        kOffscreenDrawn = 0x10,
        kStateApplied = 0x20,
        kOwnBackground = 0x40,
    };

    UWindow(const URect& size, int32_t style, const FString& name);
    ~UWindow() override;

    // Makes the native top-level window (hidden); false when it cannot be made.
    virtual bool createNativeWindow();
    platform::WindowHandle getHandle() const { return handle; }
    int32_t getStyle() const { return style; }
    int32_t getWindowFlags() const { return windowFlags; }
    static UWindow* fromHandle(platform::WindowHandle handle);

    bool isVisible() override { return flags & kVisible; }
    bool show() override;
    bool hide() override;
    virtual bool close();
    virtual bool canClose() { return true; }
    bool invalidateRect(const URect& r) override;
    bool validateRect(const URect& r) override;
    bool isOffscreenDrawn() override { return windowFlags & kOffscreenDrawn; }
    UView* getWindowView() override { return this; }
    UWindow* getWindow() override { return this; }
    bool isAttached() override { return handle != nullptr; }
    UDrawDevice* getPort(UPoint& offset) override;
    bool addWindowOffset(UPoint& p) override
    {
        p = UPoint();
        return true;
    }
    const UBrush& getBackground() override;
    void setBackgroundColor(const UBrush& brush);
    bool onKeyDown(const UKeyCode& key) override;
    void setName(const FString& text) override;

    // Paints the update rectangle (window coordinates).
    virtual bool paint(const URect& update);
    // Draws everything now, through the offscreen when asked; nothing while drawing is held back.
    virtual bool redraw(bool throughOffscreen);
    virtual bool activate();
    virtual bool deactivate();
    UView* getFocusView();
    void setFocusView(UView* view) { focus = view; }

    // UDrawDeviceOwner
    platform::DeviceContext* getDeviceContext() override;
    void releaseDeviceContext(platform::DeviceContext* dc) override;
    void setOwnDevice(UDrawDevice* device) override { ownDevice = device; }
    UDrawDevice* getOwnDevice() const override { return ownDevice; }
    void invalidateAndRedraw(const platform::Region& region) override;

    // Geometry: the client size is held within the size limits; a position far
    // off the screen is brought back to touch it.
    virtual void setWindowSize(const UPoint& clientSize);
    virtual void setFrame(const UPoint& position);
    virtual void getRestoredPosition(UPoint& out);
    virtual void getRestoredSize(UPoint& out);
    virtual void setSizeLimits(const URect& limits);
    void getSizeLimits(URect& out) const { out = sizeLimits; }

    // State memory between runs: the settings group named after the window.
    const FString& getSettingsName();
    int32_t getSettingsVersion() const { return 0; }
    virtual void saveWindowState();
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    static platform::LResult windowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                        platform::LParam lParam);

protected:
    void readNativeSize();

    platform::WindowHandle handle = nullptr;
    int32_t style = 0;
    int32_t windowFlags = kOffscreenDrawn;
    UView* focus = nullptr;
    UDrawDevice* ownDevice = nullptr;
    UBrush background;
    URect sizeLimits{80, 20, 10000, 10000}; // minimum width, height, maximum width, height
    FString settingsName;
};

// The window that holds the plug-in's editor inside a host's own window: a
// child of the host's native window, pumped by the host's idle calls.
class UChildWindow : public UWindow
{
    CM_DECLARE_CLASS(UChildWindow, UWindow)
public:
    // style 0x300: never activated on its first paint nor focused when brought to the front.
    UChildWindow(const URect& size, uintptr_t hostWindow, const FString& name = FString())
        : UWindow(size, 0x300, name), host(hostWindow)
    {
    }
    bool createNativeWindow() override;
    // The host's idle call: everything pending runs, nothing waits.
    static void idle();

private:
    uintptr_t host = 0;
};
