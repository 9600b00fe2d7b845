#pragma once
// The container and display elements of the skin language: labels, text
// views, images, decorations, links, graphics views, expandable and
// extensible views, row/column layouts and racks, multi-panes, list boxes and
// matrices, custom views, scroll displays. Each keeps what its attributes
// say; the view builder makes its view from it.
//
// Every binary form is the view fields, the element's own fields, then the
// view extras. Beyond the older forms they also carry the decor's colour
// text, the scroll display's bitmap font, and the layouts' spacing (with a
// spacing expression not evaluated yet), so a cached element builds as its
// XML does.

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/gui/skin/UIViewElement.h"

class UBrush;

class UILabelElement : public UIViewElement
{
public:
    static constexpr int32_t kAutoWidth = 0x1;

    // "just" (left without a word), "style".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UILabelElement; }
    int32_t getTag() const override { return UITag::kLabel; }

    int32_t getAlignment() const { return alignment; }
    int32_t getStyle() const { return style; }

private:
    int32_t alignment = 1;
    int32_t style = 0;
};

class UITextViewElement : public UIViewElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UITextViewElement; }
    int32_t getTag() const override { return UITag::kTextView; }

    int32_t getAlignment() const { return alignment; }

private:
    int32_t alignment = 1;
};

class UIImageElement : public UIViewElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // A bitmap name is needed.
    bool isValid() override { return !bitmap.isEmpty(); }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIImageElement; }
    int32_t getTag() const override { return UITag::kImage; }

    const FString& getBitmap() const { return bitmap; }
    int32_t getStyle() const { return style; }

private:
    FString bitmap;
    int32_t style = 0;
};

class UIDecorElement : public UIViewElement
{
public:
    static constexpr int32_t kRefreshColor = 0x1;

    UIDecorElement() = default;
    UIDecorElement(const UIDecorElement&) = delete;
    UIDecorElement& operator=(const UIDecorElement&) = delete;
    ~UIDecorElement() override;

    // "style" (first frame word), "mode", "bgcolor" (kept as text and as a brush).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIDecorElement; }
    int32_t getTag() const override { return UITag::kDecor; }

    int32_t getFrameStyle() const { return frameStyle; }
    int32_t getMode() const { return mode; }
    const FString& getColorText() const { return colorText; }
    // Null without a "bgcolor" that names a colour.
    UBrush* getBackground() const { return background; }

private:
    void setBackground(UBrush* brush);

    int32_t frameStyle = 0;
    int32_t mode = 0;
    FString colorText;
    UBrush* background = nullptr;
};

class UILinkElement : public UIViewElement
{
public:
    // "href", translated like the title.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // A link target or a name to ask for one is needed.
    bool isValid() override { return !href.isEmpty() || !name.isEmpty(); }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UILinkElement; }
    int32_t getTag() const override { return UITag::kLink; }

    const FString& getHref() const { return href; }

private:
    FString href;
};

class UIGraphicsElement : public UIViewElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // A script name is needed.
    bool isValid() override { return !script.isEmpty(); }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIGraphicsElement; }
    int32_t getTag() const override { return UITag::kGraphics; }

    const FString& getScript() const { return script; }

private:
    FString script;
};

class UIExpandableElement : public UIViewElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIExpandableElement; }
    int32_t getTag() const override { return UITag::kExpandable; }

    int32_t getStyle() const { return style; }
    const FString& getExpandTemplate() const { return expandTemplate; }
    const FString& getId() const { return id; }

private:
    int32_t style = 0;
    FString expandTemplate;
    FString id;
};

class UIExtensibleElement : public UIViewElement
{
public:
    static constexpr int32_t kSideBits = 0x78;

    // "style" (first side word, then options), "base", "extension".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // Both templates and a style are needed.
    bool isValid() override { return !base.isEmpty() && !extension.isEmpty() && style != 0; }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIExtensibleElement; }
    int32_t getTag() const override { return UITag::kExtensible; }

    int32_t getStyle() const { return style; }
    const FString& getBase() const { return base; }
    const FString& getExtension() const { return extension; }

private:
    int32_t style = 0;
    FString base;
    FString extension;
};

// The margins and spacings of a row/column layout: "spacing" as four
// numbers, or an expression kept until the resolve pass.
struct UILayoutSpacing
{
    int32_t marginX = 0;
    int32_t marginY = 0;
    int32_t spacingX = 0;
    int32_t spacingY = 0;
    FString pending;

    void read(const CmArray& attributes);
    void write(CmArray& attributes) const;
    // The pending text evaluated for the element, then cleared either way.
    void resolve(UIViewElement* element);
    bool load(FStream& stream);
    bool save(FStream& stream) const;
};

class UIRowColumnElement : public UIViewElement
{
public:
    static constexpr int32_t kVertical = 0x2;

    // "style", "spacing", and "rowheight" when vertical, else "colwidth".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // The spacing expression, then the position and the children.
    void resolve() override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIRowColumnElement; }
    int32_t getTag() const override { return UITag::kRowCol; }

    int32_t getStyle() const { return style; }
    const UILayoutSpacing& getSpacing() const { return spacing; }
    int32_t getCellSize() const { return cellSize; }

private:
    int32_t style = 0;
    UILayoutSpacing spacing;
    int32_t cellSize = -1;
};

class UIRackElement : public UIRowColumnElement
{
public:
    UIElement* newInstance() override { return new UIRackElement; }
    int32_t getTag() const override { return UITag::kRack; }
};

class UICustomViewElement : public UIViewElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void resolve() override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UICustomViewElement; }
    int32_t getTag() const override { return UITag::kCustomView; }

    const UILayoutSpacing& getSpacing() const { return spacing; }

private:
    UILayoutSpacing spacing;
};

class UIMultiPaneElement : public UIViewElement
{
public:
    static constexpr int32_t kHideFrame = 0x8;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIMultiPaneElement; }
    int32_t getTag() const override { return UITag::kMultiPane; }

    int32_t getStyle() const { return style; }
    int32_t getTabWidth() const { return tabWidth; }

private:
    // A new element holds the bottom tabs until "style" is read.
    int32_t style = 2;
    int32_t tabWidth = -1;
};

class UIListBoxElement : public UIViewElement
{
public:
    // "style": the frame words and the list words of one text.
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIListBoxElement; }
    int32_t getTag() const override { return UITag::kListBox; }

    int32_t getStyle() const { return style; }

private:
    int32_t style = 0;
};

// Its "columns" and "column" children describe the matrix's columns.
class UIMatrixElement : public UIListBoxElement
{
public:
    UIElement* newInstance() override { return new UIMatrixElement; }
    int32_t getTag() const override { return UITag::kMatrix; }
};

class UIScrollDisplayElement : public UIViewElement
{
public:
    // "bitmapfont", "step", "distance", "modeval", "rate" (decimal or "#" hexadecimal).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIScrollDisplayElement; }
    int32_t getTag() const override { return UITag::kScrollDisplay; }

    const FString& getBitmapFont() const { return bitmapFont; }
    int32_t getStep() const { return step; }
    int32_t getDistance() const { return distance; }
    const FString& getModeValue() const { return modeValue; }
    int32_t getRate() const { return rate; }

private:
    FString bitmapFont;
    int32_t step = 1;
    int32_t distance = 0;
    FString modeValue;
    // A new element runs at 150 until "rate" is read.
    int32_t rate = 150;
};
