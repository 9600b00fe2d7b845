/*
 * Opens a port per active device record, takes the ports through prepare, arm and start, and moves
 * audio between them and the host's double buffer. A polling transfer thread calls the host's
 * bufferSwitch once the transferring ports have all moved their half. Work that must wait for that
 * thread to end, a restart after lost blocks or a stop asked from inside bufferSwitch, goes to the
 * resync thread through a few atomics. createPorts and openPorts come before startAll, and the
 * engine state bits record the steps reached.
 */
#include "driver/AsioAudioControl.h"

#include <pthread.h>
#include <sched.h>

#include <array>
#include <cstring>

#include "driver/RegistryStore.h"
#include "platform/Text.h"
#include "platform/audio/AudioClock.h"

namespace {

constexpr int kOpOpen = 0, kOpPrepare = 2, kOpArm = 3, kOpStart = 4;

std::array<int, 2> directionOrder(bool outputsFirst)
{
    return outputsFirst ? std::array<int, 2>{kOutputs, kInputs} : std::array<int, 2>{kInputs, kOutputs};
}

bool inUse(const AsioAudioControl& e, int direction)
{
    return direction == kInputs ? e.inputsUsed != 0 : e.outputsUsed != 0;
}

} // namespace

AsioAudioControl::AsioAudioControl() = default;

AsioAudioControl::~AsioAudioControl()
{
    // The ports go last because both thread loops reach into them, and destroying a std::thread
    // that is still joinable ends the process.
    stopTransferThread();
    stopResyncThread();
    deletePorts();
}

// ---- Ports ----

std::int32_t AsioAudioControl::createPorts(std::uint32_t& alert)
{
    deletePorts();
    for (int direction : {kOutputs, kInputs}) {
        PortRecordList* list = direction == kInputs ? inputDevices : outputDevices;
        if (!list)
            continue;
        for (PortRecord& record : list->records) {
            // Inactive records get no port, and active ones past the 96th are dropped because the
            // error tables have no entry for them.
            if (!record.active || ports(direction).size() >= std::size_t(kMaxPorts))
                continue;
            if (direction == kInputs)
                inputPorts.push_back(std::make_unique<DsoundIn>(&record));
            else
                outputPorts.push_back(std::make_unique<DsoundOut>(&record));
        }
        getChannelCount(direction);
    }
    noInputRecords = inputDevices ? 0 : 1;
    if (inputPorts.empty() && outputPorts.empty())
        return std::int32_t(0xfe220600u);
    // Bit 0x2 of alert remembers that this warning need not come again; it is set only when
    // showWarning returns true. The caller stores the bits after the call.
    if (inputPorts.empty() && inputDevices && !(alert & 0x2)) {
        if (showWarning(languageModule.get(), 0xfe220603u))
            alert |= 0x2;
    }
    if (outputPorts.empty() && !inputPorts.empty() && !(alert & 0x4)) {
        if (showWarning(languageModule.get(), 0xfe220604u))
            alert |= 0x4;
    }
    if (inputPorts.empty()) {
        // Without inputs the outputs must lead and set the clock. Full duplex is forced too:
        // otherwise createBuffers would count the host's silent input channels as inputs in use
        // and switch the outputs off.
        settings.store((settings.load() & ~kSettingSyncToInputs) | kSettingOutputsFirst | kSettingFullDuplex);
        noInputPorts = 1;
    } else {
        noInputPorts = 0;
    }
    return 0;
}

void AsioAudioControl::deletePorts()
{
    inputPorts.clear();
    outputPorts.clear();
}

void AsioAudioControl::clearErrors(int operation)
{
    for (auto& direction : errorTables)
        direction[operation] = ErrorTable{};
}

void AsioAudioControl::recordError(int operation, int direction, std::size_t index, std::int32_t code,
                                   std::int32_t systemError, bool show)
{
    if (index >= std::size_t(kMaxPorts))
        return;
    ErrorTable& table = errorTables[direction - 1][operation];
    // The mask has 32 bits for up to 96 ports: ports 1, 33 and 65 share bit 1, while codes and
    // systemErrors keep a separate slot for each.
    table.mask |= 1u << (index % 32);
    table.codes[index] = code;
    table.systemErrors[index] = systemError;
    // A device that tells why it failed is always heard: its reason is one
    // the user can mend (a path, a full disk), also at a restart.
    const std::string detail = ports(direction)[index]->deviceFailure();
    if (show || !detail.empty())
        showPortErrorText(languageModule.get(), ports(direction)[index]->deviceNameText(), std::uint32_t(code),
                          systemError, detail);
}

std::int32_t AsioAudioControl::openPorts(void* window, std::int32_t sampleRate)
{
    // A port that fails to open is recorded and shown to the user, and the rest are still tried;
    // the call succeeds when at least one port opened.
    clearErrors(kOpOpen);
    const bool outputsFirst = settings.load() & kSettingOutputsFirst;
    bool anyOpen = false;
    for (int direction : directionOrder(outputsFirst)) {
        std::uint16_t number = 0;
        auto& list = ports(direction);
        for (std::size_t i = 0; i < list.size(); ++i) {
            SoundCardPort& port = *list[i];
            const std::int32_t result = port.open(std::uint16_t(i), window, sampleRate);
            if (result != 0) {
                recordError(kOpOpen, direction, i, result, port.lastSystemError(), true);
                continue;
            }
            // Numbers run on from port to port: with 2 channels in use on the first port, the
            // second starts at 2. A port that failed to open was skipped above and takes no
            // numbers. Each direction starts again at 0.
            port.setupChannels(number);
            number = std::uint16_t(number + port.channelsInUse());
            anyOpen = true;
            setState(direction == kInputs ? engine::kInputsOpen : engine::kOutputsOpen);
        }
    }
    return anyOpen ? 0 : std::int32_t(0xfe23020bu);
}

void AsioAudioControl::closePorts()
{
    if (state() & engine::kOutputsOpen)
        for (auto& port : outputPorts)
            if (port->flags() & kPortOpen)
                port->close();
    if (state() & engine::kInputsOpen)
        for (auto& port : inputPorts)
            if (port->flags() & kPortOpen)
                port->close();
    clearState(engine::kInputsOpen | engine::kOutputsOpen);
}

// Leaves at most one port in the engine as the time reference: the first port of the direction the
// settings name, or the first of the other direction if that one has no ports.
void AsioAudioControl::selectSyncPort()
{
    for (auto* list : {&inputPorts, &outputPorts})
        for (auto& port : *list)
            port->setReference(false);
    const bool toInputs = settings.load() & kSettingSyncToInputs;
    auto& first = toInputs ? inputPorts : outputPorts;
    auto& second = toInputs ? outputPorts : inputPorts;
    if (!first.empty())
        first.front()->setReference(true);
    else if (!second.empty())
        second.front()->setReference(true);
}

// ---- Start and stop ----

void AsioAudioControl::releaseRings(bool inputs, bool outputs)
{
    if (outputs)
        for (auto& port : outputPorts)
            if (port->flags() & kPortRing)
                port->releaseBuffer();
    if (inputs)
        for (auto& port : inputPorts)
            if (port->flags() & kPortRing)
                port->releaseBuffer();
    // These bits must go with the rings: startAll skips its prepare and arm steps while kPrepared
    // and kArmed are set, so stale bits would leave ports without a ring at the next start.
    clearState(engine::kPrepared | engine::kArmed | engine::kInputRings | engine::kOutputRings |
               engine::kInputsArmed | engine::kOutputsArmed);
}

void AsioAudioControl::runPortStep(const std::array<int, 2>& order, int operation, std::uint32_t needs,
                                   std::int32_t (SoundCardPort::*step)(), std::uint32_t inputBits,
                                   std::uint32_t outputBits, std::uint32_t anyBits, bool releaseOnFailure)
{
    // A port without a flag in needs, for example because an earlier step failed on it, is passed
    // over. A failure does not end the walk, so one broken device does not keep the others from
    // being tried, and a direction's bit means that at least one of its ports made the step.
    clearErrors(operation);
    for (int direction : order) {
        if (!inUse(*this, direction))
            continue;
        auto& list = ports(direction);
        for (std::size_t i = 0; i < list.size(); ++i) {
            SoundCardPort& port = *list[i];
            if (!(port.flags() & needs))
                continue;
            const std::int32_t result = (port.*step)();
            if (result != 0) {
                recordError(operation, direction, i, result, port.lastSystemError(), reportPortErrors);
                if (releaseOnFailure)
                    port.releaseBuffer();
                continue;
            }
            setState((direction == kInputs ? inputBits : outputBits) | anyBits);
        }
    }
}

std::int32_t AsioAudioControl::startAll()
{
    std::lock_guard<std::recursive_mutex> guard(control);
    // A stop the host asked from bufferSwitch may still be waiting for the resync thread. It is
    // completed first, since left pending it would tear down the stream started here.
    finishPendingStop();
    firstSwitchPending.store(1);
    failureTold.store(0);
    inputLatencyOffset.store(0);
    outputLatencyOffset.store(0);
    // init sets this flag, so port errors are shown at the first start only; later starts,
    // including those made by resync, record them silently unless the device gives its own reason.
    if (firstStartPending) {
        firstStartPending = 0;
        reportPortErrors = 1;
    } else {
        reportPortErrors = 0;
    }
    const bool outputsFirst = settings.load() & kSettingOutputsFirst;
    const std::array<int, 2> order = directionOrder(outputsFirst);
    // Failures are recorded; a direction counts as working when one port did.
    if (!(state() & engine::kPrepared))
        runPortStep(order, kOpPrepare, kPortDevice, &SoundCardPort::createBuffer, engine::kInputRings,
                    engine::kOutputRings, engine::kPrepared, false);
    if (!(state() & engine::kArmed))
        runPortStep(order, kOpArm, kPortRing, &SoundCardPort::arm, engine::kInputsArmed, engine::kOutputsArmed,
                    engine::kArmed, true);
    // The ports start before the transfer thread, which so never meets a
    // port changing state.
    runPortStep(order, kOpStart, kPortRing, &SoundCardPort::start, engine::kInputsStarted, engine::kOutputsStarted, 0,
                true);
    if (!(state() & (engine::kInputsStarted | engine::kOutputsStarted))) {
        releaseRings(inputsUsed, outputsUsed);
        lastError.store(std::int32_t(0xfe26020bu));
        return std::int32_t(0xfe26020bu);
    }
    // Both must be settled before the thread exists: transferBlock does nothing while
    // resyncPending is set or kRunning is not, and the loop would even end on resyncPending after
    // its first tick.
    resyncPending.store(0);
    setState(engine::kRunning);
    if (startTransferThread() != 0) {
        clearState(engine::kRunning);
        stopAll();
        lastError.store(std::int32_t(0xfe230209u));
        return std::int32_t(0xfe230209u);
    }
    return 0;
}

void AsioAudioControl::stopAll()
{
    std::lock_guard<std::recursive_mutex> guard(control);
    // Clearing kRunning turns further ticks into no-ops, and the join in stopTransferThread sees
    // to it that no transfer is under way when the ports below change state.
    clearState(engine::kRunning);
    stopTransferThread();
    pendingStop.store(0);
    if (state() & engine::kOutputsStarted) {
        clearState(engine::kOutputsStarted);
        for (auto& port : outputPorts) {
            if (port->flags() & kPortStarted)
                port->stop();
            if (port->flags() & kPortRing)
                port->releaseBuffer();
        }
    }
    if (state() & engine::kInputsStarted) {
        clearState(engine::kInputsStarted);
        for (auto& port : inputPorts) {
            if (port->flags() & kPortStarted)
                port->stop();
            if (port->flags() & kPortRing)
                port->releaseBuffer();
        }
    }
    if (state() & engine::kPrepared)
        releaseRings(inputsUsed, outputsUsed);
    inputLatencyOffset.store(0);
    outputLatencyOffset.store(0);
}

void AsioAudioControl::resync()
{
    std::lock_guard<std::recursive_mutex> guard(control);
    // A stop may have come between the signal and the lock. The stream is then meant to stay down,
    // so nothing is restarted.
    if (!(state() & engine::kRunning))
        return;
    stopAll();
    const std::int32_t result = startAll();
    asio::ASIOCallbacks* cb = callbacks.load();
    if (result != 0) {
        // The stream could not be restarted: say so instead of pretending it
        // runs, and ask the host to set the driver up again.
        lastError.store(result);
        if (cb && cb->asioMessage)
            cb->asioMessage(asio::kAsioResetRequest, 0, nullptr, nullptr);
        return;
    }
    if (cb && cb->asioMessage)
        cb->asioMessage(asio::kAsioResyncRequest, 0, nullptr, nullptr);
}

void AsioAudioControl::requestStopFromTransferThread()
{
    // The order of the stores counts: pendingStop is set before the signal, so the woken resync
    // loop finds it and stops the engine instead of restarting it. transferStop makes the current
    // thread leave its loop after bufferSwitch returns.
    clearState(engine::kRunning);
    transferStop.store(1, std::memory_order_release);
    pendingStop.store(1, std::memory_order_release);
    resyncSignal.store(1, std::memory_order_release);
    resyncSignal.notify_one();
}

void AsioAudioControl::finishPendingStop()
{
    if (pendingStop.exchange(0))
        stopAll();
}

bool AsioAudioControl::onTransferThread() const
{
    // The id is stored by the thread itself before its first tick and reset after a join, since a
    // default id matches no running thread.
    return transferThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

// ---- The transfer thread ----

void AsioAudioControl::transferBlock()
{
    // Lost blocks wait for the restart: audio moved meanwhile would be cut
    // off by it, and a late host would be heard as two gaps.
    if (!(state() & engine::kRunning) || resyncPending.load(std::memory_order_acquire))
        return;
    // bufferIndex names the half being moved. One half may take several ticks: ports that are
    // finished keep their mark, and only the others are asked again.
    const std::int32_t index = bufferIndex.load(std::memory_order_relaxed);
    int count = 0;
    int done = 0;
    std::int32_t skip = 0;
    for (auto* list : {&inputPorts, &outputPorts}) {
        for (auto& port : *list) {
            if (!port->transferring())
                continue;
            ++count;
            if (port->hasTransferred()) {
                ++done;
                continue;
            }
            // A positive result is an amount to skip. The amounts of the ports add up and are
            // applied to each transferring port at the end of the tick.
            const std::int32_t result = port->transfer(index);
            if (result > 0)
                skip += result;
            // The host sets the driver up again and so hears why the device
            // stopped; the audio goes on meanwhile.
            if (port->deviceFailed() && !failureTold.exchange(1, std::memory_order_acq_rel)) {
                asio::ASIOCallbacks* cb = callbacks.load(std::memory_order_acquire);
                if (cb && cb->asioMessage)
                    cb->asioMessage(asio::kAsioResetRequest, 0, nullptr, nullptr);
            }
            if (port->hasTransferred())
                ++done;
        }
    }
    if (done == count) {
        // With half 0 moved everywhere, the index becomes 1 and the host is called with 1. The
        // marks are cleared only after the callback, so the next tick moves half 1 on each port.
        const std::int32_t next = index ? 0 : 1;
        bufferIndex.store(next, std::memory_order_relaxed);
        asio::ASIOCallbacks* cb = callbacks.load(std::memory_order_acquire);
        if (cb && cb->bufferSwitch)
            cb->bufferSwitch(next, asio::ASIOTrue);
        for (auto* list : {&inputPorts, &outputPorts})
            for (auto& port : *list)
                port->clearTransferred();
        // The first switch after a start compares the start positions of the two front ports. With
        // in = 480 and out = 100, the side that does not set the clock gets an offset of 380,
        // which getLatencies adds to its answer.
        if (firstSwitchPending.exchange(0, std::memory_order_acq_rel)) {
            const std::int32_t in = inputPorts.empty() ? 0 : inputPorts.front()->startPosition();
            const std::int32_t out = outputPorts.empty() ? 0 : outputPorts.front()->startPosition();
            const std::uint32_t s = settings.load(std::memory_order_relaxed);
            if (!inputPorts.empty() && (s & kSettingFullDuplex)) {
                if (s & kSettingSyncToInputs)
                    outputLatencyOffset.store(in - out);
                else
                    inputLatencyOffset.store(in - out);
                if (cb && cb->asioMessage)
                    cb->asioMessage(asio::kAsioLatenciesChanged, 0, nullptr, nullptr);
            }
        }
    }
    if (skip > 0) {
        for (auto* list : {&inputPorts, &outputPorts})
            for (auto& port : *list)
                if (port->transferring())
                    port->advance(skip);
        // resyncPending blocks further transfers and ends this thread's loop, while the signal
        // wakes the resync thread for the restart.
        resyncPending.store(1, std::memory_order_release);
        resyncSignal.store(1, std::memory_order_release);
        resyncSignal.notify_one();
    }
}

void AsioAudioControl::transferLoop(AsioAudioControl* self)
{
    self->transferThreadId.store(std::this_thread::get_id(), std::memory_order_release);
    platform::audio::Clock& clock = platform::audio::Clock::instance();
    const std::uint64_t interval = std::uint64_t(self->pollInterval > 0 ? self->pollInterval : 5000) * 1000u;
    std::uint64_t deadline = clock.nowNs() + interval;
    for (;;) {
        clock.sleepUntilNs(deadline);
        if (self->transferStop.load(std::memory_order_acquire))
            break;
        const std::uint64_t begin = clock.nowNs();
        self->transferBlock();
        const std::uint64_t end = clock.nowNs();
        const std::uint64_t elapsed = end - begin;
        // The period is kept by subtracting the tick's own time, but the
        // next wait is never shorter than half a period.
        const std::uint64_t wait = elapsed + interval / 2 < interval ? interval - elapsed : interval / 2;
        // With a 10 ms interval, a tick of 3 ms leaves a wait of 7 ms; a tick of 6 ms would leave
        // 4 ms and gets the minimum of 5 ms, so a slow host stretches the period.
        deadline = end + wait;
        // After lost blocks the resync thread restarts the engine with a
        // new transfer thread; this one has nothing left to do.
        if (self->transferStop.load(std::memory_order_acquire) ||
            self->resyncPending.load(std::memory_order_acquire))
            break;
    }
}

std::int32_t AsioAudioControl::startTransferThread()
{
    // Assigning to a std::thread that is still joinable ends the process, so an earlier thread is
    // joined before the new one is stored.
    if (transferThread.joinable())
        transferThread.join(); // a thread ended from its own bufferSwitch
    transferStop.store(0);
    try {
        transferThread = std::thread(transferLoop, this);
    } catch (...) {
        transferStop.store(1);
        return std::int32_t(0xfe230209u);
    }
    // Real-time scheduling where the system permits; a refusal is no error.
    sched_param param{};
    // One step below the highest FIFO priority, which makes 98 on Linux. The result of the next
    // call is dropped, so without the right to use it the thread keeps its ordinary scheduling.
    param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    pthread_setschedparam(transferThread.native_handle(), SCHED_FIFO, &param);
    return 0;
}

void AsioAudioControl::stopTransferThread()
{
    transferStop.store(1, std::memory_order_release);
    if (!transferThread.joinable())
        return;
    if (transferThread.get_id() == std::this_thread::get_id())
        return; // never wait for oneself: a later start or stop joins it
    transferThread.join();
    transferThreadId.store(std::thread::id{}, std::memory_order_release);
}

void AsioAudioControl::resyncLoop(AsioAudioControl* self)
{
    for (;;) {
        self->resyncSignal.wait(0, std::memory_order_acquire);
        if (self->resyncStop.load(std::memory_order_acquire))
            break;
        self->resyncSignal.store(0, std::memory_order_release);
        std::lock_guard<std::recursive_mutex> guard(self->control);
        if (self->pendingStop.load())
            self->finishPendingStop();
        else
            self->resync();
    }
}

std::int32_t AsioAudioControl::startResyncThread()
{
    if (resyncThread.joinable())
        return 0;
    resyncStop.store(0);
    resyncSignal.store(0);
    try {
        resyncThread = std::thread(resyncLoop, this);
    } catch (...) {
        resyncStop.store(1);
        return std::int32_t(0xfe230209u);
    }
    return 0;
}

void AsioAudioControl::stopResyncThread()
{
    // The loop waits on the signal and not on resyncStop, so the flag alone would not wake it.
    resyncStop.store(1, std::memory_order_release);
    resyncSignal.store(1, std::memory_order_release);
    resyncSignal.notify_one();
    if (resyncThread.joinable() && resyncThread.get_id() != std::this_thread::get_id())
        resyncThread.join();
}

// ---- Answers for the driver object ----

std::int32_t AsioAudioControl::getPortLatency(int direction) const
{
    // The reference port answers for its direction. If the reference lies in the other direction,
    // the first open port does, and with none open the latency is 0.
    const auto& list = ports(direction);
    for (const auto& port : list)
        if (port->reference())
            return port->latency();
    for (const auto& port : list)
        if (port->flags() & kPortOpen)
            return port->latency();
    return 0;
}

std::int32_t AsioAudioControl::getBufferSize()
{
    // More than a query: the size found is also set on the other ports, so that they work with the
    // block size of the reference port. The driver object holds control around the call.
    SoundCardPort* reference = nullptr;
    for (auto* list : {&outputPorts, &inputPorts}) {
        for (auto& port : *list)
            if (port->reference()) {
                reference = port.get();
                break;
            }
        if (reference)
            break;
    }
    std::int32_t size = reference ? reference->getBufferSize() : 0;
    if (size <= 0)
        size = 2048;
    for (auto* list : {&outputPorts, &inputPorts})
        for (auto& port : *list)
            if (port.get() != reference)
                port->setBufferSize(size);
    return size;
}

std::int32_t AsioAudioControl::channelTotal(int direction) const
{
    std::int32_t sum = 0;
    for (const auto& port : ports(direction))
        sum += port->channelsInUse();
    // A direction with a single channel in total counts as having none: a sum of 1 gives 0, a sum
    // of 2 gives 2.
    return sum < 2 ? 0 : sum;
}

std::int32_t AsioAudioControl::getChannelCount(int direction)
{
    const std::int32_t total = channelTotal(direction);
    (direction == kInputs ? inputChannels : outputChannels) = std::uint16_t(total);
    return total;
}

std::int32_t AsioAudioControl::getChannelName(int direction, std::int32_t channel, char* name) const
{
    const auto& list = ports(direction);
    // Without ports any channel number gets a made-up name, counted from 1, so the silent inputs
    // offered to the host have names too.
    if (list.empty()) {
        platform::copyUtf8Field(name, 32, "Channel - " + platform::formatInt(std::int64_t(channel) + 1));
        return 0;
    }
    if (channel < 0 || channel >= channelTotal(direction))
        return -1;
    std::int32_t sum = 0;
    const SoundCardPort* port = nullptr;
    for (const auto& p : list) {
        port = p.get();
        sum += p->channelsInUse();
        if (sum > channel)
            break;
    }
    // sum now includes this port's own channels, so channel + own - sum is the place within the
    // port, and 1 is added to count from 1. With ports of 2 and 4 channels, channel 3 stops at sum
    // 6, and 3 + 4 - 6 + 1 = 2: the second channel of the second port.
    port->channelName(channel + port->channelsInUse() - sum + 1, name);
    return 0;
}

void AsioAudioControl::markChannel(int direction, std::int32_t channel)
{
    for (auto& port : ports(direction))
        for (int i = 0; i < port->entries(); ++i)
            if (port->entry(i).channelNumber == channel)
                port->entry(i).active = 1;
}

void AsioAudioControl::clearChannels(int direction)
{
    for (auto& port : ports(direction))
        for (int i = 0; i < port->entries(); ++i)
            port->entry(i).active = 0;
}

std::int16_t* AsioAudioControl::getChannelBuffer(int direction, std::int32_t channel, int half)
{
    // The port call takes 16 bits; without this test channel 65536 would be cut to 0 and answered
    // with another channel's buffer.
    if (channel < 0 || channel > 0xffff)
        return nullptr;
    for (auto& port : ports(direction))
        if (std::int16_t* buffer = port->getChannelBuffer(std::uint16_t(channel), half))
            return buffer;
    return nullptr;
}

std::int32_t AsioAudioControl::createPortBuffers(int direction, std::int32_t frames)
{
    // Ports without a marked channel are not asked. The result is 0 when no port was asked or at
    // least one is ready, and -1 only when each port asked has failed.
    int asked = 0;
    int ready = 0;
    for (auto& port : ports(direction)) {
        bool anyActive = false;
        for (int i = 0; i < port->entries() && !anyActive; ++i)
            anyActive = port->entry(i).active != 0;
        if (!anyActive)
            continue;
        ++asked;
        if (port->createChannelBuffers(frames) != 0)
            continue;
        // For a direction that half duplex has switched off, the channel buffers are made but no
        // device, so the host still gets memory to read and write.
        if (inUse(*this, direction)) {
            if (port->createDevice(frames) == 0) {
                ++ready;
                port->setDeviceForBuffers(true);
            }
        } else {
            ++ready;
        }
    }
    return asked == 0 || ready > 0 ? 0 : -1;
}

void AsioAudioControl::freePortBuffers(int direction)
{
    for (auto& port : ports(direction)) {
        port->releaseDevice();
        port->freeChannelBuffers();
        port->setDeviceForBuffers(false);
    }
}

std::int32_t AsioAudioControl::canSampleRate(std::int32_t rate) const
{
    for (auto* list : {&inputPorts, &outputPorts}) {
        for (const auto& port : *list) {
            // The table ends at the rate 0xffffffff. A port without a table supports nothing here,
            // so one such port refuses any rate; with no ports at all any rate passes.
            const SupportedRate* table = port->rates();
            bool supported = false;
            for (int i = 0; table && table[i].rate != 0xffffffffu; ++i)
                if (table[i].rate == std::uint32_t(rate) && table[i].supported)
                    supported = true;
            if (!supported)
                return -1;
        }
    }
    return 0;
}

std::int32_t AsioAudioControl::setSampleRate(std::int32_t rate)
{
    struct Change
    {
        SoundCardPort* port;
        PortFormat old;
    };
    // Keeps the old format of each port already changed, so that a refusal by a later port can be
    // rolled back on the ones before it.
    std::vector<Change> changed;
    bool failed = false;
    for (auto* list : {&inputPorts, &outputPorts}) {
        for (auto& port : *list) {
            if (failed)
                break;
            if (!port->portRecord() || !port->portRecord()->active)
                continue;
            const PortFormat old = port->currentFormat();
            PortFormat next = old;
            next.rate = std::uint32_t(rate);
            if (port->setFormat(2, &next) != 0)
                failed = true;
            else
                changed.push_back({port.get(), old});
        }
    }
    if (!failed)
        return 0;
    for (Change& change : changed)
        change.port->setFormat(2, &change.old);
    return -1;
}

std::int32_t AsioAudioControl::getSamplePosition(std::int32_t& position, double& timeMs)
{
    // The reference port is asked first, then any started port, outputs before inputs. With no
    // answer the result is -1, which the driver object turns into position 0.
    const bool toInputs = settings.load() & kSettingSyncToInputs;
    for (auto& port : toInputs ? inputPorts : outputPorts)
        if (port->reference() && port->getPosition(&position, &timeMs) == 0)
            return 0;
    for (auto* list : {&outputPorts, &inputPorts})
        for (auto& port : *list)
            if ((port->flags() & kPortStarted) && port->getPosition(&position, &timeMs) == 0)
                return 0;
    return -1;
}
