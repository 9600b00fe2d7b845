#pragma once
// The resource elements of a skin description: files of the skin (bitmaps and
// the kinds made from them, cursors, presets), bitmap collections, window
// shapes with their areas, animations and bitmap fonts. Each reads and writes
// its attributes and its binary form for the compiled-skin cache; the drawing
// objects made from them are kept here once made (UIResourceObjects.h).

#include <cstdint>

#include "framework/gui/draw/FTypesRect.h"
#include "framework/gui/skin/UIElement.h"

class IWindowShape;
class UBitmap;
class UBitmapCollection;
class UBitmapFont;
class UColor;
class UCursor;
class UDIBitmap;
class UFont;

// "resources": the section that holds the resources, in name order.
class UIResourcesElement : public UIElement
{
public:
    UIElement* newInstance() override { return new UIResourcesElement; }
    int32_t getTag() const override { return UITag::kResources; }
};

// "res": a named file of the skin.
class UIResourceElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool isValid() override { return !path.isEmpty(); }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIResourceElement; }
    int32_t getTag() const override { return UITag::kRes; }

    const FString& getPath() const { return path; }
    void setPath(const char* text) { path.assign(text ? text : ""); }

protected:
    FString path;
};

// "bitmap": an image file of the skin, with an optional mask colour and
// constant alpha; the base of the kinds derived from a bitmap.
class UIBitmapElement : public UIResourceElement
{
public:
    // The "RBMP" marker in front of an embedded bitmap record.
    static constexpr int32_t kEmbeddedBitmapMarker = 0x504D4252;

    UIBitmapElement() = default;
    ~UIBitmapElement() override;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIBitmapElement; }
    int32_t getTag() const override { return UITag::kBitmap; }

    // Null without a mask colour.
    UColor* getMask() const { return mask; }
    void setMask(const UColor* colour);
    // -1 for none.
    int16_t getAlpha() const { return alpha; }
    void setAlpha(int16_t value) { alpha = value; }

    // The drawing object made from the element (borrowed), or null.
    UBitmap* getBitmap() const { return bitmap; }
    // Releases the held object and keeps `b` with a reference of its own.
    void setBitmap(UBitmap* b);
    // Lets go of the object without releasing it (its owner is destroying it).
    void forgetBitmap() { bitmap = nullptr; }

protected:
    UColor* mask = nullptr;
    int16_t alpha = -1;
    UBitmap* bitmap = nullptr;
};

// "filmstrip": a bitmap of several frames.
class UIFilmStripElement : public UIBitmapElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool isValid() override { return !path.isEmpty() && frameCount > 0; }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIFilmStripElement; }
    int32_t getTag() const override { return UITag::kFilmstrip; }

    int32_t getFrameCount() const { return frameCount; }
    int32_t getDefaultFrame() const { return defaultFrame; }
    // 0 vertical, 1 horizontal.
    int32_t getFrameAlignment() const { return frameAlignment; }
    int32_t getInterval() const { return interval; }

protected:
    int32_t frameCount = 0;
    int32_t defaultFrame = 0;
    int32_t frameAlignment = 0;
    int32_t interval = 100;
};

// "dbitmap": a bitmap stretched around a centre part.
class UIDynamicBitmapElement : public UIBitmapElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIDynamicBitmapElement; }
    int32_t getTag() const override { return UITag::kDBitmap; }

    int32_t getStyle() const { return style; }
    const FTypes::Rect& getCenter() const { return center; }

protected:
    int32_t style = 0;
    FTypes::Rect center;
};

// "themebitmap": a bitmap recoloured by a colour-theme group.
class UIThemeBitmapElement : public UIBitmapElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIThemeBitmapElement; }
    int32_t getTag() const override { return UITag::kThemeBitmap; }

    const FString& getGroup() const { return group; }

protected:
    FString group;
};

// "section": a rectangle cut out of a bitmap.
class UISectionElement : public UIBitmapElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool isValid() override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UISectionElement; }
    int32_t getTag() const override { return UITag::kSection; }

    const FTypes::Rect& getSection() const { return section; }

protected:
    FTypes::Rect section;
};

// "collection": bitmaps used as one collection.
class UICollectionElement : public UIElement
{
public:
    ~UICollectionElement() override;
    UIElement* newInstance() override { return new UICollectionElement; }
    int32_t getTag() const override { return UITag::kCollection; }

    UBitmapCollection* getCollection() const { return collection; }
    // Keeps the collection with a reference of its own.
    void setCollection(UBitmapCollection* c);

protected:
    UBitmapCollection* collection = nullptr;
};

// "cursor": an image file made into a mouse cursor.
class UICursorElement : public UIResourceElement
{
public:
    ~UICursorElement() override;
    void readAttributes(const CmArray& attributes) override;
    UIElement* newInstance() override { return new UICursorElement; }
    int32_t getTag() const override { return UITag::kCursor; }

    UCursor* getCursor() const { return cursor; }
    void setCursor(UCursor* c);

protected:
    UCursor* cursor = nullptr;
};

// "animation": keeps every attribute for the animation made from it.
class UIAnimationElement : public UIElement
{
public:
    ~UIAnimationElement() override;
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIAnimationElement; }
    int32_t getTag() const override { return UITag::kAnimation; }
    const CmArray* getKeptAttributes() const override { return attributes; }

    uint16_t getMode() const { return mode; }
    bool getAnimationBitmapName(FString& out) const;
    bool getAnimationClassName(FString& out) const;

protected:
    uint16_t mode = 0;
    CmArray* attributes = nullptr;
};

// "bitmapfont": a font drawn from a bitmap of glyphs.
class UIBitmapFontElement : public UIElement
{
public:
    ~UIBitmapFontElement() override;
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIBitmapFontElement; }
    int32_t getTag() const override { return UITag::kBitmapFont; }

    const FString& getBitmapName() const { return bitmapName; }
    const FString& getChars() const { return chars; }
    const FString& getCharWidths() const { return charWidths; }
    int16_t getColumns() const { return columns; }
    int16_t getGivenWidth() const { return givenWidth; }
    const FString& getFallback() const { return fallback; }

    UBitmapFont* getFont() const { return font; }
    void setFont(UBitmapFont* f);
    // The fallback font made from the "fallback" text (owned), or null.
    UFont* getFallbackFont() const { return fallbackFont; }
    void setFallbackFont(UFont* f);

protected:
    FString bitmapName;
    FString chars;
    FString charWidths;
    int16_t columns = 1;
    int16_t givenWidth = 0;
    FString fallback;
    UBitmapFont* font = nullptr;
    UFont* fallbackFont = nullptr;
};

// "shape": a window shape made of its "area" children.
class UIShapeElement : public UIElement
{
public:
    ~UIShapeElement() override;
    UIElement* newInstance() override { return new UIShapeElement; }
    int32_t getTag() const override { return UITag::kShape; }

    // The window shape made from the areas (held with a reference), or null.
    IWindowShape* getShape() const { return shape; }
    void setShape(IWindowShape* s);

protected:
    IWindowShape* shape = nullptr;
};

// "area": one region of a window shape, from a bitmap with a mask colour.
class UIAreaElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool isValid() override { return !bitmapName.isEmpty(); }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIAreaElement; }
    int32_t getTag() const override { return UITag::kArea; }

    const FString& getBitmapName() const { return bitmapName; }
    const FTypes::Point& getOffset() const { return offset; }
    int32_t getAttach() const { return attach; }

protected:
    FString bitmapName;
    FTypes::Point offset;
    int32_t attach = 0;
};

// "preset": a preset archive file of the skin.
class UIPresetElement : public UIResourceElement
{
public:
    // A preset the user may not change, and which the pool does not keep.
    static constexpr int32_t kTemporary = 0x1;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIPresetElement; }
    int32_t getTag() const override { return UITag::kPreset; }

    int32_t getFlags() const { return flags; }

protected:
    int32_t flags = 0;
};

// "attach" texts: "all" alone is all four sides, else the attachment words.
int32_t parseAttachment(const char* text);
void writeAttachment(FString& string, int32_t value);

// The bitmap record of the compiled forms: width, height, depth, the block
// length, a compression flag and the pixel memory, written raw. Four zero
// bytes follow the block, as the cache file has them after its seek.
bool writeBitmapRecord(FStream& stream, UDIBitmap& bitmap);
// A new bitmap, or null when the record is damaged, compressed, or larger
// than the bytes left. A raw block must be exactly the pixel memory; the
// four bytes after it are passed over.
UDIBitmap* readBitmapRecord(FStream& stream);
