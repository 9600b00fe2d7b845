#pragma once
// The interface of every importer of a foreign sampler format: the browser
// walks a source's folders, files, programs and samples through it, and the
// conversion loads programs into the intermediate model. Outcomes are result
// codes with fixed texts.

#include <cstdint>
#include <string>

#include "sampler/import/UsfLog.h"
#include "sampler/import/UsfNode.h"

class UsfBank;
class UsfData;
class UsfList;
class UsfSamp;
class UsfStream;
class UsfVoice;

enum UsfResult : int32_t
{
    kUsfOk = 0,
    kUsfWarnMissingSamples = 1,
    kUsfErrDiskChanged = -1,
    kUsfErrNotFound = -2,
    kUsfErrBadPath = -3,
    kUsfErrCannotOpen = -4,
    kUsfErrEncrypted = -5,
    kUsfErrInvalid = -6,
    kUsfErrUnsupported = -7,
    kUsfErrNoProgram = -8,
    kUsfErrNothingToImport = -9,
    kUsfErrReading = -10,
    kUsfErrNoFunction = -11,
};

// File type codes of UsfLib::newFileImport.
enum UsfFileType : int32_t
{
    kUsfFileKurzweil = 4,
    kUsfFileGiga = 12,
    kUsfFileSoundFont = 13,
    kUsfFileKontakt = 15,
    kUsfFileExs = 17,
};

class UsfImport : public UsfLog
{
public:
    static constexpr int32_t kPathSize = 1024;

    explicit UsfImport(UsfData* data);
    // Destroys the data source when the factory marked it as the importer's.
    ~UsfImport() override;
    UsfImport(const UsfImport&) = delete;
    UsfImport& operator=(const UsfImport&) = delete;

    virtual bool isDiskImport() { return false; }
    virtual int32_t describePath(const char* folder, UsfList* items, UsfList* folders) { return kUsfErrNoFunction; }
    virtual int32_t getFormatCount() { return -1; }
    virtual const char* getFormatName(int32_t position) { return nullptr; }
    virtual int32_t openFolder(const char* folder) { return kUsfErrNoFunction; }
    virtual int32_t getFolderCount() { return -1; }
    virtual const char* getFolderName(int32_t position) { return nullptr; }
    virtual int32_t getFolderProgramCount() { return -1; }
    virtual const char* getFolderProgramName(int32_t position) { return nullptr; }
    virtual int32_t openFile(const char* path) { return kUsfErrNoFunction; }
    virtual int32_t getProgramCount() { return 0; }
    virtual const char* getProgramName(int32_t position) { return ""; }
    virtual int32_t loadProgram(int32_t position, UsfBank* bank) { return kUsfErrNoFunction; }
    virtual int32_t getSampleCount() { return 0; }
    virtual const char* getSampleName(int32_t position) { return nullptr; }
    virtual UsfVoice* getSample(int32_t position) { return nullptr; }
    virtual int32_t getInstrumentCount() { return -1; }
    virtual const char* getInstrumentName(int32_t position) { return nullptr; }
    virtual UsfSamp* locatePath(const char* path) { return nullptr; }
    virtual UsfSamp* newSample(int32_t position) { return nullptr; }
    virtual UsfStream* newSampleStream(UsfSamp* sample) { return nullptr; }

    int32_t UsfOpenFolder(const char* path);
    int32_t UsfOpenFile(const char* path);
    int32_t UsfLoadProgram(int32_t position, UsfBank* bank);
    static const char* getResultText(int32_t code);
    const char* getCurrentFile() const { return currentFile; }
    const char* getCurrentFolder() const { return currentFolder; }
    void ejectDisk();
    UsfStream* makeSampleStream(UsfSamp* sample) { return sample ? newSampleStream(sample) : nullptr; }

    UsfData* getDataSource() const { return data; }
    int32_t getFormatCode() const { return formatCode; }
    const char* getFormatLabel() const { return formatLabel; }
    int32_t getFormatValue() const { return formatValue; }
    // Why the last opening failed, in words the user can act on (empty when
    // the result text says all), and the result of that opening.
    const std::string& getOpenDetail() const { return openDetail; }
    int32_t getLastOpenResult() const { return lastOpenResult; }

protected:
    void setOpenDetail(std::string text) { openDetail = std::move(text); }

    UsfData* data;
    char currentFolder[kPathSize] = {};
    char currentFile[kPathSize] = {};
    int32_t formatCode = 0;
    char formatLabel[64] = {};
    int32_t formatValue = 0;
    std::string openDetail;
    // A repeated opening of the current file answers what the first one did,
    // so a refused file is never taken for an open one.
    int32_t lastOpenResult = 0;
};

// Why a load that answered `code` brought nothing, as the user is told it
// after a program's name (the result's text without its "Error: ").
std::string usfResultReason(int32_t code);
