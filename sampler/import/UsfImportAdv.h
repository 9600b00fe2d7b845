#pragma once
// The base of every format importer: positioned and byte-swapped reads
// through the data source, a walker over nested RIFF and IFF chunks, path
// splitting, cleaning of names read from foreign media, unit conversions,
// the table of file extensions an importer understands, folder and drive
// listing for importers of single files, and the search for external
// sample files.

#include <cstdint>

#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfList.h"

class UsfFolder;

class UsfImportAdv : public UsfImport
{
public:
    static constexpr int32_t kMaxExtensions = 20;
    static constexpr int32_t kMaxPathParts = 64;
    static constexpr int32_t kMaxChunkDepth = 40;
    static constexpr int32_t kMaxSearchFolders = 5;

    explicit UsfImportAdv(UsfData* data);
    ~UsfImportAdv() override;

    virtual bool fillSampleInfo(int32_t position, UsfSamp* sample) { return false; }
    virtual int32_t readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count) { return 0; }

    // Listing of folders and drives for importers of single files.
    int32_t getFormatCount() override { return listDrives(); }
    const char* getFormatName(int32_t position) override;
    int32_t openFolder(const char* folder) override { return listFolder(folder); }
    int32_t getFolderCount() override { return getSubFolderCount(); }
    const char* getFolderName(int32_t position) override { return getSubFolderName(position); }
    int32_t getFolderProgramCount() override { return getFileCount(); }
    const char* getFolderProgramName(int32_t position) override { return getFileName(position); }

    void setFormatInfo(int32_t typeCode, const char* formatName, int32_t version);
    bool openDataFile(const char* path, bool swap);
    void setSwapBytes(bool flag);
    bool readItems(void* buffer, int32_t itemSize, int32_t count);
    bool readItemsAt(int64_t position, void* buffer, int32_t itemSize, int32_t count);
    // length bytes and a terminator at buffer[length]; length <= 0 is refused.
    bool readText(char* buffer, int32_t length);
    void skipBytes(int64_t n);
    void seekTo(int64_t position);
    int64_t getPosition() const;
    void markPosition();
    void returnToMark();
    static void swapItemBytes(void* buffer, int32_t itemSize, int32_t count);

    // Chunk walker.
    void beginChunks(bool padOdd);
    void setChunkPadding(bool padOdd) { padOddSizes = padOdd; }
    bool readNextChunk(int32_t depth);
    bool isChunk(const char* id, const char* formType) const;
    // The current chunk's four-letter id, as the file spells it.
    const char* getChunkId() const { return chunkId; }
    uint32_t getChunkSize() const { return chunkSize; }
    // The size the chunk's header gives, before it was held to its parent.
    uint32_t getChunkClaimedSize() const { return chunkClaimed; }
    int64_t getChunkDataStart() const { return chunkDataStart; }
    int64_t getChunkEnd() const;
    int32_t getChunkDepth() const { return chunkDepth; }
    void seekChunkData();
    // After the outer chunk did not read as the kind expected: a file that
    // starts as a RIFF file but ends within its 12-byte header was cut short,
    // which the open's detail then says.
    void noteCutHeader();

    // Paths and names.
    int32_t splitPath(const char* path);
    // For a sample's path "<file><separator><name>" of a file importer: opens
    // the file and answers the name, or nullptr.
    const char* openFileOfPath(const char* path);
    const char* getPathPart(int32_t i) const;
    static const char* getFileNameOfPath(const char* path);
    void cleanName(char* text) const;
    static void trimTrailingBlanks(char* text);
    static bool equalBytesNoCase(const char* a, const char* b, int32_t n);
    static bool equalTextNoCase(const char* a, const char* b);
    // buffer holds at least 16 characters.
    static char* getNoteName(int32_t key, char* buffer);

    static float decibelToGain(float dB);
    static int32_t roundToInt(double x);
    static double clampValue(double x, double low, double high);

    // Extensions and lists.
    bool addFileExtension(const char* extension, int32_t typeCode);
    bool addFileTypeCode(int32_t fileTypeCode, int32_t typeCode);
    int32_t getFileTypeOfName(const char* name) const;
    void addMatchingFile(const char* name);
    void addSubFolder(const char* name) { subFolders.add(name); }
    int32_t getSubFolderCount() const { return subFolders.getCount(); }
    const char* getSubFolderName(int32_t i) { return subFolders.getAt(i); }
    int32_t getFileCount() const { return files.getCount(); }
    const char* getFileName(int32_t i) { return files.getAt(i); }
    const char* getDriveName(int32_t i) { return drives.getAt(i); }
    int32_t listDrives();
    int32_t listFolder(const char* path);

    // External sample files.
    void setReadSampleHeaders(bool flag) { readSampleHeaders = flag; }
    bool getReadSampleHeaders() const { return readSampleHeaders; }
    void buildSampleSearchFolders();
    // folder points at a buffer of kPathSize characters.
    bool findSampleFile(char* folder, const char* fileName) const;
    static bool folderExists(const char* path);
    static bool fileExists(const char* path);
    // A sample file that a program file names, looked up by its name alone:
    // in the given folder only when that lies inside a search folder, else
    // in the search folders, so no path from the file reaches elsewhere.
    // fileName is cut to its last component in place; folder (kPathSize
    // characters) names where the file lies, or the first search folder
    // when it was not found.
    bool findExternalSample(char* folder, char* fileName) const;
    bool isInsideSearchFolders(const char* folder) const;
    // The folder's sample of that file name (name and extension), or a new
    // one; made tells which.
    static UsfSamp* findOrMakeExternalSample(UsfFolder* folder, const char* fileName, bool& made);

    // Inflating element reader: inflates the data source from the current
    // position and walks the markup text in it element by element.
    static constexpr int32_t kTagSize = 8192;
    static constexpr int32_t kMaxAttributes = 10;
    static constexpr int32_t kAttributeNameSize = 100;
    static constexpr int32_t kAttributeValueSize = 300;
    static constexpr int32_t kMaxElementDepth = 200;
    static constexpr int32_t kInflateBlock = 4096;

    // False when the inflater cannot be made.
    bool startInflate();
    // The next byte, inflated in inflate mode; -1 at the end of the data or
    // of the compressed stream, or when it is damaged.
    int32_t readNextByte();
    // False when the data ends before a whole tag.
    bool readTag();
    // The next element opening at that depth, its name in name; false when
    // the element enclosing that depth closes first or the data ends.
    bool readElement(int32_t depth, char* name, int32_t nameSize);
    void resetElementReader();
    int32_t getElementDepth() const { return elementDepth; }
    int32_t getAttributeCount() const { return attributeCount; }
    int32_t findAttribute(const char* name) const;
    bool isAttributeName(int32_t i, const char* name) const;
    bool isAttributeValue(int32_t i, const char* text) const;
    // The empty text for an attribute the element does not have.
    const char* getAttributeValue(int32_t i) const;
    double getAttributeFloat(int32_t i) const;
    int32_t getAttributeInt(int32_t i) const;
    static bool equalText(const char* a, const char* b);

private:
    struct Extension
    {
        char text[8];
        int32_t length;
        int32_t fileTypeCode;
        int32_t typeCode;
    };

    UsfList drives;
    UsfList subFolders;
    UsfList files;
    Extension extensions[kMaxExtensions] = {};
    int32_t extensionCount = 0;
    char splitBuffer[1028] = {};
    const char* pathParts[kMaxPathParts] = {};
    int32_t pathPartCount = 0;
    bool readSampleHeaders = false;
    char pathBuffer[kPathSize] = {};
    char searchFolders[kMaxSearchFolders][400] = {};
    int32_t searchFolderCount = 0;
    uint8_t nameTable[128] = {};

    void endInflate();
    // Reads the text of the attributes behind the element name.
    void readAttributes(const char* text);

    bool pendingTag = false;
    char tag[kTagSize + 1] = {};
    int32_t elementDepth = -1;
    bool elementsEnded = false;
    char attributeNames[kMaxAttributes][kAttributeNameSize] = {};
    char attributeValues[kMaxAttributes][kAttributeValueSize] = {};
    int32_t attributeCount = 0;
    void* inflater = nullptr;
    uint8_t* inflateInput = nullptr;
    uint8_t* inflateOutput = nullptr;
    int32_t outputPosition = 0;
    int32_t outputEnd = 0;
    bool inflateMode = false;
    bool inflateEnded = false;

    bool padOddSizes = false;
    int64_t chunkDataStart = 0;
    int64_t chunkEnds[kMaxChunkDepth] = {};
    int32_t chunkDepth = -1;
    char chunkId[5] = {};
    char chunkForm[5] = {};
    uint32_t chunkSize = 0;
    uint32_t chunkClaimed = 0;
};
