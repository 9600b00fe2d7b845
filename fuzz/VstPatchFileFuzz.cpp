// The browser's reading of program (fxp) and bank (fxb) files: first byte
// bit 0 chooses a program file (set) or a bank file; the rest is the file.
// The file node lists it, every program node found is listed in turn (a few
// levels deep) and reads its program; whatever the bytes, each walk ends,
// zone nodes name zones of their program's range, and no program node
// stands deeper than the walks allow.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInputFile.h"
#include "SamplerFuzzSupport.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/VstPatchFileReading.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace vstpatchfilefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

VstSampler* samplerOf(CmObject*)
{
    return &fuzzsupport::sampler();
}

struct OwnedList : CmLinkedList
{
    OwnedList() { setOwnership(kOwned); }
};

void walk(BrowserNode& node, int32_t level)
{
    OwnedList children;
    node.getSubNodes(children);
    check(children.count() <= VstSamplerPatch::kMaxZones + vstpatchfile::kMaxChildren);
    auto* owner = cmCast<VstPatchNode>(&node);
    VstSamplerPatch* program = owner && level > 0 ? owner->loadProgram() : nullptr;
    for (int32_t i = 0; i < children.count(); ++i) {
        auto* child = static_cast<BrowserNode*>(children.at(i));
        if (auto* zone = cmCast<VstSampleNode>(child)) {
            check(zone->getZoneIndex() >= 0 && zone->getZoneIndex() < VstSamplerPatch::kMaxZones);
            if (program && zone->getZoneIndex() < program->getSampleCount())
                check(zone->getZone() == program->getSample(zone->getZoneIndex()));
        } else if (level < 3) {
            walk(*child, level + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const bool program = (data[0] & 1) != 0;
    const std::string path =
        fuzzsupport::writeInputFile(program ? "patch-file.fxp" : "patch-file.fxb", data + 1, size - 1);
    if (path.empty())
        return 0;
    VstPatchNode::setImportSamplerLookup(&samplerOf);
    auto* root = new RootNode("root");
    auto* controller = new RootNode("controller");
    root->setAttribute("ImportController", controller);
    VstFileNode* file = program ? static_cast<VstFileNode*>(new VstProgramNode(root, new FNPath(path.c_str(), kPathFile)))
                                : new VstBankNode(root, new FNPath(path.c_str(), kPathFile));
    walk(*file, 0);
    file->loadProgram();
    file->removeReference();
    root->setAttribute("ImportController", nullptr);
    controller->removeReference();
    root->removeReference();
    VstPatchNode::setImportSamplerLookup(nullptr);
    std::remove(path.c_str());
    return 0;
}

} // namespace vstpatchfilefuzz
