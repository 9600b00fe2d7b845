#pragma once
// Small services the sampler calls on the platform: clipboard text, opening
// help documents and web pages with the user's programs, starting an outside
// program, deleting and copying files, byte-size texts and named settings groups.
// Programs are always started directly with their arguments, never through a shell.

#include <cstdint>
#include <string>
#include <vector>

class UProgressHook;
class VstPath;

// ---- Clipboard text ----
// The system clipboard's text (the X CLIPBOARD with a display, else the process's own).
bool hasClipboardText();
void clearClipboard();
// A new copy of the text (release it with std::free) in `text`; its length, 0 when there is none.
int32_t getClipboardText(char** text);
// False for null or empty text.
bool setClipboardText(const char* text);

// ---- Documents and programs ----
// A web address or an HTML file in the user's browser (xdg-open).
bool openHtml(const char* parameters);
// A PDF document in the user's viewer (xdg-open).
bool openPdf(const char* documentPath);
// The manual's language folder for an interface language code: "de" deu,
// "fr" fra, "it" ita, "es" esp, "nl" dut, anything else eng.
const char* getDocumentationLanguage(const char* languageCode);
// Finds a manual in <documentation folder>/<language folder>/<file>, then in
// the "eng" folder, then directly in the documentation folder; empty when
// none exists. Null language: the interface language.
std::string findDocumentation(const char* documentationFolder, const char* fileName, const char* languageCode);
// The "Documentation" folder beside the plug-in module; empty when the module's folder is unknown.
std::string documentationFolder();
// The manual from the "Documentation" folder beside the plug-in module, opened with openPdf.
bool openDocumentation(const char* fileName, const char* languageCode = nullptr);
// Splits a command line into the program and its arguments (blanks separate,
// double quotes group) and starts it; true when it started.
bool runProgram(const char* commandLine);
// Starts the program (a path, or a bare name found on PATH) with these
// arguments exactly as given, no shell; true when it started.
bool runProgram(const std::vector<std::string>& arguments);
bool deleteFile(const VstPath& path);
// Through the sampler's file system, so archive paths are served too.
bool copyFile(const VstPath& source, const VstPath& target, int32_t flags, UProgressHook* progress);

// "%d %s" for Bytes, KB and MB; "%.2lf %s" for GB and TB. The buffer holds at least 32 bytes.
void formatByteSize(char* buffer, uint64_t bytes);

// A named group of the process's default settings.
class VstSettingsGroup
{
public:
    explicit VstSettingsGroup(const char* name = nullptr);

    const std::string& getName() const { return name; }
    bool setInt(const char* key, int32_t value);
    // False when the key is absent or the group cannot be had.
    bool findInt(const char* key, int32_t& value) const;

private:
    std::string name;
};
