#pragma once
// EXS24 instruments: one program per file, with a node "Default" and one node
// per group holding the zones, and the program's parameter block turned into
// envelopes, LFOs, filter, tuning, volume and modulations. Samples are
// external files, looked up by name beside the instrument.

#include <cstdint>
#include <string>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfSampLoader.h"

class UsfProg;

class UsfImportExs : public UsfImportAdv
{
public:
    static constexpr int32_t kMaxParameters = 300;
    static constexpr int32_t kChunkHeader = 84;

    explicit UsfImportExs(UsfData* data);
    ~UsfImportExs() override;

    int32_t openFile(const char* path) override;
    int32_t getProgramCount() override { return programCount; }
    const char* getProgramName(int32_t position) override;
    int32_t loadProgram(int32_t position, UsfBank* bank) override;
    virtual int32_t getExtraCount() { return 0; }

    bool isBigEndian() const { return bigEndian; }

private:
    struct Header
    {
        int64_t start = 0;
        int32_t dataSize = 0;
        uint32_t flags = 0;
        uint32_t magic = 0;
        char name[65] = {};
    };

    bool readHeader(int64_t at, Header& header);
    bool readData(int64_t at, uint8_t* buffer, int32_t size);
    uint32_t u32(const uint8_t* b) const;
    int32_t s16(const uint8_t* b) const;
    void applyParameters(UsfProg* program);

    int32_t programCount = 0;
    std::string programName;
    bool bigEndian = false;
    bool missingSample = false;
    UsfSampLoader loader;
    uint8_t parameterIds[kMaxParameters] = {};
    int16_t parameterValues[kMaxParameters] = {};
    int32_t parameterCount = 0;
};
