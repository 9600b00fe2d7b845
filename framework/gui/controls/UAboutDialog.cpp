/*
 * Builds a window around one picture or, without one, the application's name, and centres it on
 * the screen. The constructor taking a bitmap id loads the bitmap and passes it to the main
 * constructor, which picks the style and leaves views, size and position to layout. After that
 * open either blocks in a modal loop or fades the window in and returns with it still up. The
 * label helpers and setStatusText work on the finished window.
 */
#include "framework/gui/controls/UAboutDialog.h"

#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapResource.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Window.h"

namespace {

// The program module's bitmap, or null when it does not load (one reference).
UBitmap* loadProgramBitmap(int32_t id)
{
    // The new object starts with one reference; a failed load gives it back here, so the caller
    // has just a null to test for.
    auto* bitmap = new UBitmapResource(id);
    if (!bitmap->getNativeBitmap()) {
        bitmap->release();
        return nullptr;
    }
    return bitmap;
}

// Paints and timers go on while the fade waits; input waits for the window.
void dispatchPaintAndTimers()
{
    platform::Message m;
    // First and last message are the same in both calls, so each loop drains one kind and mouse or
    // key messages stay queued.
    while (platform::peekMessage(m, nullptr, platform::WM_TIMER, platform::WM_TIMER, platform::PM_REMOVE))
        platform::dispatchMessage(m);
    while (platform::peekMessage(m, nullptr, platform::WM_PAINT, platform::WM_PAINT, platform::PM_REMOVE))
        platform::dispatchMessage(m);
}

} // namespace

int32_t UAboutDialog::styleFor(bool fading, bool framed, bool picture)
{
    int32_t style = !framed ? 0x10008200 : (fading ? -2 : 640);
    // Framed and not fading, 640 (0x280) ends as 0xF0 here; unframed, 0x10008200 ends as 0x80F0.
    if (!picture)
        style = (style & ~0x10000200) | 0xF0;
    return style;
}

namespace {

// The loaded bitmap's reference, given back once the dialog is made.
struct HeldBitmap
{
    UBitmap* bitmap;
    ~HeldBitmap()
    {
        if (bitmap)
            bitmap->release();
    }
};

} // namespace

// The temporary HeldBitmap lives until the constructor delegated to returns, so the bitmap is
// still referenced while layout reads its size and hands it to the image.
UAboutDialog::UAboutDialog(bool fading, const char* title, int32_t bitmapId, bool framed)
    : UAboutDialog(fading, title, HeldBitmap{loadProgramBitmap(bitmapId)}.bitmap, framed)
{
}

UAboutDialog::UAboutDialog(bool fading, const char* title, UBitmap* bitmap, bool framed)
    : UModalDialog(URect(0, 0, 300, 200), styleFor(fading, framed, bitmap != nullptr), title), fading(fading)
{
    layout(bitmap);
}

UAboutDialog::UAboutDialog(const UAboutDialog& other)
    : UModalDialog(other), fading(other.fading), statusLabel(other.statusLabel)
{
}

UAboutDialog::~UAboutDialog() = default;

void UAboutDialog::layout(UBitmap* bitmap)
{
    URect content(0, 0, 300, 200);
    if (bitmap) {
        content = URect(0, 0, bitmap->getWidth(), bitmap->getHeight());
        addView(new UImage(content, bitmap));
    } else {
        UApplication* application = UApplication::getInstance();
        const FString name = application ? application->getApplicationName() : FString("");
        addView(new ULabel(content, name, 0, ULabel::kSizeToText));
    }
    setClientSizeKeepingViews(UPoint(content.getWidth(), content.getHeight()));

    URect area;
    UDesktop* desktop = UDesktop::getInstance();
    if (!desktop)
        return;
    if (desktop->countMonitors() > 1)
        desktop->getMonitorRect(0, area, false);
    else
        area = desktop->getScreenRect();
    // Content of 300 by 200 on a 1920 by 1080 screen at the origin lands at 810, 440; adding left
    // and top keeps this right for an area that begins elsewhere.
    const int32_t x = area.left + (area.getWidth() - content.getWidth()) / 2;
    const int32_t y = area.top + (area.getHeight() - content.getHeight()) / 2;
    setFrame(UPoint(x, y));
}

void UAboutDialog::open()
{
    if (!fading) {
        // The release after the modal run may destroy the dialog, so a caller without a reference
        // of its own must not touch it afterwards.
        runModal();
        release();
        return;
    }
    // Set before show, or the window would flash up ahead of the fade.
    setTransparency(0.0f);
    show();
    redraw(false);
    invalidate();
    redraw(false);
    for (int32_t step = 0; step < kFadeSteps; ++step) {
        // Dividing by kFadeSteps - 1 lets the last step reach exactly 1: 0/20, 1/20, up to 20/20.
        // No wait follows that step, which leaves 20 waits of 40 ms, about 0.8 seconds.
        setTransparency(float(step) / float(kFadeSteps - 1));
        if (step == kFadeSteps - 1)
            break;
        const uint32_t start = platform::tickCount();
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps to zero.
        while (platform::tickCount() - start < kFadeStepMs) {
            dispatchPaintAndTimers();
            platform::sleepMilliseconds(5);
        }
    }
}

void UAboutDialog::setStatusText(const char* text)
{
    if (!statusLabel)
        return;
    statusLabel->setName(FString(text ? text : ""));
    statusLabel->invalidate();
    redraw(false);
}

ULabel* UAboutDialog::addLabel(UView* parent, const URect& rect, const char* text, const UFont& font,
                               int32_t alignment)
{
    auto* label = new ULabel(rect, FString(text ? text : ""), alignment, ULabel::kSizeToText);
    label->setFont(font);
    // The font has to be set first, since the size is taken from the text in it. Without a parent
    // the label is returned unattached.
    label->autoSize(0, 0);
    if (parent)
        parent->addView(label);
    return label;
}

ULabel* UAboutDialog::addInsetLabel(UView* view, const char* text, const UFont& font, int32_t alignment, int32_t dx,
                                    int32_t dy)
{
    // On a 300 by 200 view, right and bottom with dx 10 and dy 5 give 0, 0, 290, 195.
    URect area(0, 0, view ? view->getWidth() : 0, view ? view->getHeight() : 0);
    if (alignment & ULabel::kLeft)
        area.left += dx;
    if (alignment & ULabel::kRight)
        area.right -= dx;
    if (alignment & ULabel::kTop)
        area.top += dy;
    if (alignment & ULabel::kBottom)
        area.bottom -= dy;
    return addLabel(view, area, text, font, alignment);
}

ULabel* UAboutDialog::addTextLine(const URect& rect, const char* text, const UFont& font)
{
    auto* label = new ULabel(rect, FString(text ? text : ""), 0, 0);
    label->setFont(font);
    addView(label);
    return label;
}

bool UAboutDialog::onMouseDown(const UPoint& p)
{
    // UView's handling goes first, and a click it takes leaves the dialog open; otherwise the
    // close ends the modal run in open.
    if (UView::onMouseDown(p))
        return true;
    closeWindow();
    return true;
}
