/*
 * Declares a device that works in two steps: setters change plain values, and the select methods
 * later carry the differences into the platform context. getPen, getBrush and getFont return the
 * live values, and a change made through them counts at the next select because the comparison is
 * by content. GdiState and lastClip describe the context, so code that changes one must keep the
 * other in step.
 */
#pragma once
// The drawing interface carried out on one device context. The device keeps
// the current position, clip, pen, brush and font as values and brings them
// into the device context only when an operation needs them and they changed.

#include "framework/gui/draw/UDrawDevice.h"

class UPhysicalDrawDevice : public UDrawDevice
{
    CM_DECLARE_CLASS(UPhysicalDrawDevice, UDrawDevice)
public:
    // While on, fillEllipse outlines with the current pen (radio buttons).
    static bool ellipseOutlineWithPen;

    UPhysicalDrawDevice() = default;
    UPhysicalDrawDevice(const UPhysicalDrawDevice& other);
    ~UPhysicalDrawDevice() override = default;

    void lineTo(const UPoint& p) override;
    // Sets the start of the next lineTo, which then leaves position at its own end.
    void moveTo(const UPoint& p) override { position = p; }
    void moveBy(const UPoint& d) override
    {
        position.x += d.x;
        position.y += d.y;
    }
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
    void setPenColor(int32_t standardIndex) override;
    void setPen(const UPen& p) override { pen = p; }
    UPen& getPen() override { return pen; }
    void setBrushColor(int32_t standardIndex) override;
    // The assignment also takes a reference to the new pattern bitmap and releases the old one.
    void setBrush(const UBrush& b) override { brush = b; }
    UBrush& getBrush() override { return brush; }
    void setFont(const UFont& f) override { font = f; }
    UFont& getFont() override { return font; }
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
    // This class ignores build in its three path methods.
    void strokePath(UPath* path, bool build) override;
    void fillPath(UPath* path, bool build) override;
    void reservedOperation(void*, void*, void*) override {}
    void clipPath(UPath* path, bool build) override;
    void setClipRect(const URect& r) override;
    void getClipRect(URect& r) override { r = clip; }

    // The select methods and applyClip return false without a dc or when the applied clip is
    // empty, so a drawing method can stop before its first call.
    virtual bool selectFont();
    virtual bool selectBrush();
    virtual bool selectPen();
    virtual bool selectFillBrush();
    virtual bool selectPalette();
    virtual bool applyClip();
    // For a context whose settings no longer match state. Pen, brush and clip also go back to
    // fixed start values, so what the caller had set is lost.
    virtual void resetState();
    virtual platform::DeviceContext* getDC() { return dc; }
    virtual UPhysicalDrawDevice* getPhysicalDevice() { return this; }
    virtual void preparePort() {}
    virtual void finishPort() {}
    // The two limits lie a little outside the clip; lineTo and frameRect cut coordinates to them.
    virtual int32_t getLowLimit();
    virtual int32_t getHighLimit();

    UDrawDeviceOwner* getOwner() const { return owner; }
    const UPoint& getPosition() const { return position; }
    // How many pens, brushes and fonts the device has made for its context.
    int32_t getCreatedObjectCount() const { return createdObjects; }
    // Forces the next select to apply the clip again (after a paint).
    void invalidateAppliedClip(const URect& r) { lastClip = r; }

protected:
    // What the context was last given. -1 stands for nothing yet, so the first comparison fails
    // and the value is sent.
    struct GdiState
    {
        int32_t bkColor = -1, brushColor = -1, penColor = -1, penWidth = -1, textColor = -1;
        int16_t penStyle = -1, rop = -1, bkMode = -1, fontFamily = -1, textAlign = -1, fontStyle = -1;
        FString fontFace;
        int32_t fontSize = -1;
        // Borrowed without a reference; selectBrush renews it before fillRect reads it.
        platform::Bitmap* pattern = nullptr;
        bool paletteSelected = false;
        bool brushCreated = false;
    };

    void selectPaletteOnce();
    void setBackgroundMode();

    // Not deleted by this class. While it is null, the select methods fail and nothing is drawn.
    platform::DeviceContext* dc = nullptr;
    // May be null; scrollRect then leaves the uncovered area unpainted.
    UDrawDeviceOwner* owner = nullptr;
    UPoint position;
    // The wanted clip, while lastClip is the one last sent to the context.
    URect clip{-30000, -30000, 30000, 30000};
    UBrush brush;
    UPen pen;
    UFont font;
    GdiState state;
    // Differs from clip at the start, so the first applyClip sets a region.
    URect lastClip{-299999, -299999, 299999, 299999};
    // Goes on counting through resetState; a copied device starts again at 0.
    int32_t createdObjects = 0;
};
