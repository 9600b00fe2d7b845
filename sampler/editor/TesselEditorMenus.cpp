// The editor's context menus (global, program, sample, wave-loop and key
// menus) and the one entry every command runs through: page switching,
// editing and navigation here, the rest handed to one handler per category.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/Text.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselChildWindow.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/editor/VsNavigation.h"
#include "sampler/editor/VsTopEditor.h"
#include "sampler/editor/VstPanelController.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/PitchTable.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/ZoneInfo.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

// Builds each context menu out of command items and remembers, as a bare pointer, the patch or
// zone it was opened on for as long as the popup runs. A picked entry is known by its category and
// name, and interpretCommand resolves the remembered target, or else the current program or edited
// sample, before it hands the command on. The key menu and the Output submenu work by item tags
// instead, read by applyKeyMenuChoice and onMenuItem. Since the tree can change under an open
// popup, remembered pointers are looked up in it by address before they are used. Editing steps
// end in onProgramChanged with a code for what changed, and those that need it take an undo
// snapshot first.
uint8_t askForMissingSamples = 1;

namespace tesseleditormenus {

// Index of the zone parameter that onMenuItem writes when an output is picked.
constexpr int32_t kMenuOutputParameter = 5;
// First tag of the Output submenu. onMenuItem turns a tag back into a parameter step with its own
// literal offset, so the two have to change together.
constexpr int32_t kMenuOutputBaseTag = 10000;
// Negative, so it can't meet the zone rows of the key menu, whose tags count up from 1, nor the 0
// that stands for "nothing chosen".
constexpr int32_t kClearKeyTag = -1000;
// The key menu lists this many zones; "Clear Key" takes every zone at the key.
constexpr int32_t kKeyMenuZones = 100;
// Room for the whole info text of one zone, terminator included; addDescriptionLines passes this
// size on as the limit.
constexpr std::size_t kDescriptionCapacity = 2048;
constexpr const char* kMenuSeparator = UMenuItem::kSeparatorTitle;

// A null on either side compares unequal, even null with null, so lookups may pass a name they did
// not get.
bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Folds sameText over the names with ||, so it stops at the first match; with no names at all the
// result is false.
template <typename... Names>
bool sameAsAny(const char* text, Names... names)
{
    return (sameText(text, names) || ...);
}

// Every zone of the patch and its folders (folders first), with the patch that holds it.
template <typename Visit>
void eachMenuZone(VstSamplerPatch* patch, const Visit& visit)
{
    if (!patch)
        return;
    // Depth first: a folder's zones are visited before the patch's own. Both counts are read
    // afresh on each turn, so a visitor that adds or removes zones would shift the indices under
    // the loop; collect first and change afterwards, as applyKeyMenuChoice does.
    for (int32_t i = 0; i < patch->getChildCount(); ++i)
        eachMenuZone(patch->getChild(i), visit);
    for (int32_t i = 0; i < patch->getSampleCount(); ++i)
        if (VstSample* zone = patch->getSample(i))
            visit(zone, patch);
}

// The walk has no early exit, but once a zone has passed, the test is no longer called for the
// rest.
template <typename Test>
bool anyMenuZone(VstSamplerPatch* patch, const Test& test)
{
    bool found = false;
    // found stands first in the ||, which is what keeps the test from running again after a hit.
    eachMenuZone(patch, [&](VstSample* zone, VstSamplerPatch*) { found = found || test(zone); });
    return found;
}

// Compares addresses only: a patch that left the tree is never read.
bool holdsPatch(const VstSamplerPatch* node, const VstSamplerPatch* wanted)
{
    if (!node)
        return false;
    // The node itself counts as held, so the root patch is found as well as everything below it.
    if (node == wanted)
        return true;
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        if (holdsPatch(node->getChild(i), wanted))
            return true;
    return false;
}

// Like holdsPatch, this compares the wanted pointer and never follows it, so it may be asked about
// a zone that has been deleted. It looks at the node's own zones before going down into the
// folders.
bool holdsZone(const VstSamplerPatch* node, const VstSample* wanted)
{
    if (!node)
        return false;
    for (int32_t i = 0; i < node->getSampleCount(); ++i)
        if (node->getSample(i) == wanted)
            return true;
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        if (holdsZone(node->getChild(i), wanted))
            return true;
    return false;
}

// Keys outside 0 to 127 are clamped before the name is taken: 128 gets the name of 127, and -1
// that of 0.
std::string menuNoteName(int32_t key)
{
    char text[16] = {};
    getNoteName(std::clamp(key, 0, 127), text);
    return text;
}

// The zone is followed without a check, so the callers test for null or take it from a walk over
// the tree.
std::string menuZoneName(const VstSample* zone)
{
    char name[72] = {};
    zone->getName(name);
    return name;
}

// One menu line per line of the description; its leading "-T" goes.
void addDescriptionLines(UMenu* menu, VstSample* zone)
{
    menu->addItem(UMenuItem::kSeparatorTitle);
    menu->addItem(translatedText("---------------- Info ----------------"))->setEnabled(false);
    char text[kDescriptionCapacity] = {};
    getZoneInfoText(*zone, text, sizeof text, true, true);
    const char* start = text;
    // Cuts the text at each newline. For "-TName\r\nSize" the first turn takes "-TName\r", drops
    // the "-T" and then the "\r", and adds "Name"; the second finds no newline, adds "Size" and
    // leaves. A text that ends in a newline adds no blank line, because start then stands on the
    // terminator.
    while (*start) {
        const char* end = std::strchr(start, '\n');
        std::string line(start, end ? std::size_t(end - start) : std::strlen(start));
        if (line.compare(0, 2, "-T") == 0)
            line.erase(0, 2);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A blank line becomes a single space, so it still takes up a row. Tag 0 and no command
        // mean that picking an info line does nothing.
        menu->addItem(line.empty() ? " " : line.c_str(), 0, nullptr, nullptr, UMenuItem::kEnabled);
        if (!end)
            break;
        start = end + 1;
    }
}

// The entries "Edit in <host>" or "Edit in External Editor [file]" of the sample and wave-loop menus.
struct MenuExternalEditor
{
    // False means the entry is left out of the menu; fileName is filled only when this is true.
    bool exists = false;
    std::string fileName;
};

// The program the editor found or the user chose; shown only while it is a file we may execute.
MenuExternalEditor menuExternalEditor(const std::string& path)
{
    MenuExternalEditor found;
    // Checked each time a menu is built, so an editor that was removed or lost its execute
    // permission drops out of the next menu.
    if (path.empty() || ::access(path.c_str(), X_OK) != 0)
        return found;
    found.exists = true;
    // Only the last part of the path goes into the title: "/opt/tools/wave" gives "wave", and a
    // path without a slash is shown whole.
    const std::size_t slash = path.find_last_of('/');
    found.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    return found;
}

// One entry of the web submenu. The command name does double duty as the key under which
// webSetting looks up the address.
struct WebEntry
{
    const char* command;
    const char* text;
    const char* address;
};

// Our own placeholders: an installation names its sites in the settings.
const WebEntry kWebEntries[] = {
    {"HomePage Quillmark", "Quillmark Homepage", "https://www.quillmark.example/"},
    {"HomePage Product", "Tessel Website", "https://www.quillmark.example/tessel/"},
    {"Product Update", "Product Updates", "https://www.quillmark.example/tessel/updates/"},
    {"Users Forum", "User Forum", "https://forum.quillmark.example/"},
};
// Kept out of kWebEntries because its menu text, too, can come from the settings; makeGlobalMenu
// gives it a place of its own below the web submenu.
const WebEntry kGuildEntry = {"HomePage Guild", "Music Software Guild", "https://www.music-software-guild.example/"};
// Settings key of the guild entry's menu text. The address has its own key, the entry's command
// name.
constexpr const char* kGuildTextKey = "Guild Text";

} // namespace tesseleditormenus

using namespace tesseleditormenus;

// ---- entries ------------------------------------------------------------------------------

std::string TesselEditor::webSetting(const char* key)
{
    // Settings come before the built-in values, and each step copes with a missing pool or group.
    // A stored value wins even if it is empty, and as makeGlobalMenu skips entries with an empty
    // address, a setting can hide an entry as well as redirect it.
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults("Web", 0, false) : nullptr;
    if (const char* stored = group ? group->getString(key) : nullptr)
        return stored;
    if (sameText(key, kGuildTextKey))
        return kGuildEntry.text;
    if (sameText(key, kGuildEntry.command))
        return kGuildEntry.address;
    for (const WebEntry& entry : kWebEntries)
        if (sameText(key, entry.command))
            return entry.address;
    // A key that is neither stored nor built in gives an empty string, which the callers take as
    // "no such site".
    return {};
}

// Adds one entry bound to the command registered under category and name. The text is only what
// the user reads: it is translated, while a null text shows the bare name, which callers use when
// they set a composed title afterwards. Without a registered command the entry still appears, but
// carries no command and no key. Returns null for a null menu.
UCommandMenuItem* TesselEditor::addCommandItem(UMenu* menu, const char* category, const char* name,
                                               const char* text, int32_t tag)
{
    if (!menu)
        return nullptr;
    GCommandManager* manager = GCommandManager::getGlobal();
    GCommand* command = manager ? manager->findCommand(category, name) : nullptr;
    const char* title = text ? translatedText(text) : name;
    // The state sameText ours: shown, ticked and enabled as the menu was built.
    UCommandMenuItem* item =
        menu->addItem(title ? title : "", tag, command, nullptr, UMenuItem::kEnabled | UMenuItem::kFixedState);
    // A command may have several key bindings; the menu shows the first one found.
    CmLinkedList keys;
    if (item && command && manager->findKeyCommands(category, name, keys) && keys.count() > 0)
        if (auto* first = cmCast<GKeyCommand>(keys.at(0)))
            item->setKey(first->getKey());
    return item;
}

// ---- the menus ----------------------------------------------------------------------------

UMenu* TesselEditor::makeGlobalMenu()
{
    auto* menu = new UMenu;
    // The visible text and the command name are separate arguments. onGlobalMenu compares the
    // names, so a label can be reworded freely, but a changed name has to be changed there too.
    auto global = [&](UMenu* into, const char* text, const char* name) {
        return addCommandItem(into, "Global", name, text);
    };
    global(menu, "Clear All...", "Clear All");
    global(menu, "Clear Current Program...", "Clear Current Program");
    auto* archive = new UMenu(translatedText("Archive"));
    global(archive, "Save All Programs with Samples...", "Save All Programs with Samples");
    global(archive, "Save All Programs without Sample...", "Save All Programs without Sample");
    global(archive, "Save 16 CH Programs with Samples...", "Save 16 CH Programs with Samples");
    global(archive, "Save 16 CH Programs without Sample...", "Save 16 CH Programs without Sample");
    global(archive, "Save Bank...", "Save Bank");
    global(archive, "Save as Default Bank", "Save as Default Bank");
    archive->addItem(kMenuSeparator);
    global(archive, "Save Tessel Content File...", "Save Content File");
    global(archive, "Save Tessel Content File (only 16 CH Programs)...", "Save Content File (16 CH Programs)");
    menu->addItemObject(archive);
    // Searching is offered only while the pool reports missing samples and there is an edited
    // sample, the one onGlobalMenu passes to searchSamples.
    if (sampler && sampler->getEditSample() && sampler->getSamplesPool() &&
        sampler->getSamplesPool()->countMissingSamples(false) > 0) {
        menu->addItem(kMenuSeparator);
        global(menu, "Search in Directories...", "Search in Directories");
    }
    menu->addItem(kMenuSeparator);
    global(menu, "Choose External Audio Editor...", "Choose External Audio Editor");
    menu->addItem(kMenuSeparator);
    global(menu, "Help...", "Help");
    global(menu, "Version History...", "History");
    menu->addItem(kMenuSeparator);
    auto* web = new UMenu(translatedText("Quillmark on the Web"));
    // The addresses are read again for each menu, so an entry follows the settings without a
    // restart.
    for (const WebEntry& entry : kWebEntries)
        if (!webSetting(entry.command).empty())
            global(web, entry.text, entry.command);
    menu->addItemObject(web);
    const std::string guildText = webSetting(kGuildTextKey);
    // Needs both a text and an address; if either is empty the separator goes too, so no two
    // separators end up side by side.
    if (!guildText.empty() && !webSetting(kGuildEntry.command).empty()) {
        menu->addItem(kMenuSeparator);
        global(menu, guildText.c_str(), kGuildEntry.command);
    }
    menu->addItem(kMenuSeparator);
    global(menu, "About Content...", "About Content");
    const std::string about = std::string(translatedText("About ")) + "Tessel 1" + "...";
    // Passing no text keeps the composed title out of the translation table: only "About " is
    // translated, and the product name is joined on behind it.
    addCommandItem(menu, "Global", "About", nullptr)->setTitle(about.c_str());
    return menu;
}

// Builds the menu for a program or for a folder inside one. Both use the same command names and
// differ only in wording and in which entries appear. Besides building, it sets menuKey, the key
// named in the import and mapping titles. A null patch gives an empty menu rather than null, so
// the caller can run and release it as usual.
UMenu* TesselEditor::makeProgramMenu(VstSamplerPatch* patch)
{
    auto* menu = new UMenu;
    if (!patch || !sampler)
        return menu;
    // Depth in the tree tells the two apart: a program hangs directly under the root, so its
    // parent has no parent, while a folder has at least a grandparent.
    const bool folder = patch->getParent() && patch->getParent()->getParent();
    // Counts direct children only. A patch that holds nothing but empty folders is "not empty"
    // here, although no zone will be found in it.
    const bool notEmpty = patch->getChildCount() > 0 || patch->getSampleCount() > 0;
    int32_t selected = 0;
    // Counts selected zones in the folders as well, because the entries for the selection work on
    // the whole branch.
    eachMenuZone(patch, [&](VstSample* zone, VstSamplerPatch*) { selected += zone->isSelected() ? 1 : 0; });
    const bool siblings = folder && patch->getParent()->getChildCount() > 1;
    const int32_t marked = getMarkedKey();
    // Without a marked key, or with one out of range, key 48 is used. It is kept in a member so
    // that a command can use the same key the menu showed.
    menuKey = marked >= 0 && marked < 128 ? marked : 48;
    const std::string keyName = menuNoteName(menuKey);
    auto program = [&](UMenu* into, const char* text, const char* name) {
        return addCommandItem(into, "Program", name, text);
    };
    auto edit = [&](UMenu* into, const char* text, const char* name) { return addCommandItem(into, "Edit", name, text); };
    auto formatted = [](const char* format, const std::string& value) {
        return platform::formatText(translatedText(format), value.c_str());
    };

    menu->addItem(platform::formatText("*** %s ***", patch->getName().c_str()).c_str(), 0);
    menu->addItem(kMenuSeparator);
    program(menu, "New Folder", "New Folder");
    if (selected > 0)
        program(menu, "Create Folder per Sample", "Create Folder per Sample");
    program(menu, "Load Folder(s)...", "Load Folder");
    // Label and command differ on purpose: for a program the user reads "Save Program...", yet the
    // command is "Save Folder" in both cases.
    program(menu, folder ? "Save Folder..." : "Save Program...", "Save Folder");
    program(menu, "Load Program(s)...", "Load Program");
    auto* archive = new UMenu(translatedText("Archive"));
    program(archive, folder ? "Save Folder with Samples..." : "Save Program with Samples...", "Save Folder with Samples");
    program(archive, folder ? "Save Folder without Sample..." : "Save Program without Sample...",
            "Save Folder without Sample");
    menu->addItemObject(archive);
    program(menu, nullptr, "Import Sample")->setTitle(formatted("Import Sample(s) (%s)...", keyName).c_str());
    menu->addItem(kMenuSeparator);
    program(menu, "Rename ...", "Rename");
    // Asks the zones, folders included, so the entry appears as soon as a single zone carries the
    // flag.
    if (anyMenuZone(patch, [](VstSample* z) { return (z->state & VstSample::kStateWanted) != 0; }))
        program(menu, "Preload Samples", "Preload Samples");
    if (anyMenuZone(patch, [](VstSample* z) { return (z->state & VstSample::kStateReleased) != 0; }))
        program(menu, "Reload Samples (from RAMTrim)", "Reload Samples (from RAMTrim)");
    program(menu, "Always Preload", "Always Preload")->setChecked(patch->alwaysPreload);
    program(menu, "Always in RAM", "Always in RAM")->setChecked(patch->isAlwaysInRam());
    // Solo needs something to silence: it appears only for a folder that has content and at least
    // one neighbour in the same parent.
    if (notEmpty && siblings) {
        program(menu, "Solo", "Solo");
        program(menu, "Unmute All", "Unmute All");
    }
    if (notEmpty && anyMenuZone(patch, [](VstSample* z) { return (z->mute & 1) != 0; }))
        program(menu, "Unmute", "Unmute");
    if (notEmpty)
        program(menu, "Mute", "Mute");
    program(menu, "Set as Active Program", "Set as Active Program")->setChecked(patch == currentProgram());
    menu->addItem(kMenuSeparator);
    edit(menu, "Undo", "Undo");
    menu->addItem(kMenuSeparator);
    edit(menu, "Cut", "Cut");
    edit(menu, "Copy", "Copy");
    VstSamplerClipboard* clipboard = sampler->getClipboard();
    // Paste stays visible but greyed when the clipboard has nothing to give, so the entries below
    // it keep their place.
    edit(menu, "Paste", "Paste")->setEnabled(clipboard && clipboard->canPaste());
    if (patch->selected)
        edit(menu, "Delete", "Delete");
    if (notEmpty) {
        menu->addItem(kMenuSeparator);
        edit(menu, "Select All", "Select All");
        edit(menu, "Inverse Selection", "Inverse Selection");
        auto* sort = new UMenu(translatedText("Sort"));
        program(sort, "by pitch", "Sort by Pitch");
        program(sort, "alphabetically", "Sort by Alpha");
        menu->addItemObject(sort);
        if (folder) {
            const bool hidden = patch->isMuted();
            // One entry with two faces: label and command name switch together, so the command
            // always matches the word shown.
            program(menu, hidden ? "Show" : "Hide", hidden ? "Show" : "Hide");
        }
    }
    if (siblings) {
        program(menu, "Hide Others", "Hide Others");
        program(menu, "Show Others", "Show Others");
    }
    // All that follows in this block works on the selected zones, so without a selection the four
    // submenus are left out altogether.
    if (notEmpty && selected > 0) {
        menu->addItem(kMenuSeparator);
        auto* map = new UMenu(translatedText("Map Selected"));
        program(map, "Expand (Pitch)", "Expand");
        program(map, nullptr, "Map Chromatic")->setTitle(formatted("Map Chromatic (%s)", keyName).c_str());
        // The sharp sign in the note name decides between the two mappings. With a name such as C#
        // the entry and its command are "Map on Black Keys", with C they are "Map on White Keys".
        const bool black = keyName.find('#') != std::string::npos;
        program(map, nullptr, black ? "Map on Black Keys" : "Map on White Keys")
            ->setTitle(formatted(black ? "Map on Black Keys (%s)" : "Map on White Keys (%s)", keyName).c_str());
        program(map, nullptr, "Map Velocity")->setTitle(formatted("Map Velocity (%s)", keyName).c_str());
        program(map, "Fill gaps (Pitch)", "Fill Gaps (Pitch)");
        program(map, "Fill gaps (Velocity)", "Fill Gaps (Velocity)");
        program(map, "Fill gaps (Pitch+Velocity)", "Fill Gaps (Pitch+Velo)");
        program(map, "Fill gaps (Velocity+Pitch)", "Fill Gaps (Velo+Pitch)");
        menu->addItemObject(map);
        auto* root = new UMenu(translatedText("Set Root Key Selected"));
        program(root, "to low key", "Root to Low Key");
        program(root, "to mid key", "Root to Mid Key");
        program(root, "to high key", "Root to High Key");
        menu->addItemObject(root);
        auto* fades = new UMenu(translatedText("X-Fade Selected"));
        program(fades, "Pitch", "X-Fade Pitch");
        program(fades, "Velocity", "X-Fade Velocity");
        program(fades, "Delete Pitch X-Fade", "Delete Pitch X-Fade");
        program(fades, "Delete Velocity X-Fade", "Delete Velocity X-Fade");
        menu->addItemObject(fades);
        auto* others = new UMenu(translatedText("Others to Selected"));
        program(others, "Refresh (loops and tuning)", "Refresh (Loops and Tuning)");
        program(others, "Refresh (loops only)", "Refresh (only Loops)");
        program(others, "Reset Parameters", "Reset Parameters");
        // Parameters can be pasted only from a copy that holds at least one zone of its own; zones
        // that lie only in the copy's folders don't count.
        if (clipboard && clipboard->getInternalCopy() && clipboard->getInternalCopy()->getSampleCount() > 0)
            program(others, "Paste Parameters", "Paste Parameters");
        if (const MenuExternalEditor external = menuExternalEditor(getExternalEditorText()); external.exists) {
            others->addItem(kMenuSeparator);
            program(others, nullptr, "Edit in External")
                ->setTitle(formatted("Edit in External Editor [%s]", external.fileName).c_str());
        }
        program(others, "Create KeySwitches per Folder", "Create KeySwitches per Folder");
        program(others, "Create KeySwitches per Sample", "Create KeySwitches per Sample");
        others->addItem(kMenuSeparator);
        program(others, "Load", "Load Selected");
        program(others, "Unload", "Unload Selected");
        others->addItem(kMenuSeparator);
        program(others, "Search and replace characters in filename...", "Search and Replace");
        others->addItem(kMenuSeparator);
        auto* outputs = new UMenu(translatedText("Output"));
        // These items are told apart by tag, counted from kMenuOutputBaseTag, and the editor
        // itself is passed along to receive the choice; see onMenuItem.
        fillOutputMenu(outputs, 0, kMenuOutputBaseTag, this);
        others->addItemObject(outputs);
        menu->addItemObject(others);
    }
    if (notEmpty) {
        menu->addItem(kMenuSeparator);
        menu->addItem(translatedText("---------------- Info ----------------"))->setEnabled(false);
        // Start values outside the key range: the first zone replaces both. If no zone is found
        // they stay at 128 and -1, and the key line further down is left out.
        int32_t zones = 0, low = 128, high = -1;
        eachMenuZone(patch, [&](VstSample* zone, VstSamplerPatch*) {
            ++zones;
            low = std::min(low, zone->keyLow);
            high = std::max(high, zone->keyHigh);
        });
        // The samples' data as their files hold it, the figure the sample's
        // own info and the header's tip give too.
        char size[48] = {};
        formatByteSize(size, getProgramSampleBytes(patch));
        // Direct folders only, while zones counts the whole branch. Two folders with three samples
        // each and one sample beside them read "Contains 2 folders (7 samples)".
        const int32_t folders = patch->getChildCount();
        std::string contents;
        if (folders == 0)
            contents = platform::formatText(translatedText(zones == 1 ? "Contains %d sample, %s" : "Contains %d samples, %s"),
                                            zones, size);
        else
            contents = platform::formatText(
                translatedText(folders == 1 ? "Contains %d folder (%d samples), %s" : "Contains %d folders (%d samples), %s"),
                folders, zones, size);
        menu->addItem(contents.c_str(), 0);
        if (low != 128 || high != -1)
            menu->addItem(platform::formatText(translatedText("low key %s  (%d) - high key %s  (%d)"),
                                               menuNoteName(low).c_str(), low, menuNoteName(high).c_str(), high)
                              .c_str(),
                          0);
    }
    return menu;
}

// Offers one place to edit the file: the host if it can, otherwise the external program.
// externalAllowed holds back only the second. The sampler is used without a check, so the caller
// has to have tested it.
void TesselEditor::addEditElsewhere(UMenu* menu, bool externalAllowed)
{
    // An array of our own instead of a literal, so that it can be passed where a plain char* is
    // wanted.
    char editFile[] = "editFile";
    // Only a plain 1 counts as yes; a host that answers 0, "don't know", is treated like one that
    // refuses.
    if (sampler->canHostDo(editFile) == 1) {
        char product[128] = {};
        sampler->getHostProductString(product);
        menu->addItem(kMenuSeparator);
        addCommandItem(menu, "Sample", "Edit in Host", nullptr)
            ->setTitle(platform::formatText(translatedText("Edit in %s"), product).c_str());
    } else if (const MenuExternalEditor external = menuExternalEditor(getExternalEditorText()); external.exists && externalAllowed) {
        addCommandItem(menu, "Sample", "Edit in External", nullptr)
            ->setTitle(platform::formatText(translatedText("Edit in External Editor [%s]"), external.fileName.c_str()).c_str());
    }
}

// Builds the menu for one zone. As with the program menu, a null zone or a missing sampler gives
// an empty menu, not null. The ticks come from the zone's fields as they are now; they aren't
// updated while the menu is open.
UMenu* TesselEditor::makeSampleMenu(VstSample* zone)
{
    auto* menu = new UMenu;
    if (!zone || !sampler)
        return menu;
    auto sample = [&](UMenu* into, const char* text, const char* name) { return addCommandItem(into, "Sample", name, text); };
    auto edit = [&](UMenu* into, const char* text, const char* name) { return addCommandItem(into, "Edit", name, text); };
    menu->addItem(platform::formatText("*** %s ***", menuZoneName(zone).c_str()).c_str(), 0);
    menu->addItem(kMenuSeparator);
    const bool wanted = (zone->state & VstSample::kStateWanted) != 0;
    // A zone that should have its data but doesn't is the one case where looking for the file
    // makes sense.
    if (!zone->loaded && wanted) {
        sample(menu, "Locate...", "Locate");
        sample(menu, "Search in Directories...", "Search in Directories");
    }
    sample(menu, "Replace...", "Replace");
    sample(menu, "Rename ...", "Rename");
    // A fade on either side is enough for the tick: keyFadeLow 0 with keyFadeHigh 3 shows as set.
    sample(menu, "X-Fade Pitch", "X-Fade Pitch")->setChecked(zone->keyFadeLow != 0 || zone->keyFadeHigh != 0);
    sample(menu, "X-Fade Velocity", "X-Fade Velocity")
        ->setChecked(zone->velocityFadeLow != 0 || zone->velocityFadeHigh != 0);
    // The mute field is a set of flags, not a yes or no: 1 is muted, 2 is excluded from
    // automation, 0x100 is always in RAM. Test single bits; a value of 2 must not read as muted.
    sample(menu, "Exclude from Automation", "Exclude from Automation")->setChecked((zone->mute & 2) != 0);
    menu->addItem(kMenuSeparator);
    sample(menu, "Mute", "Mute")->setChecked((zone->mute & 1) != 0);
    sample(menu, "Solo/Unmute All", "Solo/Unmute All");
    sample(menu, "Bring To Front", "Bring to Front");
    sample(menu, "Send To Back", "Send to Back");
    sample(menu, "Center in Keyzone", "Center in Keyzone");
    // False exactly when the Locate entries above are shown: with the file still to be found there
    // is nothing for an external program to open.
    addEditElsewhere(menu, zone->loaded || !wanted);
    sample(menu, "Always in RAM", "Always in RAM")->setChecked((zone->mute & 0x100) != 0);
    // Label and command name both follow the load state, so the entry offers the opposite of what
    // is.
    sample(menu, zone->loaded ? "Unload" : "Load", zone->loaded ? "Unload" : "Load");
    menu->addItem(kMenuSeparator);
    edit(menu, "Undo", "Undo");
    menu->addItem(kMenuSeparator);
    const VstSamplerPatch* program = currentProgram();
    // The clipboard entries act on the selection of a patch, so they are left out for a zone that
    // isn't in the current program or one of its folders.
    if (program && holdsZone(program, zone)) {
        edit(menu, "Cut", "Cut");
        edit(menu, "Copy", "Copy");
        VstSamplerClipboard* clipboard = sampler->getClipboard();
        edit(menu, "Paste", "Paste")->setEnabled(clipboard && clipboard->canPaste());
        edit(menu, "Delete", "Delete");
    }
    auto* parameters = new UMenu(translatedText("Parameters"));
    sample(parameters, "Reset Parameters", "Reset Parameters");
    sample(parameters, "Copy Parameters", "Copy Parameters");
    sample(parameters, "Paste Parameters", "Paste Parameters");
    menu->addItemObject(parameters);
    addDescriptionLines(menu, zone);
    return menu;
}

// Builds the menu of the wave display. Its entries span the categories Sample, Loop, Navigate and
// Edit, and interpretCommand sends each down a different path. As in the sample menu, the zone is
// remembered as the target by the caller, not here.
UMenu* TesselEditor::makeWaveLoopMenu(VstSample* zone)
{
    auto* menu = new UMenu;
    if (!zone || !sampler)
        return menu;
    auto item = [&](UMenu* into, const char* category, const char* text, const char* name) {
        return addCommandItem(into, category, name, text);
    };
    // In this category the visible text and the command name are the same string, so rewording a
    // label here would break the command.
    auto loop = [&](UMenu* into, const char* name) { return item(into, "Loop", name, name); };
    menu->addItem(platform::formatText("*** %s ***", menuZoneName(zone).c_str()).c_str(), 0);
    menu->addItem(kMenuSeparator);
    item(menu, "Sample", "Rename ...", "Rename");
    auto* zoom = new UMenu(translatedText("Zoom"));
    for (const char* name : {"Zoom to Loop", "Zoom to Start/End Offsets", "Zoom Full"})
        loop(zoom, name);
    menu->addItemObject(zoom);
    for (const char* name : {"Start/End Offsets to Loop", "Loop to Start/End Offsets", "Copy Loop to Release Loop",
                             "Copy Release Loop to Loop"})
        loop(menu, name);
    addEditElsewhere(menu, true);
    item(menu, "Sample", zone->loaded ? "Unload" : "Load", zone->loaded ? "Unload" : "Load");
    menu->addItem(kMenuSeparator);
    // The command behind this label is Navigate "Left". On the loop page it reaches the waveLoop
    // controller's onNavigate, and onWaveLoopMenu if that declines; on the key-zone page the same
    // name scrolls the view.
    item(menu, "Navigate", "Locate Start Offset", "Left");
    item(menu, "Navigate", "Locate End Offset", "Right");
    for (const char* name : {"Select Loop", "Select Release Loop", "Locate Start Loop", "Locate End Loop"})
        loop(menu, name);
    menu->addItem(kMenuSeparator);
    item(menu, "Edit", "Undo", "Undo");
    menu->addItem(kMenuSeparator);
    loop(menu, "Select All");
    menu->addItem(kMenuSeparator);
    addDescriptionLines(menu, zone);
    return menu;
}

// Replaces the contents of zones with every zone of the current program whose key range includes
// the key, both ends counted: a zone from 60 to 64 is found at 60 and at 64. Without a current
// program the list ends up empty.
void TesselEditor::collectKeyZones(int32_t key, std::vector<VstSample*>& zones) const
{
    zones.clear();
    eachMenuZone(currentProgram(), [&](VstSample* zone, VstSamplerPatch*) {
        if (key >= zone->keyLow && key <= zone->keyHigh)
            zones.push_back(zone);
    });
}

// Lists the zones in the order given, each with a tag one above its index, so applyKeyMenuChoice
// must get the same, unchanged vector. An empty list leaves only the line that names key and
// velocity.
UMenu* TesselEditor::makeKeyMenu(int32_t key, int32_t velocity, const std::vector<VstSample*>& zones)
{
    auto* menu = new UMenu;
    // Only the rows are limited. The full vector still goes to applyKeyMenuChoice, so clearing the
    // key reaches zones that had no row.
    const int32_t shown = std::min(int32_t(zones.size()), kKeyMenuZones);
    for (int32_t i = 0; i < shown; ++i) {
        VstSample* zone = zones[std::size_t(i)];
        auto* holder = static_cast<VstSamplerPatch*>(zone->owner);
        // The folder is named only if the holder really is one, by the same depth test as in
        // makeProgramMenu: "Snares => Rim" for a zone in a folder, plain "Rim" for one directly in
        // the program.
        std::string text = holder && holder->getParent() && holder->getParent()->getParent()
                               ? holder->getName() + " => " + menuZoneName(zone)
                               : menuZoneName(zone);
        // Looks at three pairs of parameters, 218 with 212 up to 220 with 214. The first of each
        // decides whether the second is shown as a note, and the loop stops at the first match, so
        // at most one "(KS=...)" is added.
        for (int32_t c = 0; c < 3; ++c)
            if (normalizedToInt(zone->getParameter(218 + c), 0, 123) == 122) {
                const int32_t value = std::clamp(normalizedToInt(zone->getParameter(212 + c), 0, 127), 0, 127);
                text += " (KS=" + menuNoteName(value) + ")";
                break;
            }
        text += platform::formatText(" [%d - %d]", zone->velocityLow, zone->velocityHigh);
        // Tags start at 1 because runContextMenu gives 0 for a menu closed without a choice.
        menu->addItem(text.c_str(), i + 1)->setChecked(zone->isSelected());
    }
    if (!zones.empty()) {
        menu->addItem(kMenuSeparator);
        menu->addItem(translatedText("Clear Key"), kClearKeyTag);
        menu->addItem(kMenuSeparator);
    }
    menu->addItem(platform::formatText(translatedText("Key: %s (%d), Vel.:%d"), menuNoteName(key).c_str(), key, velocity).c_str(), 0);
    return menu;
}

// Carries out what showKeyMenu got back. A tag from 1 up to the number of zones makes that zone
// the sole selection and the edited sample; kClearKeyTag deletes the listed zones that still
// exist. Any other tag, 0 among them, changes nothing.
void TesselEditor::applyKeyMenuChoice(int32_t tag, const std::vector<VstSample*>& zones)
{
    VstSamplerPatch* program = currentProgram();
    if (!program || !sampler)
        return;
    // The zones may have gone while the popup ran.
    std::vector<VstSample*> live;
    for (VstSample* zone : zones)
        if (holdsZone(program, zone))
            live.push_back(zone);
    // The index goes into the original vector, not into live: if an earlier zone has gone, live
    // has moved up and the tag would hit the wrong one.
    if (tag > 0 && tag <= int32_t(zones.size())) {
        VstSample* chosen = zones[std::size_t(tag - 1)];
        if (!holdsZone(program, chosen))
            return;
        program->deselectAllSamples(sampler);
        sampler->setSampleSelected(chosen, true, false);
        sampler->setEditSample(chosen);
        onProgramChanged(kVsSelectionChanged);
    } else if (tag == kClearKeyTag && !live.empty()) {
        // Keeps the many small changes of the deletion in one batch for the editor, for as long as
        // this scope lasts.
        EditorBatchScope batch(*this);
        // Taken before the selection is touched, so that Undo brings back the zones together with
        // the selection the user had.
        if (VstSamplerClipboard* clipboard = sampler->getClipboard())
            clipboard->takeUndoSnapshot(program);
        program->deselectAllSamples(sampler);
        // Deleting works on the selection, so the zones of this key are first made the only
        // selected ones; anything the user had selected elsewhere would otherwise go with them.
        for (VstSample* zone : live)
            sampler->setSampleSelected(zone, true, false);
        // The holders are collected in a walk of their own and each is noted once. Deleting during
        // that walk would change the tree it is going through.
        std::vector<VstSamplerPatch*> holders;
        eachMenuZone(program, [&](VstSample* zone, VstSamplerPatch* holder) {
            if (zone->isSelected() && std::find(holders.begin(), holders.end(), holder) == holders.end())
                holders.push_back(holder);
        });
        for (VstSamplerPatch* holder : holders)
            sampler->deleteSelection(holder, false);
        onProgramChanged(kVsProgramChanged);
    }
}

// ---- showing them -------------------------------------------------------------------------

VstSamplerPatch* TesselEditor::getMenuPatch() const
{
    // Hands out the remembered patch only while it is still in the tree under the root; otherwise
    // null. The search runs on every call, so a caller that needs the patch more than once should
    // keep the result, but not across anything that can change the tree.
    return menuPatch && sampler && holdsPatch(sampler->getRootPatch(), menuPatch) ? menuPatch : nullptr;
}

// The same test for the zone. The root is searched rather than the current program, so a zone of
// another program stays a usable target.
VstSample* TesselEditor::getMenuZone() const
{
    return menuZone && sampler && holdsZone(sampler->getRootPatch(), menuZone) ? menuZone : nullptr;
}

// Runs the popup, forgets the target and gives up the caller's reference to the menu. Returns the
// chosen tag, or 0 if nothing was chosen. The caller sets menuPatch or menuZone before the call,
// and a command that needs them has to arrive while popup is running, because they are cleared as
// soon as it is over.
int32_t TesselEditor::runContextMenu(UMenu* menu, const UPoint& where, bool quietLoads)
{
    int32_t tag = 0;
    // Cleared before the popup, so that a mark left from earlier can't make interpretCommand drop
    // the first command of this menu.
    menuTargetLeft = false;
    {
        // Bound to the inner block: if loads are to be quiet, that ends with the popup and before
        // the target is cleared. optional lets one block serve both cases.
        std::optional<QuietLoads> quiet;
        if (quietLoads)
            quiet.emplace();
        contextMenuOpen = true;
        // A negative result means no choice was made; the tag is then set to 0 whatever popup left
        // in it.
        if (menu->popup(where, -1, &tag) < 0)
            tag = 0;
        contextMenuOpen = false;
    }
    clearMenuTarget();
    menuTargetLeft = false;
    menu->release();
    return tag;
}

namespace tesseleditormenus {

// Stays at a default UPoint if there is no controller to ask.
UPoint mouseOnScreen()
{
    UPoint where;
    if (UController* c = UController::getInstance())
        c->getMousePosition(where);
    return where;
}

} // namespace tesseleditormenus

// Has no patch or zone of its own: the old target is cleared, so its commands fall back to the
// current program and the edited sample. Returns false only without a sampler; true says the menu
// was shown, not that something was chosen.
bool TesselEditor::buildGlobalMenu()
{
    if (!sampler)
        return false;
    clearMenuTarget();
    runContextMenu(makeGlobalMenu(), mouseOnScreen(), false);
    return true;
}

// The old target has to be cleared before the new one is set, and the new one set before the popup
// runs; with the first two swapped, the commands would act on the current program instead of the
// patch clicked on.
bool TesselEditor::buildProgramMenu(VstSamplerPatch* patch)
{
    if (!patch || !sampler)
        return false;
    clearMenuTarget();
    menuPatch = patch;
    runContextMenu(makeProgramMenu(patch), mouseOnScreen(), true);
    return true;
}

// Remembers the zone, not its patch, so Sample commands act on this zone while Edit commands,
// which ask for a patch, still go to the current program.
bool TesselEditor::buildSampleMenu(VstSample* zone)
{
    if (!zone || !sampler)
        return false;
    clearMenuTarget();
    menuZone = zone;
    runContextMenu(makeSampleMenu(zone), mouseOnScreen(), true);
    return true;
}

// Sets its target like buildSampleMenu, so that Loop commands meet the zone the menu was opened on
// even if another one is being edited.
bool TesselEditor::buildWaveLoopMenu(VstSample* zone)
{
    if (!zone || !sampler)
        return false;
    clearMenuTarget();
    menuZone = zone;
    runContextMenu(makeWaveLoopMenu(zone), mouseOnScreen(), false);
    return true;
}

// Shows the zones under a key and applies the choice after the popup has closed. A key outside 0
// to 127 is ignored. The vector is filled once and used for both the rows and the choice, which is
// what keeps tags and zones matched.
void TesselEditor::showKeyMenu(const UPoint& where, int32_t key, int32_t velocity)
{
    if (!sampler || key < 0 || key > 127)
        return;
    std::vector<VstSample*> zones;
    collectKeyZones(key, zones);
    // The point comes in the keyboard view's coordinates and the popup wants the screen's; without
    // a keyboard view it is used as it is.
    UPoint screen = where;
    if (keyboardView)
        keyboardView->getScreenPosition(screen);
    clearMenuTarget();
    UMenu* menu = makeKeyMenu(key, velocity, zones);
    // A second reference, given back right after runContextMenu, which releases the one that came
    // with the new menu.
    menu->addRef();
    const int32_t tag = runContextMenu(menu, screen, false);
    menu->release();
    // Brings the window up to date before the choice is applied.
    if (TesselChildWindow* child = getChildWindow())
        if (child->getHandle())
            platform::updateWindow(child->getHandle());
    applyKeyMenuChoice(tag, zones);
}

// ---- the keyboard's requests --------------------------------------------------------------

void TesselEditor::setRootKeyOfSelected(int32_t key)
{
    // The root key follows the keyboard on the key-zone page only.
    VstSamplerPatch* program = currentProgram();
    // All conditions come before the snapshot, so a request that changes nothing leaves no undo
    // step behind.
    if (currentPage != kKeyzonesPage || !program || !sampler || key < 0 || key > 127)
        return;
    if (VstSamplerClipboard* clipboard = sampler->getClipboard())
        clipboard->takeUndoSnapshot(program);
    program->setRootKeyOfSelected(key, sampler);
    onProgramChanged(kVsEditZoneChanged);
}

// ---- commands -----------------------------------------------------------------------------

VstSamplerPatch* TesselEditor::commandPatch() const
{
    // What a command acts on: the patch the menu was opened on, else the current program. A target
    // that has gone also ends in the fallback, which is why interpretCommand stops such commands
    // before they get here.
    VstSamplerPatch* patch = getMenuPatch();
    return patch ? patch : currentProgram();
}

// The same order for zones: the menu's zone, then the edited sample. Null if there is neither, so
// callers have to check.
VstSample* TesselEditor::commandZone() const
{
    VstSample* zone = getMenuZone();
    return zone ? zone : sampler ? sampler->getEditSample() : nullptr;
}

void TesselEditor::stepChannel(int32_t direction)
{
    // Adding 16 keeps the sum from going negative before the remainder is taken: from 0 one step
    // back is (0 - 1 + 16) % 16 = 15, and from 15 one step on is 32 % 16 = 0.
    if (sampler)
        sampler->setEditChannel((sampler->getEditChannel() + direction + 16) % 16);
}

// Makes the neighbour of the edited sample the new one, going round at the ends. It stays in the
// patch that holds the edited sample and doesn't enter its folders; with nothing edited it starts
// in the current program. Returns false if there is no zone to step to.
bool TesselEditor::stepZone(int32_t direction)
{
    VstSample* edited = sampler ? sampler->getEditSample() : nullptr;
    auto* list = edited ? static_cast<VstSamplerPatch*>(edited->owner) : currentProgram();
    if (!list)
        return false;
    const int32_t count = list->getSampleCount();
    if (count <= 0)
        return false;
    const int32_t index = edited ? list->indexOfSample(edited) : -1;
    // Index -1 means nothing is edited. With 5 zones a step on gives (-1 + 1 + 5) % 5 = 0, the
    // first. For a step back the -1 is first replaced by 0, giving (0 - 1 + 5) % 5 = 4, the last;
    // without that it would be 3.
    const int32_t next = ((index < 0 && direction < 0 ? 0 : index) + direction + count) % count;
    VstSample* zone = list->getSample(next);
    if (!zone)
        return false;
    UController* c = UController::getInstance();
    // A plain step moves the selection. With a modifier key held the zones already selected stay
    // so, and stepping extends the selection.
    if (!c || c->getModifiers() == 0)
        for (int32_t i = 0; i < count; ++i)
            if (VstSample* other = list->getSample(i))
                sampler->setSampleSelected(other, false, false);
    sampler->setSampleSelected(zone, true, false);
    sampler->setEditSample(zone);
    // Called directly with the new zone, not through interpretCommand, which would first look for
    // a menu target.
    onSampleMenu(zone, "Sample", "Center in Keyzone");
    onProgramChanged(kVsSelectionChanged);
    return true;
}

// Runs the Edit commands that are the same on each page. The result counts only if handled comes
// back true; false there means the name isn't taken here and interpretCommand should go on
// looking.
bool TesselEditor::runEditCommand(const char* name, bool& handled)
{
    handled = true;
    VstSamplerPatch* target = commandPatch();
    VstSamplerPatch* program = target ? target->getProgramPatch() : nullptr;
    VstSamplerClipboard* clipboard = sampler ? sampler->getClipboard() : nullptr;
    auto tell = [this](std::initializer_list<int32_t> codes) {
        for (int32_t code : codes)
            onProgramChanged(code);
    };
    if (sameText(name, "Key Activate")) {
        if (auto* options = cmCast<VsEditorController>(findController("options")))
            if (UValue* value = options->getParameter("keyActivatesSample"))
                value->setValue(value->getValue() > 0 ? 0 : 1);
        return true;
    }
    if (sameText(name, "Undo")) {
        if (clipboard)
            clipboard->undo();
        // Undo can bring back any of it, so the program, the edited zone and the selection are all
        // announced. This comes before the check for a target, so Undo works without a patch.
        tell({kVsProgramChanged, kVsEditZoneChanged, kVsSelectionChanged});
        return true;
    }
    // The commands below need both a patch to work on and the clipboard; without them the name is
    // reported as not handled.
    if (!target || !clipboard) {
        handled = false;
        return false;
    }
    if (sameText(name, "Cut")) {
        clipboard->cut(target, true);
        tell({kVsProgramChanged, kVsSelectionChanged});
        return true;
    }
    if (sameText(name, "Copy")) {
        clipboard->copy(program);
        return true;
    }
    if (sameText(name, "Delete")) {
        FDefaultPool* pool = getDefaultPool();
        int32_t dontAsk = 0;
        // The question is asked unless a positive value is stored; a missing pool or a missing
        // entry also leads to asking.
        if (!pool || !pool->findInt("edit", "DontAskForDelete", dontAsk) || dontAsk <= 0) {
            bool again = false;
            const int32_t answer =
                showQuestionAlert(translatedText("Are you sure you want to delete the selected programs/samples?"),
                                  translatedText("Delete"), translatedText("Cancel"), nullptr, &again);
            if (pool)
                pool->setInt("edit", "DontAskForDelete", again ? 1 : 0);
            if (answer != 1)
                return true;
            // The target may have gone while the question was open.
            target = commandPatch();
            program = target ? target->getProgramPatch() : nullptr;
        }
        clipboard->deleteSelection(program, true);
        tell({kVsProgramChanged, kVsSelectionChanged});
        return true;
    }
    if (sameText(name, "Paste")) {
        // By key there was no click to say where to paste, so a selected child of the program is
        // preferred, unless the program itself is selected. From a menu the target is the patch it
        // was opened on.
        if (commandFromKeys && program && !program->selected)
            if (VstSamplerPatch* child = program->getFirstSelectedChild())
                target = child;
        clipboard->paste(target, nullptr, false, false);
        tell({kVsProgramChanged, kVsSelectionChanged});
        return true;
    }
    // On the loop page the name is left alone, so that it goes on to onWaveLoopMenu, whose own
    // menu offers a "Select All" too.
    if (sameText(name, "Select All") && currentPage != kLoopPage) {
        if (program)
            program->selectAllSamples(sampler);
        tell({kVsProgramChanged, kVsSelectionChanged});
        return true;
    }
    if (sameText(name, "Inverse Selection")) {
        if (program)
            program->invertSampleSelection();
        tell({kVsProgramChanged, kVsSelectionChanged});
        return true;
    }
    handled = false;
    return false;
}

// Runs the Navigate commands that step through channels or zones or move the focus. handled has
// the same meaning as in runEditCommand.
bool TesselEditor::runNavigateCommand(const char* name, bool& handled)
{
    handled = true;
    const bool vertical = sameAsAny(name, "Move Up", "Move Down");
    // The same names do different things by page. On the macro and global pages all four step the
    // channel. Elsewhere left and right step the zone, and up and down the channel, except on the
    // key-zone page, where "Move Up" and "Move Down" are passed on and move the selected zones.
    if (currentPage == kMacroPage || currentPage == kGlobalPage || (currentPage != kKeyzonesPage && vertical)) {
        if (sameAsAny(name, "Select Left", "Move Up")) {
            stepChannel(-1);
            return true;
        }
        if (sameAsAny(name, "Select Right", "Move Down")) {
            stepChannel(1);
            return true;
        }
    } else if (sameAsAny(name, "Select Left", "Select Right")) {
        stepZone(sameText(name, "Select Left") ? -1 : 1);
        return true;
    }
    // A focus command counts as handled even while there is no topEditor, so that it isn't tried
    // as something else.
    if (VsTopEditor::isFocusCommand(name)) {
        if (topEditor) {
            FMessage focus("Focus");
            focus.setStringAttribute("name", name);
            topEditor->notify(focus);
        }
        return true;
    }
    handled = false;
    return false;
}

// The key-zone page's share of Navigate and Edit, reached after the general handlers have
// declined. Names it knows return true even if the controller or the program is missing; only an
// unknown name gives false.
bool TesselEditor::runKeyzoneCommand(const char* category, const char* name)
{
    auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController"));
    VsNavigation* navigation = keyzones ? keyzones->getNavigation() : nullptr;
    if (sameText(category, "Navigate")) {
        // Works a button of the navigation view by its value: set to 1, then notify the target,
        // since here it is the notification that sets off the zoom.
        auto press = [&](const char* button) {
            if (UValue* value = navigation ? navigation->getValue(button) : nullptr) {
                value->setValue(1);
                value->notifyTarget();
            }
            return true;
        };
        if (sameText(name, "Zoom In"))
            return press("zoomInX");
        if (sameText(name, "Zoom Out"))
            return press("zoomOutX");
        if (sameAsAny(name, "Zoom In Vertical", "Zoom Out Vertical")) {
            if (UValue* zoom = navigation ? navigation->getValue("yZ") : nullptr)
                zoom->setValueFloat(zoom->getValueFloat() + (sameText(name, "Zoom In Vertical") ? -10.0f : 10.0f), true);
            return true;
        }
        if (sameAsAny(name, "Left", "Right")) {
            if (UValue* scroll = navigation ? navigation->getValue("nX") : nullptr) {
                const float step = sameText(name, "Left") ? -0.1f : 0.1f;
                // Moves a tenth of the full range per command and stops at the ends: from 0.95 a
                // step right gives 1.0, not 1.05.
                scroll->setNormalized(std::clamp(scroll->getNormalized() + step, 0.0f, 1.0f));
                scroll->notifyTarget();
            }
            return true;
        }
        // One row per command. move is the shift across keys and velocities; size holds the change
        // of low key, high key, low velocity and high velocity, in that order. Empty braces are
        // zeros, so "Size HiVel Down" changes only the last of the four.
        static const struct
        {
            const char* name;
            int32_t move[2];
            int32_t size[4];
        } edits[] = {{"Move Left", {-1, 0}, {}},          {"Move Right", {1, 0}, {}},
                     {"Move Up", {0, 1}, {}},             {"Move Down", {0, -1}, {}},
                     {"Size HiKey Left", {}, {0, -1, 0, 0}}, {"Size HiKey Right", {}, {0, 1, 0, 0}},
                     {"Size LoKey Left", {}, {-1, 0, 0, 0}}, {"Size LoKey Right", {}, {1, 0, 0, 0}},
                     {"Size HiVel Up", {}, {0, 0, 0, 1}},    {"Size HiVel Down", {}, {0, 0, 0, -1}},
                     {"Size LoVel Up", {}, {0, 0, 1, 0}},    {"Size LoVel Down", {}, {0, 0, -1, 0}}};
        for (const auto& edit : edits) {
            if (!sameText(name, edit.name))
                continue;
            VstSamplerPatch* program = currentProgram();
            if (!keyzones || !program || !sampler)
                return true;
            // The row's kind is read from its numbers: any shift makes it a move, and its sizes
            // are then not looked at. A new row can therefore move or resize, but not both.
            if (edit.move[0] != 0 || edit.move[1] != 0)
                keyzones->moveSelectedZones(program, edit.move[0], edit.move[1], true);
            else
                keyzones->resizeSelectedZones(program, edit.size[0], edit.size[1], edit.size[2], edit.size[3]);
            // The sampler hears of the change before the view is drawn again.
            sampler->programChanged(program, false);
            keyzones->refreshView();
            return true;
        }
        return false;
    }
    if (sameText(category, "Edit")) {
        VstSamplerPatch* program = currentProgram();
        // "Select All" is normally taken by runEditCommand already and gets here only if that had
        // no patch or clipboard; "Select None" has its handling here.
        if (sameAsAny(name, "Select All", "Select None")) {
            if (program && sampler) {
                if (sameText(name, "Select All"))
                    program->selectAllSamples(sampler);
                else
                    program->deselectAllSamples(sampler);
            }
            onProgramChanged(kVsProgramChanged);
            onProgramChanged(kVsSelectionChanged);
            return true;
        }
    }
    return false;
}

// Tries a command in a fixed order: page switching, the common Edit commands, the handler of its
// category, the common Navigate commands, and last the page being shown. The first that takes it
// ends the search, so a name used twice belongs to the earlier stage. True means the command is
// used up, even if it had nothing to change.
bool TesselEditor::interpretCommand(const char* category, const char* name)
{
    if (!category || !name)
        return false;
    QuietLoads quiet;
    // A key press has no menu behind it, so an old target is dropped and the command goes to the
    // current program or edited sample. From a menu, a target that has gone must stop the command:
    // commandPatch would otherwise fall back, and a Delete meant for one patch would hit another.
    if (commandFromKeys)
        clearMenuTarget();
    else if (menuTargetLeft || (menuPatch && !getMenuPatch()) || (menuZone && !getMenuZone()))
        return true; // the menu's target left the tree while the popup ran: nothing to act on

    static const struct
    {
        const char* name;
        int32_t page;
    } pages[] = {{"Global", kGlobalPage},  {"Keyzone", kKeyzonesPage}, {"Loop", kLoopPage},  {"Sound", kSoundPage},
                 {"Browser", kImportPage}, {"Options", kOptionsPage},  {"Macro", kMacroPage}, {"Envelope", kSoundPage},
                 {"Modulation", kSoundPage}, {"CondTrig", kSoundPage}, {"FX", kSoundPage}};
    if (sameText(category, "Page")) {
        // Several names share the sound page and differ only in the view picked afterwards:
        // "CondTrig" shows sound view 1 with modulation view 1, "Modulation" the same sound view
        // with modulation view 0. Plain "Sound" leaves the views as they were.
        for (const auto& page : pages)
            if (sameText(name, page.name)) {
                showPage(page.page);
                auto select = [this](const char* value, int32_t to) {
                    if (auto* sound = cmCast<VsEditorController>(findController("sound")))
                        if (UValue* v = sound->getParameter(value))
                            v->setValue(to);
                };
                if (sameText(name, "Envelope")) {
                    select("selectSoundView", 0);
                    select("selectEnvView", 0);
                    if (CmObject* sound = findController("sound")) {
                        FMessage envelope("Select Envelope");
                        sound->notify(envelope);
                    }
                } else if (sameText(name, "Modulation") || sameText(name, "CondTrig")) {
                    select("selectSoundView", 1);
                    select("selectModulationView", sameText(name, "CondTrig") ? 1 : 0);
                } else if (sameText(name, "FX")) {
                    select("selectSoundView", 2);
                }
                return true;
            }
        if (sameText(name, "QuickControls"))
            if (auto* panels = cmCast<VstPanelController>(findController("panels")))
                panels->showPanel("quickControlsPanel");
    }
    if (sameText(category, "Edit")) {
        bool handled = false;
        const bool result = runEditCommand(name, handled);
        // Names that were not handled go on below, where the Edit category is offered to
        // onWaveLoopMenu together with Loop.
        if (handled)
            return result;
    }

    // Step 4: the handlers of the categories.
    bool done = false;
    if (sameText(category, "Global")) {
        done = onGlobalMenu(category, name);
    } else if (sameText(category, "Sample")) {
        // Without a zone the handler isn't called and done stays false, so the command may still
        // reach the page below; the Program branch does the same for its patch. The Loop branch
        // hands on whatever commandZone gives, null included.
        if (VstSample* zone = commandZone())
            done = onSampleMenu(zone, category, name);
    } else if (sameAsAny(category, "Loop", "Edit")) {
        done = onWaveLoopMenu(commandZone(), category, name);
    } else if (sameText(category, "Program")) {
        if (VstSamplerPatch* patch = commandPatch())
            done = onProgramMenu(patch, category, name);
    }
    if (done) {
        // The target served this one command. Cleared now, it can't be picked up by a later one.
        clearMenuTarget();
        return true;
    }

    if (sameText(category, "Navigate")) {
        bool handled = false;
        const bool result = runNavigateCommand(name, handled);
        if (handled)
            return result;
    }
    if (currentPage == kKeyzonesPage)
        return runKeyzoneCommand(category, name);
    if (currentPage == kLoopPage) {
        // The controller of the wave display goes first; what it declines is offered to
        // onWaveLoopMenu with the edited sample, not with a menu's target.
        if (auto* loop = cmCast<VsEditorController>(findController("waveLoop")))
            if (loop->onNavigate(category, name))
                return true;
        return onWaveLoopMenu(sampler ? sampler->getEditSample() : nullptr, category, name);
    }
    return false;
}

// Compares the name with each global command in turn and returns false if none fits. A question
// answered with Cancel or a command that finds no sampler still counts as done, so the search in
// interpretCommand ends here.
bool TesselEditor::onGlobalMenu(const char* category, const char* name)
{
    EditorBatchScope batch(*this);
    if (!sameText(category, "Global"))
        return false;
    if (sameText(name, "Set Data Folder"))
        return true;
    if (sameText(name, "Help")) {
        openManual();
        return true;
    }
    if (sameText(name, "About")) {
        showVersionInfo();
        return true;
    }
    if (sameText(name, "History")) {
        openDocumentation("What_is_new.pdf");
        return true;
    }
    for (const char* web : {kWebEntries[0].command, kWebEntries[1].command, kWebEntries[2].command,
                            kWebEntries[3].command, kGuildEntry.command})
        if (sameText(name, web)) {
            // Read again at the click; if the address has become empty nothing is opened, yet the
            // command counts as done.
            const std::string address = webSetting(web);
            if (!address.empty())
                openHtml(address.c_str());
            return true;
        }
    if (sameText(name, "Search in Directories")) {
        searchSamples(sampler ? sampler->getEditSample() : nullptr, true);
        return true;
    }
    if (sameText(name, "Choose External Audio Editor")) {
        chooseExternalAudioEditor();
        return true;
    }
    if (sameText(name, "Clear All")) {
        // Only 1, the first button, clears the programs; any other answer leaves them alone.
        if (showQuestionAlert(translatedText("Are you sure you want to clear all programs?"),
                              translatedText("Clear all"), translatedText("Cancel")) == 1)
            clearAllPrograms();
        return true;
    }
    if (sameText(name, "Clear Current Program")) {
        if (showQuestionAlert(translatedText("Are you sure you want to clear the current program?"),
                              translatedText("Clear current"), translatedText("Cancel")) == 1)
            clearProgram(nullptr, true);
        return true;
    }
    // 16 channels, with samples, as program files.
    static const struct
    {
        const char* name;
        bool sixteen, samples, files;
    } exports[] = {
        {"Save All Programs with Samples", false, true, true},     {"Save All Programs without Sample", false, false, true},
        {"Save 16 CH Programs with Samples", true, true, true},    {"Save 16 CH Programs without Sample", true, false, true},
        {"Save Bank", false, false, false},
    };
    // The row found gives exportBank its three switches in the order sixteen, samples, files:
    // "Save 16 CH Programs without Sample" passes true, false, true.
    for (const auto& row : exports)
        if (sameText(name, row.name)) {
            exportBank(row.sixteen, row.samples, row.files);
            return true;
        }
    if (sameText(name, "Save as Default Bank")) {
        if (sampler)
            sampler->saveAsDefaultBank();
        return true;
    }
    if (sameText(name, "Save Content File") || sameText(name, "Save Content File (16 CH Programs)")) {
        // The two names share one branch; comparing again turns the longer one into the switch for
        // 16 channels.
        exportContentFile(sameText(name, "Save Content File (16 CH Programs)"));
        return true;
    }
    if (sameText(name, "Repair FXP")) {
        repairProgramFiles();
        return true;
    }
    if (sameText(name, "About Content")) {
        showContentInfo();
        return true;
    }
    return false;
}

// Takes the choice from the Output submenu and writes it to each selected zone of the menu's
// patch, folders included. It needs the remembered patch, so it works only while the popup's
// target is set. Items with other tags are passed over, and the result is true in any case.
bool TesselEditor::onMenuItem(CmObject* item)
{
    auto* entry = cmCast<UMenuItem>(item);
    VstSamplerPatch* patch = getMenuPatch();
    if (!entry || !sampler || entry->getTag() <= 9000 || !patch)
        return true;
    const int32_t span = totalOutputChannels() + 8;
    // Puts the tag into the parameter's 0 to 1 range. With 16 output channels span is 24: tag
    // 10000 gives step 9 of 24, and tag 10015 gives 24, the top of the range. The 9991 goes with
    // kMenuOutputBaseTag.
    const float value = float(intToNormalized(entry->getTag() - 9991, 0, span));
    eachMenuZone(patch, [&](VstSample* zone, VstSamplerPatch*) {
        if (zone->isSelected())
            zone->setParameter(kMenuOutputParameter, value);
    });
    // Done once after all zones have their new output, not once per zone.
    sampler->updateEffectFlags();
    onProgramChanged(kVsEditZoneChanged);
    return true;
}
