/*
 * Keeps a path, the bitmap decoded from it, its meta information and one scaled copy as counted
 * references, and moves images between file and memory. Reading goes through openStream, which
 * picks the handler by the path's type and opens the file; the handler then decodes and
 * closeStream ends it. Saving is left to UDIBitmap. A bitmap already held makes both kinds of
 * reading return at once, and replacing it throws the scaled copy away.
 */
#include "framework/gui/draw/ImageFile.h"

#include <new>

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UGraphicFileHandler.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"

CM_REGISTER_CLASS(ImageFile);

namespace {

template <class T>
void hold(T* object)
{
    if (object)
        object->addRef();
}

template <class T>
void drop(T*& object)
{
    if (object)
        object->release();
    // Cleared so that a dropped member reads as absent: load and getScaledBitmap make a new object
    // only when theirs is null.
    object = nullptr;
}

} // namespace

ImageFile::ImageFile(FPath* newPath, int32_t depth) : path(newPath), depth(depth) { hold(path); }

ImageFile::ImageFile(const ImageFile& other)
    : CmObject(), path(other.path), depth(other.depth), bitmap(other.bitmap), metaInfo(other.metaInfo),
      scaledBitmap(other.scaledBitmap)
{
    hold(path), hold(bitmap), hold(metaInfo), hold(scaledBitmap);
}

ImageFile::~ImageFile()
{
    drop(metaInfo), drop(bitmap), drop(path), drop(scaledBitmap);
}

void ImageFile::setPath(FPath* newPath)
{
    // Held before the old one is dropped, so setting the same path again cannot free it in between
    // when this object has the last reference.
    hold(newPath);
    drop(path);
    path = newPath;
}

void ImageFile::dropScaledBitmap() { drop(scaledBitmap); }

int32_t ImageFile::getWidth() const { return bitmap ? bitmap->getWidth() : 0; }
int32_t ImageFile::getHeight() const { return bitmap ? bitmap->getHeight() : 0; }

void ImageFile::setBitmap(UDIBitmap* newBitmap)
{
    hold(newBitmap);
    drop(bitmap);
    bitmap = newBitmap;
    // getScaledBitmap makes a copy only when there is none, so an old one left here would go on
    // showing the previous bitmap.
    dropScaledBitmap();
}

bool ImageFile::setBitmapCopy(UDIBitmap* source)
{
    if (!source)
        return false;
    drop(bitmap);
    dropScaledBitmap();
    bitmap = new (std::nothrow) UDIBitmap(*source);
    return true;
}

void ImageFile::setMetaInfo(UGraphicMetaInfo* info)
{
    hold(info);
    drop(metaInfo);
    metaInfo = info;
}

UGraphicMetaInfo* ImageFile::getMetaInfo()
{
    if (!metaInfo)
        metaInfo = new (std::nothrow) UGraphicMetaInfo;
    return metaInfo;
}

UGraphicFormat* ImageFile::getFormat()
{
    UGraphicMetaInfo* info = getMetaInfo();
    if (!info)
        return nullptr;
    if (UGraphicFormat* format = info->getFormat())
        return format;
    auto* format = new (std::nothrow) UGraphicFormat;
    if (!format)
        return nullptr;
    // Stored in the list, so the next call finds this one, and settings made on it travel with the
    // meta information that save passes on.
    FIntIDAttribute::addTo(info->getList(), UGraphicMetaInfo::kFormatId, format, 1, 0);
    return format;
}

UDIBitmap* ImageFile::getScaledBitmap(const UPoint& size)
{
    if (bitmap && !scaledBitmap) {
        scaledBitmap = new (std::nothrow) UDIBitmap(size, 24, nullptr);
        if (scaledBitmap)
            scaledBitmap->copyFrom(bitmap, bitmap->getBounds(), URect(0, 0, size.x, size.y), UBitmap::kModePlainCopy);
    }
    return bitmap ? scaledBitmap : nullptr;
}

FFileType* ImageFile::getFileType() { return path ? &path->getFileType() : nullptr; }

bool ImageFile::openStream(int32_t openMode, UGraphicFileHandler*& handler, FStream*& stream)
{
    handler = nullptr;
    stream = nullptr;
    if (!path)
        return false;
    registerImageFileHandlers();
    handler = UGraphicFileHandler::findHandler(getFileType());
    if (!handler)
        return false;
    FNFileSystem* files = FNFileSystem::instance();
    // A missing file is created only for writing; for reading it goes to openStream, and a null
    // stream becomes the false result.
    if ((openMode & kOpenWrite) && !files->exists(path))
        stream = files->createStream(path, openMode, nullptr);
    else
        stream = files->openStream(path, openMode, nullptr);
    return stream != nullptr;
}

void ImageFile::closeStream(FStream* stream)
{
    if (stream)
        FNFileSystem::instance()->closeStream(stream);
}

bool ImageFile::load()
{
    if (bitmap)
        return true;
    UGraphicFileHandler* handler = nullptr;
    FStream* stream = nullptr;
    if (!openStream(kOpenReadShared, handler, stream))
        return false;
    bitmap = new (std::nothrow) UDIBitmap;
    getMetaInfo();
    // A failed decode drops the bitmap; left in place, it would make the next load return true
    // without reading.
    if (bitmap && !handler->load(bitmap, stream, depth, 0, metaInfo))
        drop(bitmap);
    closeStream(stream);
    return bitmap != nullptr;
}

bool ImageFile::save(int32_t interactive)
{
    if (!bitmap || !path)
        return false;
    getMetaInfo();
    // saveToFile refuses a type no handler writes. The file is replaced whole: a shorter image leaves nothing of the old
    // one behind, and a failed save leaves the old file as it was.
    return UDIBitmap::saveToFile(bitmap, path, interactive != 0, metaInfo);
}

bool ImageFile::loadMetaInfo()
{
    if (bitmap)
        return true;
    if (UGraphicMetaInfo* info = getMetaInfo())
        info->removeAll();
    UGraphicFileHandler* handler = nullptr;
    FStream* stream = nullptr;
    if (!openStream(kOpenReadShared, handler, stream))
        return false;
    // The handler is given a bitmap to load into even when only meta information is asked for.
    // This one is thrown away and the member stays null, so a later load still decodes.
    auto* scratch = new (std::nothrow) UDIBitmap;
    bool result = scratch && handler->load(scratch, stream, depth, UGraphicFileHandler::kMetaInfoOnly, metaInfo);
    drop(scratch);
    closeStream(stream);
    return result;
}
