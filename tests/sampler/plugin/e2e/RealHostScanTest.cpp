// Ardour's VST2 scanner (package ardour) loads Tessel.so the way the DAW
// does and writes what the plug-in reported. It runs as its own process,
// started with a fixed argument list and no shell.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ArdourRun.h"
#include "tests/host/VstTestHost.h"

namespace {

// Beside a sanitized module, the sanitizer runtimes to preload into the
// scanner (leak checking off: the host's own leaks are not ours to report),
// and the exit helper built beside this test.
std::vector<std::string> sanitizerEnvironment()
{
#ifdef TESSEL_SANITIZER_RUNTIMES
    std::error_code failed;
    const auto helper = std::filesystem::read_symlink("/proc/self/exe", failed).parent_path() / "QuickExit.so";
    return {std::string("LD_PRELOAD=") + TESSEL_SANITIZER_RUNTIMES + ":" + helper.string(),
            "ASAN_OPTIONS=detect_leaks=0"};
#else
    return {};
#endif
}

std::string attribute(const std::string& text, const std::string& name)
{
    const std::regex pattern("<VST2Info[^>]*\\s" + name + "=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string("(missing)");
}

} // namespace

TEST(RealHostScan, ArdourScannerLoadsTesselAndReadsItsAnswers)
{
    ASSERT_EQ(access(ardourrun::kScanner, X_OK), 0)
        << ardourrun::kScanner << " is missing: scripts/install-deps installs the ardour package";
    const std::string module = VstTestHost::defaultModulePath();
    ASSERT_TRUE(std::filesystem::exists(module)) << module;

    // A copy in a folder of its own, as a user's VST folder would hold it.
    const ardourrun::ArdourHome home(module);
    const ardourrun::Outcome result = home.scan(sanitizerEnvironment());

    ASSERT_FALSE(result.timedOut) << result.output;
    ASSERT_TRUE(WIFEXITED(result.status)) << result.output;
    EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.output;
    EXPECT_EQ(attribute(result.output, "name"), "Tessel 1") << result.output;
    EXPECT_EQ(attribute(result.output, "creator").rfind("Quillmark", 0), 0u) << result.output;
    EXPECT_EQ(attribute(result.output, "category"), "Instrument");
    EXPECT_EQ(attribute(result.output, "is_instrument"), "1");
    EXPECT_EQ(attribute(result.output, "n_inputs"), "0");
    EXPECT_EQ(attribute(result.output, "n_outputs"), "18");
    EXPECT_EQ(attribute(result.output, "n_midi_inputs"), "1");
    EXPECT_EQ(attribute(result.output, "id"), std::to_string(0x56735372));
}
