#pragma once
// Drag and drop as the framework speaks it: data objects offering formats
// through global memory, drop sources, drop targets registered per top-level
// window, and the modal drag loop. Drags inside the process run in our own
// loop; over the windows of other programs they speak XDND, and other
// programs' XDND drags over our windows reach the registered drop targets as
// data objects of their own (file lists and text).
//
// GUI thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Com.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Window.h"

namespace platform {

// ---- global memory -------------------------------------------------------------

struct GlobalBlock;
using GlobalHandle = GlobalBlock*;
inline constexpr uint32_t GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40;

// Null when the size cannot be had.
GlobalHandle globalAlloc(uint32_t flags, size_t size);
// The block's bytes; null for a null handle.
void* globalLock(GlobalHandle block);
// True while other locks remain.
bool globalUnlock(GlobalHandle block);
size_t globalSize(GlobalHandle block);
// Null on success.
GlobalHandle globalFree(GlobalHandle block);

// ---- formats, media, results ------------------------------------------------------

inline constexpr uint32_t DVASPECT_CONTENT = 1;
inline constexpr uint32_t TYMED_NULL = 0, TYMED_HGLOBAL = 1;
inline constexpr uint32_t DATADIR_GET = 1;

inline constexpr uint32_t DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;
// Key state of the drag calls: the mouse message flags plus Alt.
inline constexpr uint32_t MK_ALT = 0x20;

inline constexpr HResult kEUnexpected = std::int32_t(0x8000FFFFu);
inline constexpr HResult kDvEFormatEtc = std::int32_t(0x80040064u);
inline constexpr HResult kDragDropSDrop = 0x00040100;
inline constexpr HResult kDragDropSCancel = 0x00040101;
inline constexpr HResult kDragDropSUseDefaultCursors = 0x00040102;
inline constexpr HResult kDragDropENotRegistered = std::int32_t(0x80040100u);
inline constexpr HResult kDragDropEAlreadyRegistered = std::int32_t(0x80040101u);
inline constexpr HResult kDragDropEInvalidHwnd = std::int32_t(0x80040102u);

// {0000010E-0000-0000-C000-000000000046}
inline constexpr Guid kIIDIDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00000103-0000-0000-C000-000000000046}
inline constexpr Guid kIIDIEnumFormatEtc{0x00000103, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00000121-0000-0000-C000-000000000046}
inline constexpr Guid kIIDIDropSource{0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00000122-0000-0000-C000-000000000046}
inline constexpr Guid kIIDIDropTarget{0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct FormatEtc
{
    uint16_t format = 0;
    void* targetDevice = nullptr;
    uint32_t aspect = DVASPECT_CONTENT;
    int32_t index = -1;
    uint32_t tymed = TYMED_HGLOBAL;
};

struct StgMedium
{
    uint32_t tymed = TYMED_NULL;
    GlobalHandle global = nullptr;
    // Released in place of freeing the memory when set.
    IUnknown* releaseUnknown = nullptr;
};

// Frees the medium's memory (or releases its release interface) and clears it.
void releaseStgMedium(StgMedium* medium);

class IEnumFormatEtc : public IUnknown
{
public:
    virtual HResult next(uint32_t count, FormatEtc* formats, uint32_t* fetched) = 0;
    virtual HResult skip(uint32_t count) = 0;
    virtual HResult reset() = 0;
    virtual HResult clone(IEnumFormatEtc** copy) = 0;

protected:
    ~IEnumFormatEtc() = default;
};

class IDataObject : public IUnknown
{
public:
    virtual HResult getData(const FormatEtc* format, StgMedium* medium) = 0;
    virtual HResult getDataHere(const FormatEtc* format, StgMedium* medium) = 0;
    virtual HResult queryGetData(const FormatEtc* format) = 0;
    virtual HResult getCanonicalFormatEtc(const FormatEtc* in, FormatEtc* out) = 0;
    virtual HResult setData(const FormatEtc* format, StgMedium* medium, int32_t release) = 0;
    virtual HResult enumFormatEtc(uint32_t direction, IEnumFormatEtc** formats) = 0;
    virtual HResult dAdvise(const FormatEtc* format, uint32_t flags, IUnknown* sink, uint32_t* connection) = 0;
    virtual HResult dUnadvise(uint32_t connection) = 0;
    virtual HResult enumDAdvise(IUnknown** advises) = 0;

protected:
    ~IDataObject() = default;
};

class IDropSource : public IUnknown
{
public:
    // kSOk goes on, kDragDropSDrop drops, kDragDropSCancel ends without a drop.
    virtual HResult queryContinueDrag(int32_t escapePressed, uint32_t keyState) = 0;
    virtual HResult giveFeedback(uint32_t effect) = 0;

protected:
    ~IDropSource() = default;
};

class IDropTarget : public IUnknown
{
public:
    // Points in screen coordinates; `effect` holds the allowed effects on the
    // way in and the target's choice on the way out.
    virtual HResult dragEnter(IDataObject* data, uint32_t keyState, IPoint screen, uint32_t* effect) = 0;
    virtual HResult dragOver(uint32_t keyState, IPoint screen, uint32_t* effect) = 0;
    virtual HResult dragLeave() = 0;
    virtual HResult drop(IDataObject* data, uint32_t keyState, IPoint screen, uint32_t* effect) = 0;

protected:
    ~IDropTarget() = default;
};

// ---- drop targets and the drag loop --------------------------------------------------

// The drop target of a window: a drag over the window or one of its children
// without a target of its own goes to it. Registering a window makes its
// top-level window an XDND target. The registration holds one reference until
// it is revoked or the window goes.
HResult registerDragDrop(WindowHandle window, IDropTarget* target);
HResult revokeDragDrop(WindowHandle window);
// The target registered for the window or its nearest ancestor, no reference added.
IDropTarget* getDropTarget(WindowHandle window);

// Runs the drag until the source drops or cancels. Only one drag runs at a
// time: a second one while one runs is refused (kEUnexpected, effect none).
// The key state and Escape are polled each turn; the loop waits for input or
// its poll step and never spins. Returns kDragDropSDrop or kDragDropSCancel.
HResult doDragDrop(IDataObject* data, IDropSource* source, uint32_t allowedEffects, uint32_t* effect);
bool isDragRunning();
// How long a transfer with another program may take before it is given up
// (milliseconds of real time; 2000 at start).
void setDragTransferTimeout(uint32_t ms);
// The key state as the drag calls see it (buttons, Shift, Ctrl, Alt).
uint32_t dragKeyState();

// ---- file lists ------------------------------------------------------------------------

// The header of a file list in global memory; the names follow at `offset`.
struct DropFilesHeader
{
    uint32_t offset = 20;
    int32_t x = 0, y = 0;
    int32_t nonClient = 0;
    int32_t wide = 0;
};
static_assert(sizeof(DropFilesHeader) == 20);

// A file list of 8-bit names: the header, each name with its zero byte, one more zero.
std::vector<uint8_t> makeDropFiles(const std::vector<std::string>& paths);
GlobalHandle globalFromBytes(const void* bytes, size_t size);
// The names of a file list, read within the block's size; names have no length
// limit. An offset outside the block gives no names.
std::vector<std::string> readDropFiles(const uint8_t* bytes, size_t size);
// With index 0xFFFFFFFF the number of names; otherwise the name's length (0
// when there is none) and the name itself in `name` when given.
uint32_t dragQueryFile(GlobalHandle drop, uint32_t index, std::string* name);

// ---- exchange with other programs -------------------------------------------------------

// The native paths of a text/uri-list: "file:" URIs of this host, percent
// escapes decoded; comment lines and other schemes are skipped. Names that are
// not valid UTF-8 are taken as Windows-1252.
std::vector<std::string> parseUriList(std::string_view text);
// A text/uri-list of the paths (CRLF after each), percent-escaping what URIs must.
std::string makeUriList(const std::vector<std::string>& paths);
// Text delivered by another program made 8-bit text: read within the size
// given and up to the first zero byte, invalid UTF-8 taken as Windows-1252.
std::string droppedText(const uint8_t* bytes, size_t size);

} // namespace platform
