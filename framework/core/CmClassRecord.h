#pragma once
// One static record per registered class, and the registry that finds
// records and creates objects by class name.

#include <cstdint>

#include "framework/core/CmTContainer.h"

class CmObject;
struct CmClassRecord;

// The registry's key order: class names compared as unsigned bytes.
struct CmClassRecordNameOrder
{
    static bool equal(const CmClassRecord* a, const CmClassRecord* b);
    static int32_t compare(const CmClassRecord* a, const CmClassRecord* b);
};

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
    // An alias record: fills itself through registerAlias.
    CmClassRecord(CmClassRecord& classRecord, const char* aliasName);
    // An alias record: archives that name `aliasName` make objects of `classRecord`,
    // whose archive name becomes the alias. Either record may be constructed
    // first during static initialisation: whichever comes second completes the link.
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

    // The class an alias record stands for; null for ordinary records.
    CmClassRecord* aliasOf = nullptr;
};

class CmClassRegistry
{
public:
    using Records = CmTBTree<CmClassRecord*, CmClassRecordNameOrder>;

    // The registry, or null before the first registration and after teardown.
    static CmClassRegistry* getInstance();
    // The module's global teardown: frees the registry (the records are static
    // and stay untouched); the instance pointer becomes null.
    static void deleteInstance();

    CmClassRecord* findClass(const char* name) const;
    CmObject* createObject(const char* name) const;

    // Every record, in ascending name order.
    const Records& getRecords() const { return records; }

    CmClassRegistry(const CmClassRegistry&) = delete;
    CmClassRegistry& operator=(const CmClassRegistry&) = delete;

private:
    friend struct CmClassRecord;

    CmClassRegistry() : records(3) {}
    ~CmClassRegistry() = default;

    static CmClassRegistry* obtain();
    bool holds(const CmClassRecord* record) const;
    void completeAliasesOf(CmClassRecord& classRecord);

    Records records;
    // Alias records, kept so that a class record registered after its alias
    // can still take over the alias name.
    CmTLinkedList<CmClassRecord*> aliases;
};
