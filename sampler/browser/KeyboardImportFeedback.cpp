/*
 * Maps a drag of import items over the keyboard to import options, outlines the receiving keys and
 * posts the import on the drop. ImportDragState carries the items and options for both this
 * feedback and the key-zone map's. On a move chooseMapping fills the options, draw reads them
 * back, and the tip is refreshed. ImportDragHandler links the views to this: it makes the feedback
 * that suits the view, then finds that feedback's state again through the drag pack for the tip
 * and the drop.
 */
#include "sampler/browser/KeyboardImportFeedback.h"

#include <algorithm>

#include "framework/core/FInitializer.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UToolTipCollection.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/KeyZonesDragFeedback.h"
#include "sampler/editor/IImportDragHandler.h"
#include "sampler/editor/IKeyZonesDragView.h"
#include "sampler/editor/KeyboardView.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

VstSamplerPatch* currentProgramOf(VstSampler* sampler)
{
    VstSamplerPatch* edited = sampler ? sampler->getEditPatch() : nullptr;
    return edited ? edited->getProgramPatch() : nullptr;
}

// The fallback colour is used both when there is no scheme and when the scheme lacks the name.
UColor schemeColor(const char* name, const UColor& otherwise)
{
    UColor color;
    UScheme* scheme = UScheme::getDefault();
    return scheme && scheme->findNamedColor(name, color) ? color : otherwise;
}

// An outline's bounds (their right and bottom included) grown by a pixel on each side.
URect grownBounds(const UPolygon& outline)
{
    // The polygon's right edge is inclusive, the rectangle's exclusive: bounds from 10 to 20 grow
    // to 9 and 22, not 21.
    const URect& b = outline.getBounds();
    return URect(b.left - 1, b.top - 1, b.right + 2, b.bottom + 2);
}

// An empty area is replaced, so the result does not depend on where the empty rectangle happens to
// lie.
void join(URect& area, const URect& r)
{
    if (area.isEmpty())
        area = r;
    else
        area.join(r);
}

} // namespace

// ---- the shared state -------------------------------------------------------------------------

ImportDragState::ImportDragState(ImportItems* dragged, VstSampler* s)
    : items(dragged), options(s), sampler(s), fillColor(schemeColor("keyboardDrag1", UColor(0xFF9C13))),
      frameColor(schemeColor("keyboardDrag2", UColor::standard(0)))
{
    // The destructor gives this reference back; whoever passed the items keeps and releases its
    // own.
    if (items)
        items->addReference();
    options.setTarget(currentProgramOf(sampler));
    options.setUseRootKey(false);
    // Stays unsettled through the drag; drop settles the options just before posting.
    options.setSettled(false);
}

ImportDragState::~ImportDragState()
{
    if (items)
        items->removeReference();
}

// Both ends of the range are the first key. How far the items spread beyond it follows from the
// mode and keysPerSample, which is why draw works those out itself.
void ImportDragState::setMapping(int32_t key, int32_t mode, int32_t keysPerSample)
{
    ZoneRange range;
    range.keyLow = range.keyHigh = key;
    range.velocityLow = 0;
    range.velocityHigh = 127;
    options.setRange(range);
    options.setMappingMode(mode);
    options.setKeysPerSample(keysPerSample);
}

int32_t ImportDragState::countItems() const { return items ? items->getItemCount() : 0; }

// Key, mode and width are taken as the last setMapping left them; the target, the settled flag and
// undo are set here. Without items or a current program nothing is posted.
int32_t ImportDragState::drop()
{
    options.setTarget(currentProgramOf(sampler));
    if (!items || !options.getTarget())
        return 0;
    options.setSettled(true);
    options.setUndoable(true);
    return items->postImport(options) ? 2 : 0;
}

void ImportDragState::refreshTip(UView* view, const UPoint& local)
{
    UWindow* window = view ? view->getWindow() : nullptr;
    if (!window)
        return;
    UPoint p = local;
    // The tip is looked up in window coordinates while the drag reports the view's own; the copy
    // leaves the caller's point unchanged.
    view->localToWindow(p);
    UToolTipCollection::instance().updateTip(window, p);
}

// Without a controller no modifier counts as held, which gives the plain mapping.
int32_t ImportDragState::modifiers()
{
    UController* controller = UController::getInstance();
    return controller ? controller->getModifiers() : 0;
}

// The area is passed in because this is static: either feedback hands over its own drawnArea to be
// extended.
void ImportDragState::frame(UDrawPort& port, const URect& r, const UColor& color, URect& area)
{
    port.setPen(UPen(color));
    port.frameRect(r);
    join(area, r);
}

// The key must already have the mapping's colour. The result can run past the last key, so callers
// check it before drawing.
int32_t ImportDragState::nextMappedKey(int32_t mode, int32_t key)
{
    const int32_t note = KeyPitch::noteOf(key);
    // E (4) and B (11) have a white key directly above them: from 60 the walk is 62, 64, 65, 67,
    // 69, 71, 72.
    if (mode == ImportOptions::kMapWhiteKeys)
        return key + (note == 4 || note == 11 ? 1 : 2);
    // D sharp (3) and A sharp (10) have two white keys above them: from 61 the walk is 63, 66, 68,
    // 70, 73.
    return key + (note == 3 || note == 10 ? 3 : 2);
}

std::vector<URect> ImportDragState::velocityBands(const URect& column, int32_t n)
{
    std::vector<URect> bands;
    const int32_t height = column.getHeight();
    // A column under two pixels has no room for a band.
    const int32_t c = std::min(height / 2, n);
    if (c <= 0)
        return bands;
    // Kept fractional so that rounding does not add up. A height of 100 with three bands gives
    // tops 0, 33, 66 and bottoms 34, 67, 100. When the division is even, the last band ends a
    // pixel below the column: 10 high with two bands gives 0 to 6 and 5 to 11.
    const double h = double(height) / c;
    for (int32_t j = 0; j < c; ++j) {
        const auto top = int32_t(j * h);
        bands.emplace_back(column.left, column.top + top, column.right, column.top + int32_t(top + h + 1));
    }
    return bands;
}

// ---- the keyboard's feedback ------------------------------------------------------------------

KeyboardImportFeedback::KeyboardImportFeedback(ImportItems* items, VstSampler* sampler) : state(items, sampler) {}

bool KeyboardImportFeedback::chooseMapping(KeyboardView& keyboard, const UPoint& point)
{
    // The mapping follows the pointer's share of the keyboard's height: none to share.
    const int32_t height = keyboard.getSize().getHeight();
    if (height <= 0)
        return false;
    int32_t velocity = 0;
    int32_t start = std::min(keyboard.getKeyAt(point, velocity), KeyboardView::kKeyCount - 1);
    const int32_t n = state.countItems();
    // Scaled so that e reaches 0.75 at 45 percent of the height: on a keyboard 100 pixels high,
    // stacking begins at y = 45 and the chromatic widths share the part above.
    const double e = point.y / (height * 0.6);
    const int32_t held = ImportDragState::modifiers();
    const bool ctrl = held & kModifierCtrl, shift = held & kModifierShift;
    int32_t mode, keys = 1;
    if (n >= 2 && e >= 0.75) {
        // Stacked on one key, under the pointer as a piano lays the keys out.
        start = std::clamp(keyboard.keyAtX(point.x), 0, KeyboardView::kKeyCount - 1);
        mode = ctrl ? ImportOptions::kMapOverlapping : ImportOptions::kMapVelocity;
    } else if (ctrl) {
        // The mode follows the start key's own colour, which nextMappedKey relies on.
        mode = KeyPitch::isBlackKey(start) ? ImportOptions::kMapBlackKeys : ImportOptions::kMapWhiteKeys;
    } else {
        // With a height of 100 and y = 9, e is 0.15 and o is int(0.8 * 18) = 14, which gives 12 *
        // 14 - 132 = 36 keys.
        mode = ImportOptions::kMapChromatic;
        // The higher the pointer, the wider each item's range: 1 to 12 keys, then whole octaves to 72.
        auto o = int32_t((0.75 - e) / 0.75 * 18);
        // Shift makes the ranges narrower: the 14 above becomes 9, so 10 keys instead of 36.
        if (shift && o > 2)
            o = int32_t(o / 1.5);
        // The top edge yields 18 and would give 84 keys; a single item held low yields a negative
        // step, which becomes one key.
        o = std::clamp(o, 0, 17);
        // Steps 11 and 12 both give 12 keys; from there each step adds an octave up to 72 at step
        // 17.
        keys = o < 12 ? o + 1 : 12 * o - 132;
    }
    state.setMapping(start, mode, keys);
    return true;
}

void KeyboardImportFeedback::updateFeedback(UDragPack*, UView* view, const UPoint& point)
{
    auto* keyboard = dynamic_cast<KeyboardView*>(view);
    if (!keyboard || !chooseMapping(*keyboard, point))
        return;
    // Must follow chooseMapping, whose options it draws; the tip then describes the same ones.
    draw(*keyboard);
    ImportDragState::refreshTip(view, point);
}

void KeyboardImportFeedback::draw(KeyboardView& keyboard)
{
    UDrawPort port(&keyboard);
    const int32_t n = state.countItems();
    const int32_t start = state.options.getRange().keyLow;
    const int32_t k = std::max(1, state.options.getKeysPerSample());
    // Items that would land past the last key shown have nothing to outline.
    const int32_t last = keyboard.getLastShownKey();
    UPolygon outline;
    // The polygon is shared between calls, so after a call it still holds the outline just drawn;
    // the white and black case reads its width from there.
    const auto drawOutline = [&](int32_t a, int32_t b, int32_t inset, const UColor& color) {
        keyboard.keyRangeOutline(a, b, inset, outline);
        port.setPen(UPen(color));
        port.drawPolyline(outline);
        join(drawnArea, grownBounds(outline));
    };
    switch (state.options.getMappingMode()) {
    case ImportOptions::kMapChromatic:
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = start + j * k;
            if (a > last)
                break;
            // From key 60 with 12 keys each, the second item covers 72 to 83; a range that would
            // pass the last key is cut there.
            const int32_t b = std::min(a + k - 1, KeyboardView::kKeyCount - 1);
            drawOutline(a, b, 1, state.fillColor);
            drawOutline(a, b, 2, state.frameColor);
        }
        break;
    case ImportOptions::kMapWhiteKeys:
    case ImportOptions::kMapBlackKeys: {
        int32_t c = start;
        for (int32_t j = 0; j < n && c <= last; ++j) {
            drawOutline(c, c, 1, state.fillColor);
            // A key outlined this narrowly has no room for a second line inside.
            if (outline.getBounds().getWidth() > 2)
                drawOutline(c, c, 2, state.frameColor);
            c = ImportDragState::nextMappedKey(state.options.getMappingMode(), c);
        }
        break;
    }
    case ImportOptions::kMapOverlapping: {
        URect column = keyboard.keyRect(start);
        port.setBrush(UBrush(state.fillColor));
        port.fillRect(column);
        ImportDragState::frame(port, column, state.frameColor, drawnArea);
        if (column.getWidth() > 6) {
            column.inset(2);
            ImportDragState::frame(port, column, state.frameColor, drawnArea);
        }
        break;
    }
    case ImportOptions::kMapVelocity: {
        const URect column = keyboard.keyRect(start);
        for (URect band : ImportDragState::velocityBands(column, n)) {
            ImportDragState::frame(port, band, state.fillColor, drawnArea);
            band.inset(1);
            ImportDragState::frame(port, band, state.frameColor, drawnArea);
        }
        // Covers the extra pixel the last band can reach below the column, and the column itself
        // if it was too low for bands.
        join(drawnArea, URect(column.left, column.top, column.right, column.bottom + 1));
        break;
    }
    default:
        break;
    }
}

// ---- the editor's views ----------------------------------------------------------------------

namespace {

// Holds no state of its own, so one instance serves all views: what the tip and the drop need is
// read from the feedback of the drag in progress.
class ImportDragHandler final : public IImportDragHandler
{
public:
    IDragFeedback* makeFeedback(UDragPack* pack, UView* view, VstSampler* sampler) override
    {
        const bool keyboard = dynamic_cast<KeyboardView*>(view) != nullptr;
        // Other views are turned down before any items are built from the drag.
        if (!keyboard && !dynamic_cast<IKeyZonesDragView*>(view))
            return nullptr;
        ImportItems* items = ImportItems::fromDragData(pack, sampler);
        if (!items)
            return nullptr;
        IDragFeedback* feedback = keyboard ? static_cast<IDragFeedback*>(new KeyboardImportFeedback(items, sampler))
                                           : new KeyZonesDragFeedback(items, sampler);
        // The feedback's state holds its own reference by now; keeping this one would leak the
        // items.
        items->removeReference();
        return feedback;
    }
    int32_t drop(UDragPack* pack, UView* view) override
    {
        // Done first, so the map leaves its drag state even when nothing is imported.
        if (auto* map = dynamic_cast<IKeyZonesDragView*>(view))
            map->setDragState(0);
        ImportDragState* state = pack ? stateOf(pack->getFeedback(), view) : nullptr;
        return state ? state->drop() : 0;
    }
    bool describe(UView* view, FString& text) override
    {
        UDragPack* pack = UDragPack::getCurrent();
        // A view that is not the drag's target gets false, and its text stays untouched.
        if (!pack || !view || pack->getTargetView() != view)
            return false;
        ImportDragState* state = stateOf(pack->getFeedback(), view);
        if (!state)
            return false;
        state->options.getDescription(text);
        return true;
    }

private:
    // Only the view's own kind of feedback knows what a drop there means.
    static ImportDragState* stateOf(IDragFeedback* feedback, UView* view)
    {
        // The view decides which feedback type is accepted; a feedback of another kind gives null,
        // so the drop returns 0.
        if (dynamic_cast<KeyboardView*>(view)) {
            auto* own = dynamic_cast<KeyboardImportFeedback*>(feedback);
            return own ? &own->state : nullptr;
        }
        if (dynamic_cast<IKeyZonesDragView*>(view)) {
            auto* own = dynamic_cast<KeyZonesDragFeedback*>(feedback);
            return own ? &own->state : nullptr;
        }
        return nullptr;
    }
};

bool installHandler()
{
    KeyboardImportFeedback::installDragHandler();
    return true;
}

// Installs the handler during static initialization, with no explicit call needed.
FInitializer importDragHandlerHook(&installHandler, "ImportDragHandler");

} // namespace

void KeyboardImportFeedback::installDragHandler()
{
    // Function static, so repeated calls install the same object and it outlives the drags.
    static ImportDragHandler handler;
    IImportDragHandler::install(&handler);
}
