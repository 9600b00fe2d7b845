// The virtual devices: a WAV-writing output and a WAV- or tone-playing input,
// both moving on the audio clock.

#include "platform/audio/VirtualDevice.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/audio/AudioClock.h"

namespace platform::audio {

namespace {

void putLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

void putLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

std::uint64_t framesAt(std::uint64_t ns, std::uint32_t rate)
{
    // 128-bit product: a stepped clock may stand far from zero.
    return std::uint64_t((unsigned __int128)ns * rate / 1000000000u);
}

} // namespace

// ---- WAV file of the virtual output ----

WavWriter::~WavWriter()
{
    close();
}

namespace {

// "<name>-<n>.wav" beside "<name>.wav".
std::string numberedName(const std::string& path, int n)
{
    if (n <= 1)
        return path;
    const std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

} // namespace

namespace {

// The takes this process recorded and closed, by file: a restart of the
// driver (a new buffer size) goes on in the same file instead of starting it
// anew, so what was recorded before stays.
struct Take
{
    Format format;
    std::uint64_t dataBytes = 0;
    std::string failure; // why the take stopped, if it failed
};
std::mutex takesLock;
std::map<std::string, Take> takes;

bool sameFormat(const Format& a, const Format& b)
{
    return a.channels == b.channels && a.rate == b.rate && a.bits == b.bits;
}

// A free name "<name>-take-<n>.wav" beside the file, moved there without
// replacing anything; empty when none could be had.
std::string keepAside(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = path.size();
    for (int n = 1; n <= 999; ++n) {
        const std::string aside = path.substr(0, dot) + "-take-" + std::to_string(n) + path.substr(dot);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

bool isFolder(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a file cannot be made at `path`, in words that name the part at fault.
std::string whyNotCreated(const std::string& path, int error)
{
    const std::string folder = folderOfPath(path);
    if (error == EISDIR || (error != ENOENT && isFolder(path)))
        return "\"" + path + "\" is a folder, not a file to record into";
    if (error == ENOENT || error == ENOTDIR) {
        if (!isFolder(folder))
            return "the folder \"" + folder + "\" does not exist";
    }
    return std::strerror(error);
}

std::string secondsText(std::uint64_t bytes, const Format& format)
{
    const std::uint64_t perSecond = std::uint64_t(format.rate) * format.channels * ((format.bits + 7) / 8);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", perSecond ? double(bytes) / double(perSecond) : 0.0);
    return text;
}

} // namespace

bool WavWriter::fail(std::string why)
{
    failureText = std::move(why);
    std::fprintf(stderr, "Virtual output: %s\n", failureText.c_str());
    return false;
}

bool WavWriter::open(const std::string& path, const Format& format)
{
    close();
    failureText.clear();
    std::uint64_t kept = 0;
    // A file another process records into is never written over: the lock
    // lives as long as its writer, and this one takes the next free name.
    for (int n = 1; n <= 99; ++n) {
        const std::string name = numberedName(path, n);
        std::optional<Take> earlier;
        {
            std::lock_guard<std::mutex> lock(takesLock);
            if (const auto it = takes.find(name); it != takes.end())
                earlier = it->second;
        }
        // A take that failed stays as it was left: a restart of the driver
        // would only fail again (a full disk) or leave a gap in it.
        if (earlier && !earlier->failure.empty()) {
            failureText = earlier->failure;
            return false;
        }
        int opened = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (opened < 0)
            return fail("cannot record into \"" + name + "\": " + whyNotCreated(name, errno) + ".");
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(opened);
            if (error == EWOULDBLOCK)
                continue;
            return fail("cannot record into \"" + name + "\": " + std::strerror(error) + ".");
        }
        struct stat st{};
        // Only a file still as this process left it goes on.
        if (earlier && (::fstat(opened, &st) != 0 || std::uint64_t(st.st_size) != 44 + earlier->dataBytes))
            earlier.reset();
        if (earlier && !sameFormat(earlier->format, format)) {
            // The take cannot go on in another format: it stays beside the new one.
            const std::string aside = keepAside(name);
            ::close(opened);
            if (aside.empty())
                return fail("the take in \"" + name + "\" could not be kept: " + std::strerror(errno) + ".");
            std::fprintf(stderr, "Virtual output: the take so far is kept in \"%s\" (the format changed).\n",
                         aside.c_str());
            {
                std::lock_guard<std::mutex> lock(takesLock);
                takes.erase(name);
            }
            earlier.reset();
            opened = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (opened < 0)
                return fail("cannot record into \"" + name + "\": " + whyNotCreated(name, errno) + ".");
            if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(opened);
                return fail("cannot record into \"" + name + "\": " + std::strerror(error) + ".");
            }
        }
        if (earlier) {
            kept = earlier->dataBytes;
        } else if (::ftruncate(opened, 0) != 0) {
            const int error = errno;
            ::close(opened);
            return fail("cannot record into \"" + name + "\": " + std::strerror(error) + ".");
        }
        fd = opened;
        filePath = name;
        break;
    }
    if (fd < 0)
        return fail("cannot record into \"" + path +
                    "\": it and the next 98 names are being recorded by other programs.");
    if (filePath != path)
        std::fprintf(stderr, "Virtual output: \"%s\" is being recorded by another program.\n", path.c_str());
    // Once per file, not at every restart of the device.
    static std::mutex toldLock;
    static std::string told;
    {
        std::lock_guard<std::mutex> lock(toldLock);
        if (filePath != told) {
            told = filePath;
            std::fprintf(stderr, "Virtual output: recording into \"%s\".\n", filePath.c_str());
        }
    }
    if (kept > 0)
        std::fprintf(stderr, "Virtual output: the driver started again: recording goes on in \"%s\".\n",
                     filePath.c_str());
    fmt = format;
    dataBytes = kept;
    headerBytes = kept;
    if (!writeHeader()) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        return fail("cannot record into \"" + filePath + "\": " + std::strerror(error) + ".");
    }
    return true;
}

bool WavWriter::writeHeader()
{
    std::uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const std::uint16_t blockAlign = std::uint16_t(fmt.channels * ((fmt.bits + 7) / 8));
    putLe32(h + 4, std::uint32_t(36 + dataBytes));
    putLe32(h + 16, 16);
    putLe16(h + 20, 1);
    putLe16(h + 22, fmt.channels);
    putLe32(h + 24, fmt.rate);
    putLe32(h + 28, fmt.rate * blockAlign);
    putLe16(h + 32, blockAlign);
    putLe16(h + 34, fmt.bits);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, std::uint32_t(dataBytes));
    headerBytes = dataBytes;
    return pwrite(fd, h, sizeof h, 0) == ssize_t(sizeof h);
}

std::uint64_t WavWriter::limitBytes() const
{
    const std::uint64_t frame = std::uint64_t(fmt.channels) * ((fmt.bits + 7) / 8);
    return frame ? dataLimit - dataLimit % frame : dataLimit;
}

// Whether the path still names the file written: removed (or its folder),
// the take would go on into a file nobody can reach.
bool WavWriter::stillNamed() const
{
    struct stat named{}, held{};
    return ::stat(filePath.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev
           && named.st_ino == held.st_ino;
}

// The full file moves aside as the next "-take-<n>" and the take goes on in
// a new file under the same name.
bool WavWriter::startNextFile()
{
    writeHeader();
    const std::string aside = keepAside(filePath);
    if (aside.empty())
        return false;
    const int opened = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (opened < 0 || ::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (opened >= 0)
            ::close(opened);
        // The full file keeps its name, which the failure then tells.
        ::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, filePath.c_str(), RENAME_NOREPLACE);
        errno = error;
        return false;
    }
    ::close(fd);
    fd = opened;
    dataBytes = 0;
    if (!writeHeader())
        return false;
    std::fprintf(stderr,
                 "Virtual output: the take so far is kept in \"%s\" (a WAV file holds at most 4 GiB): recording "
                 "goes on in \"%s\".\n",
                 aside.c_str(), filePath.c_str());
    return true;
}

// Ends a take that cannot go on: the reason stays with the path.
bool WavWriter::stopTake(const std::string& why)
{
    endTake(why);
    return fail(why);
}

bool WavWriter::append(const std::uint8_t* data, std::size_t size)
{
    if (fd < 0)
        return false;
    while (size > 0) {
        if (dataBytes >= limitBytes() && !startNextFile())
            return stopTake("\"" + filePath + "\" is full (a WAV file holds at most 4 GiB) and no next file could "
                            "be started (" + std::strerror(errno) + "): recording stopped; the file holds " +
                            secondsText(dataBytes, fmt) + ".");
        const std::size_t part = std::size_t(std::min<std::uint64_t>(size, limitBytes() - dataBytes));
        if (lseek(fd, off_t(44 + dataBytes), SEEK_SET) < 0 || !writeAll(fd, data, part)) {
            const int error = errno ? errno : EIO;
            // What the failed write left half-done goes, so the file ends
            // where its header says.
            [[maybe_unused]] const int cut = ::ftruncate(fd, off_t(44 + dataBytes));
            return stopTake("writing \"" + filePath + "\" failed (" + std::strerror(error) +
                            "): recording stopped; the file holds " + secondsText(dataBytes, fmt) + ".");
        }
        dataBytes += part;
        data += part;
        size -= part;
    }
    // The sizes follow at least every second of audio, so a process killed
    // or crashed leaves a file that reads up to the last second.
    const std::uint64_t second = std::uint64_t(fmt.rate) * fmt.channels * ((fmt.bits + 7) / 8);
    if (dataBytes - headerBytes >= second) {
        if (!stillNamed()) {
            const std::string folder = folderOfPath(filePath);
            return stopTake("\"" + filePath + "\" was removed while recording" +
                            (isFolder(folder) ? std::string() : " (with its folder \"" + folder + "\")") + ": the " +
                            secondsText(dataBytes, fmt) + " it held are lost and recording stopped.");
        }
        writeHeader();
    }
    return true;
}

void WavWriter::flush()
{
    if (fd >= 0)
        writeHeader();
}

void WavWriter::close()
{
    if (fd >= 0)
        endTake({});
}

// The header tells what the file holds; the take is kept for the path, with
// why it failed if it did.
void WavWriter::endTake(std::string failure)
{
    writeHeader();
    {
        std::lock_guard<std::mutex> lock(takesLock);
        takes[filePath] = Take{fmt, dataBytes, std::move(failure)};
    }
    ::close(fd);
    fd = -1;
    filePath.clear();
}

// ---- Output ----

namespace {

class VirtualOutputRing final : public RingBuffer
{
public:
    VirtualOutputRing(const Format& format, std::uint32_t bytes, std::shared_ptr<WavWriter> wav)
        : RingBuffer(format, bytes), wav(std::move(wav))
    {
        frameBytes = std::uint32_t(format.channels * ((format.bits + 7) / 8));
        ringFrames = frameBytes ? bytes / frameBytes : 0;
        // The write cursor runs about 4 ms ahead of the play cursor, as a
        // sound card's would.
        lead = format.rate / 250;
        if (ringFrames > 0 && lead >= ringFrames)
            lead = ringFrames / 2;
    }
    ~VirtualOutputRing() override { stop(); }

    HResult start() override
    {
        if (running)
            return kSOk;
        if (ringFrames == 0)
            return kAudioBadFormat;
        if (!wav->isOpen()) {
            const char* path = std::getenv("QUILLMARK_AUDIO_OUT");
            if (!wav->open(path && *path ? std::string(path) : userFolder() + "/virtual-output.wav", fmt))
                return kEFail;
        }
        lost.store(false, std::memory_order_relaxed);
        startNs = Clock::instance().nowNs();
        startFrame = playedFrame;
        running = true;
        return kSOk;
    }

    void stop() override
    {
        if (!running)
            return;
        consumeTo(currentFrame());
        running = false;
        wav->flush();
    }

    bool isRunning() const override { return running; }
    bool failed() const override { return lost.load(std::memory_order_acquire); }
    std::string failure() const override { return wav->failure(); }

    bool cursors(std::uint32_t& play, std::uint32_t& write) override
    {
        if (running)
            consumeTo(currentFrame());
        play = std::uint32_t(playedFrame % ringFrames) * frameBytes;
        write = std::uint32_t((playedFrame + (running ? lead : 0)) % ringFrames) * frameBytes;
        return true;
    }

private:
    std::uint64_t currentFrame() const
    {
        const std::uint64_t now = Clock::instance().nowNs();
        return startFrame + framesAt(now > startNs ? now - startNs : 0, fmt.rate);
    }

    // Everything the play cursor passed goes to the file, as the ring held it.
    void consumeTo(std::uint64_t frame)
    {
        while (playedFrame < frame) {
            const std::uint64_t pos = playedFrame % ringFrames;
            const std::uint64_t count = std::min<std::uint64_t>(frame - playedFrame, ringFrames - pos);
            // A take that stopped plays on into nothing: the clock runs as a
            // card's would, and the failure is told once.
            if (wav->isOpen() && !wav->append(ring.data() + pos * frameBytes, std::size_t(count * frameBytes)))
                lost.store(true, std::memory_order_release);
            playedFrame += count;
        }
    }

    std::shared_ptr<WavWriter> wav;
    std::atomic<bool> lost{false};
    std::uint32_t frameBytes = 0;
    std::uint32_t ringFrames = 0;
    std::uint32_t lead = 0;
    std::uint64_t playedFrame = 0;
    std::uint64_t startFrame = 0;
    std::uint64_t startNs = 0;
    bool running = false;
};

class VirtualInputRing final : public RingBuffer
{
public:
    VirtualInputRing(const Format& format, std::uint32_t bytes, std::shared_ptr<const VirtualDevice::Source> source)
        : RingBuffer(format, bytes), source(std::move(source))
    {
        this->source->prepare(format.rate);
        frameBytes = std::uint32_t(format.channels * ((format.bits + 7) / 8));
        ringFrames = frameBytes ? bytes / frameBytes : 0;
    }

    HResult start() override
    {
        if (ringFrames == 0)
            return kAudioBadFormat;
        if (!running) {
            startNs = Clock::instance().nowNs();
            startFrame = producedFrame;
            running = true;
        }
        return kSOk;
    }

    void stop() override
    {
        if (running)
            produceTo(currentFrame());
        running = false;
    }

    bool isRunning() const override { return running; }

    bool cursors(std::uint32_t& capture, std::uint32_t& read) override
    {
        if (running)
            produceTo(currentFrame());
        capture = read = std::uint32_t(producedFrame % ringFrames) * frameBytes;
        return true;
    }

private:
    std::uint64_t currentFrame() const
    {
        const std::uint64_t now = Clock::instance().nowNs();
        return startFrame + framesAt(now > startNs ? now - startNs : 0, fmt.rate);
    }

    void produceTo(std::uint64_t frame)
    {
        // Only the last ring's worth can still be read.
        if (frame - producedFrame > ringFrames)
            producedFrame = frame - ringFrames;
        for (; producedFrame < frame; ++producedFrame) {
            auto* out = reinterpret_cast<std::int16_t*>(ring.data() + (producedFrame % ringFrames) * frameBytes);
            for (std::uint16_t c = 0; c < fmt.channels; ++c)
                out[c] = source->sample(producedFrame, c, fmt.rate);
        }
    }

    std::shared_ptr<const VirtualDevice::Source> source;
    std::uint32_t frameBytes = 0;
    std::uint32_t ringFrames = 0;
    std::uint64_t producedFrame = 0;
    std::uint64_t startFrame = 0;
    std::uint64_t startNs = 0;
    bool running = false;
};

bool isUsableFormat(const Format& format)
{
    return format.bits == 16 && format.channels >= 1 && format.channels <= 8 && format.rate >= 8000 &&
           format.rate <= 192000;
}

} // namespace

void VirtualDevice::Source::prepare(std::uint32_t rate) const
{
    if (samples.empty())
        sample(0, 0, rate);
}

std::int16_t VirtualDevice::Source::sample(std::uint64_t frame, std::uint16_t channel, std::uint32_t rate) const
{
    if (!samples.empty()) {
        const std::uint64_t frames = samples.size() / fileFormat.channels;
        return samples[std::size_t((frame % frames) * fileFormat.channels + channel % fileFormat.channels)];
    }
    // One second holds whole periods: the tone repeats it exactly for hours.
    if (tone.size() != rate) {
        tone.resize(rate);
        for (std::uint32_t i = 0; i < rate; ++i)
            tone[i] = std::int16_t(std::lround(8192.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / rate)));
    }
    return tone[std::size_t(frame % rate)];
}

VirtualDevice::VirtualDevice(Direction direction) : Device(direction, describe(direction))
{
    if (direction == Direction::Playback) {
        wav = std::make_shared<WavWriter>();
    } else {
        auto src = std::make_shared<Source>();
        const char* path = std::getenv("QUILLMARK_AUDIO_IN");
        if (path && *path && !readWav16(path, src->fileFormat, src->samples))
            src->samples.clear();
        source = src;
    }
}

DeviceInfo VirtualDevice::describe(Direction direction)
{
    DeviceInfo info;
    info.id = direction == Direction::Playback ? kVirtualOutputId : kVirtualInputId;
    info.name = direction == Direction::Playback ? "Virtual Output" : "Virtual Input";
    info.emulated = false;
    info.maxChannels = 2;
    info.minRate = 8000;
    info.maxRate = 192000;
    return info;
}

bool VirtualDevice::supportsFormat(const Format& format)
{
    return isUsableFormat(format);
}

std::unique_ptr<RingBuffer> VirtualDevice::createBuffer(const Format& format, std::uint32_t bytes, HResult* result)
{
    const std::uint32_t frameBytes = format.channels * 2u;
    if (!isUsableFormat(format) || bytes < frameBytes || bytes % frameBytes != 0) {
        if (result)
            *result = kAudioBadFormat;
        return nullptr;
    }
    if (result)
        *result = kSOk;
    if (dir == Direction::Playback)
        return std::make_unique<VirtualOutputRing>(format, bytes, wav);
    return std::make_unique<VirtualInputRing>(format, bytes, source);
}

} // namespace platform::audio
