#pragma once
// The elements that steer the view builder inside templates: conditional
// blocks ("variant"), scoped conditions ("set"), properties of their parent
// ("property"), loops ("for") and text variables bound to settings ("mutable").

#include "framework/gui/draw/FTypesRect.h"
#include "framework/gui/skin/UIElement.h"

// "variant" and "set": the condition text is the name.
template <int32_t Tag>
class UIConditionElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    UIElement* newInstance() override { return new UIConditionElement<Tag>; }
    int32_t getTag() const override { return Tag; }

    const FString& getCondition() const { return name; }
};

using UIVariantElement = UIConditionElement<UITag::kVariant>;
using UISetElement = UIConditionElement<UITag::kSet>;

// "property": "name" and "value", kept as name and data.
class UIPropertyElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    UIElement* newInstance() override { return new UIPropertyElement; }
    int32_t getTag() const override { return UITag::kProperty; }
};

// "for": its children once per value of the variable (the name).
class UIForElement : public UIElement
{
public:
    static constexpr int32_t kFailSkip = 0x1;
    static constexpr int32_t kFailSpace = 0x2;

    void readAttributes(const CmArray& attributes) override;
    // "variable", "range", "offset", "step", "condition", and "style" when
    // any flag is set (so a written description keeps its flags).
    void writeAttributes(CmArray& attributes) override;
    // The base form, then range, offset, step, condition and style.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIForElement; }
    int32_t getTag() const override { return UITag::kFor; }

    const FString& getVariable() const { return name; }
    // From, to.
    const FTypes::Point& getRange() const { return range; }
    const FTypes::Point& getOffset() const { return offset; }
    int32_t getStep() const { return step; }
    const FString& getCondition() const { return condition; }
    int32_t getStyle() const { return style; }

protected:
    FTypes::Point range;
    FTypes::Point offset;
    int32_t step = 1;
    FString condition;
    int32_t style = 0;
};

// "mutable": builder variables bound to settings ("|"-separated lists).
class UIMutableElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // The base form, then variable and setting.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIMutableElement; }
    int32_t getTag() const override { return UITag::kMutable; }

    const FString& getVariable() const { return variable; }
    const FString& getSetting() const { return setting; }

protected:
    FString variable;
    FString setting;
};
