#include "framework/gui/window/UKeyCode.h"

#include "framework/core/FInitializer.h"
#include "framework/core/FString.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UController.h"

#include <cstring>
#include <string>

namespace {

const char* const keyNames[UKeyCode::kNamedKeyCount] = {
    "Backspace", "Tab", "Clear", "Return", "Pause", "Esc", "Space", "Next", "End", "Home", "Left Arrow",
    "Up Arrow", "Right Arrow", "Down Arrow", "PgUp", "PgDown", "Select", "Print", "Enter", "Print Screen",
    "Insert", "Del", "Help", "Pad0", "Pad1", "Pad2", "Pad3", "Pad4", "Pad5", "Pad6", "Pad7", "Pad8", "Pad9",
    "Pad *", "Pad +", "Separator", "Pad -", "Pad .", "Pad /", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
    "F9", "F10", "F11", "F12", "NumLock", "Scroll", "Shift", "Ctrl", "Alt", "Equals", "AppKey", "Play", "Stop",
    "Prev", "Next", "VolUp", "VolDown"};

// Written in this order.
const struct
{
    uint8_t bit;
    const char* name;
} modifierOrder[4] = {{kModifierCtrl, "Ctrl"}, {kModifierMeta, "Meta"}, {kModifierAlt, "Alt"}, {kModifierShift, "Shift"}};

struct TranslatedTables
{
    bool built = false;
    std::string keys[UKeyCode::kNamedKeyCount];
    std::string modifiers[4];
};

TranslatedTables& tables()
{
    static TranslatedTables instance;
    return instance;
}

std::string translateKeyText(const char* english)
{
    const std::string key = std::string(english) + "[Key]";
    const char* answer = translateText(key.c_str());
    std::string text = answer ? answer : key;
    if (const size_t cut = text.find("[Key]"); cut != std::string::npos)
        text.resize(cut);
    return text;
}

const TranslatedTables& builtTables()
{
    if (!tables().built)
        UKeyCode::buildTranslatedTables();
    return tables();
}

bool runKeyCodeInitializer()
{
    return UKeyCode::buildTranslatedTables();
}

[[maybe_unused]] FInitializer keyCodeInitializer(&runKeyCodeInitializer, "UKeyCode");

// Letters and digits by the bytes of ASCII only: a byte of a longer UTF-8
// character is no letter on its own.
uint8_t upperOf(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
}

bool isDigitOrUpper(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool hasCase(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool UKeyCode::buildTranslatedTables()
{
    TranslatedTables& t = tables();
    for (int32_t i = 0; i < kNamedKeyCount; ++i)
        t.keys[i] = translateKeyText(keyNames[i]);
    for (int32_t i = 0; i < 4; ++i)
        t.modifiers[i] = translateKeyText(modifierOrder[i].name);
    t.built = true;
    return true;
}

const char* UKeyCode::getKeyName(int32_t keyCode)
{
    return keyCode >= 1 && keyCode <= kNamedKeyCount ? keyNames[keyCode - 1] : nullptr;
}

const char* UKeyCode::getTranslatedKeyName(int32_t keyCode)
{
    return keyCode >= 1 && keyCode <= kNamedKeyCount ? builtTables().keys[keyCode - 1].c_str() : nullptr;
}

const char* UKeyCode::getTranslatedModifierName(int32_t index)
{
    return index >= 0 && index < 4 ? builtTables().modifiers[index].c_str() : nullptr;
}

bool UKeyCode::equals(const UKeyCode& other) const
{
    if (modifiers != other.modifiers)
        return false;
    if (code != 0 && code == other.code)
        return true;
    return upperOf(character) == upperOf(other.character);
}

void UKeyCode::normalize()
{
    character = upperOf(character);
    if (code == 0 && isDigitOrUpper(character))
        code = uint8_t(character + kCharacterCodeOffset);
    if (code != 0)
        character = 0;
    if (modifiers == kModifierShift && code == 0 && character != 0 && !hasCase(character))
        modifiers = 0;
}

void UKeyCode::toString(FString& out, bool translated, bool modifiersOnly) const
{
    out.assign("");
    int32_t k = code;
    const uint8_t upper = upperOf(character);
    uint8_t remaining = 0;
    if (k == 0) {
        if (isDigitOrUpper(upper))
            k = upper + kCharacterCodeOffset;
        else
            remaining = upper;
    }
    const bool shiftImplied = modifiers == kModifierShift && k == 0 && character != 0 && !hasCase(character);
    bool wrote = false;
    if (!shiftImplied) {
        for (int32_t i = 0; i < 4; ++i)
            if (modifiers & modifierOrder[i].bit) {
                if (wrote)
                    out.append("+");
                out.append(translated ? getTranslatedModifierName(i) : modifierOrder[i].name);
                wrote = true;
            }
    }
    if (modifiersOnly)
        return;
    if (wrote)
        out.append("+");
    if (k >= 1 && k <= kNamedKeyCount) {
        out.append(translated ? getTranslatedKeyName(k) : keyNames[k - 1]);
    } else if (k >= 128) {
        out.appendChars(char(k - kCharacterCodeOffset), 1);
    } else if (k == 0 && remaining != 0) {
        out.appendChars(char(remaining), 1);
    } else if (k == 0) {
        out.assign(""); // a modifier without a key has no text
    }
}

bool UKeyCode::fromString(const char* text, bool translated)
{
    set(0, 0, 0);
    if (!text)
        return false;
    const std::string whole(text);
    uint8_t found = 0;
    if (translated) {
        for (int32_t i = 0; i < 4; ++i) {
            const char* name = getTranslatedModifierName(i);
            if (name && *name && whole.find(name) != std::string::npos)
                found |= modifierOrder[i].bit;
        }
    } else {
        found = uint8_t(UController::parseModifiers(text));
    }

    std::string keyText = whole;
    const size_t lastPlus = whole.rfind('+');
    if (found && lastPlus != std::string::npos) {
        size_t start = lastPlus + 1;
        if (lastPlus + 1 == whole.size()) {
            // "Ctrl++": the last plus is the key itself.
            const size_t before = lastPlus > 0 ? whole.rfind('+', lastPlus - 1) : std::string::npos;
            start = before == std::string::npos ? lastPlus : before + 1;
        }
        keyText = whole.substr(start);
        modifiers = found;
    }

    for (int32_t i = 1; i <= kNamedKeyCount; ++i) {
        const char* name = translated ? getTranslatedKeyName(i) : keyNames[i - 1];
        if (FString(name).compare(keyText.c_str()) == 0) {
            code = uint8_t(i);
            return true;
        }
    }
    if (!keyText.empty()) {
        character = uint8_t(keyText[0]);
        const uint8_t upper = upperOf(character);
        if (isDigitOrUpper(upper))
            code = uint8_t(upper + kCharacterCodeOffset);
    }
    return keyText.size() == 1;
}
