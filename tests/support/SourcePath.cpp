#include "tests/support/SourcePath.h"

namespace testsupport {

std::string sourcePath(const char* relative)
{
    return std::string(TESSEL_SOURCE_DIR) + "/" + relative;
}

std::string buildPath(const char* relative)
{
    return std::string(TESSEL_BINARY_DIR) + "/" + relative;
}

std::string pinnedFontsConfig()
{
    return buildPath("tests/fixtures/draw/fonts.conf");
}

} // namespace testsupport
