#pragma once
// Switches a program between variations while it plays: a list of steps,
// each naming a key-switch value, and the rule that chooses the step of each
// new note (round robin forward or backward, random; shared or per key),
// with keys that reset, stop, restart the rotation or switch the per-key
// mode, and a minimum time between notes that advance.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sampler/files/VstRandom.h"

class VstFileStream;

class Alternate
{
public:
    struct Step
    {
        std::string name;
        int16_t keyswitch = 0;
    };

    static constexpr int32_t kVersion = 4;
    static constexpr int32_t kMaxNameLength = 255;

    Alternate();
    virtual ~Alternate() = default;

    virtual bool writeToStream(VstFileStream& stream) const;
    // Appends the record's steps to those present; false on a damaged or cut record.
    virtual bool readFromStream(VstFileStream& stream);

    const Step* getStep(int32_t index) const;
    Step* getStep(int32_t index) { return const_cast<Step*>(std::as_const(*this).getStep(index)); }
    int32_t getCount() const { return int32_t(steps.size()); }
    void appendStep(const char* name, int16_t keyswitch);
    // Detaches the step; `removed` receives it when given.
    bool removeStep(int32_t index, Step* removed = nullptr);
    void removeAllSteps();
    void moveStep(int32_t from, int32_t to);
    bool setCurrentStep(int16_t keyswitch);

    void setMode(int32_t value);
    int32_t getMode() const { return mode; }
    void setPerKey(bool on);
    bool isPerKey() const { return perKey; }

    // True when this note must not advance the rotation.
    bool handleKey(int32_t key, int32_t timeMs);
    // The key-switch value of this note's step, -1 without one; advances the rotation.
    int32_t nextStep(int32_t key);
    int32_t getCurrentStepValue(int32_t key) const;

    void assign(const Alternate& other);

    // The rotation as another thread sees it while the audio thread advances
    // this copy (which stores these three fields atomically).
    int32_t getCurrentNow() const;
    int32_t getNextNow() const;
    bool isStoppedNow() const;

    int32_t current = 0;
    int32_t next = 0;
    int32_t minTime = 0;
    int32_t lastTime = -1;
    int16_t resetKey = 0;
    int16_t stopKey = 1;
    int16_t startKey = 1;
    int16_t modeKey = 2;
    bool enabled = false;
    bool stopped = false;

private:
    void resetPosition();
    int32_t randomIndex();
    static int32_t clampKey(int32_t key) { return key < 0 ? 0 : key > 127 ? 127 : key; }

    std::vector<Step> steps;
    int32_t mode = 0;
    bool perKey = false;
    int32_t perKeyNext[128] = {};
    int32_t perKeyCurrent[128] = {};
    VstRandom random;
};
