#pragma once
// The drag package: the data package of one drag, with the view it started
// in, the dragged rectangle and grab point, the view and window it is over,
// the feedback drawn over the target view, the direction constraint and the
// copy or move decision. Every drag runs through the platform's drag loop,
// also inside the program, so drags can leave as files or text and other
// programs' files and text arrive as the same kind of package.
//
// One drag at a time: the package of the drag in progress is the current one.
// GUI thread only.

#include "framework/gui/controls/UDataPackage.h"
#include "framework/gui/controls/UScroller.h"
#include "framework/gui/draw/URect.h"
#include "platform/gui/DragDrop.h"

class FMessage;
class UDragPack;
class UView;
class UWindow;

// Decides copy and constraint from the modifiers (1 Shift, 2 Alt, 4 Ctrl).
class IDragModifierPolicy
{
public:
    virtual ~IDragModifierPolicy() = default;
    virtual bool isCopy(int32_t modifiers) = 0;
    virtual bool isConstrained(int32_t modifiers) = 0;
};

// Draws while a drag is over the view that handed it to the package.
class IDragFeedback
{
public:
    virtual ~IDragFeedback() = default;
    virtual void show(UDragPack* pack, UView* view) = 0;
    virtual void hide(UDragPack* pack, UView* view) = 0;
    // The point in screen coordinates.
    virtual void move(UDragPack* pack, UView* view, const UPoint& point) = 0;
};

class UDragPack : public UDataPackage
{
    CM_DECLARE_CLASS(UDragPack, UDataPackage)

public:
    // Construction flags.
    static constexpr uint32_t kConstrainFlag = 1;      // constraint allowed over the source view
    static constexpr uint32_t kConstrainFlag2 = 2;     // the same
    static constexpr uint32_t kForceConstraintFlag = 4; // constrained without a modifier
    static constexpr uint32_t kCopyAllowedFlag = 8;

    // Package flags.
    static constexpr uint32_t kExternal = 0x1;
    static constexpr uint32_t kConstrain = 0x2;
    static constexpr uint32_t kXLocked = 0x4; // moves vertically only
    static constexpr uint32_t kConstrain2 = 0x8;
    static constexpr uint32_t kYLocked = 0x10; // moves horizontally only
    static constexpr uint32_t kCanDrop = 0x20;
    static constexpr uint32_t kFeedbackShown = 0x40;
    static constexpr uint32_t kCopyAllowed = 0x80;
    static constexpr uint32_t kConstraintForced = 0x100;
    static constexpr uint32_t kCopying = 0x200;

    // Drop results.
    static constexpr int32_t kNotTaken = 0, kMoved = 1, kCopied = 2;
    // A view with this view flag is never scrolled by a drag.
    static constexpr uint32_t kNoAutoScrollViewFlag = 0x2000;

    // Only the members; the package does not become current.
    UDragPack();
    // A drag of this program, started by the source view. While another drag
    // runs, the package does not become current and its drag does not start.
    UDragPack(CmObject* firstObject, UView* source, uint32_t constructionFlags);
    // Another program's drag (its data object, not referenced).
    explicit UDragPack(platform::IDataObject* data);
    UDragPack(const UDragPack& other);
    ~UDragPack() override;

    static UDragPack* getCurrent();
    // Whether a foreign drag's paths go through the object filters ("FPath" to "CmObject").
    static void setConvertDroppedPaths(bool convert);
    static bool isConvertingDroppedPaths();

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool add(CmObject* object) override;

    // Runs the drag; the result (0 not taken, 1 moved, 2 copied) only a drop
    // on one of this program's views sets.
    int32_t doDragDrop();
    // The drop target's entry: the package takes the window and the data object.
    void enterDragWindow(platform::IDataObject* data, UWindow* window);

    void setDragRect(const URect& r);
    URect getDragRect() const { return dragRect; }
    UPoint getGrabOffset() const { return grabOffset; }
    void getPosition(UPoint& out) const { out = position; }
    UPoint getStartPosition() const { return startPosition; }
    UPoint getStartInSource() const { return startInSource; }
    bool isSourceView(UView* view) const { return view && view == sourceView; }
    UView* getSourceView() const { return sourceView; }
    UView* getTargetView() const { return targetView; }
    UWindow* getTargetWindow() const { return targetWindow; }
    void setTargetView(UView* view);
    platform::IDataObject* getDataObject() const { return dataObject; }
    CmObject* getReferenceObject() const { return referenceObject; }
    void setReferenceObject(CmObject* object) { referenceObject = object; }

    bool isExternal() const { return flags & kExternal; }
    bool canDrop() const { return flags & kCanDrop; }
    bool isXLocked() const { return flags & kXLocked; }
    bool isYLocked() const { return flags & kYLocked; }
    bool isCopyAllowed() const { return flags & kCopyAllowed; }
    bool isConstraintForced() const { return flags & kConstraintForced; }
    bool isCopying() const { return flags & kCopying; }
    bool isFeedbackShown() const { return flags & kFeedbackShown; }
    uint32_t getFlags() const { return flags; }
    void setExternal(bool on) { setFlag(kExternal, on); }
    void setCanDrop(bool on) { setFlag(kCanDrop, on); }
    void setXLocked(bool on) { setFlag(kXLocked, on); }
    void setYLocked(bool on) { setFlag(kYLocked, on); }
    void setCopyAllowed(bool on) { setFlag(kCopyAllowed, on); }
    void setConstraintForced(bool on) { setFlag(kConstraintForced, on); }
    void setCopying(bool on) { setFlag(kCopying, on); }
    void setFeedbackShownFlag(bool on) { setFlag(kFeedbackShown, on); }
    int32_t getLastModifiers() const { return lastModifiers; }
    void setLastModifiers(int32_t m) { lastModifiers = m; }

    void setResult(int32_t r) { result = r; }
    int32_t getResult() const { return result; }

    void setModifierPolicy(IDragModifierPolicy* policy);
    bool isCopy(int32_t modifiers);
    bool isConstrained(int32_t modifiers);

    // The package deletes the feedback object it holds.
    void setFeedback(IDragFeedback* feedback);
    IDragFeedback* getFeedback() const { return feedback; }
    void clearFeedback();
    void showFeedback();
    void hideFeedback();
    void showFeedbackOrFrame();
    void hideFeedbackOrFrame();
    // The default frame at the screen point (inverting: drawing it twice restores the screen).
    void drawFrameFeedback(const UPoint& screen);

    // The drag moved to the screen point over the target window.
    void updateDrag(const UPoint& screen);
    // Searches the view (point in its coordinates) for a view that takes the drag.
    bool findTarget(UView* view, const UPoint& p);
    void leaveDrag();

    // Foreign drags.
    int32_t getDroppedFileCount();
    // A new object (path or string) or null.
    CmObject* getDroppedItem(int32_t index);

    UScroller& getScroller() { return scroller; }
    // How long the auto-scroll waits between steps when nothing else comes.
    static constexpr uint32_t kAutoScrollStepMs = 50;

    // The drop target's calls.
    platform::HResult dragEnter(platform::IDataObject* data, UWindow* window, uint32_t keyState,
                                const UPoint& screen, uint32_t* effect);
    platform::HResult dragOver(uint32_t keyState, const UPoint& screen, uint32_t* effect);
    platform::HResult drop(uint32_t keyState, const UPoint& screen, uint32_t* effect);

private:
    void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    void autoScroll(const UPoint& point);
    void forgetTargetView();
    // Takes the process-wide slot of the current package when it is free.
    void becomeCurrent();

    CmObject* referenceObject = nullptr;
    int32_t lastModifiers = 0;
    int32_t dragModifiers = 0; // of the input the drag loop took last, for the views asked
    IDragFeedback* feedback = nullptr;
    IDragModifierPolicy* policy = nullptr;
    URect dragRect;
    UPoint position;
    UPoint startPosition;
    UPoint grabOffset;
    UPoint startInSource;
    UView* targetView = nullptr;
    UView* sourceView = nullptr;
    UWindow* targetWindow = nullptr;
    platform::IDataObject* dataObject = nullptr;
    UScroller scroller;
    uint32_t flags = 0;
    int32_t result = 0;
    platform::GlobalHandle droppedFiles = nullptr;
    platform::IUnknown* mediumRelease = nullptr;
    // This package holds the process-wide slots (it is the current one).
    bool current = false;
    // Copies share the policy, feedback and medium; only the original releases them.
    bool ownsShared = true;
};

// The drop source of the program's drags.
class UDragDropSource final : public platform::IDropSource
{
public:
    platform::HResult queryInterface(const platform::Guid& iid, void** object) override;
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override;
    platform::HResult queryContinueDrag(int32_t escapePressed, uint32_t keyState) override;
    platform::HResult giveFeedback(uint32_t effect) override;

private:
    int32_t count = 1;
};

// The drop target of a framework window: passes drags to its views.
class UDropTarget final : public platform::IDropTarget
{
public:
    explicit UDropTarget(UWindow* window) : window(window) {}
    platform::HResult queryInterface(const platform::Guid& iid, void** object) override;
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override;
    platform::HResult dragEnter(platform::IDataObject* data, uint32_t keyState, platform::IPoint screen,
                                uint32_t* effect) override;
    platform::HResult dragOver(uint32_t keyState, platform::IPoint screen, uint32_t* effect) override;
    platform::HResult dragLeave() override;
    platform::HResult drop(platform::IDataObject* data, uint32_t keyState, platform::IPoint screen,
                           uint32_t* effect) override;

    UWindow* getWindow() const { return window; }

private:
    UWindow* window;
    int32_t count = 0;
};

// A new drop target for the window (count 0). A window registers one with
// UWindow::registerDropTarget, which the drag-and-drop layer makes through this.
UDropTarget* createDropTarget(UWindow* window);
