/*
 * Shows a whole sample as peaks, one lane per channel, and lets the wheel and the pointer change
 * the range that the wave view shows. computePeaks() fills the peak tables and sets
 * framesPerPixel, the scale by which drawing and mouse handling turn frames into pixels and back.
 * The range comes in from two controller values through update() and goes back to them through
 * updateValue(). The drags in mouse() run their own loops until the left button is up.
 */
#include "sampler/editor/VsWaveOverview.h"

#include <algorithm>

#include "framework/gui/value/UValue.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsWaveLoopView.h"
#include "sampler/files/AudioFile.h"

namespace {
constexpr CColor kLoop1Color{0, 0, 90, 255};
constexpr CColor kLoop2Color{0, 90, 0, 255};
constexpr CColor kOverviewOutsideColor{80, 80, 80, 255};
constexpr CColor kWaveColor{17, 17, 17, 255};
constexpr CColor kShownWaveColor{120, 215, 250, 255};
constexpr CColor kOuterFrameColor{0, 0, 255, 255};
constexpr CColor kInnerFrameColor{153, 193, 255, 255};
constexpr CColor kOverviewMarkerColor{255, 0, 0, 255};
constexpr int32_t kOverviewArrowCursor = 0;
constexpr int32_t kOverviewResizeCursor = 5;
constexpr int32_t kOverviewMoveCursor = 9;
} // namespace

VsWaveOverview::VsWaveOverview(const CRect& size, VsEditorController* c, CBitmap* bitmap)
    : CControl(size, nullptr, 0, bitmap), controller(c)
{
    // A right press opens the context menu from the view's own mouse handling.
    setFlag(8, true);
    if (!controller)
        return;
    values[0] = controller->getParameter("waveVisibleLeft");
    values[1] = controller->getParameter("waveVisibleRight");
    for (UValue* v : values)
        if (v)
            v->addDependent(this);
}

VsWaveOverview::~VsWaveOverview()
{
    // The values know this view as their dependent, so it must sign off before it goes.
    for (UValue*& v : values)
        if (v) {
            v->removeDependent(this);
            v = nullptr;
        }
    if (audioFile)
        audioFile->release();
    if (displayFile)
        displayFile->release();
}

void VsWaveOverview::setAudioFile(AudioFile* file, AudioFile* display)
{
    if (file != audioFile) {
        // The new files are held before the old ones are released: one file may be in both pairs,
        // and releasing first could destroy it.
        if (file)
            file->addRef();
        if (display)
            display->addRef();
        if (audioFile)
            audioFile->release();
        if (displayFile)
            displayFile->release();
        audioFile = file;
        displayFile = display;
        peaksValid = false;
        pointCount = 0;
        computePeaks();
    }
    if (!audioFile)
        left = right = sampleStart = sampleEnd = 0;
    setDirty(true);
}

void VsWaveOverview::computePeaks()
{
    peaksValid = false;
    pointCount = 0;
    const int32_t width = getSize().getWidth();
    if (!audioFile || audioFile->getFrameCount() < 1 || width < 1)
        return;
    const int64_t frames = audioFile->getFrameCount();
    int32_t n = std::min(width, kPeakBytes);
    // The scale uses the width before the point count is cut down, so a short file still spans the
    // view: 100 frames over 400 pixels give 0.25 frames per pixel and 100 points, 4 pixels apart.
    framesPerPixel = double(frames) / n;
    if (frames < n)
        n = int32_t(frames);
    const int32_t channels = std::max<int32_t>(audioFile->getChannelCount(), 1);
    // The channels share each table, one run of n bytes after another, so n * channels must not
    // exceed kPeakBytes: two channels get at most 8192 points.
    n = std::min(n, kPeakBytes / channels);
    if (n < 1)
        return;
    // The display file is asked first; the audio file steps in when there is none or its read
    // fails.
    bool read = displayFile && displayFile->readPeaks(lowerPeaks, upperPeaks, n, -1);
    if (!read)
        read = audioFile->readPeaks(lowerPeaks, upperPeaks, n, -1);
    if (!read)
        return;
    pointCount = n;
    peaksValid = true;
}

int32_t VsWaveOverview::xOf(double frame) const
{
    // The cast drops the fraction: at 10 frames per pixel, frames 20 to 29 share pixel 2. The
    // scale is never zero, as it starts at 1 and is set only for at least one frame.
    return getSize().left + int32_t(frame / framesPerPixel);
}

void VsWaveOverview::update(CmObject* sender, int32_t code)
{
    const int32_t i = sender == values[0] ? 0 : sender == values[1] ? 1 : -1;
    if (i < 0) {
        CControl::update(sender, code);
        return;
    }
    // A dying value is forgotten, so that the destructor does not call removeDependent() on it.
    if (code == kDestroyed) {
        values[i] = nullptr;
        return;
    }
    (i == 0 ? left : right) = values[i]->getValue();
    setDirty(true);
}

bool VsWaveOverview::onMouseExit()
{
    if (CFrame* frame = getFrame())
        frame->setCursor(kOverviewArrowCursor);
    return true;
}

bool VsWaveOverview::onWheel(CDrawContext* context, const UPoint&, float distance)
{
    if (!audioFile)
        return false;
    // Frame counts are held in 64 bits but the range in 32, so a longer file is cut off at
    // INT32_MAX instead of wrapping.
    const int32_t count = int32_t(std::clamp<int64_t>(audioFile->getFrameCount(), 0, INT32_MAX));
    wheelVisibleRange(left, right, count, distance, context ? context->getMouseButtons() : 0);
    setDirty(true);
    for (int32_t i = 0; i < 2; ++i)
        if (values[i])
            values[i]->updateValue(i == 0 ? left : right);
    return true;
}

void VsWaveOverview::draw(CDrawContext* c)
{
    const URect& r = getSize();
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom, W = r.getWidth(), H = r.getHeight();
    if (background) {
        background->draw(c, CRect(r));
    } else {
        c->setFillColor(kBlackCColor);
        c->fillRect(CRect(r));
    }
    setDirty(false);
    if (W < 1 || H < 1)
        return;
    // Peaks are missing if the last read failed or the view had no width when the file came, so
    // drawing tries again.
    if (!peaksValid)
        computePeaks();
    if (!peaksValid || !audioFile)
        return;

    const int32_t loops[2][2] = {{loop1Start, loop1End}, {loop2Start, loop2End}};
    for (int32_t i = 0; i < 2; ++i)
        if (loops[i][0] != 0 && loops[i][1] != 0) {
            c->setFillColor(i == 0 ? kLoop1Color : kLoop2Color);
            c->fillRect(CRect(xOf(loops[i][0]), T, xOf(loops[i][1]), B));
        }
    const bool shown = left < right;
    CRect v;
    if (shown) {
        v = CRect(xOf(left), T, std::min(xOf(right), L + W), B);
        c->setFillColor(kOverviewOutsideColor);
        c->fillRect(CRect(L, T, xOf(sampleStart) + 1, B));
        c->fillRect(CRect(xOf(sampleEnd), T, R, B));
    }

    // A file shorter than the view has a point per frame: each goes where its frame is.
    const double framesPerPoint = double(audioFile->getFrameCount()) / pointCount;
    const int32_t channels = std::max<int32_t>(audioFile->getChannelCount(), 1);
    const int32_t half = H / (2 * channels), lane = H / channels;
    for (int32_t j = 0; j < channels; ++j) {
        const int32_t y = T + half + j * lane;
        c->setFrameColor(kWaveColor);
        c->moveTo(UPoint(L, y));
        c->lineTo(UPoint(R, y));
        const uint8_t* upper = upperPeaks + size_t(j) * pointCount;
        const uint8_t* lower = lowerPeaks + size_t(j) * pointCount;
        bool inside = false;
        for (int32_t k = 0; k < pointCount; ++k) {
            const int32_t x = xOf(k * framesPerPoint);
            if (shown && !inside && x >= v.left && x < v.right) {
                inside = true;
                c->setFrameColor(kShownWaveColor);
            } else if (shown && inside && x >= v.right) {
                inside = false;
                c->setFrameColor(kWaveColor);
            }
            // Peaks from 0 to 255 are scaled to half a lane: with a half of 25, 255 reaches 25
            // pixels and 128 reaches 12. down is zero or negative, so y - down lies on or below
            // the centre line.
            const int32_t up = std::clamp(int32_t(upper[k] * half / 255), -half, half);
            const int32_t down = std::clamp(int32_t(-lower[k] * half / 255), -half, half);
            // The segment takes its end pixel too.
            c->moveTo(UPoint(x, y - up));
            c->lineTo(UPoint(x, y - down + 1));
        }
    }
    if (shown) {
        c->setFrameColor(kOuterFrameColor);
        c->drawRect(v);
        c->setFrameColor(kInnerFrameColor);
        c->drawRect(CRect(v.left + 1, v.top + 1, v.right - 1, v.bottom - 1));
    }
    c->setFrameColor(kOverviewMarkerColor);
    for (int32_t x : {xOf(sampleStart), xOf(sampleEnd)}) {
        c->moveTo(UPoint(x, T));
        c->lineTo(UPoint(x, B));
    }
}

CRect VsWaveOverview::shownRect() const
{
    const URect& r = getSize();
    CRect v(xOf(left), r.top, std::min(xOf(right), int32_t(r.left + r.getWidth())), r.bottom);
    v.right = std::max(v.right, v.left + 2);
    return v;
}

void VsWaveOverview::report(int32_t index, int32_t value)
{
    if (values[index])
        values[index]->updateValue(value);
}

void VsWaveOverview::setCursor(int32_t cursor)
{
    if (CFrame* frame = getFrame())
        frame->setCursor(cursor);
}

bool VsWaveOverview::onMouseMove(const UPoint& where)
{
    if (!audioFile)
        return false;
    const URect& r = getSize();
    const CRect v = shownRect();
    // Here the point is relative to the view, while the rectangle is in the parent's coordinates;
    // mouse() gets its point in the latter already.
    const UPoint p(where.x + r.left, where.y + r.top);
    int32_t cursor = kOverviewArrowCursor;
    if (v.contains(p))
        cursor = p.x < v.left + 6 || p.x >= v.right - 6 ? kOverviewResizeCursor : kOverviewMoveCursor;
    setCursor(cursor);
    return true;
}

void VsWaveOverview::mouse(CDrawContext* c, UPoint& where)
{
    const URect& r = getSize();
    if (!audioFile || !peaksValid || left >= right || r.getWidth() < 1 || framesPerPixel <= 0.0)
        return;
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    const int32_t count = int32_t(std::clamp<int64_t>(audioFile->getFrameCount(), 0, INT32_MAX));
    const int32_t buttons = c->getMouseButtons();
    if (buttons & (kRButton | kApple)) {
        if (UValue* menu = controller ? controller->getParameter("openContextMenu") : nullptr)
            menu->updateValue(1);
        return;
    }
    const CRect v = shownRect();
    const bool inside = v.contains(where);
    // In a rectangle narrower than 12 pixels the edge zones overlap: at 8 wide, offsets 2 to 5
    // count as both, and the drag below then moves the right end.
    const bool onLeft = inside && where.x < v.left + 6, onRight = inside && where.x >= v.right - 6;
    UPoint point = where;
    auto reportChanged = [&](int32_t oldLeft, int32_t oldRight) {
        if (left != oldLeft || right != oldRight)
            setDirty(true);
        if (left != oldLeft)
            report(0, left);
        if (right != oldRight)
            report(1, right);
    };

    if (!inside || (buttons & kShift)) {
        setCursor(kOverviewResizeCursor);
        const int32_t x = where.x - L;
        bool draggingRight = true;
        // Shift with the left button alone keeps the range and takes the nearer end: for 1000 to
        // 3000 at 10 frames per pixel the middle is at 200, so a press at 150 moves the left end.
        // Other presses start a new range two pixels wide: one at 100 gives 980 to 1000.
        if (buttons == (kLButton | kShift)) {
            draggingRight = !(x < (left + right) / (2.0 * framesPerPixel));
        } else {
            const int32_t oldLeft = left, oldRight = right;
            left = std::max(int32_t((x - 2) * framesPerPixel), 0);
            right = std::max(int32_t(x * framesPerPixel), left + 1);
            reportChanged(oldLeft, oldRight);
        }
        int32_t lastX = where.x;
        while (c->getMouseButtons() & kLButton) {
            c->getMouseLocation(point);
            if (point.x != lastX) {
                lastX = point.x;
                const int32_t oldLeft = left, oldRight = right;
                const int32_t frame = int32_t((std::clamp<int32_t>(point.x, L, R) - L) * framesPerPixel);
                (draggingRight ? right : left) = frame;
                // The dragged end may cross the other, so the ends swap and the drag changes
                // sides: with 500 to 800, moving the right end to 300 gives 300 to 500 and then
                // moves the left end.
                if (left > right) {
                    std::swap(left, right);
                    draggingRight = !draggingRight;
                }
                // An empty range would hide the frame in draw() and make mouse() ignore the next
                // press.
                if (left == right)
                    right = left + 1;
                reportChanged(oldLeft, oldRight);
            }
            CFrame::pollEvents();
        }
    } else if (onLeft || onRight) {
        setCursor(kOverviewResizeCursor);
        int32_t lastX = where.x;
        while (c->getMouseButtons() & kLButton) {
            c->getMouseLocation(point);
            if (point.x != lastX) {
                lastX = point.x;
                const int32_t oldLeft = left, oldRight = right;
                const int32_t p = int32_t((std::clamp<int32_t>(point.x, L, R) - L) * framesPerPixel);
                // Here the ends cannot cross: each stops one frame away from the other, and the
                // right one also at the file's end.
                if (onRight)
                    right = p > left ? std::min(p, count) : left + 1;
                else
                    left = p < 0 ? 0 : p >= right ? right - 1 : p;
                if (right != oldRight) {
                    setDirty(true);
                    report(1, right);
                    // The controller recomputes its navigation from the left end's report.
                    if (left == oldLeft && values[0])
                        values[0]->notifyTarget();
                }
                if (left != oldLeft) {
                    setDirty(true);
                    report(0, left);
                }
            }
            CFrame::pollEvents();
        }
    } else {
        setCursor(kOverviewMoveCursor);
        const bool halfSteps = (buttons & kShift) != 0;
        int32_t grab = where.x - v.left;
        int32_t lastY = T;
        UPoint lastPoint = where;
        while (c->getMouseButtons() & kLButton) {
            c->getMouseLocation(point);
            if (point.x != lastPoint.x || point.y != lastPoint.y) {
                lastPoint = point;
                const int32_t oldLeft = left, oldRight = right;
                // At the left edge the grip follows the pointer, so the rectangle moves again as
                // soon as the pointer turns back: with L at 0, a grip of 30 and the pointer at 20,
                // the grip becomes 20, and a return to 25 puts the rectangle at 5.
                if (point.x - grab < L)
                    grab = point.x - L;
                grab = std::max(grab, 0);
                const int32_t x2 = std::clamp(point.x - grab, L, R - 1);
                int32_t p = int32_t((x2 - L) * framesPerPixel);
                const int32_t w = right - left;
                // A move keeps the width w, so at the file's end the start is held back. The sum
                // is 64-bit because p + w could overflow.
                if (int64_t(p) + w >= count)
                    p = count - w;
                p = std::max(p, 0);
                left = p;
                right = p + w;
                // Above or below the view, vertical movement zooms by 8 pixels' worth of frames at
                // each end: down narrows, up widens. At 10 frames per pixel n is 80, so 1000 to
                // 2000 becomes 1080 to 1920 or 920 to 2080.
                if ((point.y < T || point.y > B) && point.y != lastY) {
                    int32_t n = int32_t(framesPerPixel * 8);
                    if (point.y < lastY)
                        n = -n;
                    if (halfSteps)
                        n /= 2;
                    // A step too big for the range shrinks until something is left: 600 frames
                    // with an n of 400 end at 299 and leave 2 frames. Smaller steps are not
                    // shrunk; the next test drops them if they would empty the range.
                    while (n >= 101 && int64_t(right) - n <= int64_t(left) + n)
                        --n;
                    if (int64_t(left) + n < int64_t(right) - n) {
                        // Widening stops at a positive maxRange: 1000 frames, a limit of 1100 and
                        // an n of -80 give -50 instead.
                        if (maxRange > 0 && int64_t(right) - 2 * int64_t(n) - left > maxRange)
                            n = (right - maxRange - left) / 2;
                        left = std::max(left + n, 0);
                        right = std::min(right - n, count);
                        // left has moved by n, so the grip shifts by the same distance in pixels;
                        // otherwise the next move would undo the zoom at that end.
                        grab -= int32_t(n / framesPerPixel);
                    }
                    lastY = point.y;
                }
                reportChanged(oldLeft, oldRight);
            }
            CFrame::pollEvents();
        }
    }
    setCursor(kOverviewArrowCursor);
}
