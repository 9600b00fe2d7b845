#pragma once
// The macro tree of the skin-built key-command editor: the root is the
// command manager, its children are the macros and a macro's children are
// the commands it runs, in its order. Only macros may be renamed; a renamed
// macro keeps its keys.

#include <functional>

#include "framework/app/GTreeInformer.h"

class GCommand;
class GCommandManager;
class GTreeViewerBase;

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

    // The skin editor's macro actions on the tree's first viewer. `refresh`
    // rebuilds the editor's trees. Only one macro without commands exists at
    // a time; the new one's title is edited in place.
    void newMacro(const std::function<void()>& refresh);
    // The current macro, or the current command of a macro; true when a
    // macro's commands changed (a removed macro goes through refresh).
    // `removing` hears of a macro before it leaves the manager.
    bool deleteCurrent(const std::function<void()>& refresh,
                       const std::function<void(GCommand*)>& removing = nullptr);
    // Into the current macro (appended) or after the current command of a
    // macro; true when it was added. A command that a macro must not run, or
    // that would make the macro run itself, is refused with the alert.
    bool addToMacro(GCommand* command);

    GTreeViewerBase* getViewer() const;

private:
    GCommandManager* manager = nullptr;
    CmObject* controller = nullptr;
    FString shownTitle; // what getTitle answered last
};
