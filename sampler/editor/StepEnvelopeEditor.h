#pragma once
// A bar editor for a zone's step envelope: one bar per step, painted with the
// mouse, ramped with Alt, mirrored about the middle step, optionally snapped
// to twelfths (absolute) or twenty-fourths (bipolar). Writes the step values
// straight into the envelope and tells its listener after each change.

#include <cstdint>

#include "sampler/editor/EditorToolkit.h"

class StepEnvelope;

class StepEnvelopeEditor : public CControl
{
public:
    StepEnvelopeEditor(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);
    ~StepEnvelopeEditor() override;
    StepEnvelopeEditor(const StepEnvelopeEditor&) = delete;
    CmObject* clone() const override { return nullptr; }

    void setEnvelope(StepEnvelope* envelope);
    StepEnvelope* getEnvelope() const { return envelope; }
    void setSnap(bool state);
    bool getSnap() const { return snap; }
    void snapStep(int32_t index);
    // The steps shown: the envelope's count, never more than its 32 values.
    int32_t stepCount() const;

    using CView::draw;
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, UPoint& where) override;
    bool attachedTo(CView* parent) override;
    bool removedFrom(CView* parent) override;

    CColor backColor = kGreyCColor;
    CColor gridColor = kWhiteCColor;

private:
    void drawInto(CDrawContext* c);
    void ramp(CDrawContext* context, const UPoint& pressed, int32_t buttons);
    void paint(CDrawContext* context, int32_t buttons);
    void store(int32_t index, double v);
    int32_t rowOf(double v) const;

    StepEnvelope* envelope = nullptr;
    COffscreenContext* offscreen = nullptr;
    int32_t anchorStep = -1;
    int32_t currentStep = -1;
    bool snap = false;
    bool lineMode = false;
};
