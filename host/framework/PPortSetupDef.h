#pragma once
// The port setup: every registered port of one kind in a matrix (device,
// direction, system name, the name the user gave it, visible in the port
// menus, in use). "Show As" is edited in place to rename a port, "Visible"
// hides or shows it. The definition follows the port registry.

#include <cstdint>
#include <vector>

#include "framework/gui/controls/UMatrixView.h"
#include "host/framework/PPortRegistry.h"

class UColumnList;
class UValue;

class PPortSetupDef : public UMatrixDef
{
    CM_DECLARE_CLASS(PPortSetupDef, UMatrixDef)

public:
    enum Column : int32_t
    {
        kDeviceColumn = 0,
        kDirectionColumn = 1,
        kSystemNameColumn = 2,
        kShowAsColumn = 3,
        kVisibleColumn = 4,
        kStateColumn = 5,
    };

    explicit PPortSetupDef(const PortQuery& query);
    PPortSetupDef(const PPortSetupDef& other);
    PPortSetupDef& operator=(const PPortSetupDef&) = delete;
    ~PPortSetupDef() override;

    void update(CmObject* sender, int32_t code) override;
    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool doubleClick) override;
    void setView(UMatrixView* view) override;

    void rebuildRows();
    // A new column list for the matrix view (the caller's reference).
    static UColumnList* createColumns();

    int32_t countRows() const { return int32_t(rows.size()); }
    PPort* getRow(int32_t row) const;
    const PortQuery& getQuery() const { return query; }
    // The port whose "Show As" text is being edited; null when none.
    PPort* getEditedPort() const { return editedPort; }
    // The finished text of the rename field.
    void finishRename(const char* text);
    // The text of a cell's column for the port ("Show As" shown as edited).
    static void getCellText(PPort* port, int32_t column, FString& out);

    // The scheme's check box in the middle of the cell.
    void drawCheckBox(UDrawPort& port, const URect& cell, bool checked);

    static int32_t comparePortsByDevice(PPort* a, PPort* b);
    static int32_t comparePortsBySystemName(PPort* a, PPort* b);

private:
    void clearRows();
    void endRename();
    // Whether the port is still one of the rows.
    bool showsPort(PPort* port) const;

    std::vector<PPort*> rows; // a reference per row
    PortQuery query;
    // The rename in progress: its port (referenced) and the field's value.
    PPort* editedPort = nullptr;
    UValue* editValue = nullptr;
};
