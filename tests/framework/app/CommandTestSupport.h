#pragma once
// Shared pieces of the command-layer tests: a fixture that leaves the global
// command manager empty and open around each test, and a handler that records
// what reaches it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/foundation/FMessage.h"
#include "platform/gui/Window.h"

namespace commandtest {

// What the recorders saw, in order: "<tag>:<message>:<category>/<name>".
inline std::vector<std::string>& trace()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::string describe(const std::string& tag, FMessage& message)
{
    std::string line = tag + ":" + message.getName();
    if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action")))
        line += std::string(":") + action->getCategory().text() + "/" + action->getName().text();
    return line;
}

// Answers "Interpret" and "CanInterpret" with a set value and records them.
class RecordingHandler : public CmObject
{
public:
    RecordingHandler(const char* tag, int32_t answer) : tag(tag), answer(answer) {}
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("Interpret") && !message.isNamed("CanInterpret"))
            return 0;
        trace().push_back(describe(tag, message));
        if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action"))) {
            lastDescription = action->getDescription().text();
            lastKeyCommand = action->getInt("KeyCommand");
            hadKeyCommand = action->getAttributes().contains("KeyCommand");
        }
        return answer;
    }
    std::string tag;
    int32_t answer;
    std::string lastDescription;
    int64_t lastKeyCommand = 0;
    bool hadKeyCommand = false;
};

class CommandFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        trace().clear();
        reset();
    }
    void TearDown() override
    {
        reset();
        platform::setTestMode(false);
    }
    void reset()
    {
        manager.setClosed(false);
        manager.setMacrosEnabled(false);
        manager.setPersistent(true);
        manager.removeAllCommands();
        while (manager.getHandlerCount() > 1)
            manager.removeHandler(manager.getHandlerAt(1));
    }
    GCommandManager& manager = *GCommandManager::getGlobal();
};

} // namespace commandtest
