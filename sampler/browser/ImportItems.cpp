/*
 * Gathers dragged or selected objects into one list and runs their import into a sampler program.
 * The object filters turn a drag's contents into lists, which fromDragData merges into one.
 * postImport sends the list a message with a copy of the options; notify finds the target again
 * and calls importAll, which hands the items over in batches and lays the selected zones onto the
 * keys. The list keeps itself alive from postImport until notify. The XML filter reads its sampler
 * from a file-wide pointer, which has to be set before a conversion.
 */
#include "sampler/browser/ImportItems.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/GSelection.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/gui/controls/UConverter.h"
#include "framework/gui/controls/UDataPackage.h"
#include "framework/gui/draw/UObjectFilter.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FPath.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/PathImportItem.h"
#include "sampler/browser/VstSamplesPack.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

CM_REGISTER_CLASS(ImportItems);

namespace {
// Interface users release what they were given.
IImportItem* importItemOf(CmObject* object)
{
    void* face = nullptr;
    if (!object || object->queryInterface(kIImportItemIID, &face) != kResultOk || !face)
        return nullptr;
    return static_cast<IImportItem*>(face);
}

// Where a patch sits: its program slot and the folder positions below it. An
// import may fill a program beside its slot and put it in place, so the
// patch is found again by its place afterwards.
struct ItemPatchPlace
{
    int32_t slot = -1;
    std::vector<int32_t> folders;
};

// Climbs from the patch to its parents until one of them is a program of the sampler, noting the
// child index at each step. For child 2 of child 1 of the program in slot 5 it collects 2, then 1,
// and gives slot 5 with folders {1, 2}. A null patch, or one under no program slot, leaves the
// slot at -1.
ItemPatchPlace placeOf(VstSampler* sampler, VstSamplerPatch* patch)
{
    ItemPatchPlace place;
    if (!sampler)
        return place;
    std::vector<int32_t> path;
    for (VstSamplerPatch* p = patch; p; p = p->getParent()) {
        for (int32_t n = 0; n < VstSampler::kNumPrograms; ++n)
            if (sampler->getProgramPatch(n) == p) {
                place.slot = n;
                place.folders.assign(path.rbegin(), path.rend());
                return place;
            }
        if (VstSamplerPatch* parent = p->getParent())
            path.push_back(parent->indexOfChild(p));
    }
    return place;
}

// Without a place it gives the fallback back. With one, a missing program or a missing folder on
// the way gives null and not the fallback, which may no longer be part of the program.
VstSamplerPatch* patchAt(VstSampler* sampler, const ItemPatchPlace& place, VstSamplerPatch* fallback)
{
    if (!sampler || place.slot < 0)
        return fallback;
    VstSamplerPatch* patch = sampler->getProgramPatch(place.slot);
    for (int32_t index : place.folders)
        patch = patch ? patch->getChild(index) : nullptr;
    return patch;
}

// Works on the selected zones only, so importAll clears the selection before the items add theirs.
// The modes without a case, such as kMapNone, leave the key layout as the items made it.
void mapImportedZones(VstSamplerPatch& target, const ImportOptions& options)
{
    VstSampler* sampler = options.getSampler();
    const ZoneRange& range = options.getRange();
    // Velocities of zones laid next to each other close their gaps.
    constexpr int32_t kVelocities = 1;
    switch (options.getMappingMode()) {
    case ImportOptions::kMapChromatic:
        target.mapSelectedChromatic(range.keyLow, options.getKeysPerSample(), sampler);
        target.extendSelectedToNeighbours(kVelocities, sampler);
        break;
    case ImportOptions::kMapWhiteKeys:
        target.mapSelectedToWhiteKeys(range.keyLow, sampler);
        target.extendSelectedToNeighbours(kVelocities, sampler);
        break;
    case ImportOptions::kMapBlackKeys:
        target.mapSelectedToBlackKeys(range.keyLow, sampler);
        target.extendSelectedToNeighbours(kVelocities, sampler);
        break;
    case ImportOptions::kMapOverlapping: {
        const int32_t ranges[4] = {range.keyLow, range.keyHigh, range.velocityLow, range.velocityHigh};
        target.setRangesOfSelected(ranges, sampler);
        break;
    }
    case ImportOptions::kMapVelocity: {
        const int32_t keys[2] = {range.keyLow, range.keyHigh};
        target.mapSelectedToVelocityLayers(keys, sampler);
        break;
    }
    default:
        break;
    }
    // Follows the switch so that the zones already have their new ranges, and applies in the modes
    // without a case as well.
    if (!options.getUseRootKey())
        target.setRootKeyOfSelectedToRange(0, sampler);
}
} // namespace

ImportItems::ImportItems()
{
    // Shared ownership gives the list a reference of its own to each item, so callers can drop
    // theirs right after add.
    items.setOwnership(CmContainer::kShared);
}

ImportItems::ImportItems(const CmContainer& objects) : ImportItems()
{
    for (int32_t i = 0; i < objects.count(); ++i) {
        CmObject* object = objects.at(i);
        if (IImportItem* face = importItemOf(object)) {
            add(object);
            face->release();
            continue;
        }
        auto* node = cmCast<BrowserNode>(object);
        if (node && node->isTypeOf("FolderNode")) {
            if (FPath* path = node->getPath()) {
                // The node keeps its path, so the new item gets a reference to go with it.
                path->addReference();
                auto* item = new PathImportItem(path);
                add(item);
                item->removeReference();
            }
        }
    }
}

ImportItems::ImportItems(const ImportItems& other) : CmObject(other), items(other.items) {}

ImportItems::~ImportItems() = default;

void ImportItems::add(CmObject* item)
{
    if (item)
        items.add(item);
}

int32_t ImportItems::getItemCount() const
{
    int32_t total = 0;
    for (int32_t i = 0; i < items.count(); ++i)
        if (IImportItem* face = importItemOf(items.at(i))) {
            total += face->getItemCount();
            face->release();
        }
    return total;
}

bool ImportItems::importAll(ImportOptions& options)
{
    // Resolved before the selection is cleared below, since without a set target the choice
    // depends on what is selected.
    VstSamplerPatch* target = options.resolveTarget();
    // The items' own steps and the mapping after them take no copy of their
    // own: Undo goes back to before the whole import.
    VstSampler* owner = options.getSampler();
    // A null clipboard stands for an import without Undo, so the later uses need not test options,
    // sampler and target again.
    VstSamplerClipboard* clipboard = options.isUndoable() && owner && target ? owner->getClipboard() : nullptr;
    if (clipboard) {
        clipboard->takeUndoSnapshot(target);
        clipboard->holdUndo(true);
    }
    // From here on the zones the items make select themselves.
    if (target)
        target->deselectAllSamples(nullptr);
    const ItemPatchPlace place = placeOf(options.getSampler(), target);

    // remaining holds what is still to import, and next receives what a batch leaves over. With
    // items A1, A2 and B1, if A1's call succeeds and puts only B1 into next, remaining shrinks to
    // B1, A2 is passed over and B1 runs in its turn.
    CmLinkedList remaining, next;
    for (int32_t i = 0; i < items.count(); ++i)
        remaining.add(items.at(i));
    bool last = false;
    for (int32_t i = 0; i < items.count(); ++i) {
        CmObject* item = items.at(i);
        if (!remaining.containsIdentical(item))
            continue;
        IImportItem* face = importItemOf(item);
        if (!face)
            continue;
        last = face->importTo(remaining, next, options);
        face->release();
        if (next.count() == 0)
            break;
        // After a failed batch the next item of that kind gets it again.
        if (last) {
            remaining.removeAll();
            for (int32_t n = 0; n < next.count(); ++n)
                remaining.add(next.at(n));
        }
        // Emptied after a failed batch too, so the next call starts without leftovers of this one.
        next.removeAll();
    }

    // Null when a folder on the way to the place is gone, and the mapping is then skipped.
    target = patchAt(options.getSampler(), place, target);
    if (last && target)
        mapImportedZones(*target, options);
    // The hold above needs this release: an early return between the two would leave Undo held.
    if (clipboard)
        clipboard->holdUndo(false);
    if (VstSampler* sampler = options.getSampler())
        if (IVsEditor* editor = sampler->getEditorController())
            editor->onProgramChanged(1001);
    return true;
}

// The caller may drop its own reference as soon as this returns, because the one taken below lasts
// until notify. On false nothing was posted and no reference was taken.
bool ImportItems::postImport(const ImportOptions& options)
{
    FMessenger* messenger = FMessenger::getInstance();
    if (!messenger)
        return false;
    addReference();
    auto* message = new FMessage("import");
    // The target is found again by its place when the message arrives: the
    // host may replace the program in between (a chunk load in its idle).
    auto* posted = new ImportOptions(options);
    if (VstSamplerPatch* target = options.getTarget()) {
        const ItemPatchPlace place = placeOf(options.getSampler(), target);
        if (place.slot >= 0) {
            std::string folders;
            // Written from the program down with a space after each index: {1, 2} becomes "1 2 ".
            for (int32_t index : place.folders)
                folders += std::to_string(index) + " ";
            message->setIntAttribute("slot", place.slot);
            message->setStringAttribute("folders", folders.c_str());
        }
        // Cleared so that no patch pointer waits in the message. A target under no program slot
        // leaves no place either, and resolveTarget then chooses when the import runs.
        posted->setTarget(nullptr);
    }
    message->setObjectAttribute("options", posted, true);
    messenger->postMessage(static_cast<CmObject*>(this), message);
    messenger->skipNextDispatch();
    return true;
}

// Only an "import" message may reach the release at the end, as it pairs with the reference
// postImport took; other names return 0 and change nothing.
int32_t ImportItems::notify(FMessage& message)
{
    if (!message.isNamed("import"))
        return 0;
    if (auto* options = cmCast<ImportOptions>(message.getObjectAttribute("options"))) {
        if (message.hasAttribute("slot") && options->getSampler()) {
            // The patch now at the target's place; a folder gone since, its program.
            VstSamplerPatch* target = options->getSampler()->getProgramPatch(int32_t(message.getIntAttribute("slot")));
            std::istringstream folders(message.getStringAttribute("folders") ? message.getStringAttribute("folders") : "");
            int32_t index = 0;
            // Stops at the first index without a child and keeps the patch reached so far, unlike
            // patchAt. With "1 2 " and child 2 gone, child 1 becomes the target.
            while (target && folders >> index)
                if (VstSamplerPatch* child = target->getChild(index))
                    target = child;
                else
                    break;
            // With an empty slot this is null, and resolveTarget falls back on the sampler's
            // current program.
            options->setTarget(target);
        }
        importAll(*options);
    }
    // May destroy the list, so nothing after this may touch its members. It also runs when the
    // options are absent, since the reference is held all the same.
    removeReference();
    return 1;
}

// ---- Drags ----

namespace {

// The sampler whose programs a dropped region-XML text is read for.
VstSampler* gXmlSampler = nullptr;

// One list holding one item (the list's own reference).
ImportItems* listOf(CmObject* item)
{
    auto* list = new ImportItems;
    list->add(item);
    return list;
}

// Both methods build the same list, so canConvert says yes exactly when convert has an item to
// give.
class PSelectionToImportItems : public UObjectFilter
{
public:
    PSelectionToImportItems() : UObjectFilter("GTreeSelection", "ImportItems") {}
    bool canConvert(CmObject* object) override
    {
        auto* selection = cmCast<GSelection>(object);
        if (!selection)
            return false;
        ImportItems items(objectsOf(*selection));
        return items.count() > 0;
    }
    CmObject* convert(CmObject* object) override
    {
        auto* selection = cmCast<GSelection>(object);
        if (!selection)
            return nullptr;
        auto* items = new ImportItems(objectsOf(*selection));
        if (items->count() == 0) {
            items->removeReference();
            return nullptr;
        }
        return items;
    }

private:
    // A tree selection holds entries and iterates as the objects they show.
    static CmLinkedList objectsOf(const GSelection& selection)
    {
        CmLinkedList objects;
        objects.setOwnership(CmContainer::kShared);
        if (CmIterator* it = selection.newIterator()) {
            for (it->first(); !it->done();)
                if (CmObject* element = it->next())
                    objects.add(element);
            delete it;
        }
        return objects;
    }
};

class PathToImportItems : public UObjectFilter
{
public:
    PathToImportItems() : UObjectFilter("FNPath", "ImportItems") {}
    bool canConvert(CmObject* object) override { return cmCast<FPath>(object) != nullptr; }
    CmObject* convert(CmObject* object) override
    {
        auto* path = cmCast<FPath>(object);
        if (!path)
            return nullptr;
        path->addReference();
        auto* item = new PathImportItem(path);
        ImportItems* list = listOf(item);
        item->removeReference();
        return list;
    }
};

class SamplesPackToImportItems : public UObjectFilter
{
public:
    SamplesPackToImportItems() : UObjectFilter("VstSamplesPack", "ImportItems") {}
    bool canConvert(CmObject* object) override { return cmCast<VstSamplesPack>(object) != nullptr; }
    CmObject* convert(CmObject* object) override
    {
        return cmCast<VstSamplesPack>(object) ? listOf(object) : nullptr;
    }
};

class XMLToImportItems : public UObjectFilter
{
public:
    XMLToImportItems() : UObjectFilter("CmString", "ImportItems") {}
    bool canConvert(CmObject* object) override
    {
        auto* text = cmCast<CmString>(object);
        // Only the first five characters decide: a text with a blank before the declaration is
        // refused, while a malformed one passes here and comes to nothing in convert if fromXml
        // gives null.
        return text && std::strncmp(text->text(), "<?xml", 5) == 0;
    }
    CmObject* convert(CmObject* object) override
    {
        auto* text = cmCast<CmString>(object);
        if (!text || !gXmlSampler)
            return nullptr;
        VstSamplesPack* pack = VstSamplesPack::fromXml(text->text(), gXmlSampler);
        if (!pack)
            return nullptr;
        ImportItems* list = listOf(pack);
        pack->removeReference();
        return list;
    }
};

// Reports success even when there is no converter yet; fromDragData calls the registration again.
bool startImportItemFilters()
{
    ImportItems::registerObjectFilters();
    return true;
}

FInitializer importItemFiltersHook(&startImportItemFilters, "PSelectionToImportItems", "UConverter");

} // namespace

void ImportItems::registerObjectFilters()
{
    // Remembers the converter and not just that it ran: a second call for the same one adds no
    // duplicates, while a new converter gets its own filters. A missing converter is not
    // remembered, so a later call can still register.
    static UConverter* registeredWith = nullptr;
    UConverter* converter = UConverter::instance();
    if (!converter || converter == registeredWith)
        return;
    registeredWith = converter;
    converter->registerObjectFilter(new PSelectionToImportItems);
    converter->registerObjectFilter(new PathToImportItems);
    converter->registerObjectFilter(new SamplesPackToImportItems);
    converter->registerObjectFilter(new XMLToImportItems);
}

ImportItems* ImportItems::fromDragData(UDataPackage* package, VstSampler* sampler)
{
    // A filter's convert has no parameter for the sampler, so it is left here before getObject
    // runs the filters.
    gXmlSampler = sampler;
    if (!package)
        return nullptr;
    registerObjectFilters();
    auto* list = new ImportItems;
    for (int32_t i = 0; i < package->count(); ++i) {
        auto* found = cmCast<ImportItems>(package->getObject(i, "ImportItems"));
        if (!found)
            continue;
        for (int32_t k = 0; k < found->count(); ++k)
            list->add(found->at(k));
        // The items live on through the references that add took.
        found->removeReference();
    }
    // A drag without items gives null, so a returned list has at least one item, and the caller
    // owns it.
    if (list->count() == 0) {
        list->removeReference();
        return nullptr;
    }
    return list;
}
