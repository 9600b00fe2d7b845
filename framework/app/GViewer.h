#pragma once
// The base of the editing views: a view that shows one model object and
// keeps a selection of what it shows, answers which standard Edit commands
// are available, and turns a drop of its own drag into an "Edit" action
// ("Move" or "Duplicate") sent to itself. It draws nothing itself. A viewer
// joins the edit unit of the frame it is attached in; a viewer inside
// another viewer shares that viewer's edit unit.

#include <cstdint>

#include "framework/gui/controls/GViewerDragFeedback.h"
#include "framework/gui/window/UView.h"

class CmContainer;
class FMessage;
class GEditController;
class GEditUnitController;
class GManipulator;
class GSelection;
class GTool;
class UCrossHairCursor;
class UDataPackage;
class UDragPack;

class GViewer : public UView, public IDragFeedbackViewer
{
    CM_DECLARE_CLASS(GViewer, UView)

public:
    // Viewer flags.
    static constexpr uint32_t kTakesUnitTools = 0x1;
    static constexpr uint32_t kDragVertical = IDragFeedbackViewer::kDragVertical;
    static constexpr uint32_t kKeepSelection = 0x4;
    static constexpr uint32_t kHighlightsSelection = 0x8;
    static constexpr uint32_t kSendsEntrySelected = 0x10;

    // Modifier keys of drags and drops (1 Shift, 2 Alt, 4 Control).
    static constexpr int32_t kCopyKeys = 2;
    static constexpr int32_t kSharedCopyKeys = 3;
    static constexpr int32_t kConstraintKeys = 4;

    GViewer();
    // The model, when given, is retained and watched.
    GViewer(const URect& size, CmObject* model);
    // Takes its own reference on the model and watches it, and its own copy
    // of the selection; it belongs to no edit unit until it is attached.
    GViewer(const GViewer& other);
    GViewer& operator=(const GViewer&) = delete;
    ~GViewer() override;

    int32_t notify(FMessage& message) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;
    void focusIn() override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseUp(const UPoint&) override { return false; }
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    bool onDragEnter(const UPoint& p, UDragPack* pack) override;
    bool onDragLeave(const UPoint& p, UDragPack* pack) override;
    bool onDragOver(const UPoint& p, UDragPack* pack) override;
    int32_t onDrop(const UPoint& p, UDragPack* pack) override;
    // The cross-hair cursor over the viewer's own content.
    bool draw(const URect& update) override;

    virtual CmObject* getModel() const { return model; }
    virtual void setModel(CmObject* object);
    virtual GEditUnitController* getEditUnit() const { return editUnit; }
    // Passed on to the direct sub-views that are viewers.
    virtual void setEditUnit(GEditUnitController* unit);
    // The edit unit's controller, null without edit unit.
    virtual GEditController* getEditController() const;
    // Takes over the caller's reference.
    virtual void setSelection(GSelection* selection);
    // Made by createSelection on first use.
    virtual GSelection* getSelection();
    virtual GSelection* createSelection();
    virtual CmObject* getSelectionObject(GSelection*) { return nullptr; }
    virtual bool selectionWillChange(GSelection*) { return false; }
    virtual bool selectionChanged(GSelection*) { return false; }
    // The manipulator a nested viewer under the point makes for the press, or null.
    virtual GManipulator* findManipulator(GTool* tool, const UPoint& p);
    // A finished manipulation without a handler of its own; false lets the tool perform it.
    virtual bool finishManipulation(GManipulator*) { return false; }
    // A manipulator reports a phase (read from it) at the point.
    virtual bool manipulatorChanged(GManipulator*, const UPoint&) { return false; }
    // The same for a direct manipulator, after its hooks.
    virtual bool trackDirectManipulation(GManipulator*, const UPoint&) { return false; }
    virtual bool snapPoint(UPoint&, CmObject*) { return true; }
    virtual CmObject* findObjectAt(const UPoint&) { return nullptr; }
    virtual bool getObjectsInRect(const URect&, CmContainer&) { return false; }
    virtual bool getObjectRect(CmObject*, URect&) { return false; }
    virtual bool getSelectionRect(GSelection*, URect&) { return false; }
    virtual bool scrollObjectIntoView(CmObject* object, bool horizontal, bool vertical);
    virtual bool setFocusObject(CmObject*, bool) { return false; }
    virtual bool canDropObject(const UPoint&, CmObject*) { return false; }
    virtual bool canAcceptDrop(const UPoint& p, UDragPack* pack);
    virtual bool getDragFeedbackRect(const UPoint&, UDragPack*, URect&) { return false; }
    virtual bool getDragOffset(const UPoint&, UDragPack*, UPoint&) { return false; }
    virtual bool isCopyDrag() { return false; }
    // Adjusts the point a cross-hair cursor is moved to for the object (a
    // manipulator or null): snapped.
    virtual bool moveCrossHair(UPoint& p, CmObject* object) { return snapPoint(p, object); }
    // The application-wide cross-hair setting.
    virtual bool isCrossHairEnabled();
    // The viewer's own tool, else the enclosing viewer's.
    virtual GTool* getTool() const;
    // Retains and attaches the tool; a selection the tool cannot work on is
    // emptied and replaced unless the viewer keeps its selection.
    virtual void setTool(GTool* tool);

    // IDragFeedbackViewer
    UView* getViewerView() override { return this; }
    uint32_t getViewerFlags() override { return viewerFlags; }
    bool getSelectionRect(URect& out) override { return selection && getSelectionRect(selection, out); }
    void adjustDragPosition(UDragPack*, UPoint& p) override { snapPoint(p, nullptr); }
    bool getForeignDragRect(UDragPack* pack, URect& out) override;

    // The selection when there is one; never makes one.
    GSelection* peekSelection() const { return selection; }
    uint32_t getFlags() const { return viewerFlags; }
    void setViewerFlags(uint32_t flags) { viewerFlags = flags; }
    void setViewerFlag(uint32_t flag, bool on) { viewerFlags = on ? (viewerFlags | flag) : (viewerFlags & ~flag); }
    // The nearest viewer among the ancestors, or null.
    GViewer* findEnclosingViewer() const;
    // The cross-hair cursor: made on first show (vertical line only when
    // asked), shown only by the outermost viewer, moved and removed again.
    // Unless quiet, the edit unit has its other viewers follow.
    void showCrossHair(const UPoint& p, CmObject* object, bool verticalOnly, bool quiet = false);
    void updateCrossHair(const UPoint& p, CmObject* object, bool quiet = false);
    void dropCrossHair(bool quiet = false);
    // False without a cross-hair cursor.
    bool getCrossHairPosition(UPoint& p) const;
    UCrossHairCursor* getCrossHairCursor() const { return crossHair; }
    // The scroll view the viewer lies in (its nearest "UScrollView" ancestor), or null.
    UView* findScrollView() const;
    // A drag of another viewer's selection: the package then holds what the
    // selection stands for. True when the contents were replaced.
    bool resolveDraggedSelection(UDragPack* pack);

    // The application's clipboard package (made on first use).
    static UDataPackage& getClipboardPackage();

protected:
    // A package's "GSelection" object, or null.
    static GSelection* findPackageSelection(UDragPack* pack);
    // What a dragged selection stands for, appended to the list; false when
    // the selection has no owner viewer.
    static bool collectDraggedObjects(GSelection* selection, CmContainer& out, bool convertToModels);
    // The tool's modifier word changed by a key: the cursor follows while the pointer is inside.
    void followModifiers(int32_t modifiers);
    // Opens or closes the edit controller's manipulation bracket.
    void setManipulating(bool state);

    CmObject* model = nullptr;
    GSelection* selection = nullptr;
    GTool* tool = nullptr;
    GEditUnitController* editUnit = nullptr;
    uint32_t viewerFlags = 0;
    UCrossHairCursor* crossHair = nullptr;
};
