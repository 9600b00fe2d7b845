// The XML object archive reader over arbitrary bytes. The first byte picks
// the document shape; the rest is the document. What was read is written
// again, and a document the writer accepts must read back. Then every object
// the set reaches is made, which restores registered classes from the input.
// Run it with leak detection on: what the read leaves behind is a fault of
// the reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FXmlObject.h"
#include "framework/persistence/FXmlArchive.h"

namespace xmlobjectarchivefuzz {

// Stores and restores one number.
class FuzzObject : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FuzzObject, CmObject)

public:
    bool storeAttributes(FAttributes& attributes) override
    {
        return attributes.setInt("n", n);
    }
    bool restoreAttributes(FAttributes& attributes) override
    {
        attributes.getInt64("n", n);
        return true;
    }

    int64_t n = 0;
};
CM_REGISTER_CLASS(FuzzObject);

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Makes every object a set reaches, a bounded number of levels down.
void touchObjects(FAttributes& set, int depth)
{
    if (depth > 16)
        return;
    for (int32_t i = 0; i < set.countValues(); ++i) {
        FStringIDAttribute* value = set.valueAt(i);
        CmObject* object = value ? value->getObject() : nullptr;
        if (!object)
            continue;
        if (FXmlObject* wrapper = cmCast<FXmlObject>(object))
            object = wrapper->getObject();
        if (FAttributes* nested = cmCast<FAttributes>(object))
            touchObjects(*nested, depth + 1);
        else if (FSubList* list = cmCast<FSubList>(object))
            for (int32_t k = 0; k < list->count(); ++k)
                touchObjects(*list->at(k), depth + 1);
        else if (FObjectList* objects = cmCast<FObjectList>(object))
            for (int32_t k = 0; k < objects->count(); ++k)
                if (FXmlObject* wrapper = cmCast<FXmlObject>(objects->at(k)))
                    wrapper->getObject();
    }
}

void singleSet(const std::vector<uint8_t>& bytes)
{
    FMemoryStream input(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()));
    auto* read = new FAttributes;
    {
        FObjectArchiveContext context(&input, false);
        readXmlArchive(context, "Settings", *read);
    }
    FMemoryStream written;
    bool ok = false;
    {
        FObjectArchiveContext context(&written, true);
        ok = writeXmlArchive(context, "Settings", *read);
    }
    if (ok) {
        written.rewind();
        auto* again = new FAttributes;
        FObjectArchiveContext context(&written, false);
        check(readXmlArchive(context, "Settings", *again));
        again->removeReference();
    }
    touchObjects(*read, 0);
    read->removeReference();
}

void rootList(const std::vector<uint8_t>& bytes)
{
    FMemoryStream input(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()));
    FObjectArchiveContext context(&input, false);
    if (!readXmlDocument(context, "Presets"))
        return;
    for (FAttributes* list : {context.getRootObjects(), context.getRoots()}) {
        if (!list)
            continue;
        for (int32_t i = 0; i < list->countValues(); ++i) {
            const char* name = list->valueAt(i)->getKey();
            if (CmObject* object = context.getRootObject(name))
                object->removeReference();
            FuzzObject restored;
            context.restoreRoot(name, &restored);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1)
        rootList(bytes);
    else
        singleSet(bytes);
    return 0;
}

} // namespace xmlobjectarchivefuzz
