#pragma once
// A view's drawing on one device for one pass: coordinates of the view mapped
// through a transform, the device clipped to what is visible of the view, and
// the device's clip given back at the end. A double-buffering port draws into
// an offscreen and copies it to the screen when it ends.

#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UTransform2D.h"

class UView;

class UDrawPort : public UDrawDevice
{
    CM_DECLARE_CLASS(UDrawPort, UDrawDevice)
public:
    explicit UDrawPort(UView* view);
    // Takes over one reference to the offscreen.
    UDrawPort(UView* view, UOffscreen* offscreen, URect* update, int16_t copyMode);
    // A port straight over a device (an owner-drawn menu entry's screen), with
    // the clip given; it takes a reference of its own on the device.
    UDrawPort(UDrawDevice* device, const URect& clip);
    UDrawPort(const UDrawPort& other);
    ~UDrawPort() override;

    void lineTo(const UPoint& p) override;
    void moveTo(const UPoint& p) override;
    void moveBy(const UPoint& delta) override;
    void drawLines(int32_t* coordinates, int32_t count) override;
    void eraseRect(const URect& r) override;
    void frameRect(const URect& r) override;
    void fillRect(const URect& r) override;
    void fillRoundRect(const URect& r, int32_t corner) override;
    void invertRect(const URect& r) override;
    void frameEllipse(const URect& r) override;
    void fillEllipse(const URect& r) override;
    void framePolygon(const UPolygon& polygon) override;
    void fillPolygon(const UPolygon& polygon) override;
    void drawPolyline(const UPolygon& polygon) override;
    void setPenColor(int32_t index) override;
    void setPen(const UPen& pen) override;
    UPen& getPen() override;
    void setBrushColor(int32_t index) override;
    void setBrush(const UBrush& brush) override;
    UBrush& getBrush() override;
    void setFont(const UFont& font) override;
    UFont& getFont() override;
    void drawString(const char* text, const UPoint& p) override;
    void drawStringAligned(const char* text, const URect& r, int32_t flags, int32_t margin) override;
    void drawChar(char c, const UPoint& p) override;
    int32_t getStringWidth(const char* text) override;
    void getStringBounds(const char* text, URect& bounds) override;
    void getFontMetrics(UFontMetrics& metrics) override;
    void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode) override;
    void drawBitmapAt(UBitmap* bitmap, const UPoint& p, int16_t mode) override;
    void scrollRect(const URect& r, const UPoint& delta) override;
    void drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t alpha,
                           int16_t mode) override;
    void strokePath(UPath* path, bool build) override;
    void fillPath(UPath* path, bool build) override;
    void reservedOperation(void* a, void* b, void* c) override;
    void clipPath(UPath* path, bool build) override;
    void setClipRect(const URect& r) override;
    void getClipRect(URect& r) override;

    virtual void useClientCoordinates();
    virtual void useFrameCoordinates();
    virtual UTransform2D& getTransform() { return transform; }
    virtual void zoomBy(const UPoint& factors) { transform.scaleBy(factors); }
    virtual void getZoom(UPoint& out) { out = UPoint(transform.zoomX, transform.zoomY); }
    virtual bool selectFont();
    virtual bool selectBrush();

    UView* getView() const { return view; }
    UDrawDevice* getDevice() const { return device; }
    bool isDoubleBuffered() const { return doubleBuffer; }

private:
    void begin(const UPoint& offset);
    UPhysicalDrawDevice* physical() const;

    UView* view = nullptr;
    bool frameCoordinates = false;
    bool doubleBuffer = false;
    URect savedClip;
    URect visible;
    UTransform2D transform;
    UDrawDevice* device = nullptr;
    URect* update = nullptr;
    int16_t copyMode = 0;
};
