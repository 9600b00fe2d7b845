/*
 * Holds a GUI colour and converts it between packed words, RGB, HLS, HSV, text, archives and
 * attributes. Standard colours come from one process-wide table of COLORREF words, which decode
 * turns into a kind and three channels. mapStandardColorsToPalette can overwrite that table with
 * palette indexes, and colours built from a mapped entry afterwards carry the index instead of
 * channels. The HLS and HSV conversions use the high byte of each channel and truncate, so a round
 * trip is not exact. Two process-wide hooks, for skin names and translated names, stay null until
 * installed.
 */
#include "framework/gui/draw/UColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/gui/draw/UScreen.h"

CM_REGISTER_CLASS(UColor);

namespace {

// The key is the text that parse accepts and toString writes; the name is for display and goes
// through the translator.
struct StandardColor
{
    const char* key;
    const char* name;
    uint8_t r, g, b;
};

// A row's position is the colour's public index, and row 0 is the fallback for a bad one. A
// missing row would still compile and leave a null key, which parse would hand to strcmp.
const StandardColor kStandard[UColor::kStandardCount] = {
    {"black", "Black", 0, 0, 0},
    {"white", "White", 255, 255, 255},
    {"gray5", "Gray 5", 240, 240, 240},
    {"gray10", "Gray 10", 235, 235, 235},
    {"gray20", "Gray 20", 222, 222, 222},
    {"gray30", "Gray 30", 200, 200, 200},
    {"gray40", "Gray 40", 180, 180, 180},
    {"gray50", "Gray 50", 160, 160, 160},
    {"gray60", "Gray 60", 140, 140, 140},
    {"gray70", "Gray 70", 120, 120, 120},
    {"gray80", "Gray 80", 110, 110, 110},
    {"gray90", "Gray 90", 80, 80, 80},
    {"red", "Red", 255, 0, 0},
    {"lightred", "Light Red", 255, 125, 125},
    {"darkred", "Dark Red", 90, 0, 0},
    {"green", "Green", 0, 255, 0},
    {"lightgreen", "Light Green", 140, 255, 140},
    {"darkgreen", "Dark Green", 0, 90, 0},
    {"blue", "Blue", 0, 0, 255},
    {"lightblue", "Light Blue", 153, 193, 255},
    {"darkblue", "Dark Blue", 0, 0, 90},
    {"magenta", "Magenta", 255, 0, 255},
    {"lightmagenta", "Light Magenta", 255, 163, 255},
    {"darkmagenta", "Dark Magenta", 112, 0, 112},
    {"yellow", "Yellow", 255, 255, 0},
    {"lightyellow", "Light Yellow", 255, 255, 200},
    {"darkyellow", "Dark Yellow", 100, 100, 0},
    {"orange", "Orange", 255, 165, 0},
    {"lightorange", "Light Orange", 255, 213, 100},
    {"darkorange", "Dark Orange", 159, 103, 0},
    {"gold", "Gold", 255, 204, 102},
    {"black50", "Black 50", 50, 50, 50},
    {"black70", "Black 70", 70, 70, 70},
};

// The process-wide table in the COLORREF layout; rewritten once on palette displays.
uint32_t* standardWords()
{
    static uint32_t words[UColor::kStandardCount] = {};
    // Runs on the first call only, so later changes by mapStandardColorsToPalette survive. Red
    // sits in the low byte: gold (255, 204, 102) becomes 0x0066CCFF.
    static bool made = [] {
        for (int32_t i = 0; i < UColor::kStandardCount; ++i)
            words[i] = uint32_t(kStandard[i].r) | uint32_t(kStandard[i].g) << 8 | uint32_t(kStandard[i].b) << 16;
        return true;
    }();
    (void)made;
    return words;
}

UColor::SkinColorLookup skinLookup = nullptr;
UColor::Translator translator = nullptr;

bool validIndex(int32_t index)
{
    return index >= 0 && index < UColor::kStandardCount;
}

} // namespace

void UColor::setSkinColorLookup(SkinColorLookup lookup)
{
    skinLookup = lookup;
}

void UColor::setTranslator(Translator t)
{
    translator = t;
}

// An invalid index gives 0, which decodes to plain RGB black, whereas setStandard falls back to
// table entry 0, which may have become a palette index.
uint32_t UColor::getStandardWord(int32_t index)
{
    return validIndex(index) ? standardWords()[index] : 0;
}

// Each byte moves to the high half of its channel, so 0xCC is kept as 0xCC00. The palette-relative
// flag is tested first and wins if both are set. For a palette index the low 16 bits become the
// kind: 0x01000005 gives kind 5 with zero channels.
void UColor::decode(uint32_t word)
{
    if (word & kPaletteRelativeFlag) {
        kind = kPaletteRelative;
        red = uint16_t((word & 0xFF) << 8);
        green = uint16_t((word >> 8 & 0xFF) << 8);
        blue = uint16_t((word >> 16 & 0xFF) << 8);
    } else if (word & kPaletteIndexFlag) {
        kind = int16_t(word & 0xFFFF);
        red = green = blue = 0;
    } else {
        kind = kRGB;
        red = uint16_t((word & 0xFF) << 8);
        green = uint16_t((word >> 8 & 0xFF) << 8);
        blue = uint16_t((word >> 16 & 0xFF) << 8);
    }
}

// Goes through the table rather than setting zeros, so a default colour follows the palette
// mapping too.
UColor::UColor()
{
    decode(standardWords()[0]);
}

UColor::UColor(int32_t rgb)
{
    setRGB(rgb);
}

UColor UColor::standard(int32_t index)
{
    UColor c;
    c.setStandard(index);
    return c;
}

// Interpolates the 16-bit channels without looking at the kinds; a palette index from decode has
// zero channels and so mixes as black. Halfway between 0 and 0xFF00 is 0x7F80, so a result can
// have a non-zero low byte, which operator== takes into account.
UColor UColor::blend(const UColor& a, const UColor& b, float t)
{
    auto mix = [t](uint16_t x, uint16_t y) {
        return uint16_t(int32_t(float(x) + (float(y) - float(x)) * t));
    };
    return UColor(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}

UColor::UColor(const char* text, int32_t defaultIndex)
{
    // The lookup fills a local, so a failed one leaves no partial result in this object. parse
    // writes only on success and rejects a null text itself, so exactly one of the three sources
    // sets the fields.
    UColor found;
    if (text && skinLookup && skinLookup(text, found)) {
        *this = found;
        return;
    }
    if (parse(text, *this))
        return;
    setStandard(defaultIndex);
}

void UColor::setColorRef(uint32_t word)
{
    decode(word);
}

uint32_t UColor::getColorRef() const
{
    uint32_t rgb = uint32_t(red >> 8) | uint32_t(green >> 8) << 8 | uint32_t(blue >> 8) << 16;
    if (kind == kRGB)
        return rgb;
    if (kind == kPaletteRelative)
        return kPaletteRelativeFlag | rgb;
    return kPaletteIndexFlag | uint16_t(kind);
}

void UColor::setStandard(int32_t index)
{
    decode(standardWords()[validIndex(index) ? index : 0]);
}

void UColor::setRGB16(uint16_t r, uint16_t g, uint16_t b)
{
    kind = kRGB;
    red = r;
    green = g;
    blue = b;
}

// Takes 0xRRGGBB, the reverse byte order of setColorRef, and ignores the top byte: 0x99C1FF gives
// red 0x9900 here and comes back from getColorRef as 0x00FFC199.
void UColor::setRGB(int32_t rgb)
{
    kind = kRGB;
    red = uint16_t((rgb >> 16 & 0xFF) << 8);
    green = uint16_t((rgb >> 8 & 0xFF) << 8);
    blue = uint16_t((rgb & 0xFF) << 8);
}

int32_t UColor::getRGB() const
{
    return int32_t(red >> 8) << 16 | int32_t(green >> 8) << 8 | int32_t(blue >> 8);
}

bool UColor::operator==(const UColor& o) const
{
    if (kind != o.kind)
        return false;
    // Equal kinds from 0 up are the same palette index, so the channels do not matter.
    if (kind >= 0)
        return true;
    return red == o.red && green == o.green && blue == o.blue;
}

void UColor::invert()
{
    if (kind != kRGB)
        return;
    // Modulo 65536 this is 0xFF00 minus the channel: 0x5A00 becomes 0xA500, and a second call
    // restores the value.
    red = uint16_t(-int32_t(red) - 256);
    green = uint16_t(-int32_t(green) - 256);
    blue = uint16_t(-int32_t(blue) - 256);
}

// All three inputs run from 0 to 255, with lightness before saturation. Only the channels are
// written; the kind stays as it was.
void UColor::setHLS(int32_t h, int32_t l, int32_t s)
{
    double L = l / 255.0, S = s / 255.0;
    double m2 = L < 0.5 ? L * (1 + S) : L + S - L * S;
    double r, g, b;
    if (S == 0) {
        r = g = b = L;
    } else {
        double m1 = 2 * L - m2, H = h / 255.0 * 360.0;
        // Gives one channel for a hue angle: it rises from m1 to m2 over 0 to 60, holds m2 up to
        // 180, falls back by 240 and stays at m1 for the rest. The wrap covers the 120 degree
        // shifts below.
        auto v = [m1, m2](double x) {
            if (x < 0)
                x += 360;
            else if (x > 360)
                x -= 360;
            if (x < 60)
                return m1 + (m2 - m1) * x / 60;
            if (x < 180)
                return m2;
            if (x < 240)
                return m1 + (m2 - m1) * (240 - x) / 60;
            return m1;
        };
        // The channels read the same curve a third of a circle apart. For hue 0, red looks at 120
        // and gets m2, while green at 0 and blue at 240 get m1.
        r = v(H + 120);
        g = v(H);
        b = v(H - 120);
    }
    red = uint16_t(int32_t(std::trunc(r * 255)) << 8);
    green = uint16_t(int32_t(std::trunc(g * 255)) << 8);
    blue = uint16_t(int32_t(std::trunc(b * 255)) << 8);
}

namespace {

// All results are fractions from 0 to 1. The hue is counted in sixths of the circle from the
// largest channel: magenta (255, 0, 255) gives -1, then -1/6, and wraps to 5/6, which toHLS
// reports as 212.
void hlsOf(const UColor& c, double& H, double& L, double& S)
{
    double R = (c.red >> 8) / 255.0, G = (c.green >> 8) / 255.0, B = (c.blue >> 8) / 255.0;
    double mx = std::max({R, G, B}), mn = std::min({R, G, B});
    L = (mx + mn) / 2;
    // Greys have no hue, and leaving here avoids dividing by a zero difference.
    if (mx == mn) {
        H = S = 0;
        return;
    }
    double d = mx - mn;
    S = L <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (R == mx)
        H = (G - B) / d;
    else if (G == mx)
        H = 2 + (B - R) / d;
    else
        H = 4 + (R - G) / d;
    H /= 6;
    if (H < 0)
        H += 1;
}

} // namespace

void UColor::toHLS(int32_t& h, int32_t& l, int32_t& s) const
{
    double H, L, S;
    hlsOf(*this, H, L, S);
    h = int32_t(std::trunc(H * 255));
    l = int32_t(std::trunc(L * 255));
    s = int32_t(std::trunc(S * 255));
}

// The hue is split into six sectors, i being the sector and f the position inside it. Scaling by
// 6/256 keeps h 0 to 255 within sectors 0 to 5; a hue outside them reaches the default and gives
// black. With h 128 and s and v 255, i is 3 and f is 0, so p is 0, q is 255 and the result is
// cyan. The kind is not changed.
void UColor::setHSV(int32_t h, int32_t s, int32_t v)
{
    if (s == 0) {
        red = green = blue = uint16_t(v << 8);
        return;
    }
    double x = (6.0 * h) / 256.0;
    int32_t i = int32_t(std::trunc(x));
    double f = x - i;
    int32_t p = int32_t(std::trunc((1 - s / 255.0) * v));
    int32_t q = int32_t(std::trunc((1 - s * f / 255.0) * v));
    int32_t t = int32_t(std::trunc((1 - (1 - f) * s / 255.0) * v));
    int32_t r = 0, g = 0, b = 0;
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
    }
    red = uint16_t(r << 8);
    green = uint16_t(g << 8);
    blue = uint16_t(b << 8);
}

void UColor::toHSV(int32_t& h, int32_t& s, int32_t& v) const
{
    int32_t r = red >> 8, g = green >> 8, b = blue >> 8;
    int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
    v = mx;
    // Black leaves before the division by mx.
    if (mx == 0) {
        s = h = 0;
        return;
    }
    s = int32_t(std::trunc(float((mx - mn) * 255) / float(mx)));
    // As mx is at most 255, a difference of one already gives s of at least 1. So s is 0 only for
    // greys, and d below cannot be zero.
    if (s == 0) {
        h = 0;
        return;
    }
    float d = float(mx - mn);
    float rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    float H = r == mx ? bc - gc : g == mx ? 2 + rc - bc : 4 + gc - rc;
    if (H < 0)
        H += 6;
    h = int32_t(std::trunc(H / 6 * 255));
}

// Has no visible effect on a grey, because its saturation of 0 makes setHSV ignore the hue.
void UColor::setHue(int32_t h)
{
    int32_t oldH, s, v;
    toHSV(oldH, s, v);
    setHSV(h, s, v);
}

void UColor::scaleLightness(float factor)
{
    double H, L, S;
    hlsOf(*this, H, L, S);
    int32_t l = int32_t(std::trunc(L * 255));
    // Multiplying cannot lighten black, so at lightness 0 the excess over 1 is used instead:
    // factor 1.5 gives 127. Otherwise the product is capped below, as with 200 x 1.5 = 300, which
    // becomes 255.
    int32_t lightness = (l == 0 && factor > 1) ? int32_t(std::trunc((factor - 1) * 255.0f))
                                               : int32_t(std::trunc(float(l) * factor));
    setHLS(int32_t(std::trunc(H * 255)), std::min(lightness, 255), int32_t(std::trunc(S * 255)));
}

// The first table entry that equals this colour wins, and kinds must match as well, so an RGB
// colour does not match an entry mapped to the palette. With the unmapped table (255, 165, 0)
// gives "orange" and (255, 165, 1) gives "#FFA501".
void UColor::toString(FString& text) const
{
    for (int32_t i = 0; i < kStandardCount; ++i)
        if (standard(i) == *this) {
            text.assign(kStandard[i].key);
            return;
        }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", red >> 8, green >> 8, blue >> 8);
    text.assign(buffer);
}

// Accepts "#RRGGBB" or a standard key, compared case-sensitively; display names such as "Light
// Red" do not match. On false, color is untouched.
bool UColor::parse(const char* text, UColor& color)
{
    if (!text || !*text)
        return false;
    if (std::strlen(text) == 7 && text[0] == '#') {
        char hash;
        unsigned int r = 0, g = 0, b = 0;
        // The %c only swallows the '#'. Scanning stops at the first pair that is not hexadecimal,
        // and the channels from there on keep their initial 0.
        std::sscanf(text, "%c%2x%2x%2x", &hash, &r, &g, &b);
        color.setRGB16(uint16_t((r & 0xFF) << 8), uint16_t((g & 0xFF) << 8), uint16_t((b & 0xFF) << 8));
        return true;
    }
    for (int32_t i = 0; i < kStandardCount; ++i)
        if (std::strcmp(text, kStandard[i].key) == 0) {
            color.setStandard(i);
            return true;
        }
    return false;
}

const char* UColor::getStandardColorName(int32_t index)
{
    if (!validIndex(index))
        return "Unknown Color";
    const char* name = kStandard[index].name;
    // A translator may answer null, and then the built-in name is used.
    if (translator)
        if (const char* translated = translator(name))
            return translated;
    return name;
}

const char* UColor::getStandardColorKey(int32_t index)
{
    return validIndex(index) ? kStandard[index].key : nullptr;
}

// Colours made earlier keep their RGB kind and then differ from the mapped standard ones. A second
// call would pass words that already carry the index flag to getNearestIndex.
void UColor::mapStandardColorsToPalette()
{
    UColorSpace* space = UColorSpace::getInstance();
    if (!space)
        return;
    uint32_t* words = standardWords();
    for (int32_t i = 0; i < kStandardCount; ++i) {
        int32_t index = space->getNearestIndex(words[i]);
        // A negative answer leaves the entry as it was.
        if (index >= 0)
            words[i] = uint32_t(index) | kPaletteIndexFlag;
    }
}

bool UColor::load(FArchive& archive)
{
    // Red, blue, green is the stored order and must match save.
    uint16_t* fields[3] = {&red, &blue, &green};
    for (uint16_t* field : fields) {
        uint16_t value = 0;
        if (!archive.stream || !archive.stream->readUInt16(&value)) {
            value = 0;
            // Keeps the first error; a failed channel becomes 0 and the loop still sets the
            // others.
            if (archive.status == FArchive::kOk)
                archive.setStatus(FArchive::kReadError);
        }
        *field = value;
    }
    // The kind is not part of the stored form, so a saved palette colour comes back as RGB.
    kind = kRGB;
    return archive.getStatus() == FArchive::kOk;
}

bool UColor::save(FArchive& archive)
{
    if (!archive.stream)
        return false;
    archive.stream->writeUInt16(red);
    archive.stream->writeUInt16(blue);
    archive.stream->writeUInt16(green);
    return archive.getStatus() == FArchive::kOk;
}

bool UColor::storeAttributes(FAttributes& attributes)
{
    attributes.setInt("Red", red);
    attributes.setInt("Green", green);
    attributes.setInt("Blue", blue);
    return true;
}

// An attribute that cannot be read leaves its channel unchanged, and the kind is never touched.
bool UColor::restoreAttributes(FAttributes& attributes)
{
    uint16_t value = 0;
    if (attributes.getUInt16("Red", value))
        red = value;
    if (attributes.getUInt16("Green", value))
        green = value;
    if (attributes.getUInt16("Blue", value))
        blue = value;
    return true;
}
