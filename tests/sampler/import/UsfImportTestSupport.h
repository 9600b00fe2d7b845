#pragma once
// A sampler built in-process and a small SoundFont whose programs the import
// tests convert: the foreign program loaded and prepared as the browser's
// program node prepares it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Sf2TestFile.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfImportContext.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfProg.h"
#include "sampler/import/UsfVoice.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"

namespace usfimporttest {

inline intptr_t silentHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// What the program node does once before it lists a program's children.
inline void prepareProgram(UsfProg* program)
{
    program->splitStereoVoices();
    program->pruneEmpty();
    if (program->hasDimensionsBelow()) {
        program->flatten();
        program->groupByDimensions();
    }
}

// The frames of the test bank: a shape that differs at every point.
inline int16_t pointValue(int32_t i)
{
    return int16_t((i * 37) % 4001 - 2000);
}

// One mono sample "Ramp" (frames 0..1000, loop 100..600) under one preset
// per entry of `names`, each with the given generators on its instrument zone.
inline sf2test::File rampBank(const std::vector<std::string>& names, const sf2test::Zone& generators = {})
{
    sf2test::File f;
    for (int32_t i = 0; i < int32_t(f.points.size()); ++i)
        f.points[size_t(i)] = pointValue(i);
    f.samples = {{"Ramp", 0, 1000, 100, 601, 44100, 60, 0, 0, 1}};
    sf2test::Zone zone = generators;
    zone.push_back(sf2test::sampleId(0));
    f.instruments = {{"Inst", {zone}}};
    uint16_t number = 0;
    for (const std::string& name : names) {
        sf2test::Preset p;
        p.name = name;
        p.number = number++;
        p.zones = {{sf2test::instrumentId(0)}};
        f.presets.push_back(p);
    }
    return f;
}

class ImportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sampler = std::make_unique<VstSamplerEdit>(&silentHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        samples = std::filesystem::path(home.path()) / "import";
        std::filesystem::create_directories(samples);
    }
    void TearDown() override
    {
        bank.reset();
        importer.reset();
        sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
        sampler.reset();
    }

    // Opens the bytes as a SoundFont; false when the importer refuses them.
    bool open(const sf2test::Bytes& bytes, const std::string& fileName = "test.sf2")
    {
        return openFile(sf2test::writeFile(home.path(), fileName, bytes));
    }
    bool openFile(const std::string& file)
    {
        path = file;
        UsfLib lib;
        importer.reset(lib.newFileImport(kUsfFileSoundFont));
        bank = std::make_unique<UsfBank>();
        return importer && importer->UsfOpenFile(path.c_str()) >= 0;
    }

    // Program `n` of the file, loaded and prepared; null when it does not load.
    UsfProg* load(int32_t n)
    {
        const int32_t before = bank->getProgramCount();
        if (importer->UsfLoadProgram(n, bank.get()) < 0 || bank->getProgramCount() == before)
            return nullptr;
        UsfProg* program = bank->getProgram(before);
        prepareProgram(program);
        return program;
    }

    UsfProgramItem item(UsfProg* program)
    {
        UsfProgramItem i;
        i.importer = importer.get();
        i.program = program;
        i.name = program && program->getName() ? program->getName() : "";
        return i;
    }

    // The context of an import into the samples folder (or `folder`), with settled options.
    std::unique_ptr<UsfImportContext> context(int32_t target = 0, int32_t mode = kUsfImportReplace,
                                              bool createDirectories = false, const std::string& folder = {},
                                              int32_t fileType = kUsfFileSoundFont)
    {
        auto c = std::make_unique<UsfImportContext>(sampler.get(), importer.get(), fileType);
        UsfImportSettings settings;
        settings.targetFolder.setPath(folder.empty() ? samples.c_str() : folder.c_str());
        settings.targetProgram = target;
        settings.importMode = mode;
        settings.createDirectories = createDirectories;
        EXPECT_TRUE(askUsfImportOptions(*c, usfRememberedTargetFolder(), false, &settings));
        return c;
    }

    testsupport::TempHome home;
    std::unique_ptr<VstSamplerEdit> sampler;
    std::filesystem::path samples;
    std::string path;
    std::unique_ptr<UsfImport> importer;
    std::unique_ptr<UsfBank> bank;
};

} // namespace usfimporttest
