#pragma once
// Joins the plug-in to the ASIO engine: holds the plug-in's buffers, renders
// one block per buffer switch and plays every plug-in output on the driver
// channel its routing names. The routing is published to the audio thread by
// one pointer swap; the old one goes only after the block that used it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/app/AsioEngine.h"
#include "platform/vst/Vst2.h"

class PluginInstance;

// Which driver channel each plug-in output plays on.
class OutputRouting
{
public:
    explicit OutputRouting(PluginInstance* plugin);
    // `mono` marks the outputs that play on both channels of their pair.
    OutputRouting(std::string pluginName, std::vector<int32_t> defaults, std::vector<uint8_t> mono = {});

    int32_t getCount() const { return int32_t(current.size()); }
    int32_t getChannel(int32_t output) const { return current[size_t(output)]; }
    int32_t getDefault(int32_t output) const { return defaults[size_t(output)]; }
    void setChannel(int32_t output, int32_t channel) { current[size_t(output)] = channel; }
    // A mono output: heard on both channels of its channel's pair, 3 dB down.
    bool isMono(int32_t output) const { return size_t(output) < mono.size() && mono[size_t(output)]; }
    bool isChannelUsed(int32_t channel) const;
    void resetToDefaults() { current = defaults; }
    void clampToChannels(int32_t lastChannel);
    bool save(const char* driverName) const;
    void load(const char* driverName);
    const std::string& getPluginName() const { return pluginName; }

private:
    std::string pluginName;
    std::vector<int32_t> current;
    std::vector<int32_t> defaults;
    std::vector<uint8_t> mono;
};

class AudioClient final : public IAudioClient
{
public:
    static constexpr int32_t kMaxEvents = 4096;

    explicit AudioClient(PluginInstance* plugin);
    ~AudioClient();
    AudioClient(const AudioClient&) = delete;
    AudioClient& operator=(const AudioClient&) = delete;

    void formatChanged(int32_t blockSize, double sampleRate) override;
    void outputsChanged(bool reset) override;
    void start() override;
    void stop() override;
    void process() override;

    // GUI thread: the routing as it stands, and a change published to the
    // audio thread (the engine need not stop).
    const OutputRouting& getRouting() const { return *routing.load(); }
    void setRouting(const OutputRouting& next);
    // GUI thread: told after every routing change (the settings dialog's
    // matrix follows it); one listener, null for none.
    using RoutingListener = void (*)(void* context);
    void setRoutingListener(RoutingListener listener, void* context)
    {
        routingListener = listener;
        routingListenerContext = context;
    }
    void activateRoutedOutputs();
    void loadRouting();
    void saveRouting();
    // The framework's idle: a driver reset asked for on the audio side.
    void onIdle();

    PluginInstance* getPlugin() const { return plugin; }
    double getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    // Notes played at given blocks (counted from the hand-over), for
    // tests that drive the host without MIDI ports. Handed to the audio
    // thread by one pointer; only the first list counts.
    struct ScheduledEvent
    {
        int64_t block;
        uint8_t bytes[3];
    };
    void setScheduledEvents(std::vector<ScheduledEvent> events);
    int64_t getBlockCount() const { return blocks.load(); }

private:
    void allocateBuffers();
    void freeBuffers();
    // The test hook's notes, then the host MIDI input's, into the plug-in.
    void sendMidiEvents(int32_t frames);
    // Retires `old` once the audio thread no longer uses it.
    void retire(OutputRouting* old);

    PluginInstance* plugin;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    std::atomic<OutputRouting*> routing;
    // The routing the audio thread reads in the current block (null between blocks).
    std::atomic<OutputRouting*> routingInUse{nullptr};
    int32_t blockSize = 0;
    double sampleRate = 44100.0;
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    std::vector<vst::VstMidiEvent> eventRecords;
    std::unique_ptr<uint8_t[]> eventList;
    std::unique_ptr<std::vector<ScheduledEvent>> scheduledOwner;
    std::atomic<const std::vector<ScheduledEvent>*> scheduled{nullptr};
    size_t nextScheduled = 0;
    std::atomic<int64_t> blocks{0};
    RoutingListener routingListener = nullptr;
    void* routingListenerContext = nullptr;
};

AudioClient* getAudioClient();
// Brings the audio side up with the stored driver (false: none could be
// selected) and down again.
bool startAudio(PluginInstance* plugin);
void stopAudio();
