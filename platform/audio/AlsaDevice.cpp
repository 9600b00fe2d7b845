// ALSA PCM devices behind the ring-buffer interface of AudioDevice.h. The
// ring is ours; the device is fed from it (playback) or drained into it
// (capture) whenever the cursors are read, and the hardware pointer gives the
// play or capture cursor.

#include "platform/audio/AlsaDevice.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform::audio {

namespace {

// ALSA's own buffer: short, since our ring holds the real latency.
constexpr unsigned kAlsaBufferMs = 60;

// Playback data goes from the ring through pump and move to the PCM, capture data the other way.
// There is no thread here: frames move only when start or cursors calls pump, so a playback caller
// that polls too rarely lets the queued lead run out and causes an xrun. Owns the PCM handle from
// construction on.
class AlsaRing final : public RingBuffer
{
public:
    AlsaRing(const Format& format, std::uint32_t bytes, snd_pcm_t* pcm, Direction dir, snd_pcm_uframes_t alsaFrames)
        : RingBuffer(format, bytes), pcm(pcm), dir(dir)
    {
        // Samples are 16 bits, so a stereo frame takes 4 bytes.
        frameBytes = format.channels * 2u;
        // Used as a divisor in cursors and move, so it must not be zero; createBuffer refuses a
        // ring shorter than one frame.
        ringFrames = bytes / frameBytes;
        // What is kept queued in ALSA ahead of the play cursor.
        lead = std::min<std::uint64_t>(alsaFrames * 2 / 3, ringFrames / 4);
    }
    ~AlsaRing() override
    {
        stop();
        snd_pcm_close(pcm);
    }

    HResult start() override
    {
        if (running)
            return kSOk;
        // Needed on every start, since a stop leaves the PCM in a state that takes no transfers.
        if (snd_pcm_prepare(pcm) < 0)
            return kAudioDeviceLost;
        // Capture has to be started by hand, because no write will set it going; playback is
        // started in pump once frames are queued.
        if (dir == Direction::Capture && snd_pcm_start(pcm) < 0)
            return kAudioDeviceLost;
        running = true;
        // Fills the lead at once rather than waiting for the first poll.
        if (dir == Direction::Playback)
            pump();
        return kSOk;
    }

    void stop() override
    {
        if (!running)
            return;
        // Drops what is still queued without playing it. fedFrame is not moved back, so a later
        // start goes on from where feeding ended.
        snd_pcm_drop(pcm);
        running = false;
    }

    bool isRunning() const override { return running; }

    bool cursors(std::uint32_t& primary, std::uint32_t& safe) override
    {
        // Frames are moved first, so the cursors below reflect the state after this transfer.
        if (running && !pump())
            return false;
        if (dir == Direction::Playback) {
            // Stays 0 when stopped or when the delay cannot be read; both cursors then stand at
            // the feed position.
            snd_pcm_sframes_t delay = 0;
            if (!running || snd_pcm_delay(pcm, &delay) < 0 || delay < 0)
                delay = 0;
            // The delay counts frames written but not yet heard. With fedFrame 5000, a delay of
            // 1200 and a stereo ring of 4800 frames, 3800 were played: primary is 15200 and safe,
            // wrapped to frame 200, is 800.
            const std::uint64_t played = fedFrame > std::uint64_t(delay) ? fedFrame - std::uint64_t(delay) : 0;
            primary = std::uint32_t(played % ringFrames) * frameBytes;
            safe = std::uint32_t(fedFrame % ringFrames) * frameBytes;
        } else {
            primary = safe = std::uint32_t(fedFrame % ringFrames) * frameBytes;
        }
        return true;
    }

    std::uint32_t xruns() const override { return xrunCount; }

private:
    // Moves frames between ring and device; recovers from an xrun once.
    bool pump()
    {
        // The second pass repeats the query after a recovery. If that fails too but recovers
        // again, nothing is moved and the next poll carries on.
        for (int attempt = 0; attempt < 2; ++attempt) {
            snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
            if (avail < 0) {
                if (!recover(int(avail)))
                    return false;
                continue;
            }
            if (dir == Direction::Playback) {
                snd_pcm_sframes_t delay = 0;
                if (snd_pcm_delay(pcm, &delay) < 0)
                    delay = 0;
                const std::uint64_t queued = std::uint64_t(std::max<snd_pcm_sframes_t>(delay, 0));
                // Tops the queue up to the lead and no further, so the ring beyond the write
                // cursor stays free for the caller to change. With a lead of 1200 and 900 queued
                // it asks for 300, or less if ALSA has less room.
                const std::uint64_t want = std::min<std::uint64_t>(queued < lead ? lead - queued : 0,
                                                                    std::uint64_t(avail));
                if (!move(want))
                    return false;
                // After a prepare or a recovered xrun the PCM waits in the prepared state; a PCM
                // that already runs is left alone.
                if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED && fedFrame > 0)
                    snd_pcm_start(pcm);
            } else if (!move(std::uint64_t(avail))) {
                return false;
            }
            return true;
        }
        return true;
    }

    // Up to `want` frames between the ring and the device, wrapping at the
    // ring's end; false when the device is lost.
    bool move(std::uint64_t want)
    {
        while (want > 0) {
            // fedFrame counts up without wrapping; only its remainder is a ring position. At frame
            // 4700 of 4800, a wish for 300 frames is split into 100 and then 200.
            const std::uint64_t pos = fedFrame % ringFrames;
            const std::uint64_t count = std::min<std::uint64_t>(want, ringFrames - pos);
            std::uint8_t* at = ring.data() + pos * frameBytes;
            const snd_pcm_sframes_t n =
                dir == Direction::Playback ? snd_pcm_writei(pcm, at, count) : snd_pcm_readi(pcm, at, count);
            // The PCM is opened non-blocking, so this only means no room or no data right now; the
            // rest waits for the next pump.
            if (n == -EAGAIN)
                break;
            // fedFrame has not moved for the failed call, so the next pump takes up at the same
            // ring position.
            if (n < 0)
                return recover(int(n));
            fedFrame += std::uint64_t(n);
            want -= std::uint64_t(n);
        }
        return true;
    }

    // Brings the PCM back after an underrun, overrun or suspend and counts it. Other errors that
    // snd_pcm_recover cannot handle come back as false, which callers report as a lost device.
    bool recover(int error)
    {
        if (error == -EPIPE || error == -ESTRPIPE)
            ++xrunCount;
        if (snd_pcm_recover(pcm, error, 1) < 0)
            return false;
        // Recovery leaves the PCM prepared, and capture would record nothing until started again.
        if (dir == Direction::Capture)
            snd_pcm_start(pcm);
        return true;
    }

    snd_pcm_t* pcm;
    Direction dir;
    std::uint32_t frameBytes = 0;
    std::uint64_t ringFrames = 0;
    // Frames to keep queued: with 2880 ALSA frames and a ring of 4800, the smaller of 1920 and
    // 1200, so 1200.
    std::uint64_t lead = 0;
    // Total frames moved since construction, in either direction.
    std::uint64_t fedFrame = 0;
    std::uint32_t xrunCount = 0;
    bool running = false;
};

snd_pcm_stream_t streamOf(Direction dir)
{
    return dir == Direction::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// Sets the hardware parameters; with `commit` false only tests them.
bool configure(snd_pcm_t* pcm, const Format& format, bool commit, snd_pcm_uframes_t* bufferFrames)
{
    snd_pcm_hw_params_t* params = nullptr;
    // Allocated on the stack, so no return path has to free it.
    snd_pcm_hw_params_alloca(&params);
    // The ring's layout is fixed, so access, sample format and channels must match exactly; the
    // last 0 asks for the exact rate, not a near one.
    if (snd_pcm_hw_params_any(pcm, params) < 0 ||
        snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, params, format.channels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, params, format.rate, 0) < 0)
        return false;
    // A test stops before the parameters reach the device, and bufferFrames may be null for it.
    if (!commit)
        return true;
    // At 44100 Hz this asks for 2646 frames, with periods of 661.
    snd_pcm_uframes_t frames = snd_pcm_uframes_t(format.rate) * kAlsaBufferMs / 1000;
    snd_pcm_hw_params_set_buffer_size_near(pcm, params, &frames);
    snd_pcm_uframes_t period = frames / 4;
    snd_pcm_hw_params_set_period_size_near(pcm, params, &period, nullptr);
    if (snd_pcm_hw_params(pcm, params) < 0)
        return false;
    // The device may have settled on another size than asked for, and the lead is worked out from
    // the real one.
    snd_pcm_hw_params_get_buffer_size(params, &frames);
    *bufferFrames = frames;
    return true;
}

} // namespace

bool AlsaDevice::supportsFormat(const Format& format)
{
    if (format.bits != 16 || format.channels < 1)
        return false;
    snd_pcm_t* pcm = nullptr;
    // A device that cannot be opened, for example because it is in use, also counts as not
    // supporting the format.
    if (snd_pcm_open(&pcm, pcmName.c_str(), streamOf(dir), SND_PCM_NONBLOCK) < 0)
        return false;
    const bool ok = configure(pcm, format, false, nullptr);
    snd_pcm_close(pcm);
    return ok;
}

// The open PCM passes to the AlsaRing, which closes it; a failure before that must close it here.
std::unique_ptr<RingBuffer> AlsaDevice::createBuffer(const Format& format, std::uint32_t bytes, HResult* result)
{
    auto fail = [&](HResult code) -> std::unique_ptr<RingBuffer> {
        if (result)
            *result = code;
        return nullptr;
    };
    const std::uint32_t frameBytes = format.channels * 2u;
    // The order matters: the channel check comes before the remainder, which would otherwise
    // divide by zero.
    if (format.bits != 16 || format.channels < 1 || bytes < frameBytes || bytes % frameBytes != 0)
        return fail(kAudioBadFormat);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, pcmName.c_str(), streamOf(dir), SND_PCM_NONBLOCK) < 0)
        return fail(kAudioNoDriver);
    snd_pcm_uframes_t alsaFrames = 0;
    if (!configure(pcm, format, true, &alsaFrames)) {
        snd_pcm_close(pcm);
        return fail(kAudioBadFormat);
    }
    if (result)
        *result = kSOk;
    return std::make_unique<AlsaRing>(format, bytes, pcm, dir, alsaFrames);
}

// Entry i of names belongs to entry i of the result, which Device::open relies on; names may be
// null.
std::vector<DeviceInfo> AlsaDevice::list(Direction dir, std::vector<std::string>* names)
{
    std::vector<DeviceInfo> devices;
    if (access("/dev/snd", F_OK) != 0)
        return devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return devices;
    for (void** h = hints; *h; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* desc = snd_device_name_get_hint(*h, "DESC");
        char* ioid = snd_device_name_get_hint(*h, "IOID");
        // A hint without IOID serves both directions.
        const bool directionFits = !ioid || std::strcmp(ioid, dir == Direction::Playback ? "Output" : "Input") == 0;
        // One entry per card device: the hardware entries, taken through the
        // plug layer so any rate and channel count the card lacks is converted.
        if (name && directionFits && std::strncmp(name, "hw:", 3) == 0) {
            DeviceInfo info;
            // "hw:CARD=x,DEV=0" becomes "plughw:CARD=x,DEV=0"; the id is hashed from this longer
            // name.
            const std::string pcmName = std::string("plug") + name;
            info.id = deviceIdForAlsaName(pcmName);
            std::string text = desc ? desc : name;
            std::replace(text.begin(), text.end(), '\n', ' ');
            info.name = text;
            // Fixed values, not asked of the card; supportsFormat does the real test.
            info.maxChannels = 2;
            info.minRate = 8000;
            info.maxRate = 192000;
            devices.push_back(info);
            if (names)
                names->push_back(pcmName);
        }
        free(name);
        free(desc);
        free(ioid);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

} // namespace platform::audio
