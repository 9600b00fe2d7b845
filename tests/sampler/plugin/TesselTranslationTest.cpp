// The plug-in reads "translation.xml" beside its module when it starts: a
// copy of the module in a folder of its own with a damaged file shows the
// translation error box (written to stderr in headless runs) as the host
// creates the first instance.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/host/VstTestHost.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace TesselTranslationTest {

TEST(TesselTranslation, StartUpReadsTheFileBesideTheModule)
{
    testsupport::TempHome home;
    testsupport::TempDir dir;
    const std::string module = dir.path() + "/Tessel.so";
    std::error_code failed;
    ASSERT_TRUE(std::filesystem::copy_file(VstTestHost::defaultModulePath(), module, failed)) << failed.message();
    testsupport::writeFile(dir.path() + "/translation.xml",
                           "<LanguageTable>\n<language key=\"de\" extra=\"1\">Deutsch</language>\n</LanguageTable>");
    testing::internal::CaptureStderr();
    VstTestHost host;
    const bool loaded = host.load(module);
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << host.error();
    EXPECT_NE(written.find("Translation Error: An error occurred while parsing translation:\n"
                           "The language tag requires a single key/value pair!\n\n"
                           "<LanguageTable>\n<language key=\"de\" extra=\"1\">  <====== HERE ======  Deutsch"),
              std::string::npos)
        << written;
    host.unload();
}

} // namespace TesselTranslationTest
