#pragma once
// List values of an attribute set: a sequence of values of one kind that a
// writer appends in order and a reader takes back one after the other
// through the list's read cursor. A reader that passes the end resets the
// cursor and reports the end, so the next read starts over.

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmTContainer.h"

class FAttributes;
class FString;

// Room for one more item. Lists grow in proportion to their size: a fixed
// step would copy a long list once per few items, so filling it would take
// quadratic time.
template <class Array>
void makeRoomForItem(Array& items)
{
    const int32_t size = items.getSize();
    if (items.count() == size && size <= INT32_MAX / 2)
        items.resize(size < 8 ? 16 : size * 2);
}

class FAttrList : public CmObject
{
    CM_DECLARE_CLASS(FAttrList, CmObject)

public:
    FAttrList() = default;
    FAttrList(const FAttrList& other) = default;

    virtual int32_t count() const = 0;

    int32_t getCursor() const { return cursor; }
    void resetCursor() { cursor = 0; }

protected:
    // The index of the item to read, the cursor moved past it; -1 at the end,
    // the cursor then back at 0.
    int32_t advanceCursor();

private:
    int32_t cursor = 0;
};

class FIntList : public FAttrList
{
    CM_DECLARE_CLASS(FIntList, FAttrList)

public:
    FIntList() = default;
    // Cursor, growth step, capacity and values.
    FIntList(const FIntList& other) = default;

    int32_t count() const override { return items.count(); }
    bool add(int64_t value)
    {
        makeRoomForItem(items);
        return items.add(value);
    }

    // The next item, cut to the destination's width; false at the end.
    bool next(int64_t& value);
    bool next(int32_t& value);
    bool next(int16_t& value);

    const CmTArray<int64_t>& getArray() const { return items; }

private:
    CmTArray<int64_t> items{0, 10};
};

class FFloatList : public FAttrList
{
    CM_DECLARE_CLASS(FFloatList, FAttrList)

public:
    FFloatList() = default;
    FFloatList(const FFloatList& other) = default;

    int32_t count() const override { return items.count(); }
    bool add(double value)
    {
        makeRoomForItem(items);
        return items.add(value);
    }
    bool next(double& value);

    const CmTArray<double>& getArray() const { return items; }

private:
    CmTArray<double> items{0, 10};
};

class FStringList : public FAttrList
{
    CM_DECLARE_CLASS(FStringList, FAttrList)

public:
    // A list that owns its texts keeps copies on the heap and frees them;
    // one that borrows keeps the caller's pointers.
    explicit FStringList(bool ownsTexts = true) : ownsTexts(ownsTexts) {}
    // An owning list gives the copy copies of its own; a borrowing one the same pointers.
    FStringList(const FStringList& other);
    ~FStringList() override;

    int32_t count() const override { return items.count(); }
    bool ownsItsTexts() const { return ownsTexts; }

    // Copies the text when the list owns its texts; false for a null text.
    bool add(const char* text);
    // The next text copied into the string; false at the end.
    bool next(FString& text);
    // The next text as it is held; null at the end.
    const char* next();
    const char* at(int32_t index) const;
    // Turns a borrowing list into one that owns copies of its texts.
    bool makeOwnCopies();

    const CmTArray<char*>& getArray() const { return items; }

private:
    void freeTexts();

    CmTArray<char*> items{0, 10};
    bool ownsTexts;
};

class FObjectList : public FAttrList
{
    CM_DECLARE_CLASS(FObjectList, FAttrList)

public:
    // An owning list takes over the caller's reference on each added object.
    explicit FObjectList(bool owned = true);
    // The container copy: objects cloned when owned, shared otherwise.
    FObjectList(const FObjectList& other) = default;

    int32_t count() const override { return items.count(); }
    bool isOwning() const { return items.getOwnership() == CmContainer::kOwned; }

    // Refuses null.
    bool add(CmObject* object)
    {
        makeRoomForItem(items);
        return items.add(object);
    }
    // The next object without a reference added; null at the end.
    CmObject* next();
    CmObject* at(int32_t index) const { return items.at(index); }

    const CmArray& getArray() const { return items; }

private:
    CmArray items{0, 10};
};

class FSubList : public FAttrList
{
    CM_DECLARE_CLASS(FSubList, FAttrList)

public:
    FSubList();
    // The sets are cloned.
    FSubList(const FSubList& other) = default;

    int32_t count() const override { return items.count(); }

    // Takes over the caller's reference; refuses null.
    bool add(FAttributes* attributes);
    // The next set without a reference added; null at the end.
    FAttributes* next();
    FAttributes* at(int32_t index) const;

    const CmArray& getArray() const { return items; }

private:
    CmArray items{0, 10};
};
