/*
 * Turns the pointer's place over a key-zone map into a mapping and draws the columns it yields.
 * Each move first writes key, mode and keys per sample into the shared state's options, then draws
 * by reading them back, so the outline matches what a drop would import. The horizontal place
 * picks the key, the vertical share picks stacking or width. Drawn rectangles are joined into
 * drawnArea.
 */
#include "sampler/browser/KeyZonesDragFeedback.h"

#include <algorithm>

#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UView.h"
#include "sampler/editor/IKeyZonesDragView.h"
#include "sampler/editor/KeyPitch.h"

KeyZonesDragFeedback::KeyZonesDragFeedback(ImportItems* items, VstSampler* sampler) : state(items, sampler) {}

bool KeyZonesDragFeedback::chooseMapping(IKeyZonesDragView& map, int32_t height, const UPoint& point)
{
    if (height <= 0)
        return false;
    // A pointer beside the keys still gives a valid key: -3 becomes 0, 130 becomes 127.
    const int32_t k = std::clamp(map.getDragKeyAt(point.x), 0, 127);
    const int32_t n = state.countItems();
    const double f = double(point.y) / height;
    const bool ctrl = ImportDragState::modifiers() & kModifierCtrl;
    int32_t mode, m = 1;
    // The bottom quarter stacks two or more items on one key; a single item has nothing to stack
    // and takes the modes below.
    if (n >= 2 && f >= 0.75)
        mode = ctrl ? ImportOptions::kMapOverlapping : ImportOptions::kMapVelocity;
    else if (ctrl)
        mode = KeyPitch::isBlackKey(k) ? ImportOptions::kMapBlackKeys : ImportOptions::kMapWhiteKeys;
    else {
        // At a quarter of the height f is 0.25 and m becomes int(0.25 * 24 + 1) = 7; from the
        // middle down it stays 1.
        mode = ImportOptions::kMapChromatic;
        // From one key at the middle to 13 at the top edge.
        if (f < 0.5)
            m = int32_t((0.5 - f) * 2 * 12 + 1);
    }
    state.setMapping(k, mode, m);
    return true;
}

void KeyZonesDragFeedback::updateFeedback(UDragPack*, UView* view, const UPoint& point)
{
    auto* map = dynamic_cast<IKeyZonesDragView*>(view);
    if (!map)
        return;
    // Set before the height check, so the map is marked even when no mapping comes out; the drop
    // handler sets it back to 0.
    map->setDragState(1);
    if (!chooseMapping(*map, view->getSize().getHeight(), point))
        return;
    UDrawPort port(view);
    const int32_t n = state.countItems();
    const int32_t k = state.options.getRange().keyLow;
    const int32_t mode = state.options.getMappingMode();
    switch (mode) {
    case ImportOptions::kMapOverlapping: {
        URect column = map->getKeyColumn(k, k);
        port.setBrush(UBrush(state.fillColor));
        port.fillRect(column);
        ImportDragState::frame(port, column, state.frameColor, drawnArea);
        if (column.getWidth() >= 7) {
            column.inset(2);
            ImportDragState::frame(port, column, state.frameColor, drawnArea);
        }
        break;
    }
    case ImportOptions::kMapVelocity:
        for (URect band : ImportDragState::velocityBands(map->getKeyColumn(k, k), n)) {
            ImportDragState::frame(port, band, state.fillColor, drawnArea);
            band.inset(1);
            ImportDragState::frame(port, band, state.frameColor, drawnArea);
        }
        break;
    default: {
        // At least 1, or the chromatic step below would lay every item on the same key.
        const int32_t m = std::max(1, state.options.getKeysPerSample());
        // Columns past the last key shown would only be drawn off the map.
        const int32_t last = map->getLastShownKey();
        int32_t c = k;
        for (int32_t i = 0; i < n && c <= last; ++i) {
            URect column = map->getKeyColumn(c, std::min(c + m - 1, 127));
            --column.right;
            ImportDragState::frame(port, column, UColor(0xFF9C13), drawnArea);
            column.inset(1);
            ImportDragState::frame(port, column, state.frameColor, drawnArea);
            // chooseMapping leaves m at 1 for white and black keys, so those columns stay one key
            // wide while the start hops to the next key of its colour.
            if (mode != ImportOptions::kMapChromatic)
                c = ImportDragState::nextMappedKey(mode, c);
            else if (c + m > 127)
                break; // kept in the keys: the next would lie on the last again
            else
                c += m;
        }
        break;
    }
    }
    // Last, because the tip's text is made from the options set above.
    ImportDragState::refreshTip(view, point);
}
