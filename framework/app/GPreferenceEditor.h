#pragma once
// The modal dialog "Preferences": the folders of the preferences tree on the
// left, the current folder's page of controls on the right. Controls edit
// copies of the settings: Apply copies them into the live settings, OK also
// writes the settings and closes, Cancel closes without applying. With
// configurations enabled a row at the bottom stores and chooses presets of
// all (or the marked folders') preferences.

#include <cstdint>
#include <map>

#include "framework/app/GTreeInformer.h"
#include "framework/gui/controls/UModalDialog.h"

class GPreferenceManager;
class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewerBase;
class UFrame;
class UPresetListValue;
class UTextDisplay;

// The editor's tree informer: column 1 ("Store") shows and toggles the marks
// of the folders stored by "Store marked preferences only". It answers the
// class name of the informer it stands for.
class GPreferenceTreeInformer : public GTreeInformer
{
public:
    static constexpr int32_t kStoreColumn = 1;

    explicit GPreferenceTreeInformer(GTree* tree = nullptr) : GTreeInformer(tree, kNoRename | kNoDrag | kNoOpenEdit) {}
    GPreferenceTreeInformer(const GPreferenceTreeInformer& other) = default;

    // Off while the "Store" column is shown, so that its cells take clicks.
    void setOpenEditForbidden(bool state) { flags = state ? (flags | kNoOpenEdit) : (flags & ~kNoOpenEdit); }

    bool drawCell(GTreeEntry* entry, UDrawPort& port, const URect& rect, int32_t columnId, int32_t row) override;
    // With any modifier held every folder of the tree takes the new mark,
    // else the folders below the clicked one.
    bool editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer, int32_t kind) override;
};

class GPreferenceEditor : public UModalDialog
{
    CM_DECLARE_REGISTERED_CLASS(GPreferenceEditor, UModalDialog)

public:
    static constexpr int32_t kApplyTag = 1000, kDefaultsTag = 1001, kStoreTag = 1002, kRenameTag = 1003,
                             kDeleteTag = 1004, kMarkModeTag = 1005;
    static constexpr int32_t kTreeWidth = 180, kHeaderHeight = 25, kStoreColumnWidth = 35;

    GPreferenceEditor();
    // Page index -1 opens the page remembered from the last time.
    GPreferenceEditor(GPreferenceManager* manager, int32_t pageIndex);
    GPreferenceEditor(const GPreferenceEditor&) = delete;
    ~GPreferenceEditor() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    UView* buildPage(GTreeEntry* entry, const URect& pageRect);
    void setMarkMode(bool on);
    void applyShown();

    GTreeViewerBase* getViewer() const { return viewer; }
    GTreeView* getTreeView() const { return treeView; }
    UView* getCurrentPage() const { return currentPage; }
    UTextDisplay* getHeader() const { return header; }
    UPresetListValue* getConfigurations() const { return configurations; }

    // Counted depth first among the entries the tree view shows (the root left out).
    static int32_t pageIndexOf(GTree* tree, GTreeEntry* entry);
    static GTreeEntry* pageAt(GTree* tree, int32_t index);

private:
    void showPage();
    void resetCurrentPage();
    UControl* addButton(const URect& r, const char* title, int32_t tag);

    GPreferenceManager* manager = nullptr;
    GTree* tree = nullptr;
    GTreeView* treeView = nullptr;
    GTreeViewerBase* viewer = nullptr;
    GPreferenceTreeInformer* informer = nullptr;
    UFrame* pageFrame = nullptr;
    UView* currentPage = nullptr;
    UTextDisplay* header = nullptr;
    UPresetListValue* configurations = nullptr;
    std::map<GTreeEntry*, UView*> pages;
};
