// The key-zone view's mouse, keys, wheel, edge scrolling and tool tips.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/URubberBand.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/editor/KeyZonesView.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PitchTable.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace keyzonesediting {

// Bits of the zone edges a resize drags, so that a corner can name two at once. Velocities grow
// upward, so the bottom right corner is kKeyHighEdge | kVelocityLowEdge, 2 | 4 = 6, and a side or
// the top or bottom passes a single bit.
enum Edge : int32_t
{
    kKeyLowEdge = 1,
    kKeyHighEdge = 2,
    kVelocityLowEdge = 4,
    kVelocityHighEdge = 8,
};
// The split gestures: left button with Ctrl and Alt, and with Shift too.
constexpr int32_t kSplitAtKey = kLButton | kControl | kAlt;
// Both split values are compared with the whole button state by equality. A further modifier or
// button therefore makes the press something else, for example the ordinary Ctrl selection.
constexpr int32_t kSplitAtVelocity = kLButton | kShift | kControl | kAlt;
// Pixels along both axes that count as a corner. It also tells the opposite edges apart once a
// press is known to be near one of them.
constexpr int32_t kCorner = 8;
// Width in pixels of the strip at the right border where a menu press gets the program's menu even
// when a zone lies under it.
constexpr int32_t kMenuStrip = 13;

// Pointer positions, scrolled areas and dragged values can lie outside the MIDI range, so keys and
// velocities pass through here before they are stored or looked up.
int32_t clampMidi(int32_t v) { return std::clamp(v, 0, 127); }

// The modifier keys now, in the toolkit's bits.
int32_t modifiersNow()
{
    // Without a controller no modifier counts as held. The controller's bits are mapped one by
    // one: 5 (1 + 4) becomes kShift | kControl.
    UController* c = UController::getInstance();
    const int32_t m = c ? c->updateModifiers() : 0;
    return (m & 1 ? kShift : 0) | (m & 2 ? kAlt : 0) | (m & 4 ? kControl : 0) | (m & 8 ? kApple : 0);
}

// Returns a string of its own rather than a shared buffer, so several note names can stand in one
// printf call; the temporaries live until that call ends.
std::string noteName(int32_t key)
{
    char name[16];
    getNoteName(key, name);
    return name;
}

// The folder below the patch whose own zones hold the zone.
VstSamplerPatch* holderOf(VstSamplerPatch* patch, const VstSample* zone)
{
    // The patch itself is tried first, then its children depth first. The result is null when the
    // zone is nowhere in the tree.
    if (patch->indexOfSample(zone) >= 0)
        return patch;
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        if (VstSamplerPatch* child = patch->getChild(i))
            if (VstSamplerPatch* found = holderOf(child, zone))
                return found;
    return nullptr;
}

} // namespace keyzonesediting

using namespace keyzonesediting;

// ---- helpers ------------------------------------------------------------------------------------

void KeyZonesView::setCursor(int32_t cursor)
{
    if (CFrame* frame = getFrame())
        frame->setCursor(cursor);
}

// Puts the four scroll limits one pixel outside the view. Gestures start with this, because
// scrollAtEdges keeps the pointer's last outside positions in these fields and those of an earlier
// gesture would delay the first scroll.
void KeyZonesView::resetEdgeScroll()
{
    scrollLeftX = -1;
    scrollTopY = -1;
    scrollRightX = width() + 1;
    scrollBottomY = height() + 1;
}

// Must run before a gesture's first change, as the snapshot stores the program as it is at the
// call. Gestures call it at every change; it returns true only when it really took a copy.
bool KeyZonesView::takeUndoOnce(VstSamplerPatch* program)
{
    // The copy of this gesture still counts only while the clipboard's generation is the one noted
    // here. If another undo copy was taken in between, the generations differ and a new one is
    // made.
    if (gestureCopied && sampler && sampler->getClipboard() &&
        sampler->getClipboard()->getUndoGeneration() == undoGeneration)
        return false;
    // Without a clipboard the edit still goes ahead, just with no undo copy.
    VstSamplerClipboard* clipboard = sampler ? sampler->getClipboard() : nullptr;
    if (!clipboard)
        return false;
    clipboard->takeUndoSnapshot(program);
    undoTaken = gestureCopied = true;
    // Read after the snapshot, so that the number noted belongs to the copy just taken.
    undoGeneration = clipboard->getUndoGeneration();
    return true;
}

bool KeyZonesView::gestureHolds(VstSamplerPatch* program, VstSample* zone) const
{
    // Only the program shown now is dereferenced: the one the gesture began on may be gone.
    VstSamplerPatch* now = currentProgram();
    // The order of the tests matters: the old program pointer is only compared, and the zone is
    // looked up in the current program. A null zone asks about the program alone.
    return now && now == program && (!zone || now->containsSample(zone));
}

bool KeyZonesView::pollAndCheck(CDrawContext* context, VstSamplerPatch* program, VstSample* zone)
{
    // The step comes first and the check second, so the answer covers whatever happened during the
    // step. Gesture loops must leave on false without touching the program or zone again.
    return trackStep(context) && gestureHolds(program, zone);
}

// Moves the visible area and keeps the zoom. The request goes to the editor, else to the sampler's
// editor controller, and only without either straight to setViewArea. Callers that need the
// outcome read firstKey or velocityBase back afterwards.
void KeyZonesView::reportArea(double x, double y)
{
    CViewArea area;
    getViewArea(area);
    area.x = x;
    area.y = y;
    IVsEditor* notices = editor ? static_cast<IVsEditor*>(editor) : sampler ? sampler->getEditorController() : nullptr;
    if (notices)
        notices->setKeyZonesViewArea(area.x, area.y, area.zoomX, area.zoomY);
    else
        setViewArea(area);
}

// Lets group edits call this for each changed zone while only the zone being edited causes a
// notice.
void KeyZonesView::tellEditZone(VstSample* zone)
{
    if (!sampler || zone != sampler->getEditSample())
        return;
    if (IVsEditor* notices = editor ? static_cast<IVsEditor*>(editor) : sampler->getEditorController())
        notices->onProgramChanged(kVsEditZoneChanged);
}

// The clamp comes before the conversion because the value is normalized against the range 0 to
// 127.
void KeyZonesView::setZoneEdge(VstSample* zone, int32_t parameter, int32_t value)
{
    zone->setParameter(parameter, intToNormalized(clampMidi(value), 0, 127));
}

// ---- edge scrolling -----------------------------------------------------------------------------

bool KeyZonesView::scrollAtEdges(const UPoint& where)
{
    // Stays set while this method changes the area and is cleared before the return.
    scrolling = true;
    const int32_t oldFirst = firstKey, oldBase = velocityBase;
    const int32_t x = where.x, y = where.y;
    // Scrolls while the pointer stays put or moves farther out. Moving back from -40 to -30 skips
    // one call, because the limit first has to follow to -30; the next call at -30 scrolls again.
    if (x < 0 && x <= scrollLeftX) {
        if (firstKey > 0) {
            // The speed grows with the distance: at scale 1 a pointer 120 pixels outside gives 1 *
            // 0.025 * 120 = 3 keys, and nearer ones at least 1 key.
            const int32_t step = std::max(1, int32_t(scale * 0.025 * -x));
            reportArea(std::max(0, firstKey - step) / 128.0, velocityOffset);
        }
        scrollLeftX = x;
    } else {
        scrollLeftX = x < 0 ? x : -1;
    }
    // The mirror of the left side. The first key can go up to 127, so nothing is reported once it
    // is there.
    if (x >= scrollRightX && firstKey <= 126) {
        const int32_t step = std::max(1, int32_t((x - width()) * scale * 0.025));
        reportArea(std::min(127, firstKey + step) / 128.0, velocityOffset);
        scrollRightX = x;
    } else {
        scrollRightX = std::max(x, width() + 1);
    }
    // Turns the wanted lowest velocity into the area's y: 127 gives 0.1, 0 gives 1.0, and 64 gives
    // 63 / 127 * 0.9 + 0.1, about 0.55.
    auto areaY = [](int32_t base) { return (127 - base) / 127.0 * 0.9 + 0.1; };
    if (y <= scrollTopY && velocityBase <= 126) {
        // A reported area need not move velocityBase by the full step, so the base is read back
        // and the step grows until it gets there. The limit of 127 ends the loop when the base
        // cannot move further.
        for (int32_t step = std::max(1, int32_t(pixelsPerVelocity / 500 * -y)); step <= 127; ++step) {
            const int32_t wanted = std::min(127, velocityBase + step);
            reportArea(position, areaY(wanted));
            if (velocityBase >= wanted)
                break;
        }
    } else {
        scrollTopY = y < 0 ? y : -1;
    }
    // The same search downward. It also stops at base 0, the lowest velocity.
    if (y >= scrollBottomY && velocityBase > 0) {
        for (int32_t step = std::max(1, int32_t((y - height()) * pixelsPerVelocity / 500)); step <= 127; ++step) {
            const int32_t wanted = std::max(0, velocityBase - step);
            reportArea(position, areaY(wanted));
            if (velocityBase <= wanted || velocityBase == 0)
                break;
        }
    } else {
        scrollBottomY = std::max(y, height() + 1);
    }
    scrolling = false;
    // Compares with the state at the start, so a pointer outside the view gives false when the map
    // was already at its end.
    return firstKey != oldFirst || velocityBase != oldBase;
}

bool KeyZonesView::onWheel(CDrawContext* context, const UPoint&, float distance)
{
    if (!getMouseEnabled())
        return false;
    // Starts from a point that triggers neither the left nor the top limit, then moves one
    // coordinate just past an edge. The wheel thus reuses the edge scrolling on a single axis.
    UPoint at(scrollLeftX + 1, scrollTopY + 1);
    // With Ctrl the wheel scrolls velocities, a positive distance going up; otherwise it scrolls
    // keys, a positive distance going to lower ones.
    if (context && (context->getMouseButtons() & kControl))
        at.y = distance < 0 ? height() + 1 : -1;
    else
        at.x = distance > 0 ? -1 : width() + 1;
    scrollAtEdges(at);
    setDirty(true);
    CFrame::pollEvents();
    return true;
}

// Scrolls in a loop of its own when a drag is within 10 pixels of the left or right border, then
// runs the callback once more for the final position. Elsewhere it only runs the callback.
bool KeyZonesView::autoScrollDrag(DragCallback callback, CDrawContext* context, const UPoint& where)
{
    const URect& r = getSize();
    const UPoint start(where.x - r.left, where.y - r.top);
    if (context && (start.x < 10 || start.x > width() - 10)) {
        resetEdgeScroll();
        UPoint last = start;
        VstSamplerPatch* program = currentProgram();
        while (context->getMouseButtons() & kLButton) {
            UPoint now;
            context->getMouseLocation(now);
            now = UPoint(now.x - r.left, now.y - r.top);
            // The points passed on lie exactly on the scroll limit instead of at the pointer, so
            // the speed does not depend on how far out the mouse is.
            if (now.x < 10) {
                if (firstKey > 0)
                    scrollAtEdges(UPoint(-1, scrollTopY + 1));
            } else if (now.x > width() - 10) {
                scrollAtEdges(UPoint(scrollRightX, scrollTopY + 1));
            } else {
                // Back in the middle of the view the loop gives control back to the drag.
                break;
            }
            setDirty(true);
            // A resting pointer keeps scrolling, but the callback runs inside the loop only when
            // the pointer has moved.
            if (callback && !(now == last))
                callback(context);
            last = now;
            if (!pollAndCheck(context, program, nullptr))
                break;
        }
    }
    if (callback)
        callback(context);
    return true;
}

// ---- keys ---------------------------------------------------------------------------------------

int32_t KeyZonesView::onKeyCode(VstKeyCode& key)
{
    // Virtual key codes of the VST SDK: 11 left, 12 up, 13 right, 14 down. Its modifier 1 is Shift
    // and 8 is Control.
    const bool leftOrRight = key.virt == 11 || key.virt == 13;
    const bool upOrDown = key.virt == 12 || key.virt == 14;
    // Plain Left and Right scroll the keys. With Control they scroll velocities instead, Left to
    // lower and Right to higher ones.
    if (leftOrRight && (key.modifier == 0 || key.modifier == 8)) {
        UPoint at(scrollLeftX + 1, scrollTopY + 1);
        if (key.modifier == 0)
            at.x = key.virt == 11 ? -1 : width() + 1;
        else
            at.y = key.virt == 11 ? height() + 1 : -1;
        scrollAtEdges(at);
        setDirty(true);
        CFrame::pollEvents();
        return 1;
    }
    // -1 reports the key as not handled; the returns of 1 below use it up even when there is
    // nothing to select.
    if (!upOrDown || (key.modifier != 0 && key.modifier != 1))
        return -1;
    VstSamplerPatch* program = currentProgram();
    if (!program || !sampler)
        return 1;
    // Up and Down step through the zones of the patch that holds the edit zone, so the choice
    // stays inside a folder once one of its zones is being edited.
    VstSamplerPatch* patch = program;
    VstSample* edit = sampler->getEditSample();
    if (edit && program->indexOfSample(edit) < 0)
        if (VstSamplerPatch* folder = holderOf(program, edit))
            patch = folder;
    const int32_t n = patch->getSampleCount();
    if (n == 0)
        return 1;
    const int32_t index = edit ? patch->indexOfSample(edit) : -1;
    const bool up = key.virt == 12;
    // Wraps at both ends: with 4 zones, Up from index 0 gives (0 - 1 + 4) % 4 = 3 and Down from 3
    // gives 0. Without an edit zone in this patch, Up starts at the last zone and Down at the
    // first.
    const int32_t next = index < 0 ? (up ? n - 1 : 0) : up ? (index - 1 + n) % n : (index + 1) % n;
    VstSample* zone = patch->getSample(next);
    if (!zone)
        return 1;
    // With Shift the earlier selection stays and the new zone is added to it.
    if (key.modifier == 0)
        patch->deselectAll();
    sampler->setEditSample(zone);
    sampler->setSampleSelected(zone, true, true);
    // Scrolls only when the zone reaches the first or last visible key or lies beyond it, so
    // stepping among zones in full view leaves the map still.
    if (zone->keyLow <= keyAtZoneX(0) || zone->keyHigh >= keyAtZoneX(width() - 1))
        centerOnSample(patch, zone);
    setDirty(true);
    return 1;
}

// Centers one zone, or with a null zone the whole key range of the patch's own zones. It returns
// true once an area was reported, which also ends the search through the folders.
bool KeyZonesView::centerOnSample(VstSamplerPatch* patch, VstSample* zone)
{
    if (!patch)
        return false;
    const int32_t first = keyAtZoneX(0), last = keyAtZoneX(width() - 1);
    if (!zone && patch->getSampleCount() > 0) {
        int32_t lowest = 127, highest = 0;
        for (int32_t i = 0; i < patch->getSampleCount(); ++i)
            if (VstSample* z = patch->getSample(i)) {
                lowest = std::min(lowest, z->keyLow);
                highest = std::max(highest, z->keyHigh);
            }
        // Zones from 36 to 84 in a view spanning 60 keys give 60 - 30 = 30 as first key, reported
        // as 30 / 128. A range that fails this test falls back to the last zone.
        if (lowest < 127 && highest > 0) {
            reportArea(std::max(0, (highest + lowest) / 2 - (last - first) / 2) / 128.0, velocityOffset);
            return true;
        }
        zone = patch->getSample(patch->getSampleCount() - 1);
    }
    // Folders are searched before the patch's own zones. With no zone given and no zones here, the
    // first folder that can be centered decides.
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        if (centerOnSample(patch->getChild(i), zone))
            return true;
    if (!zone || patch->indexOfSample(zone) < 0)
        return false;
    // A zone that starts at key 0 shows from the left border. Otherwise halves are kept: keys 60
    // to 71 in a view spanning 40 give 65.5 - 20 = 45.5.
    const double x = zone->keyLow == 0
                         ? 0.0
                         : std::max(0.0, ((zone->keyHigh + zone->keyLow) * 0.5 - (last - first) * 0.5) / 128);
    reportArea(x, velocityOffset);
    return true;
}

void KeyZonesView::showKeys(int32_t low, int32_t high)
{
    low = clampMidi(low);
    // A high key below the low one is raised to it, so a reversed range counts as the single low
    // key.
    high = clampMidi(std::max(low, high));
    const int32_t first = keyAtZoneX(0), last = keyAtZoneX(width() - 1);
    if (low >= first && high <= last)
        return;
    // The keys' middle in the middle; a range wider than the view shows from its low key.
    const int32_t span = last - first;
    // In a view spanning 40 keys, 60 to 72 starts at 66 - 20 = 46, while 20 to 80 is too wide and
    // starts at 20.
    const int32_t start = high - low > span ? low : (low + high) / 2 - span / 2;
    reportArea(std::max(0, start) / 128.0, velocityOffset);
}

// ---- group edits --------------------------------------------------------------------------------

void KeyZonesView::moveSelectedSamples(VstSamplerPatch* patch, int32_t dk, int32_t dv, bool rootFollows)
{
    if (!patch)
        return;
    // The deltas are passed by value, so each folder limits its own copy and one folder at its
    // limit does not hold back another.
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        moveSelectedSamples(patch->getChild(i), dk, dv, rootFollows);
    // One patch's zones keep their arrangement: the deltas stop at the first limit.
    for (int32_t i = 0; i < patch->getSampleCount(); ++i)
        if (VstSample* zone = patch->getSample(i); zone && zone->isSelected()) {
            // The limits add up over the selected zones: a move by 10 with high keys 120 and 125
            // shrinks to 7 and then to 2, and both zones move by 2.
            dk = std::min(std::max(dk, -zone->keyLow), 127 - zone->keyHigh);
            dv = std::min(std::max(dv, -zone->velocityLow), 127 - zone->velocityHigh);
        }
    for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
        VstSample* zone = patch->getSample(i);
        if (!zone || !zone->isSelected())
            continue;
        // All four limits and the root are worked out first and handed over in one call.
        VstSample::Ranges ranges{zone->keyLow, zone->keyHigh, zone->velocityLow, zone->velocityHigh};
        int32_t root = zone->rootKey;
        if (dk != 0) {
            ranges.keyLow = clampMidi(ranges.keyLow + dk);
            ranges.keyHigh = clampMidi(ranges.keyHigh + dk);
            // The root key is clamped on its own and does not limit the move, so it can stop at 0
            // or 127 while the zone goes on.
            if (rootFollows)
                root = clampMidi(root + dk);
        }
        if (dv != 0) {
            ranges.velocityLow = clampMidi(ranges.velocityLow + dv);
            ranges.velocityHigh = clampMidi(ranges.velocityHigh + dv);
        }
        zone->setRanges(ranges, root);
        tellEditZone(zone);
    }
    setDirty(true);
}

// a and b move the low and high key, c and d the low and high velocity. Unlike a move, each zone
// is limited by itself, so zones in a group can end up changed by different amounts.
void KeyZonesView::resizeSelectedSamples(VstSamplerPatch* patch, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (!patch)
        return;
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        resizeSelectedSamples(patch->getChild(i), a, b, c, d);
    for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
        VstSample* zone = patch->getSample(i);
        if (!zone || !zone->isSelected())
            continue;
        // The low end stops at the old high end, and the high end then at the new low one, so the
        // ends cannot cross. Zone 60 to 64 with a = 10 becomes 64 to 64, one key wide.
        const int32_t keyLow = std::max(0, std::min(zone->keyHigh, zone->keyLow + a));
        const int32_t keyHigh = std::min(127, std::max(keyLow, zone->keyHigh + b));
        const int32_t velocityLow = std::max(0, std::min(zone->velocityHigh, zone->velocityLow + c));
        const int32_t velocityHigh = std::min(127, std::max(velocityLow, zone->velocityHigh + d));
        setZoneEdge(zone, kNoteLowParameter, keyLow);
        setZoneEdge(zone, kNoteHighParameter, keyHigh);
        setZoneEdge(zone, kVelocityLowParameter, velocityLow);
        setZoneEdge(zone, kVelocityHighParameter, velocityHigh);
        tellEditZone(zone);
    }
    setDirty(true);
}

// ---- the press ----------------------------------------------------------------------------------

void KeyZonesView::mouse(CDrawContext* context, UPoint& where)
{
    VstSamplerPatch* program = currentProgram();
    if (!getMouseEnabled() || !program || !context)
        return;
    const URect& r = getSize();
    // The press arrives in the coordinates of the view's parent, while the key and velocity
    // lookups count from the view's own corner.
    const UPoint at(where.x - r.left, where.y - r.top);
    // Read once: the buttons and modifiers of the press decide which gesture starts. The gesture
    // loops read the buttons again to notice the release.
    const int32_t b = context->getMouseButtons();
    const int32_t k = clampMidi(keyAtZoneX(at.x));
    const int32_t v = clampMidi(std::min(127, velocityAtY(at.y)));
    resetEdgeScroll();
    // Each press is an edit of its own: Undo takes back only the last one.
    gestureCopied = false;
    const bool menuButton = (b & kRButton) || (b & kApple);
    if (at.x > width() - kMenuStrip && menuButton) {
        if (editor)
            editor->buildProgramMenu(program);
        return;
    }
    IVsEditor* notices = editor ? static_cast<IVsEditor*>(editor) : sampler->getEditorController();
    VstSamplerPatch* holder = nullptr;
    VstSample* zone = findSampleAt(program, k, v, holder);
    if (!zone) {
        if (menuButton) {
            if (editor)
                editor->buildProgramMenu(program);
            return;
        }
        // Taken before events are polled below, so that it describes this press.
        const bool twice = context->isDoubleClick();
        if (program->countSelectedSamples() > 0) {
            const bool changed = program->deselectAll();
            if (changed) {
                if (notices)
                    notices->onProgramChanged(kVsEditZoneChanged);
                setDirty(true);
                CFrame::pollEvents();
                // Polling can let the shown program change, so it is checked before the program is
                // used again.
                if (!gestureHolds(program, nullptr))
                    return;
            }
        }
        if (twice) {
            if (editor)
                editor->onProgramMenu(program, "Program", "Rename");
            return;
        }
        rubberBand(context, at, program, program, nullptr, false, true);
        return;
    }
    // A press on an unselected zone drops the old selection. A selected zone keeps it, so that a
    // whole group can be moved by one of its zones.
    if (!zone->isSelected() && !(b & (kControl | kRButton)))
        sampler->deselectAllPrograms();
    // Ctrl flips the pressed zone, and the band that follows applies the same new state: starting
    // on a selected zone deselects, starting on an unselected one selects.
    if ((b & kLButton) && (b & kControl) && b != kSplitAtKey && b != kSplitAtVelocity) {
        const bool state = !zone->isSelected();
        sampler->setSampleSelected(zone, state, true);
        if (state)
            sampler->setEditSample(zone);
        setDirty(true);
        rubberBand(context, at, holder, program, zone, true, state);
        return;
    }
    if (menuButton) {
        if (editor)
            editor->buildSampleMenu(zone);
        return;
    }
    bool twice = false;
    {
        // The batch flag is set around the selection and its notice, then goes back to its
        // previous value rather than to false, as a caller may have set it already.
        const bool old = notices ? notices->setBatchFlag(true) : false;
        sampler->setEditSample(zone);
        if (sampler->setSampleSelected(zone, true, true))
            setDirty(true);
        if (notices) {
            notices->onProgramChanged(kVsEditZoneChanged);
            notices->setBatchFlag(old);
        }
        twice = context->isDoubleClick();
    }
    CFrame::pollEvents();
    // The zone is used from here on, so it must still be in the program after the polling.
    if (!gestureHolds(program, zone))
        return;
    if (twice) {
        if (editor)
            editor->onSampleMenu(zone, "Sample", "Rename");
        return;
    }
    // A locked map still allows selecting, menus and renaming; splitting, resizing and moving end
    // here.
    if (locked)
        return;
    if (b == kSplitAtKey || b == kSplitAtVelocity) {
        if (editor)
            editor->splitZonesAt(k, v, b == kSplitAtKey ? 0 : 2, 0);
        setDirty(true);
        setCursor(0);
        return;
    }
    const CRect zr = zoneRect(zone);
    const int32_t g = edgeGrab();
    const bool left = (b & kLButton) != 0;
    const int32_t before = dragState;
    // Corners are tested before sides because the corner squares overlap the side strips. In a
    // zone smaller than two corners the bottom right one wins.
    if (left && at.x >= zr.right - kCorner && at.y >= zr.bottom - kCorner) {
        setCursor(7);
        resizeGesture(context, program, zone, kKeyHighEdge | kVelocityLowEdge, (b & kShift) != 0);
    } else if (left && at.x <= zr.left + kCorner && at.y <= zr.top + kCorner) {
        setCursor(7);
        resizeGesture(context, program, zone, kKeyLowEdge | kVelocityHighEdge, (b & kShift) != 0);
    } else if (left && (at.x >= zr.right - g || at.x <= zr.left + g)) {
        setCursor(5);
        // In narrow zones both sides are within reach, so the distance to the right edge decides.
        // With edges at 100 and 110, x = 101 takes the low key and x = 103 the high key.
        resizeGesture(context, program, zone, at.x < zr.right - kCorner ? kKeyLowEdge : kKeyHighEdge,
                      (b & kShift) != 0);
    } else if ((zr.top + g < at.y && at.y < zr.bottom - g) || !left) {
        if (sampler->isMoveOnlyWithShift() && !(b & kShift)) {
            setCursor(0);
            return;
        }
        setCursor(9);
        moveGesture(context, at, program, zone, zr);
    } else {
        setCursor(6);
        resizeGesture(context, program, zone, at.y < zr.bottom - kCorner ? kVelocityHighEdge : kVelocityLowEdge,
                      (b & kShift) != 0);
    }
    // Only the view's own fields are used after a gesture, since it may have ended because its
    // program or zone is gone.
    setCursor(0);
    // Resizing and moving leave their state set when their loops end; clearing it here returns the
    // tool tip to its normal text.
    if (dragState != before || dragState != kIdle) {
        dragState = kIdle;
        setDirty(true);
    }
}

void KeyZonesView::resizeGesture(CDrawContext* context, VstSamplerPatch* program, VstSample* zone, int32_t edges,
                                 bool shift)
{
    VstSamplerPatch* holder = keyzonesediting::holderOf(program, zone);
    // Without Shift the other zones of this patch leave the selection and the pressed zone is
    // resized alone. With Shift the whole selection takes part.
    if (!shift && holder)
        holder->deselectAll();
    sampler->setSampleSelected(zone, true, true);
    IVsEditor* notices = editor ? static_cast<IVsEditor*>(editor) : sampler->getEditorController();
    const URect& r = getSize();
    while (context->getMouseButtons() & kLButton) {
        UPoint now;
        context->getMouseLocation(now);
        now = UPoint(now.x - r.left, now.y - r.top);
        // Scrolling comes first, since it changes which key and velocity lie under the pointer.
        scrollAtEdges(now);
        const int32_t key = clampMidi(std::min(127, keyAtZoneX(now.x)));
        const int32_t velocity = clampMidi(velocityAtY(now.y));
        int32_t keyLow = zone->keyLow, keyHigh = zone->keyHigh;
        int32_t velocityLow = zone->velocityLow, velocityHigh = zone->velocityHigh;
        // An edge stops at the opposite one instead of passing it: with zone 60 to 72, dragging
        // the low edge to key 80 gives 72.
        if (edges & kKeyLowEdge)
            keyLow = std::min(zone->keyHigh, key);
        if (edges & kKeyHighEdge)
            keyHigh = std::max(zone->keyLow, key);
        if (edges & kVelocityHighEdge)
            velocityHigh = std::max(zone->velocityLow, velocity);
        if (edges & kVelocityLowEdge)
            velocityLow = std::min(zone->velocityHigh, velocity);
        // A press that changes nothing takes no undo copy and sends no notice.
        if (keyLow != zone->keyLow || keyHigh != zone->keyHigh || velocityLow != zone->velocityLow ||
            velocityHigh != zone->velocityHigh) {
            takeUndoOnce(program);
            if (!shift) {
                if (keyLow != zone->keyLow)
                    setZoneEdge(zone, kNoteLowParameter, keyLow);
                if (keyHigh != zone->keyHigh)
                    setZoneEdge(zone, kNoteHighParameter, keyHigh);
                if (velocityLow != zone->velocityLow)
                    setZoneEdge(zone, kVelocityLowParameter, velocityLow);
                if (velocityHigh != zone->velocityHigh)
                    setZoneEdge(zone, kVelocityHighParameter, velocityHigh);
            } else {
                // The pressed zone's changes become deltas for the selection, so other zones
                // change by the same amounts and do not jump to the pointer. This path tells of
                // the edit zone itself, hence the test for Shift at the notice below.
                resizeSelectedSamples(program, keyLow - zone->keyLow, keyHigh - zone->keyHigh,
                                      velocityLow - zone->velocityLow, velocityHigh - zone->velocityHigh);
            }
            sampler->programChanged(program, false);
            if (!shift && notices)
                notices->onProgramChanged(kVsEditZoneChanged);
            dragState = kResizing;
            setDirty(true);
        }
        if (!pollAndCheck(context, program, zone))
            break;
    }
}

void KeyZonesView::moveGesture(CDrawContext* context, const UPoint& at, VstSamplerPatch* program, VstSample* zone,
                               const CRect& zr)
{
    // Keeps the grip: the offset leads from the pointer to one pixel inside the zone's top left
    // corner. With the left edge at 100 and a press at 130, ox is -29, so a resting pointer gives
    // 101 and the first key stays.
    const int32_t ox = zr.left - at.x + 1, oy = zr.top - at.y + 1;
    dragKeyFrom = zone->keyLow;
    dragVelocityFrom = zone->velocityLow;
    dragKeyTo = dragVelocityTo = 0;
    const int32_t keySpan = zone->keyHigh - zone->keyLow;
    const int32_t velocitySpan = zone->velocityHigh - zone->velocityLow;
    const bool shiftOnlyMoves = sampler->isMoveOnlyWithShift();
    bool fine = false;
    int32_t ax = 0, ay = 0;
    enum { kFree, kKeysOnly, kVelocitiesOnly } lock = kFree;
    const URect& r = getSize();
    while (context->getMouseButtons() & (kLButton | kMButton)) {
        UPoint now;
        context->getMouseLocation(now);
        now = UPoint(now.x - r.left, now.y - r.top);
        scrollAtEdges(now);
        const int32_t held = modifiersNow();
        int32_t tx = now.x + ox, ty = now.y + oy;
        // Shift slows the movement from the point where it is first held, and this lasts until the
        // gesture ends. When Shift is required for moving at all, it cannot have this second
        // meaning.
        if (!fine && (held & kShift) && !shiftOnlyMoves) {
            fine = true;
            ax = tx;
            ay = ty;
        }
        if (fine) {
            // 40 pixels from the anchor count as 10 across, and 30 as 5 up or down.
            tx = ax + (tx - ax) / 4;
            ty = ay + (ty - ay) / 6;
        }
        tx = std::min(tx, width());
        int32_t keyLow = clampMidi(keyAtZoneX(tx));
        // Keeps the zone's width at the top of the range: with a span of 12, a low key of 120
        // becomes 115.
        if (keyLow + keySpan > 127)
            keyLow = 127 - keySpan;
        const int32_t top = std::min(127, velocityAtY(ty));
        // The top edge must leave room for the velocity span, so with a span of 40 a pointer at 30
        // gives 40 and the low end rests at 0. Below the visible range the top edge is held at
        // velocityBase.
        const int32_t velocityHigh = top >= velocityBase ? std::max(top, velocitySpan) : velocityBase;
        // Measured from where the zone is now, not from where it began. If the group stops at a
        // limit, the remaining distance is simply tried again on the next pass.
        int32_t dk = keyLow - zone->keyLow, dv = velocityHigh - zone->velocityHigh;
        if (dk != 0 || dv != 0) {
            if (held & kControl) {
                if (lock == kFree) {
                    // The larger delta picks the axis when Ctrl is first seen with a movement; a
                    // tie goes to the keys. The lock holds until a movement without Ctrl frees it.
                    lock = std::abs(dv) > std::abs(dk) ? kVelocitiesOnly : kKeysOnly;
                    setCursor(lock == kVelocitiesOnly ? 6 : 5);
                }
            } else if (lock != kFree) {
                lock = kFree;
                setCursor(9);
            }
            if (lock == kKeysOnly)
                dv = 0;
            if (lock == kVelocitiesOnly)
                dk = 0;
            if (dk != 0 || dv != 0) {
                takeUndoOnce(program);
                dragState = kMoving;
                sampler->setEditSample(zone);
                // Alt leaves the root keys in place. It is read on each pass, so it can be pressed
                // or released in mid-drag.
                moveSelectedSamples(program, dk, dv, !(held & kAlt));
                sampler->programChanged(program, false);
                // Taken from the zone after the move, so the tool tip shows the position reached
                // within the limits and not the one asked for.
                dragKeyTo = zone->keyLow;
                dragVelocityTo = zone->velocityLow;
            }
        }
        if (!pollAndCheck(context, program, zone))
            break;
    }
}

void KeyZonesView::rubberBand(CDrawContext* context, const UPoint& at, VstSamplerPatch* patch,
                              VstSamplerPatch* program, VstSample*, bool toggle, bool state)
{
    // The fixed corner is kept as key and velocity rather than as pixels, so it stays on its cell
    // while the map scrolls.
    const int32_t ka = clampMidi(keyAtZoneX(at.x));
    const int32_t va = clampMidi(std::min(127, velocityAtY(at.y)));
    dragState = kSelecting;
    dragKeyFrom = dragKeyTo = ka;
    dragVelocityFrom = dragVelocityTo = va;
    context->setFrameColor(kWhiteCColor);
    IVsEditor* notices = editor ? static_cast<IVsEditor*>(editor) : sampler->getEditorController();
    const URect& r = getSize();
    // No clamped position equals -1, so the first pass always runs and a click without movement
    // still covers one cell.
    int32_t lastKey = -1, lastVelocity = -1;
    while (context->getMouseButtons() & kLButton) {
        UPoint now;
        context->getMouseLocation(now);
        now = UPoint(now.x - r.left, now.y - r.top);
        const int32_t first = firstKey;
        const bool scrolled = scrollAtEdges(now);
        const int32_t kb = clampMidi(keyAtZoneX(now.x));
        const int32_t vb = clampMidi(velocityAtY(now.y));
        if (first != firstKey || kb != lastKey || vb != lastVelocity) {
            lastKey = kb;
            lastVelocity = vb;
            const int32_t keyMin = std::min(ka, kb), keyMax = std::max(ka, kb);
            const int32_t velocityMin = std::min(va, vb), velocityMax = std::max(va, vb);
            dragKeyFrom = keyMin;
            dragVelocityFrom = velocityMin;
            dragKeyTo = keyMax;
            dragVelocityTo = velocityMax;
            // Toggling applies the given state only within the patch of the pressed zone;
            // otherwise the selection is made over the whole program.
            const bool changed =
                toggle ? patch->selectSamplesInArea(keyMin, keyMax + 1, velocityMin, velocityMax, state, sampler)
                       : program->selectOnlySamplesInArea(keyMin, keyMax + 1, velocityMin, velocityMax + 1, true,
                                                          sampler);
            // The band snaps to whole cells, hence the + 1 on the high key and velocity. The
            // higher velocity gives the top side, and clamping keeps the band inside the view when
            // the fixed corner has scrolled out.
            const CRect cell(std::clamp(int32_t(getZoneX(keyMin)), 0, width()),
                             std::clamp(yOfVelocity(velocityMax + 1), 0, height()),
                             std::clamp(int32_t(getZoneX(keyMax + 1)), 0, width()),
                             std::clamp(yOfVelocity(velocityMin), 0, height()));
            if (!band)
                band = new URubberBand(this, cell, now, kRubberBandStyle);
            else
                band->setRect(cell, now, false);
            // The band is drawn with the view, so every repaint keeps it.
            invalidate();
            if (changed || scrolled)
                setDirty(true);
            if (changed && notices)
                notices->onProgramChanged(kVsEditZoneChanged);
        }
        // The band needs no particular zone to survive, but a toggling band uses its patch again
        // on the next pass, so that must still belong to the program. The program is checked first
        // because containsPatch is called on it.
        if (!pollAndCheck(context, program, nullptr) || (toggle && !program->containsPatch(patch, true) && patch != program))
            break;
    }
    // Every way out of the loop comes here. The reference is given up and the field cleared, so
    // that later drawing and the next band start without it.
    if (band) {
        band->release();
        band = nullptr;
    }
    invalidate();
    setDirty(true);
    dragState = kIdle;
}

// ---- hover, tool tips and drops ------------------------------------------------------------------

bool KeyZonesView::onMouseMove(const UPoint& where)
{
    // The position is already in view coordinates here, unlike that of a press. The cursors follow
    // the gestures a press would start, so changes to the zones of mouse() belong here too.
    VstSamplerPatch* program = currentProgram();
    if (!getMouseEnabled() || locked || !program)
        return true;
    const int32_t held = modifiersNow() & (kShift | kAlt | kControl);
    // Ctrl without Alt only changes the selection, so no edit cursor is shown.
    if ((held & kControl) && !(held & kAlt)) {
        setCursor(0);
        return true;
    }
    VstSamplerPatch* holder = nullptr;
    VstSample* zone = findSampleAt(program, clampMidi(keyAtZoneX(where.x)), velocityAtY(where.y), holder);
    if (!zone) {
        setCursor(0);
        return true;
    }
    // With the split modifiers the cursor tells the direction: 5 for a split between keys, 6 for
    // one between velocities, wherever in the zone the pointer is.
    if (held == (kControl | kAlt)) {
        setCursor(5);
        return true;
    }
    if (held == (kShift | kControl | kAlt)) {
        setCursor(6);
        return true;
    }
    const CRect zr = zoneRect(zone);
    const int32_t g = edgeGrab(), x = where.x, y = where.y;
    // Corners come first, as in the press. What remains is the inside (9), then the top and bottom
    // (6), and last the left and right sides (5).
    if ((x >= zr.right - kCorner && y >= zr.bottom - kCorner) || (x <= zr.left + kCorner && y <= zr.top + kCorner))
        setCursor(7);
    else if (x > zr.left + g && x < zr.right - g && y > zr.top + g && y < zr.bottom - g)
        setCursor(9);
    else if (x > zr.left + g && x < zr.right - g)
        setCursor(6);
    else
        setCursor(5);
    return true;
}

bool KeyZonesView::onMouseExit()
{
    setCursor(0);
    return true;
}

void KeyZonesView::getTooltip(FString& out, const UPoint& where)
{
    toolTip = "";
    if (where.x < 0 || where.y < 0 || where.x >= width() || where.y >= height()) {
        out = toolTip;
        return;
    }
    // An import drag over the map takes precedence over the texts for gestures and zones.
    if (describeDrag(toolTip)) {
        out = toolTip;
        return;
    }
    const int32_t key = clampMidi(keyAtZoneX(where.x));
    const int32_t velocity = clampMidi(velocityAtY(where.y));
    const std::string keyName = noteName(key);
    FString line;
    line.printf("Key: %s (%d), Vel.:%d", keyName.c_str(), key, velocity);
    // The drag fields mean different things by state: start and current low ends while moving,
    // sorted corners of the area while selecting.
    switch (dragState) {
    case kResizing:
        toolTip = "Resize Sample(s)\n";
        toolTip.appendString(line);
        break;
    case kMoving:
        toolTip.printf("Move Sample(s)\nFrom Key: %s (%d), Vel.:%d\nTo     Key: %s (%d), Vel.: %d  (%d %d)",
                       noteName(dragKeyFrom).c_str(), dragKeyFrom, dragVelocityFrom, noteName(dragKeyTo).c_str(),
                       dragKeyTo, dragVelocityTo, dragKeyTo - dragKeyFrom, dragVelocityTo - dragVelocityFrom);
        break;
    case kSelecting:
        toolTip.printf("Sample(s) Selection\nKey: [%s - %s] (%d - %d)\nVel.: [%d - %d]", noteName(dragKeyFrom).c_str(),
                       noteName(dragKeyTo).c_str(), dragKeyFrom, dragKeyTo, dragVelocityFrom, dragVelocityTo);
        break;
    default: {
        VstSamplerPatch* holder = nullptr;
        if (VstSample* zone = findSampleAt(currentProgram(), key, velocity, holder)) {
            char name[128] = {}, volume[64] = {}, pan[64] = {};
            zone->getName(name);
            zone->getParameterDisplay(kVolumeParameter, volume);
            zone->getParameterDisplay(kPanParameter, pan);
            toolTip.printf("%s [%s-%s]\nKey:[%s-%s] R:%s Vel.:[%d-%d]\n", name, volume, pan,
                           noteName(zone->keyLow).c_str(), noteName(zone->keyHigh).c_str(),
                           noteName(zone->rootKey).c_str(), zone->velocityLow, zone->velocityHigh);
        }
        // The pointer's key and velocity are appended even where no zone lies below.
        toolTip.appendString(line);
    }
    }
    out = toolTip;
}

// Returns false only while the mouse is disabled. Otherwise the drop counts as handled, even when
// nothing could be imported.
bool KeyZonesView::onDropFiles(char** paths, int32_t count, int32_t, const UPoint& where)
{
    if (!getMouseEnabled())
        return false;
    VstSamplerPatch* program = currentProgram();
    if (!program || !paths || count <= 0)
        return true;
    const URect& r = getSize();
    const int32_t key = clampMidi(keyAtZoneX(where.x - r.left));
    VstSamplerPatch::KeyPlacement placement;
    // The placement starts as the single key under the pointer with the full velocity range.
    placement.keyLow = placement.keyHigh = key;
    placement.velocityLow = 0;
    placement.velocityHigh = 127;
    // Taken directly, since a drop is a single edit and not a mouse gesture with repeated changes.
    // It must come before the import alters the program.
    if (VstSamplerClipboard* clipboard = sampler->getClipboard())
        clipboard->takeUndoSnapshot(program);
    // The import wants plain pointers, so this vector owns the paths until the call is over.
    // Growing it moves the owners but not the paths, which keeps the pointers in the list valid.
    std::vector<std::unique_ptr<VstPath>> owned;
    std::vector<const VstPath*> list;
    for (int32_t i = 0; i < count; ++i)
        if (paths[i]) {
            owned.push_back(std::make_unique<VstPath>(paths[i]));
            list.push_back(owned.back().get());
        }
    if (list.empty())
        return true;
    if (program->importFiles(list.data(), int32_t(list.size()), placement, false, true, sampler))
        setDirty(true);
    return true;
}
