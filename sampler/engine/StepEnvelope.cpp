/*
 * Holds a cyclic step pattern, moves it to and from binary streams and presets, and renders it as
 * a slewed control signal. Setters change the pattern inside an edit scope, so a runner copying it
 * on another thread can tell from the sequence whether its copy is whole. The runner works on that
 * private copy: recompute turns rate, tempo and mode into sample counts and scaling, and render
 * then walks the steps from the saved position. Whatever changes the copy, the sample rate or the
 * tempo must be followed by recompute before the next render.
 */
#include "sampler/engine/StepEnvelope.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "platform/Text.h"
#include "sampler/files/VstFileStream.h"

StepEnvelope::StepEnvelope(int32_t count, int32_t initialMode) : stepCount(count), mode(initialMode)
{
    for (double& step : steps)
        step = 0.5;
    // Replaces the raw count of the initialiser list with one held to 2..32.
    setStepCount(count);
}

CPresetObject* StepEnvelope::createPreset(const char*)
{
    return new (std::nothrow) StepEnvelope(16, kModeAbsolute | kModeSync);
}

void StepEnvelope::setStepCount(int32_t n)
{
    EditScope edit(edits);
    storeShared(stepCount, n <= 1 ? 2 : n > kMaxSteps ? kMaxSteps : n);
}

void StepEnvelope::setDenominator(int32_t d)
{
    EditScope edit(edits);
    storeShared(denominator, d <= 0 ? 1 : d);
}

void StepEnvelope::setStep(int32_t index, double value)
{
    if (index < 0 || index >= stepCount || index >= kMaxSteps)
        return;
    EditScope edit(edits);
    storeShared(steps[index], value);
}

void StepEnvelope::setMode(int32_t value)
{
    EditScope edit(edits);
    storeShared(mode, value);
}

void StepEnvelope::setFrequency(double value)
{
    EditScope edit(edits);
    storeShared(frequency, value);
}

double* StepEnvelope::getStep(int32_t index)
{
    if (index < 0 || index >= stepCount || index >= kMaxSteps)
        return nullptr;
    return &steps[index];
}

void StepEnvelope::copyFrom(const StepEnvelope& other)
{
    // This scope covers readers of this object. Whether the source stayed whole during the copy
    // shows only in the source's own sequence, which the runner's constructor checks around this
    // call.
    EditScope edit(edits);
    storeShared(stepCount, loadShared(other.stepCount));
    for (int32_t i = 0; i < kMaxSteps; ++i)
        storeShared(steps[i], loadShared(other.steps[i]));
    storeShared(mode, loadShared(other.mode));
    storeShared(frequency, loadShared(other.frequency));
    storeShared(denominator, loadShared(other.denominator));
}

bool StepEnvelope::writeBinary(VstFileStream& stream)
{
    if (!stream.writeInt32(1))
        return false;
    stream.writeInt32(mode);
    stream.writeInt32(denominator);
    stream.writeDouble(frequency);
    // The count written is the count of steps that follow.
    const int32_t n = stepCount < 0 ? 0 : stepCount > kMaxSteps ? kMaxSteps : stepCount;
    stream.writeInt32(n);
    for (int32_t i = 0; i < n; ++i)
        stream.writeDouble(steps[i]);
    // The closing word is part of the size that readBinary requires, so it has to be written even
    // with no steps.
    stream.writeInt32(-1);
    return true;
}

bool StepEnvelope::readBinary(VstFileStream& stream)
{
    // Open for the whole read, so a copy taken meanwhile cannot pass as whole with the new mode
    // and old steps. The scope in setDenominator nests inside it.
    EditScope edit(edits);
    int32_t version = 0, storedMode = 0, storedDenominator = 1, n = -1, endWord = 0;
    double storedFrequency = 0.0;
    stream.readInt32(&version);
    stream.readInt32(&storedMode);
    stream.readInt32(&storedDenominator);
    stream.readInt64(&storedFrequency);
    // A count that the bytes cannot hold is damage; surplus steps of a sound
    // count are read and dropped.
    const int64_t left = stream.getSize() - stream.tell();
    // The size was taken before the count was read, so the 8 extra bytes are the count and the end
    // word: 16 steps need 136 bytes. Nothing has been stored yet, which keeps the envelope
    // unchanged on failure.
    if (!stream.readInt32(&n) || n < 0 || int64_t(n) * 8 + 8 > left)
        return false;
    // Levels and the rate span 0..1 as their parameters do; a value that is
    // no number takes the default.
    auto unit = [](double v, double fallback) { return v != v ? fallback : v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; };
    mode = storedMode;
    setDenominator(storedDenominator);
    frequency = unit(storedFrequency, 0.0);
    for (int32_t i = 0; i < n; ++i) {
        double value = 0.5;
        stream.readInt64(&value);
        if (i < kMaxSteps)
            steps[i] = unit(value, 0.5);
    }
    stream.readInt32(&endWord);
    // Fewer than 2 steps stay as stored: the runner renders them as silence.
    stepCount = n > kMaxSteps ? kMaxSteps : n;
    return true;
}

bool StepEnvelope::store(IPresetStoreCallback& writer)
{
    // Steps go out before the parameters, so their element indices start at 0, as restore needs to
    // place them.
    for (int32_t i = 0; i < stepCount && i < kMaxSteps; ++i) {
        const std::string level = platform::formatText("%lf", steps[i]);
        const char* names[1] = {"level"};
        const char* values[1] = {level.c_str()};
        writer.writeElement("Step", 1, names, values);
    }
    std::string modeText;
    // The words are joined without a separator; all three flags give "abssynct".
    if (mode & kModeAbsolute)
        modeText += "abs";
    if (mode & kModeSync)
        modeText += "sync";
    if (mode & kModeTriplet)
        modeText += "t";
    const std::string frequencyText = platform::formatText("%lf", frequency);
    const std::string denomText = platform::formatInt(denominator);
    const char* names[3] = {"mode", "frequency", "denom"};
    const char* values[3] = {modeText.c_str(), frequencyText.c_str(), denomText.c_str()};
    writer.writeElement("Params", 3, names, values);
    return true;
}

bool StepEnvelope::restore(IPresetRestoreCallback& element)
{
    EditScope edit(edits);
    const int32_t index = element.getIndex();
    // The first element clears what the following ones build up: the count grows with each step
    // and the mode flags are only ever added.
    if (index == 0) {
        stepCount = 0;
        mode = 0;
    }
    const char* name = element.getName();
    if (!name)
        return true;
    if (std::strcmp(name, "Step") == 0) {
        if (index < 0 || index >= kMaxSteps)
            return false;
        double value = 0.5;
        const char* text = element.findValue("level");
        // A missing or unreadable level still takes up its step, at 0.5, so later steps keep their
        // places.
        if (!text || platform::parseDouble(text, value).consumed == 0)
            value = 0.5;
        steps[index] = value;
        if (stepCount < kMaxSteps)
            ++stepCount;
    } else if (std::strcmp(name, "Params") == 0) {
        if (const char* text = element.findValue("mode")) {
            if (std::strstr(text, "abs"))
                mode |= kModeAbsolute;
            if (std::strstr(text, "sync"))
                mode |= kModeSync;
            // Neither "abs" nor "sync" contains a t, so the letter alone marks triplets. It also
            // turns sync on, since triplets only affect the synced length.
            if (std::strstr(text, "t"))
                mode |= kModeSync | kModeTriplet;
        }
        double value = 0.0;
        if (const char* text = element.findValue("frequency"); text && platform::parseDouble(text, value).consumed > 0)
            frequency = value;
        int32_t d = 1;
        if (const char* text = element.findValue("denom"); text && platform::parseInt32(text, d).consumed > 0)
            denominator = d < 1 ? 1 : d;
    }
    return true;
}

// ---- StepEnvelopeProcessor ----

StepEnvelopeProcessor::StepEnvelopeProcessor(const StepEnvelope* definition, double rate, double bpm)
    : StepEnvelope(16, kModeAbsolute | kModeSync), sampleRate(rate), tempo(bpm)
{
    // The editor may be painting steps meanwhile: a whole pattern, without waiting.
    for (int32_t tries = 0; definition && tries < EditSequence::kReadTries; ++tries) {
        const uint32_t begun = definition->edits.readBegin();
        copyFrom(*definition);
        if (definition->edits.readEnd(begun))
            break;
    }
    // Without a definition the runner plays the constructor's 16 steps of 0.5.
    recompute();
}

void StepEnvelopeProcessor::loadFrom(const StepEnvelope* definition)
{
    if (definition)
        copyFrom(*definition);
    recompute();
}

void StepEnvelopeProcessor::setSampleRate(double rate)
{
    // Setting the same rate again must do nothing, because recompute puts the output straight to
    // the first level and would cut off a running slew. The same holds for the tempo.
    if (rate != sampleRate) {
        sampleRate = rate;
        recompute();
    }
}

void StepEnvelopeProcessor::setTempo(double bpm)
{
    if (bpm != tempo) {
        tempo = bpm;
        recompute();
    }
}

void StepEnvelopeProcessor::recompute()
{
    if (stepCount < 2 || stepCount > kMaxSteps)
        return;
    if ((mode & kModeSync) && tempo > 0.0) {
        // Samples per beat: 24000 at 48000 Hz and 120 bpm. With a denominator of 16 a step is a
        // quarter beat, 6000 samples, and 16 steps make a cycle of 96000; as triplets a step is
        // 4000.
        const double beat = sampleRate / (tempo / 60.0);
        const int32_t d = denominator < 1 ? 1 : denominator;
        double stepBeats = 4.0 / double(d);
        if (mode & kModeTriplet)
            stepBeats /= 1.5;
        cycleLength = stepBeats * beat * stepCount;
    } else {
        // The 0..1 frequency maps linearly to 0.01..30 cycles per second; at 48000 Hz that is
        // 4800000 down to 1600 samples a cycle.
        cycleLength = sampleRate / (frequency * 29.99 + 0.01);
    }
    // Rates no cycle can follow (huge denominators, odd frequencies) are held
    // at one sample per step, so render never divides by zero.
    if (!(cycleLength >= double(stepCount)))
        cycleLength = double(stepCount);
    // The upper bound keeps the casts to int32_t here and in render within range.
    if (cycleLength > 2147483647.0)
        cycleLength = 2147483647.0;
    stepLength = int32_t(cycleLength / stepCount);
    // Absolute output is the level itself, 0..1; otherwise 0..1 is spread over -1..1, so 0.5
    // becomes 0.
    if (mode & kModeAbsolute) {
        scale = 1.0f;
        offset = 0.0f;
    } else {
        scale = 2.0f;
        offset = 1.0f;
    }
    // The largest change per sample: at 48000 Hz a full swing takes 240 samples. Scaling it with
    // the output range keeps that time equal in both modes.
    slewStep = float(scale / (sampleRate * 0.005));
    // Starts on the first level, so a new runner does not slew up from 0.
    current = float(scale * steps[0] - offset);
}

void StepEnvelopeProcessor::render(float* out, int32_t n)
{
    // recompute leaves the lengths alone for a count outside 2..32, so the count is tested here
    // again before any division or step access.
    if (stepCount < 2 || stepCount > kMaxSteps || stepLength < 1) {
        if (n > 0)
            std::memset(out, 0, sizeof(float) * size_t(n));
        return;
    }
    int32_t step = position / stepLength;
    // The tail of a cycle behind the last whole step plays the first step.
    if (step >= stepCount)
        step = 0;
    int32_t remaining = stepLength - position % stepLength;
    int32_t left = n;
    while (left > 0) {
        // Each run ends at the step boundary or the end of the block, whichever comes first, so
        // the target is constant within it.
        const int32_t k = remaining < left ? remaining : left;
        const float target = float(scale * steps[step] - offset);
        for (int32_t j = 0; j < k; ++j) {
            if (target != current) {
                // Moves by at most slewStep and lands exactly on the target once it is within
                // reach, so the level neither overshoots nor hovers around it. A slew carries on
                // across steps and blocks because current is a member.
                if (target > current + slewStep)
                    current = current + slewStep;
                else if (current - slewStep > target)
                    current = current - slewStep;
                else
                    current = target;
            }
            *out++ = current;
        }
        left -= k;
        remaining = stepLength;
        if (++step >= stepCount)
            step = 0;
    }
    const int32_t cycle = int32_t(cycleLength);
    // Summed in 64 bits, since position may be close to the int32_t limit.
    int64_t next = int64_t(position) + n;
    if (cycle > 0 && next > cycle)
        next = (next - 1) % cycle + 1;
    position = int32_t(next);
}
