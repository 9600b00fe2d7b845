#pragma once
// The row and column layout frames of templates: "frame", and its kinds
// "row" and "col", whose direction is told by the tag.

#include <cstdint>

#include "framework/gui/skin/UIElement.h"

class UIFrameElement : public UIElement
{
public:
    // The direction bits, never kept in the style.
    static constexpr int32_t kDirectionBits = 0x3;

    // "width", "height", "margin", "spacing" ("margin" and "spacing" default
    // to the default scheme's margin), "attach", "style", "title" (translated).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // Name, data, width, height, margin, spacing, style; then attach and title.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIFrameElement; }
    int32_t getTag() const override { return UITag::kFrame; }

    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getMargin() const { return margin; }
    int32_t getSpacing() const { return spacing; }
    int32_t getAttachment() const { return attach; }
    int32_t getStyle() const { return style; }
    const FString& getTitle() const { return title; }

protected:
    int32_t width = 0;
    int32_t height = 0;
    int32_t margin = 0;
    int32_t spacing = 0;
    int32_t attach = 0;
    int32_t style = 0;
    FString title;
};

class UIRowElement : public UIFrameElement
{
public:
    UIElement* newInstance() override { return new UIRowElement; }
    int32_t getTag() const override { return UITag::kRow; }
};

class UIColElement : public UIFrameElement
{
public:
    UIElement* newInstance() override { return new UIColElement; }
    int32_t getTag() const override { return UITag::kCol; }
};
