#pragma once
// Controllers that offer paths to a skin through named values: one file or
// folder path ("pathString" edits it as text, "browse" opens the file
// selector), and a list of folder paths ("pathList" shows it, "addPath" asks
// for a folder and adds it, "removePath" removes the selected entry).

#include "framework/core/CmObject.h"
#include "framework/gui/value/UValueContainer.h"

class FNPath;
class FPath;
class UStringValue;

// The list a path list controller shows and edits. Items are handed over as
// interfaces whose object answers the null interface id; items that are
// paths ("FPath") count as paths.
class IPathList : public FUnknown
{
public:
    static constexpr FUID kIID{0x3B0E61D2, 0x7C4F4E19, 0x9A2D5B83, 0xE146C0A7};

    virtual int32_t countItems() = 0;
    // Borrowed: no reference is added; null outside the list.
    virtual FUnknown* getItem(int32_t index) = 0;
    // The list takes a reference of its own.
    virtual tresult addItem(FUnknown* item) = 0;
    virtual tresult removeItem(FUnknown* item) = 0;

protected:
    ~IPathList() = default;
};

class UPathController : public UValueContainer, public CmObject
{
    CM_DECLARE_CLASS(UPathController, CmObject)

public:
    static constexpr int32_t kPathStringTag = 100, kBrowseTag = 101;
    static constexpr int32_t kMustExist = 0x1;

    // A folder path; a given path is taken with setPath.
    explicit UPathController(FNPath* path);
    // An empty path of that kind: 1 folder, 0 file.
    explicit UPathController(int32_t folderKind);
    // Its own values, the same path.
    UPathController(const UPathController& other);
    ~UPathController() override;

    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }
    int32_t notify(FMessage& message) override { return CmObject::notify(message); }
    void update(CmObject* sender, int32_t code) override;

    // A null path leaves an empty path of the current kind, so typing and
    // browsing always have a path to write into.
    void setPath(FNPath* newPath);
    FNPath* getPath() const { return path; }
    void updateText();
    void takeText();
    bool isPathAcceptable(FNPath* candidate) const;

    int32_t getFolderKind() const { return folder; }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t f) { flags = f; }
    UStringValue* getPathStringValue() const { return pathStringValue; }

private:
    void registerValues();
    bool itemExists(FPath* candidate) const;
    void browse();

    FNPath* path = nullptr; // one reference
    int32_t folder = 1;
    int32_t flags = 0;
    UStringValue* pathStringValue = nullptr; // registered in the container
};

class UPathListController : public FController
{
    CM_DECLARE_CLASS(UPathListController, FController)

public:
    static constexpr int32_t kAddPathTag = 0, kRemovePathTag = 1, kPathListTag = 2;

    UPathListController();
    // Its own values (with the same texts), the same list.
    UPathListController(const UPathListController& other);
    ~UPathListController() override;

    UValue* getParameter(const char* name) override { return values.getValue(name); }
    void update(CmObject* sender, int32_t code) override;

    // Refills "pathList" from the list; the same list again changes nothing.
    void setPathList(IPathList* list);
    IPathList* getPathList() const { return pathList; }
    bool containsPath(FPath* candidate) const;
    UValueContainer& getValues() { return values; }

private:
    void registerValues();
    void addPath();
    void removeSelectedPath();

    UValueContainer values;
    IPathList* pathList = nullptr; // one reference
};
