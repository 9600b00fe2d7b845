/*
 * Checks how a key, held as character, code and modifiers, turns into text, a normal form or an
 * integer and back, then a few texts and system queries of the controller. A letter can be held as
 * a character or as a code counted from 145 for A, so the conversions and comparisons have to
 * bring both together. Key names come from tables that a global translate function feeds; the test
 * that changes them has to restore the function and rebuild the tables, or later tests would see
 * its names.
 */
#include "framework/gui/window/UKeyCode.h"

#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UController.h"

#include <cstring>
#include <memory>

namespace {

// The false asks for the untranslated names. The result is copied into a std::string because the
// FString ends with the call.
std::string textOf(const UKeyCode& key, bool modifiersOnly = false)
{
    FString text;
    key.toString(text, false, modifiersOnly);
    return text.text();
}

} // namespace

TEST(UKeyCodeTest, EventToText)
{
    struct Case
    {
        // The fields are character, code and modifiers. Modifiers are written in the order Ctrl,
        // Meta, Alt, Shift. Shift is left out before "!", which already implies it, but stays
        // before letters and digits. Code 145 + 25 is Z.
        UKeyCode key;
        const char* expected;
    } cases[] = {
        {{'a', 0, kModifierCtrl | kModifierShift}, "Ctrl+Shift+A"},
        {{0, 11, kModifierAlt}, "Alt+Left Arrow"},
        {{'!', 0, kModifierShift}, "!"},
        {{'+', 0, kModifierCtrl}, "Ctrl++"},
        {{0, 40, 0}, "F1"},
        {{0, 62, 0}, "Next"},
        {{0, 145 + 25, kModifierMeta}, "Meta+Z"},
        {{'7', 0, 15}, "Ctrl+Meta+Alt+Shift+7"},
        {{0, 0, kModifierCtrl}, ""}, // a modifier without a key
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, textOf(c.key)) << c.expected;
    // The same key gave an empty text above; a modifier alone is written only when modifiersOnly
    // is set.
    EXPECT_EQ("Ctrl", textOf(UKeyCode(0, 0, kModifierCtrl), true));
}

TEST(UKeyCodeTest, TextToEvent)
{
    struct Case
    {
        const char* text;
        // A letter or digit sets both character and code: x is 145 + 23 = 168. "Command" reads as
        // Ctrl, "Option" as Alt and "Control" as Meta. In "Ctrl++" the last plus is the key.
        uint8_t character, code, modifiers;
    } cases[] = {
        {"Ctrl++", '+', 0, kModifierCtrl},
        {"+", '+', 0, 0},
        {"Shift", 0, 54, 0},                 // no "+": the modifier is the key
        {"Next", 0, 8, 0},                   // the first code of a name
        {"Alt+Left Arrow", 0, 11, kModifierAlt},
        {"Ctrl+Shift+a", 'a', 145, kModifierCtrl | kModifierShift},
        {"Command+Option+x", 'x', 168, kModifierCtrl | kModifierAlt},
        {"Control+F12", 0, 51, kModifierMeta},
        {"Ctrl+Pad +", 0, 35, kModifierCtrl},
        {"Meta+5", '5', 133, kModifierMeta},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        UKeyCode key;
        key.fromString(c.text);
        EXPECT_EQ(c.character, key.character) << c.text;
        EXPECT_EQ(c.code, key.code) << c.text;
        EXPECT_EQ(c.modifiers, key.modifiers) << c.text;
    }
    // Only a key name or a single character is a whole key; longer texts keep their first character.
    const std::pair<const char*, bool> whole[] = {
        {"Ctrl++", true}, {"Alt+F4", true}, {"x", true}, {"Ctrl+Banana", false}, {"Fancy+X+Y", false}, {"", false}};
    for (const auto& [text, expected] : whole) {
        UKeyCode key;
        EXPECT_EQ(expected, key.fromString(text)) << text;
    }
}

// Every named key survives the trip to its text and back (the second "Next"
// reads as the first).
TEST(UKeyCodeTest, NamedKeysRoundTrip)
{
    for (int32_t code = 1; code <= UKeyCode::kNamedKeyCount; ++code) {
        // Alt is added so that the text contains a "+". Without one, "Shift" would be read as the
        // key alone and not as a modifier too.
        UKeyCode key(0, uint8_t(code), kModifierAlt);
        FString text;
        key.toString(text);
        UKeyCode back;
        back.fromString(text.text());
        // Codes 8 and 62 share the name "Next", and reading finds the lower one.
        EXPECT_EQ(code == 62 ? 8 : code, back.code) << text.text();
        // The names of the modifier keys also read as the modifier itself.
        const uint8_t named = code == 54 ? kModifierShift : code == 55 ? kModifierCtrl : 0;
        EXPECT_EQ(kModifierAlt | named, back.modifiers) << text.text();
    }
}

TEST(UKeyCodeTest, NormalFormAndIntegers)
{
    UKeyCode letter('a', 0, kModifierShift);
    // A letter moves from character to code and keeps its Shift. For "!" below it is the other way
    // round: the character stays and Shift is dropped, as the character already contains it.
    letter.normalize();
    EXPECT_EQ(0, letter.character);
    EXPECT_EQ(145, letter.code);
    EXPECT_EQ(kModifierShift, letter.modifiers);

    UKeyCode bang('!', 0, kModifierShift);
    bang.normalize();
    EXPECT_EQ('!', bang.character);
    EXPECT_EQ(0, bang.modifiers);

    UKeyCode ctrlA(0, 145, kModifierCtrl);
    // The modifiers sit in the top byte and the code in the next: 4 * 16777216 + 145 * 65536 =
    // 76611584.
    EXPECT_EQ(76611584, ctrlA.toInt());
    UKeyCode back;
    back.fromInt(ctrlA.toInt());
    EXPECT_TRUE(back.equals(ctrlA));
    EXPECT_EQ(ctrlA.toInt(), back.toInt());

    EXPECT_TRUE(UKeyCode('a', 0, 4).equals(UKeyCode('A', 0, 4)));
    EXPECT_FALSE(UKeyCode('a', 0, 4).equals(UKeyCode('a', 0, 1)));
    // A key with no code equals one with code 9 here, while a character on one side alone makes
    // the next pair differ.
    EXPECT_TRUE(UKeyCode(0, 0, 4).equals(UKeyCode(0, 9, 4)));
    EXPECT_TRUE(UKeyCode(0, 0, 4).differs(UKeyCode('x', 9, 4)));
}

namespace {

// The names arrive with the suffix "[Key]". One answer leaves it out and one keeps it; neither may
// show it in the end. Other names come back untouched, which stands for no translation.
const char* germanKeys(const char* text)
{
    if (std::strcmp(text, "Ctrl[Key]") == 0)
        return "Strg";
    if (std::strcmp(text, "Del[Key]") == 0)
        return "Entf[Key]";
    return text;
}

} // namespace

TEST(UKeyCodeTest, TranslatedNamesFallBackToEnglish)
{
    setTranslateFunction(&germanKeys);
    // The names are kept in tables, so a new translate function takes effect only after they are
    // rebuilt.
    UKeyCode::buildTranslatedTables();
    FString text;
    UKeyCode(0, 22, kModifierCtrl | kModifierAlt).toString(text, true);
    // Alt has no German name here and appears in English, without its suffix.
    EXPECT_STREQ("Strg+Alt+Entf", text.text());
    UKeyCode back;
    back.fromString("Strg+Entf", true);
    EXPECT_EQ(22, back.code);
    EXPECT_EQ(kModifierCtrl, back.modifiers);
    setTranslateFunction(nullptr);
    UKeyCode::buildTranslatedTables();
    EXPECT_STREQ("Del", UKeyCode::getTranslatedKeyName(22));
}

TEST(UControllerTest, ModifierTexts)
{
    // Here the order is Shift, Ctrl, Alt, Meta, unlike in the key texts above.
    EXPECT_STREQ("Shift+Ctrl+Alt", UController::getModifierText(7));
    EXPECT_STREQ("", UController::getModifierText(0));
    EXPECT_STREQ("Shift+Ctrl+Alt+Meta", UController::getModifierText(15));
    // Ctrl is 4 and Alt is 2, which makes 6; the key K adds nothing.
    EXPECT_EQ(6, UController::parseModifiers("Command+Option+K"));
    EXPECT_EQ(8, UController::parseModifiers("Control+K"));
    EXPECT_EQ(0, UController::parseModifiers("shift"));
}

TEST(UControllerTest, SystemNamesAndFolders)
{
    EXPECT_EQ(8, UController::getSystemVersion());
    FString name;
    EXPECT_TRUE(UController::getUserName(name));
    EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(UController::getComputerName(name));
    EXPECT_STREQ("Quillmark", UController::getCompanyName().text());
    EXPECT_FALSE(UController::getModuleName().isEmpty());
    for (int32_t type = 1; type <= 4; ++type) {
        // The path is reference counted, so the deleter gives back our reference instead of
        // deleting the object.
        std::unique_ptr<FNPath, void (*)(FNPath*)> path(UController::newFolderPath(type),
                                                        [](FNPath* p) { p->removeReference(); });
        EXPECT_NE(nullptr, path.get()) << type;
    }
    // Types run from 1 to 4; the first number past them gives null.
    EXPECT_EQ(nullptr, UController::newFolderPath(5));
    EXPECT_EQ(nullptr, UController::getShellFolder(""));
}
