#pragma once
// The view tree: rectangles inside their parents with a client area, ordered
// sub-views (first drawn first, last in front), flags, a name and a tooltip.
// Drawing, invalidation and screen positions travel up to the window; mouse
// presses travel down to the frontmost view under the point.

#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/UKeyCode.h"

class CmContainer;
class CmDLinkedList;
class FAttributes;
class UDragPack;
class UDrawDevice;
class UScheme;
class UValue;
class UWindow;

// What a scroll view offers the views inside it so that they can scroll a
// rectangle into sight; the scroll view of the controls layer (run-time class
// "UScrollView") implements it.
class IScrollViewAccess
{
public:
    // The axis' scroll value, or null when the scroll view has none.
    virtual UValue* getScrollValue(bool vertical) = 0;
    // Pixels per value step; 0 or less: the value counts pixels.
    virtual int32_t getScrollUnit(bool vertical) = 0;
    // For a scroll value with a step callback: its rate limit is asked with
    // `rate` (false refuses the step), then the callback may change the new
    // position (direction 2 toward larger positions, 1 otherwise). Other
    // values take the step as it is.
    virtual bool stepScrollValue(bool /*vertical*/, float /*rate*/, int32_t /*direction*/, int32_t& /*position*/)
    {
        return true;
    }
    // The scroll view's style flags (0x800: scrolling never copies pixels,
    // so what lies inside is drawn over its whole area).
    virtual uint32_t getScrollStyle() { return 0; }
    // 1 or -1 the horizontal value, 2 or -2 the vertical one, by a page; false
    // when there is no such value.
    virtual bool scrollByPage(int32_t /*direction*/) { return false; }

protected:
    ~IScrollViewAccess() = default;
};

class UView : public CmObject
{
    CM_DECLARE_CLASS(UView, CmObject)
public:
    enum Flags : uint32_t
    {
        kVisible = 0x1,
        kFocusable = 0x4,
        kActive = 0x10,
        kNoAutoLayout = 0x20,
        kRelayout = 0x40,
        kDisabled = 0x80,
        kAttachLeft = 0x100,
        kAttachTop = 0x200,
        kAttachRight = 0x400,
        kAttachBottom = 0x800,
        kAttachMask = 0xf00,
        kKeepState = 0x1000,
        kStateFlag = 0x4000,
    };
    static constexpr int32_t kSizeChanged = 11;

    // What the views need of the GUI controller; the controller installs it.
    struct ControllerHooks
    {
        UView* (*getFocusView)() = nullptr;
        void (*setFocusView)(UView*) = nullptr;
        int32_t (*getLastMouseButtons)() = nullptr;
        int32_t (*getMouseButtons)() = nullptr;
        void (*viewRemoved)(UView*) = nullptr;
        UPoint (*getCursorPosition)() = nullptr;
    };
    static ControllerHooks hooks;
    // The skin's UI event collection forgets the handlers of a view that goes;
    // it installs this at start-up.
    static void (*removeEventHandlers)(UView* view);

    UView();
    UView(const URect& size, const FString& name);
    UView(const UView& other);
    ~UView() override;

    virtual bool draw(const URect& update);
    virtual bool drawFrame(const URect& update);
    virtual bool setActiveState(bool state);
    virtual bool setStateFlag(bool state);
    virtual bool onActivate(bool active);
    virtual bool invalidateRect(const URect& r);
    virtual bool validateRect(const URect& r);
    virtual bool drawRect(const URect& r);
    // Draws the area into a buffer of the window that shows it in one copy
    // when done, so the area never flickers; false when not in a window.
    bool drawRectBuffered(const URect& r);
    virtual bool isOffscreenDrawn();
    virtual bool isVisible();
    virtual bool show();
    virtual bool hide();
    // The scheme's window background at the top, else the parent's background.
    virtual const UBrush& getBackground();
    // The parent's scheme; at the top the current scheme.
    virtual UScheme* getScheme();
    virtual bool onMouseDown(const UPoint& p);
    virtual bool onMouseUp(const UPoint& p);
    virtual bool onMouseMove(const UPoint&) { return false; }
    virtual bool onMouseEnter(const UPoint&) { return false; }
    virtual bool onMouseExit() { return true; }
    virtual void setEnabled(bool enable);
    virtual bool onKeyDown(const UKeyCode& key);
    virtual bool onKeyUp(const UKeyCode&) { return false; }
    virtual bool isFocusable() { return flags & kFocusable; }
    virtual void focusIn() {}
    virtual void focusOut() {}
    virtual void showFocus(bool focused);
    virtual void onIdle(uint32_t) {}
    // Drag and drop; points in local coordinates. Entering: true accepts the
    // drag and makes the view its target. Over: true while a drop is
    // possible. Drop: 0 not taken, 1 moved, 2 copied.
    virtual bool onDragEnter(const UPoint&, UDragPack*) { return false; }
    virtual bool onDragLeave(const UPoint&, UDragPack*) { return false; }
    virtual bool onDragOver(const UPoint&, UDragPack*) { return true; }
    virtual int32_t onDrop(const UPoint&, UDragPack*) { return 0; }
    virtual bool addView(UView* view) { return insertView(int32_t(subViews.size()), view); }
    virtual bool insertView(int32_t index, UView* view);
    virtual bool removeView(UView* view);
    virtual void removeAllViews();
    virtual bool containsView(UView* view);
    virtual bool bringViewToFront(UView* view);
    virtual bool sendViewToBack(UView* view);
    virtual void setName(const FString& text) { name = text; }
    virtual void getTooltip(FString& out, const UPoint&) { out = tooltip; }
    virtual bool hasTooltip() { return !tooltip.isEmpty(); }
    virtual bool setSize(const URect& r, bool invalidate);
    virtual bool positionChanged();
    virtual bool resizeSubViews(const URect& oldClient);
    virtual bool resizeChild(UView* child, const URect& r, bool invalidate);
    virtual void autoSize(int32_t h, int32_t v);
    virtual void updateSize() {}
    virtual void updateClientRect();
    virtual UView* getViewAt(const UPoint& p, bool deep);
    virtual bool hitTest(const UPoint& p);
    virtual UWindow* getWindow();
    // The view at the top of the tree that draws for it (the window).
    virtual UView* getWindowView();
    virtual bool isAttached();
    virtual void setPort(UDrawDevice* port);
    // The device to draw on, with a reference for the caller; the view's offset in it is added to `offset`.
    virtual UDrawDevice* getPort(UPoint& offset);
    virtual bool onFrameMouseDown(const UPoint&, int32_t) { return false; }
    virtual bool addWindowOffset(UPoint& p);
    virtual bool removed(UView* parent);
    virtual bool attached(UView* parent);
    // Every sub-view whose class is of that name; with `deep` the whole
    // sub-tree, parents before their children. Nothing without a container.
    virtual void collectViewsOfClass(const char* className, CmContainer* container, bool deep);
    // Enables or disables every control below: a control through its value, any other view its own controls.
    virtual void setControlsState(bool enable);

    // ---- Searching the tree ----
    using Predicate = bool (*)(UView* view, void* data);
    // Focusable, visible, enabled, and not scrolled entirely out of sight.
    static bool canFocusNow(UView* view, void* ignored);
    static bool isSameView(UView* view, void* other);
    static bool isOfClass(UView* view, void* className);
    // The view, then (with `deep`) its sub-tree in pre-order. Without a
    // container the first match; with one every match is added and the answer is null.
    static UView* findView(UView* view, Predicate p, void* data, CmContainer* container, bool deep);
    // The first matching sub-view; with `deep` a sub-view that does not match
    // has its sub-tree searched before the next one is tried.
    UView* findSubView(Predicate p, void* data, bool deep);
    UView* findFirstSubView(Predicate p, void* data);
    UView* findLastSubView(Predicate p, void* data);
    UView* findNextSubView(Predicate p, void* data, UView* after);
    UView* findPreviousSubView(Predicate p, void* data, UView* before);
    UView* getNextSubView(UView* view);
    UView* getPreviousSubView(UView* view);
    // The focus order: a view's descendants come before the view itself, both
    // walking forward and backward, so backward is not the exact reverse.
    UView* findFirstDescendant(Predicate p, void* data);
    UView* findLastDescendant(Predicate p, void* data);
    UView* findNextDescendant(Predicate p, void* data, UView* current);
    UView* findPreviousDescendant(Predicate p, void* data, UView* current);
    UView* getFirstFocusable() { return findFirstDescendant(canFocusNow, nullptr); }
    UView* getLastFocusable() { return findLastDescendant(canFocusNow, nullptr); }
    // The view, then every visible sub-view under the point (with `deep` each
    // followed by its own hits): parents before children, siblings back to front.
    void collectViewsAt(const UPoint& p, CmContainer* container, bool deep);

    // ---- Rows and columns ----
    // Direction flags: 1 vertical (else horizontal); 2 the neighbours at or
    // below / right of the view (else at or above / left of it).
    static constexpr int32_t kLayoutVertical = 1;
    static constexpr int32_t kLayoutAfter = 2;
    // Adds the view, moving its neighbours away by its size plus the spacing;
    // a neighbour attached to both edges of the axis shrinks instead and
    // shields those beyond it.
    bool addViewLaidOut(UView* view, int32_t spacing, int32_t direction);
    // Removes the view and closes the gap the same way; the caller owns the view.
    bool removeViewLaidOut(UView* view, int32_t spacing, int32_t direction);
    // The sub-views on one side of the view, nearest first (no references);
    // true when any other sub-view meets the view (touching counts).
    bool collectNeighbours(UView* view, CmDLinkedList& list, int32_t direction);

    // ---- State of marked views (kKeepState) ----
    // "FrameRect" and one "SubViews" entry per marked view, breadth-first, each with its "View Depth".
    bool storeViewState(FAttributes& attributes);
    // Restores only when the marked views and the stored entries are as many;
    // false without "FrameRect".
    bool restoreViewState(FAttributes& attributes);

    // ---- Scrolling into sight ----
    // `local`: the rectangle is in the view's client coordinates, else in its
    // window's. True when a scroll value changed.
    bool makeRectVisible(const URect& r, bool local);
    bool makePointVisible(const UPoint& p, bool local) { return makeRectVisible(URect(p.x, p.y, p.x, p.y), local); }

    UView* getParent() const { return parent; }
    const FString& getName() const { return name; }
    void setTooltip(const FString& text) { tooltip = text; }
    const URect& getSize() const { return size; }
    const URect& getClientRect() const { return client; }
    int32_t getWidth() const { return client.right - client.left; }
    int32_t getHeight() const { return client.bottom - client.top; }
    void getBounds(URect& r) const { r = URect(0, 0, getWidth(), getHeight()); }
    uint32_t getFlags() const { return flags; }
    void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    void setFocusable(bool on) { setFlag(kFocusable, on); }
    void setAttachment(uint32_t bits) { flags = (flags & ~kAttachMask) | (bits & kAttachMask); }
    uint32_t getAttachment() const { return flags & kAttachMask; }
    bool invalidate() { return invalidateRect(URect(0, 0, getWidth(), getHeight())); }
    bool invalidateInParent() { return parent && parent->invalidateRect(size); }
    int32_t getDepth() const;
    bool isDescendantOf(const UView* ancestor) const;
    const std::vector<UView*>& getSubViews() const { return subViews; }
    int32_t indexOfSubView(const UView* view) const;
    bool isFocusView() const { return hooks.getFocusView && hooks.getFocusView() == this; }
    bool canTakeFocus() { return isFocusable() && !(flags & kDisabled); }

    UPoint& localToParent(UPoint& p) const;
    UPoint& parentToLocal(UPoint& p) const;
    UPoint& localToWindow(UPoint& p);
    UPoint& windowToLocal(UPoint& p);
    UPoint& windowToFrame(UPoint& p);
    // Local to screen coordinates and back; the cursor made local.
    UPoint& getScreenPosition(UPoint& p);
    UPoint& screenToLocal(UPoint& p);
    UPoint& getMousePosition(UPoint& p);
    bool getVisibleRect(URect& out);
    bool getVisibleFrame(URect& out);
    bool drawNow();
    bool paintView(UView* view, const URect& update);
    // Hands the cursor (and the caller's reference on it) to the controller, with this view as its owner.
    bool setCursor(class UCursor* cursor);

protected:
    // Containers that keep views without the usual insertion (window planes).
    static void setParentOf(UView* view, UView* newParent) { view->parent = newParent; }

    UView* parent = nullptr;
    std::vector<UView*> subViews; // one reference held on each
    uint32_t flags = kVisible;
    UDrawDevice* ownPort = nullptr;
    URect client;
    URect size;
    FString name;
    FString tooltip;

private:
    void drawSubView(UView* sub, const URect& frameUpdate);
    void descendantOrder(std::vector<UView*>& out, bool forward) const;
    void collectMarked(std::vector<UView*>& out) const;
};

// A rectangle and a view (not referenced).
class USubView : public CmObject
{
    CM_DECLARE_CLASS(USubView, CmObject)
public:
    USubView() = default;
    USubView(UView* view, const URect& r) : rect(r), view(view) {}
    USubView(const USubView& other) : CmObject(), rect(other.rect), view(other.view) {}
    const URect& getRect() const { return rect; }
    void setRect(const URect& r) { rect = r; }
    UView* getView() const { return view; }
    void setView(UView* v) { view = v; }

private:
    URect rect;
    UView* view = nullptr;
};
