#pragma once
// One import of foreign programs or samples into the sampler, from the drop
// to the end: where the programs go (slots, folders of a program, program
// files), where their samples are written, the progress display and the
// map of the source's voice groups. The browser nodes hand over what they
// loaded as the items below; the import run converts every voice into a
// zone whose sample is written as a WAV file.
//
// A program is always filled beside the slot it goes to and put in place
// only once it was imported whole: a failed or cancelled import leaves the
// program the user had.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sampler/files/VstPath.h"

class UProgressHook;
class UsfImport;
class UsfProg;
class VstProgramFileQueue;
class VstSample;
class VstSampler;
class VstSamplerPatch;

// Placement of the programs.
enum UsfImportMode : int32_t
{
    kUsfImportReplace = 0,
    kUsfImportMerge = 1,
    kUsfImportInsert = 2,
    kUsfImportUseEmpty = 3,
};

// One voice of a loaded program: what a sample node stands for.
struct UsfVoiceItem
{
    UsfImport* importer = nullptr;
    // The program-tree node whose voice becomes the zone (not owned).
    UsfProg* modelNode = nullptr;
    // Position of the sample in the voice.
    int32_t sampleIndex = 0;
    std::string name;
};

// One loaded program: what a program node stands for. The tree is prepared
// as the program node prepares it before listing its children (stereo pairs
// split, empty zones pruned, flattened and grouped when it has dimensions).
struct UsfProgramItem
{
    UsfImport* importer = nullptr;
    UsfProg* program = nullptr; // not owned
    std::string name;
    // Names of the folders of the source the program lies in, the nearest
    // first (at most two are used), for keeping the source's folders.
    std::vector<std::string> sourceFolders;
    // Why the program could not be loaded, when `program` is null.
    std::string failure;
};

// The choices of the import dialog.
struct UsfImportSettings
{
    VstPath targetFolder;
    int32_t targetProgram = -1;
    int32_t importMode = kUsfImportReplace;
    bool createFolders = false;
    bool createDirectories = true;
    bool shareSamples = false;
    bool createFXP = false;
};

class UsfImportContext
{
public:
    static constexpr int32_t kGroupMapSize = 129;

    UsfImportContext(VstSampler* sampler, UsfImport* importer, int32_t typeCode);
    ~UsfImportContext();
    UsfImportContext(const UsfImportContext&) = delete;
    UsfImportContext& operator=(const UsfImportContext&) = delete;

    VstSampler* sampler;
    UsfImport* importer;
    int32_t typeCode;
    UProgressHook* stepsHook = nullptr;
    UProgressHook* hook = nullptr;
    int32_t targetProgram = -1;
    int32_t importMode = kUsfImportReplace;
    bool createFolders = false;
    bool createDirectories = false;
    bool shareSamples = false;
    bool createFXP = false;
    VstPath targetFolder;
    VstPath samplesFolder;
    VstSamplerPatch* lastProgram = nullptr;
    int32_t programIndex = 0;
    int32_t groupMap[kGroupMapSize];
    int32_t groupCount = 0;
    bool diskSpaceWarned = false;
    bool programsRanOut = false;
    // The bank's content as a chunk would carry it, and whether the next
    // program would take it past what a chunk carries.
    int64_t bankContent = 0;
    // Each slot's share of it, measured once when the import begins.
    std::vector<int64_t> programContent;
    bool bankFull = false;
    // The programs placed in slots, and the names of those left out.
    int32_t importedCount = 0;
    std::vector<std::string> leftOut;
    // Samples left out of the program being imported, each with its reason,
    // and what the import tells of them at its end: each program that lost
    // samples or was left out for them.
    std::vector<std::string> leftOutSamples;
    std::vector<std::string> sampleReport;
    // Samples imported without their loop, which starts after its end; the
    // closing report names them.
    std::vector<std::string> droppedLoops;
    // The level each zone of the program being imported asks for, as a
    // share of its "Volume" (above 1 past what the zone holds): a program
    // of its own takes the rest into its gain.
    std::vector<std::pair<VstSample*, float>> zoneLevels;
    bool canceled = false;
    bool finished = false;
    // The program files of the import, written beside it (made at the
    // first); endUsfImport waits for them.
    std::unique_ptr<VstProgramFileQueue> programFiles;

    // The progress display of one import; the dialog layer installs a maker
    // of its dialogs. Without one the import reports to a plain hook.
    using HookMaker = std::function<std::unique_ptr<UProgressHook>(bool severalPrograms)>;
    static void setHookMaker(HookMaker maker);

    void resetGroupMap();

private:
    friend bool beginUsfImport(UsfImportContext& context, bool severalPrograms);
    friend bool endUsfImport(UsfImportContext& context, bool success);
    std::unique_ptr<UProgressHook> ownedHook;
};

// The remembered folder of the folder chooser (the import page's "targetFolder").
VstPath& usfRememberedTargetFolder();

// The patch's slot among the programs becomes the target; -1 without one.
void setImportTarget(UsfImportContext& context, VstSamplerPatch* patch);

// The import's options: without settled ones the user chooses the target
// folder (the chooser opens at the remembered folder, which then becomes the
// chosen one) and the placement in the import dialog; cancelling either
// answers false. Settled options (a folder and the dialog's choices) ask
// nothing. With the samples form, program files and shared samples are off.
bool askUsfImportOptions(UsfImportContext& context, VstPath& rememberedFolder, bool samplesForm,
                         const UsfImportSettings* settled);

bool beginUsfImport(UsfImportContext& context, bool severalPrograms);
bool endUsfImport(UsfImportContext& context, bool success);

// The slot that receives the next program, or -1; moves `index` on.
int32_t findTargetProgram(VstSampler* sampler, int32_t& index, int32_t mode, bool createFolders);

// The programs in order into slots, folders or program files.
bool importUsfPrograms(UsfImportContext& context, const std::vector<UsfProgramItem>& programs,
                       bool keepSourceFolders);
// Voices into the target program (or a new folder of it), named `name`.
bool importUsfSamples(UsfImportContext& context, const std::vector<UsfVoiceItem>& voices, const char* name);

// A program's name made fit for the file system: blanks around it and
// trailing dots gone, illegal characters replaced, every '.' made '_'.
std::string cleanUsfProgramName(const char* name);

