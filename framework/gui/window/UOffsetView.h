#pragma once
// A container whose sub-views move as one block, panned by two normalised
// positions (horizontal and vertical values).

#include "framework/gui/window/UControl.h"

class UOffsetView : public UControl
{
    CM_DECLARE_CLASS(UOffsetView, UControl)

public:
    enum Style : int32_t
    {
        kInvertX = 1, // "invert-xvalue": the horizontal position runs right to left
        kInvertY = 2, // "invert-yvalue"
    };

    UOffsetView(const URect& size = URect(), UValue* horizontal = nullptr, UValue* vertical = nullptr,
                int32_t style = 0);
    UOffsetView(const UOffsetView& other);
    ~UOffsetView() override;

    void update(CmObject* sender, int32_t code) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    UValue* getHorizontalValue() const { return horizontal; }
    UValue* getVerticalValue() const { return vertical; }
    int32_t getStyle() const { return style; }
    void placeSubViews();

private:
    UValue* horizontal = nullptr;
    UValue* vertical = nullptr;
    int32_t style = 0;
};
