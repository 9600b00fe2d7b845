/*
 * Passes a browser node in two steps, first by its file type, then by the chosen program category.
 * Bank files and nodes without a file path, except a VstPatchProgramNode, skip the second step.
 */
#include "sampler/browser/ImportNodeFilter.h"

#include <cstring>

#include "framework/core/FFileType.h"
#include "framework/foundation/FPath.h"
#include "sampler/browser/ArchiveNodes.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/IImportItem.h"

namespace {

bool isBankType(const FFileType& type)
{
    const FileNode::FileTypeDesc* bank = FileNode::getFileKind(FileNode::kEffectBank);
    return bank && bank->fileType && (bank->fileType == &type || bank->fileType->isEqual(&type));
}

} // namespace

bool ImportNodeFilter::acceptNode(BrowserNode* node)
{
    if (!node)
        return true;
    FPath* path = node->getPath();
    if (!path || path->getKind() != kPathFile) {
        // A program inside a program or bank file has no file of its own.
        if (std::strcmp(node->getClassName(), "VstPatchProgramNode") != 0)
            return true;
    } else {
        FFileType& type = path->getFileType();
        if (!hasFileType(type))
            return false;
        if (isBankType(type))
            return true;
    }
    if (category < 0)
        return true;
    void* face = nullptr;
    if (node->queryInterface(kICategoryNodeIID, &face) == kResultOk && face) {
        auto* categoryNode = static_cast<ICategoryNode*>(face);
        int16_t nodeCategory = -1;
        int16_t nodeSubCategory = -1;
        const bool read = categoryNode->getCategory(nodeCategory, nodeSubCategory);
        categoryNode->release();
        // With category 3 and sub-category -1 a node of 3/7 passes; with sub-category 5 it does
        // not. A node whose category cannot be read is refused.
        return read && nodeCategory == category && (subCategory < 0 || subCategory == nodeSubCategory);
    }
    if (auto* archive = cmCast<ArchiveRoot>(node))
        return archive->listsCategory(category, subCategory);
    // While a category is chosen, a non-bank file that offers neither test is refused.
    return false;
}
