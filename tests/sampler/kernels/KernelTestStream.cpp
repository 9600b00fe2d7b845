/*
 * Serves float frames from a caller's vector through the sample stream interface. makeMemoryStream
 * sets up a heap-allocated MemoryStream, read copies frames out of the vector on request, and
 * destroyMemoryStream ends its life. The stream holds no read position: each read names its start
 * frame, and only the failed flag carries over from one read to the next.
 */
#include "KernelTestStream.h"

#include "sampler/files/SampleAudioStream.h"

namespace kerneltest {

namespace {

class MemoryStream : public SampleAudioStream::SampleAudioStreamBase
{
public:
    const std::vector<float>* data = nullptr;
    int32_t channels = 1;
    int32_t loopStart = -1;
    int32_t loopEnd = -1;
    bool failed = false;

    int64_t frames() const { return int64_t(data->size()) / channels; }

    bool open(ISampleAudioStreamSource*) override { return true; }
    void close() override {}
    bool isOpen() override { return data != nullptr; }
    bool read(float* out, int32_t position, int32_t n) override
    {
        const int64_t total = frames();
        const float* src = data->data();
        const bool loops = loopEnd > loopStart && loopStart >= 0;
        int64_t frame = position;
        // A start beyond the loop is folded back in one step: with a loop from 100 to 300,
        // position 350 becomes 100 + 250 % 200 = 150.
        if (loops && frame >= loopEnd)
            frame = loopStart + (frame - loopStart) % (loopEnd - loopStart);
        for (int32_t f = 0; f < n; ++f, ++frame) {
            if (loops && frame >= loopEnd)
                frame = loopStart;
            float* to = out + f * channels;
            if (frame >= 0 && frame < total) {
                const float* from = src + frame * channels;
                for (int32_t c = 0; c < channels; ++c)
                    to[c] = from[c];
            } else {
                for (int32_t c = 0; c < channels; ++c)
                    to[c] = 0.0f;
                // A negative frame lands here too, and nothing in this class clears the flag
                // again.
                failed = true;
            }
        }
        return true;
    }
    void releaseNote() override {}
    bool hasFailed() override { return failed; }
    double getLoopTuning() override { return 0.0; }
    bool isBound() override { return true; }
    int32_t getReserved() override { return 0; }
};

} // namespace

SampleAudioStream::ISampleAudioStream* makeMemoryStream(const std::vector<float>& data, int32_t channels,
                                                        int32_t loopStart, int32_t loopEnd)
{
    auto* s = new MemoryStream;
    // Only the address is kept, so the vector must outlive the stream.
    s->data = &data;
    s->channels = channels;
    s->loopStart = loopStart;
    s->loopEnd = loopEnd;
    return s;
}

void destroyMemoryStream(SampleAudioStream::ISampleAudioStream* stream)
{
    delete stream;
}

} // namespace kerneltest
