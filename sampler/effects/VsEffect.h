// What an effect slot holds: a reference-counted effect with normalised
// parameters, an on/off switch and in-place processing of a stereo pair.
#pragma once

#include <atomic>
#include <cstdint>

class VsEffect;
class VsEffectPreset;

// The effects page's view of an effect; told code 100 when a preset was applied.
class IVsEffectListener
{
public:
    virtual void effectChanged(VsEffect* effect, int32_t code) = 0;

protected:
    ~IVsEffectListener() = default;
};

class VsEffect
{
public:
    static constexpr int32_t kPresetApplied = 100;

    VsEffect();
    virtual ~VsEffect();

    virtual int32_t getNumParameters();
    virtual float getParameter(int32_t index);
    virtual void setParameter(int32_t index, float value);
    // Texts are caller buffers of at least 100 bytes; an index out of range leaves them untouched.
    virtual void getParameterName(int32_t index, char* text);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual bool setParameterFromText(int32_t index, const char* text);
    virtual void setSampleRate(float rate, int32_t blockSize);
    // In place on buffers[0] and buffers[1]; tempo in beats per minute, song position in quarter notes.
    virtual void process(float** buffers, int32_t frames, double tempo, double songPosition);
    // Switching on re-applies the sample rate, which clears delay lines and filters.
    virtual void setActive(bool on);
    virtual bool setSpeakerArrangement(int32_t inputType, int32_t outputType);

    // References are taken and given back on the editor thread only.
    void addRef() { ++refCount; }
    void release()
    {
        if (--refCount == 0)
            delete this;
    }
    int32_t getRefCount() const { return refCount; }

    bool isActive() const { return active.load(std::memory_order_acquire); }
    const char* getName() const { return name ? name : ""; }
    // The registry's own text; not copied.
    void setName(const char* text) { name = text; }
    IVsEffectListener* getListener() const { return listener; }
    void setListener(IVsEffectListener* l) { listener = l; }
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    // Presets: fill one from the current values, apply one of the same type,
    // find the stored preset of this type that equals the current values.
    void makePreset(VsEffectPreset& preset);
    bool applyPreset(const VsEffectPreset& preset);
    int32_t findMatchingPreset();

protected:
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    const char* name = nullptr;
    IVsEffectListener* listener = nullptr;
    std::atomic<bool> active{false};
    int32_t refCount = 1;
};
