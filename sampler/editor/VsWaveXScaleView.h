/*
 * Draws time marks over the range from left to right, both in frames, placed by sampleStart and
 * sampleRate. These are plain fields: changing one does not mark the view dirty. An empty range
 * leaves only the background.
 */
#pragma once
// The time ruler above the wave view: seconds from the zone's sample start.

#include "sampler/editor/EditorToolkit.h"

class VsEditorController;

class VsWaveXScaleView : public CControl
{
public:
    VsWaveXScaleView(const CRect& size, VsEditorController* controller, CBitmap* background);
    CmObject* clone() const override { return nullptr; }
    const char* getClassName() const override { return "CView"; }

    using CView::draw;
    void draw(CDrawContext* context) override;

    int32_t left = 0, right = 0;
    int32_t sampleStart = 0;
    float sampleRate = 44100.0f;
    CColor backgroundColor{0, 0, 0, 255};
    CColor tickColor{90, 197, 234, 255};

private:
    void tick(CDrawContext* c, int32_t x, int32_t length, const char* label);
};
