#include "framework/persistence/FXmlArchive.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmHashTable.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttrBuffer.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FBufferPool.h"
#include "framework/core/FByteBuffer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FFileType.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FStream.h"
#include "framework/core/FXmlInstance.h"
#include "framework/core/FXmlObject.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FXmlWriter.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileStream.h"
#include "framework/persistence/FNFileSystem.h"

namespace {

constexpr int32_t kTableBuckets = 50;
constexpr int32_t kDeferLevel = 8;
constexpr const char* kIndent = "   ";
// Object files larger than this are not taken in.
constexpr int64_t kMaxObjectFileSize = int64_t(256) << 20;

// ---- Writing ----

bool writeBytes(FStream& stream, const void* bytes, int64_t count)
{
    return count <= 0 || stream.write(bytes, count) == count;
}

bool writeLineEnd(FStream& stream)
{
    return stream.writeString("\r\n", false) == 2;
}

// Collects one output line; the document is written line by line.
class Line
{
public:
    // The line's memory comes from the pool and goes back to it.
    Line() { FBufferPool::getInstance().acquire(buffer, 1024); }
    ~Line() { FBufferPool::getInstance().release(buffer); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Line& add(const char* text)
    {
        ok = buffer.appendCString(text) && ok;
        return *this;
    }
    Line& addInt(int64_t value)
    {
        char digits[32];
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        ok = buffer.append(digits, uint32_t(result.ptr - digits)) && ok;
        return *this;
    }
    Line& addFloat(double value)
    {
        // As "%.50g" prints it, whatever the process locale.
        char digits[128];
        auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 50);
        if (result.ec != std::errc())
            ok = false;
        else
            ok = buffer.append(digits, uint32_t(result.ptr - digits)) && ok;
        return *this;
    }
    // The escaped text; refused when the reader could not take it back.
    Line& addEscaped(const char* text)
    {
        if (FXmlWriter::escapedLength(text) > FXmlParser::kMaxAttributeValue)
            ok = false;
        else
            FXmlWriter::writeEscaped(buffer, text);
        return *this;
    }
    Line& addId(CmObject* object);

    bool writeTo(FStream& stream, int32_t level)
    {
        const bool done = ok && writeIndentedBuffer(stream, buffer, level);
        buffer.clear();
        ok = true;
        return done;
    }

private:
    CmBuffer buffer;
    bool ok = true;
};

// A finished document leaves the pool empty.
struct TrimPoolAtEnd
{
    TrimPoolAtEnd() = default;
    TrimPoolAtEnd(const TrimPoolAtEnd&) = delete;
    TrimPoolAtEnd& operator=(const TrimPoolAtEnd&) = delete;
    ~TrimPoolAtEnd() { FBufferPool::getInstance().trim(0); }
};

// The archive ID: a wrapper's stored ID, else the address.
int64_t idOf(CmObject* object)
{
    if (FXmlObject* wrapper = cmCast<FXmlObject>(object))
        return wrapper->getId();
    return int64_t(reinterpret_cast<intptr_t>(object));
}

Line& Line::addId(CmObject* object)
{
    return addInt(idOf(object));
}

// A reference with a target stands for the target.
CmObject* standIn(CmObject* object)
{
    if (FXmlReference* reference = cmCast<FXmlReference>(object))
        if (FXmlObject* target = reference->getTarget())
            return target;
    return object;
}

bool isTargetlessReference(CmObject* object)
{
    FXmlReference* reference = cmCast<FXmlReference>(object);
    return reference && !reference->getTarget();
}

// Everything one write operation carries down.
struct WriteRun
{
    FObjectArchiveContext& context;
    FStream& stream;
    CmHashTable& written;
    CmLinkedList& deferred;
    Line line;

    bool writeLine(int32_t level) { return line.writeTo(stream, level); }
};

bool writeSet(WriteRun& run, FAttributes& attributes, int32_t level);
bool writeObject(WriteRun& run, CmObject* object, int32_t level, const char* name);

// `<tag name="N">`
bool openNamed(WriteRun& run, const char* tag, const char* name, int32_t level)
{
    run.line.add("<").add(tag).add(" name=\"").addEscaped(name).add("\">");
    return run.writeLine(level);
}

bool closeTag(WriteRun& run, const char* tag, int32_t level)
{
    run.line.add("</").add(tag).add(">");
    return run.writeLine(level);
}

bool writeNestedSet(WriteRun& run, FAttributes* set, int32_t level)
{
    releaseObjectPointer hold(set);
    set->addReference();
    return writeSet(run, *set, level);
}

bool writeList(WriteRun& run, FAttrList& list, const char* name, int32_t level)
{
    if (list.count() == 0)
        return true;
    list.resetCursor();
    const char* type = nullptr;
    if (list.isA(FObjectList::kClassName))
        type = "obj";
    else if (list.isA(FSubList::kClassName))
        type = "list";
    else if (list.isA(FIntList::kClassName))
        type = "int";
    else if (list.isA(FFloatList::kClassName))
        type = "float";
    else if (list.isA(FStringList::kClassName))
        type = "string";
    else
        return true; // a list kind without written form
    run.line.add("<list name=\"").addEscaped(name).add("\" type=\"").add(type).add("\">");
    if (!run.writeLine(level))
        return false;
    const int32_t inner = level + 1;
    const int32_t n = list.count();
    bool ok = true;
    if (list.isA(FObjectList::kClassName)) {
        auto& objects = static_cast<FObjectList&>(list);
        for (int32_t i = 0; ok && i < n; ++i) {
            CmObject* item = standIn(objects.at(i));
            if (!item)
                ok = false;
            else if (isTargetlessReference(item) || run.written.containsIdentical(item)) {
                run.line.add("<item value=\"").addId(item).add("\"/>");
                ok = run.writeLine(inner);
            } else {
                ok = run.written.add(item) && writeObject(run, item, inner, nullptr);
            }
        }
    } else if (list.isA(FSubList::kClassName)) {
        auto& sets = static_cast<FSubList&>(list);
        for (int32_t i = 0; ok && i < n; ++i) {
            FAttributes* set = sets.at(i);
            run.line.add("<item>");
            // A failure inside an item fails the whole write, so no half-written set is kept.
            ok = set && run.writeLine(inner) && writeNestedSet(run, set, inner + 1) && closeTag(run, "item", inner);
        }
    } else if (list.isA(FIntList::kClassName)) {
        const auto& items = static_cast<FIntList&>(list).getArray();
        for (int32_t i = 0; ok && i < n; ++i) {
            run.line.add("<item value=\"").addInt(*items.at(i)).add("\"/>");
            ok = run.writeLine(inner);
        }
    } else if (list.isA(FFloatList::kClassName)) {
        const auto& items = static_cast<FFloatList&>(list).getArray();
        for (int32_t i = 0; ok && i < n; ++i) {
            run.line.add("<item value=\"").addFloat(*items.at(i)).add("\"/>");
            ok = run.writeLine(inner);
        }
    } else {
        auto& texts = static_cast<FStringList&>(list);
        for (int32_t i = 0; ok && i < n; ++i) {
            const char* text = texts.at(i);
            run.line.add("<item value=\"").addEscaped(text ? text : "").add("\"/>");
            ok = run.writeLine(inner);
        }
    }
    list.resetCursor();
    return ok && closeTag(run, "list", level);
}

bool writeBinary(WriteRun& run, CmObject* object, const char* name, int32_t level)
{
    const uint8_t* data = nullptr;
    int64_t size = 0;
    if (object->isA(CmBuffer::kClassName)) {
        auto* buffer = static_cast<CmBuffer*>(object);
        data = buffer->getData();
        size = data ? buffer->getSize() : 0;
    } else if (object->isA(FAttrBuffer::kClassName)) {
        auto* buffer = static_cast<FAttrBuffer*>(object);
        data = static_cast<const uint8_t*>(buffer->getData());
        size = data && buffer->getSize() > 0 ? buffer->getSize() : 0;
    } else {
        auto* memory = static_cast<FMemoryStream*>(object);
        data = memory->getData();
        size = data ? memory->getSize() : 0;
    }
    if (!openNamed(run, "bin", name, level))
        return false;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[64];
    for (int64_t at = 0; at < size; at += 32) {
        const int64_t count = size - at < 32 ? size - at : 32;
        for (int64_t i = 0; i < count; ++i) {
            text[2 * i] = kDigits[data[at + i] >> 4];
            text[2 * i + 1] = kDigits[data[at + i] & 15];
        }
        for (int32_t t = 0; t <= level; ++t)
            if (!writeBytes(run.stream, "\t", 1))
                return false;
        if (!writeBytes(run.stream, text, count * 2) || !writeLineEnd(run.stream))
            return false;
    }
    return closeTag(run, "bin", level);
}

bool writeReferenceLine(WriteRun& run, CmObject* object, const char* name, int32_t level)
{
    run.line.add("<obj name=\"").addEscaped(name).add("\" ID=\"").addId(object).add("\"/>");
    return run.writeLine(level);
}

bool writeObjectValue(WriteRun& run, CmObject* object, const char* name, int32_t level)
{
    if (!object)
        return true;
    if (object->isA(FAttributes::kClassName)) {
        // A failure inside a member fails the whole write, so no half-written set is kept.
        return openNamed(run, "member", name, level) &&
               writeNestedSet(run, static_cast<FAttributes*>(object), level + 1) && closeTag(run, "member", level);
    }
    if (FAttrList* list = cmCast<FAttrList>(object))
        return writeList(run, *list, name, level);
    if (object->isA(CmBuffer::kClassName) || object->isA(FAttrBuffer::kClassName) ||
        object->isA(FMemoryStream::kClassName))
        return writeBinary(run, object, name, level);
    CmObject* item = standIn(object);
    if (isTargetlessReference(item) || run.written.containsIdentical(item))
        return writeReferenceLine(run, item, name, level);
    if (!run.written.add(item))
        return false;
    if (level < kDeferLevel)
        return writeObject(run, item, level, name);
    return run.deferred.add(item) && writeReferenceLine(run, item, name, level);
}

bool writeSet(WriteRun& run, FAttributes& attributes, int32_t level)
{
    // Beyond this the reader refuses the document; a set that holds itself would never end.
    if (level > FXmlArchiveReader::kMaxLevel)
        return false;
    for (int32_t i = 0; i < attributes.countValues(); ++i) {
        FStringIDAttribute* value = attributes.valueAt(i);
        if (!value)
            return false;
        const char* name = value->getKey();
        bool ok = true;
        switch (value->getKind()) {
        case FAttributeValue::kInteger:
            run.line.add("<int name=\"").addEscaped(name).add("\" value=\"").addInt(value->getInt()).add("\"/>");
            ok = run.writeLine(level);
            break;
        case FAttributeValue::kFloat:
            run.line.add("<float name=\"").addEscaped(name).add("\" value=\"").addFloat(value->getFloat()).add("\"/>");
            ok = run.writeLine(level);
            break;
        case FAttributeValue::kString: {
            const char* text = value->getString();
            run.line.add("<string name=\"").addEscaped(name).add("\" value=\"").addEscaped(text ? text : "").add("\"/>");
            ok = run.writeLine(level);
            break;
        }
        case FAttributeValue::kObject: {
            CmObject* object = value->getObject();
            releaseObjectPointer hold(object);
            if (object)
                object->addReference();
            ok = writeObjectValue(run, object, name, level);
            break;
        }
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool writeObject(WriteRun& run, CmObject* object, int32_t level, const char* name)
{
    if (!object || level > FXmlArchiveReader::kMaxLevel)
        return false;
    releaseObjectPointer holdObject(object);
    object->addReference();
    const char* className = nullptr;
    int64_t id = 0;
    FAttributes* stored = nullptr;
    FString instanceClass;
    if (FXmlInstance* instance = cmCast<FXmlInstance>(object); instance && instance->getAttributes()) {
        // Read from a document and never made: written as it was read.
        stored = instance->getAttributes();
        stored->addReference();
        instanceClass = instance->getArchiveClassName();
        className = instanceClass.text();
        id = instance->getId();
    } else {
        if (instance) {
            object = instance->getObject();
            if (!object)
                return false;
        }
        stored = new (std::nothrow) FAttributes;
        if (!stored)
            return false;
        if (!object->storeAttributes(*stored)) {
            stored->removeReference();
            return false;
        }
        className = archiveClassNameOf(object);
        id = idOf(object);
    }
    releaseObjectPointer holdSet(stored);
    if (isEmptyText(className))
        return false;
    // Registered class names pass unchanged; a name read from a document may
    // hold any character and must still read back.
    run.line.add("<obj class=\"").addEscaped(className).add("\" ");
    if (name)
        run.line.add("name=\"").addEscaped(name).add("\" ");
    run.line.add("ID=\"").addInt(id).add("\">");
    return run.writeLine(level) && writeSet(run, *stored, level + 1) && closeTag(run, "obj", level);
}

// The deferred objects, each followed by an empty line.
bool writeDeferred(WriteRun& run)
{
    if (run.deferred.count() == 0)
        return true;
    if (!writeLineEnd(run.stream))
        return false;
    while (CmObject* object = run.deferred.removeFirst()) {
        releaseObjectPointer hold(object);
        if (!writeObject(run, object, 1, nullptr) || !writeLineEnd(run.stream))
            return false;
    }
    return true;
}

// The object of a root entry: an object value's object, or the framework
// object behind an interface value.
CmObject* rootEntryObject(FStringIDAttribute* entry)
{
    if (!entry)
        return nullptr;
    if (entry->getKind() == FAttributeValue::kObject)
        return entry->getObject();
    if (entry->getKind() == FAttributeValue::kInterface) {
        FUnknown* unknown = entry->getInterface();
        void* answer = nullptr;
        if (!unknown || unknown->queryInterface(kNullIID, &answer) != kResultOk || !answer)
            return nullptr;
        auto* object = static_cast<CmObject*>(answer);
        return object->isTypeOf(CmObject::kClassName) ? object : nullptr;
    }
    return nullptr;
}

// ---- Reading helpers ----

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Base 10 with leading blanks and a sign, up to the first other character;
// 0 when nothing is readable, the limit when the number is too large.
int64_t readInteger(const char* text)
{
    if (!text)
        return 0;
    while (isBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; *text >= '0' && *text <= '9'; ++text) {
        const uint64_t digit = uint64_t(*text - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(magnitude);
    return int64_t(magnitude);
}

double readDouble(const char* text)
{
    if (!text)
        return 0.0;
    while (isBlank(*text))
        ++text;
    if (*text == '+' && text[1] != '-')
        ++text;
    double value = 0.0;
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range reads as the value the C library would give.
        return value;
    }
    return result.ec == std::errc() ? value : 0.0;
}

// The last attribute of that name (the first with `first`), or null.
const FString* findAttribute(CmArray& attributes, const char* name, bool first = false)
{
    const FString* found = nullptr;
    for (int32_t i = 0; i < attributes.count(); ++i) {
        auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
        if (attribute && attribute->name.equals(name)) {
            found = &attribute->value;
            if (first)
                break;
        }
    }
    return found;
}

const char* textOf(const FString* value)
{
    return value ? value->text() : nullptr;
}

FAttributes* obtainList(FAttributes** slot)
{
    if (!*slot)
        *slot = new (std::nothrow) FAttributes;
    return *slot;
}

} // namespace

// ---- Context ----

FObjectArchiveContext::FObjectArchiveContext(FStream* stream, bool writing) : stream(stream), writing(writing) {}

FObjectArchiveContext::~FObjectArchiveContext()
{
    if (roots)
        roots->removeReference();
    if (rootObjects)
        rootObjects->removeReference();
}

bool FObjectArchiveContext::addRootObject(const char* name, CmObject* object)
{
    FAttributes* list = obtainList(&rootObjects);
    return list && list->setObject(name, object, false);
}

bool FObjectArchiveContext::addRoot(const char* name, CmObject* object)
{
    FAttributes* list = obtainList(&roots);
    return list && list->setObject(name, object, false);
}

CmObject* FObjectArchiveContext::getRootObject(const char* name, const char* className)
{
    if (!rootObjects)
        return nullptr;
    FStringIDAttribute* entry = rootObjects->lookup(name);
    FXmlObject* wrapper = entry ? cmCast<FXmlObject>(entry->getObject()) : nullptr;
    CmObject* object = wrapper ? wrapper->getObject() : nullptr;
    if (!object || (className && !object->isTypeOf(className)))
        return nullptr;
    object->addReference();
    return object;
}

bool FObjectArchiveContext::restoreRoot(const char* name, CmObject* object)
{
    FAttributes* set = roots ? roots->getAttributes(name) : nullptr;
    return set && object && object->restoreAttributes(*set);
}

// ---- Writing ----

bool writeIndentedLine(FStream& stream, const char* text, int32_t level)
{
    if (isEmptyText(text))
        return true;
    for (int32_t i = 0; i < level; ++i)
        if (!writeBytes(stream, kIndent, 3))
            return false;
    return writeBytes(stream, text, int64_t(std::strlen(text))) && writeLineEnd(stream);
}

bool writeIndentedBuffer(FStream& stream, const FByteBuffer& line, int32_t level)
{
    if (line.getLength() == 0)
        return true;
    for (int32_t i = 0; i < level; ++i)
        if (!writeBytes(stream, kIndent, 3))
            return false;
    return writeBytes(stream, line.getData(), line.getLength()) && writeLineEnd(stream);
}

bool writeXmlAttributes(FObjectArchiveContext& context, FAttributes& attributes, CmHashTable& written,
                        CmLinkedList& deferred, int32_t level)
{
    if (!context.getStream())
        return false;
    WriteRun run{context, *context.getStream(), written, deferred, {}};
    return writeSet(run, attributes, level);
}

bool writeXmlObject(FObjectArchiveContext& context, CmObject* object, CmHashTable& written, CmLinkedList& deferred,
                    int32_t level, const char* name)
{
    if (!context.getStream())
        return false;
    WriteRun run{context, *context.getStream(), written, deferred, {}};
    return writeObject(run, object, level, name);
}

bool writeXmlArchive(FObjectArchiveContext& context, const char* documentName, FAttributes& attributes)
{
    FStream* stream = context.getStream();
    if (!stream || isEmptyText(documentName))
        return false;
    CmHashTable written(kTableBuckets, CmHashGrowth::grow);
    CmLinkedList deferred;
    deferred.setOwnership(CmContainer::kShared);
    TrimPoolAtEnd trimAtEnd;
    WriteRun run{context, *stream, written, deferred, {}};
    run.line.add("<").add(documentName).add(">");
    if (!run.writeLine(0) || !writeSet(run, attributes, 1) || !writeDeferred(run))
        return false;
    return closeTag(run, documentName, 0);
}

bool writeXmlDocument(FObjectArchiveContext& context, const char* documentName)
{
    FStream* stream = context.getStream();
    if (!stream || isEmptyText(documentName))
        return false;
    CmHashTable written(kTableBuckets, CmHashGrowth::grow);
    CmLinkedList deferred;
    deferred.setOwnership(CmContainer::kShared);
    TrimPoolAtEnd trimAtEnd;
    WriteRun run{context, *stream, written, deferred, {}};
    run.line.add("<").add(documentName).add(">");
    if (!run.writeLine(0))
        return false;
    run.line.add("<rootObjects>");
    if (!run.writeLine(1))
        return false;
    if (FAttributes* list = context.getRootObjects()) {
        for (int32_t i = 0; i < list->countValues(); ++i) {
            FStringIDAttribute* entry = list->valueAt(i);
            CmObject* object = rootEntryObject(entry);
            if (!object)
                return false;
            run.line.add("<root name=\"").addEscaped(entry->getKey()).add("\" ID=\"").addId(object).add("\"/>");
            if (!run.writeLine(2))
                return false;
            if (!written.containsIdentical(object) && !(deferred.add(object) && written.add(object)))
                return false;
        }
    }
    if (FAttributes* list = context.getRoots()) {
        for (int32_t i = 0; i < list->countValues(); ++i) {
            FStringIDAttribute* entry = list->valueAt(i);
            CmObject* object = rootEntryObject(entry);
            if (!object || !openNamed(run, "root", entry->getKey(), 2))
                return false;
            auto* stored = new (std::nothrow) FAttributes;
            if (!stored)
                return false;
            releaseObjectPointer hold(stored);
            if (!object->storeAttributes(*stored) || !writeSet(run, *stored, 3) || !closeTag(run, "root", 2))
                return false;
        }
    }
    run.line.add("</rootObjects>");
    if (!run.writeLine(1) || !writeDeferred(run))
        return false;
    return closeTag(run, documentName, 0);
}

// ---- Reading ----

FXmlArchiveReader::FXmlArchiveReader(FObjectArchiveContext* context, FStream* stream, FAttributes** rootObjectsSlot,
                                     FAttributes** rootsSlot)
    : FXmlParser(stream, 4096), rootObjectsSlot(rootObjectsSlot), rootsSlot(rootsSlot), context(context),
      ids(new CmHashTable(kTableBuckets, CmHashGrowth::grow)), pending(new CmLinkedList)
{
    ids->setOwnership(CmContainer::kShared);
    // The pending list holds its own reference: a set may drop a reference
    // it holds (a repeated name) before the references are resolved.
    pending->setOwnership(CmContainer::kShared);
}

FXmlArchiveReader::FXmlArchiveReader(FObjectArchiveContext* context, FStream* stream, FAttributes* target)
    : FXmlArchiveReader(context, stream, nullptr, nullptr)
{
    this->target = target;
}

FXmlArchiveReader::~FXmlArchiveReader()
{
    pending->removeReference();
    ids->removeReference();
}

bool FXmlArchiveReader::startElement(const char* name, CmArray& attributes, bool isEmpty, void* context)
{
    if (!context)
        return false;
    return readXmlArchiveElement(name, attributes, isEmpty, *static_cast<FXmlReadState*>(context));
}

bool FXmlArchiveReader::endElement(const char*, void*)
{
    return true;
}

void FXmlArchiveReader::characters(const char* text, int32_t length, void* context)
{
    auto* state = static_cast<FXmlReadState*>(context);
    if (!state || state->mode != FXmlReadState::kBinary)
        return;
    auto* stream = cmCast<FMemoryStream>(state->object);
    if (!stream || !stream->isA(FMemoryStream::kClassName))
        return;
    if (length <= 0) {
        if (stream->ownsMemory())
            stream->compact();
        stream->rewind();
        state->nibbleCount = 0;
        return;
    }
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            continue;
        state->nibbles[state->nibbleCount++] = uint8_t(digit);
        if (state->nibbleCount == 2) {
            const uint8_t byte = uint8_t(state->nibbles[0] * 16 + state->nibbles[1]);
            stream->write(&byte, 1);
            state->nibbleCount = 0;
        }
    }
}

bool FXmlArchiveReader::readContent(int32_t mode, CmObject* object)
{
    // Content read here is written one level deeper than the document's top set.
    if (level + 1 >= kMaxLevel)
        return false;
    FXmlReadState inner;
    inner.mode = mode;
    inner.object = object;
    ++level;
    const bool ok = parse(&inner);
    --level;
    return ok;
}

bool FXmlArchiveReader::readXmlArchiveElement(const char* name, CmArray& attributes, bool isEmpty,
                                              FXmlReadState& state)
{
    FAttributes* set = nullptr;
    if (state.mode == FXmlReadState::kDocument)
        set = target;
    else if (state.object && state.object->isTypeOf(FAttributes::kClassName))
        set = static_cast<FAttributes*>(state.object);

    const char* key = textOf(findAttribute(attributes, "name"));
    // Elements written as empty have no content to read.
    auto readInto = [&](int32_t mode, CmObject* object) { return isEmpty || readContent(mode, object); };

    if (std::strcmp(name, "bin") == 0) {
        if (!key || !set)
            return false;
        auto* stream = new (std::nothrow) FMemoryStream;
        if (!stream)
            return false;
        const bool ok = readInto(FXmlReadState::kBinary, stream);
        stream->rewind();
        set->setObject(key, stream, true);
        return ok;
    }
    if (std::strcmp(name, "int") == 0) {
        if (!set)
            return false;
        if (key)
            set->setInt(key, readInteger(textOf(findAttribute(attributes, "value"))));
        return true;
    }
    if (std::strcmp(name, "float") == 0) {
        if (!set)
            return false;
        if (key)
            set->setFloat(key, readDouble(textOf(findAttribute(attributes, "value"))));
        return true;
    }
    if (std::strcmp(name, "string") == 0) {
        if (!set)
            return false;
        const char* value = textOf(findAttribute(attributes, "value"));
        if (key && value)
            set->setString(key, value, true);
        return true;
    }
    if (std::strcmp(name, "member") == 0) {
        if (!key || !set)
            return false;
        auto* nested = new (std::nothrow) FAttributes;
        if (!nested)
            return false;
        const bool ok = readInto(FXmlReadState::kMember, nested);
        set->setObject(key, nested, true);
        return ok;
    }
    if (std::strcmp(name, "list") == 0) {
        const char* type = textOf(findAttribute(attributes, "type"));
        if (!set || !key || !type)
            return false;
        FAttrList* list = nullptr;
        int32_t mode = 0;
        if (std::strcmp(type, "obj") == 0) {
            list = new (std::nothrow) FObjectList(true);
            mode = FXmlReadState::kObjectList;
        } else if (std::strcmp(type, "list") == 0) {
            list = new (std::nothrow) FSubList;
            mode = FXmlReadState::kSubList;
        } else if (std::strcmp(type, "int") == 0) {
            list = new (std::nothrow) FIntList;
            mode = FXmlReadState::kIntList;
        } else if (std::strcmp(type, "float") == 0) {
            list = new (std::nothrow) FFloatList;
            mode = FXmlReadState::kFloatList;
        } else if (std::strcmp(type, "string") == 0) {
            list = new (std::nothrow) FStringList(true);
            mode = FXmlReadState::kStringList;
        } else {
            return true; // an unknown list: its items are read on here
        }
        if (!list)
            return false;
        const bool ok = readInto(mode, list);
        set->setObject(key, list, true);
        return ok;
    }
    if (std::strcmp(name, "item") == 0)
        return readItem(attributes, isEmpty, state);
    if (std::strcmp(name, "obj") == 0)
        return readObject(attributes, isEmpty, state, set);
    if (std::strcmp(name, "rootObjects") == 0)
        return true;
    if (std::strcmp(name, "root") == 0)
        return readRoot(attributes, isEmpty);
    if (state.mode == FXmlReadState::kDocument) {
        if (state.documentName && std::strcmp(name, state.documentName) == 0) {
            documentSeen = true;
            return true;
        }
        setErrorCode(kErrorMalformed);
    }
    return false;
}

bool FXmlArchiveReader::readItem(CmArray& attributes, bool isEmpty, FXmlReadState& state)
{
    const char* listClass = nullptr;
    switch (state.mode) {
    case FXmlReadState::kIntList:
        listClass = FIntList::kClassName;
        break;
    case FXmlReadState::kFloatList:
        listClass = FFloatList::kClassName;
        break;
    case FXmlReadState::kStringList:
        listClass = FStringList::kClassName;
        break;
    case FXmlReadState::kObjectList:
        listClass = FObjectList::kClassName;
        break;
    case FXmlReadState::kSubList:
        if (isEmpty || !state.object || !state.object->isTypeOf(FSubList::kClassName))
            return false;
        break;
    default:
        return true; // items outside a list are passed over
    }
    if (listClass && (!isEmpty || !state.object || !state.object->isTypeOf(listClass)))
        return false;
    const char* value = textOf(findAttribute(attributes, "value", state.mode == FXmlReadState::kStringList));
    switch (state.mode) {
    case FXmlReadState::kIntList:
        static_cast<FIntList*>(state.object)->add(readInteger(value));
        return true;
    case FXmlReadState::kFloatList:
        static_cast<FFloatList*>(state.object)->add(readDouble(value));
        return true;
    case FXmlReadState::kStringList:
        // An empty item is an empty text: it was written, so it reads back.
        if (value)
            static_cast<FStringList*>(state.object)->add(value);
        return true;
    case FXmlReadState::kObjectList: {
        const int64_t id = readInteger(value);
        if (id == 0)
            return false;
        auto* reference = newReference(id);
        if (!reference)
            return false;
        if (!static_cast<FObjectList*>(state.object)->add(reference))
            reference->removeReference();
        return true;
    }
    default: {
        auto* nested = new (std::nothrow) FAttributes;
        if (!nested)
            return false;
        const bool ok = readContent(FXmlReadState::kSubListItem, nested);
        static_cast<FSubList*>(state.object)->add(nested);
        return ok;
    }
    }
}

bool FXmlArchiveReader::readObject(CmArray& attributes, bool isEmpty, FXmlReadState& state, FAttributes* set)
{
    if (attributes.count() == 0)
        return false;
    const char* className = textOf(findAttribute(attributes, "class"));
    const char* key = textOf(findAttribute(attributes, "name"));
    const int64_t id = readInteger(textOf(findAttribute(attributes, "ID")));
    if (id == 0)
        return false;
    FObjectList* list = nullptr;
    if (!set && state.mode != FXmlReadState::kDocument && state.object &&
        state.object->isTypeOf(FObjectList::kClassName))
        list = static_cast<FObjectList*>(state.object);

    if (!className) {
        if (!key || (!set && !list))
            return false;
        auto* reference = newReference(id);
        if (!reference)
            return false;
        if (set)
            set->setObject(key, reference, true);
        else if (!list->add(reference))
            reference->removeReference();
        return true;
    }
    auto* stored = new (std::nothrow) FAttributes;
    if (!stored)
        return false;
    const int32_t node = int32_t(nodes.size());
    nodes.push_back(nullptr);
    nodeParents.push_back(openNodes.empty() ? -1 : openNodes.back());
    openNodes.push_back(node);
    const bool ok = isEmpty || readContent(FXmlReadState::kObject, stored);
    openNodes.pop_back();
    auto* instance = new (std::nothrow) FXmlInstance(id, className, stored);
    if (!instance) {
        stored->removeReference();
        return false;
    }
    nodes[size_t(node)] = instance;
    ids->add(instance);
    if (set && key)
        set->setObject(key, instance, true);
    else if (!list || !list->add(instance))
        instance->removeReference();
    return ok;
}

FXmlReference* FXmlArchiveReader::newReference(int64_t id)
{
    auto* reference = new (std::nothrow) FXmlReference(id);
    if (reference && pending->add(reference))
        referenceOwners.push_back(openNodes.empty() ? -1 : openNodes.back());
    return reference;
}

namespace {

// Strongly connected parts of a graph given as edge lists (Tarjan's method,
// without recursion: documents can nest and refer deeply). Answers the part
// of every node.
std::vector<int32_t> stronglyConnectedParts(int32_t count, const std::vector<std::pair<int32_t, int32_t>>& edges)
{
    std::vector<int32_t> firstEdge(size_t(count) + 1, 0);
    for (const auto& edge : edges)
        ++firstEdge[size_t(edge.first) + 1];
    for (int32_t n = 0; n < count; ++n)
        firstEdge[size_t(n) + 1] += firstEdge[size_t(n)];
    std::vector<int32_t> targets(edges.size());
    {
        std::vector<int32_t> fill(firstEdge.begin(), firstEdge.end() - 1);
        for (const auto& edge : edges)
            targets[size_t(fill[size_t(edge.first)]++)] = edge.second;
    }
    std::vector<int32_t> index(size_t(count), -1), low(size_t(count), 0), part(size_t(count), -1);
    std::vector<int32_t> stack, nextEdge(size_t(count), 0);
    std::vector<bool> onStack(size_t(count), false);
    std::vector<int32_t> walk;
    int32_t counter = 0, parts = 0;
    for (int32_t start = 0; start < count; ++start) {
        if (index[size_t(start)] >= 0)
            continue;
        walk.push_back(start);
        while (!walk.empty()) {
            const int32_t n = walk.back();
            if (index[size_t(n)] < 0) {
                index[size_t(n)] = low[size_t(n)] = counter++;
                nextEdge[size_t(n)] = firstEdge[size_t(n)];
                stack.push_back(n);
                onStack[size_t(n)] = true;
            }
            if (nextEdge[size_t(n)] < firstEdge[size_t(n) + 1]) {
                const int32_t m = targets[size_t(nextEdge[size_t(n)]++)];
                if (index[size_t(m)] < 0)
                    walk.push_back(m);
                else if (onStack[size_t(m)])
                    low[size_t(n)] = std::min(low[size_t(n)], index[size_t(m)]);
                continue;
            }
            walk.pop_back();
            if (!walk.empty())
                low[size_t(walk.back())] = std::min(low[size_t(walk.back())], low[size_t(n)]);
            if (low[size_t(n)] == index[size_t(n)]) {
                int32_t m;
                do {
                    m = stack.back();
                    stack.pop_back();
                    onStack[size_t(m)] = false;
                    part[size_t(m)] = parts;
                } while (m != n);
                ++parts;
            }
        }
    }
    return part;
}

} // namespace

bool FXmlArchiveReader::readRoot(CmArray& attributes, bool isEmpty)
{
    // A single-set document has no root lists to put roots in.
    if (!rootObjectsSlot || !rootsSlot)
        return false;
    const char* key = textOf(findAttribute(attributes, "name"));
    if (!key)
        return false;
    if (!isEmpty) {
        FAttributes* roots = obtainList(rootsSlot);
        auto* stored = new (std::nothrow) FAttributes;
        if (!roots || !stored) {
            if (stored)
                stored->removeReference();
            return false;
        }
        const bool ok = readContent(FXmlReadState::kObject, stored);
        roots->setObject(key, stored, true);
        return ok;
    }
    const int64_t id = readInteger(textOf(findAttribute(attributes, "ID")));
    FAttributes* rootObjects = obtainList(rootObjectsSlot);
    if (id == 0 || !rootObjects)
        return false;
    auto* reference = newReference(id);
    if (!reference)
        return false;
    rootObjects->setObject(key, reference, true);
    return true;
}

void FXmlArchiveReader::resolveReferences()
{
    // An object holds what it contains and what its references name. A
    // reference that would close a loop of held objects stays without a
    // target, or objects never made would keep each other alive: within a
    // loop, those naming an object read earlier (as a self-mention always
    // does). Made in document order, such a reference reads as null anyway,
    // its object being still in the making; it is written back by its ID.
    std::vector<FXmlReference*> references;
    std::vector<int32_t> targets;
    // Walked with an iterator: indexing a linked list would make this quadratic.
    CmIterator* iterator = pending->newIterator();
    if (!iterator)
        return;
    std::unordered_map<const FXmlInstance*, int32_t> nodeOf;
    for (size_t n = 0; n < nodes.size(); ++n)
        if (nodes[n])
            nodeOf.emplace(nodes[n], int32_t(n));
    while (!iterator->done()) {
        auto* reference = static_cast<FXmlReference*>(iterator->next());
        FXmlReference key(reference->getId());
        auto* instance = cmCast<FXmlInstance>(ids->find(&key));
        const auto found = instance ? nodeOf.find(instance) : nodeOf.end();
        references.push_back(reference);
        targets.push_back(found == nodeOf.end() ? -1 : found->second);
    }
    delete iterator;

    std::vector<std::pair<int32_t, int32_t>> edges;
    for (size_t n = 0; n < nodeParents.size(); ++n)
        if (nodeParents[n] >= 0)
            edges.emplace_back(nodeParents[n], int32_t(n));
    const size_t owned = std::min(references.size(), referenceOwners.size());
    for (size_t r = 0; r < owned; ++r)
        if (referenceOwners[r] >= 0 && targets[r] >= 0)
            edges.emplace_back(referenceOwners[r], targets[r]);
    const std::vector<int32_t> part = stronglyConnectedParts(int32_t(nodes.size()), edges);

    for (size_t r = 0; r < references.size(); ++r) {
        const int32_t target = targets[r];
        if (target < 0)
            continue;
        const int32_t owner = r < owned ? referenceOwners[r] : -1;
        if (owner >= 0 && target <= owner && part[size_t(owner)] == part[size_t(target)])
            continue;
        references[r]->setTarget(nodes[size_t(target)]);
    }
}

namespace {

bool runRead(FXmlArchiveReader& reader, const char* documentName)
{
    FXmlReadState state;
    state.mode = FXmlReadState::kDocument;
    state.documentName = documentName;
    // A document whose elements are not all closed was cut short; text
    // without the document element is no document.
    if (!reader.parse(&state) || reader.getOpenElementCount() != 0 || !reader.hasReadDocument())
        return false;
    reader.resolveReferences();
    return true;
}

} // namespace

bool readXmlArchive(FObjectArchiveContext& context, const char* documentName, FAttributes& target)
{
    if (!context.getStream() || isEmptyText(documentName))
        return false;
    FXmlArchiveReader reader(&context, context.getStream(), &target);
    return runRead(reader, documentName);
}

bool readXmlDocument(FObjectArchiveContext& context, const char* documentName)
{
    if (!context.getStream() || isEmptyText(documentName))
        return false;
    FXmlArchiveReader reader(&context, context.getStream(), context.rootObjectsSlot(), context.rootsSlot());
    return runRead(reader, documentName);
}

bool loadObjectFromStream(FStream& stream, const char* documentName, CmObject& object)
{
    FObjectArchiveContext context(&stream, false);
    auto* attributes = new (std::nothrow) FAttributes;
    if (!attributes)
        return false;
    releaseObjectPointer hold(attributes);
    if (!readXmlArchive(context, documentName, *attributes))
        return false;
    return object.restoreAttributes(*attributes);
}

// ---- Object files ----
//
// A save moves the file to its "_old" backup, writes the document under a
// hidden temporary name beside it, flushes it to the disk and only then gives
// it the file's name; the backup goes once that worked and takes the file's
// name again when anything failed. A crash in between leaves the backup
// whole, and a read that finds no file takes the backup instead.

namespace {

constexpr const char* kBackupSuffix = "_old";
constexpr const char* kTemporarySuffix = ".tmp";

FNPath* objectFilePath(const char* fileName, int32_t folder, const char* suffix = nullptr)
{
    FString name(fileName);
    if (suffix)
        name.append(suffix);
    auto* path = new (std::nothrow) FNPath(name.text(), folder, kPathFile, nullptr, folder == kFolderUserData);
    if (!path)
        return nullptr;
    path->setFileType(getObjectFileType());
    path->appendTypeExtension(false);
    if (path->getFolderString().isEmpty()) {
        path->removeReference();
        return nullptr;
    }
    return path;
}

// The hidden name beside the file under which a save writes the document.
FNPath* temporaryPathOf(const FNPath& path)
{
    auto* temporary = new (std::nothrow) FNPath(path);
    if (!temporary)
        return nullptr;
    FString name(".");
    name.appendString(path.getName()).append(kTemporarySuffix);
    temporary->setName(name.text());
    return temporary;
}

bool isFile(FNPath* path)
{
    FNFileSystem* files = nativeFileSystem();
    return path && files->exists(path) && !files->folderExists(path);
}

// Gives the file at `from` the name of `to` in the same folder; never
// replaces a file that is there. `from` keeps its place.
bool renameTo(FNPath* from, const FNPath& to)
{
    if (!from)
        return false;
    FNPath moving(*from);
    return nativeFileSystem()->rename(&moving, to.getName().text());
}

// The file for reading, or null: missing, no plain file, or too large to take in.
FStream* openForReading(FNPath* path)
{
    if (!path)
        return nullptr;
    FNFileSystem* files = nativeFileSystem();
    FStream* stream = files->openStream(path, kOpenRead, nullptr);
    auto* file = cmCast<FFileStream>(stream);
    struct stat info;
    if (!file || ::fstat(file->getHandle(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxObjectFileSize) {
        files->closeStream(stream);
        return nullptr;
    }
    stream->setFileType(getObjectFileType());
    return stream;
}

} // namespace

const FFileType& getObjectFileType()
{
    static const FFileType* type = new FFileType("Quillmark XML File", "TEXT", "xml");
    return *type;
}

FStream* openObjectFileForSave(const char* fileName, bool askBeforeReplacing, FNPath*& backup)
{
    backup = nullptr;
    if (isEmptyText(fileName))
        return nullptr;
    FNPath* path = objectFilePath(fileName, kFolderUserData);
    if (!path)
        return nullptr;
    releaseObjectPointer holdPath(path);
    FNFileSystem* files = nativeFileSystem();
    const bool exists = isFile(path);
    if (askBeforeReplacing && exists) {
        FString message(translateText("Do you want to replace "));
        message.append(fileName).append("?");
        if (showQuestionAlert(message.text(), translateText("Replace"), translateText("Cancel")) != 1)
            return nullptr;
    }
    if (exists) {
        FNPath* backupPath = objectFilePath(fileName, kFolderUserData, kBackupSuffix);
        if (isFile(backupPath))
            files->removeFile(backupPath);
        // Without a backup a failed save could not give the old file back:
        // nothing is written then.
        if (!backupPath || !renameTo(path, *backupPath)) {
            if (backupPath)
                backupPath->removeReference();
            return nullptr;
        }
        backup = backupPath;
    }
    // The document is assembled in memory and reaches the disk in one piece
    // when the stream is closed.
    auto* stream = new (std::nothrow) FMemoryStream;
    if (!stream) {
        if (backup) {
            renameTo(backup, *path);
            backup->removeReference();
            backup = nullptr;
        }
        return nullptr;
    }
    stream->setFileType(getObjectFileType());
    return stream;
}

bool closeObjectFileForSave(FStream* stream, const char* fileName)
{
    if (!stream)
        return false;
    releaseObjectPointer hold(stream);
    auto* memory = cmCast<FMemoryStream>(stream);
    FNPath* path = memory && stream->isOk() ? objectFilePath(fileName, kFolderUserData) : nullptr;
    releaseObjectPointer holdPath(path);
    FNPath* temporary = path ? temporaryPathOf(*path) : nullptr;
    if (!temporary)
        return false;
    releaseObjectPointer holdTemporary(temporary);

    FNFileSystem* files = nativeFileSystem();
    FStream* written = files->createStream(temporary, kOpenWrite, nullptr);
    auto* file = cmCast<FFileStream>(written);
    bool ok = false;
    if (file) {
        const int64_t size = memory->getSize();
        ok = file->write(memory->getData(), size) == size;
        // The content is on the disk before the file takes its name.
        file->flush();
        ok = ok && !file->hasError();
        ok = file->closeHandle() && ok;
    }
    files->closeStream(written);
    ok = ok && renameTo(temporary, *path);
    if (!ok && written)
        files->removeFile(temporary);
    return ok;
}

bool finishObjectFileSave(bool success, const char* fileName, FNPath* backup)
{
    releaseObjectPointer holdBackup(backup);
    FNFileSystem* files = nativeFileSystem();
    if (success) {
        if (backup) {
            files->removeFile(backup);
        } else if (FNPath* stale = objectFilePath(fileName, kFolderUserData, kBackupSuffix)) {
            // Left by a save cut short; the new file supersedes it.
            if (isFile(stale))
                files->removeFile(stale);
            stale->removeReference();
        }
        return true;
    }
    if (FNPath* path = objectFilePath(fileName, kFolderUserData)) {
        if (FNPath* temporary = temporaryPathOf(*path)) {
            if (isFile(temporary))
                files->removeFile(temporary);
            temporary->removeReference();
        }
        // What stands under the name now is the new, failed file.
        if (isFile(path))
            files->removeFile(path);
        if (backup)
            renameTo(backup, *path);
        path->removeReference();
    }
    return false;
}

namespace {

// Two documents of the writer alike but for their object ids (the objects'
// addresses, new in every run), one id standing in the same places as the other.
bool sameDocument(std::string_view a, std::string_view b)
{
    static constexpr std::string_view kId = " ID=\"";
    std::unordered_map<std::string_view, std::string_view> aToB, bToA;
    for (;;) {
        const size_t idA = a.find(kId), idB = b.find(kId);
        if (idA != idB || a.substr(0, idA) != b.substr(0, idB))
            return false;
        if (idA == std::string_view::npos)
            return true;
        a.remove_prefix(idA + kId.size());
        b.remove_prefix(idB + kId.size());
        const size_t endA = a.find('"'), endB = b.find('"');
        if (endA == std::string_view::npos || endB == std::string_view::npos)
            return false;
        const std::string_view valueA = a.substr(0, endA), valueB = b.substr(0, endB);
        const auto toB = aToB.emplace(valueA, valueB).first;
        const auto toA = bToA.emplace(valueB, valueA).first;
        if (toB->second != valueB || toA->second != valueA)
            return false;
        a.remove_prefix(endA);
        b.remove_prefix(endB);
    }
}

} // namespace

bool objectFileHolds(const char* fileName, const FMemoryStream& document)
{
    FNPath* path = isEmptyText(fileName) ? nullptr : objectFilePath(fileName, kFolderUserData);
    releaseObjectPointer holdPath(path);
    FStream* stream = openForReading(path);
    auto* file = cmCast<FFileStream>(stream);
    bool same = false;
    if (file) {
        const int64_t size = file->getSize();
        std::string content(size_t(size > 0 ? size : 0), '\0');
        same = size >= 0 && file->read(content.data(), size) == size &&
               sameDocument(content, std::string_view(reinterpret_cast<const char*>(document.getData()),
                                                      size_t(document.getSize())));
    }
    nativeFileSystem()->closeStream(stream);
    return same;
}

namespace {

bool saveSet(const char* fileName, const char* documentName, CmObject* object, FAttributes* given, bool ask)
{
    // The document first: settings are written when they change, and a file
    // that holds the document already is left as it is.
    FMemoryStream document;
    document.setFileType(getObjectFileType());
    bool built = false;
    {
        FObjectArchiveContext context(&document, true);
        if (given) {
            built = writeXmlArchive(context, documentName, *given);
        } else if (auto* attributes = new (std::nothrow) FAttributes) {
            releaseObjectPointer hold(attributes);
            built = object->storeAttributes(*attributes) && writeXmlArchive(context, documentName, *attributes);
        }
    }
    if (!built || !document.isOk())
        return false;
    if (objectFileHolds(fileName, document))
        return true;
    FNPath* backup = nullptr;
    FStream* stream = openObjectFileForSave(fileName, ask, backup);
    if (!stream)
        return false;
    bool ok = stream->write(document.getData(), document.getSize()) == document.getSize();
    if (ok)
        ok = closeObjectFileForSave(stream, fileName);
    else
        nativeFileSystem()->closeStream(stream);
    return finishObjectFileSave(ok, fileName, backup);
}

} // namespace

bool saveObjectToFile(const char* fileName, const char* documentName, CmObject& object, bool askBeforeReplacing)
{
    return saveSet(fileName, documentName, &object, nullptr, askBeforeReplacing);
}

bool saveAttributesToFile(const char* fileName, const char* documentName, FAttributes& attributes,
                          bool askBeforeReplacing)
{
    return saveSet(fileName, documentName, nullptr, &attributes, askBeforeReplacing);
}

void reportObjectFileNotSaved(const char* fileName)
{
    FString where;
    if (FNPath* path = newObjectFilePath(fileName)) {
        path->getFullPath(where);
        path->removeReference();
    }
    if (where.isEmpty())
        where.assign(fileName ? fileName : "");
    FString message;
    message.printf("%s\n%s", translateText("The file could not be saved."), where.text());
    showAlert(message.text());
}

FStream* openObjectFileForLoad(const char* fileName)
{
    if (isEmptyText(fileName))
        return nullptr;
    FNPath* path = objectFilePath(fileName, kFolderUserData);
    releaseObjectPointer holdPath(path);
    if (FStream* stream = openForReading(path))
        return stream;
    // No file but a backup: a save was cut short after the old file was set
    // aside, and the backup is the last whole state.
    if (path && !nativeFileSystem()->exists(path)) {
        FNPath* backup = objectFilePath(fileName, kFolderUserData, kBackupSuffix);
        releaseObjectPointer holdBackup(backup);
        if (FStream* stream = openForReading(backup))
            return stream;
    }
    FNPath* program = objectFilePath(fileName, kFolderProgram);
    releaseObjectPointer holdProgram(program);
    return openForReading(program);
}

namespace {

void closeLoaded(FStream* stream)
{
    nativeFileSystem()->closeStream(stream);
}

} // namespace

bool loadObjectFromFile(const char* fileName, const char* documentName, CmObject& object)
{
    FStream* stream = openObjectFileForLoad(fileName);
    if (!stream)
        return false;
    const bool ok = loadObjectFromStream(*stream, documentName, object);
    closeLoaded(stream);
    return ok;
}

bool loadAttributesFromFile(const char* fileName, const char* documentName, FAttributes& attributes)
{
    FStream* stream = openObjectFileForLoad(fileName);
    if (!stream)
        return false;
    bool ok = false;
    {
        FObjectArchiveContext context(stream, false);
        ok = readXmlArchive(context, documentName, attributes);
    }
    closeLoaded(stream);
    return ok;
}

bool removeObjectFile(const char* fileName)
{
    FNPath* path = isEmptyText(fileName) ? nullptr : objectFilePath(fileName, kFolderUserData);
    if (!path)
        return false;
    releaseObjectPointer hold(path);
    return nativeFileSystem()->removeFile(path);
}

bool setObjectFileAside(const char* fileName, const char* suffix)
{
    if (isEmptyText(fileName) || isEmptyText(suffix))
        return false;
    FNPath* path = objectFilePath(fileName, kFolderUserData);
    FNPath* aside = objectFilePath(fileName, kFolderUserData, suffix);
    releaseObjectPointer holdPath(path), holdAside(aside);
    FNFileSystem* files = nativeFileSystem();
    if (!path || !aside || !files->exists(path))
        return false;
    if (files->exists(aside))
        files->removeFile(aside);
    return files->rename(path, aside->getName().text());
}

bool objectFileExists(const char* fileName)
{
    FNPath* path = isEmptyText(fileName) ? nullptr : objectFilePath(fileName, kFolderUserData);
    if (!path)
        return false;
    releaseObjectPointer hold(path);
    return nativeFileSystem()->exists(path);
}

FNPath* newObjectFilePath(const char* fileName)
{
    return isEmptyText(fileName) ? nullptr : objectFilePath(fileName, kFolderUserData);
}
