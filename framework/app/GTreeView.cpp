/*
 * Builds the scroll views around the tree and folder viewers and passes questions about points on
 * to the viewer inside. GTreeViewBase finds that viewer as its client; until one is set,
 * showColumnHeader() adds nothing and the hit tests answer false, so the derived constructors set
 * the client first and ask for the header afterwards. GExplorerView nests the pieces: a tree view
 * on the left, and on the right a pane whose folder view follows the tree view's viewer.
 */
#include "framework/app/GTreeView.h"

#include <cstring>

#include "framework/app/GFolderViewer.h"
#include "framework/app/GTreeViewer.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UColumnView.h"
#include "framework/gui/controls/USeparatorView.h"

namespace {

constexpr int32_t kHeaderStyle = 0x8;
constexpr int32_t kHeaderInstalled = 0x40;
constexpr int32_t kTreeViewStyle = 0x80;
constexpr int32_t kTransparentStyle = 0x800;

} // namespace

// ===========================================================================
// GTreeViewBase

GTreeViewBase::GTreeViewBase(const URect& size, int32_t style, int32_t scrollBarWidth)
    : UScrollView(size, style | kTreeViewStyle, nullptr, scrollBarWidth)
{
}

void GTreeViewBase::parseOptions(const char* text, uint32_t& options)
{
    if (!text)
        return;
    const struct
    {
        const char* name;
        uint32_t bit;
    } names[] = {{"transparent", GTreeViewerBase::kTransparent},
                 {"hideLeaves", GTreeViewer::kHideLeavesFlag},
                 {"hideRoot", GTreeViewerBase::kHideRoot},
                 {"multiSelect", GTreeViewerBase::kMultiSelect},
                 {"rubberSelect", GTreeViewerBase::kRubberSelect}};
    // A name counts wherever it occurs in the text, so separators are free and
    // "hideRoot,multiSelect" sets two bits. Bits already in the word stay set.
    for (const auto& n : names)
        if (std::strstr(text, n.name))
            options |= n.bit;
}

GTreeViewerBase* GTreeViewBase::getViewer() const { return cmCast<GTreeViewerBase>(getClient()); }

void GTreeViewBase::showColumnHeader(bool show)
{
    updateClientRect();
    GTreeViewerBase* viewer = getViewer();
    if (!show || !viewer)
        return;
    if (!viewer->getColumnList()) {
        auto* list = new UColumnList(3);
        viewer->setColumnList(list);
        // The viewer takes its own reference to a list it keeps, so the one from new is given
        // back.
        list->release();
    }
    addStyle(kHeaderInstalled);
    auto* header = new UColumnView(URect(0, 0, getWidth(), getHeaderHeight()), viewer->getColumnList(), viewer);
    // A scroll view without a title area takes no header.
    if (!setHeaderView(header))
        header->release();
}

void GTreeViewBase::setColumnList(UColumnList* list)
{
    // Header and viewer are switched together, so that both work on one list.
    if (auto* header = cmCast<UColumnView>(getHeaderView()))
        header->setColumnList(list);
    GTreeViewerBase* viewer = getViewer();
    if (viewer && viewer->getColumnList() != list)
        viewer->setColumnList(list);
}

bool GTreeViewBase::resizeSubViews(const URect& oldClient)
{
    const bool answer = UScrollView::resizeSubViews(oldClient);
    // The viewer makes itself at least as large as its parent, so it is measured again once the
    // base has resized the sub views.
    if (GTreeViewerBase* viewer = getViewer(); viewer && isAttached())
        viewer->recalcSize(true, oldClient.getHeight() != getHeight());
    return answer;
}

bool GTreeViewBase::findEntryAtPoint(const UPoint& p, GTreeEntry*& entry, int32_t& row)
{
    entry = nullptr;
    row = -1;
    GTreeViewerBase* viewer = getViewer();
    if (!viewer)
        return false;
    // The viewer can be scrolled inside this view, so the point goes through window coordinates,
    // which both share.
    UPoint q = p;
    localToWindow(q);
    viewer->windowToLocal(q);
    return viewer->rowAtPoint(q, entry, row);
}

bool GTreeViewBase::hitExpandMark(const UPoint& p)
{
    auto* viewer = cmCast<GTreeViewer>(getClient());
    if (!viewer)
        return false;
    UPoint q = p;
    localToWindow(q);
    viewer->windowToLocal(q);
    return viewer->hitExpandMarkAt(q);
}

// ===========================================================================
// GTreeView

GTreeView::GTreeView(const URect& size, GTreeInformer* informer, uint32_t viewerOptions, int32_t style,
                     int32_t scrollBarWidth)
    : GTreeViewBase(size, style | ((viewerOptions & GTreeViewerBase::kColumnHeader) ? kHeaderStyle : 0),
                    scrollBarWidth)
{
    setClient(new GTreeViewer(URect(0, 0, size.getWidth(), size.getHeight()), informer, viewerOptions));
    showColumnHeader((viewerOptions & GTreeViewerBase::kColumnHeader) != 0);
    if (viewerOptions & GTreeViewerBase::kTransparent)
        addStyle(kTransparentStyle);
}

GTreeViewer* GTreeView::getTreeViewer() const { return cmCast<GTreeViewer>(getClient()); }

// ===========================================================================
// GFolderView

GFolderView::GFolderView(const URect& size, GTreeView* treeView, int32_t style, int32_t scrollBarWidth)
    : GFolderView(size, treeView ? treeView->getTreeViewer() : nullptr, style, scrollBarWidth)
{
}

GFolderView::GFolderView(const URect& size, GTreeViewer* treeViewer, int32_t style, int32_t scrollBarWidth)
    : GTreeViewBase(size, style, scrollBarWidth)
{
    setClient(new GFolderViewer(URect(0, 0, size.getWidth(), size.getHeight()), treeViewer));
    showColumnHeader((style & kHeaderStyle) != 0);
}

GFolderViewer* GFolderView::getFolderViewer() const { return cmCast<GFolderViewer>(getClient()); }

// ===========================================================================
// GExplorerView

GExplorerView::GExplorerView(const URect& size, GTreeInformer* informer, const char* columnTitle, bool showTitle,
                             int32_t splitPosition, int32_t scrollBarWidth)
    : UView(size, FString(columnTitle ? columnTitle : ""))
{
    const int32_t w = size.getWidth(), h = size.getHeight();
    // A position of 0 or less halves the width: 400 gives 200 and 200, while a position of 150
    // gives 150 and 250.
    const int32_t left = splitPosition > 0 ? splitPosition : w / 2;
    const int32_t right = splitPosition > 0 ? w - splitPosition : w / 2;
    const uint32_t options = GTreeViewer::kHideLeavesFlag | (columnTitle ? GTreeViewerBase::kColumnHeader : 0);
    treeView = new GTreeView(URect(0, 0, left, h), informer, options, 0x13, scrollBarWidth);
    if (columnTitle) {
        auto* list = new UColumnList(3);
        list->addColumn(50, columnTitle, -1, 0, nullptr);
        treeView->setColumnList(list);
        list->release();
    }
    addView(treeView);

    // With a title the folder view starts 20 pixels lower, the height the title view takes. Its
    // coordinates are those of the pane, which begins at left in this view.
    folderView = new GFolderView(URect(0, showTitle ? 20 : 0, right, h), treeView,
                                 0x11 | (showTitle ? 0x2 : 0) | (columnTitle ? kHeaderStyle : 0), scrollBarWidth);
    folderView->setAttachment(kAttachMask);
    auto* pane = new UView(URect(left, 0, w, h), FString());
    pane->addView(folderView);
    if (showTitle) {
        // Made after the folder view, whose viewer it is given; without a title, titleView stays
        // null.
        titleView = new GFolderTitleView(URect(0, 0, right, 20), folderView->getFolderViewer());
        titleView->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
        pane->addView(titleView);
    }
    addView(pane);
    // Added last, once both of the views it divides exist.
    separator = new USeparatorView(treeView, pane, 0x100, nullptr);
    addView(separator);
}

// The four pointers keep their null defaults here, so the getters of a copy answer null.
GExplorerView::GExplorerView(const GExplorerView& other) : UView(other) {}
