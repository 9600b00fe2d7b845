#pragma once
// Feedback while import items are dragged over the key-zone map: the columns
// the samples will take, chosen by the pointer's place and Ctrl, and the
// map's tip telling the mapping. The drop imports with the last move's options.

#include <cstdint>

#include "sampler/browser/KeyboardImportFeedback.h"

class IKeyZonesDragView;

class KeyZonesDragFeedback : public UStandardDragFeedback
{
public:
    KeyZonesDragFeedback(ImportItems* items, VstSampler* sampler);

    void updateFeedback(UDragPack* pack, UView* view, const UPoint& point) override;
    // Lays the mapping at the point into the options without drawing; false on a map of no height.
    bool chooseMapping(IKeyZonesDragView& map, int32_t height, const UPoint& point);

    ImportDragState state;
};
