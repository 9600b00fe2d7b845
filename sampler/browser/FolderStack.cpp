/*
 * Builds the chain by climbing from the folder to the root and reversing the result; push and pop
 * then work at its lower end. Each path reference is given back by pop or the destructor, and
 * entry 0 is never popped, so back() always has an entry.
 */
#include "sampler/browser/FolderStack.h"

#include <algorithm>
#include <cstring>

#include "framework/foundation/FPath.h"

namespace {
// Deeper than any real folder chain; stops a path whose ascent never ends.
constexpr int32_t kMaxStackDepth = 4096;
} // namespace

FolderStack::FolderStack()
{
    entries.push_back({nullptr, 0});
}

FolderStack::FolderStack(const FPath& folder)
{
    std::vector<Entry> chain;
    auto* walk = static_cast<FPath*>(folder.clone());
    while (walk && int32_t(chain.size()) < kMaxStackDepth) {
        FString text;
        walk->getFullPath(text);
        chain.push_back({static_cast<FPath*>(walk->clone()), -1});
        if (walk->isRoot() || !walk->ascend())
            break;
        FString upper;
        walk->getFullPath(upper);
        // An ascent that leaves the text unchanged has reached the top, even if isRoot() did not
        // say so.
        if (std::strcmp(upper.text(), text.text()) == 0)
            break;
    }
    if (walk)
        walk->removeReference();
    entries.push_back({nullptr, 0});
    // /a/b is gathered as /a/b, /a, / and stored from / downwards after entry 0.
    std::reverse(chain.begin(), chain.end());
    entries.insert(entries.end(), chain.begin(), chain.end());
}

FolderStack::~FolderStack()
{
    for (Entry& entry : entries)
        if (entry.path)
            entry.path->removeReference();
}

void FolderStack::push(const char* name)
{
    const Entry& last = entries.back();
    // With entry 0 alone there is no path to extend, so the push does nothing.
    if (!last.path)
        return;
    auto* path = static_cast<FPath*>(last.path->clone());
    if (!path)
        return;
    path->descend(name, kPathFolder);
    entries.push_back({path, -1});
}

void FolderStack::pop()
{
    if (entries.size() <= 1)
        return;
    if (entries.back().path)
        entries.back().path->removeReference();
    entries.pop_back();
}
