/*
 * Checks the life of a module's library: loading through getFactory or load, counting uses, and
 * unloading by hand or with the last release. getFactory(true) loads on demand while
 * getFactory(false) only reports what is there, so the tests use the second to look at the state
 * without changing it. Most tests install a real shared library into a temporary directory first.
 * The remaining ones need no library, because they look only at the factory texts or the use
 * count.
 */
#include "framework/foundation/FModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "tests/framework/foundation/ModuleTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

FNPath pathOf(const std::string& text)
{
    return FNPath(text.c_str(), kPathFile);
}

} // namespace

TEST(FModuleTest, LoadKeepsTheFactoryUntilUnload)
{
    testsupport::TempDir dir;
    const std::string stem = moduletest::uniqueStem();
    FModule module(pathOf(moduletest::installModule(dir.path(), stem)));

    EXPECT_FALSE(module.isLoaded());
    EXPECT_EQ(module.getFactory(false), nullptr);
    IModuleFactory* factory = module.getFactory(true);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(module.isLoaded());
    // A call into the library shows that its code is really loaded, not only that a pointer was
    // returned.
    EXPECT_EQ(factory->countClasses(), testcomponents::kClassCount);
    // Loading again keeps the one library and factory.
    EXPECT_TRUE(module.load());
    EXPECT_EQ(module.getFactory(false), factory);

    FString name;
    // The name is the file name without folder and extension.
    EXPECT_STREQ(module.getName(name).text(), stem.c_str());

    module.unload();
    EXPECT_FALSE(module.isLoaded());
    EXPECT_EQ(module.getFactory(false), nullptr);
}

TEST(FModuleTest, FilesThatGiveNoFactoryLeaveTheModuleUnloaded)
{
    testsupport::TempDir dir;
    const std::string text = dir.path() + "/text.so";
    std::ofstream(text) << "not a shared object";
    const std::string longName = dir.path() + "/" + std::string(300, 'x') + ".so";
    // Each row stops loading for a different reason, from a file that does not exist to a name of
    // more than 300 characters. The outcome must be the same for all of them: no factory and no
    // half loaded module.
    const struct
    {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing file", dir.path() + "/missing.so"},
        {"not a module", text},
        {"no factory entry", moduletest::installModule(dir.path(), "nofactory", TESSEL_TEST_COMPONENTS_NO_FACTORY)},
        {"entry answers null", moduletest::installModule(dir.path(), moduletest::uniqueStem("null"))},
        {"path text too long", longName},
    };
    for (const auto& test : cases) {
        FModule module(pathOf(test.path));
        EXPECT_FALSE(module.load()) << test.what;
        EXPECT_FALSE(module.isLoaded()) << test.what;
        // Asks for loading once more, so a failed first try must not make the second one answer
        // differently.
        EXPECT_EQ(module.getFactory(true), nullptr) << test.what;
    }
    FModule withoutPath;
    EXPECT_FALSE(withoutPath.load());
    FString name("stale");
    EXPECT_STREQ(withoutPath.getName(name).text(), "");
}

TEST(FModuleTest, UsersKeepTheModuleLoadedUnlessItMustStay)
{
    testsupport::TempDir dir;
    const std::string file = moduletest::installModule(dir.path(), moduletest::uniqueStem());

    FModule module(pathOf(file));
    // Loading by itself counts no use, so the first addUse gives 1.
    ASSERT_NE(module.getFactory(true), nullptr);
    EXPECT_EQ(module.addUse(), 1);
    EXPECT_EQ(module.addUse(), 2);
    EXPECT_EQ(module.releaseUse(), 1);
    EXPECT_TRUE(module.isLoaded());
    EXPECT_EQ(module.releaseUse(), 0);
    // The release that brought the count to 0 unloaded the library; the one before, from 2 to 1,
    // did not.
    EXPECT_FALSE(module.isLoaded());
    // More releases than uses do not go below 0.
    EXPECT_EQ(module.releaseUse(), 0);
    EXPECT_EQ(module.getUseCount(), 0);

    FModule kept(pathOf(file));
    // Zeroed first, so the flag is the only thing set.
    ModuleFactoryInfo info{};
    info.flags = kModuleFlagKeepLoaded;
    kept.setFactoryInfo(info);
    EXPECT_TRUE(kept.isKeptLoaded());
    ASSERT_NE(kept.getFactory(true), nullptr);
    kept.addUse();
    // The count still falls to 0. The flag only stops the unloading that would follow.
    EXPECT_EQ(kept.releaseUse(), 0);
    EXPECT_TRUE(kept.isLoaded());
}

TEST(FModuleTest, FactoryInfoTextsAreAlwaysTerminated)
{
    ModuleFactoryInfo info;
    // Fills the text arrays to the last byte with no terminator, so strlen would run past them if
    // they were taken over unchanged. The last byte is given up for the terminator, hence the
    // lengths of sizeof - 1.
    std::memset(&info, 'a', sizeof info);
    // The fill has set bits in the flags as well, so they are cleared again.
    info.flags = 0;
    FModule module;
    module.setFactoryInfo(info);
    EXPECT_EQ(std::strlen(module.getFactoryInfo().vendor), sizeof info.vendor - 1);
    EXPECT_EQ(std::strlen(module.getFactoryInfo().url), sizeof info.url - 1);
    EXPECT_EQ(std::strlen(module.getFactoryInfo().email), sizeof info.email - 1);
}

TEST(FModuleTest, ModulesOfOnePathAreEqualAndCopiesAreModulesOfTheirOwn)
{
    testsupport::TempDir dir;
    const std::string file = moduletest::installModule(dir.path(), moduletest::uniqueStem());
    FModule first(pathOf(file));
    FModule second(pathOf(file));
    FModule other(pathOf(dir.path() + "/other.so"));
    // Equality goes by path alone; neither module is loaded here.
    EXPECT_TRUE(first.isEqual(&second));
    EXPECT_FALSE(first.isEqual(&other));
    FNPath path = pathOf(file);
    // The same path text in an object of another class is not equal.
    EXPECT_FALSE(first.isEqual(&path));

    ASSERT_NE(first.getFactory(true), nullptr);
    first.addUse();
    // The copy belongs to the caller, who gives it back with removeReference below.
    auto* copy = static_cast<FModule*>(first.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEqual(&first));
    EXPECT_FALSE(copy->isLoaded());
    // The original has a library and one use at this point, and the copy takes over neither.
    EXPECT_EQ(copy->getUseCount(), 0);
    // Each frees only its own library.
    ASSERT_NE(copy->getFactory(true), nullptr);
    // Drops the copy while its library is loaded. The factory of the first module must still
    // answer afterwards.
    copy->removeReference();
    EXPECT_TRUE(first.isLoaded());
    EXPECT_EQ(first.getFactory(false)->countClasses(), testcomponents::kClassCount);
}

TEST(FModuleTest, UsesCountedFromManyThreadsAddUp)
{
    // The wrappers of a module's objects are released on whatever thread drops them.
    FModuleBase module;
    // This use is held throughout, so the count never reaches 0 in the threads and no release
    // there is the last one. It is also the 1 expected at the end.
    module.addUse();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads make 800000 balanced pairs in all. A count that is not changed
            // atomically would very likely lose some of them.
            for (int i = 0; i < 200000; ++i) {
                module.addUse();
                module.releaseUse();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(module.getUseCount(), 1);
}
