#include "framework/gui/controls/UConverter.h"

#include <atomic>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"

namespace {
UConverter* currentConverter = nullptr;
}

// ---- UFileFilter ----

UFileFilter::UFileFilter(FStream* stream, const char* className, const FFileType& type)
    : stream(stream), fileType(type), className(className ? className : "")
{
}

UFileFilter::UFileFilter(const UFileFilter& other)
    : CmObject(other), stream(other.stream), fileType(other.fileType), className(other.className)
{
}

bool UFileFilter::readObject(CmObject*)
{
    return false;
}

bool UFileFilter::writeObject(CmObject*)
{
    return false;
}

bool UFileFilter::acceptsObject(const CmObject* object) const
{
    return object && object->isA(className.text());
}

bool UFileFilter::exportObject(CmObject* object, FPath* path)
{
    if (!canWrite())
        return false;
    FNFileSystem* fileSystem = FNFileSystem::instance();
    if (!path) {
        FString title(translateText("Export"));
        title.append(" ");
        title.appendString(fileType.getDescription());
        FileTypeInfo info;
        fileType.toFileTypeInfo(info);
        IPath* chosen = nullptr;
        if (fileSystem->getIFileSystem()->selectFile(true, title.text(), &info, &chosen) != kResultOk || !chosen)
            return false;
        path = cmCast<FPath>(cmObjectOf(chosen));
        if (!path) {
            chosen->release();
            return false;
        }
        // The chosen path's reference is ours from here.
    } else {
        path->addReference();
    }
    releaseObjectPointer holdPath(path);

    int32_t error = 0;
    FStream* file = fileSystem->createStream(path, kOpenWrite, &error);
    if (!file)
        return false;
    setStream(file);
    bool written = false;
    try {
        written = writeObject(object);
    } catch (...) {
        written = false;
    }
    setStream(nullptr);
    fileSystem->closeStream(file);
    if (written)
        return true;

    FString message(translateText("Could not export"));
    FString pathText;
    path->getFullPath(pathText);
    message.append(" ");
    message.appendString(pathText);
    showQuestionAlert(message.text(), "OK", nullptr);
    fileSystem->removeFile(path);
    return false;
}

// ---- UTextFilter ----

const FFileType& UTextFilter::getTextFileType()
{
    static const FFileType textFileType("Text File", "TEXT", "txt", "txt", "text/plain");
    return textFileType;
}

UTextFilter::UTextFilter(FStream* stream) : UFileFilter(stream, "CmString", getTextFileType()) {}

bool UTextFilter::readObject(CmObject* object)
{
    if (!object || !object->isA("CmString") || !stream)
        return false;
    auto* string = static_cast<CmString*>(object);
    char chunk[255];
    for (;;) {
        const int64_t got = stream->read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        const int32_t length = int32_t(strnlen(chunk, size_t(got)));
        const int32_t before = string->length();
        string->append(chunk, length);
        // A text longer than a string can hold ends the read.
        if (string->length() != before + length)
            break;
    }
    return true;
}

bool UTextFilter::writeObject(CmObject* object)
{
    if (!object || !object->isA("CmString") || !stream)
        return false;
    auto* string = static_cast<CmString*>(object);
    const int64_t size = int64_t(string->length()) + 1;
    return stream->write(string->text(), size) == size;
}

// ---- UConverter ----

UConverter::UConverter()
{
    currentConverter = this;
}

UConverter::UConverter(const UConverter& other) : CmObject(other), sharesFilters(true)
{
    for (int32_t i = 0; i < other.objectFilters.getSize(); ++i)
        objectFilters.append(other.objectFilters.at(i));
    for (int32_t i = 0; i < other.fileFilters.getSize(); ++i)
        fileFilters.append(other.fileFilters.at(i));
}

UConverter::~UConverter()
{
    if (!sharesFilters) {
        objectFilters.setOwnership(CmContainer::kOwned);
        fileFilters.setOwnership(CmContainer::kOwned);
    }
    objectFilters.removeAll();
    fileFilters.removeAll();
    if (currentConverter == this)
        currentConverter = nullptr;
}

UConverter* UConverter::instance()
{
    return currentConverter;
}

void UConverter::registerObjectFilter(UObjectFilter* filter)
{
    if (filter)
        objectFilters.append(filter);
}

void UConverter::unregisterObjectFilter(UObjectFilter* filter)
{
    objectFilters.removeElement(filter);
}

CmIterator* UConverter::newObjectFilterIterator() const
{
    return objectFilters.newIterator();
}

void UConverter::registerFileFilter(UFileFilter* filter)
{
    if (filter)
        fileFilters.append(filter);
}

void UConverter::unregisterFileFilter(UFileFilter* filter)
{
    fileFilters.removeElement(filter);
}

CmIterator* UConverter::newFileFilterIterator() const
{
    return fileFilters.newIterator();
}

namespace {

bool qualifies(UObjectFilter* filter, CmObject* object, const char* wantedClass)
{
    if (!object->isA(filter->getSourceClass()))
        return false;
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    CmClassRecord* record = registry ? registry->findClass(filter->getTargetClass()) : nullptr;
    return record && record->isTypeOf(wantedClass) && filter->canConvert(object);
}

} // namespace

UObjectFilter* UConverter::findObjectFilter(CmObject* object, const char* wantedClass) const
{
    if (!object || !wantedClass)
        return nullptr;
    for (int32_t i = 0; i < objectFilters.getSize(); ++i) {
        auto* filter = static_cast<UObjectFilter*>(objectFilters.at(i));
        if (qualifies(filter, object, wantedClass))
            return filter;
    }
    return nullptr;
}

bool UConverter::canConvertWithObjectFilters(CmObject* object, const char* wantedClass) const
{
    return findObjectFilter(object, wantedClass) != nullptr;
}

CmObject* UConverter::convertWithObjectFilters(CmObject* object, const char* wantedClass) const
{
    if (!object || !wantedClass)
        return nullptr;
    for (int32_t i = 0; i < objectFilters.getSize(); ++i) {
        auto* filter = static_cast<UObjectFilter*>(objectFilters.at(i));
        if (qualifies(filter, object, wantedClass))
            if (CmObject* made = filter->convert(object))
                return made;
    }
    return nullptr;
}

UFileFilter* UConverter::findFileFilter(const char* className, const FFileType* fileType) const
{
    for (int32_t i = 0; i < fileFilters.getSize(); ++i) {
        auto* filter = static_cast<UFileFilter*>(fileFilters.at(i));
        if (className && std::strcmp(filter->getObjectClassName(), className) != 0)
            continue;
        if (fileType && !filter->getFileType().matches(*fileType))
            continue;
        return filter;
    }
    return nullptr;
}

UFileFilter* UConverter::findFileFilterForObject(const CmObject* object, const FFileType* fileType) const
{
    for (int32_t i = 0; i < fileFilters.getSize(); ++i) {
        auto* filter = static_cast<UFileFilter*>(fileFilters.at(i));
        if (object && !filter->acceptsObject(object))
            continue;
        if (fileType && !filter->getFileType().matches(*fileType))
            continue;
        return filter;
    }
    return nullptr;
}

CmObject* UConverter::readObjectFromStream(FStream* stream, const char* className) const
{
    if (!stream || !className)
        return nullptr;
    UFileFilter* filter = findFileFilter(className, &stream->getFileType());
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    CmObject* object = registry ? registry->createObject(className) : nullptr;
    if (!object)
        return nullptr;
    if (filter && filter->canRead()) {
        filter->setStream(stream);
        const bool read = filter->readObject(object);
        filter->setStream(nullptr);
        if (read)
            return object;
    }
    object->removeReference();
    return nullptr;
}

bool UConverter::writeObjectToStream(CmObject* object, FStream* stream) const
{
    if (!object || !stream)
        return false;
    UFileFilter* filter = findFileFilterForObject(object, &stream->getFileType());
    if (!filter || !filter->canWrite())
        return false;
    filter->setStream(stream);
    const bool written = filter->writeObject(object);
    filter->setStream(nullptr);
    return written;
}

bool UConverter::canWriteObject(const CmObject* object, const FFileType* fileType) const
{
    UFileFilter* filter = findFileFilterForObject(object, fileType);
    return filter && filter->canWrite();
}

bool UConverter::canReadOrWriteObject(bool read, const CmObject* object, const FFileType* fileType) const
{
    UFileFilter* filter = findFileFilterForObject(object, fileType);
    return filter && (read ? filter->canRead() : filter->canWrite());
}

CmLinkedList* UConverter::collectFileTypes(const CmObject* object) const
{
    if (!object)
        return nullptr;
    auto* types = new CmLinkedList;
    types->setOwnership(CmContainer::kOwned);
    for (int32_t i = 0; i < fileFilters.getSize(); ++i) {
        auto* filter = static_cast<UFileFilter*>(fileFilters.at(i));
        if (!filter->canWrite() || !object->isTypeOf(filter->getObjectClassName()))
            continue;
        bool known = false;
        for (int32_t j = 0; j < types->getSize() && !known; ++j)
            known = types->at(j)->isEqual(&filter->getFileType());
        if (!known)
            types->append(new FFileType(filter->getFileType()));
    }
    if (types->isEmpty()) {
        types->removeReference();
        return nullptr;
    }
    return types;
}

namespace {

// The process-wide converter, made by the module's static initialisation.
UConverter processConverter;

bool registerTextFilter()
{
    if (UConverter* converter = UConverter::instance())
        converter->registerFileFilter(new UTextFilter);
    return true;
}

[[maybe_unused]] FInitializer textFilterInitializer(&registerTextFilter, "UConverter");

} // namespace

void registerUrlObjectFilters()
{
    static std::atomic<bool> registered{false};
    UConverter* converter = UConverter::instance();
    if (!converter || registered.exchange(true))
        return;
    converter->registerObjectFilter(new (std::nothrow) UrlFromPathFilter);
    converter->registerObjectFilter(new (std::nothrow) PathFromUrlFilter);
}
