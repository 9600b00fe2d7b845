#pragma once
// Text renders the same everywhere: before anything asks fontconfig, the
// process takes only the fonts our own config lists. Including this header
// pins them while the test binary starts.

#include <cstdlib>

#include "tests/support/SourcePath.h"

namespace testsupport {

inline const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", pinnedFontsConfig().c_str(), 1);
    return true;
}();

} // namespace testsupport
