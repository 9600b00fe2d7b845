/*
 * Shows the sampler's programs, folders and zones as an indented tree and turns presses, the wheel
 * and drops into selection, editing, menus and imports. No list of rows is kept: a row is a
 * number, found by walking the tree again, so listWalk and countRows must agree on which rows
 * exist. The scroll position and the zoom both run from 0 to 1, and the zoom picks the row height
 * and font from a table. When a press or the wheel changes what is shown, tellListener lets the
 * page's controller update its navigation. Zone drags go through one installed handler and are
 * refused without it, while file drops do not need it.
 */
#include "sampler/editor/VsListView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Shared by all list views and null until install is called. Only the plain pointer is kept, so a
// handler must stay alive until another one or null is installed.
IListDragHandler* gListDragHandler = nullptr;

constexpr CColor kListBackground{20, 20, 30, 255};
constexpr CColor kListTreeLine{127, 127, 127, 255};
constexpr CColor kListBoxSign{0, 0, 0, 255};
constexpr CColor kListEditFrame{84, 152, 191, 255};

struct ListZoomStep
{
    double below;
    int32_t rowHeight, fontId, fontSize;
};
// The bounds must rise from entry to entry, since the first one above the zoom wins. A zoom of
// exactly 0.5 is not below 0.5 and takes the third entry, with rows of 12 pixels.
constexpr ListZoomStep kListZoomSteps[] = {{0.25, 10, 12, 9}, {0.5, 11, 11, 10}, {0.75, 12, 10, 11}, {0.95, 13, 9, 12}};
// The fallback from 0.95 up; its bound is not compared.
constexpr ListZoomStep kListLargest{2.0, 16, 8, 14};

const ListZoomStep& listZoomStep(double zoom)
{
    for (const ListZoomStep& s : kListZoomSteps)
        if (zoom < s.below)
            return s;
    return kListLargest;
}

CColor listColorOf(const UColor& c)
{
    // Red is in the lowest byte, then green, then blue: 0xBF9854 gives 84, 152, 191. The result is
    // always opaque.
    const int32_t rgb = c.getColorRef();
    return CColor{uint8_t(rgb & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t((rgb >> 16) & 0xFF), 255};
}

bool listHasContent(const VstSamplerPatch* patch) { return patch->getChildCount() > 0 || patch->getSampleCount() > 0; }

// The next child of the parent after the patch that holds a program or folder.
VstSamplerPatch* listNextSibling(const VstSamplerPatch* patch)
{
    VstSamplerPatch* parent = patch ? patch->getParent() : nullptr;
    if (!parent)
        return nullptr;
    // Child slots can be empty, so the search steps over null ones instead of taking the next
    // index.
    for (int32_t i = parent->indexOfChild(patch) + 1; i < parent->getChildCount(); ++i)
        if (VstSamplerPatch* next = parent->getChild(i))
            return next;
    return nullptr;
}

// Whether a patch's tree line goes on below its row.
bool listLineContinues(const VstSamplerPatch* patch)
{
    VstSamplerPatch* parent = patch->getParent();
    // A patch's zones are listed after its child patches, so the line of the last child still goes
    // on when the parent has zones of its own.
    return listNextSibling(patch) || (parent && parent->getSampleCount() > 0);
}

bool listSamplesLoaded(VstSamplerPatch* patch) { return patch->countUnloadedSamples(false, false) == 0; }

void listLine(CDrawContext* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    c->moveTo(UPoint(x0, y0));
    c->lineTo(UPoint(x1, y1));
}

// Every row in list order: the visitor answers false to stop.
template <typename Visit>
bool listWalkPatch(VstSamplerPatch* patch, int32_t depth, Visit& visit)
{
    // Zone -1 stands for the patch's own row. An open program with a closed folder and two zones
    // gives four rows: the program, the folder, zone 0 and zone 1, the last three one level
    // deeper.
    if (!visit(patch, -1, depth))
        return false;
    // A closed patch hides what it holds but does not end the walk. False means that the visitor
    // wants to stop, and it is passed up through every level.
    if (!patch->isExpanded())
        return true;
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        if (VstSamplerPatch* child = patch->getChild(i))
            if (!listWalkPatch(child, depth + 1, visit))
                return false;
    for (int32_t i = 0; i < patch->getSampleCount(); ++i)
        if (!visit(patch, i, depth + 1))
            return false;
    return true;
}

template <typename Visit>
void listWalk(VstSampler* sampler, Visit visit)
{
    if (!sampler)
        return;
    // Empty program slots take no row, so a row number is not a slot number.
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        if (VstSamplerPatch* program = sampler->getProgramPatch(p))
            if (!listWalkPatch(program, 0, visit))
                return;
}

} // namespace

void IListDragHandler::install(IListDragHandler* handler) { gListDragHandler = handler; }

IListDragHandler* IListDragHandler::get() { return gListDragHandler; }

VsListView::VsListView(const CRect& size, CControlListener* l, int32_t t, VstSampler* s)
    : CControl(size, l, t, nullptr), sampler(s)
{
    // The right button opens the row's menu: the view takes it itself.
    setFlag(8, true);
    UColor frame;
    // Multiplying by 257 stretches 8 bits to 16: 255 becomes 65535 and 84 becomes 21588.
    frame.setRGB16(84 * 257, 152 * 257, 191 * 257);
    focusFrame = listColorOf(UColor::blend(UColor::standard(1), frame, 0.5f));
}

VsListView::~VsListView()
{
    // A drag that was packed but not yet run still holds a reference.
    if (pendingDrag)
        pendingDrag->removeReference();
    // The page's controller forgets the view now.
    CmObject::changed(kDestroyed);
}

int32_t VsListView::notify(FMessage& message) { return CView::notify(message); }

// Focus only alters the frame colour of the edited row, so a redraw is asked for just when the
// state really changes.
void VsListView::focusIn()
{
    if (!focused) {
        focused = true;
        invalidate();
    }
}

void VsListView::focusOut()
{
    if (focused) {
        focused = false;
        invalidate();
    }
}

void VsListView::markDirtyUnless(bool clean)
{
    if (!clean)
        setDirty(true);
}

// Sets the position and zoom without telling the listener, so the controller can call it from its
// own update without being called back. Callers inside the view follow it with tellListener.
void VsListView::setViewArea(double, double y, double, double zoomY)
{
    scrollPosition = std::clamp(y, 0.0, 1.0);
    zoom = std::clamp(zoomY, 0.0, 1.0);
    setDirty(true);
}

int32_t VsListView::getRowHeight() const { return listZoomStep(zoom).rowHeight; }

// ---- rows ---------------------------------------------------------------------------------------

int32_t VsListView::countRows(VstSamplerPatch* patch)
{
    // Null asks for the whole list. An open patch with three zones and two closed folders counts 1
    // + 3 + 2 = 6 rows.
    if (patch) {
        if (!patch->isExpanded())
            return 1;
        int32_t n = 1 + patch->getSampleCount();
        for (int32_t i = 0; i < patch->getChildCount(); ++i)
            if (VstSamplerPatch* child = patch->getChild(i))
                n += countRows(child);
        return n;
    }
    int32_t total = 0;
    if (sampler)
        for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
            if (VstSamplerPatch* program = sampler->getProgramPatch(p))
                total += countRows(program);
    return total;
}

bool VsListView::findRow(int32_t row, VstSamplerPatch*& patch, int32_t& zone, int32_t* depth)
{
    // Both results are cleared first, so a row past the end leaves null and -1. The depth is
    // written only when a row is found.
    patch = nullptr;
    zone = -1;
    if (row < 0)
        return false;
    int32_t at = 0;
    listWalk(sampler, [&](VstSamplerPatch* p, int32_t z, int32_t d) {
        if (at++ < row)
            return true;
        patch = p;
        zone = z;
        if (depth)
            *depth = d;
        return false;
    });
    return patch != nullptr;
}

int32_t VsListView::getFirstVisibleRow()
{
    const int32_t total = countRows(nullptr);
    // Position 1 puts the last page at the bottom of the range: with kPageRows + 40 rows, position
    // 0.5 starts at row 20. A list shorter than a page gives a negative number, which becomes 0,
    // as does an empty list.
    auto first = int32_t((total - kPageRows) * scrollPosition);
    first = std::max(0, std::min(first, total - 1));
    return first;
}

bool VsListView::rowAtPoint(const UPoint& where, Row& row)
{
    const URect& v = getSize();
    const int32_t h = getRowHeight();
    if (where.y < v.top || where.y >= v.bottom)
        return false;
    const int32_t first = getFirstVisibleRow();
    // With rows of 12 pixels, a point 30 pixels below the top is in the row at offset 2, whose top
    // is at 24.
    const int32_t offset = (where.y - v.top) / h;
    if (!findRow(first + offset, row.patch, row.zone, &row.depth))
        return false;
    const int32_t top = v.top + offset * h;
    // The same rectangle as draw gives the row, so that hits and drawing match.
    row.rect = CRect(v.left + 5, top, v.left + v.getWidth() - 1, top + h);
    return true;
}

double VsListView::getVisibleFraction()
{
    const double all = double(countRows(nullptr)) * getRowHeight();
    // Fifty rows of 12 pixels in a view 300 pixels high give 0.5. A list shorter than the view
    // gives more than 1, and an empty one 0 instead of a division by zero.
    return all == 0.0 ? 0.0 : getSize().getHeight() / all;
}

void VsListView::scrollToProgram(VstSamplerPatch* program)
{
    if (!program || !sampler || !sampler->getRootPatch())
        return;
    VstSamplerPatch* root = sampler->getRootPatch();
    const int32_t index = root->indexOfChild(program);
    // Only direct children of the root can be scrolled to; a folder inside a program is not found
    // here and leaves the list where it is.
    if (index < 0)
        return;
    int32_t before = 0;
    for (int32_t i = 0; i < index; ++i)
        if (VstSamplerPatch* child = root->getChild(i))
            before += countRows(child);
    const int32_t own = countRows(program);
    const int32_t total = countRows(nullptr);
    const int32_t first = getFirstVisibleRow();
    const int32_t shown = getSize().getHeight() / getRowHeight();
    // A program with at least one row in view does not move the list. With 10 rows before it and 3
    // of its own it ends at row 13, so a first visible row of 12 still shows it.
    if (before + own > first && before <= first + shown)
        return;
    // A list of a page or less always shows from its first row.
    const double position =
        total > kPageRows ? double(std::min(before, total - kPageRows)) / double(total - kPageRows) : 0.0;
    setViewArea(0.0, position, 0.0, zoom);
    tellListener();
}

bool VsListView::isLivePatch(const VstSamplerPatch* patch) const
{
    VstSamplerPatch* root = sampler ? sampler->getRootPatch() : nullptr;
    // The pointer counts as live only when the present tree contains it; without a sampler or root
    // nothing does.
    return patch && root && root->containsPatch(patch, true);
}

bool VsListView::isLiveZone(const VstSample* zone) const
{
    VstSamplerPatch* root = sampler ? sampler->getRootPatch() : nullptr;
    return zone && root && root->containsSample(zone);
}

// ---- drawing ------------------------------------------------------------------------------------

void VsListView::draw(CDrawContext* context)
{
    const URect& v = getSize();
    if (background) {
        background->draw(context, CRect(v));
    } else {
        context->setFillColor(kListBackground);
        context->fillRect(CRect(v));
    }
    const ListZoomStep& step = listZoomStep(zoom);
    context->setFont(step.fontId, step.fontSize, 0);
    context->setFontColor(programLoaded);
    const int32_t total = countRows(nullptr);
    firstVisibleRow = getFirstVisibleRow();
    // Cleared before the early return, so that an empty list also counts as drawn.
    setDirty(false);
    if (total == 0)
        return;
    const int32_t h = step.rowHeight;
    int32_t at = 0, top = v.top;
    listWalk(sampler, [&](VstSamplerPatch* patch, int32_t zone, int32_t depth) {
        // Rows above the first visible one are still walked, because only the walk knows their
        // number.
        if (at++ < firstVisibleRow)
            return true;
        // Only rows that fit whole are drawn; the first that would cross the bottom edge ends the
        // walk.
        if (top + h > v.bottom)
            return false;
        Row row;
        row.patch = patch;
        row.zone = zone;
        row.depth = depth;
        row.rect = CRect(v.left + 5, top, v.left + v.getWidth() - 1, top + h);
        if (zone < 0)
            drawPatchRow(context, row);
        else
            drawZoneRow(context, row);
        top += h;
        return true;
    });
}

void VsListView::drawAncestorLines(CDrawContext* context, const Row& row, VstSamplerPatch* patch, int32_t levels)
{
    // The patch at each level above the row, from the nearest up.
    const CRect& r = row.rect;
    VstSamplerPatch* at = patch;
    context->setFrameColor(kListTreeLine);
    // The given patch lies one level above the row. For a zone at depth 2, level 1 tests its
    // folder and level 0 the program; a level whose last sibling has passed gets no line.
    for (int32_t level = levels - 1; level >= 0 && at; --level, at = at->getParent()) {
        if (!listLineContinues(at))
            continue;
        const int32_t x = r.left + kIndent * level - 2;
        listLine(context, x, r.top - 1, x, r.bottom);
    }
}

void VsListView::drawPatchRow(CDrawContext* context, const Row& row)
{
    VstSamplerPatch* patch = row.patch;
    const CRect& r = row.rect;
    const int32_t d = row.depth, h = r.getHeight();
    drawAncestorLines(context, row, patch->getParent(), d);
    const int32_t x = r.left + kIndent * d - 2;
    context->setFrameColor(kListTreeLine);
    // The line runs the full height when something follows at this level, otherwise it stops short
    // of the bottom.
    listLine(context, x, listLineContinues(patch) ? r.bottom : r.bottom - 4, x, r.top - 1);

    // The box keeps its size of 7 at every zoom and only its distance from the bottom changes: its
    // top is 8 above the bottom in a row of 12 pixels and 10 above in one of 16.
    const int32_t boxLeft = r.left - 5 + kIndent * d, boxTop = r.bottom - (h - 6) / 2 - 5;
    const CRect box(boxLeft, boxTop, boxLeft + 7, boxTop + 7);
    const int32_t midX = boxLeft + 3, midY = boxTop + 3;
    if (listHasContent(patch)) {
        context->setFillColor(programLoaded);
        context->fillRect(box);
        context->setFrameColor(kListTreeLine);
        context->drawRect(box);
        context->setFrameColor(kListBoxSign);
        listLine(context, box.left + 1, midY, box.right - 2, midY);
        // The horizontal stroke alone is a minus for an open patch; the vertical one makes it a
        // plus for a closed patch.
        if (!patch->isExpanded())
            listLine(context, midX, box.top + 1, midX, box.bottom - 2);
    } else {
        context->setFrameColor(kListBoxSign);
        listLine(context, midX, midY, box.right, midY);
    }

    const CRect text(r.left + kIndent * d + 3, r.top + 1, r.right, r.bottom);
    if (patch->selected) {
        context->setFillColor(selection);
        context->fillRect(text);
    }
    // The frame is drawn after the selection's fill, which would otherwise cover it.
    if (sampler && sampler->getEditPatch() == patch) {
        context->setFrameColor(focused ? focusFrame : kListEditFrame);
        context->drawRect(text);
    }
    const bool loaded = listSamplesLoaded(patch);
    CColor colour;
    if (d == 0)
        colour = loaded ? programLoaded : programNotLoaded;
    else
        colour = loaded && listHasContent(patch) ? folderLoaded : folderOther;
    const ListZoomStep& step = listZoomStep(zoom);
    context->setFont(step.fontId, step.fontSize, patch->isMuted() || patch->hasMutedSamples() ? 2 : 0);
    context->setFontColor(colour);
    std::string label;
    VstSamplerPatch* parent = patch->getParent();
    const int32_t index = parent ? parent->indexOfChild(patch) : -1;
    if (d == 0 && index >= 0) {
        char number[16];
        // Slots count from 0 and labels from 1, with at least two digits: slot 0 shows "01. ",
        // slot 98 "99. " and slot 99 "100. ".
        std::snprintf(number, sizeof number, index + 1 < 100 ? "%.2d. " : "%.3d. ", index + 1);
        label = std::string(number) + patch->getName();
    } else {
        label = patch->getName();
    }
    context->drawString(label.c_str(), CRect(text.left + 3, text.top, text.right, text.bottom), false, 1);
}

void VsListView::drawZoneRow(CDrawContext* context, const Row& row)
{
    VstSamplerPatch* patch = row.patch;
    VstSample* zone = patch->getSample(row.zone);
    // The row stays blank but keeps its place, since draw moves on by a row height either way.
    if (!zone)
        return;
    const CRect& r = row.rect;
    const int32_t d = row.depth, h = r.getHeight();
    drawAncestorLines(context, row, patch, d);
    const int32_t x = r.left + kIndent * d - 2;
    const bool last = row.zone == patch->getSampleCount() - 1;
    context->setFrameColor(kListTreeLine);
    // Zones close their patch's rows, so the last zone's line ends at mid-height and forms a
    // corner with the short stroke to the name.
    listLine(context, x, r.top, x, last ? r.top + h / 2 : r.bottom);
    listLine(context, x, r.top + h / 2, x + 4, r.top + h / 2);

    const CRect text(r.left + kIndent * d + 1, r.top + 1, r.right, r.bottom);
    if (zone->isSelected()) {
        context->setFillColor(selection);
        context->fillRect(text);
    }
    if (sampler && sampler->getEditSample() == zone) {
        context->setFrameColor(focused ? focusFrame : kListEditFrame);
        context->drawRect(text);
    }
    const ListZoomStep& step = listZoomStep(zoom);
    // Only the lowest bit of mute decides the font style here.
    context->setFont(step.fontId, step.fontSize, (zone->mute & 1) ? 2 : 0);
    context->setFontColor(zone->loaded ? zoneLoaded : zoneNotLoaded);
    char name[128] = {};
    zone->getName(name);
    context->drawString(name, CRect(text.left + 3, text.top, text.right, text.bottom), false, 1);
}

// ---- the mouse ----------------------------------------------------------------------------------

void VsListView::tellListener() { CControl::changed(); }

void VsListView::notifyEditor(int32_t code)
{
    if (IVsEditor* notices = sampler ? sampler->getEditorController() : nullptr)
        notices->onProgramChanged(code);
}

void VsListView::selectPatch(VstSamplerPatch* patch)
{
    patch->setSelected(true);
    patch->selectAll();
}

bool VsListView::onMouseDown(const UPoint& p)
{
    const bool taken = CView::onMouseDown(p);
    // The press's context held the window's device: what the drag's feedback
    // draws would reach the screen only after the drag.
    if (CmObject* pack = std::exchange(pendingDrag, nullptr)) {
        auto* drag = new UDragPack(pack, this, 8);
        drag->doDragDrop();
        drag->release();
        pack->removeReference();
    }
    return taken;
}

// The first match decides: the expand box, then a zone drag, then a middle or Alt press that
// toggles a zone, then selection, and last the menu or a rename. A patch row carries zone -1,
// which also serves as "no anchor".
void VsListView::mouse(CDrawContext* context, UPoint& where)
{
    if (!context || !sampler || !getMouseEnabled())
        return;
    Row row;
    if (!rowAtPoint(where, row))
        return;
    const int32_t b = context->getMouseButtons();
    if (!b)
        return;
    VstSamplerPatch* patch = row.patch;
    VstSamplerPatch* program = patch->getProgramPatch();
    const bool zoneRow = row.zone >= 0;
    VstSample* zone = zoneRow ? patch->getSample(row.zone) : nullptr;
    if (zoneRow && !zone)
        return;
    const URect& v = getSize();
    // Taken before the selection code below changes the edited patch, since a double click on a
    // plain press is handled only at the end.
    VstSamplerPatch* const editedAtPress = sampler->getEditPatch();
    const auto doubleClicked = [&] {
        // An empty program opens where the edited one is shown, when there is one.
        if (editedAtPress && patch != editedAtPress && patch->getSampleCount() == 0)
            if (double* from = VsKeyZonesController::storedArea(editedAtPress))
                std::copy(from, from + 4, VsKeyZonesController::storedArea(patch));
        // The program becomes the edited one before the zone does, and both before the rename
        // starts.
        sampler->setEditPatch(program);
        if (editor) {
            if (!zoneRow) {
                editor->onProgramMenu(patch, "Program", "Rename");
            } else {
                sampler->setEditSample(zone);
                editor->onSampleMenu(zone, "Sample", "Rename");
            }
        }
        setDirty(true);
    };

    // The expand box: the drawn box and a pixel to its right.
    const int32_t boxLeft = v.left + kIndent * row.depth;
    const bool onBox = !zoneRow && where.x >= boxLeft && where.x <= boxLeft + 7;
    // Other bits that come with the buttons are masked out, as the tests below compare for exact
    // combinations.
    const int32_t held = b & (kLButton | kMButton | kRButton | kShift | kControl | kAlt | kApple);
    // A plain left press selects its row alone, whatever the row held, and
    // the second press of a double click selects it again before it
    // renames. Other presses may take selections away or open menus, which
    // a double click's second press must not do: they ask first.
    const bool selectsFirst = held == kLButton && !onBox;
    if (!selectsFirst && context->isDoubleClick()) {
        doubleClicked();
        return;
    }

    if (onBox) {
        if (b & kAlt) {
            // With Alt the whole tree takes the new state of the pressed patch: pressing a closed
            // one opens everything.
            const bool open = !patch->isExpanded();
            VstSamplerPatch* root = sampler->getRootPatch();
            // A lambda cannot call itself by name, so it gets itself as an argument.
            const auto setAll = [open](auto& self, VstSamplerPatch* p) -> void {
                p->setExpanded(open);
                for (int32_t i = 0; i < p->getChildCount(); ++i)
                    if (VstSamplerPatch* child = p->getChild(i))
                        self(self, child);
            };
            if (root)
                setAll(setAll, root);
        } else if (listHasContent(patch)) {
            patch->setExpanded(!patch->isExpanded());
        }
        // Opening or closing changes the number of rows, and with it the visible fraction the
        // controller sets.
        tellListener();
        setDirty(true);
        return;
    }

    // Shift is left out because it extends the selection.
    if (zoneRow && (held == kLButton || held == (kLButton | kControl) || held == (kLButton | kAlt)) &&
        context->detectDrag()) {
        // Without a handler, a live zone or a pack, the press goes on below as an ordinary click.
        CmObject* pack = gListDragHandler && isLiveZone(zone) ? gListDragHandler->packSelectedZones(patch) : nullptr;
        if (pack) {
            // The drag runs once the press's drawing context is gone (onMouseDown).
            if (pendingDrag)
                pendingDrag->removeReference();
            pendingDrag = pack;
            return;
        }
    }

    // The anchor may point past zones deleted since it was set.
    const int32_t count = patch->getSampleCount();
    // An anchor of 7 with five zones left becomes 4; with no zones left it becomes -1, meaning
    // none.
    anchor = std::min(anchor, count - 1);
    const bool rightOnly = (b & (kLButton | kMButton | kRButton)) == kRButton;
    if ((b & (kShift | kControl | kApple)) || rightOnly) {
        // Ctrl moves the anchor and keeps the selection, while Shift alone leaves both as they are
        // for the range below.
        if (b & kControl) {
            anchor = row.zone;
        } else if ((b & kRButton) && zoneRow && !(b & kShift)) {
            if (sampler->getEditPatch() != program)
                sampler->setEditPatch(program);
            // A right press on a selected zone keeps the whole selection for the menu; on an
            // unselected zone it replaces the selection with that zone.
            if (!zone->isSelected()) {
                sampler->deselectAllPrograms();
                sampler->setSampleSelected(zone, true, true);
                sampler->setEditSample(zone);
                anchor = row.zone;
            }
        }
    } else {
        sampler->deselectAllPrograms();
        anchor = row.zone;
    }

    // These presses toggle a single zone and end here, before the edited program is changed below.
    // On a patch row they only redraw.
    if ((b & kMButton) || (b & kAlt)) {
        if (zone) {
            const bool state = !zone->isSelected();
            sampler->setSampleSelected(zone, state, true);
            if (state)
                sampler->setEditSample(zone);
        }
        setDirty(true);
        return;
    }

    const bool menu = (b & kRButton) || (b & kApple);
    // Both are read before setEditPatch can change them: the toggle and the range below depend on
    // what was edited before this press.
    VstSamplerPatch* editedBefore = sampler->getEditPatch();
    VstSample* zoneBefore = sampler->getEditSample();
    if (b & kLButton)
        sampler->setEditPatch(program);
    if (!zoneRow) {
        if (!menu) {
            // After a plain press everything is deselected, so this selects the patch; only a
            // press with a modifier can find it selected and take it away.
            const bool on = !patch->selected;
            if (on) {
                selectPatch(patch);
                sampler->setEditSample(patch->getFirstSample(true));
                VstSamplerPatch* parent = patch->getParent();
                if ((b & kShift) && parent) {
                    const int32_t at = parent->indexOfChild(patch);
                    int32_t low = -1, high = -1;
                    // The range reaches from the topmost selected sibling above to the lowest one
                    // below. With 2 and 9 selected, Shift on 5 selects 2 to 9; a side without a
                    // selected sibling ends at the pressed patch.
                    for (int32_t i = 0; i < at; ++i)
                        if (VstSamplerPatch* p = parent->getChild(i); p && p->selected && low < 0)
                            low = i;
                    for (int32_t i = parent->getChildCount() - 1; i > at; --i)
                        if (VstSamplerPatch* p = parent->getChild(i); p && p->selected && high < 0)
                            high = i;
                    for (int32_t i = low >= 0 ? low : at; i <= (high >= 0 ? high : at); ++i)
                        if (VstSamplerPatch* p = parent->getChild(i))
                            selectPatch(p);
                }
            } else {
                patch->setSelected(false);
                patch->deselectAll();
            }
            // One notice covers the whole range, after the last flag is set.
            notifyEditor(kVsSelectionChanged);
        }
    } else {
        IVsEditor* notices = sampler->getEditorController();
        // The former value is put back at the end instead of false, so an outer batch stays in
        // force.
        const bool old = notices ? notices->setBatchFlag(true) : false;
        // A zone is toggled only when its program was already the edited one. The first press into
        // another program always selects.
        if ((b & (kLButton | kMButton)) && editedBefore == program)
            sampler->setSampleSelected(zone, !zone->isSelected(), true);
        else
            sampler->setSampleSelected(zone, true, true);
        sampler->setEditSample(zone);
        if (b & kShift) {
            if (anchor < 0) {
                // The anchor is an index into the pressed patch, so it is used only when the zone
                // edited before lies in that patch too. Anchor 6 and a press on 2 then select 2 to
                // 6; otherwise the pressed zone is selected alone and becomes the anchor.
                anchor = row.zone;
            } else if (zoneBefore && patch->indexOfSample(zoneBefore) >= 0) {
                sampler->deselectAllPrograms();
                const int32_t from = std::min(anchor, row.zone), to = std::max(anchor, row.zone);
                for (int32_t i = from; i <= to; ++i)
                    sampler->setSampleSelected(patch->getSample(i), true, true);
            } else {
                sampler->deselectAllPrograms();
                sampler->setSampleSelected(zone, true, true);
                anchor = row.zone;
            }
        }
        if (notices)
            notices->setBatchFlag(old);
    }

    // The selection is settled before the menu is built, and a press that opens a menu neither
    // tells the listener nor renames.
    if (menu) {
        if (editor) {
            if (zoneRow)
                editor->buildSampleMenu(zone);
            else
                editor->buildProgramMenu(patch);
        }
        return;
    }
    tellListener();
    setDirty(true);
    // Asked only after the row is selected; the patch remembered at the start still supplies the
    // view area for an empty program.
    if (selectsFirst && context->isDoubleClick())
        doubleClicked();
}

bool VsListView::onWheel(CDrawContext*, const UPoint&, float distance)
{
    // One unit moves a hundredth of the scroll range, and a positive distance goes up: 0.5 with a
    // distance of 3 becomes 0.47. At either end nothing moves and the answer is false.
    const double position = std::clamp(scrollPosition - distance * 0.01, 0.0, 1.0);
    if (position == scrollPosition)
        return false;
    setViewArea(0.0, position, 0.0, zoom);
    tellListener();
    return true;
}

// ---- drags and drops ----------------------------------------------------------------------------

bool VsListView::onDragEnter(const UPoint&, UDragPack* pack)
{
    IDragFeedback* feedback = gListDragHandler && pack ? gListDragHandler->makeFeedback(pack, this, sampler) : nullptr;
    if (!feedback)
        return false;
    // The feedback stays with the pack, and onDrop refuses a pack that has none.
    pack->setFeedback(feedback);
    return true;
}

bool VsListView::onDragLeave(const UPoint&, UDragPack*)
{
    setDirty(true);
    return true;
}

bool VsListView::onDragOver(const UPoint& where, UDragPack*)
{
    // Near the top or bottom edge the list scrolls, faster the further out.
    const URect& v = getSize();
    // The point arrives relative to the view, while the edges below and onWheel's other callers
    // use the window's coordinates.
    const UPoint p(where.x + v.left, where.y + v.top);
    const int32_t top = v.top + 20, bottom = v.bottom - 20;
    if (p.y > bottom) {
        // The zone starts 20 pixels inside the edge. At 16 pixels past its start the distance is
        // -(16 / 8 + 1) = -3, which scrolls down by 0.03.
        onWheel(nullptr, p, -float((p.y - bottom) / 8 + 1));
    } else if (p.y < top) {
        if (onWheel(nullptr, p, float((top - p.y) / 8 + 1)))
            invalidate();
    }
    return true;
}

int32_t VsListView::onDrop(const UPoint&, UDragPack* pack)
{
    if (UWindow* window = getWindow())
        window->activate();
    if (!pack || !pack->getFeedback() || !gListDragHandler)
        return 0;
    return gListDragHandler->drop(pack, this);
}

bool VsListView::onDropFiles(char** paths, int32_t count, int32_t, const UPoint& where)
{
    Row row;
    // A drop below the last row has no target and is refused.
    if (!paths || count <= 0 || !sampler || !rowAtPoint(where, row))
        return false;
    VstSamplerPatch* patch = row.patch;
    std::vector<std::unique_ptr<VstPath>> owned;
    std::vector<const VstPath*> list;
    bool program = false;
    for (int32_t i = 0; i < count; ++i)
        if (paths[i]) {
            // The paths are owned here and only borrowed by the list handed to the import. Growing
            // the vector moves the owning pointers, not the paths, so the borrowed ones stay
            // valid.
            owned.push_back(std::make_unique<VstPath>(paths[i]));
            list.push_back(owned.back().get());
            // The extension itself: "loop.fxp.wav" is audio.
            const char* dot = std::strrchr(paths[i], '.');
            const char* slash = std::strrchr(paths[i], '/');
            // A dot before the last slash belongs to a folder: "kit.fxp/loop" has no extension.
            // Letter case does not matter.
            if (dot && (!slash || dot > slash) && strcasecmp(dot + 1, "fxp") == 0)
                program = true;
        }
    if (list.empty())
        return false;
    UController* gui = UController::getInstance();
    const bool ctrl = gui && (gui->updateModifiers() & kModifierCtrl);
    // Audio files are always added. One program file among the dropped ones makes the whole import
    // replace, unless Ctrl is held.
    const bool add = ctrl || !program;
    // A replacing import empties the program first: one Undo brings it back.
    if (!add)
        if (VstSamplerClipboard* clipboard = sampler->getClipboard())
            clipboard->takeUndoSnapshot(patch->getProgramPatch());
    // No key of its own: each file goes where its zone or program says.
    VstSamplerPatch::KeyPlacement placement;
    // The files go to the row's patch, so a drop on a zone's row reaches the patch that holds the
    // zone.
    patch->importFiles(list.data(), int32_t(list.size()), placement, false, add, sampler);
    setDirty(true);
    return true;
}
