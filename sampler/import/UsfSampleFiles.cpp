#include "sampler/import/UsfSampleFiles.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/UProgressHook.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/IntFloatConverter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/WaveFileHandler.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfImportContext.h"
#include "sampler/import/UsfSamp.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"
#include "sampler/plugin/VstSampler.h"

namespace {

constexpr int64_t kBlockFrames = 32767;
constexpr int64_t kSpaceReserve = 1048576;
constexpr int32_t kMaxPreviewFrames = 441000;

void alert(const char* text)
{
    showQuestionAlert(translateText(text), translateText("OK"), nullptr);
}

void stopImport(UsfImportContext& context)
{
    if (context.hook)
        context.hook->setCanceled(true);
    context.canceled = true;
}

VstPath* convertedPathOf(UsfSamp* sample)
{
    return sample ? dynamic_cast<VstPath*>(sample->getConvertedFile()) : nullptr;
}

void rememberFile(UsfSamp* sample, const VstPath& path)
{
    if (!sample)
        return;
    sample->setConvertedFile(new VstPath(path));
    sample->setConverted(true);
}

// Bytes of one value the file holds: 24-bit voices keep their width, all
// others are written as 16-bit values.
int32_t fileBits(const UsfVoice& voice)
{
    return voice.getBitsPerSample() == 24 ? 24 : 16;
}

// Reads n frames of one stream from `first`, in reverse when asked. Frames
// past the sample's length are zero; answers the frames delivered, fewer
// than asked where the source itself ends early (a damaged file), whose
// frames are then never made up.
int64_t readStream(UsfStream* stream, bool floats, int64_t first, int64_t count, bool reverse, uint8_t* out)
{
    const int32_t channels = std::max<int32_t>(1, int32_t(stream->getChannels()));
    const size_t valueBytes = floats ? sizeof(float) : sizeof(int16_t);
    const size_t frameBytes = valueBytes * size_t(channels);
    std::memset(out, 0, size_t(count) * frameBytes);
    if (first < 0 || first > int64_t(UINT32_MAX))
        return 0;
    stream->setPosition(uint32_t(first));
    const int64_t inSample = std::clamp<int64_t>(int64_t(stream->getLength()) - first, 0, count);
    const int64_t got = floats ? stream->readFramesFloat(reinterpret_cast<float*>(out), int32_t(count))
                               : stream->readFrames16(reinterpret_cast<int16_t*>(out), int32_t(count));
    if (got < inSample)
        return reverse ? 0 : std::max<int64_t>(got, 0);
    if (reverse)
        for (int64_t i = 0, j = count - 1; i < j; ++i, --j)
            std::swap_ranges(out + i * frameBytes, out + (i + 1) * frameBytes, out + j * frameBytes);
    return count;
}

// The source frames of output frames a..b of one channel with its own loop
// values (a ping-pong loop unrolled); `count` receives the frames delivered.
void readChannel(const UsfVoice& voice, int32_t channel, UsfStream* stream, bool floats, int64_t a, int64_t b,
                 std::vector<uint8_t>& out, int64_t& count)
{
    const int64_t ls = voice.getLoopStart(channel);
    const int64_t le = voice.getLoopEnd(channel);
    int64_t from = a, to = b;
    bool reverse = false;
    if (voice.getLoopMode(channel) == 3 && le > ls) {
        if (a <= le) {
            to = std::min(b, le);
        } else if (a < 2 * le - ls + 1) {
            // The backward pass: output frame le + k plays le - k.
            const int64_t last = std::min(b, 2 * le - ls);
            from = 2 * le - last;
            to = 2 * le - a;
            reverse = true;
        } else {
            from = a - (le - ls);
            to = b - (le - ls);
        }
    }
    const int64_t wanted = to - from + 1;
    const int32_t channels = std::max<int32_t>(1, int32_t(stream->getChannels()));
    out.resize(size_t(wanted) * size_t(channels) * (floats ? sizeof(float) : sizeof(int16_t)));
    count = readStream(stream, floats, from, wanted, reverse, out.data());
}

std::string fileNameOf(const char* zoneName)
{
    std::string name = zoneName && *zoneName ? zoneName : "noName";
    for (char& c : name)
        if (c == '~')
            c = '_';
    // Whatever the name holds, the file stays inside the samples folder.
    std::vector<char> legal(name.begin(), name.end());
    legal.push_back(0);
    makeLegalFileName(legal.data());
    name = legal.data();
    if (name.find_first_not_of('.') == std::string::npos)
        name.assign(name.size(), '_');
    return name + ".wav";
}

bool freeSpaceBelow(const VstPath& file, uint64_t needed)
{
    std::string folder = file.getTextPointer() ? file.getTextPointer() : "";
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return false; // unknown free space: the write itself tells
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize) < needed;
}

// Moves the finished file to its name, never over a file that is there.
bool moveWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a link fails when the name is taken.
    if (::link(from, to) != 0)
        return false;
    ::unlink(from);
    return true;
}

// The voice's streams: one for a mono sample or a stereo sample, two for a pair.
bool makeStreams(UsfImportContext& context, const UsfVoice& voice, UsfSamp* sample, bool stereo, UsfStream* streams[2])
{
    streams[0] = streams[1] = nullptr;
    if (!context.importer)
        return false;
    if (stereo && voice.getSampleCount() == 2) {
        streams[0] = context.importer->makeSampleStream(voice.getSample(0));
        streams[1] = context.importer->makeSampleStream(voice.getSample(1));
        return streams[0] && streams[1];
    }
    streams[0] = context.importer->makeSampleStream(sample);
    return streams[0] != nullptr;
}

// The bytes a WAV file holds for n frames read by readUsfVoiceFrames.
void toFileBytes(std::vector<uint8_t>& buffer, int32_t n, int32_t channels, int32_t bits)
{
    if (bits != 24)
        return; // 16-bit values, stored as they are
    const auto* values = reinterpret_cast<const float*>(buffer.data());
    std::vector<uint8_t> packed(size_t(n) * size_t(channels) * 3);
    for (size_t i = 0; i < size_t(n) * size_t(channels); ++i) {
        const int32_t v = floatToInt24(values[i]);
        packed[3 * i] = uint8_t(v);
        packed[3 * i + 1] = uint8_t(v >> 8);
        packed[3 * i + 2] = uint8_t(v >> 16);
    }
    buffer.swap(packed);
}

// Whether the file gets one frame behind the voice's last, a copy of its
// loop start: a loop that runs to the last frame ends one behind it, and a
// zone's loop ends inside its file.
bool needsLoopGuard(const UsfVoice& voice, const UsfVoiceRange& range)
{
    return voice.isLooped() && range.end > 0 && range.loopEnd > range.loopStart && range.loopEnd >= range.end &&
           range.loopStart <= range.end;
}

// Frames f on of the file (at most a block): the voice's, and behind its
// last the loop guard.
int32_t readFileFrames(const UsfVoice& voice, UsfStream* const streams[2], std::vector<uint8_t>& buffer, int64_t f,
                       const UsfVoiceRange& range)
{
    if (f > range.end)
        return readUsfVoiceFrames(voice, streams[0], streams[1], buffer, range.loopStart, range.loopStart);
    return readUsfVoiceFrames(voice, streams[0], streams[1], buffer, f, std::min(f + kBlockFrames, range.end));
}

// Whether the file holds exactly what the voice would be written as: its
// format and every frame. A file of the user's that only shares the name
// and the size is so never taken for the voice's.
bool holdsVoice(UsfImportContext& context, const VstPath& path, const UsfVoice& voice, UsfSamp* sample, bool stereo,
                const UsfVoiceRange& range)
{
    const int32_t channels = stereo ? 2 : 1;
    const int32_t bits = fileBits(voice);
    const int64_t last = range.end + (needsLoopGuard(voice, range) ? 1 : 0);
    auto* file = new AudioFile(path, 0);
    bool same = file->detectFormat(kVstStreamRead) && file->open(kVstStreamRead) &&
                file->getFormatValue() == AudioFile::kTypeWave && file->getFrameCount() == last + 1 &&
                file->getChannelCount() == channels && file->getBitsPerSample() == bits &&
                file->getFrameSize() == channels * bits / 8 && file->getSampleRate() == float(voice.getSampleRate()) &&
                file->getFormatValue3() == AudioFile::kKindSigned && file->seekFrame(0) == 0;
    UsfStream* streams[2] = {nullptr, nullptr};
    try {
        same = same && makeStreams(context, voice, sample, stereo, streams);
        std::vector<uint8_t> ours, theirs;
        for (int64_t f = 0; same && f <= last;) {
            const int32_t n = readFileFrames(voice, streams, ours, f, range);
            if (n <= 0) {
                same = false;
                break;
            }
            toFileBytes(ours, n, channels, bits);
            theirs.resize(ours.size());
            same = file->readFrames(int32_t(theirs.size()), theirs.data()) == n &&
                   std::memcmp(ours.data(), theirs.data(), ours.size()) == 0;
            f += n;
        }
    } catch (...) {
        same = false;
    }
    delete streams[0];
    delete streams[1];
    file->close();
    file->removeReference();
    return same;
}

// Writes frames 0..e of the voice into a new WAV file at `path`.
bool writeWave(UsfImportContext& context, const VstPath& path, const UsfVoice& voice, UsfSamp* sample, bool stereo,
               UsfVoiceRange& range, int32_t rootKey, bool& libraryFailed, bool& sourceEmpty)
{
    const int32_t bits = fileBits(voice);
    const int32_t channels = stereo ? 2 : 1;
    auto* file = new AudioFile(path, 0);
    file->setHandler(new WaveFileHandler(file));
    file->setFileType(AudioFile::kTypeWave);
    file->setChannelCount(int16_t(channels));
    file->setBitsPerSample(int16_t(bits));
    file->setFrameSize(int16_t(channels * bits / 8));
    file->setSampleRate(float(voice.getSampleRate()));
    if (voice.isLooped()) {
        AudioKeyInfo& keys = file->getKeyInfo();
        keys.reset();
        keys.rootKey = int8_t(std::clamp(rootKey, 0, 127));
        keys.detune = int8_t(voice.getTune() & 0xFF);
        keys.lowKey = keys.highKey = 36;
        keys.lowVelocity = 0;
        keys.highVelocity = 127;
        keys.sustainLoopMode = 1;
        keys.sustainLoopStart = int32_t(range.loopStart);
        keys.sustainLoopEnd = int32_t(std::min(range.loopEnd, range.end) + 1);
        keys.writeInfo = 1;
    }
    if (!file->create()) {
        file->removeReference();
        return false;
    }

    UsfStream* streams[2] = {nullptr, nullptr};
    bool ok = false;
    try {
        ok = makeStreams(context, voice, sample, stereo, streams);
    } catch (...) {
        ok = false;
    }
    libraryFailed = !ok;

    std::vector<uint8_t> buffer;
    const int64_t last = range.end + (needsLoopGuard(voice, range) ? 1 : 0);
    int64_t f = 0;
    while (ok && f <= last) {
        int32_t n = 0;
        try {
            n = readFileFrames(voice, streams, buffer, f, range);
        } catch (...) {
            libraryFailed = true;
            ok = false;
            break;
        }
        if (n <= 0)
            break;
        if (file->writeSamples(n, buffer.data()) != n) {
            ok = false;
            break;
        }
        f += n;
    }
    delete streams[0];
    delete streams[1];
    // A source that ends early gives a shorter file; the zone ends with it.
    if (ok && f <= range.end) {
        if (f == 0)
            sourceEmpty = true, ok = false;
        range.end = f - 1;
    }
    ok = file->close() && ok;
    file->removeReference();
    return ok;
}

} // namespace

UsfVoiceRange readUsfVoiceRange(const UsfVoice& voice, int32_t channel)
{
    UsfVoiceRange r;
    r.start = voice.getSampleStart(channel);
    r.end = voice.getSampleEnd(channel);
    r.loopStart = voice.getLoopStart(channel);
    r.loopEnd = voice.getLoopEnd(channel);
    r.loopMode = voice.getLoopMode(channel);
    if (!voice.isExternalFile() && r.loopMode == 3 && r.loopEnd > r.loopStart) {
        r.end += r.loopEnd - r.loopStart;
        r.loopEnd = 2 * r.loopEnd - r.loopStart;
    }
    return r;
}

int32_t readUsfVoiceFrames(const UsfVoice& voice, UsfStream* left, UsfStream* right, std::vector<uint8_t>& buffer,
                           int64_t a, int64_t b)
{
    const bool floats = voice.getBitsPerSample() == 24;
    const size_t valueBytes = floats ? sizeof(float) : sizeof(int16_t);
    if (!left || b < a || b - a + 1 > INT32_MAX)
        return 0;
    std::vector<uint8_t> first, second;
    int64_t count = 0, countRight = 0;
    readChannel(voice, 0, left, floats, a, b, first, count);
    if (!right) {
        first.resize(size_t(count) * valueBytes * std::max<uint32_t>(1, left->getChannels()));
        buffer.swap(first);
        return int32_t(count);
    }
    readChannel(voice, 1, right, floats, a, b, second, countRight);
    // Both channels advance together: the shorter piece decides.
    count = std::min(count, countRight);
    const size_t leftFrame = valueBytes * std::max<uint32_t>(1, left->getChannels());
    const size_t rightFrame = valueBytes * std::max<uint32_t>(1, right->getChannels());
    buffer.assign(size_t(count) * 2 * valueBytes, 0);
    for (int64_t i = 0; i < count; ++i) {
        std::memcpy(buffer.data() + size_t(i) * 2 * valueBytes, first.data() + size_t(i) * leftFrame, valueBytes);
        std::memcpy(buffer.data() + size_t(i) * 2 * valueBytes + valueBytes, second.data() + size_t(i) * rightFrame,
                    valueBytes);
    }
    return int32_t(count);
}

std::string usfRateRefusal(const char* sampleName, uint32_t rate)
{
    char text[160];
    std::snprintf(text, sizeof text, "sample \"%s\" has an impossible sample rate (%u Hz)",
                  sampleName && *sampleName ? sampleName : "noName", unsigned(rate));
    return text;
}

bool makeUsfSampleFile(UsfImportContext& context, VstSample* zone, const UsfVoice& voice, UsfSamp* sample,
                       bool stereo, UsfVoiceRange& range)
{
    if (!zone || !sample)
        return false;
    if (sample->isConverted())
        return convertedPathOf(sample) != nullptr;

    if (voice.isExternalFile()) {
        char text[UsfImport::kPathSize] = {};
        UsfSamp* first = voice.getSample(0);
        if (!first || first->getFullPath(text, sizeof text) < 0)
            return false;
        // Drive separators of paths written elsewhere; the one after a drive letter stays.
        for (int32_t i = 0; text[i]; ++i)
            if (text[i] == ':' && i != 1)
                text[i] = '\\';
        VstPath path;
        path.setPath(text);
        if (context.typeCode == 15) {
            if (range.end <= 0 && path.exists()) {
                auto* file = new AudioFile(path, 0);
                if (file->detectFormat(kVstStreamRead))
                    range.end += file->getFrameCount();
                file->close();
                file->removeReference();
            }
        } else if (VstPath::classify(text) == VstPath::kKindRecord) {
            path.setPath((std::string("c:\\") + text).c_str());
        }
        rememberFile(sample, path);
        return true;
    }

    char zoneName[64] = {};
    zone->getName(zoneName);
    VstPath target(context.samplesFolder);
    if (target.isEmpty() || !target.append(fileNameOf(zoneName).c_str()))
        return false;

    if (range.end <= 0) {
        rememberFile(sample, target);
        return true;
    }

    const int32_t channels = stereo ? 2 : 1;
    const uint64_t needed = uint64_t(fileBits(voice) / 8) * uint64_t(range.end) * uint64_t(channels) + kSpaceReserve;
    if (freeSpaceBelow(target, needed)) {
        stopImport(context);
        if (!context.diskSpaceWarned) {
            context.diskSpaceWarned = true;
            alert("Not enough disk space to finish import!");
        }
        return false;
    }

    // A file of that name holding these very frames is the voice's, from an
    // earlier import; any other gets a numbered name beside it.
    if (target.exists()) {
        if (holdsVoice(context, target, voice, sample, stereo, range)) {
            rememberFile(sample, target);
            return true;
        }
        if (!target.makeUnique())
            return false;
    }

    // Written beside its name first: a failed write leaves no half file
    // under the name, and no file of the user's is written over.
    VstPath part(context.samplesFolder);
    char partName[VstPath::kTextSize] = {};
    target.getFileName(partName);
    if (!part.append((std::string(".") + partName + ".part").c_str()) || !part.makeUnique())
        return false;
    bool libraryFailed = false, sourceEmpty = false;
    const bool written =
        writeWave(context, part, voice, sample, stereo, range, zone->rootKey, libraryFailed, sourceEmpty);
    if (!written) {
        ::unlink(part.getTextPointer());
        // A sample whose frames the source does not hold makes no file; the other voices go on.
        if (sourceEmpty)
            return false;
        stopImport(context);
        if (libraryFailed)
            alert("Error during import: Crash in import library! ");
        else
            alert("Error during Import: Cannot write audio file!\nPlease verify that there is enough free disk space "
                  "available.");
        return false;
    }

    // The name was free a moment ago; one taken since gets the next number.
    bool moved = false;
    for (int32_t tries = 0; tries < 8 && !moved; ++tries) {
        if (tries > 0 && !target.makeUnique())
            break;
        moved = moveWithoutReplacing(part.getTextPointer(), target.getTextPointer());
        if (!moved && errno != EEXIST)
            break;
    }
    if (!moved) {
        ::unlink(part.getTextPointer());
        stopImport(context);
        alert("Error during Import: Cannot write audio file!\nPlease verify that there is enough free disk space "
              "available.");
        return false;
    }
    rememberFile(sample, target);
    return true;
}

void setUsfZoneRange(VstSample* zone, const UsfVoice& voice, UsfSamp* sample, const UsfVoiceRange& range)
{
    if (!zone)
        return;
    if (VstPath* file = convertedPathOf(sample))
        zone->setPath(file);
    if (range.loopMode == -2)
        zone->setLoopMode(0, 4);
    else if (range.loopMode == -3)
        zone->setLoopMode(0, 3);
    // Without a range of its own an outside file plays to its end.
    double end = zone->sampleEnd;
    // A loop to the last frame ends on the guard behind it, which the zone
    // then plays to: a zone's loop ends within its range.
    const bool guarded = !voice.isExternalFile() && needsLoopGuard(voice, range);
    if (range.start < range.end)
        end = double(range.end + (guarded ? 1 : 0));
    else if (voice.isExternalFile())
        end = DBL_MAX;
    zone->setSampleRange(double(range.start), end, zone->getRangeValue());

    int64_t ls = range.loopStart, le = range.loopEnd;
    if (le > ls) {
        const uint32_t fade = voice.getLoopFade(-1);
        if (ls < range.start)
            ls = range.start;
        // The end is the last frame the zone plays: a loop may run to it.
        if (range.end > 1 && le > range.end)
            le = range.end;
        if (le > ls) {
            for (int32_t i = 0; i < 2; ++i) {
                zone->setLoopStart(i, double(ls));
                zone->setLoopEnd(i, double(le + 1));
                zone->setLoopFade(i, int32_t(fade / 100));
            }
            if (voice.isLooped()) {
                int32_t first = 0, second = 0;
                switch (range.loopMode) {
                case 1:
                case 2: first = 1, second = 1; break;
                case 3:
                case 4: first = 1, second = 0; break;
                default: break;
                }
                zone->setLoopMode(0, first);
                zone->setLoopMode(1, second);
            }
        }
    }
}

bool previewUsfVoice(UsfImportContext& context, UsfVoice* voice, float position, float volume, bool loop)
{
    if (!voice || voice->getSampleCount() == 0 || voice->getChannelCount() == 0 || !context.sampler ||
        !context.importer)
        return false;
    try {
        const int64_t s = voice->getSampleStart(0);
        const int64_t e = voice->getSampleEnd(0);
        const int64_t g = int64_t(double(e - s) * double(position));
        int64_t n = std::min<int64_t>(e + 1 - s - g, kMaxPreviewFrames);
        if (n <= 0)
            return false;
        const int32_t streams = voice->getSampleCount() == 2 ? 2 : 1;
        const int32_t channels = streams == 2 ? 2 : std::clamp(voice->getChannelCount(), 1, 2);
        std::vector<float> frames(size_t(n) * size_t(channels), 0.0f);
        std::vector<int16_t> values;
        for (int32_t k = 0; k < streams; ++k) {
            UsfStream* stream = context.importer->makeSampleStream(voice->getSample(k));
            if (!stream)
                return false;
            const int32_t own = std::max<int32_t>(1, int32_t(stream->getChannels()));
            values.assign(size_t(n) * size_t(own), 0);
            stream->setPosition(uint32_t(s + g));
            stream->readFrames16(values.data(), int32_t(n));
            delete stream;
            for (int64_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < (streams == 2 ? 1 : std::min(own, channels)); ++c)
                    frames[size_t(i) * size_t(channels) + size_t(streams == 2 ? k : c)] =
                        float(values[size_t(i) * size_t(own) + size_t(c)]) * 0.0000305185f;
        }
        const int64_t ls = voice->getLoopStart(0), le = voice->getLoopEnd(0);
        const int32_t loopStart = voice->isLooped() ? int32_t(ls - s) : int32_t(std::max<int64_t>(le - s, 0));
        const int32_t loopEnd = int32_t(std::max<int64_t>(le - s, 0));
        return context.sampler->startAudition(frames.data(), channels, loopStart, loopEnd, int32_t(n),
                                              volume * volume * volume, loop);
    } catch (...) {
        return false;
    }
}
