// The file archives of the persistence layer show their folders as a tree of
// this layer: the archive asks for it through a factory installed here while
// the program starts.
//
// Nothing calls into this file; framework/app's link interface names the
// symbol below, so every binary linking the library keeps it.

#include "framework/app/GTree.h"
#include "framework/persistence/FFileArchive.h"

namespace {

CmObject* makeArchiveTree(CmObject* rootNode)
{
    return new (std::nothrow) GTree("", rootNode, kTreeSorted);
}

bool installArchiveTree()
{
    FFileArchive::setTreeFactory(&makeArchiveTree);
    return true;
}

} // namespace

extern "C" __attribute__((used)) const bool tesselTreeHooksInstalled = installArchiveTree();
