// A sample script in the browser lists the zones its import makes, read
// into a program of the node's own, never into the sampler's programs.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ImportTestSupport.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "platform/vst/Vst2.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"

namespace {

using namespace importtest;
namespace fs = std::filesystem;

// The lookup is handed over as a plain function pointer and cannot carry a sampler of its own, so
// the sampler reaches it through this variable.
VstSampler* gSampler = nullptr;

// Every object gets the same answer, since the test has one sampler.
VstSampler* samplerOf(CmObject*)
{
    return gSampler;
}

TEST(SampleScriptNode, ListsTheZonesOfItsImportWithoutTouchingTheSamplersPrograms)
{
    testsupport::TempHome home;
    auto sampler = std::make_unique<VstSamplerEdit>(quietHost);
    sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    gSampler = sampler.get();
    // The lookup and the file kinds have to be in place before the node is made: the kinds decide
    // which node class a path gets, and the lookup gives the import its sampler.
    VstPatchNode::setImportSamplerLookup(&samplerOf);
    ASSERT_TRUE(registerVstPatchFileKinds());
    auto* root = new RootNode("root");
    auto* controller = new RootNode("controller");
    root->setAttribute("ImportController", controller);

    const fs::path list = fs::path(home.path()) / "drums.txt";
    const std::string text = "vst samples,default,kit,x,\n"
                             "1,0,1000,60,Kick One,kick.wav,10,20,50,70,2,2,3,4,\n"
                             "2,500,0,61,Snare,snare.wav,100,50,70,50,1,3,0,0,\n";
    writeBytes(list, Bytes(text.begin(), text.end()));
    // Counted before the node exists, to be compared once it has been released.
    const int32_t zonesBefore = sampler->getSamplesPool()->zoneCount;

    BrowserNode* node = FileNode::createNodeForPath(root, FNPath(list.c_str(), kPathFile));
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isA("Tamba4ScriptNode"));
    EXPECT_EQ(std::string(node->getName().text()), "drums.txt");
    EXPECT_STREQ(node->getTypeName(), "Tamba4/Tamba9 Script");
    {
        CmLinkedList children;
        // The list owns the nodes it receives and releases them at the end of this block, before
        // the script node itself goes.
        children.setOwnership(CmContainer::kOwned);
        node->getSubNodes(children);
        ASSERT_EQ(children.count(), 2);
        const char* names[] = {"Kick One", "Snare"};
        for (int32_t i = 0; i < 2; ++i) {
            // cmCast answers null for a node of another class, so the check below also proves the
            // type of each child.
            auto* zone = cmCast<VstSampleNode>(static_cast<BrowserNode*>(children.at(i)));
            ASSERT_NE(zone, nullptr);
            EXPECT_EQ(std::string(zone->getName().text()), names[i]);
            EXPECT_EQ(zone->getZoneIndex(), i);
        }
        // The script node is a kind of patch node, which is what allows this cast. Its program
        // must hold both zones while program 0 of the sampler stays empty; together these show
        // where the import wrote.
        VstSamplerPatch* loaded = static_cast<VstPatchNode*>(node)->getLoadedProgram();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->getSampleCount(), 2);
        EXPECT_EQ(sampler->getProgramPatch(0)->getSampleCount(), 0);
        // The pool's walks reach the whole tree again.
        EXPECT_EQ(sampler->getSamplesPool()->getWalkRoot(), sampler->getSamplesPool()->rootPatch);
    }
    // The test gives up its reference here, with the sampler still open, because releasing the
    // node's program changes the sampler's pool.
    node->removeReference();
    // The node's program went with it, and its zones with the program.
    EXPECT_EQ(sampler->getSamplesPool()->zoneCount, zonesBefore);

    // Taken down in the reverse of the order above: the attribute is cleared while the controller
    // still exists, and the lookup is removed before the variable it reads is emptied. The sampler
    // closes last.
    root->setAttribute("ImportController", nullptr);
    controller->removeReference();
    root->removeReference();
    VstPatchNode::setImportSamplerLookup(nullptr);
    gSampler = nullptr;
    sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

} // namespace
