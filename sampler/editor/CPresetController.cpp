/*
 * Keeps a preset menu, a name field and two buttons in step with a list of presets. User actions
 * arrive in update, which hands them to storePreset, selectPreset or removePreset of the base
 * class. These work on the IPresetList, leave the transfer of data to the callback, and show the
 * outcome through the virtual showName and updateList. current is the index of the chosen entry
 * and returns to -1 when the section changes or that entry is removed.
 */
#include "sampler/editor/CPresetController.h"

#include <cstring>
#include <string>

#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UStringValue.h"
#include "platform/Text.h"
#include "sampler/files/PresetTable.h"

namespace cpresetcontroller {

// Shown while nothing is chosen. storePreset refuses it as a name, so the placeholder cannot
// become a preset.
constexpr const char* kNoName = "-";

// Factory presets and protected ones are applied, never overwritten or removed.
bool isFixed(const PresetEntry* entry)
{
    return (entry->getFlags() & (PresetEntry::kFactoryPreset | PresetEntry::kProtected)) != 0;
}

} // namespace cpresetcontroller

int32_t CPresetCategoryList::getCount() const { return table.getCount(section); }
PresetEntry* CPresetCategoryList::getEntry(int32_t index) const { return table.getEntry(section, index); }
int32_t CPresetCategoryList::findEntry(const char* name) const { return table.findEntry(section, name); }
PresetEntry* CPresetCategoryList::addEntry(const char* name, CPresetObject* object)
{
    return table.addEntry(section, name, object);
}
void CPresetCategoryList::removeEntry(int32_t index) { table.removeEntry(section, index); }
void CPresetCategoryList::setModified() { table.setModified(true); }

// The deleter goes through destroy, so a list can override how it is disposed of.
CPresetControllerBase::CPresetControllerBase(IPresetList* list, IPresetCallback* callback, int32_t userValue)
    : list(list, [](IPresetList* l) { l->destroy(); }), callback(callback), userValue(userValue)
{
}

void CPresetControllerBase::setSection(int32_t index)
{
    list->setSection(index);
    showName(cpresetcontroller::kNoName);
    current = -1;
    updateList();
}

int32_t CPresetControllerBase::getCount() const { return list->getCount(); }

PresetEntry* CPresetControllerBase::getEntry(int32_t index) const { return list->getEntry(index); }

// The callback must accept before anything changes here: without one, or when it returns false,
// the old choice and the shown name stay.
bool CPresetControllerBase::selectPreset(int32_t index)
{
    PresetEntry* entry = list->getEntry(index);
    if (!entry || !callback || !callback->onPresetAction(IPresetCallback::kApply, entry, userValue))
        return false;
    current = index;
    showName(entry->getName());
    updateList();
    return true;
}

// An index that has no entry leaves the selection as it is.
void CPresetControllerBase::selectByIndex(int32_t index)
{
    if (index == -1) {
        if (current == -1)
            return;
        showName(cpresetcontroller::kNoName);
        current = -1;
        updateList();
        return;
    }
    PresetEntry* entry = list->getEntry(index);
    if (!entry)
        return;
    current = index;
    showName(entry->getName());
    updateList();
}

void CPresetControllerBase::getShownName(char* buffer, int32_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
}

// An entry with the shown name is overwritten unless it is fixed; an unknown name gets a new
// entry. Without a callback nothing could fill that entry, so the method stops first.
void CPresetControllerBase::storePreset()
{
    if (!callback)
        return;
    char name[256];
    getShownName(name, int32_t(sizeof name));
    PresetTable::sanitizeName(name);
    if (!name[0] || std::strcmp(name, cpresetcontroller::kNoName) == 0)
        return;
    // An unknown name gives -1, and getEntry has to answer that with null for the adding branch to
    // run.
    int32_t index = list->findEntry(name);
    PresetEntry* entry = list->getEntry(index);
    bool added = false;
    if (entry) {
        if (cpresetcontroller::isFixed(entry)) {
            updateList();
            return;
        }
        list->setModified();
    } else {
        entry = list->addEntry(name, nullptr);
        if (!entry) {
            updateList();
            return;
        }
        // addEntry appends, so the new entry has the last index.
        index = list->getCount() - 1;
        added = true;
    }
    // A refused store takes back the entry added just above, so no unfilled preset remains in the
    // list; an entry that existed before is kept.
    if (callback->onPresetAction(IPresetCallback::kStore, entry, userValue))
        current = index;
    else if (added)
        list->removeEntry(index);
    updateList();
}

void CPresetControllerBase::removePreset()
{
    PresetEntry* entry = list->getEntry(current);
    if (!entry || cpresetcontroller::isFixed(entry))
        return;
    // The callback is told while the entry still exists. Its answer is not asked for: the removal
    // goes ahead either way.
    if (callback)
        callback->onPresetAction(IPresetCallback::kRemove, entry, userValue);
    list->removeEntry(current);
    showName(cpresetcontroller::kNoName);
    current = -1;
    updateList();
}

CPresetController::CPresetController(PresetTable& table, int32_t section, IPresetCallback* callback,
                                     int32_t userValue)
    : CPresetController(new CPresetCategoryList(table, section), callback, userValue)
{
}

CPresetController::CPresetController(IPresetList* list, IPresetCallback* callback, int32_t userValue)
    : CPresetControllerBase(list, callback, userValue)
{
    // This runs here and not in the base constructor, where showName and updateList would still be
    // the empty base versions.
    makeValues();
    updateList();
}

// The container starts empty, so the copy gets values of its own, while the list and current come
// with the base. makeValues shows the placeholder, which is why the name is carried over after it.
CPresetController::CPresetController(const CPresetController& other)
    : CPresetControllerBase(other), UValueContainer()
{
    makeValues();
    char name[256];
    const_cast<CPresetController&>(other).getShownName(name, int32_t(sizeof name));
    showName(name);
    updateList();
}

void CPresetController::makeValues()
{
    addStringListValue(this, kPresetList, "presetList");
    addStringValue(this, kPresetName, "presetName");
    addValue(this, kAddPreset, "addPreset");
    addValue(this, kRemovePreset, "removePreset");
    showName(cpresetcontroller::kNoName);
}

void CPresetController::showName(const char* text)
{
    if (auto* value = static_cast<UStringValue*>(getValueByTag(kPresetName)))
        value->setString(text);
}

void CPresetController::getShownName(char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    auto* value = static_cast<UStringValue*>(getValueByTag(kPresetName));
    // The const reference keeps a temporary string alive until the function returns.
    const FString& text = value ? value->getString() : FString();
    const char* bytes = text.text() ? text.text() : "";
    platform::copyUtf8Field(buffer, size_t(size), bytes);
}

void CPresetController::updateList()
{
    auto* value = static_cast<UStringListValue*>(getValueByTag(kPresetList));
    if (!value)
        return;
    // The menu is rebuilt from the list on each call; the value is set last, when the names it
    // refers to are there again.
    value->removeAll();
    for (int32_t i = 0; i < list->getCount(); ++i)
        if (PresetEntry* entry = list->getEntry(i))
            value->append(entry->getName());
    // -1 stays "nothing chosen" instead of choosing the first name.
    value->setMin(-1);
    value->setValue(current);
}

void CPresetController::update(CmObject* sender, int32_t code)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (code != kChanged || !value || indexOfValue(value) < 0) {
        CmObject::update(sender, code);
        return;
    }
    switch (value->getTag()) {
    case kPresetList:
        selectPreset(value->getValue());
        // Puts the menu back on the old entry when selectPreset refused the new one.
        value->setValue(current);
        break;
    case kPresetName:
        // showName writes to this value too, so only the commit of a text edit may store.
        if (UTextEditCell::isCommitting())
            storePreset();
        break;
    case kAddPreset:
        // The buttons act on a nonzero value only, so a return to 0 does nothing.
        if (value->getValue())
            storePreset();
        break;
    case kRemovePreset:
        if (value->getValue())
            removePreset();
        break;
    }
}
