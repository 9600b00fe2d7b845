#pragma once
// The process-wide registry through which the GUI turns one kind of object
// into another: file filters read and write objects of a class from and to
// streams of a file type, object filters convert objects into new objects of
// another class.

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FString.h"
#include "framework/gui/draw/UObjectFilter.h"

class CmIterator;
class FPath;
class FStream;

class UFileFilter : public CmObject
{
    CM_DECLARE_CLASS(UFileFilter, CmObject)

public:
    UFileFilter() = default;
    UFileFilter(FStream* stream, const char* className, const FFileType& fileType);
    UFileFilter(const UFileFilter& other);

    virtual bool readObject(CmObject* object);
    virtual bool canRead() const { return false; }
    virtual bool writeObject(CmObject* object);
    virtual bool canWrite() const { return false; }
    // The object's exact class is the filter's class.
    virtual bool acceptsObject(const CmObject* object) const;
    virtual const FFileType& getFileType() const { return fileType; }
    // The class of the objects the filter reads and writes ("" when none).
    virtual const char* getObjectClassName() const { return className.text(); }
    virtual void setStream(FStream* newStream) { stream = newStream; }

    // Writes the object into a file: the given path, or one the user picks.
    // A failed write is shown to the user and its file removed.
    bool exportObject(CmObject* object, FPath* path);

protected:
    FStream* stream = nullptr;
    FFileType fileType;
    FString className;
};

// Strings (class "CmString") in and out of streams of the type "Text File".
class UTextFilter : public UFileFilter
{
    CM_DECLARE_CLASS(UTextFilter, UFileFilter)

public:
    explicit UTextFilter(FStream* stream = nullptr);
    UTextFilter(const UTextFilter& other) = default;

    // Reads to the end of the stream; each chunk counts up to its first zero byte.
    bool readObject(CmObject* object) override;
    bool canRead() const override { return true; }
    // The text and its terminating zero byte.
    bool writeObject(CmObject* object) override;
    bool canWrite() const override { return true; }

    static const FFileType& getTextFileType();
};

class UConverter : public CmObject
{
    CM_DECLARE_CLASS(UConverter, CmObject)

public:
    // A new converter becomes the process-wide one.
    UConverter();
    // Shares the filters of the other converter; the original releases them.
    UConverter(const UConverter& other);
    ~UConverter() override;

    static UConverter* instance();

    // The converter keeps the caller's reference; unregistering hands it back.
    void registerObjectFilter(UObjectFilter* filter);
    void unregisterObjectFilter(UObjectFilter* filter);
    CmIterator* newObjectFilterIterator() const;
    void registerFileFilter(UFileFilter* filter);
    void unregisterFileFilter(UFileFilter* filter);
    CmIterator* newFileFilterIterator() const;

    UObjectFilter* findObjectFilter(CmObject* object, const char* wantedClass) const;
    bool canConvertWithObjectFilters(CmObject* object, const char* wantedClass) const;
    // The first non-null result of the qualifying filters; the caller owns it.
    CmObject* convertWithObjectFilters(CmObject* object, const char* wantedClass) const;

    UFileFilter* findFileFilter(const char* className, const FFileType* fileType) const;
    UFileFilter* findFileFilterForObject(const CmObject* object, const FFileType* fileType) const;
    // A new object of the class read by the filter for the stream's type.
    CmObject* readObjectFromStream(FStream* stream, const char* className) const;
    bool writeObjectToStream(CmObject* object, FStream* stream) const;
    bool canWriteObject(const CmObject* object, const FFileType* fileType) const;
    bool canReadOrWriteObject(bool read, const CmObject* object, const FFileType* fileType) const;
    // Copies of the types the object can be written as; null when none.
    CmLinkedList* collectFileTypes(const CmObject* object) const;

private:
    CmLinkedList objectFilters;
    CmLinkedList fileFilters;
    bool sharesFilters = false;
};

// Adds the object filters between native paths and "file" URLs to the
// process-wide converter, once; an application that wants them calls it.
void registerUrlObjectFilters();
