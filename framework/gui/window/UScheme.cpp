/*
 * Keeps the GUI's colours, fonts and metrics in arrays whose indexes are the positions in the
 * tables below. The tables give the names and starting values; system settings, a skin element or
 * a colour theme then overwrite entries, and the exports write them out under the same names. Skin
 * colours without a table entry go to a separate list of named colours. Applying a skin or theme
 * marks the scheme customized, which keeps later system colour changes from overwriting it until
 * updateFromSystem clears the mark. The default, dialog and menu slots hold references, the
 * current one does not.
 */
#include "framework/gui/window/UScheme.h"

#include <cstring>

#include "framework/foundation/FLanguage.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UCursor.h"
#include "platform/gui/SystemMetrics.h"

namespace {

// A colour entry reads a system colour, or a standard colour when the system has none for it.
struct ColorEntry
{
    const char* name;
    int32_t systemColor; // -1: standard colour
    int32_t standardColor;
};

using namespace platform;

// A row's position is its index in pens and brushes: "frame", the seventh row, is index 6. Moving
// a row changes what a stored index means.
const ColorEntry kColors[UScheme::kColorCount] = {
    {"buttonface", COLOR_BTNFACE, 0},
    {"buttonhilight", COLOR_BTNHIGHLIGHT, 0},
    {"buttontop", COLOR_3DLIGHT, 0},
    {"buttonbottom", COLOR_BTNSHADOW, 0},
    {"buttontop2", COLOR_BTNHIGHLIGHT, 0},
    {"buttonbottom2", COLOR_3DDKSHADOW, 0},
    {"frame", COLOR_WINDOWFRAME, 0},
    {"frametop", COLOR_BTNHIGHLIGHT, 0},
    {"framebottom", COLOR_BTNSHADOW, 0},
    {"frame2", COLOR_WINDOWFRAME, 0},
    {"frametop2", COLOR_BTNHIGHLIGHT, 0},
    {"framebottom2", COLOR_BTNSHADOW, 0},
    {"datafieldback", COLOR_WINDOW, 0},
    {"datafieldfore", COLOR_WINDOWTEXT, 0},
    {"datafieldforeinactive", COLOR_GRAYTEXT, 0},
    {"datafieldtop", COLOR_BTNSHADOW, 0},
    {"datafieldbottom", COLOR_BTNHIGHLIGHT, 0},
    {"windowback", COLOR_BTNFACE, 0},
    {"dialogback", COLOR_BTNFACE, 0},
    {"panelback", COLOR_BTNFACE, 0},
    {"labelcolor", COLOR_WINDOWTEXT, 0},
    {"labelcolorinactive", COLOR_GRAYTEXT, 0},
    {"workarea", COLOR_WINDOW, 0},
    {"multipane", COLOR_WINDOW, 0},
    {"focus", COLOR_HIGHLIGHT, 0},
    {"select", COLOR_HIGHLIGHT, 0},
    {"text", COLOR_WINDOWTEXT, 0},
    {"textselect", COLOR_HIGHLIGHTTEXT, 0},
    {"listback", COLOR_WINDOW, 0},
    {"listfore", COLOR_WINDOWTEXT, 0},
    {"listselect", COLOR_HIGHLIGHT, 0},
    {"listselecttext", COLOR_HIGHLIGHTTEXT, 0},
    {"tooltipback", COLOR_INFOBK, 0},
    {"tooltipfore", COLOR_INFOTEXT, 0},
    {"menuback", COLOR_MENU, 0},
    {"hyperlink", -1, 18},
    {"preferenceheader", -1, 9},
    {"sortmarker", COLOR_BTNFACE, 0},
    {"datafieldledback", -1, 0},
};

struct FontEntry
{
    const char* name;
    const char* face; // null: no face, the standard family applies
    int32_t size;
    int16_t style;
};

// Position 3, "tinylabel", is addressed by number in loadSystemMetrics and has to stay there.
const FontEntry kFonts[UScheme::kFontCount] = {
    {"message", nullptr, 12, 0},         {"label", nullptr, 12, 0},        {"smalllabel", nullptr, 11, 0},
    {"tinylabel", nullptr, 9, 0},        {"data", nullptr, 12, 1},         {"smalldata", nullptr, 11, 0},
    {"largedata", nullptr, 16, 1},       {"monospaced", "Courier New", 12, 1},
    {"smallmonospaced", "Courier New", 10, 1},
    {"list", nullptr, 12, 0},            {"tab", nullptr, 12, 0},          {"column", nullptr, 11, 0},
    {"songpos", nullptr, 11, 1},         {"smallsongpos", nullptr, 11, 0},
};

struct MetricEntry
{
    const char* name;
    int32_t value;
};

// Position 6, "scrollbarwidth", is addressed by number in loadSystemMetrics; its 18 holds only
// until the system's value is read.
const MetricEntry kMetrics[UScheme::kMetricCount] = {
    {"margin", 8},          {"buttonheight", 22},  {"buttonwidth", 80},   {"datafieldheight", 20},
    {"datafieldwidth", 80}, {"datafieldborder", 2}, {"scrollbarwidth", 18}, {"listrowheight", 16},
    {"radiobuttonheight", 20}, {"checkboxheight", 20}, {"texteditframe", 2}, {"listboxframe", 2},
    {"tabheight", 20},      {"tabwidth", 50},      {"taboverlap", 2},     {"columnheaderheight", 16},
};

bool sameName(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Bitmaps without a transparent colour of their own key on the default scheme's.
bool defaultSchemeTransparentColor(UColor& out)
{
    // Looked up at every call, so a default scheme set later takes effect; without one the hook
    // answers false and out stays as it was.
    UScheme* scheme = UScheme::getDefault();
    if (!scheme)
        return false;
    out = scheme->getTransparentColor();
    return true;
}

struct HookInstaller
{
    HookInstaller() { UBitmap::defaultTransparentColorHook = defaultSchemeTransparentColor; }
} hookInstaller;

void replaceSlot(UScheme*& slot, UScheme* scheme)
{
    if (slot == scheme)
        return;
    // The new reference is taken first and the slot switched before the release, so if the old
    // scheme is destroyed there, the slot no longer points at it.
    if (scheme)
        scheme->addRef();
    UScheme* old = slot;
    slot = scheme;
    if (old)
        old->release();
}

} // namespace

UScheme* UScheme::defaultScheme = nullptr;
UScheme* UScheme::dialogScheme = nullptr;
UScheme* UScheme::menuScheme = nullptr;
UScheme* UScheme::currentScheme = nullptr;
UScheme::ControlFactory UScheme::controlFactory = nullptr;
USchemeSkinHooks UScheme::skinHooks;

// Only the metrics get their table values here; colours and fonts wait for loadSystemColors and
// loadSystemMetrics, or for updateFromSystem, which runs both.
UScheme::UScheme() : transparentColor(UColor::standard(1))
{
    for (int32_t i = 0; i < kMetricCount; ++i)
        metrics[i] = kMetrics[i].value;
}

UScheme::UScheme(const UScheme& other)
    : CmObject(), transparentColor(other.transparentColor), customized(other.customized)
{
    for (int32_t i = 0; i < kColorCount; ++i) {
        pens[i] = other.pens[i];
        brushes[i] = other.brushes[i];
    }
    for (int32_t i = 0; i < kFontCount; ++i)
        fonts[i] = other.fonts[i];
    for (int32_t i = 0; i < kMetricCount; ++i)
        metrics[i] = other.metrics[i];
    // Each scheme owns its entries: with the same pointer in two lists it would be released twice,
    // and a colour set in one scheme would show in the other.
    for (USkinColorEntry* e : other.namedColors)
        namedColors.push_back(new USkinColorEntry(*e));
}

UScheme::~UScheme()
{
    clearNamedColors();
    // The current slot holds no reference, so it is cleared here, and getCurrent falls back to the
    // default scheme. The other slots keep their scheme alive and need no such step.
    if (currentScheme == this)
        currentScheme = nullptr;
}

void UScheme::clearNamedColors()
{
    for (USkinColorEntry* e : namedColors)
        e->release();
    namedColors.clear();
}

// ---- process-wide schemes ----------------------------------------------------------------------

UScheme* UScheme::getCurrent() { return currentScheme ? currentScheme : defaultScheme; }
void UScheme::setCurrent(UScheme* scheme) { currentScheme = scheme; }
void UScheme::setDefault(UScheme* scheme) { replaceSlot(defaultScheme, scheme); }
void UScheme::setDialog(UScheme* scheme) { replaceSlot(dialogScheme, scheme); }
void UScheme::setMenu(UScheme* scheme) { replaceSlot(menuScheme, scheme); }

void UScheme::systemColorsChanged()
{
    if (defaultScheme && !defaultScheme->customized)
        defaultScheme->loadSystemColors();
    if (dialogScheme && dialogScheme != defaultScheme && !dialogScheme->customized)
        dialogScheme->loadSystemColors();
}

// ---- names ---------------------------------------------------------------------------------------

int32_t UScheme::findColorIndex(const char* name)
{
    // A null name ends the loop before its first step and gives -1, the answer for an unknown
    // name; the match is exact, including case.
    for (int32_t i = 0; name && i < kColorCount; ++i)
        if (std::strcmp(name, kColors[i].name) == 0)
            return i;
    return -1;
}

int32_t UScheme::findFontIndex(const char* name)
{
    for (int32_t i = 0; name && i < kFontCount; ++i)
        if (std::strcmp(name, kFonts[i].name) == 0)
            return i;
    return -1;
}

int32_t UScheme::findMetricIndex(const char* name)
{
    for (int32_t i = 0; name && i < kMetricCount; ++i)
        if (std::strcmp(name, kMetrics[i].name) == 0)
            return i;
    return -1;
}

// Out-of-range indexes answer the first entry rather than reading past the tables.
const char* UScheme::getColorName(int32_t i) { return kColors[i >= 0 && i < kColorCount ? i : 0].name; }
const char* UScheme::getFontName(int32_t i) { return kFonts[i >= 0 && i < kFontCount ? i : 0].name; }
const char* UScheme::getMetricName(int32_t i) { return kMetrics[i >= 0 && i < kMetricCount ? i : 0].name; }

// ---- entries -------------------------------------------------------------------------------------

namespace {
int32_t clampIndex(int32_t i, int32_t count) { return i >= 0 && i < count ? i : 0; }
} // namespace

const UColor& UScheme::getColor(int32_t i) { return brushes[clampIndex(i, kColorCount)].getColor(); }
const UBrush& UScheme::getBrush(int32_t i) { return brushes[clampIndex(i, kColorCount)]; }
const UPen& UScheme::getPen(int32_t i) { return pens[clampIndex(i, kColorCount)]; }
const UFont& UScheme::getFont(int32_t i) { return fonts[clampIndex(i, kFontCount)]; }
int32_t UScheme::getMetric(int32_t i) { return metrics[clampIndex(i, kMetricCount)]; }

int32_t UScheme::setMetric(int32_t i, int32_t value)
{
    // Unlike in the getters, an index out of range is dropped instead of falling to entry 0, which
    // would overwrite an unrelated metric. The index comes back either way.
    if (i >= 0 && i < kMetricCount)
        metrics[i] = value;
    return i;
}

void UScheme::setEntryColor(int32_t i, const UColor& color)
{
    // No range check: callers pass a loop index or one that findColorIndex found.
    pens[i].color = color;
    brushes[i].color = color;
}

UControl* UScheme::createControl(int32_t type, const URect& r, int32_t style, UValue* value, const char* title)
{
    // Types 0 to 5 reach the factory; another type, or no factory set, gives null.
    if (type < 0 || type > 5 || !controlFactory)
        return nullptr;
    return controlFactory(type, r, style, value, title);
}

// ---- named colours -------------------------------------------------------------------------------

bool UScheme::findNamedColor(const char* name, UColor& out)
{
    // On a miss out is left untouched, and the getters below then fill in their fallback.
    for (USkinColorEntry* e : namedColors)
        if (sameName(e->name.text(), name)) {
            out = e->color;
            return true;
        }
    return false;
}

void UScheme::setNamedColor(const char* name, const UColor& color)
{
    // An existing name is recoloured in place, so a name has one entry and the search finds its
    // latest colour.
    for (USkinColorEntry* e : namedColors)
        if (sameName(e->name.text(), name)) {
            e->color = color;
            return;
        }
    namedColors.push_back(new USkinColorEntry(name, color));
}

void UScheme::getNamedColor(const char* name, int32_t standardIndex, UColor& out)
{
    if (!findNamedColor(name, out))
        out.setStandard(standardIndex);
}

void UScheme::getNamedColorRGB(const char* name, int32_t rgb, UColor& out)
{
    if (!findNamedColor(name, out))
        out.setRGB(rgb);
}

void UScheme::getNamedOrSchemeColor(const char* name, int32_t entry, UColor& out)
{
    if (!findNamedColor(name, out))
        out = getColor(entry);
}

const UColor& UScheme::setNamedColorHue(const char* name, int32_t hue, UScheme& scheme)
{
    // The result refers to one static colour that the next call may overwrite, so a caller that
    // keeps it needs a copy.
    static UColor shared;
    if (scheme.findNamedColor(name, shared)) {
        shared.setHue(hue);
        scheme.setNamedColor(name, shared);
        if (skinHooks.setDescriptionColor)
            skinHooks.setDescriptionColor(name, shared);
    }
    return shared;
}

// ---- system, skin and theme ----------------------------------------------------------------------

bool UScheme::loadSystemColors()
{
    for (int32_t i = 0; i < kColorCount; ++i) {
        UColor c;
        // "hyperlink" has -1 and takes standard colour 18; "focus" asks the system for
        // COLOR_HIGHLIGHT.
        if (kColors[i].systemColor < 0)
            c.setStandard(kColors[i].standardColor);
        else
            c.setColorRef(platform::getSysColor(kColors[i].systemColor));
        setEntryColor(i, c);
    }
    return true;
}

bool UScheme::loadSystemMetrics()
{
    for (int32_t i = 0; i < kFontCount; ++i) {
        UFont& f = fonts[i];
        f.setColor(UColor::standard(0));
        f.setFamily(f.getFamilyWord(), kFonts[i].face);
        f.setSize(kFonts[i].size);
        f.setStyle(kFonts[i].style);
    }
    // Double-byte languages get the smallest font one unit larger, 10 instead of 9. The loop has
    // just reset the size, so repeated calls do not add up.
    if (isDoubleByteLanguage(findLanguageIndexById(getSystemPrimaryLanguageId())))
        fonts[3].setSize(fonts[3].getSize() + 1);
    // The one metric taken from the system; the others keep their values.
    metrics[6] = platform::getSystemMetrics(platform::SM_CXHSCROLL);
    return true;
}

bool UScheme::updateFromSystem()
{
    // Clearing the mark lets systemColorsChanged reload this scheme again; named colours have no
    // system value to return to and are dropped.
    customized = false;
    clearNamedColors();
    loadSystemColors();
    loadSystemMetrics();
    return true;
}

bool UScheme::applySkinResources(USkinSchemeElement* element)
{
    // Set even without an element, so system colour changes leave the scheme alone from here on.
    customized = true;
    if (!element)
        return true;
    const int32_t count = element->countChildren();
    for (int32_t c = 0; c < count; ++c) {
        USkinSchemeElement* child = element->getChild(c);
        if (!child)
            continue;
        const char* name = child->getName() ? child->getName() : "";
        switch (child->getTag()) {
        case USkinSchemeElement::kTagCursor: {
            const int32_t number = UCursor::numberFromName(name);
            if (number != -1 && child->getCursor())
                UCursor::replace(number, child->getCursor());
            break;
        }
        case USkinSchemeElement::kTagColor: {
            UColor color;
            if (!child->getColor(color))
                break;
            const int32_t i = findColorIndex(name);
            // A table name such as "focus" changes that entry; a name not in the table is kept as
            // a named colour, where findNamedColor finds it.
            if (i >= 0)
                setEntryColor(i, color);
            else
                setNamedColor(name, color);
            break;
        }
        case USkinSchemeElement::kTagSize: {
            const int32_t i = findMetricIndex(name);
            int32_t value = 0;
            // Unknown sizes, unlike unknown colours, are ignored; a size that can't be read keeps
            // the old value.
            if (i >= 0 && child->getSize(value))
                metrics[i] = value;
            break;
        }
        case USkinSchemeElement::kTagFont: {
            const int32_t i = findFontIndex(name);
            if (i < 0)
                break;
            UFont font;
            // The alternative is tried only when the first font fails; if both fail, the entry
            // keeps its font.
            if (child->readFont(font) || child->readFontAlternative(font))
                fonts[i] = font;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

bool UScheme::applyColorTheme(const USchemeColorTheme& theme)
{
    customized = true;
    const int32_t count = theme.countEntries();
    for (int32_t n = 0; n < count; ++n) {
        const UColorThemeItem* item = theme.getEntry(n);
        if (!item)
            continue;
        const char* name = item->getName().text();
        // The prefix has 7 characters: "scheme.frame" is looked up as "frame", index 6. Entries
        // without it, or with an unknown rest, are skipped and not kept as named colours.
        if (std::strncmp(name, "scheme.", 7) != 0)
            continue;
        const int32_t i = findColorIndex(name + 7);
        if (i < 0)
            continue;
        UColor color;
        // Packed as red, green, blue from the high byte down: bytes 0x12, 0x34 and 0x56 give
        // 0x123456.
        color.setRGB(int32_t(colorChannelToByte(item->getRed())) << 16 |
                     int32_t(colorChannelToByte(item->getGreen())) << 8 | colorChannelToByte(item->getBlue()));
        setEntryColor(i, color);
    }
    return true;
}

void UScheme::exportColors(USkinSchemeElement* element, bool replace)
{
    if (!element)
        return;
    // Removes only the colour children, so sizes and fonts in the same element stay; without
    // replace the new ones are added to those already there.
    if (replace)
        element->removeChildrenOfTag(USkinSchemeElement::kTagColor);
    // Table entries only: named colours are not written. The names are the ones applySkinResources
    // looks up.
    for (int32_t i = 0; i < kColorCount; ++i)
        element->addColorChild(getColorName(i), getColor(i));
}

void UScheme::exportMetrics(USkinSchemeElement* element, bool replace)
{
    if (!element)
        return;
    if (replace)
        element->removeChildrenOfTag(USkinSchemeElement::kTagSize);
    for (int32_t i = 0; i < kMetricCount; ++i)
        element->addSizeChild(getMetricName(i), getMetric(i));
}

void UScheme::exportFonts(USkinSchemeElement* element, bool replace)
{
    if (!element)
        return;
    if (replace)
        element->removeChildrenOfTag(USkinSchemeElement::kTagFont);
    for (int32_t i = 0; i < kFontCount; ++i)
        element->addFontChild(getFontName(i), UFont(getFont(i)));
}
