#pragma once
// The description of a content archive ("kvb"): the texts of its
// "archive.xml", its identity, the archive file, when the description was
// read, its pictures and the program categories found inside. Pictures are
// kept as the bytes stored in the archive; nothing here decodes them.

#include <cstdint>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/core/FUID.h"
#include "framework/foundation/CmTime.h"
#include "framework/foundation/FXmlParser.h"
#include "sampler/content/VsPatchCategory.h"

class FFileSystem;
class FFileType;
class FMemoryStream;
class FPath;
class FStream;

// One named picture of a description; the object is the stored file's bytes
// (an FMemoryStream) or any other object a caller sets.
class ArchiveResource : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ArchiveResource, CmObject)

public:
    ArchiveResource() = default;
    ArchiveResource(const char* name, CmObject* object);
    // The name is copied, the object shared.
    ArchiveResource(const ArchiveResource& other);
    ArchiveResource& operator=(const ArchiveResource&) = delete;
    ~ArchiveResource() override;

    const FString& getName() const { return name; }
    void setName(const char* text) { name.assign(text); }
    CmObject* getObject() const { return object; }
    // Releases the old object and holds the new one.
    void setObject(CmObject* value);
    // The stored bytes, when the object is a memory stream.
    FMemoryStream* getData() const;

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    FString name;
    CmObject* object = nullptr;
};

class ArchiveInfo : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ArchiveInfo, CmObject)

public:
    static constexpr const char* kDescriptionFile = "archive.xml";
    static constexpr const char* kImageName = "archive-image";
    static constexpr const char* kIconName = "archive-icon";
    // The order in which "archive.xml" lists the texts.
    static constexpr const char* kWrittenKeys[] = {"FriendlyName", "ShortName", "Manufacturer", "Comment",
                                                   "Website",      "GUID",      "VstUniqueID"};

    // Holds a reference on the path.
    explicit ArchiveInfo(FPath* path = nullptr);
    ArchiveInfo(const ArchiveInfo& other);
    ArchiveInfo& operator=(const ArchiveInfo&) = delete;
    ~ArchiveInfo() override;

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // A guid and both names.
    virtual bool isValid() const;
    virtual void setAttribute(const char* key, const char* text);
    virtual FString& getAttribute(FString& out, const char* key) const;

    void setPath(FPath* value);
    FPath* getPath() const { return path; }
    // Braced registry form, or the 32 hex digits of the mount token.
    void getGuidText(FString& out, bool braced) const;
    const FUID& getGuid() const { return guid; }
    void setGuid(const FUID& value) { guid = value; }
    const CmTime& getModifiedTime() const { return modifiedTime; }
    void setModifiedTime(const CmTime& value) { modifiedTime = value; }
    const FString& getFriendlyName() const { return friendlyName; }
    const FString& getShortName() const { return shortName; }
    const FString& getWebsite() const { return website; }

    // A new description for an archive about to be written (path set first).
    void initForExport(const ArchiveInfo* templateInfo);
    // The text of "archive.xml"; false when a text could not be written so that it reads back.
    bool writeDescription(FStream& stream);
    // "archive.xml" and the pictures into an archive open for writing.
    bool writeToArchive(FFileSystem& archive);

    // Builds the list from the mounted archive on first use; bit 15 of the
    // query's sub-category matches every sub-category of its category.
    bool hasCategory(const VsPatchCategory& query);
    const std::vector<VsPatchCategory>* getCategories() const { return categories; }
    void addCategory(const VsPatchCategory& category);

    CmObject* findResourceObject(const char* name) const;
    FMemoryStream* findResourceData(const char* name) const;
    // With replace, a resource of the same name goes first.
    void setResource(ArchiveResource* resource, bool replace);
    const CmLinkedList& getResources() const { return resources; }

private:
    CmTime modifiedTime;
    FUID guid;
    FString friendlyName;
    FString shortName;
    FString manufacturer;
    FString comment;
    FString website;
    FPath* path = nullptr;
    FString vstUniqueId;
    CmLinkedList resources;
    std::vector<VsPatchCategory>* categories = nullptr;
};

// The description of a maker's archive: a description of its own class, so
// that an archive naming it recreates it as such.
class ManufacturerInfo : public ArchiveInfo
{
    CM_DECLARE_REGISTERED_CLASS(ManufacturerInfo, ArchiveInfo)

public:
    explicit ManufacturerInfo(FPath* path = nullptr) : ArchiveInfo(path) {}
    ManufacturerInfo(const ManufacturerInfo& other) = default;
    ManufacturerInfo& operator=(const ManufacturerInfo&) = delete;
};

// Reads "archive.xml" into a description: "info" elements count only inside
// the root "ArchiveInfo" element.
class ArchiveInfoParser : public FXmlParser
{
public:
    // A new empty description when none is given; one reference held.
    ArchiveInfoParser(FStream* input, ArchiveInfo* info);
    ~ArchiveInfoParser() override;

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* context) override;
    bool endElement(const char* name, void* context) override;

    ArchiveInfo* getInfo() const { return info; }

private:
    ArchiveInfo* info = nullptr;
    bool inside = false;
};

// The description of an open archive, or null; one reference for the caller.
ArchiveInfo* readArchiveDescription(FFileSystem& archive);
ArchiveInfo* parseArchiveDescription(FStream& stream);

// The content file type: "Tessel Content File", extension "kvb".
const FFileType& getContentFileType();
