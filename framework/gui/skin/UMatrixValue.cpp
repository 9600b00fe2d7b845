/*
 * Shows a table whose cells a module supplies. UMatrixValue owns a UPlugMatrixDef, which holds the
 * columns and the module's source and asks that source for a text or a flag, by row and column
 * name, whenever a cell is drawn or edited. Edits go back to the source, and the row is redrawn
 * only when the source accepts them. The Matrix face passes calls on to the definition or the
 * view; those that need a view do nothing or give a default while there is none. The definition
 * points back to its value without a reference, so the value clears that pointer before it goes.
 */
#include "framework/gui/skin/UMatrixValue.h"

#include <cstdio>
#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

namespace {

[[maybe_unused]] const bool kMatrixValueClass = registerHostClass(kMatrixValueClassID, &UMatrixValue::create);

} // namespace

// The registration above lives in this file: binaries that link the library keep it.
extern "C" __attribute__((used)) const char* const tesselMatrixValueClass = "UMatrixValue";

// ---- UPlugColDef -------------------------------------------------------------------------------

UPlugColDef::UPlugColDef(const char* n, int32_t kind, int32_t align, UBitmap* b)
    : name(n ? n : ""), kindAndFlags(kind), alignment(align), bitmap(cmHold(b))
{
}

UPlugColDef::UPlugColDef(const UPlugColDef& other)
    : CmObject(other), name(other.name), kindAndFlags(other.kindAndFlags), alignment(other.alignment),
      bitmap(cmHold(other.bitmap))
{
}

UPlugColDef::~UPlugColDef() { setBitmap(nullptr); }

void UPlugColDef::setBitmap(UBitmap* b)
{
    // The new bitmap is held before the old one is released, so setting the bitmap already in
    // place cannot destroy it in between.
    cmHold(b);
    if (bitmap)
        bitmap->release();
    bitmap = b;
}

// ---- UPlugMatrixDef ----------------------------------------------------------------------------

UPlugMatrixDef::UPlugMatrixDef(UMatrixValue* o) : owner(o) {}

// The source is shared under a reference of its own, while the columns are copied one by one. The
// owner is still the original's value until the caller sets another.
UPlugMatrixDef::UPlugMatrixDef(const UPlugMatrixDef& other)
    : UMatrixDef(other), source(other.source), owner(other.owner), rowCount(other.rowCount)
{
    if (source)
        source->addRef();
    for (UPlugColDef* c : other.columns)
        if (auto* copy = new (std::nothrow) UPlugColDef(*c))
            columns.push_back(copy);
}

UPlugMatrixDef::~UPlugMatrixDef()
{
    setSource(nullptr);
    removeAllColumns();
}

void UPlugMatrixDef::addColumn(const char* name, int32_t kindAndFlags, int32_t alignment, UBitmap* bitmap)
{
    if (auto* c = new (std::nothrow) UPlugColDef(name, kindAndFlags, alignment, bitmap))
        columns.push_back(c);
}

int32_t UPlugMatrixDef::findColumn(const char* name) const
{
    // With duplicate names the first column wins; a null name matches none and gives -1.
    for (size_t i = 0; i < columns.size(); ++i)
        if (name && columns[i]->getName().compare(name) == 0)
            return int32_t(i);
    return -1;
}

void UPlugMatrixDef::removeAllColumns()
{
    for (UPlugColDef* c : columns)
        c->release();
    columns.clear();
}

UPlugColDef* UPlugMatrixDef::getColumn(int32_t index) const
{
    // Null for an index outside the list, which drawing and editing use as their range check.
    return index >= 0 && index < int32_t(columns.size()) ? columns[size_t(index)] : nullptr;
}

void UPlugMatrixDef::setSource(IPlugMatrixSource* s)
{
    // Reference first, release second, so passing the present source again keeps it alive.
    if (s)
        s->addRef();
    if (source)
        source->release();
    source = s;
}

void UPlugMatrixDef::setRowCount(int32_t n)
{
    // The count goes to the view and is also kept here, so that it is there for a view attached
    // later.
    if (UMatrixView* v = getView())
        v->setRowCount(n);
    rowCount = n;
}

int32_t UPlugMatrixDef::getRowCount() const
{
    UMatrixView* v = getView();
    // While a view exists its own count is the answer, because UMatrixValue::setMax changes the
    // view alone.
    return v ? v->getRowCount() : rowCount;
}

void UPlugMatrixDef::setView(UMatrixView* v)
{
    UMatrixDef::setView(v);
    // Hands over a count that was set before there was a view.
    if (v)
        v->setRowCount(rowCount);
}

bool UPlugMatrixDef::drawCell(UDrawPort& port, const URect& r, int32_t column, int32_t row)
{
    UPlugColDef* c = getColumn(column);
    if (!source || !c)
        return false;
    const char* name = c->getName().text();
    // Text and counter cells return from this switch, since neither has a flag to ask for. The
    // other kinds fall through to the flag query below.
    switch (c->getKind()) {
    case UPlugColDef::kText: {
        const char* text = nullptr;
        if (source->getCellString(row, name, &text) != kResultOk || !text)
            return false;
        port.drawStringAligned(text, r, c->getAlignment(), 3);
        return true;
    }
    case UPlugColDef::kCounter: {
        // Rows count from 0 and are shown from 1, so row 0 prints "1". The longest 32-bit number
        // takes 11 characters with its sign, which fits in 16 with the terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%d", row + 1);
        port.drawStringAligned(text, r, c->getAlignment(), 3);
        return true;
    }
    default:
        break;
    }
    bool flag = false;
    if (source->getCellFlag(row, name, &flag) != kResultOk)
        return false;
    UMatrixView* v = getView();
    UScheme* scheme = v ? v->getScheme() : nullptr;
    switch (c->getKind()) {
    // A check box is drawn in both states, whereas the check mark and the bitmap appear only when
    // the flag is set. The cell counts as drawn either way.
    case UPlugColDef::kCheckBox:
        if (scheme) {
            UColor cross;
            cross.setStandard(18);
            scheme->drawCheckBox(port, r, flag, cross, 13);
        }
        break;
    case UPlugColDef::kCheckMark:
        if (flag && scheme) {
            UColor mark;
            mark.setStandard(0);
            scheme->drawCheckMark(port, r, mark);
        }
        break;
    case UPlugColDef::kBitmap:
        if (flag && c->getBitmap()) {
            UBitmap* b = c->getBitmap();
            // Centres the bitmap with integer halves: a cell from 10 with width 21 and a bitmap of
            // width 8 give 10 + 10 - 4 = 16, leaving 6 on the left and 7 on the right.
            port.drawBitmapAt(b, UPoint(r.left + r.getWidth() / 2 - b->getWidth() / 2,
                                        r.top + r.getHeight() / 2 - b->getHeight() / 2),
                              3);
        }
        break;
    default:
        break;
    }
    return true;
}

bool UPlugMatrixDef::editCell(const URect& r, int32_t column, int32_t row, bool)
{
    // The value must be enabled and the column must carry kEdit. False means that no edit took
    // place here.
    if (!owner || !owner->getIValue2()->isEnabled() || !source)
        return false;
    UPlugColDef* c = getColumn(column);
    if (!c || !(c->getKindAndFlags() & UPlugColDef::kEdit))
        return false;
    const bool needsDouble = c->getKindAndFlags() & UPlugColDef::kDoubleClick;
    auto isDouble = [] {
        UController* controller = UController::getInstance();
        // Without a controller no click counts as double, so columns that demand one stay
        // unedited.
        return controller && controller->isDoubleClick();
    };
    const char* name = c->getName().text();
    UMatrixView* v = getView();
    if (c->getKind() == UPlugColDef::kText) {
        const char* text = nullptr;
        if (source->getCellString(row, name, &text) != kResultOk || !text)
            return false;
        if (needsDouble && !isDouble())
            return false;
        if (!v)
            return false;
        // The editor gets this definition as its target, and the edited text comes back through
        // update().
        v->startTextEdit(r, text, this, 0, c->getAlignment());
        return true;
    }
    if (c->getKind() == UPlugColDef::kCounter)
        return false;
    bool flag = false;
    if (source->getCellFlag(row, name, &flag) != kResultOk)
        return false;
    if (needsDouble && !isDouble())
        return false;
    // The source is offered the opposite of the flag just read. If it refuses, the row is not
    // redrawn, but the click still counts as handled.
    if (source->setCellFlag(row, name, !flag) == kResultOk && v)
        v->invalidateRow(row);
    return true;
}

bool UPlugMatrixDef::selectRow(int32_t)
{
    // The owner is null once the value has gone while something else still holds the definition.
    if (owner)
        owner->notifyTarget();
    return true;
}

// The text editor's value comes back edited.
void UPlugMatrixDef::update(CmObject* sender, int32_t code)
{
    auto* text = cmCast<UStringValue>(sender);
    UMatrixView* v = getView();
    // Anything but an edited text, or a text without a source or view to apply it to, is left to
    // the base class.
    if (!source || !text || !v) {
        UMatrixDef::update(sender, code);
        return;
    }
    // The cell is not remembered when editing starts; it is the view's current one, so that must
    // still be the edited cell when the text arrives.
    UPlugColDef* c = getColumn(v->getCurrentColumn());
    if (!c || c->getKind() != UPlugColDef::kText)
        return;
    const int32_t row = v->getCurrentRow();
    if (source->setCellString(row, c->getName().text(), text->getString().text()) == kResultOk)
        v->invalidateRow(row);
}

// ---- UMatrixValue ------------------------------------------------------------------------------

UMatrixValue::UMatrixValue() : definition(new (std::nothrow) UPlugMatrixDef(this)) {}

UMatrixValue::UMatrixValue(const UMatrixValue& other) : UValue(other)
{
    // A copy has a definition of its own over the same source and columns.
    if (other.definition) {
        definition = new (std::nothrow) UPlugMatrixDef(*other.definition);
        // The copied definition still names the original value as its owner; without this its
        // selection changes would notify the original's target.
        if (definition)
            definition->setOwner(this);
    }
}

UMatrixValue::~UMatrixValue()
{
    if (definition) {
        // Another holder may keep the definition alive after the release, so it must forget this
        // value first. editCell() and selectRow() test for that.
        definition->setOwner(nullptr);
        definition->release();
    }
    definition = nullptr;
}

FUnknown* UMatrixValue::create()
{
    auto* value = new (std::nothrow) UMatrixValue;
    return value ? value->getIValue2() : nullptr;
}

tresult UMatrixValue::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IMatrixValue::kIID) {
        // The face is a member of the value, so the reference is taken on the value, whose life it
        // shares.
        addRef();
        *object = &matrix;
        return kResultOk;
    }
    return UValue::queryInterface(iid, object);
}

int32_t UMatrixValue::getValue() const
{
    UMatrixView* v = view();
    // Without a view this gives row 0, whereas Matrix::getSelectedRow() gives -1.
    return v ? v->getFirstSelectedRow() : 0;
}

void UMatrixValue::setValue(int32_t row)
{
    if (UMatrixView* v = view())
        v->selectRow(row);
}

// The highest row index, not the count: 5 rows give 4, and an empty table gives -1. setMax() adds
// the 1 back.
int32_t UMatrixValue::getMax() const { return (definition ? definition->getRowCount() : 0) - 1; }

void UMatrixValue::setMax(int32_t value)
{
    if (UMatrixView* v = view())
        v->setRowCount(value + 1);
}

void UMatrixValue::Matrix::setSource(IPlugMatrixSource* source)
{
    if (owner->definition)
        owner->definition->setSource(source);
}

void UMatrixValue::Matrix::setRowCount(int32_t count)
{
    UPlugMatrixDef* d = owner->definition;
    if (!d)
        return;
    UMatrixView* v = owner->view();
    // The same count again still reaches the view as an invalidation, so a module can repeat it
    // after changing cell contents.
    if (count == d->getRowCount()) {
        if (v)
            v->invalidateRow(-1);
        return;
    }
    d->setRowCount(count);
}

void UMatrixValue::Matrix::invalidateRow(int32_t row)
{
    if (UMatrixView* v = owner->view())
        v->invalidateRow(row);
}

void UMatrixValue::Matrix::selectRow(int32_t row)
{
    if (UMatrixView* v = owner->view())
        row == -1 ? v->selectAll() : v->selectRow(row);
}

void UMatrixValue::Matrix::deselectRow(int32_t row)
{
    if (UMatrixView* v = owner->view())
        row == -1 ? v->deselectAll() : v->deselectRow(row);
}

int32_t UMatrixValue::Matrix::getRowCount() { return owner->definition ? owner->definition->getRowCount() : 0; }

bool UMatrixValue::Matrix::isRowSelected(int32_t row)
{
    UMatrixView* v = owner->view();
    return v && v->isRowSelected(row);
}

int32_t UMatrixValue::Matrix::getSelectedRow()
{
    UMatrixView* v = owner->view();
    return v ? v->getFirstSelectedRow() : -1;
}

void UMatrixValue::Matrix::showCell(const char* column, int32_t row)
{
    UPlugMatrixDef* d = owner->definition;
    UMatrixView* v = owner->view();
    if (!d || !v)
        return;
    const int32_t index = d->findColumn(column);
    // An unknown column name gives -1 and falls back to column 0, so the row is still brought into
    // view.
    v->makeCellVisible(index < 0 ? 0 : index, row);
}
