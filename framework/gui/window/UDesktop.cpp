/*
 * Keeps the top-level windows in five planes and finds, arranges and closes them. The planes hold
 * plain pointers, front window first, and addView keeps a window in one plane at a time. Searches
 * go from plane 0 upwards and through each plane from its front, so the first match is the one
 * returned. Screen and monitor functions ask the platform anew at each call. The same object also
 * serves the host through DesktopFace, which builds on the plane and mouse lookups here.
 */
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/draw/UScreen.h"

#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/core/CmArray.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/value/IController.h"

#include <algorithm>
#include <cstring>

namespace {

// Set at the end of the constructor and cleared by the destructor, so code that may run outside
// that span has to test it for null.
UDesktop* desktop = nullptr;

// The one offscreen that windows paint through is as large as the screen (the
// virtual screen over all monitors when there are several); it lives from the
// start of the GUI to its end.
bool createSharedOffscreen()
{
    std::vector<platform::Monitor> monitors = platform::getMonitors();
    URect r;
    if (monitors.size() <= 1)
        r = monitors.empty() ? URect(0, 0, 1024, 768) : URect(FTypes::fromNative(monitors.front().rect));
    else if (desktop)
        r = desktop->getScreenRect();
    else
        for (const platform::Monitor& m : monitors)
            r.join(FTypes::fromNative(m.rect));
    // Only the extent counts here; the origin is dropped, as a virtual screen can begin at
    // negative coordinates.
    return UOffscreen::createSharedOffscreenBitmap(r.getWidth(), r.getHeight());
}

bool releaseSharedOffscreen()
{
    UOffscreen::releaseSharedOffscreenBitmap();
    return true;
}

FInitializer sharedOffscreenStart(createSharedOffscreen, "UOffscreen");
FTerminator sharedOffscreenEnd(releaseSharedOffscreen, "UOffscreen");

} // namespace

// A plane only lists its windows: each window stays the root of its own view
// tree (its coordinates, drawing and clipping end at the window).
UWindowPlane::~UWindowPlane()
{
    subViews.clear(); // the windows are not ours to release
}

bool UWindowPlane::addView(UView* view)
{
    if (!view)
        return false;
    // A window may sit in one plane only, so it is first taken out of the other four. The planes
    // that do not hold it just answer false.
    if (desktop)
        for (int32_t i = 0; i < 5; ++i)
            if (UWindowPlane* other = desktop->getPlane(i); other && other != this)
                other->removeView(view);
    // Removing before inserting turns a repeated add into a move to the front: adding C to A, B, C
    // gives C, A, B with no duplicate.
    subViews.erase(std::remove(subViews.begin(), subViews.end(), view), subViews.end());
    subViews.insert(subViews.begin(), view);
    return true;
}

bool UWindowPlane::removeView(UView* view)
{
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (it == subViews.end())
        return false;
    subViews.erase(it);
    return true;
}

bool UWindowPlane::bringViewToFront(UView* view)
{
    // A view that is not in the list changes nothing, yet the answer is still true, unlike in
    // removeView.
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (it != subViews.end()) {
        subViews.erase(it);
        subViews.insert(subViews.begin(), view);
    }
    return true;
}

bool UWindowPlane::sendViewToBack(UView* view)
{
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (it != subViews.end()) {
        subViews.erase(it);
        // Index 0 is the front, so the end of the list is the back.
        subViews.push_back(view);
    }
    return true;
}

UDesktop::UDesktop() : UWindow(URect(), 0, FString())
{
    flags |= kVisible;
    // Called for its effect: it fills screenRect, which the next lines and the planes are built
    // from.
    getScreenRect();
    size = screenRect;
    // The client area starts at 0, 0 wherever the screen starts: a screen rectangle from -1280 to
    // 1920 gives a client width of 3200.
    client = URect(0, 0, screenRect.getWidth(), screenRect.getHeight());
    // The position in subViews is the plane number. getPlane casts by position, so these five must
    // stay the first entries and keep their order.
    for (int32_t i = 0; i < 5; ++i) {
        auto* plane = new UWindowPlane(screenRect);
        subViews.push_back(plane);
        setParentOf(plane, this);
    }
    // Comes last, so that code reaching the planes through this pointer finds all five in place.
    desktop = this;
}

UDrawDevice* UDesktop::getPort(UPoint&) { return new UScreen(this); }

platform::DeviceContext* UDesktop::getDeviceContext() { return platform::getDC(nullptr); }

// Passes the same null window as getDeviceContext, so that the two calls match as a pair.
void UDesktop::releaseDeviceContext(platform::DeviceContext* dc) { platform::releaseDC(nullptr, dc); }

UDesktop::~UDesktop()
{
    // The test keeps the pointer intact if another desktop has been made current since.
    if (desktop == this)
        desktop = nullptr;
}

UDesktop* UDesktop::getInstance() { return desktop; }

namespace {
// Holds the functions that look into a drag pack. Until both count and get are set, onDragOver and
// onDrop refuse everything.
UDesktop::DragPackReader dragPackReader;
} // namespace

void UDesktop::setDragPackReader(const DragPackReader& reader) { dragPackReader = reader; }

bool UDesktop::onDragEnter(const UPoint&, UDragPack*) { return true; }

bool UDesktop::onDragLeave(const UPoint&, UDragPack*) { return true; }

bool UDesktop::onDragOver(const UPoint&, UDragPack* pack)
{
    UApplication* application = UApplication::getInstance();
    if (!application || !pack || !dragPackReader.count || !dragPackReader.get)
        return false;
    // One path that the application can open is enough to accept the whole pack; items that do not
    // come back as an FPath are passed over.
    const int32_t n = dragPackReader.count(pack);
    for (int32_t i = 0; i < n; ++i)
        if (auto* path = static_cast<FPath*>(dragPackReader.get(pack, i, "FPath")))
            if (application->canOpenDocument(*path))
                return true;
    return false;
}

int32_t UDesktop::onDrop(const UPoint&, UDragPack* pack)
{
    UApplication* application = UApplication::getInstance();
    if (!application || !pack || !dragPackReader.count || !dragPackReader.get)
        return 0;
    // The frame comes to the top before the documents open, and does so even if none of the paths
    // can be opened.
    if (UController* controller = UController::getInstance())
        if (platform::WindowHandle frame = controller->getFrameWindowHandle())
            platform::bringToTop(frame);
    // In the loop openDocument stands left of the ||, so it runs for each path; the other way
    // round, the first success would skip the rest. Three paths of which one opens still give 2.
    bool opened = false;
    const int32_t n = dragPackReader.count(pack);
    for (int32_t i = 0; i < n; ++i)
        if (auto* path = static_cast<FPath*>(dragPackReader.get(pack, i, "FPath")))
            opened = application->openDocument(*path) || opened;
    return opened ? 2 : 0;
}

UWindowPlane* UDesktop::getPlane(int32_t index) const
{
    // An index outside 0 to 4 gives null. The loops in this file stay inside that range and use
    // the result untested.
    return index >= 0 && index < 5 ? static_cast<UWindowPlane*>(subViews[size_t(index)]) : nullptr;
}

int32_t UDesktop::countWindows() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < 5; ++i)
        n += getPlane(i)->countWindows();
    return n;
}

void UDesktop::showPanels(bool show)
{
    // The loop runs over a copy of the list, because showing or hiding a window may change the
    // plane's own list and invalidate its iterators.
    for (UView* v : std::vector<UView*>(getPlane(kPanelPlane)->getSubViews()))
        show ? v->show() : v->hide();
}

UWindow* UDesktop::findWindowByHandle(platform::WindowHandle handle) const
{
    // A null handle would match the first window that has none, so callers should pass a real one;
    // findWindowAtPoint ends its climb before it gets to null.
    for (int32_t i = 0; i < 5; ++i)
        for (UView* v : getPlane(i)->getSubViews())
            if (static_cast<UWindow*>(v)->getHandle() == handle)
                return static_cast<UWindow*>(v);
    return nullptr;
}

UWindow* UDesktop::findWindowByName(const char* text) const
{
    // A null text matches nothing, since strcmp must not be given null.
    for (int32_t i = 0; i < 5; ++i)
        for (UView* v : getPlane(i)->getSubViews())
            if (text && std::strcmp(v->getName().text(), text) == 0)
                return static_cast<UWindow*>(v);
    return nullptr;
}

namespace {
// A plain pointer without a reference. findWindowAtPoint uses it directly, so it has to be set
// back to null before the window goes away.
UWindow* addedWindow = nullptr;
} // namespace

void UDesktop::setAddedWindow(UWindow* window) { addedWindow = window; }
UWindow* UDesktop::getAddedWindow() { return addedWindow; }

UWindow* UDesktop::findWindowAtPoint(const UPoint& screen) const
{
    // The added window is tried first and by its rectangle alone: if it is visible and covers the
    // point, it wins even when another window lies above it there.
    if (addedWindow && addedWindow->getHandle() && platform::isVisible(addedWindow->getHandle()) &&
        platform::inside(platform::getWindowRect(addedWindow->getHandle()), {screen.x, screen.y}))
        return addedWindow;
    // The platform may report a child window that no plane knows. Climbing through the parents
    // leads from there to the window that is listed.
    for (platform::WindowHandle h = platform::windowFromPoint({screen.x, screen.y}); h; h = platform::getParent(h))
        if (UWindow* w = findWindowByHandle(h))
            return w;
    return nullptr;
}

int32_t UDesktop::findPlaneOf(const UWindow* window) const
{
    for (int32_t i = 0; i < 5; ++i) {
        // The index found here is the plane number; -1 means that the window is in none of the
        // five.
        const auto& list = getPlane(i)->getSubViews();
        if (std::find(list.begin(), list.end(), window) != list.end())
            return i;
    }
    return -1;
}

bool UDesktop::close()
{
    // The desktop asks its attached windows; it never goes itself.
    if (!canClose())
        return false;
    FMessage request("MsgCloseRequest");
    request.setObjectAttribute("Window", this, false);
    // Only a reply of -1 refuses; with any other reply the closing goes on.
    if (tellController(request) == -1)
        return false;
    // A closed child is expected to leave childWindows. If the same one is still in front after
    // close, the loop gives up instead of running forever. Children closed before a refusal stay
    // closed.
    while (!childWindows.empty()) {
        UWindow* child = childWindows.front();
        if (!child->close() || (!childWindows.empty() && childWindows.front() == child))
            return false;
    }
    return true;
}

namespace {

// Copies the document plane front to back, so the arranging functions work on a list that does not
// change when windows are reordered.
std::vector<UWindow*> docPlaneWindows(const UDesktop* desktop)
{
    std::vector<UWindow*> out;
    for (UView* v : desktop->getPlane(UDesktop::kDocPlane)->getSubViews())
        out.push_back(static_cast<UWindow*>(v));
    return out;
}

} // namespace

bool UDesktop::tileWindows(bool across, const std::vector<UWindow*>* list, const std::vector<UWindow*>* leaveOut)
{
    // The local list is filled only when the caller gave none. It is a named variable because its
    // address is passed on and must stay valid during the call.
    const std::vector<UWindow*> documents = list ? std::vector<UWindow*>() : docPlaneWindows(this);
    return UWindow::tileWindows(across, list ? list : &documents, leaveOut);
}

int32_t UDesktop::cascadeWindows(const std::vector<UWindow*>* list, const std::vector<UWindow*>* leaveOut)
{
    const std::vector<UWindow*> documents = list ? std::vector<UWindow*>() : docPlaneWindows(this);
    return UWindow::cascadeWindows(list ? list : &documents, leaveOut);
}

bool UDesktop::closeAll()
{
    if (!close())
        return false;
    // Starts only after close has agreed. The front window is fetched anew each time, since
    // destroying one window may change the plane in other ways.
    for (int32_t i = 0; i < 5; ++i)
        while (UWindow* w = getPlane(i)->getFront()) {
            // After this call w serves only as a value to compare and is not dereferenced. Without
            // the removal, a window that stayed listed would be in front again and the loop would
            // not end.
            w->destroy();
            getPlane(i)->removeView(w); // gone from its plane even when it was on its way out already
        }
    return true;
}

UWindow* UDesktop::findWindowOfClass(const char* className, int32_t& plane) const
{
    for (int32_t i = 0; i < 5; ++i)
        for (UView* v : getPlane(i)->getSubViews())
            if (static_cast<UWindow*>(v)->isKindOfOrContent(className)) {
                // The plane number is written only on a match, so on a null result the caller's
                // variable keeps its old value.
                plane = i;
                return static_cast<UWindow*>(v);
            }
    return nullptr;
}

std::vector<UWindow*> UDesktop::windowsInSearchOrder() const
{
    // The result is a snapshot: a window that reacts to a message by changing the planes does not
    // disturb the caller's loop, but the list does not follow the change either.
    std::vector<UWindow*> out;
    for (int32_t i = 0; i < 5; ++i)
        for (UView* v : getPlane(i)->getSubViews())
            out.push_back(static_cast<UWindow*>(v));
    return out;
}

namespace {

bool showsModel(UWindow* window, const char* attribute, CmObject* model)
{
    // The window itself decides whether it shows the model. The attribute name tells it what it
    // gets, one object under "Model" or a container under "Models", and only the answer 1 counts
    // as yes.
    FMessage compare("ModelCompare");
    compare.setObjectAttribute(attribute, model, false);
    return window->notify(compare) == 1;
}

// The class test only when a class is given, then the model test.
bool ofClassShowing(UWindow* window, const char* className, const char* attribute, CmObject* model)
{
    return (!className || window->isKindOfOrContent(className)) && showsModel(window, attribute, model);
}

UWindow* firstShowing(const std::vector<UWindow*>& windows, const char* className, const char* attribute,
                      CmObject* model)
{
    for (UWindow* w : windows)
        if (ofClassShowing(w, className, attribute, model))
            return w;
    return nullptr;
}

void collectShowing(const std::vector<UWindow*>& windows, const char* className, const char* attribute,
                    CmObject* model, CmContainer& list)
{
    // Without a model nothing is collected. This differs from findWindow, where a missing model
    // means a search by class alone.
    if (model)
        for (UWindow* w : windows)
            if (ofClassShowing(w, className, attribute, model))
                list.add(w);
}

} // namespace

UWindow* UDesktop::findWindow(const char* className, CmObject* model) const
{
    // The plane number is of no interest here; the variable only satisfies the out parameter of
    // findWindowOfClass.
    int32_t plane = 0;
    return model ? firstShowing(windowsInSearchOrder(), className, "Model", model) : findWindowOfClass(className, plane);
}

UWindow* UDesktop::findWindowByIdentifier(const char* identifier, CmObject* model) const
{
    if (!identifier)
        return nullptr;
    // The identifier is compared first, so only windows that carry it are sent the model message.
    // A null model accepts the first window with that identifier.
    for (UWindow* w : windowsInSearchOrder())
        if (std::strcmp(w->getIdentifier().text(), identifier) == 0 && (!model || showsModel(w, "Model", model)))
            return w;
    return nullptr;
}

UWindow* UDesktop::findWindowByModels(const char* className, CmContainer* models) const
{
    int32_t plane = 0;
    return models ? firstShowing(windowsInSearchOrder(), className, "Models", models)
                  : findWindowOfClass(className, plane);
}

void UDesktop::collectWindowsOfClass(const char* className, CmContainer& list) const
{
    // Tests the window's own type with isTypeOf, while the find functions use isKindOfOrContent,
    // so the two can disagree about the same class name. A null class name collects every window.
    for (UWindow* w : windowsInSearchOrder())
        if (!className || w->isTypeOf(className))
            list.add(w);
}

void UDesktop::collectWindowsByModel(CmObject* model, CmContainer& list, const char* className) const
{
    collectShowing(windowsInSearchOrder(), className, "Model", model, list);
}

void UDesktop::collectWindowsByModels(CmContainer* models, CmContainer& list, const char* className) const
{
    collectShowing(windowsInSearchOrder(), className, "Models", models, list);
}

void UDesktop::collectWindowsWithControllerObject(CmContainer& list, const char* className) const
{
    // The class name is tested against the controller's object and not against the window. Windows
    // without a controller or without an object are left out.
    for (UWindow* w : windowsInSearchOrder())
        if (IController* controller = w->getController())
            if (CmObject* object = controller->getObject(); object && (!className || object->isTypeOf(className)))
                list.add(w);
}

void UDesktop::setStateOfViews(bool enable)
{
    for (UWindow* w : windowsInSearchOrder())
        w->setControlsState(enable);
}

bool UDesktop::closeWindowsOfClass(const char* className)
{
    bool closed = false;
    // Each turn searches again from plane 0, because destroying a window may change any list. The
    // limit ends the loop after 1000 windows even if new ones of the class keep appearing.
    for (int32_t n = 0; n < 1000; ++n) {
        int32_t plane = 0;
        UWindow* found = findWindowOfClass(className, plane);
        if (!found)
            break;
        found->destroy();
        getPlane(plane)->removeView(found); // gone from its plane even when it was on its way out already
        closed = true;
    }
    return closed;
}

int32_t UDesktop::countMonitors()
{
    // At least 1, so that callers treat a platform that reports no monitor like one with a single
    // screen.
    monitorCount = std::max<int32_t>(1, int32_t(platform::getMonitors().size()));
    return monitorCount;
}

const URect& UDesktop::getScreenRect()
{
    std::vector<platform::Monitor> monitors = platform::getMonitors();
    monitorCount = std::max<int32_t>(1, int32_t(monitors.size()));
    URect r = monitors.empty() ? URect(0, 0, 1024, 768) : URect(FTypes::fromNative(monitors.front().rect));
    // Monitors at 0, 0, 1920, 1080 and -1280, 0, 0, 1024 join to -1280, 0, 1920, 1080. The result
    // lives in screenRect, so a returned reference shows the new values after the next call.
    for (const platform::Monitor& m : monitors)
        r.join(FTypes::fromNative(m.rect)); // the virtual screen over all monitors
    screenRect = r;
    return screenRect;
}

int32_t UDesktop::getPrimaryMonitorIndex()
{
    std::vector<platform::Monitor> monitors = platform::getMonitors();
    // If no monitor is marked as primary, or there is none at all, the answer is 0; getMonitorRect
    // copes with an index that has no monitor.
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary)
            return int32_t(i);
    return 0;
}

bool UDesktop::getMonitorRect(int32_t index, URect& out, bool workArea)
{
    std::vector<platform::Monitor> monitors = platform::getMonitors();
    // A bad index is not an error: the desktop's own rectangle is given and the result is still
    // true.
    if (index < 0 || index >= int32_t(monitors.size()))
        out = size;
    else
        out = FTypes::fromNative(workArea ? monitors[size_t(index)].workArea : monitors[size_t(index)].rect);
    return true;
}

int32_t UDesktop::getMonitorIndexOfPoint(const UPoint& p)
{
    std::vector<platform::Monitor> monitors = platform::getMonitors();
    // With one monitor the point is not tested at all, and a point outside all monitors also gives
    // 0, so 0 does not prove that the point lies on the first one.
    if (monitors.size() > 1)
        for (size_t i = 0; i < monitors.size(); ++i)
            if (FTypes::fromNative(monitors[i].rect).contains(p))
                return int32_t(i);
    return 0;
}

URect UDesktop::getFrameClientRect()
{
    UController* c = UController::getInstance();
    if (!c || !c->getFrameWindowHandle())
        return getScreenRect(); // no frame window (hosted): the screen itself
    URect r = FTypes::fromNative(platform::getClientRect(c->getFrameWindowHandle()));
    // Keeps only the extent, so the result always starts at 0, 0 when there is a frame window.
    return URect(0, 0, r.getWidth(), r.getHeight());
}

URect UDesktop::getMainScreenRect()
{
    URect frame = getFrameClientRect();
    if (countMonitors() < 2)
        return frame;
    URect primary;
    getMonitorRect(getPrimaryMonitorIndex(), primary, false);
    URect clipped = frame;
    clipped.intersect(primary);
    // A frame of 0, 0, 2500, 1000 with a primary monitor of 0, 0, 1920, 1080 gives 0, 0, 1920,
    // 1000. If the two do not overlap, the whole frame is used instead of an empty area.
    return clipped.isEmpty() ? frame : clipped;
}

void UDesktop::centerOnMainScreen(URect& r)
{
    URect area;
    if (countMonitors() < 2)
        area = getFrameClientRect();
    else
        getMonitorRect(getPrimaryMonitorIndex(), area, false);
    // The size is read before the edges change. In an area 1920 wide starting at 0, a width of 800
    // gives left 560 and right 1360; a rectangle wider than the area sticks out on both sides.
    int32_t w = r.getWidth(), h = r.getHeight();
    r.left = area.left + (area.getWidth() - w) / 2;
    r.top = area.top + (area.getHeight() - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
}

URect UDesktop::fitToScreen(const URect& r)
{
    URect area;
    if (countMonitors() > 1)
        getMonitorRect(getPrimaryMonitorIndex(), area, false);
    else
        area = getFrameClientRect();
    // Centres a copy in the same way as centerOnMainScreen. The size is never reduced, even when
    // it exceeds the area.
    URect out = r;
    const int32_t w = r.getWidth(), h = r.getHeight();
    out.left = area.left + (area.getWidth() - w) / 2;
    out.top = area.top + (area.getHeight() - h) / 2;
    out.right = out.left + w;
    out.bottom = out.top + h;
    return out;
}

bool UDesktop::fitToMonitorAt(const UPoint& p, URect& r, int32_t margin)
{
    for (const platform::Monitor& m : platform::getMonitors()) {
        URect area = FTypes::fromNative(m.rect);
        if (!area.contains(p))
            continue;
        area.inset(margin);
        int32_t w = r.getWidth(), h = r.getHeight();
        // The inner min holds the far edge and the outer max the near one: in an area from 0 to
        // 1920, a width of 400 at left 1800 moves to 1520. The max is applied last, so a rectangle
        // that is too wide keeps its left edge inside and runs over on the right.
        int32_t left = std::max(area.left, std::min(r.left, area.right - w));
        int32_t top = std::max(area.top, std::min(r.top, area.bottom - h));
        r = URect(left, top, left + w, top + h);
        return true;
    }
    // The point is on no monitor, and r has not been changed.
    return false;
}

UWindow* UDesktop::findInPlanes(const IController* controller) const
{
    // Without this test, null would match the first window that has no controller.
    if (!controller)
        return nullptr;
    for (int32_t i = 0; i < 5; ++i)
        for (UView* v : getPlane(i)->getSubViews())
            if (static_cast<UWindow*>(v)->getController() == controller)
                return static_cast<UWindow*>(v);
    return nullptr;
}

// ---- IDesktop --------------------------------------------------------------------------------

namespace {

// Optional: while it is null, getValueUnderMouseAndName takes the interface from the value itself.
UDesktop::ValueFaceMaker valueFaceMaker = nullptr;

// Gives null while no desktop exists, so the host class can be registered before one is made.
FUnknown* createDesktopFace()
{
    UDesktop* d = UDesktop::getInstance();
    return d ? d->getDesktopInterface() : nullptr;
}

void registerDesktopFace() { registerHostClass(kIDesktopIID, &createDesktopFace); }

// The variable is there for its initializer, which passes the registration on during static
// initialization; nothing reads it afterwards.
[[maybe_unused]] const char* const desktopFaceInit = registerInitFunction("UDesktop", &registerDesktopFace);

// Lets the null that getFront gives for an empty plane pass through as a null interface.
IWindow* faceOf(UWindow* window) { return window ? window->getWindowInterface() : nullptr; }

} // namespace

void UDesktop::setValueFaceMaker(ValueFaceMaker maker) { valueFaceMaker = maker; }

tresult UDesktop::queryInterface(const FUID& iid, void** object)
{
    // Both ids get the same face. The cast to IDesktop comes before the pointer turns into void*,
    // so the caller receives the address of that interface; other ids and a null object go on to
    // UWindow.
    if (object && (iid == kIDesktopIID || iid == kIDesktopIID2)) {
        *object = static_cast<IDesktop*>(&desktopFace);
        return kResultOk;
    }
    return UWindow::queryInterface(iid, object);
}

bool UDesktop::findControlUnderMouse(UValue** value, FString* name, bool askConsent)
{
    UController* c = UController::getInstance();
    if (!c)
        return false;
    UPoint screen;
    c->getMousePosition(screen);
    UWindow* window = findWindowAtPoint(screen);
    if (!window || !window->getHandle())
        return false;
    // The views are collected in the window's own coordinates, while the mouse position is in
    // screen coordinates.
    const platform::IPoint inWindow = platform::screenToClient(window->getHandle(), {screen.x, screen.y});
    CmArray views;
    window->collectViewsAt(UPoint(inWindow.x, inWindow.y), &views, true);
    UControl* control = nullptr;
    // Goes from the last collected view to the first and stops at the first control: in a list of
    // view, control A, control B, the answer is B.
    for (int32_t i = views.count() - 1; i >= 0 && !control; --i)
        if (auto* view = static_cast<UView*>(views.at(i)); view && view->isTypeOf("UControl"))
            control = static_cast<UControl*>(view);
    // With askConsent, only a control that calls itself a value editor is accepted. A control
    // without a value counts as no hit, so found below is never null.
    if (!control || (askConsent && !control->isValueEditor()) || !control->getValue())
        return false;
    UValue* found = control->getValue();
    if (name) {
        *name = control->getName();
        // A control without a name leaves it to the target of its value. The text object is local,
        // so the target has to fill it before notify returns.
        if (name->isEmpty() && found->getTarget()) {
            UStringValue text;
            FMessage ask("Get Value Name");
            ask.setObjectAttribute("Value", found, false);
            ask.setObjectAttribute("String", &text, false);
            found->getTarget()->notify(ask);
            text.toString(*name);
        }
        // The tooltip is the last resort. It is asked for with the point in the control's
        // coordinates, converted in a copy because screenToLocal changes its argument.
        if (name->isEmpty()) {
            UPoint local = screen;
            control->screenToLocal(local);
            control->getTooltip(*name, local);
        }
    }
    if (value)
        *value = found;
    return true;
}

IValue2* UDesktop::DesktopFace::getValueUnderMouse()
{
    IValue2* face = nullptr;
    getValueUnderMouseAndName(&face, nullptr);
    return face;
}

IWindow* UDesktop::DesktopFace::getFrontDocWindow() { return faceOf(owner->getPlane(kDocPlane)->getFront()); }

IWindow* UDesktop::DesktopFace::getFrontPanel() { return faceOf(owner->getPlane(kPanelPlane)->getFront()); }

tresult UDesktop::DesktopFace::getValueUnderMouseAndName(IValue2** value, ITextReceiver* receiver)
{
    // Cleared before the search, so the caller finds null there when nothing is under the mouse.
    if (value)
        *value = nullptr;
    UValue* found = nullptr;
    FString name;
    // The name is looked up only when there is a receiver, which saves the message and the tooltip
    // call otherwise. Passing false also accepts controls that are not value editors.
    if (!owner->findControlUnderMouse(&found, receiver ? &name : nullptr, false))
        return kResultFalse;
    if (value)
        *value = valueFaceMaker ? valueFaceMaker(found) : found->getValueInterface();
    if (receiver)
        receiver->setText(name.text());
    return kResultOk;
}
