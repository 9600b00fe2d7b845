/*
 * Moves key commands and macros between the command manager and a file the user picks. The dialog
 * functions ask for a path and hand it to the path functions, which do the work and can be called
 * alone. An import tries the XML archive first and, unless the extension is "mac", rewinds the
 * stream and tries the older text form, cut line by line into quoted fields. An export builds its
 * XML in memory and then writes it in one go. The extension decides which root name and which part
 * of the manager's data is used.
 */
#include "framework/app/KeyCommandImport.h"

#include <cstring>
#include <string>
#include <string_view>

#include "framework/app/GCommandManager.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FBufferedStream.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FXmlArchive.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace keycommandimport {

constexpr const char* kMacroRootName = "MacroCommands";
constexpr const char* kHeader = "# Key Commands File";
constexpr const char* kVersionPrefix = "# Version:";
constexpr double kNewestVersion = 1.1;
// One line piece of the text form with its terminator; what is longer goes on as a further line.
constexpr int64_t kLinePiece = 1024;
constexpr int32_t kTextBlock = 4096;

bool registerKeyCommandFileTypes()
{
    // Registers the same two static objects that the dialogs list later, so the known types and
    // the offered ones are identical.
    registerFileType(&getKeyCommandsFileType());
    registerFileType(&getMacroCommandsFileType());
    return true;
}

// File extensions compare as file names do, without case.
bool hasExtension(const FPath& path, const char* extension)
{
    // When the path yields no extension the comparison is skipped and the answer is false.
    FString own;
    return path.getExtension(own) && own.compare(extension, kCompareNoCase) == 0;
}

// Filled by readPiece, which ends the text with a zero byte that length does not count. Before the
// first call the characters are not set.
struct Line
{
    char text[kLinePiece];
    int64_t length = 0;
    bool atEnd = false; // nothing was left to read
};

// One piece of a line as a text stream's line reader takes it: up to the LF
// or 1023 bytes, a CR before the LF dropped. Unlike the stream's own reader
// it tells an empty line from the end of the file.
void readPiece(FStream& stream, Line& line)
{
    int64_t stored = 0, taken = 0;
    // One byte stays free for the closing zero, so a line of 3000 bytes, line end included, comes
    // as pieces of 1023, 1023 and 954.
    while (stored < kLinePiece - 1) {
        char c = 0;
        if (stream.read(&c, 1) != 1)
            break;
        ++taken;
        // A zero byte ends the piece and is not stored, but it was counted in taken, so the piece
        // is not mistaken for the end of the file.
        if (c == 0)
            break;
        line.text[stored++] = c;
        if (c == '\n')
            break;
    }
    // CR and LF go together, while a lone LF stays in the text: "ab" with CR and LF gives length
    // 2, "ab" with LF alone gives 3.
    if (stored >= 2 && line.text[stored - 1] == '\n' && line.text[stored - 2] == '\r')
        stored -= 2;
    line.text[stored] = 0;
    line.length = stored;
    line.atEnd = taken == 0;
}

// The header lines must hold text before their line end.
bool readHeaderLine(FStream& stream, Line& line)
{
    readPiece(stream, line);
    return line.length > 0;
}

bool beginsWith(const Line& line, const char* prefix)
{
    return std::strncmp(line.text, prefix, std::strlen(prefix)) == 0;
}

// The quoted fields of a line in order, at most three. A field without its
// closing quote runs to the end of the line, line end excluded.
int32_t quotedFields(std::string_view line, std::string_view* fields)
{
    // The views point into the caller's line, so they hold only until the next piece is read into
    // it, and the array needs room for three. A line with "Edit" and then "Co without its last
    // quote gives the two fields Edit and Co.
    int32_t count = 0;
    size_t at = 0;
    while (count < 3) {
        const size_t open = line.find('"', at);
        if (open == std::string_view::npos)
            break;
        const size_t close = line.find('"', open + 1);
        std::string_view field =
            line.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        while (!field.empty() && (field.back() == '\n' || field.back() == '\r'))
            field.remove_suffix(1);
        fields[count++] = field;
        if (close == std::string_view::npos)
            break;
        // Goes on behind the closing quote, which would otherwise be taken for the next opening
        // one.
        at = close + 1;
    }
    return count;
}

// The names were padded with spaces inside their quotes in some files.
std::string trimmedName(std::string_view field)
{
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    return std::string(field);
}

// Version 1.0 named the keypad keys by their character alone.
const char* padKeyName(std::string_view key)
{
    // The whole field has to match: "+" becomes "Pad +", while "Ctrl++" and the digits stay as
    // written.
    static const char* const names[][2] = {
        {"/", "Pad /"}, {"*", "Pad *"}, {"-", "Pad -"}, {"+", "Pad +"}, {".", "Pad ."}};
    for (const auto& entry : names)
        if (key == entry[0])
            return entry[1];
    return nullptr;
}

bool readVersion(const Line& line, double& version)
{
    if (!beginsWith(line, kVersionPrefix))
        return false;
    const std::string_view rest(line.text + std::strlen(kVersionPrefix));
    // At least one character must belong to a number. What follows the number is not looked at, so
    // a line end behind it is accepted.
    return platform::parseDouble(rest, version).consumed > 0;
}

bool readXmlInto(FStream& stream, const char* rootName, GCommandManager& manager)
{
    FObjectArchiveContext context(&stream, false);
    // Held by its reference count: the archive fills it, the manager reads it, and the reference
    // is given up on success and failure alike. The manager is not asked to restore anything when
    // the XML cannot be read.
    auto* attributes = new FAttributes;
    const bool ok = readXmlArchive(context, rootName, *attributes) && manager.restoreAttributes(*attributes);
    attributes->removeReference();
    return ok;
}

bool readText(GCommandManager& manager, FStream& stream)
{
    Line line;
    // Reads two lines into the same Line: the first just has to be there, the second must begin
    // with the header.
    if (!readHeaderLine(stream, line) || !readHeaderLine(stream, line) || !beginsWith(line, kHeader)) {
        showAlert(translateText("This is not a key commands file!"));
        return false;
    }
    double version = 0;
    // Written as a negated "greater than 0" so that a NaN is refused too. 1.0 and 1.1 pass, 1.2
    // does not.
    if (!readHeaderLine(stream, line) || !readVersion(line, version) || !(version > 0) || version > kNewestVersion) {
        showAlert(translateText("Can not import this version of key commands file!"));
        return false;
    }
    const bool padKeysByCharacter = version <= 1;
    // Turns true with the first known command. A file whose lines name no known command therefore
    // leaves the current key commands in place, and the result is still true.
    bool replacing = false;
    for (readPiece(stream, line); !line.atEnd; readPiece(stream, line)) {
        if (line.text[0] == '#')
            continue;
        std::string_view fields[3];
        const int32_t count = quotedFields(std::string_view(line.text, size_t(line.length)), fields);
        // Missing fields become empty strings, so a line that names a command without a key gets
        // as far as the test for an empty key below.
        const std::string category = trimmedName(count > 0 ? fields[0] : std::string_view());
        const std::string name = trimmedName(count > 1 ? fields[1] : std::string_view());
        std::string key(count > 2 ? fields[2] : std::string_view());
        if (padKeysByCharacter)
            if (const char* pad = padKeyName(key))
                key = pad;
        // Shift with an arrow key stays for selecting in the editors.
        if (key.find("Arrow") != std::string::npos && key.find("Shift") != std::string::npos)
            key.clear();
        // Looked up before the key is judged: a known command with an empty or cleared key still
        // starts the replacement, but gets no key from this line.
        GCommand* command = manager.findCommand(category.c_str(), name.c_str());
        if (!command)
            continue;
        if (!replacing) {
            manager.removeAllKeyCommands();
            replacing = true;
        }
        if (key.empty())
            continue;
        UKeyCode code;
        code.fromString(key.c_str(), false);
        code.normalize();
        // The later line wins: when two lines carry the same key, the second takes it from the
        // command of the first.
        manager.removeKeyCommandByKey(code);
        if (manager.addKeyCommand(category.c_str(), name.c_str(), code))
            manager.updateMenuKey(command, code);
    }
    return true;
}

} // namespace keycommandimport

// Named by framework/app's link interface, like the hooks of GCommandManagerStartup.cpp.
extern "C" {
FPreInitializer tesselKeyCommandFileTypesStartup(&keycommandimport::registerKeyCommandFileTypes, "KeyCommandFileTypes");
}

const FFileType& getKeyCommandsFileType()
{
    // Created on first use and not deleted, so the pointers handed to the registration and the
    // dialog lists stay valid to the end of the run.
    static const FFileType* type = new FFileType("Key Commands File", "TEXT", "key");
    return *type;
}

const FFileType& getMacroCommandsFileType()
{
    static const FFileType* type = new FFileType("Macro Commands File", "TEXT", "mac");
    return *type;
}

bool readKeyCommandsText(GCommandManager& manager, FStream& stream)
{
    return keycommandimport::readText(manager, stream);
}

bool importKeyCommandsFrom(GCommandManager& manager, FPath& path)
{
    FNFileSystem* files = nativeFileSystem();
    FStream* stream = files->openStream(&path, kOpenRead, nullptr);
    if (!stream)
        return false;
    bool imported = false;
    // A "mac" file is XML or nothing. With any other extension the text form gets its turn once
    // the XML has failed.
    if (keycommandimport::hasExtension(path, getMacroCommandsFileType().getExtension().text())) {
        imported = keycommandimport::readXmlInto(*stream, keycommandimport::kMacroRootName, manager);
    } else {
        imported = keycommandimport::readXmlInto(*stream, kKeyCommandsRootName, manager);
        if (!imported) {
            // The XML attempt has moved the position, and the text header is expected from the
            // first byte on.
            stream->rewind();
            // The text is read a byte at a time.
            FBufferedStream buffered(stream, keycommandimport::kTextBlock, false);
            imported = readKeyCommandsText(manager, buffered);
            // Takes the stream out of the buffer before the buffer is destroyed, since closeStream
            // below still needs it.
            buffered.setInner(nullptr);
        }
    }
    files->closeStream(stream);
    return imported;
}

bool importKeyCommands(GCommandManager* manager)
{
    if (!manager)
        return false;
    CmLinkedList types;
    types.add(const_cast<FFileType*>(&getKeyCommandsFileType()));
    types.add(const_cast<FFileType*>(&getMacroCommandsFileType()));
    FPath* chosen = nativeFileSystem()->selectFileToOpen(translateText("Import Key Commands"), &types, 0, nullptr,
                                                         nullptr, nullptr, nullptr);
    if (!chosen)
        return false;
    const bool imported = importKeyCommandsFrom(*manager, *chosen);
    // The chosen path is ours to release, whatever became of the import.
    chosen->removeReference();
    return imported;
}

bool exportKeyCommandsTo(GCommandManager& manager, FPath& path)
{
    FString target;
    if (!path.getFullPath(target) || target.isEmpty())
        return false;
    // Any other extension than "key" selects the macros.
    const bool keys = keycommandimport::hasExtension(path, getKeyCommandsFileType().getExtension().text());
    auto* attributes = new FAttributes;
    if (keys)
        manager.storeAttributes(*attributes);
    else
        manager.storeMacros(*attributes);
    // Composed in memory first, so a failure up to that point does not touch the target file.
    FMemoryStream document;
    bool written = false;
    {
        // The scope ends the context before the document's state and bytes are looked at.
        FObjectArchiveContext context(&document, true);
        written = writeXmlArchive(context, keys ? kKeyCommandsRootName : keycommandimport::kMacroRootName, *attributes);
    }
    attributes->removeReference();
    written =
        written && document.isOk() &&
        platform::writeFileAtomically(target.text(), std::string_view(reinterpret_cast<const char*>(document.getData()),
                                                                      size_t(document.getSize())));
    return written;
}

bool exportKeyCommands(GCommandManager* manager)
{
    if (!manager)
        return false;
    CmLinkedList types;
    types.add(const_cast<FFileType*>(&getKeyCommandsFileType()));
    if (manager->findCategory("Macro"))
        types.add(const_cast<FFileType*>(&getMacroCommandsFileType()));
    FPath* chosen = nativeFileSystem()->selectFileToSave(translateText("Export Key Commands"), &types, 0, nullptr,
                                                         nullptr, nullptr, nullptr);
    if (!chosen)
        return false;
    const bool written = exportKeyCommandsTo(*manager, *chosen);
    chosen->removeReference();
    return written;
}
