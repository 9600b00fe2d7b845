#pragma once
// The scroll-bar class ("Scrollbar") as far as windows use it here: the size
// grip, a small square in the lower right corner of a sizable window. Dragging
// it with the left button sizes the grip's top-level window (or the document
// window of a multiple-document client it lies in), whose lower right corner
// follows the mouse.
//
// Built-in classes are registered on first use, so a window made with the
// class name works without a prior registerClass.

#include <cstdint>
#include <string>

#include "platform/gui/Window.h"

namespace platform {

inline constexpr const char* kScrollBarClass = "Scrollbar";
// Scroll-bar styles.
inline constexpr uint32_t SBS_SIZEBOX = 0x8, SBS_SIZEGRIP = 0x10;

namespace detail {
// Registers the built-in class of that name (compared without regard to case);
// false when there is none. Answers the registered name in `registered`.
bool registerBuiltInClass(const std::string& name, std::string& registered);
} // namespace detail

} // namespace platform
