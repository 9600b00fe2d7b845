// The editor's services through the built Tessel.so in the test host, nobody
// at the screen (every question takes its first button): a bank that needs
// 8 stereo outputs stores them and the next instance reports them.
// "SHel" opens the manual through xdg-open (a fake one on PATH that records
// its arguments): the interface language's folder first, then the folder itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"

namespace tesselservicesmodule {

namespace fs = std::filesystem;

// Keeps an environment variable for the test, as it was afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : name(name)
    {
        if (const char* old = std::getenv(name)) {
            had = true;
            previous = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::string previous;
    bool had = false;
};

// A bank made by a sampler of this process that runs with those outputs.
std::vector<uint8_t> bankNeeding(int32_t mono, int32_t stereo, int32_t surround)
{
    editortest::NoPluginGlobals noGlobals;
    VstTestHost host;
    auto* maker = new VstSamplerEdit(VstTestHost::hostCallback());
    host.attach(maker->getAeffect());
    const std::string group = maker->getSettingsGroupName();
    VstSettingsGroup store(group.c_str());
    store.setInt("numMonoOutputs", mono);
    store.setInt("numStereoOutputs", stereo);
    store.setInt("num51Outputs", surround);
    // A maker that cannot have them makes no bank for the test.
    host.start();
    EXPECT_EQ(maker->getOutputCount(1), stereo);
    const std::vector<uint8_t> bank = plugintest::takeChunk(*maker, true);
    getDefaultPool()->removeDefaults(group.c_str());
    delete maker;
    return bank;
}

class TesselServices : public ::testing::Test
{
protected:
    testsupport::TempHome home;
    ScopedEnv headless{"QUILLMARK_NONINTERACTIVE", "1"};
};

TEST_F(TesselServices, ABanksOutputsTakeEffectAtTheNextInstance)
{
    {
        VstTestHost host;
        ASSERT_TRUE(host.load()) << host.error();
        host.start();
        ASSERT_EQ(host.effect()->numOutputs, 18);
        std::vector<uint8_t> bank = bankNeeding(0, 8, 0);
        ASSERT_FALSE(bank.empty());
        EXPECT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data()), 1)
            << "the first answer loads the bank";
        EXPECT_EQ(host.effect()->numOutputs, 18) << "the running instance keeps its buses";
        host.unload();
    }
    VstTestHost next;
    ASSERT_TRUE(next.load()) << next.error();
    next.start();
    EXPECT_EQ(next.effect()->numOutputs, 16);
    next.render(256);
    EXPECT_EQ(next.outputs().size(), 16u);
}

TEST_F(TesselServices, TheManualOpensThroughXdgOpenFromTheDocumentationFolder)
{
    // The module in a folder of its own, with the documentation beside it:
    // the interface language's folder (English here) comes first, then the folder itself.
    const fs::path folder = fs::path(home.path()) / "plugin";
    const fs::path docs = folder / "Documentation";
    fs::create_directories(docs / "deu");
    fs::create_directories(docs / "eng");
    fs::copy_file(VstTestHost::defaultModulePath(), folder / "Tessel.so");
    for (const fs::path& file : {docs / "deu/Tessel_1_Manual.pdf", docs / "eng/Tessel_1_Manual.pdf", docs / "Tessel_1_Manual.pdf"})
        std::ofstream(file) << "%PDF-1.4\n";
    const fs::path record = fs::path(home.path()) / "xdg-open.args";
    const fs::path bin = fs::path(home.path()) / "bin";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));

    VstTestHost host;
    ASSERT_TRUE(host.load((folder / "Tessel.so").string())) << host.error();
    host.start();
    const int32_t qmCA = vst::fourCC("qmCA");
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, qmCA, vst::fourCC("?Hel")), 1);
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, qmCA, vst::fourCC("?Abo")), 1);
    const auto recorded = [&](size_t lines) {
        std::vector<std::string> out;
        for (int tries = 0; tries < 300 && out.size() < lines; ++tries) {
            out.clear();
            std::ifstream in(record);
            for (std::string line; std::getline(in, line);)
                out.push_back(line);
            if (out.size() < lines)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return out;
    };
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, qmCA, vst::fourCC("SHel"), nullptr, 1.0f), 1);
    ASSERT_EQ(recorded(1), std::vector<std::string>{(docs / "eng/Tessel_1_Manual.pdf").string()})
        << "one argument, the document itself";
    fs::remove(docs / "eng" / "Tessel_1_Manual.pdf");
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, qmCA, vst::fourCC("SHel"), nullptr, 1.0f), 1);
    EXPECT_EQ(recorded(2), (std::vector<std::string>{(docs / "eng/Tessel_1_Manual.pdf").string(),
                                                     (docs / "Tessel_1_Manual.pdf").string()}));
    // The about box waits for nobody in a headless run: it is written out and the call returns.
    EXPECT_EQ(host.dispatch(vst::effVendorSpecific, qmCA, vst::fourCC("SAbo"), nullptr, 1.0f), 1);
}

} // namespace tesselservicesmodule
