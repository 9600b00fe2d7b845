#pragma once
// The settings of user-configurable custom views: "customsettings" with its
// "customitem" and "customgroup" children, and the layout items that
// custom settings sharing a name prefix yield.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/window/UKeyCode.h"

class CmContainer;
class UIDescription;

class UICustomSettingsElement : public UIElement
{
public:
    static constexpr int32_t kDefault = 0x100;

    // "title" (as written, not translated), "style", "category".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // Name, data, style, title, category.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UICustomSettingsElement; }
    int32_t getTag() const override { return UITag::kCustomSettings; }

    int32_t getStyle() const { return style; }
    const FString& getTitle() const { return title; }
    const FString& getCategory() const { return category; }

protected:
    int32_t style = 0;
    FString title;
    FString category;
};

class UICustomItemElement : public UIElement
{
public:
    // "title" (translated), "style", "group", "condition", "command",
    // "alternative", "shortcut".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // Name, data, style, title, group, condition; then command, alternative
    // and the shortcut (character, code and modifiers as one int32).
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UICustomItemElement; }
    int32_t getTag() const override { return UITag::kCustomItem; }

    const FString& getTitle() const { return title; }
    const FString& getAlternative() const { return alternative; }
    const FString& getGroup() const { return group; }
    int32_t getStyle() const { return style; }
    const FString& getCondition() const { return condition; }
    const FString& getCommand() const { return command; }
    const UKeyCode& getShortcut() const { return shortcut; }

protected:
    FString title;
    FString alternative;
    FString group;
    int32_t style = 0;
    FString condition;
    FString command;
    UKeyCode shortcut;
};

class UICustomGroupElement : public UIElement
{
public:
    // "parent", "style", "attach".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // Name, data, style, parent; then the attach flags.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UICustomGroupElement; }
    int32_t getTag() const override { return UITag::kCustomGroup; }

    const FString& getParentName() const { return parentName; }
    int32_t getStyle() const { return style; }
    int32_t getAttachment() const { return attach; }

protected:
    FString parentName;
    int32_t style = 0;
    int32_t attach = 0;
};

// One layout a set of custom settings offers: its settings' name, title
// and whether it is the default layout.
class UCustomLayoutItem : public CmObject
{
    CM_DECLARE_CLASS(UCustomLayoutItem, CmObject)

public:
    static constexpr int32_t kDefaultLayout = 2;

    UCustomLayoutItem(const char* name = nullptr, const char* title = nullptr)
        : name(name ? name : ""), title(title ? title : "")
    {
    }
    UCustomLayoutItem(const UCustomLayoutItem& other) = default;

    const FString& getName() const { return name; }
    const FString& getTitle() const { return title; }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }

private:
    FString name;
    FString title;
    int32_t flags = 0;
};

// Appends a new item for each "customsettings" element among the
// description's resources whose name begins with the prefix, in resource
// order (title translated while the skin's translate option is set, the
// default flag from the "default" style); answers how many were added.
int32_t collectCustomLayoutItems(UIDescription& description, const char* prefix, CmContainer& items);
