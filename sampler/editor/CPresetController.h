#pragma once
// What an editor page binds to offer the presets of one section of the
// preset table: a menu of the names, a name field and store/remove buttons.
// The page's callback says what applying and storing mean for its target.

#include <cstdint>
#include <memory>

#include "framework/core/CmObject.h"
#include "framework/gui/value/UValueContainer.h"

class CPresetObject;
class PresetEntry;
class PresetTable;

class IPresetList
{
public:
    virtual ~IPresetList() = default;
    virtual void destroy() { delete this; }
    virtual int32_t getSection() const = 0;
    virtual void setSection(int32_t index) = 0;
    virtual int32_t getCount() const = 0;
    virtual PresetEntry* getEntry(int32_t index) const = 0;
    // -1 when no entry has that name.
    virtual int32_t findEntry(const char* name) const = 0;
    // The new entry at the end, owning the object; null when refused.
    virtual PresetEntry* addEntry(const char* name, CPresetObject* object) = 0;
    virtual void removeEntry(int32_t index) = 0;
    virtual void setModified() = 0;
};

// The list over one section of a preset table.
class CPresetCategoryList : public IPresetList
{
public:
    CPresetCategoryList(PresetTable& table, int32_t section) : table(table), section(section) {}
    int32_t getSection() const override { return section; }
    void setSection(int32_t index) override { section = index; }
    int32_t getCount() const override;
    PresetEntry* getEntry(int32_t index) const override;
    int32_t findEntry(const char* name) const override;
    PresetEntry* addEntry(const char* name, CPresetObject* object) override;
    void removeEntry(int32_t index) override;
    void setModified() override;

private:
    PresetTable& table;
    int32_t section;
};

class IPresetCallback
{
public:
    enum Action : int32_t
    {
        kApply = 0,   // apply the entry's object to the target
        kStore = 1,   // store the target into the entry's object, creating it when needed
        kRemove = 2,  // the entry is about to be removed
    };
    virtual bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) = 0;

protected:
    ~IPresetCallback() = default;
};

class CPresetControllerBase : public CmObject
{
    CM_DECLARE_CLASS(CPresetControllerBase, CmObject)

public:
    // The controller owns the list.
    CPresetControllerBase(IPresetList* list, IPresetCallback* callback, int32_t userValue);

    virtual void setSection(int32_t index);
    virtual int32_t getCount() const;
    virtual PresetEntry* getEntry(int32_t index) const;
    virtual void storePreset();
    virtual bool selectPreset(int32_t index);
    virtual void removePreset();
    virtual void showName(const char* text) {}
    // Copies the shown name into the buffer of that size, cut at a character
    // boundary; nothing shown gives "".
    virtual void getShownName(char* buffer, int32_t size);
    virtual void updateList() {}

    // Selects without asking the callback; -1 selects nothing.
    void selectByIndex(int32_t index);
    int32_t getCurrent() const { return current; }
    IPresetList* getList() const { return list.get(); }

protected:
    // Copies share the list (destroyed with the last of them) and the callback.
    CPresetControllerBase(const CPresetControllerBase& other) = default;

    std::shared_ptr<IPresetList> list;
    IPresetCallback* callback;
    int32_t userValue;
    int32_t current = -1;
};

class CPresetController : public CPresetControllerBase, public UValueContainer
{
    CM_DECLARE_CLASS(CPresetController, CPresetControllerBase)

public:
    enum Tag : int32_t
    {
        kPresetList = 0,
        kPresetName = 1,
        kAddPreset = 2,
        kRemovePreset = 3,
    };

    CPresetController(PresetTable& table, int32_t section, IPresetCallback* callback, int32_t userValue);
    CPresetController(IPresetList* list, IPresetCallback* callback, int32_t userValue);
    CPresetController(const CPresetController& other);
    CPresetController& operator=(const CPresetController&) = delete;

    void showName(const char* text) override;
    void getShownName(char* buffer, int32_t size) override;
    void updateList() override;
    void update(CmObject* sender, int32_t code) override;

    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }
    int32_t notify(FMessage& message) override { return CmObject::notify(message); }

private:
    void makeValues();
};
