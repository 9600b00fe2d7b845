#include "framework/core/CmClassRecord.h"

#include "framework/core/CmObject.h"

namespace {

// Constant-initialised, so it is valid before any static initialiser runs,
// whatever the order of the source files.
CmClassRegistry* registryInstance = nullptr;

// Frees the registry when the module is unloaded.
struct RegistryTeardown
{
    constexpr RegistryTeardown() = default;
    ~RegistryTeardown() { CmClassRegistry::deleteInstance(); }
};
RegistryTeardown registryTeardown;

int32_t compareNames(const char* a, const char* b)
{
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    auto x = reinterpret_cast<const unsigned char*>(a);
    auto y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

} // namespace

bool CmClassRecordNameOrder::equal(const CmClassRecord* a, const CmClassRecord* b)
{
    return compare(a, b) == 0;
}

int32_t CmClassRecordNameOrder::compare(const CmClassRecord* a, const CmClassRecord* b)
{
    return compareNames(a ? a->name : nullptr, b ? b->name : nullptr);
}

CmClassRecord::CmClassRecord(const char* name, CmClassRecord* base, Factory factory, int16_t size, int16_t version)
    : name(name), archiveName(name), base(base), size(size), version(version), factory(factory)
{
    if (CmClassRegistry* registry = CmClassRegistry::obtain()) {
        registry->records.add(this);
        registry->completeAliasesOf(*this);
    }
}

CmClassRecord::CmClassRecord(CmClassRecord& classRecord, const char* aliasName)
{
    registerAlias(*this, classRecord, aliasName);
}

void CmClassRecord::registerAlias(CmClassRecord& aliasRecord, CmClassRecord& classRecord, const char* aliasName)
{
    aliasRecord.name = aliasName;
    aliasRecord.archiveName = aliasName;
    aliasRecord.base = nullptr;
    aliasRecord.size = 0;
    aliasRecord.version = 0;
    aliasRecord.factory = nullptr;
    aliasRecord.aliasOf = &classRecord;

    CmClassRegistry* registry = CmClassRegistry::obtain();
    if (!registry)
        return;
    registry->records.add(&aliasRecord);
    registry->aliases.append(&aliasRecord);
    // A class record that is not registered yet may not be constructed either:
    // its own constructor completes the link then.
    if (registry->holds(&classRecord))
        registry->completeAliasesOf(classRecord);
}

bool CmClassRecord::hasName(const char* className) const
{
    return className && name && compareNames(className, name) == 0;
}

bool CmClassRecord::isTypeOf(const char* className) const
{
    for (const CmClassRecord* record = this; record; record = record->base)
        if (record->hasName(className))
            return true;
    return false;
}

CmObject* CmClassRecord::createInstance() const
{
    return factory ? factory() : nullptr;
}

CmClassRegistry* CmClassRegistry::getInstance()
{
    return registryInstance;
}

CmClassRegistry* CmClassRegistry::obtain()
{
    if (!registryInstance)
        registryInstance = new (std::nothrow) CmClassRegistry;
    return registryInstance;
}

void CmClassRegistry::deleteInstance()
{
    CmClassRegistry* registry = registryInstance;
    registryInstance = nullptr;
    delete registry;
}

CmClassRecord* CmClassRegistry::findClass(const char* name) const
{
    if (!name)
        return nullptr;
    CmClassRecord key;
    key.name = name;
    return *records.find(&key);
}

CmObject* CmClassRegistry::createObject(const char* name) const
{
    CmClassRecord* record = findClass(name);
    return record ? record->createInstance() : nullptr;
}

bool CmClassRegistry::holds(const CmClassRecord* record) const
{
    CmTIterator<CmClassRecord*>* it = records.newIterator();
    bool found = false;
    while (it && !it->atEnd() && !found)
        found = *it->next() == record;
    delete it;
    return found;
}

void CmClassRegistry::completeAliasesOf(CmClassRecord& classRecord)
{
    CmTIterator<CmClassRecord*>* it = aliases.newIterator();
    while (it && !it->atEnd()) {
        CmClassRecord* alias = *it->next();
        if (alias->aliasOf == &classRecord) {
            alias->factory = classRecord.factory;
            classRecord.archiveName = alias->name;
        }
    }
    delete it;
}
