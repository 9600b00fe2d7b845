#pragma once
// The search for missing samples: where the media database knows a file of
// the name. One file is the answer; of several, a folder the user accepted
// earlier in this search wins, else the user is asked in an alert with the
// list of places and a check box (headless: the first found stands).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sampler/browser/SqliteDatabase.h"

class AutoBrowseDB;
class FPath;

class FileLocator
{
public:
    // The question's skin template and its buttons.
    static const char* const kAlertTemplate;
    static constexpr int32_t kAcceptFolderTag = 100;
    static constexpr int32_t kPathListTag = 101;
    enum Answer : int32_t
    {
        kSelect = 1,
        kSkipSample = 2,
        kCancel = 3,
    };
    // Shows the message with one line per path; answers the button (0 when
    // closed without one, taken as "Skip sample"), the selected line and the
    // check box. Null gives back the alert.
    using Question = int32_t (*)(const char* message, const std::vector<std::string>& lines, int32_t& selected,
                                 bool& acceptFolder);
    static void setQuestion(Question question);
    // Makes the samples pool's search for missing samples ask the media
    // database through a locator (the start-up hook "FileLocator" runs it).
    static bool installMediaSearch();

    explicit FileLocator(AutoBrowseDB* database = nullptr);
    FileLocator(const FileLocator&) = delete;
    FileLocator& operator=(const FileLocator&) = delete;
    ~FileLocator();

    // A path with a reference for the caller, or null; the reference is the
    // text of the location the program stored.
    FPath* chooseLocation(const char* fileName, const char* reference);
    bool isSkippingAll() const { return skipAll; }

private:
    void find(const char* fileName, bool ignoreCase, std::vector<FPath*>& found);

    AutoBrowseDB* database;
    std::vector<std::string> acceptedFolders; // most recent first
    bool skipAll = false;
};
