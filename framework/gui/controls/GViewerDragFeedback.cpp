#include "framework/gui/controls/GViewerDragFeedback.h"

#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

namespace {

void joinArea(URect& area, const URect& r)
{
    if (r.isEmpty())
        return;
    if (area.isEmpty())
        area = r;
    else
        area.join(r);
}

bool mouseButtonHeld() { return UView::hooks.getMouseButtons && UView::hooks.getMouseButtons() != 0; }

// The label's font on the port: the view's scheme font, black, without a background.
void selectLabelFont(UDrawPort& port, UView* view)
{
    UScheme* scheme = view ? view->getScheme() : UScheme::getCurrent();
    UFont font = scheme ? scheme->getFont(GViewerDragFeedback::kLabelFont) : UFont();
    font.setTextMode(0); // transparent
    font.setColor(UColor::standard(0));
    port.setFont(font);
}

} // namespace

GViewerDragFeedback::GViewerDragFeedback(IDragFeedbackViewer* v, UDragPack* pack) : viewer(v)
{
    overlay.setMode(UOverlayDrawing::kModeRedraw);
    UView* view = viewerView();
    if (!view || !pack)
        return;
    if (pack->isSourceView(view)) {
        URect r;
        if (!viewer->getSelectionRect(r))
            return;
        pack->setDragRect(r);
        viewer->adjustOrigin(UPoint(r.left, r.top), originAdjust);
        const UPoint press = pack->getStartInSource();
        grabOffset.x = press.x - originAdjust.x - r.left;
        position.x = originAdjust.x + r.left;
        if (dragsVertically()) {
            grabOffset.y = press.y - originAdjust.y - r.top;
            position.y = originAdjust.y + r.top;
        } else {
            UPoint adjusted = press;
            viewer->adjustDragPosition(pack, adjusted);
            originAdjust.y = adjusted.y - r.top;
            grabOffset.y = press.y - adjusted.y;
            position.y = adjusted.y;
        }
        return;
    }
    URect r;
    if (viewer->getForeignDragRect(pack, r))
        originAdjust = UPoint(r.getWidth(), r.getHeight());
}

bool GViewerDragFeedback::computePosition(UDragPack* pack, const UPoint& screen, UPoint& out)
{
    UView* view = viewerView();
    UPoint p = screen;
    if (view)
        view->screenToLocal(p);
    p.x -= grabOffset.x;
    if (dragsVertically())
        p.y -= grabOffset.y;
    if (viewer)
        viewer->adjustDragPosition(pack, p);
    if (pack) {
        const UPoint press = pack->getStartInSource();
        if (pack->isXLocked())
            p.x = press.x - grabOffset.x;
        if (pack->isYLocked())
            p.y = press.y - grabOffset.y;
    }
    out = p;
    return p != position;
}

void GViewerDragFeedback::computeOutline(UDragPack* pack, URect& out, bool draw)
{
    UView* view = viewerView();
    if (pack && view && pack->isSourceView(view)) {
        UPoint corner(position.x - originAdjust.x, position.y - originAdjust.y);
        if (corner.y < 0)
            corner.y = 0;
        const URect dragged = pack->getDragRect();
        out = URect(corner, dragged.getWidth(), dragged.getHeight());
    } else {
        out = URect(position, originAdjust.x, originAdjust.y);
    }
    if (!draw)
        return;
    UDrawPort* port = createPort();
    if (!port)
        return;
    UPen pen(UColor::standard(0));
    pen.dotted = 1;
    port->setPen(pen);
    port->moveTo(UPoint(out.left, out.top));
    port->lineTo(UPoint(out.right - 1, out.top));
    port->lineTo(UPoint(out.right - 1, out.bottom - 1));
    port->lineTo(UPoint(out.left, out.bottom - 1));
    port->lineTo(UPoint(out.left, out.top));
    port->release();
}

UDrawPort* GViewerDragFeedback::createPort(UView* view) { return overlay.createPort(view ? view : viewerView()); }

void GViewerDragFeedback::flushRect(const URect& r, bool redrawNow, UView* view) { overlay.flush(r, view, redrawNow); }

bool GViewerDragFeedback::getLabelRect(URect& out)
{
    if (label.isEmpty())
        return false;
    UView* view = viewerView();
    UDrawPort* port = createPort();
    URect box;
    if (port) {
        selectLabelFont(*port, view);
        port->getStringBounds(label.text(), box);
        port->release();
    } else {
        UScheme* scheme = UScheme::getCurrent();
        UOffscreen::measureStringBounds(scheme ? scheme->getFont(kLabelFont) : UFont(), label.text(), box);
    }
    box.insetSides(-5, 0, -5, 0);
    // Beside the mouse and above it, so that the label never hides the drop point.
    box.offset(mouse.x + 5 - box.left, mouse.y - 3 - box.bottom);
    out = box;
    return true;
}

void GViewerDragFeedback::drawLabel(UDragPack*, UView* view, bool draw)
{
    URect box;
    if (!getLabelRect(box))
        return;
    UView* target = view ? view : viewerView();
    if (!draw) {
        if (target)
            target->drawRect(box);
        return;
    }
    UDrawPort* port = createPort(target);
    if (!port)
        return;
    selectLabelFont(*port, target);
    port->setBrush(UBrush(UColor::standard(1)));
    port->fillRect(box);
    port->setPen(UPen(UColor::standard(0)));
    port->frameRect(box);
    port->drawStringAligned(label.text(), box, 0, 0);
    port->release();
}

void GViewerDragFeedback::clipToVisible(URect& r)
{
    URect visible;
    if (UView* view = viewerView())
        view->getVisibleRect(visible);
    r.intersect(visible);
}

void GViewerDragFeedback::show(UDragPack* pack, UView* view)
{
    UView* own = viewerView();
    if (!pack || !own)
        return;
    UPoint screen;
    pack->getPosition(screen);
    computePosition(pack, screen, position);
    drawnArea = URect();
    URect outline;
    computeOutline(pack, outline, true);
    drawnArea = outline;
    mouse = screen;
    own->screenToLocal(mouse);
    label = FString();
    if (viewer->canDropAt(pack, position, label))
        drawLabel(pack, view, true);
    else
        label = FString();
    if (flags & kMarksTargets)
        viewer->beginDropMarking(pack, position);
    URect box;
    if (getLabelRect(box))
        joinArea(drawnArea, box);
    clipToVisible(drawnArea);
}

void GViewerDragFeedback::hide(UDragPack*, UView* view)
{
    overlay.flush(drawnArea, view, mouseButtonHeld());
    drawnArea = URect();
    if ((flags & kMarksTargets) && viewer)
        viewer->endDropMarking();
}

void GViewerDragFeedback::move(UDragPack* pack, UView* view, const UPoint& screen)
{
    UView* own = viewerView();
    if (!pack || !own)
        return;
    computePosition(pack, screen, position);
    URect area = drawnArea, outline;
    computeOutline(pack, outline, false);
    joinArea(area, outline);
    own->getMousePosition(mouse);
    label = FString();
    URect box;
    if (!viewer->canDropAt(pack, position, label))
        label = FString();
    if (getLabelRect(box))
        joinArea(area, box);
    if (flags & kMarksTargets)
        viewer->trackDropMarking(pack, position);
    clipToVisible(area);

    UView* target = view ? view : own;
    UWindow* window = target->getWindow();
    URect inWindow = area;
    UPoint offset;
    target->addWindowOffset(offset);
    inWindow.offset(offset.x, offset.y);
    {
        // Everything below draws into the buffer; closing the port shows it in one copy.
        UDrawPort port(target, window ? new UOffscreen(window, inWindow) : nullptr, &area, 0);
        port.eraseRect(area);
        target->draw(area);
        drawnArea = URect();
        computeOutline(pack, outline, true);
        drawLabel(pack, target, true);
        drawnArea = outline;
        if (getLabelRect(box))
            joinArea(drawnArea, box);
        clipToVisible(drawnArea);
    }
}
