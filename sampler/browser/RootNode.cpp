/*
 * Keeps named objects for a browser page and relays messages to the top of its tree. The two are
 * linked: notify finds the tree through the attribute list, so without a "GTree" entry messages go
 * nowhere.
 */
#include "sampler/browser/RootNode.h"

#include <cstring>

#include "framework/app/GTree.h"
#include "framework/core/CmLinkedList.h"

RootNode::RootNode(const char* name, void* owner) : BrowserNode(nullptr, name), owner(owner) {}

RootNode::RootNode(const RootNode& other) : BrowserNode(other), controller(other.controller), owner(other.owner)
{
    // Goes through setAttribute so that the copy takes its own reference to every held object.
    for (const Attribute& entry : other.attributes)
        setAttribute(entry.key.c_str(), entry.object, entry.held);
}

RootNode::~RootNode()
{
    for (Attribute& entry : attributes)
        if (entry.held)
            entry.object->removeReference();
}

void RootNode::setAttribute(const char* key, CmObject* object, bool hold)
{
    if (!key)
        return;
    // Taken before the old entry is released, so that setting the same object again cannot drop
    // its last reference.
    if (object && hold)
        object->addReference();
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it->key != key)
            continue;
        if (it->held)
            it->object->removeReference();
        // An existing name is replaced in place, so a key occurs once at most.
        if (object)
            *it = {it->key, object, hold};
        else
            attributes.erase(it);
        return;
    }
    if (object)
        attributes.push_back({key, object, hold});
}

CmObject* RootNode::getAttribute(const char* key) const
{
    for (const Attribute& entry : attributes)
        if (key && entry.key == key)
            return entry.object;
    return nullptr;
}

int32_t RootNode::notify(FMessage& message)
{
    auto* tree = cmCast<GTree>(getAttribute("GTree"));
    GTreeEntry* top = tree ? tree->getRoot() : nullptr;
    if (!top)
        return 0;
    // A node may change the tree while it answers: its nodes are held meanwhile.
    CmLinkedList nodes;
    nodes.setOwnership(CmContainer::kShared);
    for (GTreeEntry* child = top->getFirstChild(); child; child = child->getNextSibling())
        if (auto* node = cmCast<BrowserNode>(child->getDataObject()))
            nodes.add(node);
    for (int32_t i = 0; i < nodes.count(); ++i)
        nodes.at(i)->notify(message);
    // The nodes' own answers are ignored.
    return 0;
}
