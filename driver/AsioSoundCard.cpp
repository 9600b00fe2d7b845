/*
 * Puts the host's ASIO calls on top of the engine it inherits, checking the state bits, taking the
 * engine's lock where ports may change and turning engine results into ASIO error codes. A host
 * goes through init, createBuffers and start, then back through stop and disposeBuffers; exit
 * undoes whatever of this is still in place. Device lists and settings are read from the registry
 * store at init. The control panel writes its changes there and asks the host for a reset, so they
 * take effect at a later init.
 */
#include "driver/AsioSoundCard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "driver/DriverUtilities.h"
#include "driver/Registration.h"
#include "driver/SetupDialog.h"
#include "platform/gui/DialogBox.h"
#include "platform/Registry.h"

using namespace asio;

namespace {

// Drivers alive in this process.
std::atomic<std::int32_t> liveCards{0};

} // namespace

CUnknown* AsioSoundCard::create(platform::IUnknown* outer, platform::HResult* result)
{
    auto* card = new (std::nothrow) AsioSoundCard(outer);
    // A card that could not open its settings is still returned, with kEFail in result; only a
    // failed allocation returns null, and result is then left alone.
    if (card && !(card->state() & engine::kConstructed) && result)
        *result = platform::kEFail;
    return card;
}

AsioSoundCard::AsioSoundCard(platform::IUnknown* outer) : CUnknown("ASIO Ombrel", outer)
{
    // Counted before anything can return early, because the destructor takes one off whether or
    // not construction got through.
    liveCards.fetch_add(1, std::memory_order_acq_rel);
    // The per-user ASIO entry doubles as the settings key: make it first
    // when this user has none.
    platform::RegistryKey key;
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, "SOFTWARE\\ASIO", platform::kKeyRead,
                                    key) != platform::kRegSuccess)
        registerUserAsioKey();
    settingsStore = std::make_unique<RegistryStore>(platform::RegistryRoot::CurrentUser);
    const std::int32_t result = settingsStore->open(kDriverClassId, "software\\asio");
    // Without its settings key the card stays without kConstructed, and init refuses on that bit.
    if (result != 0) {
        lastError.store(result);
        settingsStore.reset();
        return;
    }
    setState(engine::kConstructed);
}

AsioSoundCard::~AsioSoundCard()
{
    exit();
    // The host may unload the module next: no connection of its window
    // system may outlive it (nothing happens while a window is still up).
    platform::closeDisplayConnection();
    // The module stays loaded after the host's unload: with the last driver
    // its registry connection closes too (the next one opens it again).
    if (liveCards.fetch_sub(1, std::memory_order_acq_rel) == 1)
        platform::Registry::closeConnection();
}

// ---- IUnknown: passed to the owner ----

platform::HResult AsioSoundCard::queryInterface(const platform::Guid& iid, void** object)
{
    return GetOwner()->queryInterface(iid, object);
}

std::uint32_t AsioSoundCard::addRef()
{
    return GetOwner()->addRef();
}

std::uint32_t AsioSoundCard::release()
{
    return GetOwner()->release();
}

platform::HResult AsioSoundCard::NonDelegatingQueryInterface(const platform::Guid& iid, void** object)
{
    // The class id also serves as the id of the IASIO interface. The cast picks the IASIO part of
    // the object, whose address may differ from this.
    if (object && iid == kDriverClassId) {
        *object = static_cast<IASIO*>(this);
        addRef();
        return platform::kSOk;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// ---- Life cycle ----

std::int32_t AsioSoundCard::enumerateDevices()
{
    std::int32_t rate = 44100;
    const std::uint32_t global = settingsStore->readGlobalSettings(versionText, rate);
    std::uint8_t truncate = 0;
    settingsStore->readValue(nullptr, "TruncateDeviceName", platform::kRegBinary, &truncate, 1);
    truncateNames = truncate == 1;
    settings.store(global);
    sampleRate = rate;
    PortRecordList& outputs = deviceLists[2];
    PortRecordList& inputs = deviceLists[3];
    outputs = PortRecordList{};
    inputs = PortRecordList{};
    // Null tells createPorts and init that a direction has no devices, so a list is pointed to
    // only after its enumeration found some.
    inputDevices = outputDevices = nullptr;
    if (!(global & kSettingNoCapture) && enumerateCapture(inputs, !(global & kSettingEmulCapture), truncateNames) > 0)
        inputDevices = &inputs;
    // Capture may be missing and leaves a playback-only driver; without a playback device
    // enumeration fails, and init with it.
    if (enumeratePlayback(outputs, !(global & kSettingEmulPlayback), truncateNames) <= 0)
        return std::int32_t(0xfe1e0600u);
    outputDevices = &outputs;
    if (inputDevices)
        settingsStore->loadPortList(kDirectionInput, inputs);
    settingsStore->loadPortList(kDirectionOutput, outputs);
    if (inputDevices)
        if (const std::int32_t r = settingsStore->loadPortOrder(inputs))
            return r;
    if (const std::int32_t r = settingsStore->loadPortOrder(outputs))
        return r;
    auto anyActive = [](const PortRecordList& list) {
        for (const PortRecord& record : list.records)
            if (record.active)
                return true;
        return false;
    };
    // An output is switched on whenever none is active. For inputs this happens only before
    // kSettingInstalled is set; afterwards a user who switched off every input keeps it that way.
    if (!anyActive(outputs))
        outputs.records.front().active = 1;
    if (inputDevices && !anyActive(inputs) && !(global & kSettingInstalled))
        inputs.records.front().active = 1;
    std::uint32_t alert = settingsStore->readAlert();
    // An active port resets the bit of its direction's warning, so createPorts can warn again if
    // the direction later loses its last active port.
    if (anyActive(outputs))
        alert &= ~0x4u;
    if (inputDevices && anyActive(inputs))
        alert &= ~0x2u;
    settingsStore->writeAlert(alert);
    // The time reference.
    bool referenceIsInput = false;
    bool found = false;
    for (PortRecordList* list : {&inputs, &outputs})
        for (PortRecord& record : list->records)
            record.isReference = 0;
    // The first active input becomes the reference if the settings sync to inputs; otherwise, or
    // with no input active, it is the first active output. The old marks were cleared above so
    // that only one remains.
    if ((global & kSettingSyncToInputs) && inputDevices) {
        for (PortRecord& record : inputs.records)
            if (record.active) {
                record.isReference = 1;
                referenceIsInput = found = true;
                break;
            }
    }
    if (!found) {
        for (PortRecord& record : outputs.records)
            if (record.active) {
                record.isReference = 1;
                found = true;
                break;
            }
    }
    if (!found)
        for (PortRecord& record : outputs.records)
            if (record.active)
                record.isReference = 1;
    // The setting follows the choice made: if syncing to inputs was set but no input could serve,
    // the bit is dropped.
    settings.store(referenceIsInput ? settings.load() | kSettingSyncToInputs : settings.load() & ~kSettingSyncToInputs);
    if (inputDevices)
        settingsStore->savePortOrder(inputs, false);
    settingsStore->savePortOrder(outputs, !(global & kSettingInstalled));
    return 0;
}

namespace {

// The host's record, when the handle is one.
platform::DialogRun dialogHostOf(void* sysHandle)
{
    platform::DialogRun run;
    const auto* host = static_cast<const AsioHostWindow*>(sysHandle);
    // A null handle, or one whose magic or size does not fit, is taken as no record and gives an
    // empty DialogRun.
    if (!host || host->magic != kAsioHostWindowMagic || host->size < sizeof(AsioHostWindow))
        return run;
    run.foreignOwner = host->xWindow;
    if (host->pump) {
        // The lambda keeps copies of the function and its context, so running it later does not
        // read the host's record again.
        void (*pump)(void*) = host->pump;
        void* context = host->context;
        run.idle = [pump, context] { pump(context); };
    }
    return run;
}

} // namespace

ASIOBool AsioSoundCard::init(void* sysHandle)
{
    std::lock_guard<std::recursive_mutex> guard(control);
    if (!(state() & engine::kConstructed))
        return ASIOFalse;
    if (initialised())
        return ASIOTrue;
    hostWindow = sysHandle;
    // Made once and kept by exit, since getErrorMessage and the control panel use it after a
    // failed init too.
    if (!languageModule) {
        const std::int32_t result = LanguageModule::create(languageModule);
        if (result != 0) {
            lastError.store(result);
            exit();
            return ASIOFalse;
        }
    }
    languageModule->setDialogHost(dialogHostOf(sysHandle));
    lastError.store(0);
    // The sound library is linked in and always present.
    const FileVersion library = soundLibraryFileVersion();
    // The minor version is the low half of the high word: 0x00040009 gives 9. init is refused only
    // when this is below 5 and the DirectX probe also reports less than 0x500.
    dsoundMinor = std::uint16_t(library.high & 0xffff);
    dsoundPrivate = std::uint16_t(library.low & 0xffff);
    if (dsoundMinor < 5 && probeDirectXVersion().version < 0x500) {
        lastError.store(std::int32_t(0xfe12004du));
        exit();
        return ASIOFalse;
    }
    copyBounded(driverFileVersion().text, versionText, sizeof versionText);
    if (settingsStore->checkSettingsVersion(versionText) == 1) {
        // Path and name are taken before writeDriverKey and set again after it, with the last part
        // of the path cut off: a\b\c becomes a\b.
        const std::string path = settingsStore->currentPath();
        const std::string name = settingsStore->currentName();
        settingsStore->writeDriverKey();
        settingsStore->setPath(path.substr(0, path.rfind('\\')), name.c_str());
    }
    std::int32_t result = enumerateDevices();
    if (result != 0) {
        lastError.store(result);
        exit();
        return ASIOFalse;
    }
    std::uint32_t alert = settingsStore->readAlert();
    result = createPorts(alert);
    if (result != 0) {
        lastError.store(result);
        exit();
        return ASIOFalse;
    }
    settingsStore->writeAlert(alert);
    if (!inputDevices && !(alert & 0x8)) {
        if (showMessage(languageModule.get(), 0))
            alert |= 0x8;
        settingsStore->writeAlert(alert);
    }
    result = openPorts(hostWindow, sampleRate);
    if (result != 0) {
        lastError.store(result);
        exit();
        return ASIOFalse;
    }
    selectSyncPort();
    firstStartPending = 1;
    channelUseChanged = 1;
    // Set last, because the other entries take this bit as the sign that init went through.
    setState(engine::kInitialised);
    return ASIOTrue;
}

std::int32_t AsioSoundCard::exit()
{
    {
        // The lock is dropped before disposeBuffers, which joins the resync thread; that thread
        // may need the lock to finish. init calls exit with the lock held, but no buffers exist
        // then and that branch is not taken.
        std::lock_guard<std::recursive_mutex> guard(control);
        if (running())
            stop();
    }
    if (state() & engine::kBuffers)
        disposeBuffers();
    std::lock_guard<std::recursive_mutex> guard(control);
    closePorts();
    deletePorts();
    clearState(engine::kInitialised);
    return 0;
}

// ---- Plain answers ----

void AsioSoundCard::getDriverName(char* name)
{
    if (name)
        std::strcpy(name, kDriverDescription);
}

std::int32_t AsioSoundCard::getDriverVersion()
{
    return driverVersion;
}

void AsioSoundCard::getErrorMessage(char* string)
{
    if (!string)
        return;
    const std::string message = errorMessage(languageModule.get(), std::uint32_t(lastError.load()));
    std::memcpy(string, message.c_str(), message.size() + 1);
}

ASIOError AsioSoundCard::getChannels(std::int32_t* numInputChannels, std::int32_t* numOutputChannels)
{
    if (!initialised())
        return ASE_NotPresent;
    // A direction without usable channels is shown as having two. For inputs createBuffers accepts
    // the same two channels and can back them with silence.
    const std::int32_t in = getChannelCount(kInputs);
    const std::int32_t out = getChannelCount(kOutputs);
    if (numInputChannels)
        *numInputChannels = in ? in : 2;
    if (numOutputChannels)
        *numOutputChannels = out ? out : 2;
    return ASE_OK;
}

ASIOError AsioSoundCard::getLatencies(std::int32_t* inputLatency, std::int32_t* outputLatency)
{
    if (!initialised())
        return ASE_NotPresent;
    // The offset is 0 until the first bufferSwitch of a run has compared the two start positions;
    // the engine then tells the host that the latencies changed.
    if (inputLatency)
        *inputLatency = getPortLatency(kInputs) + inputLatencyOffset.load();
    if (outputLatency)
        *outputLatency = getPortLatency(kOutputs) + outputLatencyOffset.load();
    return ASE_OK;
}

ASIOError AsioSoundCard::getBufferSize(std::int32_t* minSize, std::int32_t* maxSize, std::int32_t* preferredSize,
                                       std::int32_t* granularity)
{
    if (!initialised())
        return ASE_NotPresent;
    std::lock_guard<std::recursive_mutex> guard(control);
    const std::int32_t preferred = AsioAudioControl::getBufferSize();
    if (minSize)
        *minSize = std::int32_t(kMinBufferSize);
    if (maxSize)
        *maxSize = std::int32_t(kMaxBufferSize);
    if (preferredSize)
        *preferredSize = preferred;
    // The ports move blocks of any size in between.
    if (granularity)
        *granularity = 1;
    return ASE_OK;
}

ASIOError AsioSoundCard::canSampleRate(ASIOSampleRate rate)
{
    if (!initialised())
        return ASE_NotPresent;
    // Written as a negated range so that NaN is refused too, and bounded so that the conversion to
    // a 32-bit integer is defined. Fractions are cut: 44100.5 is tested as 44100.
    if (!(rate > 0 && rate < 2147483647.0))
        return ASE_NoClock;
    return AsioAudioControl::canSampleRate(std::int32_t(rate)) == 0 ? ASE_OK : ASE_NoClock;
}

ASIOError AsioSoundCard::getSampleRate(ASIOSampleRate* rate)
{
    if (!initialised())
        return ASE_NotPresent;
    if (rate)
        *rate = sampleRate;
    return ASE_OK;
}

ASIOError AsioSoundCard::setSampleRate(ASIOSampleRate rate)
{
    if (!initialised())
        return ASE_NotPresent;
    std::lock_guard<std::recursive_mutex> guard(control);
    finishPendingStop(); // a stop the host asked from its callback
    const bool wasRunning = running();
    if (wasRunning)
        stop();
    if (canSampleRate(rate) != ASE_OK)
        return ASE_NoClock;
    const std::int32_t whole = std::int32_t(rate);
    if (AsioAudioControl::setSampleRate(whole) == 0) {
        // Updated only once the ports took the new rate, so after a refusal it still holds the old
        // value that the fallback below sets.
        sampleRate = whole;
        if (wasRunning)
            start();
        settingsStore->writeGlobalSettings(settings.load(), sampleRate);
        return ASE_OK;
    }
    AsioAudioControl::setSampleRate(sampleRate);
    if (wasRunning)
        start();
    return ASE_NoClock;
}

ASIOError AsioSoundCard::getClockSources(ASIOClockSource* clocks, std::int32_t* numSources)
{
    if (clocks) {
        clocks->index = 0;
        clocks->associatedChannel = 0;
        clocks->associatedGroup = 0;
        clocks->isCurrentSource = ASIOTrue;
        std::strcpy(clocks->name, "Internal");
    }
    if (numSources)
        *numSources = 1;
    return ASE_OK;
}

ASIOError AsioSoundCard::setClockSource(std::int32_t reference)
{
    return reference == 0 ? ASE_OK : ASE_InvalidParameter;
}

ASIOError AsioSoundCard::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    if (!initialised())
        return ASE_NotPresent;
    ASIOSamples samples{0, 0};
    ASIOTimeStamp stamp{0, 0};
    std::int32_t position = 0;
    double timeMs = 0.0;
    // When stopped, or when no port gives a position, both results stay zero and the call still
    // succeeds.
    if (running() && AsioAudioControl::getSamplePosition(position, timeMs) == 0) {
        samples.lo = std::uint32_t(position);
        // The time is cut to whole milliseconds, then split into two 32-bit halves: 5000.7 ms
        // gives 5,000,000,000 ns, so hi is 1 and lo is 705,032,704.
        const std::uint64_t ns = std::uint64_t(std::int64_t(timeMs)) * 1000000u;
        stamp.hi = std::uint32_t(ns >> 32);
        stamp.lo = std::uint32_t(ns);
    }
    if (sPos)
        *sPos = samples;
    if (tStamp)
        *tStamp = stamp;
    return ASE_OK;
}

ASIOError AsioSoundCard::getChannelInfo(ASIOChannelInfo* info)
{
    if (!initialised())
        return ASE_NotPresent;
    if (!info || info->channel < 0)
        return ASE_InvalidParameter;
    info->isActive = ASIOTrue;
    info->channelGroup = 0;
    info->type = ASIOSTInt16LSB;
    if (getChannelName(info->isInput ? kInputs : kOutputs, info->channel, info->name) != 0)
        return ASE_InvalidParameter;
    return ASE_OK;
}

ASIOError AsioSoundCard::future(std::int32_t, void*)
{
    return 0;
}

ASIOError AsioSoundCard::outputReady()
{
    return 0;
}

// ---- Stream ----

ASIOError AsioSoundCard::start()
{
    std::lock_guard<std::recursive_mutex> guard(control);
    // After a stop asked from bufferSwitch kRunning is already clear, so this lets the call
    // through and startAll completes that stop first.
    if (running() || !(state() & engine::kBuffers))
        return ASE_InvalidMode;
    const std::int32_t result = startAll();
    if (result != 0) {
        // A stream that did not start is not reported as running.
        lastError.store(result);
        clearState(engine::kRunning);
        return ASE_NotPresent;
    }
    return ASE_OK;
}

ASIOError AsioSoundCard::stop()
{
    // Tested before the lock is taken: another thread in stopAll holds control while it joins the
    // transfer thread, and waiting for control here would block both for good. The ASE_OK below
    // means that the stop is asked for, not finished.
    if (onTransferThread()) {
        // Called from the host's bufferSwitch: this thread cannot wait for
        // itself, so the resync thread finishes the stop.
        if (!running())
            return ASE_InvalidMode;
        requestStopFromTransferThread();
        return ASE_OK;
    }
    std::lock_guard<std::recursive_mutex> guard(control);
    if (!running())
        return ASE_InvalidMode;
    stopAll();
    return ASE_OK;
}

ASIOError AsioSoundCard::createBuffers(ASIOBufferInfo* infos, std::int32_t numChannels, std::int32_t bufferSize,
                                       ASIOCallbacks* hostCallbacks)
{
    std::lock_guard<std::recursive_mutex> guard(control);
    if (!initialised())
        return ASE_NotPresent;
    if (state() & engine::kBuffers)
        return ASE_InvalidMode;
    if (!infos || numChannels <= 0 || bufferSize <= 0 || bufferSize > std::int32_t(kMaxBufferSize) || !hostCallbacks)
        return ASE_InvalidParameter;
    // Every channel must exist: the buffers of one that does not would be null.
    const std::int32_t inputTotal = getChannelCount(kInputs) ? getChannelCount(kInputs) : 2;
    // Inputs fall back to the two channels that getChannels announces; outputs have no such
    // fallback here. The loop below only checks, so a request it refuses leaves the earlier
    // channel marks alone.
    const std::int32_t outputTotal = getChannelCount(kOutputs);
    std::int32_t inputCount = 0;
    bool anyOutput = false;
    for (std::int32_t i = 0; i < numChannels; ++i) {
        const bool input = infos[i].isInput != 0;
        const std::int32_t total = input ? inputTotal : outputTotal;
        if (!input && ports(kOutputs).empty())
            return ASE_NotPresent;
        if (infos[i].channelNum < 0 || infos[i].channelNum >= total)
            return ASE_InvalidParameter;
        inputCount += input ? 1 : 0;
        anyOutput = anyOutput || !input;
    }
    clearChannels(kInputs);
    clearChannels(kOutputs);
    inputsUsed = outputsUsed = 0;
    for (std::int32_t i = 0; i < numChannels; ++i) {
        const int direction = infos[i].isInput ? kInputs : kOutputs;
        markChannel(direction, infos[i].channelNum);
        (direction == kInputs ? inputsUsed : outputsUsed) = 1;
    }
    // Taken before half duplex clears a flag: the host gets buffers for the channels it asked for,
    // also in the direction that will not run.
    const bool inputsAsked = inputsUsed != 0;
    const bool outputsAsked = anyOutput;
    // Half duplex runs one direction, and inputs win if both were asked for. The sync setting
    // moves along, so the clock is looked for in the direction that runs.
    if (!(settings.load() & kSettingFullDuplex)) {
        if (inputsUsed) {
            outputsUsed = 0;
            settings.fetch_or(kSettingSyncToInputs);
        } else {
            inputsUsed = 0;
            settings.fetch_and(~kSettingSyncToInputs);
        }
    }
    if (inputsUsed != inputsUsedBefore || outputsUsed != outputsUsedBefore)
        channelUseChanged = 1;
    inputsUsedBefore = inputsUsed;
    outputsUsedBefore = outputsUsed;
    if (channelUseChanged) {
        channelUseChanged = 0;
        std::uint32_t alert = settingsStore->readAlert();
        // The notice is considered only when the use of a direction changed, and no longer comes
        // once bit 0x10 is stored.
        if (!(alert & 0x10) && !(settings.load() & kSettingFullDuplex)) {
            const int text = !outputsUsed ? 41 : (!inputsUsed ? 40 : 0);
            if (text && showMessage(languageModule.get(), text))
                alert |= 0x10;
        }
        settingsStore->writeAlert(alert);
    }
    if (inputsAsked) {
        // Two channels of 256 frames take 2 * 2 * 256 = 1024 samples, and the empty parentheses
        // set them to zero.
        if (noInputPorts) {
            // Two halves of silence for every input channel asked for.
            silentInputs.reset(new (std::nothrow)
                                   std::int16_t[std::size_t(inputCount) * 2 * std::size_t(bufferSize)]());
            if (!silentInputs)
                return ASE_NoMemory;
        } else if (createPortBuffers(kInputs, bufferSize) != 0) {
            freePortBuffers(kInputs);
            return ASE_NoMemory;
        }
    }
    if (outputsAsked && createPortBuffers(kOutputs, bufferSize) != 0) {
        freePortBuffers(kInputs);
        freePortBuffers(kOutputs);
        silentInputs.reset();
        return ASE_NoMemory;
    }
    std::int32_t silentSlot = 0;
    for (std::int32_t i = 0; i < numChannels; ++i) {
        ASIOBufferInfo& info = infos[i];
        if (info.isInput && noInputPorts) {
            // Each channel takes two slots in a row: with 256 frames the first gets offsets 0 and
            // 256, the second 512 and 768.
            info.buffers[0] = silentInputs.get() + std::size_t(silentSlot++) * std::size_t(bufferSize);
            info.buffers[1] = silentInputs.get() + std::size_t(silentSlot++) * std::size_t(bufferSize);
            continue;
        }
        const int direction = info.isInput ? kInputs : kOutputs;
        info.buffers[0] = getChannelBuffer(direction, info.channelNum, 0);
        info.buffers[1] = getChannelBuffer(direction, info.channelNum, 1);
        // A channel inside the range may still lack a buffer, for example when its port failed
        // while another succeeded in createPortBuffers. The host must not get a null half, so the
        // whole setup is undone.
        if (!info.buffers[0] || !info.buffers[1]) {
            freePortBuffers(kInputs);
            freePortBuffers(kOutputs);
            silentInputs.reset();
            clearChannels(kInputs);
            clearChannels(kOutputs);
            return ASE_InvalidParameter;
        }
    }
    callbacks.store(hostCallbacks);
    // Half a block in whole milliseconds, in microseconds; blocks shorter
    // than 2 ms are polled every half block, as finely as they need.
    const double halfBlockMs = double(bufferSize) / sampleRate * 500.0;
    // 512 frames at 44100 Hz: half a block is 5.8 ms, polled every 5000 us. 64 frames at 48000 Hz:
    // half a block is 0.667 ms, polled every 666 us. The floor of 100 us keeps tiny blocks from a
    // near-zero wait.
    pollInterval = halfBlockMs >= 1.0 ? std::int32_t(halfBlockMs) * 1000
                                      : std::max<std::int32_t>(std::int32_t(halfBlockMs * 1000.0), 100);
    bufferIndex.store(0);
    if (startResyncThread() != 0) {
        callbacks.store(nullptr);
        freePortBuffers(kInputs);
        freePortBuffers(kOutputs);
        silentInputs.reset();
        return ASE_NoMemory;
    }
    // Set last, as start and disposeBuffers go by this bit; the failures above return without it.
    setState(engine::kBuffers);
    return ASE_OK;
}

ASIOError AsioSoundCard::disposeBuffers()
{
    {
        std::lock_guard<std::recursive_mutex> guard(control);
        if (!(state() & engine::kBuffers))
            return ASE_InvalidMode;
        if (running())
            stop();
    }
    // Not under the lock: the resync thread may be waiting for it.
    stopResyncThread();
    std::lock_guard<std::recursive_mutex> guard(control);
    // The resync thread may have ended before it got to a stop asked from bufferSwitch; it is done
    // here, before the buffers are freed.
    finishPendingStop();
    freePortBuffers(kInputs);
    freePortBuffers(kOutputs);
    silentInputs.reset();
    callbacks.store(nullptr);
    outputsUsed = inputsUsed = 0;
    clearChannels(kInputs);
    clearChannels(kOutputs);
    clearState(engine::kBuffers);
    return ASE_OK;
}

ASIOError AsioSoundCard::controlPanel()
{
    std::lock_guard<std::recursive_mutex> guard(control);
    if (!languageModule) {
        lastError.store(std::int32_t(0xfe1d0602u));
        return ASE_InvalidMode;
    }
    // The dialog edits process-wide state: the host's windows still take
    // clicks while it runs, and a second one would overwrite it.
    if (setupDialogOpen())
        return ASE_InvalidMode;
    // The dialog works on copies: a cancelled dialog leaves deviceLists as they are, and the
    // originals are needed below to see what changed. Empty lists are passed as null.
    PortRecordList copies[4];
    PortRecordList* shown[4] = {};
    try {
        for (int i = 0; i < 4; ++i)
            if (!deviceLists[i].empty()) {
                copies[i] = deviceLists[i];
                shown[i] = &copies[i];
            }
    } catch (const std::bad_alloc&) {
        return ASE_NoMemory;
    }
    const std::uint32_t before = settings.load();
    std::uint32_t edited = before;
    // The host's record may name another window by now: the one the panel
    // was asked from, which the dialog must stand above.
    languageModule->setDialogHost(dialogHostOf(hostWindow));
    const std::int32_t result = openSetupDialog(*languageModule, versionText, nullptr, shown, edited);
    if (result != 0 && result != 1) {
        lastError.store(result);
        return ASE_InvalidMode;
    }
    bool changed = false;
    if (result == 1) {
        changed = edited != before;
        // Written to the store only. The engine keeps its present settings and lists until
        // enumerateDevices reads them again at a later init.
        settingsStore->writeGlobalSettings(edited, sampleRate);
        for (int i = 0; i < 4; ++i) {
            if (!shown[i])
                continue;
            const std::vector<PortRecord>& now = deviceLists[i].records;
            const std::vector<PortRecord>& then = copies[i].records;
            if (now.size() != then.size() || !std::equal(now.begin(), now.end(), then.begin(), sameRecord))
                changed = true;
            if (copies[i].saveWhole)
                settingsStore->savePortOrder(copies[i], false);
            else
                for (const PortRecord& record : copies[i].records)
                    settingsStore->savePortStatus(record);
        }
    }
    // The reset request asks the host to set the driver up again, which brings the saved values
    // into use. Without buffers there are no callbacks, and the host is not told.
    if (changed)
        if (ASIOCallbacks* cb = callbacks.load(); cb && cb->asioMessage)
            cb->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
    return ASE_OK;
}
