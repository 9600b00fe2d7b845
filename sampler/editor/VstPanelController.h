#pragma once
// The editor's floating panels: pages that also open as windows of their own
// beside the editor, kept above the host's window. Each panel has an on/off
// value the skin binds a toggle to (by the panel's name, which is also the
// name of its template); the editor opens some of them by name and closes
// them all when its own window closes.

#include <cstdint>
#include <vector>

#include "framework/core/FString.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/value/IController.h"
#include "platform/draw/Bitmap.h"

class UBaseView;
class UPluginEditor;
class UValue;
class UWindow;
class VstPanelController;

class PanelItem : public CmObject
{
    CM_DECLARE_CLASS(PanelItem, CmObject)

public:
    static constexpr int32_t kDefaultStyle = 8402;

    // Takes a reference to the controller, which may be null.
    PanelItem(VstPanelController* owner, const char* name, IController* controller, int32_t style);
    // A closed panel of the same name, controller and style, for another owner.
    PanelItem(const PanelItem& other);
    PanelItem& operator=(const PanelItem&) = delete;
    ~PanelItem() override;

    const FString& getName() const { return name; }
    UValue* getValue() const { return value; }
    IController* getController() const { return controller; }
    int32_t getStyle() const { return style; }
    UBaseView* getView() const { return view; }
    UWindow* getWindow() const;
    bool isOpen() const { return view != nullptr; }
    void setOwner(VstPanelController* o) { owner = o; }

    // Builds the template into a floating window; false when the skin lacks it.
    bool open();
    // The native window goes; with `releaseLater` the window object is handed
    // to the GUI controller to release in a later idle step instead of now.
    void close(bool releaseLater);
    // The window went by itself.
    void forgetWindow();

private:
    // A panel made smaller to fit beside the editor or on the screen remembers the size it wanted.
    void keepWantedSize();

    VstPanelController* owner;
    FString name;
    IController* controller;
    int32_t style;
    UValue* value;
    UBaseView* view = nullptr;
    UWindow* window = nullptr;
    bool shrunk = false;
    UPoint wantedSize;
    UPoint shrunkSize;
    FString settingsName;
};

class VstPanelController : public FController
{
    CM_DECLARE_CLASS(VstPanelController, FController)

public:
    // The editor's window is the one the panels stay above.
    explicit VstPanelController(UPluginEditor* editor = nullptr);
    VstPanelController(const VstPanelController& other);
    VstPanelController& operator=(const VstPanelController&) = delete;
    ~VstPanelController() override;

    // Style 0 takes the default.
    void addPanel(const char* name, IController* controller, int32_t style);
    // Opens the panel when it is closed; false when there is no such panel.
    bool showPanel(const char* name);
    // Closes the panel when it is open; false when it was not.
    bool closePanel(const char* name);
    // With pump, pending messages are dispatched after each closed panel.
    void closeAllPanels(bool pump);

    PanelItem* findPanel(const char* name) const;
    int32_t countPanels() const { return int32_t(items.size()); }
    PanelItem* getPanelAt(int32_t index) const;
    UPluginEditor* getEditor() const { return editor; }
    // Where the open panels are on the screen.
    std::vector<platform::IRect> openPanelRects() const;

    // The panel's value, bound to this controller; null for other names.
    UValue* getParameter(const char* name) override;
    void update(CmObject* sender, int32_t code) override;

private:
    PanelItem* itemOf(CmObject* sender) const;
    bool openItem(PanelItem* item);
    void closeItem(PanelItem* item, bool pump);
    static void pumpMessages();

    UPluginEditor* editor;
    std::vector<PanelItem*> items; // owned
};
