/*
 * Decides whether a node is shown by comparing its file type with a list of switched-on types.
 * setFileType() edits that list and ends in changed(), which counts and forwards the change;
 * acceptNode() only reads it. With an empty list every file node is rejected, while nodes that are
 * not files still pass.
 */
#include "sampler/browser/BrowserNodeFilter.h"

#include "framework/core/FFileType.h"
#include "framework/foundation/FPath.h"
#include "sampler/browser/BrowserNode.h"

BrowserNodeFilter::BrowserNodeFilter() = default;

BrowserNodeFilter::BrowserNodeFilter(const BrowserNodeFilter& other)
    : CmObject(other), changeCount(other.changeCount), suspended(other.suspended)
{
    for (int32_t i = 0; i < other.fileTypes.count(); ++i)
        fileTypes.add(other.fileTypes.at(i));
}

bool BrowserNodeFilter::hasFileType(const FFileType& type) const
{
    for (int32_t i = 0; i < fileTypes.count(); ++i) {
        const CmObject* held = fileTypes.at(i);
        // Equality counts as well as identity, so two distinct objects describing the same type
        // are not both added.
        if (held == &type || (held && held->isEqual(&type)))
            return true;
    }
    return false;
}

bool BrowserNodeFilter::acceptNode(BrowserNode* node)
{
    FPath* path = node ? node->getPath() : nullptr;
    if (!path || path->getKind() != kPathFile)
        return true;
    return hasFileType(path->getFileType());
}

const FFileType* BrowserNodeFilter::getFileTypeAt(int32_t index) const
{
    return index >= 0 && index < fileTypes.count() ? static_cast<const FFileType*>(fileTypes.at(index)) : nullptr;
}

void BrowserNodeFilter::setFileType(FFileType* type, bool on)
{
    if (!type)
        return;
    if (on) {
        if (!hasFileType(*type))
            fileTypes.add(type);
    } else {
        // Runs backwards so that a removal does not shift entries still to be checked.
        for (int32_t i = fileTypes.count() - 1; i >= 0; --i) {
            const CmObject* held = fileTypes.at(i);
            if (held == type || (held && held->isEqual(type)))
                fileTypes.removeAt(i);
        }
    }
    changed(kChanged);
}

void BrowserNodeFilter::changed(int32_t code)
{
    // A change made while suspended is neither counted nor kept for later; lifting the suspension
    // announces nothing by itself.
    if (suspended)
        return;
    changeCount += 2;
    CmObject::changed(code);
}
