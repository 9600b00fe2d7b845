#pragma once
// Custom view settings with the "extended" style: every item has an on/off
// value controls bind to ("customview.visible." and the item's name), item
// names answer skin conditions, items can be application commands with
// default keys, arranged in nested groups or shown floating, and the
// window's position is remembered. Their menu comes through the framework's
// context menu message.

#include <cstdint>
#include <vector>

#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/window/UKeyCode.h"

class UCustomGroupView;
class UValue;
class UWindow;

class UCustomSettingsGroup : public CmObject
{
    CM_DECLARE_CLASS(UCustomSettingsGroup, CmObject)

public:
    static constexpr uint16_t kVertical = 0x1;

    UCustomSettingsGroup(const char* name = nullptr, const char* parent = nullptr, uint32_t attachment = 0,
                         uint16_t style = 0)
        : name(name ? name : ""), parent(parent ? parent : ""), attachment(attachment), style(style)
    {
    }
    UCustomSettingsGroup(const UCustomSettingsGroup& other) = default;

    const FString& getName() const { return name; }
    const FString& getParentName() const { return parent; }
    uint32_t getAttachment() const { return attachment; }
    uint16_t getStyle() const { return style; }
    UCustomGroupView* getGroupView() const { return groupView; }
    void setGroupView(UCustomGroupView* view) { groupView = view; }

private:
    FString name;
    FString parent;
    uint32_t attachment;
    UCustomGroupView* groupView = nullptr;
    uint16_t style;
};

class UExtCustomSettingsItem : public UCustomSettingsItem
{
    CM_DECLARE_CLASS(UExtCustomSettingsItem, UCustomSettingsItem)

public:
    UExtCustomSettingsItem(const char* name = nullptr, const char* title = nullptr, const char* condition = nullptr,
                           uint16_t style = 0);
    // The copy has a value of its own and no view.
    UExtCustomSettingsItem(const UExtCustomSettingsItem& other);
    UExtCustomSettingsItem& operator=(const UExtCustomSettingsItem&) = delete;
    ~UExtCustomSettingsItem() override;

    const FString& getGroup() const { return group; }
    void setGroup(const char* text) { group.assign(text ? text : ""); }
    const FString& getCommand() const { return command; }
    void setCommand(const char* text) { command.assign(text ? text : ""); }
    const UKeyCode& getKey() const { return key; }
    void setKey(const UKeyCode& k) { key = k; }
    UValue* getValue() const { return value; }
    // Not counted: the view's parent holds it.
    UView* getView() const { return view; }
    void setView(UView* v) { view = v; }
    bool isSizable() const { return getStyle() & kSizable; }
    bool isFloating() const { return getStyle() & kFloating; }

private:
    FString group;
    UView* view = nullptr;
    FString command;
    UKeyCode key;
    UValue* value = nullptr;
};

class UExtCustomViewSettings : public UCustomViewSettings
{
    CM_DECLARE_CLASS(UExtCustomViewSettings, UCustomViewSettings)

public:
    static constexpr const char* kVisiblePrefix = "customview.visible.";
    static constexpr int32_t kVisiblePrefixLength = 19;
    static constexpr int32_t kValueTag = 10000;
    static constexpr const char* kWindowPosKey = "WindowPos";

    UExtCustomViewSettings(const char* name = nullptr, const char* title = nullptr, const char* category = nullptr);
    UExtCustomViewSettings(const UExtCustomViewSettings& other);
    UExtCustomViewSettings& operator=(const UExtCustomViewSettings&) = delete;
    ~UExtCustomViewSettings() override;

    bool registerCommands() override;
    void resetView() override;
    void restoreSetup() override;
    void storeSetup() override;
    void buildItems() override;
    void setItemVisible(UCustomSettingsItem* item, bool show) override;
    bool getItemKey(UCustomSettingsItem* item, UKeyCode& out) override;
    void updateValues() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    const FString& getCategory() const { return category; }
    // The list holds one reference on each group; the caller's moves in.
    const std::vector<UCustomSettingsGroup*>& getGroups() const { return groups; }
    void appendGroup(UCustomSettingsGroup* group);
    UCustomSettingsGroup* findGroup(const char* name) const;
    int32_t visibleIndexInGroup(UExtCustomSettingsItem* item) const;
    UExtCustomSettingsItem* extItem(UCustomSettingsItem* item) const;
    // A window whose top-left corner lies on no monitor (one that has gone,
    // or a damaged setting) is moved back onto the screen.
    static void keepOnScreen(UWindow* window);

protected:
    int32_t controllerNotify(FMessage& message) override;
    UValue* controllerGetParameter(const char* name) override;
    bool controllerCheckCondition(const char* name) override;
    UCustomSettingsItem* makeItem(UICustomItemElement& element) override;
    void addGroup(UIElement& element) override;
    void itemViewPlaced(UCustomSettingsItem* item, UView* view) override;

private:
    // The grouped build: one group view per group nested under the root.
    void buildGroups();
    UCustomGroupView* targetGroupView(UExtCustomSettingsItem* item) const;
    bool registeredHandler = false;
    FString category;
    std::vector<UCustomSettingsGroup*> groups;
};
