#pragma once
// The tree of the key-command editor: the command manager at the root, its
// categories below it and their commands below them, in the manager's order.
// Beside the titles it shows the keys bound to each command and, while sets
// store only marked commands, a "Store" column whose check marks choose them.

#include <cstdint>

#include "framework/app/GTreeInformer.h"

class GCommandManager;

class GCommandInformer : public GTreeInformer
{
    CM_DECLARE_CLASS(GCommandInformer, GTreeInformer)

public:
    // Set: sets hold every command and the "Store" column is gone. It is the
    // informer's open-edit bar too, so the marks take clicks only without it.
    static constexpr int32_t kStoreAll = kNoOpenEdit;
    // Column ids.
    static constexpr int32_t kTitleColumn = 0;
    static constexpr int32_t kKeysColumn = 1;
    static constexpr int32_t kStoreColumn = 2;

    GCommandInformer() = default;
    GCommandInformer(GTree* tree, int32_t flags, GCommandManager* manager);
    GCommandInformer(const GCommandInformer& other) = default;

    GCommandManager* getManager() const { return manager; }
    bool storesAll() const { return (flags & kStoreAll) != 0; }
    void setStoresAll(bool state) { flags = state ? (flags | kStoreAll) : (flags & ~kStoreAll); }

    const char* getTitle(CmObject* object) override;
    bool drawCell(GTreeEntry* entry, UDrawPort& port, const URect& rect, int32_t columnId, int32_t row) override;
    bool setupColumns(CmObject* object, UColumnList& columns, bool forFolder) override;
    // A click in "Store" toggles the entry's mark and gives it to the
    // entry's subtree, or to the whole tree while a modifier key is held.
    bool editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer, int32_t kind) override;
    // A click on a mark leaves the selection alone.
    bool isColumnSelectable(int32_t columnId) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
    bool isEntryVisible(GTreeEntry* entry) override;
    bool getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags) override;

    // "Ctrl+S; F2": the translated texts of the command's keys in the manager's order.
    static void keysText(GCommandManager& manager, const char* category, const char* name, FString& out);

private:
    GCommandManager* manager = nullptr; // not owned
};
