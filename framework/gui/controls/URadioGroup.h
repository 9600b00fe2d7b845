#pragma once
// Radio behaviour for on/off values: one integer value holds the index of the
// member that is on. A member is on when its value differs from its minimum;
// it is switched on by setting its maximum and off by setting its minimum.
//   URadioGroup: every control added as a sub-view becomes a member.
//   URadioGroupControl: one button per entry of its value, in a column or a row.
//   URadioValueGroup: members are values without views, bound by name.

#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UControl.h"

class UBitmapCollection;
class UStringListValue;

class URadioGroup : public UControl
{
    CM_DECLARE_CLASS(URadioGroup, UControl)

public:
    // The group value's range is set when attached, not while members are added.
    static constexpr int32_t kRangeOnAttach = 0x1;

    URadioGroup(const URect& size = URect(), const FString& name = FString(), UValue* value = nullptr,
                int32_t flags = 0);
    URadioGroup(const URadioGroup& other);
    ~URadioGroup() override;

    bool addView(UView* view) override;
    bool attached(UView* parent) override;
    void update(CmObject* sender, int32_t code) override;

    // The member values in the order they joined; a view removed later stays a member.
    const CmLinkedList& getMembers() const { return members; }
    int32_t getGroupFlags() const { return groupFlags; }

private:
    CmLinkedList members;
    int32_t groupFlags = 0;
};

class URadioGroupControl : public UControl
{
    CM_DECLARE_CLASS(URadioGroupControl, UControl)

public:
    static constexpr int32_t kColumn = 0x100;
    static constexpr int32_t kRow = 0x200;

    // Where one button goes and what it is titled.
    struct ButtonCell
    {
        URect rect;
        FString title;
    };

    // Without a value the group gets an empty string list of its own.
    URadioGroupControl(const URect& size, int16_t flags, UValue* value, UBitmapCollection* bitmaps);
    // No buttons and an empty rectangle; without a value a fresh 0..1 integer value.
    explicit URadioGroupControl(UValue* value = nullptr);
    URadioGroupControl(const URadioGroupControl& other);
    ~URadioGroupControl() override;

    void update(CmObject* sender, int32_t code) override;

    // The N-th sub-view that is a control.
    UControl* getButton(int32_t n);
    // The first control sub-view whose value has the tag.
    UControl* findButtonByTag(int32_t tag);
    // Adds a button: the group follows its value.
    void addButton(UControl* button);
    // One cell per index of the value, each the control's height (or, in a
    // row, width) shared out, titled with the value's text at that index; an
    // empty value has none. The value's index is the same afterwards.
    void getButtonCells(std::vector<ButtonCell>& cells);

    int32_t getGroupFlags() const { return groupFlags; }
    UBitmapCollection* getBitmaps() const { return bitmaps; }

private:
    int32_t indexOfButtonValue(CmObject* buttonValue);

    int32_t groupFlags = 0;
    UBitmapCollection* bitmaps = nullptr;
};

class URadioValueGroup : public CmObject, public IController
{
    CM_DECLARE_CLASS(URadioValueGroup, CmObject)

public:
    static constexpr int32_t kIndexTag = 100;

    // Reference counting and messages are the object's; through the
    // controller face they keep the interface's answers.
    using CmObject::addRef;
    using CmObject::release;
    using CmObject::notify;

    URadioValueGroup();
    // The copy holds the same members and an index value of its own.
    URadioValueGroup(const URadioValueGroup& other);
    ~URadioValueGroup() override;

    void update(CmObject* sender, int32_t code) override;
    // "index" gives the index value; a decimal number the member at that index.
    UValue* getParameter(const char* name) override;

    // Takes a reference; the name (or the member's index as text) becomes
    // the index value's entry for it.
    UValue* addValue(UValue* value, const char* name);

    UStringListValue* getIndexValue() const { return indexValue; }
    const CmLinkedList& getMembers() const { return members; }

private:
    CmLinkedList members;
    UStringListValue* indexValue = nullptr;
};
