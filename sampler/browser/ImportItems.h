#pragma once
// One import: an ordered list of objects that each import themselves through
// IImportItem (browser nodes, paths, dragged zones). The import does not run
// inside the drop: the list posts itself the message "import" and runs when
// the GUI thread delivers it, a batch of one kind at a time, then lays the
// new zones onto the keys by the options' mapping.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"

class CmContainer;
class FMessage;
class ImportOptions;
class UDataPackage;
class VstSampler;

class ImportItems : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ImportItems, CmObject)

public:
    ImportItems();
    // From a selection: the objects that answer IImportItem, and a path item
    // for each folder node; anything else is left out.
    explicit ImportItems(const CmContainer& objects);
    ImportItems(const ImportItems& other);
    ImportItems& operator=(const ImportItems&) = delete;
    ~ImportItems() override;

    // Takes a reference of its own to the item.
    void add(CmObject* item);
    int32_t count() const { return items.count(); }
    CmObject* at(int32_t index) const { return items.at(index); }

    // The number of files or zones of all items.
    int32_t getItemCount() const;
    // Runs the import now; always true.
    bool importAll(ImportOptions& options);
    // Starts the import in a later delivery pass of the GUI thread, with a
    // copy of the options; false when there is no messenger to post through.
    bool postImport(const ImportOptions& options);
    // "import": runs the posted import and gives back postImport's reference.
    int32_t notify(FMessage& message) override;

    // The items a drag carries (browser nodes, paths, zones, a region-XML
    // text, through the object filters), or null when it carries none. The
    // sampler reads the XML.
    static ImportItems* fromDragData(UDataPackage* package, VstSampler* sampler);
    // The object filters that make import items of a tree viewer's
    // selection, a native path, a samples pack and a region-XML text; once.
    static void registerObjectFilters();

private:
    CmLinkedList items;
};
