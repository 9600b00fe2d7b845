#include "framework/gui/controls/UMultiPane.h"

#include <algorithm>

#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/window/UKeyCode.h"

namespace {

constexpr int32_t kMetricTabHeight = 12, kMetricTabOverlap = 14;
using namespace schemeslot;

int32_t schemeMetric(UView* view, int32_t index, int32_t fallback)
{
    UScheme* scheme = view->getScheme();
    return scheme ? scheme->getMetric(index) : fallback;
}

uint16_t optionsOf(int32_t style, bool tabView)
{
    uint16_t o = 0;
    if (style & UPaneTabs::kSkipResize)
        o |= UPaneTabs::kOptionSkipResize;
    if (style & UPaneTabs::kRespectValue)
        o |= UPaneTabs::kOptionRespectValue;
    if (!tabView) {
        if (style & UPaneTabs::kHideTabs)
            o |= UPaneTabs::kOptionHideTabs;
        if (style & UPaneTabs::kHideFrame)
            o |= UPaneTabs::kOptionHideFrame;
    }
    return o;
}

void tellPane(UView* pane, int32_t index, bool onAttach)
{
    FMessage message("SetActivePane");
    if (onAttach)
        message.setIntAttribute("onAttach", 1);
    else
        message.setObjectAttribute("View", pane, false);
    message.setIntAttribute("Index", index);
    pane->notify(message);
}

void setOption(uint16_t& options, uint16_t bit, bool state)
{
    options = state ? uint16_t(options | bit) : uint16_t(options & ~bit);
}

} // namespace

// ---- the shared part --------------------------------------------------------------------

void UPaneTabs::measureTabs(UView* view, int32_t available)
{
    if (fixedTabWidth > 0) {
        tabWidth = fixedTabWidth;
        return;
    }
    UScheme* scheme = view->getScheme();
    UFont font = scheme ? scheme->getFont(kFontTab) : UFont();
    font.addStyle(UFont::kBold);
    int32_t widest = 0;
    for (UView* pane : panes)
        widest = std::max(widest, pane->getName().isEmpty() ? 0 : UOffscreen::measureStringWidth(font, pane->getName().text()));
    if (widest != 0)
        widest += 18;
    if (!panes.empty() && available < count() * widest)
        widest = available / count();
    tabWidth = widest;
}

void UPaneTabs::getTabRect(int32_t index, URect& out) const
{
    out.left = tabStrip.left + index * tabWidth;
    out.right = out.left + tabWidth;
    out.top = tabStrip.top;
    out.bottom = tabStrip.bottom;
}

int32_t UPaneTabs::tabAt(const UPoint& p) const
{
    for (int32_t i = 0; i < count(); ++i) {
        URect r;
        getTabRect(i, r);
        if (r.contains(p))
            return i;
    }
    return -1;
}

void UPaneTabs::drawTabs(UView* view, UDrawPort& port, URect t, bool bottomTabs)
{
    UScheme* scheme = view->getScheme();
    if (!scheme)
        return;
    t.right = t.left + tabWidth;
    UFont font = scheme->getFont(kFontTab);
    font.setColor(scheme->getColor(kColorLabel));
    URect savedClip;
    port.getClipRect(savedClip);
    for (int32_t i = 0; i < count(); ++i) {
        const bool active = i == activeIndex;
        port.setClipRect(t);
        const int32_t kind = bottomTabs ? (active ? UScheme::kFrameBottomTabSelected : UScheme::kFrameBottomTab)
                                        : (active ? UScheme::kFrameTabSelected : UScheme::kFrameTab);
        scheme->drawFrame(port, t, kind, nullptr);
        if (active)
            font.addStyle(UFont::kBold);
        else
            font.removeStyle(UFont::kBold);
        port.setFont(font);
        FString label = panes[size_t(i)]->getName();
        if (port.getStringWidth(label.text()) > t.getWidth()) {
            URect r = t;
            r.left += 2;
            r.right -= 2;
            abbreviateText(port, label, r, 1);
            port.drawStringAligned(label.text(), r, 1, 0);
        } else {
            port.drawStringAligned(label.text(), t, 0, 0);
        }
        t.offset(tabWidth, 0);
    }
    port.setClipRect(savedClip);
}

void UPaneTabs::fitValueRange()
{
    if (value && value->getMax() < count() - 1)
        value->setMax(count() - 1);
}

void UPaneTabs::shareWith(CmObject* dependent)
{
    for (UView* pane : panes)
        pane->addRef();
    if (value) {
        value->addRef();
        value->addDependent(dependent);
    }
}

void UPaneTabs::releaseValue(CmObject* dependent)
{
    if (!value)
        return;
    value->removeDependent(dependent);
    value->release();
    value = nullptr;
}

void UPaneTabs::bindValue(UValue* v, CmObject* dependent)
{
    v->addRef();
    v->addDependent(dependent);
}

bool UPaneTabs::valueDisabled() const { return value && !value->getIValue2()->isEnabled(); }

// ---- multi-pane view -----------------------------------------------------------------------

UMultiPane::UMultiPane(const URect& r, int32_t style) : UView(r, FString())
{
    tabs.style = style;
    tabs.options = optionsOf(style, false);
    updateClientRect();
    setFocusable(true);
}

UMultiPane::UMultiPane(const UMultiPane& other) : UView(other), tabs(other.tabs) { tabs.shareWith(this); }

UMultiPane::~UMultiPane()
{
    // The shown pane's reference is the one the pages hold.
    for (UView* shown : subViews) {
        tabs.panes.erase(std::remove(tabs.panes.begin(), tabs.panes.end(), shown), tabs.panes.end());
        setParentOf(shown, nullptr);
        shown->release();
    }
    subViews.clear();
    for (UView* pane : tabs.panes)
        pane->release();
    tabs.panes.clear();
    tabs.releaseValue(this);
}

int32_t UMultiPane::tabHeight() { return schemeMetric(this, kMetricTabHeight, 20); }

void UMultiPane::setValue(UValue* v)
{
    tabs.releaseValue(this);
    tabs.value = v;
    if (!v)
        return;
    tabs.fitValueRange();
    if (tabs.activeIndex >= 0)
        v->setValue(tabs.activeIndex);
    tabs.bindValue(v, this);
}

void UMultiPane::setSkipResize(bool state) { setOption(tabs.options, UPaneTabs::kOptionSkipResize, state); }
void UMultiPane::setRespectValue(bool state) { setOption(tabs.options, UPaneTabs::kOptionRespectValue, state); }

void UMultiPane::setActivePane(int32_t index)
{
    // Views only invalidate during the switch; it reaches the screen in one paint.
    UWindowDrawHold hold(getWindow());
    for (UView* shown : std::vector<UView*>(subViews))
        UView::removeView(shown);
    if (UView* pane = tabs.paneAt(index)) {
        UView::addView(pane);
        tellPane(pane, index, false);
    }
    tabs.activeIndex = index;
    if (tabs.value)
        tabs.value->getIValue2()->setValue(index);
}

void UMultiPane::update(CmObject* sender, int32_t code)
{
    if (!sender || sender != tabs.value || code == kDestroyed)
        return;
    const int32_t wanted = tabs.value->getValue();
    if (wanted == tabs.activeIndex)
        return;
    setActivePane(wanted);
    invalidateInParent();
}

bool UMultiPane::attached(UView* parentView)
{
    if (isRespectValue() && tabs.value)
        setActivePane(tabs.value->getValue());
    layoutTabs();
    tabs.isAttached = true;
    if (!subViews.empty())
        tellPane(subViews.front(), tabs.activeIndex, true);
    return UView::attached(parentView);
}

bool UMultiPane::addView(UView* pane)
{
    if (!pane)
        return false;
    tabs.panes.push_back(pane);
    if (subViews.empty() && !isRespectValue())
        setActivePane(0);
    layoutTabs();
    tabs.fitValueRange();
    return true;
}

bool UMultiPane::removeView(UView* pane)
{
    auto it = std::find(tabs.panes.begin(), tabs.panes.end(), pane);
    if (!pane || it == tabs.panes.end())
        return false;
    const bool shown = tabs.paneAt(tabs.activeIndex) == pane;
    if (shown)
        UView::removeView(pane);
    tabs.panes.erase(std::find(tabs.panes.begin(), tabs.panes.end(), pane));
    if (shown)
        setActivePane(0);
    return true;
}

void UMultiPane::layoutTabs()
{
    if (!isAttached() || (tabs.options & UPaneTabs::kOptionHideTabs))
        return;
    const int32_t width = size.getWidth(), height = size.getHeight(), th = tabHeight();
    tabs.measureTabs(this, width);
    URect& strip = tabs.tabStrip;
    if (tabs.options & UPaneTabs::kOptionHideFrame) {
        strip.left = 0;
        strip.right = width;
    } else {
        strip.left = 6;
        strip.right = width - 12;
    }
    if (tabs.style & UPaneTabs::kTabsTop) {
        strip.top = 0;
        strip.bottom = th;
    } else {
        strip.top = height - th;
        strip.bottom = height;
    }
}

void UMultiPane::drawTabs(UDrawPort& port)
{
    URect t = tabs.tabStrip;
    const int32_t overlap = schemeMetric(this, kMetricTabOverlap, 2);
    const bool top = tabs.style & UPaneTabs::kTabsTop;
    if (top)
        t.bottom += overlap;
    else
        t.top -= overlap;
    tabs.drawTabs(this, port, t, !top);
}

bool UMultiPane::drawFrame(const URect&)
{
    UDrawPort port(this);
    port.useFrameCoordinates();
    URect r(0, 0, size.getWidth(), size.getHeight());
    const bool top = tabs.style & UPaneTabs::kTabsTop;
    if (top)
        r.top += tabHeight();
    else if (tabs.style & UPaneTabs::kTabsBottom)
        r.bottom -= tabHeight();
    if (!(tabs.options & UPaneTabs::kOptionHideFrame))
        if (UScheme* scheme = getScheme())
            scheme->drawFrame(port, r, top ? UScheme::kFramePlainGroup : UScheme::kFramePlainGroup2, nullptr);
    if (!(tabs.options & UPaneTabs::kOptionHideTabs))
        drawTabs(port);
    return true;
}

const UBrush& UMultiPane::getBackground()
{
    if (UScheme* scheme = getScheme())
        return scheme->getBrush(kBrushWindowBack);
    return UView::getBackground();
}

bool UMultiPane::onKeyDown(const UKeyCode& key)
{
    if (key.code == UKeyCode::kTab && (key.modifiers & kModifierCtrl)) {
        const int32_t n = tabs.count();
        // Without a page there is nothing to move to.
        if (n == 0)
            return UView::onKeyDown(key);
        const int32_t next = (key.modifiers & kModifierShift) ? (tabs.activeIndex + n - 1) % n
                                                              : (tabs.activeIndex + 1) % n;
        setActivePane(next);
        invalidateInParent();
        return true;
    }
    return UView::onKeyDown(key);
}

void UMultiPane::updateClientRect()
{
    client = URect(0, 0, size.getWidth(), size.getHeight());
    if (tabs.style & UPaneTabs::kTabsTop)
        client.top += tabHeight();
    else if (tabs.style & UPaneTabs::kTabsBottom)
        client.bottom -= tabHeight();
}

bool UMultiPane::resizeSubViews(const URect& oldClient)
{
    const int32_t oldWidth = tabs.tabWidth;
    layoutTabs();
    updateClientRect();
    if (tabs.tabWidth != oldWidth)
        invalidateInParent();
    // Every page follows the view by its attachment, shown or not.
    std::vector<UView*> shown(tabs.panes);
    std::swap(subViews, shown);
    UView::resizeSubViews(oldClient);
    std::swap(subViews, shown);
    return true;
}

void UMultiPane::autoSize(int32_t h, int32_t v)
{
    if (tabs.options & UPaneTabs::kOptionSkipResize) {
        UView::autoSize(h, v);
        return;
    }
    // The row of tabs counts across, not down.
    URect u(0, 30000, tabs.count() * tabs.tabWidth, -30000);
    for (UView* pane : tabs.panes)
        u.join(pane->getSize());
    URect r = size;
    if (v >= 0)
        r.bottom = r.top + (size.getHeight() - getHeight()) + u.bottom + v;
    if (h >= 0)
        r.right = r.left + (size.getWidth() - getWidth()) + u.right + h;
    if (r == size)
        return;
    if (parent)
        parent->resizeChild(this, r, isVisible());
    else
        setSize(r, false);
}

bool UMultiPane::onFrameMouseDown(const UPoint& p, int32_t)
{
    if (tabs.valueDisabled())
        return true;
    const int32_t index = tabs.tabAt(p);
    if (index < 0)
        return false;
    setActivePane(index);
    invalidateInParent();
    if (UWindow* window = getWindow())
        window->redraw(true);
    return true;
}

// ---- tab view --------------------------------------------------------------------------------

UTabView::UTabView(const URect& r, int32_t style) : UView(r, FString())
{
    tabs.style = style;
    tabs.options = optionsOf(style, true);
    tabs.activeIndex = 0;
    tabs.isAttached = true;
}

UTabView::UTabView(const UTabView& other) : UView(other), tabs(other.tabs) { tabs.shareWith(this); }

UTabView::~UTabView()
{
    for (UView* pane : tabs.panes)
        pane->release();
    tabs.panes.clear();
    tabs.releaseValue(this);
}

void UTabView::setValue(UValue* v)
{
    tabs.releaseValue(this);
    tabs.value = v;
    if (!v)
        return;
    tabs.fitValueRange();
    if (isRespectValue())
        setActivePane(v->getValue());
    else if (tabs.activeIndex >= 0)
        v->setValue(tabs.activeIndex);
    tabs.bindValue(v, this);
}

void UTabView::setSkipResize(bool state) { setOption(tabs.options, UPaneTabs::kOptionSkipResize, state); }
void UTabView::setRespectValue(bool state) { setOption(tabs.options, UPaneTabs::kOptionRespectValue, state); }

void UTabView::setActivePane(int32_t index)
{
    tabs.activeIndex = index;
    if (tabs.value)
        tabs.value->getIValue2()->setValue(index);
}

void UTabView::update(CmObject* sender, int32_t code)
{
    if (!sender || sender != tabs.value || code == kDestroyed)
        return;
    const int32_t wanted = tabs.value->getValue();
    if (wanted == tabs.activeIndex)
        return;
    setActivePane(wanted);
    invalidate();
}

bool UTabView::attached(UView* parentView)
{
    if (isRespectValue() && tabs.value)
        setActivePane(tabs.value->getValue());
    layoutTabs();
    tabs.isAttached = true;
    if (!subViews.empty())
        tellPane(subViews.front(), tabs.activeIndex, true);
    return UView::attached(parentView);
}

bool UTabView::addView(UView* pane)
{
    if (!pane)
        return false;
    tabs.panes.push_back(pane);
    if (subViews.empty() && !isRespectValue())
        setActivePane(0);
    layoutTabs();
    tabs.fitValueRange();
    return true;
}

bool UTabView::removeView(UView* pane)
{
    auto it = std::find(tabs.panes.begin(), tabs.panes.end(), pane);
    if (!pane || it == tabs.panes.end())
        return false;
    tabs.panes.erase(it);
    return true;
}

void UTabView::layoutTabs()
{
    if (!isAttached())
        return;
    tabs.measureTabs(this, getWidth());
    tabs.tabStrip = URect(0, 0, getWidth(), schemeMetric(this, kMetricTabHeight, 20));
}

void UTabView::drawTabs(UDrawPort& port) { tabs.drawTabs(this, port, tabs.tabStrip, false); }

bool UTabView::draw(const URect&)
{
    UDrawPort port(this);
    drawTabs(port);
    return true;
}

bool UTabView::onMouseDown(const UPoint& p)
{
    if (tabs.valueDisabled())
        return true;
    const int32_t index = tabs.tabAt(p);
    if (index < 0)
        return false;
    setActivePane(index);
    invalidate();
    return true;
}
