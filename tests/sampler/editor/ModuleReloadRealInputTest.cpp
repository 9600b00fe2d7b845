// Hosts that unload Tessel.so with its last instance and load it again later,
// and that load no pango themselves (Qt hosts): ten rounds in such a host
// program, each restoring a program, hearing its note, opening the editor and
// clicking a page button on X, then closing all and unloading. Every load
// works as the first, and the editor each round shows what the first did.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/RunProgram.h"

namespace modulereloadrealinputtest {

namespace fs = std::filesystem;

// The picture the host program wrote (a binary PPM), empty when there is none.
platform::Bitmap hostPicture(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int32_t width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0 || depth != 255)
        return {};
    platform::Bitmap picture(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t rgb[3] = {};
            in.read(reinterpret_cast<char*>(rgb), 3);
            picture.at(x, y) = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        }
    return in ? picture : platform::Bitmap();
}

// The host program to its end; the limit (below the test's own) only bounds
// a host that hangs, as a load after an unload did.
int runHost(const std::vector<std::string>& args)
{
    std::vector<std::string> command{RELOAD_HOST};
    command.insert(command.end(), args.begin(), args.end());
    return testsupport::runProgramWithin(command, std::chrono::seconds(170));
}

struct ModuleReloadRealInput : ::testing::Test, editortest::TesselInHost
{
    void TearDown() override
    {
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
        ::unsetenv("QUILLMARK_AUDIO_OUT");
    }
};

TEST_F(ModuleReloadRealInput, RealInputTenLoadsInAHostWithoutPangoEachPlayAndShowTheEditor)
{
    const fs::path wave = fs::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, true);
    const fs::path chunkFile = fs::path(home.path()) / "bank.chunk";
    std::ofstream(chunkFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
    const fs::path picture = fs::path(home.path()) / "editor.ppm";
    ASSERT_EQ(runHost({VstTestHost::defaultModulePath(), chunkFile.string(), "10", picture.string()}), 0)
        << "the host failed or hung (-2); its stderr says at which round";
    // The first round's Key Zones page, as X showed it after the click.
    const platform::Bitmap shown = hostPicture(picture);
    ASSERT_GT(shown.width(), 0) << "no picture from the host";
    editortest::matchReferenceExactly(shown, testsupport::sourcePath("tests/fixtures/tessel-skin/reloaded-key-zones.png"));
}

// Pellow.so draws its dialogs with pango as well: ten rounds of the driver
// made, its setup dialog shown and ended with Escape, released and unloaded.
TEST_F(ModuleReloadRealInput, RealInputTenLoadsOfTheDriverInAHostWithoutPangoEachShowItsSetupDialog)
{
    ::setenv("QUILLMARK_AUDIO_OUT", (home.path() + "/out.wav").c_str(), 1);
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    const fs::path picture = fs::path(home.path()) / "dialog.ppm";
    ASSERT_EQ(runHost({"--driver", PELLOW_MODULE, "10", picture.string()}), 0)
        << "the host failed or hung (-2); its stderr says at which round";
    const platform::Bitmap shown = hostPicture(picture);
    ASSERT_GT(shown.width(), 0) << "no picture from the host";
    editortest::matchReferenceExactly(shown, testsupport::sourcePath("tests/fixtures/driver/reloaded-setup-dialog.png"));
}

} // namespace modulereloadrealinputtest
