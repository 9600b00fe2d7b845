/*
 * Keeps small and large icons under file types and names, and asks the desktop for icons it does
 * not have yet. Entries form one linked list in which the key is either a type or a string, and
 * both go through the same setIcon and findEntry. getPathIcon decides which icon fits a path and
 * stores what the desktop gives for a type. Ownership differs by method: the named, type, drive
 * and path lookups lend the cache's icon, while getShellIcon, getSpecialFolderIcon and getIcon
 * return a reference the caller must release.
 */
#include "framework/gui/draw/UIconCache.h"

#include "framework/core/CmString.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/draw/UIconBitmap.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "platform/Module.h"
#include "platform/Volumes.h"
#include "platform/draw/ShellIcons.h"

namespace {

// Set by the first cache constructed and cleared by that same cache's destructor; it holds no
// reference.
UIconCache* instance = nullptr;

// A new icon bitmap when the desktop gave an icon.
UBitmap* bitmapOf(bool given, const platform::Icon& icon)
{
    return given ? new UIconBitmap(&icon) : nullptr;
}

UBitmap* fileIcon(const char* text, bool folder, bool open, int32_t sizeIndex)
{
    platform::Icon icon;
    // Any size index other than kSmall asks for 32 pixels.
    bool given = platform::getShellFileIcon(text, folder, open, sizeIndex == UIconCache::kSmall ? 16 : 32, icon);
    return bitmapOf(given, icon);
}

UBitmap* placeIcon(platform::ShellPlace place, int32_t sizeIndex)
{
    platform::Icon icon;
    bool given = platform::getShellPlaceIcon(place, sizeIndex == UIconCache::kSmall ? 16 : 32, icon);
    return bitmapOf(given, icon);
}

int32_t driveFlagsOf(platform::VolumeKind kind)
{
    switch (kind) {
    case platform::VolumeKind::Fixed: return UIconCache::kDriveFixed;
    case platform::VolumeKind::Removable: return UIconCache::kDriveRemovable;
    case platform::VolumeKind::CdRom: return UIconCache::kDriveCdRom;
    case platform::VolumeKind::RamDisk: return UIconCache::kDriveRamDisk;
    case platform::VolumeKind::Remote: return UIconCache::kDriveRemote;
    default: return 0;
    }
}

// Expects a single drive flag; a combination of flags, or 0, ends up as a fixed drive.
platform::ShellPlace placeOf(int32_t driveFlags)
{
    switch (driveFlags) {
    case UIconCache::kDriveRemovable: return platform::ShellPlace::RemovableDrive;
    case UIconCache::kDriveCdRom: return platform::ShellPlace::CdRomDrive;
    case UIconCache::kDriveRemote: return platform::ShellPlace::NetworkDrive;
    case UIconCache::kDriveRamDisk: return platform::ShellPlace::RamDisk;
    default: return platform::ShellPlace::FixedDrive;
    }
}

// The drive kind of the volume a root path names.
int32_t driveFlagsOfRoot(const std::string& text)
{
    std::vector<platform::MountEntry> table;
    if (!platform::readMountTable(table))
        return UIconCache::kDriveFixed;
    int index = platform::findMountOf(table, text);
    // Both a path without a mount and a volume of unknown kind give 0 here, which the next line
    // turns into a fixed drive.
    int32_t flags = index >= 0 ? driveFlagsOf(platform::volumeKindOf(table[size_t(index)])) : 0;
    return flags ? flags : UIconCache::kDriveFixed;
}

// The key a path's type is kept under: its file type, or one made from its
// extension when it carries none, so that each extension is asked for once.
FFileType typeKeyOf(FPath* path)
{
    FFileType type = path->getFileType();
    if (!type.hasTypeInfo()) {
        FString extension;
        if (path->getExtension(extension))
            type.setExtension(extension.text());
    }
    return type;
}

// These names are the cache keys of the drive icons: loadStandardIcons stores under them and
// getDriveIcon looks them up, so both must get them from here. A RAM disk has no name of its own
// and shares "Harddisk".
const char* driveName(int32_t flags)
{
    switch (flags) {
    case UIconCache::kDriveRemovable: return "Floppy";
    case UIconCache::kDriveCdRom: return "CD-ROM";
    case UIconCache::kDriveRemote: return "Network Drive";
    default: return "Harddisk";
    }
}

} // namespace

// Takes over the key's reference but not the icon's: the addRef supplies the reference that
// setIcon consumes, so the caller keeps its own.
UIconEntry::UIconEntry(CmObject* k, UBitmap* icon, int32_t sizeIndex) : key(k)
{
    if (icon)
        icon->addRef();
    setIcon(sizeIndex, icon);
}

// The key is cloned, while the icons are shared with a reference added for each filled slot.
UIconEntry::UIconEntry(const UIconEntry& other) : CmObject(), key(other.key ? other.key->clone() : nullptr)
{
    for (int i = 0; i < 2; ++i)
        if ((icons[i] = other.icons[i]))
            icons[i]->addRef();
}

UIconEntry::~UIconEntry()
{
    for (UBitmap* icon : icons)
        if (icon)
            icon->release();
    if (key)
        key->release();
}

UBitmap* UIconEntry::getIcon(int32_t sizeIndex) const
{
    return sizeIndex == 0 || sizeIndex == 1 ? icons[sizeIndex] : nullptr;
}

// Takes over the caller's reference in every case: it is stored, or released when the index is out
// of range or the slot already holds that icon. A null icon empties the slot.
void UIconEntry::setIcon(int32_t sizeIndex, UBitmap* icon)
{
    if (sizeIndex != 0 && sizeIndex != 1) {
        if (icon)
            icon->release();
        return;
    }
    if (icons[sizeIndex] == icon) {
        // The same icon: the slot already holds its reference.
        if (icon)
            icon->release();
        return;
    }
    if (icons[sizeIndex])
        icons[sizeIndex]->release();
    icons[sizeIndex] = icon;
}

UIconCache::UIconCache()
{
    if (!instance)
        instance = this;
    std::string module = platform::ownModulePath();
    // Keeps the closing slash: "/opt/app/prog" gives "/opt/app/". Without a slash, npos + 1 wraps
    // to 0 and the folder is empty.
    std::string folder = module.substr(0, module.find_last_of('/') + 1);
    closedFolderIcon = fileIcon(folder.c_str(), true, false, kSmall);
    openFolderIcon = fileIcon(folder.c_str(), true, true, kSmall);
}

UIconCache::~UIconCache()
{
    if (instance == this)
        instance = nullptr;
    while (UIconEntry* entry = entries) {
        // The next link must be read before the release, which may delete the entry.
        entries = entry->next;
        entry->release();
    }
    if (closedFolderIcon)
        closedFolderIcon->release();
    if (openFolderIcon)
        openFolderIcon->release();
}

UIconCache* UIconCache::getInstance() { return instance; }

void UIconCache::setFolderIcons(UBitmap* icon)
{
    if (!icon)
        return;
    for (UBitmap** slot : {&closedFolderIcon, &openFolderIcon}) {
        // Each slot owns a reference of its own. Adding it before the old icon is released keeps
        // the icon alive when it is already the one in the slot.
        icon->addReference();
        if (*slot)
            (*slot)->release();
        *slot = icon;
    }
}

void UIconCache::loadStandardIcons()
{
    const struct
    {
        const char* name;
        int32_t folder;
    } places[] = {{"Desktop", kDesktopFolder}, {"My Computer", kDrivesFolder}, {"Recycle Bin", kRecycleBinFolder}};
    // getSpecialFolderIcon returns a fresh reference, so it is adopted; if the desktop gives no
    // icon, the name is stored with an empty slot.
    for (const auto& place : places)
        setNamedIcon(place.name, getSpecialFolderIcon(place.folder, kSmall), true, kSmall);
    std::vector<platform::MountEntry> table;
    if (!platform::readMountTable(table))
        return;
    for (const platform::MountEntry& mount : platform::visibleMounts(table)) {
        int32_t flags = driveFlagsOf(platform::volumeKindOf(mount));
        // RAM disks are left out because driveName would file their icon under "Harddisk", over
        // that of the fixed drives.
        if (!flags || flags == kDriveRamDisk)
            continue;
        UBitmap* icon = placeIcon(placeOf(flags), kSmall);
        if (!icon)
            continue;
        // Mounts of one kind share a name, so with two fixed drives the second icon replaces the
        // first. The cache adds its own reference here, and the one from placeIcon is released
        // right after.
        setNamedIcon(driveName(flags), icon, false, kSmall);
        icon->release();
    }
}

UBitmap* UIconCache::getShellIcon(FPath* path, bool open, int32_t sizeIndex)
{
    if (!path)
        return nullptr;
    char text[kMaxPathText] = {};
    if (path->isA("FNPath"))
        static_cast<FNPath*>(path)->getPathText(text);
    else {
        FString full;
        path->getFullPath(full);
        snprintf(text, sizeof text, "%s", full.text());
    }
    // A native root shows the icon of its drive kind instead of a folder icon.
    if (path->isA("FNPath") && path->isRoot())
        return placeIcon(placeOf(driveFlagsOfRoot(text)), sizeIndex);
    return fileIcon(text, path->isFolder(), open, sizeIndex);
}

UBitmap* UIconCache::getSpecialFolderIcon(int32_t specialFolder, int32_t sizeIndex)
{
    switch (specialFolder) {
    case kDesktopFolder: return placeIcon(platform::ShellPlace::Desktop, sizeIndex);
    case kDrivesFolder: return placeIcon(platform::ShellPlace::Computer, sizeIndex);
    case kRecycleBinFolder: return placeIcon(platform::ShellPlace::Trash, sizeIndex);
    default: return nullptr;
    }
}

UIconEntry* UIconCache::findEntry(const CmObject* key)
{
    for (UIconEntry* e = entries; e; e = e->next)
        if (e->getKey() && e->getKey()->isEqual(key))
            return e;
    return nullptr;
}

// Takes over the key's reference in every case, so the key must be newly made or carry a reference
// for this call. With adopt the icon's reference is taken over as well; without it one is added
// first, so both paths hand entry->setIcon a reference to consume.
void UIconCache::setIcon(CmObject* key, UBitmap* icon, bool adopt, int32_t sizeIndex)
{
    if (icon && !adopt)
        icon->addRef();
    if (UIconEntry* entry = findEntry(key)) {
        // The entry keeps the equal key it already has, so the new one is dropped. Its other size
        // slot stays untouched.
        key->release();
        entry->setIcon(sizeIndex, icon);
        return;
    }
    // Built without an icon because the constructor would add a reference, while the one held here
    // is meant to go straight into the slot.
    auto* entry = new UIconEntry(key, nullptr, sizeIndex);
    entry->setIcon(sizeIndex, icon);
    entry->next = entries;
    entries = entry;
}

void UIconCache::setTypeIcon(const FFileType& type, UBitmap* icon, bool adopt, int32_t sizeIndex)
{
    setIcon(new FFileType(type), icon, adopt, sizeIndex);
}

void UIconCache::setTypeSkinIcon(const FFileType& type, const char* bitmapName, int32_t sizeIndex)
{
    setTypeIcon(type, new USkinBitmap(bitmapName), true, sizeIndex);
}

void UIconCache::setNamedIcon(const char* name, UBitmap* icon, bool adopt, int32_t sizeIndex)
{
    setIcon(new CmString(name), icon, adopt, sizeIndex);
}

UBitmap* UIconCache::getTypeIcon(const FFileType& type, int32_t sizeIndex)
{
    UIconEntry* entry = findEntry(&type);
    return entry ? entry->getIcon(sizeIndex) : nullptr;
}

UBitmap* UIconCache::getNamedIcon(const char* name, int32_t sizeIndex)
{
    // A temporary key on the stack is enough, as the lookup only compares it and does not keep it.
    CmString key(name);
    UIconEntry* entry = findEntry(&key);
    return entry ? entry->getIcon(sizeIndex) : nullptr;
}

UBitmap* UIconCache::getDriveIcon(int32_t driveFlags, int32_t sizeIndex)
{
    return getNamedIcon(driveName(driveFlags), sizeIndex);
}

// Returns a borrowed icon, or null when the cache has no answer for the path. The order is:
// protocol icon for a URL, folder icon, icon of the type, and last the desktop's icon, which is
// then stored for the type.
UBitmap* UIconCache::getPathIcon(FPath* path, bool open, int32_t sizeIndex)
{
    if (!path)
        return nullptr;
    if (path->isTypeOf("FUrl")) {
        auto* url = static_cast<FUrl*>(path);
        if (UBitmap* icon = getNamedIcon(url->getProtocol().text(), sizeIndex))
            return icon;
        if (!url->getFileType().hasTypeInfo())
            return nullptr;
        // The URL's last part is looked up as if it were a local file, so "report.pdf" gets the
        // icon of that type. The recursion goes one level deep, since the new path is an FNPath.
        FNPath name(url->getName().text(), kPathFile);
        name.updateFileType(false);
        return getPathIcon(&name, open, sizeIndex);
    }
    if (path->isFolder())
        return open ? openFolderIcon : closedFolderIcon;
    FFileType type = typeKeyOf(path);
    // An entry whose bitmap is not valid does not count, and the search goes on to the desktop's
    // icon.
    if (UBitmap* icon = getTypeIcon(type, sizeIndex); icon && icon->isValid())
        return icon;
    if (!path->isA("FNPath"))
        return nullptr;
    FString extension;
    path->getExtension(extension);
    // Programs and shortcuts can have an icon per file, and a path without an extension gives no
    // type to share. Storing one file's icon for the type would show it for others, so null leaves
    // the choice to the caller.
    if (extension.isEmpty() || extension.compare("lnk") == 0 || extension.compare("exe") == 0)
        return nullptr;
    UBitmap* icon = getShellIcon(path, open, sizeIndex);
    // The cache adopts the fresh reference, so what is returned below is borrowed like the other
    // results.
    if (icon)
        setTypeIcon(type, icon, true, sizeIndex);
    return icon;
}

UBitmap* UIconCache::getIcon(FPath* path, int32_t sizeIndex)
{
    if (!path)
        return nullptr;
    bool native = path->isA("FNPath");
    // Roots are asked for ahead of the cache; if the desktop has no icon, the usual lookup
    // follows.
    if (native && path->isRoot())
        if (UBitmap* icon = getShellIcon(path, false, sizeIndex))
            return icon;
    if (instance)
        if (UBitmap* icon = instance->getPathIcon(path, false, sizeIndex); icon && icon->isValid()) {
            // The cache only lends its icon, so a reference is added to match the fresh one
            // getShellIcon returns.
            icon->addRef();
            return icon;
        }
    // Reached without a cache or when it has no valid icon, as for an "exe" file, whose own icon
    // is fetched here and not stored.
    return native ? getShellIcon(path, false, sizeIndex) : nullptr;
}
