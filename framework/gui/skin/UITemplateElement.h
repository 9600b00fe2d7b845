#pragma once
// "template": a named view tree the builder makes windows and views from,
// with its window's look; and "separated": a view split by a movable
// separator. Both are view elements.

#include <cstdint>

#include "framework/gui/skin/UIViewElement.h"

class IWindowShape;

class UITemplateElement : public UIViewElement
{
public:
    ~UITemplateElement() override;

    // The view attributes, "background", "shape", "scheme", "buttons",
    // "style" (window kind and flags), "background-style", "sizelimit", "help".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // The view fields, background, shape, scheme, uint8 buttons, window
    // style, help; then the window kind, background style and size limits,
    // and the view extras.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UITemplateElement; }
    int32_t getTag() const override { return UITag::kTemplate; }

    const FString& getBackground() const { return background; }
    const FString& getShapeName() const { return shapeName; }
    const FString& getScheme() const { return scheme; }
    uint8_t getButtons() const { return buttons; }
    int32_t getWindowKind() const { return windowKind; }
    // The flags OR the kind.
    int32_t getWindowStyle() const { return windowStyle; }
    int32_t getBackgroundStyle() const { return backgroundStyle; }
    const FTypes::Rect& getSizeLimits() const { return sizeLimits; }
    const FString& getHelp() const { return help; }

    // The window shape the builder made from the "shape" resource; one
    // reference is kept.
    IWindowShape* getShape() const { return shape; }
    void setShape(IWindowShape* newShape);

protected:
    FString background;
    FString shapeName;
    FString scheme;
    uint8_t buttons = 0;
    int32_t windowKind = 0;
    int32_t windowStyle = 0;
    int32_t backgroundStyle = 0;
    FTypes::Rect sizeLimits;
    FString help;
    IWindowShape* shape = nullptr;
};

class UISeparatedElement : public UIViewElement
{
public:
    static constexpr int32_t kDefaultMinimum = 35;

    // The view attributes, "style", "bitmap", "min-topleft", "min-bottomright".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // The view fields, style, the two minimums, bitmap, then the view extras.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UISeparatedElement; }
    int32_t getTag() const override { return UITag::kSeparated; }

    int32_t getStyle() const { return style; }
    const FString& getBitmap() const { return bitmap; }
    int32_t getMinTopLeft() const { return minTopLeft; }
    int32_t getMinBottomRight() const { return minBottomRight; }

protected:
    int32_t style = 0;
    FString bitmap;
    int32_t minTopLeft = kDefaultMinimum;
    int32_t minBottomRight = kDefaultMinimum;
};
