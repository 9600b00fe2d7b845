/*
 * Converts the setup entries to attribute sets and back. On saving, the list hands each entry to a
 * common sub-list; on restoring, it reads the nested sets one by one and builds a fresh entry from
 * each. Both ways of reading end in addItem, which appends, so entries already in the list stay in
 * front of those read.
 */
#include "host/framework/PStudioSetup.h"

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"

CM_REGISTER_CLASS(PStudioSetup);

namespace {

constexpr const char* kDevicesList = "Devices";

} // namespace

PStudioSetupItem::PStudioSetupItem(const char* category, const char* name)
    : category(category ? category : ""), name(name ? name : "")
{
}

bool PStudioSetupItem::storeAttributes(FAttributes& attributes)
{
    attributes.setString("Category", category.text());
    attributes.setString("Name", name.text());
    return true;
}

bool PStudioSetupItem::restoreAttributes(FAttributes& attributes)
{
    // A missing key leaves the field as it was; for a new item that means empty.
    if (const char* text = attributes.getCString("Category"))
        category = text;
    if (const char* text = attributes.getCString("Name"))
        name = text;
    return true;
}

PStudioSetup::PStudioSetup() : items(0, 10) { items.setOwnership(CmContainer::kOwned); }

PStudioSetup::PStudioSetup(const PStudioSetup& other) : CmObject(other), items(other.items) {}

PStudioSetupItem* PStudioSetup::getItem(int32_t index) const
{
    return index >= 0 && index < items.count() ? cmCast<PStudioSetupItem>(items.at(index)) : nullptr;
}

bool PStudioSetup::load(FArchive& archive)
{
    CmLinkedList names;
    names.load(archive);
    // Objects that are not strings are skipped. Names read before an archive error are still
    // added; only the result tells of the error.
    for (int32_t i = 0; i < names.count(); ++i)
        if (auto* text = cmCast<CmString>(names.at(i)))
            addItem(new PStudioSetupItem(kDefaultCategory, text->text()));
    return archive.getStatus() == 0;
}

bool PStudioSetup::storeAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < items.count(); ++i)
        attributes.storeToSubList(kDevicesList, items.at(i));
    return true;
}

bool PStudioSetup::restoreAttributes(FAttributes& attributes)
{
    while (FAttributes* set = attributes.nextFromSubList(kDevicesList)) {
        // The texts go into a local item first, so the set can be released before the list gets
        // its entry.
        PStudioSetupItem read;
        read.restoreAttributes(*set);
        set->removeReference();
        addItem(new PStudioSetupItem(read.category.text(), read.name.text()));
    }
    return true;
}
