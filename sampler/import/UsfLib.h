#pragma once
// The importer factory: an importer for a foreign file by its type code, for
// a disk image or a drive by the disk format found in its first bytes, and
// the search of the computer's removable drives for sampler disks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sampler/import/UsfLog.h"

class UsfImport;

enum UsfDiskType : int32_t
{
    kUsfDiskNone = 0,
    kUsfDiskAkai = 1,
    kUsfDiskRoland = 2,
    kUsfDiskEmu = 3,
    kUsfDiskFat = 4,
};

// One drive found by a search.
struct UsfDisk
{
    std::string path;
    int32_t type = 0;
    std::vector<uint8_t> probe;

    void setDiskBuffer(const uint8_t* bytes, int32_t count) { probe.assign(bytes, bytes + (count > 0 ? count : 0)); }
};

class UsfLib : public UsfLog
{
public:
    static constexpr int32_t kProbeLength = 16;

    UsfLib() = default;
    ~UsfLib() override = default;

    // The importer owns the data source it reads; the caller owns the importer.
    UsfImport* newFileImport(int32_t typeCode);
    UsfImport* newImageImport(const char* path);
    UsfImport* NewDiskImport(const char* drive);
    int32_t SearchForSamplerDisk(int32_t* positions, int32_t* types, int32_t maximum);
    UsfImport* newDriveImport(int32_t position);
    const char* getDriveName(int32_t position) const;
    static int32_t detectDiskType(const uint8_t* bytes, int32_t count);
    // Images of this kind carry a fixed header before the disk.
    static bool isNrgImage(const char* path);

    UsfDisk* findOrAddDisk(const char* path);
    int32_t getDiskCount() const { return int32_t(drives.size()); }
    void setReadSampleHeaders(bool flag) { readSampleHeaders = flag; }

private:
    class UsfImport* makeDiskImporter(class UsfData* data);

    std::vector<std::unique_ptr<UsfDisk>> drives;
    bool readSampleHeaders = false;
    uint8_t probe[1024] = {};
    int32_t probeLength = kProbeLength;
};
