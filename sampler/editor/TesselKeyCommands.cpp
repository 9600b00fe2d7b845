/*
 * Fills the global command manager with the editor's commands, each a category, a name and a
 * default key. The three tables are constants built when the program loads, and the initializer
 * object below them registers initTesselKeyCommands to be run. That function empties the manager,
 * adds the tables in order and then reads the user's own key file over them, so the defaults have
 * to be in place before the user's keys. Categories matter as much as names: "Rename" appears
 * under both Program and Sample.
 */
#include "sampler/editor/TesselKeyCommands.h"

#include <iterator>

#include "framework/app/GCommandManager.h"
#include "framework/app/KeyCommandsFile.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UKeyCode.h"

namespace tesselkeycommands {

using Entry = GCommandManager::TableEntry;

// Short names for the modifier bits, so that a table row can combine them with |, as in shift |
// alt for "Key Activate".
constexpr uint8_t shift = kModifierShift, alt = kModifierAlt, ctrl = kModifierCtrl;
// Counted up from kF1, which relies on the function keys having consecutive codes in UKeyCode. kF6
// is kF1 + 5, and kF9 is kF6 + 3, which is kF1 + 8. The later names may use kF6 because the
// declarations are evaluated from left to right.
constexpr uint8_t kF6 = UKeyCode::kF1 + 5, kF7 = kF6 + 1, kF8 = kF6 + 2, kF9 = kF6 + 3, kF10 = kF6 + 4,
                  kF11 = kF6 + 5, kF12 = kF6 + 6;

// For keys that have a code of their own, such as the function keys, arrows and Delete. The
// character is left at 0 and the code goes in the second place, the reverse of letter().
UKeyCode key(uint8_t code, uint8_t modifiers = 0)
{
    return UKeyCode(0, code, modifiers);
}

// For keys known by their character, digits included: letter('1') is the "Select Loop" key.
// Letters are written as capitals whether or not Shift is meant; Shift counts only as a modifier.
// So letter('H') is "Zoom In" and letter('H', shift) is "Zoom In Vertical", with the same
// character in both.
UKeyCode letter(char character, uint8_t modifiers = 0)
{
    return UKeyCode(uint8_t(character), 0, modifiers);
}

// Marks a command that has no default key but still has to be listed under its category and name.
// It stays above the tables because objects in one source file are initialized from top to bottom
// and the rows copy it.
const UKeyCode none{};

// Pages, editing, navigation and the global commands.
const Entry kFirstTable[] = {
    {"Page", "Global", key(kF6)},
    {"Page", "Keyzone", key(kF7)},
    {"Page", "Loop", key(kF8)},
    {"Page", "Sound", key(kF9)},
    {"Page", "Browser", key(kF10)},
    {"Page", "Options", key(kF11)},
    {"Page", "Macro", key(kF12)},
    {"Page", "Envelope", key(kF9, shift)},
    {"Page", "Modulation", key(kF10, shift)},
    {"Page", "CondTrig", key(kF11, shift)},
    {"Page", "FX", key(kF12, shift)},
    {"Page", "QuickControls", none},
    {"Edit", "Key Activate", letter('A', shift | alt)},
    {"Edit", "Select None", letter('A', ctrl | shift)},
    {"Edit", "Select All", letter('A', ctrl)},
    {"Edit", "Inverse Selection", none},
    {"Edit", "Undo", letter('Z', ctrl)},
    {"Edit", "Copy", letter('C', ctrl)},
    {"Edit", "Cut", letter('X', ctrl)},
    {"Edit", "Paste", letter('V', ctrl)},
    {"Edit", "Delete", key(UKeyCode::kDelete)},
    {"Edit", "Delete", key(UKeyCode::kBackspace)},
    {"Navigate", "Zoom In", letter('H')},
    {"Navigate", "Zoom Out", letter('G')},
    {"Navigate", "Zoom In Vertical", letter('H', shift)},
    {"Navigate", "Zoom Out Vertical", letter('G', shift)},
    {"Navigate", "Left", key(UKeyCode::kLeft)},
    {"Navigate", "Right", key(UKeyCode::kRight)},
    {"Navigate", "Select Left", key(UKeyCode::kUp)},
    {"Navigate", "Select Right", key(UKeyCode::kDown)},
    {"Navigate", "Move Left", key(UKeyCode::kLeft, shift)},
    {"Navigate", "Move Right", key(UKeyCode::kRight, shift)},
    {"Navigate", "Move Up", key(UKeyCode::kUp, shift)},
    {"Navigate", "Move Down", key(UKeyCode::kDown, shift)},
    {"Navigate", "Size HiKey Left", key(UKeyCode::kLeft, alt)},
    {"Navigate", "Size HiKey Right", key(UKeyCode::kRight, alt)},
    {"Navigate", "Size LoKey Left", key(UKeyCode::kLeft, ctrl)},
    {"Navigate", "Size LoKey Right", key(UKeyCode::kRight, ctrl)},
    {"Navigate", "Size HiVel Up", key(UKeyCode::kUp, alt)},
    {"Navigate", "Size HiVel Down", key(UKeyCode::kDown, alt)},
    {"Navigate", "Size LoVel Up", key(UKeyCode::kUp, ctrl)},
    {"Navigate", "Size LoVel Down", key(UKeyCode::kDown, ctrl)},
    {"Navigate", "Focus LoKey", none},
    {"Navigate", "Focus HiKey", none},
    {"Navigate", "Focus LoVel", none},
    {"Navigate", "Focus HiVel", none},
    {"Navigate", "Focus RootKey", none},
    {"Global", "Clear All", none},
    {"Global", "Clear Current Program", none},
    {"Global", "Save All Programs with Samples", none},
    {"Global", "Save All Programs without Sample", none},
    {"Global", "Save 16 CH Programs with Samples", none},
    {"Global", "Save 16 CH Programs without Sample", none},
    {"Global", "Save Bank", none},
    {"Global", "Save as Default Bank", none},
    {"Global", "Save Content File", none},
    {"Global", "Save Content File (16 CH Programs)", none},
    {"Global", "Search in Directories", none},
    {"Global", "Help", none},
    {"Global", "History", none},
    {"Global", "HomePage Quillmark", none},
    {"Global", "HomePage Product", none},
    {"Global", "Product Update", none},
    {"Global", "Users Forum", none},
    {"Global", "HomePage Guild", none},
    {"Global", "About Content", none},
    {"Global", "About", none},
    {"Global", "Choose External Audio Editor", none},
};

// The program commands.
const Entry kSecondTable[] = {
    {"Program", "New Folder", none},
    {"Program", "Create Folder per Sample", none},
    {"Program", "Load Folder", none},
    {"Program", "Save Folder", none},
    {"Program", "Load Program", none},
    {"Program", "Save Folder with Samples", none},
    {"Program", "Save Folder without Sample", none},
    {"Program", "Preload Samples", none},
    {"Program", "Reload Samples (from RAMTrim)", none},
    {"Program", "Import Sample", none},
    {"Program", "Rename", none},
    {"Program", "Always Preload", none},
    {"Program", "Always in RAM", none},
    {"Program", "Mute", none},
    {"Program", "Unmute", none},
    {"Program", "Unmute All", none},
    {"Program", "Solo", none},
    {"Program", "Set as Active Program", none},
    {"Program", "Sort by Pitch", none},
    {"Program", "Sort by Alpha", none},
    {"Program", "Refresh (Loops and Tuning)", none},
    {"Program", "Refresh (only Loops)", none},
    {"Program", "Hide", none},
    {"Program", "Hide Others", none},
    {"Program", "Show Others", none},
    {"Program", "Show", none},
    {"Program", "Expand", none},
    {"Program", "Map Chromatic", none},
    {"Program", "Map on Black Keys", none},
    {"Program", "Map on White Keys", none},
    {"Program", "Map Velocity", none},
    {"Program", "Fill Gaps (Pitch)", none},
    {"Program", "Fill Gaps (Velocity)", none},
    {"Program", "Fill Gaps (Pitch+Velo)", none},
    {"Program", "Fill Gaps (Velo+Pitch)", none},
    {"Program", "Root to Low Key", none},
    {"Program", "Root to Mid Key", none},
    {"Program", "Root to High Key", none},
    {"Program", "X-Fade Pitch", none},
    {"Program", "X-Fade Velocity", none},
    {"Program", "Delete Pitch X-Fade", none},
    {"Program", "Delete Velocity X-Fade", none},
    {"Program", "Paste Parameters", none},
    {"Program", "Reset Parameters", none},
    {"Program", "Edit in External", none},
    {"Program", "Load Selected", none},
    {"Program", "Unload Selected", none},
    {"Program", "Search and Replace", none},
    {"Program", "Create KeySwitches per Sample", none},
    {"Program", "Create KeySwitches per Folder", none},
};

// The sample and loop commands.
const Entry kThirdTable[] = {
    {"Sample", "Locate", none},
    {"Sample", "Search in Directories", none},
    {"Sample", "Replace", none},
    {"Sample", "Always in RAM", none},
    {"Sample", "Unload", none},
    {"Sample", "Load", none},
    {"Sample", "Rename", none},
    {"Sample", "X-Fade Pitch", none},
    {"Sample", "X-Fade Velocity", none},
    {"Sample", "Exclude from Automation", none},
    {"Sample", "Mute", none},
    {"Sample", "Solo/Unmute All", none},
    {"Sample", "Bring to Front", none},
    {"Sample", "Send to Back", none},
    {"Sample", "Center in Keyzone", none},
    {"Sample", "Edit in External", none},
    {"Sample", "Edit in Host", none},
    {"Sample", "Reset Parameters", none},
    {"Sample", "Copy Parameters", none},
    {"Sample", "Paste Parameters", none},
    {"Sample", "Play", letter('P')},
    {"Loop", "Zoom to Loop", none},
    {"Loop", "Zoom to Start/End Offsets", none},
    {"Loop", "Zoom Full", letter('F', shift)},
    {"Loop", "Start/End Offsets to Loop", none},
    {"Loop", "Loop to Start/End Offsets", none},
    {"Loop", "Copy Loop to Release Loop", none},
    {"Loop", "Copy Release Loop to Loop", none},
    {"Loop", "Locate Start Loop", key(UKeyCode::kPageUp)},
    {"Loop", "Locate End Loop", key(UKeyCode::kPageDown)},
    {"Loop", "Select Loop", letter('1')},
    {"Loop", "Select Release Loop", letter('2')},
    {"Loop", "Play Loop", letter('P', alt)},
    {"Loop", "Select All", letter('A', ctrl)},
};

// Adding or removing a row stops the build until the count here is changed too, so no row gets
// lost unnoticed. Rows are counted, not commands: "Delete" has one row for kDelete and one for
// kBackspace, so the first table's 68 rows name 67 commands. Keys may repeat as well: Ctrl+A is
// "Select All" under both Edit and Loop.
static_assert(std::size(kFirstTable) == 68 && std::size(kSecondTable) == 50 && std::size(kThirdTable) == 34);

// Nothing reads this object; constructing it is what registers the function, hence maybe_unused.
// It stands below the tables so that they are already built by the time it is constructed.
[[maybe_unused]] FInitializer keyCommandsInitializer(&initTesselKeyCommands, "TesselInitKeyCommands", "GApplication");

} // namespace tesselkeycommands

using namespace tesselkeycommands;

// Can be run again: each run empties the manager first, so the rows do not pile up. It returns
// true on every path, so the result does not tell whether commands were added.
bool initTesselKeyCommands()
{
    // Without a manager there is nowhere to put the commands, so the tables and the key file are
    // both left alone.
    GCommandManager* manager = GCommandManager::getGlobal();
    if (!manager)
        return true;
    manager->removeAllCommands();
    // The manager is given a pointer and a row count, so the count is taken from the array itself
    // and follows the table when rows are added.
    manager->addCommands(kFirstTable, int32_t(std::size(kFirstTable)));
    manager->addCommands(kSecondTable, int32_t(std::size(kSecondTable)));
    // The Loop rows carry the same texts that TesselFullEditor::onWaveLoopMenu compares against,
    // letter for letter. A row renamed here, for example "Zoom Full", would no longer match there,
    // and that function would return false for it.
    manager->addCommands(kThirdTable, int32_t(std::size(kThirdTable)));
    // The user's keys were read with the settings before the tables were
    // made: emptying the manager took them, so they are read again.
    if (FDefaultPool* pool = getDefaultPool(); pool && pool->isLoaded())
        loadKeyCommandsFile();
    // Also reached when the settings pool is missing or not yet loaded; the commands then have
    // just the default keys from the tables when this function ends.
    return true;
}
