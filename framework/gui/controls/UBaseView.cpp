/*
 * Lets one view live either embedded in another view or as the sole content of a floating window,
 * and move between these forms. setWindowMode does the move: embed takes the view out of its old
 * window, a window of the wanted kind is built, and the view's stored settings are handed to it.
 * The accessors for name, position, size and limits act on that window while the view is its only
 * content, and otherwise on the view or its stored values. Messages are offered to the view's
 * controller unless it already serves the window or stands for this view.
 */
#include "framework/gui/controls/UBaseView.h"

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UDialog.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "platform/gui/Window.h"

namespace {

constexpr uint32_t kWindowizedMessage = 1025; // told to a new floating window; no answer needed

// One finder shared by all base views; while it is null, getTemplateLink answers null.
UBaseView::TemplateLinkFinder templateLinkFinder = nullptr;

// Native scroll bars make the base view's controller their window's receiver before they scroll.
bool activateBaseViewController(UView* view) { return static_cast<UBaseView*>(view)->activateController(); }
// The comma expression runs the registration during static initialisation; the bool exists only to
// give it a place to run.
const bool activatorInstalled = (UDialogControl::setBaseViewActivator(&activateBaseViewController), true);

// Panels keep their positions relative to the frame window's client area.
UPoint mdiClientOrigin()
{
    UController* c = UController::getInstance();
    // Outside frame mode the origin is a default point, and panel positions are then used without
    // a shift.
    if (!c || c->getMode() != UController::kFrameMode || !c->getClientWindowHandle())
        return UPoint();
    const platform::IPoint p = platform::clientToScreen(c->getClientWindowHandle(), {0, 0});
    return UPoint(p.x, p.y);
}

// The modes a window can be made for.
bool isFloatingMode(int32_t mode)
{
    // Used to vet a stored number: the embedded and restore modes fail, so settings cannot ask for
    // a window that has no class.
    return mode == UBaseView::kDocumentMode || mode == UBaseView::kPanelMode || mode == UBaseView::kPopupMode ||
           mode == UBaseView::kDialogMode;
}

} // namespace

UBaseView::UBaseView(const URect& rect, int32_t s, const FString& name)
    : UView(rect, name), style(s), sizeLimits(80, 20, 10000, 10000)
{
}

UBaseView::UBaseView() : UView(URect(), FString()) {}

UBaseView::UBaseView(const UBaseView& other)
    : UView(other), style(other.style), windowMode(other.windowMode), modeFlags(other.modeFlags),
      settingsKey(other.settingsKey), identifier(other.identifier), controller(other.controller),
      templateName(other.templateName), normalRect(other.normalRect), sizeLimits(other.sizeLimits),
      background(other.background), ownFlags(other.ownFlags), scheme(other.scheme)
{
    // The copy shares the controller with the original and counts its own reference to it.
    if (controller)
        controller->addRef();
}

UBaseView::~UBaseView()
{
    removeAllViews();
    if (controller)
        controller->release();
}

void UBaseView::setTemplateLinkFinder(TemplateLinkFinder finder) { templateLinkFinder = finder; }

IWindowShape* UBaseView::getTemplateLink()
{
    return templateLinkFinder && !templateName.isEmpty() ? templateLinkFinder(templateName) : nullptr;
}

void UBaseView::setController(IController* c)
{
    if (c == controller)
        return;
    // The new controller is referenced before the old one is released, so it stays alive even if
    // the old one held it.
    if (c)
        c->addRef();
    if (controller)
        controller->release();
    controller = c;
    // A plain base view takes its settings key from the class of its controller's object; derived
    // classes get their own class name in settingsGroup.
    if (settingsKey.isEmpty() && controller && isA("UBaseView"))
        if (CmObject* object = controller->getObject())
            settingsKey = FString(object->getClassName());
}

bool UBaseView::isContentOf(UWindow* window)
{
    if (!window)
        return false;
    const auto& subs = window->getSubViews();
    // First and last being the same view means it is the only sub-view. A view that shares its
    // window with others must not rename, move or resize it.
    return !subs.empty() && subs.front() == this && subs.back() == this;
}

UWindow* UBaseView::getOwnWindow()
{
    UWindow* w = getWindow();
    return isContentOf(w) ? w : nullptr;
}

FDefaults* UBaseView::settingsGroup()
{
    if (settingsKey.isEmpty() && !isA("UBaseView"))
        settingsKey = FString(getClassName());
    FDefaultPool* pool = getDefaultPool();
    return pool ? pool->getDefaults(settingsKey.text(), 0, true) : nullptr;
}

bool UBaseView::setDefaultWindowMode(int32_t mode, bool overwrite)
{
    FDefaults* group = settingsGroup();
    if (!group)
        return false;
    int32_t stored = 0;
    // Without overwrite an existing setting wins, and false tells the caller that nothing was
    // written.
    if (!overwrite && group->findInt("State", stored))
        return false;
    return group->setInt("State", mode);
}

// Takes the view out of the window it is the direct subview of and destroys
// that window. Answers whether there was one.
UWindow* UBaseView::embed()
{
    UView* p = getParent();
    windowMode = kEmbedded;
    if (!p || !p->isTypeOf("UWindow"))
        return nullptr;
    auto* window = static_cast<UWindow*>(p);
    UPoint at;
    // Read while the view is still in its window, because getPosition asks that window; after
    // removal it would give only the view's own rectangle.
    getPosition(at);
    URect r = getSize();
    r.offset(at.x - r.left, at.y - r.top);
    // The window's reference on the view passes to the caller, who puts it where it belongs.
    window->removeView(this);
    window->destroy();
    setSize(r, true);
    // Good only for a comparison with null, as setWindowMode uses it: the window has already been
    // destroyed.
    return window;
}

UWindow* UBaseView::setWindowMode(int32_t mode, bool fitOnScreen, bool show)
{
    if (mode < kEmbedded || mode > kDialogMode)
        return nullptr;
    FDefaults* group = settingsGroup();
    if (mode == kRestoreMode) {
        // Remembered for the context menu, which offers the always-on-top entry only to views
        // opened this way.
        modeFlags |= kRestoredFromSettings;
        int32_t stored = 0;
        // A stored mode that names no floating window (4 included) opens a document window.
        mode = group && group->findInt("State", stored) && isFloatingMode(stored) ? stored : kDocumentMode;
        // No position was chosen before, so the new window is brought onto the screen instead of
        // being put at the view's old rectangle.
        if (!isPositionSet())
            fitOnScreen = true;
    }
    if (mode == kEmbedded) {
        // The window it left is gone: nothing to answer.
        embed();
        return nullptr;
    }
    UWindow* old = getWindow();
    UWindow* oldParent = old ? old->getParentWindow() : nullptr;
    if (oldParent)
        oldParent->addReference(); // kept while the old window goes
    const bool wasInWindow = embed() != nullptr;
    if (!wasInWindow && getParent()) {
        // Embedded in another view: that view's reference passes to the new window.
        getParent()->removeView(this);
    }
    // After embed the rectangle carries the old window's position in its left and top, so the new
    // window opens in the same place. Its corner is saved because the view itself is moved to (0,
    // 0) below.
    URect r = getSize();
    const UPoint position(r.left, r.top);

    UWindow* window = nullptr;
    switch (mode) {
    case kDocumentMode:
        window = new UDocWindow(r, style, getName());
        break;
    case kPanelMode: {
        const UPoint origin = mdiClientOrigin();
        URect moved = r;
        // Panels work in screen coordinates, while the view keeps its position relative to the
        // frame's client area.
        moved.offset(origin.x, origin.y);
        window = new UPanel(moved, style, getName());
        if (UController* c = UController::getInstance(); c && c->getMode() == UController::kWindowMode)
            window->setTopmost(true);
        break;
    }
    case kPopupMode:
        window = new UPopupWindow(r, style, getName().text());
        break;
    case kDialogMode:
        window = new UDialog(r, style, getName());
        break;
    default:
        break;
    }
    // The mode actually used is stored, so a restore that fell back to a document window is
    // recorded as one.
    if (group)
        group->setInt("State", mode);

    // The window is given these directly, because getOwnWindow does not find it until the view has
    // been added.
    window->setTitle(getName());
    window->setController(controller);
    window->setSettingsName(settingsKey);
    window->setSizeLimits(sizeLimits);
    window->setNormalRect(normalRect);
    if (hasBackground())
        window->setBackgroundColor(background);
    if (window->getHandle())
        platform::sendMessage(window->getHandle(), kWindowizedMessage, 1, 0);
    if (!identifier.isEmpty())
        window->setIdentifier(identifier);

    setSize(URect(0, 0, r.getWidth(), r.getHeight()), false);
    setAttachment(kAttachMask);
    window->addView(this);
    if (fitOnScreen)
        window->moveOnScreen();
    else
        setPosition(position);
    if (oldParent) {
        // The new window takes the old one's place under the same parent; then the reference taken
        // at the start is given back.
        oldParent->addChildWindow(window);
        oldParent->removeReference();
    }
    if (show)
        window->show();
    if (controller) {
        FMessage m("Windowized");
        m.setObjectAttribute("Window", window, false);
        controller->notify(m);
    }
    // Set only after the controller has been told, so during "Windowized" the mode still reads
    // kEmbedded, as embed left it.
    windowMode = mode;
    return window;
}

bool UBaseView::closeWindow()
{
    // Takes the window the view is in, even when the view is not its only content.
    UWindow* w = getWindow();
    return w ? w->destroy() : false;
}

void UBaseView::setName(const FString& text)
{
    UView::setName(text);
    if (UWindow* w = getOwnWindow())
        w->setTitle(text);
}

void UBaseView::setIdentifier(const FString& text)
{
    identifier = text;
    if (UWindow* w = getOwnWindow())
        w->setIdentifier(text);
}

bool UBaseView::show()
{
    UView::show();
    if (UWindow* w = getOwnWindow())
        w->show();
    return true;
}

bool UBaseView::hide()
{
    UView::hide();
    if (UWindow* w = getOwnWindow())
        w->hide();
    return true;
}

void UBaseView::toFront()
{
    if (UWindow* w = getOwnWindow())
        w->toFront();
}

void UBaseView::getPosition(UPoint& out)
{
    if (UWindow* w = getOwnWindow()) {
        w->getRestoredPosition(out);
        if (w->isTypeOf("UPanel")) {
            // With the client origin at (100, 50), a panel at (300, 200) reports (200, 150);
            // setPosition adds the origin back, so the two are inverse.
            const UPoint origin = mdiClientOrigin();
            out = UPoint(out.x - origin.x, out.y - origin.y);
        }
        return;
    }
    out = UPoint(getSize().left, getSize().top);
}

void UBaseView::setPosition(const UPoint& p)
{
    // Also keeps a later restore from forcing the window onto the screen.
    setPositionSet(true);
    if (UWindow* w = getOwnWindow()) {
        UPoint at = p;
        if (w->isTypeOf("UPanel")) {
            const UPoint origin = mdiClientOrigin();
            at = UPoint(at.x + origin.x, at.y + origin.y);
        }
        w->setFrame(at);
        return;
    }
    URect r = getSize();
    r.offset(p.x - r.left, p.y - r.top);
    setSize(r, true);
}

void UBaseView::getExtent(UPoint& out)
{
    if (UWindow* w = getOwnWindow()) {
        w->getRestoredSize(out);
        return;
    }
    out = UPoint(getSize().getWidth(), getSize().getHeight());
}

void UBaseView::setExtent(const UPoint& p)
{
    if (UWindow* w = getOwnWindow()) {
        w->setWindowSize(p);
        return;
    }
    URect r = getSize();
    r.right = r.left + p.x;
    r.bottom = r.top + p.y;
    setSize(r, true);
}

void UBaseView::setSizeLimits(const URect& limits)
{
    // Kept even without a window, since setWindowMode passes the limits to the next one it makes.
    sizeLimits = limits;
    if (UWindow* w = getOwnWindow())
        w->setSizeLimits(limits);
}

void UBaseView::setNormalRect(const URect& r)
{
    normalRect = r;
    if (UWindow* w = getOwnWindow())
        w->setNormalRect(r);
}

void UBaseView::setBackground(const UBrush& brush)
{
    // Only stored here; setWindowMode gives it to the window it builds.
    background = brush;
    setHasBackground(true);
}

void UBaseView::setWindowStateFrozen(bool on)
{
    if (UWindow* w = getOwnWindow())
        w->setStateFrozen(on);
}

UScheme* UBaseView::getScheme() { return scheme ? scheme : UView::getScheme(); }

bool UBaseView::activateController()
{
    if (!controller || !isActivateOnClick())
        return false;
    if (UWindow* w = getWindow())
        w->setControllerObject(controller);
    // True means that the view has a controller willing to be activated, even if there is no
    // window to set it on.
    return true;
}

bool UBaseView::storeAttributes(FAttributes& attributes)
{
    UWindow* w = getOwnWindow();
    // Nothing is stored when the window's controller stands for this view, yet the answer is still
    // true. The qualified call goes straight to UWindow, past any override in the window's class.
    if (w && w->getController() && w->getController()->getObject() != this)
        w->UWindow::storeAttributes(attributes);
    return true;
}

bool UBaseView::restoreAttributes(FAttributes& attributes)
{
    UWindow* w = getOwnWindow();
    if (w && w->getController() && w->getController()->getObject() != this)
        w->UWindow::restoreAttributes(attributes);
    return true;
}

bool UBaseView::controllerIsOwn(UWindow* window)
{
    // Needs a controller, since the second test dereferences it; callers check for null first.
    return (window && window->getController() == controller) || controller->getObject() == this;
}

int32_t UBaseView::passToController(FMessage& message)
{
    // Zero means not passed on or not answered. If the controller's object were this view, passing
    // the message on would come straight back to notify.
    if (!controller || controllerIsOwn(getWindow()))
        return 0;
    if (CmObject* object = controller->getObject())
        return object->notify(message);
    return controller->notify(message);
}

int32_t UBaseView::notify(FMessage& message)
{
    if (message.isNamed("ContextMenu")) {
        int32_t result = 0;
        // Only a view restored from settings and placed directly in a window gets the extra entry.
        if ((modeFlags & kRestoredFromSettings) && getParent() && getParent()->isTypeOf("UWindow")) {
            result = 2;
            if (CmObject* o = message.getObjectAttribute("ContextMenu"); o && o->isTypeOf("UContextMenu"))
                if (UMenuItem* item = static_cast<UContextMenu*>(o)->addItem(translateText("Always on Top"),
                                                                             kAlwaysOnTopCommand, this))
                    if (windowMode == kPanelMode)
                        item->setChecked(true);
        }
        CmObject* object = controller ? controller->getObject() : nullptr;
        if (!object || !object->isTypeOf("GEditUnitController"))
            if (int32_t answer = passToController(message))
                return answer;
        // Reached when the controller gave no answer of its own: 2 if the view qualified for the
        // extra entry, otherwise 0.
        return result;
    }
    if (message.isNamed("MenuSelect")) {
        if (int32_t answer = passToController(message))
            return answer;
        // The controller has had the first chance at the command; only then is the view's own
        // entry handled.
        if (message.getIntAttribute("Tag") != kAlwaysOnTopCommand)
            return 0;
        // Switches between document window and panel. The current window is destroyed and rebuilt
        // on the way, so it must not be used afterwards.
        if (windowMode == kDocumentMode)
            setWindowMode(kPanelMode, false, true);
        else if (windowMode == kPanelMode)
            setWindowMode(kDocumentMode, false, true);
        return 1;
    }
    if (message.isNamed("SetActivePane")) {
        UWindow* w = getWindow();
        // Views sharing a window each set their own identifier, so the window carries that of the
        // pane activated last.
        if (w && !identifier.isEmpty())
            w->setIdentifier(identifier);
        if (controller && controllerIsOwn(w))
            return 1;
        if (int32_t answer = passToController(message))
            return answer;
        return 1;
    }
    UWindow* w = getWindow();
    // As sole content the view leaves other messages unanswered; deeper in a window it hands them
    // to its controller.
    if (isContentOf(w))
        return 0;
    if (controller && w && controller->getObject() != this)
        return controller->notify(message);
    return 0;
}

bool UBaseView::resizeChild(UView* child, const URect& r, bool invalidate)
{
    if (getParent() && getSubViews().size() == 1) {
        // The only child is resized first, so that autoSize can fit this view around it; the
        // parent is then asked to take the new size, which lets the change climb. With several
        // children only the child changes.
        child->setSize(r, invalidate);
        setFlag(kNoAutoLayout, true);
        autoSize(0, 0);
        setFlag(kNoAutoLayout, false);
        return getParent()->resizeChild(this, getSize(), invalidate);
    }
    child->setSize(r, invalidate);
    return true;
}

bool UBaseView::attached(UView* parent)
{
    if (UWindow* w = getWindow()) {
        if (!identifier.isEmpty())
            w->setIdentifier(identifier);
        // The shape is applied on attaching, so each new window the view moves into gets it too.
        if (IWindowShape* link = getTemplateLink())
            w->setShape(link);
    }
    return UView::attached(parent);
}

bool UBaseView::removed(UView* parent)
{
    if (controller && isActivateOnClick())
        if (UWindow* w = getWindow(); w && w->getControllerObject() == controller)
            w->setControllerObject(nullptr);
    return UView::removed(parent);
}

bool UBaseView::onMouseDown(const UPoint& p)
{
    // A click makes this view's controller the window's receiver before the base class handles the
    // press.
    if (controller && isActivateOnClick())
        if (UWindow* w = getWindow())
            w->setControllerObject(controller);
    return UView::onMouseDown(p);
}
