/*
 * Supplies the default behaviour, ordering and reference handling of tree nodes, and collects
 * messages about files that cannot be opened. The virtual operations here suit a node without
 * children or deletion of its own; subclasses override what they support. Two file-level pointers
 * are shared without locking: the installed icon lookup and the innermost failure collector. A
 * walk constructs a collector, report() then stores entries in it instead of alerting, and the
 * walk calls tell() itself, because destruction shows nothing.
 */
#include "sampler/browser/BrowserNode.h"

#include <algorithm>

#include "framework/core/CmContainer.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/browser/BrowserBitmaps.h"
#include "sampler/browser/BrowserNodeFilter.h"

namespace {
BrowserNode::IconLookup iconLookup = nullptr;
// The walk gathering failures now; nodes live on the GUI thread only.
BrowserOpenFailures* gathering = nullptr;
// The files a list names; the rest are counted.
constexpr size_t kListedFailures = 12;
} // namespace

BrowserNode::BrowserNode(BrowserNode* parent, const char* name) : parent(parent), name(name ? name : "") {}

// The interface count is not copied: a copy starts again at 1, however many interface users the
// source has. The parent pointer is copied, but the parent is not told of a new child.
BrowserNode::BrowserNode(const BrowserNode& other)
    : CmObject(other), parent(other.parent), name(other.name), childState(other.childState)
{
}

BrowserNode::~BrowserNode() = default;

uint32_t BrowserNode::release()
{
    // Balanced pairs go from 1 to 2 and back, so they never reach zero. Only a release beyond the
    // pairs deletes the node, and it does so without consulting the CmObject count.
    if (--ownCount == 0) {
        delete this;
        return 0;
    }
    return uint32_t(ownCount);
}

bool BrowserNode::isFolderNode() const
{
    const FPath* path = getPath();
    return path && path->getKind() == kPathFolder;
}

int32_t BrowserNode::compare(const CmObject* other) const
{
    const BrowserNode* node = cmCast<BrowserNode>(other);
    if (!node)
        return CmObject::compare(other);
    const bool folder = isFolderNode();
    if (folder == node->isFolderNode()) {
        // Case twins keep one order: the exact comparison breaks the tie.
        int32_t result = name.compare(node->name.text(), kCompareNoCase);
        if (result == 0)
            result = name.compare(node->name.text(), kCompareExact);
        return result < 0 ? -1 : result > 0 ? 1 : 0;
    }
    return folder ? -1 : 1;
}

void BrowserNode::getSubNodes(CmContainer& list) {}

bool BrowserNode::hasSubNodes(bool several) const
{
    // An unlisted node (2) answers true to both questions until its children are known;
    // kChildrenOne (1) answers true only when `several` is false.
    return several ? childState > 1 : childState > 0;
}

bool BrowserNode::isExpandable() const
{
    // Wider than hasSubNodes(): kChildrenEmpty (0) and kChildrenNone (-1) have no children to
    // show, yet still count as expandable.
    return childState > kChildrenLeaf;
}

BrowserNode* BrowserNode::getRoot()
{
    // A node without a parent answers null, not itself, so a root is found only where an ancestor
    // overrides this.
    return parent ? parent->getRoot() : nullptr;
}

// The base kind can delete nothing, so the whole list is passed on to `rest` and `deleted` stays
// untouched.
void BrowserNode::deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest)
{
    for (int32_t i = 0; i < nodes.count(); ++i)
        rest.add(nodes.at(i));
}

bool BrowserNode::accept(BrowserNodeFilter* filter)
{
    return !filter || filter->acceptNode(this);
}

void BrowserNode::setIconLookup(IconLookup lookup)
{
    iconLookup = lookup;
}

UBitmap* BrowserNode::lookupIcon(const char* name, const FPath* path)
{
    // An installed lookup has the last word: when it answers null, the named bitmaps are not
    // tried.
    if (iconLookup)
        return iconLookup(name, path);
    return name ? BrowserBitmaps::icon(name) : nullptr;
}

void BrowserNode::appendNew(CmContainer& list, BrowserNode* node)
{
    if (!node)
        return;
    list.add(node);
    // The creator's reference may go only after add(), when the sharing list holds its own;
    // dropped earlier, it could be the last one and take the node with it.
    if (list.getOwnership() == CmContainer::kShared)
        node->removeReference();
}

// ---- BrowserOpenFailures ----

BrowserOpenFailures::BrowserOpenFailures() : outer(gathering)
{
    gathering = this;
}

BrowserOpenFailures::~BrowserOpenFailures()
{
    // Collectors nest like a stack, so they must be destroyed in reverse order of construction;
    // otherwise `gathering` would point at one that is gone.
    gathering = outer;
}

bool BrowserOpenFailures::isGathering()
{
    return gathering != nullptr;
}

void BrowserOpenFailures::report(const char* name, const char* why, const BrowserNode* node)
{
    const std::string shown = name ? name : "";
    const std::string reason = why ? why : "";
    if (gathering) {
        // The tree and the folder view may list the same file in one walk.
        auto& reported = gathering->reported;
        // Only the first reason reported for a node is kept. Without a node there is nothing to
        // compare, so repeats are stored.
        if (node && std::find(reported.begin(), reported.end(), node) != reported.end())
            return;
        if (node)
            reported.push_back(node);
        gathering->failures.emplace_back(shown, reason);
        return;
    }
    std::string message = fillPlaceholder(translateText("\"%s\" cannot be opened."), shown.c_str()).text();
    if (!reason.empty())
        message += "\n" + reason;
    showQuestionAlert(message.c_str(), translateText("OK"), nullptr);
}

void BrowserOpenFailures::tell()
{
    if (failures.empty())
        return;
    std::string message =
        failures.size() == 1
            ? std::string(translateText("1 file cannot be opened:"))
            : fillPlaceholder(translateText("%d files cannot be opened:"), int64_t(failures.size())).text();
    // With 15 failures, 12 are named here and the line below the list says "and 3 more".
    for (size_t i = 0; i < failures.size() && i < kListedFailures; ++i) {
        // The reason's first line: the rest of it is told when the file is opened by itself.
        const std::string& why = failures[i].second;
        message += "\n" + failures[i].first;
        if (!why.empty())
            message += ": " + why.substr(0, why.find('\n'));
    }
    if (failures.size() > kListedFailures)
        message += "\n" +
                   std::string(fillPlaceholder(translateText("and %d more"), int64_t(failures.size() - kListedFailures))
                                   .text());
    // Emptied before the alert, so a second tell() stays silent and count() is 0. `reported` is
    // kept: failedNodes() still answers, and those nodes are not gathered again by this collector.
    failures.clear();
    showQuestionAlert(message.c_str(), translateText("OK"), nullptr);
}
