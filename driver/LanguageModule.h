#pragma once
// The driver's texts in the user's language, the rules that turn an error
// code into a text, and the message dialogs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LanguageChoice
{
    std::uint16_t dialogLanguage;
    std::int32_t stringOffset;
};

// The language of a locale name ("de_DE.UTF-8"); any other: system default.
LanguageChoice chooseLanguage(const char* localeName);
// From LC_ALL, LC_MESSAGES, LANG in that order.
LanguageChoice chooseUserLanguage();

class LanguageModule
{
public:
    // 0, 0xfe210001, or 0xfe210000 plus the load status (the module is not made then).
    static std::int32_t create(std::unique_ptr<LanguageModule>& out, LanguageChoice choice = chooseUserLanguage());

    const char* getString(int number) const;
    std::uint16_t dialogLanguage() const { return choice.dialogLanguage; }
    std::int32_t stringOffset() const { return choice.stringOffset; }
    int stringCount() const { return int(texts.size()); }

private:
    explicit LanguageModule(LanguageChoice c) : choice(c) {}
    std::int32_t load();
    LanguageChoice choice;
    std::int32_t status = 256;
    std::vector<std::string> texts;
    mutable std::string work;
};

// A text for an error code (with the module's language; null module: none).
void errorText(const LanguageModule* module, std::uint32_t code, char* buffer, std::size_t size);
// What getErrorMessage answers: name, text and code, cut to 123 characters.
std::string errorMessage(const LanguageModule* module, std::uint32_t code);

// Message dialogs. They are written to stderr and answered as their default
// button would be (the "Show This Alert Next Time." box stays ticked, answer
// 0): the driver's dialog windows come with its setup dialog.
int showWarning(const LanguageModule* module, std::uint32_t code);
int showMessage(const LanguageModule* module, int textNumber);
void showPortErrorText(const LanguageModule* module, const char* deviceName, std::uint32_t code,
                       std::int32_t systemError);
