#pragma once
// Image files are read into device-independent bitmaps and written from them
// by graphic file handlers, one per file type, kept in one process-wide
// registry. A handler may describe what it reads in a UGraphicMetaInfo: a
// list of values keyed by four-character codes, of which 'GFmt' holds the
// image's UGraphicFormat.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FAttributeValue.h"
#include "framework/gui/draw/URect.h"

class FStream;
class CmLinkedList;
class UDIBitmap;
class UView;

class UGraphicFormat : public CmObject
{
    CM_DECLARE_CLASS(UGraphicFormat, CmObject)
public:
    // Colour models.
    static constexpr int32_t kMonochrome = 0;
    static constexpr int32_t kPalette = 1;
    static constexpr int32_t kRGB = 2;
    static constexpr int32_t kGrayscale = 3;
    static constexpr int32_t kCMYK = 4;
    static constexpr int32_t kYCbCr = 5;
    static constexpr int32_t kYCCK = 6;

    UGraphicFormat() = default;
    UGraphicFormat(const UGraphicFormat& other) = default;

    // The model's display text (translated); "(Unknown)" for any other value.
    static const char* getColorModelName(int32_t model);

    UPoint size;
    int32_t xResolution = 72;
    int32_t yResolution = 72;
    int32_t depth = 24;
    int32_t colorModel = kRGB;
};

class UGraphicMetaInfo : public CmObject
{
    CM_DECLARE_CLASS(UGraphicMetaInfo, CmObject)
public:
    static constexpr uint32_t kFormatId = 0x47466D74; // 'GFmt'

    UGraphicMetaInfo() = default;
    // Holds a clone of every value not marked "not copied".
    UGraphicMetaInfo(const UGraphicMetaInfo& other);

    FIntIDAttributes& getList() { return list; }
    const FIntIDAttributes& getList() const { return list; }
    // Stores a copy of the format under 'GFmt', replacing the one there.
    static bool setFormat(UGraphicMetaInfo* info, const UGraphicFormat& format);
    // The format under 'GFmt', borrowed; null when there is none.
    UGraphicFormat* getFormat() const;
    void removeAll() { list.removeAll(); }

private:
    FIntIDAttributes list;
};

class UGraphicFileHandler : public CmObject
{
    CM_DECLARE_CLASS(UGraphicFileHandler, CmObject)
public:
    // Bit 0 of load's flags: only the meta information is wanted.
    static constexpr int32_t kMetaInfoOnly = 1;

    // Reads one image from the stream's position into the bitmap; `depth` is
    // the depth asked for, which a handler may overrule with the file's own.
    virtual bool load(UDIBitmap* bitmap, FStream* stream, int32_t depth, int32_t flags,
                      UGraphicMetaInfo* metaInfo) = 0;
    virtual bool canSave() { return false; }
    virtual bool save(UDIBitmap* bitmap, FStream* stream, UGraphicMetaInfo* metaInfo);
    // Save options to show before saving; no handler has any.
    virtual UView* getOptionsView() { return nullptr; }
    // The text of the last failure; null or empty when there is none.
    virtual const char* getErrorText() { return nullptr; }

    // Takes over the handler's reference. False (and the handler released)
    // when an equal type has a handler already.
    static bool registerHandler(const FFileType& type, UGraphicFileHandler* handler);
    // The handler of an equal type, no reference added; null when none.
    static UGraphicFileHandler* findHandler(const FFileType* type);
    // Stands for any image; keys the handler that decodes by content.
    static const FFileType& getGenericImageType();
    // The handler for the type, else the one for the generic type, else null.
    static UGraphicFileHandler* findHandlerOrGeneric(const FFileType* type);
    // Adds the registry's own types (not owned by the list) in registration
    // order, all or only those whose handler can save; never the generic type.
    static void collectFileTypes(CmLinkedList& list, bool onlySavable);
    // Calls the function for every registered type, in registration order.
    static void forEachHandler(void (*function)(const FFileType& type, UGraphicFileHandler* handler, void* data),
                               void* data);
};

// The BMP handler and the imaging library's handlers, each registered once.
// Readers of image files call it first, so that a module whose start-up
// hooks have not run reads every format.
void registerImageFileHandlers();
