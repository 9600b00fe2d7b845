#pragma once
// Recording targets and dependents for the value tests.

#include "framework/core/CmObject.h"
#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"

#include <clocale>
#include <string>
#include <vector>

namespace valuetest {

// Records what a value tells its target, in order: "update", "BeginEdit", "EndEdit".
class RecordingTarget : public CmObject
{
public:
    std::vector<std::string> events;
    std::vector<int32_t> reported; // the value's number at each update

    void update(CmObject* sender, int32_t) override
    {
        events.push_back("update");
        if (auto* value = cmCast<UValue>(sender))
            reported.push_back(value->getValue());
    }
    int32_t notify(FMessage& message) override
    {
        events.push_back(message.getName());
        return 1;
    }
    std::string joined() const
    {
        std::string text;
        for (const auto& event : events)
            text += (text.empty() ? "" : " ") + event;
        return text;
    }
};

class RecordingDependent : public CmObject
{
public:
    std::vector<int32_t> codes;
    void update(CmObject*, int32_t code) override { codes.push_back(code); }
};

inline void flushChanges()
{
    if (FDependencies* manager = FDependencies::getInstance())
        manager->flushDeferred();
}

// Switches the process to a German locale (decimal comma) for a scope.
class GermanLocale
{
public:
    GermanLocale() : previous(std::setlocale(LC_ALL, nullptr))
    {
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    }
    ~GermanLocale() { std::setlocale(LC_ALL, previous.c_str()); }
    bool isActive() const { return active; }

private:
    std::string previous;
    bool active = false;
};

} // namespace valuetest
