// Lookups and first uses of translated texts on worker threads while the
// main thread merges new translations (run under ThreadSanitizer too).

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FPath.h"
#include "framework/foundation/FRegistry.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace UTranslationStressTest {

constexpr const char* kKey = "Software\\Quillmark\\TranslationStress";

// One object read by all workers, so its first use can happen on several threads at once and in
// the middle of a merge.
UTranslatedString shared("Key 7");

TEST(UTranslationStress, LookupsDuringMergesSeeWholeEntries)
{
    testsupport::TempHome home;
    testsupport::TempDir dir;
    FPath setting("Language", kKey, kPathFile);
    // Written before the load, so that the table works with the "de" texts; a "US 7" seen by a
    // worker would count as wrong.
    ASSERT_TRUE(FRegistry::writeRegistryString(1, &setting, "de"));
    const std::string path = dir.path() + "/translation.xml";
    testsupport::writeFile(path, "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>");
    UTranslationTable& table = UTranslationTable::instance();
    ASSERT_TRUE(table.load(kKey, path.c_str(), nullptr));

    constexpr int kKeys = 400;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&, w] {
            int round = 0;
            while (!done.load()) {
                // Each worker takes every third key: worker 1 checks 1, 4, 7 and so on, so the
                // three cover all keys without overlap.
                for (int i = w; i < kKeys; i += 3) {
                    const std::string key = "Key " + std::to_string(i);
                    const char* text = translateText(key.c_str());
                    // Either the key (not merged yet) or its whole translation.
                    if (key != text && std::string(text) != "Text " + std::to_string(i))
                        ++wrong;
                    // Looks the text up in reverse. No result is accepted, but a result for a
                    // translated text must be the key it came from.
                    if (const char* original = findKeyText(text); original && key != original && key != text)
                        ++wrong;
                }
                const char* first = shared.getText();
                if (std::strcmp(first, "Key 7") != 0 && std::strcmp(first, "Text 7") != 0)
                    ++wrong;
                ++round;
            }
        });
    // Merges one entry at a time, so the table changes 400 times while the workers read it.
    for (int i = 0; i < kKeys; ++i) {
        const std::string text = "<StringTable><String Key=\"Key " + std::to_string(i) + "\"><de>Text " +
                                 std::to_string(i) + "</de><us>US " + std::to_string(i) +
                                 "</us></String></StringTable>";
        ASSERT_EQ(table.mergeText(text.data(), int32_t(text.size()), nullptr), kResultOk);
    }
    // Workers finish the round they are in before they stop, so the counter is final only after
    // the joins.
    done = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_STREQ(translateText("Key 399"), "Text 399");
}

} // namespace UTranslationStressTest
