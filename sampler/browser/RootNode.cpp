#include "sampler/browser/RootNode.h"

#include <cstring>

#include "framework/app/GTree.h"
#include "framework/core/CmLinkedList.h"

RootNode::RootNode(const char* name, void* owner) : BrowserNode(nullptr, name), owner(owner) {}

RootNode::RootNode(const RootNode& other) : BrowserNode(other), controller(other.controller), owner(other.owner)
{
    for (const auto& [key, object] : other.attributes)
        setAttribute(key.c_str(), object);
}

RootNode::~RootNode()
{
    for (auto& entry : attributes)
        entry.second->removeReference();
}

void RootNode::setAttribute(const char* key, CmObject* object)
{
    if (!key)
        return;
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it->first != key)
            continue;
        it->second->removeReference();
        if (object) {
            object->addReference();
            it->second = object;
        } else {
            attributes.erase(it);
        }
        return;
    }
    if (object) {
        object->addReference();
        attributes.emplace_back(key, object);
    }
}

CmObject* RootNode::getAttribute(const char* key) const
{
    for (const auto& [name, object] : attributes)
        if (key && name == key)
            return object;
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
    return 0;
}
