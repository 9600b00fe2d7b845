#pragma once
// Data stored compressed passes through FCompressionStream, a stream over an
// inner stream that lets a compression engine turn what is written into
// compressed bytes on the inner stream, or the inner stream's compressed
// bytes into what is read. Nothing of its own goes onto the inner stream (no
// header, no length, no engine id): whoever stores compressed data records
// the engine and, where reading needs it, the uncompressed size beside it.
// Engines are components of the category "Compression Engine".

#include <cstdint>

#include "framework/core/FStream.h"

class UProgressHook;
class FMemoryStream;
class CmBuffer;

inline constexpr const char* kCompressionEngineCategory = "Compression Engine";

// Turns bytes into compressed bytes on a sink. Owned and deleted by whoever
// asked the engine for it.
class ICompressor
{
public:
    virtual ~ICompressor() = default;
    // Level 0.0 (store) .. 1.0 (smallest). True when ready.
    virtual bool init(FStream* sink, float level) = 0;
    // False when the data could not be compressed or the sink did not take
    // every byte handed to it.
    virtual bool write(const void* data, int32_t size) = 0;
    // Writes the rest and ends the compressor; true when the compressed data
    // ended properly and the sink took all of it.
    virtual bool finish() = 0;
};

// Turns the compressed bytes of a source back into the original bytes.
class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual bool init(FStream* source) = 0;
    // The bytes produced: fewer than asked only at the end of the data, 0
    // after it. -1 when the data is damaged or ends before its proper end;
    // every later call then answers -1 too.
    virtual int32_t read(void* buffer, int32_t size) = 0;
    virtual bool end() = 0;
    virtual bool canSeek(int64_t position, int32_t mode) { return false; }
    virtual int64_t seek(int64_t position, int32_t mode) { return -1; }
};

class FCompressionEngine : public CmObject
{
    CM_DECLARE_CLASS(FCompressionEngine, CmObject)

public:
    // A general-purpose engine: the only kind the default engine is chosen from.
    static constexpr int32_t kGeneralPurpose = 1;
    // Archives apply the engine without first estimating the gain.
    static constexpr int32_t kAlwaysApply = 2;

    // New objects owned by the caller; null in the base.
    virtual ICompressor* createCompressor(float level) { return nullptr; }
    virtual IDecompressor* createDecompressor() { return nullptr; }
    // Writes the engine's class id; the base writes nothing.
    virtual void getClassId(FUID& classId) const {}
    virtual int32_t getFlags() const { return kGeneralPurpose; }

    bool hasClassId(const FUID& classId) const;
};

// The first engine of the category whose flags are exactly 1, with one
// reference; null when none qualifies.
FCompressionEngine* findDefaultCompressionEngine();

class FCompressionStream : public FStream
{
    CM_DECLARE_CLASS(FCompressionStream, FStream)

public:
    // The engine the registry makes for the class id (null when that is not
    // an engine).
    FCompressionStream(FStream* inner, const FUID& engineClassId);
    // The given engine (a reference is added), or the default engine for null.
    explicit FCompressionStream(FStream* inner, FCompressionEngine* engine = nullptr);
    FCompressionStream(const FCompressionStream&) = delete;
    FCompressionStream& operator=(const FCompressionStream&) = delete;
    // Finishes a compressor (so the compressed data is complete on the inner
    // stream only now) and ends a decompressor.
    ~FCompressionStream() override;

    FCompressionEngine* getEngine() const { return engine; }
    FStream* getInnerStream() const { return inner; }
    // The uncompressed size given to openForReading; -1 when unknown.
    int32_t getExpectedSize() const { return expectedSize; }

    // False without an engine or when the engine's compressor cannot start.
    bool openForWriting(float level);
    bool openForReading(int32_t expectedSize);
    // Finishes the compressor now: true when the compressed data ended
    // properly on the inner stream. Later writes fail. False when the stream
    // was not open for writing.
    bool finishWriting();

    // Uncompressed bytes; -1 when the compressed data is damaged or cut
    // short, or the stream is not open for reading.
    int64_t read(void* buffer, int64_t count) override;
    // count, or 0 when the compressor refused the data.
    int64_t write(const void* buffer, int64_t count) override;
    // Forward by reading and dropping; backwards by starting over. Mode 2 is
    // not supported (the position stays).
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position; }
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // Reading: back to the start of the data (where the inner stream stood
    // when it was opened). Writing: the count restarts.
    void rewind() override;

private:
    void skipForward(int64_t count);
    void setEngine(FCompressionEngine* newEngine);

    FStream* inner;
    FCompressionEngine* engine = nullptr;
    ICompressor* compressor = nullptr;
    IDecompressor* decompressor = nullptr;
    int32_t expectedSize = -1;
    int64_t position = 0;
    int64_t innerStart = 0; // where the compressed data begins on the inner stream
};

// Compresses everything the source gives into the destination. The hook's
// progress is the running byte count divided by its scale; a cancel ends it.
// True when every byte read was taken and the compressed data was finished.
bool compressStream(FStream& source, FStream& destination, FCompressionEngine* engine, float level,
                    UProgressHook* progress);
// Decompresses the whole source into the destination, bufferSize bytes at a
// time (65536 below 1). True only when the compressed data was complete and
// sound and the destination took every byte.
bool decompressStream(FStream& source, FStream& destination, FCompressionEngine* engine, UProgressHook* progress,
                      int32_t bufferSize);
// Compressed size / uncompressed size of the first 8192 bytes or so of the
// source; 1 when nothing could be measured. The source stays where reading
// stopped.
float estimateCompressionRatio(FStream& source, FCompressionEngine* engine, float level);

// The whole uncompressed content of a compressing stream with a known size,
// as a memory stream; any other stream is given as it is.
class ExpandedStreamView
{
public:
    explicit ExpandedStreamView(FStream* stream);
    ~ExpandedStreamView();
    ExpandedStreamView(const ExpandedStreamView&) = delete;
    ExpandedStreamView& operator=(const ExpandedStreamView&) = delete;

    FStream* get() const;
    // False when the compressed data gave fewer bytes than its expected size.
    bool isComplete() const { return complete; }

private:
    FStream* stream;
    CmBuffer* buffer = nullptr;
    FMemoryStream* memory = nullptr;
    bool complete = true;
};
