#include "framework/gui/draw/UImageFileSelection.h"

#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/draw/UBitmapFileHandler.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UGraphicFileHandler.h"
#include "framework/gui/draw/URect.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Paths.h"

namespace {

UImagePreviewFactory previewFactory = nullptr;
UImageOptionsFunction optionsFunction = nullptr;

void addType(const FFileType& type, UGraphicFileHandler* handler, void* data)
{
    auto* request = static_cast<std::pair<CmLinkedList*, bool>*>(data);
    if (request->second && !handler->canSave())
        return;
    if (type.matches(UGraphicFileHandler::getGenericImageType()))
        return;
    request->first->add(const_cast<FFileType*>(&type));
}

} // namespace

void setImagePreviewFactory(UImagePreviewFactory factory) { previewFactory = factory; }
void setImageOptionsFunction(UImageOptionsFunction function) { optionsFunction = function; }
UImageOptionsFunction getImageOptionsFunction() { return optionsFunction; }

void UGraphicFileHandler::collectFileTypes(CmLinkedList& list, bool onlySavable)
{
    registerImageFileHandlers();
    std::pair<CmLinkedList*, bool> request(&list, onlySavable);
    forEachHandler(&addType, &request);
}

FPath* selectImageFileToOpen(const char* title, bool withPreview)
{
    CmLinkedList types; // the registry's types: not owned
    UGraphicFileHandler::collectFileTypes(types, false);
    CmObject* preview = withPreview && previewFactory ? previewFactory(URect(0, 0, 200, 150)) : nullptr;
    FPath* chosen = nativeFileSystem()->selectFileToOpen(title, &types, int16_t(types.count()), nullptr, preview,
                                                         nullptr, nullptr);
    if (preview)
        preview->release();
    types.setOwnership(CmContainer::kNotOwned);
    return chosen;
}

FPath* selectImageFileToSave(const char* title, FPath* startPath, CmObject* accessoryView)
{
    CmLinkedList types;
    UGraphicFileHandler::collectFileTypes(types, true);
    const FFileType& bmp = UBitmapFileHandler::getFileType();
    int32_t index = -1;
    for (int32_t i = 0; i < types.count(); ++i)
        if (static_cast<FFileType*>(types.at(i))->isEqual(&bmp)) {
            index = i;
            break;
        }
    FPath* start = startPath && startPath->isTypeOf("FNPath") ? startPath : nullptr;
    return nativeFileSystem()->selectFileToSave(title, &types, int16_t(index), start, accessoryView, nullptr, nullptr);
}

bool UDIBitmap::saveToStream(UDIBitmap* bitmap, FStream* stream, bool interactive, UGraphicMetaInfo* metaInfo)
{
    if (!bitmap || !stream)
        return false;
    registerImageFileHandlers();
    UGraphicFileHandler* handler = UGraphicFileHandler::findHandler(&stream->getFileType());
    if (!handler)
        handler = UGraphicFileHandler::findHandler(&UBitmapFileHandler::getFileType());
    if (!handler)
        return false;
    if (interactive)
        if (UView* options = handler->getOptionsView(); options && optionsFunction && !optionsFunction(options))
            return false;
    const bool saved = handler->save(bitmap, stream, metaInfo);
    if (!saved && interactive) {
        const char* text = handler->getErrorText();
        if (text && *text)
            showQuestionAlert(text, translateText("OK"), nullptr);
    }
    return saved;
}

bool UDIBitmap::saveToFile(UDIBitmap* bitmap, FPath* path, bool interactive, UGraphicMetaInfo* metaInfo)
{
    if (!bitmap || !path)
        return false;
    registerImageFileHandlers();
    // A name no handler claims would get another format's bytes.
    if (!UGraphicFileHandler::findHandler(&path->getFileType()))
        return false;
    FNFileSystem* files = nativeFileSystem();
    if (!path->isTypeOf("FNPath") || path->isNonNative()) {
        FStream* stream = files->createStream(path, kOpenWrite, nullptr);
        if (!stream)
            return false;
        const bool saved = saveToStream(bitmap, stream, interactive, metaInfo);
        files->closeStream(stream);
        return saved;
    }
    // Written whole in memory first, then put in place: the old file stays when anything fails.
    FMemoryStream memory;
    memory.setFileType(path->getFileType());
    if (!saveToStream(bitmap, &memory, interactive, metaInfo))
        return false;
    FString text;
    path->getFullPath(text);
    const std::string bytes = memory.getData() ? std::string(reinterpret_cast<const char*>(memory.getData()),
                                                             size_t(memory.getSize()))
                                               : std::string();
    return platform::writeFileAtomically(text.text(), bytes);
}
