#pragma once
// The ready-made one-column list of texts: a matrix view with its own
// definition whose integer value follows the selected index, so controls and
// controllers bind to the selection; a variant that shows translated texts
// and keeps their keys; and the list box, a control that shows the choices
// of an integer value.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UWindow.h"

class UIntValue;

// A text with the index of something behind it; compares and stores as a text.
class CmStringWithId : public CmString
{
    CM_DECLARE_REGISTERED_CLASS(CmStringWithId, CmString)

public:
    CmStringWithId() = default;
    CmStringWithId(const char* text, int32_t id) : CmString(text ? text : ""), id(id) {}
    CmStringWithId(const CmStringWithId& other) = default;

    int32_t getId() const { return id; }
    void setId(int32_t value) { id = value; }

private:
    int32_t id = 0;
};

class UStringList;

class UStringListDef : public UMatrixDef
{
    CM_DECLARE_CLASS(UStringListDef, UMatrixDef)

public:
    UStringListDef(CmLinkedList* items, UFont* font, bool translate);
    // The same items, font and flag; no drawing pass.
    UStringListDef(const UStringListDef& other);
    ~UStringListDef() override;

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getCellText(int32_t row) override;
    void beginRows() override;
    void nextRow() override;
    void endRows() override;
    // The edit field's text, when accepted, goes into the selected item.
    void update(CmObject* sender, int32_t code) override;

private:
    CmString* itemAt(int32_t row) const;
    UStringList* list() const;

    CmLinkedList* items;    // the list's
    UFont* font;            // the list's
    CmIterator* rowPass = nullptr;
    bool translate;
};

class UStringList : public UMatrixView
{
    CM_DECLARE_CLASS(UStringList, UMatrixView)

public:
    // List flags.
    static constexpr int32_t kRenameOnDoubleClick = 0x1;
    static constexpr int32_t kRenameOnClick = 0x2;
    static constexpr int32_t kTranslateItems = 0x4;

    // For archives: the fields without a definition or column list.
    UStringList();
    // The height is cut to whole rows; a column title adds a header.
    UStringList(const URect& r, uint64_t style, int32_t listFlags, const char* columnTitle = nullptr);
    UStringList(const UStringList& other);
    UStringList& operator=(const UStringList&) = delete;
    ~UStringList() override;

    int32_t getStringCount() const { return items.count(); }
    // An empty text outside the items.
    const char* getStringAt(int32_t index) const;
    virtual void addString(const char* text);
    // Kept in the order of the shown (translated) texts.
    void addStringSorted(const char* text);
    void insertStringAt(int32_t index, const char* text);
    void setStringAt(int32_t index, const char* text);
    bool removeStringAt(int32_t index);
    virtual bool removeAllStrings();
    // Copies of the strings; the value stays as it is.
    void setStrings(const CmContainer& strings);

    UIntValue* getValue() const { return value; }
    int32_t getSelectedIndex() const;
    // Its target and dependents hear of it.
    void setSelectedIndex(int32_t index);
    void setFont(const UFont& f);
    UFont& getListFont() { return font; }
    int32_t getMarkedRow() const { return markedRow; }
    void setMarkedRow(int32_t row) { markedRow = row; }
    int32_t getListFlags() const { return listFlags; }
    CmLinkedList& getItems() { return items; }
    const CmLinkedList& getItemsConst() const { return items; }

    void selectRow(int32_t row) override;
    void deselectRow(int32_t row) override;
    void deselectAll() override;

    // With a horizontal bar, column 0 grows to the text's width + 6.
    void checkColumnWidth(const char* text);

protected:
    // The value's range and the row count after the items changed.
    void itemsChanged();
    // Through the value's interface, so that its target hears of it.
    void clearSelectionValue();

private:
    int32_t markedRow = -1;
    int32_t listFlags = 0;
    UIntValue* value = nullptr;
    UFont font;
    CmLinkedList items;
};

// Shows translations and keeps the key texts behind them.
class UStringListWithTranslation : public UStringList
{
    CM_DECLARE_CLASS(UStringListWithTranslation, UStringList)

public:
    UStringListWithTranslation() = default;
    UStringListWithTranslation(const URect& r, uint64_t style, const char* columnTitle = nullptr);
    UStringListWithTranslation(const UStringListWithTranslation& other);
    ~UStringListWithTranslation() override = default;

    // Translated: the translation shows and the text is the key; else the
    // text shows and the key name is the key. Sorted by what shows.
    void addString(const char* text, bool translate, const char* keyName);
    using UStringList::addString;
    bool removeAllStrings() override;
    // The shown text or the key behind the item; null for no item.
    const char* getStringAt(int32_t index, bool shown) const;

private:
    CmLinkedList keys;
};

class UListBox;

class UListBoxDef : public UMatrixDef
{
    CM_DECLARE_CLASS(UListBoxDef, UMatrixDef)

public:
    explicit UListBoxDef(UListBox* box) : box(box) {}
    UListBoxDef(const UListBoxDef& other) = default;

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    bool selectRow(int32_t row) override;
    const char* getCellText(int32_t row) override;

private:
    UListBox* box; // not counted
    FString text;
};

// A control over an integer value whose choices show as rows.
class UListBox : public UControl
{
    CM_DECLARE_CLASS(UListBox, UControl)

public:
    UListBox() = default;
    // The name is also the column title.
    UListBox(const URect& r, uint64_t style, const char* name, UValue* value);
    UListBox(const UListBox& other);
    ~UListBox() override = default;

    void update(CmObject* sender, int32_t code) override;

    UMatrixView* getMatrixView() const { return matrix; }
    void setSelfChange(bool state) { selfChange = state; }
    // Row count, selection and column width after the value.
    void synchronize();

private:
    bool selfChange = false;
    UMatrixView* matrix = nullptr; // the subview
};

class UWindow;

// A window of its own that shows texts, offered to loaded components.
class IStringListWindow : public FUnknown
{
public:
    // Also the component's class id.
    static constexpr FUID kIID = FUID::FUIDFromLongs(0xB7FB7C20, 0x9E0311D5, 0xBECC00A0, 0xC9A636BC);

    // 0; 1 when already open.
    virtual tresult open(const char* title) = 0;
    // The others answer kUnexpected before open.
    virtual tresult show(bool state) = 0;
    virtual tresult addString(const char* text) = 0;
    virtual tresult removeAllStrings() = 0;
    // 0 when not open.
    virtual int32_t getStringCount() = 0;

protected:
    ~IStringListWindow() = default;
};

class UStringListWindow : public CmObject, private ICloseWindowNotification
{
    CM_DECLARE_CLASS(UStringListWindow, CmObject)

public:
    UStringListWindow();
    UStringListWindow(const UStringListWindow& other);
    // A visible window stays until the user closes it.
    ~UStringListWindow() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    IStringListWindow* getInterface() { return &face; }
    // The host-class factory: a new component's interface.
    static FUnknown* create();

    tresult open(const char* title);
    tresult show(bool state);
    tresult addString(const char* text);
    tresult removeAllStrings();
    int32_t getStringCount();

private:
    void windowClosed(IWindow* closed) override;

    class Face final : public IStringListWindow
    {
    public:
        explicit Face(UStringListWindow& owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner.queryInterface(iid, object); }
        uint32_t addRef() override { return owner.addRef(); }
        uint32_t release() override { return owner.release(); }
        tresult open(const char* title) override { return owner.open(title); }
        tresult show(bool state) override { return owner.show(state); }
        tresult addString(const char* text) override { return owner.addString(text); }
        tresult removeAllStrings() override { return owner.removeAllStrings(); }
        int32_t getStringCount() override { return owner.getStringCount(); }

    private:
        UStringListWindow& owner;
    };

    Face face;
    UWindow* window = nullptr; // the desktop's
    UStringList* list = nullptr; // in the window
};
