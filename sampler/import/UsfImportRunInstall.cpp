// Installs the import run of foreign programs for the browser's nodes: the
// nodes collect and load what was dragged, the run asks for the options and
// converts.

#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/ImportSettings.h"
#include "sampler/import/UsfImportContext.h"
#include "sampler/import/UsfImportRun.h"
#include "sampler/import/UsfProg.h"
#include "sampler/import/UsfSampleFiles.h"

namespace {

// The folder chooser opens where the page's imports last wrote (kept with
// the settings), and the folder chosen is remembered there.
bool askOptions(UsfImportContext& context, bool samplesForm)
{
    VstPath& remembered = usfRememberedTargetFolder();
    FNPath& pageFolder = getImportTargetFolder();
    const FString kept = pageFolder.getFullPathText();
    if (kept.text() && kept.text()[0])
        remembered.setPath(kept.text());
    if (!askUsfImportOptions(context, remembered, samplesForm, nullptr))
        return false;
    pageFolder.setPathWithKind(remembered.getTextPointer(), kPathFolder);
    return true;
}

bool runInstallPrograms(std::vector<UsfProgramSource>& sources, bool keepSourceFolders, ImportOptions& options)
{
    if (sources.empty())
        return false;
    UsfImportContext context(options.getSampler(), sources.front().importer, sources.front().typeCode);
    setImportTarget(context, options.resolveTarget());
    if (!askOptions(context, false))
        return false;
    std::vector<UsfProgramItem> items;
    for (const UsfProgramSource& source : sources) {
        UsfProgramItem item;
        item.importer = source.importer;
        item.program = source.program;
        item.name = source.name.text();
        item.failure = source.failure;
        if (!source.folder.isEmpty())
            item.sourceFolders.push_back(source.folder.text());
        if (!source.outerFolder.isEmpty())
            item.sourceFolders.push_back(source.outerFolder.text());
        items.push_back(item);
    }
    const bool imported = importUsfPrograms(context, items, keepSourceFolders);
    if (imported) {
        // A program lays out its own zones: a drop on a key keeps its key and
        // velocity ranges and its root keys rather than mapping them again.
        options.setMappingMode(ImportOptions::kMapNone);
        options.setUseRootKey(true);
    }
    return imported;
}

bool runSamples(std::vector<UsfSampleSource>& samples, const char* name, ImportOptions& options)
{
    if (samples.empty())
        return false;
    UsfImportContext context(options.getSampler(), samples.front().importer, samples.front().typeCode);
    setImportTarget(context, options.resolveTarget());
    if (!askOptions(context, true))
        return false;
    std::vector<UsfVoiceItem> voices;
    for (const UsfSampleSource& sample : samples) {
        UsfVoiceItem voice;
        voice.importer = sample.importer;
        voice.modelNode = sample.voiceNode;
        voice.sampleIndex = sample.sampleIndex;
        voices.push_back(voice);
    }
    return importUsfSamples(context, voices, name);
}

bool runPreview(const UsfSampleSource& sample, VstSampler* sampler, float position, float volume, bool loop)
{
    UsfImportContext context(sampler, sample.importer, sample.typeCode);
    return previewUsfVoice(context, sample.voiceNode->getVoice(), position, volume, loop);
}

struct Install
{
    Install()
    {
        UsfImportRuns runs;
        runs.importPrograms = &runInstallPrograms;
        runs.importSamples = &runSamples;
        runs.previewVoice = &runPreview;
        setUsfImportRuns(runs);
    }
} install;

} // namespace
