#include "sampler/editor/VstPanelController.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UPluginEditor.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"

namespace {

bool isKeyMessage(uint32_t message)
{
    return message == platform::WM_KEYDOWN || message == platform::WM_KEYUP || message == platform::WM_SYSKEYDOWN ||
           message == platform::WM_SYSKEYUP;
}

// Keys pressed in a panel go to the GUI controller's key handling, so the
// editor's key commands work while a panel has the focus. A key it takes
// stops here; the panel's own procedure would offer it a second time.
platform::LResult panelProcedure(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam)
{
    // Escape closes the panel: without a window manager nothing else on
    // the screen would (no title bar, no close button).
    if (message == platform::WM_KEYDOWN && wParam == platform::VK_ESCAPE) {
        platform::postMessage(hwnd, platform::WM_CLOSE, 0, 0);
        return 0;
    }
    if (isKeyMessage(message))
        if (UController* c = UController::getInstance()) {
            platform::Message m = platform::currentMessage();
            m.window = hwnd, m.message = message, m.wParam = wParam, m.lParam = lParam;
            if (c->handleKeyMessage(m))
                return 0;
            return platform::defWindowProc(hwnd, message, wParam, lParam);
        }
    const platform::LResult result = UPanel::panelWindowProc(hwnd, message, wParam, lParam);
    // A panel the user activates or clicks takes the keys; the window
    // procedure leaves them with the editor's window otherwise.
    const bool activated = message == platform::WM_ACTIVATE && (wParam & 0xFFFF) != platform::WA_INACTIVE;
    const bool pressed = message == platform::WM_LBUTTONDOWN || message == platform::WM_RBUTTONDOWN ||
                         message == platform::WM_MBUTTONDOWN;
    // Only while the panel is still the active window: its activation may
    // have handed the activation on (to a modal dialog), and taking the focus
    // back would activate the panel again, without end.
    if ((activated || pressed) && platform::isWindow(hwnd) && platform::getActiveWindow() == hwnd) {
        platform::WindowHandle focus = platform::getFocus();
        if (!focus || platform::getTopLevel(focus) != hwnd)
            platform::setFocus(hwnd);
    }
    return result;
}

int64_t overlap(const platform::IRect& a, const platform::IRect& b)
{
    const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The keyboard strip along the bottom of both layouts: a panel never covers it.
constexpr int32_t kKeyboardStripHeight = 76;

// Where a panel opens, and at which height.
struct PanelPlace
{
    UPoint at;
    int32_t height = 0;
};

// Where a panel of the size opens: the place it remembers while that is on
// a screen and covers neither the editor's window (as the host placed it on
// the screen: the hosted root counts from the host's window, whose place X
// tells, at the full layout's height at least) nor an open panel; else right
// of the editor, below, left or above it, then beside the open panels, the
// first such place that is free. Sizes are the frame's. A
// panel that may be sized (minHeight above 0) and finds no such place at its
// height is made lower, down to minHeight, to fit above or below the editor.
// Where no place is free, the one that covers the least of them, the editor
// counting before the panels; a sizable panel then ends above the editor's
// keyboard where it can. Null without a screen it fits on.
std::optional<PanelPlace> panelPlace(const URect& size, const UPoint* remembered, platform::WindowHandle editor,
                                     const std::vector<platform::IRect>& taken, int32_t minHeight)
{
    const platform::IPoint origin = platform::clientToScreen(editor, {0, 0});
    const platform::IRect client = platform::getClientRect(editor);
    // The compact layout grows to the full one when another page opens: a
    // panel below it would be covered then.
    const int32_t height = std::max(client.bottom, int32_t(TesselEditor::kFullHeight));
    const platform::IRect e{origin.x, origin.y, origin.x + client.right, origin.y + height};
    const int32_t w = size.getWidth(), h = size.getHeight();
    const std::vector<platform::Monitor> monitors = platform::getMonitors();
    const auto cost = [&](const platform::IRect& there) {
        int64_t panels = 0;
        for (const platform::IRect& t : taken)
            panels += overlap(there, t);
        return overlap(there, e) * (int64_t(w) * h + 1) + panels;
    };
    if (remembered) {
        const platform::IRect there{remembered->x, remembered->y, remembered->x + w, remembered->y + h};
        for (const platform::Monitor& m : monitors) {
            const platform::IRect& a = m.workArea;
            if (there.left >= a.left && there.top >= a.top && there.right <= a.right && there.bottom <= a.bottom &&
                cost(there) == 0)
                return PanelPlace{*remembered, h};
        }
    }
    std::vector<platform::IPoint> places{{e.right, e.top}, {e.left, e.bottom}, {e.left - w, e.top}, {e.left, e.top - h}};
    for (const platform::IRect& t : taken) {
        places.push_back({t.left, t.bottom});
        places.push_back({t.right, t.top});
        places.push_back({t.left, t.top - h});
    }
    std::optional<PanelPlace> best;
    int64_t bestCost = 0;
    for (const platform::Monitor& m : monitors) {
        const platform::IRect& a = m.workArea;
        if (a.right - a.left < w || a.bottom - a.top < h)
            continue;
        for (const platform::IPoint want : places) {
            // Slid onto this screen where it would leave it.
            const platform::IPoint at{std::clamp(want.x, a.left, a.right - w), std::clamp(want.y, a.top, a.bottom - h)};
            const int64_t c = cost({at.x, at.y, at.x + w, at.y + h});
            if (!best || c < bestCost) {
                best = PanelPlace{UPoint(at.x, at.y), h};
                bestCost = c;
            }
        }
    }
    if (minHeight <= 0 || minHeight >= h || (best && bestCost == 0))
        return best;
    // Lower, in the room above or below the editor: the highest that is free.
    for (const platform::Monitor& m : monitors) {
        const platform::IRect& a = m.workArea;
        if (a.right - a.left < w)
            continue;
        const int32_t x = std::clamp(e.left, a.left, a.right - w);
        for (const bool below : {true, false}) {
            const int32_t room = below ? a.bottom - std::max(e.bottom, a.top) : std::min(e.top, a.bottom) - a.top;
            const int32_t lower = std::min(h, room);
            if (lower < minHeight)
                continue;
            const int32_t y = below ? std::max(e.bottom, a.top) : std::min(e.top, a.bottom) - lower;
            const int64_t c = cost({x, y, x + w, y + lower});
            if (!best || c < bestCost || (c == bestCost && lower > best->height)) {
                best = PanelPlace{UPoint(x, y), lower};
                bestCost = c;
            }
        }
    }
    if (!best)
        return best;
    // Over the editor after all: not over its keyboard, in this layout or the full one.
    for (const int32_t bottom : {origin.y + client.bottom, e.bottom}) {
        const int32_t stripTop = bottom - kKeyboardStripHeight;
        const platform::IRect strip{e.left, stripTop, e.right, bottom};
        const platform::IRect there{best->at.x, best->at.y, best->at.x + w, best->at.y + best->height};
        if (overlap(there, strip) > 0 && there.top < stripTop && stripTop - there.top >= minHeight)
            best->height = stripTop - there.top;
    }
    return best;
}

// The work area of the screen the editor's window shows on (its top left
// corner, else the primary screen's); null without screens.
std::optional<platform::IRect> editorWorkArea(platform::WindowHandle editor)
{
    const platform::IPoint origin = platform::clientToScreen(editor, {0, 0});
    const std::vector<platform::Monitor> monitors = platform::getMonitors();
    const platform::Monitor* found = nullptr;
    for (const platform::Monitor& m : monitors) {
        const platform::IRect& r = m.rect;
        if (origin.x >= r.left && origin.x < r.right && origin.y >= r.top && origin.y < r.bottom)
            found = &m;
        else if (!found && m.primary)
            found = &m;
    }
    if (!found && !monitors.empty())
        found = &monitors.front();
    return found ? std::optional<platform::IRect>(found->workArea) : std::nullopt;
}

// Opens the panel's window at its place beside the editor. A window that
// remembers its place takes it when first shown: it is given this one. A
// sizable panel made smaller to fit answers the size it wanted and the size it got.
std::optional<std::pair<UPoint, UPoint>> placeBeside(UWindow* panel, platform::WindowHandle editor,
                                                     const std::vector<platform::IRect>& taken)
{
    FDefaultPool* pool = getDefaultPool();
    const int32_t style = panel->getStyle();
    FDefaults* group = pool && (style & (UWindow::kRememberPos | UWindow::kRememberSize))
                           ? pool->getDefaults(panel->getSettingsName().text(), panel->getSettingsVersion(), true)
                           : nullptr;
    const auto* remembered = group && (style & UWindow::kRememberPos)
                                 ? static_cast<UPoint*>(group->getObject("Location", "UPoint"))
                                 : nullptr;
    // Placed by its frame, sized by its client: the title and borders lie between.
    const platform::WindowHandle handle = panel->getHandle();
    const platform::IRect outerNow = platform::getWindowRect(handle), clientNow = platform::getClientRect(handle);
    const int32_t extraWidth = (outerNow.right - outerNow.left) - clientNow.right;
    const int32_t extraHeight = (outerNow.bottom - outerNow.top) - clientNow.bottom;
    // The client it shows: the one it remembers, when it does.
    UPoint client(clientNow.right, clientNow.bottom);
    if (const auto* sized = group && (style & UWindow::kRememberSize)
                                ? static_cast<UPoint*>(group->getObject("Size", "UPoint"))
                                : nullptr)
        client = *sized;
    const UPoint wanted = client;
    // Larger than the screen it opens on (one smaller than the screen it was
    // sized on, or than its first size): a sizable panel is made to fit it whole.
    const std::optional<platform::IRect> area = editorWorkArea(editor);
    if ((style & UWindow::kSizable) && area) {
        client.x = std::max(1, std::min(client.x, area->right - area->left - extraWidth));
        client.y = std::max(1, std::min(client.y, area->bottom - area->top - extraHeight));
    }
    const URect outer(0, 0, client.x + extraWidth, client.y + extraHeight);
    URect limits;
    panel->getSizeLimits(limits);
    const int32_t minHeight =
        (style & UWindow::kSizable) ? std::min(std::max(limits.top, int32_t(1)), client.y) + extraHeight : 0;
    const std::optional<PanelPlace> place = panelPlace(outer, remembered, editor, taken, minHeight);
    if (!place) {
        panel->moveOnScreen();
        return std::nullopt;
    }
    panel->setFrame(place->at);
    if (group && (style & UWindow::kRememberPos))
        group->setObject("Location", new UPoint(place->at));
    const UPoint got(client.x, place->height - extraHeight);
    if (got.x == wanted.x && got.y == wanted.y)
        return std::nullopt;
    if (group && (style & UWindow::kRememberSize))
        group->setObject("Size", new UPoint(got));
    else
        panel->setWindowSize(got);
    return std::make_pair(wanted, got);
}

UIWizard* currentWizard()
{
    UIWizard* current = UIWizard::getCurrent();
    return current ? current : UIWizard::instance();
}

} // namespace

// ---- PanelItem ------------------------------------------------------------------------------

PanelItem::PanelItem(VstPanelController* o, const char* n, IController* c, int32_t s)
    : owner(o), name(n ? n : ""), controller(c), style(s ? s : kDefaultStyle), value(new UValue)
{
    if (controller)
        controller->addRef();
}

PanelItem::PanelItem(const PanelItem& other)
    : CmObject(other), owner(other.owner), name(other.name), controller(other.controller), style(other.style),
      value(new UValue)
{
    if (controller)
        controller->addRef();
}

PanelItem::~PanelItem()
{
    if (isOpen())
        close(true);
    // Controls of a window released later may still show the value.
    value->setTarget(nullptr, 0, false);
    value->release();
    if (controller)
        controller->release();
}

UWindow* PanelItem::getWindow() const { return view ? window : nullptr; }

bool PanelItem::open()
{
    if (view)
        return true;
    UScheme::setCurrent(UScheme::getDefault());
    UView* made = currentWizard()->createViewFromTemplate(name.text(), controller, nullptr);
    auto* base = cmCast<UBaseView>(made);
    if (!base) {
        if (made)
            made->release();
        return false;
    }
    base->setStyle(style);
    // Each panel remembers its own place.
    base->setSettingsKey(name);
    // The window takes the view's reference.
    UWindow* w = base->setWindowMode(UBaseView::kPanelMode, false, false);
    if (!w) {
        base->release();
        return false;
    }
    w->setController(controller);
    if (platform::WindowHandle handle = w->getHandle()) {
        // Above the host's window, as its dialogs are.
        UWindow* editorWindow = owner && owner->getEditor() ? owner->getEditor()->getWindow() : nullptr;
        if (editorWindow && editorWindow->getHandle()) {
            platform::setOwner(handle, editorWindow->getHandle());
            if (const auto smaller = placeBeside(w, editorWindow->getHandle(), owner->openPanelRects())) {
                shrunk = true;
                wantedSize = smaller->first;
                shrunkSize = smaller->second;
                settingsName = w->getSettingsName();
            }
        } else {
            w->moveOnScreen();
        }
        platform::setWindowProc(handle, &panelProcedure);
    }
    w->setTopmost(true);
    w->show();
    view = base;
    window = w;
    return true;
}

void PanelItem::close(bool releaseLater)
{
    UWindow* w = getWindow();
    view = nullptr;
    window = nullptr;
    if (!w)
        return;
    UController* c = releaseLater ? UController::getInstance() : nullptr;
    if (c)
        w->addRef();
    w->destroy();
    if (c)
        c->releaseLater(w);
    keepWantedSize();
}

void PanelItem::forgetWindow()
{
    view = nullptr;
    window = nullptr;
    keepWantedSize();
}

void PanelItem::keepWantedSize()
{
    if (!shrunk)
        return;
    shrunk = false;
    // Made smaller only to fit beside the editor or on the screen there: the
    // next opening, perhaps with room, starts from the size it wanted, unless
    // the user gave it another since.
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(settingsName.text(), 0, false) : nullptr;
    const auto* stored = group ? static_cast<UPoint*>(group->getObject("Size", "UPoint")) : nullptr;
    if (stored && stored->x == shrunkSize.x && stored->y == shrunkSize.y)
        group->setObject("Size", new UPoint(wantedSize));
}

// ---- VstPanelController ---------------------------------------------------------------------

VstPanelController::VstPanelController(UPluginEditor* e) : editor(e) {}

VstPanelController::VstPanelController(const VstPanelController& other) : FController(other), editor(other.editor)
{
    for (PanelItem* item : other.items)
        if (auto* copy = new (std::nothrow) PanelItem(*item)) {
            copy->setOwner(this);
            items.push_back(copy);
        }
}

VstPanelController::~VstPanelController()
{
    // The editor may be going: nothing of it is to run again, so no messages
    // are dispatched here and the windows are released in a later idle step.
    for (PanelItem* item : items)
        if (UWindow* w = item->getWindow()) {
            w->removeDependent(this);
            item->getValue()->setValue(0);
            item->close(true);
        }
    for (PanelItem* item : items)
        item->release();
    items.clear();
}

void VstPanelController::addPanel(const char* name, IController* controller, int32_t style)
{
    if (auto* item = new (std::nothrow) PanelItem(this, name, controller, style))
        items.push_back(item);
}

PanelItem* VstPanelController::findPanel(const char* name) const
{
    if (!name)
        return nullptr;
    for (PanelItem* item : items)
        if (item->getName().equals(name))
            return item;
    return nullptr;
}

PanelItem* VstPanelController::getPanelAt(int32_t index) const
{
    return index >= 0 && index < countPanels() ? items[size_t(index)] : nullptr;
}

UValue* VstPanelController::getParameter(const char* name)
{
    PanelItem* item = findPanel(name);
    if (!item)
        return nullptr;
    item->getValue()->setTarget(this, 0, false);
    return item->getValue();
}

std::vector<platform::IRect> VstPanelController::openPanelRects() const
{
    std::vector<platform::IRect> rects;
    for (PanelItem* item : items)
        if (UWindow* w = item->getWindow())
            if (w->getHandle())
                rects.push_back(platform::getWindowRect(w->getHandle()));
    return rects;
}

bool VstPanelController::showPanel(const char* name)
{
    PanelItem* item = findPanel(name);
    if (!item)
        return false;
    if (!item->isOpen())
        openItem(item);
    return true;
}

bool VstPanelController::closePanel(const char* name)
{
    PanelItem* item = findPanel(name);
    if (!item || !item->isOpen())
        return false;
    closeItem(item, false);
    return true;
}

bool VstPanelController::openItem(PanelItem* item)
{
    if (!item->open())
        return false;
    item->getWindow()->addDependent(this);
    item->getValue()->setValue(1);
    return true;
}

void VstPanelController::closeItem(PanelItem* item, bool pump)
{
    UWindow* w = item->getWindow();
    if (!w)
        return;
    w->removeDependent(this);
    item->getValue()->setValue(0);
    item->close(false);
    if (pump)
        pumpMessages();
}

void VstPanelController::closeAllPanels(bool pump)
{
    for (PanelItem* item : std::vector<PanelItem*>(items))
        closeItem(item, pump);
}

void VstPanelController::pumpMessages()
{
    if (UController* c = UController::getInstance())
        c->flushMessages();
}

PanelItem* VstPanelController::itemOf(CmObject* sender) const
{
    for (PanelItem* item : items)
        if (sender && (sender == item->getValue() || sender == item->getWindow()))
            return item;
    return nullptr;
}

void VstPanelController::update(CmObject* sender, int32_t code)
{
    PanelItem* item = itemOf(sender);
    if (!item) {
        FController::update(sender, code);
        return;
    }
    if (code == kDestroyed) {
        // The window has left its dependents already.
        if (sender == item->getWindow()) {
            item->forgetWindow();
            item->getValue()->setValue(0);
        }
        return;
    }
    if (sender != item->getValue())
        return;
    // The value says what the user wants: on twice still makes one window.
    if (item->getValue()->getValue() != 0) {
        if (!item->isOpen())
            openItem(item);
    } else {
        closeItem(item, true);
    }
}
