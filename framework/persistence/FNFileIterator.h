#pragma once
// Listing folders of the local disk. FNFileIterator lists one folder;
// FNFileFinder walks a folder tree, or every volume, depth first.
//
// A folder is read whole when the listing starts and its entries come sorted
// by name (ignoring case), so every run lists in the same order and removing
// entries while listing is safe. A symbolic link is a shortcut (kind 2), even
// when it leads to a folder: nothing that walks folders goes through one.

#include <cstdint>

#include "framework/persistence/FFileSystem.h"

class CmContainer;
class CmLinkedList;
class FNPath;
class IPath;

// The iterator for code that only knows interface pointers. Slot order is
// fixed and there is no virtual destructor, so the table matches across modules.
class IFileIterator : public FUnknown
{
public:
    static constexpr FUID kIID{0x0E02C7B9, 0xED1D4612, 0xAEFCDB68, 0x382D04ED};

    // kInvalidArgument unless the path is a native path.
    virtual tresult init(IPath* folder, uint8_t mode) = 0;
    // The next entry's path face (the iterator's own, no reference), null at the end.
    virtual IPath* next() = 0;
    virtual tresult restart() = 0;

protected:
    ~IFileIterator() = default;
};

class FNFileIterator : public FFileIterator
{
    CM_DECLARE_REGISTERED_CLASS(FNFileIterator, FFileIterator)

public:
    // Lists nothing until init gives it a folder.
    FNFileIterator();
    // The folder is copied; a path that is not native lists nothing.
    FNFileIterator(FPath* folder, int32_t mode);
    // Lists the same folder from the same entry on.
    FNFileIterator(const FNFileIterator& other);
    FNFileIterator& operator=(const FNFileIterator&) = delete;
    ~FNFileIterator() override;

    // The IFileIterator id answers the face with a reference added.
    tresult queryInterface(const FUID& iid, void** object) override;
    IFileIterator* getIFileIterator() { return &face; }

    // The entry path belongs to the iterator and is rebuilt when it moves on.
    FPath* current() override;
    FPath* next() override;
    void restart() override;

    bool init(FPath* folder, int32_t mode);
    int32_t getMode() const { return mode; }

private:
    struct Listing;

    class Face final : public IFileIterator
    {
    public:
        explicit Face(FNFileIterator* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override;
        uint32_t addRef() override;
        uint32_t release() override;
        tresult init(IPath* folder, uint8_t mode) override;
        IPath* next() override;
        tresult restart() override;

        FNFileIterator* owner;
    };

    void settle();

    Face face{this};
    int32_t mode = 0;
    FNPath* listed = nullptr; // own copy of the folder, null when not native
    FNPath* entry = nullptr;
    Listing* listing = nullptr;
};

// Walks folders depth first: a folder's entries in listing order, then the
// sub-folders found in it, the one found last first. Hidden folders,
// shortcuts and the system's own file systems (/proc, /sys, ...) are
// returned but not entered; when the walk starts at several volumes, a
// volume met inside another is left for its own turn.
class FNFileFinder
{
public:
    // Takes over the caller's reference to the folder; null walks every volume.
    explicit FNFileFinder(FNPath* folder);
    // The volumes whose drive flags meet the mask.
    explicit FNFileFinder(int32_t driveMask);
    // Copies of the folders in the container; none walks every volume.
    explicit FNFileFinder(const CmContainer& folders);
    FNFileFinder(const FNFileFinder&) = delete;
    FNFileFinder& operator=(const FNFileFinder&) = delete;
    ~FNFileFinder();

    // The next entry of the walk, valid until the next call; null at the end.
    FNPath* next();
    // Starts again at the first folders.
    void reset();

private:
    struct Walk;
    void startAtVolumes(int32_t driveMask);
    void noteSkippedMounts();

    // Native folders and the roots of mounted archives list alike.
    FFileIterator* iterator = nullptr;
    CmLinkedList* pending = nullptr;
    CmLinkedList* starts = nullptr;
    FNPath* folder = nullptr;
    Walk* walk = nullptr;
};
