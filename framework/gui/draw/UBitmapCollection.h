#pragma once
// An ordered set of bitmaps with one marked current: pictures from
// consecutive module resources, or the bitmaps of a skin's "collection"
// element (followed across skin loads by the skin collection).

#include "framework/core/CmArray.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "platform/Module.h"

class UBitmapCollection : public CmObject
{
    CM_DECLARE_CLASS(UBitmapCollection, CmObject)
public:
    UBitmapCollection();
    // The bitmap's reference passes to the collection; it becomes current.
    explicit UBitmapCollection(UBitmap* first);
    // Resource bitmaps of the ids first .. first + count - 1; the first is current.
    UBitmapCollection(int32_t firstId, int32_t count, platform::ModuleHandle module = nullptr);
    // Resource bitmaps of the ids before the terminating 0; the first is current.
    UBitmapCollection(const int32_t* ids, platform::ModuleHandle module = nullptr);
    // The same bitmaps, each with a reference of the copy's own, and the same current one.
    UBitmapCollection(const UBitmapCollection& other);
    ~UBitmapCollection() override;

    virtual bool isValid() { return true; }
    virtual bool addResource(int32_t id, platform::ModuleHandle module);
    // The bitmap's reference passes to the collection; no bitmap adds nothing.
    virtual bool add(UBitmap* bitmap);
    // Out of range makes no bitmap current; true either way.
    virtual bool select(int32_t index);
    virtual int32_t count();
    virtual UBitmap* at(int32_t index);
    virtual UBitmap* getCurrent();

private:
    CmArray bitmaps{5, 5};
    UBitmap* current = nullptr;
};

// The current skin's collection of a name: empty until a skin load names it;
// every question goes to the skin's collection, whose current bitmap is
// shared by every skin collection of the same name.
class USkinBitmapCollection : public UBitmapCollection, public UIWizardObserver
{
    CM_DECLARE_CLASS(USkinBitmapCollection, UBitmapCollection)
public:
    // The name is kept without copying: it must live as long as the object.
    explicit USkinBitmapCollection(const char* name);
    USkinBitmapCollection(const USkinBitmapCollection& other);
    ~USkinBitmapCollection() override;

    bool isValid() override { return skinCollection != nullptr; }
    bool addResource(int32_t id, platform::ModuleHandle module) override;
    bool add(UBitmap* bitmap) override;
    bool select(int32_t index) override;
    int32_t count() override;
    UBitmap* at(int32_t index) override;
    UBitmap* getCurrent() override;

    void descriptionLoaded() override;

private:
    UBitmapCollection* skinCollection = nullptr;
    const char* name;
};
