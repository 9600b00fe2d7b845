#pragma once
// The view that owns a native window: its view tree draws into the window's
// backing store (through the shared offscreen unless the style says not to),
// and the window procedure turns native messages into view calls. A window
// reports what happens to it to its controller with named messages.

#include <vector>

#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/window/IWindow.h"
#include "framework/gui/window/IWindowShape.h"
#include "framework/gui/window/UView.h"
#include "platform/gui/Window.h"
#include "platform/gui/Menu.h"

namespace platform {
class IDropTarget;
}

class FMessage;
class IController;
class UMenuBar;
class UDialogControl;
class UWindow;
class UScreen;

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
        kNoFocusOnFront = 0x100,
        kNoErase = 0x200,
        kSizeGrip = 0x800,
        kRememberSize = 0x1000,
        kRememberPos = 0x2000,
        kRememberViews = 0x4000,
        kClientMovable = 0x8000,
        kNoOffscreen = 0x10000,
        kNoFrame = 0x10000000,
        kShowWithParent = 0x20000000,
        kTransparent = 0x40000000,
        kSideStrips = int32_t(0x80000000),
        kWindowStyle = 0xff,
        kPanelStyle = 0xd2,
        kDialogStyle = 0x400f2,
        kSkinStyle = 0x10008200,
    };
    enum WindowFlags : int32_t
    {
        kPainted = 0x1,
        kMinimized = 0x2,
        kMaximized = 0x4,
        kListsDescendants = 0x8,
        kOffscreenDrawn = 0x10,
        kStateApplied = 0x20,
        kOwnBackground = 0x40,
        kTopmost = 0x80,
        kShownOnce = 0x100,
    };

    UWindow(const URect& size, int32_t style, const FString& name);
    // An empty window: style 0, no window flags.
    UWindow();
    // Every field copied; the child windows as a list that does not own them.
    // The copy has no native window of its own.
    UWindow(const UWindow& other);
    ~UWindow() override;

    // Hooks for the kinds; nothing in the base.
    virtual void onWindowHook() {}
    virtual void onWindowHook2() {}
    // The user starts and ends moving or sizing the window.
    virtual void onSizeStart();
    virtual void onSizeEnd();
    // A size the user proposes (outer rectangle): false after changing it to one the window takes.
    virtual bool acceptsSize(URect& proposed);

    // Makes the native top-level window (hidden); false when it cannot be made.
    virtual bool createNativeWindow();
    platform::WindowHandle getHandle() const { return handle; }
    bool isHandle(platform::WindowHandle h) const { return h && h == handle; }
    int32_t getStyle() const { return style; }
    int32_t getWindowFlags() const { return windowFlags; }
    static UWindow* fromHandle(platform::WindowHandle handle);
    // The window face (no reference added); queryInterface with kIWindowIID gives it counted.
    IWindow* getWindowInterface() { return &windowFace; }
    // The window of this program behind a window face; null for a face of
    // another module or one that is no window of ours.
    static UWindow* fromInterface(IWindow* face);
    tresult queryInterface(const FUID& iid, void** object) override;
    // Once destroy has begun the window takes no further commands through its face.
    bool isDestroying() const { return destroying; }
    // The view of ours whose native control this is; null for none.
    UDialogControl* controlOfNative(platform::WindowHandle native);

    // The controller gets the window's messages (a reference is held); the
    // controller object (not counted) is offered every message first.
    void setController(IController* controller);
    // References the outline and applies it; null takes the outline away.
    void setShape(IWindowShape* shape);
    IWindowShape* getShape() const { return shape; }
    IController* getController() const { return controller; }
    void setControllerObject(IController* object);
    IController* getControllerObject() const { return controllerObject; }
    int32_t notify(FMessage& message) override;
    // The window closes itself once the current message is done.
    static void postCloseMessage(UWindow* window);

    bool isVisible() override { return flags & kVisible; }
    bool show() override;
    bool hide() override;
    virtual bool close();
    virtual bool canClose();
    // canClose of the window and, depth first, of every window below it.
    bool canCloseAll();
    // While on (process-wide), windows may close during a modal loop: dialogs
    // that act on other windows set it. Answers the former state.
    static bool setCloseOverride(bool on);
    static bool hasCloseOverride();
    virtual bool destroy();
    void addCloseNotification(ICloseWindowNotification* n) { closeNotifications.push_back(n); }
    void removeCloseNotification(ICloseWindowNotification* n);

    virtual bool activate();
    virtual bool deactivate();
    bool onActivate(bool active) override;
    bool setActiveState(bool state) override;
    virtual void toFront();
    virtual bool isInFront();

    virtual void setMinimized(bool state);
    virtual void setMaximized(bool state);
    virtual bool onMinimized(bool state);
    virtual bool onMaximized(bool state);
    // While on (process-wide), minimizing or restoring a window takes all of
    // its child windows along, as with Shift held. Answers the former state.
    static bool setCascadeChildren(bool on);
    static bool hasCascadeChildren();
    bool isMinimized() const { return windowFlags & kMinimized; }
    bool isMaximized() const { return windowFlags & kMaximized; }
    void setMaximizable(bool state);
    void setTopmost(bool state);

    bool invalidateRect(const URect& r) override;
    bool validateRect(const URect& r) override;
    bool isOffscreenDrawn() override { return windowFlags & kOffscreenDrawn; }
    void setOffscreenDrawn(bool state);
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
    // The current scheme, whatever the parent is.
    UScheme* getScheme() override;
    // The size grip of a sizable window, where the scheme's grip is larger than the system's.
    bool drawFrame(const URect& update) override;
    void setBackgroundColor(const UBrush& brush);
    // Also the window's entry in a window menu.
    void setName(const FString& text) override;
    void setTitle(const FString& text) { setName(text); }
    // The window's own menu bar (a reference is held): the old one leaves the
    // native window, the new one is built on it.
    void setMenu(UMenuBar* bar);
    UMenuBar* getMenu() const { return menuBar; }
    void setIdentifier(const FString& text) { identifier = text; }
    const FString& getIdentifier() const { return identifier; }

    // Input, in window coordinates.
    bool onMouseDown(const UPoint& p) override;
    bool onMouseUp(const UPoint& p) override;
    bool onMouseMove(const UPoint& p) override;
    bool onMouseExit() override { return true; }
    // A native wheel delta (120 a notch) at a screen point.
    virtual bool onMouseWheel(int32_t delta, const UPoint& screen);
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void getMousePosition(UPoint& out);

    // Paints the update rectangle (window coordinates): the frame, then the views.
    virtual bool paint(const URect& update);
    // Opens the native paint for the update region and makes a screen over
    // its device context the window's port; endPaint closes both.
    virtual bool beginPaint(URect& update);
    virtual bool endPaint();
    // Draws everything now, through the offscreen when asked; nothing while drawing is held back.
    virtual bool redraw(bool throughOffscreen);
    // Paints only what is invalid now, at once: a small change costs a small repaint.
    virtual bool redrawInvalid(bool throughOffscreen);
    UView* getFocusView();
    void setFocusView(UView* view) { focus = view; }
    bool isFocusView(UView* view) { return view && getFocusView() == view; }
    // While set, every other window neither redraws nor invalidates.
    static void setExclusiveDrawWindow(UWindow* window);
    static UWindow* getExclusiveDrawWindow();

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
    // While on (process-wide), setFrame places windows where it is told, on the
    // screen or not (the tracker dragging one). Answers the former state.
    static bool setFreePlacement(bool on);
    virtual void getRestoredPosition(UPoint& out);
    virtual void getRestoredSize(UPoint& out);
    virtual void setSizeLimits(const URect& limits);
    void getSizeLimits(URect& out) const { out = sizeLimits; }
    void setNormalRect(const URect& r) { normalRect = r; }
    void getNormalRect(URect& out) const { out = normalRect; }
    bool setSize(const URect& outer, bool invalidate) override;
    virtual void centerOnScreen();
    // Fitted onto the monitor that holds its top-left corner (else the main one) and moved there.
    virtual void moveOnScreen();
    // Centres this window's client area on `over`'s where that shows on the
    // screen (a hosted root's origin follows its host's window), then keeps
    // it on the screen.
    void centreOver(platform::WindowHandle over);
    bool positionChanged() override;
    bool resizeSubViews(const URect& oldClient) override;
    void updateSize() override;
    void updateClientRect() override;
    virtual int32_t getTitleBarHeight() { return 20; }

    // The window tree (not owning): child windows follow their parent, and
    // the window menus that list this window's children list them.
    virtual bool addChildWindow(UWindow* window);
    virtual bool removeChildWindow(UWindow* window);
    UWindow* getParentWindow() const { return parentWindow; }
    const std::vector<UWindow*>& getChildWindows() const { return childWindows; }
    // Up to 128 windows side by side (across) or stacked within the window's area.
    virtual bool tileWindows(bool across, const std::vector<UWindow*>* list = nullptr,
                             const std::vector<UWindow*>* leaveOut = nullptr);
    virtual int32_t cascadeWindows(const std::vector<UWindow*>* list = nullptr,
                                   const std::vector<UWindow*>* leaveOut = nullptr);

    // Opacity 0 to 1 (1 opaque).
    void setTransparency(float opacity);
    // Pixels of this colour are not part of the window; the standard colour 1 takes the key away.
    void setTransparentColor(const UColor& color);
    // The scheme's named colour of that name becomes the transparent colour; an unknown name does nothing.
    void setTransparentColorName(const char* name);
    float getTransparency() const { return opacity; }
    // The system menu's opacity entries 100 to 109 give opacities 1.0 to 0.1.
    static float opacityOfCommand(int32_t command) { return float(1100 - command * 10) / 100.0f; }
    // With "transparent" and "menu": the system menu gets the "Opacity" submenu.
    bool addOpacityMenu();

    // The "Popup Menu" context menu of a view: it lives with the controls above,
    // which install it at start-up. Answers whether the menu was used.
    using ContextMenuHook = bool (*)(UWindow* window, UView* view, bool atMouse);
    static void setContextMenuHook(ContextMenuHook hook);
    // The skin's UI event handlers see every mouse move (before the window
    // handles it), press and release, in window coordinates; the skin layer
    // installs them at start-up.
    struct MouseEventHooks
    {
        void (*moved)(UWindow* window, const UPoint& p) = nullptr;
        void (*pressed)(UWindow* window, const UPoint& p) = nullptr;
        void (*released)(UWindow* window, const UPoint& p) = nullptr;
    };
    static MouseEventHooks mouseEventHooks;

    // Drag and drop: the drop target of a window (a new object of count 0)
    // comes from the drag-and-drop layer, which installs its maker at start-up.
    using DropTargetFactory = platform::IDropTarget* (*)(UWindow* window);
    static void setDropTargetFactory(DropTargetFactory factory);
    // Registers a new drop target of this window for the native window (its
    // own when none is given); the registration holds it. False without a
    // native window or a maker.
    bool registerDropTarget(platform::WindowHandle native = nullptr);
    // The online help (a layer above) shows a window's topic on the help key;
    // answers whether it took the key.
    using HelpKeyFunction = bool (*)(const FString& topic);
    static void setHelpKeyFunction(HelpKeyFunction function);
    // An edit field in the window asks it for its colours (WM_CTLCOLOREDIT);
    // the in-place editors above answer for their own fields (a brush, else -1).
    using EditColorHook = platform::LResult (*)(platform::WindowHandle edit, platform::DeviceContext* dc);
    static void setEditColorHook(EditColorHook hook);
    bool popupContextMenu(UView* view, bool atMouse);

    // Tooltips: views of this window with their texts.
    bool addToolTip(UView* view, const FString& text);
    bool removeToolTip(UView* view);
    void activateToolTips(bool state);
    const FString* findToolTip(UView* view) const;
    // Hands a mouse message of this window to its tooltip control.
    void relayToolTipEvent(const platform::Message& message);
    platform::ToolTipHandle getToolTipControl() const { return toolTipControl; }

    // State memory between runs: the settings group named after the window.
    const FString& getSettingsName();
    void setSettingsName(const FString& name) { settingsName = name; }
    // While the window manager applies a layout (process-wide), windows open
    // without activating, their title bars keep their state and the focus
    // stays where it is; the manager stacks and activates them at its end.
    static void setLayoutRestoring(bool on);
    static bool isLayoutRestoring();
    // While frozen, showing the window takes none of its remembered state.
    void setStateFrozen(bool on) { windowFlags = on ? (windowFlags | kStateApplied) : (windowFlags & ~kStateApplied); }
    // The object the window keeps for its owner (a reference is held).
    void setOwnerObject(CmObject* object);
    CmObject* getOwnerObject() const { return ownerObject; }
    int32_t getSettingsVersion() const { return 0; }
    virtual void saveWindowState();
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    bool isKindOfOrContent(const char* className);
    bool isVisibleRect(const URect& r);
    bool hasName(const char* text);

    static platform::LResult windowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                        platform::LParam lParam);
    // The window procedure without the default processing: -1 for a message it leaves to it.
    static platform::LResult viewWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                            platform::LParam lParam);

protected:
    void readNativeSize();
    void activateOnFirstPaint();
    // Paints the invalid area now; the whole window first when asked outside a paint message.
    bool paintNow(bool throughOffscreen, bool whole);
    bool remembersState() const;
    // Sends a message built on the spot to the controller; 0 without one.
    int32_t tellController(FMessage& message);
    UView* onlyBaseView();
    // The menu bars whose window menus list this window's child windows.
    std::vector<UMenuBar*> listingMenuBars();
    // The area the windows are arranged in, in their parent's coordinates.
    URect arrangeArea();

    platform::WindowHandle handle = nullptr;
    IController* controller = nullptr;
    IController* controllerObject = nullptr;
    IWindowShape* shape = nullptr;
    UMenuBar* menuBar = nullptr;
    int32_t style = 0;
    int32_t windowFlags = kOffscreenDrawn;
    float opacity = 1.0f;
    UView* focus = nullptr;
    UDrawDevice* ownDevice = nullptr;
    UBrush background;
    URect sizeLimits{80, 20, 10000, 10000}; // minimum width, height, maximum width, height
    URect normalRect;
    FString identifier;
    FString settingsName;
    std::vector<UWindow*> childWindows;
    UWindow* parentWindow = nullptr;
    CmObject* ownerObject = nullptr;
    std::vector<ICloseWindowNotification*> closeNotifications;
    struct ToolTip
    {
        UView* view;
        FString text;
    };
    std::vector<ToolTip> toolTips;
    bool toolTipsActive = true;
    platform::ToolTipHandle toolTipControl = nullptr;
    bool destroying = false;
    platform::PaintStruct paintStruct;
    platform::DeviceContext* paintContext = nullptr;
    platform::Region* updateRegion = nullptr;
    UScreen* paintScreen = nullptr; // the window's port while a paint is open
    bool inPaintMessage = false;

private:
    struct WindowFace : IWindow
    {
        explicit WindowFace(UWindow* o);
        ~WindowFace();
        WindowFace(const WindowFace&) = delete;
        WindowFace& operator=(const WindowFace&) = delete;
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult attachToDesktop() override;
        tresult setParentWindow(FUnknown* parent) override;
        tresult setVisible(bool state) override;
        tresult setState(int32_t state) override;
        tresult bringToFront() override;
        const char* getTitle() override;
        tresult setTitle(const char* title) override;
        tresult close() override;
        tresult redraw() override;
        UValue* getParameter(const char* name) override;
        IController* getController(const char* name) override;
        IValue2* getValue(const char* name) override;
        UWindow* owner;
    };
    WindowFace windowFace{this};
};

// Holds a window's drawing back for its lifetime; redraws at its end when
// drawing was not held back before.
class UWindowDrawHold
{
public:
    explicit UWindowDrawHold(UWindow* window);
    explicit UWindowDrawHold(UView* view);
    ~UWindowDrawHold();
    UWindowDrawHold(const UWindowDrawHold&) = delete;
    UWindowDrawHold& operator=(const UWindowDrawHold&) = delete;

private:
    UWindow* window;
    bool wasHeld = false;
};

// The window that holds the plug-in's editor inside a host's own window: a
// child of the host's native window, pumped by the host's idle calls. It is
// one of the controller's document windows, so key commands and menu
// commands reach its controller.
class UChildWindow : public UWindow
{
    CM_DECLARE_CLASS(UChildWindow, UWindow)
public:
    // style 0x300: never activated on its first paint nor focused when brought to the front.
    UChildWindow(const URect& size, uintptr_t hostWindow, const FString& name = FString(), int32_t style = 0x300);
    ~UChildWindow() override;
    bool createNativeWindow() override;
    bool paint(const URect& update) override;
    // The host's idle call: everything pending runs, nothing waits.
    static void idle();

    using UWindow::setSize;
    // The view and our own root take the new size; the host's windows are
    // never touched (the host sizes its own when asked to).
    virtual void setSize(int32_t width, int32_t height);
    const UPoint& getStoredSize() const { return storedSize; }
    // The host's window we live in.
    uintptr_t getNativeParent() const { return host; }

private:
    uintptr_t host = 0;
    UPoint origin;
    UPoint storedSize;
};
