/*
 * Keeps a map from view to handler entry and routes mouse and switch events into it. The
 * initializer at the end of the file creates the collection and puts small forwarding functions
 * into the hook slots of UWindow, UView and USwitchBase. A mouse event passes the modal check,
 * then a search for the view under the point, and then fires on the entry found. The hover fields
 * carry state from one mouse move to the next. The two executors are handlers for such entries:
 * one runs a script, the other starts an animation and hands it to a bitmap.
 */
#include "framework/gui/skin/UIEventCollection.h"

#include <new>

#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/controls/USwitchBase.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/skin/FScriptContext.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

// ---- UIEventCollection ----

UIEventCollection::~UIEventCollection()
{
    // Views that outlive the collection at exit have nothing to tell it.
    UWindow::mouseEventHooks = {};
    UView::removeEventHandlers = nullptr;
    USwitchBase::hooks.fireSwitchEvent = nullptr;
    for (auto& [view, entry] : entries)
        entry->release();
    entries.clear();
    hoverView = nullptr;
    hoverEntry = nullptr;
}

UIEventCollection& UIEventCollection::instance()
{
    static UIEventCollection collection;
    return collection;
}

void UIEventCollection::addHandler(UView* view, int32_t event, UIEventHandler* handler)
{
    // The early exits release the handler, since the caller has given up its reference even when
    // nothing gets stored.
    if (!view) {
        if (handler)
            handler->release();
        return;
    }
    UIEventEntry* entry = getEntry(view);
    if (!entry) {
        entry = new (std::nothrow) UIEventEntry;
        if (!entry) {
            if (handler)
                handler->release();
            return;
        }
        entries[view] = entry;
    }
    entry->setHandler(event, handler);
}

void UIEventCollection::removeView(UView* view)
{
    auto found = entries.find(view);
    // Done before the lookup result is checked, because a view without an entry can be the hovered
    // one too.
    if (view == hoverView) {
        hoverView = nullptr;
        hoverEntry = nullptr;
    }
    if (found == entries.end())
        return;
    UIEventEntry* entry = found->second;
    // Erased before the release, so code that the release sets off can no longer reach the entry
    // through the map.
    entries.erase(found);
    if (entry == hoverEntry)
        hoverEntry = nullptr;
    entry->release();
}

UIEventEntry* UIEventCollection::getEntry(UView* view) const
{
    auto found = entries.find(view);
    return found == entries.end() ? nullptr : found->second;
}

UIEventHandler* UIEventCollection::getHandler(UView* view, int32_t event) const
{
    UIEventEntry* entry = getEntry(view);
    return entry ? entry->getHandler(event) : nullptr;
}

bool UIEventCollection::trigger(UView* view, int32_t event)
{
    UIEventEntry* entry = getEntry(view);
    return entry && entry->fire(event);
}

bool UIEventCollection::blockedByModal(UView* window) const
{
    UDesktop* desktop = UDesktop::getInstance();
    UWindow* modal = desktop ? desktop->getModalWindow() : nullptr;
    // Without a desktop or a modal window nothing is blocked, and the modal window itself still
    // gets its events.
    return modal && modal != window;
}

void UIEventCollection::mouseMoved(UView* window, const UPoint& p)
{
    if (!window || blockedByModal(window))
        return;
    UView* under = window->getViewAt(p, true);
    // Hover changes only when another visible view is found. Moving from A, which has an entry, to
    // B, which has none, fires A's mouse out, leaves hoverEntry null and makes B the hoverView, so
    // further moves inside B end here.
    if (!under || !under->isVisible() || under == hoverView)
        return;
    if (UIEventEntry* left = hoverEntry) {
        // Cleared before firing, so a nested move raised by the handler does not fire mouse out a
        // second time.
        hoverEntry = nullptr;
        left->fire(UIEventEntry::kMouseOut);
    }
    if (UIEventEntry* entered = getEntry(under)) {
        entered->fire(UIEventEntry::kMouseOver);
        hoverEntry = entered;
    }
    hoverView = under;
}

void UIEventCollection::mouseDown(UView* window, const UPoint& p)
{
    if (!window || blockedByModal(window))
        return;
    if (UIEventEntry* entry = findEntryAt(window, p))
        entry->fire(UIEventEntry::kMouseDown);
}

void UIEventCollection::mouseUp(UView* window, const UPoint& p)
{
    if (!window || blockedByModal(window))
        return;
    if (UIEventEntry* entry = findEntryAt(window, p))
        entry->fire(UIEventEntry::kMouseUp);
}

// Searches depth first: a subview's own entry counts only when nothing deeper under the point has
// one. A hit subview without any entry does not end the search, so the next sibling is tried. The
// entry of the view passed in first is not considered.
UIEventEntry* UIEventCollection::findEntryAt(UView* view, const UPoint& p) const
{
    for (UView* sub : view->getSubViews()) {
        if (!sub->isVisible())
            continue;
        // A fresh copy for each subview, as the conversion works in place and the next sibling
        // needs p unchanged.
        UPoint local = p;
        sub->parentToLocal(local);
        if (!sub->hitTest(local))
            continue;
        if (UIEventEntry* inner = findEntryAt(sub, local))
            return inner;
        if (UIEventEntry* own = getEntry(sub))
            return own;
    }
    return nullptr;
}

// ---- UIScriptExecutor ----

UIScriptExecutor::UIScriptExecutor(UIScript* script, UView* view) : script(script), view(view)
{
    if (script)
        script->addRef();
}

UIScriptExecutor::~UIScriptExecutor()
{
    if (script)
        script->release();
}

void UIScriptExecutor::execute()
{
    if (script)
        script->execute(view);
}

// ---- UAnimationExecutor ----

UAnimationExecutor::UAnimationExecutor(UAnimation* animation, UAnimatedBitmap* animatedBitmap)
    : animation(animation), animatedBitmap(animatedBitmap)
{
    if (animation)
        animation->addDependent(this);
}

UAnimationExecutor::~UAnimationExecutor()
{
    // The bitmap may be gone already: the view lets it go before it forgets its handlers.
    if (animation) {
        // Unregistered before the release, because the animation can live on through other
        // references and must not notify a deleted handler.
        animation->removeDependent(this);
        animation->release();
    }
}

void UAnimationExecutor::execute()
{
    if (!animation)
        return;
    animation->start();
    // The cast gives null for an animation that is no IBitmapAnimation; the bitmap is then set to
    // none.
    if (animatedBitmap)
        animatedBitmap->setAnimation(dynamic_cast<IBitmapAnimation*>(animation));
}

void UAnimationExecutor::stop(bool immediately)
{
    if (!animation)
        return;
    // The bitmap is not detached on either path; update() does that when the animation reports its
    // change.
    if (immediately)
        animation->stop();
    else
        animation->requestStop();
}

void UAnimationExecutor::update(CmObject* sender, int32_t code)
{
    // The code is not examined: a notice from the watched animation counts as its end, while other
    // senders go to the base class.
    if (!animation || sender != animation) {
        UIEventHandler::update(sender, code);
        return;
    }
    if (animatedBitmap)
        animatedBitmap->setAnimation(nullptr);
    animation->invalidateView(false);
    finished();
}

// ---- Installation ----

namespace uieventcollection {

void moved(UWindow* window, const UPoint& p) { UIEventCollection::instance().mouseMoved(window, p); }
void pressed(UWindow* window, const UPoint& p) { UIEventCollection::instance().mouseDown(window, p); }
void released(UWindow* window, const UPoint& p) { UIEventCollection::instance().mouseUp(window, p); }
void viewGone(UView* view) { UIEventCollection::instance().removeView(view); }
bool switchEvent(UView* view, int32_t event) { return UIEventCollection::instance().trigger(view, event); }

bool install()
{
    // Made now, so that it outlives every view made later.
    UIEventCollection::instance();
    // Filled by position, so the order moved, pressed, released matters.
    UWindow::mouseEventHooks = {&moved, &pressed, &released};
    UView::removeEventHandlers = &viewGone;
    USwitchBase::hooks.fireSwitchEvent = &switchEvent;
    return true;
}

} // namespace uieventcollection

// Initializing this constant is what runs install(); the attribute keeps it even when nothing
// refers to it.
extern "C" __attribute__((used)) const bool tesselUIEventHooks = uieventcollection::install();
