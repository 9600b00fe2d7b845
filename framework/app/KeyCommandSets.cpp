/*
 * Keeps named key-command sets as XML files in one per-user folder and switches the global command
 * manager from one to the next. Functions for the editor write, list, load and remove the files.
 * The toggle lists the folder anew on each call and picks by position, with nextSetIndex as the
 * state carried between calls. The start-up step installs the toggle and the dialog opener and
 * then copies an older folder, which has to happen before anything creates the user's folder.
 */
#include "framework/app/KeyCommandSets.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string_view>

#include "framework/app/GApplication.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/CmObject.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/persistence/FNFileIterator.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FXmlArchive.h"
#include "platform/Paths.h"

namespace {

constexpr int32_t kLoadedMessageTime = 1400;

std::atomic<int32_t> nextSetIndex{0};

bool isFolder(const std::string& path)
{
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string folderIn(int32_t standardFolder)
{
    FString base;
    if (!getStandardFolderText(standardFolder, base) || base.isEmpty())
        return {};
    return std::string(base.text()) + "/" + kAlternateSetsFolderName;
}

bool isSetFile(const FPath& entry)
{
    // Names with a leading dot are passed over. isAcceptableSetName refuses them as well, so a set
    // that was written is not hidden from the list.
    if (entry.getKind() != kPathFile || entry.getName().isEmpty() || entry.getName().text()[0] == '.')
        return false;
    FString extension;
    return entry.getExtension(extension) && extension.compare("xml", kCompareNoCase) == 0;
}

} // namespace

std::string alternateSetsFolder()
{
    const std::string folder = folderIn(kFolderUserData);
    // Asking for the folder creates it, open to its owner alone, so even listing the sets can
    // leave an empty folder behind.
    if (folder.empty() || !platform::makeFolders(folder, 0700))
        return {};
    return folder;
}

std::vector<std::string> listAlternateSets()
{
    std::vector<std::string> sets;
    const std::string folder = alternateSetsFolder();
    if (folder.empty())
        return sets;
    FNPath listed(folder.c_str(), kPathFolder);
    FNFileIterator iterator(&listed, 0);
    while (FPath* entry = iterator.next())
        if (isSetFile(*entry))
            sets.emplace_back(entry->getFullPathText().text());
    return sets;
}

std::string alternateSetName(const std::string& path)
{
    FNPath file(path.c_str(), kPathFile);
    FString bare;
    file.getNameWithoutExtension(bare, false);
    return bare.text();
}

bool isAcceptableSetName(const char* name)
{
    // The name is typed by the user and becomes a path: it must stay one
    // entry of the sets folder. A backslash separates in paths made on Windows.
    if (!name || !*name || name[0] == '.')
        return false;
    const std::string_view text(name);
    // Two dots in a row are refused anywhere in the name: "a..b" fails, while "Mix 2" and "v1.2"
    // pass.
    return text.find_first_of("/\\") == std::string_view::npos && text.find("..") == std::string_view::npos;
}

bool writeAlternateSet(const char* name, FAttributes& set)
{
    if (!isAcceptableSetName(name))
        return false;
    const std::string folder = alternateSetsFolder();
    if (folder.empty())
        return false;
    auto* memory = new (std::nothrow) FMemoryStream;
    if (!memory)
        return false;
    // Gives up the stream on each of the returns below.
    releaseObjectPointer hold(memory);
    bool written = false;
    {
        // The scope ends the context before the stream's state and bytes are looked at.
        FObjectArchiveContext context(memory, true);
        written = writeXmlArchive(context, kKeyCommandsRootName, set);
    }
    if (!written || !memory->isOk())
        return false;
    const std::string path = folder + "/" + name + ".xml";
    return platform::writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(memory->getData()), size_t(memory->getSize())));
}

bool loadAlternateSet(const std::string& path, GCommandManager& manager)
{
    struct stat info;
    // Folders, pipes and devices are turned away before the file is opened; opening a pipe could
    // block.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    FNPath file(path.c_str(), kPathFile);
    FNFileSystem* files = nativeFileSystem();
    FStream* stream = files->openStream(&file, kOpenRead, nullptr);
    if (!stream)
        return false;
    const bool loaded = loadObjectFromStream(*stream, kKeyCommandsRootName, manager);
    files->closeStream(stream);
    return loaded;
}

bool removeAlternateSet(const std::string& path)
{
    FNPath file(path.c_str(), kPathFile);
    return nativeFileSystem()->removeFile(&file);
}

bool toggleAlternateKeyCommands()
{
    GCommandManager* manager = GCommandManager::getGlobal();
    const std::vector<std::string> sets = listAlternateSets();
    int32_t index = nextSetIndex.load();
    // setAlternateSetIndex takes any number and the folder may have shrunk, so the range is
    // checked here: with 3 sets, both 3 and -1 lead to 0.
    if (index < 0 || index >= int32_t(sets.size())) {
        // A set removed behind our back: start over with the first.
        index = 0;
        nextSetIndex = 0;
        if (sets.empty())
            return false;
    }
    if (manager && loadAlternateSet(sets[size_t(index)], *manager)) {
        const FString message =
            fillPlaceholder(translateText("'%s' Key Commands Loaded"), alternateSetName(sets[size_t(index)]).c_str());
        UPopupWindow::showMessage(message.text(), kLoadedMessageTime);
        // Moves on only after a successful load: of 3 sets, index 1 is followed by 2 and 2 by 0. A
        // set that fails to load stays the next one.
        nextSetIndex = index + 1 < int32_t(sets.size()) ? index + 1 : 0;
    }
    return true;
}

int32_t getAlternateSetIndex()
{
    return nextSetIndex.load();
}

void setAlternateSetIndex(int32_t index)
{
    nextSetIndex = index;
}

bool moveOlderAlternateSets()
{
    // Uses folderIn because alternateSetsFolder would create the folder, and the test for a
    // missing one could then not succeed. makeFolders stands last in the condition, so the folder
    // is made only when there is an older one to copy.
    const std::string user = folderIn(kFolderUserData);
    const std::string older = folderIn(kFolderProgram);
    if (user.empty() || isFolder(user) || !isFolder(older) || !platform::makeFolders(user, 0700))
        return false;
    FNPath from(older.c_str(), kPathFolder);
    FNPath to(user.c_str(), kPathFolder);
    nativeFileSystem()->copyFolder(&from, &to, -1);
    return true;
}

namespace {

void openKeyCommandEditor()
{
    if (GCommandManager* manager = GCommandManager::getGlobal())
        manager->openKeyCommandsDialog();
}

} // namespace

bool installKeyCommandEditor()
{
    GCommandManager::setAlternateKeyCommandsToggle(&toggleAlternateKeyCommands);
    GApplication::setKeyCommandsDialogOpener(&openKeyCommandEditor);
    moveOlderAlternateSets();
    return true;
}

// Named by framework/app's link interface, like the other start-up hooks of the folder.
extern "C" {
FInitializer tesselKeyCommandEditorStartup(&installKeyCommandEditor, "GCommandEditController");
}
