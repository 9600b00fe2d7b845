#pragma once
// What a scheme reads from and writes to a skin description: the "scheme"
// element with its "color", "size", "font" and "cursor" children, and the
// entries of a colour theme. The skin layer implements these over its own
// description elements and themes; schemes know nothing else of skins.

#include <cstdint>

#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UColorTheme.h"
#include "framework/gui/draw/UFont.h"

class UCursor;

class USkinSchemeElement
{
public:
    // Tag indexes of the description's tag table.
    static constexpr int32_t kTagCursor = 14, kTagScheme = 21, kTagColor = 22, kTagSize = 23, kTagFont = 38;

    virtual int32_t getTag() const = 0;
    // Null reads as the empty name.
    virtual const char* getName() const = 0;
    virtual int32_t countChildren() const = 0;
    virtual USkinSchemeElement* getChild(int32_t index) = 0;
    // "color": the colour it carries; false for other elements.
    virtual bool getColor(UColor& out) const = 0;
    // "size": its value; false for other elements.
    virtual bool getSize(int32_t& out) const = 0;
    // "font": the element's two readers, tried in this order; true when the font was filled.
    virtual bool readFont(UFont& out) = 0;
    virtual bool readFontAlternative(UFont& out) = 0;
    // "cursor": the cursor it carries (borrowed), or null.
    virtual UCursor* getCursor() = 0;
    // Removes every child of the tag; answers how many went.
    virtual int32_t removeChildrenOfTag(int32_t tag) = 0;
    // Appends a new "color", "size" or "font" child of that name.
    virtual void addColorChild(const char* name, const UColor& color) = 0;
    virtual void addSizeChild(const char* name, int32_t value) = 0;
    virtual void addFontChild(const char* name, const UFont& font) = 0;

protected:
    ~USkinSchemeElement() = default;
};

// A colour theme as a scheme reads it: its entries in order.
class USchemeColorTheme
{
public:
    virtual int32_t countEntries() const = 0;
    virtual const UColorThemeItem* getEntry(int32_t index) const = 0;

protected:
    ~USchemeColorTheme() = default;
};

// The skin layer installs how a named colour is written into the current
// skin description; without it nothing is written.
struct USchemeSkinHooks
{
    void (*setDescriptionColor)(const char* name, const UColor& color) = nullptr;
};
