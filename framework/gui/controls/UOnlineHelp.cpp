/*
 * Finds the help page or manual for a topic and hands its file to xdg-open. Loading reads the help
 * map into one process-wide object and installs the F1 handler, which passes a window's topic to
 * showTopic. The parser stores a topic's page behind the number of the help file named above it,
 * as in "[0]intro.html"; showTopic splits that again and looks for the page on disk. Unloading
 * takes the handler away and drops the object. Opening a PDF manual needs no loaded map.
 */
#include "framework/gui/controls/UOnlineHelp.h"

#include "framework/core/FInitializer.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Owns the creation reference: loadFrom makes the object once and unload releases it.
UOnlineHelp* theHelp = nullptr;
// Index into the map's file list, kept outside the object so that it can be asked for without one.
int32_t lastFile = -1;

constexpr const char* kMissingManual = "Could not find the manual !\n";

// stat follows symbolic links, so a link to a regular file counts too. A path that can't be
// examined answers false.
bool isFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the result can be joined with a
// name in each case.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An empty folder gives the name alone; adding the slash would turn a relative path into one from
// the root.
std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The user-interface language's code, empty for none and for "us".
std::string languageSuffixCode()
{
    const char* code = getLanguageCode(getUILanguageIndex());
    if (!code || !*code || std::strcmp(code, "us") == 0)
        return {};
    return code;
}

bool openWithUserProgram(const std::string& path)
{
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
    return launchDetached(argv);
}

void trimEnd(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

void showHelpAlert(const char* text)
{
    showQuestionAlert(text, translateText("OK"), nullptr);
}

// F1 in a window with a topic: consumed when the help exists.
bool helpKey(const FString& topic)
{
    if (!theHelp || topic.isEmpty())
        return false;
    theHelp->showTopic(topic.text());
    return true;
}

bool releaseHelp()
{
    UOnlineHelp::unload();
    return true;
}

[[maybe_unused]] FTerminator helpTerminator(&releaseHelp, "UOnlineHelp");

} // namespace

// A state machine over single bytes. The lines "<Main>" and "intro: a.html#top" give files =
// {"Main"} and topics["intro"] = "[0]a.html#top". Values above the first file line get no number,
// which splitReference reads as file 0.
bool UOnlineHelp::parseMap(const uint8_t* data, size_t size, Map& map)
{
    enum State { LineStart, Name, BeforeValue, Value, Comment } state = LineStart;
    std::string name, value, prefix;
    bool bracket = false;
    // The extra turn at i == size stores a value whose last line has no line break.
    for (size_t i = 0; i <= size; ++i) {
        // The end of the text reads as a 0 byte.
        const uint8_t byte = i < size ? data[i] : 0;
        const bool lineEnd = byte == '\r' || byte == '\n';
        switch (state) {
        case LineStart:
            bracket = false;
            if (lineEnd || byte == ' ' || i == size)
                break;
            if (byte == '/') {
                // The byte after the slash is consumed here, so it must be dealt with at once: it
                // starts a comment, ends the line or becomes the second character of a name such
                // as "/x".
                const uint8_t next = i + 1 < size ? data[i + 1] : 0;
                if (i + 1 < size)
                    ++i;
                if (next == '/') {
                    state = Comment;
                    break;
                }
                name = "/";
                if (next == '\r' || next == '\n') {
                    state = LineStart; // a lone "/" line holds nothing
                    name.clear();
                    break;
                }
                if (next)
                    name += char(next);
                state = Name;
                break;
            }
            name.assign(1, char(byte));
            bracket = byte == '<';
            state = Name;
            break;
        case Name:
            if (byte == '>' && bracket) {
                // Drops the '<' and the blanks around the name. The prefix is built before the
                // push, so the first file gets "[0]"; it then goes in front of the values that
                // follow, up to the next file line.
                std::string file = name.substr(1);
                size_t first = file.find_first_not_of(' ');
                file = first == std::string::npos ? std::string() : file.substr(first);
                trimEnd(file);
                prefix = "[" + std::to_string(map.files.size()) + "]";
                map.files.push_back(file);
                bracket = false;
                state = LineStart;
            } else if (byte == ':') {
                trimEnd(name);
                state = BeforeValue;
            } else if (lineEnd) {
                // A line without a colon defines no topic; the next name overwrites the text
                // collected so far.
                state = LineStart;
            } else if (i < size) {
                name += char(byte);
            }
            break;
        case BeforeValue:
            if (lineEnd)
                state = LineStart;
            else if (byte != ' ' && i < size) {
                value = prefix;
                value += char(byte);
                state = Value;
            }
            break;
        case Value:
            // The topic of this line is not stored, while those read before it stay in the map.
            if (byte == ':')
                return false;
            if (lineEnd || i == size) {
                trimEnd(value);
                if (!name.empty() && !value.empty())
                    map.topics.emplace(name, value); // the first line of a topic stays
                state = LineStart;
            } else {
                value += char(byte);
            }
            break;
        case Comment:
            if (lineEnd)
                state = LineStart;
            break;
        }
    }
    return true;
}

// With two files, "[1]a.html" gives file 1 and page "a.html", "[7]a.html" is limited to file 1,
// and "[x]a.html" reads as file 0. With no files the index is still 0, so a caller must check for
// an empty list before using it.
void UOnlineHelp::splitReference(const std::string& reference, int32_t fileCount, int32_t& file, std::string& page)
{
    file = 0;
    page = reference;
    if (reference.empty() || reference[0] != '[')
        return;
    size_t close = reference.find(']');
    if (close == std::string::npos)
        return; // no file number: the whole text is a page of the first file
    std::string digits = reference.substr(1, close - 1);
    errno = 0;
    long long n = std::strtoll(digits.c_str(), nullptr, 10);
    if (n < 0)
        n = 0;
    if (n >= fileCount)
        n = fileCount > 0 ? fileCount - 1 : 0;
    file = int32_t(n);
    page = reference.substr(close + 1);
}

UOnlineHelp* UOnlineHelp::getInstance()
{
    return theHelp;
}

int32_t UOnlineHelp::getLastFile()
{
    return lastFile;
}

void UOnlineHelp::unload()
{
    UWindow::setHelpKeyFunction(nullptr);
    // The global pointer is cleared before the release, so code run by the release already finds
    // no help object.
    if (UOnlineHelp* help = std::exchange(theHelp, nullptr))
        help->release();
    lastFile = -1;
}

// A module "/opt/app/bin" leads to "/opt/app/Help/help map.txt".
bool UOnlineHelp::load()
{
    std::string folder = joinPath(folderOf(UController::getModulePath().text()), "Help");
    return loadFrom(joinPath(folder, "help map.txt").c_str());
}

bool UOnlineHelp::loadFrom(const char* mapPath)
{
    // Object and F1 handler are set up before the file is tried, so without a map F1 still reaches
    // showTopic, which then reports the missing manual.
    if (!theHelp) {
        theHelp = new UOnlineHelp;
        UWindow::setHelpKeyFunction(&helpKey);
    }
    std::FILE* file = mapPath ? std::fopen(mapPath, "rb") : nullptr;
    // A map that can't be opened leaves the topics and files of an earlier load untouched.
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);

    UOnlineHelp& help = *theHelp;
    const std::string folder = folderOf(mapPath);
    help.helpFolder = FString(folder.c_str());
    // Topics are replaced but files are kept. The parser numbers new files from the list's present
    // size, so the new references still point at the right entries.
    help.map.topics.clear();
    const bool complete = parseMap(bytes.data(), bytes.size(), help.map);

    // A translated help file replaces the name in place: with code "de", "Main" becomes "Main_de"
    // if "Main_de.chm" exists. The index stays the same, so references already parsed remain
    // valid.
    const std::string code = languageSuffixCode();
    if (!code.empty())
        for (std::string& name : help.map.files)
            if (isFile(joinPath(folder, name + "_" + code + ".chm")))
                name += "_" + code;
    return complete;
}

bool UOnlineHelp::showTopic(const char* topic)
{
    const std::string name = topic ? topic : "";
    UController* controller = UController::getInstance();
    const int32_t all = kModifierShift | kModifierAlt | kModifierCtrl;
    // With Shift, Alt and Ctrl all held, the topic's name is displayed instead of its page, even
    // when no help file is known.
    if (controller && (controller->getModifiers() & all) == all) {
        showHelpAlert(name.c_str());
        return true;
    }
    if (map.files.empty()) {
        showHelpAlert(translateText(kMissingManual));
        return false;
    }
    // A topic missing from the map keeps file 0, whose start page serves "toc" and "index" below.
    int32_t n = 0;
    std::string page;
    auto found = map.topics.find(name);
    if (found != map.topics.end())
        splitReference(found->second, int32_t(map.files.size()), n, page);
    const std::string folder = helpFolder.text();
    const std::string chm = joinPath(folder, map.files[size_t(n)] + ".chm");
    lastFile = n;
    // The HTML export of a help file is the folder of its name beside it.
    const std::string exported = joinPath(folder, map.files[size_t(n)]);
    if (found != map.topics.end()) {
        // The part from '#' on is a place inside the page and not in the file name, so it is cut
        // off before the disk is searched.
        std::string file = page.substr(0, page.find('#'));
        if (!file.empty() && isFolder(exported) && isFile(joinPath(exported, file)))
            openWithUserProgram(joinPath(exported, file));
        else
            openWithUserProgram(chm);
        return true;
    }
    if (name != "toc" && name != "index")
        return false;
    for (const char* start : {"index.html", "index.htm"})
        if (isFile(joinPath(exported, start))) {
            openWithUserProgram(joinPath(exported, start));
            return true;
        }
    openWithUserProgram(chm);
    return true;
}

void UOnlineHelp::reportMissingManual(const char* path)
{
    // The message ends in a line break, which puts the path on a line of its own.
    std::string text = translateText(kMissingManual);
    text += path ? path : "";
    showHelpAlert(text.c_str());
}

// For "guide" and code "de" it tries "guide_de.pdf", then "guide.pdf". The alert names the path
// tried last.
bool UOnlineHelp::openManual(const char* name)
{
    if (!name)
        return false;
    const std::string folder = joinPath(folderOf(UController::getModulePath().text()), "documentation");
    const std::string code = languageSuffixCode();
    std::string path = joinPath(folder, std::string(name) + (code.empty() ? "" : "_" + code) + ".pdf");
    if (!isFile(path)) {
        if (!code.empty())
            path = joinPath(folder, std::string(name) + ".pdf");
        if (code.empty() || !isFile(path)) {
            reportMissingManual(path.c_str());
            return false;
        }
    }
    return openWithUserProgram(path);
}
