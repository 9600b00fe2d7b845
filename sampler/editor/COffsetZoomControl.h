#pragma once
// A horizontal scroll bar whose thumb width shows a zoom and whose place shows
// an offset, with a "Zoom" handle in the thumb that changes the zoom when
// dragged up or down.

#include "sampler/editor/EditorToolkit.h"

class UBitmapCollection;

class IOffsetZoomControl
{
public:
    virtual ~IOffsetZoomControl() = default;
    virtual float getOffset() = 0;
    virtual void setOffset(float offset) = 0;
    virtual float getZoom() = 0;
    virtual void setZoom(float zoom) = 0;
};

class COffsetZoomControl : public CControl, public IOffsetZoomControl
{
public:
    static constexpr int32_t kNoPercentStyle = 0x800;

    COffsetZoomControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                       CBitmap* handle, int32_t style);
    COffsetZoomControl(const COffsetZoomControl& other);
    ~COffsetZoomControl() override;
    CmObject* clone() const override { return new COffsetZoomControl(*this); }

    using CView::draw;
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, UPoint& where) override;
    bool onWheel(CDrawContext* context, const UPoint& where, float distance) override;

    float getOffset() override { return value; }
    void setOffset(float offset) override;
    float getZoom() override { return zoom; }
    void setZoom(float z) override;
    void setZoomNoNotify(float z);

    // In toolkit coordinates.
    int32_t handleWidth() const;
    CRect thumbRect() const;
    CRect handleRect(const CRect& thumb) const;

    float zoom = 0.5f;
    float zoomStep = 0.03f;
    int32_t style = 0;
    float maxFraction = 0.8f;
    CColor thumbColor = kGreyCColor;
    CColor handleColor = kGreyCColor;
    CColor textColor = kBlackCColor;

protected:
    // One zoom step up (-1) or down (+1), a tenth of it with Shift; true when the zoom changed.
    bool stepZoom(int32_t direction, bool fine);
    CBitmap* handleBitmap = nullptr;
};

class CBitmapOffsetZoomControl : public COffsetZoomControl
{
public:
    CBitmapOffsetZoomControl(const CRect& size, CControlListener* listener, int32_t tag,
                             UBitmapCollection* bitmaps);
    CBitmapOffsetZoomControl(const CBitmapOffsetZoomControl& other);
    ~CBitmapOffsetZoomControl() override;
    CmObject* clone() const override { return new CBitmapOffsetZoomControl(*this); }
    using COffsetZoomControl::draw;
    bool draw(const URect& update) override;

private:
    UBitmapCollection* bitmaps = nullptr;
};

// A bevelled box as the toolkit's controls draw it.
void drawRaisedBox(CDrawContext* context, const CRect& r, CColor fill);
