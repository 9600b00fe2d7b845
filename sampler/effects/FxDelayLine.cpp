/*
 * Delays a mono mix of the two inputs in a circular buffer, filters what comes out, feeds it back
 * and pans it between the outputs. Setters store targets and place the write index ahead of the
 * read index; each block then calls prepare, which refuses to run while busy is set or no buffer
 * exists, and otherwise refits a synced delay to the tempo. The dual variant passes the echo
 * through a second buffer, and the modulated one lets an LFO move the read index. A refused block
 * leaves the outputs untouched.
 */
#include "sampler/effects/FxDelayLine.h"

#include <algorithm>

#include "sampler/effects/FxBlockRamp.h"

// Lengths in beats, in rising order, so a higher selector picks a longer delay.
const double FxDelayLine::kSyncNotes[kSyncNoteCount] = {0.125, 0.1666666666666, 0.25, 0.3333333333333, 0.375,
                                                        0.5,   0.6666666666666, 0.75, 1.0,             1.333333333333,
                                                        1.5,   2.0,             3.0,  4.0};

namespace {

// The sync note a 0 .. 1 selector picks; out-of-range and NaN values take the nearest end.
double syncNoteOf(float x)
{
    // With 14 notes, 0.5 scales to 7 and picks 0.75 beats. The range is tested on the float,
    // before the cast, because casting NaN or an out-of-range value to an integer is undefined.
    const float scaled = x * float(FxDelayLine::kSyncNoteCount);
    const int32_t index = scaled >= float(FxDelayLine::kSyncNoteCount - 1) ? FxDelayLine::kSyncNoteCount - 1
                          : scaled > 0.0f                                  ? int32_t(scaled)
                                                                           : 0;
    return FxDelayLine::kSyncNotes[index];
}

// A sample count from a double, limited to 0 .. limit (NaN gives 0).
int32_t samplesWithin(double samples, int32_t limit)
{
    // Written as a negation so that NaN also lands here. The limit can be negative, since prepare
    // passes size - 2.
    if (!(samples > 0.0) || limit <= 0)
        return 0;
    return samples >= double(limit) ? limit : int32_t(samples);
}

} // namespace

FxDelayLine::FxDelayLine(double maxTimeMs)
{
    allocate(maxTimeMs > 0.0 ? maxTimeMs : kDefaultMaxTime);
}

FxDelayLine::~FxDelayLine() = default;

void FxDelayLine::setSampleRate(double rate)
{
    // An unchanged rate keeps the buffer and its echoes; a new one reallocates, as the length in
    // samples depends on it.
    if (rate == sampleRate)
        return;
    sampleRate = rate;
    allocate(maxTime);
}

void FxDelayLine::allocate(double maxTimeMs)
{
    // While this is set, prepare returns false and a block that starts now is skipped.
    busy.store(true, std::memory_order_release);
    maxTime = maxTimeMs;
    // Sizes past what an int32 index reaches are refused like a failed allocation.
    const int32_t wanted = samplesWithin(maxTimeMs * sampleRate * 0.001, 0x7ffffff0);
    // 1000 ms at 44100 Hz asks for 44100 samples. A refused resize leaves size at 0, which prepare
    // treats as nothing to play.
    size = buffer.resize(wanted) ? wanted : 0;
    buffer.clear();
    readPosition = 0;
    writePosition = 0;
    // Jump straight to the targets, so the next block does not ramp from values that belonged to
    // the old buffer.
    feedback = feedbackTarget;
    leftGain = leftGainTarget;
    rightGain = rightGainTarget;
    lowpass = 0.0f;
    busy.store(false, std::memory_order_release);
    // The stored fraction must be turned into samples again for the new size.
    setTime(time);
}

void FxDelayLine::placeWritePosition()
{
    // One subtraction is enough because the read index is below size and delay is at most size -
    // 2. With size 1000, read 900 and delay 300, writing starts at 200, which the read index
    // reaches 300 samples later.
    writePosition = readPosition + delay;
    if (writePosition >= size)
        writePosition -= size;
}

void FxDelayLine::setTime(float x)
{
    // NaN fails the comparison and becomes 0.
    x = x > 0.0f ? std::min(x, 1.0f) : 0.0f;
    time = x;
    busy.store(true, std::memory_order_release);
    // Two samples short of the buffer at most, and never negative in a tiny one.
    delay = std::max(0, std::min(int32_t(float(size) * x), size - 2));
    if (readPosition >= size)
        readPosition = 0;
    placeWritePosition();
    // The same value also picks the sync note, so a length given to setSyncBeats holds only until
    // the next setTime or allocate.
    syncNote = syncNoteOf(x);
    busy.store(false, std::memory_order_release);
}

void FxDelayLine::reset()
{
    busy.store(true, std::memory_order_release);
    buffer.clear();
    feedback = feedbackTarget;
    lowpass = 0.0f;
    busy.store(false, std::memory_order_release);
    leftGain = leftGainTarget;
    rightGain = rightGainTarget;
}

void FxDelayLine::setSyncNote(float x)
{
    syncNote = syncNoteOf(x);
}

void FxDelayLine::setSyncBeats(double beats)
{
    // Takes lengths outside the table too; prepare limits the resulting sample count to the
    // buffer.
    syncNote = beats;
    busy.store(false, std::memory_order_release);
}

float FxDelayLine::getParameter(int32_t index) const
{
    switch (index) {
    case 0: return time;
    case 1: return feedbackTarget;
    case 2: return damping;
    case 3: return pan;
    case 4: return wet;
    case 5: return level;
    case 6: return sync ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

bool FxDelayLine::prepare(double tempo)
{
    if (busy.load(std::memory_order_acquire) || !buffer || size <= 0)
        return false;
    if (sync && tempo > 0.0) {
        // At 44100 Hz, 120 bpm and half a beat this gives 22050 * 0.5 = 11025 samples. Without a
        // positive tempo the delay from setTime stays in force.
        delay = samplesWithin(sampleRate / (tempo / 60.0) * syncNote, size - 2);
        placeWritePosition();
    }
    return true;
}

template <bool Mix>
void FxDelayLine::run(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    if (frames <= 0 || !prepare(tempo))
        return;
    // Built only after the frame check, as it divides by frames. Feedback going from 0 to 0.8 over
    // 4 frames uses 0, 0.2, 0.4 and 0.6, and the destructor then sets 0.8.
    FxBlockRamp ramp(*this, frames);
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    float* line = buffer.data;
    for (int32_t i = 0; i < frames; ++i) {
        const float l = inLeft[i];
        const float r = inRight[i];
        const float x = line[readPosition];
        advance(readPosition);
        // Damping 0 passes the echo unchanged and values near 1 hold the old state. The filtered
        // value is fed back, so repeats grow duller each time round.
        lowpass = x * (1.0f - damping) + damping * lowpass;
        line[writePosition] = l * leftGain + r * rightGain + offset + lowpass * feedback;
        advance(writePosition);
        // Pan 0 puts the whole echo on the left, 1 on the right. The dry signal is not scaled by
        // level.
        const float left = lowpass * (1.0f - pan) * wet * level + l * dry;
        const float right = lowpass * pan * wet * level + r * dry;
        fxPut<Mix>(outLeft, outRight, i, left, right);
        ramp.step();
    }
}

void FxDelayLine::processReplace(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    run<false>(inputs, outputs, frames, tempo);
}

void FxDelayLine::processMix(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    run<true>(inputs, outputs, frames, tempo);
}

// ---- dual buffer ----

FxDualDelayLine::FxDualDelayLine(double maxTimeMs) : FxDelayLine(maxTimeMs)
{
    // The base constructor runs only its own allocate, so the second buffer has to be set up here.
    allocate(maxTime);
}

FxDualDelayLine::~FxDualDelayLine() = default;

void FxDualDelayLine::allocate(double maxTimeMs)
{
    FxDelayLine::allocate(maxTimeMs);
    busy.store(true, std::memory_order_release);
    // Both buffers share one pair of indexes and must therefore have the same length.
    if (!buffer2.resize(size)) {
        // Without its second buffer the line stays silent.
        buffer.release();
        size = 0;
        delay = readPosition = writePosition = 0;
    }
    buffer2.clear();
    busy.store(false, std::memory_order_release);
}

void FxDualDelayLine::reset()
{
    FxDelayLine::reset();
    busy.store(true, std::memory_order_release);
    buffer2.clear();
    busy.store(false, std::memory_order_release);
}

// Echoes bounce between the sides: input enters the first line, its filtered output feeds the
// second, and that output returns to the first scaled by feedback. With pan 0 and a delay of 11025
// samples, echoes come left at 11025, right at 22050 and left again at 33075. Feedback and filter
// act once per round trip, so the first two echoes are equally loud.
template <bool Mix>
void FxDualDelayLine::runDual(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    if (frames <= 0 || !buffer2 || !prepare(tempo))
        return;
    FxBlockRamp ramp(*this, frames);
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    float* line1 = buffer.data;
    float* line2 = buffer2.data;
    const float w = wet * level;
    for (int32_t i = 0; i < frames; ++i) {
        const float l = inLeft[i];
        const float r = inRight[i];
        const float x = line1[readPosition];
        lowpass = x * (1.0f - damping) + damping * lowpass;
        const float y = line2[readPosition];
        // Moves on only after both lines have been read at this index.
        advance(readPosition);
        const float left = l * dry + lowpass * (1.0f - pan) * w + y * pan * w;
        const float right = lowpass * pan * w + r * dry + y * (1.0f - pan) * w;
        line2[writePosition] = lowpass;
        line1[writePosition] = l * leftGain + r * rightGain + offset + y * feedback;
        advance(writePosition);
        fxPut<Mix>(outLeft, outRight, i, left, right);
        ramp.step();
    }
}

void FxDualDelayLine::processReplace(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    runDual<false>(inputs, outputs, frames, tempo);
}

void FxDualDelayLine::processMix(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    runDual<true>(inputs, outputs, frames, tempo);
}

// ---- modulated ----

FxModDelayLine::FxModDelayLine(double maxTimeMs) : FxDelayLine(maxTimeMs)
{
    lfo.setRetrigger(true);
}

FxModDelayLine::~FxModDelayLine() = default;

void FxModDelayLine::setDepth(float x)
{
    depth = x;
}

void FxModDelayLine::setRate(float x)
{
    lfo.setRate(double(x));
}

void FxModDelayLine::setSampleRate(double rate)
{
    FxDelayLine::setSampleRate(rate);
    // Runs even when the base call returned early on an unchanged rate.
    lfo.setRateAndSampleRate(lfo.getRate(), rate);
}

void FxModDelayLine::reset()
{
    FxDelayLine::reset();
    lfo.start();
}

float FxModDelayLine::getParameter(int32_t index) const
{
    // Index 6 reads the LFO here, so the sync flag that the base class has there moves to 8.
    switch (index) {
    case 6: return float(lfo.getPhaseStep());
    case 7: return depth;
    case 8: return sync ? 1.0f : 0.0f;
    default: return FxDelayLine::getParameter(index);
    }
}

// Works without FxBlockRamp: feedback and gains use their targets at once, and the denormal offset
// is flipped by hand at the end.
template <bool Mix>
void FxModDelayLine::runModulated(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    if (frames <= 0 || !prepare(tempo))
        return;
    const bool modulated = lfo.getRate() > 0.0;
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    float* line = buffer.data;
    for (int32_t i = 0; i < frames; ++i) {
        const float l = inLeft[i];
        const float r = inRight[i];
        float x;
        if (modulated) {
            const int32_t k = i % kLfoChunk;
            // Renders the LFO in chunks that restart with each block; the last one is cut to the
            // frames left.
            if (k == 0)
                lfo.render(lfoValues, std::min(kLfoChunk, frames - i));
            // A depth outside 0 .. 1 must not reach outside the buffer.
            const float pull = depth * lfoValues[k] * float(delay);
            const int32_t back = pull > 0.0f ? (pull < float(size - 1) ? int32_t(pull) : size - 1) : 0;
            // A pull of 0 reads the newest sample, just behind the write index. With size 1000,
            // write 10 and back 300 this gives -291, wrapped to 709; the limit of size - 1 on back
            // makes one addition enough.
            readPosition = writePosition - back - 1;
            if (readPosition < 0)
                readPosition += size;
            x = line[readPosition];
        } else {
            // Both indexes advance by one here, so the tap keeps the distance it had when the LFO
            // stopped.
            x = line[readPosition];
            advance(readPosition);
        }
        lowpass = x * (1.0f - damping) + damping * lowpass;
        line[writePosition] = lowpass * feedbackTarget + (l * leftGainTarget + r * rightGainTarget + offset);
        advance(writePosition);
        const float left = lowpass * (1.0f - pan) * wet * level + l * dry;
        const float right = lowpass * pan * wet * level + r * dry;
        fxPut<Mix>(outLeft, outRight, i, left, right);
    }
    offset = -offset;
}

void FxModDelayLine::processReplace(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    runModulated<false>(inputs, outputs, frames, tempo);
}

void FxModDelayLine::processMix(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    runModulated<true>(inputs, outputs, frames, tempo);
}
