/*
 * Lets the samples pool find missing files through the media database. At start-up a hook hands
 * the pool three callbacks: one scans for new content before a search, one picks a place for a
 * file name, one ends the search. The picking callback keeps a single locator between calls, which
 * carries the accepted folders and the skip state from one file to the next. A pick gathers
 * candidate paths, narrows them by accepted folder or by question, and hands one reference to the
 * caller.
 */
#include "sampler/browser/FileLocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/FInitializer.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/CommonDialogs.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"

// The names "pathList" and "acceptFolder" must match those askInAlert gives its values. The
// escapes are the UTF-8 bytes of an acute accent.
const char* const FileLocator::kAlertTemplate =
    "<template name=\"alert\" attach=\"all\"><col attach=\"all\" style=\"noautosize\"><listbox name=\"pathList\" "
    "size=\"0,0,300,150\" style=\"select border hscroll\" attach=\"all\" /><checkbox name=\"acceptFolder\" "
    "title=\"Use this folder and don\xC2\xB4t ask again during this import\" attach=\"bottom\" /></col></template>";

namespace {

// The alert with the list of places and the check box, built from the
// template into the framework's alert; headless, or on another thread, the
// first place stands.
int32_t askInAlert(const char* message, const std::vector<std::string>& lines, int32_t& selected, bool& acceptFolder)
{
    const char* cancel = translateText("Cancel");
    // On the headless way out, selected and acceptFolder keep what the caller put in them, so a
    // Select answer then means index 0 with no folder accepted.
    UController* gui = UController::getInstance();
    if (getQuestionAlertFunction() != &UAlert::showAlertInGui || !gui || !gui->isGuiThread() ||
        !platform::commonDialogsInteractive())
        return answerAlertHeadless(message, "Select", "Skip sample", cancel, nullptr);
    auto* controller = new UAlertController(FileLocator::kAlertTemplate, "alert");
    if (UValue* title = controller->addStringValue(nullptr, 0, "title"))
        title->setText(message);
    UValue* accept = controller->addValue(nullptr, FileLocator::kAcceptFolderTag, "acceptFolder");
    auto* list = static_cast<UStringListValue*>(
        controller->addStringListValue(nullptr, FileLocator::kPathListTag, "pathList"));
    // The lines keep the caller's order, since the selected index is used to look up the path
    // again.
    for (const std::string& line : lines)
        list->getIStringList()->append(line.c_str());
    list->setValue(0);
    const int32_t answer = controller->run(message, "Select", "Skip sample", cancel, nullptr);
    // Both values came from the controller, so they are read before it is released.
    selected = list->getValue();
    acceptFolder = accept && accept->getValue() != 0;
    controller->release();
    return answer;
}

FileLocator::Question gQuestion = &askInAlert;

// The samples pool's search for missing files asks one locator per search,
// so a folder accepted or a Cancel lasts until the search ends.
FileLocator* gSearchLocator = nullptr;

FPath* chooseForPool(void*, const char* fileName, const VstPath& formerLocation)
{
    // Made at the first file asked about, on the default database. If the allocation fails the
    // answer is null, as for a file that was not found.
    if (!gSearchLocator)
        gSearchLocator = new (std::nothrow) FileLocator();
    return gSearchLocator ? gSearchLocator->chooseLocation(fileName, formerLocation.getTextPointer()) : nullptr;
}

// New content archives are scanned before the search asks the database.
void preparePoolSearch(void*)
{
    AutoBrowseController::scanAll();
}

void finishPoolSearch(void*)
{
    // A search that asked about no file has no locator, and deleting null does nothing. Clearing
    // the pointer gives the next search a fresh one.
    delete gSearchLocator;
    gSearchLocator = nullptr;
}

FInitializer mediaSearchHook(&FileLocator::installMediaSearch, "FileLocator");

std::string folderTextOf(const FPath& path)
{
    FString text;
    path.getFolder(text);
    std::string folder = text.text();
    // Trailing slashes go so that equal folders compare equal: "/a/b/" becomes "/a/b", while "/"
    // stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void release(std::vector<FPath*>& paths)
{
    for (FPath* path : paths)
        path->removeReference();
    paths.clear();
}

} // namespace

bool FileLocator::installMediaSearch()
{
    VstMediaSearchHook hook;
    hook.prepare = &preparePoolSearch;
    hook.chooseLocation = &chooseForPool;
    hook.finish = &finishPoolSearch;
    VstSamplesPool::setMediaSearchHook(hook);
    return true;
}

void FileLocator::setQuestion(Question question)
{
    gQuestion = question ? question : &askInAlert;
}

// Inside the parentheses the name means the parameter, not the member. The member may still end up
// null, and find then adds nothing.
FileLocator::FileLocator(AutoBrowseDB* database) : database(database ? database : AutoBrowseDB::getInstance()) {}

FileLocator::~FileLocator() = default;

void FileLocator::find(const char* fileName, bool ignoreCase, std::vector<FPath*>& found)
{
    Sqlite::Database* file = database ? database->getDatabase() : nullptr;
    if (!file)
        return;
    // SQLite's nocase folds ASCII letters only: "Kick.wav" finds "KICK.WAV", but "É" and "é" stay
    // different.
    Sqlite::Query query(file,
                        ignoreCase ? "select path, folder from files where filename=? collate nocase"
                                   : "select path, folder from files where filename=?",
                        true);
    query.bindText(1, fileName);
    // Rows that yield no path are passed over; the others are appended, each with a reference that
    // release() drops later.
    while (query.next())
        if (FPath* path = AutoBrowseDB::pathFromText(query.columnText(0), query.columnInt(1) != 0))
            found.push_back(path);
}

FPath* FileLocator::chooseLocation(const char* fileName, const char* reference)
{
    if (skipAll || !fileName || !*fileName)
        return nullptr;
    std::vector<FPath*> found;
    find(fileName, false, found);
    // Spellings in another case count only when no exact match exists, so they never compete with
    // one.
    if (found.empty())
        find(fileName, true, found);
    if (found.empty())
        return nullptr;

    FPath* result = found.front();
    if (found.size() > 1) {
        result = nullptr;
        // Folders form the outer loop, so the latest acceptance beats the order of the rows: with
        // "/B" accepted after "/A", "/B/k.wav" wins even if "/A/k.wav" was found first.
        for (const std::string& accepted : acceptedFolders) {
            auto it = std::find_if(found.begin(), found.end(),
                                   [&](FPath* path) { return folderTextOf(*path) == accepted; });
            if (it != found.end()) {
                result = *it;
                break;
            }
        }
        if (!result) {
            if (!reference)
                reference = "";
            // The fixed text takes 57 characters and the terminator one, so 96 spare bytes
            // suffice.
            std::vector<char> message(std::strlen(fileName) + std::strlen(reference) + 96);
            std::snprintf(message.data(), message.size(),
                          "Found multiple files named \"%s\". Please select a location:\n%s", fileName,
                          reference);
            std::vector<std::string> lines;
            for (FPath* path : found)
                lines.push_back(AutoBrowseDB::pathText(*path));
            int32_t selected = 0;
            bool acceptFolder = false;
            const int32_t answer = gQuestion(message.data(), lines, selected, acceptFolder);
            // Stays set for the life of this locator, so later calls return null without a query.
            if (answer == kCancel)
                skipAll = true;
            // The question can be replaced, so its index is checked; an index out of range ends
            // like a skipped sample, with null.
            if (answer == kSelect && selected >= 0 && selected < int32_t(found.size())) {
                result = found[size_t(selected)];
                if (acceptFolder) {
                    std::string folder = folderTextOf(*result);
                    if (std::find(acceptedFolders.begin(), acceptedFolders.end(), folder) == acceptedFolders.end())
                        acceptedFolders.insert(acceptedFolders.begin(), folder);
                }
            }
        }
    }
    // The caller's reference is taken before release() drops those of all candidates, the chosen
    // one included; the other way round the result could already be gone.
    if (result)
        result->addReference();
    release(found);
    return result;
}
