#pragma once
// A preset list of the pool put in front of the user: the value's integer is
// the global index of the chosen preset (the list's own presets, then those
// of its sub-lists breadth first). Choosing an index applies the preset;
// the value also stores the current state as a new preset, removes and
// renames presets, and lists the entries of menu hooks after the presets.
//
// It works for an owner, which makes and applies the data of presets from a
// context, or on a target object, whose attribute snapshot or clone becomes
// a preset's data and which a chosen preset replaces.

#include <cstdint>

#include "framework/core/FPresetPointer.h"
#include "framework/core/FString.h"
#include "framework/core/FUID.h"
#include "framework/gui/value/UValue.h"

class FPresetList;
class UHostList;
class UMenu;
class UPoint;

class IPresetListOwner
{
public:
    // A new data object with a reference for the caller, or null.
    virtual CmObject* createPresetData(CmObject* context) = 0;
    virtual void applyPresetData(CmObject* context, CmObject* data) = 0;

protected:
    ~IPresetListOwner() = default;
};

class IPresetNameProvider
{
public:
    // False cancels.
    virtual bool getPresetName(CmObject* target, FString& name) = 0;

protected:
    ~IPresetNameProvider() = default;
};

class IPresetMenuHook : public FUnknown
{
public:
    static constexpr FUID kIID{0x5D7CEF77, 0x3A1048BE, 0xB6E0C914, 0x9579F055};

    virtual ~IPresetMenuHook() = default;
    virtual int32_t getItemCount() = 0;
    virtual const char* getItemTitle(int32_t index) = 0;
    virtual bool executeItem(int32_t index, CmObject* context, IPresetListOwner* owner) = 0;
};

class UPresetListValue : public UValue
{
    CM_DECLARE_REGISTERED_CLASS(UPresetListValue, UValue)

public:
    // The value's flag that makes an owner create a new preset's data from its name.
    static constexpr uint32_t kDataFromName = 0x1000000;

    // checkPresetName's answers besides a position to overwrite.
    static constexpr int32_t kNameFree = -1;
    static constexpr int32_t kNameCancel = -2;
    static constexpr int32_t kNameAskAgain = -3;

    // Only the value part; no list.
    UPresetListValue();
    UPresetListValue(CmObject* context, FPresetList* list, IPresetListOwner* owner);
    UPresetListValue(CmObject* target, FPresetList* list, int16_t dataMode);
    UPresetListValue(const UPresetListValue& other);
    ~UPresetListValue() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override { return currentIndex; }
    int32_t getMin() const override;
    int32_t getMax() const override;
    void toString(FString& out) const override;
    void setText(const char* text) override;

    virtual bool storePreset(const char* title);
    virtual bool removePreset();
    virtual bool renamePreset();
    virtual bool canRenamePreset();

    // Renames the current preset; the list's answer.
    bool renameCurrentPreset(const char* text);
    // Takes a reference on the hook object.
    void addHook(FUnknown* hook);
    bool getCurrentPreset(FPresetList*& list, int32_t& localIndex) const;
    // With the current index checked; the caller releases it.
    UMenu* createPresetMenu();
    // The data of the preset chosen from a popup of the list, or null.
    static CmObject* choosePreset(const UPoint& where, FPresetList* list);

    // The addressing of every preset of a list and its sub-lists.
    static int32_t countPresets(FPresetList* list);
    static bool locatePreset(FPresetList* list, int32_t index, FPresetList*& found, int32_t& localIndex);
    // -1 when the sub-list is not in the tree.
    static int32_t firstIndexOf(FPresetList* list, FPresetList* subList);
    // The menu of a list; items target the value (may be null).
    static UMenu* buildMenu(FPresetList* list, int32_t checkedIndex, CmObject* target);
    // The same entries appended to a menu of the caller's, after a separator when asked.
    static void appendPresetMenu(FPresetList* list, int32_t checkedIndex, CmObject* target, UMenu* menu,
                                 bool separatorFirst);

    // A position to overwrite, kNameFree, kNameCancel or kNameAskAgain.
    int32_t checkPresetName(FPresetList* list, const char* name, bool allowOverwrite);

    FPresetList* getPresetList() const { return list; }
    CmObject* getPresetTarget() const { return targetPointer.getPreset(); }
    int16_t getDataMode() const { return dataMode; }
    UHostList* getHookList() const { return hooks; }
    void setNameProvider(IPresetNameProvider* provider) { nameProvider = provider; }

    // How a new name is asked for; the text dialog unless replaced.
    using NamePrompt = bool (*)(const char* title, const char* prompt, const char* initial, FString& result);
    static void setNamePrompt(NamePrompt prompt);
    // The name prompt (a null title is "Type In Preset Name"); the name is
    // the proposal and, on OK, what was entered.
    static bool askName(const char* title, FString& name);

private:
    bool applyPreset(int32_t index);
    IPresetMenuHook* hookAt(int32_t index) const;
    int32_t totalCount() const { return list ? countPresets(list) : 0; }

    int32_t currentIndex = -1;
    int16_t dataMode = 2;
    FPresetPointer targetPointer;
    CmObject* context = nullptr;
    FPresetList* list = nullptr;
    IPresetListOwner* owner = nullptr;
    UHostList* hooks = nullptr;
    IPresetNameProvider* nameProvider = nullptr;
};

// Adds "Store Preset", "Remove Preset" and "Rename Preset" to the menu of a value.
class UPresetControllerHook : public CmObject, public IPresetMenuHook
{
    CM_DECLARE_CLASS(UPresetControllerHook, CmObject)

public:
    explicit UPresetControllerHook(UPresetListValue* value = nullptr) : value(value) {}
    UPresetControllerHook(const UPresetControllerHook& other) : CmObject(other), IPresetMenuHook(), value(other.value) {}

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t getItemCount() override { return 3; }
    const char* getItemTitle(int32_t index) override;
    bool executeItem(int32_t index, CmObject* context, IPresetListOwner* owner) override;

private:
    UPresetListValue* value = nullptr; // not counted
};
