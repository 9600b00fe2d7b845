/*
 * Lists whatever browse tree is current as the root's children and passes refreshes to the
 * controller.
 */
#include "sampler/browser/RootImportNode.h"

#include "sampler/browser/BrowseTree.h"
#include "sampler/browser/BrowserController.h"

RootImportNode::RootImportNode(BrowserController* controller) : RootNode("IMPORT", controller)
{
    setController(controller);
    // MultiGigaFileNode looks the controller up under this name to show its merged file.
    setAttribute("ImportController", controller, false);
}

void RootImportNode::getSubNodes(CmContainer& list)
{
    if (browseTree)
        browseTree->listRootNodes(list, this);
}

void RootImportNode::refreshNode(BrowserNode* node)
{
    if (BrowserController* controller = getController())
        controller->refreshNode(node);
}
