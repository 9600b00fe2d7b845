/*
 * Carries the skin elements for labels, images, decorations, layouts, lists and similar views
 * between three forms: the attributes of the XML, the fields of the element, and the binary record
 * of the compiled skin. Each class first lets UIViewElement handle the common attributes and then
 * adds its own. In the binary form the class's fields stand between the common view fields and the
 * view extras, and load must read them in exactly the order save wrote them. Layout spacings may
 * also be given as coordinate text, which is kept until resolve can evaluate it against the
 * element.
 */
#include "framework/gui/skin/UIContainerElements.h"

#include <new>

#include "framework/core/FStream.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIElementWords.h"
#include "framework/gui/skin/UIFontElement.h"

using namespace uicontrolelements;

namespace uicontainerelements {

// Indices of the word tables that table(), words() and firstWord() look up. They must agree with
// the order of those tables: a shifted index would still compile but translate style words with
// another element's table.
constexpr int32_t kWordsDecorKind = 19;
constexpr int32_t kWordsDecorMode = 20;
constexpr int32_t kWordsMultiPane = 21;
constexpr int32_t kWordsLabel = 23;
constexpr int32_t kWordsExpandable = 24;
constexpr int32_t kWordsExtensible = 25;
constexpr int32_t kWordsExtensibleSide = 26;
constexpr int32_t kWordsListFrame = 34;
constexpr int32_t kWordsListOptions = 35;

// "just" of labels and text views: left unless a word says otherwise.
int32_t readJust(const CmArray& attributes)
{
    // The 1 is the value for left. writeJust passes the same default, and the two have to stay
    // equal so that a text without a known word means the same in both directions.
    return parseAlignment(getAttributeValue(attributes, kAttrJust), 1);
}

void writeJust(CmArray& attributes, int32_t alignment)
{
    FString text;
    writeAlignment(text, alignment, 1);
    setAttributeValue(attributes, kAttrJust, text.text());
}

} // namespace uicontainerelements

using namespace uicontainerelements;

// ---- Labels, text views, images ----

void UILabelElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    alignment = readJust(attributes);
    // The style is a set of flags, so several words of the attribute may each add their bit.
    // Writing turns the bits back into words through the same table.
    style = parseFlagWords(styleText(attributes), table(kWordsLabel));
}

void UILabelElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    writeJust(attributes, alignment);
    writeStyle(attributes, words(style, kWordsLabel));
}

bool UILabelElement::load(FStream& stream)
{
    // The chain stops at the first read that fails, which can leave the element partly filled;
    // readNode deletes an element whose load returned false. Style comes before alignment here
    // although the attributes are read the other way round: only the order in save counts.
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementInt32(stream, alignment) &&
           loadViewExtras(stream);
}

bool UILabelElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && stream.writeInt32(alignment) &&
           saveViewExtras(stream);
}

// Differs from the label in having no style of its own: only the alignment is added, in the
// attributes as well as in the record.
void UITextViewElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    alignment = readJust(attributes);
}

void UITextViewElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    writeJust(attributes, alignment);
}

bool UITextViewElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementInt32(stream, alignment) && loadViewExtras(stream);
}

bool UITextViewElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(alignment) && saveViewExtras(stream);
}

void UIImageElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    // Only the bitmap's name is held here, as text. The attribute, the field and the record all
    // carry that name, not the image.
    readText(attributes, kAttrBitmap, bitmap);
    style = parseFlagWords(styleText(attributes), table(kWordsImageStyle));
}

void UIImageElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrBitmap, bitmap.text());
    writeStyle(attributes, words(style, kWordsImageStyle));
}

bool UIImageElement::load(FStream& stream)
{
    // The style precedes the bitmap name, the reverse of the order in readAttributes. Swapping the
    // two would take the string's bytes for the style.
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementString(stream, bitmap) &&
           loadViewExtras(stream);
}

bool UIImageElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && writeElementString(stream, bitmap) &&
           saveViewExtras(stream);
}

// ---- Decorations ----

UIDecorElement::~UIDecorElement()
{
    // Gives back the one reference the element holds on its brush.
    setBackground(nullptr);
}

// Takes over the caller's reference without adding one, and releases the brush held before. The
// callers here pass either a brush just created or null, which leaves the element without a
// background.
void UIDecorElement::setBackground(UBrush* brush)
{
    if (background)
        background->release();
    background = brush;
}

void UIDecorElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    // Frame kind and mode are each one choice out of a table, not a set of flags, so the
    // first-word parser is used and writing puts out a single word for each.
    frameStyle = parseFirstFlagWord(styleText(attributes), table(kWordsDecorKind));
    mode = parseFirstFlagWord(getAttributeValue(attributes, kAttrMode), table(kWordsDecorMode));
    readText(attributes, kAttrBgColor, colorText);
    // Cleared before parsing, so that a colour text that does not parse leaves no brush from an
    // earlier read. The text itself stays in colorText either way.
    setBackground(nullptr);
    UColor colour;
    if (parseSkinColor(colorText.text(), colour))
        setBackground(new (std::nothrow) UBrush(colour));
}

void UIDecorElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    writeStyle(attributes, firstWord(frameStyle, kWordsDecorKind));
    setAttributeValue(attributes, kAttrMode, firstWord(mode, kWordsDecorMode).text());
    // The attribute is made from the brush, not from colorText, so it holds the colour that was
    // parsed. Without a brush it is set to the empty text.
    if (background)
        setColorAttributeValue(attributes, kAttrBgColor, background->getColor());
    else
        setAttributeValue(attributes, kAttrBgColor, "");
}

bool UIDecorElement::load(FStream& stream)
{
    int32_t hasBackground = 0;
    if (!loadViewFields(stream) || !readElementInt32(stream, frameStyle) || !readElementInt32(stream, hasBackground))
        return false;
    setBackground(nullptr);
    // The colour channels are in the record only when the flag is not 0: save writes 1 and the
    // channels, or just 0. Reading them regardless would take the mode for part of a colour.
    if (hasBackground) {
        UColor colour;
        if (!readColorChannels(stream, colour))
            return false;
        setBackground(new (std::nothrow) UBrush(colour));
    }
    // The colour text after the mode: a "refresh-color" decor looks it up again when built.
    return readElementInt32(stream, mode) && readElementString(stream, colorText) && loadViewExtras(stream);
}

bool UIDecorElement::save(FStream& stream)
{
    if (!saveViewFields(stream) || !stream.writeInt32(frameStyle) || !stream.writeInt32(background ? 1 : 0))
        return false;
    // Has to test the same condition as the flag above, since load relies on the flag alone to
    // know whether channels follow.
    if (background && !writeColorChannels(stream, background->getColor()))
        return false;
    return stream.writeInt32(mode) && writeElementString(stream, colorText) && saveViewExtras(stream);
}

// ---- Links and graphics views ----

void UILinkElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    const char* text = getAttributeValue(attributes, kAttrHref);
    // The link target goes through translateSkinText once, on reading. The field, the written
    // attribute and the record therefore hold the translated text. A missing attribute clears the
    // field.
    href.assign(text ? translateSkinText(text) : "");
}

void UILinkElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrHref, href.text());
}

bool UILinkElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementString(stream, href) && loadViewExtras(stream);
}

bool UILinkElement::save(FStream& stream)
{
    return saveViewFields(stream) && writeElementString(stream, href) && saveViewExtras(stream);
}

// The script is carried as plain text between attribute, field and record; nothing in these four
// methods runs it.
void UIGraphicsElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    readText(attributes, kAttrScript, script);
}

void UIGraphicsElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrScript, script.text());
}

bool UIGraphicsElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementString(stream, script) && loadViewExtras(stream);
}

bool UIGraphicsElement::save(FStream& stream)
{
    return saveViewFields(stream) && writeElementString(stream, script) && saveViewExtras(stream);
}

// ---- Expandable and extensible views ----

void UIExpandableElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    style = parseFlagWords(styleText(attributes), table(kWordsExpandable));
    readText(attributes, kAttrExpandTemplate, expandTemplate);
    readText(attributes, kAttrId, id);
}

void UIExpandableElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    writeStyle(attributes, words(style, kWordsExpandable));
    setAttributeValue(attributes, kAttrExpandTemplate, expandTemplate.text());
    setAttributeValue(attributes, kAttrId, id.text());
}

bool UIExpandableElement::load(FStream& stream)
{
    // Two strings follow each other, the template name and then the id. Exchanging them on one
    // side only would still load without an error but give each field the other's text.
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementString(stream, expandTemplate) &&
           readElementString(stream, id) && loadViewExtras(stream);
}

bool UIExpandableElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && writeElementString(stream, expandTemplate) &&
           writeElementString(stream, id) && saveViewExtras(stream);
}

void UIExtensibleElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    const char* text = styleText(attributes);
    // One style text feeds two tables: the side is a single choice, the rest are flags. Both
    // results share the style word, which works as long as the flag bits stay outside kSideBits.
    style = parseFirstFlagWord(text, table(kWordsExtensibleSide)) | parseFlagWords(text, table(kWordsExtensible));
    readText(attributes, kAttrBase, base);
    readText(attributes, kAttrExtension, extension);
}

void UIExtensibleElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    // Splits the style word again: the masked side bits give one word, the remaining bits the flag
    // words. Without the masks each table would also be asked about bits that belong to the other.
    writeStyle(attributes, joined(firstWord(style & kSideBits, kWordsExtensibleSide),
                                  words(style & ~kSideBits, kWordsExtensible)));
    setAttributeValue(attributes, kAttrBase, base.text());
    setAttributeValue(attributes, kAttrExtension, extension.text());
}

bool UIExtensibleElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementString(stream, base) &&
           readElementString(stream, extension) && loadViewExtras(stream);
}

bool UIExtensibleElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && writeElementString(stream, base) &&
           writeElementString(stream, extension) && saveViewExtras(stream);
}

// ---- Row/column layouts, racks and custom views ----

void UILayoutSpacing::read(const CmArray& attributes)
{
    const char* text = getAttributeValue(attributes, kAttrSpacing);
    if (!text)
        return;
    // Four plain numbers are taken at once: 4, 6, 10 and 12 give margins 4 and 6 and spacings 10
    // and 12, and drop any text still pending. Any other text is kept for resolve, and the four
    // fields stay as they are until then. A missing attribute changes nothing.
    int32_t n[4];
    if (scanSkinInts(text, n, 4, true) == 4) {
        marginX = n[0];
        marginY = n[1];
        spacingX = n[2];
        spacingY = n[3];
        pending.assign("");
    } else {
        pending.assign(text);
    }
}

void UILayoutSpacing::write(CmArray& attributes) const
{
    // The rectangle only serves to carry four numbers. Its last two values are the spacings
    // themselves, unlike in resolve, where they are edges from which the first two are subtracted.
    FTypes::Rect r(marginX, marginY, spacingX, spacingY);
    setRectAttributeValue(attributes, kAttrSpacing, r);
}

// Evaluates a spacing text that was not four plain numbers, relative to the given element. Once it
// has succeeded the text is cleared, so a further call returns at once.
void UILayoutSpacing::resolve(UIViewElement* element)
{
    if (pending.isEmpty())
        return;
    FTypes::Rect r;
    // A text that gives no rectangle stays, and so do the margins and spacings.
    if (!evaluateCoordinates(element, pending.text(), r, 0))
        return;
    marginX = r.left;
    marginY = r.top;
    // The text yields edges, so a spacing is a difference: left 4, top 6, right 14 and bottom 18
    // give spacings 10 and 12. A plain int32_t subtraction of extreme edges could overflow, which
    // is undefined in C++.
    spacingX = skinSaturatedSub(r.right, r.left);
    spacingY = skinSaturatedSub(r.bottom, r.top);
    pending.assign("");
}

bool UILayoutSpacing::load(FStream& stream)
{
    // Both points are read into locals first, so a failed read leaves the fields unchanged. The
    // pending text is not part of these bytes; the owning element reads and writes it itself.
    FTypes::Point margins, spacings;
    if (!readPoint(stream, margins) || !readPoint(stream, spacings))
        return false;
    marginX = margins.x;
    marginY = margins.y;
    spacingX = spacings.x;
    spacingY = spacings.y;
    return true;
}

bool UILayoutSpacing::save(FStream& stream) const
{
    return writePoint(stream, FTypes::Point(marginX, marginY)) && writePoint(stream, FTypes::Point(spacingX, spacingY));
}

void UIRowColumnElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    style = parseFlagWords(styleText(attributes), table(kWordsLayout));
    spacing.read(attributes);
    // The style must be parsed before this line, because it decides which attribute counts: a
    // vertical layout takes its cell size from the row height, any other from the column width. A
    // missing attribute leaves the size as it was.
    if (const char* text = getAttributeValue(attributes, (style & kVertical) ? kAttrRowHeight : kAttrColWidth))
        scanSkinInt(text, cellSize);
}

void UIRowColumnElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    writeStyle(attributes, words(style, kWordsLayout));
    spacing.write(attributes);
    setIntAttributeValue(attributes, (style & kVertical) ? kAttrRowHeight : kAttrColWidth, cellSize);
}

void UIRowColumnElement::resolve()
{
    // The spacing is evaluated before the view's own resolve runs. UICustomViewElement keeps the
    // same order.
    spacing.resolve(this);
    UIViewElement::resolve();
}

bool UIRowColumnElement::load(FStream& stream)
{
    int32_t reserved = 0;
    // The first number has no use after reading: save writes 0 there. Its place must still be
    // kept, or style and all fields after it would shift by four bytes. The pending text comes
    // after the cell size, apart from the numbers of the spacing.
    return loadViewFields(stream) && readElementInt32(stream, reserved) && readElementInt32(stream, style) &&
           spacing.load(stream) && readElementInt32(stream, cellSize) &&
           readElementString(stream, spacing.pending) && loadViewExtras(stream);
}

bool UIRowColumnElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(0) && stream.writeInt32(style) && spacing.save(stream) &&
           stream.writeInt32(cellSize) && writeElementString(stream, spacing.pending) && saveViewExtras(stream);
}

void UICustomViewElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    // Only the spacing is added to the common view attributes.
    spacing.read(attributes);
}

void UICustomViewElement::resolve()
{
    spacing.resolve(this);
    UIViewElement::resolve();
}

bool UICustomViewElement::load(FStream& stream)
{
    // Similar to the row/column record but without the unused number, the style and the cell size,
    // so the pending text directly follows the spacing numbers. The text is saved so that an
    // element stored before resolve can still be resolved after loading.
    return loadViewFields(stream) && spacing.load(stream) && readElementString(stream, spacing.pending) &&
           loadViewExtras(stream);
}

bool UICustomViewElement::save(FStream& stream)
{
    return saveViewFields(stream) && spacing.save(stream) && writeElementString(stream, spacing.pending) &&
           saveViewExtras(stream);
}

// ---- Multi-panes, list boxes and matrices ----

void UIMultiPaneElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    style = parseFlagWords(styleText(attributes), table(kWordsMultiPane));
    // Reset before reading, so that a missing attribute gives -1 even when the element held
    // another width before.
    tabWidth = -1;
    if (const char* text = getAttributeValue(attributes, kAttrTabWidth))
        scanSkinInt(text, tabWidth);
}

void UIMultiPaneElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    writeStyle(attributes, words(style, kWordsMultiPane));
    setIntAttributeValue(attributes, kAttrTabWidth, tabWidth);
}

bool UIMultiPaneElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementInt32(stream, tabWidth) &&
           loadViewExtras(stream);
}

bool UIMultiPaneElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && stream.writeInt32(tabWidth) &&
           saveViewExtras(stream);
}

void UIListBoxElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    const char* text = styleText(attributes);
    // Adds to the style where the other elements here assign it, so bits set before the call
    // survive, and reading twice gathers the bits of both texts. Frame and option words come from
    // separate tables but share the one style word.
    style |= parseFlagWords(text, table(kWordsListFrame)) | parseFlagWords(text, table(kWordsListOptions));
}

void UIListBoxElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    // Both tables are asked with the full style word, as no mask separates frame bits from option
    // bits here.
    writeStyle(attributes, joined(words(style, kWordsListFrame), words(style, kWordsListOptions)));
}

bool UIListBoxElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementInt32(stream, style) && loadViewExtras(stream);
}

bool UIListBoxElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && saveViewExtras(stream);
}

// ---- Scroll displays ----

void UIScrollDisplayElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    readText(attributes, kAttrBitmapFont, bitmapFont);
    // The last argument is the value for a missing attribute: a step of 1, but 0 for distance and
    // rate. Numbers may be given in decimal or hexadecimal.
    step = getIntOrHexAttributeValue(attributes, kAttrStep, 1);
    distance = getIntOrHexAttributeValue(attributes, kAttrDistance, 0);
    readText(attributes, kAttrModeVal, modeValue);
    rate = getIntOrHexAttributeValue(attributes, kAttrRate, 0);
}

void UIScrollDisplayElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrBitmapFont, bitmapFont.text());
    setIntAttributeValue(attributes, kAttrStep, step);
    setIntAttributeValue(attributes, kAttrDistance, distance);
    setAttributeValue(attributes, kAttrModeVal, modeValue.text());
    setIntAttributeValue(attributes, kAttrRate, rate);
}

bool UIScrollDisplayElement::load(FStream& stream)
{
    // The three numbers come first and the two strings after them, which is not the order of the
    // attributes. A new field has to be added at the same place in load and save.
    return loadViewFields(stream) && readElementInt32(stream, step) && readElementInt32(stream, distance) &&
           readElementInt32(stream, rate) && readElementString(stream, modeValue) &&
           readElementString(stream, bitmapFont) && loadViewExtras(stream);
}

bool UIScrollDisplayElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(step) && stream.writeInt32(distance) &&
           stream.writeInt32(rate) && writeElementString(stream, modeValue) &&
           writeElementString(stream, bitmapFont) && saveViewExtras(stream);
}
