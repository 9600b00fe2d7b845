/*
 * Draws a piano keyboard from octave bitmaps and turns mouse presses on it into notes and zone
 * commands for an IKeyboardPlayer. setViewArea fixes the scale, the scale picks one of three
 * bitmap sets, and the sizes of that set feed both hit testing and drawing. Played counts, zone
 * identities and markers are kept in tables indexed by key, which draw later lays over the
 * bitmaps. A plain press, or a walk over the keys, runs its own tracking loop inside the mouse
 * call. Dragged items are passed on to IImportDragHandler.
 */
#include "sampler/editor/KeyboardView.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "sampler/editor/IImportDragHandler.h"
#include "sampler/files/PitchTable.h"

KeyboardViewBase::KeyboardViewBase(const CRect& size, IKeyboardPlayer* p)
    : CControl(size, nullptr, 0, nullptr), player(p)
{
}

namespace keyboardview {
// The octave, the pressed white key and the pressed black key, small to large.
constexpr int32_t kFirstBitmap = 400;
constexpr int32_t kMarkerInset = 2;
constexpr CColor kShownKeyBack{0, 0, 255, 255};
} // namespace keyboardview

using namespace keyboardview;

// The view owns one reference to each bitmap it loads here and gives it back in the destructor.
// The player may be null; mouse and onWheel test for that.
KeyboardView::KeyboardView(const CRect& size, IKeyboardPlayer* p, VstSampler* s)
    : KeyboardViewBase(size, p), sampler(s)
{
    for (int32_t i = 0; i < 9; ++i)
        keyBitmaps[i] = CBitmap::createFromNumber(kFirstBitmap + i);
    // The window hands right-button presses to the keyboard.
    setFlag(8, true);
    // The middle set until the editor sets the area.
    chooseBitmaps(1);
}

KeyboardView::KeyboardView(const KeyboardView& other)
    : KeyboardViewBase(other), KeyPitch(other), zoneColor1(other.zoneColor1), zoneColor2(other.zoneColor2),
      currentMarkerKey(other.currentMarkerKey), sampler(other.sampler), whiteKeyWidth(other.whiteKeyWidth),
      whiteKeyHeight(other.whiteKeyHeight), blackKeyWidth(other.blackKeyWidth), blackKeyHeight(other.blackKeyHeight),
      shownKey(other.shownKey), shownVelocity(other.shownVelocity), tipText(other.tipText)
{
    // Both views release their bitmaps when destroyed, so the copy must take a reference of its
    // own to each one.
    for (int32_t i = 0; i < 9; ++i) {
        keyBitmaps[i] = other.keyBitmaps[i];
        if (keyBitmaps[i])
            keyBitmaps[i]->addRef();
    }
    std::copy(std::begin(other.playedCount), std::end(other.playedCount), playedCount);
    std::copy(std::begin(other.keyMarker), std::end(other.keyMarker), keyMarker);
    std::copy(std::begin(other.keyZone), std::end(other.keyZone), keyZone);
    // The current bitmaps are found again by comparing pointers, so the copy starts with the same
    // size set as the original.
    chooseBitmaps(other.octaveBitmap == other.keyBitmaps[0] ? 0 : other.octaveBitmap == other.keyBitmaps[2] ? 2 : 1);
}

KeyboardView::~KeyboardView()
{
    for (CBitmap*& b : keyBitmaps)
        if (b) {
            b->release();
            b = nullptr;
        }
}

// The nine bitmaps lie in three groups of three: octaves at 0 to 2, pressed white keys at 3 to 5,
// pressed black keys at 6 to 8. Set 1 therefore takes 1, 4 and 7. The three current pointers only
// borrow from keyBitmaps and hold no reference.
void KeyboardView::chooseBitmaps(int32_t set)
{
    octaveBitmap = keyBitmaps[set];
    pressedWhiteBitmap = keyBitmaps[3 + set];
    pressedBlackBitmap = keyBitmaps[6 + set];
    // An octave has seven white keys, and the width stays fractional so that rounding does not add
    // up: 165 pixels give about 23.57 per key. A missing bitmap leaves its sizes at 0, which the
    // drawing and velocity code allow for.
    whiteKeyWidth = octaveBitmap ? octaveBitmap->getWidth() / 7.0 : 0.0;
    whiteKeyHeight = octaveBitmap ? octaveBitmap->getHeight() : 0;
    blackKeyWidth = pressedBlackBitmap ? pressedBlackBitmap->getWidth() : 0;
    blackKeyHeight = pressedBlackBitmap ? pressedBlackBitmap->getHeight() : 0;
}

// ---- state ------------------------------------------------------------------------------------

void KeyboardView::setKeyPlayed(int32_t key, bool on)
{
    // A count rather than a flag, because several notes may hold the same key: after on, on, off
    // the key still shows as pressed. Keys out of range land on the nearest end key for on and off
    // alike, so the counts stay balanced. An extra off stops at 0.
    int32_t& count = playedCount[std::clamp(key, 0, kKeyCount - 1)];
    count = on ? count + 1 : std::max(0, count - 1);
    setDirty(true);
}

void KeyboardView::clearPlayedKeys()
{
    std::fill(std::begin(playedCount), std::end(playedCount), 0);
    setDirty(true);
}

void KeyboardView::setShownKey(int32_t key)
{
    // An unchanged key causes no redraw, so a caller that changes only the velocity has to mark
    // the view dirty itself, as the walks do.
    if (key == shownKey)
        return;
    shownKey = key;
    setDirty(true);
}

void KeyboardView::clearKeyZones() { std::fill(std::begin(keyZone), std::end(keyZone), 0); }

// Identities of 0 or less mean that no zone covers the key. Neighbouring keys with the same
// identity are drawn as one bar.
void KeyboardView::setKeyZone(int32_t key, int64_t identity)
{
    // Keys outside the table are no keys of the keyboard.
    if (key < 0 || key >= kKeyCount)
        return;
    keyZone[key] = identity;
    setDirty(true);
}

void KeyboardView::clearKeyMarkers()
{
    std::fill(std::begin(keyMarker), std::end(keyMarker), 0);
    setDirty(true);
}

// The sign picks the kind of label and the size is its number; 0 means no marker. See the end of
// drawOverlays for the texts.
void KeyboardView::setKeyMarker(int32_t key, int8_t marker)
{
    if (key < 0 || key >= kKeyCount)
        return;
    keyMarker[key] = marker;
    setDirty(true);
}

// Only the horizontal axis scrolls and zooms; the vertical values are fixed at 1.
void KeyboardView::getViewArea(CViewArea& out)
{
    out.x = position;
    out.y = 1.0;
    out.zoomX = zoom;
    out.zoomY = 1.0;
}

void KeyboardView::setViewArea(const CViewArea& area)
{
    // The area must be set first, because the bitmap choice on the next line reads the scale that
    // follows from it. A scale of exactly 0.25 still takes the small set and exactly 0.5 the
    // middle one.
    KeyPitch::setArea(area, true);
    chooseBitmaps(scale <= 0.25 ? 0 : scale <= 0.5 ? 1 : 2);
    invalidate();
}

// ---- geometry ---------------------------------------------------------------------------------

int32_t KeyboardView::getKeyAt(const UPoint& where, int32_t& velocity)
{
    int32_t key;
    // At the height of the black keys, black and white keys share the width, so the lookup differs
    // from the one below them. The point is relative to the view.
    if (where.y < blackKeyHeight) {
        key = keyAtZoneX(where.x);
    } else {
        // Below the black keys only white keys lie.
        key = keyAtX(where.x);
        if (isBlackKey(key))
            --key;
    }
    key = std::clamp(key, 0, kKeyCount - 1);
    // Black keys of 10 pixels or less have no height to spread the velocities over.
    const int32_t range = blackKeyHeight - 10;
    // The lower the press, the louder the note. With black keys 60 pixels high the range is 50: y
    // = 25 gives 63, y = 0 is raised to 1, and 50 or more gives 127.
    velocity = range > 0 ? std::clamp(where.y * 127 / range, 1, 127) : 127;
    return key;
}

// Builds the closed outline around keys a to b, with a not above b, drawn i pixels inside their
// edges. It starts at the top left, goes down the left side, along the bottom and up the right
// side, stepping around black keys that belong to the neighbours.
void KeyboardView::keyRangeOutline(int32_t a, int32_t b, int32_t i, UPolygon& out)
{
    const auto kx = [this](int32_t k) { return int32_t(getKeyX(k)); };
    const auto W = int32_t(whiteKeyWidth);
    const int32_t w = blackKeyWidth;
    const int32_t T = blackKeyHeight - 1;
    const int32_t B = whiteKeyHeight - 2 - i;
    // White keys with a black key cut into their top at that side.
    const auto blackLeft = [](int32_t k) {
        const int32_t n = noteOf(k);
        return n == 2 || n == 4 || n == 7 || n == 9 || n == 11;
    };
    const auto blackRight = [](int32_t k) {
        const int32_t n = noteOf(k);
        return n == 0 || n == 2 || n == 5 || n == 7 || n == 9;
    };
    out.clear();
    UPoint start;
    if (isBlackKey(a)) {
        start = UPoint(kx(a) + i + 1, i);
        out.setStart(start);
        out.addPoint(kx(a) + i + 1, T - i);
        // A single black key is a plain rectangle that never reaches the bottom, so it is closed
        // here.
        if (a == b) {
            out.addPoint(kx(a) - i + w - 1, T - i);
            out.addPoint(kx(a) - i + w - 1, i);
            out.addPoint(start);
            return;
        }
        // A range starting on a black key widens below it to the left edge of the next white key,
        // which is always its neighbour.
        out.addPoint(kx(a + 1) + i, T - i);
        out.addPoint(kx(a + 1) + i, B);
    } else if (blackLeft(a)) {
        // The neighbouring black key covers the top left corner, so the line starts to the right
        // of it and steps out to the full key width below it.
        start = UPoint(kx(a) + i + w / 2 - 1, i);
        out.setStart(start);
        out.addPoint(start.x, T + i);
        out.addPoint(kx(a) + i, T + i);
        out.addPoint(kx(a) + i, B);
    } else {
        start = UPoint(kx(a) + i, i);
        out.setStart(start);
        out.addPoint(kx(a) + i, B);
    }
    if (isBlackKey(b)) {
        // A range ending on a black key reaches the bottom only as far as the white key before it,
        // then steps right under the black key.
        const auto x1 = int32_t(double(kx(b - 1)) + whiteKeyWidth - i - 1);
        out.addPoint(x1, B);
        out.addPoint(x1, T - i);
        out.addPoint(kx(b) - i + w - 1, T - i);
        out.addPoint(kx(b) - i + w - 1, i);
    } else if (blackRight(b)) {
        const int32_t right = kx(b) - i + W - 1;
        // The right side of the top part, where the next black key cuts in. With W = 20, w = 12
        // and i = 0 this is 15 pixels from the key's left edge.
        const int32_t x2 = kx(b) + W + 1 + w / 2 - w - i;
        out.addPoint(right, B);
        out.addPoint(right, T + i);
        out.addPoint(x2, T + i);
        out.addPoint(x2, i);
    } else {
        out.addPoint(kx(b) - i + W - 1, B);
        out.addPoint(kx(b) - i + W - 1, i);
    }
    out.addPoint(start);
}

// Black keys get their own width but the full height of the keyboard, so the rectangle is not the
// visible shape of a black key.
URect KeyboardView::keyRect(int32_t key)
{
    const auto left = int32_t(getKeyX(key));
    return URect(left, 0, left + (isBlackKey(key) ? blackKeyWidth : int32_t(whiteKeyWidth)), whiteKeyHeight - 2);
}

// A key counts as shown once its left edge is inside the view, even if the rest is cut off. With
// no such key the result is firstKey - 1.
int32_t KeyboardView::getLastShownKey()
{
    const int32_t width = getSize().getWidth();
    int32_t last = firstKey - 1;
    while (last < kKeyCount - 1 && getKeyX(last + 1) < width)
        ++last;
    return last;
}

// ---- drags ------------------------------------------------------------------------------------

bool KeyboardView::onDragEnter(const UPoint&, UDragPack* pack)
{
    return IImportDragHandler::enterDrag(pack, this, sampler);
}

int32_t KeyboardView::onDrop(const UPoint&, UDragPack* pack)
{
    if (UWindow* window = getWindow())
        window->activate();
    IImportDragHandler* handler = IImportDragHandler::get();
    // Without a handler or a pack the drop is refused with 0.
    return handler && pack ? handler->drop(pack, this) : 0;
}

// ---- drawing ----------------------------------------------------------------------------------

void KeyboardView::draw(CDrawContext* context)
{
    const URect& r = getSize();
    const int32_t width = r.getWidth(), height = r.getHeight();
    const int32_t octave = octaveBitmap ? octaveBitmap->getWidth() : 0;
    int32_t x = 0, labelled = firstKey;
    // The bitmap starts at a C. When the first key is another note, the part left of that key is
    // cut off and the full octaves follow from the next C.
    if (noteOf(firstKey) != 0 && octaveBitmap) {
        const auto cut = int32_t(kPianoLeft[noteOf(firstKey)] * scale);
        const UPoint from(cut, 0);
        octaveBitmap->draw(context, CRect(r.left, r.top, r.left + std::min(octave - cut, width), r.top + height),
                           &from);
        x = octave - cut;
        // Division by 12 later drops the note within the octave, so the first key plus 12 names
        // the next C. With first key 62, 74 / 12 - 2 gives C4, the label for key 72.
        labelled = firstKey + 12;
    }
    context->setFont(scale < 0.5 ? 12 : 11);
    context->setFontColor(kBlackCColor);
    // The loop below advances by the octave width, so a width of 0 would never end it.
    if (octave > 0) {
        const int32_t bitmapHeight = octaveBitmap->getHeight();
        for (; x < width; x += octave) {
            octaveBitmap->draw(context, CRect(r.left + x, r.top, r.left + std::min(x + octave, width),
                                              r.top + bitmapHeight));
            const CRect label(r.left + x, r.top + bitmapHeight - 23, r.left + x + int32_t(whiteKeyWidth),
                              r.top + bitmapHeight - 10);
            // A label that would touch the right edge is left out rather than cut.
            if (label.right < r.left + width) {
                char text[16];
                std::snprintf(text, sizeof text, scale < 0.5 ? "%d" : "C%d", labelled / 12 - 2);
                context->drawString(text, label, false, 0);
                labelled += 12;
            }
        }
        drawOverlays(context);
    }
    setDirty(false);
}

// Lays the state of each visible key over the octave bitmaps, from bottom to top: pressed key,
// shown-key disk, zone bar, marker text. m is the size of the disk and the marker, d shifts them
// left; both are adjusted to the bitmap set in use.
void KeyboardView::drawOverlays(CDrawContext* context)
{
    const URect& r = getSize();
    const int32_t width = r.getWidth();
    int32_t m = blackKeyWidth / 2, d = kMarkerInset;
    if (scale <= 0.25) {
        m += 2;
        d = 1;
    } else if (scale > 0.5) {
        m -= 2;
    }
    context->setFont(12);
    int64_t barZone = 0;
    int32_t bars = 0;
    for (int32_t j = firstKey; j < kKeyCount; ++j) {
        const double keyX = getKeyX(j);
        // Keys are drawn only while a full white key width fits, so a key cut off at the right
        // edge gets no overlay although getLastShownKey counts it.
        if (keyX + whiteKeyWidth >= width)
            break;
        const int32_t u = r.left + int32_t(keyX + 0.5);
        const bool black = isBlackKey(j);
        const int32_t note = noteOf(j);
        if (playedCount[j] > 0) {
            if (black && pressedBlackBitmap)
                pressedBlackBitmap->draw(context,
                                         CRect(u + 1, r.top, u + 1 + blackKeyWidth, r.top + blackKeyHeight));
            else if (!black && pressedWhiteBitmap) {
                const int32_t h = pressedWhiteBitmap->getHeight();
                pressedWhiteBitmap->draw(context, CRect(u, r.top + whiteKeyHeight - h, u + int32_t(whiteKeyWidth),
                                                        r.top + whiteKeyHeight));
            }
        }
        if (j == shownKey) {
            const int32_t px = black ? (blackKeyWidth - m) / 2 - d + 4 : int32_t((whiteKeyWidth - m) * 0.5 - d + 2);
            const int32_t py = (black ? blackKeyHeight : whiteKeyHeight) - m - 3;
            CRect disk(u + px, r.top + py, u + px + m, r.top + py + m);
            context->setFillColor(kShownKeyBack);
            context->fillEllipse(disk);
            // The second disk lies one pixel up and left, leaving a rim of the first one visible
            // at the lower right.
            disk.offset(-1, -1);
            // Louder notes give a lighter disk: velocity 127 adds 21 to each colour part, velocity
            // 1 takes 20 away.
            const int32_t v = (shownVelocity - 63) / 3;
            context->setFillColor(CColor{uint8_t(std::clamp(95 + v, 0, 255)), uint8_t(std::clamp(175 + v, 0, 255)),
                                         uint8_t(std::clamp(211 + v, 0, 255)), 255});
            context->fillEllipse(disk);
        }
        if (keyZone[j] <= 0) {
            // A key without a zone ends the bar, so the same zone starts a new bar after a gap.
            barZone = 0;
        } else {
            int32_t from, to;
            if (black) {
                from = u + 2;
                to = from + blackKeyWidth - 1;
            } else {
                // C and F have no black key on their left, and E and B none on their right, so the
                // bar may run to that edge. Elsewhere it stops short by half a black key.
                from = note == 0 || note == 5 ? u + 2 : u + blackKeyWidth / 2;
                to = note == 4 || note == 11 ? u + int32_t(whiteKeyWidth) - 1
                                             : u + int32_t(whiteKeyWidth) - blackKeyWidth / 2;
            }
            context->setLineWidth(3);
            // Only a change of zone moves the pen and switches colour. Otherwise the line goes on
            // from the end of the previous key, which closes the gap between them. Identities 5,
            // 5, 7, 0, 7 give bars in colour 1, colour 2 and colour 1 again. This relies on
            // nothing else moving the pen between keys.
            if (keyZone[j] != barZone) {
                barZone = keyZone[j];
                context->setFrameColor(bars++ % 2 == 0 ? zoneColor1 : zoneColor2);
                context->moveTo(UPoint(from, r.top + 1));
            }
            context->lineTo(UPoint(to, r.top + 1));
            context->setLineWidth(1);
        }
        if (keyMarker[j] != 0) {
            const int32_t mx = black ? (blackKeyWidth - m) / 2 - d + 3 : int32_t(whiteKeyWidth - m) / 2 - d;
            const int32_t my = black ? blackKeyHeight - m - 15 : blackKeyHeight - 1;
            const CRect box(u + mx, r.top + my, u + mx + m + 2, r.top + my + m);
            context->setFontColor(j == currentMarkerKey ? kRedCColor
                                  : black               ? CColor{210, 210, 210, 255}
                                                        : CColor{50, 50, 50, 255});
            // Marker 3 reads "k", "k3" or "ks3" as the scale grows, and -3 reads "r", "kr" or
            // "kr3". The short formats have no place for the number, and printf ignores the extra
            // argument.
            const int32_t n = keyMarker[j];
            char text[16];
            if (n > 0)
                std::snprintf(text, sizeof text, scale < 0.5 ? "k" : scale < 1.0 ? "k%d" : "ks%d", n);
            else
                std::snprintf(text, sizeof text, scale < 0.5 ? "r" : scale < 1.0 ? "kr" : "kr%d", -n);
            context->drawString(text, box, false, 0);
        }
    }
}

// ---- the mouse --------------------------------------------------------------------------------

bool KeyboardView::holdFor(CDrawContext* context, uint32_t milliseconds)
{
    const uint32_t start = platform::tickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32. The result is false as soon as tracking ends or the left button is up.
    while (platform::tickCount() - start < milliseconds)
        if (!trackStep(context) || !(context->getMouseButtons() & kLButton))
            return false;
    return true;
}

void KeyboardView::walkKeys(CDrawContext* context, int32_t key, int32_t velocity)
{
    for (int32_t k = key; k < kKeyCount; ++k) {
        if (!(context->getMouseButtons() & kLButton))
            return;
        player->playKey(k, velocity, true);
        setShownKey(k);
        setShownVelocity(velocity);
        setDirty(true);
        doIdle();
        const bool held = holdFor(context, kKeyWalkStep);
        // The note is ended before the result is looked at, so letting go early leaves no note
        // sounding. The same order holds in walkVelocities.
        player->playKey(k, velocity, false);
        if (!held)
            return;
    }
}

// Plays each key from the pressed one upwards at eleven velocities before moving to the next key.
// Like walkKeys it needs a player, which mouse has checked.
void KeyboardView::walkVelocities(CDrawContext* context, int32_t key)
{
    for (int32_t k = key; k < kKeyCount; ++k) {
        if (!(context->getMouseButtons() & kLButton))
            return;
        setShownKey(k);
        for (int32_t n = 0;; ++n) {
            // Gives 1, 12, 25, 38 and so on up to 127; the step after that is 139 and ends the
            // loop. The first is set to 1 because 0 is no audible velocity.
            const int32_t velocity = n == 0 ? 1 : int32_t(n * 12.7);
            if (velocity >= 128)
                break;
            player->playKey(k, velocity, true);
            setShownVelocity(velocity);
            setDirty(true);
            doIdle();
            const bool held = holdFor(context, kVelocityWalkStep);
            player->playKey(k, velocity, false);
            if (!held)
                return;
        }
    }
}

void KeyboardView::mouse(CDrawContext* context, UPoint& where)
{
    const URect& r = getSize();
    const UPoint at(where.x - r.left, where.y - r.top);
    int32_t velocity = 127;
    const int32_t key = getKeyAt(at, velocity);
    const int32_t buttons = context->getMouseButtons();
    if (player) {
        // The order of these tests decides what combined modifiers do. Shift with Control selects
        // zones instead of walking, and Control with Alt must be tested before Control alone, or
        // the velocity walk could not be reached.
        if ((buttons & kRButton) || (buttons & kApple)) {
            player->showKeyMenu(at, key, velocity);
            return;
        }
        if ((buttons & kAlt) && !(buttons & kControl)) {
            player->setRootKeyOfSelected(key);
            return;
        }
        if (buttons & kShift) {
            player->selectKeyZones(key, (buttons & kControl) != 0, 1);
            return;
        }
        if ((buttons & kControl) && (buttons & kAlt)) {
            walkVelocities(context, key);
            return;
        }
        if (buttons & kControl) {
            walkKeys(context, key, velocity);
            return;
        }
        player->playKey(key, velocity, true);
    }
    setShownKey(key);
    setShownVelocity(velocity);
    setDirty(true);
    // Exactly one note sounds during the drag; this is the key that still has to be ended.
    int32_t sounding = key;
    // A drag across the keys ends one note and starts the next.
    while ((context->getMouseButtons() & kLButton) && trackStep(context)) {
        UPoint now;
        context->getMouseLocation(now);
        now = UPoint(now.x - r.left, now.y - r.top);
        // Left or right of the view the last note goes on sounding. The height is not tested,
        // since getKeyAt limits the velocity.
        if (now.x < 0 || now.x > r.getWidth() - 1)
            continue;
        const int32_t next = getKeyAt(now, velocity);
        setShownVelocity(velocity);
        if (next != sounding) {
            if (player) {
                // The old note ends before the new one starts. Movement within one key changes
                // only the velocity shown, not the sounding note.
                player->playKey(sounding, velocity, false);
                player->playKey(next, velocity, true);
            }
            sounding = next;
            setShownKey(next);
        }
    }
    // Ends the last note however the loop was left, including a click without any drag.
    if (player)
        player->playKey(sounding, velocity, false);
}

bool KeyboardView::onWheel(CDrawContext*, const UPoint& where, float distance)
{
    return player && player->onKeyboardWheel(where, distance);
}

void KeyboardView::getTooltip(FString& out, const UPoint& where)
{
    tipText = "";
    // While items are dragged over the keys, the tip tells where they will land.
    if (IImportDragHandler* handler = IImportDragHandler::get(); handler && handler->describe(this, tipText)) {
        out = tipText;
        return;
    }
    const URect& r = getSize();
    // Here the point is already relative to the view, unlike in mouse. Outside the view the tip
    // stays empty.
    if (where.x >= 0 && where.y >= 0 && where.x < r.getWidth() && where.y < r.getHeight()) {
        int32_t velocity = 0;
        const int32_t key = getKeyAt(where, velocity);
        char name[16];
        getNoteName(key, name);
        tipText.printf("Key: %s (%d)", name, key);
    }
    out = tipText;
}
