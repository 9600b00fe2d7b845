#pragma once
// A kind of file: a four-character Mac type, two extension forms, two MIME
// types and a description; plus the process-wide lists of known types and of
// detectors that recognise a file from its first bytes.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class FStream;

// The plain record through which path and file-system faces pass a type.
struct FileTypeInfo
{
    int32_t type = 0;
    char extension[8] = {};
    char description[64] = {};
};

class FFileType : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FFileType, CmObject)

public:
    FFileType() = default;
    // Each text may be null; the four type texts are kept in lower case, the
    // description as given. The Mac type is up to four characters (zero-padded).
    explicit FFileType(const char* description, const char* macType = nullptr, const char* dosType = nullptr,
                       const char* unixType = nullptr, const char* mimeType = nullptr,
                       const char* mimeType2 = nullptr);
    explicit FFileType(int32_t macType) : macType(macType) {}
    FFileType(const FFileType& other);
    FFileType& operator=(const FFileType& other)
    {
        assign(other);
        return *this;
    }

    // Copies all six fields as they are.
    void assign(const FFileType& other);
    void clear();

    int32_t getMacType() const { return macType; }
    const FString& getExtension() const { return dosType; }
    const FString& getUnixType() const { return unixType; }
    const FString& getMimeType() const { return mimeType; }
    const FString& getMimeType2() const { return mimeType2; }
    const FString& getDescription() const { return description; }

    void setMacType(int32_t type) { macType = type; }
    void setExtension(const char* text);
    void setUnixType(const char* text);
    void setMimeTypes(const char* mime, const char* mime2);
    void setDescription(const char* text);

    // True when any non-empty extension or MIME text agrees (MIME types crosswise too).
    bool matches(const FFileType& other) const;
    // DosType, UnixType, MIME type or Mac type set.
    bool hasTypeInfo() const;

    void fromFileTypeInfo(const FileTypeInfo& info);
    void toFileTypeInfo(FileTypeInfo& info) const;

    // An FFileType that matches.
    bool isEqual(const CmObject* other) const override;

    // Binary form: int32 Mac type, DosType, UnixType, description as archive strings.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // "MacType", "DosType", "UnixType" and "Name" (the description), each
    // only when set; restoring leaves the fields of absent keys as they are.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The four-character code of a text, first character most significant.
    static int32_t macTypeFromText(const char* code);

private:
    int32_t macType = 0;
    FString dosType;
    FString unixType;
    FString mimeType;
    FString mimeType2;
    FString description;
};

// First bytes of a file (1 to 1024 of them) -> a registered, process-lived
// type, or null when the data is not recognised.
using FFileTypeDetector = const FFileType* (*)(const uint8_t* data, int32_t count);

// The lists hold pointers only; registered types live for the whole process.
void registerFileType(const FFileType* type);
void registerFileTypeDetector(FFileTypeDetector detector);
// The first registered type whose DosType, UnixType or one of its MIME types
// equals the text (lower-cased first); null when none.
const FFileType* findFileType(const char* text);
// Reads up to 1024 bytes from the stream's position and asks the detectors in
// order; the stream is left where the read ended.
const FFileType* detectFileType(FStream& stream);
