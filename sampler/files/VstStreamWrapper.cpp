#include "sampler/files/VstStreamWrapper.h"

#include "sampler/files/VstFileStream.h"

int64_t VstStreamWrapper::read(void* buffer, int64_t count)
{
    return stream ? stream->read(buffer, count) : -1;
}

int64_t VstStreamWrapper::write(const void* buffer, int64_t count)
{
    if (!stream)
        return 0;
    const int64_t written = stream->write(buffer, count);
    return written < 0 ? 0 : written;
}

int64_t VstStreamWrapper::seek(int64_t offset, int32_t mode)
{
    return stream ? stream->seek(offset, mode) : -1;
}

int64_t VstStreamWrapper::tell()
{
    return stream ? stream->tell() : -1;
}

void VstStreamWrapper::rewind()
{
    if (stream)
        stream->rewind();
}
