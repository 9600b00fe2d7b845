/*
 * Compares the exact console output of the three progress styles with an expected list of
 * operations. A fake screen of fixed size and cursor position logs what is drawn, so bar lengths
 * and columns can be worked out by hand. Drawing happens inside the progress calls, which lets
 * each test read the log right after a call.
 */
#include "framework/persistence/FConsoleProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/FConsole.h"

namespace {

// An 80-column screen that logs each operation, and for writes whether the
// colours were swapped at the time.
class ScreenLog : public FConsole
{
public:
    int32_t write(const char* text) override
    {
        std::string entry = std::string(swapped ? "swapped " : "") + "write " + text;
        log.push_back(entry);
        return int32_t(std::string(text).size());
    }
    char readChar() override { return 0; }
    UPoint& getSize(UPoint& size) override
    {
        size = UPoint(80, 25);
        return size;
    }
    void clearLine(int32_t row) override { log.push_back("clear " + std::to_string(row)); }
    void swapColors() override
    {
        FConsole::swapColors();
        swapped = !swapped;
    }
    UPoint& getCursorPos(UPoint& position) override
    {
        // A fixed answer, so the saved row is 3 and the saved column 5 however much was written
        // before.
        position = UPoint(5, 3);
        return position;
    }
    void setCursorPos(const UPoint& position) override
    {
        log.push_back("at " + std::to_string(position.x) + "," + std::to_string(position.y));
    }

    std::vector<std::string> log;
    bool swapped = false;
};

// Each block character takes three bytes in UTF-8, so a bar of 8 columns is a string of 24 bytes.
std::string blocks(int count)
{
    std::string bar;
    for (int i = 0; i < count; ++i)
        bar += "\xE2\x96\x88";
    return bar;
}

} // namespace

TEST(FConsoleProgressTest, BarModeDrawsTheBarAndTheNumberOnTheSavedRow)
{
    ScreenLog screen;
    FConsoleProgress progress(&screen, FConsoleProgress::kBar, "Title");
    progress.setProgress(50);
    // Half of 80 columns is 40 blocks. The seven characters of "50.00 %" are centred at (80 - 7) /
    // 2 = 36, which the bar already covers, so the colours are swapped for the number.
    EXPECT_EQ(screen.log, (std::vector<std::string>{"clear 3", "write " + blocks(40), "at 36,3", "swapped write 50.00 %"}));
    EXPECT_FALSE(screen.swapped);

    screen.log.clear();
    progress.setProgress(10);
    // A tenth of 80 columns is 8 blocks. The bar ends before column 36, so the number keeps its
    // normal colours.
    EXPECT_EQ(screen.log, (std::vector<std::string>{"clear 3", "write " + blocks(8), "at 36,3", "write 10.00 %"}));
}

TEST(FConsoleProgressTest, TextLineModeAndTheEnd)
{
    ScreenLog screen;
    FConsoleProgress progress(&screen, FConsoleProgress::kTextLine, "Copying");
    progress.begin();
    progress.setText("sample.wav");
    progress.advance(25);
    EXPECT_EQ(screen.log.back(), "write (25.00 %) Copying sample.wav...");
    progress.begin();
    progress.end();
    // This end only closes the second begin, so nothing new is drawn.
    EXPECT_EQ(screen.log.back(), "write (25.00 %) Copying sample.wav...");
    progress.end();
    // The end that matches the first begin completes the progress: it jumps to 100 and drops the
    // item text.
    EXPECT_EQ(screen.log.back(), "write (100.00 %) Copying ...");
    EXPECT_EQ(progress.getProgress(), 100);
}

TEST(FConsoleProgressTest, SpinnerTurnsAtTheSavedPosition)
{
    ScreenLog screen;
    FConsoleProgress progress(&screen, FConsoleProgress::kSpinner, nullptr);
    std::string turns;
    for (int i = 0; i < 10; ++i) {
        progress.advance(1);
        ASSERT_EQ(screen.log[screen.log.size() - 2], "at 5,3");
        turns += screen.log.back().substr(6);
    }
    // Four shapes repeat, so ten steps make two full turns and two shapes more.
    EXPECT_EQ(turns, "|/-\\|/-\\|/");
}
