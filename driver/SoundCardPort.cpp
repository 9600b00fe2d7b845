/*
 * Moves audio between a device's looping ring and the host's double-buffered channel memory, one
 * block per transfer. A port is opened first, then given a device, whose frame count fixes the
 * block size, then a ring, and is then started; teardown runs the other way. The base class holds
 * that life cycle, the flags that guard it and the ring arithmetic, while the playback and capture
 * classes decide which block is due from the device's cursors. A transfer publishes its position
 * and time through a sequence counter, which getPosition reads from other threads. Failures come
 * back as negative codes built from direction, operation and cause.
 */
#include "driver/SoundCardPort.h"

#include <cstring>
#include <new>

#include "platform/audio/AudioClock.h"
#include "platform/Text.h"

using platform::audio::Direction;

namespace {

// Rates tried one by one in open. The results land in rateTable in this order, followed by an end
// entry.
constexpr std::uint32_t kRates[] = {11025, 22050, 32000, 44100, 48000, 64000, 88200, 96000};
constexpr int kRateCount = int(sizeof kRates / sizeof kRates[0]);

platform::audio::Format toFormat(const PortFormat& f)
{
    return {f.channels, f.rate, f.bits};
}

// Brings a block index or byte offset into 0..count-1, also from several rings away. C++ keeps the
// sign of the dividend, so -1 % 88 is -1 and needs the added 88 to become 87. The count must be
// above zero.
std::int32_t wrap(std::int32_t value, std::int32_t count)
{
    value %= count;
    return value < 0 ? value + count : value;
}

} // namespace

// Packs direction, operation and cause into one negative number. A playback start (0x8) with cause
// 0xd gives 0xfea8000d, and 0xffa8000d when the platform itself reported the failure. Operations
// keep 4 bits and causes 16, so larger values lose their upper part.
std::int32_t portError(bool capture, std::uint32_t operation, std::uint32_t cause, bool platformError)
{
    const std::uint32_t code = (capture ? 0xfe900000u : 0xfea00000u) | (operation & 0xf) << 16 | (cause & 0xffff);
    return std::int32_t(platformError ? code + 0x01000000u : code);
}

// The record is borrowed and must outlive the port: open reads it and writes to it, and later
// calls still look up the device guid and the rate limits there.
SoundCardPort::SoundCardPort(PortRecord* record, bool capture) : capture(capture), record(record) {}

// Closing first drops the ring, the device and the probe before the library they came from is
// given back. The library is held across close and reopen, so this is where it is unloaded.
SoundCardPort::~SoundCardPort()
{
    if (flags() & kPortOpen)
        close();
    if (libraryHeld)
        unloadDirectSound();
}

// Clears before it sets, so a bit named in both masks ends up set. The release store pairs with
// the acquire load in flags(): a thread that sees a flag also sees what was written before it.
void SoundCardPort::setFlags(std::uint32_t set, std::uint32_t clear)
{
    portFlags.store((portFlags.load(std::memory_order_relaxed) & ~clear) | set, std::memory_order_release);
}

std::uint32_t SoundCardPort::nowMs() const
{
    return platform::audio::Clock::instance().nowMs();
}

// Copies the record's settings, loads the library once and tests the rates on a temporary device.
// The channel buffers, the lasting device and the ring come from later calls.
std::int32_t SoundCardPort::open(std::uint16_t index, void* window, std::int32_t sampleRate)
{
    if (flags() & kPortOpen)
        return err(portop::kOpen, 0x3);
    if (!record)
        return err(portop::kOpen, 0x29);
    hostWindow = window;
    portIndex = index;
    isReference = record->isReference;
    isActive = record->active;
    deviceIndex = std::uint16_t(record->deviceIndex);
    std::memcpy(deviceName, record->deviceName, sizeof deviceName);
    std::memcpy(aliasName, record->aliasName, sizeof aliasName);
    // Both names are copied as raw 64-byte fields, so the last byte is forced to zero to end a
    // name that fills its field.
    deviceName[63] = aliasName[63] = 0;
    // The channel table holds 64 entries, whatever the settings say.
    channelCount = std::min<std::int32_t>(record->channels, kMaxPortChannels);
    format = record->format;
    format.channels = std::uint16_t(channelCount);
    format.bits = 16;
    format.rate = std::uint32_t(sampleRate > 0 ? sampleRate : 44100);
    // Bits are rounded up to whole bytes: 16 bits and 2 channels give 4 bytes per frame.
    bytesPerFrame = (format.bits + 7) / 8 * channelCount;
    bufferSize = std::int32_t(record->bufferSize);
    systemError = 0;
    extraLatency = record->latency;
    record->bufferSize = std::uint32_t(bufferSize);
    // Capture counts seven host buffers of delay and playback one, each plus the record's own
    // latency.
    reportedLatency = (capture ? 7 * bufferSize : bufferSize) + extraLatency;
    if (!libraryHeld) {
        if (const int status = loadDirectSound(capture ? kLibraryCapture : kLibraryPlayback, library))
            return err(portop::kOpen, std::uint32_t(status));
        libraryHeld = true;
    }
    platform::HResult result = platform::kSOk;
    probe = library.create(capture ? Direction::Capture : Direction::Playback, record->guid, &result);
    if (!probe)
        systemError = result; // usable, but no rate will be supported
    // One entry more than there are rates, for the end mark. Without a probe each setFormat call
    // below fails, so the rates are listed as unsupported while open still succeeds.
    rateTable.reset(new SupportedRate[kRateCount + 1]);
    for (int i = 0; i < kRateCount; ++i) {
        PortFormat f = format;
        f.rate = kRates[i];
        rateTable[i] = {std::uint16_t(setFormat(1, &f) == 0 ? 1 : 0), kRates[i]};
    }
    // Readers get a bare pointer without a length from rates(), so this entry marks the end.
    rateTable[kRateCount] = {0, 0xffffffffu};
    // The probe lives only during open. A later setFormat of kind 1 therefore finds none and fails
    // with cause 0x6.
    probe.reset();
    setFlags(kPortOpen, 0);
    return 0;
}

// Takes things down in reverse order of creation. Stopping comes first because releaseDevice does
// nothing while the port is started.
std::int32_t SoundCardPort::close()
{
    if (!(flags() & kPortOpen))
        return err(portop::kClose, 0x4);
    if (flags() & kPortStarted)
        stop();
    if (flags() & kPortRing)
        releaseBuffer();
    rateTable.reset();
    if (flags() & kPortDevice)
        releaseDevice();
    probe.reset();
    setFlags(0, kPortOpen);
    return 0;
}

std::int32_t SoundCardPort::releaseBuffer()
{
    if (!(flags() & kPortRing))
        return err(portop::kReleaseBuffer, 0x8);
    if (flags() & kPortStarted)
        stop();
    ring.reset();
    setFlags(0, kPortRing);
    return 0;
}

// Needs a ring and a stopped port. It sets a flag and no more; stop clears that flag again.
std::int32_t SoundCardPort::arm()
{
    if (flags() & kPortStarted)
        return err(portop::kArm, 0x9);
    if (!(flags() & kPortRing))
        return err(portop::kArm, 0x8);
    setFlags(kPortArmed, 0);
    return 0;
}

std::int32_t SoundCardPort::stop()
{
    if (!(flags() & kPortStarted))
        return err(portop::kStop, 0xa);
    // The flags fall before the ring stops, so a transfer that begins after this returns -1
    // without touching the ring.
    setFlags(0, kPortArmed | kPortStarted | kPortTransferring);
    if (ring)
        ring->stop();
    startPos.store(0, std::memory_order_relaxed);
    return 0;
}

// Changes the number used for latency, not the ring: the block length comes from the frames given
// to createDevice.
std::int32_t SoundCardPort::setBufferSize(std::int32_t size)
{
    if (flags() & kPortStarted)
        return err(portop::kSetBufferSize, 0x9);
    bufferSize = size;
    return 0;
}

// The latency reported to the host contains the buffer size, so it is worked out again, but not
// when the base refused the change.
std::int32_t DsoundOut::setBufferSize(std::int32_t size)
{
    const std::int32_t result = SoundCardPort::setBufferSize(size);
    if (result == 0)
        reportedLatency = bufferSize + extraLatency;
    return result;
}

// The counter is odd while the pair is being written and even once it is whole. This works for one
// writer at a time, which holds because startRing publishes its first pair before the started flag
// lets a transfer through.
void SoundCardPort::publishBlock(std::int32_t position, double time)
{
    timingSequence.fetch_add(1, std::memory_order_acq_rel);
    blockPosition.store(position, std::memory_order_release);
    blockTime.store(time, std::memory_order_release);
    timingSequence.fetch_add(1, std::memory_order_release);
}

// Returns the last published block position with a steadied time. Both outputs are zeroed before
// the started check, so a stopped port yields zeros along with its error.
std::int32_t SoundCardPort::getPosition(std::int32_t* position, double* timeMs)
{
    if (!position || !timeMs)
        return err(portop::kGetPosition, 0x2);
    *position = 0;
    *timeMs = 0.0;
    if (!(flags() & kPortStarted))
        return err(portop::kGetPosition, 0xa);
    // The transfer thread writes the pair; read it whole.
    std::int32_t pos = 0;
    double time = 0.0;
    for (;;) {
        // An odd count, or one that changed during the two reads, means the pair may be mixed from
        // two blocks, so it is read again.
        const std::uint32_t before = timingSequence.load(std::memory_order_acquire);
        pos = blockPosition.load(std::memory_order_acquire);
        time = blockTime.load(std::memory_order_acquire);
        if (!(before & 1) && timingSequence.load(std::memory_order_relaxed) == before)
            break;
    }
    // After advance has skipped blocks, the old pair is no basis for judging the new time. Zero
    // marks it as absent, and the published time is then returned unaltered.
    if (reportedCleared.exchange(false, std::memory_order_acq_rel))
        reportedPosition.store(0, std::memory_order_relaxed);
    const std::int32_t lastPosition = reportedPosition.load(std::memory_order_relaxed);
    if (lastPosition != 0) {
        const double lastTime = reportedTime.load(std::memory_order_relaxed);
        // The time expected from the samples passed wins when the clock strays by more than half a
        // block. With 512 frames at 44100 Hz a block lasts 11.61 ms and the tolerance is 5.8 ms:
        // after 1000 ms, a reading of 1020 ms is replaced by 1011.61 ms, while 1015 ms is kept.
        const double expected = double(pos - lastPosition) * msPerSample.load(std::memory_order_relaxed);
        const double diff = time - (lastTime + expected);
        const double tolerance = toleranceMs.load(std::memory_order_relaxed);
        if (diff > tolerance || diff < -tolerance)
            time = lastTime + expected;
    }
    *position = pos;
    *timeMs = time;
    // The steadied time is kept, not the raw one, so the next call measures from what the host was
    // actually told.
    reportedPosition.store(pos, std::memory_order_relaxed);
    reportedTime.store(time, std::memory_order_relaxed);
    return 0;
}

// Wipes active marks and buffer pointers too, so it comes before channels are activated through
// entry() and before createChannelBuffers.
void SoundCardPort::setupChannels(std::uint16_t firstNumber)
{
    entryCount = channelCount;
    for (int i = 0; i < kMaxPortChannels; ++i)
        channelEntries[i] = ChannelEntry{};
    for (int i = 0; i < entryCount; ++i) {
        channelEntries[i].indexInPort = std::uint16_t(i);
        channelEntries[i].channelNumber = std::uint16_t(firstNumber + i);
        channelEntries[i].inputMark = capture ? 1 : 0;
    }
}

// Carves one zeroed allocation into two halves for each active channel. Channels activated
// afterwards have no memory until this runs again, and buffers handed out earlier are freed at its
// start, even if it then fails.
std::int32_t SoundCardPort::createChannelBuffers(std::int32_t frames)
{
    freeChannelBuffers();
    int active = 0;
    for (int i = 0; i < entryCount; ++i)
        active += channelEntries[i].active ? 1 : 0;
    if (active == 0 || frames <= 0)
        return err(portop::kCreateChannelBuffers, 0x1);
    const std::int32_t halfBytes = frames * std::int32_t(sizeof(std::int16_t));
    // Each half is rounded up to 32 bytes so that the next one starts aligned too. 100 frames take
    // 200 bytes and a stride of 224; two active channels need 4 * 224 + 32 = 928 bytes. The extra
    // 32 leave room to align the base, which moves by at most 31.
    const std::int32_t stride = (halfBytes + 31) / 32 * 32;
    const std::int32_t total = stride * 2 * active + 32;
    channelMemory.reset(new (std::nothrow) std::uint8_t[std::size_t(total)]());
    if (!channelMemory)
        return err(portop::kCreateChannelBuffers, 0x1);
    channelMemorySize = total;
    auto base = reinterpret_cast<std::uintptr_t>(channelMemory.get());
    base = (base + 31) & ~std::uintptr_t(31);
    int slot = 0;
    for (int i = 0; i < entryCount; ++i) {
        ChannelEntry& e = channelEntries[i];
        if (!e.active)
            continue;
        e.half[0] = reinterpret_cast<std::int16_t*>(base + std::uintptr_t(stride) * std::uintptr_t(slot++));
        e.half[1] = reinterpret_cast<std::int16_t*>(base + std::uintptr_t(stride) * std::uintptr_t(slot++));
        e.halfSize = halfBytes;
    }
    setFlags(kPortChannelBuffers, 0);
    return 0;
}

std::int32_t SoundCardPort::freeChannelBuffers()
{
    channelMemory.reset();
    channelMemorySize = 0;
    // Clears all 64 entries and not just those in use, so no pointer into the freed block is left
    // behind.
    for (ChannelEntry& e : channelEntries) {
        e.half[0] = e.half[1] = nullptr;
        e.halfSize = 0;
    }
    setFlags(0, kPortChannelBuffers);
    return 0;
}

// Looks up by the number given in setupChannels, not by index. The result is null for an unknown
// number and for a channel without buffers; a half other than 0 means the second.
std::int16_t* SoundCardPort::getChannelBuffer(std::uint16_t channelNumber, int half)
{
    for (int i = 0; i < entryCount; ++i)
        if (channelEntries[i].channelNumber == channelNumber)
            return channelEntries[i].half[half ? 1 : 0];
    return nullptr;
}

// Creates the lasting device and fixes the block length in frames. The port must be open, since
// open loads the library and checks the record. An earlier device is released together with its
// ring.
std::int32_t SoundCardPort::createDevice(std::int32_t frames)
{
    if (flags() & kPortStarted)
        return err(portop::kCreateDevice, 0x9);
    if (!(flags() & kPortOpen))
        return err(portop::kCreateDevice, 0x4);
    if (flags() & kPortDevice)
        releaseDevice();
    framesPerBlock = frames;
    platform::HResult result = platform::kSOk;
    device = library.create(capture ? Direction::Capture : Direction::Playback, record->guid, &result);
    if (!device) {
        systemError = result;
        return err(portop::kCreateDevice, 0x40, true);
    }
    setFlags(kPortDevice, 0);
    return 0;
}

std::int32_t SoundCardPort::releaseDevice()
{
    if ((flags() & kPortStarted) || !device)
        return 0;
    framesPerBlock = 0;
    // The ring was made by this device, so it goes first.
    if (flags() & kPortRing)
        releaseBuffer();
    device.reset();
    setFlags(0, kPortDevice);
    return 0;
}

// Skips blocks that were not transferred, so that position and ring index stay in step with the
// device.
void SoundCardPort::advance(std::int32_t blocks)
{
    if (!(flags() & kPortStarted) || blockCount <= 0)
        return;
    blocksDone += blocks;
    // Negative indices are the start-up countdown and must not be shifted. In a ring of 88 blocks,
    // index 85 moved by 5 becomes 2.
    if (nextBlock >= 0) {
        nextBlock = wrap(nextBlock + blocks, blockCount);
        expectBlock = wrap(expectBlock + blocks, blockCount);
    }
    reportedCleared.store(true, std::memory_order_release);
}

// Same steps as the base, except that the pair last reported is kept, so getPosition goes on
// judging new times against it.
void DsoundIn::advance(std::int32_t blocks)
{
    if (!(flags() & kPortStarted) || blockCount <= 0)
        return;
    blocksDone += blocks;
    if (nextBlock >= 0) {
        nextBlock = wrap(nextBlock + blocks, blockCount);
        expectBlock = wrap(expectBlock + blocks, blockCount);
    }
}

// Writes into a field of 32 bytes, which the caller must provide.
void SoundCardPort::channelName(std::int32_t numberInPort, char* out) const
{
    const std::string suffix = " - " + platform::formatInt(numberInPort);
    std::string name(aliasName, strnlen(aliasName, sizeof aliasName));
    if (name.size() + suffix.size() > 31) {
        // The number must survive, so the alias is what gets cut. The suffix " - 12" takes 5 and
        // the dots 3, which leaves 23 for the alias: 23 + 3 + 5 = 31.
        const std::size_t room = 31 - suffix.size() - 3;
        name = name.substr(0, platform::truncatedUtf8Length(name, room)) + "...";
    }
    platform::copyUtf8Field(out, 32, name + suffix);
}

// Depends on format and framesPerBlock, so it runs again whenever a ring is made or the format
// changes. 480 frames at 48000 Hz give 10 ms per block and a tolerance of 5 ms. A zero rate falls
// back to 44100 to avoid dividing by zero.
void SoundCardPort::setupTiming()
{
    const double perSample = 1000.0 / double(format.rate ? format.rate : 44100);
    msPerSample.store(perSample, std::memory_order_relaxed);
    msPerBlock = perSample * framesPerBlock;
    toleranceMs.store(msPerBlock / 2.0, std::memory_order_relaxed);
}

// Makes a silent ring of whole blocks that lasts about half a second, or twice that when doubled.
// The device must exist, and an existing ring is replaced.
std::int32_t SoundCardPort::makeRing(bool doubleRing)
{
    if (flags() & kPortStarted)
        return err(portop::kCreateBuffer, 0x9);
    if (!device)
        return err(portop::kCreateBuffer, 0x6);
    if (flags() & kPortRing)
        releaseBuffer();
    const std::int32_t bytesPerSample = (format.bits + 7) / 8;
    blockBytes = bytesPerSample * format.channels * framesPerBlock;
    if (blockBytes <= 0)
        return err(portop::kCreateBuffer, 0x2);
    // Half a second in bytes, in 64 bits. Stereo 16-bit at 44100 Hz gives 88200; with 512 frames a
    // block is 2048 bytes, so 43 fit and the remainder makes it 44, or 88 for playback.
    std::int64_t h = std::int64_t(bytesPerSample) * format.channels * format.rate / 2;
    std::int64_t count = h / blockBytes;
    // Large blocks would leave too few, so the length grows until at least five fit. With blocks
    // of 32768 bytes, 88200 holds two; three rounds make it 186504, which holds five, and the
    // remainder adds a sixth.
    while (count < 5) {
        h += blockBytes;
        count = h / blockBytes;
    }
    if (h % blockBytes != 0)
        ++count;
    if (doubleRing)
        count *= 2;
    blockCount = std::int32_t(count);
    ringBytes = blockBytes * blockCount;
    // From -3 the first two transfers merely count up, the third reads the cursors and picks the
    // starting block, and audio can move from the fourth on.
    nextBlock = expectBlock = -3;
    startPos.store(0, std::memory_order_relaxed);
    transferred.store(0, std::memory_order_relaxed);
    setupTiming();
    platform::HResult result = platform::kSOk;
    ring = device->createBuffer(toFormat(format), std::uint32_t(ringBytes), &result);
    if (!ring) {
        systemError = result;
        return err(portop::kCreateBuffer, 0x44, true);
    }
    std::memset(ring->data(), 0, ring->size());
    setFlags(kPortRing, 0);
    return 0;
}

// Resets counters and timing before the started flag goes up, so the first transfer finds them
// ready. If the ring refuses to start, the port stays stopped and keeps its ring.
std::int32_t SoundCardPort::startRing()
{
    if (flags() & kPortStarted)
        return err(portop::kStart, 0x9);
    if (!(flags() & kPortRing) || !ring)
        return err(portop::kStart, 0x8);
    systemError = 0;
    transferred.store(0, std::memory_order_relaxed);
    blocksDone = 0;
    nextBlock = expectBlock = -3;
    reportedPosition.store(0, std::memory_order_relaxed);
    reportedTime.store(0.0, std::memory_order_relaxed);
    startTime = nowMs();
    publishBlock(0, double(startTime));
    const platform::HResult result = ring->start();
    if (!platform::succeeded(result)) {
        systemError = result;
        return err(portop::kStart, 0xd, true);
    }
    setFlags(kPortStarted | kPortTransferring, 0);
    return 0;
}

// Tests a format on open's temporary device and changes no settings. The test buffer is freed on
// return.
std::int32_t SoundCardPort::probeFormat(const PortFormat& f)
{
    if (!probe)
        return err(portop::kSetFormat, 0x6);
    if (!probe->supportsFormat(toFormat(f)))
        return err(portop::kSetFormat, 0xf);
    // A small buffer in that format proves the device takes it.
    const std::uint32_t frameBytes = std::uint32_t(f.channels) * ((f.bits + 7) / 8);
    platform::HResult result = platform::kSOk;
    // The size is the largest number of whole frames within 1024 bytes: six 16-bit channels take
    // 12 bytes a frame, giving 1020. A frame size of zero asks for 0 bytes instead of dividing by
    // it.
    auto test = probe->createBuffer(toFormat(f), frameBytes ? 1024 / frameBytes * frameBytes : 0, &result);
    return test ? 0 : err(portop::kSetFormat, 0xf, true);
}

// Accepts from two channels up to the count set in open. The new ring is made before the old one
// is let go, so a failure leaves ring and format as they were.
std::int32_t SoundCardPort::changeFormat(const PortFormat& f)
{
    if (f.channels < 2 || f.channels > channelCount)
        return err(portop::kSetFormat, 0x2);
    if (device && ring) {
        platform::HResult result = platform::kSOk;
        auto replacement = device->createBuffer(toFormat(f), ring->size(), &result);
        if (!replacement) {
            systemError = result;
            return err(portop::kSetFormat, 0xf, true);
        }
        ring = std::move(replacement);
    }
    format = f;
    setupTiming();
    return 0;
}

// ---- Playback ----

std::int32_t DsoundOut::setFormat(int kind, const PortFormat* f)
{
    if (!f || (kind != 1 && kind != 2))
        return err(portop::kSetFormat, 0x2);
    if (flags() & kPortStarted)
        return err(portop::kSetFormat, 0x9);
    if (kind == 1) {
        if (!probe)
            return err(portop::kSetFormat, 0x6);
        // The record's limits are checked first, which spares the device a test for rates outside
        // them.
        if (f->rate > record->maxRate || f->rate < record->minRate)
            return err(portop::kSetFormat, 0xf);
        return probeFormat(*f);
    }
    return changeFormat(*f);
}

std::int32_t DsoundOut::createBuffer()
{
    return makeRing(true);
}

std::int32_t DsoundOut::start()
{
    reportedLatency = bufferSize + extraLatency;
    return startRing();
}

// Fills the block that is due, judged by how far the write cursor has moved since the last call.
// With the cursor in block 10, the start-up call sets nextBlock to 12 and expectBlock to 13; once
// the cursor is in block 11 the target is 13 and block 12 is written.
std::int32_t DsoundOut::transfer(int bufferIndex)
{
    if (!(flags() & kPortStarted))
        return -1;
    std::uint32_t play = 0;
    std::uint32_t write = 0;
    if (!ring->cursors(play, write))
        return -2;
    const std::uint32_t now = nowMs();
    const std::int32_t playBlock = std::int32_t(play) / blockBytes;
    const std::int32_t writeCursorBlock = std::int32_t(write) / blockBytes;
    if (nextBlock == -1) {
        startPos.store(std::int32_t(play) / bytesPerFrame, std::memory_order_relaxed);
        nextBlock = wrap(writeCursorBlock + 2, blockCount);
        expectBlock = wrap(nextBlock + 1, blockCount);
        clearedBlock = playBlock;
        return 0;
    }
    if (nextBlock < -1) {
        ++nextBlock;
        ++expectBlock;
        return 0;
    }
    // Blocks the device has played are silenced, so a late host is heard as
    // a gap and not as the audio of one ring earlier.
    for (int n = 0; clearedBlock != playBlock && n < blockCount; ++n) {
        // Stops short of playBlock, so the block now being heard is left alone. The count in the
        // loop keeps it to one round of the ring.
        std::memset(ring->data() + std::size_t(clearedBlock) * std::size_t(blockBytes), 0, std::size_t(blockBytes));
        clearedBlock = wrap(clearedBlock + 1, blockCount);
    }
    const std::int32_t target = wrap(writeCursorBlock + 2, blockCount);
    if (target == expectBlock) {
        writeBlock(bufferIndex, play, now);
        return 0;
    }
    // Distances are taken round the ring. One block late still writes; with expectBlock 13 and a
    // target of 15, behind is 2, nothing is written and 2 is returned as the number of lost
    // blocks.
    const std::int32_t ahead = wrap(expectBlock - target, blockCount);
    if (ahead >= 2) {
        const std::int32_t behind = wrap(target - expectBlock, blockCount);
        if (behind == 1) {
            writeBlock(bufferIndex, play, now);
            return 0;
        }
        return behind;
    }
    // Before the first block is written there is no rhythm to keep, so an early call may write
    // when both cursors share a block. Other early calls move nothing.
    if (blocksDone == 0 && playBlock == writeCursorBlock)
        writeBlock(bufferIndex, play, now);
    return 0;
}

// Publishes the block's timing, interleaves the channel halves into the ring and steps both
// indices.
void DsoundOut::writeBlock(int bufferIndex, std::uint32_t playCursor, std::uint32_t now)
{
    ++blocksDone;
    // Bytes the play cursor has to travel to reach this block, across the ring's end if need be.
    // Block 0 with the cursor at 178176 in a ring of 180224 bytes gives 2048, which is 512 stereo
    // frames or 11.61 ms from now.
    const std::int32_t distance = wrap(nextBlock * blockBytes - std::int32_t(playCursor), ringBytes);
    publishBlock(blocksDone * framesPerBlock, double(now) + double(distance / bytesPerFrame) * msPerSample.load(std::memory_order_relaxed));
    auto* out = reinterpret_cast<std::int16_t*>(ring->data() + std::size_t(nextBlock) * std::size_t(blockBytes));
    const int half = bufferIndex ? 1 : 0;
    const std::int32_t frames = framesPerBlock;
    if (channelCount == 2) {
        const std::int16_t* left = channelEntries[0].active ? channelEntries[0].half[half] : nullptr;
        const std::int16_t* right = channelEntries[1].active ? channelEntries[1].half[half] : nullptr;
        if (left && right) {
            for (std::int32_t f = 0; f < frames; ++f) {
                out[2 * f] = left[f];
                out[2 * f + 1] = right[f];
            }
        } else {
            // A half-used stereo pair plays silence, never what the ring held before.
            std::memset(out, 0, std::size_t(blockBytes));
        }
    } else {
        const std::int16_t* sources[kMaxPortChannels] = {};
        // Inactive channels and those without buffers stay null and are written as zeros, so each
        // slot of the frame is filled.
        for (int c = 0; c < entryCount; ++c)
            sources[c] = channelEntries[c].active ? channelEntries[c].half[half] : nullptr;
        for (std::int32_t f = 0; f < frames; ++f)
            for (int c = 0; c < channelCount; ++c)
                out[f * channelCount + c] = sources[c] ? sources[c][f] : 0;
    }
    transferred.store(1, std::memory_order_relaxed);
    nextBlock = wrap(nextBlock + 1, blockCount);
    expectBlock = wrap(expectBlock + 1, blockCount);
}

// ---- Capture ----

std::int32_t DsoundIn::setFormat(int kind, const PortFormat* f)
{
    if (!f || (kind != 1 && kind != 2))
        return err(portop::kSetFormat, 0x2);
    if (flags() & kPortStarted)
        return err(portop::kSetFormat, 0x9);
    // Capture has no check against the record's rate limits; the device alone decides.
    return kind == 1 ? probeFormat(*f) : changeFormat(*f);
}

std::int32_t DsoundIn::createBuffer()
{
    return makeRing(false);
}

std::int32_t DsoundIn::start()
{
    return startRing();
}

// Copies out one block each time the capture cursor has moved on by one. With the cursor in block
// 10, the start-up call sets nextBlock to 6 and expectBlock to 7; at block 11 the two agree and
// block 6 is read.
std::int32_t DsoundIn::transfer(int bufferIndex)
{
    if (!(flags() & kPortStarted))
        return -1;
    std::uint32_t captureCursor = 0;
    std::uint32_t readCursor = 0;
    if (!ring->cursors(captureCursor, readCursor))
        return -2;
    const std::uint32_t now = nowMs();
    const std::int32_t capBlock = std::int32_t(captureCursor) / blockBytes;
    if (nextBlock == -1) {
        startPos.store(std::int32_t(captureCursor) / bytesPerFrame, std::memory_order_relaxed);
        nextBlock = wrap(capBlock - 4, blockCount);
        expectBlock = wrap(nextBlock + 1, blockCount);
        return 0;
    }
    if (nextBlock < -1) {
        ++nextBlock;
        ++expectBlock;
        return 0;
    }
    // Any other distance moves nothing and returns 0, so unlike playback this reports no lost
    // blocks.
    if (wrap(capBlock - 4, blockCount) != expectBlock)
        return 0;
    ++blocksDone;
    transferred.store(1, std::memory_order_relaxed);
    // The published time is when the cursor will finish its present block. In block 11 of 2048
    // bytes, a cursor at 23000 has 1576 bytes left, which is 394 stereo frames or about 8.9 ms.
    const std::int32_t toBlockEnd = (capBlock + 1) * blockBytes - std::int32_t(captureCursor);
    publishBlock(blocksDone * framesPerBlock, double(now) + double(toBlockEnd / bytesPerFrame) * msPerSample.load(std::memory_order_relaxed));
    const auto* in =
        reinterpret_cast<const std::int16_t*>(ring->data() + std::size_t(nextBlock) * std::size_t(blockBytes));
    const int half = bufferIndex ? 1 : 0;
    for (int c = 0; c < entryCount; ++c) {
        std::int16_t* dst = channelEntries[c].active ? channelEntries[c].half[half] : nullptr;
        if (!dst)
            continue;
        // Picks every channelCount-th sample, starting at the channel's own index, out of the
        // interleaved block.
        for (std::int32_t f = 0; f < framesPerBlock; ++f)
            dst[f] = in[f * channelCount + c];
    }
    nextBlock = wrap(nextBlock + 1, blockCount);
    expectBlock = wrap(expectBlock + 1, blockCount);
    return 0;
}
