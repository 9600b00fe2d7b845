/*
 * Draws a progress hook's state on a console as a text line, a spinner or a bar. Each change is
 * stored in the base class first and then drawn by redraw, which reads it back from there and
 * draws at the cursor position saved on construction. Without a console the state is still kept
 * but nothing is drawn.
 */
#include "framework/persistence/FConsoleProgress.h"

#include <string>

#include "framework/foundation/FConsole.h"

namespace {

// redraw steps through these modulo 8, so the count there must match this table.
constexpr char kSpinnerSteps[] = {'|', '/', '-', '\\', '|', '/', '-', '\\'};
// The full block, the bar's character.
constexpr const char* kBlock = "\xE2\x96\x88";

} // namespace

FConsoleProgress::FConsoleProgress(FConsole* console, int32_t mode, const char* title)
    : console(console), mode(mode), title(title)
{
    setMinimum(0);
    setMaximum(100);
    if (console)
        console->getCursorPos(savedCursor);
}

double FConsoleProgress::getNormalizedProgress() const
{
    // Widened to 64 bits because the distance between two 32-bit limits may not fit in 32.
    const int64_t range = int64_t(getMaximum()) - getMinimum();
    if (range <= 0)
        return 0.0;
    const double p = double(int64_t(getProgress()) - getMinimum()) / double(range);
    return p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
}

void FConsoleProgress::begin()
{
    UProgressHook::begin();
    // Only the outermost begin draws; nested ones just raise the count.
    if (getNesting() == 1)
        redraw();
}

void FConsoleProgress::end()
{
    UProgressHook::end();
    if (getNesting() != 0)
        return;
    // The base versions are called so that the finished state is drawn once, not after each
    // change.
    UProgressHook::setProgress(getMaximum());
    UProgressHook::setText("");
    redraw();
}

void FConsoleProgress::setText(const char* value)
{
    UProgressHook::setText(value);
    redraw();
}

void FConsoleProgress::setProgress(int32_t value)
{
    UProgressHook::setProgress(value);
    redraw();
}

// The sum is made in unsigned arithmetic because signed overflow would be undefined.
void FConsoleProgress::advance(int32_t count)
{
    // The base's advance goes through setProgress, which would draw twice.
    UProgressHook::setProgress(int32_t(uint32_t(getProgress()) + uint32_t(count)));
    redraw();
}

void FConsoleProgress::redraw()
{
    if (!console)
        return;
    const double percent = getNormalizedProgress() * 100.0;
    switch (mode) {
    case kTextLine:
        console->clearLine(savedCursor.y);
        console->print("(%.2f %%) %s %s...", percent, title.text(), getText().text());
        break;
    case kSpinner: {
        const char step[2] = {kSpinnerSteps[spinnerStep], 0};
        spinnerStep = (spinnerStep + 1) % 8;
        console->setCursorPos(savedCursor);
        console->write(step);
        break;
    }
    case kBar: {
        console->clearLine(savedCursor.y);
        UPoint size;
        console->getSize(size);
        // Rounded to the nearest cell: 80 columns at 46 % give 37.
        const int32_t filled = int32_t(size.x * getNormalizedProgress() + 0.5);
        std::string bar;
        for (int32_t i = 0; i < filled; ++i)
            bar += kBlock;
        console->write(bar.c_str());
        // Centres the number, taking half of the eight characters of "100.00 %". On 80 columns it
        // starts at column 36, so it counts as inside once 37 cells are filled.
        const int32_t column = size.x / 2 - 4;
        console->setCursorPos(UPoint(column, savedCursor.y));
        // Inside the bar the number is drawn in reversed colours to stay readable.
        const bool insideBar = column < filled;
        if (insideBar)
            console->swapColors();
        console->print("%.2f %%", percent);
        if (insideBar)
            console->swapColors();
        break;
    }
    default:
        break;
    }
}
