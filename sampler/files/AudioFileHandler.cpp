#include "sampler/files/AudioFileHandler.h"

#include "sampler/files/AudioFile.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPlatformHelpers.h"

AudioFileHandler::~AudioFileHandler()
{
    deleteStream();
}

void AudioFileHandler::adoptStream(VstFileStream* given)
{
    deleteStream();
    stream = given;
}

bool AudioFileHandler::makeStream()
{
    if (!stream)
        stream = new VstFileStream(&owner->getPath());
    return stream != nullptr;
}

void AudioFileHandler::deleteStream()
{
    if (stream)
        stream->release();
    stream = nullptr;
}

bool AudioFileHandler::open(int32_t mode)
{
    if (!makeStream())
        return false;
    if (!stream->open(mode) || stream->getSize() <= 0) {
        deleteStream();
        owner->setError(AudioFile::kErrorCannotOpen, "The file cannot be opened or is empty.");
        return false;
    }
    if (!headerRead) {
        owner->setFrameCount(0);
        bool read;
        {
            VstStreamHeadBuffer head(*stream);
            read = readHeader();
        }
        if (!read) {
            close();
            return false;
        }
        headerRead = true;
    }
    // Readers start at the first frame, wherever the header scan ended.
    stream->seek(owner->getDataOffset(), 0);
    return true;
}

bool AudioFileHandler::create()
{
    if (!makeStream())
        return false;
    if (!stream->open(kVstStreamRead | kVstStreamWrite)) {
        deleteStream();
        return false;
    }
    // A new file: nothing of an older, longer one stays behind the new data.
    // An empty file is not cut (ext4 takes a cut to nothing for a rewrite
    // and writes the file out at its close).
    if (stream->getSize() != 0)
        stream->setSize(0);
    owner->setFrameCount(0);
    if (!writeHeader()) {
        deleteStream();
        deleteFile(owner->getPath());
        return false;
    }
    return true;
}

bool AudioFileHandler::close()
{
    deleteStream();
    return true;
}
