#pragma once
// The root of the import page's tree. It lists the entries of the page that
// is shown (its current browse tree) and hands entry refreshes to the page's
// controller, which it keeps as "ImportController" (without a reference: the
// controller holds the root).

#include "sampler/browser/RootNode.h"

class BrowseTree;

class RootImportNode : public RootNode
{
    CM_DECLARE_CLASS(RootImportNode, RootNode)

public:
    explicit RootImportNode(BrowserController* controller = nullptr);
    RootImportNode(const RootImportNode& other) = default;

    // The current page's root entries; nothing while no page is current.
    void getSubNodes(CmContainer& list) override;
    void refreshNode(BrowserNode* node) override;

    // Not owned: the pages belong to the controller.
    BrowseTree* getBrowseTree() const { return browseTree; }
    void setBrowseTree(BrowseTree* tree) { browseTree = tree; }

private:
    BrowseTree* browseTree = nullptr;
};
