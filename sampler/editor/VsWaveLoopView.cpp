/*
 * Shows a sound file as a waveform with two loops and three marker flags, and lets the mouse and
 * wheel edit them. The frames from left to right are kept as floats, one buffer per lane, and
 * draw() has loadVisibleRange() refill them when that range no longer matches the cached one. The
 * resulting framesPerPixel is what painting, hit tests and drags use to turn pixels into frames.
 * Edits go out through reportValue() to the controller's parameters, and changes to those
 * parameters come back through update(). The mouse handlers run their own polling loops until the
 * buttons are released, so a whole drag happens inside one call.
 */
#include "sampler/editor/VsWaveLoopView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/gui/controls/UFormatedValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "sampler/editor/VsEditorController.h"
#include "platform/Text.h"
#include "sampler/files/AudioFile.h"

namespace {
// The position in this table is the index into values[], so it has to agree with the constants
// that update() switches on and that reportValue() and valueOf() are given. A name moved here
// without its constant would connect a parameter to the wrong marker or loop end.
const char* const kValueNames[VsWaveLoopView::kValueCount] = {
    "waveVisibleLeft", "waveVisibleRight", "startOffset", "endOffset", "rangeStart", "startLoop1",
    "endLoop1",        "fadeLoop1",        "startLoop2",  "endLoop2",  "fadeLoop2"};

// Colour of the waveform before the start marker and after the end marker; drawWave() switches
// between this and palette[1].
constexpr CColor kOutsideColor{110, 110, 110, 255};
constexpr CColor kHandleColor{38, 129, 165, 255};
constexpr CColor kMarkerColor{153, 193, 255, 255};
constexpr int32_t kArrowCursor = 0;
constexpr int32_t kResizeCursor = 5;
constexpr int32_t kMoveCursor = 9;
// mouse() keeps its drag loop running while at least one of these buttons is down, so changing
// buttons in mid-drag does not end it.
constexpr int32_t kAnyButton = kLButton | kMButton | kRButton;

// Reads `frames` of a channel; what the file could not deliver is silence,
// never the samples of an earlier range.
void readChannel(AudioFile* source, int64_t from, float* into, int32_t frames, int32_t channel)
{
    // A failed seek leaves this at 0, so the whole target is then filled with silence.
    int32_t got = 0;
    if (source->seekFrame(from) >= 0)
        got = std::max(source->readFloatChannel(frames, into, channel), 0);
    // A count above the request would put the start of the fill behind its end, so it is cut to
    // the frames asked for.
    got = std::min(got, frames);
    std::fill(into + got, into + frames, 0.0f);
}

// Frame positions in the view are 32-bit, so a longer file is cut to INT32_MAX here. No file
// counts as 0 frames.
int32_t frameCountOf(const AudioFile* file)
{
    return file ? int32_t(std::clamp<int64_t>(file->getFrameCount(), 0, INT32_MAX)) : 0;
}
} // namespace

// Pans or zooms the range by 2000 frames per unit of distance. With distance 0.5 the range
// 4000..10000 pans to 5000..11000 if the file is long enough. With Control or the right button the
// right end moves the opposite way, giving 5000..9000, a zoom in; a negative distance zooms out.
// Shift makes the step a tenth, here 100 frames.
void wheelVisibleRange(int32_t& left, int32_t& right, int32_t count, float distance, int32_t buttons)
{
    int32_t a = int32_t(distance * 2000.0f);
    int32_t b = (buttons & (kControl | kRButton)) ? -a : a;
    if (buttons & kShift) {
        a /= 10;
        b /= 10;
    }
    left += a;
    if (left < 0)
        left = 0;
    else if (left > count)
        left = count - 1;
    right += b;
    if (right > count)
        right = count;
    // The range keeps at least one frame, even when zooming in has pushed the two ends past each
    // other.
    if (left >= right)
        right = left + 1;
}

// Looks up the parameters by name and registers as a dependent of those found. A missing
// controller or parameter leaves a null entry, which reportValue() ignores and valueOf() answers
// with its fallback.
VsWaveLoopView::VsWaveLoopView(const CRect& size, VsEditorController* c, CBitmap* bitmap)
    : CControl(size, nullptr, 0, bitmap), controller(c)
{
    // A right press opens the context menu from the view's own mouse handling.
    setFlag(8, true);
    // Colours by use: 0 fills the background and draws the crossfade diagonals, 1 is the wave and
    // the guides, 2 the selected loop, 3 the other loop, 4 and 5 the two sides of a crossfade.
    palette[0] = {0, 0, 0, 255};
    palette[1] = {90, 197, 234, 220};
    palette[2] = {38, 72, 124, 150};
    palette[3] = {37, 62, 77, 150};
    palette[4] = {150, 167, 178, 150};
    palette[5] = {90, 133, 160, 150};
    for (int32_t i = 0; i < kValueCount && controller; ++i) {
        values[i] = controller->getParameter(kValueNames[i]);
        if (values[i])
            values[i]->addDependent(this);
    }
}

// Unregisters from the parameters that still exist. Those destroyed earlier were set to null by
// update(), so they are not touched here.
VsWaveLoopView::~VsWaveLoopView()
{
    for (UValue*& v : values)
        if (v) {
            v->removeDependent(this);
            v = nullptr;
        }
}

// Releases the lanes from the given index upwards and keeps those below it, which lets
// setAudioFile() drop just the surplus when a file has fewer channels than the last.
void VsWaveLoopView::freeBuffers(int32_t from)
{
    for (int32_t i = std::max(from, 0); i < kMaxLanes; ++i)
        buffers[i].reset();
}

// Takes the file to edit and, optionally, a second one from which loadVisibleRange() reads the
// samples to show. Neither file is released here when it is replaced. Lane buffers that already
// exist are used again, since their size does not depend on the file.
void VsWaveLoopView::setAudioFile(AudioFile* file, AudioFile* display)
{
    if (file == audioFile)
        return;
    audioFile = file;
    displayFile = display;
    if (file) {
        // Channels beyond the sixth get no lane.
        const int32_t lanes = std::clamp<int32_t>(file->getChannelCount(), 0, kMaxLanes);
        // Allocation does not throw: a lane without memory stays null and is skipped when loading
        // and drawing. If it is the first lane, draw() shows its text instead of a wave.
        for (int32_t i = 0; i < lanes; ++i)
            if (!buffers[i])
                buffers[i].reset(new (std::nothrow) float[kBufferFrames]());
        freeBuffers(lanes);
    } else {
        freeBuffers(0);
    }
    // A count of 0 marks the cache as empty, so the next draw() reads the range anew even if left
    // and right have not changed.
    cachedCount = 0;
    setDirty(true);
}

// The pointer is cleared first because setAudioFile() returns at once for a file it already has.
// Without that, the buffers freed by removedFrom() would not be allocated again.
bool VsWaveLoopView::attachedTo(CView* parent)
{
    AudioFile* file = audioFile;
    audioFile = nullptr;
    setAudioFile(file, displayFile);
    CControl::attachedTo(parent);
    return true;
}

// Gives back the sample memory while the view is detached. The file pointers stay, and
// attachedTo() rebuilds the buffers from them.
bool VsWaveLoopView::removedFrom(CView* parent)
{
    freeBuffers(0);
    CControl::removedFrom(parent);
    return true;
}

// Selects a single channel to fill the full height; -1 stands for all channels, and a number the
// file does not have becomes -1 too. The cache is dropped because the first buffer will now hold
// another channel.
void VsWaveLoopView::showChannel(int32_t c)
{
    if (!audioFile || c < 0 || c >= audioFile->getChannelCount())
        c = -1;
    shownChannel = c;
    cachedCount = 0;
    setDirty(true);
}

// Fills the lane buffers with the frames from a up to, but not including, b, and sets left, right
// and framesPerPixel to what was really loaded. A negative start becomes 0, and a range longer
// than kBufferFrames is shortened at its right end. An empty range or a view without width changes
// nothing, while a missing file or first buffer empties the range.
void VsWaveLoopView::loadVisibleRange(int32_t a, int32_t b)
{
    if (!audioFile || !buffers[0]) {
        left = right = 0;
        return;
    }
    const int32_t width = getSize().getWidth();
    const int32_t first = std::max(a, 0);
    int32_t n = int32_t(std::clamp<int64_t>(int64_t(b) - first, INT32_MIN, INT32_MAX));
    if (n < 1 || width < 1)
        return;
    left = first;
    n = std::min(n, kBufferFrames);
    right = first + n;
    // 1000 frames across 500 pixels give 2.0. It is positive once a load has succeeded, which the
    // divisions in the drawing code rely on.
    framesPerPixel = double(n) / width;
    AudioFile* source = displayFile ? displayFile : audioFile;
    const int32_t channels = source->getChannelCount();
    if (shownChannel >= channels)
        shownChannel = -1;
    const int32_t lanes = shownChannel < 0 ? std::min<int32_t>(channels, kMaxLanes) : 1;
    // Positive when the view has moved towards the start of the file. If the frame count is
    // unchanged and the two ranges overlap, the shared samples are moved within the buffer and
    // just the gap is read from the file.
    const int64_t distance = int64_t(cachedLeft) - left;
    const bool scrolled = n == cachedCount && std::llabs(distance) < n;
    for (int32_t i = 0; i < lanes; ++i) {
        float* buffer = buffers[i].get();
        if (!buffer)
            continue;
        const int32_t channel = shownChannel < 0 ? i : shownChannel;
        // With 500 frames cached from 1000 and a new left of 900, 400 samples move up by 100
        // places and 100 frames are read from 900 into the front. The areas overlap, hence
        // memmove.
        if (scrolled && distance > 0) {
            const int32_t m = int32_t(distance);
            std::memmove(buffer + m, buffer, size_t(n - m) * sizeof(float));
            readChannel(source, left, buffer, m, channel);
        } else if (scrolled && distance < 0) {
            // The opposite direction: with a new left of 1100, 400 samples move to the front and
            // 100 frames are read from 1500, the old end, into the tail. A distance of 0 with an
            // equal count needs no reading at all.
            const int32_t m = int32_t(-distance);
            std::memmove(buffer, buffer + m, size_t(n - m) * sizeof(float));
            readChannel(source, int64_t(cachedLeft) + n, buffer + n - m, m, channel);
        } else if (!scrolled) {
            readChannel(source, left, buffer, n, channel);
        }
    }
    cachedLeft = left;
    cachedRight = right;
    cachedCount = n;
}

// Finds the sign change nearest to p by searching outwards in both directions through the first
// lane, which holds the first channel or the one shown alone. The position comes back unchanged if
// snapping is off, if p is not strictly inside the loaded range, if its sample is exactly 0, or if
// no crossing is loaded. At equal distance the later crossing wins.
int32_t VsWaveLoopView::snapToZeroCrossing(int32_t p, bool afterCrossing)
{
    const float* buffer = buffers[0].get();
    if (!snapToZero || !buffer || p <= left || p >= right || p - left >= cachedCount)
        return p;
    const float d = buffer[p - left];
    if (d == 0.0f)
        return p;
    auto crosses = [d](float s) { return d > 0.0f ? s < 0.0f : s >= 0.0f; };
    for (int64_t k = 1;; ++k) {
        const bool forward = p + k - left < cachedCount, backward = p - k >= left;
        if (!forward && !backward)
            break;
        if (forward && crosses(buffer[p + k - left]))
            return int32_t(p + k);
        // Going backwards, the hit is the last sample before the crossing; adding 1 gives the
        // first one after it. With -0.2 at frame 100 and positive samples from 101 on, a search
        // from 102 gives 100, or 101 with afterCrossing set.
        if (backward && crosses(buffer[p - k - left]))
            return int32_t(p - k + (afterCrossing ? 1 : 0));
    }
    return p;
}

void VsWaveLoopView::reportValue(int32_t index, int32_t value)
{
    if (values[index])
        values[index]->updateValue(value);
}

// The drag code calls this right after reportValue() and carries on with the value the parameter
// now holds rather than the one it sent.
int32_t VsWaveLoopView::valueOf(int32_t index, int32_t fallback) const
{
    return values[index] ? values[index]->getValue() : fallback;
}

// Copies a changed parameter into the matching member. Senders that are not among the values go to
// the base class.
void VsWaveLoopView::update(CmObject* sender, int32_t code)
{
    int32_t i = 0;
    while (i < kValueCount && values[i] != sender)
        ++i;
    if (i == kValueCount) {
        CControl::update(sender, code);
        return;
    }
    // Drops the pointer, so that neither a later report nor the destructor uses a parameter that
    // is gone.
    if (code == kDestroyed) {
        values[i] = nullptr;
        return;
    }
    const int32_t v = values[i]->getValue();
    switch (i) {
    // Setting left or right does not load samples; the next draw() sees that they differ from the
    // cached range and does it.
    case kVisibleLeft: left = v; break;
    case kVisibleRight: right = v; break;
    case kStartOffset:
        sampleStart = v;
        // The range parameter is an offset from the start marker, so moving the start carries the
        // range marker along: start 1000 and offset 200 put it at 1200.
        rangeMarker = sampleStart + valueOf(kRangeStart, 0);
        break;
    case kEndOffset: sampleEnd = v; break;
    case kRangeStart: {
        rangeMarker = snapToZeroCrossing(sampleStart + v, true);
        // Only the dependents hear of the snapped offset; the controller has the value it set.
        if (rangeMarker - sampleStart != v)
            values[i]->setValueNotify(rangeMarker - sampleStart, false);
        break;
    }
    case kStartLoop1: loop1Start = v; break;
    case kEndLoop1: loop1End = v; break;
    case kFadeLoop1: loop1Fade = v; break;
    case kStartLoop2: loop2Start = v; break;
    case kEndLoop2: loop2End = v; break;
    case kFadeLoop2: loop2Fade = v; break;
    default: break;
    }
    setDirty(true);
}

// Builds two lines, for example the length "2.00s" and the size above, then "Stereo - 44100 Hz -
// 16 bits" below. 88200 frames at 44100 Hz give the 2.00.
void VsWaveLoopView::getTooltip(FString& out, const UPoint&)
{
    if (!audioFile) {
        out = "No Sample";
        return;
    }
    const int64_t frames = audioFile->getFrameCount();
    const float rate = audioFile->getSampleRate();
    char size[64];
    // Both factors are turned into double before multiplying, so a large file cannot overflow an
    // integer here.
    formatByteSize(size, double(audioFile->getFrameSize()) * double(frames));
    // A header may claim a rate of 0: then the length in time is unknown.
    if (rate > 0.0f)
        tooltipText = platform::formatText("%.2fs - %s\n", double(frames) / rate, size).c_str();
    else
        tooltipText = platform::formatText("%s\n", size).c_str();
    const int32_t channels = audioFile->getChannelCount();
    if (channels == 1)
        tooltipText.append("Mono");
    else if (channels == 2)
        tooltipText.append("Stereo");
    else {
        char text[32];
        std::snprintf(text, sizeof text, "%d Cha", channels);
        tooltipText.append(text);
    }
    char text[64];
    std::snprintf(text, sizeof text, " - %d Hz - %d bits", int32_t(rate), int32_t(audioFile->getBitsPerSample()));
    tooltipText.append(text);
    out = tooltipText;
}

bool VsWaveLoopView::onMouseExit()
{
    if (CFrame* frame = getFrame())
        frame->setCursor(kArrowCursor);
    return true;
}

// Changes the range at once and then reports both ends. Without a context no buttons are known, so
// the wheel pans at full step.
bool VsWaveLoopView::onWheel(CDrawContext* context, const UPoint&, float distance)
{
    if (!audioFile)
        return false;
    wheelVisibleRange(left, right, frameCountOf(audioFile), distance, context ? context->getMouseButtons() : 0);
    setDirty(true);
    reportValue(kVisibleLeft, left);
    reportValue(kVisibleRight, right);
    return true;
}

// Works out the flag of a marker and, given a context, draws it with its vertical line. Kind 0 is
// the start, 1 the end, 2 the range. markerAt() passes no context and tests the same rectangle
// that draw() paints, so what can be grabbed matches what is seen. It returns false for a frame
// outside the visible range.
bool VsWaveLoopView::markerFlag(int32_t p, int32_t kind, CDrawContext* c, CRect* out)
{
    if (p < left || p >= right || framesPerPixel <= 0.0)
        return false;
    const URect& r = getSize();
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    // The end marker stands behind its frame, the others in front of theirs. At 10 frames per
    // pixel and left 0, a start at 1000 and an end at 999 both give x = 100.
    const int32_t x = int32_t(double((kind == 1 ? p + 1 : p) - left) / framesPerPixel);
    CRect flag;
    bool lineAtLeft = true;
    if (kind == 1) {
        // The end flag hangs to the left of its line and flips to the right when x is 23 or less,
        // where it would not fit. The other two do the reverse near the right edge.
        lineAtLeft = !(x - 22 > 1);
        flag = lineAtLeft ? CRect(L + x, T, L + x + 20, T + 10) : CRect(L + x - 20, T, L + x, T + 10);
    } else {
        lineAtLeft = x + L + 20 < R - 1;
        const int32_t w = kind == 2 ? 25 : 20;
        const int32_t top = kind == 2 ? B - 10 : T, bottom = kind == 2 ? B : T + 10;
        flag = lineAtLeft ? CRect(L + x, top, L + x + w, bottom) : CRect(L + x - w, top, L + x, bottom);
    }
    if (out)
        *out = flag;
    if (c) {
        c->setLineStyle(kind == 2 ? 1 : 0);
        c->setFrameColor(kMarkerColor);
        // A line on the right border is pulled in by one pixel so that it stays within the view.
        const int32_t lineX = lineAtLeft ? flag.left : std::min(flag.right, R - 1);
        c->moveTo(UPoint(lineX, T));
        c->lineTo(UPoint(lineX, B));
        c->setLineStyle(0);
        c->setFillColor(kMarkerColor);
        CRect box = flag;
        box.right = std::min(box.right + 1, R - 1);
        c->fillRect(box);
        c->drawRect(box);
    }
    return true;
}

// Draws a centre line per lane and two dimmer lines at half of full level. In a view 200 high with
// two lanes the centres are at 50 and 150, and at zoom 1 the dim lines lie 25 pixels away.
void VsWaveLoopView::drawChannelGuides(CDrawContext* c, int32_t count)
{
    if (count < 1)
        return;
    const URect& r = getSize();
    c->setLineStyle(1);
    const CColor dim{uint8_t(palette[1].red * 0.6f), uint8_t(palette[1].green * 0.6f),
                     uint8_t(palette[1].blue * 0.6f), 255};
    for (int32_t i = 0; i < count; ++i) {
        const float lane = float(r.getHeight()) / float(count), half = lane / 2.0f;
        const int32_t y = r.top + int32_t(lane * float(i) + half + 0.5f);
        c->setFrameColor(palette[1]);
        c->moveTo(UPoint(r.left, y));
        c->lineTo(UPoint(r.right, y));
        const int32_t a = int32_t(verticalZoom * 0.5f * half + 0.5f);
        // At zoom 2 the same offset would be 50, the border of the lane, so the dim lines are left
        // out from there on.
        if (float(a) < half) {
            c->setFrameColor(dim);
            for (int32_t g : {y - a, y + a}) {
                c->moveTo(UPoint(r.left, g));
                c->lineTo(UPoint(r.right, g));
            }
        }
    }
    c->setLineStyle(0);
}

// Paints h pixels on both sides of x in two colours, with a diagonal cross over them.
void VsWaveLoopView::drawCrossfade(CDrawContext* c, int32_t x, int32_t h, const CColor& before, const CColor& after)
{
    const URect& r = getSize();
    bool clipped = false;
    auto part = [&](int32_t from, int32_t to, const CColor& color) {
        const int32_t a = std::max(from, int32_t(r.left)), b = std::min(to, int32_t(r.right));
        clipped |= a != from || b != to;
        if (b > a) {
            c->setFillColor(color);
            c->fillRect(CRect(a, r.top, b, r.bottom));
        }
    };
    part(x - h, x, before);
    part(x, x + h, after);
    // Once a side has been cut at the view's edge, the full diagonals would run outside the view,
    // so they are omitted.
    if (!clipped) {
        c->setFrameColor(palette[0]);
        c->moveTo(UPoint(x - h, r.top));
        c->lineTo(UPoint(x + h, r.bottom));
        c->moveTo(UPoint(x + h, r.top));
        c->lineTo(UPoint(x - h, r.bottom));
    }
}

// Paints the loop that is not selected first, then the selected one over it with its handles and
// crossfades. Needs a positive framesPerPixel, which draw() ensures by calling it with cached
// frames.
void VsWaveLoopView::drawLoops(CDrawContext* c)
{
    const URect& r = getSize();
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    const double ppf = 1.0 / framesPerPixel;
    auto x = [&](int64_t p) { return int32_t(double(p - left) / framesPerPixel) + L; };
    // The end frame belongs to the loop, so one is added to place the right side after it.
    auto span = [&](int64_t s, int64_t e) {
        return CRect(std::max(x(s), L), T, std::min(int32_t(double(e - left + 1) * ppf) + L, R), B);
    };
    const bool second = selectedLoop != 0;
    const int32_t os = second ? loop1Start : loop2Start, oe = second ? loop1End : loop2End;
    const int32_t s = second ? loop2Start : loop1Start, e = second ? loop2End : loop1End;
    const int32_t f = second ? loop2Fade : loop1Fade;
    if (left < oe && os < right) {
        c->setFillColor(palette[3]);
        c->fillRect(span(os, oe));
    }
    if (!(left < e && s < right))
        return;
    c->setFillColor(palette[2]);
    c->fillRect(span(s, e));
    const int32_t middle = T + (B - T) / 2;
    // The handles cover the outer quarters of the lower half, the same areas mouse() treats as
    // grips. A loop from 1000 to 5000 has them at 1000..2000 and 4001..5001.
    const int64_t quarter = (int64_t(e) - s) / 4;
    c->setFillColor(kHandleColor);
    const CRect first(std::max(x(s), L), middle, std::min(x(s + quarter), R), B);
    if (first.right > first.left)
        c->fillRect(first);
    const CRect last(std::max(int32_t(double(e - left - quarter + 1) * ppf) + L, L), middle,
                     std::min(x(int64_t(e) + 1), R), B);
    if (last.right > last.left)
        c->fillRect(last);
    if (f > 0) {
        // The fade length is centred on the loop end, so half of it lies on either side: 400
        // frames at 10 per pixel give 20 pixels each way.
        const int32_t h = int32_t(double(f) * 0.5 * ppf);
        // The fade at the start is skipped when even its right half ends before the visible range.
        if (s - left > -f / 2)
            drawCrossfade(c, x(s), h, palette[4], palette[5]);
        drawCrossfade(c, x(int64_t(e) + 1), h, palette[5], palette[4]);
    }
}

// Draws one vertical line per pixel column from the cached samples. index counts in the buffer and
// f in the file; they advance together, and the drawing stops when either runs out.
void VsWaveLoopView::drawWave(CDrawContext* c, int32_t lanes)
{
    const URect& r = getSize();
    const int32_t L = r.left, T = r.top, W = r.getWidth(), H = r.getHeight();
    const int64_t frames = audioFile->getFrameCount();
    for (int32_t j = 0; j < lanes; ++j) {
        const float* buffer = buffers[j].get();
        if (!buffer)
            continue;
        const float laneH = float(H) / float(lanes), half = laneH / 2.0f;
        const int32_t y0 = int32_t(laneH * float(j) + float(T) + half + 0.5f);
        auto clampY = [half](float v) { return int32_t(std::clamp(float(int32_t(v)), -half, half)); };
        bool inside = left >= sampleStart && left <= sampleEnd;
        c->setFrameColor(inside ? palette[1] : kOutsideColor);
        int64_t f = left;
        int32_t index = 0;
        UPoint previous(L, y0);
        for (int32_t column = 0; column < W; ++column) {
            // The last column may round up to the count held: never read past it.
            const int32_t last = std::min(int32_t(double(column + 1) * framesPerPixel), cachedCount);
            if (index >= cachedCount || f >= frames)
                break;
            float lo = 1.0f, hi = -1.0f;
            // Zoomed in, several columns share a frame: the sample is shown again without
            // advancing. At 0.25 frames per pixel, columns 0 to 2 repeat the first sample and
            // column 3 uses it up.
            if (last <= index) {
                lo = hi = buffer[index];
            } else {
                for (; index < last && f < frames; ++index, ++f) {
                    lo = std::min(lo, buffer[index]);
                    hi = std::max(hi, buffer[index]);
                }
            }
            UPoint a(L + column, y0);
            float v = hi;
            // Below 2 frames per pixel the line runs from the centre to the stronger peak. From 2
            // on it spans the lowest to the highest sample of the column.
            if (framesPerPixel < 2.0) {
                if (-lo > hi)
                    v = lo;
            } else {
                a.y = y0 - clampY(lo * half * verticalZoom + 0.5f);
            }
            const UPoint p(L + column, y0 - clampY(half * verticalZoom * v + 0.5f));
            if (!inside && f >= sampleStart && f < sampleEnd) {
                inside = true;
                c->setFrameColor(palette[1]);
            } else if (inside && f >= sampleEnd) {
                inside = false;
                c->setFrameColor(kOutsideColor);
            }
            // Lines leave out their end pixel: a column takes its last one too.
            c->moveTo(a);
            c->lineTo(UPoint(p.x, p.y + (p.y >= a.y ? 1 : -1)));
            // With few frames per column the neighbouring peaks are joined as well, so that the
            // wave reads as a curve and not as separate bars.
            if (framesPerPixel < 6.0) {
                c->moveTo(previous);
                c->lineTo(p);
            }
            previous = p;
        }
    }
}

// Loads first and paints afterwards, because loading may shorten the range and sets the scale for
// all that follows. The painting order matters too: loops, guides, wave, then flags on top.
void VsWaveLoopView::draw(CDrawContext* c)
{
    const URect& r = getSize();
    // A view without width or height has nothing to show and no frames per pixel.
    if (r.getWidth() < 1 || r.getHeight() < 1) {
        setDirty(false);
        return;
    }
    if (cachedCount == 0 || left != cachedLeft || right != cachedRight)
        loadVisibleRange(left, right);
    if (background) {
        background->draw(c, CRect(r));
    } else {
        c->setFillColor(palette[0]);
        c->fillRect(CRect(r));
        c->setFrameColor(palette[0]);
        c->drawRect(CRect(r));
    }
    if (!audioFile || !buffers[0]) {
        c->setFont(8);
        c->setFontColor(kGreyCColor);
        c->drawString("Sample not Loaded !", CRect(r));
        setDirty(false);
        return;
    }
    const int32_t lanes = shownChannel < 0 ? std::clamp<int32_t>(audioFile->getChannelCount(), 1, kMaxLanes) : 1;
    if (cachedCount > 0) {
        drawLoops(c);
        drawChannelGuides(c, lanes);
        drawWave(c, lanes);
        c->setFont(12);
        c->setFontColor(kBlackCColor);
        CRect flag;
        if (rangeMarker >= 0 && markerFlag(rangeMarker, 2, c, &flag))
            c->drawString("Range", flag);
        if (markerFlag(sampleStart, 0, c, &flag))
            c->drawString("Start", flag);
        if (markerFlag(sampleEnd, 1, c, &flag))
            c->drawString("End", flag);
    }
    setDirty(false);
}

void VsWaveLoopView::setCursor(int32_t cursor)
{
    if (CFrame* frame = getFrame())
        frame->setCursor(cursor);
}

// Tests the start, end and range flags in that order, so the start wins where flags overlap.
// Returns the kind that markerFlag() and dragMarker() use, or -1 for none; a negative range marker
// is not tested.
int32_t VsWaveLoopView::markerAt(const UPoint& where)
{
    CRect flag;
    const int32_t frames[3] = {sampleStart, sampleEnd, rangeMarker};
    for (int32_t kind = 0; kind < 3; ++kind) {
        if (kind == 2 && rangeMarker < 0)
            continue;
        if (markerFlag(frames[kind], kind, nullptr, &flag) && flag.contains(where))
            return kind;
    }
    return -1;
}

// Scrolls while the pointer is beyond the left or right edge, and changes the given point to
// coordinates relative to the view, which the callers count on. It writes neither left nor right
// itself: they follow when the reported values reach update().
void VsWaveLoopView::autoScroll(UPoint& point)
{
    const URect& r = getSize();
    point.x -= r.left;
    point.y -= r.top;
    const int32_t W = r.getWidth(), x = point.x;
    const int32_t width = right - left;
    if (x <= dragLimits.left && left != 0) {
        // The threshold follows the pointer outwards, so holding still outside keeps scrolling.
        // Coming back from -10 to -5 pauses for one pass, which resets the threshold to -5.
        dragLimits.left = x;
        // The step grows with the distance from the edge: 10 pixels outside at 4 frames per pixel
        // scroll 40 frames, and the least is 1.
        const int32_t step = std::max(1, int32_t(-x * framesPerPixel));
        const int32_t moved = std::max(left - step, 0);
        reportValue(kVisibleRight, moved + width);
        reportValue(kVisibleLeft, moved);
    } else {
        dragLimits.left = x >= 0 ? -1 : x;
    }
    if (x >= dragLimits.right) {
        dragLimits.right = x;
        const int32_t step = std::max(1, int32_t((x - W) * framesPerPixel));
        // Stops where the end of the file meets the right edge, so the width of the range is kept.
        const int32_t moved = std::min(left + step, frameCountOf(audioFile) - width);
        reportValue(kVisibleRight, moved + width);
        reportValue(kVisibleLeft, moved);
    } else {
        dragLimits.right = std::max(x, W + 1);
    }
}

// Follows the pointer with one marker until the left button is released.
void VsWaveLoopView::dragMarker(CDrawContext* c, int32_t kind, const UPoint& where)
{
    const URect& r = getSize();
    const int32_t W = r.getWidth(), H = r.getHeight();
    const int32_t frame = kind == 0 ? sampleStart : kind == 1 ? sampleEnd : rangeMarker;
    const int32_t m = int32_t(double(frame - left) / framesPerPixel);
    // The distance between pointer and marker line is kept during the drag, so the marker does not
    // jump to the pointer when the flag is grabbed off its line.
    const int32_t grab = where.x - r.left - 1 - m;
    // Thresholds beyond both edges first: a press inside the view scrolls nothing.
    dragLimits = CRect(-1, -1, W + 1, H + 1);
    UPoint point = where;
    autoScroll(point);
    dragLimits = CRect(-1, -1, W + 1, H + 1);
    const int32_t atPress = point.x - grab;
    while (c->getMouseButtons() & kLButton) {
        c->getMouseLocation(point);
        autoScroll(point);
        const int32_t x = point.x - grab;
        // Nothing changes until the pointer has moved sideways, so a mere click leaves the marker
        // where it is.
        if (x != atPress) {
            // Snapping comes before the limits below, so a marker held back by a limit may rest on
            // a frame that is no zero crossing.
            int32_t q = snapToZeroCrossing(left + int32_t(x * framesPerPixel + 0.5), kind != 1);
            q = std::max(q, 0);
            if (q < left)
                q = left;
            else if (q >= right)
                q = right - 1;
            if (kind == 0) {
                // The start stays at least one frame before the end, the end at least one after
                // the start, and the range marker between the two.
                q = std::min(q, sampleEnd - 1);
                if (q != sampleStart) {
                    sampleStart = q;
                    reportValue(kStartOffset, q);
                    setDirty(true);
                }
            } else if (kind == 1) {
                q = std::max(q, sampleStart + 1);
                if (q != sampleEnd) {
                    sampleEnd = q;
                    reportValue(kEndOffset, q);
                    setDirty(true);
                }
            } else {
                q = std::clamp(q, sampleStart, std::max(sampleStart, sampleEnd));
                if (q != rangeMarker) {
                    rangeMarker = q;
                    reportValue(kRangeStart, q - sampleStart);
                    // The marker is set again from the stored offset, so it agrees with the
                    // parameter if that holds another value than the one sent.
                    rangeMarker = sampleStart + valueOf(kRangeStart, q - sampleStart);
                    setDirty(true);
                }
            }
        }
        doIdle();
    }
}

// Handles a press and the drag that follows. Marker flags come first, then the context menu, then
// the selected loop.
void VsWaveLoopView::mouse(CDrawContext* c, UPoint& where)
{
    const URect& r = getSize();
    // Without a file, or without width to map the pointer, a press means nothing.
    if (!audioFile || r.getWidth() < 1 || r.getHeight() < 1 || framesPerPixel <= 0.0)
        return;
    if (const int32_t kind = markerAt(where); kind >= 0) {
        dragMarker(c, kind, where);
        return;
    }
    const int32_t L = r.left, T = r.top, B = r.bottom;
    const int32_t p = std::max(left + int32_t((where.x - L) * framesPerPixel), 0);
    const bool second = selectedLoop != 0;
    const int32_t startIndex = second ? kStartLoop2 : kStartLoop1, endIndex = second ? kEndLoop2 : kEndLoop1;
    const int32_t fadeIndex = second ? kFadeLoop2 : kFadeLoop1;
    int32_t s = second ? loop2Start : loop1Start, e = second ? loop2End : loop1End;
    const int32_t f = second ? loop2Fade : loop1Fade;
    const int32_t buttons = c->getMouseButtons();
    const bool lower = where.y - T > (B - T) / 2;
    const bool handles = !(buttons & (kRButton | kApple));
    const int64_t length = int64_t(e) - s;
    // Zone 0 drags the loop start, 2 the end, 1 the whole loop. The ends are gripped in the outer
    // quarters of the lower half: for a loop from 1000 to 5000, before 2000 and after 4000. An
    // empty loop uses zone 0, so that a drag can open it.
    int32_t zone = 1;
    if (s == e)
        zone = 0;
    else if (p > s + 3 * length / 4)
        zone = lower && handles ? 2 : 1;
    else if (p < s + length / 4 && lower && handles)
        zone = 0;
    const int32_t d = snapToZeroCrossing(p, zone == 0);
    if (buttons & kRButton) {
        if (UValue* menu = controller ? controller->getParameter("openContextMenu") : nullptr)
            menu->updateValue(1);
        return;
    }
    const int64_t middle = s + length / 2;
    // With Control or Alt the half in which the press falls picks the end; the middle button or
    // Shift moves the whole loop.
    if (buttons & (kControl | kAlt)) {
        if (d > middle)
            zone = 2;
        else if (d < middle)
            zone = 0;
    } else if (buttons & (kMButton | kShift)) {
        zone = 1;
    }
    if (buttons == kLButton && s != e && (d < s || d > e) && !(zone == 1 && where.y - T >= (B - T) / 2))
        return;
    const int32_t pressedStart = s, pressedEnd = e;
    if ((s <= e && d >= int64_t(s) - f / 2 - 1 && d <= int64_t(e) + f / 2 + 1) || (buttons & (kShift | kControl | kAlt))) {
        if (!(buttons & (kControl | kAlt))) {
            if (zone == 0)
                s = d;
            else if (zone == 2)
                e = d;
        }
    } else {
        // A press away from the loop collapses it to one point, and the drag then opens it to
        // either side.
        s = e = d;
    }
    if (s != pressedStart) {
        reportValue(startIndex, s);
        s = valueOf(startIndex, s);
    }
    if (e != pressedEnd) {
        reportValue(endIndex, e);
        e = valueOf(endIndex, e);
    }
    setCursor(zone == 1 ? kMoveCursor : kResizeCursor);
    setDirty(true);
    doIdle();

    // The thresholds start beyond both edges: holding still inside scrolls nothing.
    dragLimits = CRect(-1, -1, r.getWidth() + 1, r.getHeight() + 1);
    // Moves are computed from these positions and not from the last step, so snapping errors do
    // not add up during the drag.
    const int32_t movedStart = s, movedEnd = e;
    UPoint last = where;
    while (c->getMouseButtons() & kAnyButton) {
        UPoint point;
        c->getMouseLocation(point);
        // autoScroll() rewrites point, so the untouched position is kept for telling whether the
        // pointer has moved.
        const UPoint at = point;
        autoScroll(point);
        if (at.x != last.x || at.y != last.y) {
            last = at;
            const int32_t q = left + int32_t(point.x * framesPerPixel);
            const int32_t now = c->getMouseButtons();
            int32_t ns = s, ne = e;
            if (now & (kRButton | kAlt)) {
                if (int64_t(e) - s > 4) {
                    // The fade is the distance of the pointer from the nearer loop end, and 0
                    // inside the loop: with the end at 5000, pointing at 5200 gives 200. It is
                    // reported if it is shorter than the loop and below 32768.
                    int32_t fade = q > e ? q - e : q < s ? s - q : 0;
                    fade = std::max(fade, 0);
                    if (fade < int64_t(e) - s && fade < 32768)
                        reportValue(fadeIndex, fade);
                }
            } else if (zone == 1) {
                // A loop 1000..5000 pressed at 2000 and dragged to 2300 becomes 1300..5300. The
                // sums are made in 64 bits and clamped, as they may leave the 32-bit range.
                ns = int32_t(std::clamp<int64_t>(int64_t(movedStart) + q - d, INT32_MIN, INT32_MAX));
                ne = int32_t(std::clamp<int64_t>(int64_t(movedEnd) + q - d, INT32_MIN, INT32_MAX));
                // The ends snap separately, so the length may change a little. Left button with
                // Shift and Control moves the loop without snapping.
                if (now != (kLButton | kShift | kControl)) {
                    ns = snapToZeroCrossing(ns, true);
                    ne = snapToZeroCrossing(ne, false);
                }
            } else {
                int32_t snapped = q;
                if (!((now & kControl) && (now & kShift)))
                    snapped = snapToZeroCrossing(q, zone == 0);
                // An end dragged past the other one swaps roles with it: a loop opened at 500 and
                // pulled right to 800 turns from zone 0 to zone 2.
                if (zone == 2 && snapped < s) {
                    ns = snapped;
                    zone = 0;
                } else if (zone == 0 && snapped > e) {
                    ne = snapped;
                    zone = 2;
                } else if (zone == 2) {
                    ne = snapped;
                } else {
                    ns = snapped;
                }
            }
            ns = std::max(ns, 0);
            if (ns != s) {
                reportValue(startIndex, ns);
                s = valueOf(startIndex, ns);
            }
            // The end is held at or after the start, which therefore has to be settled and read
            // back first.
            ne = std::max(std::max(ne, 0), s);
            if (ne != e) {
                reportValue(endIndex, ne);
                e = valueOf(endIndex, ne);
            }
            setDirty(true);
        }
        doIdle();
    }
    setCursor(kArrowCursor);
}

// Chooses the cursor that announces what a press would do. The position is relative to the view,
// unlike in mouse(), so the origin is added before markerAt() is asked.
bool VsWaveLoopView::onMouseMove(const UPoint& where)
{
    if (!audioFile || framesPerPixel <= 0.0)
        return false;
    const URect& r = getSize();
    if (markerAt(UPoint(where.x + r.left, where.y + r.top)) >= 0) {
        setCursor(kResizeCursor);
        return true;
    }
    const bool second = selectedLoop != 0;
    const int32_t s = second ? loop2Start : loop1Start, e = second ? loop2End : loop1End;
    if (s == e) {
        setCursor(kArrowCursor);
        return true;
    }
    const int32_t p = snapToZeroCrossing(std::max(left + int32_t(where.x * framesPerPixel), 0), false);
    const bool lower = where.y > r.getHeight() / 2;
    const int64_t length = int64_t(e) - s;
    // Same quarters as in mouse(), except that -1 stands for a position outside the loop.
    int32_t zone = -1;
    if (p >= s && p <= e) {
        if (p > s + 3 * length / 4)
            zone = lower ? 2 : 1;
        else if (p < s + length / 4 && lower)
            zone = 0;
        else
            zone = 1;
    }
    UController* gui = UController::getInstance();
    const int32_t modifiers = gui ? gui->getModifiers() : 0;
    int32_t cursor = zone == 1 ? kMoveCursor : zone >= 0 ? kResizeCursor : kArrowCursor;
    if (modifiers & (kModifierAlt | kModifierCtrl)) {
        // Exactly in the middle, mouse() picks neither end, so the cursor is not changed there.
        if (p != s + length / 2)
            cursor = kResizeCursor;
    } else if (modifiers == kModifierShift) {
        cursor = kMoveCursor;
    }
    setCursor(cursor);
    return true;
}
