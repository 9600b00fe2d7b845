#include "framework/gui/window/UToolTipCollection.h"

#include <algorithm>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

UToolTipCollection& UToolTipCollection::instance()
{
    // Never destroyed: views that outlive the program's statics still tell it they go.
    static auto* collection = new UToolTipCollection;
    return *collection;
}

UView* UToolTipCollection::findTipView(UView* root, const UPoint& where)
{
    if (!root)
        return nullptr;
    CmArray views(10);
    root->collectViewsAt(where, &views, true);
    // The deepest and frontmost first.
    for (int32_t i = views.count(); i-- > 0;) {
        auto* v = static_cast<UView*>(views.at(i));
        if (v->hasTooltip())
            return v;
    }
    return nullptr;
}

void UToolTipCollection::getTipText(UView* view, const UPoint& where, FString& out)
{
    out.assign("");
    if (!view)
        return;
    UPoint local = where;
    view->windowToLocal(local);
    view->getTooltip(out, local);
}

bool UToolTipCollection::updateTip(UView* root, const UPoint& where)
{
    UView* tipView = findTipView(root, where);
    UController* controller = UController::getInstance();
    if (tipView && controller && tipView == controller->getCaptureView())
        return true;
    FString text;
    getTipText(tipView, where, text);
    if (!tipView) {
        hideTip();
        return true;
    }
    if (tipView == current && text.compare(currentText.text(), kCompareExact) == 0)
        return true;
    hideTip();
    if ((options & kShowNative) && !text.isEmpty()) {
        // The native tip is one line.
        std::string line = text.text();
        std::replace(line.begin(), line.end(), '\n', ',');
        UWindow* window = root->getWindow();
        if (window && window == tipView->getWindow())
            window->addToolTip(tipView, FString(line.c_str()));
    }
    current = tipView;
    currentText = text;
    if (options & kTellDisplays)
        for (IToolTipDisplay* d : std::vector<IToolTipDisplay*>(displays))
            d->showToolTip(root, where, tipView);
    return true;
}

void UToolTipCollection::refreshDisplays(UView* view)
{
    if (displays.empty() || !view)
        return;
    UWindow* window = view->getWindow();
    if (!window || !window->getHandle())
        return;
    platform::IPoint c = platform::screenToClient(window->getHandle(), platform::getCursorPos());
    UPoint local(c.x, c.y);
    view->windowToLocal(local);
    CmArray views(10);
    view->collectViewsAt(local, &views, true);
    for (int32_t i = views.count(); i-- > 0;) {
        auto* v = static_cast<UView*>(views.at(i));
        if (v->hasTooltip()) {
            for (IToolTipDisplay* d : std::vector<IToolTipDisplay*>(displays))
                d->showToolTip(view, local, v);
            return;
        }
    }
}

bool UToolTipCollection::hideTip()
{
    if (current)
        if (UWindow* window = current->getWindow())
            window->removeToolTip(current);
    current = nullptr;
    currentText.assign("");
    return true;
}

void UToolTipCollection::viewGone(UView* view)
{
    if (view && view == current)
        hideTip();
}

void UToolTipCollection::addDisplay(IToolTipDisplay* display)
{
    if (display)
        displays.push_back(display);
}

void UToolTipCollection::removeDisplay(IToolTipDisplay* display)
{
    auto it = std::find(displays.begin(), displays.end(), display);
    if (it != displays.end())
        displays.erase(it);
}
