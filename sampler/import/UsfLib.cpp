#include "sampler/import/UsfLib.h"

#include <cstring>
#include <new>

#include "platform/Text.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportEmu.h"
#include "sampler/import/UsfImportExs.h"
#include "sampler/import/UsfImportGig.h"
#include "sampler/import/UsfImportNki.h"
#include "sampler/import/UsfImportKrz.h"
#include "sampler/import/UsfImportRd7.h"
#include "sampler/import/UsfImportS13.h"
#include "sampler/import/UsfImportSf2.h"

UsfImport* UsfLib::newFileImport(int32_t typeCode)
{
    auto* data = new UsfDataFile();
    data->markOwned();
    UsfImportAdv* importer = nullptr;
    switch (typeCode) {
    case kUsfFileSoundFont:
        importer = new (std::nothrow) UsfImportSf2(data);
        break;
    case kUsfFileGiga:
        importer = new (std::nothrow) UsfImportGig(data);
        break;
    case kUsfFileExs:
        importer = new (std::nothrow) UsfImportExs(data);
        break;
    case kUsfFileKontakt:
        importer = new (std::nothrow) UsfImportNki(data);
        break;
    case kUsfFileKurzweil:
        importer = new (std::nothrow) UsfImportKrz(data);
        break;
    default:
        break;
    }
    if (!importer) {
        delete data;
        return nullptr;
    }
    if (readSampleHeaders)
        importer->setReadSampleHeaders(true);
    return importer;
}

UsfImport* UsfLib::makeDiskImporter(UsfData* data)
{
    std::memset(probe, 0, sizeof probe);
    const bool read = data->readAt(0, probe, 1, probeLength);
    const int32_t type = read ? detectDiskType(probe, probeLength) : kUsfDiskNone;
    trace("disk type %d", type);
    UsfImport* importer = nullptr;
    switch (type) {
    case kUsfDiskAkai:
        importer = new (std::nothrow) UsfImportS13(data);
        break;
    case kUsfDiskRoland:
        importer = new (std::nothrow) UsfImportRd7(data);
        break;
    case kUsfDiskEmu:
        importer = new (std::nothrow) UsfImportEmu(data);
        break;
    case kUsfDiskFat:
        importer = new (std::nothrow) UsfImportKrz(data);
        break;
    default:
        break;
    }
    if (!importer)
        delete data;
    return importer;
}

UsfImport* UsfLib::newImageImport(const char* path)
{
    auto* data = new UsfDataFile();
    data->markOwned();
    if (!path || !data->open(path)) {
        delete data;
        return nullptr;
    }
    if (isNrgImage(path))
        data->setImageOffset();
    return makeDiskImporter(data);
}

bool UsfLib::isNrgImage(const char* path)
{
    // Extensions match without case, as on the system the images come from.
    const size_t length = path ? std::strlen(path) : 0;
    return length >= 4 && platform::equalsNoCase(std::string_view(path + length - 4, 4), ".nrg");
}

UsfImport* UsfLib::NewDiskImport(const char* drive)
{
    auto* data = new UsfDataDisk(this);
    data->markOwned();
    if (!drive || !data->open(drive)) {
        delete data;
        return nullptr;
    }
    return makeDiskImporter(data);
}

int32_t UsfLib::SearchForSamplerDisk(int32_t* positions, int32_t* types, int32_t maximum)
{
    {
        UsfDataDisk scanner(this);
        scanner.searchForDisks(probeLength);
    }
    int32_t found = 0;
    for (int32_t i = 0; i < int32_t(drives.size()); ++i) {
        UsfDisk& disk = *drives[size_t(i)];
        disk.type = detectDiskType(disk.probe.data(), int32_t(disk.probe.size()));
        if (disk.type == kUsfDiskNone)
            continue;
        if (found >= maximum)
            break;
        positions[found] = i;
        types[found] = disk.type;
        ++found;
    }
    return found;
}

UsfImport* UsfLib::newDriveImport(int32_t position)
{
    const char* name = getDriveName(position);
    return name ? NewDiskImport(name) : nullptr;
}

const char* UsfLib::getDriveName(int32_t position) const
{
    if (position < 0 || position >= int32_t(drives.size()))
        return nullptr;
    return drives[size_t(position)]->path.c_str();
}

UsfDisk* UsfLib::findOrAddDisk(const char* path)
{
    for (auto& d : drives)
        if (d->path == path)
            return d.get();
    drives.push_back(std::make_unique<UsfDisk>());
    drives.back()->path = path;
    return drives.back().get();
}

int32_t UsfLib::detectDiskType(const uint8_t* bytes, int32_t count)
{
    static const uint8_t akai[12] = {0x00, 0x00, 0x05, 0x0D, 0x0A, 0x1A, 0x0F, 0x27, 0x14, 0x34, 0x19, 0x41};
    if (!bytes || count < 14)
        return kUsfDiskNone;
    if (std::memcmp(bytes + 2, akai, 12) == 0)
        return kUsfDiskAkai;
    if (std::memcmp(bytes + 4, "S770", 4) == 0)
        return kUsfDiskRoland;
    if (std::memcmp(bytes, "EMU3", 4) == 0)
        return kUsfDiskEmu;
    if (std::memcmp(bytes + 3, "KMSI", 4) == 0)
        return kUsfDiskFat;
    if (std::memcmp(bytes + 8, "IHC", 3) == 0 || std::memcmp(bytes + 2, "IINSIGNI", 8) == 0)
        return kUsfDiskFat;
    return kUsfDiskNone;
}
