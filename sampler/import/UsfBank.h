#pragma once
// What one import loads from a source: programs, and the folders of the
// samples they play. Destroying a bank destroys the programs (their voices
// let go of the shared samples) before the folders.

#include <cstdint>

#include "sampler/import/UsfNode.h"
#include "sampler/import/UsfProg.h"
#include "sampler/import/UsfSamp.h"

class UsfImport;

class UsfFolder : public UsfNode
{
public:
    UsfFolder(const char* name, UsfImport* source) : UsfNode(name), source(source) {}

    UsfSamp* newSample(const char* name);
    UsfSamp* findSample(const char* name) const { return static_cast<UsfSamp*>(findChild(name)); }
    UsfSamp* findSampleByIndex(int32_t number) const;
    UsfImport* getSource() const { return source; }

private:
    UsfImport* source;
};

class UsfBank
{
public:
    UsfBank() = default;
    virtual ~UsfBank();
    UsfBank(const UsfBank&) = delete;
    UsfBank& operator=(const UsfBank&) = delete;

    UsfProg* newProgram(const char* name);
    UsfProg* getProgram(int32_t position) const { return static_cast<UsfProg*>(programs.getAt(position)); }
    int32_t getProgramCount() const { return programs.getCount(); }
    UsfFolder* newFolder(const char* name, UsfImport* source);
    UsfFolder* findFolder(const char* name) const;
    int32_t getFolderCount() const { return folders.getCount(); }
    UsfFolder* getFolder(int32_t position) const { return static_cast<UsfFolder*>(folders.getAt(position)); }
    // Over all folders in order; null starts, null ends.
    UsfSamp* nextSample(UsfSamp* current) const;
    int32_t getSampleCount() const;
    // The only program's name when the bank holds exactly one, else null.
    const char* getName() const;

private:
    UsfTree programs;
    UsfTree folders;
};
