#pragma once
// Executors and watchers that write what happens to them into a trace, for
// the tests of processors, executors and macros.

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GExecutor.h"
#include "framework/core/FString.h"

namespace undotest {

// Writes "<tag>:x", ":u", ":r" and ":gone" into the trace. It unites with a
// following executor when asked to, fails or has no effect when told.
class RecordingExecutor : public GExecutor
{
    CM_DECLARE_CLASS(RecordingExecutor, GExecutor)

public:
    RecordingExecutor(std::string& trace, std::string tag, const char* text = nullptr)
        : trace(&trace), tag(std::move(tag)), text(text)
    {
    }
    RecordingExecutor(const RecordingExecutor& other) = default;
    ~RecordingExecutor() override { *trace += tag + ":gone "; }

    void execute() override
    {
        *trace += tag + ":x ";
        if (fails)
            flags |= kFailed;
        if (noEffect)
            flags &= ~kEffect;
    }
    void undo() override { *trace += tag + ":u "; }
    void redo() override { *trace += tag + ":r "; }
    bool unite(GExecutor* next) override
    {
        ++uniteCalls;
        if (!unites)
            return false;
        *trace += tag + "+" + static_cast<RecordingExecutor*>(next)->tag + " ";
        return true;
    }
    bool getDescription(FString& string) override
    {
        if (!text)
            return false;
        string.append(text);
        return true;
    }

    std::string* trace;
    std::string tag;
    const char* text;
    bool unites = false;
    bool fails = false;
    bool noEffect = false;
    int32_t uniteCalls = 0;
};

// A second class, for the tests that unite only executors of one class.
class OtherExecutor : public RecordingExecutor
{
    CM_DECLARE_CLASS(OtherExecutor, RecordingExecutor)

public:
    using RecordingExecutor::RecordingExecutor;
    OtherExecutor(const OtherExecutor& other) = default;
};

// A new "Edit" action that holds the executor (its reference handed over).
inline GAction* editOf(RecordingExecutor* executor, const char* description = "edit")
{
    auto* action = new GAction("Edit", "Command");
    executor->attach(action, description);
    executor->removeReference();
    return action;
}

// Counts the change codes a watched object announces.
class ChangeWatcher : public CmObject
{
public:
    void update(CmObject* sender, int32_t code) override
    {
        codes.push_back(code);
        senders.push_back(sender);
    }
    int32_t count(int32_t code) const
    {
        int32_t n = 0;
        for (int32_t c : codes)
            n += c == code;
        return n;
    }
    std::vector<int32_t> codes;
    std::vector<CmObject*> senders;
};

// Accepts actions whose description starts with the prefix.
class PrefixFilter : public GActionFilter
{
public:
    explicit PrefixFilter(std::string prefix) : prefix(std::move(prefix)) {}
    bool accept(GAction* action) override
    {
        return std::string(action->getDescription().text()).rfind(prefix, 0) == 0;
    }
    std::string prefix;
};

class NameFilter : public GActionFilter
{
public:
    explicit NameFilter(std::string name) : name(std::move(name)) {}
    bool accept(GAction* action) override { return name == action->getName().text(); }
    std::string name;
};

// The descriptions of a stack from the top.
inline std::string descriptions(CmStack& stack)
{
    std::string out;
    for (int32_t i = 0; i < stack.count(); ++i) {
        if (i)
            out += ",";
        out += static_cast<GAction*>(stack.at(i))->getDescription().text();
    }
    return out;
}

} // namespace undotest
