/*
 * Finds embedded cursors and data blocks by name or number and hands out their table entry, size
 * or a stream. Lookups go through find, which takes the reference's own module first, then the
 * process-wide one, then the binary's own.
 */
#include "framework/gui/draw/UResourceRef.h"

namespace {

platform::ModuleHandle resourceModule = nullptr;

} // namespace

void UResourceRef::setResourceModule(platform::ModuleHandle m)
{
    resourceModule = m;
}

platform::ModuleHandle UResourceRef::getResourceModule()
{
    return resourceModule ? resourceModule : platform::ownResourceModule();
}

const platform::EmbeddedResource* UResourceRef::find(int32_t platformKind) const
{
    platform::ModuleHandle m = module ? module : getResourceModule();
    if (!m)
        return nullptr;
    // A name wins over the id, which is -1 in references built from a name.
    return name ? platform::findResource(m, platformKind, name) : platform::findResource(m, platformKind, id);
}

const platform::EmbeddedResource* UResourceRef::loadCursor() const
{
    if (kind != kCursor)
        return nullptr;
    return find(platform::kResourceCursor);
}

int32_t UResourceRef::getSize()
{
    // Only a positive size is remembered; a missing resource is looked up again on the next call.
    if (size > 0)
        return size;
    if (kind != kData)
        return 0;
    const platform::EmbeddedResource* r = find(platform::kResourceData);
    size = r ? int32_t(r->size) : 0;
    return size;
}

FMemoryStream* UResourceRef::openResourceStream()
{
    const platform::EmbeddedResource* r = find(platform::kResourceData);
    if (!r)
        return nullptr;
    if (size <= 0)
        size = int32_t(r->size);
    // Null can therefore also mean that memory ran out.
    return new (std::nothrow) UResourceStream(r->data, int32_t(r->size));
}
