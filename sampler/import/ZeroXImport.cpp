/*
 * Turns the slices of a groove into zones of a program. Both entry points lead to
 * importGrooveFile, which reads the groove, finds its audio file, builds the zones in a list of
 * its own and only then changes the program. Keys run upwards from the start key, and the velocity
 * band moves on when they come round to it again. The browser's preview uses the small helpers at
 * the end as well, so a change to them alters preview and import together.
 */
#include "sampler/import/ZeroXImport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "framework/foundation/FNPath.h"
#include "platform/Text.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/ZeroXFile.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

int32_t clampUnit127(int32_t value)
{
    return value < 0 ? 0 : value > 127 ? 127 : value;
}

// With a sampler the change goes through it, otherwise straight to the program. The zones are
// named and selected by the same split.
void nameZeroXProgram(VstSamplerPatch* program, VstSampler* sampler, const char* name)
{
    if (sampler)
        sampler->setPatchName(program, name);
    else
        program->setName(name);
}

// One slice made into a zone, not yet in the program.
struct BuiltSlice
{
    // Until addSample accepts it, the import must give it back with deleteSample.
    VstSample* zone;
    // Kept for the name, because skipped slices make the list position differ from the marker
    // index.
    int32_t marker;
};

int32_t importGrooveFile(const VstPath& path, VstSamplerPatch* program, VstSampler* sampler, ZoneRange& range,
                         bool merge, const std::vector<int32_t>* slices)
{
    if (!program || path.isEmpty() || path.isUrl())
        return 0;
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : program->getPool();
    if (!pool)
        return 0;
    auto* groove = new (std::nothrow) ZeroXFile();
    if (!groove)
        return 0;
    VstPath* wave = nullptr;
    // If the read fails, `wave` is still null and the groove alone has to be released.
    if (!groove->read(path) || !(wave = groove->findWaveFile(true))) {
        groove->removeReference();
        return 0;
    }
    // Read once for all slices. An audio file that cannot be opened counts 0 frames, which makes
    // every slice empty and leaves the program untouched.
    const int64_t frames = grooveAudioFrames(*wave);

    const int32_t markerCount = groove->getMarkerCount();
    // The division yields the number of bands: 17 markers give one band with `band` 127, 200 give
    // two with 63, and 300 give three with 42.
    const int32_t band = markerCount > 0 ? 127 / (markerCount / 129 + 1) : 127;
    if (range.keyLow == -1)
        range.keyLow = range.keyHigh = 36;
    const int32_t baseKey = grooveBaseKey(*groove);
    if (baseKey >= 0)
        range.keyLow = range.keyHigh = baseKey;
    // The remainder of a negative number is negative in C++, so 128 is added before the second
    // one: -3 becomes 125, while 60 stays 60.
    const int32_t startKey = ((range.keyLow % 128) + 128) % 128;
    int32_t velocityLow = 0;
    int32_t velocityHigh = band;
    // For 300 markers the bands are 0 to 42, 43 to 85 and 86 to 128, the last cut to 127 by the
    // clamp.
    auto nextBand = [&] {
        velocityLow = clampUnit127(velocityLow + band + 1);
        velocityHigh = clampUnit127(velocityHigh + band + 1);
    };

    // The zones are made aside first: the program changes only once there is
    // something to put in it.
    std::vector<BuiltSlice> built;
    int32_t used = 0;
    for (int32_t s = 0; s < markerCount - 1; ++s) {
        const int32_t key = (startKey + used) % 128;
        // A slice not picked, or empty in the audio file (its end not after
        // its start), still uses its key position: a dropped slice lands
        // where the whole groove puts it and where its node previews it.
        int64_t start = 0, end = 0;
        const bool picked = !slices || std::find(slices->begin(), slices->end(), s) != slices->end();
        if (!picked || !grooveSliceFrames(*groove, s, frames, start, end)) {
            // Skipped slices move the band on too, or later slices would land in the wrong one.
            // Slice 0 is exempt because it sits on the start key without having come round.
            if (s != 0 && key == startKey)
                nextBand();
            ++used;
            continue;
        }
        VstSample* zone = pool->newSample(program);
        // Without a further zone the loop ends, but those already built are still imported.
        if (!zone)
            break;
        VstSample::KeyRecord keys{key, key, velocityLow, velocityHigh};
        if (!zone->setSampleFile(wave, &keys, false, false)) {
            pool->deleteSample(zone);
            continue;
        }
        if (s != 0 && key == startKey)
            nextBand();
        zone->loadSample(false);
        zone->setSampleRange(double(start), double(end), zone->getRangeValue());
        // Must follow nextBand: `keys` was filled before the band could move, and this call sets
        // the final velocities.
        zone->setRanges(VstSample::Ranges{key, key, velocityLow, velocityHigh}, key);
        zone->releaseAudio(false);
        built.push_back({zone, s});
        ++used;
    }

    if (built.empty()) {
        wave->removeReference();
        groove->removeReference();
        return 0;
    }

    char name[VstPath::kTextSize] = {};
    path.getFileName(name);
    // Cuts at the last dot only, so "loop.v2.zgr" names the program "loop.v2".
    if (char* dot = std::strrchr(name, '.'))
        *dot = 0;
    if (!merge) {
        program->clear(false);
        nameZeroXProgram(program, sampler, name);
    } else if (program->getTotalSampleCount() == 0) {
        nameZeroXProgram(program, sampler, name);
    }
    size_t placed = 0;
    // `placed` stops at the first zone the program refuses, which divides the list into zones the
    // program has and zones to delete.
    for (; placed < built.size(); ++placed) {
        VstSample* zone = built[placed].zone;
        if (!program->addSample(zone))
            break;
        // Names are cut to the zone's field without splitting a character.
        char zoneName[64] = {};
        if (ZeroXFile::Marker* marker = groove->getMarker(built[placed].marker))
            platform::copyUtf8Field(zoneName, sizeof zoneName, marker->name);
        if (sampler) {
            sampler->setSampleName(zone, zoneName);
            sampler->setSampleSelected(zone, true, true);
            // Called for each zone, so the last one placed ends up as the edit sample.
            sampler->setEditSample(zone);
        } else {
            zone->setName(zoneName);
            zone->setSelected(true);
        }
    }
    // A full program takes no more.
    for (size_t rest = placed; rest < built.size(); ++rest)
        pool->deleteSample(built[rest].zone);
    // Loading and the notice to the sampler wait until all zones are placed and the surplus is
    // gone.
    program->loadSamples();
    if (sampler)
        sampler->programChanged(program, true);
    wave->removeReference();
    groove->removeReference();
    return used;
}

} // namespace

int32_t grooveBaseKey(const ZeroXFile& groove)
{
    // A base key outside the keyboard is no key: the drop's key is kept.
    const int32_t key = groove.getExtras();
    return key >= 0 && key <= 127 ? key : -1;
}

// In a file of 60000 frames, markers at 44100 and 100000 give 44100 to 60000. With both markers
// past the end, start and end are 60000 and the slice is refused. The last marker starts no slice,
// as no marker follows it.
bool grooveSliceFrames(const ZeroXFile& groove, int32_t index, int64_t frames, int64_t& start, int64_t& end)
{
    const ZeroXFile::Marker* from = groove.getMarker(index);
    const ZeroXFile::Marker* to = groove.getMarker(index + 1);
    if (!from || !to)
        return false;
    // Positions are unsigned frame offsets, whatever the reader keeps them in.
    const int64_t limit = std::max<int64_t>(frames, 0);
    // The step through uint32_t turns a stored -1 into 4294967295, which is then cut to the file's
    // end instead of counting as a position before its start.
    start = std::min<int64_t>(int64_t(uint32_t(from->position)), limit);
    end = std::min<int64_t>(int64_t(uint32_t(to->position)), limit);
    return end > start;
}

int64_t grooveAudioFrames(const VstPath& wave)
{
    auto* file = new (std::nothrow) AudioFile(wave, 1);
    if (!file)
        return 0;
    int64_t frames = 0;
    if (file->open(1)) {
        frames = file->getFrameCount();
        file->close();
    }
    file->removeReference();
    return frames;
}

int32_t importGroove(const FPath& path, VstSamplerPatch* program, VstSampler* sampler, ZoneRange& range, bool merge,
                     const std::vector<int32_t>* slices)
{
    if (!path.isTypeOf("FNPath"))
        return 0;
    const VstPathFromFNPath file(&path);
    return importGrooveFile(file, program, sampler, range, merge, slices);
}

// Wraps the text in an FNPath so that this import runs through importGroove as well; an empty text
// or a URL stops here.
int32_t importGrooveFromPath(const VstPath& path, VstSamplerPatch* program, VstSampler* sampler, ZoneRange& range,
                             bool merge, const std::vector<int32_t>* slices)
{
    const char* text = path.getTextPointer();
    if (!text || !*text || path.isUrl())
        return 0;
    const FNPath native(text, kPathFile);
    return importGroove(native, program, sampler, range, merge, slices);
}
