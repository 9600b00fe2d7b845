// Items dragged over the key-zone map: the import's feedback draws on the
// map, and the drop hands the items to the import. Dropped paths arrive as
// import items too.

#include <algorithm>

#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/editor/IImportDragHandler.h"
#include "sampler/editor/KeyZonesView.h"

bool KeyZonesView::onDragEnter(const UPoint&, UDragPack* pack)
{
    return IImportDragHandler::enterDrag(pack, this, sampler);
}

bool KeyZonesView::onDragLeave(const UPoint&, UDragPack*)
{
    dragState = kIdle;
    return true;
}

int32_t KeyZonesView::onDrop(const UPoint&, UDragPack* pack)
{
    dragState = kIdle;
    if (UWindow* window = getWindow())
        window->activate();
    if (!pack || !pack->getFeedback() || !getMouseEnabled())
        return 0;
    IImportDragHandler* handler = IImportDragHandler::get();
    return handler ? handler->drop(pack, this) : 0;
}

bool KeyZonesView::describeDrag(FString& text)
{
    IImportDragHandler* handler = IImportDragHandler::get();
    return handler && handler->describe(this, text);
}

int32_t KeyZonesView::getDragKeyAt(int32_t x) { return std::clamp(keyAtZoneX(x), 0, 127); }

URect KeyZonesView::getKeyColumn(int32_t low, int32_t high)
{
    return URect(int32_t(getZoneX(low)), yOfVelocity(128), int32_t(getZoneX(high + 1)), yOfVelocity(0));
}
