#pragma once
#include <string>

namespace testsupport {

// A file of the source tree by its path from the tree's root, e.g.
// "tests/fixtures/http/test_server.py". Tests must not derive it from
// __FILE__: compiler caches rewrite that to a path relative to the build.
std::string sourcePath(const char* relative);

// A file the build makes for the tests, by its path from the build tree's
// root, e.g. "tests/fixtures/test-skin/skin.xml".
std::string buildPath(const char* relative);

// The fontconfig setup that pins the fonts text renders with, for FONTCONFIG_FILE.
std::string pinnedFontsConfig();

} // namespace testsupport
