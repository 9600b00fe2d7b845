#pragma once
// The choice of the port a given port is connected to: a menu value that
// watches one port, offers the registered ports of the other direction that
// fit a query, shows the display name of the current partner and follows the
// registry and the watched port. Its option menu shows a popup matrix of its
// own: one row per entry, the chosen port checked and bold, and beside each
// port what it is connected to. The owner reads getSelectedPort when the
// value reports a change and makes the connection itself.

#include <cstdint>
#include <vector>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "host/framework/PPortRegistry.h"

class UMenuItem;

class PPortValue : public UMenuValue
{
    CM_DECLARE_CLASS(PPortValue, UMenuValue)

public:
    PPortValue(PPort* port, const PortQuery& query);
    PPortValue(const PPortValue& other);
    PPortValue& operator=(const PPortValue&) = delete;
    ~PPortValue() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    void update(CmObject* sender, int32_t code) override;
    void toString(FString& out) const override;

    void setPort(PPort* port);
    PPort* getPort() const { return port; }
    const PortQuery& getQuery() const { return query; }
    void selectPort(PPort* chosen);
    void syncToConnection();
    void checkValue();
    PPort* getSelectedPort() const;
    void getItemText(int32_t index, FString& out) const;
    void getCurrentText(FString& out) const;
    void rebuildMenu();
    void clearMenu();
    static const char* getDefaultText();
    bool showPopup(const URect& screenRect);

    // The registry's change of a port: every port value of that kind follows.
    static void updatePortValues(PPort* changed, int32_t code);
    static int32_t countPortValues();

    // Ordering of the offered ports (negative, 0, positive).
    static int32_t comparePortsByType(PPort* a, PPort* b);
    static int32_t comparePortsBySubtype(PPort* a, PPort* b);
    static int32_t comparePortsByDeviceOrder(PPort* a, PPort* b);
    static int32_t comparePortsByPosition(PPort* a, PPort* b);
    static int32_t comparePortsByDirection(PPort* a, PPort* b);
    // "[ name ] [ name ] ..." of the first two connections; false for none.
    static bool getConnectionsText(PPort* port, FString& out);

private:
    class PopupFace final : public IMenuPopup
    {
    public:
        explicit PopupFace(PPortValue& owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner.queryInterface(iid, object); }
        uint32_t addRef() override { return owner.addRef(); }
        uint32_t release() override { return owner.release(); }
        bool showPopup(const URect& screenRect) override { return owner.showPopup(screenRect); }

    private:
        PPortValue& owner;
    };

    PPort* port = nullptr;
    PortQuery query;
    PopupFace popupFace{*this};
};

// The popup's rows: the entries of the value's menu.
class PPortSelectionDef : public UMatrixDef
{
    CM_DECLARE_CLASS(PPortSelectionDef, UMatrixDef)

public:
    explicit PPortSelectionDef(PPortValue* value) : value(value) {}

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    void setView(UMatrixView* view) override;
    // The name column, and a column of connections when any offered port has one.
    UColumnList* createColumns();
    // The check mark in the square of the cell's height at its left.
    static void drawMarker(UDrawPort& port, const URect& cell);
    // The entry at a row, null outside the menu.
    UMenuItem* entryAt(int32_t row) const;
    PPort* portAt(int32_t row) const;

private:
    PPortValue* value; // not counted: the value runs the popup
};
