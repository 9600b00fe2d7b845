#pragma once
// The control elements of the skin language and the displays built like them:
// buttons, switches, check boxes, radio buttons and groups, scroll bars,
// sliders, knobs, the text-like controls, up-down boxes, path selectors, text
// editors, hover pads, size handles, aligning and alternative views, bitmap scales, bitmap
// displays and progress bars. Each keeps what its attributes say; the view
// builder makes its control from it.
//
// Every binary form is the view fields, the element's own fields, then the
// view extras; a few forms carry what an XML element has beyond the older
// forms (the slider's bitmap, the switch's offset, the option menu's popup
// rectangle, the progress bar's style), so a cached element builds as its XML does.

#include <cstdint>

#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/UITextElement.h"

// Tags whose element keeps only the view fields.
template <int32_t Tag>
class UIPlainViewElement : public UIViewElement
{
public:
    UIElement* newInstance() override { return new UIPlainViewElement; }
    int32_t getTag() const override { return Tag; }
};

using UIButtonElement = UIPlainViewElement<UITag::kButton>;
using UIRadioButtonElement = UIPlainViewElement<UITag::kRadioButton>;
using UIBitmapRadioButtonElement = UIPlainViewElement<UITag::kBitmapRadioButton>;
using UISizeHandleElement = UIPlainViewElement<UITag::kSizeHandle>;

// Tags whose element adds one style word: the OR of the words of one word
// table, or the default when no word is found.
template <int32_t Tag, int32_t Table, int32_t DefaultStyle = 0>
class UIStyledViewElement : public UIViewElement
{
public:
    UIStyledViewElement() : style(DefaultStyle) {}

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIStyledViewElement; }
    int32_t getTag() const override { return Tag; }

    int32_t getStyle() const { return style; }

private:
    int32_t style;
};

using UIAlignElement = UIStyledViewElement<UITag::kAlign, 31, 3>;
using UIAlternativeElement = UIStyledViewElement<UITag::kAlternative, 32>;
using UIUpDownBoxElement = UIStyledViewElement<UITag::kUpDownBox, 17>;
using UIHoverPadElement = UIStyledViewElement<UITag::kHoverPad, 33>;
using UIProgressBarElement = UIStyledViewElement<UITag::kProgressBar, 36>;

// The text-like controls whose "style" adds the words of one more table
// (none: -1) to the text style words.
template <int32_t Tag, int32_t Table>
class UITextKindElement : public UITextElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    UIElement* newInstance() override { return new UITextKindElement; }
    int32_t getTag() const override { return Tag; }
};

using UIEditElement = UITextKindElement<UITag::kEdit, 15>;
using UIValueBoxElement = UITextKindElement<UITag::kValueBox, 16>;
using UIRationalBoxElement = UITextKindElement<UITag::kRationalBox, -1>;
using UIOptionToggleElement = UITextKindElement<UITag::kOptToggle, -1>;

class UIOptionMenuElement : public UITextElement
{
public:
    static constexpr int32_t kPopDown = 0x10000;

    // The text attributes, the menu words ("popdown" also when the text names
    // neither "popdown" nor "nopopdown"), "popup-size".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIOptionMenuElement; }
    int32_t getTag() const override { return UITag::kOptMenu; }
    int32_t getDefaultAlignment() const override { return 1; }

    const FTypes::Rect& getPopupRect() const { return popupRect; }

private:
    FTypes::Rect popupRect;
};

class UIBitmapTextElement : public UITextElement
{
public:
    static constexpr int32_t kRotationBits = 0x78000;

    // The text attributes, the first rotation word, "bitmapfont".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIBitmapTextElement; }
    int32_t getTag() const override { return UITag::kBitmapText; }

    const FString& getBitmapFont() const { return bitmapFont; }

private:
    FString bitmapFont;
};

class UIHelpButtonElement : public UIViewElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIHelpButtonElement; }
    int32_t getTag() const override { return UITag::kHelpButton; }

    const FString& getLocator() const { return locator; }

private:
    FString locator;
};

class UISwitchElement : public UIViewElement
{
public:
    static constexpr int32_t kHandlerCount = 6;
    static constexpr int32_t kModeMask = 0xFF;
    static constexpr int32_t kSchemeOption = 0x8000;
    static constexpr int32_t kActionOption = 0x10000;

    // "style" (mode word, then options; onoff without the attribute), "just",
    // "bitmap", "icon", "blink", the six handlers, "offset".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UISwitchElement; }
    int32_t getTag() const override { return UITag::kSwitch; }

    // "onMouseover", "onMouseout", "onMousedown", "onMouseup", "onSwitchon", "onSwitchoff".
    static const char* getHandlerName(int32_t index);

    int32_t getStyle() const { return style; }
    int32_t getAlignment() const { return alignment; }
    const FString& getBitmap() const { return bitmap; }
    const FString& getIcon() const { return icon; }
    const FString& getBlink() const { return blink; }
    const FTypes::Point& getOffset() const { return offset; }
    const FString& getHandler(int32_t index) const;
    bool hasHandlers() const;

private:
    int32_t style = 1;
    int32_t alignment = 0;
    FString bitmap;
    FString icon;
    FString blink;
    FTypes::Point offset;
    FString handlers[kHandlerCount];
};

class UICheckBoxElement : public UIViewElement
{
public:
    static constexpr int32_t kCross = 0x1, kRadio = 0x2, kUseFont = 0x4, kPush = 0x8;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UICheckBoxElement; }
    int32_t getTag() const override { return UITag::kCheckBox; }

    int32_t getStyle() const { return style; }
    const FString& getBitmap() const { return bitmap; }

private:
    int32_t style = 0;
    FString bitmap;
};

class UIRadioGroupElement : public UIViewElement
{
public:
    static constexpr int32_t kVertical = 1, kHorizontal = 2;

    // "align", "style", "spacing", "bitmaps".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIRadioGroupElement; }
    int32_t getTag() const override { return UITag::kRadioGroup; }

    int32_t getOrientation() const { return orientation; }
    int32_t getStyle() const { return style; }
    int32_t getSpacing() const { return spacing; }
    const FString& getBitmaps() const { return bitmaps; }

private:
    int32_t orientation = 0;
    int32_t style = 0;
    int32_t spacing = 0;
    FString bitmaps;
};

class UIScrollBarElement : public UIViewElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIScrollBarElement; }
    int32_t getTag() const override { return UITag::kScrollBar; }

    int32_t getStyle() const { return style; }
    const FString& getBitmaps() const { return bitmaps; }

private:
    int32_t style = 0;
    FString bitmaps;
};

// The bitmap names and offset that sliders, knobs and bitmap scales share.
struct UIBitmapParts
{
    FString bitmap;
    FString handle;
    FString background;
    FTypes::Point offset;
};

class UISliderElement : public UIViewElement
{
public:
    // "style" (orientation and option words), "bitmap", "handle",
    // "background", "offset", "stripcolor".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UISliderElement; }
    int32_t getTag() const override { return UITag::kSlider; }

    int32_t getStyle() const { return style; }
    const UIBitmapParts& getParts() const { return parts; }
    const UColor& getStripColor() const { return stripColor; }

private:
    // A new element holds the horizontal style until "style" is read.
    int32_t style = 8;
    UIBitmapParts parts;
    UColor stripColor;
};

class UIKnobElement : public UIViewElement
{
public:
    // "knobmode" (process-wide, not kept), "bitmap"; "handle", "background"
    // and "offset" only without "bitmap"; "style".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIKnobElement; }
    int32_t getTag() const override { return UITag::kKnob; }

    int32_t getStyle() const { return style; }
    const UIBitmapParts& getParts() const { return parts; }

private:
    int32_t style = 0;
    UIBitmapParts parts;
};

// Tags whose element adds the words of one table and a "bgcolor" kept as a colour.
template <int32_t Tag, int32_t Table>
class UIColouredViewElement : public UIViewElement
{
public:
    UIColouredViewElement() = default;
    UIColouredViewElement(const UIColouredViewElement&) = delete;
    UIColouredViewElement& operator=(const UIColouredViewElement&) = delete;
    ~UIColouredViewElement() override;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIColouredViewElement; }
    int32_t getTag() const override { return Tag; }

    int32_t getStyle() const { return style; }
    // Null without a "bgcolor" that names a colour.
    const UColor* getBackgroundColor() const { return background; }

private:
    void setBackgroundColor(const UColor* colour);

    int32_t style = 0;
    UColor* background = nullptr;
};

using UIPathSelectorElement = UIColouredViewElement<UITag::kPathSelector, 46>;
using UITextEditorElement = UIColouredViewElement<UITag::kTextEditor, 40>;

class UIBitmapScaleElement : public UIViewElement
{
public:
    // "maximum", "style", "bitmap", "segmentsize", "background", "offset".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // Both bitmap names are needed.
    bool isValid() override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIBitmapScaleElement; }
    int32_t getTag() const override { return UITag::kBitmapScale; }

    const FString& getMaximum() const { return maximum; }
    int32_t getStyle() const { return style; }
    int32_t getSegmentSize() const { return segmentSize; }
    const UIBitmapParts& getParts() const { return parts; }

private:
    FString maximum;
    int32_t style = 0;
    int32_t segmentSize = 1;
    UIBitmapParts parts;
};

class UIBitmapDisplayElement : public UIViewElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // A bitmap name is needed.
    bool isValid() override { return !bitmap.isEmpty(); }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIBitmapDisplayElement; }
    int32_t getTag() const override { return UITag::kBitmapDisplay; }

    const FString& getBitmap() const { return bitmap; }
    int32_t getStyle() const { return style; }

private:
    FString bitmap;
    int32_t style = 0;
};
