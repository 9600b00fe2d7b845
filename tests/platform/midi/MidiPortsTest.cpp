/*
 * Checks how raw MIDI bytes become messages and how ports carry them in and out. The parser tests
 * feed bytes straight to a MidiParser and compare what reaches a sink; the port tests open a port
 * by its listed name and look at what a Recorder received, or at what an output captured and wrote
 * to its file. Input arrives either by injection from the test itself or through a named pipe read
 * on the port's own thread, so pipe tests wait on the Recorder before they compare. An input must
 * be started before injected bytes are accepted.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/midi/AlsaSequencer.h"
#include "platform/midi/MidiParser.h"
#include "platform/midi/MidiPorts.h"
#include "platform/midi/VirtualMidi.h"
#include "tests/support/TempHome.h"

using namespace platform::midi;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes what the parser hands on as text: "90 3c 64" for a short message,
// "[f0 7e]" for a system-exclusive piece.
class Transcript : public MessageSink
{
public:
    void shortMessage(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        add(hex(status) + " " + hex(data1) + " " + hex(data2));
    }
    void sysexData(const uint8_t* data, size_t size) override
    {
        std::string piece = "[";
        for (size_t i = 0; i < size; ++i)
            piece += (i ? " " : "") + hex(data[i]);
        add(piece + "]");
    }
    std::string text;

private:
    static std::string hex(uint8_t b)
    {
        static const char digits[] = "0123456789abcdef";
        // High nibble first, and always two digits: 0x05 gives "05", so the expected strings have
        // fixed-width bytes.
        return {digits[b >> 4], digits[b & 15]};
    }
    void add(const std::string& s) { text += (text.empty() ? "" : ", ") + s; }
};

// Uses a new parser for each call, so running status or an open sysex from one case cannot leak
// into the next. The bytes go in as a single feed.
std::string parse(const Bytes& bytes)
{
    MidiParser parser;
    Transcript out;
    parser.feed(bytes.data(), bytes.size(), out);
    return out.text;
}

// What a Recorder has collected so far. Entry i of times belongs to entry i of shorts; sysex joins
// the bytes of all pieces, and pieces counts the calls that brought them.
struct Received
{
    std::vector<uint32_t> shorts;
    std::vector<uint32_t> times;
    Bytes sysex;
    size_t pieces = 0;
};

// Collects input under a mutex, because a pipe port calls the handler from its own thread while
// the test thread waits or reads. Tests declare it before the port that refers to it, so the port
// is destroyed first.
class Recorder : public InputHandler
{
public:
    void shortMessage(uint32_t message, uint32_t timeMs) override
    {
        std::lock_guard<std::mutex> guard(lock);
        got.shorts.push_back(message);
        got.times.push_back(timeMs);
        changed.notify_all();
    }
    void sysexData(const uint8_t* data, size_t size, uint32_t) override
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_LE(size, MidiParser::kSysexPiece);
        got.sysex.insert(got.sysex.end(), data, data + size);
        ++got.pieces;
        changed.notify_all();
    }
    // Waits until at least this many short messages and sysex bytes have arrived in total since
    // the Recorder was made, or gives up after five seconds and returns false. Pass 0 for a kind
    // that doesn't matter.
    bool waitFor(size_t shorts, size_t sysexBytes)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5),
                                [&] { return got.shorts.size() >= shorts && got.sysex.size() >= sysexBytes; });
    }
    // Returns a copy made under the lock, so the test can compare it while the port goes on
    // delivering.
    Received snapshot()
    {
        std::lock_guard<std::mutex> guard(lock);
        return got;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    Received got;
};

// Takes the first port with that name. A missing name is recorded as a failure, but the test runs
// on with a default PortInfo, so callers check the port they open from it.
PortInfo findPort(const std::vector<PortInfo>& list, const std::string& name)
{
    for (const auto& info : list)
        if (info.name == name)
            return info;
    ADD_FAILURE() << "no port " << name;
    return {};
}

class VirtualMidiTest : public ::testing::Test
{
protected:
    void SetUp() override { virtualmidi::reset(); }
    void TearDown() override { virtualmidi::reset(); }

    // An input named "Keyboard" reading a pipe `fifo` made for it, started.
    std::unique_ptr<InputPort> startedFifoInput(const std::string& fifo, Recorder& recorder)
    {
        // The pipe has to exist before the port starts and opens it. EXPECT is used throughout
        // because ASSERT cannot return from a function with a result; callers assert on the
        // returned port instead.
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        virtualmidi::addInput("Keyboard", fifo);
        auto port = openInput(findPort(listInputs(), "Keyboard"), recorder);
        EXPECT_NE(port, nullptr);
        if (port)
            EXPECT_TRUE(port->start());
        return port;
    }
};

} // namespace

TEST(MidiParser, TurnsBytesIntoMessages)
{
    // Each row pairs raw bytes with the expected transcript. Data bytes a message doesn't have are
    // reported as 00, so c2 05 becomes "c2 05 00". In the f6 row, f4 yields nothing and the 10
    // after it is dropped too.
    const struct
    {
        Bytes in;
        const char* out;
    } cases[] = {
        {{0x90, 0x3C, 0x64, 0x3E, 0x50}, "90 3c 64, 90 3e 50"},            // running status
        {{0xC2, 0x05, 0x07, 0xD1, 0x40}, "c2 05 00, c2 07 00, d1 40 00"},   // one data byte
        {{0x3C, 0x64, 0x80, 0x3C}, ""},                                      // data without status; unfinished
        {{0x90, 0x3C, 0xF8, 0x64}, "f8 00 00, 90 3c 64"},                    // real-time inside a message
        {{0xF0, 0x7E, 0xF8, 0x01, 0xF7}, "f8 00 00, [f0 7e 01 f7]"},         // real-time inside sysex
        {{0xF0, 0x01, 0x02, 0x90, 0x40, 0x7F}, "[f0 01 02], 90 40 7f"},      // sysex cut off by a status
        {{0xF7, 0x90, 0x40, 0x7F}, "90 40 7f"},                              // end without start
        {{0x90, 0x40, 0x7F, 0xF2, 0x01, 0x02, 0x41}, "90 40 7f, f2 01 02"},  // system common cancels running status
        {{0xF6, 0xF1, 0x33, 0xF4, 0x10}, "f6 00 00, f1 33 00"},
        {{0x90, 0x40, 0xF0, 0x00, 0xF7, 0x41}, "[f0 00 f7]"},               // sysex cancels running status
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.in), c.out);
}

TEST(MidiParser, LongSysexComesInPiecesAndSurvivesSplitFeeds)
{
    Bytes message{0xF0};
    // The mask keeps each value below 0x80; a higher one would be a status byte and cut the sysex
    // off.
    for (int i = 0; i < 300; ++i)
        message.push_back(uint8_t(i & 0x7F));
    message.push_back(0xF7);
    struct Pieces : MessageSink
    {
        void shortMessage(uint8_t, uint8_t, uint8_t) override { ++shorts; }
        void sysexData(const uint8_t* data, size_t size) override
        {
            sizes.push_back(size);
            all.insert(all.end(), data, data + size);
        }
        std::vector<size_t> sizes;
        Bytes all;
        int shorts = 0;
    } sink;
    MidiParser parser;
    for (uint8_t b : message) // one byte a read, as a slow FIFO gives them
        parser.feed(&b, 1, sink);
    // The message is 1 + 300 + 1 = 302 bytes: two full pieces of 128 and a last one of 46 that
    // ends with f7. Feeding single bytes must not change these boundaries.
    EXPECT_EQ(sink.sizes, (std::vector<size_t>{128, 128, 46}));
    EXPECT_EQ(sink.all, message);
    EXPECT_EQ(sink.shorts, 0);
    EXPECT_FALSE(parser.inSysex());
}

TEST(MidiPorts, MonotonicMilliseconds)
{
    const uint32_t a = nowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32_t b = nowMs();
    // Unsigned subtraction gives the right difference even if the counter wraps between the two
    // readings. The upper bound is wide because a busy machine may sleep much longer than asked.
    EXPECT_GE(b - a, 19u);
    EXPECT_LT(b - a, 2000u);
}

TEST(MidiPorts, SequencerOnlyWhereTheMachineHasOne)
{
    // Without a sequencer the lists must be empty and opening must give null rather than fail in
    // some other way. These checks run before the test is marked as skipped.
    if (!sequencer::available())
    {
        EXPECT_TRUE(sequencer::inputs().empty());
        EXPECT_TRUE(sequencer::outputs().empty());
        Recorder recorder;
        EXPECT_EQ(sequencer::openInput({"x", Provider::Sequencer, 14, 0}, recorder), nullptr);
        EXPECT_EQ(sequencer::openOutput({"x", Provider::Sequencer, 14, 0}), nullptr);
        GTEST_SKIP() << "no ALSA sequencer on this machine";
    }
    for (const auto& info : sequencer::inputs())
        EXPECT_EQ(info.provider, Provider::Sequencer);
}

TEST_F(VirtualMidiTest, DefaultPortsAreListedAfterTheSequencers)
{
    const auto inputs = listInputs();
    const auto outputs = listOutputs();
    // Asserted rather than expected, since back() on an empty vector is undefined.
    ASSERT_FALSE(inputs.empty());
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(inputs.back().name, "Virtual MIDI In");
    EXPECT_EQ(outputs.back().name, "Virtual MIDI Out");
    EXPECT_EQ(inputs.back().provider, Provider::Virtual);
}

TEST_F(VirtualMidiTest, InjectedBytesReachTheHandlerWithTheirTimes)
{
    Recorder recorder;
    auto port = openInput(findPort(listInputs(), virtualmidi::kDefaultInput), recorder);
    ASSERT_NE(port, nullptr);
    // Two messages in five bytes. The second, 3c 00, has no status of its own, so it decodes only
    // if running status 90 carries over from one injectAt call to the next.
    const Bytes notes{0x90, 0x3C, 0x64, 0x3C, 0x00};
    EXPECT_FALSE(virtualmidi::inject(virtualmidi::kDefaultInput, notes.data(), notes.size())); // not started
    ASSERT_TRUE(port->start());
    EXPECT_TRUE(virtualmidi::injectAt(virtualmidi::kDefaultInput, notes.data(), 3, 250));
    EXPECT_TRUE(virtualmidi::injectAt(virtualmidi::kDefaultInput, notes.data() + 3, 2, 500));
    // A second opener of a port in use is refused.
    Recorder other;
    EXPECT_EQ(openInput(findPort(listInputs(), virtualmidi::kDefaultInput), other), nullptr);

    Bytes sysex{0xF0};
    // One f0, 65534 bytes of 55 and the f7 added below make 65536 bytes, which is 512 pieces of
    // 128.
    sysex.resize(64 * 1024 - 1, 0x55);
    sysex.push_back(0xF7);
    EXPECT_TRUE(virtualmidi::inject(virtualmidi::kDefaultInput, sysex.data(), sysex.size()));
    // There is no wait here: the test relies on inject having delivered everything by the time it
    // returns.
    const Received got = recorder.snapshot();
    // The status sits in the lowest byte, then data1, then data2: 90 3c 64 packs to 0x643C90.
    EXPECT_EQ(got.shorts, (std::vector<uint32_t>{0x643C90, 0x003C90}));
    EXPECT_EQ(got.times, (std::vector<uint32_t>{250, 500}));
    EXPECT_EQ(got.sysex, sysex);
    EXPECT_EQ(got.pieces, 512u);

    port->stop();
    EXPECT_FALSE(virtualmidi::inject(virtualmidi::kDefaultInput, notes.data(), 3));
    EXPECT_EQ(recorder.snapshot().shorts.size(), 2u);
}

TEST_F(VirtualMidiTest, FifoInputIsReadOnItsOwnThread)
{
    const testsupport::TempDir dir;
    const std::string fifo = dir.path() + "/in";
    Recorder recorder;
    auto port = startedFifoInput(fifo, recorder);
    ASSERT_NE(port, nullptr);
    EXPECT_NE(port->serviceThread(), 0u);
    // Two writers one after the other: the port keeps reading after the
    // first goes away.
    for (const Bytes& bytes : {Bytes{0x90, 0x40, 0x7F, 0xF0, 0x01}, Bytes{0x02, 0xF7, 0x80, 0x40, 0x00}})
    {
        // Opening a pipe for writing blocks until a reader has it open. The first writer leaves a
        // sysex unfinished at f0 01 and the second completes it with 02 f7, so parser state must
        // outlast the writer's close.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    }
    ASSERT_TRUE(recorder.waitFor(2, 4));
    const Received got = recorder.snapshot();
    EXPECT_EQ(got.shorts, (std::vector<uint32_t>{0x7F4090, 0x004080}));
    EXPECT_EQ(got.sysex, (Bytes{0xF0, 0x01, 0x02, 0xF7}));
}

// A feeding program that restarts removes its pipe and makes it again: the
// port reads the new pipe.
TEST_F(VirtualMidiTest, AFifoMadeAgainIsReadFromTheNewPipe)
{
    const testsupport::TempDir dir;
    const std::string fifo = dir.path() + "/in";
    Recorder recorder;
    auto port = startedFifoInput(fifo, recorder);
    ASSERT_NE(port, nullptr);
    // A note on through the first pipe, its note off through the new one.
    const Bytes bytes[] = {{0x90, 0x40, 0x7F}, {0x80, 0x40, 0x00}};
    for (int run = 0; run < 2; ++run)
    {
        if (run)
        {
            // The first note must have been read before its pipe is replaced; bytes still in the
            // old pipe could otherwise be lost.
            ASSERT_TRUE(recorder.waitFor(1, 0));
            ASSERT_EQ(::unlink(fifo.c_str()), 0);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        }
        // Without blocking: a pipe nobody reads fails the test instead of hanging it.
        int fd = -1;
        // A non-blocking open for writing fails while the pipe has no reader, so it is retried
        // every 5 ms for up to ten seconds, which gives the port time to notice the new pipe.
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             fd < 0 && std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(std::chrono::milliseconds(5)))
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "no reader on pipe " << run;
        ASSERT_EQ(::write(fd, bytes[run].data(), bytes[run].size()), ssize_t(bytes[run].size()));
        ::close(fd);
    }
    ASSERT_TRUE(recorder.waitFor(2, 0));
    EXPECT_EQ(recorder.snapshot().shorts, (std::vector<uint32_t>{0x7F4090, 0x004080}));
}

TEST_F(VirtualMidiTest, AFifoThatCannotBeOpenedIsReportedWithItsReason)
{
    const std::string missing = "/nonexistent-dir/midi-in";
    virtualmidi::addInput("Keyboard", missing);
    Recorder recorder;
    auto port = openInput(findPort(listInputs(), "Keyboard"), recorder);
    ASSERT_NE(port, nullptr);
    testing::internal::CaptureStderr();
    // The result is left unchecked; the test looks at the message on stderr, and the inject below
    // shows that the port counts as started even though its pipe could not be opened.
    port->start();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Virtual MIDI In: cannot open " + missing + ": No such file or directory"), std::string::npos)
        << said;
    // Injected input still reaches the handler.
    const Bytes note{0x90, 0x40, 0x7F};
    EXPECT_TRUE(virtualmidi::inject("Keyboard", note.data(), note.size()));
    ASSERT_TRUE(recorder.waitFor(1, 0));
}

TEST_F(VirtualMidiTest, OutputIsCapturedAndWrittenToItsFile)
{
    const testsupport::TempDir dir;
    const std::string path = dir.path() + "/out.mid";
    virtualmidi::addOutput("Recorder", path);
    auto port = openOutput(findPort(listOutputs(), "Recorder"));
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->sendShort(packMessage(0x90, 0x3C, 0x64)));
    EXPECT_TRUE(port->sendShort(packMessage(0xC1, 0x05, 0x00)));
    EXPECT_TRUE(port->sendShort(packMessage(0xF8, 0, 0)));
    // The lowest byte, 0x3C, is below 0x80 and so no status. The message is refused and must leave
    // no bytes in the capture.
    EXPECT_FALSE(port->sendShort(0x3C)); // no status byte
    Bytes sysex(300, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    EXPECT_TRUE(port->sendLong(sysex.data(), sysex.size()));
    // Messages are written at their true length: c1 takes two bytes and f8 one, without the zero
    // padding of the packed form.
    Bytes expected{0x90, 0x3C, 0x64, 0xC1, 0x05, 0xF8};
    expected.insert(expected.end(), sysex.begin(), sysex.end());
    EXPECT_EQ(virtualmidi::captured("Recorder"), expected);
    // Closes the port before the file is read back, so the comparison doesn't depend on output
    // still held by an open port.
    port.reset();
    // Ten bytes more than expected, so that surplus output would show up as a longer file instead
    // of being cut off unnoticed.
    Bytes file(expected.size() + 10);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    file.resize(size_t(::read(fd, file.data(), file.size())));
    ::close(fd);
    EXPECT_EQ(file, expected);
}
