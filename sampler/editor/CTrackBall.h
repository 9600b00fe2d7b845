#pragma once
// The track ball: a square pad with a sprite the user drags (geared down to a
// third of the pointer's way, a fifth with Shift) or moves with the wheel; it
// reports a position of 0..1 on each axis.

#include "sampler/editor/EditorToolkit.h"

class CTrackBall : public CControl
{
public:
    CTrackBall(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* sprite, CBitmap* background);
    CTrackBall(const CTrackBall& other);
    ~CTrackBall() override;
    CmObject* clone() const override { return new CTrackBall(*this); }

    void mouse(CDrawContext* context, UPoint& where) override;
    bool onWheel(CDrawContext* context, const UPoint& where, float distance) override;
    virtual void setBitmap(CBitmap* bitmap);
    CBitmap* getBitmap() const { return bitmap; }
    // A press on the pad is being followed.
    bool isTracking() const { return tracking; }

    double deltaX = 0.0, deltaY = 0.0;
    double x = 0.5, y = 0.5;
    double x2 = 0.5, y2 = 0.5;
    bool secondPair = false;
    bool absolute = false;
    bool springBackX = false;

protected:
    CBitmap* bitmap = nullptr;
    bool tracking = false;
};

class CSmoothTrackBall : public CTrackBall
{
public:
    using CTrackBall::CTrackBall;
    CmObject* clone() const override { return new CSmoothTrackBall(*this); }
    using CTrackBall::draw;
    void draw(CDrawContext* context) override;
};
