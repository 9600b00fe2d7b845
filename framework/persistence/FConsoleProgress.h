#pragma once
// A progress monitor drawn on a console row: a bar with the percentage, a
// line of text, or a spinning character. The row is the one the console's
// cursor stood on when the monitor was made.

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/foundation/UPoint.h"
#include "framework/persistence/UProgressHook.h"

class FConsole;

class FConsoleProgress : public UProgressHook
{
public:
    enum Mode : int32_t
    {
        kBar = 0,
        kTextLine = 1,
        kSpinner = 2,
    };

    // The console is not owned. Progress runs from 0 to 100 unless the
    // minimum or maximum is set.
    FConsoleProgress(FConsole* console, int32_t mode, const char* title);

    void begin() override;
    // The last end fills the progress and empties the text.
    void end() override;
    void setText(const char* value) override;
    void setProgress(int32_t value) override;
    void advance(int32_t count) override;

    // 0..1 within the minimum and maximum.
    double getNormalizedProgress() const;

private:
    void redraw();

    FConsole* console;
    int32_t mode;
    UPoint savedCursor;
    FString title;
    int32_t spinnerStep = 0;
};
