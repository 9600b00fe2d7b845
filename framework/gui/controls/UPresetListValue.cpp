#include "framework/gui/controls/UPresetListValue.h"

#include <deque>
#include <new>
#include <utility>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FPreset.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UHostList.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FAlertHook.h"

CM_REGISTER_CLASS(UPresetListValue);

namespace {

bool askTextInDialog(const char* title, const char* prompt, const char* initial, FString& result)
{
    return UCommonDialog::askText(title, prompt, initial, result);
}

UPresetListValue::NamePrompt namePrompt = &askTextInDialog;

// Visits the list and its sub-lists breadth first; the visitor answers false to stop.
template <typename Visit>
void walkLists(FPresetList* top, Visit&& visit)
{
    std::deque<FPresetList*> queue{top};
    while (!queue.empty()) {
        FPresetList* list = queue.front();
        queue.pop_front();
        if (!list)
            continue;
        if (!visit(list))
            return;
        const int32_t subLists = list->getSubListCount();
        for (int32_t i = 0; i < subLists; ++i)
            queue.push_back(list->getSubList(i));
    }
}

// The message of a name that is taken, with the name inserted.
FString takenMessage(const char* format, const char* name)
{
    FString message;
    message.printf(translateText(format), name ? name : "");
    return message;
}

constexpr const char* kOverwriteFormat = "There already is a preset named\n\"%s\"!\nDo you want to overwrite it?";
constexpr const char* kReadOnlyFormat = "There already is a preset named\n\"%s\"!\nIt is read only. You can not overwrite it!";

// The read-only alert: "OK" asks again.
bool askAgainAfterReadOnly(const char* name)
{
    const FString message = takenMessage(kReadOnlyFormat, name);
    return showAlert(message.text(), translateText("OK"), translateText("Cancel")) == 1;
}

} // namespace

void UPresetListValue::setNamePrompt(NamePrompt prompt)
{
    namePrompt = prompt ? prompt : &askTextInDialog;
}

UPresetListValue::UPresetListValue() = default;

UPresetListValue::UPresetListValue(CmObject* context, FPresetList* list, IPresetListOwner* owner)
    : context(context), list(list), owner(owner), hooks(new (std::nothrow) UHostList)
{
    targetPointer.setOwner(this);
    if (list)
        list->retainList();
}

UPresetListValue::UPresetListValue(CmObject* target, FPresetList* list, int16_t dataMode)
    : dataMode(dataMode), list(list), hooks(new (std::nothrow) UHostList)
{
    targetPointer.setOwner(this);
    if (list)
        list->retainList();
    if (target) {
        targetPointer.setPreset(target);
        setNotify(false);
        update(target, 1);
        setNotify(true);
    }
}

UPresetListValue::UPresetListValue(const UPresetListValue& other)
    : UValue(other), currentIndex(other.currentIndex), dataMode(other.dataMode), context(other.context),
      list(other.list), owner(other.owner), hooks(other.hooks), nameProvider(other.nameProvider)
{
    targetPointer.setOwnerAndPreset(this, other.targetPointer.getPreset());
    if (list)
        list->retainList();
    if (hooks)
        hooks->addRef();
}

UPresetListValue::~UPresetListValue()
{
    if (list)
        list->releaseList();
    if (hooks) {
        // The last holder of the hook list lets go of the hooks.
        if (hooks->getRefCount() == 1)
            while (hooks->count() > 0)
                hooks->remove(hooks->at(hooks->count() - 1));
        hooks->release();
    }
    targetPointer.setPreset(nullptr);
}

int32_t UPresetListValue::countPresets(FPresetList* top)
{
    int32_t total = 0;
    walkLists(top, [&](FPresetList* l) {
        total += l->getPresetCount();
        return true;
    });
    return total;
}

bool UPresetListValue::locatePreset(FPresetList* top, int32_t index, FPresetList*& found, int32_t& localIndex)
{
    found = nullptr;
    localIndex = -1;
    if (index < 0)
        return false;
    walkLists(top, [&](FPresetList* l) {
        const int32_t count = l->getPresetCount();
        if (index < count) {
            found = l;
            localIndex = index;
            return false;
        }
        index -= count;
        return true;
    });
    return found != nullptr;
}

int32_t UPresetListValue::firstIndexOf(FPresetList* top, FPresetList* subList)
{
    int32_t first = 0;
    bool seen = false;
    walkLists(top, [&](FPresetList* l) {
        if (l == subList) {
            seen = true;
            return false;
        }
        first += l->getPresetCount();
        return true;
    });
    return seen ? first : -1;
}

IPresetMenuHook* UPresetListValue::hookAt(int32_t index) const
{
    FUnknown* object = hooks ? hooks->at(index) : nullptr;
    void* face = nullptr;
    if (!object || object->queryInterface(IPresetMenuHook::kIID, &face) != kResultOk || !face)
        return nullptr;
    auto* hook = static_cast<IPresetMenuHook*>(face);
    hook->release();
    return hook;
}

void UPresetListValue::addHook(FUnknown* hook)
{
    if (hooks && hook)
        hooks->add(hook);
}

int32_t UPresetListValue::getMin() const
{
    return (flags & kNotifyOff) ? 0 : -1;
}

int32_t UPresetListValue::getMax() const
{
    int32_t max = totalCount() - 1;
    const int32_t hookCount = hooks ? hooks->count() : 0;
    for (int32_t i = 0; i < hookCount; ++i)
        if (IPresetMenuHook* hook = hookAt(i))
            max += hook->getItemCount() + 1;
    return max;
}

void UPresetListValue::setValue(int32_t value)
{
    if (flags & kNotifyOff) {
        currentIndex = value;
        return;
    }
    value = bound(value);
    const int32_t total = totalCount();
    if (value < total) {
        if (value != currentIndex) {
            currentIndex = value;
            applyPreset(value);
            changed(1);
        } else {
            applyPreset(value);
        }
        return;
    }
    int32_t rangeStart = total;
    const int32_t hookCount = hooks ? hooks->count() : 0;
    for (int32_t i = 0; i < hookCount; ++i) {
        IPresetMenuHook* hook = hookAt(i);
        if (!hook)
            continue;
        const int32_t items = hook->getItemCount();
        if (value <= rangeStart + items) {
            hook->executeItem(value - rangeStart - 1, context, owner);
            return;
        }
        rangeStart += items + 1;
    }
}

bool UPresetListValue::applyPreset(int32_t index)
{
    FPresetList* found = nullptr;
    int32_t local = -1;
    if (!list || !locatePreset(list, index, found, local))
        return false;
    const bool ownsData = found->getStorageKind() == FPresetList::kFolder;
    CmObject* data = found->getPresetObject(local);
    if (!data) {
        showAlert(translateText("Preset is invalid!"), translateText("OK"));
        currentIndex = -1;
        changed(1);
        return false;
    }
    CmObject* target = targetPointer.getPreset();
    if (owner) {
        owner->applyPresetData(context, data);
        if (ownsData)
            data->release();
    } else if (target) {
        if (dataMode == 1) {
            // Data of another kind restores nothing: the target gets an empty set.
            FAttributes empty;
            auto* attributes = cmCast<FAttributes>(data);
            target->restoreAttributes(attributes ? *attributes : empty);
            target->changed(1);
            if (ownsData)
                data->release();
        } else {
            CmObject* copy = ownsData ? data : data->clone();
            if (copy) {
                targetPointer.replacePreset(copy, this);
                copy->release();
            }
        }
    } else if (ownsData) {
        data->release();
    }
    return true;
}

void UPresetListValue::toString(FString& out) const
{
    out = "";
    if (currentIndex < 0) {
        out = "-";
        return;
    }
    const int32_t total = totalCount();
    if (currentIndex < total) {
        FPresetList* found = nullptr;
        int32_t local = -1;
        if (!locatePreset(list, currentIndex, found, local))
            return;
        const char* name = found->getPresetName(local);
        FString shown;
        if (!name || !*name)
            shown.printf(translateText("Preset %d"), currentIndex + 1);
        else
            shown = name;
        if (found != list) {
            out = found->getName().text();
            out.append(" - ");
        }
        out.append(shown.text());
        return;
    }
    int32_t rangeStart = total;
    const int32_t hookCount = hooks ? hooks->count() : 0;
    for (int32_t i = 0; i < hookCount; ++i) {
        IPresetMenuHook* hook = hookAt(i);
        if (!hook)
            continue;
        const int32_t items = hook->getItemCount();
        if (currentIndex == rangeStart) {
            out = UMenuItem::kSeparatorTitle;
            return;
        }
        if (currentIndex <= rangeStart + items) {
            const char* title = hook->getItemTitle(currentIndex - rangeStart - 1);
            out = title ? title : "";
            return;
        }
        rangeStart += items + 1;
    }
}

int32_t UPresetListValue::notify(FMessage& message)
{
    if (message.isNamed("MenuSelect"))
        setValue(int32_t(message.getIntAttribute("Tag")));
    return 1;
}

void UPresetListValue::update(CmObject* sender, int32_t code)
{
    CmObject* target = targetPointer.getPreset();
    if (!target || sender != target || !list || list->getStorageKind() == FPresetList::kFolder || dataMode == 1)
        return;
    int32_t found = -1;
    const int32_t count = list->getPresetCount();
    for (int32_t i = 0; i < count && found < 0; ++i) {
        CmObject* data = list->getPresetObject(i);
        if (data && data->isEqual(target))
            found = i;
    }
    if (found != currentIndex) {
        currentIndex = found;
        changed(1);
    }
    (void)code;
}

bool UPresetListValue::getCurrentPreset(FPresetList*& found, int32_t& localIndex) const
{
    return list && locatePreset(list, currentIndex, found, localIndex);
}

bool UPresetListValue::canRenamePreset()
{
    FPresetList* found = nullptr;
    int32_t local = -1;
    return getCurrentPreset(found, local) && found->canModifyPreset(local);
}

bool UPresetListValue::renameCurrentPreset(const char* text)
{
    FPresetList* found = nullptr;
    int32_t local = -1;
    return getCurrentPreset(found, local) && found->renamePreset(local, text ? text : "");
}

void UPresetListValue::setText(const char* text)
{
    renameCurrentPreset(text);
}

bool UPresetListValue::askName(const char* title, FString& name)
{
    FString entered(name.text());
    if (!namePrompt(translateText(title ? title : "Type In Preset Name"), translateText("Name"), name.text(), entered))
        return false;
    name = entered.text();
    return true;
}

int32_t UPresetListValue::checkPresetName(FPresetList* in, const char* name, bool allowOverwrite)
{
    if (!name || !*name)
        return kNameAskAgain;
    const FString wanted(name);
    const int32_t count = in->getPresetCount();
    int32_t at = -1;
    for (int32_t i = 0; i < count && at < 0; ++i) {
        const char* existing = in->getPresetName(i);
        if (existing && wanted.compare(existing) == 0)
            at = i;
    }
    if (at < 0)
        return kNameFree;
    if (nameProvider)
        return kNameCancel;
    if (allowOverwrite && in->canModifyPreset(at)) {
        const FString message = takenMessage(kOverwriteFormat, name);
        return showAlert(message.text(), translateText("Overwrite"), translateText("Cancel")) == 1 ? at : kNameCancel;
    }
    return askAgainAfterReadOnly(name) ? kNameAskAgain : kNameCancel;
}

bool UPresetListValue::storePreset(const char* title)
{
    if (!list)
        return false;
    CmObject* data = nullptr;
    const bool dataFromName = !context && (flags & kDataFromName) != 0;
    if (owner && !dataFromName) {
        data = owner->createPresetData(context);
        if (!data)
            return false;
    }
    FPresetList* into = nullptr;
    int32_t local = -1;
    if (!getCurrentPreset(into, local))
        into = list;
    FString name;
    bool ask = true;
    if (!nameProvider) {
        if (local >= 0 && into->canModifyPreset(local))
            if (const char* current = into->getPresetName(local))
                name = current;
    } else {
        if (!nameProvider->getPresetName(targetPointer.getPreset(), name)) {
            if (data)
                data->release();
            return false;
        }
        ask = false;
    }
    int32_t position = kNameAskAgain;
    for (;;) {
        if (ask && !askName(title, name)) {
            if (data)
                data->release();
            return false;
        }
        position = checkPresetName(into, name.text(), true);
        if (position == kNameCancel || (position == kNameAskAgain && nameProvider)) {
            if (data)
                data->release();
            return false;
        }
        if (position != kNameAskAgain)
            break;
        ask = true;
    }

    const bool folder = into->getStorageKind() == FPresetList::kFolder;
    CmObject* target = targetPointer.getPreset();
    if (owner) {
        if (!data) {
            auto* named = new CmString(name.text());
            data = owner->createPresetData(named);
            named->release();
            if (!data)
                return false;
        }
    } else if (target && dataMode == 1) {
        auto* attributes = new FAttributes;
        if (!target->storeAttributes(*attributes)) {
            attributes->release();
            return false;
        }
        data = attributes;
    } else if (target) {
        data = folder ? target : target->clone();
        if (!data)
            return false;
        if (folder)
            data->addRef();
    } else {
        return false;
    }
    // The list takes over the reference of an in-memory list; a folder list
    // writes its file and leaves the reference with us.
    int32_t insertAt = -1;
    if (position >= 0) {
        into->removePreset(position);
        insertAt = position;
    }
    const int32_t added = into->addPreset(data, name.text(), true, insertAt);
    if (folder)
        data->release();
    if (added >= 0)
        currentIndex = added + firstIndexOf(list, into);
    changed(1);
    return true;
}

bool UPresetListValue::removePreset()
{
    if (currentIndex == -1)
        return false;
    FPresetList* found = nullptr;
    int32_t local = -1;
    const bool removed = getCurrentPreset(found, local) && found->removePreset(local);
    setValue(-1);
    // The list refuses factory presets: the answer says whether one went.
    return removed;
}

bool UPresetListValue::renamePreset()
{
    FPresetList* found = nullptr;
    int32_t local = -1;
    if (!getCurrentPreset(found, local) || !found->canModifyPreset(local))
        return false;
    const char* current = found->getPresetName(local);
    const FString before(current ? current : "");
    FString name(before.text());
    for (;;) {
        if (!askName(nullptr, name))
            return false;
        if (name.compare(before.text()) == 0)
            return true;
        if (name.isEmpty())
            continue;
        bool taken = false;
        const int32_t count = found->getPresetCount();
        for (int32_t i = 0; i < count && !taken; ++i) {
            const char* other = found->getPresetName(i);
            taken = i != local && other && name.compare(other) == 0;
        }
        if (!taken) {
            const bool renamed = found->renamePreset(local, name.text());
            changed(1);
            return renamed;
        }
        if (nameProvider || !askAgainAfterReadOnly(name.text()))
            return false;
    }
}

UMenu* UPresetListValue::buildMenu(FPresetList* top, int32_t checkedIndex, CmObject* target)
{
    auto* root = new UMenu(nullptr, 0x400);
    appendPresetMenu(top, checkedIndex, target, root, false);
    return root;
}

void UPresetListValue::appendPresetMenu(FPresetList* top, int32_t checkedIndex, CmObject* target, UMenu* root,
                                        bool separatorFirst)
{
    if (!root)
        return;
    if (separatorFirst)
        root->addItem(UMenuItem::kSeparatorTitle);
    std::deque<std::pair<FPresetList*, UMenu*>> queue{{top, root}};
    int32_t index = 0;
    while (!queue.empty()) {
        auto [list, menu] = queue.front();
        queue.pop_front();
        if (!list)
            continue;
        const int32_t subLists = list->getSubListCount();
        for (int32_t i = 0; i < subLists; ++i) {
            FPresetList* sub = list->getSubList(i);
            if (!sub)
                continue;
            auto* subMenu = new UMenu(sub->getName().text());
            menu->addItemObject(subMenu);
            queue.emplace_back(sub, subMenu);
        }
        const int32_t count = list->getPresetCount();
        for (int32_t i = 0; i < count; ++i, ++index) {
            const char* name = list->getPresetName(i);
            menu->addItem(name ? name : "", index, target, nullptr, index == checkedIndex ? UMenuItem::kChecked : 0);
        }
    }
}

UMenu* UPresetListValue::createPresetMenu()
{
    return buildMenu(list, currentIndex, this);
}

CmObject* UPresetListValue::choosePreset(const UPoint& where, FPresetList* list)
{
    if (!list)
        return nullptr;
    UMenu* menu = buildMenu(list, -1, nullptr);
    int32_t tag = -1;
    const int32_t chosen = menu->popup(where, -1, &tag);
    menu->release();
    FPresetList* found = nullptr;
    int32_t local = -1;
    if (chosen < 0 || !locatePreset(list, tag, found, local))
        return nullptr;
    return found->getPresetObject(local);
}

tresult UPresetControllerHook::queryInterface(const FUID& iid, void** object)
{
    if (iid == IPresetMenuHook::kIID) {
        *object = static_cast<IPresetMenuHook*>(this);
        addRef();
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

const char* UPresetControllerHook::getItemTitle(int32_t index)
{
    static const char* const titles[] = {"Store Preset", "Remove Preset", "Rename Preset"};
    return index >= 0 && index < 3 ? translateText(titles[index]) : nullptr;
}

bool UPresetControllerHook::executeItem(int32_t index, CmObject*, IPresetListOwner*)
{
    if (!value)
        return false;
    switch (index) {
    case 0:
        return value->storePreset(nullptr);
    case 1:
        return value->removePreset();
    case 2:
        return value->renamePreset();
    default:
        return false;
    }
}
