// "Convert XML Files to FXP Files" over files the test chooses in the file
// dialog: each XML program becomes an FXP beside it under a free name,
// nothing existing is replaced, and what is no XML program, or is too large
// to be one, is skipped.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileDialogHook.h"
#include "sampler/browser/ConvertXmlToFxp.h"
#include "sampler/plugin/RegionXml.h"
#include "../plugin/EditTestSupport.h"
#include "../plugin/PluginTestSupport.h"

namespace convertxmltest {

namespace fs = std::filesystem;

struct Dialog
{
    std::vector<std::string> chosen;
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> kinds;
};

Dialog& dialog()
{
    static Dialog record;
    return record;
}

int32_t choose(const FFileDialogRequest& request, CmLinkedList& results)
{
    dialog().titles.emplace_back(request.title ? request.title : "");
    std::vector<std::string> kinds;
    for (int32_t i = 0; request.fileTypes && i < request.fileTypes->count(); ++i)
        kinds.emplace_back(static_cast<FFileType*>(request.fileTypes->at(i))->getDescription().text());
    dialog().kinds.push_back(kinds);
    results.setOwnership(CmContainer::kShared);
    for (const std::string& file : dialog().chosen) {
        auto* path = new FNPath(file.c_str(), kPathFile);
        results.add(path);
        path->release();
    }
    return results.count();
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConvertXmlToFxp : public edittest::SamplerFixture
{
protected:
    void SetUp() override
    {
        SamplerFixture::SetUp();
        dialog() = {};
        previous = getFileDialogFunction();
        setFileDialogFunction(&choose);
    }
    void TearDown() override
    {
        setFileDialogFunction(previous);
        SamplerFixture::TearDown();
    }
    // An XML program of one zone on keys low..high, its sample beside it.
    fs::path writeProgram(const std::string& name, int32_t low, int32_t high)
    {
        const fs::path wave = folder / (name + ".wav");
        plugintest::writeWave(wave, 100);
        VstSamplerPatch* source = program(1);
        source->clearAll();
        VstSample* zone = addZone(source, name.c_str(), low, high, 0, 127, wave.string());
        std::string text = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">";
        EXPECT_TRUE(writeRegionXml(*zone, text, 1));
        text += "</vst-xml>";
        const fs::path xml = folder / (name + ".xml");
        std::ofstream(xml, std::ios::binary) << text;
        return xml;
    }
    // The key range of each zone of an FXP file.
    std::vector<std::pair<int32_t, int32_t>> zonesOf(const fs::path& fxp)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        std::unique_ptr<VstSamplerPatch> read = sampler->readPatchFile(fxp.string().c_str());
        if (!read)
            return out;
        for (int32_t i = 0; i < read->getSampleCount(); ++i)
            out.emplace_back(read->getSample(i)->keyLow, read->getSample(i)->keyHigh);
        return out;
    }

    FFileDialogFunction previous = nullptr;
};

TEST_F(ConvertXmlToFxp, EachXmlProgramGetsAFreeNameBesideIt)
{
    const fs::path a = writeProgram("a", 40, 45);
    const fs::path b = writeProgram("b", 60, 60);
    const std::string text = "not a program";
    std::ofstream(folder / "c.xml", std::ios::binary) << text;
    std::ofstream(folder / "a.fxp", std::ios::binary) << "mine";
    std::ofstream(folder / "b-01.fxp", std::ios::binary) << "taken too";
    const std::string xmlBytes = readAll(a);
    dialog().chosen = {a.string(), (folder / "c.xml").string(), b.string(), (folder / "missing.xml").string()};

    ASSERT_TRUE(convertXmlToFxp(sampler.get()));
    EXPECT_EQ(dialog().titles, std::vector<std::string>{"Repair FXP Files"});
    EXPECT_EQ(dialog().kinds, std::vector<std::vector<std::string>>{{"Tessel XML File"}});

    EXPECT_EQ(zonesOf(folder / "a-01.fxp"), (std::vector<std::pair<int32_t, int32_t>>{{40, 45}}));
    EXPECT_EQ(zonesOf(folder / "b.fxp"), (std::vector<std::pair<int32_t, int32_t>>{{60, 60}}));
    // What was there stays, byte for byte, and the sources too.
    EXPECT_EQ(readAll(folder / "a.fxp"), "mine");
    EXPECT_EQ(readAll(folder / "b-01.fxp"), "taken too");
    EXPECT_EQ(readAll(a), xmlBytes);
    EXPECT_EQ(readAll(folder / "c.xml"), text);
    EXPECT_FALSE(fs::exists(folder / "c.fxp"));
    EXPECT_FALSE(fs::exists(folder / "missing.fxp"));

    // Converting again numbers on, never over the earlier results.
    const std::string first = readAll(folder / "a-01.fxp");
    dialog().chosen = {a.string()};
    ASSERT_TRUE(convertXmlToFxp(sampler.get()));
    EXPECT_EQ(readAll(folder / "a-01.fxp"), first);
    EXPECT_EQ(zonesOf(folder / "a-02.fxp"), (std::vector<std::pair<int32_t, int32_t>>{{40, 45}}));

    dialog().chosen = {};
    EXPECT_FALSE(convertXmlToFxp(sampler.get()));
}

TEST_F(ConvertXmlToFxp, AFileOverSixtyFourMegabytesIsRefused)
{
    const fs::path a = writeProgram("big", 40, 45);
    // The program itself, then a sparse stretch of blanks that takes it over the limit.
    const int fd = ::open(a.string().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kMaxXmlProgramSize + 1), 0);
    ::close(fd);
    const fs::path small = writeProgram("small", 50, 50);

    CmLinkedList paths;
    paths.setOwnership(CmContainer::kOwned);
    paths.add(new FNPath(a.string().c_str(), kPathFile));
    paths.add(new FNPath(small.string().c_str(), kPathFile));
    EXPECT_EQ(convertXmlFilesToFxp(sampler.get(), paths), 1);
    EXPECT_FALSE(fs::exists(folder / "big.fxp"));
    EXPECT_EQ(zonesOf(folder / "small.fxp"), (std::vector<std::pair<int32_t, int32_t>>{{50, 50}}));
}

// A region naming its file relative to the current folder, or naming none,
// still makes a program file that loads with every zone: such a path text
// stored as it stands would read back as an old file-location record and
// take the rest of the zone with it.
TEST_F(ConvertXmlToFxp, ZonesOfRelativeOrMissingFileNamesLoadBackFromTheProgramFile)
{
    const fs::path wave = folder / "whole.wav";
    plugintest::writeWave(wave, 100);
    const std::string text = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">"
                             "<region name=\"a\"><filename>kick</filename><startKey>40</startKey></region>"
                             "<region name=\"b\"><segment><filename>x</filename></segment><startKey>50</startKey></region>"
                             "<region name=\"c\"><filename>" + wave.string() + "</filename><startKey>60</startKey></region>"
                             "</vst-xml>";
    const fs::path xml = folder / "odd.xml";
    std::ofstream(xml, std::ios::binary) << text;
    dialog().chosen = {xml.string()};
    ASSERT_TRUE(convertXmlToFxp(sampler.get()));

    std::unique_ptr<VstSamplerPatch> read = sampler->readPatchFile((folder / "odd.fxp").string().c_str());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->getSampleCount(), 3);
    EXPECT_EQ(read->getSample(0)->keyLow, 40);
    EXPECT_EQ(read->getSample(1)->keyLow, 50);
    EXPECT_EQ(read->getSample(2)->keyLow, 60);
    ASSERT_TRUE(read->getSample(0)->getPath());
    EXPECT_EQ(std::string(read->getSample(0)->getPath()->getTextPointer()), (fs::current_path() / "kick").string());
    EXPECT_EQ(std::string(read->getSample(2)->getPath()->getTextPointer()), wave.string());
}

} // namespace convertxmltest
