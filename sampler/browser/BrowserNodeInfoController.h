#pragma once
// The node information dialog ("Properties"): the node's icon, name, type,
// path and information text from the skin template "BrowserNodeInfoDialog",
// with a button that shows the file in the desktop's file manager.

#include "framework/core/CmObject.h"
#include "framework/gui/value/UValueContainer.h"

class BrowserNode;

class BrowserNodeInfoController : public CmObject, public UValueContainer
{
    CM_DECLARE_CLASS(BrowserNodeInfoController, CmObject)

public:
    static constexpr int32_t kShowInExplorer = 100;

    // The node is not referenced: the controller lives while its dialog runs.
    explicit BrowserNodeInfoController(BrowserNode* node);
    BrowserNodeInfoController(const BrowserNodeInfoController&) = delete;
    BrowserNodeInfoController& operator=(const BrowserNodeInfoController&) = delete;

    BrowserNode* getNode() const { return node; }
    // The value's text ("" when there is none).
    FString getText(const char* name);

    CmObject* getObject() override { return this; }
    bool checkCondition(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t code) override;

private:
    BrowserNode* node;
};

// Runs the skin dialog "BrowserNodeInfoDialog" over the controller; the
// dialog's result (false when the skin has no such template).
bool runNodeInfoDialog(BrowserNodeInfoController& controller);
