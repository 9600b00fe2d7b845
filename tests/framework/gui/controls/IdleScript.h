#pragma once
// Steps run from the controller's idle step once their time (a tick count)
// has come, for tests of controls that repeat or wait on their own.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/gui/window/UController.h"
#include "platform/gui/Window.h"

namespace controllertest {

class IdleScript : public IIdleHandler
{
public:
    std::vector<std::pair<uint32_t, std::function<void()>>> steps;
    void onIdle() override
    {
        while (!steps.empty() && platform::tickCount() >= steps.front().first) {
            auto step = std::move(steps.front().second);
            steps.erase(steps.begin());
            step();
        }
    }
};

} // namespace controllertest
