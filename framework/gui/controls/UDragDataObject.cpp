/*
 * Carries a drag across the program's border in both directions. Outward, UDragDataObject turns
 * the objects of a UDragPack into global memory on request, and UDragFormatEnumerator walks a
 * snapshot of the formats on offer. Inward, UDragPack's foreign-drag constructor asks the other
 * data object for files first, falls back to text, and adds what it gets to the package. The data
 * object and the enumerator start with a count of one and delete themselves at zero. They hold no
 * reference on what they point to, so the package must still be alive when data is requested.
 */
#include "framework/gui/controls/UDragDataObject.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "framework/core/CmString.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UConverter.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Text.h"

using namespace platform;

namespace {

constexpr HResult kEnumFailed = std::int32_t(0x800300FDu);

FormatEtc formatOf(uint16_t format)
{
    FormatEtc f;
    f.format = format;
    return f;
}

// The stream's bytes in new global memory; null when it cannot be had.
GlobalHandle globalFromStream(FMemoryStream& stream)
{
    return globalFromBytes(stream.getData(), size_t(stream.getSize()));
}

// False without an object, a converter or a fitting filter. getText() relies on this when it uses
// the converter without a test of its own.
bool writableAsText(CmObject* object)
{
    UConverter* converter = UConverter::instance();
    return object && converter && converter->canWriteObject(object, &UTextFilter::getTextFileType());
}

} // namespace

// ---- the data object of our drags -----------------------------------------------------------------

HResult UDragDataObject::queryInterface(const Guid& iid, void** object)
{
    // The usual COM contract: a null out pointer is refused, a known interface goes out with a
    // reference added for the caller, and an unknown one clears the out pointer.
    if (!object)
        return kEPointer;
    if (iid == kIIDIUnknown || iid == kIIDIDataObject) {
        *object = static_cast<IDataObject*>(this);
        addRef();
        return kSOk;
    }
    *object = nullptr;
    return kENoInterface;
}

uint32_t UDragDataObject::release()
{
    // The new count is kept in a local, since the member is gone after the delete.
    const int32_t left = --count;
    if (left == 0)
        delete this;
    return uint32_t(left);
}

HResult UDragDataObject::getData(const FormatEtc* format, StgMedium* medium)
{
    // A request is judged by its format alone. The kind of medium asked for is not looked at, and
    // a successful answer comes in global memory.
    if (!format || !medium || !pack)
        return kEUnexpected;
    if (format->format == CF_HDROP)
        return getFileList(medium);
    if (format->format == CF_TEXT)
        return getText(medium);
    return kEUnexpected;
}

HResult UDragDataObject::getFileList(StgMedium* medium)
{
    std::vector<std::string> paths;
    // Objects that are not paths are passed over. A package without a path fails below instead of
    // sending an empty list.
    for (int32_t i = 0; i < pack->count(); ++i)
        if (auto* path = static_cast<FNPath*>(pack->get(i, "FNPath"))) {
            FString text;
            path->getPathString(text);
            paths.emplace_back(text.text());
        }
    if (paths.empty())
        return kEUnexpected;
    FMemoryStream stream;
    const std::vector<uint8_t> bytes = makeDropFiles(paths);
    if (stream.write(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()))
        return kEUnexpected;
    GlobalHandle global = globalFromStream(stream);
    // The lock serves as a test that the memory was really obtained. It is undone at once, because
    // the block is handed over unlocked.
    if (!globalLock(global)) {
        globalFree(global);
        return kEUnexpected;
    }
    globalUnlock(global);
    medium->tymed = TYMED_HGLOBAL;
    medium->global = global;
    // Null here tells the receiver to free the memory itself, so nothing in this class keeps the
    // handle.
    medium->releaseUnknown = nullptr;
    return kSOk;
}

// Delivers the first object that can be written as text. Later ones are not joined to it, nor
// tried when writing the first one fails.
HResult UDragDataObject::getText(StgMedium* medium)
{
    UConverter* converter = UConverter::instance();
    for (int32_t i = 0; i < pack->count(); ++i) {
        CmObject* object = pack->get(i, nullptr);
        if (!writableAsText(object))
            continue;
        *medium = StgMedium{};
        FMemoryStream stream;
        stream.setFileType(UTextFilter::getTextFileType());
        if (!converter->writeObjectToStream(object, &stream))
            return kEUnexpected;
        GlobalHandle global = globalFromStream(stream);
        if (!globalLock(global)) {
            globalFree(global);
            return kEUnexpected;
        }
        globalUnlock(global);
        medium->tymed = TYMED_HGLOBAL;
        medium->global = global;
        return kSOk;
    }
    return kEUnexpected;
}

// Answers for the formats this class can make, without looking into the package, so getData() may
// still fail for one accepted here. collectFormats() is the method that looks at the contents.
HResult UDragDataObject::queryGetData(const FormatEtc* format)
{
    if (format && (format->format == CF_TEXT || format->format == CF_HDROP))
        return kSOk;
    return kDvEFormatEtc;
}

// Two separate passes keep the order fixed whatever the order of the objects, and each format is
// entered at most once: a text object behind three paths still gives CF_TEXT, then CF_HDROP. A
// null package gives an empty list.
void UDragDataObject::collectFormats(std::vector<uint16_t>& formats) const
{
    formats.clear();
    if (!pack)
        return;
    for (int32_t i = 0; i < pack->count(); ++i)
        if (writableAsText(pack->get(i, nullptr))) {
            formats.push_back(CF_TEXT);
            break;
        }
    for (int32_t i = 0; i < pack->count(); ++i)
        if (pack->get(i, "FNPath")) {
            formats.push_back(CF_HDROP);
            break;
        }
}

HResult UDragDataObject::enumFormatEtc(uint32_t, IEnumFormatEtc** formats)
{
    if (!formats)
        return kEPointer;
    // The list is taken now, so later changes to the package do not reach the enumerator. The
    // enumerator's initial count of one belongs to the caller.
    std::vector<uint16_t> list;
    collectFormats(list);
    *formats = new (std::nothrow) UDragFormatEnumerator(this, list);
    return *formats ? kSOk : kEnumFailed;
}

// These calls are refused: data is handed out in memory allocated here, and it can be neither
// replaced nor watched from outside.
HResult UDragDataObject::getDataHere(const FormatEtc*, StgMedium*) { return kENotImpl; }
HResult UDragDataObject::getCanonicalFormatEtc(const FormatEtc*, FormatEtc*) { return kENotImpl; }
HResult UDragDataObject::setData(const FormatEtc*, StgMedium*, int32_t) { return kENotImpl; }
HResult UDragDataObject::dAdvise(const FormatEtc*, uint32_t, IUnknown*, uint32_t*) { return kENotImpl; }
HResult UDragDataObject::dUnadvise(uint32_t) { return kENotImpl; }
HResult UDragDataObject::enumDAdvise(IUnknown**) { return kENotImpl; }

// ---- the format enumerator ----------------------------------------------------------------------------

UDragFormatEnumerator::UDragFormatEnumerator(UDragDataObject* dataObject, const std::vector<uint16_t>& formats,
                                             int32_t position)
    : dataObject(dataObject), position(position), formats(formats)
{
}

HResult UDragFormatEnumerator::queryInterface(const Guid& iid, void** object)
{
    if (!object)
        return kEPointer;
    if (iid == kIIDIUnknown || iid == kIIDIEnumFormatEtc) {
        *object = static_cast<IEnumFormatEtc*>(this);
        addRef();
        return kSOk;
    }
    *object = nullptr;
    return kENoInterface;
}

uint32_t UDragFormatEnumerator::release()
{
    const int32_t left = --count;
    if (left == 0)
        delete this;
    return uint32_t(left);
}

// Hands out entries from position on and moves it forward. With two formats and five wanted, two
// are filled, fetched becomes 2 and the result is kSFalse. A null out gives nothing and leaves
// position alone.
HResult UDragFormatEnumerator::next(uint32_t wanted, FormatEtc* out, uint32_t* fetched)
{
    uint32_t given = 0;
    while (given < wanted && out && position < int32_t(formats.size()))
        out[given++] = formatOf(formats[size_t(position++)]);
    if (fetched)
        *fetched = given;
    return given < wanted ? kSFalse : kSOk;
}

HResult UDragFormatEnumerator::skip(uint32_t n)
{
    // Summed in 64 bits so that a large n cannot wrap. Landing exactly on the end still counts as
    // success; going past it stops at the end with kSFalse.
    const int64_t to = int64_t(position) + n;
    if (to > int64_t(formats.size())) {
        position = int32_t(formats.size());
        return kSFalse;
    }
    position = int32_t(to);
    return kSOk;
}

HResult UDragFormatEnumerator::reset()
{
    position = 0;
    return kSOk;
}

// The copy has its own list and position, so the two advance independently from here on.
HResult UDragFormatEnumerator::clone(IEnumFormatEtc** copy)
{
    if (!copy)
        return kEPointer;
    *copy = new (std::nothrow) UDragFormatEnumerator(dataObject, formats, position);
    return *copy ? kSOk : kEOutOfMemory;
}

// ---- another program's drag ------------------------------------------------------------------------------

UDragPack::UDragPack(IDataObject* data) : dragRect(0, 0, 20, 20), dataObject(data), scroller(20), flags(kExternal)
{
    // Takes the slot if it is free, so the later calls of the drop target find this package.
    becomeCurrent();
    FormatEtc f = formatOf(CF_HDROP);
    StgMedium medium;
    // The handle is kept with its release object, because getDroppedItem() reads the names from it
    // and the owning package disposes of it in its destructor.
    if (data && data->getData(&f, &medium) == kSOk && medium.tymed == TYMED_HGLOBAL) {
        droppedFiles = medium.global;
        mediumRelease = medium.releaseUnknown;
    }
    const int32_t n = getDroppedFileCount();
    for (int32_t i = 0; i < n; ++i)
        if (CmObject* item = getDroppedItem(i)) {
            add(item);
            item->removeReference();
        }
    if (isConvertingDroppedPaths())
        convertPaths();
}

int32_t UDragPack::getDroppedFileCount()
{
    // Without a file list the count is one, since the data object may still hold text, and item 0
    // then stands for that. With a list, the index 0xFFFFFFFF asks for the number of names.
    if (!droppedFiles)
        return 1;
    return int32_t(std::min<uint32_t>(dragQueryFile(droppedFiles, 0xFFFFFFFFu, nullptr), INT32_MAX));
}

// Gives a new object that the caller must release, or null. Where the file list has no name at the
// index, the data object's text is tried.
CmObject* UDragPack::getDroppedItem(int32_t index)
{
    std::string name;
    if (droppedFiles && index >= 0 && dragQueryFile(droppedFiles, uint32_t(index), &name) > 0) {
        struct stat info {};
        // A path that cannot be examined counts as a file, because stat() must succeed before the
        // directory bit is read.
        const bool folder = stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        auto* path = new FNPath(folder ? kPathFolder : kPathFile);
        path->setPath(name.c_str());
        if (FNFileSystem* fileSystem = FNFileSystem::instance())
            fileSystem->resolveShortcut(path);
        return path;
    }
    if (!dataObject)
        return nullptr;
    FormatEtc f = formatOf(CF_TEXT);
    StgMedium medium;
    if (dataObject->queryGetData(&f) != kSOk || dataObject->getData(&f, &medium) != kSOk)
        return nullptr;
    CmObject* text = nullptr;
    const size_t size = globalSize(medium.global);
    if (void* bytes = globalLock(medium.global)) {
        // Within the size delivered, and no further than the text's end:
        // what follows a terminator is no part of the text.
        const size_t length = strnlen(static_cast<const char*>(bytes), size);
        FMemoryStream stream(bytes, int32_t(std::min<size_t>(length, INT32_MAX)));
        stream.setFileType(UTextFilter::getTextFileType());
        if (UConverter* converter = UConverter::instance())
            text = converter->readObjectFromStream(&stream, "CmString");
        // Unlocked and released after the reading, as the stream was given this very memory.
        globalUnlock(medium.global);
    }
    releaseStgMedium(&medium);
    // Text of another program that is not UTF-8 is taken as Windows-1252.
    if (auto* string = cmCast<CmString>(text); string && !isValidUtf8(string->text()))
        string->assign(repairUtf8(string->text()).c_str());
    return text;
}
