#include "framework/core/FFileType.h"

#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmTContainer.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"

CM_REGISTER_CLASS(FFileType);

namespace {

void assignLower(FString& field, const char* text)
{
    field.assign(text);
    field.toLower();
}

// Both non-empty and equal in the default comparison.
bool textsAgree(const FString& a, const FString& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.compareString(b, kCompareDefault) == 0;
}

bool namesText(const FString& field, const FString& text)
{
    return !field.isEmpty() && field.compareString(text, kCompareDefault) == 0;
}

// Process-wide lists, made on first use. They hold pointers only: the types
// and detectors live for the whole process.
CmTArray<const FFileType*>& fileTypeList()
{
    static CmTArray<const FFileType*> list(0, 10);
    return list;
}

CmTArray<FFileTypeDetector>& detectorList()
{
    static CmTArray<FFileTypeDetector> list(0, 10);
    return list;
}

void copyCut(char* destination, int32_t capacity, const FString& text)
{
    // Cut at a character boundary: never inside a UTF-8 sequence.
    int32_t n = text.length();
    if (n > capacity - 1) {
        n = capacity - 1;
        while (n > 0 && (uint8_t(text.text()[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(destination, text.text(), size_t(n));
    destination[n] = 0;
}

} // namespace

int32_t FFileType::macTypeFromText(const char* code)
{
    if (!code)
        return 0;
    uint32_t value = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = ended ? 0 : uint8_t(code[i]);
        if (c == 0)
            ended = true;
        value = (value << 8) | c;
    }
    return int32_t(value);
}

FFileType::FFileType(const char* descriptionText, const char* macCode, const char* dosText, const char* unixText,
                     const char* mimeText, const char* mime2Text)
    : macType(macTypeFromText(macCode)), description(descriptionText)
{
    assignLower(dosType, dosText);
    assignLower(unixType, unixText);
    assignLower(mimeType, mimeText);
    assignLower(mimeType2, mime2Text);
}

FFileType::FFileType(const FFileType& other)
    : CmObject(other),
      macType(other.macType),
      dosType(other.dosType),
      unixType(other.unixType),
      mimeType(other.mimeType),
      mimeType2(other.mimeType2),
      description(other.description)
{
}

void FFileType::assign(const FFileType& other)
{
    if (this == &other)
        return;
    macType = other.macType;
    dosType = other.dosType;
    unixType = other.unixType;
    mimeType = other.mimeType;
    mimeType2 = other.mimeType2;
    description = other.description;
}

void FFileType::clear()
{
    macType = 0;
    dosType.assign(nullptr);
    unixType.assign(nullptr);
    mimeType.assign(nullptr);
    mimeType2.assign(nullptr);
    description.assign(nullptr);
}

void FFileType::setExtension(const char* text)
{
    assignLower(dosType, text);
}

void FFileType::setUnixType(const char* text)
{
    assignLower(unixType, text);
}

void FFileType::setMimeTypes(const char* mime, const char* mime2)
{
    assignLower(mimeType, mime);
    assignLower(mimeType2, mime2);
}

void FFileType::setDescription(const char* text)
{
    description.assign(text);
}

bool FFileType::matches(const FFileType& other) const
{
    return textsAgree(dosType, other.dosType) || textsAgree(unixType, other.unixType) ||
           textsAgree(mimeType, other.mimeType) || textsAgree(mimeType2, other.mimeType2) ||
           textsAgree(mimeType, other.mimeType2) || textsAgree(mimeType2, other.mimeType);
}

bool FFileType::hasTypeInfo() const
{
    return !dosType.isEmpty() || !unixType.isEmpty() || !mimeType.isEmpty() || macType != 0;
}

void FFileType::fromFileTypeInfo(const FileTypeInfo& info)
{
    macType = info.type;
    // The record's texts need not be terminated within their fields.
    FString extension(info.extension, int32_t(strnlen(info.extension, sizeof info.extension)));
    assignLower(dosType, extension.text());
    description.assign(info.description, int32_t(strnlen(info.description, sizeof info.description)));
    unixType.assign(nullptr);
    mimeType.assign(nullptr);
    mimeType2.assign(nullptr);
}

void FFileType::toFileTypeInfo(FileTypeInfo& info) const
{
    info.type = macType;
    copyCut(info.extension, int32_t(sizeof info.extension), dosType);
    copyCut(info.description, int32_t(sizeof info.description), description);
}

bool FFileType::isEqual(const CmObject* other) const
{
    auto* type = cmCast<FFileType>(other);
    return type && matches(*type);
}

bool FFileType::save(FArchive& archive)
{
    if (FStream* out = archive.getStream()) {
        out->writeInt32(macType);
        dosType.writeToArchive(archive);
        unixType.writeToArchive(archive);
        description.writeToArchive(archive);
    }
    return true;
}

bool FFileType::load(FArchive& archive)
{
    if (FStream* in = archive.getStream()) {
        in->readInt32(&macType);
        dosType.readFromArchive(archive);
        unixType.readFromArchive(archive);
        description.readFromArchive(archive);
    }
    return true;
}

bool FFileType::storeAttributes(FAttributes& attributes)
{
    if (macType != 0)
        attributes.setInt("MacType", macType);
    if (!dosType.isEmpty())
        attributes.setFString("DosType", dosType, true);
    if (!unixType.isEmpty())
        attributes.setFString("UnixType", unixType, true);
    if (!description.isEmpty())
        attributes.setFString("Name", description, true);
    return true;
}

bool FFileType::restoreAttributes(FAttributes& attributes)
{
    // Texts are taken as stored, not lower-cased.
    attributes.getInt32("MacType", macType);
    attributes.getFString("DosType", dosType);
    attributes.getFString("UnixType", unixType);
    attributes.getFString("Name", description);
    return true;
}

void registerFileType(const FFileType* type)
{
    if (type)
        fileTypeList().add(type);
}

void registerFileTypeDetector(FFileTypeDetector detector)
{
    if (detector)
        detectorList().add(detector);
}

const FFileType* findFileType(const char* text)
{
    FString key(text);
    key.toLower();
    if (key.isEmpty())
        return nullptr;
    auto& list = fileTypeList();
    for (int32_t i = 0; i < list.count(); ++i) {
        const FFileType* type = *list.at(i);
        if (type && (namesText(type->getExtension(), key) || namesText(type->getUnixType(), key) ||
                     namesText(type->getMimeType(), key) || namesText(type->getMimeType2(), key)))
            return type;
    }
    return nullptr;
}

const FFileType* detectFileType(FStream& stream)
{
    uint8_t head[1024] = {};
    int64_t n = stream.read(head, int64_t(sizeof head));
    if (n <= 0)
        return nullptr;
    auto& list = detectorList();
    for (int32_t i = 0; i < list.count(); ++i)
        if (const FFileType* type = (*list.at(i))(head, int32_t(n)))
            return type;
    return nullptr;
}
