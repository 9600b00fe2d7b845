#pragma once
// A display-only control that shows its value as a filled bar with a
// percentage, or, animated, as a block sweeping back and forth for work of
// unknown length. Drawn by the scheme.

#include "framework/core/FString.h"
#include "framework/gui/window/UControl.h"

class UAnimation;

class UProgressBar : public UControl
{
    CM_DECLARE_CLASS(UProgressBar, UControl)

public:
    enum Mode : int32_t
    {
        kBorder = 0x1,   // "border"
        kNoDigits = 0x2, // "nodigits"
        kAnimated = 0x4, // "animated"
    };
    static constexpr int32_t kFrameWidth = 2;
    static constexpr int32_t kBusyPeriod = 40;
    static constexpr int32_t kBusyStep = 10;
    static constexpr int32_t kBusyBlock = 100;

    // Bound to the value (a fresh 0..100 integer value when null).
    UProgressBar(const URect& size, UValue* value, int32_t mode);
    // Bound to a progress value of its own (0..1).
    UProgressBar(const URect& size, int32_t mode);
    // The same value, mode and label; no animation yet.
    UProgressBar(const UProgressBar& other);
    ~UProgressBar() override;

    bool draw(const URect& update) override;
    bool drawFrame(const URect& update) override;
    bool drawRect(const URect& r) override;
    void updateClientRect() override;
    bool isValueEditor() override { return false; }

    // Redraws at once when attached; null clears it without redrawing.
    void setLabel(const char* text);
    const FString& getLabel() const { return label; }
    void setMode(int32_t newMode);
    void addModeBits(int32_t bits) { setMode(mode | bits); }
    void clearModeBits(int32_t bits) { setMode(mode & ~bits); }
    int32_t getMode() const { return mode; }
    // The sweep of the animated mode; null while the bar draws plainly.
    UAnimation* getBusyAnimation() const { return busyAnimation; }

private:
    void releaseBusyAnimation();

    int32_t mode;
    FString label;
    UAnimation* busyAnimation = nullptr;
};
