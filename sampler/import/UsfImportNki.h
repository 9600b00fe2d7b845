#pragma once
// Kontakt instruments and banks: a zlib-compressed markup description at one
// of two fixed offsets, walked element by element. Each program element
// becomes a program with its groups as children and the zones below them.
// Samples are external files, looked up by name beside the instrument; a
// sample path of an unknown form counts as encrypted.

#include <cstdint>
#include <string>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfList1.h"
#include "sampler/import/UsfSampLoader.h"

class UsfProg;

class UsfImportNki : public UsfImportAdv
{
public:
    static constexpr int32_t kVersion1Offset = 36;
    static constexpr int32_t kVersion2Offset = 170;
    static constexpr int32_t kPathBuffer = 400;
    // Voice groups a description may refer to; Kontakt has far fewer.
    static constexpr int32_t kMaxVoiceGroups = 1024;

    explicit UsfImportNki(UsfData* data);
    ~UsfImportNki() override;

    int32_t openFile(const char* path) override;
    int32_t getProgramCount() override { return programs.getCount(); }
    const char* getProgramName(int32_t position) override;
    int32_t loadProgram(int32_t position, UsfBank* bank) override;

    int32_t getVersion() const { return version; }
    // Decodes a zone's sample path ("file", "file_ex" or "file_ex2") against
    // the base folder; false for a form the reader does not know.
    bool decodeSamplePath(const char* kind, const char* path, std::string& folder, std::string& fileName) const;

private:
    // Walks the program elements; in loading mode reads the wanted one.
    int32_t walkPrograms(bool load);
    int32_t readProgram(int32_t depth);
    void readGroup(int32_t depth);
    void readStartCriteria(UsfProg* node, int32_t depth);
    void readIntModulator(UsfProg* node, int32_t depth);
    void readExtModulator(UsfProg* node, int32_t depth);
    void readZone(int32_t depth);
    int32_t cents(double ratio) const;
    float panOf(double value) const { return float(version == 1 ? value * 2 - 1 : value); }

    UsfList1<int32_t> programs;
    int32_t version = 0;
    std::string baseFolder;
    int32_t wanted = -1;
    int32_t passed = 0;
    UsfProg* program = nullptr;
    UsfBank* bank = nullptr;
    bool missingSamples = false;
    bool encrypted = false;
    UsfSampLoader loader;
};
