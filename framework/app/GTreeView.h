#pragma once
// The scroll views that place the tree viewers in a window: GTreeView holds
// a tree viewer, GFolderView a folder viewer following a tree view's viewer,
// both optionally with a column header. GExplorerView puts a tree view on
// the left and a folder view (with the folder's title above it) on the
// right, divided by a separator.

#include <cstdint>

#include "framework/gui/controls/UScrollView.h"

class GFolderTitleView;
class GFolderViewer;
class GTreeEntry;
class GTreeInformer;
class GTreeViewer;
class GTreeViewerBase;
class UColumnList;
class USeparatorView;

class GTreeViewBase : public UScrollView
{
    CM_DECLARE_CLASS(GTreeViewBase, UScrollView)

public:
    GTreeViewBase() = default;
    GTreeViewBase(const URect& size, int32_t style, int32_t scrollBarWidth);
    GTreeViewBase(const GTreeViewBase& other) = default;

    bool resizeSubViews(const URect& oldClient) override;

    // Adds the options the text names ("transparent", "hideLeaves", "hideRoot",
    // "multiSelect", "rubberSelect") to the option word.
    static void parseOptions(const char* text, uint32_t& options);
    GTreeViewerBase* getViewer() const;
    void showColumnHeader(bool show);
    void setColumnList(UColumnList* list);
    // The row under a point of this view.
    bool findEntryAtPoint(const UPoint& p, GTreeEntry*& entry, int32_t& row);
    // An expand mark hit at a point of this view.
    bool hitExpandMark(const UPoint& p);
};

class GTreeView : public GTreeViewBase
{
    CM_DECLARE_CLASS(GTreeView, GTreeViewBase)

public:
    GTreeView() = default;
    GTreeView(const URect& size, GTreeInformer* informer, uint32_t viewerOptions, int32_t style,
              int32_t scrollBarWidth);
    GTreeView(const GTreeView& other) = default;

    GTreeViewer* getTreeViewer() const;
};

class GFolderView : public GTreeViewBase
{
    CM_DECLARE_CLASS(GFolderView, GTreeViewBase)

public:
    GFolderView() = default;
    GFolderView(const URect& size, GTreeView* treeView, int32_t style, int32_t scrollBarWidth);
    GFolderView(const URect& size, GTreeViewer* treeViewer, int32_t style, int32_t scrollBarWidth);
    GFolderView(const GFolderView& other) = default;

    GFolderViewer* getFolderViewer() const;
};

class GExplorerView : public UView
{
    CM_DECLARE_CLASS(GExplorerView, UView)

public:
    GExplorerView() = default;
    GExplorerView(const URect& size, GTreeInformer* informer, const char* columnTitle, bool showTitle,
                  int32_t splitPosition, int32_t scrollBarWidth);
    // The copy shows nothing of its own: its panes are the view tree's.
    GExplorerView(const GExplorerView& other);

    GTreeView* getTreeView() const { return treeView; }
    GFolderView* getFolderView() const { return folderView; }
    GFolderTitleView* getTitleView() const { return titleView; }
    USeparatorView* getSeparator() const { return separator; }

private:
    GTreeView* treeView = nullptr;
    GFolderView* folderView = nullptr;
    GFolderTitleView* titleView = nullptr;
    USeparatorView* separator = nullptr;
};
