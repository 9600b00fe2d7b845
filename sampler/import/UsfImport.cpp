/*
 * Wraps the importers' virtual open and load functions with path checks, remembered state and
 * uniform result codes. Opening a folder or file records its path before the importer is called,
 * and a repeated file opening is answered from the stored result. Loading compares the bank's
 * program count before and after to find what the importer added.
 */
#include "sampler/import/UsfImport.h"

#include <cstring>
#include <exception>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"

namespace {

// Paths longer than the fields are refused rather than cut: a cut path
// would name another file or folder.
bool fits(const char* path, size_t extra)
{
    // The strict comparison leaves room for the terminator: 1023 characters fit alone, but not
    // with a separator to append.
    return std::strlen(path) + extra < size_t(UsfImport::kPathSize);
}

} // namespace

UsfImport::UsfImport(UsfData* data) : data(data) {}

UsfImport::~UsfImport()
{
    // markOwned answers the earlier state, so only a source marked before this call is deleted;
    // any other stays with its creator.
    if (data && data->markOwned())
        delete data;
    data = nullptr;
}

int32_t UsfImport::UsfOpenFolder(const char* path)
{
    if (!path)
        return kUsfErrBadPath;
    if (std::strcmp(path, currentFolder) == 0)
        return kUsfOk;
    const size_t length = std::strlen(path);
    const bool ends = length > 0 && path[length - 1] == kUsfSeparator;
    if (!fits(path, ends ? 0 : 1))
        return kUsfErrBadPath;
    // Forgetting the file makes the next opening of the same path reach the importer again.
    currentFile[0] = 0;
    std::memcpy(currentFolder, path, length + 1);
    if (!ends) {
        currentFolder[length] = kUsfSeparator;
        currentFolder[length + 1] = 0;
    }
    const int32_t result = openFolder(currentFolder);
    // An importer that keeps the default openFolder is reported as an item not found, not as an
    // internal error.
    return result == kUsfErrNoFunction ? kUsfErrNotFound : result;
}

int32_t UsfImport::UsfOpenFile(const char* path)
{
    if (!path)
        return kUsfErrBadPath;
    if (std::strcmp(path, currentFile) == 0)
        return lastOpenResult;
    if (!fits(path, 0))
        return kUsfErrBadPath;
    formatValue = 0;
    openDetail.clear();
    std::strcpy(currentFile, path);
    const size_t folderLength = std::strlen(currentFolder);
    // A file anywhere below the current folder leaves that folder as it is. Otherwise the folder
    // becomes the path up to and including its last separator, or empty when there is none.
    if (folderLength == 0 || std::strncmp(path, currentFolder, folderLength) != 0) {
        const char* last = std::strrchr(path, kUsfSeparator);
        const size_t keep = last ? size_t(last - path) + 1 : 0;
        std::memcpy(currentFolder, path, keep);
        currentFolder[keep] = 0;
    }
    lastOpenResult = openFile(path);
    return lastOpenResult;
}

int32_t UsfImport::UsfLoadProgram(int32_t position, UsfBank* bank)
{
    if (!bank || position < 0 || position >= getProgramCount())
        return kUsfErrNotFound;
    // New programs are expected at the end of the bank, so the old count is the index of the first
    // one added.
    const int32_t before = bank->getProgramCount();
    int32_t result;
    try {
        result = loadProgram(position, bank);
    } catch (...) {
        // Whatever an importer throws ends here as a reading error, so callers only deal with
        // codes.
        return kUsfErrReading;
    }
    if (result != kUsfOk)
        return result;
    if (bank->getProgramCount() <= before)
        return kUsfOk;
    UsfProg* program = bank->getProgram(before);
    if (!program)
        return kUsfErrReading;
    // The childless program is not removed; it remains in the bank after this error.
    if (!program->getFirstChild())
        return kUsfErrNothingToImport;
    program->fillKeyRange();
    return kUsfOk;
}

// Unknown codes give an empty text, which usfResultReason depends on to fall back.
const char* UsfImport::getResultText(int32_t code)
{
    switch (code) {
    case 0: return "No error";
    case 1: return "Warning: Missing external samples";
    case -1: return "Error: disk has been changed or removed";
    case -2: return "Error: requested item was not found";
    case -3: return "Error: path is invalid";
    case -4: return "Error: cannot open a file";
    case -5: return "Error: file is encrypted";
    case -6: return "Error: file is not valid";
    case -7: return "Error: file format is not supported";
    case -8: return "Error: No program in this file";
    case -9: return "Error: Nothing to import inside this program";
    case -10: return "Error: An error happened while reading the item";
    case -11: return "Error: Missing import functions (internal)";
    default: return "";
    }
}

std::string usfResultReason(int32_t code)
{
    // Success and warning codes explain no failure, so they take the reading error's text. Code -8
    // gives "No program in this file".
    std::string text = UsfImport::getResultText(code >= 0 ? kUsfErrReading : code);
    if (text.empty())
        text = UsfImport::getResultText(kUsfErrReading);
    const std::string prefix = "Error: ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    return text;
}

void UsfImport::ejectDisk()
{
    if (data)
        data->eject();
}
