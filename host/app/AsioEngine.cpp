/*
 * Runs one ASIO driver and turns the client's float output into the driver's sample format.
 * Control goes from selectDriver through openDriver to start, which makes the buffers, starts the
 * worker and then the driver; stop takes these down in reverse. The driver's callbacks are static
 * and find the engine through theEngine. A buffer switch is rendered inside the callback or handed
 * to the worker, and both ways end in renderBlock. A reset the driver asks for is carried out
 * later by handleResetRequest, once no counted call into the driver is under way.
 */
#include "host/app/AsioEngine.h"

#include <cmath>
#include <cstring>

#include "host/app/AsioDrivers.h"

using namespace asio;

namespace {

// ASIO callbacks carry no context pointer, so they reach the engine through this one, which allows
// for a single engine at a time. They test it for null.
std::atomic<AsioEngine*> theEngine{nullptr};

int32_t toInteger(float x)
{
    // NaN would pass both comparisons below, and converting it to an integer is undefined.
    if (std::isnan(x))
        return 0;
    if (x > 1.0f)
        x = 1.0f;
    else if (x < -1.0f)
        x = -1.0f;
    // Multiplied in double because float would round 2147483647 up to 2147483648, out of range at
    // full scale. So 1.0 gives 2147483647, -1.0 gives -2147483647 and 0.5 gives 1073741823.
    return int32_t(double(x) * 2147483647.0);
}

void reverseBytes(uint8_t* p, int32_t width)
{
    for (int32_t i = 0, j = width - 1; i < j; ++i, --j)
        std::swap(p[i], p[j]);
}

} // namespace

AsioEngine* getAsioEngine()
{
    return theEngine.load();
}

bool asioSampleFormat(ASIOSampleType type, AsioSampleFormat& f)
{
    struct Row
    {
        ASIOSampleType type;
        AsioSampleFormat format;
    };
    // The first number of a format is the width of a stored sample in bits, the third how far a
    // 32-bit value is shifted down, and the flags are big-endian and float. With the shift of 8 in
    // ASIOSTInt32LSB24, 0x7FFFFFFF is stored as 0x007FFFFF.
    static constexpr Row table[] = {
        {ASIOSTInt16LSB, {16, 16, 0, false, false}},   {ASIOSTInt24LSB, {24, 24, 0, false, false}},
        {ASIOSTInt32LSB, {32, 32, 0, false, false}},   {ASIOSTFloat32LSB, {32, 32, 0, false, true}},
        {ASIOSTFloat64LSB, {64, 64, 0, false, true}},  {ASIOSTInt32LSB16, {32, 16, 16, false, false}},
        {ASIOSTInt32LSB18, {32, 24, 14, false, false}}, {ASIOSTInt32LSB20, {32, 24, 12, false, false}},
        {ASIOSTInt32LSB24, {32, 24, 8, false, false}}, {ASIOSTInt16MSB, {16, 16, 0, true, false}},
        {ASIOSTInt24MSB, {24, 24, 0, true, false}},    {ASIOSTInt32MSB, {32, 32, 0, true, false}},
        {ASIOSTFloat32MSB, {32, 32, 0, true, true}},   {ASIOSTFloat64MSB, {64, 64, 0, true, true}},
        {ASIOSTInt32MSB16, {32, 16, 16, true, false}}, {ASIOSTInt32MSB18, {32, 24, 14, true, false}},
        {ASIOSTInt32MSB20, {32, 24, 12, true, false}}, {ASIOSTInt32MSB24, {32, 24, 8, true, false}},
    };
    for (const Row& row : table)
        if (row.type == type) {
            f = row.format;
            return true;
        }
    f = AsioSampleFormat{};
    return false;
}

// Integer samples are made at 32-bit scale and cut to the container: 0x12345678 becomes the bytes
// 56 34 12 in 24 bits and 34 12 in 16. Samples are laid out little-endian, which for the copied
// ones relies on the host's own order, and reversed at the end for big-endian formats. A null
// destination or a width of 0 writes nothing.
void convertToDriver(const float* source, void* destination, int32_t frames, const AsioSampleFormat& format)
{
    auto* d = static_cast<uint8_t*>(destination);
    if (!d || format.containerBits == 0)
        return;
    const int32_t width = format.containerBits / 8;
    for (int32_t i = 0; i < frames; ++i) {
        uint8_t* p = d + size_t(i) * size_t(width);
        if (format.isFloat) {
            if (width == 8) {
                const double v = source[i];
                std::memcpy(p, &v, 8);
            } else {
                std::memcpy(p, &source[i], 4);
            }
        } else {
            const int32_t v = toInteger(source[i]);
            if (width == 4) {
                const int32_t shifted = format.shift ? (v >> format.shift) : v;
                std::memcpy(p, &shifted, 4);
            } else if (width == 3) {
                const uint32_t u = uint32_t(v);
                p[0] = uint8_t(u >> 8);
                p[1] = uint8_t(u >> 16);
                p[2] = uint8_t(u >> 24);
            } else {
                const int16_t half = int16_t(uint32_t(v) >> 16);
                std::memcpy(p, &half, 2);
            }
        }
        if (format.bigEndian)
            reverseBytes(p, width);
    }
}

// ---- AudioThread ----

AudioThread::~AudioThread()
{
    // Virtual dispatch no longer reaches a derived class here. Such a class must have joined the
    // thread earlier, because its run() is gone by now.
    AudioThread::stop();
}

bool AudioThread::start()
{
    if (threadRunning.load())
        return true;
    threadRunning.store(true);
    thread = std::thread([this] { run(); });
    return true;
}

void AudioThread::stop()
{
    if (!threadRunning.exchange(false))
        return;
    // Wakes a worker blocked in wait(), since the join below would otherwise never return.
    work.release();
    if (thread.joinable())
        thread.join();
    // A wake-up the worker did not take must not start the next run.
    while (work.try_acquire()) {
    }
}

// ---- AsioEngine ----

AsioEngine::AsioEngine(IAudioClient* audioClient, bool openDefault) : client(audioClient)
{
    for (int32_t i = 0; i < kMaxChannels; ++i) {
        inputs[i].number = i;
        outputs[i].number = i;
    }
    outputs[0].active = outputs[1].active = true;
    callbacks = {&AsioEngine::bufferSwitch, &AsioEngine::sampleRateDidChange, &AsioEngine::asioMessage,
                 &AsioEngine::bufferSwitchTimeInfo};
    theEngine.store(this);
    if (!asioDrivers())
        asioDrivers() = new AsioDrivers;
    if (openDefault) {
        // If the default driver is not installed, the first of the list is taken. The result is
        // ignored, so an engine without a usable driver is still constructed, only closed.
        const int32_t index = findDriver(kDefaultDriver);
        selectDriver(index < 0 ? 0 : index);
    }
}

AsioEngine::~AsioEngine()
{
    // Ends the callbacks and joins the worker while the engine is still whole. The list goes after
    // that, as it owns the driver objects.
    closeDriver();
    delete asioDrivers();
    asioDrivers() = nullptr;
    theEngine.store(nullptr);
    AudioThread::stop();
}

int32_t AsioEngine::getDriverCount() const
{
    return asioDrivers() ? asioDrivers()->asioGetNumDev() : 0;
}

int32_t AsioEngine::getCurrentDriverIndex() const
{
    return asioDrivers() ? asioDrivers()->getCurrentIndex() : -1;
}

// A negative index means the current driver. The destination needs 32 bytes, and only the first 64
// drivers can be named.
bool AsioEngine::getDriverName(char* destination, int32_t index) const
{
    destination[0] = 0;
    if (!asioDrivers())
        return false;
    if (index < 0)
        index = getCurrentDriverIndex();
    char names[64][32];
    const int32_t count = asioDrivers()->getDriverNames(names, 64);
    if (index < 0 || index >= count)
        return false;
    std::memcpy(destination, names[index], 32);
    return true;
}

// Names are compared as getDriverNames gives them, so one of 32 characters or more is found only
// by its shortened form ending in dots.
int32_t AsioEngine::findDriver(const char* name) const
{
    char names[64][32];
    const int32_t count = asioDrivers() ? asioDrivers()->getDriverNames(names, 64) : 0;
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}

namespace {

// Counts a call into the driver while it runs: the driver's dialogs run
// loops in which a reset asked for meanwhile must wait.
struct DriverCall
{
    explicit DriverCall(int32_t& calls) : depth(calls) { ++depth; }
    ~DriverCall() { --depth; }
    int32_t& depth;
};

} // namespace

// If the wanted driver cannot be loaded, the previous one is tried and then any that loads, so
// true may mean that a different driver is open. An engine that was running is started again.
bool AsioEngine::selectDriver(int32_t index)
{
    const DriverCall call(driverCalls);
    char wanted[32];
    if (!getDriverName(wanted, index))
        return false;
    char current[32] = {};
    const bool hadCurrent = getCurrentDriverIndex() >= 0 && getDriverName(current, -1);
    if (hadCurrent && std::strcmp(current, wanted) == 0)
        return true;
    const bool wasRunning = running;
    closeDriver();
    if (!asioDrivers()->loadDriver(wanted)) {
        if (!(hadCurrent && asioDrivers()->loadDriver(current)) && !loadAnyDriver())
            return false;
    }
    if (!openDriver())
        return false;
    return wasRunning ? start() : true;
}

bool AsioEngine::loadAnyDriver()
{
    closeDriver();
    char names[64][32];
    const int32_t count = asioDrivers()->getDriverNames(names, 64);
    for (int32_t i = 0; i < count; ++i)
        if (asioDrivers()->loadDriver(names[i]))
            return true;
    return false;
}

bool AsioEngine::openDriver()
{
    const DriverCall call(driverCalls);
    if (driverOpen)
        return true;
    ASIODriverInfo info{};
    if (ASIOInit(&info) != ASE_OK)
        return false;
    inputCount = outputCount = 0;
    int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    // ASIOInit has succeeded by now, so a failing query has to be undone with ASIOExit.
    if (ASIOGetChannels(&inputCount, &outputCount) != ASE_OK
        || ASIOGetBufferSize(&minimum, &maximum, &preferred, &granularity) != ASE_OK) {
        ASIOExit();
        return false;
    }
    // The channel tables have kMaxChannels entries, and the loops below run up to these counts
    // without a check of their own.
    inputCount = std::min(std::max(inputCount, 0), kMaxChannels);
    outputCount = std::min(std::max(outputCount, 0), kMaxChannels);
    bufferSize = preferred;
    ASIOSampleRate rate = 0.0;
    ASIOGetSampleRate(&rate);
    // A driver that has no rate yet is asked for 44100 and read again, as it may refuse. The
    // negated test below also catches NaN, which a plain comparison with 0 would let through.
    if (rate == 0.0) {
        ASIOSetSampleRate(44100.0);
        ASIOGetSampleRate(&rate);
    }
    if (!(rate > 0.0))
        rate = 44100.0;
    sampleRate.store(rate);
    if (client)
        client->formatChanged(bufferSize, rate);
    // The call doubles as a probe: a driver that has no use for the notification answers with an
    // error, and outputReady() then leaves it out.
    outputReadySupported = ASIOOutputReady() == ASE_OK;
    driverOpen = true;
    return true;
}

void AsioEngine::closeDriver()
{
    // Comes first because stopping and giving back the buffers still need the driver.
    stop();
    if (driverOpen) {
        ASIOExit();
        driverOpen = false;
    }
    inputCount = outputCount = bufferSize = 0;
    // A request made by the driver just closed must not reset the next one.
    resetRequested.store(false);
}

bool AsioEngine::reopenDriver()
{
    // Both values are saved first because closeDriver clears them. selectDriver then finds the
    // engine stopped and does not start it, so that is done here.
    const bool wasRunning = running;
    const int32_t index = getCurrentDriverIndex();
    closeDriver();
    const bool selected = selectDriver(index);
    if (client)
        client->outputsChanged(!selected);
    if (!selected)
        return false;
    openDriver();
    if (wasRunning)
        start();
    return true;
}

void AsioEngine::handleResetRequest()
{
    // The order of the two tests matters: during a driver call the request is left standing for a
    // later attempt, and only otherwise is it taken.
    if (driverCalls > 0 || !resetRequested.exchange(false))
        return;
    const DriverCall call(driverCalls);
    reopenDriver();
}

bool AsioEngine::createBuffers()
{
    if (buffersCreated)
        return true;
    ASIOBufferInfo infos[kMaxChannels];
    int32_t count = 0;
    // Only active outputs are asked for, packed without gaps: with just outputs 2 and 3 active,
    // infos[0] belongs to output 2 and infos[1] to output 3. The second loop walks the table in
    // the same order to match them up again.
    for (int32_t i = 0; i < outputCount; ++i)
        if (outputs[i].active)
            infos[count++] = {ASIOFalse, outputs[i].number, {nullptr, nullptr}};
    if (ASIOCreateBuffers(infos, count, bufferSize, &callbacks) != ASE_OK)
        return false;
    buffersCreated = true;
    int32_t at = 0;
    for (int32_t i = 0; i < outputCount; ++i) {
        Channel& c = outputs[i];
        if (!c.active)
            continue;
        c.driverBuffers[0] = infos[at].buffers[0];
        c.driverBuffers[1] = infos[at].buffers[1];
        ++at;
        for (float*& buffer : c.floatBuffers)
            buffer = new float[size_t(std::max(bufferSize, 1))]();
        ASIOChannelInfo info{};
        info.channel = c.number;
        info.isInput = ASIOFalse;
        if (ASIOGetChannelInfo(&info) == ASE_OK)
            asioSampleFormat(info.type, c.format);
        else
            c.format = AsioSampleFormat{};
    }
    return true;
}

void AsioEngine::disposeBuffers()
{
    if (buffersCreated) {
        ASIODisposeBuffers();
        buffersCreated = false;
    }
    for (Channel* table : {inputs, outputs})
        for (int32_t i = 0; i < kMaxChannels; ++i) {
            for (float*& buffer : table[i].floatBuffers) {
                delete[] buffer;
                buffer = nullptr;
            }
            table[i].driverBuffers[0] = table[i].driverBuffers[1] = nullptr;
        }
}

bool AsioEngine::start()
{
    const DriverCall call(driverCalls);
    // Buffers, client and worker are ready before ASIOStart, because the driver may switch buffers
    // before that call returns. If it fails, they stay in place until stop().
    if (!createBuffers())
        return false;
    if (client)
        client->start();
    AudioThread::start();
    if (!running)
        running = ASIOStart() == ASE_OK;
    return running;
}

void AsioEngine::stop()
{
    if (running) {
        ASIOStop();
        running = false;
    }
    // The worker is joined before the buffers it renders into go.
    AudioThread::stop();
    disposeBuffers();
    if (client)
        client->stop();
}

bool AsioEngine::setOutputActive(int32_t channel, bool on)
{
    if (!driverOpen || channel < 0)
        return true;
    // Outputs switch in pairs: 5 becomes 4, with 5 as its partner. Buffers exist only for active
    // outputs, so a running engine is stopped and started again around the change.
    channel &= ~1;
    if (channel >= outputCount)
        return true;
    const int32_t partner = channel + 1;
    if (outputs[channel].active == on && (partner >= outputCount || outputs[partner].active == on))
        return true;
    const bool wasRunning = running;
    if (wasRunning)
        stop();
    outputs[channel].active = on;
    if (partner < kMaxChannels)
        outputs[partner].active = on;
    if (wasRunning)
        start();
    return true;
}

bool AsioEngine::isOutputActive(int32_t channel) const
{
    return channel >= 0 && channel < outputCount && outputs[channel].active;
}

bool AsioEngine::getOutputChannelInfo(char* name, int32_t channel) const
{
    name[0] = 0;
    if (getCurrentDriverIndex() < 0 || channel < 0 || channel >= outputCount)
        return false;
    ASIOChannelInfo info{};
    info.channel = channel;
    info.isInput = ASIOFalse;
    ASIOGetChannelInfo(&info);
    info.name[31] = 0;
    std::strcpy(name, info.name);
    return true;
}

float* AsioEngine::getOutputBuffer(int32_t channel) const
{
    if (channel < 0 || channel >= kMaxChannels || !outputs[channel].active)
        return nullptr;
    // Picks the half being rendered, so a client that asks during process() gets the buffer that
    // convertOutputs reads next.
    return outputs[channel].floatBuffers[currentHalf.load(std::memory_order_relaxed) & 1];
}

bool AsioEngine::openControlPanel()
{
    const DriverCall call(driverCalls);
    return ASIOControlPanel() == ASE_OK;
}

void AsioEngine::outputReady()
{
    if (outputReadySupported)
        ASIOOutputReady();
}

void AsioEngine::renderBlock(int32_t half)
{
    if (client)
        client->process();
    convertOutputs(half);
    outputReady();
}

void AsioEngine::convertOutputs(int32_t half)
{
    for (int32_t i = 0; i < outputCount; ++i) {
        const Channel& c = outputs[i];
        if (c.active && c.floatBuffers[half & 1])
            convertToDriver(c.floatBuffers[half & 1], c.driverBuffers[half & 1], bufferSize, c.format);
    }
}

// A dropped block plays silence rather than what the half held last time.
void AsioEngine::silenceOutputs(int32_t half)
{
    for (int32_t i = 0; i < outputCount; ++i) {
        const Channel& c = outputs[i];
        // Zero bytes are silence in integer and float formats alike; 256 frames of 24 bits take
        // 768 bytes.
        if (c.active && c.driverBuffers[half & 1] && c.format.containerBits)
            std::memset(c.driverBuffers[half & 1], 0, size_t(bufferSize) * size_t(c.format.containerBits / 8));
    }
}

void AsioEngine::onBufferSwitch(int32_t half, bool direct)
{
    // A count that was not zero means another switch is still being handled; the new one takes its
    // count back and is dropped.
    if (switchCounter.fetch_add(1) != 0) {
        switchCounter.fetch_sub(1);
        droppedBlocks.fetch_add(1);
        return;
    }
    if (direct) {
        currentHalf.store(half);
        renderBlock(half);
    } else if (!workerBusy.exchange(true)) {
        // Stored before the signal, so the worker wakes to the right half. The busy flag claimed
        // above is given back by run() once the block is done.
        currentHalf.store(half);
        signal();
    } else {
        droppedBlocks.fetch_add(1);
        // The worker writes into its own half; only the other one is ours.
        if (half != currentHalf.load())
            silenceOutputs(half);
    }
    switchCounter.fetch_sub(1);
}

void AsioEngine::run()
{
    while (wait()) {
        renderBlock(currentHalf.load());
        workerBusy.store(false);
    }
    // A stop can overtake a signal already sent. Without this the flag would stay up, and the next
    // run would drop each block meant for the worker.
    workerBusy.store(false);
}

namespace {

// Joins the two 32-bit halves of an ASIO count: hi 1 and lo 5 give 4294967301. A double holds such
// values exactly up to 2 to the power 53.
double fromWords(uint32_t hi, uint32_t lo)
{
    return double(hi) * 4294967296.0 + double(lo);
}

} // namespace

void AsioEngine::bufferSwitch(int32_t half, ASIOBool direct)
{
    AsioEngine* engine = theEngine.load();
    if (!engine)
        return;
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    // The plain callback brings no time with it, so the driver is asked; if it cannot tell, both
    // values become 0.
    if (ASIOGetSamplePosition(&position, &stamp) == ASE_OK) {
        engine->systemTime.store(fromWords(stamp.hi, stamp.lo), std::memory_order_relaxed);
        engine->samplePosition.store(fromWords(position.hi, position.lo), std::memory_order_relaxed);
    } else {
        engine->systemTime.store(0.0, std::memory_order_relaxed);
        engine->samplePosition.store(0.0, std::memory_order_relaxed);
    }
    engine->onBufferSwitch(half, direct == ASIOTrue);
}

ASIOTime* AsioEngine::bufferSwitchTimeInfo(ASIOTime* time, int32_t half, ASIOBool direct)
{
    AsioEngine* engine = theEngine.load();
    if (!engine)
        return nullptr;
    if (time) {
        engine->systemTime.store(fromWords(time->timeInfo.systemTime.hi, time->timeInfo.systemTime.lo),
                                 std::memory_order_relaxed);
        engine->samplePosition.store(
            fromWords(time->timeInfo.samplePosition.hi, time->timeInfo.samplePosition.lo), std::memory_order_relaxed);
    }
    engine->onBufferSwitch(half, direct == ASIOTrue);
    if (time)
        engine->lastTime = *time;
    // The engine's own copy is returned, so the pointer stays good after the callback; when no
    // time came in, it holds the last one received.
    return &engine->lastTime;
}

void AsioEngine::sampleRateDidChange(ASIOSampleRate rate)
{
    if (AsioEngine* engine = theEngine.load())
        engine->sampleRate.store(rate);
}

int32_t AsioEngine::asioMessage(int32_t selector, int32_t value, void*, double*)
{
    switch (selector) {
    case kAsioSelectorSupported:
        return value == kAsioEngineVersion || value == kAsioResetRequest || value == kAsioSupportsTimeInfo;
    case kAsioEngineVersion:
        return 2;
    case kAsioResetRequest:
        // Only passed on here: reopening at once would release the driver from inside its own
        // callback.
        if (AsioEngine* engine = theEngine.load())
            engine->requestReset();
        return 1;
    case kAsioSupportsTimeInfo:
        return 1;
    default:
        return 0;
    }
}
