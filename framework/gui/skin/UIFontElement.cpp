/*
 * Converts colour, size and font elements between attribute texts, fields and the binary stream,
 * and makes UFont objects from font descriptions. In the stream, load() must read the fields in
 * the order in which save() wrote them. getFont() is the centre of the font part:
 * getEnclosingFont() calls it on the element around a view, and parseInlineFont() fills a
 * temporary element through readAttributes() and then asks it for the font. parseCharWidths()
 * stands apart and sets glyph widths on a bitmap font.
 */
#include "framework/gui/skin/UIFontElement.h"

#include <cstring>

#include "framework/core/FStream.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/window/UScheme.h"

namespace uifontelement {

const char kFontStyleAttribute[] = "style";

// Compares with a default-constructed colour in kind and channels. getFont() takes a match to mean
// that the element gives no colour of its own.
bool isStandardColorZero(const UColor& c)
{
    const UColor standard;
    return c.kind == standard.kind && c.red == standard.red && c.green == standard.green && c.blue == standard.blue;
}

} // namespace uifontelement

using namespace uifontelement;

bool writeColorChannels(FStream& stream, const UColor& colour)
{
    // Red, green, blue is the order readColorChannels() expects; the kind is left out.
    return stream.writeUInt16(colour.red) && stream.writeUInt16(colour.green) && stream.writeUInt16(colour.blue);
}

bool readColorChannels(FStream& stream, UColor& colour)
{
    // Read into locals first, so a stream that ends early leaves the colour as it was.
    uint16_t r = 0, g = 0, b = 0;
    if (!stream.readUInt16(&r) || !stream.readUInt16(&g) || !stream.readUInt16(&b))
        return false;
    colour.red = r;
    colour.green = g;
    colour.blue = b;
    return true;
}

// ---- "color" ----

void UIColorElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    UColor parsed;
    // When the text does not parse, the present colour stays.
    if (parseSkinColor(getAttributeValue(attributes, kAttrValue), parsed))
        color = parsed;
}

void UIColorElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setColorAttributeValue(attributes, kAttrValue, color);
}

bool UIColorElement::load(FStream& stream)
{
    // The kind is not stored: a loaded colour keeps the kind of a new one.
    UColor loaded;
    if (!UIElement::load(stream) || !readColorChannels(stream, loaded))
        return false;
    // Set only after the whole read has succeeded, so a failed load keeps the old colour.
    color = loaded;
    return true;
}

bool UIColorElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeColorChannels(stream, color);
}

// ---- "size" ----

void UISizeElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    const char* text = getAttributeValue(attributes, kAttrValue);
    // A value text that is present decides alone, and the scheme is not asked even if the text
    // holds no number.
    if (text) {
        scanSkinInt(text, value);
        return;
    }
    // Without a value, a metric's name takes the application scheme's value
    // (not the current dialog's).
    UScheme* scheme = UScheme::getDefault();
    const int32_t index = UScheme::findMetricIndex(name.text());
    // An unknown metric name or a missing scheme gives 0, replacing whatever value was there
    // before.
    value = scheme && index >= 0 ? scheme->getMetric(index) : 0;
}

void UISizeElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setIntAttributeValue(attributes, kAttrValue, value);
}

bool UISizeElement::load(FStream& stream)
{
    return UIElement::load(stream) && readElementInt32(stream, value);
}

bool UISizeElement::save(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(value);
}

// ---- "font" ----

void UIFontElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    // Fields whose attribute is absent keep their present values. A new element that reads only a
    // face therefore stays at size 12, style 0 and mode 0.
    if (const char* text = getAttributeValue(attributes, kAttrFace))
        face.assign(text);
    if (const char* text = getAttributeValue(attributes, kAttrSize))
        scanSkinInt(text, size);
    if (const char* text = getAttributeValue(attributes, kFontStyleAttribute))
        style = uint16_t(parseFlagWords(text, getSkinWordTable(kWordsFontStyle)));
    // The whole text is compared, case included: only the exact word gives 1, and other text sets
    // the mode back to 0.
    if (const char* text = getAttributeValue(attributes, kAttrMode))
        mode = std::strcmp(text, kAttrOpaque) == 0 ? 1 : 0;
    UColor parsed;
    if (parseSkinColor(getAttributeValue(attributes, kAttrColor), parsed))
        color = parsed;
}

void UIFontElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrFace, face.text());
    setIntAttributeValue(attributes, kAttrSize, size);
    FString words;
    writeFlagWords(words, style, getSkinWordTable(kWordsFontStyle));
    setAttributeValue(attributes, kFontStyleAttribute, words.text());
    // The text form tells only mode 1 from the rest, while the binary form keeps the number in 16
    // bits.
    setAttributeValue(attributes, kAttrMode, mode == 1 ? kAttrOpaque : "");
    setColorAttributeValue(attributes, kAttrColor, color);
}

bool UIFontElement::load(FStream& stream)
{
    int32_t loadedSize = 0;
    int16_t loadedStyle = 0, loadedMode = 0;
    UColor loadedColor;
    if (!UIElement::load(stream) || !readElementString(stream, face) || !readElementInt32(stream, loadedSize)
        || !stream.readInt16(&loadedStyle) || !stream.readInt16(&loadedMode)
        || !readColorChannels(stream, loadedColor))
        return false;
    size = loadedSize;
    // The stream holds the style as a signed number, and this cast restores the bits: 0x8001 is
    // saved as -32767 and comes back as 0x8001.
    style = uint16_t(loadedStyle);
    mode = loadedMode;
    color = loadedColor;
    return true;
}

bool UIFontElement::save(FStream& stream)
{
    return UIElement::save(stream) && writeElementString(stream, face) && stream.writeInt32(size)
           && stream.writeInt16(int16_t(style)) && stream.writeInt16(int16_t(mode))
           && writeColorChannels(stream, color);
}

// Tries three sources in turn. With the face "A, B", where A names a stock family and B an
// installed font, B wins: A is only remembered while the list is still being searched. The stock
// family is used once the list has run out, and the scheme's font only if no part gave a family
// either.
bool UIFontElement::getFont(UFont& out) const
{
    UFontTable* table = UFontTable::getInstance();
    int32_t stockFamily = -1;
    const char* p = face.text();
    while (*p) {
        const char* end = std::strchr(p, ',');
        if (!end)
            end = p + std::strlen(p);
        const char* b = p;
        const char* e = end;
        // Blanks around a part are cut off, so "A, B" looks up "B" and not " B". Parts left empty,
        // as between two commas, are skipped below.
        while (b < e && (*b == ' ' || *b == '\t'))
            ++b;
        while (e > b && (e[-1] == ' ' || e[-1] == '\t'))
            --e;
        const FString part(b, int32_t(e - b));
        if (!part.isEmpty()) {
            if (UFont* installed = table ? table->findFont(part.text()) : nullptr) {
                out = *installed;
                out.setSize(size);
                out.setStyle(int16_t(style));
                out.setTextMode(int16_t(mode));
                out.setColor(color);
                return true;
            }
            // A negative number means that no family is known yet, so a later part cannot replace
            // the first one found.
            if (stockFamily < 0)
                stockFamily = UFont::familyFromName(part.text());
        }
        // Steps over the comma, or stays on the terminator so that the loop ends.
        p = *end ? end + 1 : end;
    }
    if (stockFamily >= 0) {
        UFont stock(stockFamily, size, int16_t(style), int16_t(mode), 1.0f);
        stock.setColor(color);
        out = stock;
        return true;
    }
    // This asks the current scheme, whereas UISizeElement asks the default one.
    const int32_t index = UScheme::findFontIndex(name.text());
    UScheme* scheme = UScheme::getCurrent();
    if (index < 0 || !scheme)
        return false;
    out = scheme->getFont(index);
    // The scheme font keeps its own size. Colour and style replace the scheme's only when they
    // differ from the defaults, so style 0 does not take away a bold scheme font, but the text
    // mode is replaced every time.
    if (!isStandardColorZero(color))
        out.setColor(color);
    if (style != 0)
        out.setStyle(int16_t(style));
    out.setTextMode(int16_t(mode));
    return true;
}

void UIFontElement::setFont(const UFont& font)
{
    // A font without a face name leaves the list empty, and getFont() then goes by the element's
    // name.
    face.assign(font.getFaceName() ? font.getFaceName() : "");
    size = font.getSize();
    style = uint16_t(font.getStyle());
    mode = font.getTextMode();
    color = font.getColor();
}

bool getEnclosingFont(const UIViewElement& element, UFont& font)
{
    UIElement* parent = element.getParent();
    UIElement* enclosing = parent && parent->getTag() == UITag::kFont ? parent : element.findAncestor(UITag::kFont);
    // The cast passes null through, so a view without an enclosing font element simply gets false
    // and its font argument stays untouched.
    auto* fontElement = dynamic_cast<UIFontElement*>(enclosing);
    return fontElement && fontElement->getFont(font);
}

namespace uifontelement {

// The number of the collected digits and dots, as the scan of a float reads
// it: digits, an optional "." and more digits; false without a digit.
bool readWidthNumber(const FString& text, double& value)
{
    const char* p = text.text();
    // "12.5" builds 12 digit by digit and then adds 5 * 0.1. ".5" is accepted, "1.2.3" stops at
    // the second dot and gives 1.2, and "." alone returns false.
    double result = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true)
        result = result * 10 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, digits = true, scale /= 10)
            result += (*p - '0') * scale;
    }
    value = result;
    return digits;
}

void trimInPlace(FString& s)
{
    const char* b = s.text();
    const char* e = b + std::strlen(b);
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t'))
        --e;
    // Copied out first, because b and e point into the text of s itself, which the assignment
    // replaces.
    const FString copy(b, int32_t(e - b));
    s = copy;
}

} // namespace uifontelement

void parseCharWidths(const char* text, UBitmapFont& bitmapFont)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        // The key is one byte, taken before "=" is looked for, so a separator can be a key too:
        // ",=4;" sets the comma. A blank after a separator also counts, and in "i=3, l=4;" the
        // second key is the blank. The unsigned cast keeps bytes above 127 positive.
        const auto key = static_cast<uint8_t>(*p++);
        while (*p && *p != '=')
            ++p;
        if (!*p)
            return;
        ++p;
        FString number;
        while (*p && *p != ',' && *p != ';') {
            // Other characters are dropped, so "3px" reads as 3.
            if ((*p >= '0' && *p <= '9') || *p == '.')
                number.appendChars(*p, 1);
            ++p;
        }
        // An item without its ending is ignored.
        if (!*p)
            return;
        ++p;
        double value = 0;
        if (!readWidthNumber(number, value))
            continue;
        // "0.5" is the factor 0.5 and "1.0" the factor 1, but "1" is one pixel. "1.5" lies above 1
        // and becomes a pixel width cut down to 1. The limit is applied before the cast, since
        // converting a double too large for the integer is undefined.
        if (std::strchr(number.text(), '.') && value <= 1.0)
            bitmapFont.setGlyphWidthFactor(key, float(value));
        else
            bitmapFont.setGlyphWidth(key, value > 32767.0 ? 32767 : int32_t(value));
    }
}

UFont* parseInlineFont(const char* text)
{
    CmArray* attributes = newAttributeList();
    if (!attributes)
        return nullptr;
    bool anyPiece = false;
    const char* p = text ? text : "";
    while (*p) {
        const char* end = std::strchr(p, '|');
        if (!end)
            end = p + std::strlen(p);
        FString piece(p, int32_t(end - p));
        trimInPlace(piece);
        if (!piece.isEmpty()) {
            anyPiece = true;
            const char* colon = std::strchr(piece.text(), ':');
            // Split at the first colon only, so "face:A:B" has the value "A:B"; a piece without a
            // colon gets an empty value. Blanks beside the colon are kept, so "size : 11" passes
            // on the name with its trailing blank.
            const FString attributeName(piece.text(), colon ? int32_t(colon - piece.text()) : -1);
            setAttributeValue(*attributes, attributeName.text(), colon ? colon + 1 : "");
        }
        p = *end ? end + 1 : end;
    }
    UFont* font = nullptr;
    if (anyPiece) {
        UIFontElement element;
        element.readAttributes(*attributes);
        // The fallback font exists before the lookup and is replaced only when getFont() succeeds.
        font = new UFont(0, 12, 0, 0, 1.0f);
        UFont found;
        if (element.getFont(found))
            *font = found;
    }
    attributes->removeReference();
    return font;
}
