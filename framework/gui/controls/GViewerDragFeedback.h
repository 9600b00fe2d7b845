#pragma once
// The feedback of a drag over a viewer: a dotted outline of the dragged
// rectangle that follows the mouse and, where the viewer can take the drop,
// a small label beside the mouse with the viewer's text. It draws through an
// overlay that redraws what it covered (mode 2).

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/controls/UOverlayDrawing.h"
#include "framework/gui/draw/URect.h"

class UDrawPort;
class UView;

// What the feedback needs of the viewer it belongs to; the viewers of the
// application layer implement it. Defaults are those of a viewer that does
// nothing special. Points are in the viewer's coordinates.
class IDragFeedbackViewer
{
public:
    // Viewer flag: the outline follows the mouse vertically too, with the grab offset.
    static constexpr uint32_t kDragVertical = 0x2;

    virtual UView* getViewerView() = 0;
    virtual uint32_t getViewerFlags() { return 0; }
    // The rectangle of the selection; false when there is none.
    virtual bool getSelectionRect(URect&) { return false; }
    // How far the viewer moves an outline whose top-left corner is given (snapping).
    virtual void adjustOrigin(const UPoint&, UPoint&) {}
    // Snaps or limits a drag position.
    virtual void adjustDragPosition(UDragPack*, UPoint&) {}
    // The outline of data dragged in from elsewhere; false when there is none.
    virtual bool getForeignDragRect(UDragPack*, URect&) { return false; }
    // Whether the drop is possible at the position, with the text of the label.
    virtual bool canDropAt(UDragPack*, const UPoint&, FString&) { return false; }
    // The viewer's own marking of drop targets.
    virtual bool marksDropTargets() { return false; }
    virtual void beginDropMarking(UDragPack*, const UPoint&) {}
    virtual void trackDropMarking(UDragPack*, const UPoint&) {}
    virtual void endDropMarking() {}

protected:
    ~IDragFeedbackViewer() = default;
};

class GViewerDragFeedback : public IDragFeedback
{
public:
    // Flag: the viewer marks its drop targets itself.
    static constexpr int32_t kMarksTargets = 0x1;
    // The scheme font of the label ("smalldata").
    static constexpr int32_t kLabelFont = 5;

    GViewerDragFeedback(IDragFeedbackViewer* viewer, UDragPack* pack);
    ~GViewerDragFeedback() override = default;

    void show(UDragPack* pack, UView* view) override;
    void hide(UDragPack* pack, UView* view) override;
    // The mouse point in screen coordinates; old marks go and new ones come
    // in one copy from a buffer.
    void move(UDragPack* pack, UView* view, const UPoint& mouse) override;
    // The outline at the current position; drawn dotted when asked.
    virtual void computeOutline(UDragPack* pack, URect& out, bool draw);
    // The outline's corner for a mouse point (screen); true when it moved.
    virtual bool computePosition(UDragPack* pack, const UPoint& mouse, UPoint& out);

    // A port for the view (the viewer's when none is given); the caller releases it.
    UDrawPort* createPort(UView* view = nullptr);
    void flushRect(const URect& r, bool redrawNow, UView* view);
    void drawLabel(UDragPack* pack, UView* view, bool draw);
    // False for an empty label.
    bool getLabelRect(URect& out);

    void setFlags(int32_t value) { flags = value; }
    int32_t getFlags() const { return flags; }
    const UPoint& getPosition() const { return position; }
    const UPoint& getGrabOffset() const { return grabOffset; }
    const UPoint& getOriginAdjustment() const { return originAdjust; }
    const URect& getDrawnArea() const { return drawnArea; }
    const FString& getLabel() const { return label; }

private:
    UView* viewerView() const { return viewer ? viewer->getViewerView() : nullptr; }
    bool dragsVertically() const { return viewer && (viewer->getViewerFlags() & IDragFeedbackViewer::kDragVertical); }
    void clipToVisible(URect& r);

    IDragFeedbackViewer* viewer = nullptr;
    UPoint grabOffset;
    UPoint originAdjust;
    UPoint position;
    UPoint mouse;
    URect drawnArea;
    FString label;
    int32_t flags = 0;
    UOverlayDrawing overlay;
};
