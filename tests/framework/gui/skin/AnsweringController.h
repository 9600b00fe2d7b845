#pragma once
// A controller that answers every value name (with a value of its own per
// name), every sub-controller name (with itself) and the conditions that
// begin with "y": any skin builds against it, whatever it names.

#include <map>
#include <string>

#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"

namespace testskin {

class AnsweringController : public IController
{
public:
    ~AnsweringController() override
    {
        for (auto& [name, value] : values)
            value->release();
    }
    UValue* getParameter(const char* name) override
    {
        UValue*& value = values[name ? name : ""];
        if (!value)
            value = new UIntValue(0, 100);
        return value;
    }
    bool checkCondition(const char* name) override { return name && name[0] == 'y'; }
    IController* getController(const char*) override { return this; }

private:
    std::map<std::string, UValue*> values;
};

} // namespace testskin
