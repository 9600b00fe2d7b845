#pragma once
// The drawing interface that ports and devices share, and what a device needs
// of the view it draws for (the window layer implements that side).

#include "framework/core/CmObject.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/draw/URect.h"
#include "platform/draw/DeviceContext.h"

class UBitmap;
class UPath;

struct UFontMetrics
{
    int32_t height = 0, ascent = 0, descent = 0, leading = 0;
};

class UDrawDevice : public CmObject
{
    CM_DECLARE_CLASS(UDrawDevice, CmObject)
public:
    virtual void lineTo(const UPoint& p) = 0;
    virtual void moveTo(const UPoint& p) = 0;
    virtual void moveBy(const UPoint& delta) = 0;
    virtual void drawLines(int32_t* coordinates, int32_t count) = 0;
    virtual void eraseRect(const URect& r) = 0;
    virtual void frameRect(const URect& r) = 0;
    virtual void fillRect(const URect& r) = 0;
    virtual void fillRoundRect(const URect& r, int32_t corner) = 0;
    virtual void invertRect(const URect& r) = 0;
    virtual void frameEllipse(const URect& r) = 0;
    virtual void fillEllipse(const URect& r) = 0;
    virtual void framePolygon(const UPolygon& polygon) = 0;
    virtual void fillPolygon(const UPolygon& polygon) = 0;
    virtual void drawPolyline(const UPolygon& polygon) = 0;
    virtual void setPenColor(int32_t standardIndex) = 0;
    virtual void setPen(const UPen& pen) = 0;
    virtual UPen& getPen() = 0;
    virtual void setBrushColor(int32_t standardIndex) = 0;
    virtual void setBrush(const UBrush& brush) = 0;
    virtual UBrush& getBrush() = 0;
    virtual void setFont(const UFont& font) = 0;
    virtual UFont& getFont() = 0;
    virtual void drawString(const char* text, const UPoint& p) = 0;
    virtual void drawStringAligned(const char* text, const URect& r, int32_t flags, int32_t margin) = 0;
    virtual void drawChar(char c, const UPoint& p) = 0;
    virtual int32_t getStringWidth(const char* text) = 0;
    virtual void getStringBounds(const char* text, URect& bounds) = 0;
    virtual void getFontMetrics(UFontMetrics& metrics) = 0;
    virtual void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode) = 0;
    virtual void drawBitmapAt(UBitmap* bitmap, const UPoint& p, int16_t mode) = 0;
    virtual void scrollRect(const URect& r, const UPoint& delta) = 0;
    virtual void drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t alpha,
                                   int16_t mode) = 0;
    virtual void strokePath(UPath* path, bool build) = 0;
    virtual void fillPath(UPath* path, bool build) = 0;
    virtual void reservedOperation(void* a, void* b, void* c) = 0;
    virtual void clipPath(UPath* path, bool build) = 0;
    virtual void setClipRect(const URect& r) = 0;
    virtual void getClipRect(URect& r) = 0;
};

// A path that a device strokes, fills or clips to: a polygon outline.
class UPath : public CmObject
{
    CM_DECLARE_CLASS(UPath, CmObject)
public:
    UPolygon points;
    bool closed = true;
    // Origin and zoom a port copies in; applied to the points when traced.
    int32_t originX = 0, originY = 0, zoomX = 1, zoomY = 1;
};

// What a device needs of the view (window or desktop) it draws for. Devices
// register themselves in the view's device slot without adding a reference.
class UDrawDeviceOwner
{
public:
    // The view's device context (a window's backing store with its offset, or
    // the whole display); null when there is none.
    virtual platform::DeviceContext* getDeviceContext() = 0;
    virtual void releaseDeviceContext(platform::DeviceContext* dc) = 0;
    virtual void setOwnDevice(UDrawDevice* device) = 0;
    virtual UDrawDevice* getOwnDevice() const = 0;
    virtual bool isDesktop() const { return false; }
    // Pixels uncovered by a scroll: invalidated without erasing, and the window
    // redraws them at once through its offscreen.
    virtual void invalidateAndRedraw(const platform::Region& region) = 0;

protected:
    ~UDrawDeviceOwner() = default;
};
