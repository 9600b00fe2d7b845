#pragma once
// One audio file on disk as the sampler sees it: its sample format, its
// length, where the frames begin, and the instrument record (keys, velocities,
// loops) stored beside them. A format handler (WAVE or AIFF/AIFC) parses and
// writes the header; the file object reads frames raw, in native byte order or
// as floats, and writes frames. Readers never go past the sample data that the
// file really holds: a header that promises more is clamped to the bytes present.

#include <cstdint>
#include <string>

#include "sampler/files/VstPath.h"

class AudioFileHandler;

// The instrument record of an audio file. Loop ends are exclusive.
struct AudioKeyInfo
{
    int8_t rootKey = 36;
    int8_t detune = 0;
    int8_t lowKey = 36;
    int8_t highKey = 36;
    int8_t lowVelocity = 0;
    int8_t highVelocity = 127;
    int16_t gain = 0;
    int32_t sustainLoopMode = 0; // 0 none, 1 forward, 2 forward and backward
    int32_t sustainLoopStart = 0;
    int32_t sustainLoopEnd = 0;
    int32_t releaseLoopMode = 0;
    int32_t releaseLoopStart = 0;
    int32_t releaseLoopEnd = 0;
    uint8_t hasInfo = 0;   // a header reader found instrument or loop data
    uint8_t writeInfo = 0; // a header writer stores the record and loops

    void reset() { *this = AudioKeyInfo(); }
    // Loop positions inside a file of `length` frames: at most length - 1, never negative.
    void clampLoops(int64_t length);
    bool hasLoop() const { return sustainLoopMode != 0 || releaseLoopMode != 0; }
};

class AudioFile : public VstPlugObject
{
public:
    // File types (getFormatValue).
    static constexpr int32_t kTypeAiff = 0;
    static constexpr int32_t kTypeWave = 2;
    static constexpr int32_t kTypeAiffSlices = 3;
    static constexpr int32_t kTypeUnknown = 6;

    // Sample kinds (getFormatValue3).
    static constexpr int32_t kKindUnsigned8 = 0;
    static constexpr int32_t kKindSigned = 1;
    static constexpr int32_t kKindFloat = 2;

    // The sample rates a file may name. Others are damage, and the frame
    // counts and byte rates derived from them would overflow.
    static constexpr double kMinSampleRate = 1.0;
    static constexpr double kMaxSampleRate = 1000000.0;
    static bool isSampleRateAccepted(double rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

    // State flags.
    static constexpr uint32_t kStateOpen = 0x1;
    static constexpr uint32_t kStateWriting = 0x2;

    // Why the last detection or open refused the file; a later, more telling
    // reason replaces a vaguer one (a WAVE file of 64-bit floats stays
    // "unsupported" although the AIFF handler tried it after).
    enum Error : int32_t
    {
        kErrorNone = 0,
        kErrorNotRecognised = 1, // neither a WAVE nor an AIFF/AIFC file
        kErrorCannotOpen = 2,    // missing, unreadable or empty
        kErrorDamaged = 3,       // the header contradicts itself or the file
        kErrorUnsupported = 4,   // a sample format the converters cannot read
    };

    AudioFile(const VstPath& path, int32_t mode);
    // Takes the header of another file object of the same WAVE file, already
    // read, and only opens the file; otherwise detects and reads as above.
    AudioFile(const VstPath& path, int32_t mode, const AudioFile& sameFile);
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;
    // Closes as close() does (a written header is finished first).
    ~AudioFile() override;

    // The run-time class operations stay those of CmObject.
    bool isA(const char* name) const override { return CmObject::isA(name); }
    const char* getClassName() const override { return CmObject::getClassName(); }
    bool isTypeOf(const char* name) const override { return CmObject::isTypeOf(name); }

    // Chooses the handler by the name's extension, falling back to the
    // content; a missing file gets a WAVE handler. Mode 0 closes the file
    // again after a successful detection.
    bool detectFormat(int32_t mode);

    // Modes are the stream's open flags (read 1, write 2, ...).
    virtual bool open(int32_t mode);
    // Opens for writing and writes the header.
    virtual bool create();
    // Finishes a written header, closes.
    virtual bool close();

    // Raw bytes as stored, whole frames; the frames read or -1.
    virtual int32_t readFrames(int32_t byteCount, void* buffer);
    // Raw frames with 16- and 32-bit samples in native byte order.
    virtual int32_t readFramesNative(int32_t frames, void* buffer);
    // Writes frames: the buffer is changed in place (16-bit byte swap; 24-bit
    // files take floats); the frames written or -1.
    virtual int32_t writeSamples(int32_t frames, void* buffer);
    virtual int64_t seekFrame(int64_t frame);
    virtual int64_t tell();
    // Interleaved floats into a buffer of frames x channels floats; the
    // frames really read (fewer at the end of the data) or -1.
    virtual int32_t readFloat(int32_t frames, float* buffer);
    // One channel into `frames` floats.
    virtual int32_t readFloatChannel(int32_t frames, float* buffer, int32_t channel);

    // Waveform overview bytes: per point the largest value (0..255 for 0..+1)
    // and the magnitude of the smallest (0..255 for 0..-1). A channel number
    // fills one row of `points` bytes; a negative channel fills every channel,
    // one row after the other. The rows come from the peak file
    // "Images/<name>.peak" beside the sample when it is current, else they are
    // scanned and the peak file is (re)written. The file must be open for reading.
    bool readPeaks(uint8_t* maxima, uint8_t* minima, int32_t points, int32_t channel);
    // The scan behind it: channel -1 on a file of two or more channels scans
    // the mean of the channels; another negative channel reads channel 0.
    bool computePeaks(uint8_t* maxima, uint8_t* minima, int32_t points, int32_t framesPerPoint, int32_t channel);
    // The peak file that belongs to the sample; false when the folder "Images" cannot be made.
    bool getPeakFilePath(VstPath& peakPath) const;

    virtual int32_t getFormatValue() const { return fileType; }
    virtual int32_t getFormatValue2() const { return reservedValue; }
    virtual int32_t getFormatValue3() const { return handler ? sampleKind : kKindSigned; }
    virtual int64_t getDataOffset() const { return handler ? dataOffset : 0; }
    virtual int16_t getFrameSize() const { return handler ? bytesPerFrame : 2; }
    virtual void setFrameSize(int16_t value) { bytesPerFrame = value; }
    // 1: multi-byte samples are stored most significant byte first.
    virtual int16_t getSampleFormat() const { return handler ? byteOrder : 0; }
    virtual int16_t getChannelCount() const { return handler ? channels : 0; }
    virtual void setChannelCount(int16_t value) { channels = value; }
    virtual float getSampleRate() const { return handler ? sampleRate : 0.0f; }
    virtual void setSampleRate(float value) { sampleRate = value; }
    virtual int64_t getFrameCount() const { return handler ? length : 0; }
    virtual void setFrameCount(int64_t value) { length = value; }
    virtual int16_t getBitsPerSample() const { return handler ? bitsPerSample : 0; }
    virtual void setBitsPerSample(int16_t value) { bitsPerSample = value; }
    virtual const VstPath& getPath() const { return path; }
    virtual AudioFileHandler* getHandler() const { return handler; }
    // Deletes the current handler and owns the new one.
    virtual void setHandler(AudioFileHandler* newHandler);
    virtual AudioKeyInfo& getKeyInfo() { return keyInfo; }

    void setSampleKind(int32_t kind) { sampleKind = kind; }
    bool isOpen() const { return (state & kStateOpen) != 0; }
    bool isWriting() const { return (state & kStateWriting) != 0; }
    int32_t getOpenMode() const { return openMode; }

    Error getError() const { return error; }
    // A text for the user: why the file was refused; "" without an error.
    const char* getErrorText() const { return errorText; }
    // Why the file at the native path gives no sample, for the user: it
    // cannot be opened (and why), it is empty, or what its header lacks; ""
    // when it holds frames.
    static std::string whyUnreadable(const char* nativePath);
    void clearError();
    // Keeps the more telling of the current and the new reason.
    void setError(Error code, const char* text);

    // Fields the format handlers fill.
    void setFileType(int32_t type) { fileType = type; }
    void setDataOffset(int64_t offset) { dataOffset = offset; }
    void setByteOrder(int16_t bigEndian) { byteOrder = bigEndian; }
    void setReservedValue(int32_t value) { reservedValue = value; }
    int32_t getSampleKind() const { return sampleKind; }

protected:
    // Whole frames between the stream position and the end of the sample data.
    int64_t framesLeft();
    // Bytes of one sample; 0 when the frame size is no multiple of the channels.
    int32_t wholeSampleBytes() const;
    // The stream of the handler, when the file is open.
    class VstFileStream* readyStream();

private:
    bool tryHandler(AudioFileHandler* candidate, int32_t mode);
    bool adoptHeader(const AudioFile& sameFile, int32_t mode);
    void copyHeader(const AudioFile& from);

    VstPath path;
    AudioKeyInfo keyInfo;
    int32_t fileType = kTypeUnknown;
    int64_t length = 0;
    int64_t dataOffset = 0;
    int16_t byteOrder = 0;
    int16_t channels = 1;
    int16_t bitsPerSample = 16;
    int16_t bytesPerFrame = 2;
    float sampleRate = 44100.0f;
    int32_t sampleKind = kKindSigned;
    int32_t reservedValue = 0;
    AudioFileHandler* handler = nullptr;
    uint32_t state = 0;
    int32_t openMode = 0;
    Error error = kErrorNone;
    char errorText[128] = {};
};
