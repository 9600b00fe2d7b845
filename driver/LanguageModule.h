#pragma once
// The driver's texts in the user's language, the rules that turn an error
// code into a text, and the message dialogs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "platform/gui/DialogBox.h"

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

    // Where the dialogs go: over the host's window, with its pump while they wait.
    void setDialogHost(const platform::DialogRun& host) { dialogHost = host; }
    const platform::DialogRun& getDialogHost() const { return dialogHost; }
    // Runs the dialog in the chosen language (else the default one) with no
    // owner window of ours: its result, or 0xfe520104 when it is not found,
    // 0xfe520107 when it could not run.
    std::int32_t showDialog(std::uint32_t id, platform::DialogProc proc, platform::LParam param,
                            platform::WindowHandle owner = nullptr) const;
    bool loadBitmap(int id, platform::Bitmap& out) const;

private:
    explicit LanguageModule(LanguageChoice c) : choice(c) {}
    std::int32_t load();
    LanguageChoice choice;
    std::int32_t status = 256;
    std::vector<std::string> texts;
    mutable std::string work;
    platform::DialogRun dialogHost;
};

// A text for an error code (with the module's language; null module: none).
void errorText(const LanguageModule* module, std::uint32_t code, char* buffer, std::size_t size);
// What getErrorMessage answers: name, text and code, cut to 123 characters.
std::string errorMessage(const LanguageModule* module, std::uint32_t code);

// Message dialogs (dialogs 119, 126 and 127 answer 1 when the user cleared
// "Show This Alert Next Time."). Where no dialog can be shown they are
// written to stderr and answered as their default button would be (the box
// stays ticked, answer 0).
int showWarning(const LanguageModule* module, std::uint32_t code);
int showMessage(const LanguageModule* module, int textNumber);
// `detail`, when the device told why it failed, stands for the code's text;
// the device has written it to stderr already.
void showPortErrorText(const LanguageModule* module, const char* deviceName, std::uint32_t code,
                       std::int32_t systemError, const std::string& detail = {});
