/*
 * Implements ICommandHandler and IEditorCommandHandler in one object whose answers a test sets and
 * whose calls it reads back. Both entry points append a line to one list under the mutex, and
 * takeCalls hands that list over and empties it.
 */
#pragma once
// An outside command handler as a component would write one: counted, with
// an optional editor face, recording the commands it is asked about.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app/ICommandManager.h"

namespace commandtest {

class OutsideHandler : public ICommandHandler, public IEditorCommandHandler
{
public:
    explicit OutsideHandler(tresult answer = kResultOk, bool editor = false) : answer(answer), editor(editor) {}
    virtual ~OutsideHandler() = default;

    tresult queryInterface(const FUID& iid, void** object) override
    {
        // Only the editor face is given out, and only when the flag is set; the caller gets a
        // counted reference and has to release it.
        if (editor && iid == IEditorCommandHandler::kIID) {
            addRef();
            *object = static_cast<IEditorCommandHandler*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++references); }
    // Reaching zero deletes nothing, so a handler can live on the stack and a test can read the
    // balance.
    uint32_t release() override { return uint32_t(--references); }

    tresult handleCommand(const char* category, const char* name, bool checkOnly) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A check for Edit and Copy is kept as "check Edit/Copy", a real execution as "do
        // Edit/Copy".
        calls.push_back(std::string(checkOnly ? "check " : "do ") + category + "/" + name);
        return answer;
    }
    tresult canHandleInEditor(const char* category, const char* name) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::string("editor ") + category + "/" + name);
        return editorAnswer;
    }
    std::vector<std::string> takeCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::atomic<tresult> answer;
    tresult editorAnswer = kResultOk;
    bool editor;
    std::atomic<int32_t> references{1};

private:
    std::mutex mutex;
    std::vector<std::string> calls;
};

} // namespace commandtest
