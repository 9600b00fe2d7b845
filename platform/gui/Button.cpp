/*
 * Implements the push button as a window class: buttonProc turns mouse, keyboard and focus
 * messages into a pressed or released look and sends the parent WM_COMMAND when a click completes.
 * What it knows of each button sits in a map keyed by window handle, filled at WM_NCCREATE and
 * erased at WM_NCDESTROY. State is changed first and painted after, since painting reads it from
 * the map. An owner-drawn button hands its painting to the parent through WM_DRAWITEM; others get
 * the classic bevelled look.
 */
#include "platform/gui/Button.h"

#include <unordered_map>

#include "platform/Text.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/SystemMetrics.h"

namespace platform {
namespace {

// What one button remembers between messages.
struct ButtonState
{
    // Sent to the parent with WM_COMMAND and WM_DRAWITEM.
    uint32_t id = 0;
    bool pushed = false;   // drawn pressed
    bool tracking = false; // the left button went down on it and is held
    // The space bar went down here and its release is awaited; it also keeps key repeat from
    // pressing again.
    bool spaceDown = false;
    bool focused = false;
    bool hasFont = false;
    FontSpec font;
};

// The state lives here and not in the window's user data, which belongs to
// whoever wraps the button.
std::unordered_map<WindowHandle, ButtonState>& states()
{
    // References to its elements stay valid while other buttons are added or removed, so one is
    // lost only when its own entry is erased.
    static std::unordered_map<WindowHandle, ButtonState> map;
    return map;
}

// Makes a default entry for a handle it does not know. Do not call it for a button past
// WM_NCDESTROY, or an entry would come back that nothing erases.
ButtonState& stateOf(WindowHandle w) { return states()[w]; }

uint32_t typeOf(WindowHandle w) { return getStyle(w) & BS_TYPEMASK; }

// Paints before returning, so a press shows at once even if the work it starts takes long.
void redrawNow(WindowHandle w)
{
    invalidateRect(w, nullptr, false);
    updateWindow(w);
}

// Repaints only on a real change, as mouse moves during a press call this again and again.
void setPushed(WindowHandle w, bool on)
{
    ButtonState& s = stateOf(w);
    if (s.pushed == on)
        return;
    s.pushed = on;
    redrawNow(w);
}

void click(WindowHandle w)
{
    if (!isEnabled(w))
        return;
    // The id is read before the message goes out, because the parent may destroy the button while
    // handling it. Only its low 16 bits fit: 0x12345 arrives as 0x2345.
    const uint32_t id = stateOf(w).id;
    if (WindowHandle parent = getParent(w))
        sendMessage(parent, WM_COMMAND, WParam(BN_CLICKED << 16 | (id & 0xFFFF)), LParam(w));
}

// Gives up a mouse press without a click, when the capture goes elsewhere.
void endTracking(WindowHandle w)
{
    ButtonState& s = stateOf(w);
    if (!s.tracking)
        return;
    s.tracking = false;
    setPushed(w, false);
}

void line(DeviceContext& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour)
{
    // Inclusive ends: one-pixel lines as filled rectangles.
    dc.fillRect({x0, y0, x1 + 1, y1 + 1}, Brush{BrushStyle::Solid, getSysColor(colour)});
}

void frame(DeviceContext& dc, const IRect& r, int32_t colour)
{
    // The rectangle's right and bottom lie just outside it while line() includes its ends, hence
    // the - 1.
    line(dc, r.left, r.top, r.right - 1, r.top, colour);
    line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, colour);
    line(dc, r.left, r.top, r.left, r.bottom - 1, colour);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, colour);
}

// Top and left in the first colour, bottom and right in the second.
void edge(DeviceContext& dc, const IRect& r, int32_t topLeft, int32_t bottomRight)
{
    // These two lines stop one pixel short, leaving the top right and bottom left corners to the
    // second colour. In a box 10 wide the top line runs from 0 to 8 and the right one stands at 9.
    line(dc, r.left, r.top, r.right - 2, r.top, topLeft);
    line(dc, r.left, r.top, r.left, r.bottom - 2, topLeft);
    line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bottomRight);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
}

void paintClassic(WindowHandle w, DeviceContext& dc)
{
    const ButtonState& s = stateOf(w);
    IRect r = getClientRect(w);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // Kept whole, so that text and focus mark stay in place when the default button's frame
    // shrinks r.
    const IRect client = r;
    dc.fillRect(r, Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
    if (typeOf(w) == BS_DEFPUSHBUTTON) {
        frame(dc, r, COLOR_WINDOWFRAME);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (r.right - r.left >= 2 && r.bottom - r.top >= 2) {
        if (s.pushed) {
            frame(dc, r, COLOR_BTNSHADOW);
        } else {
            edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
            edge(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_3DLIGHT, COLOR_BTNSHADOW);
        }
    }

    const std::string text = getWindowText(w);
    if (!text.empty()) {
        dc.setFont(s.hasFont ? s.font : buttonSystemFont());
        dc.setBackgroundMode(BackgroundMode::Transparent);
        dc.setTextAlign(kTextAlignLeft | kTextAlignTop);
        int32_t tw = 0, th = 0;
        dc.measureText(text.c_str(), int32_t(text.size()), tw, th);
        // Text 30 wide in a button 75 wide starts at (75 - 30) / 2 = 22. A pressed button moves it
        // one pixel right and down.
        int32_t x = (client.left + client.right - tw) / 2, y = (client.top + client.bottom - th) / 2;
        if (s.pushed)
            ++x, ++y;
        if (isEnabled(w)) {
            dc.setTextColor(getSysColor(COLOR_BTNTEXT));
            dc.textOut(x, y, text.c_str(), int32_t(text.size()));
        } else {
            // Engraved: a light copy one pixel down and right under the shadow-coloured text.
            dc.setTextColor(getSysColor(COLOR_BTNHIGHLIGHT));
            dc.textOut(x + 1, y + 1, text.c_str(), int32_t(text.size()));
            dc.setTextColor(getSysColor(COLOR_BTNSHADOW));
            dc.textOut(x, y, text.c_str(), int32_t(text.size()));
        }
    }

    if (s.focused && isEnabled(w))
        drawFocusRect(dc, {client.left + 4, client.top + 4, client.right - 4, client.bottom - 4});
}

void paint(WindowHandle w)
{
    PaintStruct ps;
    DeviceContext* dc = beginPaint(w, ps);
    if (!dc)
        return;
    if (typeOf(w) == BS_OWNERDRAW) {
        const ButtonState& s = stateOf(w);
        // Lives on the stack, so the parent has to draw while it handles the message and must not
        // keep the pointer.
        DrawItem item;
        item.id = s.id;
        item.data = uintptr_t(w);
        item.state = (s.pushed ? ODS_SELECTED : 0) | (isEnabled(w) ? 0 : ODS_DISABLED) | (s.focused ? ODS_FOCUS : 0);
        item.dc = dc;
        item.rect = getClientRect(w);
        if (WindowHandle parent = getParent(w))
            sendMessage(parent, WM_DRAWITEM, WParam(s.id), LParam(&item));
    } else {
        paintClassic(w, *dc);
    }
    endPaint(w, ps);
}

// Cases that break go on to defWindowProc; those that return have dealt with the message fully.
LResult buttonProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // Starts from a fresh state even if the handle's value was used before.
        states()[w] = ButtonState{};
        break;
    case WM_PAINT:
        paint(w);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is done, since painting fills the whole client area itself;
        // erasing first would flicker.
        return 1;
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so the second press of a quick pair arrives under this
    // message. Handled as an ordinary press, it gives a second click.
    case WM_LBUTTONDBLCLK: {
        if (getFocus() != w)
            setFocus(w);
        // Moving the focus runs other handlers, which may have destroyed the button.
        if (!isWindow(w))
            return 0;
        setCapture(w);
        stateOf(w).tracking = true;
        setPushed(w, true);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (stateOf(w).tracking && getCapture() == w)
            setPushed(w, inside(getClientRect(w), {loWord(lParam), hiWord(lParam)}));
        return 0;
    case WM_LBUTTONUP: {
        ButtonState& s = stateOf(w);
        if (!s.tracking)
            return 0;
        const bool over = inside(getClientRect(w), {loWord(lParam), hiWord(lParam)});
        // Tracking ends before the capture is released, so a WM_CAPTURECHANGED that follows finds
        // nothing left to do. The click comes last, because the parent's handler may destroy the
        // button.
        s.tracking = false;
        setPushed(w, false);
        if (getCapture() == w)
            releaseCapture();
        if (over)
            click(w);
        return 0;
    }
    case WM_CAPTURECHANGED:
        endTracking(w);
        return 0;
    case WM_KEYDOWN:
        if (int32_t(wParam) == VK_SPACE) {
            ButtonState& s = stateOf(w);
            // Skips key repeat, and a space pressed while the mouse holds the button.
            if (!s.spaceDown && !s.tracking) {
                s.spaceDown = true;
                setPushed(w, true);
            }
            return 0;
        }
        if (int32_t(wParam) == VK_RETURN) {
            // Return clicks on the way down, without a pressed look.
            click(w);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (int32_t(wParam) == VK_SPACE) {
            ButtonState& s = stateOf(w);
            if (s.spaceDown) {
                s.spaceDown = false;
                // The press may have been lifted in the meantime: if the mouse clicked the button
                // while space was held, pushed is already false and no second click is sent.
                const bool wasPushed = s.pushed;
                setPushed(w, false);
                if (wasPushed)
                    click(w);
            }
            return 0;
        }
        break;
    case WM_SETFOCUS:
        stateOf(w).focused = true;
        redrawNow(w);
        return 0;
    case WM_KILLFOCUS: {
        ButtonState& s = stateOf(w);
        s.focused = false;
        // Losing the focus cancels a press by space, so its later release does not click. pushed
        // is set directly because the repaint follows anyway.
        if (s.spaceDown) {
            s.spaceDown = false;
            s.pushed = false;
        }
        if (s.tracking && getCapture() == w)
            releaseCapture();
        redrawNow(w);
        return 0;
    }
    case WM_ENABLE:
        if (!wParam) {
            ButtonState& s = stateOf(w);
            s.spaceDown = false;
            if (s.tracking && getCapture() == w)
                releaseCapture();
            s.tracking = false;
            s.pushed = false;
        }
        invalidateRect(w, nullptr, false);
        return 0;
    case WM_SETTEXT: {
        // The text must be stored before the repaint that shows it.
        const LResult r = defWindowProc(w, message, wParam, lParam);
        invalidateRect(w, nullptr, false);
        return r;
    }
    case BM_SETSTYLE:
        // Replaces only the type bits, for instance to make a button the default one, and keeps
        // the other style bits.
        setStyle(w, (getStyle(w) & ~BS_TYPEMASK) | (uint32_t(wParam) & BS_TYPEMASK));
        if (lParam)
            invalidateRect(w, nullptr, false);
        return 0;
    case BM_GETSTATE: {
        const ButtonState& s = stateOf(w);
        return LResult((s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
        setPushed(w, wParam != 0);
        return 0;
    case BM_CLICK:
        click(w);
        return 0;
    case WM_SETFONT: {
        ButtonState& s = stateOf(w);
        const auto* font = reinterpret_cast<const FontSpec*>(wParam);
        s.hasFont = font != nullptr;
        // Copied, so the sender's font need not outlive the message. Null returns the button to
        // the system font.
        s.font = font ? *font : FontSpec{};
        if (lParam)
            invalidateRect(w, nullptr, false);
        return 0;
    }
    case WM_GETFONT: {
        ButtonState& s = stateOf(w);
        // Points into the button's own entry: valid until WM_NCDESTROY, and changed in place by a
        // later WM_SETFONT.
        return s.hasFont ? LResult(&s.font) : 0;
    }
    case WM_DESTROY: {
        if (stateOf(w).tracking && getCapture() == w)
            releaseCapture();
        break;
    }
    case WM_NCDESTROY:
        states().erase(w);
        break;
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

} // namespace

// Edit controls keep their own ids and are asked first. A handle that is no window is ignored, so
// no entry is made for it.
void setControlId(WindowHandle control, uint32_t id)
{
    if (detail::setEditControlId(control, id))
        return;
    if (isWindow(control))
        stateOf(control).id = id;
}

uint32_t getControlId(WindowHandle control)
{
    uint32_t id = 0;
    if (detail::editControlId(control, id))
        return id;
    // Looks without adding, unlike stateOf(), so asking about an unknown window gives 0 and leaves
    // no entry.
    auto it = states().find(control);
    return it == states().end() ? 0 : it->second.id;
}

FontSpec buttonSystemFont()
{
    FontSpec f;
    f.face = "Arial";
    // Negative, so it is the em size in pixels and not the cell height.
    f.height = -11;
    f.antialias = false; // the classic look has crisp text
    return f;
}

// Claims the name whatever its letter case and registers the class on first use, so repeated calls
// do no harm. For other names it returns false and leaves `registered` alone.
bool detail::registerButtonClass(const std::string& name, std::string& registered)
{
    if (!equalsNoCase(name, kButtonClass))
        return false;
    registered = kButtonClass;
    if (!isClassRegistered(registered))
        registerClass({registered, buttonProc, CS_DBLCLKS, 0xFFFFFFFF});
    return true;
}

// Draws a dotted border one pixel wide, setting the pixels whose x + y is even: with top and left
// at 4, the top row has dots at 4, 6, 8. The dots follow the coordinates, so they continue evenly
// around the corners. An empty rectangle draws nothing.
void drawFocusRect(DeviceContext& dc, IRect f)
{
    const ColorRef c = getSysColor(COLOR_BTNTEXT);
    if (f.right > f.left && f.bottom > f.top)
        for (int32_t y = f.top; y < f.bottom; ++y)
            for (int32_t x = f.left; x < f.right; ++x) {
                const bool border = y == f.top || y == f.bottom - 1 || x == f.left || x == f.right - 1;
                if (border && ((x + y) & 1) == 0)
                    dc.setPixel(x, y, c);
            }
}

} // namespace platform
