/*
 * Finds out whether a file is WAVE or AIFF, has a format handler deal with its header, and moves
 * sample frames between the handler's stream and the caller's buffers. Detection installs a
 * handler, tries to open the file with it and keeps the first one that succeeds. The header fields
 * then steer the transfers: dataOffset, length and bytesPerFrame bound the reads, while byteOrder
 * and sampleKind choose the conversion. Writing runs create(), writeSamples(), close(); the
 * writing flag set by create() makes close() finish the header. A file that is not open has no
 * ready stream, so the transfer functions refuse with -1.
 */
#include "sampler/files/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "sampler/files/AIFFFileHandler.h"
#include "sampler/files/IntFloatConverterGeneric.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/WaveFileHandler.h"

void AudioKeyInfo::clampLoops(int64_t length)
{
    for (int32_t* position :
         {&sustainLoopStart, &sustainLoopEnd, &releaseLoopStart, &releaseLoopEnd}) {
        // The comparison runs in 64 bits. With 1000 frames a position of 1200 becomes 999; with no
        // frames every position ends at 0.
        if (*position >= length)
            *position = int32_t(std::max<int64_t>(length - 1, 0));
        if (*position < 0)
            *position = 0;
    }
}

AudioFile::AudioFile(const VstPath& given, int32_t mode)
{
    path.assign(given);
    detectFormat(mode);
}

AudioFile::AudioFile(const VstPath& given, int32_t mode, const AudioFile& sameFile)
{
    path.assign(given);
    if (!adoptHeader(sameFile, mode))
        detectFormat(mode);
}

// Path, handler, open state and error are left out, as they belong to the single object and not to
// the file's header.
void AudioFile::copyHeader(const AudioFile& from)
{
    keyInfo = from.keyInfo;
    fileType = from.fileType;
    length = from.length;
    dataOffset = from.dataOffset;
    byteOrder = from.byteOrder;
    channels = from.channels;
    bitsPerSample = from.bitsPerSample;
    bytesPerFrame = from.bytesPerFrame;
    sampleRate = from.sampleRate;
    sampleKind = from.sampleKind;
    reservedValue = from.reservedValue;
}

bool AudioFile::adoptHeader(const AudioFile& sameFile, int32_t mode)
{
    // AIFF handlers keep a slice list of their own: those files are read anew.
    if (mode == 0 || sameFile.fileType != kTypeWave || !sameFile.handler || !sameFile.handler->isHeaderRead())
        return false;
    auto* wave = new WaveFileHandler(this);
    // Marked before the open, so that the handler takes the header as read and does not parse it
    // again.
    wave->setHeaderRead();
    dataOffset = sameFile.dataOffset; // where the opened stream is placed
    if (tryHandler(wave, (mode & 1) ? mode : kVstStreamRead)) {
        copyHeader(sameFile);
        clearError();
        return true;
    }
    // tryHandler() has already deleted the handler; the offset is taken back too, so the detection
    // that follows starts without it.
    dataOffset = 0;
    return false;
}

AudioFile::~AudioFile()
{
    // The handler must still exist here, because close() may have it update the header and then
    // closes its stream.
    close();
    delete handler;
}

std::string AudioFile::whyUnreadable(const char* nativePath)
{
    // O_NONBLOCK keeps the open from waiting when the path names a pipe without a writer.
    const int fd = nativePath ? ::open(nativePath, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? "You have no permission to read it." : "It cannot be opened.";
    struct stat info {};
    // Only a regular file's size says that it is empty; pipes and devices can report 0 as well.
    const bool empty = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
    ::close(fd);
    if (empty)
        return "The file is empty.";
    // Mode 0 runs the detection and closes the file again, yet the error and the frame count stay
    // available.
    AudioFile file(VstPath(nativePath), 0);
    if (file.getError() != kErrorNone && file.getErrorText()[0])
        return file.getErrorText();
    if (file.getFrameCount() <= 0)
        return "The file holds a header but no sound.";
    return "";
}

void AudioFile::clearError()
{
    error = kErrorNone;
    errorText[0] = 0;
}

void AudioFile::setError(Error code, const char* text)
{
    // Codes rise with how much they tell, and an equal code replaces the text. After
    // kErrorUnsupported (4) from one handler, kErrorNotRecognised (1) is dropped.
    if (code < error)
        return;
    error = code;
    std::snprintf(errorText, sizeof(errorText), "%s", text ? text : "");
}

void AudioFile::setHandler(AudioFileHandler* newHandler)
{
    // Installing the current handler again must do nothing, or it would be deleted and then kept
    // as a dangling pointer.
    if (newHandler == handler)
        return;
    delete handler;
    handler = newHandler;
}

// Takes ownership of the candidate in every case: on failure it is deleted, so the caller must not
// touch its pointer afterwards.
bool AudioFile::tryHandler(AudioFileHandler* candidate, int32_t mode)
{
    setHandler(candidate);
    if (candidate && open(mode))
        return true;
    setHandler(nullptr);
    return false;
}

bool AudioFile::detectFormat(int32_t mode)
{
    fileType = kTypeUnknown;
    clearError();
    auto asNewFile = [this] {
        // New files are WAVE files unless the caller installs another handler.
        clearError();
        setHandler(new WaveFileHandler(this));
        fileType = kTypeWave;
        return handler != nullptr;
    };
    // A file only read is asked whether it exists when it does not open:
    // a program of thousands of samples makes one system call less each.
    const bool onlyRead = (mode & kVstStreamRead) != 0 && (mode & kVstStreamWrite) == 0;
    if (!onlyRead && !path.exists())
        return asNewFile();

    // Detection has to read the header, so a mode without the read bit (0, or write alone) is
    // replaced by plain reading.
    const int32_t openWith = (mode & 1) ? mode : kVstStreamRead;
    const char* text = path.getTextPointer();
    const char* dot = text ? std::strrchr(text, '.') : nullptr;
    const char* slash = text ? std::strrchr(text, VstPath::kSeparator) : nullptr;
    // A dot counts only behind the last separator: "/kit.wav/snare" has no extension.
    const char* extension = (dot && (!slash || dot > slash)) ? dot + 1 : "";

    auto tryWave = [&] {
        if (!tryHandler(new WaveFileHandler(this), openWith))
            return false;
        fileType = kTypeWave;
        return true;
    };
    auto tryAiff = [&] {
        auto* aiff = new AIFFFileHandler(this);
        if (!tryHandler(aiff, openWith))
            return false;
        // The slice list is known only after the open has read the header, so the type is chosen
        // here.
        fileType = aiff->getSliceList().hasSlices ? kTypeAiffSlices : kTypeAiff;
        return true;
    };

    // The extension only decides which format is tried first, so a misnamed file is still found by
    // its content. The names "fxp" and "fxb" are refused without opening the file.
    bool found = false;
    if (strcasecmp(extension, "wav") == 0)
        found = tryWave() || tryAiff();
    else if (strcasecmp(extension, "aif") == 0 || strcasecmp(extension, "aiff") == 0)
        found = tryAiff() || tryWave();
    else if (strcasecmp(extension, "fxp") == 0 || strcasecmp(extension, "fxb") == 0)
        found = false;
    else
        found = tryWave() || tryAiff();

    if (!found && onlyRead && !path.exists())
        return asNewFile();
    if (!found) {
        setHandler(nullptr);
        // Carries the lowest error code, so a more precise reason left by a handler survives it.
        setError(kErrorNotRecognised, "The file is not a WAVE or AIFF file.");
        return false;
    }
    // Drops the reason left by a first handler that refused the file before the second accepted
    // it.
    clearError();
    // The handler stays installed after closing, so the getters go on answering from the header.
    if (mode == 0)
        close();
    return true;
}

bool AudioFile::open(int32_t mode)
{
    state &= ~kStateWriting;
    if (!handler)
        return false;
    if (isOpen() && openMode == mode)
        return true;
    const bool opened = handler->open(mode);
    // Set even when the open failed, because close() does nothing on a file not marked open and
    // the handler would not be closed.
    state |= kStateOpen;
    if (opened) {
        openMode = mode;
        return true;
    }
    close();
    return false;
}

bool AudioFile::create()
{
    if (!handler)
        return false;
    if (isOpen())
        return true;
    if (!handler->create())
        return false;
    state |= kStateOpen | kStateWriting;
    return true;
}

// Returns false when nothing was open, otherwise the result of the header update. The update needs
// the stream and so comes before the handler closes; the state is reset even if it fails.
bool AudioFile::close()
{
    if (!handler || !isOpen())
        return false;
    bool result = true;
    if (isWriting() && handler->getStream())
        result = handler->updateHeader();
    handler->close();
    state = 0;
    openMode = 0;
    return result;
}

VstFileStream* AudioFile::readyStream()
{
    if (!handler || !isOpen())
        return nullptr;
    return handler->getStream();
}

// Stereo frames of 6 bytes give 3; stereo frames of 5 bytes give 0, which callers treat as a
// format they cannot convert.
int32_t AudioFile::wholeSampleBytes() const
{
    // Frames whose size is no whole number of samples per channel (a writer's
    // setters disagreeing) are handled by no converter.
    if (channels <= 0 || bytesPerFrame <= 0 || bytesPerFrame % channels != 0)
        return 0;
    return bytesPerFrame / channels;
}

int64_t AudioFile::framesLeft()
{
    VstFileStream* stream = readyStream();
    if (!stream || bytesPerFrame <= 0)
        return 0;
    // Bytes in front of the data are header, never samples.
    const int64_t position = stream->tell();
    if (position < dataOffset)
        return 0;
    // With data at 44 and 100 frames of 4 bytes the end is 444: position 244 leaves 50 frames,
    // position 442 leaves none, as a partial frame does not count.
    const int64_t end = dataOffset + length * bytesPerFrame;
    return end > position ? (end - position) / bytesPerFrame : 0;
}

int32_t AudioFile::readFrames(int32_t byteCount, void* buffer)
{
    VstFileStream* stream = readyStream();
    if (!stream || !buffer || byteCount <= 0 || bytesPerFrame <= 0)
        return -1;
    // Rounds down to whole frames: 10 bytes with 4-byte frames read 8. A count below one frame
    // returns 0, not -1.
    const int64_t wanted = std::min<int64_t>(byteCount / bytesPerFrame, framesLeft()) * bytesPerFrame;
    if (wanted <= 0)
        return 0;
    const int64_t got = stream->read(buffer, wanted);
    if (got <= 0)
        return int32_t(got);
    return int32_t(got / bytesPerFrame);
}

int32_t AudioFile::readFramesNative(int32_t frames, void* buffer)
{
    VstFileStream* stream = readyStream();
    if (!stream || !buffer || frames <= 0 || bytesPerFrame <= 0)
        return -1;
    const int64_t wanted = std::min<int64_t>(frames, framesLeft()) * bytesPerFrame;
    if (wanted <= 0)
        return 0;
    const int64_t got = stream->read(buffer, wanted);
    if (got <= 0)
        return int32_t(got);
    const int32_t read = int32_t(got / bytesPerFrame);
    const int32_t sampleBytes = wholeSampleBytes();
    // Reversing the stored big-endian bytes gives native order on a little-endian machine. Samples
    // of 3 bytes keep their stored order.
    if (byteOrder && (sampleBytes == 2 || sampleBytes == 4)) {
        auto* bytes = static_cast<uint8_t*>(buffer);
        const int64_t samples = int64_t(read) * bytesPerFrame / sampleBytes;
        for (int64_t i = 0; i < samples; ++i, bytes += sampleBytes)
            std::reverse(bytes, bytes + sampleBytes);
    }
    return read;
}

int32_t AudioFile::writeSamples(int32_t frames, void* buffer)
{
    VstFileStream* stream = readyStream();
    if (!stream || !buffer || frames <= 0 || bytesPerFrame <= 0 || channels <= 0)
        return -1;
    const int32_t sampleBytes = wholeSampleBytes();
    const int64_t samples = int64_t(frames) * channels;
    // The buffer serves as work space: after the call it holds the bytes as stored, not the
    // caller's samples.
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (sampleBytes == 2 && byteOrder) {
        for (int64_t i = 0; i < samples; ++i)
            std::swap(bytes[2 * i], bytes[2 * i + 1]);
    } else if (sampleBytes == 3) {
        // Floats in, packed 24-bit out; packing forward never overtakes the reading.
        const float* values = static_cast<const float*>(buffer);
        for (int64_t i = 0; i < samples; ++i) {
            // The value must be taken into a local before packing, since the first output bytes
            // overlap it: value 0 lies in bytes 0 to 3 and is packed into 0 to 2, value 1 lies in
            // 4 to 7 and goes to 3 to 5.
            const int32_t value = floatToInt24(values[i]);
            uint8_t* out = bytes + 3 * i;
            if (byteOrder) {
                out[0] = uint8_t(value >> 16);
                out[1] = uint8_t(value >> 8);
                out[2] = uint8_t(value);
            } else {
                out[0] = uint8_t(value);
                out[1] = uint8_t(value >> 8);
                out[2] = uint8_t(value >> 16);
            }
        }
    }
    const int64_t written = stream->write(buffer, int64_t(frames) * bytesPerFrame);
    if (written <= 0)
        return int32_t(written);
    // Keeps the frame count in step with the data written, counting whole frames only.
    length += written / bytesPerFrame;
    return int32_t(written / bytesPerFrame);
}

int64_t AudioFile::seekFrame(int64_t frame)
{
    VstFileStream* stream = readyStream();
    if (!stream)
        return -1;
    // The target is not checked against the length; behind the last frame framesLeft() gives 0 and
    // the readers return 0.
    const int64_t result = stream->seek(dataOffset + frame * bytesPerFrame, 0);
    return result < 0 ? result : frame;
}

// Gives a byte position in the file, header included, whereas seekFrame() takes and returns
// frames.
int64_t AudioFile::tell()
{
    VstFileStream* stream = readyStream();
    return stream ? stream->tell() : -1;
}

int32_t AudioFile::readFloat(int32_t frames, float* buffer)
{
    VstFileStream* stream = readyStream();
    if (!stream || !buffer || frames <= 0 || bytesPerFrame < 1 || bytesPerFrame > 32 || channels <= 0)
        return -1;
    const int32_t sampleBytes = wholeSampleBytes();
    if (sampleBytes < 1 || sampleBytes > 4)
        return -1;
    const int64_t wanted = std::min<int64_t>(frames, framesLeft());
    if (wanted <= 0)
        return 0;
    // The raw bytes go to the end of the float area, so converting forward
    // writes each float only over bytes already converted.
    const int64_t floatBytes = wanted * channels * int64_t(sizeof(float));
    const int64_t rawBytes = wanted * bytesPerFrame;
    // For 100 stereo frames of 16 bits the floats take 800 bytes and the raw data 400, so raw
    // starts at byte 400. With 4-byte samples the shift is 0 and the conversion runs in place.
    uint8_t* raw = reinterpret_cast<uint8_t*>(buffer) + (floatBytes - rawBytes);
    const int64_t got = stream->read(raw, rawBytes);
    if (got <= 0)
        return int32_t(got);
    const int32_t read = int32_t(got / bytesPerFrame);
    IntFloatConverterGeneric::convertToFloat(raw, buffer, read * channels, sampleBytes, byteOrder != 0, sampleKind);
    return read;
}

int32_t AudioFile::readFloatChannel(int32_t frames, float* buffer, int32_t channel)
{
    // A mono file ignores the channel number, even one out of range.
    if (channels < 2)
        return readFloat(frames, buffer);
    VstFileStream* stream = readyStream();
    if (!stream || !buffer || channel < 0 || channel >= channels || frames <= 0 || bytesPerFrame < 1 ||
        bytesPerFrame > 32)
        return -1;
    const int32_t sampleBytes = wholeSampleBytes();
    if (sampleBytes < 1 || sampleBytes > 4)
        return -1;
    const int64_t wanted = std::min<int64_t>(frames, framesLeft());
    if (wanted <= 0)
        return 0;
    // The caller's buffer has room for one channel only: a stereo 24-bit frame takes 6 bytes
    // against the 4 of its one float. The raw frames therefore need a buffer of their own.
    std::vector<uint8_t> raw;
    try {
        raw.resize(size_t(wanted * bytesPerFrame));
    } catch (...) {
        return -1;
    }
    const int64_t got = stream->read(raw.data(), int64_t(raw.size()));
    if (got <= 0)
        return int32_t(got);
    const int32_t read = int32_t(got / bytesPerFrame);
    // Starts at the channel's first sample and steps by whole frames: channel 1 of a 16-bit stereo
    // file is read at bytes 2, 6, 10.
    const uint8_t* sample = raw.data() + channel * sampleBytes;
    for (int32_t i = 0; i < read; ++i, sample += bytesPerFrame)
        buffer[i] = sampleToFloat(sample, sampleBytes, byteOrder != 0, sampleKind);
    return read;
}
