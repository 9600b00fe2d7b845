#include "sampler/files/VstPlatformHelpers.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FLanguage.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Module.h"
#include "platform/Text.h"
#include "platform/gui/Clipboard.h"
#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/VstPath.h"

namespace {


bool launch(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return launchDetached(argv.data());
}

bool isFile(const std::string& path)
{
    VstPath candidate(path.c_str());
    return getVstFileSystem()->exists(candidate);
}

} // namespace

// ---------------------------------------------------------------------------
// Clipboard

bool hasClipboardText()
{
    return platform::isClipboardFormatAvailable(platform::CF_TEXT);
}

void clearClipboard()
{
    if (!platform::openClipboard(nullptr))
        return;
    platform::emptyClipboard();
    platform::closeClipboard();
}

int32_t getClipboardText(char** text)
{
    if (!text)
        return 0;
    *text = nullptr;
    std::vector<uint8_t> data;
    if (!platform::openClipboard(nullptr))
        return 0;
    const bool got = platform::getClipboardData(platform::CF_TEXT, data);
    platform::closeClipboard();
    if (!got)
        return 0;
    // The text ends at its first zero, and never past what was delivered.
    const size_t length = std::min<size_t>(std::find(data.begin(), data.end(), uint8_t(0)) - data.begin(), INT32_MAX);
    if (length == 0)
        return 0;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy)
        return 0;
    std::memcpy(copy, data.data(), length);
    copy[length] = 0;
    *text = copy;
    return int32_t(length);
}

bool setClipboardText(const char* text)
{
    if (!text || !text[0])
        return false;
    if (!platform::openClipboard(nullptr))
        return false;
    bool set = platform::emptyClipboard();
    set = set && platform::setClipboardData(platform::CF_TEXT, text, std::strlen(text) + 1);
    platform::closeClipboard();
    return set;
}

// ---------------------------------------------------------------------------
// Documents and programs

bool openHtml(const char* parameters)
{
    if (!parameters || !parameters[0])
        return false;
    return launch({"xdg-open", parameters});
}

bool openPdf(const char* documentPath)
{
    if (!documentPath || !documentPath[0])
        return false;
    return launch({"xdg-open", documentPath});
}

const char* getDocumentationLanguage(const char* code)
{
    static const struct
    {
        const char* code;
        const char* folder;
    } kFolders[] = {{"de", "deu"}, {"fr", "fra"}, {"it", "ita"}, {"es", "esp"}, {"nl", "dut"}};
    if (code)
        for (const auto& entry : kFolders)
            if (std::strcmp(code, entry.code) == 0)
                return entry.folder;
    return "eng";
}

std::string findDocumentation(const char* documentationFolder, const char* fileName, const char* languageCode)
{
    if (!documentationFolder || !fileName || !fileName[0])
        return std::string();
    const char* code = languageCode ? languageCode : getLanguageCode(getUILanguageIndex());
    std::string folder(documentationFolder);
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    for (const std::string& candidate : {folder + getDocumentationLanguage(code) + "/" + fileName,
                                         folder + "eng/" + fileName, folder + fileName})
        if (isFile(candidate))
            return candidate;
    return std::string();
}

std::string documentationFolder()
{
    VstPath* moduleFolder = fromPlugInDirectory(platform::ownModulePath().c_str());
    if (!moduleFolder)
        return std::string();
    std::string folder(moduleFolder->getTextPointer());
    moduleFolder->removeReference();
    return folder + "Documentation";
}

bool openDocumentation(const char* fileName, const char* languageCode)
{
    const std::string folder = documentationFolder();
    if (folder.empty())
        return false;
    const std::string manual = findDocumentation(folder.c_str(), fileName, languageCode);
    return !manual.empty() && openPdf(manual.c_str());
}

bool runProgram(const char* commandLine)
{
    if (!commandLine)
        return false;
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false, inArgument = false;
    for (const char* p = commandLine; *p; ++p) {
        if (*p == '"') {
            inQuotes = !inQuotes;
            inArgument = true;
        } else if ((*p == ' ' || *p == '\t') && !inQuotes) {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current.push_back(*p);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    if (arguments.empty() || arguments[0].empty())
        return false;
    return launch(arguments);
}

bool runProgram(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0].empty())
        return false;
    return launch(arguments);
}

bool deleteFile(const VstPath& path)
{
    const char* text = path.getTextPointer();
    if (!text || !text[0] || path.isUrl())
        return false;
    return ::unlink(text) == 0;
}

bool copyFile(const VstPath& source, const VstPath& target, int32_t flags, UProgressHook* progress)
{
    return getVstFileSystem()->copyFile(source, target, flags, progress);
}

// ---------------------------------------------------------------------------
// Sizes and settings

void formatByteSize(char* buffer, uint64_t bytes)
{
    static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int32_t unit = 0;
    while (value > 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    // The host may have set a locale with a decimal comma; the text is ours.
    const std::string text = unit < 3 ? platform::formatText("%d %s", int32_t(std::lround(value)), kUnits[unit])
                                      : platform::formatText("%.2lf %s", value, kUnits[unit]);
    std::snprintf(buffer, 32, "%s", text.c_str());
}

VstSettingsGroup::VstSettingsGroup(const char* groupName) : name(groupName ? groupName : "defaults") {}

bool VstSettingsGroup::setInt(const char* key, int32_t value)
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(name.c_str()) : nullptr;
    return group && key && group->setInt(key, value);
}

bool VstSettingsGroup::findInt(const char* key, int32_t& value) const
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(name.c_str()) : nullptr;
    return group && key && group->findInt(key, value);
}
