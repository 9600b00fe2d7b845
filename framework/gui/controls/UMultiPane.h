#pragma once
// Pages behind a row of tabs. A multi-pane view keeps several pane views and
// shows one of them as its only sub-view; a tab view is the row of tabs alone,
// whose index (and bound value) other views follow. Clicking a tab, Ctrl+Tab
// or a change of the bound value switches the page.

#include <vector>

#include "framework/gui/window/UView.h"

class UDrawPort;

// What both views keep: the panes (one reference each), the bound value and
// the tab row's layout.
struct UPaneTabs
{
    enum Style : int32_t
    {
        kTabsTop = 0x1,      // "tabsTop"
        kTabsBottom = 0x2,   // "tabsBottom"
        kHideTabs = 0x4,     // "hideTabs"
        kHideFrame = 0x8,    // "hideFrame"
        kSkipResize = 0x10,  // "skipResize"
        kRespectValue = 0x20 // "respectValue"
    };
    enum Option : uint16_t
    {
        kOptionSkipResize = 0x1,
        kOptionHideTabs = 0x2,
        kOptionHideFrame = 0x4,
        kOptionRespectValue = 0x8
    };

    std::vector<UView*> panes;
    int32_t style = 0;
    uint16_t options = 0;
    int32_t tabWidth = 0;
    int32_t fixedTabWidth = 0;
    URect tabStrip;
    int32_t activeIndex = -1;
    UValue* value = nullptr;
    bool isAttached = false;

    int32_t count() const { return int32_t(panes.size()); }
    UView* paneAt(int32_t index) const
    {
        return index >= 0 && index < count() ? panes[size_t(index)] : nullptr;
    }
    // Widest name in the bold tab font plus 18, shared out when the row is too wide.
    void measureTabs(UView* view, int32_t available);
    void getTabRect(int32_t index, URect& out) const;
    int32_t tabAt(const UPoint& p) const;
    // The row of tabs in `strip`; `bottomTabs` draws the tabs of a bottom row.
    void drawTabs(UView* view, UDrawPort& port, URect strip, bool bottomTabs);
    // The value's maximum grows to the last pane's index.
    void fitValueRange();
    // Takes the view's own references on the panes and the value of a copy.
    void shareWith(CmObject* dependent);
    void bindValue(UValue* v, CmObject* dependent);
    void releaseValue(CmObject* dependent);
    bool valueDisabled() const;
};

class UMultiPane : public UView
{
    CM_DECLARE_CLASS(UMultiPane, UView)
public:
    using Style = UPaneTabs::Style;

    UMultiPane() = default;
    UMultiPane(const URect& size, int32_t style);
    // Refers to the same panes and value; each view holds its own references.
    UMultiPane(const UMultiPane& other);
    ~UMultiPane() override;

    void update(CmObject* sender, int32_t code) override;
    bool drawFrame(const URect& update) override;
    const UBrush& getBackground() override;
    bool onKeyDown(const UKeyCode& key) override;
    // The pane joins the pages; the first one is shown unless the value decides.
    bool addView(UView* pane) override;
    // The pane leaves the pages; the caller gets its reference back.
    bool removeView(UView* pane) override;
    bool resizeSubViews(const URect& oldClient) override;
    void autoSize(int32_t h, int32_t v) override;
    void updateClientRect() override;
    bool onFrameMouseDown(const UPoint& p, int32_t buttons) override;
    bool attached(UView* parent) override;
    virtual void setActivePane(int32_t index);

    void setValue(UValue* value);
    void setTabWidth(int32_t pixels) { tabs.fixedTabWidth = pixels; }
    int32_t getActivePane() const { return tabs.activeIndex; }
    int32_t countPanes() const { return tabs.count(); }
    UView* getPane(int32_t index) const { return tabs.paneAt(index); }
    int32_t getTabWidth() const { return tabs.tabWidth; }
    UValue* getBoundValue() const { return tabs.value; }
    void getTabRect(int32_t index, URect& out) const { tabs.getTabRect(index, out); }
    void setSkipResize(bool state);
    void setRespectValue(bool state);
    bool isRespectValue() const { return tabs.options & UPaneTabs::kOptionRespectValue; }
    void layoutTabs();
    void drawTabs(UDrawPort& port);

private:
    int32_t tabHeight();
    UPaneTabs tabs;
};

class UTabView : public UView
{
    CM_DECLARE_CLASS(UTabView, UView)
public:
    UTabView()
    {
        tabs.activeIndex = 0;
        tabs.isAttached = true;
    }
    UTabView(const URect& size, int32_t style);
    UTabView(const UTabView& other);
    ~UTabView() override;

    void update(CmObject* sender, int32_t code) override;
    bool draw(const URect& update) override;
    bool onMouseDown(const UPoint& p) override;
    // The panes are kept only for their names.
    bool addView(UView* pane) override;
    bool removeView(UView* pane) override;
    bool attached(UView* parent) override;
    virtual void setActivePane(int32_t index);

    void setValue(UValue* value);
    void setTabWidth(int32_t pixels) { tabs.fixedTabWidth = pixels; }
    int32_t getActivePane() const { return tabs.activeIndex; }
    int32_t countPanes() const { return tabs.count(); }
    int32_t getTabWidth() const { return tabs.tabWidth; }
    void getTabRect(int32_t index, URect& out) const { tabs.getTabRect(index, out); }
    void setSkipResize(bool state);
    void setRespectValue(bool state);
    bool isRespectValue() const { return tabs.options & UPaneTabs::kOptionRespectValue; }
    void layoutTabs();
    void drawTabs(UDrawPort& port);

private:
    UPaneTabs tabs;
};
