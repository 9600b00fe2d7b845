#pragma once
// The desktop: every top-level window in five planes (0 pop-ups, 1 the modal
// window, 2 panels, 3 full screen, 4 documents and dialogs), each front to
// back, and the screen and monitors the windows place themselves on.

#include "framework/gui/window/UWindow.h"

class IValue2;
class UControl;
class UValue;

inline constexpr FUID kIDesktopIID{0x8F31C6A2, 0x27D44B9E, 0xA5C0E7D1, 0x3B9F6024};
inline constexpr FUID kIDesktopIID2{0x8F31C6A3, 0x27D44B9E, 0xA5C0E7D1, 0x3B9F6024};

// Receives a text (the name of the value under the mouse).
class ITextReceiver : public FUnknown
{
public:
    virtual void setText(const char* text) = 0;

protected:
    ~ITextReceiver() = default;
};

// What code outside the framework asks of the desktop. Its references count
// nothing: the desktop lives as long as the GUI.
class IDesktop : public FUnknown
{
public:
    // The value of the control under the mouse as a new proxy's face (counted), or null.
    virtual IValue2* getValueUnderMouse() = 0;
    // The front document window's and the front panel's faces (not counted), or null.
    virtual IWindow* getFrontDocWindow() = 0;
    virtual IWindow* getFrontPanel() = 0;
    // As getValueUnderMouse into *value; the control's name goes to the
    // receiver when one is given. 0 when a value was found, else 1.
    virtual tresult getValueUnderMouseAndName(IValue2** value, ITextReceiver* name) = 0;

protected:
    ~IDesktop() = default;
};

// A plane keeps its front window first and holds no references on its windows.
class UWindowPlane : public UView
{
    CM_DECLARE_CLASS(UWindowPlane, UView)
public:
    explicit UWindowPlane(const URect& r) : UView(r, FString()) {}
    ~UWindowPlane() override;
    bool addView(UView* view) override;
    bool removeView(UView* view) override;
    bool bringViewToFront(UView* view) override;
    bool sendViewToBack(UView* view) override;
    UWindow* getFront() const { return subViews.empty() ? nullptr : static_cast<UWindow*>(subViews.front()); }
    UWindow* getBack() const { return subViews.empty() ? nullptr : static_cast<UWindow*>(subViews.back()); }
    int32_t countWindows() const { return int32_t(subViews.size()); }
};

class UDesktop : public UWindow
{
    CM_DECLARE_CLASS(UDesktop, UWindow)
public:
    enum Plane { kPopupPlane = 0, kModalPlane = 1, kPanelPlane = 2, kFullScreenPlane = 3, kDocPlane = 4 };

    UDesktop();
    ~UDesktop() override;
    static UDesktop* getInstance();
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    // Both ids of IDesktop answer the desktop's face; the rest the window's answer.
    tresult queryInterface(const FUID& iid, void** object) override;
    IDesktop* getDesktopInterface() { return &desktopFace; }
    // The value under the mouse is handed out as a proxy of it, which the
    // controls layer makes (installed at start-up); a new counted face.
    using ValueFaceMaker = IValue2* (*)(UValue* value);
    static void setValueFaceMaker(ValueFaceMaker maker);
    // The control with a value under the mouse, found through the window at
    // the cursor; its value and name (the view name, else what the value's
    // target names it through "Get Value Name", else its tooltip there). With
    // askConsent a control that takes no part ends the search.
    bool findControlUnderMouse(UValue** value, FString* name, bool askConsent);
    bool isVisible() override { return true; }
    // A new screen device over the whole display on every call (screen coordinates).
    UDrawDevice* getPort(UPoint& offset) override;
    platform::DeviceContext* getDeviceContext() override;
    void releaseDeviceContext(platform::DeviceContext* dc) override;
    bool isDesktop() const override { return true; }

    // Files dragged onto the application: the paths go to the application
    // object. The drag-and-drop layer installs how a package is read.
    struct DragPackReader
    {
        int32_t (*count)(UDragPack* pack) = nullptr;
        CmObject* (*get)(UDragPack* pack, int32_t index, const char* className) = nullptr;
    };
    static void setDragPackReader(const DragPackReader& reader);
    bool onDragEnter(const UPoint& p, UDragPack* pack) override;
    bool onDragLeave(const UPoint& p, UDragPack* pack) override;
    bool onDragOver(const UPoint& p, UDragPack* pack) override;
    int32_t onDrop(const UPoint& p, UDragPack* pack) override;

    UWindowPlane* getPlane(int32_t index) const;
    UWindow* getModalWindow() const { return getPlane(kModalPlane)->getFront(); }
    UWindow* getFrontPanel() const { return getPlane(kPanelPlane)->getFront(); }
    UWindow* getBackPanel() const { return getPlane(kPanelPlane)->getBack(); }
    UWindow* getFullScreenWindow() const { return getPlane(kFullScreenPlane)->getFront(); }
    UWindow* getFrontDocWindow() const { return getPlane(kDocPlane)->getFront(); }
    int32_t countWindows() const;
    void showPanels(bool show);

    UWindow* findWindowByHandle(platform::WindowHandle handle) const;
    UWindow* findWindowByName(const char* name) const;
    // The added window of an open file dialog comes first.
    UWindow* findWindowAtPoint(const UPoint& screen) const;
    // The window that hosts a view of ours inside a common dialog, while one exists.
    static void setAddedWindow(UWindow* window);
    static UWindow* getAddedWindow();
    // Which plane holds the window; -1 when none.
    int32_t findPlaneOf(const UWindow* window) const;
    // Without a list: the windows of the document plane.
    bool tileWindows(bool across, const std::vector<UWindow*>* list = nullptr,
                     const std::vector<UWindow*>* leaveOut = nullptr) override;
    int32_t cascadeWindows(const std::vector<UWindow*>* list = nullptr,
                           const std::vector<UWindow*>* leaveOut = nullptr) override;
    bool close() override;
    // The attached windows are asked first; a refusal keeps everything open. Then every window goes.
    bool closeAll();
    // The window whose controller is the given one, or null.
    UWindow* findInPlanes(const IController* controller) const;
    // Searches walk the planes from 0 to 4, each front to back, and answer the
    // first match. The model test asks the window "ModelCompare" with the
    // model as "Model" (the list test: the list as "Models"); 1 is a match.
    //
    // Without a model: the first window that is of the class or whose first
    // view is. With one: the first that shows the model, of the class when a
    // class is given.
    UWindow* findWindow(const char* className, CmObject* model = nullptr) const;
    // The window of that identifier (showing the model, when one is given).
    UWindow* findWindowByIdentifier(const char* identifier, CmObject* model = nullptr) const;
    // As findWindow, with the list test.
    UWindow* findWindowByModels(const char* className, CmContainer* models) const;
    // Appended to the list in search order. Of the class (isTypeOf), or every window for null.
    void collectWindowsOfClass(const char* className, CmContainer& list) const;
    // Those that show the model or the list, of the class (or whose first view is) when one
    // is given; nothing without a model or list.
    void collectWindowsByModel(CmObject* model, CmContainer& list, const char* className = nullptr) const;
    void collectWindowsByModels(CmContainer* models, CmContainer& list, const char* className = nullptr) const;
    // Those whose controller has an object behind it, of the class when one is given.
    void collectWindowsWithControllerObject(CmContainer& list, const char* className = nullptr) const;
    // Enables or disables the controls of every window of every plane.
    void setStateOfViews(bool enable);
    void setControlsState(bool enable) override { setStateOfViews(enable); }
    // Destroys, one after the other and at most 1000, the windows that are of the class or whose
    // first view is; true when any went.
    bool closeWindowsOfClass(const char* className);

    int32_t countMonitors();
    const URect& getScreenRect();
    // The frame window's client area at (0, 0); without a frame window (a
    // plug-in's editor) the screen rectangle.
    URect getFrameClientRect();
    // The frame's client area, on the primary monitor when there are several
    // (unclipped when it lies off that monitor).
    URect getMainScreenRect();
    int32_t getPrimaryMonitorIndex();
    bool getMonitorRect(int32_t index, URect& out, bool workArea);
    int32_t getMonitorIndexOfPoint(const UPoint& p);
    void centerOnMainScreen(URect& r);
    // The rectangle centred on the screen: the frame's client area with one monitor, else the primary one.
    URect fitToScreen(const URect& r);
    bool fitToMonitorAt(const UPoint& p, URect& r, int32_t margin);

private:
    UWindow* findWindowOfClass(const char* className, int32_t& plane) const;
    // Every window of the planes in search order; a copy, so that a window
    // leaving its plane meanwhile spoils no walk.
    std::vector<UWindow*> windowsInSearchOrder() const;

    int32_t monitorCount = 1;
    URect screenRect;

    struct DesktopFace : IDesktop
    {
        explicit DesktopFace(UDesktop* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        IValue2* getValueUnderMouse() override;
        IWindow* getFrontDocWindow() override;
        IWindow* getFrontPanel() override;
        tresult getValueUnderMouseAndName(IValue2** value, ITextReceiver* name) override;
        UDesktop* owner;
    };
    DesktopFace desktopFace{this};
};
