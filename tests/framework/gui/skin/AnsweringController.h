#pragma once
// A controller that answers every value name (with a value of its own per
// name, or a new one for every question), every sub-controller name (with
// itself) and the conditions that begin with "y": any skin builds against
// it, whatever it names.

#include <map>
#include <string>
#include <vector>

#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"

namespace testskin {

class AnsweringController : public IController
{
public:
    explicit AnsweringController(bool onePerName = true) : onePerName(onePerName) {}
    ~AnsweringController() override
    {
        for (auto& [name, value] : values)
            value->release();
        for (UValue* value : unnamed)
            value->release();
    }
    UValue* getParameter(const char* name) override
    {
        if (!onePerName)
            return unnamed.emplace_back(new UIntValue(0, 100));
        UValue*& value = values[name ? name : ""];
        if (!value)
            value = new UIntValue(0, 100);
        return value;
    }
    bool checkCondition(const char* name) override { return name && name[0] == 'y'; }
    IController* getController(const char*) override { return this; }

private:
    const bool onePerName;
    std::map<std::string, UValue*> values;
    std::vector<UValue*> unnamed;
};

} // namespace testskin
