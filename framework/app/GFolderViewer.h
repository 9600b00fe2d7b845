#pragma once
// The right-hand pane of an explorer arrangement: it follows one tree viewer
// and lists the children of that viewer's opened folder, one 16-pixel row
// each, optionally in columns, with the tree viewer's informer. Opening a
// folder row selects it in the tree viewer, which then makes this viewer
// show it. GFolderTitleView is the line above it: "Viewing: " and the path
// of the folder shown.

#include "framework/app/GTreeViewer.h"

class GFolderViewer : public GTreeViewerBase
{
    CM_DECLARE_CLASS(GFolderViewer, GTreeViewerBase)

public:
    GFolderViewer();
    GFolderViewer(const URect& size, GTreeViewer* treeViewer);
    // The same tree viewer (its own reference, registered with it) and folder.
    GFolderViewer(const GFolderViewer& other);
    ~GFolderViewer() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool resizeSubViews(const URect& oldClient) override;
    bool getSelectionRect(GSelection* s, URect& out) override;
    using GViewer::getSelectionRect;

    GTreeEntry* getDropTarget() override;
    bool redrawRow(GTreeRow row, bool erase, bool noUpdate) override;
    bool activateCurrent() override;
    bool selectParent() override;
    bool drawEntryRow(UDrawPort* port, GTreeEntry* entry, bool erase, bool plain) override;
    bool measureContent(URect& out) override;
    GTreeIterator* newRowIterator() override;
    bool getRowRect(GTreeRow row, URect& out) override;
    int32_t rowToY(int32_t row) override { return row * kRowHeight; }
    int32_t yToRow(int32_t y) override { return y / kRowHeight; }
    bool horizontalKey(bool left) override;
    bool selectRowState(GTreeRow row, const URect& rect, bool exclusive) override;
    bool deselectRowState(GTreeRow row, const URect& rect) override;

    GTreeViewer* getTreeViewer() const { return treeViewer; }
    GTreeEntry* getFolder() const { return folder; }
    void openEntryInTree(GTreeEntry* entry);
    void moveEditCell(int32_t direction);
    void drawItemRow(UDrawPort& port, GTreeEntry* entry, int32_t y, int32_t width, bool plain);
    bool scrollColumnIntoView(int32_t columnIndex);

private:
    void followTreeViewer();
    void entryChanged(GTreeEntry* entry, int32_t code);
    // Whether the cell takes an edit (the informer's editor, else a rename).
    bool editCellAt(GTreeEntry* entry, int32_t column, int32_t kind);

    GTreeViewer* treeViewer = nullptr;
    GTreeEntry* folder = nullptr;
};

class GFolderTitleView : public UView
{
    CM_DECLARE_CLASS(GFolderTitleView, UView)

public:
    GFolderTitleView();
    GFolderTitleView(const URect& size, GFolderViewer* viewer);
    // Its own reference on the viewer, registered with it.
    GFolderTitleView(const GFolderTitleView& other);
    ~GFolderTitleView() override;

    void update(CmObject* sender, int32_t code) override;
    void updateClientRect() override;
    bool drawFrame(const URect& update) override;
    bool draw(const URect& update) override;
    virtual void refreshTitle();

    GFolderViewer* getViewer() const { return viewer; }

private:
    GFolderViewer* viewer = nullptr;
};
