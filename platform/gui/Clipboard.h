#pragma once
// The system clipboard. Formats are numbered as the framework knows them
// (standard ones below, named ones registered from 0xC000); the process holds
// what it put there and offers it on the X CLIPBOARD selection through a
// hidden window served by a thread of its own, so other programs (and other
// copies of this code in the process) can read it even while the GUI thread
// is busy or, inside a host, has no editor to pump. Reading what another
// program owns waits at most a time-out per answer, so an owner that stops
// answering costs a moment, never the GUI thread.
//
// Without a display the clipboard lives in the process only.
//
// Offered and read on X:
//   CF_TEXT (UTF-8, zero-terminated here) as UTF8_STRING and
//     text/plain;charset=utf-8 (STRING is read too);
//   "Rich Text Format" as text/rtf;
//   CF_DIB as image/bmp; CF_BITMAP is available whenever an image is offered;
//   any other registered format under its own name.
// Large data goes both ways in incremental (INCR) transfers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Window.h"

namespace platform {

// The standard formats, shared by the clipboard and dragged data.
inline constexpr uint32_t CF_TEXT = 1, CF_BITMAP = 2, CF_DIB = 8, CF_HDROP = 15;
// The first number given to a registered format.
inline constexpr uint32_t kFirstRegisteredClipboardFormat = 0xC000;

// The number of a named format, the same for the same name in any case; 0 for an empty name.
uint32_t registerClipboardFormat(const std::string& name);
// The name of a registered format; empty for standard or unknown ones.
std::string getClipboardFormatName(uint32_t format);

// One opener at a time in the process: false while another thread has it open.
// The owner window may be null.
bool openClipboard(WindowHandle owner);
bool closeClipboard();
// Takes the clipboard over, empty. Needs it open.
bool emptyClipboard();
// Puts a copy of the data on the clipboard under the format, beside what is
// there already (what another program owned is taken over first). Needs it open.
bool setClipboardData(uint32_t format, const void* data, std::size_t size);
// A copy of the data of the format; false when there is none. Text formats
// come with a terminating zero. Needs it open.
bool getClipboardData(uint32_t format, std::vector<uint8_t>& data);
bool isClipboardFormatAvailable(uint32_t format);
// The first of the formats that is available; 0 when the clipboard is empty,
// -1 when it holds none of them.
int32_t getPriorityClipboardFormat(const uint32_t* formats, int32_t count);

// Ends the thread that serves our clipboard to other programs and closes its
// X connection (a plug-in whose last instance closed); what we put there is
// no longer offered. The next use starts it again.
void releaseClipboardService();

// How long a reader waits for each answer of another owner (milliseconds, real time).
inline constexpr uint32_t kClipboardAnswerTimeoutMs = 1500;
// The most bytes one read from another owner takes.
inline constexpr std::size_t kClipboardTransferLimit = std::size_t(64) << 20;

} // namespace platform
