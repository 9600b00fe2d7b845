#pragma once
// Files of the sampler's own kinds, written for a drop, and the browser nodes
// made for them under a root whose import page reads programs with the test's
// sampler: sox-written WAVs with a sampler record, program and bank files
// written by a sampler of their own, a sample script.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/AudioFileNode.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/browser/SoxWaves.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/RecordedAlerts.h"

namespace droptest {

inline VstSampler* gSampler = nullptr;
inline VstSampler* samplerOf(CmObject*) { return gSampler; }

// A list that holds the nodes listed into it.
struct OwnedList : CmLinkedList
{
    OwnedList() { setOwnership(kOwned); }
};

class BrowsedFiles
{
protected:
    // The files go into the folder ("zone.wav" and "kit/kick.wav" are there).
    void openFiles(VstSamplerEdit* withSampler, const std::filesystem::path& into)
    {
        samplerOfFiles = withSampler;
        folder = into;
        ASSERT_EQ(access(soxwaves::kSox, X_OK), 0) << "sox is installed by scripts/install-deps";
        ASSERT_TRUE(registerVstPatchFileKinds());
        ASSERT_TRUE(registerAudioFileKinds());
        gSampler = withSampler;
        VstPatchNode::setImportSamplerLookup(&samplerOf);
        root = new RootNode("root");
        page = new RootNode("page");
        root->setAttribute("ImportController", page);
        std::filesystem::create_directories(folder / "kit");
        ASSERT_EQ(soxwaves::soxTone(folder / "zone.wav", 0.05), 0);
        ASSERT_EQ(soxwaves::soxTone(folder / "kit" / "kick.wav", 0.05), 0);
    }
    void closeFiles()
    {
        lists.clear();
        for (BrowserNode* node : nodes)
            node->removeReference();
        nodes.clear();
        if (root) {
            root->setAttribute("ImportController", nullptr);
            page->removeReference();
            root->removeReference();
            root = page = nullptr;
        }
        // The lookup the import page installs at start-up, as it was.
        ImportController::installStartupHooks();
        gSampler = nullptr;
    }

    // A sox-written WAV whose "smpl" record gives the root key.
    std::string wave(const std::string& name, uint32_t rootKey)
    {
        const std::filesystem::path file = folder / name;
        EXPECT_EQ(soxwaves::soxTone(file, 0.05), 0);
        soxwaves::appendSamplerChunk(file, 100, 199, rootKey);
        return file.string();
    }
    // A program file (the first program) or a bank written by a sampler of
    // its own: each program named, with its number of zones on "zone.wav".
    std::string programFile(const std::string& name, const std::vector<std::pair<std::string, int32_t>>& programs,
                            bool bank = false)
    {
        const std::filesystem::path file = folder / name;
        VstSamplerEdit maker(plugintest::quietHost);
        maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        for (size_t p = 0; p < programs.size(); ++p) {
            VstSamplerPatch* patch = maker.getProgramPatch(int32_t(p));
            maker.setPatchName(patch, programs[p].first.c_str());
            for (int32_t z = 0; z < programs[p].second; ++z) {
                VstSample* zone = plugintest::newPlainZone(maker, patch, folder / "zone.wav", 40 + z, 40 + z, 60);
                zone->setName((programs[p].first + " " + std::to_string(z)).c_str());
                EXPECT_TRUE(patch->addSample(zone));
            }
        }
        EXPECT_TRUE(bank ? maker.saveBankFile(file.c_str()) : maker.saveProgramFile(file.c_str(), 0));
        maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
        return file.string();
    }
    // A sample script of one zone on "kit/kick.wav".
    std::string script(const std::string& name)
    {
        const std::filesystem::path file = folder / name;
        testsupport::writeFile(file.string(), "vst samples,default,kit,x,\n1,0,1000,60,Kick,kick.wav,0,127,50,50,1,1,0,0,\n");
        return file.string();
    }
    // The node the browser makes for the file; the fixture holds it.
    BrowserNode* node(const std::string& path)
    {
        BrowserNode* made = FileNode::createNodeForPath(root, FNPath(path.c_str(), kPathFile));
        EXPECT_NE(made, nullptr) << path;
        if (made)
            nodes.push_back(made);
        return made;
    }
    // The nodes a node lists; the fixture holds them.
    std::vector<BrowserNode*> childrenOf(BrowserNode* parent)
    {
        lists.push_back(std::make_unique<OwnedList>());
        parent->getSubNodes(*lists.back());
        std::vector<BrowserNode*> children;
        for (int32_t i = 0; i < lists.back()->count(); ++i)
            children.push_back(static_cast<BrowserNode*>(lists.back()->at(i)));
        return children;
    }
    VstSample* addZone(VstSamplerPatch* patch, const char* name, int32_t key = 20)
    {
        VstSample* zone = plugintest::newPlainZone(*samplerOfFiles, patch, folder / "zone.wav", key, key, key);
        zone->setName(name);
        EXPECT_TRUE(patch->addSample(zone));
        return zone;
    }

    VstSamplerEdit* samplerOfFiles = nullptr;
    RootNode* root = nullptr;
    RootNode* page = nullptr;
    std::filesystem::path folder;
    std::vector<BrowserNode*> nodes;
    std::vector<std::unique_ptr<OwnedList>> lists;
};

} // namespace droptest
