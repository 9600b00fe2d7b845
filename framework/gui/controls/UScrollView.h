#pragma once
// A view that shows a part of a larger client and moves the client when its
// two position values change: bars from the scheme on request or on their own
// as the client grows, the wheel, a middle-button drag and the page keys, and
// pixels copied on the screen instead of a redraw whenever they still show.

#include "framework/gui/draw/UPen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UView.h"

class UControl;
class UWindow;

// A position whose maximum the scroll view sets, with the part of the range
// that shows and the steps of the arrows and the track.
class UScrollValue : public UIntValue
{
    CM_DECLARE_CLASS(UScrollValue, UIntValue)

public:
    UScrollValue() : UIntValue(0, 0) {}
    UScrollValue(const UScrollValue& other) = default;

    void setValue(int32_t v) override { UIntValue::setValue(v); }
    // The value as a scroll value, or null for a value of another class.
    static UScrollValue* cast(UValue* v);

    // -1 until first set; announces a change only when it differs.
    void setVisibleSize(int32_t size);
    int32_t getVisibleSize() const { return visibleSize; }
    // Below 1 is stored as 1.
    void setLineStep(int32_t step) { lineStep = step < 1 ? 1 : step; }
    int32_t getLineStep() const { return lineStep; }
    void setPageStep(int32_t step) { pageStep = step < 1 ? 1 : step; }
    int32_t getPageStep() const { return pageStep; }

private:
    int32_t visibleSize = -1;
    int32_t lineStep = 0;
    int32_t pageStep = 0;
};

// The clip view: the client is its only sub-view; it fills around it.
class UScrollClient : public UView
{
    CM_DECLARE_CLASS(UScrollClient, UView)

public:
    UScrollClient() = default;
    UScrollClient(const URect& r, const UBrush& brush) : UView(r, FString()), brush(brush) {}
    UScrollClient(const UScrollClient& other) = default;

    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    const UBrush& getBackground() override { return brush; }
    bool resizeSubViews(const URect& oldClient) override;
    bool resizeChild(UView* child, const URect& r, bool invalidate) override;

    void setBrush(const UBrush& b) { brush = b; }
    UBrush& getBrush() { return brush; }

private:
    class UScrollView* scrollView();
    UBrush brush;
};

class UScrollView : public UView, public IScrollViewAccess
{
    CM_DECLARE_CLASS(UScrollView, UView)

public:
    enum Style : int32_t
    {
        kHScroll = 0x1,          // "hscroll"
        kVScroll = 0x2,          // "vscroll"
        kTitle = 0x8,            // "title": a header above the clip view
        kBorder = 0x10,          // "border"
        kGroupFrame = 0x20,      // inset 1, the scheme's group frame
        kHeaderFollows = 0x40,   // the header scrolls horizontally with the client
        kTransparent = 0x80,     // "transparent"
        kFillBands = 0x100,      // the clip view fills only around the client
        kFixedVRange = 0x200,    // the vertical range is left as it is
        kFixedHRange = 0x400,    // the horizontal range is left as it is
        kNoScreenCopy = 0x800,   // "noscreencopy"
        kWheelHorizontal = 0x1000,
        kKeepCapture = 0x4000,
        kAutoHScroll = 0x8000,
        kAutoVScroll = 0x10000,
    };

    UScrollView();
    // Header height -1: the application scheme's column header height.
    UScrollView(const URect& r, int32_t style, UView* client, int32_t headerHeight = -1);
    // The copy makes its own clip view, values and bars; it shows no client.
    UScrollView(const UScrollView& other);
    ~UScrollView() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool drawFrame(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool resizeSubViews(const URect& oldClient) override;
    void updateClientRect() override;

    // IScrollViewAccess
    UValue* getScrollValue(bool vertical) override { return vertical ? vValue : hValue; }
    int32_t getScrollUnit(bool vertical) override { return vertical ? vUnit : hUnit; }
    bool scrollByPage(int32_t direction) override;
    uint32_t getScrollStyle() override { return uint32_t(style); }

    UView* getClient() const { return scrolled; }
    // The old client leaves the clip view and passes back to the caller.
    bool setClient(UView* view);
    // Takes over the caller's reference; false without style "title".
    bool setHeaderView(UView* view);
    UView* getHeaderView() const { return header; }
    void setHeaderHeight(int32_t height);
    int32_t getHeaderHeight() const { return headerHeight; }
    bool setScrollUnits(int32_t h, int32_t v);
    void setWheelSteps(int32_t h, int32_t v)
    {
        hWheel = h;
        vWheel = v;
    }
    UValue* getHorizontalValue() const { return hValue; }
    UValue* getVerticalValue() const { return vValue; }
    void setHorizontalValue(UValue* value);
    void setVerticalValue(UValue* value);
    void setScrollX(int32_t x);
    void setScrollY(int32_t y);
    int32_t getScrollY() const { return vValue ? vValue->getValue() : 0; }
    void setBackground(const UBrush& brush);
    const UBrush& getClipBackground();
    void getClipRect(URect& out);
    // From the scroll view's coordinates into the client's; the client's hit test.
    bool clientPointFromView(UPoint& p);
    bool addStyle(int32_t flags);
    bool removeStyle(int32_t flags);
    void checkScrollBars();
    void updateScrollRanges();

    int32_t getStyle() const { return style; }
    UScrollClient* getClipView() const { return clip; }
    UControl* getHorizontalBar() const { return hBar; }
    UControl* getVerticalBar() const { return vBar; }
    bool hasSizeGripCorner() const { return corner; }

private:
    void init(UView* newClient);
    int32_t barWidth();
    int32_t borderWidth() const;
    void computeCorner();
    void horizontalBarRect(URect& out);
    void verticalBarRect(URect& out);
    UControl* createBar(bool vertical);
    void placeBar(UControl* bar, bool vertical);
    void rebindBar(UControl* bar, UValue* value);
    void setValue(UValue*& slot, UValue* value, UControl* bar);
    void placeClip();

    int32_t style = 0;
    bool corner = false;
    UView* scrolled = nullptr; // the client
    UScrollClient* clip = nullptr;
    UView* header = nullptr;
    int32_t headerHeight = -1;
    UControl* hBar = nullptr;
    UControl* vBar = nullptr;
    UValue* hValue = nullptr;
    UValue* vValue = nullptr;
    int32_t lastX = 0, lastY = 0;
    int32_t hUnit = -1, vUnit = -1;
    int32_t hWheel = -1, vWheel = -1;
};

// Defers a window's drawing to one repaint at the end of the scope.
class UDrawLock
{
public:
    UDrawLock(UView* view, bool invalidate);
    ~UDrawLock();
    UDrawLock(const UDrawLock&) = delete;
    UDrawLock& operator=(const UDrawLock&) = delete;

private:
    UWindow* window = nullptr;
    bool wasDrawn = false;
};
