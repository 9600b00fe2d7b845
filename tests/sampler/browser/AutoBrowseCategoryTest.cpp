// Program categories as the media scan records them: programs the sampler
// saved (one with its category rewritten in place) keep category and
// sub-category in the row, a program file of another plug-in gets no row.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/foundation/FNPath.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "tests/sampler/browser/MediaDbSupport.h"
#include "tests/sampler/plugin/EditTestSupport.h"

namespace autobrowsecategorytest {

using AutoBrowseCategories = edittest::SamplerFixture;

TEST_F(AutoBrowseCategories, TheScanStoresTheCategoriesTheSamplerWroteIntoItsPrograms)
{
    const std::string lib = (folder / "lib").string();
    std::filesystem::create_directories(lib + "/keys");
    addZone(program(0), "z", 10, 20);
    program(0)->category = 2;
    ASSERT_TRUE(sampler->saveProgramFile((lib + "/plain.fxp").c_str(), 0));
    program(0)->category = 5;
    ASSERT_TRUE(sampler->saveProgramFile((lib + "/keys/rewritten.fxp").c_str(), 0));
    int16_t category = 7, sub = 3;
    ASSERT_TRUE(sampler->readWriteProgramCategory((lib + "/keys/rewritten.fxp").c_str(), category, sub, true));
    std::ofstream(lib + "/foreign.fxp", std::ios::binary) << std::string("CcnK\0\0\0\x30" "FxCk\0\0\0\1" "Othr", 20);

    const std::string file = (folder / "media.db").string();
    {
        AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
        AutoBrowseController scanner(&db, sampler.get());
        scanner.addScanFolder(lib.c_str());
        scanner.scan();
    }
    EXPECT_EQ(mediadbtest::runTool(file, "select filename, categ from files where folder=0 order by filename;"),
              "plain.fxp|" + std::to_string(2 << 16) + "\nrewritten.fxp|" + std::to_string(7 << 16 | 3) + "\n");
}

} // namespace autobrowsecategorytest
