#include "framework/gui/skin/UIResourceElement.h"

#include <cstring>
#include <new>

#include "framework/core/FStream.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/IWindowShape.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIFontElement.h"

namespace uiresourceelement {

const char kResourceStyleAttribute[] = "style";
// Larger pixel blocks are refused before any memory is taken for them.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 28;

template <class T>
void releaseObject(T*& object)
{
    if (object)
        object->removeReference();
    object = nullptr;
}

template <class T>
void keepObject(T*& slot, T* object)
{
    if (object)
        object->addReference();
    releaseObject(slot);
    slot = object;
}

bool readRect(FStream& stream, FTypes::Rect& r)
{
    int32_t v[4];
    for (int32_t& x : v)
        if (!readElementInt32(stream, x))
            return false;
    r = FTypes::Rect(v[0], v[1], v[2], v[3]);
    return true;
}

bool writeRect(FStream& stream, const FTypes::Rect& r)
{
    return stream.writeInt32(r.left) && stream.writeInt32(r.top) && stream.writeInt32(r.right)
           && stream.writeInt32(r.bottom);
}

void setRectText(CmArray& list, const char* name, int32_t a, int32_t b, int32_t c, int32_t d)
{
    FString text;
    text.printf("%d,%d,%d,%d", a, b, c, d);
    setAttributeValue(list, name, text.text());
}

} // namespace uiresourceelement

using namespace uiresourceelement;

int32_t parseAttachment(const char* text)
{
    if (text && std::strcmp(text, kAttrAll) == 0)
        return 0xF00;
    return parseFlagWords(text, getSkinWordTable(kWordsAttachment));
}

void writeAttachment(FString& string, int32_t value)
{
    if (value == 0xF00)
        string.assign(kAttrAll);
    else
        writeFlagWords(string, value, getSkinWordTable(kWordsAttachment));
}

bool writeBitmapRecord(FStream& stream, UDIBitmap& bitmap)
{
    const int64_t rowBytes = bitmap.getRowBytes();
    const int64_t blockBytes = rowBytes * bitmap.getHeight();
    uint8_t* pixels = bitmap.getPixels();
    if (!pixels || blockBytes <= 0 || blockBytes > kMaxPixelBytes)
        return false;
    static const uint8_t kGap[4] = {0, 0, 0, 0};
    return stream.writeInt32(bitmap.getWidth()) && stream.writeInt32(bitmap.getHeight())
           && stream.writeInt32(bitmap.getDepth()) && stream.writeInt32(int32_t(blockBytes + 4))
           && stream.writeUChar8(0) && stream.write(pixels, blockBytes) == blockBytes
           && stream.write(kGap, 4) == 4;
}

UDIBitmap* readBitmapRecord(FStream& stream)
{
    int32_t width = 0, height = 0, depth = 0, length = 0;
    uint8_t compressed = 0;
    if (!readElementInt32(stream, width) || !readElementInt32(stream, height) || !readElementInt32(stream, depth)
        || !readElementInt32(stream, length) || !stream.readUChar8(&compressed))
        return nullptr;
    if (width <= 0 || height <= 0 || compressed != 0)
        return nullptr;
    const int64_t rowBytes = UDIBitmap::rowBytesFor(width, depth);
    // Checked before multiplying: a row and a height read from the stream can
    // give more than 64 bits.
    if (rowBytes <= 0 || rowBytes > kMaxPixelBytes / height)
        return nullptr;
    const int64_t needed = rowBytes * height;
    // A raw block is exactly the pixel memory, and it and the four bytes
    // after it must be there before memory is taken.
    if (int64_t(length) != needed + 4 || int64_t(length) > streamBytesLeft(stream))
        return nullptr;
    auto* bitmap = new (std::nothrow) UDIBitmap(UPoint(width, height), depth, nullptr);
    if (!bitmap)
        return nullptr;
    uint8_t* pixels = bitmap->hasPixels() ? bitmap->getPixels() : nullptr;
    if (!pixels || bitmap->getRowBytes() != rowBytes || stream.read(pixels, needed) != needed
        || stream.seek(4, FStreamer::kSeekCurrent) < 0) {
        bitmap->removeReference();
        return nullptr;
    }
    return bitmap;
}

// ---- "res" ----

void UIResourceElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    if (const char* text = getAttributeValue(attributes, kAttrPath))
        path.assign(text);
}

void UIResourceElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrPath, path.text());
}

bool UIResourceElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementString(stream, path);
}

bool UIResourceElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeElementString(stream, path);
}

// ---- "bitmap" ----

UIBitmapElement::~UIBitmapElement()
{
    releaseObject(bitmap);
    releaseObject(mask);
}

void UIBitmapElement::setMask(const UColor* colour)
{
    releaseObject(mask);
    if (colour)
        mask = new UColor(*colour);
}

void UIBitmapElement::setBitmap(UBitmap* b)
{
    keepObject(bitmap, b);
}

void UIBitmapElement::readAttributes(const CmArray& attributes)
{
    // A re-read element is rebuilt on its next use.
    releaseObject(bitmap);
    releaseObject(mask);
    UIResourceElement::readAttributes(attributes);
    UColor colour;
    if (parseSkinColor(getAttributeValue(attributes, kAttrMask), colour))
        mask = new UColor(colour);
    alpha = int16_t(getIntOrHexAttributeValue(attributes, kAttrAlpha, -1));
}

void UIBitmapElement::writeAttributes(CmArray& attributes)
{
    UIResourceElement::writeAttributes(attributes);
    FString text;
    if (mask)
        mask->toString(text);
    setAttributeValue(attributes, kAttrMask, text.text());
    text.assign("");
    if (alpha != -1)
        text.printf("#%02X", static_cast<unsigned int>(alpha));
    setAttributeValue(attributes, kAttrAlpha, text.text());
}

bool UIBitmapElement::load(FStream& stream)
{
    int32_t hasMask = 0;
    if (!UIResourceElement::load(stream) || !readElementInt32(stream, hasMask))
        return false;
    releaseObject(mask);
    if (hasMask) {
        UColor colour;
        if (!readColorChannels(stream, colour))
            return false;
        mask = new UColor(colour);
    }
    int32_t marker = 0;
    if (!stream.readInt16(&alpha) || !readElementInt32(stream, marker))
        return false;
    if (marker != kEmbeddedBitmapMarker)
        return true;
    UDIBitmap* loaded = readBitmapRecord(stream);
    if (!loaded)
        return false;
    loaded->setBlendAlpha(alpha);
    if (mask)
        loaded->setTransparentColor(*mask);
    setBitmap(loaded);
    loaded->removeReference();
    return true;
}

bool UIBitmapElement::save(FStream& stream)
{
    if (!UIResourceElement::save(stream))
        return false;
    if (mask ? !(stream.writeInt32(1) && writeColorChannels(stream, *mask)) : !stream.writeInt32(0))
        return false;
    if (!stream.writeInt16(alpha))
        return false;
    auto* dib = dynamic_cast<UDIBitmap*>(bitmap);
    if (dib && dib->hasPixels())
        return stream.writeInt32(kEmbeddedBitmapMarker) && writeBitmapRecord(stream, *dib);
    return stream.writeInt32(0);
}

// ---- "filmstrip" ----

void UIFilmStripElement::readAttributes(const CmArray& attributes)
{
    UIBitmapElement::readAttributes(attributes);
    frameCount = getIntOrHexAttributeValue(attributes, kAttrFrameCount, frameCount);
    defaultFrame = getIntOrHexAttributeValue(attributes, kAttrDefaultFrame, defaultFrame);
    if (const char* text = getAttributeValue(attributes, kAttrFrameAlign))
        frameAlignment = parseFirstFlagWord(text, getSkinWordTable(kWordsFilmstripDirection));
    interval = getIntOrHexAttributeValue(attributes, kAttrInterval, interval);
    if (interval <= 0)
        interval = 100;
}

void UIFilmStripElement::writeAttributes(CmArray& attributes)
{
    UIBitmapElement::writeAttributes(attributes);
    setIntAttributeValue(attributes, kAttrFrameCount, frameCount);
    setIntAttributeValue(attributes, kAttrDefaultFrame, defaultFrame);
    FString word;
    writeFirstFlagWord(word, frameAlignment, getSkinWordTable(kWordsFilmstripDirection));
    setAttributeValue(attributes, kAttrFrameAlign, word.text());
    setIntAttributeValue(attributes, kAttrInterval, interval);
}

bool UIFilmStripElement::load(FStream& stream)
{
    return UIBitmapElement::load(stream) && readElementInt32(stream, frameCount)
           && readElementInt32(stream, defaultFrame) && readElementInt32(stream, frameAlignment)
           && readElementInt32(stream, interval);
}

bool UIFilmStripElement::save(FStream& stream)
{
    return UIBitmapElement::save(stream) && stream.writeInt32(frameCount) && stream.writeInt32(defaultFrame)
           && stream.writeInt32(frameAlignment) && stream.writeInt32(interval);
}

// ---- "dbitmap" ----

void UIDynamicBitmapElement::readAttributes(const CmArray& attributes)
{
    UIBitmapElement::readAttributes(attributes);
    if (const char* text = getAttributeValue(attributes, kResourceStyleAttribute))
        style = parseFlagWords(text, getSkinWordTable(kWordsDBitmapStyle));
    FTypes::Point at;
    int32_t w = 0, h = 0;
    if (getSizeAttributeValue(attributes, kAttrCenter, at, w, h))
        center = FTypes::Rect(at.x, at.y, skinSaturatedAdd(at.x, w), skinSaturatedAdd(at.y, h));
}

void UIDynamicBitmapElement::writeAttributes(CmArray& attributes)
{
    UIBitmapElement::writeAttributes(attributes);
    FString words;
    writeFlagWords(words, style, getSkinWordTable(kWordsDBitmapStyle));
    setAttributeValue(attributes, kResourceStyleAttribute, words.text());
    setRectText(attributes, kAttrCenter, center.left, center.top, skinSaturatedSub(center.right, center.left),
                skinSaturatedSub(center.bottom, center.top));
}

bool UIDynamicBitmapElement::load(FStream& stream)
{
    return UIBitmapElement::load(stream) && readElementInt32(stream, style) && readRect(stream, center);
}

bool UIDynamicBitmapElement::save(FStream& stream)
{
    return UIBitmapElement::save(stream) && stream.writeInt32(style) && writeRect(stream, center);
}

// ---- "themebitmap" ----

void UIThemeBitmapElement::readAttributes(const CmArray& attributes)
{
    UIBitmapElement::readAttributes(attributes);
    if (const char* text = getAttributeValue(attributes, kAttrGroup))
        group.assign(text);
}

void UIThemeBitmapElement::writeAttributes(CmArray& attributes)
{
    UIBitmapElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrGroup, group.text());
}

bool UIThemeBitmapElement::load(FStream& stream)
{
    return UIBitmapElement::load(stream) && readElementString(stream, group);
}

bool UIThemeBitmapElement::save(FStream& stream)
{
    return UIBitmapElement::save(stream) && writeElementString(stream, group);
}

// ---- "section" ----

void UISectionElement::readAttributes(const CmArray& attributes)
{
    UIBitmapElement::readAttributes(attributes);
    FTypes::Rect r;
    FTypes::Point at;
    int32_t w = 0, h = 0;
    if (getRectAttributeValue(attributes, kAttrRect, r))
        section = r;
    else if (getSizeAttributeValue(attributes, kAttrSize, at, w, h))
        section = FTypes::Rect(at.x, at.y, skinSaturatedAdd(at.x, w), skinSaturatedAdd(at.y, h));
}

bool UISectionElement::isValid()
{
    return !path.isEmpty() && section.left < section.right && section.top < section.bottom;
}

void UISectionElement::writeAttributes(CmArray& attributes)
{
    UIBitmapElement::writeAttributes(attributes);
    setRectAttributeValue(attributes, kAttrRect, section);
}

bool UISectionElement::load(FStream& stream)
{
    return UIBitmapElement::load(stream) && readRect(stream, section);
}

bool UISectionElement::save(FStream& stream)
{
    return UIBitmapElement::save(stream) && writeRect(stream, section);
}

// ---- "collection" ----

UICollectionElement::~UICollectionElement()
{
    releaseObject(collection);
}

void UICollectionElement::setCollection(UBitmapCollection* c)
{
    keepObject(collection, c);
}

// ---- "cursor" ----

UICursorElement::~UICursorElement()
{
    releaseObject(cursor);
}

void UICursorElement::setCursor(UCursor* c)
{
    keepObject(cursor, c);
}

void UICursorElement::readAttributes(const CmArray& attributes)
{
    const char* text = getAttributeValue(attributes, kAttrPath);
    if (path.compare(text ? text : "") != 0)
        releaseObject(cursor);
    UIResourceElement::readAttributes(attributes);
}

// ---- "animation" ----

UIAnimationElement::~UIAnimationElement()
{
    releaseObject(attributes);
}

void UIAnimationElement::readAttributes(const CmArray& list)
{
    UIElement::readAttributes(list);
    releaseObject(attributes);
    attributes = copyAttributeList(list);
    if (const char* text = getAttributeValue(list, kAttrMode))
        mode = uint16_t(parseAnimationMode(text));
}

void UIAnimationElement::writeAttributes(CmArray& list)
{
    UIElement::writeAttributes(list);
    if (attributes)
        mergeAttributes(list, *attributes);
    for (const char* kept : {kAttrBitmap, kAttrMode}) {
        const char* text = getAttributeValue(list, kept);
        if (!text || !*text)
            setAttributeValue(list, kept, "");
    }
}

bool UIAnimationElement::load(FStream& stream)
{
    int16_t loadedMode = 0;
    if (!UIElement::load(stream) || !stream.readInt16(&loadedMode))
        return false;
    mode = uint16_t(loadedMode);
    CmArray* loaded = newAttributeList();
    if (!loaded || !readAttributeList(stream, *loaded)) {
        releaseObject(loaded);
        return false;
    }
    releaseObject(attributes);
    attributes = loaded;
    return true;
}

bool UIAnimationElement::save(FStream& stream)
{
    if (!UIElement::save(stream) || !stream.writeInt16(int16_t(mode)))
        return false;
    if (attributes)
        return writeAttributeList(stream, *attributes);
    return stream.writeInt32(0);
}

bool UIAnimationElement::getAnimationBitmapName(FString& out) const
{
    const char* text = attributes ? getAttributeValue(*attributes, kAttrBitmap) : nullptr;
    out.assign(text ? text : "");
    return !out.isEmpty();
}

bool UIAnimationElement::getAnimationClassName(FString& out) const
{
    if (!attributes) {
        out.assign("filmstrip");
        return true;
    }
    const char* text = getAttributeValue(*attributes, kAttrClass);
    out.assign(text ? text : "");
    return true;
}

// ---- "bitmapfont" ----

UIBitmapFontElement::~UIBitmapFontElement()
{
    releaseObject(font);
    releaseObject(fallbackFont);
}

void UIBitmapFontElement::setFont(UBitmapFont* f)
{
    keepObject(font, f);
}

void UIBitmapFontElement::setFallbackFont(UFont* f)
{
    keepObject(fallbackFont, f);
}

void UIBitmapFontElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    if (const char* text = getAttributeValue(attributes, kAttrBitmap))
        bitmapName.assign(text);
    if (const char* text = getAttributeValue(attributes, kAttrChars))
        chars.assign(text);
    if (const char* text = getAttributeValue(attributes, kAttrCharWidth))
        charWidths.assign(text);
    columns = int16_t(getIntOrHexAttributeValue(attributes, kAttrColumns, columns));
    givenWidth = int16_t(getIntOrHexAttributeValue(attributes, kAttrGivenWidth, givenWidth));
    if (const char* text = getAttributeValue(attributes, kAttrFallback))
        fallback.assign(text);
}

void UIBitmapFontElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrBitmap, bitmapName.text());
    setAttributeValue(attributes, kAttrChars, chars.text());
    setAttributeValue(attributes, kAttrCharWidth, charWidths.text());
    setIntAttributeValue(attributes, kAttrColumns, columns);
    setIntAttributeValue(attributes, kAttrGivenWidth, givenWidth);
    setAttributeValue(attributes, kAttrFallback, fallback.text());
}

bool UIBitmapFontElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementString(stream, bitmapName) && readElementString(stream, chars)
           && stream.readInt16(&columns) && stream.readInt16(&givenWidth) && readElementString(stream, charWidths)
           && readElementString(stream, fallback);
}

bool UIBitmapFontElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeElementString(stream, bitmapName) && writeElementString(stream, chars)
           && stream.writeInt16(columns) && stream.writeInt16(givenWidth) && writeElementString(stream, charWidths)
           && writeElementString(stream, fallback);
}

// ---- "shape" ----

UIShapeElement::~UIShapeElement()
{
    if (shape)
        shape->release();
}

void UIShapeElement::setShape(IWindowShape* s)
{
    if (s)
        s->addRef();
    if (shape)
        shape->release();
    shape = s;
}

// ---- "area" ----

void UIAreaElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    if (const char* text = getAttributeValue(attributes, kAttrBitmap))
        bitmapName.assign(text);
    FTypes::Point p;
    if (getPointAttributeValue(attributes, kAttrOffset, p))
        offset = p;
    if (const char* text = getAttributeValue(attributes, kAttrAttach))
        attach = parseAttachment(text);
}

void UIAreaElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrBitmap, bitmapName.text());
    setPointAttributeValue(attributes, kAttrOffset, offset);
    FString words;
    writeAttachment(words, attach);
    setAttributeValue(attributes, kAttrAttach, words.text());
}

bool UIAreaElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementInt32(stream, attach) && readElementString(stream, bitmapName)
           && readElementInt32(stream, offset.x) && readElementInt32(stream, offset.y);
}

bool UIAreaElement::save(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(attach) && writeElementString(stream, bitmapName)
           && stream.writeInt32(offset.x) && stream.writeInt32(offset.y);
}

// ---- "preset" ----

void UIPresetElement::readAttributes(const CmArray& attributes)
{
    UIResourceElement::readAttributes(attributes);
    if (const char* text = getAttributeValue(attributes, kAttrFlags))
        flags = parseFlagWords(text, getSkinWordTable(kWordsPresetFlags));
}

void UIPresetElement::writeAttributes(CmArray& attributes)
{
    UIResourceElement::writeAttributes(attributes);
    FString words;
    writeFlagWords(words, flags, getSkinWordTable(kWordsPresetFlags));
    setAttributeValue(attributes, kAttrFlags, words.text());
}

bool UIPresetElement::load(FStream& stream)
{
    return UIResourceElement::load(stream) && readElementInt32(stream, flags);
}

bool UIPresetElement::save(FStream& stream)
{
    return UIResourceElement::save(stream) && stream.writeInt32(flags);
}
