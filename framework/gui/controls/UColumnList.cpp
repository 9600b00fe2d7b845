/*
 * Keeps a table's columns in display order and gives each a number that stays with it when it is
 * moved. Columns enter through the add and insert operations, an archive or attributes, and from
 * then on the list holds the reference. Queries go by position, by place among the visible columns
 * or by number, and the pixel queries sum widths from the left. The changing operations alter the
 * columns first and then call announce, which lends the flags a few transient bits while the
 * dependents are told. Building, assigning and loading announce nothing.
 */
#include "framework/gui/controls/UColumnList.h"

#include "framework/core/CmBitSet.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/window/UScheme.h"

CM_REGISTER_CLASS_VERSION(UColumn, 1);
CM_REGISTER_CLASS_VERSION(UColumnList, 1);

namespace columnlist {

constexpr int32_t kColumnFont = 11; // the scheme's "column" font

// Answers the archive's status after a read that came up short: a damaged
// archive fails the load instead of leaving half-read fields behind.
bool failRead(FArchive& archive)
{
    // An error the archive already carries is kept; only a status of kOk becomes kReadError. The
    // result is false either way, so callers can return it directly.
    if (archive.getStatus() == FArchive::kOk)
        archive.setStatus(FArchive::kReadError);
    return false;
}

// The text's extent in the column font plus 11, so a title 60 wide asks for 71. Without a current
// scheme a default-made UFont is measured instead.
int32_t measureTitle(const char* title)
{
    UScheme* scheme = UScheme::getCurrent();
    UFont font = scheme ? scheme->getFont(kColumnFont) : UFont();
    UPoint size;
    UTextLayout::measureTextSize(title, font, size);
    return size.x + 11;
}

} // namespace columnlist


// ---- UColumn ----

UColumn::UColumn(int32_t width, const char* title, int32_t minWidth, bool translate, const char* tip)
    : width(width), minWidth(minWidth == -1 ? width : minWidth), number(0),
      flags(translate ? kMovable | kVisible : kMovable | kVisible | kUntranslated)
{
    this->title.assign(title ? title : "");
    tooltip.assign(tip ? tip : "");
    // Comes last because it reads both the flags and the title.
    updateDisplayedTitle();
}

void UColumn::updateDisplayedTitle()
{
    // A null or blank translation falls through to the title itself, so a title without a
    // translation still shows.
    if (!(flags & kUntranslated) && !title.isEmpty()) {
        const char* translated = translateText(title.text());
        if (translated && *translated) {
            displayedTitle.assign(translated);
            return;
        }
    }
    displayedTitle.assignString(title);
}

bool UColumn::save(FArchive& archive)
{
    // The order of these writes is the file format, and load has to read in the same order. The
    // tooltip and the displayed title are not part of it; load derives the latter again.
    FStream* stream = archive.getStream();
    return stream && stream->writeInt32(width) && stream->writeInt32(minWidth) && title.writeToArchive(archive) &&
           stream->writeInt32(number) && stream->writeUInt32(flags);
}

bool UColumn::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return columnlist::failRead(archive);
    const int32_t version = archive.getVersion();
    if (!stream->readInt32(&width) || !stream->readInt32(&minWidth) || !title.readFromArchive(archive) ||
        !stream->readInt32(&number))
        return columnlist::failRead(archive);
    // Version 0 only tells whether the column is movable, so the other flags stay as the object
    // had them. A column fresh from the default constructor has 0x13, and a stored 0 turns that
    // into 0x12.
    if (version == 0) {
        int16_t movable = 0;
        if (!stream->readInt16(&movable))
            return columnlist::failRead(archive);
        setFlag(kMovable, movable != 0);
    } else if (!stream->readUInt32(&flags)) {
        return columnlist::failRead(archive);
    }
    updateDisplayedTitle();
    return archive.getStatus() == FArchive::kOk;
}

bool UColumn::storeAttributes(FAttributes& attributes)
{
    attributes.setInt("Width", width);
    attributes.setInt("MinWidth", minWidth);
    attributes.setInt("Number", number);
    attributes.setInt("Flags", flags);
    attributes.setFString("Name", title);
    attributes.setFString("Tip", tooltip);
    return true;
}

bool UColumn::restoreAttributes(FAttributes& attributes)
{
    // Width and minimum are set before each lookup, so that one which finds nothing leaves 100 and
    // 50 rather than the values of an earlier state.
    width = 100;
    attributes.getInt32("Width", width);
    minWidth = 50;
    attributes.getInt32("MinWidth", minWidth);
    attributes.getInt32("Number", number);
    attributes.getUInt32("Flags", flags);
    attributes.getFString("Name", title);
    attributes.getFString("Tip", tooltip);
    updateDisplayedTitle();
    return true;
}

// ---- UColumnList: construction ----

UColumnList::UColumnList(uint16_t flags) : flags(flags)
{
    columns.setOwnership(CmContainer::kOwned);
}

UColumnList::UColumnList(const UColumnList& other)
    : CmObject(), columns(other.columns), flags(other.flags), sortColumn(other.sortColumn)
{
    columns.setOwnership(CmContainer::kOwned);
}

UColumnList::~UColumnList() = default;

void UColumnList::assign(const UColumnList& other)
{
    // Without this test the next step would empty the source before it is copied.
    if (&other == this)
        return;
    removeAllColumns();
    // The columns are cloned because a column belongs to one list only. One that cannot be cloned
    // is left out, and the rest close up.
    for (int32_t i = 0; i < other.getColumnCount(); ++i)
        if (CmObject* copy = other.getColumn(i)->clone())
            columns.append(copy);
    flags = other.flags;
    sortColumn = other.sortColumn;
    widthProvider = other.widthProvider;
}

// ---- Building ----

UColumn* UColumnList::makeColumn(int32_t width, const char* title, int32_t minWidth, uint32_t options,
                                 const char* tooltip)
{
    // A column gets an ability only if the list's flag grants it and the option does not take it
    // away. In a list without kSortable no column made here is sortable, whatever its options.
    // These calls also overwrite the movable flag that the constructor set.
    const bool translate = !(options & kOptionUntranslated) && (flags & kTranslate);
    auto* column = new (std::nothrow) UColumn(width, title, minWidth, translate, tooltip);
    if (!column)
        return nullptr;
    column->setFlag(UColumn::kMovable, !(options & kOptionNotMovable) && (flags & kMovable));
    column->setFlag(UColumn::kSortable, !(options & kOptionNotSortable) && (flags & kSortable));
    column->setFlag(UColumn::kHideable, !(options & kOptionNotHideable) && (flags & kHideable));
    return column;
}

UColumn* UColumnList::addColumn(int32_t width, const char* title, int32_t minWidth, uint32_t options,
                                const char* tooltip)
{
    // A negative width without a title stays negative and is refused below together with 0, so
    // null can mean a bad width as well as a failed allocation.
    if (width < 0 && title)
        width = columnlist::measureTitle(title);
    if (width <= 0)
        return nullptr;
    UColumn* column = makeColumn(width, title, minWidth, options, tooltip);
    if (!column)
        return nullptr;
    // The count before appending is the new column's position: the fourth column gets number 3.
    column->setNumber(getColumnCount());
    if (options & kOptionFixedWidth)
        column->setFlag(UColumn::kFixedWidth, true);
    // If the append fails the list has not taken the reference over, so it is given back here.
    if (!columns.append(column)) {
        column->release();
        return nullptr;
    }
    return column;
}

UColumn* UColumnList::insertColumnAtFront(int32_t width, const char* title, int32_t minWidth, uint32_t options,
                                          const char* tooltip)
{
    return insertColumnAt(0, width, title, minWidth, options, tooltip);
}

UColumn* UColumnList::insertColumnAt(int32_t position, int32_t width, const char* title, int32_t minWidth,
                                     uint32_t options, const char* tooltip)
{
    // Taken before the insertion: position may equal it, which appends, and afterwards it is the
    // index of the last column.
    const int32_t count = getColumnCount();
    if (width <= 0 || position < 0 || position > count)
        return nullptr;
    // The insert operations leave the fixed-width flag clear whatever the options say.
    UColumn* column = makeColumn(width, title, minWidth, options, tooltip);
    if (!column)
        return nullptr;
    if (!columns.insertAt(position, column)) {
        column->release();
        return nullptr;
    }
    // Columns behind the new one move up by one number. With numbers 0, 1, 2 and an insertion at
    // position 1, the old 1 and 2 become 2 and 3, and the new column takes 1.
    for (int32_t i = position + 1; i <= count; ++i)
        getColumn(i)->setNumber(addToEdge(getColumn(i)->getNumber(), 1));
    column->setNumber(position);
    return column;
}

bool UColumnList::removeColumn(UColumn* column)
{
    // The other columns keep their numbers here, whereas removeVisibleColumn closes the gap.
    return column && columns.removeElement(column);
}

bool UColumnList::removeVisibleColumn(int32_t n)
{
    if (n < 0 || n >= getColumnCount())
        return false;
    UColumn* removed = getVisibleColumn(n);
    if (!removed)
        return false;
    // Closes the gap in the numbers: with 0, 1, 2, 3 and number 1 removed, 2 and 3 become 1 and 2.
    // This has to precede the removal, which gives up the list's reference and may destroy the
    // column whose number is compared.
    for (int32_t i = 0; i < getColumnCount(); ++i)
        if (UColumn* c = getColumn(i); c->getNumber() > removed->getNumber())
            c->setNumber(c->getNumber() - 1);
    return columns.removeElement(removed);
}

void UColumnList::removeAllColumns()
{
    columns.removeAll();
}

void UColumnList::takeAllColumns(CmLinkedList& out)
{
    // Taking from the front and appending keeps the order; each reference passes to the other
    // list.
    while (CmObject* column = columns.removeFirst())
        out.append(column);
}

void UColumnList::appendColumn(UColumn* column)
{
    // Takes over the caller's reference in either case: the list keeps it, or it is released when
    // the append fails. The number is left as it is.
    if (column && !columns.append(column))
        column->release();
}

// ---- Queries ----

UColumn* UColumnList::getColumn(int32_t position) const
{
    return static_cast<UColumn*>(columns.at(position));
}

int32_t UColumnList::indexOf(const UColumn* column) const
{
    // Compares addresses only and never looks into the column asked for, so a pointer to a column
    // that is already gone may be passed.
    for (int32_t i = 0; i < getColumnCount(); ++i)
        if (getColumn(i) == column)
            return i;
    return -1;
}

int32_t UColumnList::countVisibleColumns() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < getColumnCount(); ++i)
        n += getColumn(i)->isVisible();
    return n;
}

int32_t UColumnList::getTotalWidth() const
{
    int32_t total = 0;
    // Hidden columns take no room, and addToEdge stops at the 32-bit limit instead of wrapping.
    for (int32_t i = 0; i < getColumnCount(); ++i)
        if (UColumn* c = getColumn(i); c->isVisible())
            total = addToEdge(total, c->getWidth());
    return total;
}

UColumn* UColumnList::findColumnById(int32_t number) const
{
    for (int32_t i = 0; i < getColumnCount(); ++i)
        if (UColumn* c = getColumn(i); c->getNumber() == number)
            return c;
    return nullptr;
}

UColumn* UColumnList::findColumnByTitle(const char* title) const
{
    if (!title)
        return nullptr;
    for (int32_t i = 0; i < getColumnCount(); ++i)
        if (UColumn* c = getColumn(i); c->getTitle().compare(title) == 0)
            return c;
    return nullptr;
}

UColumn* UColumnList::getVisibleColumn(int32_t n) const
{
    if (n < 0)
        return nullptr;
    // The count goes down only at visible columns, because && skips n-- for hidden ones. With the
    // first column hidden, n = 0 gives the second.
    for (int32_t i = 0; i < getColumnCount(); ++i)
        if (UColumn* c = getColumn(i); c->isVisible() && n-- == 0)
            return c;
    return nullptr;
}

int32_t UColumnList::getVisibleColumnId(int32_t n) const
{
    UColumn* c = getVisibleColumn(n);
    return c ? c->getNumber() : -1;
}

int32_t UColumnList::getVisibleIndexOfId(int32_t number) const
{
    int32_t visible = 0;
    for (int32_t i = 0; i < getColumnCount(); ++i) {
        UColumn* c = getColumn(i);
        // A hidden column has no place among the visible ones, so it answers -1 just like an
        // unknown number.
        if (c->getNumber() == number)
            return c->isVisible() ? visible : -1;
        visible += c->isVisible();
    }
    return -1;
}

int32_t UColumnList::findVisibleIndexAt(int32_t x) const
{
    // The right edge belongs to the next column. With visible widths 100 and 50, x = 99 gives 0, x
    // = 100 gives 1 and x = 150 gives -1. A negative x falls to the first visible column.
    int32_t right = 0, visible = 0;
    for (int32_t i = 0; i < getColumnCount(); ++i) {
        UColumn* c = getColumn(i);
        if (!c->isVisible())
            continue;
        right = addToEdge(right, c->getWidth());
        if (x < right)
            return visible;
        ++visible;
    }
    return -1;
}

int32_t UColumnList::findColumnAt(int32_t x) const
{
    // Position -1 from the search passes through getVisibleColumn as null and comes out as -1
    // again.
    return getVisibleColumnId(findVisibleIndexAt(x));
}

bool UColumnList::getColumnRange(int32_t position, int32_t& left, int32_t& right) const
{
    if (position < 0 || position >= getColumnCount())
        return false;
    int32_t edge = 0;
    for (int32_t i = 0; i < position; ++i)
        if (UColumn* c = getColumn(i); c->isVisible())
            edge = addToEdge(edge, c->getWidth());
    // A hidden column still gets a range: it starts where the column would appear and spans its
    // own width.
    left = edge;
    right = addToEdge(edge, getColumn(position)->getWidth());
    return true;
}

bool UColumnList::getColumnRangeById(int32_t number, int32_t& left, int32_t& right) const
{
    UColumn* c = findColumnById(number);
    return c && getColumnRange(indexOf(c), left, right);
}

bool UColumnList::getVisibleColumns(CmBitSet& bits) const
{
    const int32_t count = getColumnCount();
    // The set is left untouched for an empty list. Otherwise its bits are indexed by column
    // number, not by position, which makes them independent of the display order.
    if (count == 0)
        return false;
    bits.setSize(count);
    bits.clearAll();
    // Numbers outside the set's size have no bit (a damaged list must not grow it without bound).
    for (int32_t i = 0; i < count; ++i)
        if (UColumn* c = getColumn(i); c->isVisible() && c->getNumber() >= 0 && c->getNumber() < count)
            bits.setBit(c->getNumber());
    return true;
}

// ---- Changes ----

void UColumnList::announce(uint16_t transient)
{
    // Dependents read these bits from the list during the call. Afterwards all transient bits go,
    // including a kSortColumnChanged that applyVisibility set beforehand.
    flags = uint16_t(flags | transient);
    changed(kChanged);
    flags = uint16_t(flags & ~kTransientFlags);
}

bool UColumnList::setColumnWidth(int32_t number, int32_t width)
{
    UColumn* c = findColumnById(number);
    // A width below the minimum is refused, not raised to it; an accepted one is announced even if
    // it equals the old width.
    if (!c || width < c->getMinWidth())
        return false;
    c->setWidth(width);
    announce(0);
    return true;
}

bool UColumnList::setMinWidth(int32_t number, int32_t minWidth)
{
    UColumn* c = findColumnById(number);
    if (!c)
        return false;
    c->setMinWidth(minWidth);
    // Only a width that has to grow is visible to the user, so only then is there an announcement.
    if (c->getWidth() < minWidth) {
        c->setWidth(minWidth);
        announce(0);
    }
    return true;
}

void UColumnList::applyVisibility(UColumn* column, bool visible)
{
    column->setFlag(UColumn::kVisible, visible);
    // Works on the flags directly and leaves announcing to the caller, so several columns can
    // change under one announcement.
    if (!visible && column->getNumber() == sortColumn) {
        sortColumn = 0;
        flags = uint16_t(flags | kSortColumnChanged);
    }
}

bool UColumnList::setColumnVisible(int32_t number, bool visible)
{
    UColumn* c = findColumnById(number);
    if (!c)
        return false;
    // A column that is not hideable is wanted visible whatever is asked: a request to hide it
    // fails while it shows, and would bring it back if it were hidden.
    const bool wanted = c->hasFlag(UColumn::kHideable) ? visible : true;
    if (wanted == c->isVisible())
        return false;
    applyVisibility(c, wanted);
    announce(kVisibilityChanged);
    return true;
}

bool UColumnList::setVisibleColumns(const CmBitSet& bits)
{
    // All columns change first and one announcement follows. True comes back even when nothing
    // differed.
    bool any = false;
    for (int32_t i = 0; i < getColumnCount(); ++i) {
        UColumn* c = getColumn(i);
        const bool wanted = c->hasFlag(UColumn::kHideable) ? bits.getBit(c->getNumber()) : true;
        if (wanted != c->isVisible()) {
            applyVisibility(c, wanted);
            any = true;
        }
    }
    if (any)
        announce(kVisibilityChanged);
    flags = uint16_t(flags & ~kSortColumnChanged);
    return true;
}

bool UColumnList::moveColumn(int32_t from, int32_t to)
{
    const int32_t count = getColumnCount();
    if (from == to || count < 2 || from < 0 || from >= count || to < 0 || to >= count)
        return false;
    // Each column in the span shifts by one place, so a single unmovable one blocks the move. From
    // 1 to 3, the columns at 2 and 3 slide to 1 and 2.
    const int32_t low = from < to ? from : to, high = from < to ? to : from;
    for (int32_t i = low; i <= high; ++i)
        if (!getColumn(i)->hasFlag(UColumn::kMovable))
            return false;
    CmObject* moving = columns.at(from);
    // The list's reference goes with it: one more for the way out, which removal gives back.
    moving->addReference();
    columns.removeAt(from);
    // The target counts positions after the removal, so the column ends up exactly at this index
    // in both directions.
    columns.insertAt(to, moving);
    announce(0);
    return true;
}

// ---- Persistence ----

bool UColumnList::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !stream->writeInt16(columns.getOwnership()) || !stream->writeInt32(getColumnCount()))
        return false;
    for (int32_t i = 0; i < getColumnCount(); ++i)
        if (!archive.writeObject(getColumn(i)))
            return false;
    return stream->writeInt16(int16_t(flags)) && stream->writeInt16(sortColumn);
}

bool UColumnList::load(FArchive& archive)
{
    // The old columns go first, so a load that fails part way leaves the columns read up to then,
    // not the former ones.
    removeAllColumns();
    FStream* stream = archive.getStream();
    if (!stream)
        return columnlist::failRead(archive);
    const int32_t version = archive.getVersion();
    int16_t mode = 0;
    int32_t count = 0;
    if (!stream->readInt16(&mode) || !stream->readInt32(&count) || count < 0)
        return columnlist::failRead(archive);
    // The list always owns its columns, whatever mode the archive names.
    // The count only bounds the loop: every column must actually be read.
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readObject(UColumn::kClassName);
        // A column read before is one another holder has too: columns are never shared.
        if (!object || !archive.wasLastObjectNew() || !object->isTypeOf(UColumn::kClassName)) {
            if (object)
                object->release();
            return columnlist::failRead(archive);
        }
        appendColumn(static_cast<UColumn*>(object));
    }
    // Version 0 keeps its flags in a 32-bit field, of which the low 16 bits are used, and has no
    // sort column.
    if (version == 0) {
        int32_t both = 0;
        if (!stream->readInt32(&both))
            return columnlist::failRead(archive);
        flags = uint16_t(both & 0xffff);
        sortColumn = 0;
    } else {
        int16_t storedFlags = 0;
        if (!stream->readInt16(&storedFlags) || !stream->readInt16(&sortColumn))
            return columnlist::failRead(archive);
        // Going through uint16_t restores the bits that save wrote as a signed 16-bit value.
        flags = uint16_t(storedFlags);
    }
    // What is only set during an announcement never comes from a file.
    flags = uint16_t((flags | kTranslate) & ~kTransientFlags);
    return archive.getStatus() == FArchive::kOk;
}

bool UColumnList::storeAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < getColumnCount(); ++i)
        attributes.addToObjectList("Columns", getColumn(i), false);
    attributes.setInt("Flags", flags);
    attributes.setInt("SortingCol", sortColumn);
    return true;
}

bool UColumnList::restoreAttributes(FAttributes& attributes)
{
    removeAllColumns();
    attributes.resetListCursor("Columns");
    while (CmObject* object = attributes.nextFromObjectList("Columns")) {
        // Each object fetched carries a reference: appendColumn takes it over, and a wrong type or
        // a repeat has to be released.
        auto* column = cmCast<UColumn>(object);
        // One object twice in the list would be one column in two places.
        if (!column || indexOf(column) >= 0)
            object->release();
        else
            appendColumn(column);
    }
    int64_t value = 0;
    attributes.getInt64("Flags", value);
    flags = uint16_t(uint16_t(value) & ~kTransientFlags);
    // Cleared again so that a missing sort column does not pick up the flags just read.
    value = 0;
    attributes.getInt64("SortingCol", value);
    sortColumn = int16_t(value);
    return true;
}
