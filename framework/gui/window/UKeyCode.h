#pragma once
// A key event as every key handler receives it: the character typed, a key
// code that names the key independently of the layout, and the modifiers.
// Key commands store events in their normal form, as integers, and show and
// read them as texts such as "Ctrl+Shift+A" or "Alt+Left Arrow".

#include <cstdint>

class FString;

struct UKeyCode
{
    // Key codes: 1 to 64 the named keys; a digit or letter is its upper-case
    // character plus 80 (128 to 137, 145 to 170).
    static constexpr int32_t kNamedKeyCount = 64;
    static constexpr int32_t kCharacterCodeOffset = 80;
    // The named keys that handlers test for.
    enum NamedKey : uint8_t
    {
        kBackspace = 1, kTab = 2, kReturn = 4, kEscape = 6, kSpace = 7, kEnd = 9, kHome = 10, kLeft = 11,
        kUp = 12, kRight = 13, kDown = 14, kPageUp = 15, kPageDown = 16, kEnter = 19, kInsert = 21,
        kDelete = 22, kPad0 = 24, kPad9 = 33, kPadPlus = 35, kPadMinus = 37, kF1 = 40, kShift = 54, kCtrl = 55,
        kAlt = 56
    };

    uint8_t character = 0;
    uint8_t code = 0;
    uint8_t modifiers = 0;
    // The typed character whole, for text: `character` holds only a
    // Latin-1 byte, which is no text of its own in UTF-8. 0 when the key
    // came with `character` alone. Not part of the stored form.
    char32_t codePoint = 0;

    UKeyCode() = default;
    UKeyCode(uint8_t character, uint8_t code, uint8_t modifiers)
        : character(character), code(code), modifiers(modifiers)
    {
    }

    void set(uint8_t newCharacter, uint8_t newCode, uint8_t newModifiers)
    {
        character = newCharacter;
        code = newCode;
        modifiers = newModifiers;
        codePoint = 0;
    }

    // Same modifiers, and the same non-zero code or the same upper-cased character.
    bool equals(const UKeyCode& other) const;
    bool differs(const UKeyCode& other) const { return !equals(other); }

    void normalize();
    // Character in bits 0-7, code in bits 16-23, modifiers in bits 24-31.
    int32_t toInt() const { return int32_t(uint32_t(character) | uint32_t(code) << 16 | uint32_t(modifiers) << 24); }
    void fromInt(int32_t value)
    {
        character = uint8_t(value);
        code = uint8_t(uint32_t(value) >> 16);
        modifiers = uint8_t(uint32_t(value) >> 24);
        codePoint = 0;
    }

    // With `translated` the names in the user's language.
    void toString(FString& out, bool translated = false, bool modifiersOnly = false) const;
    // Not normalized; key commands normalize what they store. True when the
    // key part is a key name or a single character (else only its first
    // character is taken).
    bool fromString(const char* text, bool translated = false);

    // The English name of a key code 1 to 64, else null.
    static const char* getKeyName(int32_t code);
    // The name in the user's language (the English one without a translation).
    static const char* getTranslatedKeyName(int32_t code);
    // Translations of the modifier names, Ctrl, Meta, Alt, Shift in that order.
    static const char* getTranslatedModifierName(int32_t index);
    // Builds the translated tables (once; start-up runs it).
    static bool buildTranslatedTables();
};
