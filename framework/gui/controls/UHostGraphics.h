#pragma once
// The graphics face lent to a module's view while it draws: each call draws
// on a port that the host view opened for the one draw call. Colours are
// 0xRRGGBB; fonts, polygons and bitmaps are passed as framework objects and
// anything else is ignored. Every call answers 0.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"
#include "framework/gui/draw/FTypesRect.h"

class UDrawPort;

class IHostGraphics : public FUnknown
{
public:
    static constexpr FUID kIID{0x16F6C1B5, 0x6D8948E9, 0xAAF45D33, 0xB5EE82F2};

    virtual tresult setPen(int32_t color, int32_t width, float alpha) = 0;
    virtual tresult setBrush(int32_t color, float alpha) = 0;
    // The installed font of that name (the port's own for an empty name), then size, style and scale.
    virtual tresult setFont(const char* face, int32_t size, int32_t style, float scale) = 0;
    virtual tresult setFontObject(FUnknown* font) = 0;
    virtual tresult setTextColor(int32_t color) = 0;
    virtual tresult drawLine(const FTypes::Point* from, const FTypes::Point* to) = 0;
    // Mode 0 frames, 1 fills, 2 fills then frames.
    virtual tresult drawRect(const FTypes::Rect* rect, int32_t mode) = 0;
    virtual tresult drawEllipse(const FTypes::Rect* rect, int32_t mode) = 0;
    virtual tresult drawPolygon(FUnknown* polygon, int32_t mode) = 0;
    virtual tresult drawPolyline(FUnknown* polygon) = 0;
    virtual tresult drawText(const char* text, const FTypes::Rect* rect, int32_t alignment, int32_t margin) = 0;
    virtual tresult getTextWidth(const char* text, int32_t* width) = 0;
    virtual tresult drawBitmap(FUnknown* bitmap, const FTypes::Rect* destination, const FTypes::Rect* source) = 0;
    virtual tresult drawBitmapAt(FUnknown* bitmap, const FTypes::Point* point) = 0;
    virtual tresult setClip(const FTypes::Rect* rect) = 0;
    virtual tresult getClip(FTypes::Rect* rect) = 0;
    // Moves the rectangle's contents by the distance, vertically when the flag is set.
    virtual tresult scroll(const FTypes::Rect* rect, int32_t distance, int32_t vertical) = 0;
    virtual tresult drawBlendedBitmap(FUnknown* bitmap, const FTypes::Rect* destination, const FTypes::Rect* source,
                                      uint8_t alpha) = 0;

protected:
    ~IHostGraphics() = default;
};

class UHostGraphics : public CmObject, public IHostGraphics
{
    CM_DECLARE_CLASS(UHostGraphics, CmObject)
public:
    // The port is lent, not owned.
    explicit UHostGraphics(UDrawPort* port = nullptr) : port(port) {}
    UHostGraphics(const UHostGraphics& other) : CmObject(other), IHostGraphics(), port(other.port) {}
    UHostGraphics& operator=(const UHostGraphics&) = delete;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult setPen(int32_t color, int32_t width, float alpha) override;
    tresult setBrush(int32_t color, float alpha) override;
    tresult setFont(const char* face, int32_t size, int32_t style, float scale) override;
    tresult setFontObject(FUnknown* font) override;
    tresult setTextColor(int32_t color) override;
    tresult drawLine(const FTypes::Point* from, const FTypes::Point* to) override;
    tresult drawRect(const FTypes::Rect* rect, int32_t mode) override;
    tresult drawEllipse(const FTypes::Rect* rect, int32_t mode) override;
    tresult drawPolygon(FUnknown* polygon, int32_t mode) override;
    tresult drawPolyline(FUnknown* polygon) override;
    tresult drawText(const char* text, const FTypes::Rect* rect, int32_t alignment, int32_t margin) override;
    tresult getTextWidth(const char* text, int32_t* width) override;
    tresult drawBitmap(FUnknown* bitmap, const FTypes::Rect* destination, const FTypes::Rect* source) override;
    tresult drawBitmapAt(FUnknown* bitmap, const FTypes::Point* point) override;
    tresult setClip(const FTypes::Rect* rect) override;
    tresult getClip(FTypes::Rect* rect) override;
    tresult scroll(const FTypes::Rect* rect, int32_t distance, int32_t vertical) override;
    tresult drawBlendedBitmap(FUnknown* bitmap, const FTypes::Rect* destination, const FTypes::Rect* source,
                              uint8_t alpha) override;

private:
    UDrawPort* port;
};
