/*
 * Decides what a drag over the program list would do, shows it as a framed row and a text, and
 * carries it out on the drop. On each move chooseOptions turns the modifiers into copy, merge and
 * new-folder choices, then the row under the pointer becomes the target; drop works with what the
 * last move left. The two subclasses supply the text, and the one for dragged zones also checks
 * that its zones still exist. ListDragHandler picks the subclass when a drag enters and packs
 * selected zones when one starts.
 */
#include "sampler/browser/ListViewDragFeedback.h"

#include <cstdio>
#include <cstring>

#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/PathImportItem.h"
#include "sampler/browser/VstSamplesPack.h"
#include "sampler/editor/VsListView.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// queryInterface hands out a reference when it succeeds; it is released at once, since just the
// answer matters.
bool listOffers(CmObject* object, const FUID& iid)
{
    void* face = nullptr;
    if (!object || object->queryInterface(iid, &face) != kResultOk || !face)
        return false;
    static_cast<FUnknown*>(face)->release();
    return true;
}

// Compared without case, so "FXP" counts too. An item of another class, without a path or without
// an extension is no program.
bool listIsProgramPath(CmObject* object)
{
    auto* item = cmCast<PathImportItem>(object);
    FString extension;
    return item && item->getPath() && item->getPath()->getExtension(extension) &&
           strcasecmp(extension.text(), "fxp") == 0;
}

void listJoin(URect& area, const URect& r)
{
    if (area.isEmpty())
        area = r;
    else
        area.join(r);
}

int32_t listModifiers()
{
    UController* controller = UController::getInstance();
    return controller ? controller->getModifiers() : 0;
}

} // namespace

// ---- the common part ----------------------------------------------------------------------------

ListViewDragFeedback::ListViewDragFeedback(VstSampler* s, ImportItems* dragged)
    : options(s), items(dragged), sampler(s)
{
    brush = UBrush(UColor::standard(1));
    // One program among the items is enough to make replace the default for the whole drag. With
    // null items, as dragged zones pass them, the loop is skipped and the flag stays 0.
    for (int32_t i = 0; items && i < items->count(); ++i) {
        CmObject* item = items->at(i);
        if (listOffers(item, kIProgramItemIID) || listIsProgramPath(item)) {
            hasProgramItem = 1;
            break;
        }
    }
}

ListViewDragFeedback::~ListViewDragFeedback()
{
    // Releases the reference taken over in the constructor, or the one ListViewSamplesFeedback
    // created for itself.
    if (items)
        items->removeReference();
}

void ListViewDragFeedback::chooseOptions(UDragPack* pack, int32_t held)
{
    copy = pack && pack->isCopy(held) ? 1 : 0;
    options.setCopyZones(copy != 0);
    const bool ctrl = held & kModifierCtrl, shift = held & kModifierShift;
    // Ctrl asks for a new folder and switches merge off whatever Shift says. Without Ctrl, plain
    // items merge and Shift makes them replace; with a program it is the reverse.
    intoNewFolder = ctrl;
    // Shift turns merge into replace and back; programs replace by default.
    options.setMerge(!ctrl && (hasProgramItem ? shift : !shift));
    // Has to come last: the text is built from the flags set above, and the version for dragged
    // zones turns merge back on.
    updateText();
}

void ListViewDragFeedback::updateFeedback(UDragPack* pack, UView* view, const UPoint& point)
{
    chooseOptions(pack, listModifiers());
    auto* list = dynamic_cast<VsListView*>(view);
    VsListView::Row row;
    const URect& v = view ? view->getSize() : URect();
    // rowAtPoint works in the coordinates of the view's size rectangle, the pointer and the port
    // in the view's own. With the view at (10, 20), the point (5, 5) is looked up as (15, 25), and
    // the row is shifted back before it is framed.
    if (list && list->rowAtPoint(UPoint(point.x + v.left, point.y + v.top), row)) {
        URect r = row.rect;
        r.offset(-v.left, -v.top);
        UDrawPort port(view);
        port.setPen(UPen(UColor::standard(1)));
        port.frameRect(r);
        listJoin(drawnArea, r);
        options.setTarget(row.patch);
    } else {
        // Off the rows the target is cleared, so a drop there returns 0 instead of using the row
        // of an earlier move.
        options.setTarget(nullptr);
    }
}

// Text entries are tried as XML first, and the first that imports ends the drop; the import items
// are used when none did.
int32_t ListViewDragFeedback::drop(UDragPack* pack, VsListView* view)
{
    VstSamplerPatch* target = options.getTarget();
    // The host may have loaded a chunk during the drag: only a patch of the tree of now is touched.
    if (!pack || !view || !target || !view->isLivePatch(target))
        return 0;
    if (UController* controller = UController::getInstance())
        controller->setFocusView(view);
    for (int32_t i = 0; i < pack->count(); ++i) {
        auto* text = cmCast<CmString>(pack->get(i, nullptr));
        if (!text)
            continue;
        VstSamplerPatch* into = intoNewFolder ? target->addFolder() : target;
        if (!into)
            return 0;
        const int32_t placement[4] = {36, 36, 0, 127};
        if (into->importXml(text->text(), int32_t(text->length()), placement, true, sampler))
            return 2;
    }
    if (!items || items->count() == 0)
        return 0;
    // Checked again here, since a chunk can load between the last move and the drop.
    auto* own = dynamic_cast<ListViewSamplesFeedback*>(this);
    if (own && !own->zonesAreLive())
        return 0;
    if (intoNewFolder && own) {
        // A patch of 128 children makes no folder: nothing to import into.
        target = target->addFolder();
        if (!target)
            return 0;
    }
    // Only samples ask their import questions.
    if (!listOffers(items->at(0), kISampleNodeIID))
        options.setSettled(true);
    // For dragged zones this may now be the folder made above instead of the row.
    options.setTarget(target);
    return items->postImport(options) ? 2 : 0;
}

// ---- zones dragged out of a list ----------------------------------------------------------------

ListViewSamplesFeedback::ListViewSamplesFeedback(VstSampler* s, VstSamplesPack* dragged)
    : ListViewDragFeedback(s, nullptr), pack(dragged)
{
    // The base was given null items, so the list is made here and the base destructor releases it.
    items = new ImportItems;
    items->add(pack);
    // Called here because a virtual call in the base constructor would reach the base's empty
    // version.
    updateText();
    options.setMerge(true);
}

ListViewSamplesFeedback::~ListViewSamplesFeedback() = default;

// An empty pack counts as not live, so the text stays empty and the drop does nothing.
bool ListViewSamplesFeedback::zonesAreLive() const
{
    if (!pack || pack->count() == 0)
        return false;
    // Zones the pack owns do not hang on the sampler's tree, so the tree is not asked.
    if (pack->ownsZones())
        return true;
    // Looked up anew on each call: after a chunk load the root may be another one, and the zones
    // must be found in the present tree.
    VstSamplerPatch* root = sampler ? sampler->getRootPatch() : nullptr;
    for (int32_t i = 0; i < pack->count(); ++i)
        if (!root || !root->containsSample(pack->at(i)))
            return false;
    return true;
}

void ListViewSamplesFeedback::updateText()
{
    // A chunk loaded during the drag frees the zones: no name is read then.
    if (!zonesAreLive()) {
        text = FString("");
        return;
    }
    char line[160];
    if (pack->count() == 1) {
        // The longest name, 127 characters, fits the line with its 12-character prefix.
        char name[128] = {};
        pack->at(0)->getName(name);
        std::snprintf(line, sizeof line, copy ? "Copy Sample %s" : "Move Sample %s", name);
    } else {
        std::snprintf(line, sizeof line, copy ? "Copy %d Samples" : "Move %d Samples", pack->count());
    }
    FString t(line);
    if (intoNewFolder)
        t.append("\ninto new folder");
    text = t;
    // Zones dropped from a list always merge.
    options.setMerge(true);
}

// ---- everything else ----------------------------------------------------------------------------

ListViewImportFeedback::ListViewImportFeedback(VstSampler* s, ImportItems* dragged) : ListViewDragFeedback(s, dragged)
{
    updateText();
}

void ListViewImportFeedback::updateText()
{
    const int32_t n = items ? items->count() : 0;
    char line[64];
    if (n == 0)
        std::snprintf(line, sizeof line, "Import");
    else if (n == 1)
        std::snprintf(line, sizeof line, "Import 1 item");
    else
        std::snprintf(line, sizeof line, "Import %d items", n);
    FString t(line);
    // The new folder takes precedence in the text, because Ctrl has already switched merge off.
    t.append(intoNewFolder ? "\ninto new folder" : options.getMerge() ? "\n(Merge)" : "\n(Replace)");
    text = t;
}

// ---- the list's hook ----------------------------------------------------------------------------

namespace {

class ListDragHandler final : public IListDragHandler
{
public:
    IDragFeedback* makeFeedback(UDragPack* pack, VsListView*, VstSampler* sampler) override
    {
        // A pack of zones wins over everything else in the drag, wherever it stands.
        for (int32_t i = 0; i < pack->count(); ++i)
            if (auto* zones = cmCast<VstSamplesPack>(pack->get(i, "VstSamplesPack")))
                return new ListViewSamplesFeedback(sampler, zones);
        ImportItems* items = ImportItems::fromDragData(pack, sampler);
        // The reference from fromDragData passes to the feedback, so it is not released here.
        return items ? new ListViewImportFeedback(sampler, items) : nullptr;
    }
    // The caller receives the new pack with its reference. A null patch or one without selected
    // zones gives null, and the empty pack is released.
    CmObject* packSelectedZones(VstSamplerPatch* patch) override
    {
        auto* pack = new VstSamplesPack;
        for (int32_t i = 0; patch && i < patch->getSampleCount(); ++i)
            if (VstSample* zone = patch->getSample(i); zone && zone->isSelected())
                pack->add(zone);
        if (pack->count() == 0) {
            pack->removeReference();
            return nullptr;
        }
        return pack;
    }
    // A drag whose feedback belongs to another kind of view returns 0.
    int32_t drop(UDragPack* pack, VsListView* view) override
    {
        // Only a list's own feedback knows what a drop there means.
        auto* feedback = dynamic_cast<ListViewDragFeedback*>(pack->getFeedback());
        return feedback ? feedback->drop(pack, view) : 0;
    }
};

bool installListHandler()
{
    ListViewDragFeedback::installListDragHandler();
    return true;
}

FInitializer listDragHandlerHook(&installListHandler, "ListDragHandler");

} // namespace

void ListViewDragFeedback::installListDragHandler()
{
    // One instance for the whole process, so installing again changes nothing.
    static ListDragHandler handler;
    IListDragHandler::install(&handler);
}
