#pragma once
// A control that shows its value as a bar and an optional second value as a
// thin marker line. It paints nothing itself: the creator's function draws
// each piece, told by a code which one it is.

#include <cstdint>

#include "framework/gui/window/UControl.h"

class UDrawPort;

class UBarScale : public UControl
{
    CM_DECLARE_CLASS(UBarScale, UControl)
public:
    static constexpr int32_t kVertical = 2; // grows upward from the bottom, else rightward
    static constexpr int32_t kCentred = 4;  // grows from the middle to either side
    // Piece codes handed to the drawing function.
    static constexpr int32_t kPieceBackground = 0;
    static constexpr int32_t kPieceBar = 1; // also the marker
    static constexpr int32_t kPieceFrame = 2;

    using DrawFunction = void (*)(int32_t piece, UBarScale* control, UDrawPort& port, const URect& rect);

    UBarScale();
    // A null value gets the control's default value; the second value is
    // watched, not referenced.
    UBarScale(const URect& size, int32_t flags, DrawFunction function, UValue* value, UValue* secondValue);
    UBarScale(const UBarScale& other);
    ~UBarScale() override;

    void setSecondValue(UValue* value);
    UValue* getSecondValue() const { return secondValue; }
    int32_t getFlags() const { return flags; }

    void update(CmObject* sender, int32_t code) override;
    // The wheel changes nothing.
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawFrame(const URect& update) override;
    bool drawRect(const URect& r) override;

    // The values normalized to 0..1; a value without a range gives 0.
    virtual float getBarValue();
    virtual float getMarkerValue();

    // The pieces of a control w by h as draw hands them out, in order.
    struct Piece
    {
        int32_t code;
        URect rect;
    };
    static int32_t layoutPieces(int32_t flags, int32_t w, int32_t h, float bar, bool reversed, bool withMarker,
                                float marker, Piece (&out)[3]);

private:
    UValue* secondValue = nullptr; // watched
    int32_t flags = 0;
    DrawFunction drawFunction = nullptr;
};
