#pragma once
// Auto-scroll for drag and drop: while the mouse rests within the margin of
// the visible edge of a view inside a scroll view, the scroll view steps
// toward it, faster the farther the margin zone reaches past the edge.

#include "framework/core/CmObject.h"

class UView;

class UScroller : public CmObject
{
    CM_DECLARE_CLASS(UScroller, CmObject)

public:
    explicit UScroller(int32_t margin = 20) : margin(margin) {}
    UScroller(const UScroller& other) = default;

    // True when the mouse asks for a step the scroll view can still take.
    bool check(UView* view);
    // Takes the pending steps and delivers the deferred changes at once.
    void scroll();
    void reset();

    // The names of the drag-and-drop code.
    bool checkScroll(UView* view) { return check(view); }
    void scrollStep() { scroll(); }

    int32_t getMargin() const { return margin; }
    int32_t getHorizontalStep() const { return stepX; }
    int32_t getVerticalStep() const { return stepY; }
    UView* getScrollView() const { return scrollView; }

private:
    int32_t margin;
    UView* scrollView = nullptr; // not owned
    int32_t stepX = 0, stepY = 0;
};
