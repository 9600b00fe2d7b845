#pragma once
// The services list: one row per service component of the service manager,
// with a check box that starts or stops the service, and its name, vendor,
// module, web and contact addresses and version. Web and contact cells open
// the browser or a mail when they hold valid addresses.

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/gui/controls/UMatrixView.h"

class CmContainer;
class FComponentDescription;
class FServiceManager;
class UFont;

class UServiceListDef : public UMatrixDef
{
    CM_DECLARE_CLASS(UServiceListDef, UMatrixDef)

public:
    // Column ids.
    enum : int32_t { kActive, kName, kVendor, kFile, kPath, kWebsite, kContact, kVersion, kColumnCount };

    // Filled from the library's service manager.
    UServiceListDef();
    UServiceListDef(const UServiceListDef& other);
    ~UServiceListDef() override;

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    // Always false: a click starts or stops the service, or opens an address.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    bool onMouseOverCell(int32_t column, int32_t row) override;
    void setView(UMatrixView* view) override;

    FComponentDescription* getDescription(int32_t row) const;
    int32_t getCount() const { return descriptions.count(); }

private:
    CmArray descriptions; // not owned
};

// The text of columns 1 to 7; empty for another id.
const char* getServiceCellText(FComponentDescription* description, int32_t column);
// The widest cell text of the column in the font + 8; 0 for an empty container.
int32_t getServiceColumnWidth(const CmContainer& descriptions, int32_t column, const UFont& font);
// Null when no category has a service component.
UMatrixView* makeServicesListView(FServiceManager* manager, UView* parent);
