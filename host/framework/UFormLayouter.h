#pragma once
// Places dialog controls in rows inside a rectangle of a container view, as a
// form is filled in from top to bottom: a cursor moves along the current row,
// each control's cell is cut out at the cursor by the row's alignment, and
// rows advance by their height and the scheme's spacing.

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"

class FString;
class UFrame;
class ULabel;
class UScheme;
class USeparator;
class UStringList;
class UTextButton;
class UTextEdit;
class UView;

class UFormLayouter : public CmObject
{
    CM_DECLARE_CLASS(UFormLayouter, CmObject)
public:
    static constexpr int16_t kCentre = 0, kLeft = 1, kRight = 2, kDistributed = 3;

    UFormLayouter();
    // Over the whole view, its controls added to it.
    explicit UFormLayouter(UView* view);
    // Over the rectangle, with no view: the metrics come from the default
    // scheme and the controls made are not added anywhere.
    explicit UFormLayouter(const URect& area);
    UFormLayouter(const UFormLayouter& other) = default;

    void reset();
    void setRowHeight(int32_t h) { rowHeight = h; }
    void setAlignment(int32_t mode);
    void nextRow();
    void previousRow();
    void halfRowDown();
    void halfRowUp();
    void moveDown(int32_t dy);
    void moveUp(int32_t dy);
    void startAtTop();
    // h of -1 leaves one row of the row height above the bottom margin.
    void startAtBottom(int32_t h = -1);
    void getRemainingRect(URect& out) const;

    void nextRect(int32_t w, URect& out);
    void restOfRowRect(URect& out);
    void nextRowRect(int32_t h, URect& out);
    void layoutRects(int32_t w, std::vector<URect>& rects) const;

    ULabel* addLabel(int32_t w, const char* text, uint32_t attachment);
    ULabel* addLabelForText(const char* text, uint32_t attachment);
    UTextButton* addButton(int32_t w, const char* title, uint32_t attachment, int32_t command);
    UTextButton* addStandardButton(const char* title, uint32_t attachment, int32_t command);
    UTextEdit* addTextEdit(int32_t w, int32_t number, const FString& name, const char* text, uint32_t attachment);
    UTextEdit* addFullWidthTextEdit(int32_t number, const FString& name, const char* text, uint32_t attachment);
    UFrame* addFrame(int32_t w, int32_t h, int32_t frameStyle, const FString& name);
    UFrame* addFullWidthFrame(int32_t h, int32_t frameStyle, const FString& name);
    UStringList* addStringList(int32_t w, int32_t h);
    UStringList* addFullWidthStringList(int32_t h);
    USeparator* addSeparator();

    // Gives the views the width of the widest (at least the minimum), adding
    // them to the container when one is given; the largest right edge, 0 for
    // no views.
    static int32_t alignWidths(const std::vector<UView*>& views, UView* container, int32_t minimum);

    const URect& getArea() const { return area; }
    int32_t getX() const { return x; }
    int32_t getY() const { return y; }
    int32_t getRowHeight() const { return rowHeight; }
    int32_t getSpacing() const { return spacing; }
    int16_t getAlignment() const { return alignment; }

private:
    UScheme* scheme() const;
    int32_t metric(int32_t index) const;
    int32_t innerWidth() const { return area.right - area.left - 2 * spacing; }
    void rowStart();
    URect cell(int32_t w, int32_t h);
    // Added to the view when there is one; the view (or null) back.
    template <class View>
    View* place(View* view, uint32_t attachment);

    URect area;
    int32_t x = 0;
    int32_t y = 0;
    int32_t rowHeight = 0;
    int32_t spacing = 0;
    int32_t bottomStart = -1;
    int16_t alignment = kLeft;
    UView* view = nullptr; // not referenced
};
