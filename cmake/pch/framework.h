// Precompiled for every library of the framework: the standard headers its
// files include, directly or through their own headers, dominate their
// parsing. Standard headers only, so a file sees no name of ours it did not
// include.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
