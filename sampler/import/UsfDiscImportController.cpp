/*
 * Turns a change announced by the target into a drive search whose results become tree nodes. The
 * library names the drives that hold a sampler disc, each importer it makes is wrapped in a device
 * node, and the collected list goes to the target as one message. The list is local to the search,
 * so its nodes must be taken over while that message is being handled.
 */
#include "sampler/import/UsfDiscImportController.h"

#include <memory>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "sampler/browser/UDialogHook.h"
#include "sampler/import/ULogProgressHook.h"
#include "sampler/import/UsfBaseNode.h"
#include "sampler/import/UsfLib.h"

UsfDiscImportController::UsfDiscImportController(CmObject* target) : DiscImportController(target)
{
    addValue(this, kBrowseDiscTag, "browseDisc");
}

UsfDiscImportController::UsfDiscImportController(const UsfDiscImportController& other)
    : DiscImportController(other)
{
    addValue(this, kBrowseDiscTag, "browseDisc");
}

UsfDiscImportController::~UsfDiscImportController() = default;

void UsfDiscImportController::update(CmObject* changed, int32_t code)
{
    // The null test matters for a controller without a target: a null change would otherwise equal
    // the null owner and start a search.
    if (changed && changed == getOwner())
        searchDiscs();
}

void UsfDiscImportController::makeTreeTitle(CmContainer& nodes, FString& title)
{
    title.assign(nullptr);
    if (nodes.count() == 1) {
        title = static_cast<BrowserNode*>(nodes.at(0))->getName();
        return;
    }
    // Two nodes named A and B give "2 Discs: A, B".
    title.printf("%d Discs: ", int(nodes.count()));
    for (int32_t i = 0; i < nodes.count(); ++i) {
        if (i > 0)
            title.append(", ");
        title.append(static_cast<BrowserNode*>(nodes.at(i))->getName().text());
    }
}

bool UsfDiscImportController::sendDiscNodes(CmContainer& nodes)
{
    if (nodes.count() == 0)
        return false;
    FString title;
    makeTreeTitle(nodes, title);
    FMessage message("openDiscNodes");
    message.setObjectAttribute("nodes", &nodes, false);
    message.setStringAttribute("treeTitle", title.text());
    if (CmObject* target = getOwner())
        target->notify(message);
    // True says that there were nodes to send; it is also the answer when no target was there to
    // receive them.
    return true;
}

bool UsfDiscImportController::searchDiscs(UProgressHook* progress)
{
    // Holds a hook made here until the search returns; a hook passed in stays the caller's.
    std::unique_ptr<UProgressHook> ownHook;
    if (!progress) {
        // The dialog while a GUI runs, else the log.
        if (UController::getInstance())
            ownHook = std::make_unique<UDialogHook>("Searching for disc ...", "Searching for disc ...",
                                                    UDialogHook::kAnimated);
        else
            ownHook = std::make_unique<ULogProgressHook>("Searching for disc ...", "Searching for disc ...");
        progress = ownHook.get();
    }
    progress->begin();

    CmLinkedList nodes;
    nodes.setOwnership(CmContainer::kOwned);
    {
        UsfLib library;
        int32_t positions[kMaxDiscs] = {};
        int32_t types[kMaxDiscs] = {};
        const int32_t found = library.SearchForSamplerDisk(positions, types, kMaxDiscs);
        // Cancelling is checked before each importer is made, and the nodes collected up to then
        // are still sent. The library's search above has no hook, so it runs to its end first.
        for (int32_t i = 0; i < found && !progress->isCanceled(); ++i) {
            UsfImport* importer = library.newDriveImport(positions[i]);
            if (!importer)
                continue;
            auto* node = new UsfDeviceNode(nullptr, importer, library.getDriveName(positions[i]));
            nodes.add(node);
            progress->setText(node->getName().text());
        }
        // The importers stay with their nodes; the library goes.
    }
    progress->end();
    return sendDiscNodes(nodes);
}
