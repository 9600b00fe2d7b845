/*
 * Supplies the rows of a two-column matrix that shows targets beside the MIDI controllers assigned
 * to them, and lets the user change an assignment. A row is first turned into a target through the
 * receiver's list, and the controller map is then asked for that target's controller. A click on
 * the second column opens a popup list, and the chosen item goes through choose() into the map,
 * after which the view is redrawn. The assignments live in the map alone, so drawing reads them
 * afresh each time.
 */
#include "sampler/editor/VsMidiControllerDef.h"

#include <string>

#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "platform/Text.h"
#include "sampler/plugin/VsMidiControllers.h"

namespace {

constexpr const char* kNotAssigned = "Not assigned";
constexpr int32_t kMatrixFont = 3;
constexpr int32_t kTextColourFallback = 1;

// The names MIDI gives the controllers; the unnamed ones are "Contr. n".
const char* const kNamed[MidiControllerMap::kControllers] = {
    "BankSel.MSB", "Modulation", "BreathCtrl", nullptr, "Foot Ctrl", "Porta.Time", "DataEntMSB", "MainVolume",
    "Balance", nullptr, "Pan", "Expression", "FXControl1", "FXControl2", nullptr, nullptr,
    "Gen.Purp.1", "Gen.Purp.2", "Gen.Purp.3", "Gen.Purp.4", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "BankSel.LSB", "Modul. LSB", "BrthCt LSB", nullptr, "FootCt LSB", "Port.T LSB", "DataEntLSB", "MainVolLSB",
    "BalanceLSB", nullptr, "Pan LSB", "Expr. LSB", nullptr, nullptr, nullptr, nullptr,
    "Gen.P.1LSB", "Gen.P.2LSB", "Gen.P.3LSB", "Gen.P.4LSB", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Damper Ped", "Porta. Ped", "Sostenuto ", "Soft Pedal", "Legato Sw", "Hold 2", "SoundCont 1", "SoundCont 2",
    "SoundCont 3", "SoundCont 4", "SoundCont 5", "SoundCont 6", "SoundCont 7", "SoundCont 8", "SoundCont 9", "SoundCont 10",
    "Gen.Purp.5", "Gen.Purp.6", "Gen.Purp.7", "Gen.Purp.8", "Portamento", nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, "FX 1 Depth", "FX 2 Depth", "FX 3 Depth", "FX 4 Depth", "FX 5 Depth",
    "Data Incr ", "Data Decr ", "Non-RegLSB", "Non-RegMSB", "Reg LSB", "Reg MSB", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, "Reset Ctrl", "Local Ctrl", "AllNoteOff", "OmniModOff", "OmniModeOn", "MonoModeOn", "PolyModeOn",
};

// Holds the finished names as strings, so that controllerName() can hand out plain pointers. A gap
// in the table is filled with its number: controller 3 becomes "Contr. 3".
struct ControllerNames
{
    std::string text[MidiControllerMap::kControllers];
    ControllerNames()
    {
        for (int32_t c = 0; c < MidiControllerMap::kControllers; ++c)
            text[c] = kNamed[c] ? kNamed[c] : "Contr. " + platform::formatInt(c);
    }
};

const ControllerNames& names()
{
    // Built on first use and kept until the program ends, which keeps the pointers from
    // controllerName() valid for callers.
    static const ControllerNames table;
    return table;
}

} // namespace

// Without a map the shared instance is used. The map is only borrowed, while the receiver is owned
// and deleted by the destructor, so the caller must not delete it.
VsMidiControllerDef::VsMidiControllerDef(MidiControllerMap* map, IMidiControllerReceiver* list)
    : assignments(map ? map : &MidiControllerMap::instance()), targets(list)
{
}

VsMidiControllerDef::~VsMidiControllerDef() { delete targets; }

const char* VsMidiControllerDef::controllerName(int32_t controller)
{
    return controller >= 0 && controller < MidiControllerMap::kControllers ? names().text[controller].c_str() : nullptr;
}

// Controller 7 reads "7. MainVolume". A number outside the table, such as the -1 of a row without
// a target, reads "-".
FString VsMidiControllerDef::controllerText(int32_t controller)
{
    const char* name = controllerName(controller);
    if (!name)
        return FString("-");
    FString text(platform::formatInt(controller).c_str());
    text.append(". ");
    text.append(name);
    return text;
}

int32_t VsMidiControllerDef::getRowCount() const { return targets ? targets->getParameterCount() : 0; }

int32_t VsMidiControllerDef::targetOf(int32_t row) const
{
    // Rows are positions in the receiver's list, not target numbers, so every access to the map
    // has to pass through here. The range check keeps bad rows from reaching mapListIndex().
    return targets && row >= 0 && row < getRowCount() ? targets->mapListIndex(row) : -1;
}

int32_t VsMidiControllerDef::getController(int32_t row) const
{
    const int32_t target = targetOf(row);
    return target < 0 ? -1 : assignments->findController(target);
}

void VsMidiControllerDef::choose(int32_t row, int32_t item)
{
    const int32_t target = targetOf(row);
    // The upper bound is inclusive because the popup has one entry more than there are
    // controllers, with "Not assigned" in front.
    if (target < 0 || item < 0 || item > MidiControllerMap::kControllers)
        return;
    // Item 0 assigns -1, which stands for no controller, and item 8 assigns controller 7.
    assignments->assign(target, item - 1);
    if (UMatrixView* view = getView())
        view->invalidate();
}

bool VsMidiControllerDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    if (row < 0 || row >= getRowCount())
        return false;
    FString text;
    int32_t alignment = 1;
    if (column == 0) {
        // The receiver may have no name for a target; the text is then empty and nothing is drawn
        // in the cell.
        const char* name = targets->getParameterName(targetOf(row));
        text = name ? name : "";
    } else if (column == 1) {
        const int32_t controller = getController(row);
        text = controllerText(controller);
        // Only the "-" of a row without a valid controller takes this other alignment.
        if (!controllerName(controller))
            alignment = 0;
    } else {
        return true;
    }
    if (text.isEmpty())
        return true;
    // The view's own scheme is preferred and the current one serves while there is no view. With
    // neither, a default font and a standard colour are used.
    UScheme* scheme = getView() ? getView()->getScheme() : UScheme::getCurrent();
    UFont font = scheme ? scheme->getFont(kMatrixFont) : UFont();
    UColor colour;
    if (scheme)
        scheme->getNamedColor("textColor", kTextColourFallback, colour);
    else
        colour.setStandard(kTextColourFallback);
    font.setColor(colour);
    port.setFont(font);
    port.drawStringAligned(text.text(), cell, alignment, 2);
    return true;
}

// Returns a new list that the caller must release, or null when the row has no target.
UStringList* VsMidiControllerDef::makeChooser(int32_t row, int32_t width) const
{
    if (targetOf(row) < 0)
        return nullptr;
    auto* list = new UStringList(URect(0, 0, width, kListHeight), kListStyle, 0);
    list->addString(kNotAssigned);
    for (int32_t c = 0; c < MidiControllerMap::kControllers; ++c)
        list->addString(controllerText(c).text());
    // Shifted by one for the "Not assigned" entry, so that a controller of -1 selects row 0. This
    // must stay the inverse of the subtraction in choose().
    const int32_t current = getController(row) + 1;
    list->selectRow(current);
    list->makeCellVisible(0, current);
    return list;
}

bool VsMidiControllerDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (column != 1 || row < 0 || row >= getRowCount())
        return false;
    UMatrixView* view = getView();
    UColumnList* columns = view ? view->getColumnList() : nullptr;
    UColumn* shown = columns ? columns->getColumn(1) : nullptr;
    // The list takes the width of the column, or of the cell when there is no column to ask, plus
    // 2.
    UStringList* list = makeChooser(row, (shown ? shown->getWidth() : cell.getWidth()) + 2);
    if (!list)
        return false;
    // The cell's corner on the screen: the client's position already takes
    // the scrolled rows into account.
    UPoint corner(cell.left, cell.top);
    if (view && view->getMatrixClient())
        view->getMatrixClient()->getScreenPosition(corner);
    int32_t item = -1, sub = -1;
    UMatrixPopupClient client(list);
    const bool chosen = client.runPopup(URect(corner.x, corner.y, corner.x + cell.getWidth(), corner.y + cell.getHeight()),
                                        item, sub, 0);
    list->release();
    // A popup closed without a choice leaves the assignment alone, yet the click still counts as
    // handled.
    if (chosen && item >= 0)
        choose(row, item);
    return true;
}

// The definition takes over the receiver passed in and works on the shared controller map, so all
// matrices built here show the same assignments.
UMatrixView* makeMidiControllerMatrix(const URect& r, IMidiControllerReceiver* targets)
{
    auto* columns = new UColumnList;
    // Column order matters, since drawCell() and editCell() go by index: 0 is the target and 1 the
    // controller. A width of 300 is split into 135 and 165.
    columns->addColumn(r.getWidth() / 2 - 15, "Target");
    columns->addColumn(r.getWidth() / 2 + 15, "Midi CC");
    auto* definition = new VsMidiControllerDef(nullptr, targets);
    auto* view = new UMatrixView(r, VsMidiControllerDef::kMatrixStyle, definition, columns);
    view->setRowHeight(VsMidiControllerDef::kRowHeight);
    // The count is taken once here, so a receiver whose list grows later needs the row count set
    // again.
    view->setRowCount(definition->getRowCount());
    return view;
}
