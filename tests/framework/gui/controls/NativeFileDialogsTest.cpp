// The native file system's dialogs as the GUI runs them: start folders, the
// folder remembered per file type and in the caller's start path, results.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UImageFileSelection.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/gui/CommonDialogs.h"
#include "tests/support/DialogDriver.h"

namespace nativedialogs {

using namespace dialogtest;

namespace fs = std::filesystem;

// Runs the native file and folder dialogs by scripted input and checks the returned path, the
// caller's start path, the stored default folder and the state of the lists passed in. Each test
// queues its steps with drive() first, because the selecting call returns only after the dialog
// has closed and the steps act while it is open. When a start path is passed, the chosen folder is
// written back into it; without one, opening and saving share the folder stored under this key for
// the type.
constexpr const char* kWavKey = "Default Path for \".wav\" Files";

// Gives each test a folder with three small files in "s" and a list holding one file type. The
// process id in the folder's name keeps test processes running at the same time apart.
class NativeFileDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        folder = fs::temp_directory_path() / ("nativedialogs-" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(folder);
        fs::create_directories(folder / "s");
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            std::ofstream(folder / "s" / name) << "x";
        // A folder remembered by an earlier test would otherwise decide where the next dialog
        // starts.
        getDefaults("Default Paths")->getValues().removeAll();
        types = new CmLinkedList;
        // Owning its entries, the list frees the file type when it is emptied in TearDown().
        types->setOwnership(CmContainer::kOwned);
        auto* wav = new FFileType("WAVE File");
        wav->setExtension("wav");
        types->add(wav);
    }
    void TearDown() override
    {
        // The dialogs leave the list in mode 0; its entries are still ours to free.
        types->setOwnership(CmContainer::kOwned);
        types->removeAll();
        types->release();
        platform::resetWindowSystem();
        platform::setTestMode(false);
        fs::remove_all(folder);
    }
    static std::string text(const FPath* p)
    {
        FString s;
        p->getFullPath(s);
        return s.text();
    }
    // Types a path into the name field and confirms.
    static std::function<void()> enter(const std::string& path)
    {
        return [path] {
            setFocus(fileDialogControl(currentCommonDialog(), kFileNameField));
            dialogtest::type(path);
            key(VK_RETURN);
        };
    }
    fs::path folder;
    CmLinkedList* types = nullptr;
};

TEST_F(NativeFileDialogs, SaveRemembersTheFolderOfTheTypeForTheNextDialog)
{
    FNFileSystem* files = nativeFileSystem();
    // Typed without an extension; the type in the list supplies ".wav", so the result is
    // "take.wav".
    drive({enter((folder / "s" / "take").string())});
    FPath* chosen = files->selectFileToSave("Save", types, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(text(chosen), (folder / "s" / "take.wav").string());
    chosen->release();
    const char* stored = getDefaults("Default Paths")->getString(kWavKey);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored), (folder / "s").string());
    EXPECT_EQ(types->getOwnership(), CmContainer::kNotOwned);

    std::string startedIn;
    drive({[&] {
        fileDialogGetFolderPath(currentCommonDialog(), startedIn);
        clickControl(IDCANCEL);
    }});
    // The save dialog returned the list as not owned; this puts it back to the state the first
    // call began with.
    types->setOwnership(CmContainer::kOwned);
    // Cancelled, so it returns null, but the step has read the start folder by then. Opening finds
    // the folder that saving stored.
    EXPECT_EQ(files->selectFileToOpen("Open", types, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(startedIn, (folder / "s").string());
}

// The start path is both input and output: it goes in as the test folder and comes out as its
// subfolder "s", the folder of the chosen file and not the file itself.
TEST_F(NativeFileDialogs, CallersStartPathNamesTheChosenFolder)
{
    auto* start = new FNPath(folder.string().c_str(), kPathFolder);
    drive({enter((folder / "s" / "two.wav").string())});
    FPath* chosen = nativeFileSystem()->selectFileToOpen("Open", types, 0, start, nullptr, nullptr, nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(text(chosen), (folder / "s" / "two.wav").string());
    EXPECT_EQ(text(start), (folder / "s").string());
    EXPECT_TRUE(start->isFolder());
    // With a start path from the caller nothing is stored for the type.
    EXPECT_EQ(getDefaults("Default Paths")->getString(kWavKey), nullptr);
    chosen->release();
    start->release();
}

// Zero files, an empty result list, the start path as it was and no stored folder: a caller can go
// on with its arguments after a cancel.
TEST_F(NativeFileDialogs, CancelChangesNothing)
{
    auto* start = new FNPath(folder.string().c_str(), kPathFolder);
    CmLinkedList result;
    drive({[] { clickControl(IDCANCEL); }});
    EXPECT_EQ(nativeFileSystem()->selectFilesToOpen("Open", result, types, 0, start, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(result.count(), 0);
    EXPECT_EQ(text(start), folder.string());
    EXPECT_EQ(getDefaults("Default Paths")->getString(kWavKey), nullptr);
    start->release();
}

TEST_F(NativeFileDialogs, SeveralFilesGoIntoTheContainer)
{
    auto* start = new FNPath((folder / "s").string().c_str(), kPathFolder);
    CmLinkedList result;
    // Passing true as the second argument adds the row to the selection; a plain click would
    // replace it and leave one file.
    drive({[] { clickRow(rowOf("one.wav")); }, [] { clickRow(rowOf("three.wav"), true); },
           [] { clickRow(rowOf("two.wav"), true); }, [] { clickControl(IDOK); }});
    EXPECT_EQ(nativeFileSystem()->selectFilesToOpen("Open", result, types, 0, start, nullptr, nullptr, nullptr), 3);
    // The result list comes back sharing its entries, while the list of types comes back not
    // owning its own.
    EXPECT_EQ(result.getOwnership(), CmContainer::kShared);
    ASSERT_EQ(result.count(), 3);
    EXPECT_EQ(text(static_cast<FPath*>(result.at(0))), (folder / "s" / "one.wav").string());
    EXPECT_EQ(types->getOwnership(), CmContainer::kNotOwned);
    start->release();
}

TEST_F(NativeFileDialogs, FolderChoiceUpdatesTheStartFolder)
{
    auto* start = new FNPath(folder.string().c_str(), kPathFolder);
    const std::string name = folder.filename().string();
    // The dialog opens on the parent of the start folder, so the first step enters the test folder
    // by its row before "s" can be found and chosen.
    drive({[&] { clickRow(rowOf(name), false, true); }, [] { clickRow(rowOf("s")); }, [] { key(VK_RETURN); }});
    FPath* chosen = nativeFileSystem()->selectExistingFolder("Pick", start);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(text(chosen), (folder / "s").string());
    EXPECT_EQ(text(start), (folder / "s").string());
    chosen->release();
    start->release();

    // A start that is not native: the global default folder starts and learns the choice.
    FNPath* global = nativeFileSystem()->getGlobalDefaultFolder();
    global->setPathWithKind(folder.string().c_str(), kPathFolder);
    std::string listed;
    drive({[&] {
               listed = browseCurrentFolder(currentCommonDialog());
               clickRow(rowOf(name), false, true);
           },
           [] { clickRow(rowOf("s")); }, [] { key(VK_RETURN); }});
    chosen = nativeFileSystem()->selectFolder("Pick", nullptr);
    ASSERT_NE(chosen, nullptr);
    // The start folder itself was a row in the list, so the folder shown was its parent.
    EXPECT_EQ(listed, folder.parent_path().string());
    EXPECT_EQ(text(global), (folder / "s").string());
    chosen->release();
}

// Goes through the interface with a plain structure for the type and an out parameter for the path
// instead of a list and a returned object.
TEST_F(NativeFileDialogs, TheInterfaceFaceReachesTheDialogs)
{
    FileTypeInfo info{};
    std::snprintf(info.extension, sizeof info.extension, "wav");
    std::snprintf(info.description, sizeof info.description, "WAVE File");
    IPath* path = nullptr;
    drive({enter((folder / "s" / "one.wav").string())});
    EXPECT_EQ(nativeFileSystem()->getIFileSystem()->selectFile(false, "Open", &info, &path), kResultOk);
    ASSERT_NE(path, nullptr);
    FPath* chosen = FPath::fromIPath(path);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(text(chosen), (folder / "s" / "one.wav").string());
    // Releasing the interface also covers the path object obtained from it, which is why that one
    // has no release of its own.
    path->release();
}

TEST_F(NativeFileDialogs, ImageTypesWithBmpPreselectedForSaving)
{
    std::vector<FileFilter> openEntries, saveEntries;
    int32_t openChosen = 0, saveChosen = 0;
    drive({[&] {
        openEntries = fileDialogFilters(currentCommonDialog(), &openChosen);
        clickControl(IDCANCEL);
    }});
    EXPECT_EQ(selectImageFileToOpen("Select Image...", true), nullptr);
    auto* start = new FNPath((folder / "s" / "pic").string().c_str(), kPathFile);
    drive({[&] {
               saveEntries = fileDialogFilters(currentCommonDialog(), &saveChosen);
               setFocus(fileDialogControl(currentCommonDialog(), kFileNameField));
               // Three backspaces remove the three letters of "pic", the name the start path put
               // into the field.
               key(VK_BACK), key(VK_BACK), key(VK_BACK);
               dialogtest::type("shot");
           },
           [] { key(VK_RETURN); }});
    FPath* chosen = selectImageFileToSave("Save Image", start, nullptr);
    ASSERT_NE(chosen, nullptr);
    // The typed "shot" has no extension; the preselected type adds ".bmp".
    EXPECT_EQ(text(chosen), (folder / "s" / "shot.bmp").string());
    chosen->release();
    start->release();

    // Every readable type, the combined entry preselected, and "Any Type"; never the generic importer.
    ASSERT_GE(openEntries.size(), 3u);
    // The chosen index counts from 1, hence the minus one. Searching backwards from position 0 can
    // match at the start alone, so this is a prefix test.
    EXPECT_EQ(openEntries[size_t(openChosen) - 1].description.rfind("All Types: (", 0), 0u);
    EXPECT_EQ(openEntries.back().description, "Any Type (*.*)");
    for (const FileFilter& f : openEntries)
        EXPECT_EQ(f.description.find("Meta Bitmap Importer"), std::string::npos);
    // Stops before the next line would turn an index of 0 into a huge one.
    ASSERT_GE(saveChosen, 1);
    EXPECT_EQ(saveEntries[size_t(saveChosen) - 1].pattern, "*.bmp");
    // The open list adds the combined entry and "Any Type" to the single types, so with 5 entries
    // for saving it must have at least 7.
    EXPECT_LE(saveEntries.size() + 2, openEntries.size());
}

} // namespace nativedialogs
