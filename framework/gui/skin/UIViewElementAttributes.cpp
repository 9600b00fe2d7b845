// The view attributes and binary form shared by every view element.

#include <cstring>

#include "framework/core/CmArray.h"
#include "framework/core/FStream.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UIViewElement.h"

// A numeric "size" wins over a "rect"; when neither parses, the "size" text is kept for
// resolvePosition. Absent "attach", "title", "tip" and "cursor" leave their fields as they were,
// but the focus flag is set anew on each call.
void UIViewElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    FTypes::Rect r;
    if (getSizeAttributeValue(attributes, kAttrSize, position, width, height)) {
        pendingSize.assign("");
    } else if (getRectAttributeValue(attributes, kAttrRect, r)) {
        position = FTypes::Point(r.left, r.top);
        // The edges become a position and an extent: left 10 and right 110 give position 10 and
        // width 100. The subtraction saturates, since edges at the ends of the integer range would
        // overflow a plain one.
        width = skinSaturatedSub(r.right, r.left);
        height = skinSaturatedSub(r.bottom, r.top);
        pendingSize.assign("");
    } else {
        const char* size = getAttributeValue(attributes, kAttrSize);
        pendingSize.assign(size ? size : "");
    }
    if (const char* text = getAttributeValue(attributes, kAttrAttach))
        attachment = parseAttachment(text);
    if (const char* text = getAttributeValue(attributes, kAttrTitle))
        title.assign(translateSkinText(text));
    if (const char* text = getAttributeValue(attributes, kAttrTip))
        tooltip.assign(translateSkinText(text));
    if (const char* text = getAttributeValue(attributes, kAttrCursor))
        cursorName.assign(text);
    const char* focus = getAttributeValue(attributes, kAttrFocus);
    // A substring test, so a longer value that contains the word counts too. Without the attribute
    // the flag is cleared.
    focusOff = focus && std::strstr(focus, kAttrNo) != nullptr;
}

void UIViewElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    FString text;
    // Four zeros stand for a size not yet known, so a single nonzero value is enough to write
    // numbers instead of the pending text.
    if (position.x || position.y || width || height)
        text.printf("%d,%d,%d,%d", position.x, position.y, width, height);
    else
        text.assign(pendingSize.text()); // an expression not evaluated yet is kept, not lost
    setAttributeValue(attributes, kAttrSize, text.text());
    writeAttachment(text, attachment);
    setAttributeValue(attributes, kAttrAttach, text.text());
    setAttributeValue(attributes, kAttrTitle, title.text());
    setAttributeValue(attributes, kAttrTip, tooltip.text());
    setAttributeValue(attributes, kAttrCursor, cursorName.text());
    if (focusOff)
        setAttributeValue(attributes, kAttrFocus, kAttrNo);
}

bool UIViewElement::loadViewFields(FStream& stream)
{
    // The order must match saveViewFields field by field, because the stream carries no names. The
    // chain stops at the first failed read, which leaves the earlier fields already overwritten.
    return UIElement::load(stream) && readElementInt32(stream, position.x) && readElementInt32(stream, position.y) &&
           readElementInt32(stream, width) && readElementInt32(stream, height) &&
           readElementInt32(stream, attachment) && readElementString(stream, title) &&
           readElementString(stream, tooltip) && readElementString(stream, cursorName);
}

bool UIViewElement::saveViewFields(FStream& stream)
{
    return UIElement::save(stream) && stream.writeInt32(position.x) && stream.writeInt32(position.y) &&
           stream.writeInt32(width) && stream.writeInt32(height) && stream.writeInt32(attachment) &&
           writeElementString(stream, title) && writeElementString(stream, tooltip) &&
           writeElementString(stream, cursorName);
}

bool UIViewElement::loadViewExtras(FStream& stream)
{
    int32_t off = 0;
    if (!readElementInt32(stream, off) || !readElementString(stream, pendingSize))
        return false;
    // Set only after both reads succeeded, so a failed load leaves the flag alone; a nonzero
    // number counts as true.
    focusOff = off != 0;
    return true;
}

bool UIViewElement::saveViewExtras(FStream& stream)
{
    return stream.writeInt32(focusOff ? 1 : 0) && writeElementString(stream, pendingSize);
}

bool UIViewElement::load(FStream& stream)
{
    return loadViewFields(stream) && loadViewExtras(stream);
}

bool UIViewElement::save(FStream& stream)
{
    return saveViewFields(stream) && saveViewExtras(stream);
}
