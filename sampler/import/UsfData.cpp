/*
 * Reads bytes, numbers and texts from a file or a drive. Positions given to seek are relative to a
 * base, and the sum is passed to the device. Counted reads end in readRaw, which takes the
 * device's bytes in a row or, once a cluster table is loaded, follows a file's chain piece by
 * piece. Below that, the file and drive classes each cache one block or sector and serve
 * readDevice from it. Open first, then set the base and load the table, and set the chain anew for
 * each file.
 */
#include "sampler/import/UsfData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sampler/import/UsfLib.h"

UsfData::~UsfData() = default;

bool UsfData::open(const char* name)
{
    position = 0;
    return openDevice(name);
}

void UsfData::seek(int64_t p)
{
    // position counts from the start of the device, so the base and the image offset are added
    // here once; skip and readRaw only add byte counts to it.
    position = p + base + (imageOffset ? kNrgOffset : 0);
    seekDevice(position);
}

void UsfData::skip(int64_t n)
{
    position += n;
    seekDevice(position);
}

void UsfData::setBase(int64_t b)
{
    base = b;
    seek(0);
}

bool UsfData::markOwned()
{
    const bool was = owned;
    owned = true;
    return was;
}

void UsfData::swapItems(void* buffer, int32_t itemSize, int32_t count)
{
    if (itemSize <= 1 || itemSize > 8)
        return;
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < count; ++i, bytes += itemSize)
        std::reverse(bytes, bytes + itemSize);
}

// Turns p into the device position of its data and the bytes readable before that cluster ends.
// Example: with clusters of 2048, dataStart 10000 and fileStart 14096, p 16244 is step 1, offset
// 100. The file starts in cluster 2, whose entry has index 4; if that holds 9, the data is in
// cluster 7, mapped is 10000 + 7 * 2048 + 100 = 24436, and piece is at most 1948.
bool UsfData::mapPosition(int64_t p, int64_t n, int64_t& mapped, int64_t& piece)
{
    if (clusterSize <= 0 || p < fileStart)
        return false;
    const int64_t step = (p - fileStart) / clusterSize;
    // Reads within one cluster reuse the last walk; a new step walks the chain again from the
    // file's first cluster.
    if (step != cachedStep) {
        // A file holds at most as many clusters as the table has entries:
        // a longer walk means a loop in the chain.
        if (step >= clusterCount)
            return false;
        int64_t c = (fileStart - dataStart) / clusterSize;
        for (int64_t s = 0; s < step; ++s) {
            if (c < 0 || c + 2 >= clusterCount)
                return false;
            // Entries 0 and 1 stand for no cluster, so data cluster c has its entry at c + 2, and
            // an entry e leads to cluster e - 2.
            const uint32_t e = clusterTable[size_t(c + 2)];
            if (e == kChainEnd)
                c = c + 1;
            else if (e < 2)
                return false; // free or reserved: not part of any chain
            else
                c = int64_t(e) - 2;
        }
        cachedStep = step;
        currentCluster = c;
    }
    if (currentCluster < 0)
        return false;
    // The offset is taken from dataStart while the step counts from fileStart, so fileStart must
    // lie whole clusters away from dataStart.
    int64_t offset = (p - dataStart) % clusterSize;
    if (offset < 0)
        offset += clusterSize;
    mapped = dataStart + int64_t(clusterSize) * currentCluster + offset;
    piece = std::min<int64_t>(n, clusterSize - offset);
    return true;
}

bool UsfData::readRaw(void* buffer, int64_t n)
{
    if (n < 0)
        return false;
    if (!clusterTable) {
        position += n;
        return readDevice(buffer, n);
    }
    auto* out = static_cast<uint8_t*>(buffer);
    bool ok = true;
    while (n > 0) {
        int64_t mapped = 0, piece = 0;
        if (!mapPosition(position, n, mapped, piece)) {
            // No cluster for this position: the rest of the buffer is zeroed, so the caller gets
            // no stale bytes, and position still moves by the full n.
            std::memset(out, 0, size_t(n));
            position += n;
            return false;
        }
        seekDevice(mapped);
        ok = readDevice(out, piece) && ok;
        position += piece;
        out += piece;
        n -= piece;
    }
    return ok;
}

bool UsfData::read(void* buffer, int32_t itemSize, int32_t count)
{
    if (itemSize <= 0 || count < 0)
        return false;
    if (!readRaw(buffer, int64_t(itemSize) * count))
        return false;
    if (swapBytes && itemSize > 1)
        swapItems(buffer, itemSize, count);
    return true;
}

bool UsfData::readAt(int64_t p, void* buffer, int32_t itemSize, int32_t count)
{
    seek(p);
    return read(buffer, itemSize, count);
}

// Goes past the cluster table straight to the device, which lets loadClusterTable fetch the table
// while clusterTable is already set. position moves beyond p only on success.
bool UsfData::readRawAt(int64_t p, void* buffer, int32_t itemSize, int32_t count)
{
    if (itemSize <= 0 || count < 0)
        return false;
    seek(p);
    const int64_t bytes = int64_t(itemSize) * count;
    if (!readDevice(buffer, bytes))
        return false;
    if (swapBytes && itemSize > 1)
        swapItems(buffer, itemSize, count);
    position += bytes;
    return true;
}

bool UsfData::readString(char* buffer, int32_t n)
{
    // Reading up to a zero byte into a buffer of unknown size could run
    // past it: only counted texts are read.
    if (n <= 0 || !buffer)
        return false;
    const bool ok = readRaw(buffer, n);
    // The buffer needs room for n + 1 bytes. The closing zero is written even when the read fails.
    buffer[n] = 0;
    return ok;
}

int UsfData::readByte()
{
    uint8_t b = 0;
    return readDevice(&b, 1) ? b : -1;
}

void UsfData::setClusterChain(int64_t fileStartAt, int64_t dataStartAt)
{
    fileStart = fileStartAt;
    dataStart = dataStartAt;
    // The cached cluster belongs to the former chain; kept, it could send the first reads of the
    // new file into the old one's data.
    cachedStep = currentCluster = -1;
}

// Replaces the table. If anything fails, the old one is gone too and readRaw reads in a row again.
bool UsfData::loadClusterTable(int64_t p, int32_t count, int32_t bytesPerCluster, int32_t entryBits)
{
    clusterSize = bytesPerCluster;
    cachedStep = currentCluster = -1;
    clusterTable.reset();
    clusterCount = 0;
    // A FAT32 table has at most 2^28 entries; a larger count is damage.
    if (count <= 0 || count > (1 << 28) || bytesPerCluster <= 0)
        return false;
    if (entryBits != 12 && entryBits != 16 && entryBits != 32)
        return false;
    // Two 12-bit entries share 3 bytes, and an odd count rounds up: 5 entries need (15 + 1) / 2 =
    // 8 bytes.
    const int64_t bytes = entryBits == 12 ? (int64_t(count) * 3 + 1) / 2 : int64_t(count) * (entryBits / 8);
    // The table must lie on the medium before memory is taken for it.
    if (getSize() > 0 && p + base + (imageOffset ? kNrgOffset : 0) + bytes > getSize())
        return false;
    clusterTable.reset(new (std::nothrow) uint32_t[size_t(count)]());
    if (!clusterTable)
        return false;
    const uint32_t endFrom = entryBits == 12 ? 0xFF0u : entryBits == 16 ? 0xFFF0u : 0x0FFFFFF0u;
    // Read in pieces: the raw table of a large medium need not be held twice.
    constexpr int32_t kPiece = 3 * 4096;
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[kPiece]);
    if (!raw) {
        clusterTable.reset();
        return false;
    }
    const bool swapped = swapBytes;
    swapBytes = false;
    int64_t done = 0;
    int32_t entry = 0;
    bool ok = true;
    while (ok && done < bytes) {
        const int32_t piece = int32_t(std::min<int64_t>(kPiece, bytes - done));
        ok = readRawAt(p + done, raw.get(), 1, piece);
        // Pieces are whole multiples of 3 bytes (two 12-bit entries, or
        // 16- and 32-bit entries), so no entry is torn between two pieces.
        for (int32_t i = 0; ok && entry < count;) {
            uint32_t v;
            if (entryBits == 12) {
                if (i + 1 >= piece)
                    break;
                // The hex bytes AB CD EF form EFCDAB: the even entry is DAB, the odd one EFC, and
                // only the odd one moves on by 3. A full piece holds 8192 entries, so the next one
                // begins with an even entry again. A last lone entry has just two bytes; the third
                // counts as 0.
                const uint32_t pair = raw[size_t(i)] | uint32_t(raw[size_t(i + 1)]) << 8 |
                                      (i + 2 < piece ? uint32_t(raw[size_t(i + 2)]) << 16 : 0u);
                v = (entry & 1) ? pair >> 12 : pair & 0xFFF;
                if (entry & 1)
                    i += 3;
            } else if (entryBits == 16) {
                if (i + 2 > piece)
                    break;
                v = raw[size_t(i)] | uint32_t(raw[size_t(i + 1)]) << 8;
                i += 2;
            } else {
                if (i + 4 > piece)
                    break;
                v = (raw[size_t(i)] | uint32_t(raw[size_t(i + 1)]) << 8 | uint32_t(raw[size_t(i + 2)]) << 16 |
                     uint32_t(raw[size_t(i + 3)]) << 24) & 0x0FFFFFFFu;
                i += 4;
            }
            // One end mark for all widths lets mapPosition work without knowing the entry size.
            clusterTable[size_t(entry++)] = v >= endFrom ? kChainEnd : v;
        }
        done += piece;
    }
    swapBytes = swapped;
    if (!ok) {
        clusterTable.reset();
        return false;
    }
    clusterCount = count;
    return true;
}

uint32_t UsfData::getClusterEntry(int64_t n) const
{
    return clusterTable && n >= 0 && n < clusterCount ? clusterTable[size_t(n)] : 0;
}

void UsfData::dropClusterTable()
{
    // Later reads go on from wherever the device stands, so seek before the next one.
    clusterTable.reset();
    clusterCount = 0;
    cachedStep = currentCluster = -1;
}

// --- files

UsfDataFile::~UsfDataFile()
{
    closeDevice();
}

bool UsfDataFile::openDevice(const char* path)
{
    // bufferSize is the size in use, blockSize the wanted one: a change made while a file is open
    // waits for the next opening.
    if (!blockBuffer || bufferSize != blockSize) {
        blockBuffer.reset(new uint8_t[size_t(blockSize)]);
        bufferSize = blockSize;
    }
    closeDevice();
    fileSize = 0;
    if (!path)
        return false;
    file = std::fopen(path, "rb");
    if (!file)
        return false;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t end = ftello(file);
        fileSize = end > 0 ? int64_t(end) : 0;
    }
    fseeko(file, 0, SEEK_SET);
    return true;
}

void UsfDataFile::closeDevice()
{
    if (file)
        std::fclose(file);
    file = nullptr;
    currentBlock = -1;
    devicePosition = 0;
    validBytes = 0;
}

void UsfDataFile::setBlockSize(int32_t bytes)
{
    if (bytes < 4096 || bytes > 65536 || bytes == blockSize)
        return;
    blockSize = bytes;
}

bool UsfDataFile::readBlock(int64_t k)
{
    // Consecutive blocks are read without moving the stream.
    const bool following = currentBlock >= 0 && k == currentBlock + 1;
    validBytes = 0;
    currentBlock = -1;
    if (!following && fseeko(file, off_t(k * bufferSize), SEEK_SET) != 0)
        return false;
    // A short or empty read still counts as success here; validBytes tells readDevice where the
    // data ends.
    validBytes = int64_t(std::fread(blockBuffer.get(), 1, size_t(bufferSize), file));
    currentBlock = k;
    return true;
}

bool UsfDataFile::readDevice(void* buffer, int64_t n)
{
    if (!file || devicePosition < 0 || n < 0)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // Runs at least once, so a read of 0 bytes also checks the position and fails at the end of
    // the file.
    do {
        const int64_t k = devicePosition / bufferSize;
        if (k != currentBlock && !readBlock(k))
            return false;
        // With blocks of 4096 bytes, position 5000 is block 1, offset 904, and one pass copies up
        // to 3192 bytes.
        const int64_t offset = devicePosition - k * bufferSize;
        if (offset >= validBytes)
            return false; // past the end of the file; what was copied stays
        const int64_t piece = std::min(n, validBytes - offset);
        if (piece > 0)
            std::memcpy(out, blockBuffer.get() + offset, size_t(piece));
        out += piece;
        devicePosition += piece;
        n -= piece;
    } while (n > 0);
    return true;
}

// --- drives

UsfDataDisk::~UsfDataDisk()
{
    release();
    std::free(sectorBuffer);
}

void UsfDataDisk::release()
{
    if (device.isOpen()) {
        device.lockMedium(false);
        device.close();
    }
}

bool UsfDataDisk::makeSectorBuffer()
{
    if (!sectorBuffer) {
        // Raw device reads want sector-aligned memory.
        sectorBuffer = static_cast<uint8_t*>(std::aligned_alloc(kSectorBytes, kSectorBytes));
        sectorSize = sectorBuffer ? kSectorBytes : 0;
    }
    return sectorBuffer != nullptr;
}

bool UsfDataDisk::openDevice(const char* name)
{
    release();
    if (!name || !makeSectorBuffer() || !device.open(name))
        return false;
    // Keep the medium in the drive while it is read; refused or impossible
    // locks change nothing.
    device.lockMedium(true);
    mediumSize = int64_t(device.size());
    devicePosition = 0;
    currentSector = -1;
    return true;
}

void UsfDataDisk::eject()
{
    if (!device.isOpen())
        return;
    // A locked drive may refuse to eject, so the lock goes first. Once the device is closed,
    // readDevice gives zeros and false.
    device.lockMedium(false);
    device.eject();
    device.close();
}

bool UsfDataDisk::readSector(int64_t k)
{
    currentSector = -1;
    const int64_t start = k * sectorSize;
    // The end of the medium may cut the last sector short: with 2048-byte sectors and 5000 bytes
    // in all, sector 2 starts at 4096 and reads 904; the rest of the buffer stays zero.
    const int64_t wanted = std::min<int64_t>(sectorSize, mediumSize - start);
    if (wanted <= 0)
        return false;
    std::memset(sectorBuffer, 0, size_t(sectorSize));
    if (!device.readAt(uint64_t(start), sectorBuffer, size_t(wanted)))
        return false;
    currentSector = k;
    return true;
}

bool UsfDataDisk::readDevice(void* buffer, int64_t n)
{
    if (n < 0)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // Unlike the file reader, this one zeroes whatever part of the buffer it cannot fill before it
    // returns false.
    if (!device.isOpen() || !sectorBuffer || devicePosition < 0 || devicePosition >= mediumSize) {
        std::memset(out, 0, size_t(n));
        return false;
    }
    while (n > 0) {
        const int64_t k = devicePosition / sectorSize;
        if (k != currentSector && (devicePosition >= mediumSize || !readSector(k))) {
            std::memset(out, 0, size_t(n));
            return false;
        }
        const int64_t offset = devicePosition - k * sectorSize;
        const int64_t piece = std::min({n, int64_t(sectorSize) - offset, mediumSize - devicePosition});
        std::memcpy(out, sectorBuffer + offset, size_t(piece));
        out += piece;
        devicePosition += piece;
        n -= piece;
        if (n > 0 && devicePosition >= mediumSize) {
            std::memset(out, 0, size_t(n));
            return false;
        }
    }
    return true;
}

// Hands the first probeSize bytes of each removable medium that can be read to the library, filed
// under the drive's name. Each drive is opened through a probe of its own, not through device.
void UsfDataDisk::searchForDisks(int32_t probeSize)
{
    trace("SearchForDisks(%d)", probeSize);
    const auto drives = platform::listRemovableDrives();
    trace("  removable drives -> %d", int(drives.size()));
    if (drives.empty() || !makeSectorBuffer())
        return;
    probeSize = std::clamp(probeSize, 0, int32_t(kSectorBytes));
    for (const platform::RemovableDrive& drive : drives) {
        platform::BlockDevice probe;
        trace("  DeviceName: %s", drive.path.c_str());
        if (!probe.open(drive.name))
            continue;
        trace("  DiskSize: -> %lld bytes", static_cast<long long>(probe.size()));
        // A medium smaller than probeSize leaves the rest zero instead of bytes from the drive
        // before.
        std::memset(sectorBuffer, 0, size_t(probeSize));
        const size_t wanted = size_t(std::min<uint64_t>(kSectorBytes, probe.size()));
        if (wanted > 0 && probe.readAt(0, sectorBuffer, wanted)) {
            trace("  ReadFile(%d) Success", int(wanted));
            if (library) {
                UsfDisk* disk = library->findOrAddDisk(drive.name.c_str());
                disk->setDiskBuffer(sectorBuffer, probeSize);
                trace("  SetDiskBuffer(%s, %d)", drive.name.c_str(), probeSize);
            }
        }
    }
}
