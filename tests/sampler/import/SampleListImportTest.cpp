// Sample lists: one zone per record until a record fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ImportTestSupport.h"
#include "platform/vst/Vst2.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/SampleListImport.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"

namespace {

using namespace importtest;
namespace fs = std::filesystem;

// Each test gets an opened sampler and imports into its program 0. TearDown() closes it while the
// object still exists; the fixture destroys it afterwards.
class SampleListImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sampler = std::make_unique<VstSamplerEdit>(quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    }
    void TearDown() override { sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0); }

    // Every call rewrites the same drums.txt, so a list that leaves its program name at "default"
    // is named "drums". Relative sample folders are resolved against the folder of this file.
    int32_t import(const std::string& text, bool append = false, bool byIndex = false, std::string* name = nullptr)
    {
        const fs::path list = fs::path(home.path()) / "drums.txt";
        writeBytes(list, Bytes(text.begin(), text.end()));
        VstPath path(list.c_str());
        return importSampleList(name, &path, sampler->getProgramPatch(0), sampler.get(), append, byIndex);
    }

    // This member hides the helper of the same name, so the call inside must name the namespace;
    // unqualified, it would find the member itself.
    std::string zoneName(int32_t index)
    {
        return importtest::zoneName(sampler->getProgramPatch(0)->getSample(index));
    }

    testsupport::TempHome home;
    std::unique_ptr<VstSamplerEdit> sampler;
};

TEST_F(SampleListImportTest, RecordsBecomeZonesUntilOneFails)
{
    // The third record has root key 0, which is the one value that sets it apart from a good
    // record such as the fourth. It ends the import there: the two zones before it stay and
    // "After" is not reached, although it is valid.
    const std::string list = "vst samples,default,kit,x,\n"
                             "1,0,1000,60,Kick One,kick.wav,10,20,50,70,2,2,3,4,\n"
                             "2,500,0,61,Snare,snare_2.wav,100,50,70,50,1,3,0,0,\n"
                             "3,0,10,0,Never,never.wav,0,0,0,0,1,1,0,0,\n"
                             "4,0,10,62,After,after.wav,0,0,0,0,1,1,0,0,\n";
    std::string name;
    ASSERT_EQ(import(list, false, false, &name), 2);
    // The name is handed out through the pointer and given to the program as well.
    EXPECT_EQ(name, "drums");
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    EXPECT_EQ(program->getName(), "drums");
    ASSERT_EQ(program->getSampleCount(), 2);

    VstSample* kick = program->getSample(0);
    EXPECT_EQ(zoneName(0), "Kick One");
    EXPECT_EQ(kick->getRootKey(), 60);
    // The key range comes from the ninth and tenth fields, 50 and 70, and is kept because root key
    // 60 lies within it.
    EXPECT_EQ(kick->getLowKey(), 50);
    EXPECT_EQ(kick->getHighKey(), 70);
    EXPECT_EQ(kick->getSampleStart(), 0);
    EXPECT_EQ(kick->getSampleEnd(), 1000);
    EXPECT_STREQ(kick->getPath()->getTextPointer(), (fs::path(home.path()) / "kit" / "kick.wav").c_str());

    // Velocities 100 and 50 give the whole range; a key range that leaves
    // out the root stays at the root; '_' is not kept in a file name.
    VstSample* snare = program->getSample(1);
    EXPECT_EQ(snare->velocityLow, 0);
    EXPECT_EQ(snare->velocityHigh, 127);
    EXPECT_EQ(snare->getLowKey(), 61);
    EXPECT_EQ(snare->getHighKey(), 61);
    EXPECT_STREQ(snare->getPath()->getTextPointer(), (fs::path(home.path()) / "kit" / "snare2.wav").c_str());
}

TEST_F(SampleListImportTest, WrongHeadersImportNothing)
{
    // The lists spoil the header in turn: a space behind the first word pair, a missing letter, an
    // empty fourth field, an end before the fourth field, and no text at all. The valid record in
    // the first three must not be imported on its own.
    const char* lists[] = {
        "vst samples ,default,kit,x,\n1,0,10,60,A,a.wav,0,0,0,0,1,1,0,0,\n",
        "vst sample,default,kit,x,\n1,0,10,60,A,a.wav,0,0,0,0,1,1,0,0,\n",
        "vst samples,default,kit,,\n1,0,10,60,A,a.wav,0,0,0,0,1,1,0,0,\n",
        "vst samples,default,kit",
        "",
    };
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        EXPECT_EQ(import(list), 0);
    }
    // A value that ends with the file instead of a comma is invalid: the last record fails.
    EXPECT_EQ(import("vst samples,Kit,/abs/kit,x,1,0,10,60,A,a.wav,0,0,0,0,1,1,0,0,2,0,10,60"),
              1);
    // That list has no line breaks, so commas alone separate the records. Its second record breaks
    // off at the root key, and the first is kept. A name other than "default" is taken as it
    // stands.
    EXPECT_EQ(sampler->getProgramPatch(0)->getName(), "Kit");
    // An absolute folder is used unchanged, without the folder of the list in front.
    EXPECT_STREQ(sampler->getProgramPatch(0)->getSample(0)->getPath()->getTextPointer(), "/abs/kit/a.wav");
}

} // namespace
