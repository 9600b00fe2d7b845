/*
 * Turns the attributes of the skin's control elements into typed fields and back, and moves such
 * fields through a binary stream. Every readAttributes lets its base class read first and then
 * parses its own words, numbers and texts; writeAttributes goes the other way. load and save put
 * an element's own fields between the view fields and the view extras. Both must name those fields
 * in the same order, because the stream carries no field names. Style words come from numbered
 * word tables, and reading and writing a style have to use the same number.
 */
#include "framework/gui/skin/UIControlElements.h"

#include <cstring>
#include <new>

#include "framework/core/FStream.h"
#include "framework/gui/controls/UKnob.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIElementWords.h"
#include "framework/gui/skin/UIFontElement.h"

namespace uicontrolelements {

const char kStyle[] = "style";
// The order here is the index order of the handlers and also their order in the stream, so moving
// a name would attach saved scripts to other events. An entry has room for eleven characters and
// the terminator, which "onMouseover" fills exactly.
const char kHandlerNames[UISwitchElement::kHandlerCount][12] = {"onMouseover", "onMouseout", "onMousedown",
                                                                "onMouseup",   "onSwitchon", "onSwitchoff"};

const UIFlagWord* table(int32_t number)
{
    return getSkinWordTable(number);
}

// Null without a "style". The word parsers are handed that null as it is, but a caller that
// searches the text itself has to test for it first, as the option menu does.
const char* styleText(const CmArray& attributes)
{
    return getAttributeValue(attributes, kStyle);
}

// A missing attribute empties the text, so an element that reads a second list keeps nothing from
// the first.
void readText(const CmArray& attributes, const char* name, FString& out)
{
    const char* text = getAttributeValue(attributes, name);
    out.assign(text ? text : "");
}

FString words(int32_t value, int32_t number)
{
    FString text;
    writeFlagWords(text, value, table(number));
    return text;
}

FString firstWord(int32_t value, int32_t number)
{
    FString text;
    writeFirstFlagWord(text, value, table(number));
    return text;
}

// The bar goes in only between two non-empty parts: "a" and "b" give "a|b", while an empty first
// part gives plain "b". This lets two tables share one style text without a stray separator.
FString joined(const FString& first, const FString& second)
{
    FString text(first);
    if (!text.isEmpty() && !second.isEmpty())
        text.append("|");
    text.appendString(second);
    return text;
}

void writeStyle(CmArray& attributes, const FString& text)
{
    setAttributeValue(attributes, kStyle, text.text());
}

// x comes before y, as in writePoint. When y fails, x has already changed, so a caller has to give
// up the whole load.
bool readPoint(FStream& stream, FTypes::Point& point)
{
    return readElementInt32(stream, point.x) && readElementInt32(stream, point.y);
}

bool writePoint(FStream& stream, const FTypes::Point& point)
{
    return stream.writeInt32(point.x) && stream.writeInt32(point.y);
}

} // namespace uicontrolelements

using namespace uicontrolelements;

// ---- One style word ----

template <int32_t Tag, int32_t Table, int32_t DefaultStyle>
void UIStyledViewElement<Tag, Table, DefaultStyle>::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    style = parseFlagWords(styleText(attributes), table(Table));
    // Words that add up to 0 fall back to the kind's default, which is 3 for kAlign. Only the
    // attribute path does this; load keeps a stored 0.
    if (style == 0)
        style = DefaultStyle;
}

template <int32_t Tag, int32_t Table, int32_t DefaultStyle>
void UIStyledViewElement<Tag, Table, DefaultStyle>::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    // A default style is written out like a chosen one: an align element read without a style
    // holds 3 and writes the words of 3.
    writeStyle(attributes, words(style, Table));
}

template <int32_t Tag, int32_t Table, int32_t DefaultStyle>
bool UIStyledViewElement<Tag, Table, DefaultStyle>::load(FStream& stream)
{
    // The chain stops at the first read that fails. The fields before it are then already
    // overwritten, so after false the element holds a mixture and should not be used.
    return loadViewFields(stream) && readElementInt32(stream, style) && loadViewExtras(stream);
}

template <int32_t Tag, int32_t Table, int32_t DefaultStyle>
bool UIStyledViewElement<Tag, Table, DefaultStyle>::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && saveViewExtras(stream);
}

// The template bodies stand in this source file, so a kind has to be instantiated here before
// other sources can link to it. The second argument is the number of the word table, and a third
// one replaces the default style.
template class UIStyledViewElement<UITag::kAlign, 31, 3>;
template class UIStyledViewElement<UITag::kAlternative, 32>;
template class UIStyledViewElement<UITag::kUpDownBox, 17>;
template class UIStyledViewElement<UITag::kHoverPad, 33>;
template class UIStyledViewElement<UITag::kProgressBar, 36>;

// ---- Text kinds ----

template <int32_t Tag, int32_t Table>
void UITextKindElement<Tag, Table>::readAttributes(const CmArray& attributes)
{
    // The base class reads first because the words below are added to the style it leaves behind.
    // A negative table number marks a kind without words of its own, such as kOptToggle with -1,
    // whose style stays as the base read it.
    UITextElement::readAttributes(attributes);
    if (Table >= 0)
        style |= parseFlagWords(styleText(attributes), table(Table));
}

template <int32_t Tag, int32_t Table>
void UITextKindElement<Tag, Table>::writeAttributes(CmArray& attributes)
{
    UITextElement::writeAttributes(attributes);
    // Appended with a bar instead of set, so that style words the text base has put into the same
    // attribute stay in front.
    if (Table >= 0)
        appendAttributeValue(attributes, kStyle, words(style, Table).text(), '|');
}

template class UITextKindElement<UITag::kEdit, 15>;
template class UITextKindElement<UITag::kValueBox, 16>;
template class UITextKindElement<UITag::kRationalBox, -1>;
template class UITextKindElement<UITag::kOptToggle, -1>;

void UIOptionMenuElement::readAttributes(const CmArray& attributes)
{
    UITextElement::readAttributes(attributes);
    const char* text = styleText(attributes);
    style |= parseFlagWords(text, table(18));
    // "nopopdown" holds the text "popdown" too: only a text naming neither pops down by default.
    if (!text || !std::strstr(text, "popdown"))
        style |= kPopDown;
    // The rectangle is emptied before the attribute is tried, so a missing or unreadable popup
    // size leaves no size from an earlier read. The attribute gives an origin and an extent, while
    // the field keeps edges: origin 10, 20 with 100 by 50 becomes left 10, top 20, right 110,
    // bottom 70. The saturated sums are there for extents that would overflow the right or bottom
    // edge.
    FTypes::Point origin;
    int32_t w = 0, h = 0;
    popupRect = FTypes::Rect();
    if (getSizeAttributeValue(attributes, kAttrPopupSize, origin, w, h))
        popupRect = FTypes::Rect(origin.x, origin.y, skinSaturatedAdd(origin.x, w), skinSaturatedAdd(origin.y, h));
}

void UIOptionMenuElement::writeAttributes(CmArray& attributes)
{
    UITextElement::writeAttributes(attributes);
    appendAttributeValue(attributes, kStyle, words(style, 18).text(), '|');
    // Edges turn back into an origin and an extent: left 10 and right 110 write a width of 100.
    setSizeAttributeValue(attributes, kAttrPopupSize, FTypes::Point(popupRect.left, popupRect.top),
                          popupRect.right - popupRect.left, popupRect.bottom - popupRect.top);
}

bool UIOptionMenuElement::load(FStream& stream)
{
    // The stream holds the four edges, not an origin and an extent as the attribute does, so
    // nothing is computed here. They follow the text fields, which belong to the base class.
    return loadViewFields(stream) && loadTextFields(stream) && readElementInt32(stream, popupRect.left) &&
           readElementInt32(stream, popupRect.top) && readElementInt32(stream, popupRect.right) &&
           readElementInt32(stream, popupRect.bottom) && loadViewExtras(stream);
}

bool UIOptionMenuElement::save(FStream& stream)
{
    return saveViewFields(stream) && saveTextFields(stream) && stream.writeInt32(popupRect.left) &&
           stream.writeInt32(popupRect.top) && stream.writeInt32(popupRect.right) &&
           stream.writeInt32(popupRect.bottom) && saveViewExtras(stream);
}

void UIBitmapTextElement::readAttributes(const CmArray& attributes)
{
    UITextElement::readAttributes(attributes);
    // One rotation word is taken from the style text and added to the bits the text base has read
    // from it.
    style |= parseFirstFlagWord(styleText(attributes), table(45));
    readText(attributes, kAttrBitmapFont, bitmapFont);
}

void UIBitmapTextElement::writeAttributes(CmArray& attributes)
{
    UITextElement::writeAttributes(attributes);
    // The style also holds bits of the text base. The mask keeps those away from the rotation
    // table, so that only the rotation word is appended here.
    appendAttributeValue(attributes, kStyle, firstWord(style & kRotationBits, 45).text(), '|');
    setAttributeValue(attributes, kAttrBitmapFont, bitmapFont.text());
}

bool UIBitmapTextElement::load(FStream& stream)
{
    // The font name follows the text fields of the base class; save writes it at the same place.
    return loadViewFields(stream) && loadTextFields(stream) && readElementString(stream, bitmapFont) &&
           loadViewExtras(stream);
}

bool UIBitmapTextElement::save(FStream& stream)
{
    return saveViewFields(stream) && saveTextFields(stream) && writeElementString(stream, bitmapFont) &&
           saveViewExtras(stream);
}

// ---- Buttons and switches ----

void UIHelpButtonElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    readText(attributes, kAttrLocator, locator);
}

void UIHelpButtonElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrLocator, locator.text());
}

bool UIHelpButtonElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementString(stream, locator) && loadViewExtras(stream);
}

bool UIHelpButtonElement::save(FStream& stream)
{
    return saveViewFields(stream) && writeElementString(stream, locator) && saveViewExtras(stream);
}

const char* UISwitchElement::getHandlerName(int32_t index)
{
    // Both bounds are tested, so a negative index gives null just as one past the end does.
    return index >= 0 && index < kHandlerCount ? kHandlerNames[index] : nullptr;
}

const FString& UISwitchElement::getHandler(int32_t index) const
{
    // The shared empty text lets an index out of range return a reference that stays valid after
    // the call.
    static const FString none;
    return index >= 0 && index < kHandlerCount ? handlers[index] : none;
}

// Decides for save whether the handler texts go into the stream at all; a single filled handler is
// enough.
bool UISwitchElement::hasHandlers() const
{
    for (const FString& handler : handlers)
        if (!handler.isEmpty())
            return true;
    return false;
}

void UISwitchElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    // The style is replaced only when the attribute is there, so an element without one keeps the
    // style it had. The texts below behave differently and become empty when missing.
    if (const char* text = styleText(attributes))
        style = parseButtonStyle(text);
    alignment = parseAlignment(getAttributeValue(attributes, kAttrJust), 0);
    readText(attributes, kAttrBitmap, bitmap);
    readText(attributes, kAttrIcon, icon);
    readText(attributes, kAttrBlink, blink);
    for (int32_t i = 0; i < kHandlerCount; ++i)
        readText(attributes, kHandlerNames[i], handlers[i]);
    getPointAttributeValue(attributes, kAttrOffset, offset);
}

void UISwitchElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    // One number holds two parts. The bits under kModeMask name a single mode and go through table
    // 6; all the others are options and go through table 7. The mask and its complement keep a
    // mode bit from being written as an option.
    writeStyle(attributes, joined(firstWord(style & kModeMask, 6), words(style & ~kModeMask, 7)));
    // Alignment 0 stands for no word, so it writes an empty "just".
    FString just;
    if (alignment != 0)
        writeAlignment(just, alignment, 0);
    setAttributeValue(attributes, kAttrJust, just.text());
    setAttributeValue(attributes, kAttrBitmap, bitmap.text());
    setAttributeValue(attributes, kAttrIcon, icon.text());
    setAttributeValue(attributes, kAttrBlink, blink.text());
    for (int32_t i = 0; i < kHandlerCount; ++i)
        setAttributeValue(attributes, kHandlerNames[i], handlers[i].text());
    setPointAttributeValue(attributes, kAttrOffset, offset);
}

bool UISwitchElement::load(FStream& stream)
{
    // This number tells whether handler texts follow; 0 means that the offset comes next.
    int32_t withHandlers = 0;
    if (!loadViewFields(stream) || !readElementInt32(stream, style) || !readElementInt32(stream, alignment) ||
        !readElementString(stream, bitmap) || !readElementString(stream, icon) ||
        !readElementString(stream, blink) || !readElementInt32(stream, withHandlers))
        return false;
    for (FString& handler : handlers) {
        // Emptied even when no handlers follow, so that loading into a used element leaves no
        // earlier script behind.
        handler.assign("");
        if (withHandlers && !readElementString(stream, handler))
            return false;
    }
    return readPoint(stream, offset) && loadViewExtras(stream);
}

bool UISwitchElement::save(FStream& stream)
{
    // Asked once and kept, so the number written ahead and the choice to write the texts cannot
    // differ.
    const bool withHandlers = hasHandlers();
    if (!saveViewFields(stream) || !stream.writeInt32(style) || !stream.writeInt32(alignment) ||
        !writeElementString(stream, bitmap) || !writeElementString(stream, icon) ||
        !writeElementString(stream, blink) || !stream.writeInt32(withHandlers ? 1 : 0))
        return false;
    // Either all handlers are written or none. With only "onMouseup" filled, the others go out as
    // empty texts, because load reads a text for each index and has no other way to tell them
    // apart.
    if (withHandlers)
        for (const FString& handler : handlers)
            if (!writeElementString(stream, handler))
                return false;
    return writePoint(stream, offset) && saveViewExtras(stream);
}

void UICheckBoxElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    const char* text = styleText(attributes);
    // The same text is searched twice: once for the one word of table 10, once for any words of
    // table 11. The results share one number, so the two tables need separate bits.
    style = parseFirstFlagWord(text, table(10)) | parseFlagWords(text, table(11));
    readText(attributes, kAttrBitmap, bitmap);
}

void UICheckBoxElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    // The kCross bit alone goes to table 10 and the remaining bits to table 11, which undoes the
    // two searches made when reading. Without kCross the first part is empty and no bar is
    // written.
    writeStyle(attributes, joined(words(style & kCross, 10), words(style & ~kCross, 11)));
    setAttributeValue(attributes, kAttrBitmap, bitmap.text());
}

bool UICheckBoxElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementString(stream, bitmap) &&
           loadViewExtras(stream);
}

bool UICheckBoxElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && writeElementString(stream, bitmap) &&
           saveViewExtras(stream);
}

void UIRadioGroupElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    // The orientation has an attribute and a field of its own and never enters the style, so its
    // values may overlap with the style bits.
    orientation = parseFirstFlagWord(getAttributeValue(attributes, kAttrAlign), table(8));
    style = parseFlagWords(styleText(attributes), table(9));
    getIntAttributeValue(attributes, kAttrSpacing, spacing);
    readText(attributes, kAttrBitmaps, bitmaps);
}

void UIRadioGroupElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrAlign, firstWord(orientation, 8).text());
    writeStyle(attributes, words(style, 9));
    setAttributeValue(attributes, kAttrBitmaps, bitmaps.text());
    setIntAttributeValue(attributes, kAttrSpacing, spacing);
}

bool UIRadioGroupElement::load(FStream& stream)
{
    // The stream order is not the order of the attributes: the spacing stands between orientation
    // and style. All three are plain integers, so swapping two of them in load or save alone would
    // still read without an error, but into the wrong fields.
    return loadViewFields(stream) && readElementInt32(stream, orientation) && readElementInt32(stream, spacing) &&
           readElementInt32(stream, style) && readElementString(stream, bitmaps) && loadViewExtras(stream);
}

bool UIRadioGroupElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(orientation) && stream.writeInt32(spacing) &&
           stream.writeInt32(style) && writeElementString(stream, bitmaps) && saveViewExtras(stream);
}

// ---- Scroll bars, sliders and knobs ----

void UIScrollBarElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    // The whole style is one word of table 49, so a reading replaces the earlier style completely.
    style = parseFirstFlagWord(styleText(attributes), table(49));
    readText(attributes, kAttrBitmaps, bitmaps);
}

void UIScrollBarElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    writeStyle(attributes, firstWord(style, 49));
    setAttributeValue(attributes, kAttrBitmaps, bitmaps.text());
}

bool UIScrollBarElement::load(FStream& stream)
{
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementString(stream, bitmaps) &&
           loadViewExtras(stream);
}

bool UIScrollBarElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && writeElementString(stream, bitmaps) &&
           saveViewExtras(stream);
}

void UISliderElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    const char* text = styleText(attributes);
    // Words of both tables may stand mixed in one text. Each table is searched over the whole of
    // it, and the bits found are merged into one number.
    style = parseFlagWords(text, table(48)) | parseFlagWords(text, table(52));
    readText(attributes, kAttrBitmap, parts.bitmap);
    readText(attributes, kAttrHandle, parts.handle);
    readText(attributes, kAttrBackground, parts.background);
    getPointAttributeValue(attributes, kAttrOffset, parts.offset);
    getColorAttributeValue(attributes, kAttrStripColor, stripColor);
}

void UISliderElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    // Both tables get the full style here, with no mask to divide it as the check box has.
    writeStyle(attributes, joined(words(style, 48), words(style, 52)));
    setAttributeValue(attributes, kAttrBitmap, parts.bitmap.text());
    setAttributeValue(attributes, kAttrHandle, parts.handle.text());
    setAttributeValue(attributes, kAttrBackground, parts.background.text());
    setPointAttributeValue(attributes, kAttrOffset, parts.offset);
    setColorAttributeValue(attributes, kAttrStripColor, stripColor);
}

bool UISliderElement::load(FStream& stream)
{
    // The bitmap comes last of the slider's own fields, after the strip colour. The knob has parts
    // of the same names but stores its bitmap before the offset, so the two stream forms cannot
    // share one routine.
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementString(stream, parts.handle) &&
           readElementString(stream, parts.background) && readPoint(stream, parts.offset) &&
           readColorChannels(stream, stripColor) && readElementString(stream, parts.bitmap) &&
           loadViewExtras(stream);
}

bool UISliderElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && writeElementString(stream, parts.handle) &&
           writeElementString(stream, parts.background) && writePoint(stream, parts.offset) &&
           writeColorChannels(stream, stripColor) && writeElementString(stream, parts.bitmap) &&
           saveViewExtras(stream);
}

void UIKnobElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    // Every knob of the process tracks the mouse the way the last description says.
    if (const char* mode = getAttributeValue(attributes, kAttrKnobMode))
        UKnob::setKnobMode(parseFirstFlagWord(mode, table(12)));
    readText(attributes, kAttrBitmap, parts.bitmap);
    // A bitmap takes the place of a separate handle and background. When there is one, those two
    // and the offset are not read and keep what they held, which on a second read may come from
    // the earlier list.
    if (parts.bitmap.isEmpty()) {
        readText(attributes, kAttrHandle, parts.handle);
        readText(attributes, kAttrBackground, parts.background);
        getPointAttributeValue(attributes, kAttrOffset, parts.offset);
    }
    style = parseFlagWords(styleText(attributes), table(13));
}

void UIKnobElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    // All the parts are written, also those that reading passes over when a bitmap is named.
    setAttributeValue(attributes, kAttrBitmap, parts.bitmap.text());
    setAttributeValue(attributes, kAttrHandle, parts.handle.text());
    setAttributeValue(attributes, kAttrBackground, parts.background.text());
    setPointAttributeValue(attributes, kAttrOffset, parts.offset);
    writeStyle(attributes, words(style, 13));
}

bool UIKnobElement::load(FStream& stream)
{
    // Here the bitmap precedes the offset, unlike in the slider.
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementString(stream, parts.handle) &&
           readElementString(stream, parts.background) && readElementString(stream, parts.bitmap) &&
           readPoint(stream, parts.offset) && loadViewExtras(stream);
}

bool UIKnobElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && writeElementString(stream, parts.handle) &&
           writeElementString(stream, parts.background) && writeElementString(stream, parts.bitmap) &&
           writePoint(stream, parts.offset) && saveViewExtras(stream);
}

// ---- A style word and a background colour ----

template <int32_t Tag, int32_t Table>
UIColouredViewElement<Tag, Table>::~UIColouredViewElement()
{
    // Setting null deletes the owned colour and puts nothing in its place.
    setBackgroundColor(nullptr);
}

// The element owns a heap copy, so the caller's colour may be a local variable. It must not be the
// element's own background, which is deleted before the copy is made. Null means no background,
// and a failed allocation ends the same way instead of throwing.
template <int32_t Tag, int32_t Table>
void UIColouredViewElement<Tag, Table>::setBackgroundColor(const UColor* colour)
{
    delete background;
    background = colour ? new (std::nothrow) UColor(*colour) : nullptr;
}

template <int32_t Tag, int32_t Table>
void UIColouredViewElement<Tag, Table>::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    style = parseFlagWords(styleText(attributes), table(Table));
    // Only a text that parses as a colour is passed on. A missing or unreadable "bgcolor" passes
    // null, which also removes the colour of an earlier read.
    UColor colour;
    setBackgroundColor(parseSkinColor(getAttributeValue(attributes, kAttrBgColor), colour) ? &colour : nullptr);
}

template <int32_t Tag, int32_t Table>
void UIColouredViewElement<Tag, Table>::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    writeStyle(attributes, words(style, Table));
    // Whether there is a background is told by the pointer, not by a special colour value, so
    // every colour can be used. Without one the attribute is written as empty text.
    if (background)
        setColorAttributeValue(attributes, kAttrBgColor, *background);
    else
        setAttributeValue(attributes, kAttrBgColor, "");
}

template <int32_t Tag, int32_t Table>
bool UIColouredViewElement<Tag, Table>::load(FStream& stream)
{
    int32_t hasColour = 0;
    if (!loadViewFields(stream) || !readElementInt32(stream, style) || !readElementInt32(stream, hasColour))
        return false;
    // The old colour goes before the new one is read. A stored 0 therefore leaves no background,
    // and so does a failure while reading the channels.
    setBackgroundColor(nullptr);
    if (hasColour) {
        UColor colour;
        if (!readColorChannels(stream, colour))
            return false;
        setBackgroundColor(&colour);
    }
    return loadViewExtras(stream);
}

template <int32_t Tag, int32_t Table>
bool UIColouredViewElement<Tag, Table>::save(FStream& stream)
{
    // The 1 or 0 written after the style tells load whether colour channels follow. They must be
    // left out after a 0, or load would take them for the view extras.
    if (!saveViewFields(stream) || !stream.writeInt32(style) || !stream.writeInt32(background ? 1 : 0))
        return false;
    if (background && !writeColorChannels(stream, *background))
        return false;
    return saveViewExtras(stream);
}

// The destructor is a template member too, and these lines also produce it for both kinds.
template class UIColouredViewElement<UITag::kPathSelector, 46>;
template class UIColouredViewElement<UITag::kTextEditor, 40>;

// ---- Bitmap scales and displays ----

void UIBitmapScaleElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    // The maximum stays text here and in the stream; no number is made of it at this point.
    readText(attributes, kAttrMaximum, maximum);
    style = parseFlagWords(styleText(attributes), table(51));
    readText(attributes, kAttrBitmap, parts.bitmap);
    getIntAttributeValue(attributes, kAttrSegmentSize, segmentSize);
    readText(attributes, kAttrBackground, parts.background);
    getPointAttributeValue(attributes, kAttrOffset, parts.offset);
}

void UIBitmapScaleElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrMaximum, maximum.text());
    writeStyle(attributes, words(style, 51));
    setAttributeValue(attributes, kAttrBitmap, parts.bitmap.text());
    setIntAttributeValue(attributes, kAttrSegmentSize, segmentSize);
    setAttributeValue(attributes, kAttrBackground, parts.background.text());
    setPointAttributeValue(attributes, kAttrOffset, parts.offset);
}

bool UIBitmapScaleElement::isValid()
{
    // Neither bitmap can stand in for the other: a scale with a bitmap but no background is not
    // valid. The maximum, segment size and offset are not checked.
    return !parts.bitmap.isEmpty() && !parts.background.isEmpty();
}

bool UIBitmapScaleElement::load(FStream& stream)
{
    // Style and segment size come first, then the three texts, then the offset. The texts are
    // stored alike, so an exchange of bitmap and background between load and save would pass
    // unnoticed.
    return loadViewFields(stream) && readElementInt32(stream, style) && readElementInt32(stream, segmentSize) &&
           readElementString(stream, maximum) && readElementString(stream, parts.bitmap) &&
           readElementString(stream, parts.background) && readPoint(stream, parts.offset) &&
           loadViewExtras(stream);
}

bool UIBitmapScaleElement::save(FStream& stream)
{
    return saveViewFields(stream) && stream.writeInt32(style) && stream.writeInt32(segmentSize) &&
           writeElementString(stream, maximum) && writeElementString(stream, parts.bitmap) &&
           writeElementString(stream, parts.background) && writePoint(stream, parts.offset) &&
           saveViewExtras(stream);
}

void UIBitmapDisplayElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    readText(attributes, kAttrBitmap, bitmap);
    // Without a "style" the parser gets null, and its result replaces the earlier style all the
    // same.
    style = parseFlagWords(styleText(attributes), table(28));
}

void UIBitmapDisplayElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    setAttributeValue(attributes, kAttrBitmap, bitmap.text());
    writeStyle(attributes, words(style, 28));
}

bool UIBitmapDisplayElement::load(FStream& stream)
{
    // The bitmap comes before the style here, the reverse of the check box, although both store
    // the same two fields.
    return loadViewFields(stream) && readElementString(stream, bitmap) && readElementInt32(stream, style) &&
           loadViewExtras(stream);
}

bool UIBitmapDisplayElement::save(FStream& stream)
{
    // Writes in the order that load reads, and stops at the first write that fails, so false can
    // leave part of an element in the stream.
    return saveViewFields(stream) && writeElementString(stream, bitmap) && stream.writeInt32(style) &&
           saveViewExtras(stream);
}
