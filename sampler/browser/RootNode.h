#pragma once
// The node at the top of a browser tree. It answers getRoot itself, holds
// its page's controller (not referenced; the controller outlives its tree)
// and a list of named objects, in which the page keeps its tree under
// "GTree". Messages it receives go on to every node of the tree's top level.

#include <string>
#include <vector>

#include "sampler/browser/BrowserNode.h"

class BrowserController;

class RootNode : public BrowserNode
{
    CM_DECLARE_CLASS(RootNode, BrowserNode)

public:
    explicit RootNode(const char* name = "", void* owner = nullptr);
    RootNode(const RootNode& other);
    ~RootNode() override;

    BrowserNode* getRoot() override { return this; }
    // Hands the message to each top-level node of the tree kept under "GTree"; 0.
    int32_t notify(FMessage& message) override;
    // The browser page's root rebuilds the node's entry; a plain root does nothing.
    virtual void refreshNode(BrowserNode* node) {}

    BrowserController* getController() const { return controller; }
    void setController(BrowserController* value) { controller = value; }
    void* getOwner() const { return owner; }

    // Named objects, held with a reference unless `hold` is false (an object
    // that holds the root itself); null removes the name.
    void setAttribute(const char* key, CmObject* object, bool hold = true);
    CmObject* getAttribute(const char* key) const;

private:
    BrowserController* controller = nullptr;
    void* owner;
    struct Attribute
    {
        std::string key;
        CmObject* object;
        bool held;
    };
    std::vector<Attribute> attributes;
};
