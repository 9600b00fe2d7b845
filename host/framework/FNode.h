#pragma once
// Named trees: a node has a name unique among its siblings, a plain link to
// its parent and an ordered list of children it owns one reference of each.
// Nodes are found by name or by a backslash-separated path and store
// themselves, with their subtree, in an attribute set.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmArray;
class CmContainer;

class FNode : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FNode, CmObject)
public:
    FNode();
    // Sets the parent link, then the name (made unique among the parent's
    // children); the node is not entered in the parent's list.
    FNode(const char* name, FNode* parent);
    // The name and the parent link; never the children list.
    FNode(const FNode& other);
    FNode& operator=(const FNode&) = delete;
    ~FNode() override;

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    virtual bool hasSameName(const FNode* other) const;
    virtual const FString& getName() const;
    virtual void setName(const char* text);
    virtual bool getPath(FString& out, const FNode* ancestor) const;
    virtual FNode* findChild(const char* name) const;
    virtual FNode* getParent() const;
    virtual int32_t countChildren() const;
    virtual FNode* getChild(int32_t index) const;
    virtual bool addChild(FNode* node);
    virtual bool insertChild(FNode* node, int32_t index);
    virtual bool removeChild(FNode* node);
    virtual int32_t getChildIndex(const FNode* node) const;
    virtual void removeAllChildren();
    virtual int32_t getIndex() const;

    FNode* findChildUntranslated(const char* name) const;
    bool hasChild(const char* name) const { return findChildUntranslated(name) != nullptr; }
    FNode* lookupPath(const char* path, bool selfWhenEmpty);
    void setParent(FNode* node);
    bool isAncestorOf(const FNode* node) const;
    bool makeChildNamesUnique();
    int32_t countLeaves() const;
    void collectNodes(CmContainer& container, bool recursive, bool includeSelf);

    // The translation of texts shown to the user, when the application has
    // one: answers the key text whose translation is `text`, or null.
    static const char* (*findOriginalText)(const char* text);

private:
    bool makeList();

    FString name;
    FNode* parent = nullptr;
    CmArray* children = nullptr;
};

// The holder of a tree: answers its root node.
class FTree : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FTree, CmObject)
public:
    FTree() = default;
    virtual FNode* getRoot() { return nullptr; }
};
