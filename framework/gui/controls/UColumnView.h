#pragma once
// The strip of column titles above a table's cells: one header cell per
// visible column of a column list. The user resizes columns by dragging or
// double-clicking their right borders, picks the sort column and direction by
// clicking, and moves columns by dragging their cells. The arrangement
// (widths, order, visibility) is kept per named setup in the defaults.

#include "framework/core/FString.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UView.h"

class UColumn;
class UColumnList;
class UDrawPort;
class USprite;

class UColumnView : public UView
{
    CM_DECLARE_REGISTERED_CLASS(UColumnView, UView)

public:
    // Pixels on either side of a right border that grab it for resizing.
    static constexpr int32_t kResizeZone = 3;
    static constexpr const char* kSetupKey = "ColumnListSetup";

    UColumnView();
    // Holds a reference to the list and the client and follows both.
    UColumnView(const URect& size, UColumnList* list, UView* client);
    UColumnView(const UColumnView& other);
    UColumnView& operator=(const UColumnView&) = delete;
    // Stores the arrangement when a list and a setup name are set.
    ~UColumnView() override;

    void setColumnList(UColumnList* list);
    UColumnList* getColumnList() const { return list; }
    void setFont(const UFont& value) { font = value; }
    const UFont& getFont() const { return font; }
    // Stores the name and restores the arrangement kept under it.
    void setSetupName(const FString& name);
    const FString& getSetupName() const { return setupName; }
    // Writes the arrangement to the defaults group of the setup name.
    bool storeSetup();
    void redrawNow();

    UColumn* getHotColumn() const { return hotColumn; }
    UColumn* getResizeColumn() const { return resizeColumn; }
    bool canMoveColumns() const;
    bool canResizeColumns() const;
    bool canSortColumns() const;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage&) override { return 0; }
    bool draw(const URect& update) override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;

private:
    static constexpr int32_t kPressHandled = 0x1;

    void restoreSetup();
    void resizeByDrag(UColumn* column, const UPoint& press);
    void dropRemovedColumns();
    void setWidthFromProvider(UColumn* column);
    void widthChanged();
    void clickColumn(const UPoint& press);
    void dragColumn(UColumn* column, const UPoint& press);
    static void drawDraggedCell(UDrawPort& port, USprite& sprite);

    UView* client = nullptr;        // a reference held; followed as its dependent
    UColumn* resizeColumn = nullptr; // not counted: lives in the list
    UColumn* hotColumn = nullptr;
    UColumnList* list = nullptr;    // a reference held; followed as its dependent
    UFont font;
    FString setupName;
    int32_t state = 0;
};
