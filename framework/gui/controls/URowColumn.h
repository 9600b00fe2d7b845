#pragma once
// A view that keeps its sub-views in a row or a column through its layout
// record, re-arranging whenever one is added, removed or resized. The rack is
// a column of expandable sections that remembers which of them are open.

#include <vector>

#include "framework/gui/controls/URowColumnLayout.h"
#include "framework/gui/window/UView.h"

class UValue;

class URowColumn : public UView
{
    CM_DECLARE_CLASS(URowColumn, UView)

public:
    URowColumn(const URect& rect, uint32_t layoutFlags);
    URowColumn(const URowColumn& other) = default;

    void setInsets(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY);
    bool insertViewAt(UView* view, int32_t index);
    void arrange() { layout.arrange(this); }
    URowColumnLayout& getLayout() { return layout; }
    const URowColumnLayout& getLayout() const { return layout; }

    bool addView(UView* view) override;
    bool removeView(UView* view) override;
    bool resizeSubViews(const URect& oldClient) override;
    bool resizeChild(UView* child, const URect& r, bool redraw) override;
    void autoSize(int32_t h, int32_t v) override;
    bool attached(UView* parent) override;

protected:
    URowColumnLayout layout;
};

class URackView : public URowColumn
{
    CM_DECLARE_CLASS(URackView, URowColumn)

public:
    // The value, when given, is referenced and hears of every expansion change.
    URackView(const URect& rect, UValue* value);
    URackView(const URackView& other);
    ~URackView() override;

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;
    int32_t notify(FMessage& message) override;
    bool addView(UView* view) override;

    const std::vector<UView*>& getExpandViews() const { return expandViews; }

private:
    std::vector<UView*> expandViews; // referenced; not pruned on removal
    UValue* value = nullptr;
};
