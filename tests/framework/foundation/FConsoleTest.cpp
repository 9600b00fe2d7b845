/*
 * The console classes are tested without a real terminal. A subclass that replaces only writing
 * and reading single characters exercises the shared logic of line reading, deferred writing and
 * message handling, while the standard console writes into a pipe whose bytes are compared
 * exactly. Deferred text waits in the process-wide messenger until deliverMessages is called, so
 * those checks look at the output before and after that call.
 */
#include "framework/foundation/FConsole.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"

namespace {

// Keeps what is written; reads from a script.
class RecordingConsole : public FConsole
{
public:
    explicit RecordingConsole(std::string input = {}) : input(std::move(input)) {}
    int32_t write(const char* text) override
    {
        if (!text)
            return 0;
        output += text;
        return int32_t(std::string(text).size());
    }
    // A 0 marks the end of the script, and further calls keep returning it.
    char readChar() override { return next < input.size() ? input[next++] : 0; }

    std::string output;
    std::string input;
    size_t next = 0;
};

// Both ends of a pipe; reads what a console wrote.
class Pipe
{
public:
    Pipe()
    {
        // Non-blocking, because the write end stays open while draining: once the pipe is empty,
        // read fails at once instead of waiting forever, and that ends the loop in drain.
        if (pipe2(ends, O_NONBLOCK) != 0)
            ends[0] = ends[1] = -1;
    }
    ~Pipe()
    {
        close(ends[0]);
        close(ends[1]);
    }
    int readEnd() const { return ends[0]; }
    int writeEnd() const { return ends[1]; }
    std::string drain()
    {
        std::string bytes;
        char buffer[256];
        ssize_t got;
        while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(got));
        return bytes;
    }

private:
    int ends[2];
};

} // namespace

TEST(FConsoleTest, ColourIndicesMakeTheAttribute)
{
    struct Case
    {
        int32_t foreground, background;
        uint16_t attribute;
    };
    // The background fills the high four bits and the foreground the low four: 13 gives C and 18
    // gives 1, so 13 on 18 is 0x1C. Indices outside the table, such as 99 and -1, give 0.
    const Case cases[] = {
        {7, 0, 0x07}, {12, 0, 0x04}, {1, 0, 0x0F},  {13, 18, 0x1C}, {25, 19, 0x9E},
        {22, 26, 0x6D}, {16, 2, 0x7A}, {99, -1, 0x00}, {0, 1, 0xF0},
    };
    FStdConsole console(FStdConsole::kNoHandle, FStdConsole::kNoHandle, false);
    EXPECT_EQ(console.getAttribute(), 0x07);
    for (const Case& c : cases) {
        console.setForeground(c.foreground);
        console.setBackground(c.background);
        EXPECT_EQ(console.getAttribute(), c.attribute) << c.foreground << " on " << c.background;
    }
    console.setForeground(12);
    console.setBackground(0);
    // 12 on 0 is 0x04; swapping exchanges the stored indices too, which turns the attribute into
    // 0x40.
    console.swapColors();
    EXPECT_EQ(console.getAttribute(), 0x40);
    EXPECT_EQ(console.getForeground(), 0);
    EXPECT_EQ(console.getBackground(), 12);
}

TEST(FConsoleTest, DeferredWritesArriveInOrderThroughTheMessenger)
{
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(messenger, nullptr);
    // Allocated on the heap because the test ends its life through removeReference while a message
    // is still waiting.
    auto* console = new RecordingConsole;
    // Empty and null text post no message at all.
    console->writeDeferred("");
    console->writeDeferred(nullptr);
    EXPECT_FALSE(messenger->hasPostedMessages(static_cast<CmObject*>(console)));

    console->writeDeferred("one ");
    console->writeDeferred("two ");
    // Repeats an earlier text on purpose: equal messages must not be merged.
    console->writeDeferred("one ");
    EXPECT_EQ(console->output, "");
    messenger->deliverMessages();
    EXPECT_EQ(console->output, "one two one ");

    // Through the interface as well; a console that goes away drops what waits.
    void* face = nullptr;
    ASSERT_EQ(console->queryInterface(IConsoleWriter::kIID, &face), kResultOk);
    static_cast<IConsoleWriter*>(face)->writeDeferred("late");
    // Gives back the reference from queryInterface, so that the removeReference below is the last
    // one.
    static_cast<IConsoleWriter*>(face)->release();
    EXPECT_TRUE(messenger->hasPostedMessages(static_cast<CmObject*>(console)));
    // Taken while the console exists; afterwards it serves only as a key for the messenger.
    FUnknown* gone = static_cast<CmObject*>(console);
    console->removeReference();
    EXPECT_FALSE(messenger->hasPostedMessages(gone));
    messenger->deliverMessages();
}

TEST(FConsoleTest, DeferWriteMessagesWithoutTextAreRefused)
{
    RecordingConsole console;
    FMessage empty(FConsole::kDeferWriteMessage);
    // The results differ: -1 for a deferred write without text, 0 for a message of another name, 1
    // for one that was handled.
    EXPECT_EQ(console.notify(empty), -1);
    FMessage other("Other");
    EXPECT_EQ(console.notify(other), 0);
    FMessage message(FConsole::kDeferWriteMessage);
    message.setObjectAttribute(FConsole::kDeferWriteText, new CmString("text"), true);
    EXPECT_EQ(console.notify(message), 1);
    EXPECT_EQ(console.output, "text");
}

TEST(FConsoleTest, ReadLineStopsAtEitherLineEnd)
{
    RecordingConsole console(std::string("abc\r\nxyz\nlast", 13));
    FString line;
    // The count leaves out the line end. "\r\n" counts as one end, since the next read gives "xyz"
    // and not an empty line.
    EXPECT_EQ(console.readLine(line), 3);
    EXPECT_STREQ(line.text(), "abc");
    EXPECT_EQ(console.readLine(line), 3);
    EXPECT_STREQ(line.text(), "xyz");
    EXPECT_EQ(console.readLine(line), 4);
    EXPECT_STREQ(line.text(), "last");
    EXPECT_EQ(console.readLine(line), 0);
}

TEST(FConsoleTest, TerminalOutputCarriesColoursAndCursorMoves)
{
    Pipe pipe;
    ASSERT_GE(pipe.writeEnd(), 0);
    // The last argument turns on escape sequences even though the target is a pipe.
    FStdConsole console(pipe.writeEnd(), FStdConsole::kNoHandle, true);
    console.setForeground(13);
    console.setBackground(18);
    EXPECT_EQ(console.write("hi"), 2);
    EXPECT_EQ(pipe.drain(), "\x1b[0;91;44mhi");
    UPoint at;
    EXPECT_EQ(console.getCursorPos(at), UPoint(2, 0));
    console.setCursorPos(UPoint(4, 2));
    // Positions count from 0 with the column first, the sequence from 1 with the row first: (4, 2)
    // becomes row 3, column 5.
    EXPECT_EQ(pipe.drain(), "\x1b[3;5H");
    console.clearLine(6);
    EXPECT_EQ(pipe.drain(), "\x1b[7;1H\x1b[2K");
    EXPECT_EQ(console.getCursorPos(at), UPoint(0, 6));

    console.setCursorSize(1);
    EXPECT_EQ(console.getCursorSize(), 50);
    // Size 3 is not taken over, so the value set by size 1 remains.
    console.setCursorSize(3);
    EXPECT_EQ(console.getCursorSize(), 50);
    console.setCursorVisible(false);
    EXPECT_FALSE(console.isCursorVisible());
}

TEST(FConsoleTest, PlainOutputHasOnlyTheTextAndNoOutputDoesNothing)
{
    Pipe pipe;
    FStdConsole plain(pipe.writeEnd(), FStdConsole::kNoHandle, false);
    plain.setForeground(12);
    EXPECT_EQ(plain.print("%d%%, %.2f", 50, 0.25), 9);
    plain.setCursorPos(UPoint(3, 3));
    plain.clear();
    // Neither the colour, the cursor move nor the clearing left a byte; the text is the 9
    // characters that print reported.
    EXPECT_EQ(pipe.drain(), "50%, 0.25");
    UPoint size;
    // A pipe has no dimensions, so 80 by 25 is assumed; without an output handle the size is 0 by
    // 0.
    EXPECT_EQ(plain.getSize(size), UPoint(80, 25));

    FStdConsole none(FStdConsole::kNoHandle, FStdConsole::kNoHandle, true);
    EXPECT_EQ(none.write("text"), 0);
    EXPECT_EQ(none.print("%s", "text"), 0);
    EXPECT_EQ(none.getSize(size), UPoint(0, 0));
    EXPECT_FALSE(none.isCursorVisible());
    EXPECT_EQ(none.readChar(), 0);
}
