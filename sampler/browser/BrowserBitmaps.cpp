/*
 * Keeps one skin bitmap for each entry of a fixed name table and finds it by a linear search over
 * the names. The bitmap array is built by expanding an index sequence over that table, so position
 * i means the same name in both, and the lookup relies on it. Callers get pointers into static
 * storage, with a validity test added for icons.
 */
#include "sampler/browser/BrowserBitmaps.h"

#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/USkinBitmap.h"

namespace {

constexpr const char* kBitmapNames[] = {
    "discDriveIcon", "favoriteIcon", "folderIcon", "programIcon", "protectedProgramIcon", "sampleIcon",
    "progressBar", "contentIcon", "categoryIcon", "icon.fxp", "icon.fxb", "icon.kvb", "icon.kvb.broken",
    "folderIcon1", "folderIcon2", "folderIcon3", "folderIcon4", "folderIcon5", "giga1Icon", "giga2Icon",
    "giga3Icon", "kontakt2Icon",
};
constexpr int32_t kBitmapNameCount = int32_t(std::size(kBitmapNames));

template <std::size_t... I>
std::array<USkinBitmap, sizeof...(I)> makeBitmaps(std::index_sequence<I...>)
{
    return {USkinBitmap(kBitmapNames[I])...};
}

// Static objects: each keeps its creator's reference for the module's life,
// so a user may release only the references it added.
std::array<USkinBitmap, kBitmapNameCount> gBrowserBitmaps = makeBitmaps(std::make_index_sequence<kBitmapNameCount>());
USkinBitmapCollection gScrollbarBitmaps("scrollbar");

} // namespace

int32_t BrowserBitmaps::getNameCount()
{
    return kBitmapNameCount;
}

const char* BrowserBitmaps::getName(int32_t index)
{
    // Both ends are tested, so -1 or the count itself gives null instead of a read outside the
    // table.
    return index >= 0 && index < kBitmapNameCount ? kBitmapNames[index] : nullptr;
}

USkinBitmap* BrowserBitmaps::find(const char* name)
{
    if (!name)
        return nullptr;
    // The comparison is exact, so "FolderIcon" does not find "folderIcon".
    for (int32_t i = 0; i < kBitmapNameCount; ++i)
        if (std::strcmp(kBitmapNames[i], name) == 0)
            return &gBrowserBitmaps[i];
    return nullptr;
}

UBitmap* BrowserBitmaps::icon(const char* name)
{
    USkinBitmap* bitmap = find(name);
    return bitmap && bitmap->isValid() ? bitmap : nullptr;
}

USkinBitmapCollection& BrowserBitmaps::getScrollbar()
{
    return gScrollbarBitmaps;
}
