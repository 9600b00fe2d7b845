#pragma once
// Shows and edits a crossfade curve: up to four points (position 0..127,
// level 0..65535) with a bendable fade-in and fade-out. Writes straight into
// the envelope and tells its listener after every change.

#include "sampler/editor/EditorToolkit.h"

class XFadeEnvelope;

class XFadeEditor : public CControl
{
public:
    static constexpr int32_t kPreview = 1, kFixedEnds = 2, kNoTextRow = 4;

    XFadeEditor(const CRect& size, CControlListener* listener, int32_t tag, XFadeEnvelope* envelope,
                CBitmap* background, int32_t flags);
    ~XFadeEditor() override;
    XFadeEditor(const XFadeEditor&) = delete;
    CmObject* clone() const override { return nullptr; }

    using CView::draw;
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, UPoint& where) override;
    bool attachedTo(CView* parent) override;
    bool removedFrom(CView* parent) override;
    bool setSize(const URect& r, bool invalidate) override;

    // The handles in the view's own coordinates, from the envelope.
    void layout();
    const CRect& getHandle(int32_t i) const { return handles[i]; }
    int32_t pointCount() const;
    int32_t getSelectedPoint() const { return selectedPoint; }
    // The curve shown and edited; null shows none. A drag in progress on the
    // former curve stops.
    void setEnvelope(XFadeEnvelope* curve);
    XFadeEnvelope* getEnvelope() const { return envelope; }

    CColor curveColor{90, 200, 234, 255};
    CColor gridColor{15, 70, 80, 255};
    CColor selectedColor = kRedCColor;
    CColor backgroundColor = kBlackCColor;
    int32_t fontId = 10;

private:
    void drawInto(CDrawContext* c, const UPoint& origin);
    void drawValueBox(CDrawContext* c, const UPoint& origin);
    void bendCurve(CDrawContext* context, const UPoint& pressed, int32_t curve);
    void dragPoint(CDrawContext* context, const UPoint& pressed, int32_t point);
    CRect area() const;
    UPoint centre(int32_t i) const { return UPoint(handles[i].left + 5, handles[i].top + 5); }

    CRect handles[4];
    XFadeEnvelope* envelope = nullptr;
    COffscreenContext* offscreen = nullptr;
    int32_t flags = 0;
    int32_t dragCurve = -1;
    int32_t labelPoint = -1;
    int32_t selectedPoint = 0;
    int32_t handleRadius = 5;
    int32_t textHeight = 13;
};
