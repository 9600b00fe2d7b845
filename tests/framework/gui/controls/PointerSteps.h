#pragma once
// A person's drag through XTest, step by step: run from a tracking loop's
// idle step (or the test's own pump), it moves the pointer to the next point
// once the control showed the last one, and lets the button go after the
// last. A step the control never follows ends the drag (and the test fails),
// so nothing ever waits for ever.

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "framework/gui/window/UController.h"
#include "framework/gui/draw/URect.h"
#include "tests/support/XTestInput.h"

namespace testsupport {

class PointerSteps : public IIdleHandler
{
public:
    PointerSteps(XTestInput& x, std::vector<UPoint> points, std::function<bool(size_t)> followed)
        : x(x), points(std::move(points)), followed(std::move(followed))
    {
    }
    void onIdle() override
    {
        if (done)
            return;
        if (!moved) {
            x.moveTo(points[next].x, points[next].y);
            moved = true;
            deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            return;
        }
        if (followed(next)) {
            moved = false;
            if (++next == points.size())
                finish();
        } else if (std::chrono::steady_clock::now() > deadline)
            finish();
    }
    void finish()
    {
        done = true;
        x.buttonUp();
    }
    size_t stepsFollowed() const { return next; }

private:
    XTestInput& x;
    std::vector<UPoint> points;
    std::function<bool(size_t)> followed;
    size_t next = 0;
    bool moved = false;
    bool done = false;
    std::chrono::steady_clock::time_point deadline;
};

} // namespace testsupport
