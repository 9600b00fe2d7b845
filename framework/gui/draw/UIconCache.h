#pragma once
// The icons of the file views: folder icons, icons of special places and
// drive kinds under fixed names, an icon per file type (from the desktop's
// icon theme, or a skin bitmap the browser assigns) and icons per URL
// protocol. What it does not have it asks the desktop for, once per file type.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/UBitmap.h"

class FFileType;
class FPath;

// One link of the cache's list: a key (a file type or a name) and a small
// (index 0) and a large (index 1) icon, each with a reference of its own.
class UIconEntry : public CmObject
{
    CM_DECLARE_CLASS(UIconEntry, CmObject)
public:
    // Takes over the key; adds a reference to the icon.
    UIconEntry(CmObject* key, UBitmap* icon, int32_t sizeIndex);
    UIconEntry(const UIconEntry& other);
    ~UIconEntry() override;

    CmObject* getKey() const { return key; }
    UBitmap* getIcon(int32_t sizeIndex) const;
    // Takes over one reference to the icon; the previous one is released
    // unless it is the same.
    void setIcon(int32_t sizeIndex, UBitmap* icon);

    UIconEntry* next = nullptr;

private:
    CmObject* key;
    UBitmap* icons[2] = {nullptr, nullptr};
};

class UIconCache : public CmObject
{
public:
    // Size indexes.
    static constexpr int32_t kSmall = 0;
    static constexpr int32_t kLarge = 1;
    // Special folders.
    static constexpr int32_t kDesktopFolder = 0x0000;
    static constexpr int32_t kRecycleBinFolder = 0x000A;
    static constexpr int32_t kDrivesFolder = 0x0011;
    // Drive kinds.
    static constexpr int32_t kDriveFixed = 2;
    static constexpr int32_t kDriveRemovable = 4;
    static constexpr int32_t kDriveCdRom = 8;
    static constexpr int32_t kDriveRamDisk = 16;
    static constexpr int32_t kDriveRemote = 32;

    // Becomes the process-wide cache when there is none; loads the folder icons.
    UIconCache();
    ~UIconCache() override;
    static UIconCache* getInstance();

    // The places and drive kinds under their fixed names.
    void loadStandardIcons();

    // A new icon from the desktop for the path (a drive root gives its
    // drive's icon), or null; the caller holds its only reference.
    static UBitmap* getShellIcon(FPath* path, bool open, int32_t sizeIndex);
    static UBitmap* getSpecialFolderIcon(int32_t specialFolder, int32_t sizeIndex);

    // Adopt: the cache takes over the caller's reference, else adds its own.
    void setTypeIcon(const FFileType& type, UBitmap* icon, bool adopt, int32_t sizeIndex);
    // The skin bitmap of that name as the type's icon.
    void setTypeSkinIcon(const FFileType& type, const char* bitmapName, int32_t sizeIndex);
    void setNamedIcon(const char* name, UBitmap* icon, bool adopt, int32_t sizeIndex);
    // Borrowed icons, or null.
    UBitmap* getTypeIcon(const FFileType& type, int32_t sizeIndex);
    UBitmap* getNamedIcon(const char* name, int32_t sizeIndex);
    UIconEntry* findEntry(const CmObject* key);
    UBitmap* getDriveIcon(int32_t driveFlags, int32_t sizeIndex);
    UBitmap* getClosedFolderIcon() const { return closedFolderIcon; }
    // One picture for both folder icons (each slot takes a reference); null keeps them.
    void setFolderIcons(UBitmap* icon);
    UBitmap* getOpenFolderIcon() const { return openFolderIcon; }

    // Borrowed: the cache keeps the icon it asked the desktop for.
    UBitmap* getPathIcon(FPath* path, bool open, int32_t sizeIndex);
    // The entry point of the file views: one reference for the caller, or null.
    static UBitmap* getIcon(FPath* path, int32_t sizeIndex);

private:
    void setIcon(CmObject* key, UBitmap* icon, bool adopt, int32_t sizeIndex);

    UBitmap* closedFolderIcon = nullptr;
    UBitmap* openFolderIcon = nullptr;
    UIconEntry* entries = nullptr;
};
