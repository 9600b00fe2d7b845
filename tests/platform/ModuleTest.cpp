/*
 * Loads a small test module through the platform layer and checks symbol lookup, the mapping from
 * an address back to its file, and the error texts of failed loads. TESSEL_TEST_MODULE is the path
 * of that module, set by the build. Good loads use the file itself or a link to it; bad ones use
 * damaged copies written to a temporary directory.
 */
#include "platform/Module.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

int localFunction() { return 1; }

// Compares the files and not the spelling of the paths, so a relative path or a link matches its
// target. An empty path or a missing file gives false, not an exception.
bool samePath(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

} // namespace

TEST(ModuleTest, LoadsFindsAndUnloads)
{
    // Starts with old text to show that a successful load clears it.
    std::string error = "stale";
    platform::ModuleHandle module = platform::loadModule(TESSEL_TEST_MODULE, &error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(error, "");

    auto answer = reinterpret_cast<int (*)()>(platform::findSymbol(module, "testModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    auto value = static_cast<int*>(platform::findSymbol(module, "testModuleValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 7);
    EXPECT_EQ(platform::findSymbol(module, "noSuchSymbol"), nullptr);
    EXPECT_EQ(platform::findSymbol(nullptr, "testModuleAnswer"), nullptr);

    // The path of code inside the module is the module's file, absolute.
    const std::string path = platform::modulePathOf(reinterpret_cast<const void*>(answer));
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    EXPECT_TRUE(samePath(path, TESSEL_TEST_MODULE)) << path;
    // The address of a variable leads to the module's file just as the address of a function does.
    EXPECT_TRUE(samePath(platform::modulePathOf(value), TESSEL_TEST_MODULE));

    // Comes last because answer and value point into the module and must not be used once it is
    // unloaded.
    EXPECT_TRUE(platform::unloadModule(module));
    EXPECT_FALSE(platform::unloadModule(nullptr));
}

TEST(ModuleTest, AModuleLoadedThroughALinkKnowsItsOwnFile)
{
    testsupport::TempDir dir;
    const std::string link = dir.path() + "/Other.so";
    // The target is made absolute because a relative one would be resolved from the link's own
    // directory.
    fs::create_symlink(fs::absolute(TESSEL_TEST_MODULE), link);
    platform::ModuleHandle module = platform::loadModule(link);
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<int (*)()>(platform::findSymbol(module, "testModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    // The path reported is the real file's, with the link resolved, and not the path that was
    // passed to loadModule.
    EXPECT_EQ(platform::modulePathOf(reinterpret_cast<const void*>(answer)),
              fs::canonical(TESSEL_TEST_MODULE).string());
    EXPECT_TRUE(platform::unloadModule(module));
}

TEST(ModuleTest, ReportsWhyALoadFailed)
{
    testsupport::TempDir dir;
    const std::string missing = dir.path() + "/missing.so";
    std::string error;
    EXPECT_EQ(platform::loadModule(missing, &error), nullptr);
    EXPECT_NE(error.find("missing.so"), std::string::npos) << error;

    const std::string notAModule = dir.path() + "/text.so";
    // The temporary stream closes here, so the text is on disk before the load tries it.
    std::ofstream(notAModule) << "not a shared object";
    error.clear();
    EXPECT_EQ(platform::loadModule(notAModule, &error), nullptr);
    EXPECT_FALSE(error.empty());

    error.clear();
    EXPECT_EQ(platform::loadModule("", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(platform::loadModule(missing), nullptr); // the error text is optional
}

TEST(ModuleTest, FindsTheProgramAndItsOwnModule)
{
    const std::string program = platform::programPath();
    EXPECT_TRUE(fs::path(program).is_absolute()) << program;
    EXPECT_EQ(fs::path(program).filename(), "test_platform");
    // The platform library is linked into this program, so its own module is the program.
    EXPECT_EQ(platform::ownModulePath(), program);
    // A function of the test itself also belongs to the program's file.
    EXPECT_EQ(platform::modulePathOf(reinterpret_cast<const void*>(&localFunction)), program);
    EXPECT_EQ(platform::modulePathOf(nullptr), "");
    // Heap memory belongs to no module, so its address gives an empty path, as null does.
    const auto heap = std::make_unique<int>(0);
    EXPECT_EQ(platform::modulePathOf(heap.get()), "");
    EXPECT_STREQ(platform::kModuleExtension, "so");
}

TEST(ModuleTest, ACutShortOrForeignFileIsRefusedBeforeTheLoaderMapsIt)
{
    testsupport::TempDir dir;
    std::ifstream in(TESSEL_TEST_MODULE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    // Ensures that the cuts below are real: half of the file is then over 4096 bytes, and a cut at
    // 4096 still loses contents.
    ASSERT_GT(whole.size(), 8192u);
    std::string otherMachine = whole;
    // e_machine follows the 16 identification bytes and the 2-byte type, so offset 18 is its low
    // byte in a little-endian file. The rest stays intact, so only the machine can be the reason
    // for refusal.
    otherMachine[18] = 40; // e_machine: ARM
    // Each case pairs damaged bytes with a part of the error text it must cause, so a refusal for
    // another reason fails the test. The cut at 40 bytes falls inside the 64-byte header of a
    // 64-bit ELF file.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        // The loader would map the missing pages and fault on them.
        {"cut inside its contents", whole.substr(0, whole.size() / 2), "cut short"},
        {"cut after its headers", whole.substr(0, 4096), "cut short"},
        {"cut inside its header", whole.substr(0, 40), "no ELF header"},
        {"another machine's", otherMachine, "another kind of machine"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a file name of its own, so no load can meet a file left by the case
        // before.
        const std::string path = dir.path() + "/module" + std::to_string(n++) + ".so";
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_EQ(platform::loadModule(path, &error), nullptr);
        // The message must name the file as well as the reason.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
