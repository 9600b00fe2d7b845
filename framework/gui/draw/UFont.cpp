/*
 * Describes fonts by family word, face, size and style, turns them into native font specs, and
 * keeps a shared table of the installed families. A UFont merely points at its face text, while a
 * UFontDesc owns the text and points the face at its own copy. The table is built on the first
 * getInstance(): it registers private fonts, gathers face names, makes a UFontDesc for each
 * distinct one and sorts them. Beside these it keeps a list of used fonts, with a reference to
 * each, and signals a change when one is added.
 */
#include "framework/gui/draw/UFont.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <strings.h>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FLanguage.h"
#include "platform/Module.h"
#include "platform/draw/Fonts.h"

CM_REGISTER_CLASS(UFont);
CM_REGISTER_CLASS(UFontDesc);

namespace {

// Ties a family name that callers may look up to the face that is really requested and to its
// family word.
struct StandardFamily
{
    const char* portable;
    const char* face;
    // The high byte is the character set, the low byte pitch and family: 0x0250 splits into 0x02
    // and 0x50.
    int16_t word;
};

const StandardFamily kFamilies[UFont::kStandardFamilyCount] = {
    {"System", "System", 0x0020},          {"Geneva", "Arial", 0x0022}, {"Helvetica", "Helv", 0x0022},
    {"Courier", "Courier New", 0x0030},    {"Times", "Times New Roman", 0x0012},
    {"Symbol", "Wingdings", 0x0250},
};

const StandardFamily& familyAt(int32_t index)
{
    // An index out of range falls back to the first family, so the result is always a valid entry.
    return kFamilies[index >= 0 && index < UFont::kStandardFamilyCount ? index : 0];
}

// Copies at most `size - 1` bytes without cutting a UTF-8 character.
void copyFace(char* out, size_t size, const char* face)
{
    size_t n = face ? std::strlen(face) : 0;
    if (n > size - 1) {
        // face[n] is the first byte left out. While it is a continuation byte the cut lies inside
        // a character, so it moves back to that character's first byte. With a size of 4, "ab"
        // followed by a two-byte character is cut to "ab", not to three bytes.
        n = size - 1;
        while (n > 0 && (uint8_t(face[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        std::memcpy(out, face, n);
    out[n] = 0;
}

} // namespace

UFont::UFont(int32_t familyIndex, int32_t size, int16_t style, int16_t textMode, float scale)
    : size(size), style(style), textMode(textMode), scale(scale)
{
    setStandardFamily(familyIndex);
}

// Only the pointer to the face is kept, so the text must outlive the font.
UFont::UFont(int16_t familyWord, const char* face, int32_t size, int16_t style, int16_t textMode, float scale)
    : size(size), style(style), textMode(textMode), scale(scale), familyWord(familyWord), face(face)
{
}

UFont& UFont::operator=(const UFont& o)
{
    size = o.size;
    style = o.style;
    textMode = o.textMode;
    scale = o.scale;
    flags = o.flags;
    color = o.color;
    familyWord = o.familyWord;
    face = o.face;
    record = o.record;
    return *this;
}

// Family word -1 together with a record means that the record alone describes the font; size and
// style are then not used for the native font. The record is not copied and must stay valid.
// Setting a family drops it again.
void UFont::setLogFontRecord(const LogFont* logFont)
{
    familyWord = -1;
    record = logFont;
    face = nullptr;
}

void UFont::setStandardFamily(int32_t index)
{
    record = nullptr;
    const StandardFamily& f = familyAt(index);
    familyWord = f.word;
    face = f.face;
}

void UFont::setFamily(int16_t word, const char* text)
{
    record = nullptr;
    familyWord = word;
    face = text;
}

// Searches the portable names, not the faces, ignoring case: "geneva" gives 1, but "Arial" gives
// -1.
int32_t UFont::familyFromName(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < kStandardFamilyCount; ++i)
        if (strcasecmp(kFamilies[i].portable, name) == 0)
            return i;
    return -1;
}

const char* UFont::getFamilyName(int32_t index)
{
    return index >= 0 && index < kStandardFamilyCount ? kFamilies[index].portable : nullptr;
}

void UFont::getLogFont(LogFont& r) const
{
    if (familyWord == -1 && record) {
        r = *record;
        return;
    }
    r = LogFont();
    // The size is stored negated, 12 as -12, and setLogFont() negates it back.
    r.height = -size;
    r.weight = (style & kBold) ? 700 : 400;
    r.italic = (style & kItalic) ? 1 : 0;
    r.underline = (style & kUnderline) ? 1 : 0;
    r.strikeOut = (style & kStrikeOut) ? 1 : 0;
    uint8_t charSet = uint8_t(uint16_t(familyWord) >> 8);
    // A symbol font keeps its character set whatever the language. For other fonts the system
    // language is tested first, so Japanese there wins over Russian as the language of the user
    // interface.
    if (charSet != kSymbolCharSet && FLanguage::getActive()) {
        if (getSystemLanguageIndex() == findLanguageName("Japanese"))
            charSet = 128;
        else if (getUILanguageIndex() == findLanguageName("Russian"))
            charSet = 204;
    }
    r.charSet = charSet;
    r.outPrecision = 1;
    r.clipPrecision = 2;
    // Quality 3 is the value that fontFromLogFont() reads as no antialiasing, so symbol fonts are
    // drawn without it.
    r.quality = charSet == kSymbolCharSet ? 3 : 4;
    r.pitchAndFamily = uint8_t(familyWord & 0xFF);
    copyFace(r.faceName, sizeof r.faceName, face);
}

platform::FontSpec UFont::fontFromLogFont(const LogFont& r)
{
    platform::FontSpec spec;
    spec.face = r.faceName;
    spec.height = r.height;
    spec.weight = r.weight;
    spec.italic = r.italic != 0;
    spec.underline = r.underline != 0;
    spec.strikeOut = r.strikeOut != 0;
    spec.antialias = r.quality != 3;
    return spec;
}

platform::FontSpec UFont::createNativeFont() const
{
    if (familyWord == -1 && record)
        return fontFromLogFont(*record);
    LogFont r;
    getLogFont(r);
    return fontFromLogFont(r);
}

void UFont::setLogFont(const LogFont& r)
{
    UFont* found = UFontTable::getInstance()->findFont(r.faceName);
    if (found) {
        familyWord = int16_t(uint16_t(r.charSet) << 8 | r.pitchAndFamily);
        // Takes the face text of the table's entry rather than that of the record, which may be
        // gone once the caller returns. The pointer is valid as long as that entry lives.
        face = found->getFaceName();
    } else {
        setStandardFamily(0);
    }
    style = int16_t((r.weight == 700 ? kBold : 0) | (r.italic ? kItalic : 0) | (r.underline ? kUnderline : 0) |
                    (r.strikeOut ? kStrikeOut : 0));
    size = -r.height;
}

// The base class is built before name exists, so it gets a null face, and the face is set once the
// text is in place.
UFontDesc::UFontDesc(int16_t word, const char* text) : UFont(word, nullptr, 12), name(text ? text : "")
{
    face = name.text();
}

UFontDesc::UFontDesc(const UFontDesc& other) : UFont(other), name(other.name)
{
    // The base copy has left the face pointing into the other object's text; it must be moved to
    // this object's own name or it would dangle when the other is destroyed. Assignment does the
    // same.
    face = other.face ? name.text() : nullptr;
}

UFontDesc& UFontDesc::operator=(const UFontDesc& other)
{
    UFont::operator=(other);
    name = other.name;
    face = other.face ? name.text() : nullptr;
    return *this;
}

// Only the face text counts, with case: two descriptions that differ in size, style or family word
// are equal. A missing face equals an empty one.
bool UFontDesc::isEqual(const CmObject* other) const
{
    const UFont* font = cmCast<UFont>(other);
    if (!font)
        return false;
    const char* a = getFaceName();
    const char* b = font->getFaceName();
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

int32_t UFontDesc::compare(const CmObject* other) const
{
    const UFont* font = cmCast<UFont>(other);
    if (!font)
        return -1;
    const char* a = getFaceName();
    const char* b = font->getFaceName();
    int c = std::strcmp(a ? a : "", b ? b : ""); // strcmp compares as unsigned bytes
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool UFontDesc::load(FArchive& archive)
{
    uint32_t word = 0;
    if (archive.stream)
        archive.stream->readUInt32(&word);
    // save() widens the signed word to 32 bits, so -1 is written as 0xFFFFFFFF; the low 16 bits
    // taken here give -1 again.
    familyWord = int16_t(word & 0xFFFF);
    FString text;
    text.readFromArchive(archive);
    // One stored face name is replaced by another on loading, so archives holding the first name
    // come back with the second.
    if (std::strcmp(text.text() ? text.text() : "", "Quillmark Notation") == 0)
        text.assign("Quillmark Notat Legacy");
    name = text;
    face = name.text();
    return true;
}

bool UFontDesc::save(FArchive& archive)
{
    if (archive.stream)
        archive.stream->writeUInt32(uint32_t(int32_t(familyWord)));
    name.writeToArchive(archive);
    return true;
}

// ---------------------------------------------------------------------------

namespace {

UFontTable* theTable = nullptr;
std::string privateFolder;

bool fontLess(const UFontDesc* a, const UFontDesc* b)
{
    return a->compare(b) < 0;
}

// The family word of an installed family: its pitch and family byte, guessed
// from the name as the enumeration gives no record for it.
int16_t familyWordOf(const std::string& face)
{
    // The tests for "Mono" and "Serif" look at the alias when there is one, but the symbol faces
    // are recognised by their own name. "Mono" is tested first, and a name with both "Sans" and
    // "Serif" gets the default word.
    std::string alias = platform::fontAliasOf(face);
    const std::string& name = alias.empty() ? face : alias;
    if (face == "Wingdings" || face == "Symbol")
        return 0x0250;
    if (name.find("Mono") != std::string::npos)
        return 0x0031;
    if (name.find("Serif") != std::string::npos && name.find("Sans") == std::string::npos)
        return 0x0012;
    return 0x0022;
}

} // namespace

UFontTable* UFontTable::getInstance()
{
    if (!theTable)
        theTable = new UFontTable();
    return theTable;
}

void UFontTable::releaseInstance()
{
    if (theTable) {
        UFontTable* table = theTable;
        // Cleared before the reference is dropped, so that getInstance() cannot hand out the table
        // while it is being destroyed.
        theTable = nullptr;
        table->removeReference();
    }
}

// The folder is read only by build(), so it must be set before the first getInstance() or be
// followed by rescan().
void UFontTable::setPrivateFontFolder(const char* path)
{
    privateFolder = path ? path : "";
}

UFontTable::UFontTable()
{
    build();
}

UFontTable::UFontTable(const UFontTable& other) : CmObject()
{
    for (UFontDesc* f : other.fonts) {
        UFontDesc* copy = new UFontDesc(*f);
        fonts.push_back(copy);
        // The default must be one of this table's own copies, as it is held without a reference;
        // it is found again by its face. The used fonts, by contrast, are shared with the other
        // table.
        if (other.defaultFont && copy->isEqual(other.defaultFont))
            defaultFont = copy;
    }
    for (UFont* f : other.usedFonts) {
        f->addReference();
        usedFonts.push_back(f);
    }
}

UFontTable::~UFontTable()
{
    clearUsedFonts();
    if (privateFontCount)
        platform::removePrivateFonts();
    clear();
}

void UFontTable::clear()
{
    for (UFontDesc* f : fonts)
        f->removeReference();
    fonts.clear();
    // The default points at one of the fonts just released.
    defaultFont = nullptr;
}

void UFontTable::build()
{
    // Private fonts: the "Fonts" folder beside the module.
    std::string folder = privateFolder;
    if (folder.empty()) {
        std::string module = platform::ownModulePath();
        size_t slash = module.rfind('/');
        if (slash != std::string::npos)
            folder = module.substr(0, slash) + "/Fonts";
    }
    privateFontCount = 0;
    if (DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            size_t n = std::strlen(entry->d_name);
            // The length test leaves out a file named just ".ttf" and keeps the suffix pointer
            // inside the name.
            if (n > 4 && strcasecmp(entry->d_name + n - 4, ".ttf") == 0 &&
                platform::addPrivateFontFile(folder + "/" + entry->d_name))
                ++privateFontCount;
        }
        closedir(dir);
    }
    // Asked for after the private fonts are registered. Aliased faces join only if the family
    // standing in for them is installed, and names already in the table are skipped.
    std::vector<std::string> faces = platform::installedFontFamilies();
    for (const std::string& face : platform::aliasedFontFaces())
        if (platform::isFontFamilyInstalled(platform::fontAliasOf(face)))
            faces.push_back(face);
    for (const std::string& face : faces) {
        if (indexOfFont(face.c_str()) >= 0)
            continue;
        UFontDesc* desc = new UFontDesc(familyWordOf(face), face.c_str());
        fonts.push_back(desc);
        if (face == "Arial")
            defaultFont = desc;
    }
    // Sorting moves only the pointers, so defaultFont stays right, but indexes taken before a
    // rescan() may then mean other fonts.
    std::sort(fonts.begin(), fonts.end(), fontLess);
}

void UFontTable::rescan()
{
    clear();
    build();
}

UFont* UFontTable::findFont(const char* name) const
{
    if (!name || !*name)
        return nullptr;
    // An exact match, ignoring case, is sought through the whole table first, so that a shorter
    // name found inside the given one cannot win over it.
    for (UFontDesc* f : fonts)
        if (strcasecmp(f->getName().text(), name) == 0)
            return f;
    // A face whose name occurs inside the given one ("Arial Bold" finds "Arial").
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (UFontDesc* f : fonts) {
        std::string face(f->getName().text());
        if (face.empty())
            continue;
        std::transform(face.begin(), face.end(), face.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find(face) != std::string::npos)
            return f;
    }
    return nullptr;
}

int32_t UFontTable::indexOfFont(const char* name) const
{
    if (!name || !*name)
        return -1;
    for (size_t i = 0; i < fonts.size(); ++i)
        if (std::strcmp(fonts[i]->getName().text(), name) == 0)
            return int32_t(i);
    return -1;
}

UFont* UFontTable::getFontAt(int32_t index) const
{
    return index >= 0 && index < countFonts() ? fonts[size_t(index)] : nullptr;
}

UFont* UFontTable::getUsedFont(int32_t index) const
{
    return index >= 0 && index < countUsedFonts() ? usedFonts[size_t(index)] : nullptr;
}

bool UFontTable::isUsedFontNamed(int32_t index, const char* name) const
{
    UFont* f = getUsedFont(index);
    return f && name && f->getFaceName() && std::strcmp(f->getFaceName(), name) == 0;
}

void UFontTable::clearUsedFonts()
{
    for (UFont* f : usedFonts)
        f->removeReference();
    usedFonts.clear();
}

int32_t UFontTable::addUsed(UFont* font, std::vector<UFont*>& list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const UFontDesc* desc = cmCast<UFontDesc>(list[i]);
        bool equal = desc ? desc->isEqual(font) : list[i]->getFaceName() == font->getFaceName();
        if (equal)
            return int32_t(i);
    }
    // The list takes its own reference; a caller that created the font still has to give up its
    // own. An equal font already listed is reused, without a change signal.
    font->addReference();
    list.push_back(font);
    changed(kChanged);
    return int32_t(list.size()) - 1;
}

int32_t UFontTable::addUsedFont(UFont* font, std::vector<UFont*>& list)
{
    if (!font) {
        if (!defaultFont)
            return -1;
        // Without a font, a copy of the default is listed, so later changes to it leave the
        // table's entry alone. The cast holds because build() and the copy constructor set a
        // UFontDesc as the default.
        UFontDesc* copy = new UFontDesc(*static_cast<UFontDesc*>(defaultFont));
        int32_t at = addUsed(copy, list);
        copy->removeReference();
        return at;
    }
    return addUsed(font, list);
}

int32_t UFontTable::addUsedFontOf(UFont* font)
{
    if (!font || !font->getFaceName() || !*font->getFaceName())
        return -1;
    return addUsedFontNamed(font->getFaceName());
}

int32_t UFontTable::addUsedFontNamed(const char* name)
{
    if (!name)
        return 0;
    if (!*name)
        return -1;
    int32_t index = indexOfFont(name);
    if (index >= 0)
        return addUsed(fonts[size_t(index)], usedFonts);
    // A face that is not installed is still listed, with family word 0, so its name is kept.
    UFontDesc* desc = new UFontDesc(0, name);
    int32_t at = addUsed(desc, usedFonts);
    desc->removeReference();
    return at;
}

void UFontTable::listFontNames(FStringList& names, NameFilter filter) const
{
    int32_t before = names.count();
    for (UFont* f : usedFonts) {
        const char* face = f->getFaceName();
        // Used fonts that are not installed are left out. The others appear twice, here and in the
        // full list, and the separator is added only if at least one was listed here.
        if (face && indexOfFont(face) >= 0 && (!filter || filter(face)))
            names.add(face);
    }
    if (names.count() > before)
        names.add("~-~");
    for (UFontDesc* f : fonts)
        if (!filter || filter(f->getName().text()))
            names.add(f->getName().text());
}
