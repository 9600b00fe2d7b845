#pragma once
// The driver's control panel: a modal dialog over copies of the device lists
// and the settings word, in which the user switches devices on and off, edits
// their alias names, buffer sizes and latency offsets, orders them and
// chooses full duplex, the start order and the sync reference.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "driver/PortRecord.h"

class LanguageModule;

namespace platform {
struct WindowObject;
}

// Dialog ids: both lists, the playback list only, and the three cell editors.
inline constexpr std::uint32_t kSetupDialogFull = 121, kSetupDialogPlayback = 124, kAliasEditor = 112,
                               kBufferSizeEditor = 1001, kOffsetEditor = 120;
inline constexpr std::uint32_t kBufferSizeMinimum = 512, kBufferSizeMaximum = 16384;

// The leading digits of a text as a number that stops growing at the largest 32-bit value.
std::int64_t saturatedDigits(std::string_view text);
// Buffer size: the text as typed (`leaving` false) or as left. Answers true
// when the value had to be corrected (the field then shows `value`).
bool checkBufferSize(std::string_view text, bool leaving, std::uint32_t& value);
// Latency offset: from the first digit or minus sign on, digits after it;
// bounded by minus the buffer size (capture) or minus twice it (playback)
// and twice the buffer size. True when corrected.
bool checkLatencyOffset(std::string_view text, bool capture, std::uint32_t bufferSize, std::int32_t& value);
// The alias name as typed, cut to the record's field at a character boundary.
void copyAliasName(std::string_view text, char (&alias)[64]);
// The name as a row shows it: cut at the end and ended with "..." until it is
// at most `maxWidth` wide, or "..." alone.
std::string shortenedName(const std::string& name, int maxWidth, const std::function<int(const std::string&)>& widthOf);

// The help page beside the driver module; empty when there is none.
std::string setupHelpPage();

// Runs the dialog: 1 for OK, 0 for Cancel, else the failure of the dialog
// function (the settings word then stays as it was). `lists` are the four
// device lists (the third the playback list, the fourth the capture list;
// null where there is none), edited in place; on OK the settings word gets
// full duplex, start order and sync reference.
std::int32_t openSetupDialog(const LanguageModule& module, const char* versionText, platform::WindowObject* parent,
                             PortRecordList* lists[4], std::uint32_t& settings);
// One dialog at a time: true while one runs.
bool setupDialogOpen();
