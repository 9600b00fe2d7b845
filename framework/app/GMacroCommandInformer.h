#pragma once
// The macro tree of the skin-built key-command editor: the root is the
// command manager, its children are the macros and a macro's children are
// the commands it runs, in its order. Only macros may be renamed; a renamed
// macro keeps its keys.

#include "framework/app/GTreeInformer.h"

class GCommandManager;

class GMacroCommandInformer : public GTreeInformer
{
    CM_DECLARE_CLASS(GMacroCommandInformer, GTreeInformer)

public:
    GMacroCommandInformer();
    // Neither the manager nor the controller is owned; the controller hears
    // of a renamed macro through update (the macro, kChanged).
    GMacroCommandInformer(GTree* tree, int32_t flags, GCommandManager* manager, CmObject* controller);
    GMacroCommandInformer(const GMacroCommandInformer& other) = default;
    ~GMacroCommandInformer() override = default;

    const char* getTitle(CmObject* object) override;
    bool renameEntry(GTreeEntry* entry, const char* text) override;
    int32_t getIcon(CmObject* object, bool open, UBitmap*& bitmap) override;
    bool setupColumns(CmObject* object, UColumnList& columns, bool forFolder) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
    bool getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    bool canRename(CmObject* object) override;

    GCommandManager* getManager() const { return manager; }

private:
    GCommandManager* manager = nullptr;
    CmObject* controller = nullptr;
    FString shownTitle; // what getTitle answered last
};
