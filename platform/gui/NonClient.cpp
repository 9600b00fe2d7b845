// Frames that windows compute themselves.
#include "platform/gui/NonClient.h"

#include "platform/gui/SystemMetrics.h"
#include "platform/gui/WindowSystem.h"

#include <algorithm>

namespace platform {
using namespace detail;

namespace {

// Asks a window's procedure for its frame, brings inset, backing bitmaps and X geometry into line
// with the answer, and draws edges from one-pixel bars. A child only has its inset computed anew
// and its rectangle invalidated in the parent; a top-level window has its answer to WM_NCCALCSIZE
// compared with the standard frame. The outcome is kept in ownFrame and inset, which painting
// reads to place and clip frame pixels.
void fill(DeviceContext& dc, IRect r, int32_t colorIndex)
{
    if (!r.empty())
        dc.fillRect(r, Brush{BrushStyle::Solid, getSysColor(colorIndex)});
}

// One ring, light on the top and left, dark on the bottom and right.
void ring(DeviceContext& dc, IRect r, int32_t light, int32_t dark, uint32_t sides)
{
    // The light bars stop one pixel short, so the top right and bottom left corners are dark: in a
    // 10 by 10 ring the top covers x 0 to 8 and the right side x 9.
    if (sides & BF_TOP)
        fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, light);
    if (sides & BF_LEFT)
        fill(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, light);
    if (sides & BF_BOTTOM)
        fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, dark);
    if (sides & BF_RIGHT)
        fill(dc, {r.right - 1, r.top, r.right, r.bottom}, dark);
}

} // namespace

void drawEdge(DeviceContext& dc, IRect r, uint32_t edge, uint32_t sides)
{
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (edge & BDR_RAISEDOUTER)
            ring(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW, sides);
        else
            ring(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, sides);
    }
    const IRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (edge & BDR_RAISEDINNER)
        ring(dc, inner, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, sides);
    else if (edge & BDR_SUNKENINNER)
        ring(dc, inner, COLOR_3DDKSHADOW, COLOR_3DLIGHT, sides);
}

bool hasOwnFrame(WindowHandle w) { return alive(w) && w->ownFrame; }

bool frameChanged(WindowHandle w)
{
    if (!alive(w) || w->hosted)
        return false;
    if (w->parent) {
        computeChildInset(w);
        if (alive(w) && shown(w))
            invalidateInParent(w, w->rect);
        return alive(w);
    }
    IRect standard;
    {
        // Adjusting an empty rectangle leaves just the frame's widths, left and top negative: (-4,
        // -23, 4, 4) becomes the inset (4, 23, 4, 4).
        const IRect outer = adjustWindowRect(IRect{0, 0, 0, 0}, w->style, w->menuBar);
        standard = {-outer.left, -outer.top, outer.right, outer.bottom};
    }
    IRect client = w->rect;
    sendMessage(w, WM_NCCALCSIZE, 0, LParam(&client));
    if (!alive(w))
        return false;
    // A procedure that leaves the rectangle alone keeps the standard frame.
    IRect inset = standard;
    if (client != w->rect)
        inset = {std::max(0, client.left - w->rect.left), std::max(0, client.top - w->rect.top),
                 std::max(0, w->rect.right - client.right), std::max(0, w->rect.bottom - client.bottom)};
    const bool own = inset != standard;
    // Compared while w->inset still holds the old frame; after the assignment below the old client
    // size would be lost.
    const bool resized = clientWidth(w) != std::max(0, (w->rect.right - w->rect.left) - inset.left - inset.right) ||
                         clientHeight(w) != std::max(0, (w->rect.bottom - w->rect.top) - inset.top - inset.bottom);
    if (own && !w->ownFrame)
        xb::setOwnFrame(w);
    w->ownFrame = own;
    w->inset = inset;
    if (!own)
        w->frameBacking = Bitmap();
    resizeBacking(w);
    xb::setGeometry(w, w->rect);
    invalidateArea(w, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), true);
    // Sent last, so the handler finds the new inset and backing in place; it may destroy the
    // window, hence the final alive().
    if (resized)
        sendMessage(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    makeLParam(clientWidth(w), clientHeight(w)));
    return alive(w);
}

} // namespace platform
