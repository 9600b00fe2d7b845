#pragma once
// The eight user parameters (quick controls) of a program: what each drives,
// its name, the folder path of the driven patch and an optional curve.

#include <cstdint>
#include <memory>
#include <string>

#include "sampler/engine/VsParamCurve.h"

class VstFileStream;

class VsUserParamSet
{
public:
    static constexpr int32_t kCount = 8;
    static constexpr uint32_t kTag = 0x56735143; // "VsQC"

    struct Entry
    {
        int32_t target = -1;
        int16_t type = 257;
        std::string name;
        std::string patchPath;
        std::unique_ptr<VsParamCurve> curve;
    };

    VsUserParamSet();
    void assign(const VsUserParamSet& other);
    void reset();
    void setName(int32_t index, const char* text);
    void setPatchPath(int32_t index, const char* text);
    VsParamCurve* getParamCurve(int32_t index, bool create);
    const Entry& getEntry(int32_t index) const { return entries[index]; }
    Entry& getEntry(int32_t index) { return entries[index]; }

    bool writeToStream(VstFileStream& stream) const;
    bool readFromStream(VstFileStream& stream);

private:
    Entry entries[kCount];
};
