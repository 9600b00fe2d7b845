#pragma once
// The controller of an editing window or an embedded editing area. It holds
// edit units, each grouping the viewers that show one model, routes commands
// to them (the active unit first), runs "Undo", "Redo" and "History" on its
// action processor, fills context menus with what it can carry out and keeps
// its units' state in attribute lists.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/gui/controls/UWindowController.h"
#include "framework/gui/value/IController.h"

class FAttributes;
class FDefaults;
class FMessage;
class FString;
class GAction;
class GActionProcessorBase;
class GEditController;
class GTool;
class GViewer;
class UContextMenu;
class UIntValue;
class UMenu;
class UPoint;
class URadioGroup;
class URect;
class UView;
class UWindow;

class GEditUnitController : public CmObject
{
    CM_DECLARE_CLASS(GEditUnitController, CmObject)

public:
    GEditUnitController();
    // Starts apart: no controller, view or viewers.
    GEditUnitController(const GEditUnitController& other);
    GEditUnitController& operator=(const GEditUnitController&) = delete;
    ~GEditUnitController() override;

    int32_t notify(FMessage& message) override;
    void update(CmObject* sender, int32_t code) override;
    bool storeAttributes(FAttributes&) override { return true; }
    bool restoreAttributes(FAttributes&) override { return true; }

    virtual UView* createView(const URect&) { return nullptr; }
    virtual int32_t getUnitProperty() const { return 300; }
    // Minimum height, then minimum width.
    virtual bool getMinimumSize(int32_t&, int32_t&) { return false; }
    virtual UView* createToolbar() { return nullptr; }
    virtual bool getWindowTitle(FString&) { return false; }
    virtual bool getWindowIdentifier(FString&) { return false; }
    virtual bool getStateName(FString& name, int32_t& number);
    virtual void setActive(bool state);
    virtual bool activate();
    virtual bool isActive() const;
    virtual void windowActivated(bool) {}
    virtual void bringViewerToFront(GViewer* viewer);
    virtual bool canClose() { return true; }
    virtual void addViewer(GViewer* viewer);
    virtual void removeViewer(GViewer* viewer);
    virtual GViewer* getViewer(int32_t index) const;
    virtual GViewer* getFocusViewer() const;
    virtual bool invalidateViewers();
    virtual UView* getView() const { return view; }
    virtual GEditController* getEditController() const { return controller; }
    virtual void setEditController(GEditController* value) { controller = value; }
    // Not counted: the frame view sets itself.
    virtual void setView(UView* value) { view = value; }
    virtual UWindow* getWindow() const;
    // A viewer's cross-hair shown, moved or dropped (point in that viewer's
    // coordinates): the unit's other viewers follow with a vertical line at
    // the same screen x.
    virtual void crossHairShown(const UPoint& p, CmObject* object, GViewer* viewer);
    virtual void crossHairMoved(const UPoint& p, CmObject* object, GViewer* viewer);
    virtual void crossHairRemoved(GViewer* viewer);
    // Keeps a reference; every viewer that takes the unit's tools gets a copy.
    virtual void setTool(GTool* tool);

    // The unit owns the tool from then on.
    void addTool(GTool* tool);
    const CmLinkedList& getTools() const { return tools; }
    GTool* getTool() const { return tool; }

    int32_t countViewers() const { return viewers.count(); }
    // The defaults group named by the unit's state name, made when absent.
    FDefaults* getStateDefaults();
    IController* getIController() { return &face; }

private:
    struct Face : IController
    {
        explicit Face(GEditUnitController* o) : owner(o) {}
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        CmObject* getObject() override { return owner; }
        int32_t notify(FMessage& message) override { return owner->notify(message); }
        UValue* getParameter(const char*) override { return nullptr; }
        GEditUnitController* owner;
    };

    GEditController* controller = nullptr;
    UView* view = nullptr;
    CmLinkedList viewers;
    CmLinkedList tools;
    GTool* tool = nullptr;
    Face face{this};
};

class GEditController : public CmObject
{
    CM_DECLARE_CLASS(GEditController, CmObject)

public:
    // Adds no command entries to context menus.
    static constexpr int32_t kNoContextCommands = 0x1;
    // Has no action processor, not even the default one.
    static constexpr int32_t kNoProcessor = 0x2;
    static constexpr int32_t kToolIndexTag = 500000;

    GEditController();
    // Its own tool index and a reference of its own on the processor; no units.
    GEditController(const GEditController& other);
    GEditController& operator=(const GEditController&) = delete;
    ~GEditController() override;

    int32_t notify(FMessage& message) override;
    void update(CmObject* sender, int32_t code) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The document window that shows the units; showing it is the caller's matter.
    virtual UWindow* openWindow(const URect& rect, int32_t style);
    virtual UView* createContentView(const URect& rect);
    virtual UView* createToolbar();
    virtual UView* createFrameView(const URect& rect);
    // Overwrites the window rectangle with minimum width, minimum height,
    // maximum width and maximum height.
    virtual bool getSizeLimits(URect& rect);
    virtual void windowSized(const URect&, const URect&) {}
    virtual bool getWindowTitle(FString& title);
    virtual bool getStateName(FString& name, int32_t& number);
    virtual void updateWindowTitle();
    virtual bool getWindowIdentifier(FString& identifier);
    virtual bool addUnit(GEditUnitController* unit);
    virtual bool removeUnit(GEditUnitController* unit);
    virtual bool activateUnit(GEditUnitController* unit);
    virtual GActionProcessorBase* getActionProcessor();
    // Takes over the caller's reference.
    virtual void setActionProcessor(GActionProcessorBase* processor);
    virtual void setManipulating(bool) {}
    virtual bool activate(bool state);
    // Replaces the content view's toolbar by the given one (none: removes it).
    virtual bool addToolbar(UView* toolbar, UView* contentView);
    virtual void selectTool(GTool* tool);
    // Carries out, or when only checking answers whether it can carry out, a
    // command of the category "Tool".
    virtual bool handleToolCommand(GAction* action, bool checkOnly);

    GEditUnitController* getUnit(int32_t index) const;
    GEditUnitController* getActiveUnit() const { return activeUnit; }
    int32_t countUnits() const { return units.count(); }
    // notify answered positively, or else an editor handler took it.
    bool interpret(FMessage& message);
    UWindow* findWindow();
    FDefaults* getStateDefaults();
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }
    UIntValue* getToolIndexValue() const { return toolIndex; }
    // The tools of all units, the first of each class; hidden tools included.
    void collectTools(CmContainer& out) const;
    void setToolIndex(int32_t index);
    void selectToolOfClass(const char* className);
    // The current tool's mode index, 0 without a current tool.
    int32_t getToolMode();
    void setToolMode(int32_t index);
    bool storeToolState(FAttributes& attributes);
    bool restoreToolState(FAttributes& attributes);
    // One entry per visible tool when there are two tools or more.
    void addToolCommands(UContextMenu* menu);
    // True when a unit offers more than one tool.
    bool hasToolChoice() const;
    void updateToolCursor();
    // A radio group over the tool index with one tool button per tool (a
    // hidden tool's button takes no room); null without tools.
    URadioGroup* buildToolGroup(const URect& rect);
    // The popup of the visible tools at the mouse; a right click's popup
    // clicks the button under the pointer when the button goes up.
    void openToolPopup(bool rightClick);
    // The content view's toolbar, or null.
    static UView* findToolbar(UView* contentView);
    UWindowController& getWindowController() { return windowController; }
    IController* getIController() { return &face; }

    // Whether a plain right click (else one with a modifier key) opens the
    // tool popup; process-wide, off unless set.
    static bool isPopupToolboxOnRightClick() { return popupToolbox; }
    static void setPopupToolboxOnRightClick(bool state) { popupToolbox = state; }
    // The preference of that flag, under "Editing" > "Tools".
    static bool registerPopupToolboxPreference();

    // "Left", "Right", "Up", "Down", "Top", "Bottom" and the "Add ..." forms.
    static bool parseDirection(const char* text, int32_t& key, bool& add);

protected:
    // The IController face's message handling.
    int32_t notifyController(FMessage& message);
    void addContextCommands(FMessage& message);
    // Mirrors the items of a menu of the menu bar that can be carried out now.
    void addMenuCommands(UMenu* source, UMenu* destination, bool isSubMenu, UWindow* window, UMenu* top,
                         bool& separatorDue);
    bool canInterpret(const char* category, const char* name, UWindow* window);
    // The unit chain with the answer-2 rule.
    int32_t notifyUnits(FMessage& message);
    void resetToolIndex();
    // A right click: the context menu, else the tool popup; 0 when not the controller's.
    int32_t handleRightClick(FMessage& message);
    // The tool of the first unit that has one.
    GTool* getCurrentTool() const;

    struct Face : IController
    {
        explicit Face(GEditController* o) : owner(o) {}
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        CmObject* getObject() override { return owner; }
        int32_t notify(FMessage& message) override { return owner->notifyController(message); }
        UValue* getParameter(const char* name) override;
        bool checkCondition(const char* name) override;
        IController* getController(const char* name) override;
        UView* createView(UIViewElement* element, UIDescription* description) override;
        UView* verifyView(UView* view, UIViewElement* element) override;
        void viewsCreated(UView* view, UIViewElement* element) override;
        void* getExtension() override { return &owner->attributeFace; }
        GEditController* owner;
    };
    // Stores and restores through the controller's own attribute operations.
    struct AttributeFace
    {
        explicit AttributeFace(GEditController* o) : owner(o) {}
        virtual bool storeState(FAttributes& attributes);
        virtual bool restoreState(FAttributes& attributes);
        virtual ~AttributeFace() = default;
        GEditController* owner;
    };

    GActionProcessorBase* processor = nullptr;
    UIntValue* toolIndex = nullptr;
    UWindowController windowController;
    int32_t flags = 0;
    CmLinkedList units;
    GEditUnitController* activeUnit = nullptr;
    Face face{this};
    static bool popupToolbox;
    // Set while a right click's context menu is collected and shown.
    static bool rightClickMenu;
    AttributeFace attributeFace{this};
};
