#pragma once
#include <string>

namespace testsupport {

// A file of the source tree by its path from the tree's root, e.g.
// "tests/fixtures/http/test_server.py". Tests must not derive it from
// __FILE__: compiler caches rewrite that to a path relative to the build.
std::string sourcePath(const char* relative);

} // namespace testsupport
