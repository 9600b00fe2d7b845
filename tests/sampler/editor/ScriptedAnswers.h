#pragma once
// The editor's questions and file dialogs answered from a script: each
// question is recorded and takes the next button (the first once the list
// runs out); each file dialog records its title and takes the next path
// ("" cancels, as does an empty list). Installed for the life of the object.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileDialogHook.h"

namespace editortest {

struct Script
{
    std::vector<std::string> asked;
    std::vector<int32_t> answers;
    std::vector<std::string> files;
    std::vector<std::string> dialogTitles;
};

inline Script& script()
{
    static Script s;
    return s;
}

inline int32_t scriptedAnswer(const char* message, const char*, const char*, const char*, bool* dontAsk)
{
    script().asked.emplace_back(message ? message : "");
    if (dontAsk)
        *dontAsk = false;
    if (script().answers.empty())
        return 1;
    const int32_t next = script().answers.front();
    script().answers.erase(script().answers.begin());
    return next;
}

inline int32_t scriptedFile(const FFileDialogRequest& request, CmLinkedList& results)
{
    script().dialogTitles.emplace_back(request.title ? request.title : "");
    if (script().files.empty())
        return 0;
    const std::string next = script().files.front();
    script().files.erase(script().files.begin());
    if (next.empty())
        return 0;
    auto* path = new FNPath(next.c_str(), request.kind >= 3 ? kPathFolder : kPathFile);
    results.setOwnership(CmContainer::kShared);
    results.add(path);
    path->release();
    return 1;
}

class ScriptedAnswers
{
public:
    ScriptedAnswers() : question(getQuestionAlertFunction()), dialog(getFileDialogFunction())
    {
        script() = {};
        setQuestionAlertFunction(&scriptedAnswer);
        setFileDialogFunction(&scriptedFile);
    }
    ~ScriptedAnswers()
    {
        setQuestionAlertFunction(question);
        setFileDialogFunction(dialog);
    }
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

private:
    FQuestionAlertFunction question;
    FFileDialogFunction dialog;
};

} // namespace editortest
