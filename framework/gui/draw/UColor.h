#pragma once
// The colour value of the GUI toolkit: a kind and three 16-bit channels (the
// 8-bit component in the high byte). Kind -1 is RGB, -2 palette-relative RGB,
// 0 and above an index of the application palette. A process-wide table of 33
// standard colours gives every part of the GUI the same small palette.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class UColor : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UColor, CmObject)
public:
    static constexpr int16_t kRGB = -1;
    static constexpr int16_t kPaletteRelative = -2;
    static constexpr int32_t kStandardCount = 33;
    // COLORREF flag bits of the standard table and of getColorRef.
    static constexpr uint32_t kPaletteIndexFlag = 0x01000000;
    static constexpr uint32_t kPaletteRelativeFlag = 0x02000000;

    UColor();
    UColor(uint16_t red, uint16_t green, uint16_t blue) : kind(kRGB), red(red), green(green), blue(blue) {}
    explicit UColor(int32_t rgb);
    static UColor standard(int32_t index);
    static UColor blend(const UColor& a, const UColor& b, float t);
    // A skin colour of that name, else the text form, else the standard colour.
    UColor(const char* text, int32_t defaultIndex);
    UColor(const UColor& other) : CmObject(), kind(other.kind), red(other.red), green(other.green), blue(other.blue) {}
    UColor& operator=(const UColor& other)
    {
        kind = other.kind;
        red = other.red;
        green = other.green;
        blue = other.blue;
        return *this;
    }

    void setColorRef(uint32_t word);
    uint32_t getColorRef() const;
    // Indexes outside 0..32 give standard colour 0.
    void setStandard(int32_t index);
    void setRGB16(uint16_t r, uint16_t g, uint16_t b);
    void setRGB(int32_t rgb);
    int32_t getRGB() const;
    bool operator==(const UColor& other) const;
    bool operator!=(const UColor& other) const { return !(*this == other); }
    void invert();
    void setHLS(int32_t h, int32_t l, int32_t s);
    void toHLS(int32_t& h, int32_t& l, int32_t& s) const;
    void setHSV(int32_t h, int32_t s, int32_t v);
    void toHSV(int32_t& h, int32_t& s, int32_t& v) const;
    void setHue(int32_t h);
    void scaleLightness(float factor);
    void toString(FString& text) const;
    static bool parse(const char* text, UColor& color);
    static const char* getStandardColorName(int32_t index);
    static const char* getStandardColorKey(int32_t index);
    static void mapStandardColorsToPalette();
    // The raw word of the standard table; 0 outside it.
    static uint32_t getStandardWord(int32_t index);

    int16_t getKind() const { return kind; }
    void setKind(int16_t k) { kind = k; }
    uint16_t getRed() const { return red; }
    uint16_t getGreen() const { return green; }
    uint16_t getBlue() const { return blue; }

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The skin layer installs the lookup of named colours of the current skin
    // description, and the translation of display names; without them names
    // go through the text form and display names stay as they are.
    using SkinColorLookup = bool (*)(const char* name, UColor& color);
    using Translator = const char* (*)(const char* text);
    static void setSkinColorLookup(SkinColorLookup lookup);
    static void setTranslator(Translator translator);

    int16_t kind;
    uint16_t red;
    uint16_t green;
    uint16_t blue;

private:
    void decode(uint32_t word);
};

// A named colour; schemes keep their skin colours as a list of these.
class USkinColorEntry : public CmObject
{
    CM_DECLARE_CLASS(USkinColorEntry, CmObject)
public:
    USkinColorEntry(const char* name, const UColor& color) : name(name ? name : ""), color(color) {}
    USkinColorEntry(const USkinColorEntry& other) : CmObject(), name(other.name), color(other.color) {}

    FString name;
    UColor color;
};
