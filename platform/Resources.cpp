#include "platform/Resources.h"

#include <dlfcn.h>
#include <strings.h>

namespace platform {

namespace {

ResourceTable*& tables()
{
    static ResourceTable* head = nullptr;
    return head;
}

bool isOwn(ModuleHandle module)
{
    return !module || module == ownResourceModule();
}

} // namespace

void registerResourceTable(ResourceTable* table)
{
    if (!table)
        return;
    table->next = tables();
    tables() = table;
}

ModuleHandle ownResourceModule()
{
    static ModuleHandle own = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&registerResourceTable), &info) || !info.dli_fname)
            return ModuleHandle(nullptr);
        // A handle to the already loaded module; closing it again keeps the
        // module loaded and the handle value valid.
        void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            handle = dlopen(nullptr, RTLD_LAZY);
        if (handle)
            dlclose(handle);
        return ModuleHandle(handle);
    }();
    return own;
}

const EmbeddedResource* findResource(ModuleHandle module, int32_t kind, const char* name)
{
    if (!name || !*name || !isOwn(module))
        return nullptr;
    for (ResourceTable* t = tables(); t; t = t->next)
        for (int32_t i = 0; i < t->count; ++i) {
            const EmbeddedResource& r = t->entries[i];
            if (r.kind == kind && r.name && strcasecmp(r.name, name) == 0)
                return &r;
        }
    return nullptr;
}

const EmbeddedResource* findResource(ModuleHandle module, int32_t kind, int32_t id)
{
    if (id < 0 || !isOwn(module))
        return nullptr;
    for (ResourceTable* t = tables(); t; t = t->next)
        for (int32_t i = 0; i < t->count; ++i) {
            const EmbeddedResource& r = t->entries[i];
            if (r.kind == kind && !r.name && r.id == id)
                return &r;
        }
    return nullptr;
}

} // namespace platform
