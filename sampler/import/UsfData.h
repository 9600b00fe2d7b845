#pragma once
// The byte source an importer reads: a file (program, bank or disk image) or
// a whole removable drive. The base keeps the logical position, swaps the
// bytes of big-endian items, adds a base offset (and the fixed offset of
// ".nrg" images) and can map one file of a FAT disk through its cluster
// chain. Positions and sizes are 64-bit, so media of any size read.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/BlockDevice.h"
#include "sampler/import/UsfLog.h"

class UsfLib;

class UsfData
{
public:
    static constexpr int64_t kNrgOffset = 307200;

    UsfData() = default;
    virtual ~UsfData();
    UsfData(const UsfData&) = delete;
    UsfData& operator=(const UsfData&) = delete;

    virtual void eject() {}
    virtual bool openDevice(const char* name) { return false; }
    virtual void closeDevice() {}
    virtual void setBlockSize(int32_t bytes) {}
    virtual int64_t getSize() const { return 0; }
    virtual void skipDevice(int64_t bytes) {}
    virtual void seekDevice(int64_t position) {}
    virtual bool readDevice(void* buffer, int64_t bytes) { return false; }

    bool open(const char* name);
    void seek(int64_t p);
    // Moves the logical position forward (base and image offset stay as they are).
    void skip(int64_t n);
    int64_t getPosition() const { return position; }
    void setBase(int64_t b);
    void setSwapBytes(bool flag) { swapBytes = flag; }
    bool getSwapBytes() const { return swapBytes; }
    void setImageOffset() { imageOffset = true; }
    bool hasImageOffset() const { return imageOffset; }
    // Answers the previous value: the importer deletes the source when true.
    bool markOwned();
    void markPosition() { markedPosition = position; }
    void returnToMark() { position = markedPosition; }

    // False when the source could not deliver every byte.
    bool readRaw(void* buffer, int64_t n);
    bool read(void* buffer, int32_t itemSize, int32_t count);
    bool readAt(int64_t p, void* buffer, int32_t itemSize, int32_t count);
    // Straight from the device, not through the cluster chain.
    bool readRawAt(int64_t p, void* buffer, int32_t itemSize, int32_t count);
    // n bytes and a terminator at buffer[n]; n <= 0 is refused.
    bool readString(char* buffer, int32_t n);
    // One byte from the device; the logical position stays. -1 on failure.
    int readByte();

    // Entries that end a chain (or mark a bad cluster) read as this: the
    // mapping then continues with the next cluster in place.
    static constexpr uint32_t kChainEnd = 0xFFFFFFFFu;

    void setClusterChain(int64_t fileStart, int64_t dataStart);
    // count entries of entryBits (12, 16 or 32) each; 32-bit entries keep
    // their low 28 bits, as the FAT32 layout has them.
    bool loadClusterTable(int64_t p, int32_t count, int32_t clusterSize, int32_t entryBits = 16);
    bool hasClusterTable() const { return clusterTable != nullptr; }
    int32_t getClusterCount() const { return clusterCount; }
    // The entry of cluster number n: the next cluster, kChainEnd, or 0 for
    // a free entry; 0 also for numbers outside the table.
    uint32_t getClusterEntry(int64_t n) const;
    // Forgets the table: later reads are not mapped.
    void dropClusterTable();

    static void swapItems(void* buffer, int32_t itemSize, int32_t count);

private:
    // Maps a logical position; false when the chain leaves the table.
    bool mapPosition(int64_t p, int64_t n, int64_t& mapped, int64_t& piece);

    bool swapBytes = false;
    bool imageOffset = false;
    int64_t position = 0;
    int64_t base = 0;
    int64_t markedPosition = 0;
    bool owned = false;
    std::unique_ptr<uint32_t[]> clusterTable;
    int32_t clusterCount = 0;
    int64_t dataStart = 0;
    int64_t fileStart = 0;
    int32_t clusterSize = 0;
    int64_t cachedStep = -1;
    int64_t currentCluster = -1;
};

class UsfDataFile : public UsfData
{
public:
    static constexpr int32_t kDefaultBlockSize = 32768;

    UsfDataFile() = default;
    ~UsfDataFile() override;

    bool openDevice(const char* path) override;
    void closeDevice() override;
    void setBlockSize(int32_t bytes) override;
    int64_t getSize() const override { return fileSize; }
    void skipDevice(int64_t bytes) override { devicePosition += bytes; }
    void seekDevice(int64_t p) override { devicePosition = p; }
    bool readDevice(void* buffer, int64_t bytes) override;
    int32_t getBlockSize() const { return blockSize; }

private:
    bool readBlock(int64_t k);

    int64_t validBytes = 0;
    FILE* file = nullptr;
    std::unique_ptr<uint8_t[]> blockBuffer;
    int32_t bufferSize = 0;
    int64_t currentBlock = -1;
    int64_t devicePosition = 0;
    int64_t fileSize = 0;
    int32_t blockSize = kDefaultBlockSize;
};

class UsfDataDisk : public UsfData, public UsfLog
{
public:
    static constexpr int32_t kSectorBytes = 4096;

    explicit UsfDataDisk(UsfLib* library) : library(library) {}
    ~UsfDataDisk() override;

    void eject() override;
    bool openDevice(const char* name) override;
    int64_t getSize() const override { return device.isOpen() ? mediumSize : 0; }
    void skipDevice(int64_t bytes) override { devicePosition += bytes; }
    void seekDevice(int64_t p) override { devicePosition = p; }
    bool readDevice(void* buffer, int64_t bytes) override;

    // Reads the first bytes of every removable drive into the library's list.
    void searchForDisks(int32_t probeSize);

private:
    bool makeSectorBuffer();
    bool readSector(int64_t k);
    void release();

    UsfLib* library;
    int64_t mediumSize = 0;
    uint8_t* sectorBuffer = nullptr;
    int32_t sectorSize = 0;
    int64_t currentSector = -1;
    int64_t devicePosition = 0;
    platform::BlockDevice device;
};
