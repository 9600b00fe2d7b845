#pragma once
// Rows of the browser page's tree and folder view, for the tests that click them.

#include <gtest/gtest.h>

#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/gui/draw/URect.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNode.h"

namespace browserrows {

// The entry below `folder` whose node has that name, or null.
inline GTreeEntry* childNamed(GTreeEntry* folder, const char* name)
{
    for (GTreeEntry* e = folder ? folder->getFirstChild() : nullptr; e; e = e->getNextSibling())
        if (BrowserNode* node = BrowserInformer::nodeOfEntry(e); node && node->getName().equals(name))
            return e;
    return nullptr;
}

// A point `across` pixels into an entry's row, half way down, in its window.
inline UPoint rowInWindow(GTreeViewerBase* viewer, GTreeEntry* entry, int32_t across)
{
    GTreeRow row(entry);
    URect rect;
    EXPECT_TRUE(viewer->getRowRectOf(row, rect));
    UPoint p(rect.left + across, (rect.top + rect.bottom) / 2);
    viewer->localToWindow(p);
    return p;
}

} // namespace browserrows
