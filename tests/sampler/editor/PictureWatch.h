#pragma once
// Watches what X shows of an area of a window, on a connection and a thread
// of its own, until a test on the picture holds: a host call held long
// holds the test's thread too, and what X shows meanwhile is what the user
// sees, timed from the input.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace editortest {

// How soon a click shows and the host's call that took it returns: within
// 20 ms, and a sanitized build, some ten times slower, still far below the
// double-click time a press once waited out inside that call.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESSEL_TEST_SANITIZED 1
#endif
#endif
#ifdef TESSEL_TEST_SANITIZED
inline constexpr double kPromptMs = 200.0;
#else
inline constexpr double kPromptMs = 20.0;
#endif

class PictureWatch
{
public:
    using Clock = std::chrono::steady_clock;
    // The area's pixels (0xRRGGBB, row by row), its width and height.
    using Test = std::function<bool(const std::vector<uint32_t>&, int32_t, int32_t)>;

    // Watches (left, top, width, height) of the window from now on, for at
    // most `limit`; times count from `start`.
    PictureWatch(Window window, int32_t left, int32_t top, int32_t width, int32_t height, Test test, Clock::time_point start,
                 std::chrono::milliseconds limit = std::chrono::seconds(10))
        : start(start)
    {
        thread = std::thread([=, this] {
            Display* display = XOpenDisplay(nullptr);
            std::vector<uint32_t> pixels(size_t(width) * size_t(height));
            while (display && !stopped.load() && Clock::now() - this->start < limit) {
                if (XImage* image = XGetImage(display, window, left, top, unsigned(width), unsigned(height), AllPlanes,
                                              ZPixmap)) {
                    for (int32_t y = 0; y < height; ++y)
                        for (int32_t x = 0; x < width; ++x)
                            pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                    XDestroyImage(image);
                    if (test(pixels, width, height)) {
                        elapsed = std::chrono::duration<double, std::milli>(Clock::now() - this->start).count();
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (display)
                XCloseDisplay(display);
            finished = true;
        });
    }
    ~PictureWatch()
    {
        stopped = true;
        thread.join();
    }
    PictureWatch(const PictureWatch&) = delete;
    PictureWatch& operator=(const PictureWatch&) = delete;

    // The test held, or the watch gave up.
    bool done() const { return finished.load(); }
    // The time from the start to the first picture the test held for, in
    // ms; -1 while it did not.
    double elapsedMs() const { return finished.load() ? elapsed.load() : -1.0; }

private:
    Clock::time_point start;
    std::atomic<bool> stopped{false}, finished{false};
    std::atomic<double> elapsed{-1.0};
    std::thread thread;
};

// A click by `click`, then the host's idle calls (`idle`, a pause after
// each) until the watch saw what it waits for, and ten more that take the
// release and draw after it: the longest of those calls, in ms.
inline double longestIdleCallAfter(const PictureWatch& watch, const std::function<void()>& click,
                                   const std::function<void()>& idle)
{
    double longest = 0.0;
    const auto timed = [&] {
        const auto from = PictureWatch::Clock::now();
        idle();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(PictureWatch::Clock::now() - from).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    click();
    const auto end = PictureWatch::Clock::now() + std::chrono::seconds(20);
    while (!watch.done() && PictureWatch::Clock::now() < end)
        timed();
    for (int32_t i = 0; i < 10; ++i)
        timed();
    return longest;
}

} // namespace editortest
