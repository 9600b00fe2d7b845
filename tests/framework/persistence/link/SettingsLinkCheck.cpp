// A program linked as the products are, from the static libraries without
// forcing whole archives in: settings written by its pool must reach their
// file and come back. Nothing here names the XML object archive, so the
// linker keeps it only because the persistence library asks it to.
#include <cstdio>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "tests/support/TempHome.h"

int main()
{
    testsupport::TempHome home;
    if (!registerStandardFolders("SettingsLinkCheck")) {
        std::fprintf(stderr, "no settings folder\n");
        return 1;
    }
    int result = 0;
    {
        FDefaultPool pool;
        pool.getDefaults("Group", 0, true)->setInt("answer", 42);
        pool.load();
        if (!pool.save(false)) {
            std::fprintf(stderr, "the settings could not be saved\n");
            result = 1;
        }
    }
    if (result == 0) {
        FDefaultPool again;
        int32_t value = 0;
        if (!again.loadFromFile() || !again.findInt("Group", "answer", value) || value != 42) {
            std::fprintf(stderr, "the setting did not come back (%d)\n", value);
            result = 1;
        }
    }
    unregisterStandardFolders();
    if (result == 0)
        std::printf("settings saved and read back\n");
    return result;
}
