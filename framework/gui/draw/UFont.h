#pragma once
// The font value of the GUI toolkit: a face, a size, style bits, a text colour
// and a text mode. Six standard families give portable names to common faces;
// other faces resolve through the font table. UFontDesc owns its face name.

#include <vector>

#include "framework/gui/draw/UColor.h"
#include "platform/draw/DeviceContext.h"

class FStringList;

// The font record that devices build fonts from (the Windows LOGFONT fields).
struct LogFont
{
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 400;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    char faceName[32] = {};
};

class UFont : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UFont, CmObject)
public:
    static constexpr int16_t kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8;
    static constexpr int32_t kStandardFamilyCount = 6;
    static constexpr uint8_t kSymbolCharSet = 2;

    UFont() = default;
    UFont(int32_t familyIndex, int32_t size, int16_t style = 0, int16_t textMode = 0, float scale = 1.0f);
    UFont(int16_t familyWord, const char* face, int32_t size, int16_t style = 0, int16_t textMode = 0,
          float scale = 1.0f);
    UFont(const UFont& other) = default;
    UFont(const UFont& other, int32_t size) : UFont(other) { this->size = size; }
    UFont& operator=(const UFont& other);

    void setStandardFamily(int32_t index);
    void setFamily(int16_t familyWord, const char* face);
    void setSize(int32_t value) { size = value; }
    int32_t getSize() const { return size; }
    void setStyle(int16_t value) { style = value; }
    void addStyle(int16_t bits) { style = int16_t(style | bits); }
    void removeStyle(int16_t bits) { style = int16_t(style & ~bits); }
    int16_t getStyle() const { return style; }
    void setTextMode(int16_t mode) { textMode = mode; }
    int16_t getTextMode() const { return textMode; }
    void setColor(const UColor& c) { color = c; }
    UColor& getColor() { return color; }
    const UColor& getColor() const { return color; }
    // For the family word -1 the face of the font's record.
    const char* getFaceName() const { return familyWord == -1 && record ? record->faceName : face; }
    // The font becomes the whole record (family word -1); the record is not
    // owned and must outlive the font.
    void setLogFontRecord(const LogFont* logFont);
    const LogFont* getLogFontRecord() const { return familyWord == -1 ? record : nullptr; }
    int16_t getFamilyWord() const { return familyWord; }
    bool isSameFamily(const UFont& other) const { return familyWord == other.familyWord; }
    // The device keeps its own font cache; no native font is held here.
    const void* getNativeFont() const { return nullptr; }
    // The font the drawing layer lays text out with (what the record describes).
    platform::FontSpec createNativeFont() const;
    void getLogFont(LogFont& record) const;
    void setLogFont(const LogFont& record);

    static int32_t familyFromName(const char* name);
    static const char* getFamilyName(int32_t index);
    static platform::FontSpec fontFromLogFont(const LogFont& record);

    bool load(FArchive&) override { return true; }
    bool save(FArchive&) override { return true; }

    int32_t size = 12;
    int16_t style = 0;
    int16_t textMode = 0;
    float scale = 1.0f;
    int32_t flags = 0;
    UColor color;
    int16_t familyWord = 0;

protected:
    const char* face = nullptr; // not owned (standard names, table entries, a description's own name)
    const LogFont* record = nullptr;
};

class UFontDesc : public UFont
{
    CM_DECLARE_REGISTERED_CLASS(UFontDesc, UFont)
public:
    UFontDesc() = default;
    UFontDesc(int16_t familyWord, const char* name);
    UFontDesc(const UFontDesc& other);
    UFontDesc& operator=(const UFontDesc& other);

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

    const FString& getName() const { return name; }

private:
    FString name;
};

// The process-wide sorted table of installed faces (the free fonts fontconfig
// lists, plus the Windows faces that are aliased to them) and of the fonts in
// the "Fonts" folder beside the program's module, added privately.
class UFontTable : public CmObject
{
    CM_DECLARE_CLASS(UFontTable, CmObject)
public:
    static UFontTable* getInstance();
    // Deletes the table (module end).
    static void releaseInstance();

    UFontTable();
    UFontTable(const UFontTable& other);
    ~UFontTable() override;

    UFont* findFont(const char* name) const;
    UFont* getDefaultFont() const { return defaultFont; }
    int32_t indexOfFont(const char* name) const;
    int32_t countFonts() const { return int32_t(fonts.size()); }
    UFont* getFontAt(int32_t index) const;
    int32_t countUsedFonts() const { return int32_t(usedFonts.size()); }
    UFont* getUsedFont(int32_t index) const;
    bool isUsedFontNamed(int32_t index, const char* name) const;
    void clearUsedFonts();
    // Into the given list (a new copy of the default font when none); its position there.
    int32_t addUsedFont(UFont* font, std::vector<UFont*>& list);
    int32_t addUsedFontOf(UFont* font);
    int32_t addUsedFontNamed(const char* name);
    using NameFilter = bool (*)(const char* name);
    void listFontNames(FStringList& names, NameFilter filter = nullptr) const;
    void rescan();

    // The folder of private fonts; by default "Fonts" beside the program's module.
    static void setPrivateFontFolder(const char* path);

private:
    void build();
    void clear();
    int32_t addUsed(UFont* font, std::vector<UFont*>& list);

    std::vector<UFontDesc*> fonts;
    std::vector<UFont*> usedFonts;
    UFont* defaultFont = nullptr;
    int32_t privateFontCount = 0;
};
