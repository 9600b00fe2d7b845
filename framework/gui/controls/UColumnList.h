#pragma once
// The ordered columns of a table: widths, titles, stable numbers, visibility
// and the sort column. One list is shared by the matrix view, its header and
// whatever edits it; they follow it as dependents. Every change the user can
// see is announced with change code 1, and while it is announced the list's
// flags 0x40, 0x80 and 0x100 tell what kind of change it was.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmBitSet;

// Edges are sums of widths, and widths come from files: sums stop at the
// ends of the 32-bit range instead of wrapping.
inline int32_t addToEdge(int32_t edge, int64_t width)
{
    const int64_t sum = int64_t(edge) + width;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
}

class UColumn : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UColumn, CmObject)

public:
    static constexpr uint32_t kMovable = 0x1;
    static constexpr uint32_t kVisible = 0x2;
    static constexpr uint32_t kSortable = 0x4;
    static constexpr uint32_t kHideable = 0x8;
    static constexpr uint32_t kUntranslated = 0x10;
    static constexpr uint32_t kFixedWidth = 0x20;

    // What an archive makes by class name: nothing set but flags 0x13.
    UColumn() : flags(kMovable | kVisible | kUntranslated) {}
    // A minimum of -1 takes the width.
    UColumn(int32_t width, const char* title, int32_t minWidth, bool translate, const char* tooltip);
    UColumn(const UColumn& other) = default;

    // Width, minimum, title, number and flags; an archive of class version 0
    // holds a 16-bit movable switch in place of the flags.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    int32_t getWidth() const { return width; }
    void setWidth(int32_t value) { width = value; }
    int32_t getMinWidth() const { return minWidth; }
    void setMinWidth(int32_t value) { minWidth = value; }
    const FString& getTitle() const { return title; }
    const FString& getDisplayedTitle() const { return displayedTitle; }
    // Shown in place of the title until the title is translated again.
    void setDisplayedTitle(const FString& text) { displayedTitle = text; }
    const FString& getTooltip() const { return tooltip; }
    int32_t getNumber() const { return number; }
    void setNumber(int32_t value) { number = value; }
    uint32_t getFlags() const { return flags; }
    void setFlags(uint32_t value) { flags = value; }
    void setFlag(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    bool hasFlag(uint32_t bit) const { return (flags & bit) != 0; }
    bool isVisible() const { return hasFlag(kVisible); }

    // The translation of the title unless flag 0x10 says it stands as given.
    void updateDisplayedTitle();

private:
    int32_t width = 0;
    int32_t minWidth = 0;
    FString title;
    FString displayedTitle;
    FString tooltip;
    int32_t number = 0;
    uint32_t flags;
};

// Answers the width a column would like (its widest cell); the header asks it
// when the user double-clicks a column border.
class IColumnWidthProvider
{
public:
    virtual int32_t getPreferredColumnWidth(int32_t columnNumber) = 0;

protected:
    ~IColumnWidthProvider() = default;
};

class UColumnList : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UColumnList, CmObject)

public:
    static constexpr uint16_t kMovable = 0x1;
    static constexpr uint16_t kMouse = 0x2;
    static constexpr uint16_t kTranslate = 0x4;
    static constexpr uint16_t kSortable = 0x8;
    static constexpr uint16_t kHideable = 0x10;
    static constexpr uint16_t kDescending = 0x20;
    // Set only while a change is announced.
    static constexpr uint16_t kSortColumnChanged = 0x40;
    static constexpr uint16_t kSortDirectionChanged = 0x80;
    static constexpr uint16_t kVisibilityChanged = 0x100;
    static constexpr uint16_t kTransientFlags = kSortColumnChanged | kSortDirectionChanged | kVisibilityChanged;

    // Options of the add and insert operations.
    static constexpr uint32_t kOptionNotMovable = 0x1;
    static constexpr uint32_t kOptionFixedWidth = 0x2;
    static constexpr uint32_t kOptionUntranslated = 0x4;
    static constexpr uint32_t kOptionNotSortable = 0x8;
    static constexpr uint32_t kOptionNotHideable = 0x10;

    UColumnList() : UColumnList(kMovable | kMouse) {}
    explicit UColumnList(uint16_t flags);
    // Clones of the columns, the flags and the sort column; no width provider.
    UColumnList(const UColumnList& other);
    UColumnList& operator=(const UColumnList&) = delete;
    ~UColumnList() override;

    // Clones of the other's columns in place of these, its flags, sort column and width provider.
    void assign(const UColumnList& other);

    // ---- Building (nothing announced) ----
    // A negative width measures the title in the scheme's column font; no
    // column (null) for a width of 0 or less. The list keeps the column.
    UColumn* addColumn(int32_t width, const char* title, int32_t minWidth = -1, uint32_t options = 0,
                       const char* tooltip = nullptr);
    UColumn* insertColumnAtFront(int32_t width, const char* title, int32_t minWidth = -1, uint32_t options = 0,
                                 const char* tooltip = nullptr);
    UColumn* insertColumnAt(int32_t position, int32_t width, const char* title, int32_t minWidth = -1,
                            uint32_t options = 0, const char* tooltip = nullptr);
    bool removeColumn(UColumn* column);
    bool removeVisibleColumn(int32_t n);
    void removeAllColumns();

    // ---- Queries (x positions from the left edge of the first column) ----
    int32_t getColumnCount() const { return columns.count(); }
    int32_t countVisibleColumns() const;
    int32_t getTotalWidth() const;
    UColumn* getColumn(int32_t position) const;
    int32_t indexOf(const UColumn* column) const;
    UColumn* findColumnById(int32_t number) const;
    UColumn* findColumnByTitle(const char* title) const;
    UColumn* getVisibleColumn(int32_t n) const;
    int32_t getVisibleColumnId(int32_t n) const;
    int32_t getVisibleIndexOfId(int32_t number) const;
    int32_t findColumnAt(int32_t x) const;
    int32_t findVisibleIndexAt(int32_t x) const;
    bool getColumnRange(int32_t position, int32_t& left, int32_t& right) const;
    bool getColumnRangeById(int32_t number, int32_t& left, int32_t& right) const;
    bool getVisibleColumns(CmBitSet& bits) const;

    // ---- Changes (announced) ----
    bool setColumnWidth(int32_t number, int32_t width);
    bool setMinWidth(int32_t number, int32_t minWidth);
    bool setColumnVisible(int32_t number, bool visible);
    bool setVisibleColumns(const CmBitSet& bits);
    bool moveColumn(int32_t from, int32_t to);
    void setSortColumn(int32_t number) { sortColumn = int16_t(number); }
    int32_t getSortColumn() const { return sortColumn; }
    void setWidthProvider(IColumnWidthProvider* provider) { widthProvider = provider; }
    IColumnWidthProvider* getWidthProvider() const { return widthProvider; }

    uint16_t getFlags() const { return flags; }
    void setFlags(uint16_t value) { flags = value; }
    void setFlag(uint16_t bit, bool on) { flags = on ? uint16_t(flags | bit) : uint16_t(flags & ~bit); }
    bool hasFlag(uint16_t bit) const { return (flags & bit) != 0; }
    // Announces change 1 with the transient flags set for its length.
    void announce(uint16_t transient);

    // Takes every column out (the caller gets the list's references, in
    // order) and puts columns back at the end; for rearranging the whole list.
    void takeAllColumns(CmLinkedList& out);
    void appendColumn(UColumn* column);

    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    UColumn* makeColumn(int32_t width, const char* title, int32_t minWidth, uint32_t options, const char* tooltip);
    // Hides or shows one column; hiding the sort column resets it (flag 0x40).
    void applyVisibility(UColumn* column, bool visible);

    CmLinkedList columns; // UColumn, owned (mode 1), in display order
    uint16_t flags;
    int16_t sortColumn = 0;
    IColumnWidthProvider* widthProvider = nullptr; // not counted
};
