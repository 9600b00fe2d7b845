#pragma once
// Scroll bars over a position value (normally a UScrollValue): the native bar
// of the window system, and a bar drawn from a skin's bitmap collection that
// tracks the mouse itself. Both tell their window "VerticalScroll" or
// "HorizontalScroll" when a gesture starts and "ScrollDone" when it ends.

#include "framework/gui/window/UControl.h"

class UBitmap;
class UBitmapCollection;
class UDrawPort;

class UScrollBar : public UDialogControl
{
    CM_DECLARE_CLASS(UScrollBar, UDialogControl)

public:
    UScrollBar() = default;
    // Orientation 0 horizontal, 1 vertical. Without a value the bar makes its
    // own. The thickness is always the scheme's bar width.
    UScrollBar(const URect& r, int32_t orientation, UValue* value);
    UScrollBar(const UScrollBar& other);
    ~UScrollBar() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool drawFrame(const URect&) override { return true; }
    bool onActivate(bool) override { return true; }
    bool onMouseDown(const UPoint&) override { return true; } // the native bar tracks the mouse
    bool onKeyDown(const UKeyCode&) override { return true; }
    bool onKeyUp(const UKeyCode&) override { return true; }
    bool resizeSubViews(const URect& oldClient) override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;
    void handleScroll(int32_t code, int32_t trackPosition) override;

    int32_t getOrientation() const { return orientation; }

private:
    int16_t orientation = 0;
};

class UBitmapScrollBar : public UControl
{
    CM_DECLARE_CLASS(UBitmapScrollBar, UControl)

public:
    enum Style : int32_t
    {
        kVertical = 0x1,
        kEndCaps = 0x2,    // the collection holds track caps (more than 12 bitmaps)
        kWholeTrack = 0x4, // the track is drawn in one piece under the thumb
        kNoArrows = 0x8,
    };
    enum Part : int32_t
    {
        kNone = 0,
        kFirstArrow = 1,
        kSecondArrow = 2,
        kTrackBefore = 3,
        kTrackAfter = 4,
        kThumb = 5,
    };
    // Every caller stretches the middles, keeps a thumb middle of 2 pixels and
    // draws with mode 4 (honouring the bitmaps' transparent colour).
    UBitmapScrollBar(const URect& r, UBitmapCollection* collection, int32_t style, UValue* value, bool stretch = true,
                     int32_t minimumThumbMiddle = 2, int32_t drawMode = 4);
    UBitmapScrollBar(const UBitmapScrollBar& other);
    ~UBitmapScrollBar() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool resizeSubViews(const URect& oldClient) override;
    void updateClientRect() override;

    virtual int32_t getRange();
    virtual int32_t getStyle() { return style; }

    int32_t getPressedPart() const { return pressed; }
    bool hasThumb() const { return !noThumb; }
    bool isArrowsOnly() const { return arrowsOnly; }
    int32_t getLineStep() const { return lineStep; }
    int32_t getPageStep() const { return pageStep; }
    // The thumb along the bar; computes it first.
    void getThumb(int32_t& start, int32_t& length);

private:
    // Null for an index the collection does not hold.
    UBitmap* bitmap(int32_t index);
    int32_t index(int32_t vertical, int32_t horizontal) const { return vertical_ ? vertical : horizontal; }
    int32_t lengthAlong(UBitmap* b) const;
    int32_t barLength() const { return vertical_ ? getHeight() : getWidth(); }
    URect along(int32_t from, int32_t to) const;
    void computeThumb();
    void fillPart(UDrawPort& port, UBitmap* b, int32_t from, int32_t to);
    void drawTrack(UDrawPort& port, int32_t from, int32_t to);
    void drawArrow(UDrawPort& port, int32_t which, const URect& r);
    void setPosition(int32_t position);

    bool tile = false;
    bool noThumb = false;
    bool arrowsOnly = false;
    bool vertical_ = false;
    int32_t trackLength = 1;
    int32_t minimumThumbMiddle = 2;
    int32_t drawMode = 4;
    int32_t pressed = kNone;
    UBitmapCollection* collection = nullptr;
    int32_t range = 0;
    int32_t lineStep = 1;
    int32_t pageStep = 5;
    int32_t thumbLength = 0;
    int32_t thumbStart = 0;
    int16_t arrowLength = 0;
    int16_t thickness = 0;
    int32_t style = 0;
};
