/*
 * Keeps the description of a content archive (names, maker, GUID, categories and pictures) and
 * moves it between the object, an attribute store, and an XML entry with PNG files at the
 * archive's root. Text fields go through setAttribute and getAttribute by key, so parser, writer
 * and attribute store share one set of names. Reading runs from readArchiveDescription through the
 * parser to a validity check, then adds the time stamp and pictures; writeToArchive goes the other
 * way. Resources handed to setResource pass their reference to the list. Categories are looked up
 * on the first query and kept.
 */
#include "sampler/content/ArchiveInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "framework/core/CmArray.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FFileType.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FXmlWriter.h"
#include "framework/persistence/FFileArchive.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FResourceArchive.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/files/VstPath.h"

CM_REGISTER_CLASS(ArchiveResource);
CM_REGISTER_CLASS(ArchiveInfo);
CM_REGISTER_CLASS(ManufacturerInfo);

namespace {

// Pictures above this are not taken into a description (a hostile archive
// could name a huge entry).
constexpr int64_t kMaxPictureBytes = 16 << 20;

// The key's position is the only link to its field, so the fields array built by each caller must
// follow the order of keys; null means the key names no text field.
FString* textField(ArchiveInfo& info, const char* key, FString* fields[6])
{
    static const char* const keys[] = {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "VstUniqueID"};
    for (int i = 0; i < 6; ++i)
        if (cmNameEquals(key, keys[i]))
            return fields[i];
    return nullptr;
}

void releaseHeld(CmObject*& object)
{
    if (object)
        object->removeReference();
    object = nullptr;
}

FPath rootFile(const char* name)
{
    FString text("/");
    text.append(name);
    return FPath(text.text(), kPathFile);
}

// The whole entry as bytes, or null when it is missing, empty or too big.
FMemoryStream* readEntryBytes(FFileSystem& archive, const char* name)
{
    FPath path = rootFile(name);
    FStream* stream = archive.openStream(&path, kOpenReadShared, nullptr);
    if (!stream)
        return nullptr;
    auto* data = new (std::nothrow) FMemoryStream();
    char block[16384];
    int64_t total = 0;
    bool ok = data != nullptr;
    while (ok) {
        const int64_t got = stream->read(block, sizeof block);
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        total += got;
        // The limit is checked on bytes really read, before they are stored, so the buffer does
        // not grow beyond 16777216 bytes.
        if (total > kMaxPictureBytes || data->write(block, got) != got)
            ok = false;
    }
    archive.closeStream(stream);
    if (!ok || total == 0) {
        if (data)
            data->removeReference();
        return nullptr;
    }
    // Writing left the position at the end; a reader should start at the first byte.
    data->rewind();
    return data;
}

} // namespace

// ---- ArchiveResource ----

ArchiveResource::ArchiveResource(const char* name, CmObject* object) : name(name)
{
    setObject(object);
}

ArchiveResource::ArchiveResource(const ArchiveResource& other) : CmObject(other), name(other.name)
{
    setObject(other.object);
}

ArchiveResource::~ArchiveResource()
{
    releaseHeld(object);
}

void ArchiveResource::setObject(CmObject* value)
{
    // The new object is referenced before the old one is released, so setting the object already
    // held does not destroy it in between.
    if (value)
        value->addReference();
    releaseHeld(object);
    object = value;
}

FMemoryStream* ArchiveResource::getData() const
{
    return cmCast<FMemoryStream>(object);
}

bool ArchiveResource::storeAttributes(FAttributes& attributes)
{
    attributes.setFString("name", name);
    // An object that is no memory stream is left out. The stream goes in as a copy, so later reads
    // of the stored one do not move this one's position.
    if (FMemoryStream* data = getData())
        attributes.setObject("object", new FMemoryStream(*data), true);
    return true;
}

bool ArchiveResource::restoreAttributes(FAttributes& attributes)
{
    attributes.getFString("name", name);
    releaseObjectPointer stored(attributes.getObject("object"));
    if (auto* data = cmCast<FMemoryStream>(stored.get())) {
        // The stream is copied so that its position and lifetime are this resource's own;
        // setObject takes a reference, after which the one from new is given back.
        auto* copy = new FMemoryStream(*data);
        copy->rewind();
        setObject(copy);
        copy->removeReference();
    }
    return true;
}

// ---- ArchiveInfo ----

ArchiveInfo::ArchiveInfo(FPath* path)
{
    resources.setOwnership(CmContainer::kOwned);
    setPath(path);
}

ArchiveInfo::ArchiveInfo(const ArchiveInfo& other)
    : CmObject(other),
      modifiedTime(other.modifiedTime),
      guid(other.guid),
      friendlyName(other.friendlyName),
      shortName(other.shortName),
      manufacturer(other.manufacturer),
      comment(other.comment),
      website(other.website),
      vstUniqueId(other.vstUniqueId)
{
    resources.setOwnership(CmContainer::kOwned);
    setPath(other.path);
    // Resources are cloned, since each list owns its elements and must not release those of the
    // other.
    for (int32_t i = 0; i < other.resources.count(); ++i)
        if (CmObject* element = other.resources.at(i))
            if (CmObject* copy = element->clone())
                resources.append(copy);
    // A null list means not looked up yet, and the copy keeps that state.
    if (other.categories)
        categories = new std::vector<VsPatchCategory>(*other.categories);
}

ArchiveInfo::~ArchiveInfo()
{
    if (path)
        path->removeReference();
    delete categories;
}

void ArchiveInfo::setPath(FPath* value)
{
    if (value)
        value->addReference();
    if (path)
        path->removeReference();
    path = value;
}

bool ArchiveInfo::isValid() const
{
    return guid.isValid() && !friendlyName.isEmpty() && !shortName.isEmpty();
}

void ArchiveInfo::setAttribute(const char* key, const char* text)
{
    if (!key)
        return;
    FString* fields[6] = {&friendlyName, &shortName, &manufacturer, &comment, &website, &vstUniqueId};
    if (FString* field = textField(*this, key, fields)) {
        field->assign(text ? text : "");
        return;
    }
    // GUID text that does not parse leaves the old GUID in place, whereas a text field given null
    // is emptied.
    if (cmNameEquals(key, "GUID")) {
        FUID parsed;
        if (text && parsed.fromRegistryString(text))
            guid = parsed;
    }
}

FString& ArchiveInfo::getAttribute(FString& out, const char* key) const
{
    out.assign("");
    if (!key)
        return out;
    // The cast only lets the const getter share textField; the fields are read, not changed.
    auto* self = const_cast<ArchiveInfo*>(this);
    FString* fields[6] = {&self->friendlyName, &self->shortName, &self->manufacturer,
                          &self->comment,      &self->website,   &self->vstUniqueId};
    if (FString* field = textField(*self, key, fields))
        out.assignString(*field);
    else if (cmNameEquals(key, "GUID"))
        getGuidText(out, true);
    else if (cmNameEquals(key, "Path") && path)
        path->getFullPath(out);
    return out;
}

void ArchiveInfo::getGuidText(FString& out, bool braced) const
{
    char text[64] = {};
    if (braced)
        guid.toRegistryString(text);
    else
        guid.toString(text);
    out.assign(text);
}

bool ArchiveInfo::storeAttributes(FAttributes& attributes)
{
    attributes.storeMember("modifiedTime", &modifiedTime);
    static const char* const keys[] = {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "VstUniqueID"};
    FString text;
    for (const char* key : keys)
        attributes.setFString(key, getAttribute(text, key));
    attributes.setFString("GUID", getAttribute(text, "GUID"));
    if (path)
        attributes.setObject("Path", path, false);
    // Each pair becomes one number, so (3, 2) is stored as 196610. An empty list stores nothing
    // and is restored as null, so hasCategory asks the file system again.
    if (categories)
        for (const VsPatchCategory& category : *categories)
            attributes.appendInt("categories", int64_t(category.category) * 65536 + category.subCategory);
    for (int32_t i = 0; i < resources.count(); ++i)
        attributes.addToObjectList("resources", resources.at(i), false);
    return true;
}

bool ArchiveInfo::restoreAttributes(FAttributes& attributes)
{
    attributes.restoreMember("modifiedTime", &modifiedTime);
    static const char* const keys[] = {"FriendlyName", "ShortName", "Manufacturer", "Comment", "Website", "VstUniqueID"};
    FString text;
    for (const char* key : keys) {
        // Cleared for each key so that a missing one empties its field instead of taking the
        // previous key's text.
        text.assign("");
        attributes.getFString(key, text);
        setAttribute(key, text.text());
    }
    if (const char* guidText = attributes.getCString("GUID"))
        setAttribute("GUID", guidText);
    releaseObjectPointer stored(attributes.getObject("Path"));
    if (auto* storedPath = cmCast<FPath>(stored.get()))
        setPath(storedPath);
    delete categories;
    categories = nullptr;
    attributes.resetListCursor("categories");
    int64_t value = 0;
    // Stored as main * 65536 + sub with both halves signed, so a negative
    // sub borrows from main: (2, 1) is 131073, (-1, -1) is -65537. The sub
    // comes first and is taken back out before main is shifted down.
    while (attributes.nextInt("categories", value)) {
        if (!categories)
            categories = new std::vector<VsPatchCategory>();
        // For -65537 the low half is 0xFFFF, so sub is -1; taking it out leaves -65536, and the
        // shift gives main -1.
        const int16_t sub = int16_t(value & 0xFFFF);
        categories->push_back({int16_t((value - sub) >> 16), sub});
    }
    attributes.resetListCursor("resources");
    while (CmObject* object = attributes.nextFromObjectList("resources", ArchiveResource::kClassName)) {
        // The list hands the object out with a reference, which the resources take over.
        setResource(static_cast<ArchiveResource*>(object), true);
    }
    return true;
}

void ArchiveInfo::initForExport(const ArchiveInfo* templateInfo)
{
    FString name("Noname");
    if (path)
        path->getNameWithoutExtension(name);
    friendlyName.assignString(name);
    guid.generate();
    if (templateInfo) {
        // The template's short name serves as a prefix: "Kit" and a file named "Drums" give
        // "KitDrums".
        shortName.assignString(templateInfo->shortName);
        shortName.appendString(name);
        manufacturer.assignString(templateInfo->manufacturer);
        comment.assignString(templateInfo->comment);
        website.assignString(templateInfo->website);
        vstUniqueId.assignString(templateInfo->vstUniqueId);
    } else {
        shortName.assignString(name);
        // The login name stands in for the maker, cut at 256 bytes; without a user record the
        // manufacturer stays as it was.
        if (const passwd* user = getpwuid(getuid()); user && user->pw_name)
            manufacturer.assign(user->pw_name, int32_t(std::min<size_t>(std::strlen(user->pw_name), 256)));
    }
}

bool ArchiveInfo::writeDescription(FStream& stream)
{
    FXmlWriter writer(&stream);
    bool written = writer.startElement("ArchiveInfo", nullptr, false);
    FString text;
    for (const char* key : kWrittenKeys) {
        if (getAttribute(text, key).isEmpty())
            continue;
        CmLinkedList list;
        list.setOwnership(CmContainer::kOwned);
        list.append(new FXmlAttribute("name", key));
        list.append(new FXmlAttribute("value", text.text()));
        // A value the reader could not read back is refused by the writer:
        // better no archive than one whose description reads differently.
        written = writer.startElement("info", &list, true) && written;
    }
    // The closing tag is written even after a failed element, because endElement is called before
    // written is looked at.
    return writer.endElement("ArchiveInfo") == kResultOk && written;
}

bool ArchiveInfo::writeToArchive(FFileSystem& archive)
{
    FPath descriptionPath = rootFile(kDescriptionFile);
    FStream* stream = archive.createStream(&descriptionPath, kOpenWrite, nullptr);
    if (!stream)
        return false;
    // The stream is closed whether or not the writing worked, and the pictures still follow; the
    // answer tells of the description alone.
    const bool written = writeDescription(*stream);
    archive.closeStream(stream);
    // The description stays readable without the archive's compression engine.
    if (auto* fileArchive = cmCast<FResourceArchive>(&archive))
        if (auto* node = fileArchive->findNode(&descriptionPath))
            node->addFlags(kArchiveNodeStoreUncompressed);
    for (int32_t i = 0; i < resources.count(); ++i) {
        auto* resource = cmCast<ArchiveResource>(resources.at(i));
        FMemoryStream* data = resource ? resource->getData() : nullptr;
        if (!data)
            continue;
        // The resource's name is its file name, so readArchiveDescription finds those named
        // kImageName and kIconName again.
        FString file(resource->getName());
        file.append(".png");
        FPath picture = rootFile(file.text());
        if (FStream* out = archive.createStream(&picture, kOpenWrite, nullptr)) {
            out->write(data->getData(), data->getSize());
            archive.closeStream(out);
        }
    }
    return written;
}

void ArchiveInfo::addCategory(const VsPatchCategory& category)
{
    // Adding a category creates the list, and once it exists hasCategory answers from it without a
    // lookup.
    if (!categories)
        categories = new std::vector<VsPatchCategory>();
    if (std::find(categories->begin(), categories->end(), category) == categories->end())
        categories->push_back(category);
}

bool ArchiveInfo::hasCategory(const VsPatchCategory& query)
{
    if (!categories) {
        // The list is made before the lookup, so a result of no categories is remembered too and
        // not asked for again.
        categories = new std::vector<VsPatchCategory>();
        FString token;
        getGuidText(token, false);
        if (FVstFileSystem* fileSystem = FVstFileSystem::instance())
            fileSystem->collectProgramCategories(token.text(), *this);
    }
    // A negative sub-category in the query stands for any: (4, -1) matches (4, 0) and (4, 7),
    // while (4, 2) matches just (4, 2).
    const bool anySub = (uint16_t(query.subCategory) & 0x8000) != 0;
    for (const VsPatchCategory& category : *categories)
        if (category.category == query.category && (anySub || category.subCategory == query.subCategory))
            return true;
    return false;
}

CmObject* ArchiveInfo::findResourceObject(const char* name) const
{
    for (int32_t i = 0; i < resources.count(); ++i)
        if (auto* resource = cmCast<ArchiveResource>(resources.at(i)))
            if (resource->getName().compare(name) == 0)
                return resource->getObject();
    return nullptr;
}

FMemoryStream* ArchiveInfo::findResourceData(const char* name) const
{
    return cmCast<FMemoryStream>(findResourceObject(name));
}

// The list takes over the caller's reference, so a new resource is passed in without being
// released afterwards. Without replace, an older resource of the same name stays in front and is
// the one that is found.
void ArchiveInfo::setResource(ArchiveResource* resource, bool replace)
{
    if (!resource)
        return;
    if (replace) {
        for (int32_t i = 0; i < resources.count(); ++i) {
            auto* old = cmCast<ArchiveResource>(resources.at(i));
            if (old && old != resource && old->getName().compareString(resource->getName()) == 0) {
                resources.removeAt(i);
                break;
            }
        }
    }
    resources.append(resource);
}

// ---- Reading ----

ArchiveInfoParser::ArchiveInfoParser(FStream* input, ArchiveInfo* given) : FXmlParser(input), info(given)
{
    // Either way the parser holds one reference: one added to the given description, or the one a
    // new object starts with. The destructor gives it back.
    if (info)
        info->addReference();
    else
        info = new ArchiveInfo();
}

ArchiveInfoParser::~ArchiveInfoParser()
{
    if (info)
        info->removeReference();
}

bool ArchiveInfoParser::startElement(const char* name, CmArray& attributes, bool isEmpty, void*)
{
    if (!inside) {
        // "<ArchiveInfo/>" is closed as it opens: nothing after it is inside.
        if (std::strcmp(name, "ArchiveInfo") == 0 && !isEmpty)
            inside = true;
        return true;
    }
    if (std::strcmp(name, "info") != 0)
        return true;
    const char* key = nullptr;
    const char* value = nullptr;
    // Name and value may come in either order. Both point into the attribute list, so they are
    // used before this call returns.
    for (int32_t i = 0; i < attributes.count(); ++i) {
        auto* attribute = cmCast<FXmlAttribute>(attributes.at(i));
        if (!attribute)
            continue;
        if (attribute->name.compare("name") == 0)
            key = attribute->value.text();
        else if (attribute->name.compare("value") == 0)
            value = attribute->value.text();
    }
    // An empty value is ignored, so it cannot clear a field of a description that was given.
    if (!isEmptyText(key) && !isEmptyText(value))
        info->setAttribute(key, value);
    return true;
}

bool ArchiveInfoParser::endElement(const char* name, void*)
{
    if (std::strcmp(name, "ArchiveInfo") == 0)
        inside = false;
    return true;
}

ArchiveInfo* parseArchiveDescription(FStream& stream)
{
    ArchiveInfoParser parser(&stream, nullptr);
    if (!parser.parse() || !parser.getInfo()->isValid())
        return nullptr;
    ArchiveInfo* info = parser.getInfo();
    // The parser's destructor drops its reference on return, so the caller needs this one, which
    // it must release.
    info->addReference();
    return info;
}

ArchiveInfo* readArchiveDescription(FFileSystem& archive)
{
    FPath descriptionPath = rootFile(ArchiveInfo::kDescriptionFile);
    FStream* stream = archive.openStream(&descriptionPath, kOpenReadShared, nullptr);
    if (!stream)
        return nullptr;
    ArchiveInfo* info = parseArchiveDescription(*stream);
    archive.closeStream(stream);
    if (!info)
        return nullptr;
    CmTime modified;
    // The time of the description entry, not of the whole archive, becomes the modified time; if
    // it cannot be read, the field is left alone.
    if (archive.getFileTime(&descriptionPath, &modified, nullptr))
        info->setModifiedTime(modified);
    // Pictures are optional: a missing, empty or oversized one is skipped and the description is
    // still returned.
    for (const char* name : {ArchiveInfo::kImageName, ArchiveInfo::kIconName}) {
        FString file(name);
        file.append(".png");
        if (FMemoryStream* data = readEntryBytes(archive, file.text())) {
            info->setResource(new ArchiveResource(name, data), true);
            data->removeReference();
        }
    }
    return info;
}

const FFileType& getContentFileType()
{
    // Made on the first call and never deleted, so the reference stays good even while other
    // statics are being destroyed.
    static const FFileType* type = new FFileType("Tessel Content File", "KVB", "kvb");
    return *type;
}
