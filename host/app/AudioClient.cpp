/*
 * Runs the plug-in once per driver block, mixes its outputs into the engine's float buffers, and
 * stores the routing per plug-in and driver. The engine calls process(), which hands over events,
 * renders into the client's own buffers and then mixes by the routing table. Routing changes are
 * made on a copy and swapped in by pointer; process() announces the table it reads, so the GUI
 * side knows when the old one can be deleted. startAudio() loads the routing before the engine
 * starts, and stopAudio() stops the engine before the client goes.
 */
#include "host/app/AudioClient.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "host/app/HostMidiInput.h"
#include "host/app/HostSettings.h"
#include "host/app/PluginInstance.h"
#include "host/app/PluginManager.h"

namespace {

AudioClient* theClient = nullptr;

// The channels outputs play on unless the user routes them elsewhere. A
// stereo pin and its partner take channels 0 and 1. Outputs the plug-in says
// nothing about pair up the same way (1+2, 3+4, ...): a synth that does not
// answer is no less stereo. A mono pin plays on both channels of its pair.
struct DefaultLayout
{
    std::vector<int32_t> channels;
    std::vector<uint8_t> mono;
};

// Three outputs the plug-in does not describe give channels {0, 1, 0} and mono {0, 0, 1}: the
// first two pair up, the third has no partner left and becomes mono. A null plug-in gives empty
// tables.
DefaultLayout defaultLayout(PluginInstance* plugin)
{
    const int32_t count = plugin ? std::max(plugin->getNumOutputs(), 0) : 0;
    DefaultLayout layout{std::vector<int32_t>(size_t(count), 0), std::vector<uint8_t>(size_t(count), 0)};
    for (int32_t i = 0; i < count; ++i) {
        const bool described = plugin->describesOutput(i);
        if ((!described || plugin->isOutputStereo(i)) && i + 1 < count) {
            layout.channels[size_t(i + 1)] = 1;
            ++i;
        } else {
            layout.mono[size_t(i)] = 1;
        }
    }
    return layout;
}

std::string routingSection(const std::string& pluginName, const char* driverName)
{
    return "VstPlugRouting\\" + pluginName + "\\" + driverName;
}

} // namespace

AudioClient* getAudioClient()
{
    return theClient;
}

// ---- OutputRouting ----

OutputRouting::OutputRouting(PluginInstance* plugin) : OutputRouting(plugin ? plugin->name : std::string(), {})
{
    DefaultLayout layout = defaultLayout(plugin);
    current = layout.channels;
    defaults = std::move(layout.channels);
    mono = std::move(layout.mono);
}

// Members initialise in declaration order, so `current` copies the channels before `defaults`
// moves them away. Declaring `defaults` first would leave `current` empty.
OutputRouting::OutputRouting(std::string name, std::vector<int32_t> channels, std::vector<uint8_t> monoOutputs)
    : pluginName(std::move(name)), current(channels), defaults(std::move(channels)), mono(std::move(monoOutputs))
{
}

bool OutputRouting::isChannelUsed(int32_t channel) const
{
    for (int32_t c : current)
        if (c == channel)
            return true;
    return false;
}

// A channel beyond the last goes back to its default, not to the last channel: with lastChannel 1,
// an output on 5 whose default is 0 moves to 0. Negative channels stay as they are and play
// nowhere.
void OutputRouting::clampToChannels(int32_t lastChannel)
{
    for (size_t i = 0; i < current.size(); ++i)
        if (current[i] > lastChannel)
            current[i] = defaults[i];
}

bool OutputRouting::save(const char* driverName) const
{
    bool ok = true;
    // `&& ok` comes last so that setInt still runs after a failure: one bad entry does not keep
    // the rest from being stored.
    for (size_t i = 0; i < current.size(); ++i)
        ok = HostSettings::setInt(routingSection(pluginName, driverName), "Port" + std::to_string(i), current[i]) && ok;
    return ok;
}

// Outputs without a stored value keep their present channel, so the caller resets to defaults
// first. Values are taken as stored and need clamping afterwards.
void OutputRouting::load(const char* driverName)
{
    for (size_t i = 0; i < current.size(); ++i)
        if (auto value = HostSettings::getInt(routingSection(pluginName, driverName), "Port" + std::to_string(i)))
            current[i] = *value;
}

// ---- AudioClient ----

AudioClient::AudioClient(PluginInstance* instance) : plugin(instance), routing(new OutputRouting(instance))
{
    theClient = this;
    // Sized once and not resized later: the event list built below holds pointers into this
    // vector, and growing it would leave them dangling.
    eventRecords.resize(kMaxEvents);
    for (vst::VstMidiEvent& e : eventRecords) {
        e = vst::VstMidiEvent{};
        e.type = vst::kVstMidiType;
        e.byteSize = 24;
    }
    eventList.reset(new uint8_t[sizeof(vst::VstEvents) + sizeof(vst::VstEvent*) * kMaxEvents]());
    auto* list = reinterpret_cast<vst::VstEvents*>(eventList.get());
    for (int32_t i = 0; i < kMaxEvents; ++i)
        list->at(i) = reinterpret_cast<vst::VstEvent*>(&eventRecords[size_t(i)]);
}

AudioClient::~AudioClient()
{
    // The engine must still exist here, as it supplies the driver name for both the setting and
    // the saved routing. The routing is saved before its table is deleted.
    AsioEngine* engine = getAsioEngine();
    if (engine) {
        char name[32];
        if (engine->getDriverName(name, -1))
            HostSettings::setString("KestrelAudio", "ASIO Driver", name);
    }
    saveRouting();
    freeBuffers();
    delete routing.exchange(nullptr);
    if (theClient == this)
        theClient = nullptr;
}

void AudioClient::freeBuffers()
{
    for (float* b : inputs)
        delete[] b;
    for (float* b : outputs)
        delete[] b;
    inputs.clear();
    outputs.clear();
}

// Each buffer has at least one sample, even at block size 0, and starts zeroed. The client writes
// nothing into the inputs later, so an effect is fed silence.
void AudioClient::allocateBuffers()
{
    freeBuffers();
    inputCount = plugin ? plugin->getNumInputs() : 0;
    outputCount = plugin ? plugin->getNumOutputs() : 0;
    for (int32_t i = 0; i < inputCount; ++i)
        inputs.push_back(new float[size_t(std::max(blockSize, 1))]());
    for (int32_t i = 0; i < outputCount; ++i)
        outputs.push_back(new float[size_t(std::max(blockSize, 1))]());
}

void AudioClient::formatChanged(int32_t size, double rate)
{
    if (size != blockSize) {
        blockSize = size;
        allocateBuffers();
        if (plugin)
            plugin->setBlockSize(blockSize);
    }
    // NaN on either side counts as a change, so the plug-in is told again.
    if (rate != sampleRate || rate != rate || sampleRate != sampleRate) {
        sampleRate = rate;
        if (plugin)
            plugin->setSampleRate(float(rate));
    }
}

void AudioClient::outputsChanged(bool reset)
{
    AsioEngine* engine = getAsioEngine();
    OutputRouting next = getRouting();
    if (reset)
        next.resetToDefaults();
    else if (engine)
        next.clampToChannels(engine->getOutputCount() - 1);
    // Published first, because activateRoutedOutputs() reads the table now in force.
    setRouting(next);
    activateRoutedOutputs();
}

void AudioClient::start()
{
    if (HostMidiInput* input = getHostMidiInput())
        input->clearNoteCounters();
    if (plugin)
        plugin->resume();
}

void AudioClient::stop()
{
    if (plugin)
        plugin->suspend();
    if (HostMidiInput* input = getHostMidiInput())
        input->clearNoteCounters();
}

void AudioClient::setScheduledEvents(std::vector<ScheduledEvent> events)
{
    // A later list is ignored, so the one the audio thread may be walking is not freed and
    // nextScheduled stays valid.
    if (scheduled.load())
        return;
    // Counted from now.
    const int64_t now = blocks.load();
    // With 100 blocks already played, an event for block 3 becomes due at block 103.
    for (ScheduledEvent& e : events)
        e.block += now;
    // The list is complete and owned before its pointer is stored, so the audio thread cannot see
    // it half built.
    scheduledOwner = std::make_unique<std::vector<ScheduledEvent>>(std::move(events));
    scheduled.store(scheduledOwner.get());
}

void AudioClient::sendMidiEvents(int32_t frames)
{
    if (!plugin)
        return;
    auto* list = reinterpret_cast<vst::VstEvents*>(eventList.get());
    int32_t count = 0;
    if (const std::vector<ScheduledEvent>* pending = scheduled.load()) {
        const int64_t block = blocks.load(std::memory_order_relaxed);
        // The walk stops at the first event not yet due, so the list must be in block order. `<=`
        // also picks up events left over when an earlier block hit kMaxEvents.
        while (nextScheduled < pending->size() && (*pending)[nextScheduled].block <= block && count < kMaxEvents) {
            vst::VstMidiEvent& e = eventRecords[size_t(count)];
            std::memcpy(e.midiData, (*pending)[nextScheduled].bytes, 3);
            e.midiData[3] = 0;
            e.deltaFrames = 0;
            ++count;
            ++nextScheduled;
        }
    }
    // The input gets the count so far and returns the new total, so its events join the scheduled
    // ones in the same list.
    if (HostMidiInput* input = getHostMidiInput())
        count = input->fillVstEvents(list, count, kMaxEvents, {HostMidiInput::clockNow(), frames, sampleRate});
    if (count > 0) {
        list->numEvents = count;
        plugin->dispatch(vst::effProcessEvents, 0, 0, list);
    }
}

void AudioClient::process()
{
    AsioEngine* engine = getAsioEngine();
    if (!plugin || !engine)
        return;
    const int32_t frames = engine->getBufferSize();
    // Returning here also leaves the block counter alone, so scheduled events wait instead of
    // being skipped.
    if (frames > blockSize)
        return; // buffers not made for this size yet
    if (PluginManager* manager = getPluginManager())
        manager->updateTimeInfo(engine->getSamplePosition(), engine->getSystemTime(), -1.0, false);
    sendMidiEvents(frames);
    if (plugin->canProcessReplacing()) {
        plugin->processReplacing(inputs.data(), outputs.data(), frames);
    } else {
        // The older process() call adds to its outputs, so last block's samples would pile up
        // without this. processReplacing() overwrites them.
        for (float* b : outputs)
            std::memset(b, 0, sizeof(float) * size_t(frames));
        plugin->process(inputs.data(), outputs.data(), frames);
    }
    // Announce the routing this block reads; a change waits until it is done.
    OutputRouting* table = nullptr;
    // A swap may fall between the load and the announcement, and retire() may then have found the
    // table unused and deleted it. Reading the pointer again catches this; the loop ends only when
    // the announced table is still the current one.
    do {
        table = routing.load();
        routingInUse.store(table);
    } while (routing.load() != table);
    bool reached[AsioEngine::kMaxChannels] = {};
    // The first output to reach a channel in this block copies, later ones add.
    auto mix = [&](int32_t channel, const float* source, float gain) {
        float* target = (channel >= 0 && channel < AsioEngine::kMaxChannels) ? engine->getOutputBuffer(channel) : nullptr;
        if (!target)
            return;
        if (!reached[channel]) {
            for (int32_t f = 0; f < frames; ++f)
                target[f] = source[f] * gain;
            reached[channel] = true;
        } else {
            for (int32_t f = 0; f < frames; ++f)
                target[f] += source[f] * gain;
        }
    };
    for (int32_t i = 0; i < outputCount && i < table->getCount(); ++i) {
        const int32_t channel = table->getChannel(i);
        const float* source = outputs[size_t(i)];
        if (table->isMono(i) && channel >= 0) {
            // Equal power on both sides: 3 dB down on each.
            constexpr float kHalfPower = 0.70710678f;
            // Clearing and setting the low bit gives both channels of the pair: 4 or 5 yields 4
            // and 5.
            mix(channel & ~1, source, kHalfPower);
            mix(channel | 1, source, kHalfPower);
        } else {
            mix(channel, source, 1.0f);
        }
    }
    // Must follow the last use of `table`: from here on retire() may delete it.
    routingInUse.store(nullptr);
    // A channel no output reaches plays silence, not its last block.
    for (int32_t c = 0; c < engine->getOutputCount(); ++c)
        if (!reached[c])
            if (float* target = engine->getOutputBuffer(c))
                std::memset(target, 0, sizeof(float) * size_t(frames));
    blocks.fetch_add(1, std::memory_order_relaxed);
}

void AudioClient::setRouting(const OutputRouting& next)
{
    // The copy is made before the old table is retired, so `next` may refer to the current one.
    // The listener runs last and sees the new routing.
    OutputRouting* old = routing.exchange(new OutputRouting(next));
    retire(old);
    if (routingListener)
        routingListener(routingListenerContext);
}

void AudioClient::retire(OutputRouting* old)
{
    // The old table is already swapped out, so no later block can pick it up; the wait lasts at
    // most for the block under way.
    while (routingInUse.load() == old)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    delete old;
}

void AudioClient::activateRoutedOutputs()
{
    AsioEngine* engine = getAsioEngine();
    if (!engine)
        return;
    const bool wasRunning = engine->isEngineRunning();
    if (wasRunning)
        engine->stop();
    const OutputRouting& table = getRouting();
    // `n ^ 1` is the other channel of the pair. A mono output routed to 4 also plays on 5, which
    // has no float buffer unless it is active.
    for (int32_t n = 0; n < engine->getOutputCount(); ++n)
        engine->setOutputActive(n, table.isChannelUsed(n) || table.isChannelUsed(n ^ 1));
    if (wasRunning)
        engine->start();
}

void AudioClient::loadRouting()
{
    AsioEngine* engine = getAsioEngine();
    if (!engine)
        return;
    char name[32];
    engine->getDriverName(name, -1);
    OutputRouting next = getRouting();
    next.resetToDefaults();
    if (name[0])
        next.load(name);
    // The stored channels may exceed what this driver offers now, so clamping has to follow the
    // load.
    next.clampToChannels(engine->getOutputCount() - 1);
    setRouting(next);
    activateRoutedOutputs();
}

void AudioClient::saveRouting()
{
    AsioEngine* engine = getAsioEngine();
    if (!engine || engine->getCurrentDriverIndex() < 0 || !routing.load())
        return;
    char name[32];
    if (engine->getDriverName(name, -1))
        getRouting().save(name);
}

void AudioClient::onIdle()
{
    AsioEngine* engine = getAsioEngine();
    if (engine)
        engine->handleResetRequest();
}

bool startAudio(PluginInstance* plugin)
{
    auto* client = new AudioClient(plugin);
    auto* engine = new AsioEngine(client, false);
    std::string name = HostSettings::getString("KestrelAudio", "ASIO Driver").value_or("");
    if (name.empty())
        name = AsioEngine::kDefaultDriver;
    auto select = [engine](const std::string& driver) {
        const int32_t index = engine->findDriver(driver.c_str());
        // An unknown driver name falls back to the first driver.
        return engine->selectDriver(index < 0 ? 0 : index);
    };
    if (!select(name) && !select(AsioEngine::kDefaultDriver)) {
        // The engine drops its client before that is deleted, yet outlives it, because the
        // client's destructor still queries the engine.
        engine->setClient(nullptr);
        delete client;
        delete engine;
        return false;
    }
    // Done while the engine is stopped, so the outputs are activated without a stop and restart.
    client->loadRouting();
    engine->start();
    return true;
}

void stopAudio()
{
    AsioEngine* engine = getAsioEngine();
    // Stopping first ends the rendering that uses the client. The client then goes before the
    // engine, which its destructor needs to save the driver name and routing.
    if (engine)
        engine->stop();
    delete theClient;
    if (engine)
        engine->setClient(nullptr);
    delete engine;
}
