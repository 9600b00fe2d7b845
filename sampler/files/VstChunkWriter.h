#pragma once
// The envelope of program and bank chunks: a big-endian marker naming what
// the body went through, then the body up to the end of the chunk.
//   "Opaq"  the plain content
//   "OpaZ"  the content as one zlib stream of the "Zlib Compressor" engine
// Any other first word means there is no envelope: the content starts at the
// first byte. The content itself (bank sections, program records) is read and
// written by the plug-in's chunk code.

#include <cstdint>

class FCompressionEngine;
class VstFileStream;
class VstMemoryStream;

inline constexpr uint32_t kChunkMarkerPlain = 0x4F706171;      // 'Opaq'
inline constexpr uint32_t kChunkMarkerCompressed = 0x4F70615A; // 'OpaZ'
inline constexpr const char* kChunkEngineName = "Zlib Compressor";
// The most content a chunk carries, either way: an "OpaZ" body stops
// inflating here, and the writer refuses more, so whatever was written reads
// back. A bank of the 128 presets of a General MIDI SoundFont holds about
// 23 MB; the import refuses programs that would take a bank past this.
inline constexpr int64_t kMaxChunkContent = int64_t(64) << 20;

// Writes an envelope: the marker goes out at construction, the content is
// written into getSource() and encoded behind the marker by write().
class VstChunkWriter
{
public:
    static constexpr int32_t kModeCompressed = 1;

    // Mode 1 gives "OpaZ", any other "Opaq". The writer makes its own source.
    VstChunkWriter(VstFileStream& destination, int32_t mode);
    // Over a source the caller keeps.
    VstChunkWriter(VstFileStream& destination, VstFileStream& source, int32_t mode);
    ~VstChunkWriter();
    VstChunkWriter(const VstChunkWriter&) = delete;
    VstChunkWriter& operator=(const VstChunkWriter&) = delete;

    VstFileStream* getSource() const { return source; }
    // Encodes the whole source behind the marker (once); true when every
    // byte of the envelope was written, false for content beyond kMaxChunkContent.
    // With an engine the caller made, nothing is asked of the component
    // registry: a writer on another thread encodes with the engine it was given.
    bool write(FCompressionEngine* engine = nullptr);

private:
    VstFileStream* destination;
    VstFileStream* source;
    int32_t mode;
    bool ownsSource;
    bool markerWritten = false;
    bool written = false;
};

// Reads an envelope at the stream's position into a plain memory stream.
class VstChunkReader
{
public:
    explicit VstChunkReader(VstFileStream& stream);
    ~VstChunkReader();
    VstChunkReader(const VstChunkReader&) = delete;
    VstChunkReader& operator=(const VstChunkReader&) = delete;

    // The decoded content, or the stream handed in when it had no envelope.
    VstFileStream* getStream() const;
    bool hasEnvelope() const { return decoded != nullptr; }
    // The marker read; 0 when there was no envelope.
    uint32_t getMarker() const { return marker; }
    // False when the body could not be decoded whole (a damaged or cut zlib
    // stream, content beyond kMaxChunkContent, no engine, no memory); the decoded stream then holds what was
    // recovered before the fault.
    bool isComplete() const { return complete; }

private:
    VstFileStream* stream;
    VstMemoryStream* decoded = nullptr;
    uint32_t marker = 0;
    bool complete = true;
};

// The named engine of the component registry, else the default engine; one
// reference, or null.
FCompressionEngine* createChunkEngine();
