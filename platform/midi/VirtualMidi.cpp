/*
 * Keeps named in-process ports in one mutex-guarded State. Input bytes come from inject calls or
 * from a FIFO read on its own thread; both pass through InputCore::deliver, which parses them
 * under the core's lock and calls the handler. Output bytes are appended to the named entry, where
 * captured finds them, and also written to a file or FIFO if one is open. The State lock is
 * released before a core's lock is taken, so a handler may send to a virtual output.
 */
#include "platform/midi/VirtualMidi.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Thread.h"
#include "platform/midi/MidiParser.h"

namespace platform::midi::virtualmidi {

const char* const kDefaultInput = "Virtual MIDI In";
const char* const kDefaultOutput = "Virtual MIDI Out";

namespace {

// What an open input shares with the injecting threads: they may hold it
// after the port is closed, and then find it stopped.
struct InputCore final : MessageSink
{
    // Held during handler calls, so stop waits for a running one and none begins after it. The
    // mutex is not recursive: a handler must not start, stop or inject into its own port.
    std::mutex lock;
    InputHandler* handler = nullptr;
    MidiParser parser;
    bool running = false;
    uint32_t started = 0;
    uint32_t stamp = 0;

    void deliver(const uint8_t* bytes, size_t size, const uint32_t* timeMs)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!running)
            return;
        // Every message completed by this call gets the same stamp: the caller's own time, or the
        // milliseconds since start.
        stamp = timeMs ? *timeMs : nowMs() - started;
        parser.feed(bytes, size, *this);
    }
    void restartParser()
    {
        std::lock_guard<std::mutex> guard(lock);
        parser.reset();
    }
    void shortMessage(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        handler->shortMessage(packMessage(status, data1, data2), stamp);
    }
    void sysexData(const uint8_t* data, size_t size) override { handler->sysexData(data, size, stamp); }
};

struct InputEntry
{
    std::string name;
    std::string fifo;
    // Does not keep the port open. It expires when the VirtualInput and any injecting thread have
    // let go of the core, which is how openInput tells that the port is free.
    std::weak_ptr<InputCore> open;
};

struct OutputEntry
{
    std::string name;
    std::string path;
    // Grows over all openings of the port until State is reset.
    std::vector<uint8_t> bytes;
};

struct State
{
    std::mutex lock;
    std::vector<InputEntry> inputs;
    std::vector<OutputEntry> outputs;

    State() { defaults(); }
    // Runs at first use and at each reset, so a changed environment takes effect then. Added ports
    // and captured bytes are dropped.
    void defaults()
    {
        inputs.clear();
        outputs.clear();
        const char* in = std::getenv("QUILLMARK_MIDI_IN");
        const char* out = std::getenv("QUILLMARK_MIDI_OUT");
        inputs.push_back({kDefaultInput, in ? in : "", {}});
        outputs.push_back({kDefaultOutput, out ? out : "", {}});
    }
};

State& state()
{
    static State s;
    return s;
}

// The result points into the vector: use it only while s.lock is held, since adding a port may
// move the entries and a reset destroys them.
InputEntry* findInput(State& s, const std::string& name)
{
    for (auto& entry : s.inputs)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

OutputEntry* findOutput(State& s, const std::string& name)
{
    for (auto& entry : s.outputs)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

class VirtualInput final : public InputPort
{
public:
    VirtualInput(std::shared_ptr<InputCore> core, std::string fifo) : core(std::move(core)), fifo(std::move(fifo)) {}
    ~VirtualInput() override { stop(); }

    bool start() override
    {
        {
            std::lock_guard<std::mutex> guard(core->lock);
            // A second start changes nothing, neither the start time nor the reader.
            if (core->running)
                return true;
            // The time base and a clean parser are in place before running lets deliver through.
            started = nowMs();
            core->started = started;
            core->parser.reset();
            core->running = true;
        }
        if (!fifo.empty())
            startReader();
        return true;
    }

    void stop() override
    {
        if (reader.joinable())
        {
            const uint64_t one = 1;
            if (::write(wake, &one, sizeof one) < 0)
            {
            }
            reader.join();
        }
        if (wake >= 0)
            ::close(wake);
        wake = -1;
        // Taken only after the join: the reader locks the core in deliver, so joining it with the
        // lock held would deadlock. Once running is false, late injections are ignored.
        std::lock_guard<std::mutex> guard(core->lock);
        core->running = false;
    }

    uint64_t serviceThread() const override { return readerId; }

private:
    void startReader()
    {
        // Opened for reading and writing, a FIFO never reports the end of
        // its data when a writer goes away: the next writer just carries on.
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            // Injected input still arrives; the user learns why the FIFO's does not.
            std::fprintf(stderr, "Virtual MIDI In: cannot open %s: %s\n", fifo.c_str(), std::strerror(errno));
            return;
        }
        wake = ::eventfd(0, EFD_CLOEXEC);
        // The port still counts as started, with injected input only; stop then finds no reader to
        // join.
        if (wake < 0)
        {
            std::fprintf(stderr, "Virtual MIDI In: cannot read %s: %s\n", fifo.c_str(), std::strerror(errno));
            ::close(fd);
            return;
        }
        // The folder is watched for the path made anew (a feeding script
        // that restarts removes its pipe and makes another): the reader then
        // moves to the pipe the path names now. Without a watch the first
        // pipe is read on.
        const std::string folder = folderOfPath(fifo);
        // Non-blocking, so the loop that empties the watch ends when no event is left.
        int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch >= 0 && ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            ::close(watch);
            watch = -1;
        }
        std::promise<uint64_t> id;
        std::future<uint64_t> known = id.get_future();
        // The pipe and the watch now belong to the thread, which closes them as it ends. wake
        // stays with the port and is closed by stop after the join.
        reader = std::thread([this, fd, watch, &id] {
            id.set_value(currentThreadId());
            setCurrentThreadName("Virtual MIDI In");
            auto realtime = RealtimeScheduling::enter(true); // a refusal leaves normal scheduling
            uint8_t buffer[512];
            int pipe = fd;
            for (;;)
            {
                // Built anew each round because followPath may have changed pipe. Without a watch
                // only the first two entries are polled.
                pollfd fds[3] = {{pipe, POLLIN, 0}, {wake, POLLIN, 0}, {watch, POLLIN, 0}};
                if (::poll(fds, watch >= 0 ? 3 : 2, -1) < 0)
                {
                    if (errno == EINTR)
                        continue;
                    break;
                }
                if (fds[1].revents)
                    break;
                if (watch >= 0 && fds[2].revents)
                {
                    // The events are read only to clear them. Which file they name does not
                    // matter, as followPath looks at the path itself.
                    alignas(inotify_event) char events[4096];
                    while (::read(watch, events, sizeof events) > 0)
                    {
                    }
                    pipe = followPath(pipe, buffer, sizeof buffer);
                    // The poll results belong to the pipe held before, so poll again before
                    // reading.
                    continue;
                }
                // A read that finds the pipe empty gives EAGAIN and leads back to poll; other
                // errors end the reader.
                const ssize_t n = ::read(pipe, buffer, sizeof buffer);
                if (n > 0)
                    core->deliver(buffer, size_t(n), nullptr);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    break;
            }
            ::close(pipe);
            if (watch >= 0)
                ::close(watch);
        });
        // Callers raise the thread's priority as soon as start returns.
        readerId = known.get();
    }

    // The pipe to read from once the path names another one: what the old
    // pipe still holds is delivered first. `pipe` itself while the path
    // names it, or names no pipe.
    int followPath(int pipe, uint8_t* buffer, size_t size)
    {
        struct stat named{}, held{};
        // Device and inode together identify a file, so the same pair means the path still names
        // the pipe we hold. A path that is gone or is no FIFO also keeps the old pipe.
        if (::stat(fifo.c_str(), &named) != 0 || !S_ISFIFO(named.st_mode) || ::fstat(pipe, &held) != 0
            || (named.st_dev == held.st_dev && named.st_ino == held.st_ino))
            return pipe;
        // Opened before the old pipe is given up, so a failure leaves the old one in use.
        const int next = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (next < 0)
        {
            std::fprintf(stderr, "Virtual MIDI In: cannot open %s, made again: %s\n", fifo.c_str(),
                         std::strerror(errno));
            return pipe;
        }
        // The old pipe is non-blocking too: the loop ends when it is empty.
        for (ssize_t n; (n = ::read(pipe, buffer, size)) > 0;)
            core->deliver(buffer, size_t(n), nullptr);
        ::close(pipe);
        // The new writer starts afresh, not inside a message of the old one.
        core->restartParser();
        return next;
    }

    std::shared_ptr<InputCore> core;
    std::string fifo;
    std::thread reader;
    std::atomic<uint64_t> readerId{0};
    int wake = -1;
};

class VirtualOutput final : public OutputPort
{
public:
    // A failed open is not reported: fd stays -1 and the output is only captured.
    VirtualOutput(std::string name, const std::string& path) : name(std::move(name))
    {
        if (path.empty())
            return;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
        // A write-only, non-blocking open of a FIFO without a reader fails with ENXIO. Opening
        // both ends makes us a reader as well, so what is written waits in the pipe.
        if (fd < 0 && errno == ENXIO) // a FIFO nobody reads yet
            fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~VirtualOutput() override
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool sendShort(uint32_t message) override
    {
        const uint8_t bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
        const uint8_t status = bytes[0];
        if (status < 0x80)
            return false;
        // Bytes the status does not use are left out: a program change writes two bytes, a note-on
        // three.
        return put(bytes, 1 + size_t(dataBytesFor(status)));
    }

    bool sendLong(const uint8_t* data, size_t size) override
    {
        for (size_t done = 0; done < size; done += kLongPiece)
            if (!put(data + done, std::min(kLongPiece, size - done)))
                return false;
        return true;
    }

private:
    bool put(const uint8_t* data, size_t size)
    {
        State& s = state();
        {
            std::lock_guard<std::mutex> guard(s.lock);
            // Looked up by name on each call, as the entries may have moved or gone since the port
            // was opened. Without an entry nothing is captured or written.
            OutputEntry* entry = findOutput(s, name);
            if (!entry)
                return false;
            entry->bytes.insert(entry->bytes.end(), data, data + size);
        }
        // Written after the lock is released, so file access does not hold up other ports. The
        // bytes are already captured even if the write fails.
        if (fd >= 0)
        {
            size_t done = 0;
            // A write may take only part of the data, so go on with the rest. A full pipe gives an
            // error here instead of a wait.
            while (done < size)
            {
                const ssize_t n = ::write(fd, data + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                done += size_t(n);
            }
        }
        return true;
    }

    std::string name;
    int fd = -1;
};

} // namespace

// Adding a known name only replaces its path. An input already open keeps the path it was opened
// with.
void addInput(const std::string& name, const std::string& fifoPath)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (InputEntry* entry = findInput(s, name))
        entry->fifo = fifoPath;
    else
        s.inputs.push_back({name, fifoPath, {}});
}

void addOutput(const std::string& name, const std::string& path)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (OutputEntry* entry = findOutput(s, name))
        entry->path = path;
    else
        s.outputs.push_back({name, path, {}});
}

// An input open at this moment keeps its own core and FIFO, but its entry is gone, so inject no
// longer reaches it.
void reset()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.defaults();
}

std::vector<PortInfo> inputs()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<PortInfo> list;
    // The index is for information: opening finds the port by its name.
    for (size_t i = 0; i < s.inputs.size(); ++i)
        list.push_back({s.inputs[i].name, Provider::Virtual, int(i), 0});
    return list;
}

std::vector<PortInfo> outputs()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<PortInfo> list;
    for (size_t i = 0; i < s.outputs.size(); ++i)
        list.push_back({s.outputs[i].name, Provider::Virtual, int(i), 0});
    return list;
}

std::unique_ptr<InputPort> openInput(const PortInfo& info, InputHandler& handler)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    InputEntry* entry = findInput(s, info.name);
    if (!entry || !entry->open.expired())
        return nullptr; // one open handle per port, as a device allows
    auto core = std::make_shared<InputCore>();
    core->handler = &handler;
    // Stored under the same lock as the check above, so two threads cannot both open the port.
    entry->open = core;
    return std::make_unique<VirtualInput>(std::move(core), entry->fifo);
}

std::unique_ptr<OutputPort> openOutput(const PortInfo& info)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    OutputEntry* entry = findOutput(s, info.name);
    if (!entry)
        return nullptr;
    return std::make_unique<VirtualOutput>(entry->name, entry->path);
}

static bool injectInto(const std::string& inputName, const uint8_t* bytes, size_t size, const uint32_t* timeMs)
{
    // Holding a share keeps the core alive after the State lock is released, even if the port is
    // destroyed meanwhile.
    std::shared_ptr<InputCore> core;
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        if (InputEntry* entry = findInput(s, inputName))
            core = entry->open.lock();
    }
    if (!core)
        return false;
    {
        std::lock_guard<std::mutex> guard(core->lock);
        // An open port that was not started refuses the bytes, and the caller learns it.
        if (!core->running)
            return false;
    }
    core->deliver(bytes, size, timeMs);
    return true;
}

// A message may be split over calls: 90 3C and then 40 gives one note-on, stamped with the time of
// the second call.
bool inject(const std::string& inputName, const uint8_t* bytes, size_t size)
{
    return injectInto(inputName, bytes, size, nullptr);
}

// timeMs is handed to the handler as it is, so it should count from the port's start like other
// stamps.
bool injectAt(const std::string& inputName, const uint8_t* bytes, size_t size, uint32_t timeMs)
{
    return injectInto(inputName, bytes, size, &timeMs);
}

std::vector<uint8_t> captured(const std::string& outputName)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    OutputEntry* entry = findOutput(s, outputName);
    // A copy, so later output does not change it. An unknown name and a port that sent nothing
    // both give an empty vector.
    return entry ? entry->bytes : std::vector<uint8_t>();
}

} // namespace platform::midi::virtualmidi
