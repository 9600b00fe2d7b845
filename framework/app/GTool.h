#pragma once
// The editing tools: what a press does in a viewer (the manipulator the tool
// makes for it), the cursor the viewer shows, and how the tool presents itself
// (name, title, icon, options). Viewers work on their own copies; an edit unit
// installs them. Also the modifier sets of the "Select Tool" and "Drag & Drop"
// groups that the selection tool and the viewers' drops read.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FString.h"
#include "framework/gui/controls/UDragPack.h"

class CmObject;
class GManipulator;
class GViewer;
class UCursor;
class UPoint;

// One option of a tool: a mode with its own name, icon and cursor.
class GToolOption : public CmObject
{
    CM_DECLARE_CLASS(GToolOption, CmObject)

public:
    GToolOption(const char* name, int32_t tag, CmObject* icon, UCursor* cursor)
        : name(name ? name : ""), tag(tag), icon(icon), cursor(cursor)
    {
    }
    GToolOption(const GToolOption& other) = default;

    const FString& getName() const { return name; }
    int32_t getTag() const { return tag; }
    CmObject* getIcon() const { return icon; }
    UCursor* getCursor() const { return cursor; }

private:
    FString name;
    int32_t tag;
    CmObject* icon;   // not counted
    UCursor* cursor;  // not counted
};

class GTool : public CmObject
{
    CM_DECLARE_CLASS(GTool, CmObject)

public:
    static constexpr int32_t kHidden = 0x2;
    static constexpr int32_t kCrossHair = 0x8;

    // Fixed cursors of the cursor mode.
    static constexpr int32_t kCursorNormal = 0, kCursorHorizontal = 1, kCursorVertical = 2, kCursorDiagonalUp = 3,
                             kCursorDiagonalDown = 4, kCursorPencil = 5;

    // The viewer is not counted.
    explicit GTool(GViewer* viewer = nullptr) : viewer(viewer) { options.setOwnership(CmContainer::kOwned); }
    // Flags, options, the current option and the cursor mode; no viewer.
    GTool(const GTool& other);
    GTool& operator=(const GTool&) = delete;

    // A new manipulator for a press at the point (viewer coordinates), or
    // null when the press is not the tool's.
    virtual GManipulator* createManipulator(GViewer*, const UPoint&) { return nullptr; }
    // Applies a finished gesture: the manipulator's own perform.
    virtual bool perform(GManipulator* manipulator);
    // Tells the viewer of the current option ("ToolConfigure").
    virtual void setViewer(GViewer* value);
    virtual GViewer* getViewer() const { return viewer; }
    virtual void trackMouse(const UPoint&, bool) {}
    // With a reference for the caller.
    virtual UCursor* getCursor(const UPoint& p);
    virtual CmObject* getIcon();
    virtual const char* getTitle() { return nullptr; }
    // The kinds of selection the tool works on; 0 any.
    virtual int32_t getSelectionKind() { return 0; }
    // Two queries no caller asks yet; kept for the slot order of subclasses.
    virtual bool isEditingTool() { return true; }
    virtual bool isDrawingTool() { return false; }
    // The key of the tool's stored option index.
    virtual const char* getName() { return nullptr; }
    // Makes the tag current, announces the change and tells the viewer.
    virtual void setOption(int32_t tag);

    // Appends an option; the first one becomes current.
    void addOption(const char* name, int32_t tag, CmObject* icon, UCursor* cursor);
    int32_t countOptions() const { return options.count(); }
    GToolOption* getOption(int32_t index) const;
    // The current option's index, -1 when none.
    int32_t getOptionIndex() const;
    // Nothing when there is no option at the index.
    void selectOptionByIndex(int32_t index);
    bool hasOption(const char* name, int32_t tag) const;
    int32_t getCurrentOption() const { return currentOption; }
    // False when the mode is set already.
    bool setCursorMode(int32_t mode);
    int32_t getCursorMode() const { return cursorMode; }

    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }
    bool isHidden() const { return flags & kHidden; }
    int32_t getModifiers() const { return modifiers; }
    void setModifiers(int32_t value) { modifiers = value; }

protected:
    void sendConfigure();

    int32_t modifiers = 0;
    int32_t flags = 0;
    GViewer* viewer = nullptr; // not counted
    CmLinkedList options;
    int32_t currentOption = 0;
    int32_t cursorMode = 0;
};

// Selects, toggles, drags and opens the viewer's objects; drags selection
// rectangles over empty space.
class GSelectTool : public GTool
{
    CM_DECLARE_CLASS(GSelectTool, GTool)

public:
    GSelectTool(GViewer* viewer = nullptr, bool crossHair = false) : GTool(viewer) { flags = crossHair ? kCrossHair : 0; }
    GSelectTool(const GSelectTool& other) = default;

    GManipulator* createManipulator(GViewer* view, const UPoint& p) override;
    void trackMouse(const UPoint& p, bool inside) override;
    CmObject* getIcon() override;
    const char* getTitle() override;
    int32_t getSelectionKind() override { return 1; }
    const char* getName() override { return "Select Tool"; }
    // Makes the object the only selected one; an object selected already
    // stays as it is unless exclusive.
    virtual void selectObject(CmObject* object, bool exclusive);

protected:
    void toggleObject(CmObject* object);
    void dragSelection(CmObject* object);
};

// Moves edges of the object under the pointer (bits 0x1 left, 0x2 top, 0x4
// right, 0x8 bottom).
class GSizeTool : public GTool
{
    CM_DECLARE_CLASS(GSizeTool, GTool)

public:
    GSizeTool(GViewer* viewer = nullptr, int32_t edges = 0) : GTool(viewer), edges(edges) {}
    GSizeTool(const GSizeTool& other) = default;

    GManipulator* createManipulator(GViewer* view, const UPoint& p) override;
    UCursor* getCursor(const UPoint& p) override;
    CmObject* getIcon() override;
    const char* getTitle() override;
    int32_t getEdges() const { return edges; }

private:
    int32_t edges;
};

// Hands the pointer positions to the viewer, which draws as they come.
class GDrawTool : public GTool
{
    CM_DECLARE_CLASS(GDrawTool, GTool)

public:
    explicit GDrawTool(GViewer* viewer = nullptr) : GTool(viewer) { flags = kCrossHair; }
    GDrawTool(const GDrawTool& other) = default;

    GManipulator* createManipulator(GViewer* view, const UPoint& p) override;
    UCursor* getCursor(const UPoint& p) override;
    CmObject* getIcon() override;
    const char* getTitle() override;
    int32_t getSelectionKind() override { return 1; }
    bool isDrawingTool() override { return true; }
    const char* getName() override { return "Draw Tool"; }
};

// Drags a line from the press point.
class GLineTool : public GTool
{
    CM_DECLARE_CLASS(GLineTool, GTool)

public:
    explicit GLineTool(GViewer* viewer = nullptr) : GTool(viewer) {}
    GLineTool(const GLineTool& other) = default;

    GManipulator* createManipulator(GViewer* view, const UPoint& p) override;
    UCursor* getCursor(const UPoint& p) override;
    CmObject* getIcon() override;
    const char* getTitle() override;
    const char* getName() override { return "Curve Tool"; }
};

// Copy and constraint of a drag by the "Drag & Drop" sets; the drag package owns it.
class DragModifierFilter : public IDragModifierPolicy
{
public:
    DragModifierFilter(int32_t copy, int32_t sharedCopy, int32_t constraint)
        : copy(copy), sharedCopy(sharedCopy), constraint(constraint)
    {
    }
    bool isCopy(int32_t held) override
    {
        return (copy != 0 && copy == held) || (sharedCopy != 0 && sharedCopy == held);
    }
    bool isConstrained(int32_t held) override { return constraint != 0 && (held & constraint) == constraint; }

private:
    int32_t copy;
    int32_t sharedCopy;
    int32_t constraint;
};

// The "Drag & Drop" group, made and registered.
void registerDragDropModifiers(int32_t copy, int32_t sharedCopy, int32_t constraint);
// The registered sets; without a group 3, 2 and 4.
int32_t getSharedCopyModifier();
int32_t getCopyModifier();
int32_t getConstraintModifier();
// Sets an entry of the "Select Tool" group, registering the group when missing.
void setSelectToolModifier(const char* entry, int32_t modifiers);
// True when the entry's set is non-zero and is exactly what is held now.
bool isSelectToolModifierHeld(const char* entry);
