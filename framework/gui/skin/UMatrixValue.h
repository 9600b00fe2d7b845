#pragma once
// A module's table in a skin's matrix view. The module makes a UMatrixValue
// through the host-class registry, hands it a source of cell data and binds
// it by name to a "matrix" element; the element's columns become the value's
// column definitions. UPlugMatrixDef draws each cell from the source by its
// column's kind, lets the user edit text cells in place and toggle the others,
// and writes changes back. The value's integer is the selected row.

#include <vector>

#include "framework/core/FString.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/value/UValue.h"

class UBitmap;
class UMatrixValue;

// Implemented by the module; rows count from 0, texts stay the source's.
class IPlugMatrixSource : public FUnknown
{
public:
    virtual tresult getCellString(int32_t row, const char* column, const char** text) = 0;
    virtual tresult setCellString(int32_t row, const char* column, const char* text) = 0;
    virtual tresult getCellFlag(int32_t row, const char* column, bool* flag) = 0;
    virtual tresult setCellFlag(int32_t row, const char* column, bool flag) = 0;

protected:
    ~IPlugMatrixSource() = default;
};

class IMatrixValue : public FUnknown
{
public:
    static constexpr FUID kIID{0x27394E7F, 0x5D124630, 0x9A0A04BB, 0xC58F9AAF};
    virtual void setSource(IPlugMatrixSource* source) = 0;
    virtual void setRowCount(int32_t count) = 0;
    virtual void invalidateRow(int32_t row) = 0;
    virtual void selectRow(int32_t row) = 0;
    virtual void deselectRow(int32_t row) = 0;
    virtual int32_t getRowCount() = 0;
    virtual bool isRowSelected(int32_t row) = 0;
    virtual int32_t getSelectedRow() = 0;
    virtual void showCell(const char* column, int32_t row) = 0;

protected:
    ~IMatrixValue() = default;
};

inline constexpr FUID kMatrixValueClassID{0x41D044E8, 0x3C8641ED, 0x8C35949E, 0xA64E65FF};

class UPlugColDef : public CmObject
{
    CM_DECLARE_CLASS(UPlugColDef, CmObject)

public:
    static constexpr int32_t kText = 1, kCounter = 2, kCheckBox = 4, kCheckMark = 8, kBitmap = 16;
    static constexpr int32_t kKindMask = 0xFFFF;
    static constexpr int32_t kEdit = 0x10000, kDoubleClick = 0x20000;

    // The bitmap gets a reference of the column's own.
    UPlugColDef(const char* name = nullptr, int32_t kindAndFlags = 0, int32_t alignment = 0, UBitmap* bitmap = nullptr);
    UPlugColDef(const UPlugColDef& other);
    ~UPlugColDef() override;

    const FString& getName() const { return name; }
    int32_t getKind() const { return kindAndFlags & kKindMask; }
    int32_t getKindAndFlags() const { return kindAndFlags; }
    int32_t getAlignment() const { return alignment; }
    UBitmap* getBitmap() const { return bitmap; }
    void setBitmap(UBitmap* bitmap);

private:
    FString name;
    int32_t kindAndFlags = 0;
    int32_t alignment = 0;
    UBitmap* bitmap = nullptr;
};

class UPlugMatrixDef : public UMatrixDef
{
    CM_DECLARE_CLASS(UPlugMatrixDef, UMatrixDef)

public:
    explicit UPlugMatrixDef(UMatrixValue* owner = nullptr);
    UPlugMatrixDef(const UPlugMatrixDef& other);
    ~UPlugMatrixDef() override;

    bool drawCell(UDrawPort& port, const URect& r, int32_t column, int32_t row) override;
    bool editCell(const URect& r, int32_t column, int32_t row, bool fromKeyboard) override;
    bool selectRow(int32_t row) override;
    void setView(UMatrixView* view) override;
    void update(CmObject* sender, int32_t code) override;

    void addColumn(const char* name, int32_t kindAndFlags, int32_t alignment, UBitmap* bitmap);
    int32_t findColumn(const char* name) const;
    void removeAllColumns();
    int32_t countColumns() const { return int32_t(columns.size()); }
    UPlugColDef* getColumn(int32_t index) const;
    // The old source released, the new one referenced.
    void setSource(IPlugMatrixSource* source);
    IPlugMatrixSource* getSource() const { return source; }
    void setRowCount(int32_t n);
    int32_t getRowCount() const;
    UMatrixValue* getOwner() const { return owner; }
    void setOwner(UMatrixValue* value) { owner = value; }

private:
    IPlugMatrixSource* source = nullptr;
    UMatrixValue* owner = nullptr;
    std::vector<UPlugColDef*> columns; // owned
    int32_t rowCount = 0;
};

class UMatrixValue : public UValue
{
    CM_DECLARE_CLASS(UMatrixValue, UValue)

public:
    UMatrixValue();
    UMatrixValue(const UMatrixValue& other);
    ~UMatrixValue() override;

    tresult queryInterface(const FUID& iid, void** object) override;

    int32_t getValue() const override;
    void setValue(int32_t row) override;
    int32_t getMin() const override { return 0; }
    void setMin(int32_t) override {}
    int32_t getMax() const override;
    void setMax(int32_t value) override;

    UPlugMatrixDef* getDefinition() const { return definition; }
    IMatrixValue* getMatrixInterface() { return &matrix; }

    // The host-class registry's maker: a new value's IValue2 face.
    static FUnknown* create();

private:
    UMatrixView* view() const { return definition ? definition->getView() : nullptr; }

    struct Matrix : IMatrixValue
    {
        explicit Matrix(UMatrixValue* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        void setSource(IPlugMatrixSource* source) override;
        void setRowCount(int32_t count) override;
        void invalidateRow(int32_t row) override;
        void selectRow(int32_t row) override;
        void deselectRow(int32_t row) override;
        int32_t getRowCount() override;
        bool isRowSelected(int32_t row) override;
        int32_t getSelectedRow() override;
        void showCell(const char* column, int32_t row) override;
        UMatrixValue* owner;
    };
    Matrix matrix{this};
    UPlugMatrixDef* definition = nullptr;
};
