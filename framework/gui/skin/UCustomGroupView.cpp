#include "framework/gui/skin/UCustomGroupView.h"

#include <algorithm>
#include <new>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UExtCustomViewSettings.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UITemplateElement.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace ucustomgroupview {

constexpr int32_t kCursorColumn = 7;
constexpr int32_t kCursorRow = 6;
constexpr int32_t kSplitterReach = 5;

int32_t saturatedAdd(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + int64_t(b);
    return sum > UCustomGroupView::kUnbounded ? UCustomGroupView::kUnbounded : int32_t(sum);
}

// The template that makes the item's view: its own name's, else its alternative's.
UITemplateElement* itemTemplate(UCustomSettingsItem* item)
{
    UIDescription* description = UCustomViewSettings::currentDescription();
    if (!description || !item)
        return nullptr;
    UIElement* found = description->findTemplate(item->getName().text());
    if (!found && !item->getAlternative().isEmpty())
        found = description->findTemplate(item->getAlternative().text());
    return static_cast<UITemplateElement*>(found);
}

// The template's rectangle, else the union of its children's.
URect templateRect(UITemplateElement& element)
{
    FTypes::Rect r;
    element.getRect(r);
    URect out(r);
    if (!out.isEmpty())
        return out;
    for (int32_t i = 0; i < element.countChildren(); ++i)
        if (auto* child = dynamic_cast<UIViewElement*>(element.getChild(i))) {
            FTypes::Rect c;
            child->getRect(c);
            if (out.isEmpty())
                out = URect(c);
            else
                out.join(URect(c));
        }
    return out;
}

bool allZero(const FTypes::Rect& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Switches the view's automatic child layout off for a scope.
class NoAutoLayout
{
public:
    explicit NoAutoLayout(UView* view) : view(view), was(view && (view->getFlags() & UView::kNoAutoLayout))
    {
        if (view)
            view->setFlag(UView::kNoAutoLayout, true);
    }
    ~NoAutoLayout()
    {
        if (view)
            view->setFlag(UView::kNoAutoLayout, was);
    }
    NoAutoLayout(const NoAutoLayout&) = delete;
    NoAutoLayout& operator=(const NoAutoLayout&) = delete;

private:
    UView* view;
    bool was;
};

void liftLimits(UView* view)
{
    if (auto* window = cmCast<UWindow>(view))
        window->setSizeLimits(URect(0, 0, UCustomGroupView::kUnbounded, UCustomGroupView::kUnbounded));
}

void growBy(UView* view, int32_t dx, int32_t dy)
{
    URect r = view->getSize();
    r.right += dx;
    r.bottom += dy;
    NoAutoLayout off(view);
    view->setSize(r, true);
}

} // namespace ucustomgroupview

using namespace ucustomgroupview;

UCustomGroupView::UCustomGroupView(const URect& rect, UCustomSettingsGroup* newGroup, bool splitterOn)
    : URowColumn(rect, URowColumnLayout::kNoAutoSize | URowColumnLayout::kEqualSize |
                           ((newGroup && (newGroup->getStyle() & UCustomSettingsGroup::kVertical))
                                ? URowColumnLayout::kVertical
                                : URowColumnLayout::kHorizontal)),
      group(cmHold(newGroup)), splitter(splitterOn ? 1 : 0)
{
    if (group)
        group->setGroupView(this);
}

UCustomGroupView::UCustomGroupView(const UCustomGroupView& other)
    : URowColumn(other), group(cmHold(other.group)), items(other.items), splitter(other.splitter)
{
    for (UExtCustomSettingsItem* item : items)
        item->addRef();
}

UCustomGroupView::~UCustomGroupView()
{
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    if (group) {
        if (group->getGroupView() == this)
            group->setGroupView(nullptr);
        group->release();
    }
    for (UExtCustomSettingsItem* item : items)
        item->release();
}

bool UCustomGroupView::isVertical() const
{
    return layout.getFlags() & URowColumnLayout::kVertical;
}

int32_t UCustomGroupView::notify(FMessage& message)
{
    if (message.isNamed("updateSizeLimits")) {
        updateSizeLimits();
        return 1;
    }
    return 0;
}

bool UCustomGroupView::draw(const URect& update)
{
    return UView::draw(update);
}

UExtCustomSettingsItem* UCustomGroupView::itemOfView(UView* view) const
{
    for (UExtCustomSettingsItem* item : items)
        if (view && item->getView() == view)
            return item;
    return nullptr;
}

URect UCustomGroupView::getSizeLimits(UView* member)
{
    if (auto* nested = cmCast<UCustomGroupView>(member))
        return nested->getGroupLimits();
    const int32_t w = member ? member->getWidth() : 0;
    const int32_t h = member ? member->getHeight() : 0;
    const URect fixed(w, h, w, h);
    UExtCustomSettingsItem* item = itemOfView(member);
    if (!item)
        return fixed;
    UITemplateElement* element = itemTemplate(item);
    if (!item->isSizable() || !element)
        return fixed;
    if (!allZero(element->getSizeLimits()))
        return URect(element->getSizeLimits());
    const URect t = templateRect(*element);
    URect limits(std::min(w, t.getWidth()), std::min(h, t.getHeight()), w, h);
    if (member->getFlags() & kAttachRight)
        limits.right = kUnbounded;
    if (member->getFlags() & kAttachBottom)
        limits.bottom = kUnbounded;
    return limits;
}

URect UCustomGroupView::getGroupLimits()
{
    if (subViews.empty())
        return URect(0, 0, 0, 0);
    const bool column = isVertical();
    // Along the axis the members add up; across it the tightest one rules.
    int32_t alongMin = 0, alongMax = 0;
    int32_t acrossMin = kUnbounded, acrossMax = kUnbounded;
    for (UView* member : std::vector<UView*>(subViews)) {
        const URect l = getSizeLimits(member);
        if (allZero(l))
            continue;
        const int32_t memberAlongMin = column ? l.top : l.left;
        const int32_t memberAlongMax = column ? l.bottom : l.right;
        const int32_t memberAcrossMin = column ? l.left : l.top;
        const int32_t memberAcrossMax = column ? l.right : l.bottom;
        alongMin = saturatedAdd(alongMin, memberAlongMin);
        alongMax = std::max({alongMax, alongMin, memberAlongMax});
        acrossMin = std::min(acrossMin, memberAcrossMin);
        acrossMax = std::min(acrossMax, memberAcrossMax);
    }
    return column ? URect(acrossMin, alongMin, acrossMax, alongMax) : URect(alongMin, acrossMin, alongMax, acrossMax);
}

void UCustomGroupView::updateSizeLimits()
{
    UCustomGroupView* top = this;
    while (auto* up = cmCast<UCustomGroupView>(top->getParent()))
        top = up;
    UWindow* window = top->getWindow();
    if (!window)
        return;
    URect limits = top->getGroupLimits();
    UPoint offset(0, 0);
    top->localToWindow(offset);
    // localToWindow gives the client origin; the view's own corner is its offset.
    offset = UPoint(offset.x - top->client.left, offset.y - top->client.top);
    limits.left = saturatedAdd(limits.left, offset.x);
    limits.top = saturatedAdd(limits.top, offset.y);
    limits.right = saturatedAdd(limits.right, offset.x);
    limits.bottom = saturatedAdd(limits.bottom, offset.y);
    const bool unbounded = limits.right == kUnbounded && limits.bottom == kUnbounded;
    const bool wasMaximized = !unbounded && window->isMaximized();
    if (wasMaximized) {
        UView* custom = top;
        while (custom && !cmCast<UCustomView>(custom))
            custom = custom->getParent();
        const URect remembered = custom ? custom->getSize() : URect();
        window->setSizeLimits(URect(0, 0, kUnbounded, kUnbounded));
        window->setMaximized(false);
        if (custom) {
            NoAutoLayout off(custom);
            custom->setSize(remembered, true);
        }
    }
    window->setMaximizable(unbounded);
    const int32_t rightMargin = window->getWidth() - (offset.x + top->getWidth());
    const int32_t bottomMargin = window->getHeight() - (offset.y + top->getHeight());
    limits.left = saturatedAdd(limits.left, rightMargin);
    limits.top = saturatedAdd(limits.top, bottomMargin);
    limits.right = saturatedAdd(limits.right, rightMargin);
    limits.bottom = saturatedAdd(limits.bottom, bottomMargin);
    {
        NoAutoLayout off(window);
        window->setSizeLimits(limits);
    }
    if (wasMaximized) {
        URect r = window->getSize();
        r.right = r.left + limits.left;
        r.bottom = r.top + limits.top;
        window->setSize(r, true);
    }
}

void UCustomGroupView::appendItem(UExtCustomSettingsItem* item)
{
    if (!item)
        return;
    item->addRef();
    items.push_back(item);
    if (UView* view = item->getView())
        addView(view);
}

int32_t UCustomGroupView::distribute(int32_t delta)
{
    for (UView* member : std::vector<UView*>(subViews)) {
        UExtCustomSettingsItem* item = itemOfView(member);
        if (!item || !item->isSizable())
            continue;
        URect r = member->getSize();
        (isVertical() ? r.bottom : r.right) += delta;
        if (delta < 0) {
            UITemplateElement* element = itemTemplate(item);
            if (!element)
                continue;
            const FTypes::Rect& limit = element->getSizeLimits();
            const URect t = templateRect(*element);
            const int32_t minW = allZero(limit) ? t.getWidth() : limit.left;
            const int32_t minH = allZero(limit) ? t.getHeight() : limit.top;
            if (r.getWidth() < minW || r.getHeight() < minH)
                continue;
        }
        member->setSize(r, true);
        return delta;
    }
    return 0;
}

void UCustomGroupView::growGroup(int32_t delta)
{
    URect r = size;
    (isVertical() ? r.bottom : r.right) += delta;
    NoAutoLayout off(this);
    if (parent)
        parent->resizeChild(this, r, true);
    else
        setSize(r, true);
}

void UCustomGroupView::insertItem(UExtCustomSettingsItem* item, int32_t index)
{
    if (!item)
        return;
    item->addRef();
    items.insert(index >= 0 && size_t(index) < items.size() ? items.begin() + index : items.end(), item);
    UView* view = item->getView();
    if (!view)
        return;
    const int32_t b = along(view->getSize());
    int32_t used = 0;
    for (UView* member : subViews)
        used += along(member->getSize());
    const int32_t free = along(size) - used;
    auto setAlong = [this, view](int32_t extent) {
        URect r = view->getSize();
        (isVertical() ? r.bottom : r.right) = (isVertical() ? r.top : r.left) + extent;
        view->setSize(r, false);
    };
    if (free < b) {
        if (distribute(-(b - std::max(free, 0))) == 0) {
            if (free > 0 && item->isSizable())
                setAlong(free);
            else
                growGroup(b - free);
        }
    } else if (free > b && item->isSizable()) {
        setAlong(free);
    }
    if (item->isSizable() && across(view->getSize()) < across(size)) {
        URect r = view->getSize();
        (isVertical() ? r.right : r.bottom) = (isVertical() ? r.left : r.top) + across(size);
        view->setSize(r, false);
    }
    insertViewAt(view, index);
    updateSizeLimits();
}

void UCustomGroupView::removeItem(UExtCustomSettingsItem* item)
{
    auto it = std::find(items.begin(), items.end(), item);
    if (!item || it == items.end())
        return;
    if (UView* view = item->getView()) {
        const int32_t extent = along(view->getSize());
        removeView(view);
        view->release();
        item->setView(nullptr);
        if (distribute(extent) == 0)
            growGroup(-extent);
        arrange();
        updateSizeLimits();
    }
    items.erase(std::find(items.begin(), items.end(), item));
    item->release();
}

bool UCustomGroupView::resizeChild(UView* child, const URect& r, bool invalidate)
{
    if (!cmCast<UCustomGroupView>(child))
        return URowColumn::resizeChild(child, r, invalidate);
    auto* nested = static_cast<UCustomGroupView*>(child);
    const URect old = nested->getSize();
    const bool emptyRequest = r.isEmpty();
    nested->setSize(emptyRequest ? URect(r.left, r.top, r.left, r.top) : r, invalidate);
    int32_t largest = 0, smallest = kUnbounded, sum = 0;
    for (UView* member : subViews) {
        largest = std::max(largest, across(member->getSize()));
        smallest = std::min(smallest, across(member->getSize()));
        sum += along(member->getSize());
    }
    if (subViews.empty())
        smallest = 0;
    int32_t extent = largest;
    if (!emptyRequest) {
        const bool shrank = nested->along(nested->getSize()) < nested->along(old);
        extent = shrank ? smallest : largest;
        for (UView* member : std::vector<UView*>(subViews))
            if (across(member->getSize()) != extent) {
                URect m = member->getSize();
                (isVertical() ? m.right : m.bottom) = (isVertical() ? m.left : m.top) + extent;
                member->setSize(m, invalidate);
            }
    }
    const int32_t wantedW = isVertical() ? extent : sum;
    const int32_t wantedH = isVertical() ? sum : extent;
    if (wantedW != getWidth() || wantedH != getHeight()) {
        if ((flags & kNoAutoLayout) && cmCast<UCustomGroupView>(parent)) {
            parent->resizeChild(this, URect(size.left, size.top, size.left + wantedW, size.top + wantedH), invalidate);
        } else {
            const int32_t dx = wantedW - getWidth(), dy = wantedH - getHeight();
            {
                NoAutoLayout off(this);
                setSize(URect(size.left, size.top, size.left + wantedW, size.top + wantedH), invalidate);
            }
            if (parent)
                growViewChain(parent, dx, dy);
        }
    }
    arrange();
    return true;
}

bool UCustomGroupView::findSplitter(const UPoint& p, UView*& first, UView*& second)
{
    const URect square(p.x - kSplitterReach, p.y - kSplitterReach, p.x + kSplitterReach, p.y + kSplitterReach);
    std::vector<UView*> near;
    for (UView* member : subViews)
        if (!member->getSize().isEmpty() && member->getSize().intersects(square))
            near.push_back(member);
    UController* controller = UController::getInstance();
    if (near.size() == 2) {
        const bool column = isVertical();
        if ((column ? near[0]->getSize().top : near[0]->getSize().left) >
            (column ? near[1]->getSize().top : near[1]->getSize().left))
            std::swap(near[0], near[1]);
        auto counts = [this](UView* v) { return cmCast<UCustomGroupView>(v) || itemOfView(v); };
        if (counts(near[0]) && counts(near[1])) {
            first = near[0];
            second = near[1];
            if (controller)
                controller->setCursor(column ? kCursorColumn : kCursorRow, this);
            return true;
        }
    }
    if (controller)
        controller->setCursor(0, this);
    return false;
}

bool UCustomGroupView::onMouseMove(const UPoint& p)
{
    UView* a = nullptr;
    UView* b = nullptr;
    return splitter && findSplitter(p, a, b);
}

bool UCustomGroupView::onMouseEnter(const UPoint& p)
{
    return onMouseMove(p);
}

bool UCustomGroupView::onMouseExit()
{
    if (UController* controller = UController::getInstance())
        controller->setCursor(0, this);
    return true;
}

bool UCustomGroupView::onMouseDown(const UPoint& p)
{
    if (UView::onMouseDown(p))
        return true;
    UView* first = nullptr;
    UView* second = nullptr;
    UController* controller = UController::getInstance();
    UWindow* window = getWindow();
    if (!splitter || !controller || !window || !findSplitter(p, first, second))
        return false;
    const bool column = isVertical();
    UPoint last;
    getMousePosition(last);
    while (controller->getMouseButtons() != 0 && controller->yield()) {
        UPoint m;
        getMousePosition(m);
        const int32_t d = column ? m.y - last.y : m.x - last.x;
        if (d == 0)
            continue;
        last = m;
        URect a = first->getSize();
        URect b = second->getSize();
        (column ? a.bottom : a.right) += d;
        (column ? b.top : b.left) += d;
        // Each member stays within its limits; the one that stops leaves the other to follow.
        auto clamp = [this, column](UView* member, URect& r, bool farEdge) {
            const URect l = getSizeLimits(member);
            if (allZero(l))
                return;
            const int32_t extent = std::clamp(column ? r.getHeight() : r.getWidth(), column ? l.top : l.left,
                                              std::max(column ? l.top : l.left, column ? l.bottom : l.right));
            if (farEdge)
                (column ? r.bottom : r.right) = (column ? r.top : r.left) + extent;
            else
                (column ? r.top : r.left) = (column ? r.bottom : r.right) - extent;
        };
        clamp(first, a, true);
        clamp(second, b, false);
        if (a != first->getSize() || b != second->getSize()) {
            const bool wasOffscreen = window->isOffscreenDrawn();
            window->setOffscreenDrawn(true);
            first->setSize(a, true);
            second->setSize(b, true);
            window->setOffscreenDrawn(wasOffscreen);
            if (!wasOffscreen)
                window->redraw(false);
        }
    }
    return true;
}

void UCustomGroupView::growViewChain(UView* view, int32_t dx, int32_t dy)
{
    for (UView* v = view; v; v = v->getParent()) {
        liftLimits(v);
        growBy(v, dx, dy);
        if (cmCast<UCustomView>(v)) {
            UView* topmost = v;
            while (topmost->getParent())
                topmost = topmost->getParent();
            if (topmost != v) {
                liftLimits(topmost);
                growBy(topmost, dx, dy);
            }
            const URect got = v->getSize();
            NoAutoLayout off(v);
            v->setSize(got, true);
            return;
        }
    }
}
