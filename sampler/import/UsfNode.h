#pragma once
// The named tree node under samples, programs and folders of an imported
// source, and the owning list that banks keep them in.

#include <cstdint>
#include <string>

// Importer paths use the native separator; folder paths end in one.
constexpr char kUsfSeparator = '/';

class UsfNode
{
public:
    UsfNode() = default;
    explicit UsfNode(const char* name) { setName(name); }
    // Unlinks the node from its siblings, then destroys its children.
    virtual ~UsfNode();
    UsfNode(const UsfNode&) = delete;
    UsfNode& operator=(const UsfNode&) = delete;

    // An empty or null name leaves the node without a name.
    void setName(const char* text);
    // Null when the node has no name.
    const char* getName() const { return name.empty() ? nullptr : name.c_str(); }
    bool hasName(const char* text) const;

    UsfNode* getNext() const { return next; }
    UsfNode* getPrevious() const { return previous; }
    UsfNode* getParent() const { return parent; }
    UsfNode* getFirstChild() const { return firstChild; }

    void appendChild(UsfNode* node);
    // Puts the node directly behind this one, under the same parent.
    void insertAfter(UsfNode* node);
    void insertFirstChild(UsfNode* node);
    void unlink();

    UsfNode* findChild(const char* text) const;
    UsfNode* getChild(int32_t position) const;
    int32_t getChildCount() const;
    // Leaves of this node's subtree in order: null starts, null ends.
    UsfNode* nextLeaf(UsfNode* current) const;

private:
    friend class UsfTree;
    friend class UsfProg;

    std::string name;
    UsfNode* next = nullptr;
    UsfNode* previous = nullptr;
    UsfNode* parent = nullptr;
    UsfNode* firstChild = nullptr;
};

// An owning list of nodes without a parent. The head node is the previous
// link of the first member, so a member that destroys itself unlinks cleanly.
class UsfTree
{
public:
    UsfTree() = default;
    ~UsfTree() { clear(); }
    UsfTree(const UsfTree&) = delete;
    UsfTree& operator=(const UsfTree&) = delete;

    void append(UsfNode* node);
    UsfNode* getAt(int32_t position) const;
    UsfNode* getFirst() const { return head.next; }
    int32_t getCount() const;
    void clear();

private:
    UsfNode head;
};
