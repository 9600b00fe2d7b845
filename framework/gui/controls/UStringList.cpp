/*
 * Keeps rows of texts in step with a matrix view and an integer value. UStringList stores the
 * texts itself; its definition draws them through pointers to the list's items and font, and
 * adding or removing items must be passed on to the value's range and the row count.
 * UStringListWithTranslation adds a second list of keys, reached by the id in an entry. UListBox
 * stores no texts: it asks its value for them, and a selected row travels from its definition to
 * the value and back through update. UStringListWindow puts a list into a window that has to be
 * opened first.
 */
#include "framework/gui/controls/UStringList.h"

#include <algorithm>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/gui/controls/UDocWindow.h"

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

namespace ustringlist {

constexpr int32_t kListFont = 9;     // "list"
constexpr int32_t kRowHeight = 7;    // "listrowheight"
constexpr int32_t kListBack = 28;    // "listback"
constexpr int32_t kHeaderHeight = 16;
constexpr int32_t kTitleColumnWidth = 100;
constexpr int32_t kTextPadding = 6;
constexpr const char* kSeparator = "~-~";

// Never returns null: a missing text becomes an empty one, and a text without a translation is
// shown as it is.
const char* shown(const char* text, bool translate)
{
    if (!text)
        return "";
    if (!translate)
        return text;
    const char* t = translateText(text);
    return t ? t : text;
}

int32_t rowHeight(UScheme* scheme)
{
    // At least 1, with or without a scheme, because the list's constructor divides by it.
    return std::max(scheme ? scheme->getMetric(kRowHeight) : 1, 1);
}

int32_t textWidth(const char* text, const UFont& font)
{
    UPoint size;
    UTextLayout::measureTextSize(text ? text : "", font, size);
    return size.x;
}

// One column of width 100 under the title, movable and sized by mouse.
UColumnList* titledColumns(const char* title)
{
    auto* list = new UColumnList(UColumnList::kMovable | UColumnList::kMouse);
    list->addColumn(kTitleColumnWidth, title);
    return list;
}

// Column 0 grows to the width when the columns are narrower altogether.
void widenFirstColumn(UMatrixView* view, int32_t width)
{
    // This only widens. A single column of 100 becomes 146 for a text that needs 146, and stays at
    // 100 for one that needs 86.
    UColumnList* columns = view->getColumnList();
    if (!columns || columns->getTotalWidth() >= width)
        return;
    if (UColumn* first = columns->getColumn(0))
        columns->setColumnWidth(first->getNumber(), width);
}

} // namespace ustringlist

CM_REGISTER_CLASS(CmStringWithId);

// ---- UStringListDef ----

UStringListDef::UStringListDef(CmLinkedList* items, UFont* font, bool translate)
    : items(items), font(font), translate(translate)
{
}

// Both definitions point to the same borrowed items and font. rowPass stays null because each
// definition deletes its own iterator.
UStringListDef::UStringListDef(const UStringListDef& other)
    : UMatrixDef(other), items(other.items), font(other.font), translate(other.translate)
{
}

UStringListDef::~UStringListDef() { delete rowPass; }

UStringList* UStringListDef::list() const { return cmCast<UStringList>(getView()); }

CmString* UStringListDef::itemAt(int32_t row) const
{
    // While a drawing pass is open the row number is ignored and the iterator's position decides,
    // which saves a lookup by index for each row. The caller must therefore call nextRow once per
    // row, in row order.
    if (rowPass)
        return cmCast<CmString>(rowPass->current());
    return items && row >= 0 ? cmCast<CmString>(items->at(row)) : nullptr;
}

bool UStringListDef::drawCell(UDrawPort& port, const URect& cell, int32_t, int32_t row)
{
    CmString* item = itemAt(row);
    if (!item)
        return true;
    // An item with exactly this text is drawn as a line across the cell at half height: a cell
    // from 10 to 24 gets it at 17.
    if (item->compare(ustringlist::kSeparator) == 0) {
        const int32_t middle = cell.top + (cell.bottom - cell.top) / 2;
        port.moveTo(UPoint(cell.left, middle));
        port.lineTo(UPoint(cell.right, middle));
        return true;
    }
    // This is a copy, so the bold style of the marked row does not stick to the list's font. The
    // colour is taken from the port first, because setFont below replaces the port's font.
    UFont f = font ? *font : UFont();
    f.setColor(port.getFont().getColor());
    if (UStringList* owner = list(); owner && owner->getMarkedRow() == row)
        f.setStyle(int16_t(f.getStyle() | UFont::kBold));
    port.setFont(f);
    URect r = cell;
    r.left += 3;
    port.drawStringAligned(ustringlist::shown(item->text(), translate), r, 1, 0);
    return true;
}

bool UStringListDef::editCell(const URect& cell, int32_t, int32_t row, bool fromKeyboard)
{
    UStringList* owner = list();
    if (row < 0 || !owner)
        return false;
    const int32_t flags = owner->getListFlags();
    if (!(flags & (UStringList::kRenameOnDoubleClick | UStringList::kRenameOnClick)))
        return false;
    // With both rename flags set the double click is still required. An edit started from the
    // keyboard needs none.
    if ((flags & UStringList::kRenameOnDoubleClick) && !fromKeyboard) {
        UController* c = UController::getInstance();
        if (!c || !c->isDoubleClick())
            return false;
    }
    CmString* item = itemAt(row);
    if (!item)
        return true;
    // The field starts with the stored text, even where the row shows a translation. Its value
    // gets this definition as target, so the accepted text comes back through update.
    auto* edit = new UTextEdit(cell, 0, item->text(), FString(), 0);
    if (font)
        edit->setFont(*font);
    if (UScheme* scheme = owner->getScheme())
        edit->setBrush(scheme->getBrush(ustringlist::kListBack));
    edit->setTextAlignment(1);
    if (UValue* v = edit->getValue())
        v->setTarget(this, 0, false);
    owner->setEditControl(edit, true);
    return true;
}

void UStringListDef::update(CmObject* sender, int32_t code)
{
    // Only a text value counts as the result of a rename. Other senders, or a definition without a
    // list, are left to the base class.
    auto* text = cmCast<UStringValue>(sender);
    UStringList* owner = list();
    if (!text || !owner) {
        UMatrixDef::update(sender, code);
        return;
    }
    FString accepted;
    text->toString(accepted);
    const int32_t row = owner->getSelectedIndex();
    owner->checkColumnWidth(accepted.text());
    if (auto* item = cmCast<CmString>(items ? items->at(row) : nullptr)) {
        item->assign(accepted.text());
        owner->invalidateRow(row);
    }
    owner->setSelectedIndex(row);
}

const char* UStringListDef::getCellText(int32_t row)
{
    CmString* item = itemAt(row);
    return item ? item->text() : nullptr;
}

void UStringListDef::beginRows()
{
    // A pass that is still open is dropped first, so a second beginRows without endRows does not
    // leak the iterator.
    delete rowPass;
    rowPass = items ? items->newIterator() : nullptr;
}

void UStringListDef::nextRow()
{
    if (rowPass)
        rowPass->next();
}

void UStringListDef::endRows()
{
    delete rowPass;
    rowPass = nullptr;
}

// ---- UStringList ----

UStringList::UStringList() : value(new UIntValue(-1, -1)) { items.setOwnership(1); }

// The base gets neither definition nor columns, because items and font, which the definition
// points to, are not constructed yet at that time. They are set in the body instead. kDefSelection
// and kDropOnCells are masked out whatever the caller passes, and a column title brings in kTitle.
UStringList::UStringList(const URect& r, uint64_t style, int32_t flags, const char* columnTitle)
    : UMatrixView(r, (style & ~(kDefSelection | kDropOnCells)) | (columnTitle ? kTitle : 0), nullptr, nullptr,
                  ustringlist::kHeaderHeight, 0),
      listFlags(flags), value(new UIntValue(-1, -1))
{
    items.setOwnership(1);
    setDefinition(new UStringListDef(&items, &font, (flags & kTranslateItems) != 0));
    // The cell cursor starts on the first cell, as with a definition given at construction.
    if (hasStyle(kCellCursor)) {
        setCurrentColumn(0);
        setCurrentRow(0);
    }
    UScheme* scheme = getScheme();
    const int32_t rh = ustringlist::rowHeight(scheme);
    URect cut = getSize();
    // With rows of 18 and a height of 100 the remainder is 10, so the bottom moves up by 10 and
    // five whole rows remain.
    cut.bottom -= cut.getHeight() % rh;
    setSize(cut, false);
    // The definition already holds a pointer to this font, so the assignment reaches it without
    // another call.
    if (scheme)
        font = scheme->getFont(ustringlist::kListFont);
    if (columnTitle)
        setColumnList(ustringlist::titledColumns(columnTitle));
    setRowHeight(rh);
    setScrollUnits(getScrollUnit(false), rh);
}

UStringList::UStringList(const UStringList& other)
    : UMatrixView(other), markedRow(other.markedRow), listFlags(other.listFlags),
      value(new UIntValue(*other.value)), font(other.font), items(other.items)
{
    // The shared definition shows the other list's items: the copy draws its own,
    // and the shared one stays with the other list.
    UMatrixDef* shared = getDefinition();
    setDefinition(new UStringListDef(&items, &font, (listFlags & kTranslateItems) != 0));
    // The other list holds its own reference, so the shared one is alive here.
    if (shared && shared != getDefinition())
        shared->setView(const_cast<UStringList*>(&other));
}

UStringList::~UStringList()
{
    items.removeAll();
    value->release();
}

const char* UStringList::getStringAt(int32_t index) const
{
    auto* item = cmCast<CmString>(index >= 0 ? items.at(index) : nullptr);
    return item ? item->text() : "";
}

void UStringList::itemsChanged()
{
    // Three items give a maximum of 2. An empty list gives -1, the index that stands for no
    // selection.
    value->setMax(items.count() - 1);
    setRowCount(items.count());
}

void UStringList::clearSelectionValue()
{
    // The test spares the value an update when nothing is selected.
    if (value->getValue() != -1)
        value->updateValue(-1);
}

void UStringList::checkColumnWidth(const char* text)
{
    if (!getHorizontalBar() && !hasStyle(kHScroll))
        return;
    ustringlist::widenFirstColumn(this, ustringlist::textWidth(text, font) + ustringlist::kTextPadding);
}

void UStringList::addString(const char* text)
{
    // The new text is handed over to the items and not released here. A null text still makes a
    // row, an empty one.
    items.append(new CmString(text ? text : ""));
    itemsChanged();
    checkColumnWidth(text);
}

void UStringList::addStringSorted(const char* text)
{
    const char* t = text ? text : "";
    if (listFlags & kTranslateItems) {
        // The items hold the given texts: their translations decide the place.
        const CmString shownText(ustringlist::shown(t, true));
        // Looks for the first item whose shown text sorts after the new one, so equal texts go
        // behind those already there. With "Bass" and "Drums" shown, another "Bass" lands at 1. If
        // no item sorts after it, the index ends at the count and the text goes last.
        int32_t at = 0;
        for (; at < items.count(); ++at) {
            auto* item = cmCast<CmString>(items.at(at));
            const CmString other(ustringlist::shown(item ? item->text() : "", true));
            if (shownText.compare(&other) < 0)
                break;
        }
        items.insertAt(at, new CmString(t));
    } else {
        items.addSorted(new CmString(t));
    }
    itemsChanged();
    checkColumnWidth(t);
}

void UStringList::insertStringAt(int32_t index, const char* text)
{
    auto* item = new CmString(text ? text : "");
    // When the position is refused nothing has taken the text over, so it is released here, and
    // range and row count stay as they are.
    if (!items.insertAt(index, item)) {
        item->release();
        return;
    }
    itemsChanged();
    checkColumnWidth(text);
}

void UStringList::setStringAt(int32_t index, const char* text)
{
    checkColumnWidth(text);
    if (auto* item = cmCast<CmString>(index >= 0 ? items.at(index) : nullptr)) {
        item->assign(text ? text : "");
        invalidateRow(index);
    }
}

bool UStringList::removeStringAt(int32_t index)
{
    // Read before the range shrinks: the new maximum may pull the value down.
    const bool wasSelected = index == value->getValue();
    if (index >= 0 && index < items.count())
        items.removeAt(index);
    itemsChanged();
    // With three items and index 2 selected, the range now ends at 1 and the value may already
    // name the neighbour; writing -1 clears the selection instead. An index outside the items
    // removes nothing, and the answer is still true.
    if (wasSelected)
        value->updateValue(-1);
    return true;
}

bool UStringList::removeAllStrings()
{
    items.removeAll();
    value->setMax(-1);
    setRowCount(0);
    clearSelectionValue();
    return true;
}

void UStringList::setStrings(const CmContainer& strings)
{
    // The list is emptied before the strings are read, so the caller must not pass this list's own
    // items.
    items.removeAll();
    const bool measure = getHorizontalBar() || hasStyle(kHScroll);
    int32_t widest = 0;
    CmIterator* it = strings.newIterator();
    while (CmObject* object = it->next()) {
        auto* text = cmCast<CmString>(object);
        // Objects that are not texts are skipped, so the list can end up shorter than the
        // container.
        if (!text)
            continue;
        items.append(new CmString(text->text()));
        if (measure)
            widest = std::max(widest, ustringlist::textWidth(text->text(), font));
    }
    delete it;
    // The column is widened once for the widest text, where addString does it for each text.
    if (measure)
        ustringlist::widenFirstColumn(this, widest + ustringlist::kTextPadding);
    itemsChanged();
}

int32_t UStringList::getSelectedIndex() const { return value->getValue(); }

// Writes the value alone, while selectRow changes the matrix and the value together.
void UStringList::setSelectedIndex(int32_t index) { value->updateValue(index); }

void UStringList::setFont(const UFont& f) { font = f; }

void UStringList::selectRow(int32_t row)
{
    // The base goes first. Should it deselect other rows through the overrides below, the value is
    // cleared before the new row is written and not after.
    UMatrixView::selectRow(row);
    value->updateValue(row);
}

void UStringList::deselectRow(int32_t row)
{
    UMatrixView::deselectRow(row);
    clearSelectionValue();
}

void UStringList::deselectAll()
{
    UMatrixView::deselectAll();
    clearSelectionValue();
}

// ---- UStringListWithTranslation ----

UStringListWithTranslation::UStringListWithTranslation(const URect& r, uint64_t style, const char* columnTitle)
    : UStringList(r, style, 0, columnTitle)
{
    // The list flags passed to the base are 0 because the entries already hold the text to show;
    // drawing must not translate it a second time.
    keys.setOwnership(1);
}

UStringListWithTranslation::UStringListWithTranslation(const UStringListWithTranslation& other)
    : UStringList(other), keys(other.keys)
{
}

void UStringListWithTranslation::addString(const char* text, bool translate, const char* keyName)
{
    const char* t = text ? text : "";
    // The count before adding is also the position the key gets in keys, so both lists must grow
    // and empty together. Adding "Zoom" with key "a" and then "Attack" with key "b" shows Attack
    // (id 1) above Zoom (id 0), and row 0 finds "b" through its id.
    const int32_t id = getStringCount();
    getItems().addSorted(new CmStringWithId(translate ? ustringlist::shown(t, true) : t, id));
    keys.append(new CmString(translate ? t : (keyName ? keyName : "")));
    setRowCount(getStringCount());
    getValue()->setMax(getStringCount() - 1);
}

bool UStringListWithTranslation::removeAllStrings()
{
    // The keys go together with the entries, because the next id starts again at 0 and must match
    // the position of its key.
    keys.removeAll();
    return UStringList::removeAllStrings();
}

const char* UStringListWithTranslation::getStringAt(int32_t index, bool shown) const
{
    // Sorting separates the row from the order of adding, so the index finds the entry and the
    // entry's id finds the key. A plain text added through the base's addString carries no id and
    // gives null here.
    auto* entry = cmCast<CmStringWithId>(index >= 0 ? getItemsConst().at(index) : nullptr);
    if (!entry)
        return nullptr;
    if (shown)
        return entry->text();
    auto* key = cmCast<CmString>(keys.at(entry->getId()));
    return key ? key->text() : nullptr;
}

// ---- UListBoxDef ----

bool UListBoxDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    if (column != 0)
        return false;
    const char* t = getCellText(row);
    port.drawStringAligned(t ? t : "", cell, 1, 3);
    return true;
}

bool UListBoxDef::selectRow(int32_t row)
{
    UValue* v = box ? box->getValue() : nullptr;
    if (!v)
        return true;
    // Set before the value changes, because update reads the flag when the change arrives.
    box->setSelfChange(true);
    // Rows count from 0 and values from the minimum: with a minimum of 10, row 2 sets 12.
    v->updateValue(v->getMin() + row);
    return true;
}

const char* UListBoxDef::getCellText(int32_t row)
{
    UValue* v = box ? box->getValue() : nullptr;
    if (!v)
        return nullptr;
    // The buffer is emptied first so that no text of an earlier row remains. The returned pointer
    // leads into it and holds only until the next call on this definition.
    text.assign("");
    v->getTextForValue(v->getMin() + row, text);
    return text.text();
}

// ---- UListBox ----

UListBox::UListBox(const URect& r, uint64_t style, const char* name, UValue* v)
    : UControl(r, FString(name ? name : ""), v)
{
    UColumnList* columns = name ? ustringlist::titledColumns(name) : nullptr;
    matrix = new UMatrixView(URect(0, 0, r.getWidth(), r.getHeight()), style | UMatrixView::kTypeAhead,
                             new UListBoxDef(this), columns, ustringlist::kHeaderHeight, 0);
    matrix->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    addView(matrix);
    const int32_t rh = ustringlist::rowHeight(getScheme());
    matrix->setRowHeight(rh);
    matrix->setScrollUnits(matrix->getScrollUnit(false), rh);
    // Needs the matrix and its definition in place. The line after it then scrolls to the row of
    // the current value.
    synchronize();
    if (UValue* value = getValue())
        matrix->makeCellVisible(0, value->getValue() - value->getMin());
}

UListBox::UListBox(const UListBox& other) : UControl(other), selfChange(false)
{
    // The copied subview shows through a definition of its own over this box.
    matrix = getSubViews().empty() ? nullptr : cmCast<UMatrixView>(getSubViews().front());
    // Without a sub-view of that type the copy has no matrix, and synchronize does nothing.
    if (matrix)
        matrix->setDefinition(new UListBoxDef(this));
}

void UListBox::synchronize()
{
    UValue* v = getValue();
    if (!v || !matrix)
        return;
    auto* list = cmCast<UStringListValue>(v);
    // A list value tells its own count. For other values the range decides, both ends included: 3
    // to 7 makes five rows.
    matrix->setRowCount(list ? list->getCount() : v->getMax() - v->getMin() + 1);
    const int32_t row = v->getValue() - v->getMin();
    // A row that is already selected is not selected again, since that could lead back through the
    // definition to the value.
    if (matrix->getFirstSelectedRow() != row)
        matrix->selectRow(row);
    UFont listFont;
    if (UScheme* scheme = getScheme())
        listFont = scheme->getFont(ustringlist::kListFont);
    int32_t widest = 0;
    FString t;
    // The counter has 64 bits so that a maximum at the top of the 32-bit range cannot overflow it
    // and keep the loop running. Each call asks for the text of every choice, not just the visible
    // ones.
    for (int64_t i = v->getMin(); i <= v->getMax(); ++i) {
        t.assign("");
        v->getTextForValue(int32_t(i), t);
        widest = std::max(widest, ustringlist::textWidth(t.text(), listFont));
    }
    ustringlist::widenFirstColumn(matrix, widest + ustringlist::kTextPadding);
}

void UListBox::update(CmObject* sender, int32_t code)
{
    if (sender == getValue() && code == kChanged) {
        // Read before synchronize, which may select a row and so set the flag itself. A change
        // from outside would then look like one made in this box and not be drawn. The flag is
        // cleared afterwards, so it counts for one change.
        const bool fromHere = selfChange;
        synchronize();
        if (!fromHere)
            drawNow();
        selfChange = false;
        // Passes the change on to the box's own dependents.
        changed(kChanged);
        return;
    }
    UControl::update(sender, code);
}

// ---- UStringListWindow ----

namespace ustringlist {

constexpr int32_t kPanelStyle = 0xd2;
constexpr int32_t kMarginMetric = 0;
constexpr uint64_t kWindowListStyle = 0x13; // bars both ways, border

FUnknown* createStringListWindow() { return UStringListWindow::create(); }

void registerStringListWindow() { registerHostClass(IStringListWindow::kIID, &createStringListWindow); }

// Initialising this constant is what makes the registration call, so it is needed although nothing
// reads it.
[[maybe_unused]] const char* const stringListWindowInit =
    registerInitFunction("UStringListWindow", &registerStringListWindow);

} // namespace ustringlist

UStringListWindow::UStringListWindow() : face(*this) {}

// A copy shows no window of its own until it is opened.
UStringListWindow::UStringListWindow(const UStringListWindow& other) : CmObject(other), face(*this) {}

UStringListWindow::~UStringListWindow()
{
    if (!window)
        return;
    // The notification is taken back first, so the window cannot call into this object while it is
    // destroyed or after this object is gone. Only a hidden window is destroyed here.
    window->removeCloseNotification(this);
    if (!window->isVisible())
        window->destroy();
}

// No reference is added: the caller takes over the one that comes with the new object and has to
// release it.
FUnknown* UStringListWindow::create() { return (new UStringListWindow)->getInterface(); }

tresult UStringListWindow::queryInterface(const FUID& iid, void** object)
{
    if (iid == IStringListWindow::kIID) {
        // The reference is counted on the component, since face is a member and passes its own
        // counting on to it.
        addReference();
        *object = &face;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

void UStringListWindow::windowClosed(IWindow* closed)
{
    if (window && closed == window->getWindowInterface()) {
        // The window is going away by itself, so the pointers are only dropped. After that the
        // other calls answer as before the first open, and open can make a new window.
        window = nullptr;
        list = nullptr;
    }
}

tresult UStringListWindow::open(const char* title)
{
    if (window)
        return 1;
    window = new UDocWindow(URect(0, 0, 500, 500), ustringlist::kPanelStyle, FString(title ? title : ""));
    window->addCloseNotification(this);
    UScheme* scheme = window->getScheme();
    const int32_t m = scheme ? scheme->getMetric(ustringlist::kMarginMetric) : 0;
    URect r(0, 0, window->getWidth(), window->getHeight());
    r.inset(m);
    // From here on the list can be filled, even before the window is shown. Its flags are 0, so
    // rows are neither renamed nor translated.
    list = new UStringList(r, ustringlist::kWindowListStyle, 0);
    list->setAttachment(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom);
    window->addView(list);
    window->moveOnScreen();
    return kResultOk;
}

tresult UStringListWindow::show(bool state)
{
    if (!window)
        return kUnexpected;
    if (state)
        window->show();
    else
        window->hide();
    return kResultOk;
}

tresult UStringListWindow::addString(const char* text)
{
    // The list exists exactly as long as the window does, so this one test covers both.
    if (!list)
        return kUnexpected;
    list->addString(text);
    return kResultOk;
}

tresult UStringListWindow::removeAllStrings()
{
    if (!list)
        return kUnexpected;
    list->removeAllStrings();
    return kResultOk;
}

int32_t UStringListWindow::getStringCount() { return list ? list->getStringCount() : 0; }
