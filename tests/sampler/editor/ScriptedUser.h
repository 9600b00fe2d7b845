#pragma once
// A user answering from a script: alerts take the scripted buttons in turn
// (the first once they run out), file dialogs the scripted choices in turn
// ("" cancels; "a|b" chooses two files); what was asked is kept.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileDialogHook.h"

namespace editortest {

struct Questions
{
    std::vector<std::string> asked;
    std::vector<int32_t> answers;
    std::vector<std::string> files; // what the file dialogs answer
    std::vector<std::string> dialogTitles;
};

inline Questions& questions()
{
    static Questions q;
    return q;
}

inline int32_t answer(const char* message, const char*, const char*, const char*, bool* dontAsk)
{
    questions().asked.emplace_back(message ? message : "");
    if (dontAsk)
        *dontAsk = false;
    if (questions().answers.empty())
        return 1;
    const int32_t next = questions().answers.front();
    questions().answers.erase(questions().answers.begin());
    return next;
}

inline int32_t chooseFolder(const FFileDialogRequest& request, CmLinkedList& results)
{
    questions().dialogTitles.emplace_back(request.title ? request.title : "");
    if (questions().files.empty())
        return 0;
    std::string choice = questions().files.front();
    questions().files.erase(questions().files.begin());
    results.setOwnership(CmContainer::kShared);
    int32_t count = 0;
    while (!choice.empty()) {
        const auto bar = choice.find('|');
        const std::string one = choice.substr(0, bar);
        choice = bar == std::string::npos ? "" : choice.substr(bar + 1);
        auto* path = new FNPath(one.c_str(), request.kind >= 3 ? kPathFolder : kPathFile);
        results.add(path);
        path->release();
        ++count;
    }
    return count;
}

// Answers alerts and file dialogs from the script while it lives, starting
// with an empty one. The editor's GUI installs its own alerts: this goes in
// after the editor is made.
class ScriptedUser
{
public:
    ScriptedUser() : previousAlert(getQuestionAlertFunction()), previousDialog(getFileDialogFunction())
    {
        questions() = {};
        setQuestionAlertFunction(&answer);
        setFileDialogFunction(&chooseFolder);
    }
    ~ScriptedUser()
    {
        setQuestionAlertFunction(previousAlert);
        setFileDialogFunction(previousDialog);
    }
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

private:
    FQuestionAlertFunction previousAlert;
    FFileDialogFunction previousDialog;
};

} // namespace editortest
