#pragma once
// The layout record of views that keep their sub-views in a row or a column:
// margins, spacings, an optional fixed cell size and the arrangement flags.
// It places the owner's sub-views in sequence, wrapped, spread evenly or as
// a table, may size the owner to its content and hides what does not fit.

#include <cstdint>

#include "framework/gui/draw/URect.h"

class UView;

class URowColumnLayout
{
public:
    enum Flags : uint32_t
    {
        kHorizontal = 0x1,
        kVertical = 0x2,
        kNoAutoSize = 0x8,
        kWordWrap = 0x10,
        kClip = 0x20,
        kClipFirst = 0x40,
        kEqualSize = 0x100,
        kSpread = 0x200,
        kTable = 0x400,
    };

    explicit URowColumnLayout(uint32_t flags = 0) : flags(flags) {}

    void setInsets(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY);
    void setMargins(int32_t x, int32_t y);
    void setFlags(uint32_t value) { flags = value; }
    uint32_t getFlags() const { return flags; }
    bool isSuspended() const { return suspended; }

    void arrange(UView* owner);
    void fitSize(UView* owner);
    void sizeChanged(UView* owner, const URect& previous);
    void clipOverflow(UView* owner);

    int32_t marginX = 0;
    int32_t marginY = 0;
    int32_t spacingX = 0;
    int32_t spacingY = 0;
    int32_t cellSize = -1;
    uint32_t flags = 0;
    bool suspended = false;

private:
    bool idle(UView* owner) const;
    void arrangeWrapped(UView* owner);
    void arrangeSpread(UView* owner);
    void arrangeTable(UView* owner);
    void arrangeSequence(UView* owner);
    void resizeOwner(UView* owner, const URect& r);
};
