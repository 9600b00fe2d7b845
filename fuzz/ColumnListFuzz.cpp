// Column lists read from arbitrary bytes, then worked as the header and the
// table would work them; what was read must be written and read again.
//
// The first byte chooses the reader: bit 0 set reads an attribute set in the
// binary attribute form and restores the list from it; clear reads the list
// as an object of an object archive. The rest is the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/CmBitSet.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UColumnList.h"

namespace columnlistfuzz {

void work(UColumnList& list)
{
    const int32_t count = list.getColumnCount();
    for (int32_t x = -1; x < int64_t(list.getTotalWidth()) + 2 && x < 4000; x += 7) {
        list.findColumnAt(x);
        list.findVisibleIndexAt(x);
    }
    int32_t left = 0, right = 0;
    for (int32_t i = -1; i <= count; ++i) {
        list.getColumnRange(i, left, right);
        list.getVisibleColumnId(i);
        if (UColumn* c = list.getColumn(i)) {
            list.getColumnRangeById(c->getNumber(), left, right);
            list.getVisibleIndexOfId(c->getNumber());
            list.findColumnByTitle(c->getTitle().text());
        }
    }
    CmBitSet bits;
    if (list.getVisibleColumns(bits)) {
        bits.toggleBit(0);
        list.setVisibleColumns(bits);
    }
    list.moveColumn(0, count - 1);
    list.moveColumn(count - 1, 0);
    if (UColumn* first = list.getColumn(0)) {
        list.setColumnVisible(first->getNumber(), false);
        list.setColumnWidth(first->getNumber(), first->getMinWidth());
    }
    if (CmObject* copy = list.clone())
        copy->release();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> body(data + 1, data + size);
    body.push_back(0); // a buffer for an empty input
    FMemoryStream stream(body.data(), int32_t(size - 1));

    if (mode & 1) {
        auto* set = new FAttributes;
        FBinaryArchiveContext context(&stream, false);
        readBinaryAttributesTop(context, *set);
        auto* list = new UColumnList;
        list->restoreAttributes(*set);
        set->release();
        work(*list);
        auto* stored = new FAttributes;
        list->storeAttributes(*stored);
        auto* again = new UColumnList;
        again->restoreAttributes(*stored);
        if (again->getColumnCount() != list->getColumnCount())
            __builtin_trap();
        again->release();
        stored->release();
        list->release();
        return 0;
    }

    UColumnList* list = nullptr;
    {
        FObjectArchive archive(&stream, false);
        CmObject* object = archive.readObject(UColumnList::kClassName);
        list = cmCast<UColumnList>(object);
        if (!list && object)
            object->release();
    }
    if (!list)
        return 0;
    const int32_t count = list->getColumnCount();
    FMemoryStream written;
    {
        FObjectArchive archive(&written, true);
        if (!archive.writeObject(list))
            __builtin_trap();
    }
    written.rewind();
    {
        FObjectArchive archive(&written, false);
        CmObject* object = archive.readObject(UColumnList::kClassName);
        auto* again = cmCast<UColumnList>(object);
        if (!again || again->getColumnCount() != count)
            __builtin_trap();
        object->release();
    }
    work(*list);
    list->release();
    return 0;
}

} // namespace columnlistfuzz
