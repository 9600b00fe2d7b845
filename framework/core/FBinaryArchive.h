#pragma once
// The compact archive: no length framing. Every class, and every object
// written with references allowed, gets a running number, and later
// occurrences are written as that number. A reader must know every class in
// it, since the body of an unknown class cannot be skipped.

#include "framework/core/FArchive.h"

class FBinaryArchive : public FArchive
{
public:
    // Deepest nesting of objects inside objects that a read accepts.
    static constexpr int32_t kMaxDepth = 256;

    FBinaryArchive(FStream* stream, bool writeMode);
    ~FBinaryArchive() override;

    // A failed save or stream write sets kReadError and answers false.
    bool writeObjectEx(CmObject* object, bool allowReference) override;
    // A new object not of the asked class is given back after its load
    // (which keeps the reader in step) and reads as null with kClassMismatch.
    CmObject* readObjectEx(const char* className, bool allowReference) override;
    bool writeClass(const CmClassRecord* record) override;

    // Limits the classes a read may make to the named ones (a null-ended
    // list that must outlive the archive; null lifts the limit). Any other
    // class is refused before an instance exists and ends the read, since
    // its body cannot be skipped: for archives from outside the process.
    void setAllowedClasses(const char* const* names) { allowedClasses = names; }
    const CmClassRecord* readClass() override;

private:
    class ReadTable;
    class WrittenTable;

    int32_t numberOf(const void* address) const;
    bool enterWritten(const void* address);
    bool put(int32_t value);
    bool writeClassReference(const CmClassRecord* record);
    // Reads a tag and, for a class reference, the class; false on a short read.
    bool readClassReference(int32_t& tag, const CmClassRecord*& record, int16_t& storedVersion);

    int32_t nextNumber = 1;
    int32_t depth = 0;
    bool isAllowed(const CmClassRecord* record) const;

    ReadTable* readTable = nullptr;
    const char* const* allowedClasses = nullptr;
    WrittenTable* writtenTable = nullptr;
};
