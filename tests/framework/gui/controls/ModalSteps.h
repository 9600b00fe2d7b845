#pragma once
// Steps of a test that run one at each tick of a framework timer, while a
// modal loop (a dialog, a popup) has the thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"

namespace controlstest {

class ModalSteps : public CmObject
{
public:
    UTimer* timer = nullptr;
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("Timer") || message.getObjectAttribute("Timer") != timer)
            return 0;
        if (next < steps.size())
            steps[next++]();
        return 1;
    }
};

} // namespace controlstest
