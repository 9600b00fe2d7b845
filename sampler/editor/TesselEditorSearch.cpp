// Finding the audio files of zones that lost them (after a load, in a folder
// the user chooses, or when the idle pass notices them), and editing a zone's
// file outside the plug-in: in an audio editor program or in the host.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/IdlePath.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VstProgressDialog.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/RegionXml.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace tesseleditorsearch {

// Bytes in one translated step name, terminator included; searchSamples cuts longer translations
// to fit.
constexpr int32_t kStepNameSize = 256;
// searchSamples passes the mode number, 0 to 4, to the pool's searchFolder and uses the same
// number to pick the step name. The order of the names below is therefore tied to the pool's
// modes, and a new mode needs a new count, a new name and a new last step in the progress dialog.
constexpr int32_t kSearchModeCount = 5;
const char* const kSearchStepNames[kSearchModeCount] = {
    "Standard Search", "Search with exchanging extension", "Search without extension",
    "Search with Aiff extension", "Search with Wave extension",
};

// The audio editors looked up by program name; those naming "Sondria" take the marker form.
const char* const kAudioEditorNames[] = {
    "Sondria.exe",  "SondriaPro.exe", "SondriaStudio.exe", "SondriaLE.exe",      "forge90.exe",     "forge80.exe",
    "forge70.exe",  "forge60.exe",    "forge50.exe",       "GoldWave.exe",       "SondriaDemo.exe", "SondriaLEDemo.exe",
};
// Ends in a separator because registeredProgram appends the program name directly.
constexpr const char* kAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr uint32_t kAppPathCapacity = 1024;
// Gap between two editor starts of one series, counted by openInExternalEditor and
// startPendingEditors.
constexpr uint32_t kEditorStartIntervalMs = 1500;

// A missing pool and a missing key both read as 0, so callers test for > 0 and cannot tell "never
// stored" from a stored 0.
int32_t findSetting(const char* group, const char* key)
{
    FDefaultPool* pool = getDefaultPool();
    int32_t value = 0;
    return pool && pool->findInt(group, key, value) ? value : 0;
}

// Without a pool the value is dropped silently, and the next findSetting reads 0 again.
void storeSetting(const char* group, const char* key, int32_t value)
{
    if (FDefaultPool* pool = getDefaultPool())
        pool->setInt(group, key, value);
}

// The chosen path's full text; the path is released.
std::string takeChosenPath(FPath* chosen)
{
    // The text is copied into a string of its own before the release, so the result does not
    // depend on the path object. A path that is not an FNPath gives an empty string, but is
    // released all the same. Callers must not touch the pointer afterwards.
    FString text;
    if (auto* native = cmCast<FNPath>(chosen))
        native->getFullPath(text);
    chosen->release();
    return text.text() ? text.text() : "";
}

std::string zoneName(const VstSample& zone)
{
    // Zeroed first, so a buffer that getName leaves untouched reads as an empty name.
    char name[72] = {};
    zone.getName(name);
    return name;
}

bool isExecutableFile(const char* path)
{
    // Folders can carry the execute bit too, hence the test for a regular file before access() is
    // asked. Null and empty paths drop out before stat() sees them.
    struct stat info = {};
    return path && *path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, X_OK) == 0;
}

// A registered program's path, else the bare name (without ".exe") found on PATH.
std::string registeredProgram(const char* name)
{
    using namespace platform;
    RegistryKey key;
    if (Registry::openKey(RegistryKey(RegistryRoot::LocalMachine), std::string(kAppPathsKey) + name, kKeyQueryValue,
                          key) == kRegSuccess) {
        // The query is told one byte less than the buffer holds, so the last zero stays in place
        // even when the value fills the rest. strnlen then drops a terminator that the reported
        // size may include.
        char text[kAppPathCapacity] = {};
        uint32_t type = 0, size = sizeof text - 1;
        if (Registry::queryValue(key, "", &type, text, &size) == kRegSuccess && (type == kRegSz || type == kRegExpandSz))
            return std::string(text, strnlen(text, size));
    }
    // A missing key, a failed query and a value that is not text all end here, as an empty string.
    return {};
}

std::string programOnPath(const char* name)
{
    // The suffix is compared without regard to case, and the name must be longer than the suffix,
    // so ".exe" alone would not shrink to nothing. "GoldWave.exe" is looked for as "GoldWave".
    std::string bare = name;
    if (bare.size() > 4 && platform::equalsNoCase(bare.substr(bare.size() - 4), ".exe"))
        bare.resize(bare.size() - 4);
    // getenv returns null for an unset variable, which must not reach std::string.
    const char* search = std::getenv("PATH");
    std::string folders = search ? search : "";
    std::size_t from = 0;
    // Walks the colon-separated list. With "/usr/bin:/bin" (13 characters) the first colon is at
    // 8, giving "/usr/bin"; from becomes 9, no further colon is found, to becomes 13 and gives
    // "/bin"; from is then 14 and the loop ends.
    while (from <= folders.size()) {
        std::size_t to = folders.find(':', from);
        if (to == std::string::npos)
            to = folders.size();
        const std::string folder = folders.substr(from, to - from);
        // An empty entry in PATH traditionally means the current folder; it is skipped here, so
        // the result does not depend on where the host was started.
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + bare;
            if (isExecutableFile(candidate.c_str()))
                return candidate;
        }
        from = to + 1;
    }
    return {};
}

// Both sides are lowered, so callers can pass the word in any case.
bool containsNoCase(const std::string& text, const char* word)
{
    return platform::toLowerText(text).find(platform::toLowerText(word)) != std::string::npos;
}

} // namespace tesseleditorsearch

using namespace tesseleditorsearch;

// ---- missing samples ----------------------------------------------------------------------

bool TesselEditor::searchSamples(VstSample* zone, bool allFiles)
{
    EditorBatchScope batch(*this);
    // The one case that returns false; a cancelled folder dialog or a fruitless search still
    // returns true, because the command was handled.
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : nullptr;
    if (!pool)
        return false;
    // Builds the dialog title from what is known. Zone "Kick" with file kick.wav gives Search
    // "kick.wav" (Kick) in; the same zone without a file name gives Search "Kick" () in; no zone
    // at all gives Search "?" () in.
    std::string fileName = "?", name;
    if (zone) {
        name = zoneName(*zone);
        fileName = name;
        char file[VstPath::kTextSize] = {};
        if (VstPath* path = zone->getPath(); path && path->getFileName(file) && file[0])
            fileName = file;
        else
            name.clear();
    }
    const std::string title = platform::formatText(translatedText("Search \"%s\" (%s) in"), fileName.c_str(), name.c_str());
    FPath* chosen = nativeFileSystem()->selectExistingFolder(title.c_str(), nullptr);
    if (!chosen)
        return true;
    // takeChosenPath releases the chosen path, so the search below works on this copy.
    const VstPath folder(takeChosenPath(chosen).c_str());

    const std::string windowTitle =
        std::string(translatedText("Tessel")) + ": " + translatedText("Search in Directories and Load...");
    // The steps run from 0 to 4, one for each search mode; a standard search stays on step 0.
    VstProgressDialog progress(windowTitle.c_str(), nullptr, 4, true);
    progress.setMinimum(0);
    progress.setMaximum(100);
    progress.setProgress(0);
    progress.setStepMinimum(0);
    progress.setStepMaximum(4);

    bool swapping = false;
    // A stored "don't ask" takes the swap choice from the settings; otherwise the user is asked.
    if (findSetting("search", "DontAskForExtensionSwap") > 0) {
        swapping = findSetting("search", "SearchWithExtensionSwap") > 0;
    } else {
        bool dontAsk = false;
        const int32_t answer = showQuestionAlert(
            translatedText("Do you want to search with swapping file extension?\n(Use this when exchanging samples "
                           "between Mac and PC)"),
            translatedText("Swapping Extension"), translatedText("Standard search"), nullptr, &dontAsk);
        // Answer 2 is the button for the standard search; any other result searches with swapping.
        swapping = answer != 2;
        storeSetting("search", "DontAskForExtensionSwap", dontAsk ? 1 : 0);
    }

    // Translations may be longer than a step name holds: cut at a character boundary.
    char stepNames[kSearchModeCount][kStepNameSize] = {};
    for (int32_t i = 0; i < kSearchModeCount; ++i)
        platform::copyUtf8Field(stepNames[i], kStepNameSize, translatedText(kSearchStepNames[i]));

    // The standard search is mode 0, so limiting the loop to one mode leaves exactly that one.
    const int32_t modes = swapping ? kSearchModeCount : 1;
    bool allFound = false, cancelled = false;
    // Runs the modes in order, from the exact name to the freer matches, and stops as soon as
    // searchFolder reports success. The cancel button is checked before each mode, so a cancelled
    // search starts no further one.
    for (int32_t mode = 0; mode < modes; ++mode) {
        if (progress.isCanceled()) {
            cancelled = true;
            break;
        }
        progress.setStep(mode);
        progress.setStepText(stepNames[mode]);
        allFound = pool->searchFolder(&folder, nullptr, mode, allFiles, &progress);
        if (allFound)
            break;
    }
    // A cancel during the last mode leaves the loop without passing the check at its top, so it is
    // picked up here.
    cancelled = cancelled || progress.isCanceled();
    // An incomplete or cancelled search sets the notice, so that askToSearchMissingSamples can
    // offer another search from the idle pass; a complete one clears it.
    pool->missingSamplesNoticed = !allFound || cancelled;
    // The search may have changed any zone of the program, so both the program's and the edit
    // zone's displays are refreshed.
    onProgramChanged(kVsProgramChanged);
    onProgramChanged(kVsEditZoneChanged);
    return true;
}

// Returns false when the user cancels or when files are missing from a content file. No pool,
// nothing missing, a hand-over to the manual search and an automatic search all return true.
bool TesselEditor::searchInDirectories(const char* path, bool allFiles)
{
    EditorBatchScope batch(*this);
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : nullptr;
    if (!pool)
        return true;
    // A path in URL form points into a content file. Its count is taken with allFiles off, and no
    // search is offered: the user is told that the content seems broken.
    const bool inContent = path && VstPath(path).isUrl();
    const uint32_t missing = pool->countMissingSamples(inContent ? false : allFiles);
    if (missing == 0)
        return true;
    if (inContent) {
        showAlert(platform::formatText(
                      translatedText("Some audio file(s) could not be found (%d samples).\nThe content file seems to be broken."),
                      int32_t(missing))
                      .c_str());
        return false;
    }
    // Once "don't ask" is stored, the question is skipped and the automatic search starts at once.
    if (findSetting("import", "DontAskForSearch") <= 0) {
        bool dontAsk = false;
        const int32_t answer = showQuestionAlert(
            platform::formatText(
                translatedText(
                    "Some audio file(s) could not be found (%d samples).\nDo you want to search for them automatically?"),
                int32_t(missing))
                .c_str(),
            translatedText("Automatically"), translatedText("Manually"), translatedText("Cancel"), &dontAsk);
        storeSetting("import", "DontAskForSearch", dontAsk ? 1 : 0);
        // The manual search runs through the command interpreter, as if the user had chosen the
        // command, and asks for a folder itself.
        if (answer == 2) {
            interpretCommand("Global", "Search in Directories");
            return true;
        }
        // With 1 and 2 dealt with, what remains is Cancel.
        if (answer != 1)
            return false;
    }
    VstProgressDialog progress(translatedText("Search in Directories and Load..."), nullptr, 0, false);
    // At least one file is missing here, so the range is never negative: 12 missing files give 0
    // to 11, a single one gives 0 to 0.
    progress.setMinimum(0);
    progress.setMaximum(int32_t(missing) - 1);
    // A null path is passed on as an empty one. The sampler cannot be null here, since the pool
    // came from it.
    sampler->searchSamples(path ? path : "", allFiles, &progress);
    return true;
}

// Called at the end of updateStatusDisplay. Returns true when the question was shown, whatever the
// answer was.
bool TesselEditor::askToSearchMissingSamples()
{
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : nullptr;
    UController* controller = UController::getInstance();
    // The notice is left set while a modal loop runs, so the question is put off to a later pass,
    // not lost.
    if (askForMissingSamples != 1 || !pool || !pool->missingSamplesNoticed ||
        (controller && controller->isInModalLoop()))
        return false;
    // Cleared before the alert opens, so a refused question does not return with the next pass; it
    // comes back when something sets the notice again, such as an incomplete search.
    pool->missingSamplesNoticed = false;
    // Counted afresh, because the files may have turned up since the notice was set.
    const uint32_t missing = pool->countMissingSamples(false);
    if (missing == 0)
        return false;
    const int32_t answer = showQuestionAlert(
        platform::formatText(
            translatedText("Some audio file(s) could not be found (%d samples).\nDo you want to search for them?"),
            int32_t(missing))
            .c_str(),
        translatedText("Search"), translatedText("Cancel"));
    // The edit zone may be null; searchSamples then puts "?" in its title.
    if (answer == 1)
        searchSamples(sampler->getEditSample(), true);
    return true;
}

// ---- the external audio editor and the host -----------------------------------------------

void TesselEditor::setExternalEditorPath(const char* text)
{
    // Created at the first use and kept, so later calls just change the path it holds.
    if (!externalEditorPath)
        externalEditorPath = new FNPath(kPathFile);
    externalEditorPath->setPath(text);
}

std::string TesselEditor::getExternalEditorText() const
{
    // An empty text means that no editor is set; openInExternalEditor relies on this.
    if (!externalEditorPath)
        return {};
    FString text;
    externalEditorPath->getFullPath(text);
    return text.text() ? text.text() : "";
}

// Tries the user's stored choice first, then the registered programs, then PATH. The first hit
// becomes the editor path; with no hit the path stays as it was and the result is false.
bool TesselEditor::findExternalAudioEditor()
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults("edit", 0, false) : nullptr;
    if (const char* chosen = group ? group->getString("ExternalAudioEditorPath") : nullptr; chosen && *chosen) {
        setExternalEditorPath(chosen);
        return true;
    }
    // One registry view here; a name nobody registered may still be a program on PATH.
    std::string found;
    // The order of kAudioEditorNames is the order of preference. All names are tried in the
    // registry before PATH is searched for any of them, so a registered program wins over an
    // earlier name that is merely on PATH.
    for (const char* name : kAudioEditorNames)
        if (found = registeredProgram(name); !found.empty())
            break;
    if (found.empty())
        for (const char* name : kAudioEditorNames)
            if (found = programOnPath(name); !found.empty())
                break;
    if (found.empty())
        return false;
    // Set for this editor object but not written to the settings; chooseExternalAudioEditor stores
    // the user's own choice.
    setExternalEditorPath(found.c_str());
    return true;
}

bool TesselEditor::chooseExternalAudioEditor()
{
    // A program here has no extension: any file we may execute.
    FFileType executable("Executable");
    FPath* chosen = nativeFileSystem()->selectFileToOpenOfType(translatedText("Choose External Audio Editor..."),
                                                               executable, externalEditorPath, nullptr, nullptr);
    if (!chosen)
        return false;
    // Must stay alive as long as full, which points into it.
    const std::string text = takeChosenPath(chosen);
    const char* full = text.c_str();
    // A file that cannot be executed is refused before anything changes, so the former editor
    // stays set.
    if (!isExecutableFile(full))
        return false;
    setExternalEditorPath(full);
    // Stored under the key that findExternalAudioEditor reads first. If it cannot be stored, the
    // choice still holds for this editor object.
    if (FDefaultPool* pool = getDefaultPool())
        if (FDefaults* group = pool->getDefaults("edit"))
            group->setString("ExternalAudioEditorPath", full);
    return true;
}

// Builds the command line for one zone: the program first, then the audio file, then the markers
// if the program takes them. An empty result means that the zone has no plain file to open, and
// openInExternalEditor stops collecting there.
std::vector<std::string> TesselEditor::externalEditorArguments(const std::string& program, VstSample& zone)
{
    VstPath* path = zone.getPath();
    if (program.empty() || !path || path->isEmpty() || path->isUrl() || !path->getTextPointer())
        return {};
    std::vector<std::string> arguments{program, path->getTextPointer()};
    // Compared with the whole program path, without regard to case.
    if (!containsNoCase(program, "Sondria"))
        return arguments;
    const std::string name = zoneName(zone);
    // The end is the first frame after the zone, hence SR is end - 1. A zone "Kick" from 1000 to
    // 5000 gives SL=1000, SR=4999, MRK=KickL (1000), MRK=KickR (5000) and CRS=1000.
    const int32_t start = int32_t(zone.sampleStart), end = int32_t(zone.sampleEnd);
    // Puts a separate "|" argument before each marker, so a marker text with spaces stays one
    // argument.
    auto marker = [&](std::string text) {
        arguments.push_back("|");
        arguments.push_back(std::move(text));
    };
    marker(platform::formatText("SL=%d", start));
    marker(platform::formatText("SR=%d", end - 1));
    marker(platform::formatText("MRK=%sL (%d)", name.c_str(), start));
    marker(platform::formatText("MRK=%sR (%d)", name.c_str(), end));
    marker(platform::formatText("CRS=%d", start));
    // Indexed by the loop number: 0 is the sustain loop, 1 the release loop.
    const char* words[] = {"Sustain", "Release"};
    for (int32_t i = 0; i < 2; ++i) {
        const VstSampleLoop& loop = zone.activeLoop(i);
        // A loop that is switched off or has no length gets no markers. One from 200 to 900 gives
        // MRK[LS]=Sustain (200) and MRK[LE]=Sustain (900).
        if (loop.mode == 0 || loop.start == loop.end)
            continue;
        marker(platform::formatText("MRK[LS]=%s (%d)", words[i], int32_t(loop.start)));
        marker(platform::formatText("MRK[LE]=%s (%d)", words[i], int32_t(loop.end)));
    }
    return arguments;
}

// Opens the given zone or, with null, the selected zones of the current program.
bool TesselEditor::openInExternalEditor(VstSample* zone)
{
    // Nothing is looked up here: findExternalAudioEditor or chooseExternalAudioEditor must have
    // set the path before.
    const std::string program = getExternalEditorText();
    if (program.empty() || !sampler)
        return false;
    std::vector<VstSample*> zones;
    if (zone) {
        zones.push_back(zone);
    } else if (VstSamplerPatch* patch = currentProgram()) {
        // A lambda cannot call itself by name, so it receives itself as an argument. It goes
        // through the child patches before a patch's own zones, in the order of the sample menu.
        auto collect = [&](auto& self, VstSamplerPatch* node) -> void {
            for (int32_t i = 0; i < node->getChildCount(); ++i)
                self(self, node->getChild(i));
            for (int32_t i = 0; i < node->getSampleCount(); ++i)
                if (VstSample* each = node->getSample(i); each && each->isSelected())
                    zones.push_back(each);
        };
        collect(collect, patch);
    }
    // All command lines are built before anything starts, so the idle pass later needs no zone
    // pointers. The first zone without a usable file ends the list: of three zones with the second
    // one unusable, one is opened and the result is false.
    std::vector<std::vector<std::string>> starts;
    for (VstSample* each : zones) {
        std::vector<std::string> arguments = externalEditorArguments(program, *each);
        if (arguments.empty())
            break;
        starts.push_back(std::move(arguments));
    }
    if (starts.empty())
        return false;
    // The first starts now; the others follow one by one from the idle pass, so the GUI never waits.
    if (!runProgram(starts.front()))
        return false;
    // Replaces whatever still waits from an earlier call.
    pendingEditorStarts.assign(starts.begin() + 1, starts.end());
    nextEditorStartAt = platform::tickCount() + kEditorStartIntervalMs;
    // True means that each zone gave a command line and the first program started; the later
    // starts are not known yet.
    return starts.size() == zones.size();
}

TESSEL_IDLE_PATH void TesselEditor::startPendingEditors()
{
    // The difference is read as signed, so the test survives a wrap of the tick counter: due at
    // 0xFFFFFFF0 and now at 0x10 gives 32, which counts as due.
    if (pendingEditorStarts.empty() || int32_t(platform::tickCount() - nextEditorStartAt) < 0)
        return;
    // Moved out before the erase below destroys the element.
    const std::vector<std::string> arguments = std::move(pendingEditorStarts.front());
    pendingEditorStarts.erase(pendingEditorStarts.begin());
    // A program that does not start ends the series.
    if (!runProgram(arguments))
        pendingEditorStarts.clear();
    // Counted from now and not from the missed due time, so a late idle pass does not start
    // several programs in quick succession.
    nextEditorStartAt = platform::tickCount() + kEditorStartIntervalMs;
}

// Wraps the zone's region in a small XML document and hands it to the host. Returns false, with
// nothing sent, when there is no zone or no sampler or when the region cannot be written.
bool TesselEditor::writeVstXmlProgram(VstSample* zone)
{
    if (!zone || !sampler)
        return false;
    std::string text = "<vst-xml version=\"1.0\">";
    text += platform::formatText("<originator>%s</originator>", "Tessel");
    // Appends to the text begun above, so the closing tag has to follow it.
    if (!writeRegionXml(*zone, text, 0))
        return false;
    text += "</vst-xml>";
    // The pointer is valid until this method returns, since the text is local.
    sampler->hostEditFile(text.data());
    return true;
}
