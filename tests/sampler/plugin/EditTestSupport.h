/*
 * Provides a gtest fixture that opens a sampler on a quiet host inside a temporary home and fills
 * its programs with zones. A test picks a program of the main sampler and passes it to the zone
 * helper, which takes the zone from that program's own pool, sets it up and adds it. The second
 * sampler pointer starts empty; a test that needs two instances fills it with the same open
 * helper. Tear-down closes whichever samplers exist, so tests need not close them.
 */
#pragma once
// A sampler built in-process with helpers to put zones into its programs,
// shared by the zone-editing, clipboard, region and program-zone tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace edittest {

using KeyEditor = plugintest::RecordingEditor;

class SamplerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(home.path()) / "files";
        std::filesystem::create_directories(folder);
        sampler = open();
    }
    void TearDown() override
    {
        close(other);
        close(sampler);
    }

    static std::unique_ptr<VstSamplerEdit> open()
    {
        auto made = std::make_unique<VstSamplerEdit>(plugintest::quietHost);
        made->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        return made;
    }
    // Closes through the member dispatcher and then lets the unique_ptr delete the object. The
    // effect's C entry would not do here, since effClose through it deletes the plug-in itself. An
    // empty pointer is accepted, which is the usual state of other.
    static void close(std::unique_ptr<VstSamplerEdit>& s)
    {
        if (s)
            s->dispatcher(vst::effClose, 0, 0, nullptr, 0);
        s.reset();
    }

    VstSamplerPatch* program(int32_t n = 0) const { return sampler->getProgramPatch(n); }

    // A zone on keys low..high, velocities vlow..vhigh, selected; its file need not exist.
    VstSample* addZone(VstSamplerPatch* patch, const char* name, int32_t low, int32_t high, int32_t vlow = 0,
                       int32_t vhigh = 127, const std::string& file = {})
    {
        VstSample* zone = patch->getPool()->newSample(patch);
        // An EXPECT, since gtest's ASSERT macros work only in functions that return void.
        EXPECT_NE(zone, nullptr);
        zone->setName(name);
        // Without a file the path comes from the name: "kick" becomes kick.wav in folder. Nothing
        // is written there.
        const std::string text = file.empty() ? (folder / (std::string(name) + ".wav")).string() : file;
        VstPath path(text.c_str());
        zone->setPath(&path);
        zone->setKeyRange(low, high);
        zone->velocityLow = vlow;
        zone->velocityHigh = vhigh;
        zone->setSelected(true);
        EXPECT_TRUE(patch->addSample(zone));
        return zone;
    }

    // Declared first, so the home is built before the samplers and destroyed after them.
    testsupport::TempHome home;
    std::filesystem::path folder;
    std::unique_ptr<VstSamplerEdit> sampler;
    std::unique_ptr<VstSamplerEdit> other;
};

} // namespace edittest
