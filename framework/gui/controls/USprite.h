#pragma once
// A rectangle of drawing that follows the mouse during a drag without the
// views below it redrawing: the pixels under it are saved before it is drawn
// and put back when it moves on or goes. The owner's draw function paints it,
// clipped to its rectangle, each time it is shown.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"

class UBitmap;
class UDrawPort;
class UWindow;

class USprite : public CmObject
{
    CM_DECLARE_CLASS(USprite, CmObject)

public:
    using DrawFunction = void (*)(UDrawPort& port, USprite& sprite);
    // Moves by keeping the overlap in a second bitmap instead of putting
    // back and saving the whole rectangle.
    static constexpr int32_t kTwoBitmaps = 0x1;

    // The rectangle is in the coordinates of the ports that will draw it;
    // `mouse` is the point that grabs it. The window is not kept.
    USprite(UWindow* window, const URect& rect, int32_t flags, DrawFunction draw, const UPoint& mouse,
            void* userData = nullptr);
    // Bitmaps of its own holding copies of the saved pixels.
    USprite(const USprite& other);
    USprite& operator=(const USprite&) = delete;
    ~USprite() override;

    virtual void moveTo(UDrawPort& port, const UPoint& mouse);
    virtual void show(UDrawPort& port, const URect& update);
    virtual void hide(UDrawPort& port);

    void setSize(const UPoint& size);
    // Moves the rectangle with the mouse point; nothing is drawn.
    void setPosition(const UPoint& mouse);
    const URect& getRect() const { return rect; }
    void setDrawFunction(DrawFunction function) { draw = function; }
    void setUserData(void* data) { userData = data; }
    void* getUserData() const { return userData; }
    UBitmap* getBackground() const { return background; }
    bool isShown() const { return shown; }

private:
    void makeBitmaps();
    void drawSprite(UDrawPort& port, const URect& clip);
    bool moveWithTwoBitmaps(UDrawPort& port, const UPoint& mouse);

    DrawFunction draw = nullptr;
    URect rect;
    UPoint grabOffset;
    UPoint lastPoint;
    bool shown = false;
    UBitmap* background = nullptr;
    UBitmap* secondBackground = nullptr;
    void* userData = nullptr; // not owned
    int32_t flags = 0;
};
