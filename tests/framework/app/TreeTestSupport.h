#pragma once
// Data objects, an informer that records what the tree asks it, and a
// viewer stand-in that records the updates it receives, for the tests of
// the tree model, its storage and its commands.

#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

namespace treetest {

// A named object; equal by name. Its children (names) are what an informer
// builds on demand.
class TreeItem : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(TreeItem, CmObject)

public:
    TreeItem() = default;
    explicit TreeItem(const char* name, bool folder = false) : name(name), folder(folder) {}
    TreeItem(const TreeItem& other) = default;
    ~TreeItem() override;

    bool isEqual(const CmObject* other) const override;
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    std::string name;
    bool folder = false;
    std::vector<std::string> childNames;
    // Counts destructions, when set.
    int* destroyed = nullptr;
};

class RecordingInformer : public GTreeInformer
{
    CM_DECLARE_CLASS(RecordingInformer, GTreeInformer)

public:
    explicit RecordingInformer(GTree* tree) : GTreeInformer(tree, 0) {}

    const char* getTitle(CmObject* object) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
    bool getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    bool removeObjects(CmContainer& objects, CmObject* parentObject) override;
    bool moveObjects(CmContainer& objects, CmObject* oldParent, CmObject* newParent) override;

    std::string trace;
    bool refuseRemove = false;
    bool refuseMove = false;
    int builds = 0;
    // Children built on demand, kept alive for the test's duration.
    std::vector<CmObject*> built;
    ~RecordingInformer() override;
};

// Stands in for a viewer: writes "<title>:<code hex>" per update.
class UpdateRecorder : public CmObject
{
public:
    explicit UpdateRecorder(GTree& tree) : tree(tree) {}
    void update(CmObject* sender, int32_t code) override;
    std::string trace;
    GTree& tree;
};

// The titles of the entries a walk visits, joined by spaces.
std::string walk(GTree& tree, int32_t flags);
std::string walkBackwards(GTree& tree, int32_t flags);
std::string childTitles(GTree& tree, GTreeEntry* entry);

} // namespace treetest
