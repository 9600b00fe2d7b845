#include "framework/app/GRecentDocumentPaths.h"

#include "framework/app/GApplication.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"

#include <vector>

namespace grecentdocumentpaths {

// A full path this long or longer shows its first and last characters only.
constexpr int32_t kLongPath = 96;
constexpr int32_t kKeptEnd = 46;

bool fileExists(FNPath& path) { return FNFileSystem::instance()->exists(&path); }

bool isContinuation(char byte) { return (uint8_t(byte) & 0xC0) == 0x80; }

// Byte offsets of the characters of a UTF-8 text, and the text's end.
std::vector<int32_t> characterStarts(const FString& text)
{
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < text.length(); ++i)
        if (!isContinuation(text.text()[i]))
            starts.push_back(i);
    starts.push_back(text.length());
    return starts;
}

} // namespace grecentdocumentpaths

using namespace grecentdocumentpaths;

CM_REGISTER_CLASS(GRecentDocumentPaths);

GRecentDocumentPaths::GRecentDocumentPaths(int32_t maximum) : maximum(maximum)
{
    paths.setOwnership(CmContainer::kOwned);
}

GRecentDocumentPaths::GRecentDocumentPaths(const GRecentDocumentPaths& other)
    : CmObject(other), paths(other.paths), maximum(other.maximum), application(other.application)
{
}

GRecentDocumentPaths::~GRecentDocumentPaths() = default;

void GRecentDocumentPaths::setMaximum(int32_t value)
{
    maximum = value;
    while (paths.count() > 0 && paths.count() >= maximum)
        paths.removeAt(paths.count() - 1);
}

CmObject* GRecentDocumentPaths::getAt(int32_t index) const
{
    return index >= 0 && index < paths.count() ? paths.at(index) : nullptr;
}

bool GRecentDocumentPaths::addPath(const FNPath* path)
{
    if (!path)
        return false;
    bool changed = false;
    while (paths.count() > 0 && paths.count() >= maximum - 1) {
        paths.removeAt(paths.count() - 1);
        changed = true;
    }
    for (int32_t i = 0; i < paths.count(); ++i) {
        CmObject* entry = paths.at(i);
        if (!entry->isEqual(path))
            continue;
        if (i == 0)
            return changed;
        // Moved by hand: the list would release the entry on removal.
        entry->addReference();
        paths.removeAt(i);
        paths.prepend(entry);
        return true;
    }
    paths.prepend(new FNPath(*path));
    return true;
}

int32_t GRecentDocumentPaths::notify(FMessage& message)
{
    if (message.isNamed("MenuCanSelect"))
        return 1;
    if (!message.isNamed("MenuSelect"))
        return 0;
    if (!application)
        return 1;
    auto* entry = cmCast<FNPath>(getAt(int32_t(message.getIntAttribute("Tag"))));
    if (!entry)
        return 1;
    // A copy: opening adds to this list and may drop the entry.
    FNPath copy(*entry);
    if (GDocument* document = application->openDocument(&copy, false))
        document->release();
    return 1;
}

void GRecentDocumentPaths::dropMissingFiles()
{
    for (int32_t i = paths.count() - 1; i >= 0; --i)
        if (auto* path = cmCast<FNPath>(paths.at(i)); path && !fileExists(*path))
            paths.removeAt(i);
}

bool GRecentDocumentPaths::save(FArchive& archive) { return paths.save(archive); }

bool GRecentDocumentPaths::load(FArchive& archive)
{
    const bool ok = paths.load(archive);
    dropMissingFiles();
    return ok;
}

bool GRecentDocumentPaths::storeAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < paths.count(); ++i)
        if (auto* path = cmCast<FNPath>(paths.at(i)))
            attributes.storeToSubList("Paths", path);
    return true;
}

bool GRecentDocumentPaths::restoreAttributes(FAttributes& attributes)
{
    paths.removeAll();
    const int32_t count = attributes.countListItems("Paths");
    for (int32_t i = 0; i < count; ++i) {
        auto* path = new FNPath(kPathFile);
        if (attributes.restoreNextFromSubList("Paths", path) && fileExists(*path))
            paths.append(path);
        else
            path->release();
    }
    return true;
}

void GRecentDocumentPaths::getEntryText(const CmObject* entry, FString& out)
{
    out.assign("");
    if (auto* path = cmCast<FNPath>(const_cast<CmObject*>(entry))) {
        path->getFullPath(out);
        const std::vector<int32_t> starts = characterStarts(out);
        const int32_t characters = int32_t(starts.size()) - 1;
        if (characters >= kLongPath) {
            FString shortened;
            shortened.append(out.text(), starts[kKeptEnd]);
            shortened.append("...");
            shortened.append(out.text() + starts[characters - kKeptEnd]);
            out = shortened;
        }
    } else if (auto* text = cmCast<CmString>(const_cast<CmObject*>(entry))) {
        out.assign(text->text());
    }
}
