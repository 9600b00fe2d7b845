#pragma once
// One group of grouped custom view settings: a row or column of the views
// of its items, nested by the groups' parent names under one root that
// fills the custom view. Sizable items share the group's room; with the
// "separators" style the border between two members can be dragged. The
// groups' size limits become the window's.

#include <cstdint>
#include <vector>

#include "framework/gui/controls/URowColumn.h"

class UCustomSettingsGroup;
class UExtCustomSettingsItem;

class UCustomGroupView : public URowColumn
{
    CM_DECLARE_CLASS(UCustomGroupView, URowColumn)

public:
    static constexpr int32_t kUnbounded = 0x7FFFFFFF;

    // Holds a reference on the group and becomes its group view.
    UCustomGroupView(const URect& rect, UCustomSettingsGroup* group, bool splitter);
    UCustomGroupView(const UCustomGroupView& other);
    UCustomGroupView& operator=(const UCustomGroupView&) = delete;
    ~UCustomGroupView() override;

    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;
    bool resizeChild(UView* child, const URect& r, bool invalidate) override;

    // (minimum width, minimum height, maximum width, maximum height).
    URect getSizeLimits(UView* member);
    URect getGroupLimits();
    void updateSizeLimits();

    // Joins the item (with its view, when it has one) at the index.
    void appendItem(UExtCustomSettingsItem* item);
    void insertItem(UExtCustomSettingsItem* item, int32_t index);
    void removeItem(UExtCustomSettingsItem* item);
    bool findSplitter(const UPoint& p, UView*& first, UView*& second);

    UCustomSettingsGroup* getGroup() const { return group; }
    const std::vector<UExtCustomSettingsItem*>& getItems() const { return items; }
    bool isVertical() const;

    // Grows the view and its ancestors up to the custom view (or the top).
    static void growViewChain(UView* view, int32_t dx, int32_t dy);

private:
    UExtCustomSettingsItem* itemOfView(UView* view) const;
    int32_t along(const URect& r) const { return isVertical() ? r.getHeight() : r.getWidth(); }
    int32_t across(const URect& r) const { return isVertical() ? r.getWidth() : r.getHeight(); }
    int32_t distribute(int32_t delta);
    void growGroup(int32_t delta);

    UCustomSettingsGroup* group = nullptr;
    std::vector<UExtCustomSettingsItem*> items; // one reference on each
    uint8_t splitter = 0;
};
