/*
 * Keeps a menu value in step with the connection of one watched port and runs the popup in which
 * the user picks another partner. The value is the registry index of the partner, with 0 for no
 * connection; menu entries carry the same index as their tag, so a pick travels from popup row to
 * entry to value. Changes come in on two paths: update hears the watched port, and
 * updatePortValues walks the list that the main constructor fills. showPopup has to fill the menu
 * first, because the popup's rows, column widths and ports are read out of it, and it empties the
 * menu at the end.
 */
#include "host/framework/PPortValue.h"

#include <algorithm>
#include <cstring>

#include "framework/core/CmArray.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UTextLayout.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UScheme.h"
#include "host/framework/PDevice.h"

namespace {

// Every live port value, in order of construction (no references).
std::vector<PPortValue*>& portValues()
{
    // Built at first use, so a port value constructed during static initialisation still finds the
    // list.
    static std::vector<PPortValue*> list;
    return list;
}

constexpr int32_t kListFont = 9;
constexpr int32_t kPortMetricMargin = 0, kPortMetricScrollBar = 6, kPortMetricRowHeight = 7;
constexpr int32_t kVisibleRows = 12;
constexpr uint64_t kPopupStyle = 0x8000010, kPopupScrollStyle = 0x8000012;
constexpr const char* kSeparator = "~-~";

int32_t portMetric(UScheme* scheme, int32_t index)
{
    return scheme ? scheme->getMetric(index) : 0;
}

// The row height of the popup: never 0, which would divide by zero.
int32_t rowHeight(UScheme* scheme)
{
    return std::max(portMetric(scheme, kPortMetricRowHeight), 1);
}

// The bold bit is added to the style the scheme's font already has, so an italic font, for
// instance, stays italic.
UFont listFont(UScheme* scheme, bool bold)
{
    UFont font = scheme ? scheme->getFont(kListFont) : UFont();
    if (bold)
        font.setStyle(int16_t(font.getStyle() | UFont::kBold));
    return font;
}

int32_t textWidth(const char* text, const UFont& font)
{
    UPoint size;
    UTextLayout::measureTextSize(text ? text : "", font, size);
    return size.x;
}

// A null string counts as empty and so sorts ahead of any text; the order is that of the bytes,
// not of a language.
int32_t compareBytes(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "");
}

// The rank is the place in the table, 0 for "merged" and 3 for "system". Null or a subtype outside
// the table gives -1, which sends comparePortsBySubtype to the byte order.
int32_t subtypeRank(const char* subtype)
{
    static const char* const order[] = {"merged", "virtual", "proxy", "system", "extern", "side"};
    for (int32_t i = 0; i < int32_t(std::size(order)); ++i)
        if (subtype && std::strcmp(subtype, order[i]) == 0)
            return i;
    return -1;
}

// Inputs and outputs are counted separately, so two positions can be compared only between ports
// of one direction. A port its device does not list gets -1 and sorts first.
int32_t positionInDevice(PDevice* device, PPort* port)
{
    const bool input = !port->isOutput();
    const int32_t count = input ? device->countInputs() : device->countOutputs();
    for (int32_t i = 0; i < count; ++i)
        if ((input ? device->getInput(i) : device->getOutput(i)) == port)
            return i;
    return -1;
}

// The rows of the popup: a separator under the pointer yields the entry below
// it.
class SelectionClient : public UMatrixPopupClient
{
public:
    SelectionClient(UMatrixView* view, PPortSelectionDef* def) : UMatrixPopupClient(view), def(def) {}

    // Moves item forward in place. In a menu of "Not Connected", separator, port, a pointer on row
    // 1 reports row 2. A separator with nothing below it runs to the end of the menu and reports
    // no hit.
    bool findItemAt(const UPoint& p, int32_t& item, int32_t& subItem) override
    {
        if (!UMatrixPopupClient::findItemAt(p, item, subItem))
            return false;
        while (UMenuItem* entry = def->entryAt(item)) {
            if (!entry->isSeparator())
                return true;
            ++item;
        }
        return false;
    }

private:
    PPortSelectionDef* def;
};

} // namespace

// ---- PPortValue ----

PPortValue::PPortValue(PPort* watched, const PortQuery& q) : UMenuValue(nullptr, true), query(q)
{
    // The exclusion goes into the value's own copy of the query; the caller's query stays as it
    // was.
    query.addExclusion("alias");
    // The port is set before the value joins the list, so updatePortValues cannot reach a value
    // that is still being built.
    setPort(watched);
    portValues().push_back(this);
}

// The copied query already has the exclusion and the direction. popupFace is left to its default
// initialiser and so refers to the copy, not to the value copied from.
PPortValue::PPortValue(const PPortValue& other) : UMenuValue(other), query(other.query)
{
    // A copy watches the same port but does not join the list of port values.
    port = other.port;
    // Takes the same pair, reference and dependency, that setPort takes, because the destructor
    // gives both back through setPort(nullptr).
    if (port) {
        port->addReference();
        port->addDependent(this);
    }
}

PPortValue::~PPortValue()
{
    // Once out of the list the value is skipped by a running updatePortValues, which looks up each
    // entry of its snapshot again. For a copy nothing is found and the erased range is empty.
    auto& list = portValues();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    setPort(nullptr);
}

tresult PPortValue::queryInterface(const FUID& iid, void** object)
{
    // The popup interface is a member object whose addRef and release forward to the value, so the
    // reference is counted on the value itself.
    if (object && iid == IMenuPopup::kIID) {
        addRef();
        *object = static_cast<IMenuPopup*>(&popupFace);
        return kResultOk;
    }
    return UMenuValue::queryInterface(iid, object);
}

// The old port is let go before the next one is referenced, so the caller needs a hold of its own
// on the port it passes in.
void PPortValue::setPort(PPort* next)
{
    if (port) {
        port->removeDependent(this);
        port->removeReference();
    }
    port = next;
    if (!port)
        return;
    port->addReference();
    port->addDependent(this);
    // Partners lie on the opposite side: a watched output asks for inputs, a watched input for
    // outputs.
    query.direction = port->isOutput() ? PortQuery::kInputs : PortQuery::kOutputs;
    // Without a partner the value keeps its former index here; syncToConnection is the call that
    // turns a missing connection into 0.
    if (PPort* partner = port->getRegisteredConnection())
        selectPort(partner);
}

// An index equal to the present one returns early and so sets nothing; null selects the "Not
// Connected" entry, 0.
void PPortValue::selectPort(PPort* chosen)
{
    if (chosen && chosen->getIndex() == getValue())
        return;
    setValue(chosen ? chosen->getIndex() : 0);
}

void PPortValue::syncToConnection()
{
    if (port)
        selectPort(port->getRegisteredConnection());
}

// updatePortValues calls this right after syncToConnection, so the target is notified here only if
// the value still differs from the real connection.
void PPortValue::checkValue()
{
    if (!port)
        return;
    PPort* partner = port->getRegisteredConnection();
    if ((partner ? partner->getIndex() : 0) != getValue())
        notifyTarget();
}

PPort* PPortValue::getSelectedPort() const
{
    return getValue() == 0 ? nullptr : PPortRegistry::instance().getPortByIndex(getValue());
}

// Reacts to the watched port alone. Other senders and codes are dropped without a call to the base
// class.
void PPortValue::update(CmObject* sender, int32_t code)
{
    if (sender && sender == port && code == kChanged)
        syncToConnection();
}

// An index that the registry no longer resolves reads as not connected, just like 0.
void PPortValue::getItemText(int32_t index, FString& out) const
{
    if (PPort* p = index ? PPortRegistry::instance().getPortByIndex(index) : nullptr)
        p->getDisplayName(out);
    else
        out.assign(getDefaultText());
}

// With a watched port the text shows its real partner, not the value, so a choice becomes visible
// once the connection exists. Without a port the value decides.
void PPortValue::getCurrentText(FString& out) const
{
    PPort* shown = port ? port->getRegisteredConnection() : getSelectedPort();
    if (shown)
        shown->getDisplayName(out);
    else
        out.assign(getDefaultText());
}

void PPortValue::toString(FString& out) const
{
    getCurrentText(out);
}

const char* PPortValue::getDefaultText()
{
    return translateText("Not Connected");
}

void PPortValue::clearMenu()
{
    getMenu()->removeAllItems();
}

// isType decides equality; the byte order merely separates types it calls different.
int32_t PPortValue::comparePortsByType(PPort* a, PPort* b)
{
    if (a->isType(b->getType()))
        return 0;
    return compareBytes(a->getType(), b->getType());
}

// When both subtypes are in the table their ranks decide: "virtual" (1) against "system" (3) gives
// -2, so the virtual port comes first. If either is outside the table, the bytes decide.
int32_t PPortValue::comparePortsBySubtype(PPort* a, PPort* b)
{
    if (a->isSubtype(b->getSubtype()))
        return 0;
    const int32_t ra = subtypeRank(a->getSubtype()), rb = subtypeRank(b->getSubtype());
    if (ra >= 0 && rb >= 0)
        return ra - rb;
    return compareBytes(a->getSubtype(), b->getSubtype());
}

// Returns 0 for ports of one device or without a device, which leaves the decision to the next
// comparison in rebuildMenu.
int32_t PPortValue::comparePortsByDeviceOrder(PPort* a, PPort* b)
{
    auto* da = cmCast<PDevice>(a->getOwner());
    auto* db = cmCast<PDevice>(b->getOwner());
    if (!da || !db || da == db)
        return 0;
    return da->getIndex() - db->getIndex();
}

int32_t PPortValue::comparePortsByPosition(PPort* a, PPort* b)
{
    auto* device = cmCast<PDevice>(a->getOwner());
    if (!device || device != b->getOwner())
        return 0;
    return positionInDevice(device, a) - positionInDevice(device, b);
}

// Puts outputs before inputs. rebuildMenu uses it to place separators, not to sort.
int32_t PPortValue::comparePortsByDirection(PPort* a, PPort* b)
{
    if (a->isOutput() == b->isOutput())
        return 0;
    return a->isOutput() ? -1 : 1;
}

// Leaves out untouched when it returns false. Three connections A, B and C give "[ A ] [ B ] ...",
// and a missing partner leaves its brackets empty.
bool PPortValue::getConnectionsText(PPort* p, FString& out)
{
    const int32_t count = p ? p->countConnections() : 0;
    if (count == 0)
        return false;
    out.assign("");
    for (int32_t i = 0; i < std::min(count, 2); ++i) {
        FString name;
        if (PPort* partner = p->getConnection(i))
            partner->getDisplayName(name);
        out.appendString("[ ");
        out.appendString(name);
        out.appendString(" ] ");
    }
    if (count > 2)
        out.appendString("...");
    return true;
}

void PPortValue::rebuildMenu()
{
    CmArray found;
    PPortRegistry::instance().findPorts(query, found);
    std::vector<PPort*> ports;
    for (int32_t i = 0; i < found.count(); ++i)
        ports.push_back(static_cast<PPort*>(found.at(i)));
    // The current partner is added even if the query leaves it out; otherwise the popup could not
    // show what the port is connected to.
    if (port)
        if (PPort* partner = port->getRegisteredConnection();
            partner && std::find(ports.begin(), ports.end(), partner) == ports.end())
            ports.push_back(partner);
    // The first comparison that is not 0 decides. The sort is stable, so ports equal in all four
    // keep the order in which the registry found them.
    std::stable_sort(ports.begin(), ports.end(), [](PPort* a, PPort* b) {
        for (auto compare :
            {&comparePortsByType, &comparePortsBySubtype, &comparePortsByDeviceOrder, &comparePortsByPosition})
            if (const int32_t c = compare(a, b))
                return c < 0;
        return false;
    });
    UMenu* menu = getMenu();
    menu->removeAllItems();
    // Tag 0 is the value for no connection, so choosing this entry needs no special case later.
    menu->addItem(getDefaultText(), 0);
    if (!ports.empty())
        menu->addItem(kSeparator);
    // The sort has put ports of like type and subtype together, so comparing neighbours is enough
    // to find where a group ends.
    for (size_t i = 0; i < ports.size(); ++i) {
        PPort* p = ports[i];
        if (i > 0) {
            PPort* previous = ports[i - 1];
            if (comparePortsByDirection(p, previous) || comparePortsByType(p, previous)
                || comparePortsBySubtype(p, previous))
                menu->addItem(kSeparator);
        }
        FString name;
        p->getDisplayName(name);
        menu->addItem(name.text(), p->getIndex());
    }
    updateRange();
}

bool PPortValue::showPopup(const URect& screenRect)
{
    rebuildMenu();
    UMenu* menu = getMenu();
    const int32_t entries = menu->countItems();
    auto* def = new PPortSelectionDef(this);
    UColumnList* columns = def->createColumns();
    UScheme* scheme = UScheme::getCurrent();
    const int32_t row = rowHeight(scheme), frame = portMetric(scheme, kPortMetricMargin);
    int32_t width = 0;
    for (int32_t i = 0; i < columns->getColumnCount(); ++i)
        width += columns->getColumn(i)->getWidth();
    URect bounds(screenRect.left, screenRect.top, screenRect.left + width, screenRect.top + entries * row + frame);
    const URect screen = UDesktop::getInstance() ? UDesktop::getInstance()->getScreenRect() : URect();
    bool scrolls = false;
    // An empty screen rectangle, as without a desktop, skips the fitting. Ten rows of 20 with a
    // frame of 4 at top 900 on a screen ending at 1000 need 204, so the popup moves up to 796 and
    // fits without scrolling.
    if (!screen.isEmpty() && bounds.bottom > screen.bottom) {
        const int32_t wanted = std::min(entries, kVisibleRows) * row + frame;
        if (bounds.top + wanted > screen.bottom)
            bounds.top = std::max(screen.top, screen.bottom - wanted);
        bounds.bottom = bounds.top + entries * row + frame;
        if (bounds.bottom > screen.bottom) {
            // Reached when the full list is still too tall. With screen bottom 1000, top 700, rows
            // of 20 and a frame of 4, 296 / 20 + 1 gives 15 rows and a bottom of 1000.
            const int32_t rows = (screen.bottom - bounds.top - frame) / row + 1;
            bounds.bottom = bounds.top + rows * row;
            bounds.right += portMetric(scheme, kPortMetricScrollBar);
            scrolls = true;
        }
    }
    auto* view = new UMatrixView(URect(0, 0, bounds.getWidth(), bounds.getHeight()),
        scrolls ? kPopupScrollStyle : kPopupStyle, def, columns, 0, 0);
    // The chosen port's entry; without one the first entry of a port that is
    // free.
    int32_t current = -1;
    PPort* selected = getSelectedPort();
    for (int32_t i = 0; i < entries && current < 0; ++i)
        if (PPort* p = def->portAt(i); selected ? p == selected : p && p->countConnections() == 0)
            current = i;
    // If neither search finds a row, the popup starts on row 0, "Not Connected".
    current = std::max(current, 0);
    view->setCurrentRow(current);
    view->makeCellVisible(0, current);
    int32_t item = -1, sub = -1;
    SelectionClient client(view, def);
    addReference(); // the choice may make the owner drop the value
    const bool chosen = client.runPopup(URect(bounds.left, bounds.top, bounds.left + 1, bounds.top + 1), item, sub, 0);
    view->release();
    // Popup rows and menu positions have the same numbers, so the pick can be read from the menu
    // although the view has been released.
    if (chosen)
        if (UMenuItem* entry = menu->getItemAtPosition(item); entry && !entry->isSeparator()) {
            beginEdit();
            getIValue2()->setValue(entry->getTag());
            endEdit();
        }
    // The menu may be emptied only now that the tag has been read. Dropping the reference comes
    // last, since it may delete the value.
    clearMenu();
    removeReference();
    return true;
}

void PPortValue::updatePortValues(PPort* changed, int32_t code)
{
    // A value's target may destroy other values while it hears of the change
    // (a dialog that closes): walk a copy and skip those gone meanwhile.
    const std::vector<PPortValue*> snapshot = portValues();
    for (PPortValue* value : snapshot) {
        auto& live = portValues();
        if (std::find(live.begin(), live.end(), value) == live.end())
            continue;
        // A value that watches no port is not filtered by type, and a null changed port filters
        // out none.
        if (value->port && changed && !value->port->isType(changed->getType()))
            continue;
        value->addReference();
        // A new user name leaves connections alone, so such a value just reports a change to
        // refresh its text. The reference taken above keeps it alive while its listeners run.
        if (code != PPortRegistry::kUserNameChanged) {
            value->syncToConnection();
            value->checkValue();
        }
        value->changed(kChanged);
        value->removeReference();
    }
}

int32_t PPortValue::countPortValues()
{
    return int32_t(portValues().size());
}

// ---- PPortSelectionDef ----

UMenuItem* PPortSelectionDef::entryAt(int32_t row) const
{
    return value && row >= 0 ? value->getMenu()->getItemAtPosition(row) : nullptr;
}

// Separators and "Not Connected" (tag 0) have no port and give null.
PPort* PPortSelectionDef::portAt(int32_t row) const
{
    UMenuItem* entry = entryAt(row);
    if (!entry || entry->isSeparator() || entry->getTag() == 0)
        return nullptr;
    return PPortRegistry::instance().getPortByIndex(entry->getTag());
}

// The row count comes from the menu, so rebuildMenu must have run before a view is attached.
void PPortSelectionDef::setView(UMatrixView* view)
{
    if (view && value)
        view->setRowCount(value->getMenu()->countItems());
    UMatrixDef::setView(view);
}

UColumnList* PPortSelectionDef::createColumns()
{
    UScheme* scheme = UScheme::getCurrent();
    // Titles are measured in bold because drawCell draws the chosen one bold, and a width taken
    // from the plain font could cut it off.
    const UFont bold = listFont(scheme, true), plain = listFont(scheme, false);
    int32_t names = 0, connections = 0;
    bool anyConnected = false;
    for (int32_t i = 0; value && i < value->getMenu()->countItems(); ++i) {
        UMenuItem* entry = entryAt(i);
        if (!entry || entry->isSeparator())
            continue;
        names = std::max(names, textWidth(entry->getTitle(), bold));
        FString text;
        if (PPortValue::getConnectionsText(portAt(i), text)) {
            anyConnected = true;
            connections = std::max(connections, textWidth(text.text(), plain));
        }
    }
    auto* columns = new UColumnList(2);
    // The row height is room for the check mark's square. A widest name of 120 with rows of 20
    // gives 150; a name of 50 gives 80, which is raised to 100.
    columns->addColumn(std::max(names + rowHeight(scheme) + 10, 100), "");
    if (anyConnected)
        columns->addColumn(connections + 10, "");
    return columns;
}

// The strokes have fixed pixel offsets and do not grow with the cell. In a cell 20 high at the
// origin they run from (3, 11) to (7, 15) and from (6, 15) to (13, 8).
void PPortSelectionDef::drawMarker(UDrawPort& port, const URect& cell)
{
    const int32_t side = cell.getHeight();
    URect square(cell.left, cell.top, cell.left + side, cell.top + side);
    square.inset(1);
    UPen pen(port.getPen());
    pen.width = 2;
    port.setPen(pen);
    port.moveTo(UPoint(square.left + 2, square.bottom - 8));
    port.lineTo(UPoint(square.left + 6, square.bottom - 4));
    port.moveTo(UPoint(square.left + 5, square.bottom - 4));
    port.lineTo(UPoint(square.left + 12, square.bottom - 11));
}

bool PPortSelectionDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    UMenuItem* entry = entryAt(row);
    if (!entry)
        return false;
    if (entry->isSeparator()) {
        const int32_t middle = (cell.top + cell.bottom) / 2;
        port.moveTo(UPoint(cell.left - 1, middle));
        port.lineTo(UPoint(cell.right + 1, middle));
        return true;
    }
    PPort* shown = portAt(row);
    UScheme* scheme = getView() ? getView()->getScheme() : UScheme::getCurrent();
    if (column == 0) {
        // Compares tag and value, so "Not Connected" gets the mark when the value is 0.
        const bool chosen = value && entry->getTag() == value->getValue();
        if (chosen)
            drawMarker(port, cell);
        const UFont saved = port.getFont();
        port.setFont(listFont(scheme, chosen));
        URect text(cell);
        // The indent applies to unmarked rows too, which keeps the titles in line.
        text.left += cell.getHeight();
        port.drawStringAligned(entry->getTitle(), text, 1, 0);
        port.setFont(saved);
    } else if (column == 1) {
        FString text;
        if (PPortValue::getConnectionsText(shown, text))
            port.drawStringAligned(text.text(), cell, 1, 0);
    }
    return true;
}
