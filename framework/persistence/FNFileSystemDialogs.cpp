// The native file system's file and folder dialogs: the start folder chosen
// and the folder last used remembered, per file type in the settings group
// "Default Paths", and for folders in the global default folder.

#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileDialogHook.h"
#include "framework/persistence/FNFileSystem.h"

namespace {

// Holds a type's remembered folder while a dialog runs; loaded afresh each time.
FNPath& typeDefaultFolder()
{
    static FNPath folder(kPathFolder);
    return folder;
}

// The settings entry that remembers a type's folder: the extension xml gives Default Path for
// ".xml" Files. Types with the same extension therefore share one remembered folder.
std::string typeDefaultKey(const FFileType& type)
{
    return std::string("Default Path for \".") + type.getExtension().text() + "\" Files";
}

// A path of another class becomes null, so the dialogs neither start in it nor write the choice
// back to it.
FNPath* nativeOrNull(FPath* path) { return path && path->isTypeOf("FNPath") ? static_cast<FNPath*>(path) : nullptr; }

} // namespace

// The common path of the file dialogs: kind 0 opens one file, 1 opens several, 2 saves. It settles
// the start folder, runs the installed dialog function and remembers the folder of the first
// chosen path. With no dialog function the answer is 0, the same as for a dialog without a choice.
int32_t FNFileSystem::runFileDialog(int32_t kind, const char* title, CmLinkedList* fileTypes, int16_t typeIndex,
                                    FPath* start, CmObject* handler, CmObject* parentWindow, CmLinkedList& chosen)
{
    FNPath* callerStart = nativeOrNull(start);
    FNPath* startPath = callerStart;
    std::string key;
    // The test is on start, not on startPath: a caller whose path is of another class gets no
    // remembered folder, and since key stays empty the remembered one is not changed either.
    if (!start && fileTypes) {
        if (auto* type = static_cast<FFileType*>(fileTypes->at(typeIndex)); type && type->isTypeOf("FFileType")) {
            key = typeDefaultKey(*type);
            // key is already set here, so the first choice for a type is stored below even when
            // nothing could be loaded for it yet.
            if (typeDefaultFolder().loadDefaultPath(key.c_str()))
                startPath = &typeDefaultFolder();
        }
    }
    chosen.setOwnership(CmContainer::kShared);
    int32_t count = 0;
    if (FFileDialogFunction run = getFileDialogFunction()) {
        FFileDialogRequest request;
        request.kind = kind;
        request.title = title;
        request.fileTypes = fileTypes;
        request.typeIndex = typeIndex;
        request.startPath = startPath;
        request.handler = handler;
        request.parentWindow = parentWindow;
        count = run(request, chosen);
    }
    if (count > 0) {
        auto* first = static_cast<FPath*>(chosen.at(0));
        if (callerStart) {
            // The chosen file is assigned and its last part dropped: /kits/drums/a.xml leaves
            // /kits/drums.
            callerStart->assign(*first);
            callerStart->ascend();
        } else if (!key.empty()) {
            typeDefaultFolder().assign(*first);
            typeDefaultFolder().ascend();
            typeDefaultFolder().storeDefaultPath(key.c_str());
        }
    }
    // Done without a choice as well. The one-type variants below put the caller's own type into a
    // local list, and that type must outlive the list.
    if (fileTypes)
        fileTypes->setOwnership(CmContainer::kNotOwned);
    return count;
}

FPath* FNFileSystem::selectFileToOpen(const char* title, CmLinkedList* fileTypes, int16_t typeIndex, FPath* start,
                                      CmObject* handler, void*, CmObject* parentWindow)
{
    CmLinkedList chosen;
    if (runFileDialog(0, title, fileTypes, typeIndex, start, handler, parentWindow, chosen) == 0)
        return nullptr;
    auto* path = static_cast<FPath*>(chosen.at(0));
    // chosen goes away at the return and lets go of its paths, so the caller's reference has to be
    // taken before that.
    path->addReference();
    return path;
}

FPath* FNFileSystem::selectFileToOpenOfType(const char* title, const FFileType& type, FPath* start,
                                            CmObject* handler, void* handlerContext)
{
    CmLinkedList types;
    types.add(const_cast<FFileType*>(&type));
    // A start path of another class is passed on as null, so here, unlike in selectFileToOpen
    // itself, the type's remembered folder is used for it.
    return selectFileToOpen(title, &types, 0, nativeOrNull(start), handler, handlerContext, nullptr);
}

int32_t FNFileSystem::selectFilesToOpen(const char* title, CmContainer& result, CmLinkedList* fileTypes,
                                        int16_t typeIndex, FPath* start, CmObject* handler, void*,
                                        CmObject* parentWindow)
{
    CmLinkedList chosen;
    const int32_t count = runFileDialog(1, title, fileTypes, typeIndex, start, handler, parentWindow, chosen);
    if (count == 0)
        return 0;
    // Shared ownership lets the paths live on in result after chosen is gone.
    result.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < chosen.count(); ++i)
        result.add(chosen.at(i));
    return chosen.count();
}

FPath* FNFileSystem::selectFileToSave(const char* title, CmLinkedList* fileTypes, int16_t typeIndex, FPath* start,
                                      CmObject* handler, void*, CmObject* parentWindow)
{
    CmLinkedList chosen;
    if (runFileDialog(2, title, fileTypes, typeIndex, start, handler, parentWindow, chosen) == 0)
        return nullptr;
    auto* path = static_cast<FPath*>(chosen.at(0));
    path->addReference();
    return path;
}

FPath* FNFileSystem::selectFileToSaveOfType(const char* title, const FFileType& type, FPath* start,
                                            CmObject* handler, void* handlerContext, CmObject* parentWindow)
{
    CmLinkedList types;
    types.add(const_cast<FFileType*>(&type));
    return selectFileToSave(title, &types, 0, nativeOrNull(start), handler, handlerContext, parentWindow);
}

FPath* FNFileSystem::selectFolderOfKind(int32_t kind, const char* title, FPath* start)
{
    FNPath* folder = nativeOrNull(start);
    // Without a usable start path the global default folder takes its place, also for the
    // write-back below: the choice then becomes the new global default.
    if (!folder)
        folder = globalDefaultFolder;
    FFileDialogFunction run = getFileDialogFunction();
    if (!run)
        return nullptr;
    CmLinkedList chosen;
    chosen.setOwnership(CmContainer::kShared);
    FFileDialogRequest request;
    request.kind = kind;
    request.title = title;
    request.startPath = folder;
    if (run(request, chosen) == 0)
        return nullptr;
    auto* path = static_cast<FPath*>(chosen.at(0));
    // Kind 4 makes a missing folder, kind 3 takes an existing one only. folderExists also turns
    // the path's kind into folder when it succeeds.
    const bool accepted = kind == 4 ? folderExists(path) || createFolder(path) : folderExists(path);
    if (!accepted)
        return nullptr;
    // Comes after the check, so a refused choice leaves the start folder as it was. folder is
    // still null here when there is no global default folder.
    if (folder)
        folder->assign(*path);
    path->addReference();
    return path;
}

FPath* FNFileSystem::selectFolder(const char* title, FPath* start) { return selectFolderOfKind(4, title, start); }

FPath* FNFileSystem::selectExistingFolder(const char* title, FPath* start)
{
    return selectFolderOfKind(3, title, start);
}
