// The import operations of the foreign-format nodes: each collects what the
// dragged nodes of its kind stand for and hands it to the installed run.

#include "sampler/import/UsfImportRun.h"

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/import/UsfBaseNode.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfProg.h"

namespace {
UsfImportRuns installedRuns;

void setSource(UsfProgramSource& source, UsfProgramNode& node)
{
    source.program = node.loadPrepared();
    if (!source.program) {
        source.failure = node.getLoadFailure();
    } else if (!source.program->getFirstChild() && !source.program->getVoice()) {
        // Its zones were all left out (or pruned as empty): nothing to import.
        for (const std::string& why : source.program->leftOutSamples)
            source.failure += (source.failure.empty() ? "" : "; ") + why;
        if (source.failure.empty())
            source.failure = usfResultReason(kUsfErrNothingToImport);
        source.program = nullptr;
    }
    source.importer = node.getImporter();
    source.typeCode = node.getUsfFileType();
    source.name = node.getName();
    if (auto* folder = cmCast<UsfFolderNode>(node.getParent())) {
        source.folder = folder->getName();
        if (auto* outer = cmCast<UsfFolderNode>(folder->getParent()))
            source.outerFolder = outer->getName();
    }
}

// Loads every program. A program that cannot be loaded (encrypted, broken,
// nothing in it) goes to the run with its reason, which the import's report
// names; when none loads, the user is told here, before any option is asked.
bool runPrograms(CmContainer& programs, bool keepSourceFolders, ImportOptions& options)
{
    std::vector<UsfProgramSource> sources;
    bool anyLoaded = false;
    std::string refusals;
    for (int32_t i = 0; i < programs.count(); ++i) {
        auto* node = cmCast<UsfProgramNode>(programs.at(i));
        if (!node)
            continue;
        UsfProgramSource source;
        setSource(source, *node);
        if (!source.importer || (!source.program && source.failure.empty()))
            continue;
        anyLoaded = anyLoaded || source.program;
        if (!source.program) {
            const FString named = fillPlaceholder(translateText("Program \"%s\" left out: "), source.name.text());
            refusals += std::string("\n") + named.text() + source.failure;
        }
        sources.push_back(source);
    }
    if (!anyLoaded) {
        if (!refusals.empty())
            showQuestionAlert((translateText("Nothing could be imported:") + refusals).c_str(), translateText("OK"),
                              nullptr);
        return false;
    }
    if (!installedRuns.importPrograms)
        return false;
    return installedRuns.importPrograms(sources, keepSourceFolders, options);
}

// Items of a source (file, image, drive, folder, disk item): dragged program
// nodes are taken as they are, any other node is searched for program nodes
// to any depth; an item without children is left for the other kinds.
bool importSourceItems(UsfBaseNode& self, CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    if (!self.getImporter())
        return false;
    CmLinkedList programs;
    programs.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* item = remaining.at(i);
        if (cmCast<UsfProgramNode>(item)) {
            programs.add(item);
            continue;
        }
        auto* node = cmCast<BrowserNode>(item);
        CmLinkedList children;
        children.setOwnership(CmContainer::kOwned);
        if (node)
            node->getSubNodes(children);
        if (children.count() == 0) {
            next.add(item);
            continue;
        }
        for (int32_t c = 0; c < children.count(); ++c) {
            auto* child = static_cast<BrowserNode*>(children.at(c));
            if (cmCast<UsfProgramNode>(child))
                programs.add(child);
            else
                collectUsfProgramNodes(child, programs);
        }
    }
    return runPrograms(programs, true, options);
}
} // namespace

void setUsfImportRuns(const UsfImportRuns& runs)
{
    installedRuns = runs;
}

const UsfImportRuns& getUsfImportRuns()
{
    return installedRuns;
}

void collectUsfProgramNodes(BrowserNode* node, CmContainer& programs)
{
    if (!node)
        return;
    CmLinkedList children;
    children.setOwnership(CmContainer::kOwned);
    node->getSubNodes(children);
    for (int32_t i = 0; i < children.count(); ++i) {
        auto* child = static_cast<BrowserNode*>(children.at(i));
        if (cmCast<UsfProgramNode>(child))
            programs.add(child);
        else
            collectUsfProgramNodes(child, programs);
    }
}

bool UsfFileNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    // An import is the user's own try: a file that does not open says why again.
    importerHolder->setFailureTold(false);
    return importSourceItems(*this, remaining, next, options);
}

bool UsfDeviceNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    return importSourceItems(*this, remaining, next, options);
}

bool UsfFolderNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    return importSourceItems(*this, remaining, next, options);
}

bool UsfProgramNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    if (!getImporter())
        return false;
    CmLinkedList programs;
    programs.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* item = remaining.at(i);
        if (cmCast<UsfProgramNode>(item))
            programs.add(item);
        else
            next.add(item);
    }
    return runPrograms(programs, false, options);
}

bool UsfSampleNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    UsfImport* importer = getImporter();
    if (!importer)
        return false;
    std::vector<UsfSampleSource> samples;
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* item = remaining.at(i);
        auto* node = cmCast<UsfSampleNode>(item);
        if (!node) {
            next.add(item);
            continue;
        }
        UsfSampleSource source;
        source.voiceNode = node->getModelNode();
        source.sampleIndex = node->getSampleIndex();
        source.importer = node->getImporter();
        source.typeCode = node->getUsfFileType();
        if (source.voiceNode && source.importer)
            samples.push_back(source);
    }
    // The import is named after the program the voices come from.
    FString name;
    BrowserNode* parent = getParent();
    for (BrowserNode* up = parent; up; up = up->getParent())
        if (cmCast<UsfProgramNode>(up)) {
            name = up->getName();
            break;
        }
    if (name.isEmpty() && parent)
        name = parent->getName();
    if (samples.empty() || !installedRuns.importSamples)
        return false;
    return installedRuns.importSamples(samples, name.text(), options);
}
