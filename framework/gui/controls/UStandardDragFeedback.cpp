#include "framework/gui/controls/UStandardDragFeedback.h"

#include <vector>

#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

UStandardDragFeedback::UStandardDragFeedback()
{
    if (UScheme* scheme = UScheme::getDefault()) {
        font = scheme->getFont(2);
        brush = scheme->getBrush(30);
        pen = scheme->getPen(31);
    }
}

// The feedback is where the drag is, as its package was last told (the drag
// loop's point, another program's XDND position): the polled pointer may be
// ahead of queued input, or stale while another program holds the pointer,
// and a drop takes what the feedback shows.
static UPoint dragPointIn(UDragPack* pack, UView* view, const UPoint* screen)
{
    UPoint p;
    if (screen)
        p = *screen;
    else if (pack)
        pack->getPosition(p);
    else
        return view->getMousePosition(p);
    return view->screenToLocal(p);
}

void UStandardDragFeedback::show(UDragPack* pack, UView* view)
{
    if (!view)
        return;
    updateFeedback(pack, view, dragPointIn(pack, view, nullptr));
}

void UStandardDragFeedback::hide(UDragPack*, UView* view)
{
    if (view)
        view->invalidateRect(drawnArea);
    drawnArea = URect();
}

void UStandardDragFeedback::move(UDragPack* pack, UView* view, const UPoint& point)
{
    if (!view)
        return;
    // The old label goes before the new one is drawn, through the offscreen
    // so that nothing flickers.
    if (UWindow* window = view->getWindow()) {
        const bool was = window->isOffscreenDrawn();
        window->setOffscreenDrawn(true);
        view->invalidateRect(drawnArea);
        window->setOffscreenDrawn(was);
        if (window->getHandle())
            platform::updateWindow(window->getHandle());
    }
    const UPoint p = dragPointIn(pack, view, &point);
    drawnArea = URect();
    updateFeedback(pack, view, p);
    drawText(p, view);
}

void UStandardDragFeedback::updateFeedback(UDragPack*, UView*, const UPoint&) {}

void UStandardDragFeedback::drawText(const UPoint& point, UView* view)
{
    if (text.isEmpty() || !view)
        return;
    UDrawPort port(view);
    port.setFont(font);
    port.setBrush(brush);
    port.setPen(pen);
    std::vector<FString> lines;
    const char* t = text.text();
    for (const char* start = t;;) {
        const char* end = start;
        while (*end && *end != '\n')
            ++end;
        FString line(start, int32_t(end - start));
        line.trim();
        lines.push_back(line);
        if (!*end)
            break;
        start = end + 1;
    }
    UFontMetrics metrics;
    port.getFontMetrics(metrics);
    UPoint corner(point.x + labelOffset.x, point.y + labelOffset.y - int32_t(lines.size()) * metrics.height);
    if (corner.x < 0)
        corner.x = 0;
    if (corner.y < 0)
        corner.y = 0;
    for (const FString& line : lines) {
        URect box;
        port.getStringBounds(line.text(), box);
        box.offset(corner.x - box.left, corner.y - box.top);
        // The text keeps inside its box: what spilled out would stay behind when the label moves.
        port.setClipRect(box);
        port.fillRect(box);
        port.frameRect(box);
        port.drawStringAligned(line.text(), box, 1, 1);
        if (drawnArea.isEmpty())
            drawnArea = box;
        else
            drawnArea.join(box);
        corner.y += box.getHeight();
    }
}
