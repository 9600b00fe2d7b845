#pragma once
// The format handler of an audio file: it owns the stream on the file and
// parses or writes the header of one format into its owner's fields.

#include <cstdint>

class AudioFile;
class VstFileStream;

class AudioFileHandler
{
public:
    explicit AudioFileHandler(AudioFile* owner) : owner(owner) {}
    AudioFileHandler(const AudioFileHandler&) = delete;
    AudioFileHandler& operator=(const AudioFileHandler&) = delete;
    // Deletes the stream.
    virtual ~AudioFileHandler();

    // Opens the stream (made on the owner's path when there is none); the
    // file must not be empty. The header is parsed on the first open only.
    virtual bool open(int32_t mode);
    // Opens for reading and writing (made when missing, emptied) and writes the header.
    virtual bool create();
    // Deletes the stream.
    virtual bool close();
    virtual bool readHeader() = 0;
    virtual bool writeHeader() = 0;
    // Writes the final sizes of a written file.
    virtual bool updateHeader() = 0;

    VstFileStream* getStream() const { return stream; }
    // Takes a stream to read instead of the owner's path (a memory stream of
    // a file that lives in memory); the handler deletes it.
    void adoptStream(VstFileStream* given);
    AudioFile* getOwner() const { return owner; }
    bool isHeaderRead() const { return headerRead; }
    // The owner holds the header already (taken from another file object of
    // the same file): open() does not parse it again.
    void setHeaderRead() { headerRead = true; }

protected:
    bool makeStream();
    void deleteStream();

    AudioFile* owner;
    VstFileStream* stream = nullptr;
    bool headerRead = false;
};
