/*
 * Builds a small sampler for the voice tests: it writes 16-bit WAVE files, opens them as zones of
 * a program node and renders notes on them block by block into plain vectors. A test adds zones,
 * assigns the node to a part, waits until the start of each opened file is in the page cache, and
 * only then sends notes and renders. The engine keeps its zones and opened files in two lists,
 * which the destructor empties after the voices are gone.
 */
#include "VoiceTestSupport.h"

#include <cstdio>

#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/files/VstPath.h"

namespace voicetest {

bool writeWave(const std::string& path, const WaveSpec& spec)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, out); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, out); };
    // Two bytes per sample: 3000 stereo frames give 12000 data bytes, and a RIFF size of 12036, as
    // that field counts everything after its own first 8 bytes.
    const uint32_t dataBytes = uint32_t(spec.frames * spec.channels * 2);
    std::fwrite("RIFF", 1, 4, out);
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(16);
    put16(1);
    put16(uint16_t(spec.channels));
    put32(44100);
    put32(uint32_t(44100 * spec.channels * 2));
    put16(uint16_t(spec.channels * 2));
    put16(16);
    std::fwrite("data", 1, 4, out);
    put32(dataBytes);
    for (int64_t f = 0; f < spec.frames; ++f)
        for (int32_t c = 0; c < spec.channels; ++c) {
            // A positive period writes the same sine to every channel, peaking at 16000; otherwise
            // each sample comes from floatAt, so channels can differ.
            const int16_t v = spec.sinePeriod > 0.0
                                  ? int16_t(std::lround(std::sin(2.0 * M_PI * double(f) / spec.sinePeriod) * 16000.0))
                                  : int16_t(std::lround(floatAt(f, c) * 32768.0f));
            std::fwrite(&v, 2, 1, out);
        }
    // Closing flushes what is still buffered, so a write failing that late also returns false.
    return std::fclose(out) == 0;
}

Engine::Engine(int32_t voiceCount, int32_t size, int32_t outputs) : blockSize(size)
{
    host.outputs = outputs;
    effect.numOutputs = outputs;
    for (auto& group : host.groups)
        group = std::make_unique<VoiceGroup>(&host.nodePool, 128);
    host.programs[0] = &program;
    // The voices keep working with the host, effect and pool handed over here, so the groups and
    // the first program are set before.
    voices = std::make_unique<VstSamplerVoices>(&host, &effect, &pool, voiceCount, 44100.0, size);
    out.assign(size_t(outputs), std::vector<float>(size_t(size)));
    // These pointers stay valid only while no buffer in out is resized.
    for (auto& buffer : out)
        outPointers.push_back(buffer.data());
}

Engine::~Engine()
{
    // Voices go first, since they may still play from the zones and files released below.
    voices->killAllVoices();
    voices->collectRetiredZones();
    voices.reset();
    for (VstSample* zone : zones) {
        zone->audioFile = nullptr;
        pool.deleteSample(zone);
    }
    for (SampleAudioFileNewDs* file : files) {
        file->unpinAllPages();
        SampleAudioFileNewDs::Manager::instance().releaseFile(file);
    }
}

VstSample* Engine::addZone(const WaveSpec& spec, int32_t lo, int32_t hi, int32_t root, TestNode* node)
{
    if (!node)
        node = &program;
    // The counter gives each zone its own file, even when two specs are equal.
    const std::string path = dir.path() + "/zone" + std::to_string(fileCount++) + ".wav";
    if (!writeWave(path, spec))
        return nullptr;
    VstSample* zone = pool.newSample(node);
    zone->keyLow = lo;
    zone->keyHigh = hi;
    zone->velocityLow = 0;
    zone->velocityHigh = 127;
    zone->rootKey = root;
    zone->channelCount = spec.channels;
    zone->sampleStart = 0.0;
    // The end is the last frame's index, not the count: 2999 for 3000 frames.
    zone->sampleEnd = double(spec.frames - 1);
    zone->velocityAmount = 0.0f;
    zone->renderMode = spec.channels == 1 ? 0 : spec.channels == 2 ? 3 : 6;
    // Plain playback: no envelopes, filter or modulation unless a test asks.
    zone->ampEnvelopeOn = 0;
    zone->filterOn = 0;
    zone->filterModulated = 0;
    zone->usageCopy = 0;
    zone->owner = node;
    node->zones.push_back(zone);
    // Listed before the file is opened, so the destructor deletes the zone even if opening yields
    // null.
    zones.push_back(zone);
    SampleAudioFileNewDs* file = SampleAudioFileNewDs::Manager::instance().openFile(VstPath(path.c_str()), zone);
    if (file) {
        files.push_back(file);
        file->updateLayout(false, true);
    }
    zone->audioFile = file;
    return zone;
}

void Engine::assign(int32_t part, TestNode* node)
{
    host.programs[part] = node;
    voices->setPartProgram(part, node, true);
}

bool Engine::waitPreloaded()
{
    return waitUntil([&] {
        CacheReadEpoch::Section section;
        auto* cache = SampleAudioFileNewDs::Manager::instance().getCache();
        for (SampleAudioFileNewDs* file : files) {
            // Half a second: the tests render faster than real time, so
            // what they play must be in memory before the note starts (a
            // page that is not there when read ends the voice).
            const int32_t perPage = std::max(file->getFramesPerPage(), 1);
            // With 4096 frames to a page this is 22050 / 4096 + 2 = 7 pages, or fewer if the file
            // is shorter.
            const int32_t pages = std::min(file->getPageCount(), 22050 / perPage + 2);
            for (int32_t page = 0; page < pages; ++page) {
                PageKey key({file->getFileId(), page});
                if (!cache || !cache->contains(&key))
                    return false;
            }
        }
        return true;
    });
}

void Engine::render(int32_t frames)
{
    // Clears whole buffers, even when fewer frames are rendered; frames must not exceed the block
    // size given to the constructor.
    for (auto& buffer : out)
        std::fill(buffer.begin(), buffer.end(), 0.0f);
    voices->render(nullptr, outPointers.data(), frames);
}

void Engine::noteOn(int32_t part, int32_t key, int32_t velocity, int32_t offset)
{
    voices->noteOn(part, key, velocity, offset, -1);
}

void Engine::noteOff(int32_t part, int32_t key, int32_t offset)
{
    voices->noteOff(part, key, offset, false);
}

std::vector<VstSamplerVoice*> Engine::active() const
{
    std::vector<VstSamplerVoice*> list;
    for (Voice* v = voices->getActiveHead(); v; v = v->getNext())
        list.push_back(static_cast<VstSamplerVoice*>(v));
    return list;
}

} // namespace voicetest
