#pragma once
// Preferences: user settings as the preference editor shows them. Each one
// keeps up to three copies of its setting: the live one the application uses,
// the stored one in a defaults group, and while the editor shows it an edit
// copy bound to its control (Apply copies it into the live setting).

#include <cstdint>

#include "framework/app/GModel.h"
#include "framework/gui/draw/URect.h"

class FDefaults;
class FNPath;
class UPathSelectorView;
class UValue;
class UView;

// Code 0: fill the value from the application's setting; 1: take the value
// as the application's new setting.
using GPreferenceCallback = void (*)(UValue* value, int32_t code);

class GPreference : public GModel
{
    CM_DECLARE_REGISTERED_CLASS(GPreference, GModel)

public:
    explicit GPreference(const char* title = nullptr) : GModel(title) {}
    GPreference(const GPreference& other) = default;

    virtual void resetToDefault() {}
    virtual void apply() {}
    // The control in a page, its left, top and width from the rectangle; the
    // caller owns it. Null when there is none.
    virtual UView* createControl(const URect&) { return nullptr; }
    virtual void discardControl() {}
    // A row on its folder's page (true) or an entry with a page of its own.
    virtual bool isValueItem() const { return false; }
    virtual void setSortKey(const char* text) { sortKey = text ? text : ""; }
    virtual FString getSortKey() const { return sortKey; }
    virtual void setStorage(const char* groupName, const char* keyName);
    // Group and key joined directly; false (nothing written) without a key.
    virtual bool getStorageName(FString& out) const;
    // For settings the application stores itself: only the configuration name.
    virtual void setStorageName(const char* name);
    virtual void saveDefaults() {}
    virtual void loadDefaults() {}

    const FString& getGroup() const { return group; }
    const FString& getKey() const { return key; }
    bool isShown() const { return shown; }
    void setShown(bool state) { shown = state; }

protected:
    // The group found or made in the defaults pool; null without group or key.
    FDefaults* storedGroup() const;

private:
    FString sortKey;
    FString group;
    FString key;
    bool shown = false;
};

class GPreferenceValue : public GPreference
{
    CM_DECLARE_REGISTERED_CLASS(GPreferenceValue, GPreference)

public:
    enum Type : int32_t
    {
        kCheckBox = 0,
        kTextField = 1,
        kOptionMenu = 2,
        kNumberBox = 3,
        kSliderRow = 4,
        kSliderFrame = 5,
        kButton = 6,
        kPassword = 7,
    };
    static constexpr int32_t kDefaultTag = 10000;
    static constexpr int32_t kControlTag = 20000;

    // 80 pixels, 120 with a double-byte user-interface language.
    static int32_t labelWidth;

    GPreferenceValue() = default;
    // Takes over the caller's reference on the value; null makes one by type.
    GPreferenceValue(int32_t type, const char* title, UValue* value);
    // The callback fills the value first, so the default is the application's setting now.
    GPreferenceValue(int32_t type, const char* title, GPreferenceCallback callback, int32_t tag, UValue* value);
    // Takes references of its own on the shared values.
    GPreferenceValue(const GPreferenceValue& other);
    ~GPreferenceValue() override;

    void update(CmObject* sender, int32_t code) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    void resetToDefault() override;
    void apply() override;
    UView* createControl(const URect& rect) override;
    void discardControl() override;
    bool isValueItem() const override { return true; }
    void setStorage(const char* groupName, const char* keyName) override;
    void saveDefaults() override;
    void loadDefaults() override;

    void setCallback(GPreferenceCallback newCallback, int32_t tag);
    void setUnit(const char* text) { unit = text ? text : ""; }
    void setCommandName(const char* text) { commandName = text ? text : ""; }
    bool isButton() const { return type == kButton; }
    // Toggles a check box or moves an option menu on, wrapping; -1 while the
    // editor shows the control or for other kinds.
    int step();

    UValue* getValue() const { return value; }
    UValue* getDefaultValue() const { return defaultValue; }
    UValue* getControlValue() const { return controlValue; }
    int32_t getType() const { return type; }
    GPreferenceCallback getCallback() const { return callback; }
    const FString& getUnit() const { return unit; }
    const FString& getCommandName() const { return commandName; }

protected:
    void setUp(int32_t type, UValue* value);
    // Sets a value with its target cleared, so the target does not hear of it.
    static void assignQuietly(UValue* to, UValue* from);
    void callBack(UValue* v, int32_t code) const
    {
        if (callback)
            callback(v, code);
    }

    UValue* defaultValue = nullptr;
    UValue* value = nullptr;
    UValue* controlValue = nullptr;
    int32_t type = kCheckBox;
    GPreferenceCallback callback = nullptr;
    FString unit;
    FString commandName;
};

class GPrefBoolValue : public GPreferenceValue
{
    CM_DECLARE_REGISTERED_CLASS(GPrefBoolValue, GPreferenceValue)

public:
    GPrefBoolValue() = default;
    GPrefBoolValue(const char* title, bool* flag);
    GPrefBoolValue(const GPrefBoolValue& other) = default;

    void update(CmObject* sender, int32_t code) override;
    // "State" 1 or 0.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    UView* createControl(const URect& rect) override;
    void setStorage(const char* groupName, const char* keyName) override;
    void saveDefaults() override;
    void loadDefaults() override;

    bool* getFlag() const { return flag; }

private:
    bool* flag = nullptr;
};

class GPathPreference : public GPreference
{
    CM_DECLARE_REGISTERED_CLASS(GPathPreference, GPreference)

public:
    GPathPreference() = default;
    // Shares the path (a reference taken) and keeps a copy of it as the default.
    GPathPreference(const char* title, FNPath* path);
    GPathPreference(const GPathPreference& other);
    ~GPathPreference() override;

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // Unlike a value, the reset changes the live path at once.
    void resetToDefault() override;
    void apply() override;
    UView* createControl(const URect& rect) override;
    void discardControl() override { control = nullptr; }
    bool isValueItem() const override { return true; }
    void setStorage(const char* groupName, const char* keyName) override;
    void saveDefaults() override;
    void loadDefaults() override;

    FNPath* getPath() const { return path; }
    FNPath* getDefaultPath() const { return defaultPath; }
    UPathSelectorView* getControl() const { return control; }

private:
    FNPath* path = nullptr;
    FNPath* defaultPath = nullptr;
    UPathSelectorView* control = nullptr;
};
