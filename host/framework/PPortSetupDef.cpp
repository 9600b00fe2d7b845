/*
 * Shows the registry's ports as a table in which the user renames ports and switches their
 * visibility. The rows are a sorted copy of what the query matches, each holding a reference, and
 * they are rebuilt whenever the registry reports a change. Edits go to the port itself and not to
 * the row. Because rows can change while a name field or a question is open, the edited port is
 * held by reference and checked with showsPort before it is changed.
 */
#include "host/framework/PPortSetupDef.h"

#include <algorithm>

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"

namespace pportsetupdef {

constexpr int32_t kEditStyle = 2;
constexpr int32_t kListFont = 9;

// The port's current text of a name column (the port's own face hands out
// texts that the next call overwrites).
FString systemName(PPort* port)
{
    return port->getSystemName();
}

FString deviceName(PPort* port)
{
    FString out;
    port->getDeviceName(out);
    return out;
}

// The colour the skin gives the name columns of ports of that direction.
bool skinColor(PPort* port, UColor& out)
{
    // Without a wizard, a description or a colour of that name the result is false, and the caller
    // draws with the pen it has.
    UIWizard* wizard = UIWizard::getCurrent();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    return description && description->findColor(port->isOutput() ? "inputPortColor" : "outputPortColor", out);
}

} // namespace pportsetupdef

using namespace pportsetupdef;

PPortSetupDef::PPortSetupDef(const PortQuery& q) : query(q)
{
    // Overrides the caller's choice: hidden ports need a row too, or a port hidden here could not
    // be shown again.
    query.visibility = PortQuery::kAnyVisibility;
    PPortRegistry::instance().addDependent(this);
    rebuildRows();
}

PPortSetupDef::PPortSetupDef(const PPortSetupDef& other) : UMatrixDef(other), query(other.query)
{
    // The copy takes its own reference to each port, since both objects release their rows. A
    // rename in progress stays with the original.
    for (PPort* port : other.rows) {
        port->addReference();
        rows.push_back(port);
    }
    PPortRegistry::instance().addDependent(this);
}

PPortSetupDef::~PPortSetupDef()
{
    // Leaves the registry first, so no update can rebuild the rows while they are being released.
    PPortRegistry::instance().removeDependent(this);
    endRename();
    clearRows();
}

void PPortSetupDef::clearRows()
{
    for (PPort* port : rows)
        port->removeReference();
    rows.clear();
}

PPort* PPortSetupDef::getRow(int32_t row) const
{
    return row >= 0 && row < int32_t(rows.size()) ? rows[size_t(row)] : nullptr;
}

bool PPortSetupDef::showsPort(PPort* port) const
{
    // Both tests are needed. A port that has just left the registry can still stand in a row until
    // the next rebuild, and a registered port may not match the query.
    return port && (port->getFlags() & PPort::kRegistered) && std::find(rows.begin(), rows.end(), port) != rows.end();
}

int32_t PPortSetupDef::comparePortsByDevice(PPort* a, PPort* b)
{
    return deviceName(a).compare(deviceName(b).text());
}

int32_t PPortSetupDef::comparePortsBySystemName(PPort* a, PPort* b)
{
    return systemName(a).compare(systemName(b).text());
}

void PPortSetupDef::rebuildRows()
{
    clearRows();
    // Audio ports of one device and direction keep the registry's order, others are sorted by
    // system name. Registered as "Left" then "Center", audio ports stay so, while ports of another
    // type become "Center", "Left".
    const bool audio = query.type.equals("audio");
    std::vector<PPort*> sorted;
    PPortRegistry& registry = PPortRegistry::instance();
    for (int32_t i = 0; i < registry.countPorts(); ++i) {
        PPort* port = registry.getPort(i);
        if (!port || !query.matches(port))
            continue;
        // After the ports that compare equal: ties keep the registry's order.
        auto before = [&](PPort* other) {
            int32_t c = comparePortsByDevice(port, other);
            // Within a device, ports whose isOutput is true come before the others.
            if (!c)
                c = port->isOutput() == other->isOutput() ? 0 : port->isOutput() ? -1 : 1;
            if (!c && !audio)
                c = comparePortsBySystemName(port, other);
            return c < 0;
        };
        // Each port goes in front of the first one it sorts strictly before. With devices A and C
        // listed, a port of B lands before C, and a second equal port of A lands behind the first.
        sorted.insert(std::find_if(sorted.begin(), sorted.end(), before), port);
    }
    for (PPort* port : sorted) {
        port->addReference();
        rows.push_back(port);
    }
}

UColumnList* PPortSetupDef::createColumns()
{
    auto* columns = new UColumnList(3);
    // The order of these calls has to agree with the column constants that getCellText, drawCell
    // and editCell go by.
    columns->addColumn(100, translateText("Device"), 30);
    columns->addColumn(35, translateText("I/O"), 30);
    columns->addColumn(190, translateText("Port System Name"), 30);
    columns->addColumn(150, translateText("Show As"), 30);
    columns->addColumn(50, translateText("Visible"), 30);
    columns->addColumn(50, translateText("State"), 50);
    return columns;
}

void PPortSetupDef::setView(UMatrixView* v)
{
    UMatrixDef::setView(v);
    // Rows were already built in the constructor, so a newly attached view has to be told their
    // count; a null view means detaching.
    if (v)
        v->setRowCount(countRows());
}

void PPortSetupDef::getCellText(PPort* port, int32_t column, FString& out)
{
    out.assign("");
    switch (column) {
    case kDeviceColumn:
        out = deviceName(port);
        break;
    case kDirectionColumn:
        out.assign(translateText(port->isOutput() ? "In" : "Out"));
        break;
    case kSystemNameColumn:
        out = systemName(port);
        break;
    case kShowAsColumn:
        // An empty user name means none was given, so the system name stands in.
        out = port->getUserName();
        if (out.isEmpty())
            out = systemName(port);
        break;
    case kStateColumn: {
        // A port counts as active only with at least one connection and without kInactive: two
        // connections and the flag set still read "Inactive".
        const bool inactive = port->countConnections() == 0 || (port->getFlags() & PPort::kInactive);
        out.assign(translateText(inactive ? "Inactive" : "Active"));
        break;
    }
    default:
        break;
    }
}

void PPortSetupDef::update(CmObject* sender, int32_t code)
{
    // The code is not looked at: a new name or visibility can change order and content just as a
    // new port does.
    if (sender == &PPortRegistry::instance()) {
        rebuildRows();
        if (UMatrixView* v = getView()) {
            UMatrixView::OffscreenScope held(v);
            v->setRowCount(countRows());
            v->invalidate();
        }
        return;
    }
    // The null check matters while no rename is open: a null sender would otherwise equal the null
    // editValue.
    if (sender && sender == editValue) {
        FString text;
        editValue->toString(text);
        finishRename(text.text());
        return;
    }
    UMatrixDef::update(sender, code);
}

void PPortSetupDef::finishRename(const char* text)
{
    // The rows may have been rebuilt while the field was open: the rename
    // goes to the port it was started on, or nowhere when that one left.
    PPort* port = editedPort;
    if (!showsPort(port))
        return;
    // Held because a new name can set off a registry change, and with it a rebuild of the rows,
    // before the call returns.
    port->addReference();
    // Typing the system name itself clears the user name. For a port called "In 1", entering "In
    // 1" stores none, while "Mic" is stored.
    if (systemName(port).compare(text ? text : "") != 0)
        port->setUserName(text);
    else
        port->setUserName(nullptr);
    port->removeReference();
}

void PPortSetupDef::endRename()
{
    if (editValue) {
        // The dependency is cut before the reference is given up, so a late change of the old
        // value cannot reach this object.
        editValue->removeDependent(this);
        editValue->removeReference();
        editValue = nullptr;
    }
    if (editedPort) {
        editedPort->removeReference();
        editedPort = nullptr;
    }
}

bool PPortSetupDef::editCell(const URect& cell, int32_t column, int32_t row, bool doubleClick)
{
    PPort* port = getRow(row);
    if (!port)
        return true;
    if (column == kShowAsColumn) {
        UMatrixView* v = getView();
        if (!v)
            return true;
        // Only one rename is tracked at a time; the references of the previous one are given back
        // before the members are set anew.
        endRename();
        FString shown;
        getCellText(port, kShowAsColumn, shown);
        URect field(cell);
        field.left += 1;
        field.right -= 1;
        field.bottom -= 1;
        auto* edit = new UTextEdit(field, kEditStyle, shown.text(), FString(), 0);
        if (UScheme* scheme = v->getScheme())
            edit->setFont(scheme->getFont(kListFont));
        // The port and the value are recorded before the field is handed to the view, so the first
        // change it reports finds both.
        editedPort = port;
        editedPort->addReference();
        if (UValue* value = edit->getValue()) {
            editValue = value;
            editValue->addReference();
            editValue->addDependent(this);
        }
        v->setEditControl(edit, true);
        return true;
    }
    if (column != kVisibleColumn)
        return true;
    if (doubleClick)
        return false;
    // The question runs a loop of its own: the port is held through it, and
    // the answer counts only for a port still shown.
    port->addReference();
    // Here it means "go ahead", also for showing a hidden port. Only a visible port with
    // connections that count leads to a question.
    bool hide = true;
    if (port->isVisible()) {
        std::vector<PPort*> used;
        // Partners are gathered in a list of their own, because disconnecting changes the
        // connections being counted here. A port connected only to "merged" partners is hidden
        // without a question.
        for (int32_t i = 0; i < port->countConnections(); ++i)
            if (PPort* partner = port->getConnection(i); partner && !partner->isSubtype("merged"))
                used.push_back(partner);
        if (!used.empty()) {
            for (PPort* partner : used)
                partner->addReference();
            const int32_t answer
                = showAlert(translateText("The port is currently used!\nHiding it will disconnect it."),
                    translateText("Hide"), translateText("Cancel"));
            // Answer 2 is the second button, Cancel. After it, or when the port has left
            // meanwhile, nothing is disconnected, but the partners are still released.
            hide = answer != 2 && showsPort(port);
            for (PPort* partner : used) {
                if (hide)
                    port->disconnect(partner);
                partner->removeReference();
            }
        }
    }
    // Checked once more, since the disconnecting above may itself have changed which ports are
    // shown.
    if (hide && showsPort(port))
        port->setVisible(!port->isVisible());
    port->removeReference();
    return true;
}

void PPortSetupDef::drawCheckBox(UDrawPort& port, const URect& cell, bool checked)
{
    UScheme* scheme = getView() ? getView()->getScheme() : UScheme::getCurrent();
    if (!scheme)
        return;
    // The box is a square of at most 13, centred in the cell. A cell 50 wide and 17 high gets side
    // 13 at offset 18, 2; one only 10 high gets side 10.
    const int32_t side = std::min(cell.getHeight(), 13);
    const int32_t left = cell.left + (cell.getWidth() - side) / 2, top = cell.top + (cell.getHeight() - side) / 2;
    scheme->drawCheckBox(port, URect(left, top, left + side, top + side), checked, scheme->getColor(13), side);
}

bool PPortSetupDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    PPort* shown = getRow(row);
    if (!shown)
        return true;
    const UFont savedFont = port.getFont();
    if (column == kVisibleColumn) {
        drawCheckBox(port, cell, shown->isVisible());
    } else {
        FString text;
        getCellText(shown, column, text);
        const UPen savedPen = port.getPen();
        UColor color;
        // Only columns up to kSystemNameColumn take the skin's colour, so this test depends on the
        // numeric order of the column constants.
        const bool tinted = column <= kSystemNameColumn && skinColor(shown, color);
        if (tinted)
            port.setPen(UPen(color));
        port.drawStringAligned(text.text(), cell, 1, 0);
        if (tinted)
            port.setPen(savedPen);
    }
    port.setFont(savedFont);
    return true;
}
