#pragma once
// One static record per registered class, and the registry that finds
// records and creates objects by class name.

#include <cstdint>

class CmObject;

struct CmClassRecord
{
    using Factory = CmObject* (*)();

    const char* name = nullptr;
    const char* archiveName = nullptr;
    CmClassRecord* base = nullptr;
    int16_t size = 0;
    int16_t version = 0;
    Factory factory = nullptr;

    // Fills the record and enters it into the registry (made on first use).
    CmClassRecord(const char* name, CmClassRecord* base, Factory factory, int16_t size, int16_t version);
    // An alias record: archives that name `aliasName` make objects of `classRecord`,
    // whose archive name becomes the alias.
    static void registerAlias(CmClassRecord& aliasRecord, CmClassRecord& classRecord, const char* aliasName);

    const char* getName() const { return name; }
    const char* getArchiveName() const { return archiveName; }
    bool hasName(const char* className) const;
    bool isTypeOf(const char* className) const;
    CmObject* createInstance() const;

    CmClassRecord(const CmClassRecord&) = delete;
    CmClassRecord& operator=(const CmClassRecord&) = delete;

private:
    friend class CmClassRegistry;
    CmClassRecord() = default;
};

class CmClassRegistry
{
public:
    // The registry, or null before the first registration and after teardown.
    static CmClassRegistry* getInstance();

    CmClassRecord* findClass(const char* name) const;
    CmObject* createObject(const char* name) const;
};
