/*
 * Offers the host's file dialog through the plugin when the host reports both selector calls, and
 * the framework's native dialog otherwise. Both public entry points ask the host first; the host
 * branch builds one request record, opens the selector, copies the chosen paths out and then
 * closes it. A single choice passes straight to the caller, while a multiple choice is first held
 * in the results, which own one reference per path until it is handed on or released.
 */
#include "sampler/editor/VstHostFileSelector.h"

#include <cstring>
#include <memory>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Text.h"
#include "platform/vst/Vst2.h"
#include "sampler/plugin/AudioEffect.h"

namespace vsthostfileselector {

void copyField(char* field, size_t capacity, const FString& text)
{
    // An FString may hold no text at all, so an empty string stands in for null.
    platform::copyUtf8Field(field, capacity, text.text() ? text.text() : "");
}

// The host's text of one path: never read past its buffer, terminated or not.
FNPath* pathFrom(const char* text, size_t capacity)
{
    if (!text)
        return nullptr;
    const std::string path(text, strnlen(text, capacity));
    if (path.empty())
        return nullptr;
    return new FNPath(path.c_str(), kPathFile);
}

} // namespace vsthostfileselector

VstHostFileSelector::~VstHostFileSelector() { clearResults(); }

// Pointers taken earlier from the results are no longer covered by a reference after this.
// Emptying the vector makes a second call, such as the destructor's, harmless.
void VstHostFileSelector::clearResults()
{
    for (FNPath* path : results)
        path->release();
    results.clear();
}

bool VstHostFileSelector::hostHasSelector()
{
    char open[] = "openFileSelector";
    char close[] = "closeFileSelector";
    // A VST 2 host may answer 0 for "don't know" and a negative number for "no", so just a
    // positive answer to both questions counts.
    return plugin && plugin->canHostDo(open) > 0 && plugin->canHostDo(close) > 0;
}

FNPath* VstHostFileSelector::selectFile(const char* title, CmLinkedList* fileTypes)
{
    if (hostHasSelector())
        return runHostSelector(title, fileTypes, vst::kVstFileLoad);
    FPath* chosen = nativeFileSystem()->selectFileToOpen(title, fileTypes, -1, nullptr, nullptr, nullptr, nullptr);
    if (!chosen)
        return nullptr;
    // The dialog's reference passes on to the caller unchanged when the path already has the right
    // class.
    if (auto* native = dynamic_cast<FNPath*>(chosen))
        return native;
    // The text is taken before the release, since that may destroy the path it comes from.
    const FString text = chosen->getFullPathText();
    chosen->release();
    return new FNPath(text.text() ? text.text() : "", kPathFile);
}

int32_t VstHostFileSelector::selectFiles(const char* title, CmContainer& out, CmLinkedList* fileTypes)
{
    if (!hostHasSelector())
        return nativeFileSystem()->selectFilesToOpen(title, out, fileTypes, -1, nullptr, nullptr, nullptr, nullptr);
    runHostSelector(title, fileTypes, vst::kVstMultipleFilesLoad);
    for (FNPath*& path : results) {
        // How a path is handed over depends on the list: an owning list gets a clone, released
        // here if the list refuses it.
        if (out.getOwnership() == CmContainer::kOwned) {
            CmObject* copy = path->clone();
            if (copy && !out.add(copy))
                copy->release();
        } else if (out.getOwnership() == CmContainer::kShared) {
            // A sharing list holds its own reference, so ours is still released below.
            out.add(path);
        } else if (out.add(path)) {
            // A list that keeps no references gets ours, not a path about to go.
            path = nullptr;
        }
    }
    // Entries set to null above now belong to the list; the others still carry our reference.
    for (FNPath*& path : results)
        if (path)
            path->release();
    // Emptied directly because the references are already settled; clearResults() would call
    // release on the null entries.
    results.clear();
    return out.getSize();
}

FNPath* VstHostFileSelector::runHostSelector(const char* title, CmLinkedList* fileTypes, int32_t command)
{
    if (!plugin)
        return nullptr;
    std::vector<vst::VstFileType> types;
    if (fileTypes)
        for (int32_t i = 0; i < fileTypes->getSize(); ++i) {
            auto* type = dynamic_cast<FFileType*>(fileTypes->at(i));
            if (!type)
                continue;
            vst::VstFileType record{};
            vsthostfileselector::copyField(record.name, sizeof record.name, type->getDescription());
            const uint32_t mac = uint32_t(type->getMacType());
            // The four-character code is unpacked from the high byte down: 0x57415645 gives "WAVE"
            // plus the closing zero. With no code the field stays zeroed.
            if (mac) {
                const char code[5] = {char(mac >> 24), char(mac >> 16), char(mac >> 8), char(mac), 0};
                std::memcpy(record.macType, code, sizeof code);
            }
            vsthostfileselector::copyField(record.dosType, sizeof record.dosType, type->getExtension());
            vsthostfileselector::copyField(record.unixType, sizeof record.unixType, type->getUnixType());
            types.push_back(record);
        }
    // The record and its buffers stay alive until the host has closed its selector.
    auto select = std::make_unique<vst::VstFileSelect>();
    std::memset(select.get(), 0, sizeof *select);
    std::vector<char> returnPath(1024, 0);
    select->command = command;
    select->type = vst::kVstFileType;
    select->nbFileTypes = int32_t(types.size());
    // The record points into the vector, which therefore must not grow from here on.
    select->fileTypes = types.empty() ? nullptr : types.data();
    platform::copyUtf8Field(select->title, sizeof select->title, title ? title : "");
    select->returnPath = returnPath.data();
    select->sizeReturnPath = int32_t(returnPath.size());

    FNPath* result = nullptr;
    if (plugin->openFileSelector(select.get())) {
        if (command == vst::kVstMultipleFilesLoad) {
            // Earlier results are dropped once the selector has reported success, so a cancelled
            // one leaves them in place.
            clearResults();
            if (select->returnMultiplePaths && select->nbReturnPath > 0)
                for (int32_t i = 0; i < select->nbReturnPath; ++i)
                    if (const char* text = select->returnMultiplePaths[i])
                        if (FNPath* path = vsthostfileselector::pathFrom(text, 4096))
                            results.push_back(path);
            // Borrowed: the results keep the reference to this path, unlike the single choice
            // below, which the caller must release.
            result = results.empty() ? nullptr : results.front();
        } else {
            result = vsthostfileselector::pathFrom(returnPath.data(), returnPath.size());
        }
    }
    // The paths were copied above because the host may free its own list in this call.
    plugin->closeFileSelector(select.get());
    return result;
}
