#pragma once
// The column set of a matrix view: "columns" and its "column" children.

#include <cstdint>

#include "framework/gui/skin/UIElement.h"

class UIColumnsElement : public UIElement
{
public:
    // "style" (the columns table), "autosave".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // Name and data; then style and autosave.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIColumnsElement; }
    int32_t getTag() const override { return UITag::kColumns; }

    int32_t getStyle() const { return style; }
    const FString& getAutoSave() const { return autoSave; }

protected:
    int32_t style = 0;
    FString autoSave;
};

class UIColumnElement : public UIElement
{
public:
    // The cell type and its options share the style word.
    static constexpr int32_t kCellBitmap = 0x10;
    static constexpr int32_t kCellOptions = 0x30000;

    // "title", "just" (left by default), "width", "minwidth", "tip",
    // "style", "disable", and "bitmap" into the data for bitmap cells.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // Name and data; then title, width, minwidth, tip, style, just, disable.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIColumnElement; }
    int32_t getTag() const override { return UITag::kColumn; }

    const FString& getTitle() const { return title; }
    int32_t getWidth() const { return width; }
    int32_t getMinWidth() const { return minWidth; }
    const FString& getTip() const { return tip; }
    int32_t getStyle() const { return style; }
    int32_t getAlignment() const { return alignment; }
    int32_t getDisable() const { return disable; }

protected:
    FString title;
    int32_t width = 0;
    int32_t minWidth = 0;
    FString tip;
    int32_t style = 0;
    int32_t alignment = 1;
    int32_t disable = 0;
};
