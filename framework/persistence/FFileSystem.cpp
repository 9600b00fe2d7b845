/*
 * Supplies the neutral answers of the base class and two algorithms built on the virtual
 * operations: a block copy between two file systems and a recursive count. The copy opens the
 * source, creates the destination, moves blocks while reporting to the hook, closes both streams,
 * and removes the destination if anything went wrong. The count lists a folder through
 * createIterator and calls itself for nested folders, so both work for a subclass that supplies
 * the operations they call.
 */
#include "framework/persistence/FFileSystem.h"
#include "framework/core/CmClassRecord.h"

#include <memory>
#include <vector>

#include "framework/core/FStream.h"
#include "framework/core/FString.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/UProgressHook.h"

CM_REGISTER_CLASS(FFileIterator);
CM_REGISTER_ABSTRACT_CLASS(FFileSystem);

FStream* FFileSystem::createStream(FPath*, int32_t, int32_t*) { return nullptr; }
FStream* FFileSystem::openStream(FPath*, int32_t, int32_t*) { return nullptr; }
bool FFileSystem::closeStream(FStream*) { return false; }
bool FFileSystem::removeFile(FPath*) { return false; }
bool FFileSystem::exists(FPath*) { return false; }
bool FFileSystem::rename(FPath*, const char*) { return false; }
bool FFileSystem::move(FPath*, FPath*, bool) { return false; }
bool FFileSystem::createFolder(FPath*) { return false; }
FPath* FFileSystem::selectFolder(const char*, FPath*) { return nullptr; }
FPath* FFileSystem::selectExistingFolder(const char*, FPath*) { return nullptr; }
bool FFileSystem::setCurrentFolder(FPath*) { return false; }
bool FFileSystem::getVolumeName(FPath*, FString&) { return false; }
bool FFileSystem::removeFolder(FPath*, bool) { return false; }
// Answers true without touching either time, so the caller's values stay as they were.
bool FFileSystem::getFileTime(FPath*, CmTime*, CmTime*) { return true; }
int64_t FFileSystem::getStreamSize(FStream*) { return 0; }
int64_t FFileSystem::getFileSize(FPath*) { return 0; }
int64_t FFileSystem::reserved() { return 0; }
bool FFileSystem::makeValidFileName(FString&, char) { return true; }
FFileIterator* FFileSystem::createIterator(FPath*, int32_t) { return nullptr; }

// Never replaces an existing destination: overwrite is passed as false.
FPath* FFileSystem::copy(FPath* source, FPath* destination, UProgressHook* progress, int32_t* error)
{
    return copyFile(this, source, this, destination, progress, false, error);
}

// The result is the caller's own destination pointer, with no reference added. The error argument
// is handed to the two open calls and nowhere else, so a missing source or an existing destination
// gives null and leaves it unchanged.
FPath* FFileSystem::copyFile(FFileSystem* sourceSystem, FPath* source, FFileSystem* destinationSystem,
                             FPath* destination, UProgressHook* progress, bool overwrite, int32_t* error)
{
    if (sourceSystem == nullptr || destinationSystem == nullptr || source == nullptr || destination == nullptr)
        return nullptr;
    if (!sourceSystem->exists(source))
        return nullptr;
    if (!overwrite && destinationSystem->exists(destination))
        return nullptr;

    int64_t total = 0;
    if (progress != nullptr) {
        total = sourceSystem->getFileSize(source);
        // Without a positive size there is no range to show. The hook is dropped for the whole
        // copy, which then cannot be cancelled through it.
        if (total <= 0)
            progress = nullptr;
    }

    FStream* input = sourceSystem->openStream(source, kOpenReadShared, error);
    if (input == nullptr)
        return nullptr;
    FStream* output = destinationSystem->createStream(destination, kOpenWrite, error);
    if (output == nullptr) {
        sourceSystem->closeStream(input);
        return nullptr;
    }

    bool localCancel = false;
    int64_t scale = 1;
    if (progress != nullptr) {
        scale = progress->getDivisor();
        if (scale <= 0)
            scale = 1;
        // Keeps the maximum inside the 32-bit range of the hook.
        if (scale == 1 && total > INT32_MAX)
            scale = total / INT32_MAX + 1;
        // A hook without a cancel flag is lent a local one for the duration of the copy.
        if (progress->getCancelFlag() == nullptr)
            progress->setCancelFlag(&localCancel);
        progress->begin();
        progress->setMinimum(0);
        progress->setMaximum(int32_t(total / scale));
        progress->setProgress(0);
        FString text;
        text.assign(translateText("Copying File: "));
        text.appendString(source->getName());
        progress->setText(text.text());
    }

    std::vector<char> buffer(kCopyBlockSize);
    bool canceled = false;
    int64_t readCount = 0;
    int64_t writeCount = 0;
    int64_t sum = 0;
    // A file of 150000 bytes passes as 65536, 65536 and 18928 bytes; the fourth read gives 0,
    // which sets both counts to 0 and ends the loop. A short write leaves the counts unequal and
    // ends it at once.
    for (;;) {
        readCount = input->read(buffer.data(), int64_t(buffer.size()));
        writeCount = readCount > 0 ? output->write(buffer.data(), readCount) : readCount;
        if (writeCount != readCount)
            break;
        if (progress != nullptr) {
            sum += writeCount;
            progress->setProgress(int32_t(sum / scale));
            // Checked after every block, so cancelling after the last data block still discards
            // the copy.
            if (progress->isCanceled()) {
                canceled = true;
                break;
            }
        }
        if (readCount <= 0)
            break;
    }

    if (progress != nullptr) {
        // The lent flag lives on this stack frame and must not stay in the hook. A flag that
        // someone else has set meanwhile is left in place.
        if (progress->getCancelFlag() == &localCancel)
            progress->setCancelFlag(nullptr);
        progress->end();
    }

    // Both streams are closed before the result is judged, so the removal below never meets an
    // output that is still open.
    sourceSystem->closeStream(input);
    destinationSystem->closeStream(output);

    // A read error (-1) ends the loop with equal counts; it still must not pass for success.
    if (!canceled && readCount == writeCount && readCount >= 0)
        return destination;
    destinationSystem->removeFile(destination);
    return nullptr;
}

// Files always count, folders only with countFolders. For a folder holding file a and folder sub
// with files b and c, a recursive count gives 3, or 4 with countFolders; without recursion and
// with countFolders it gives 2.
int32_t FFileSystem::countFiles(FPath* folder, bool countFolders, bool recursive, uint64_t* totalSize)
{
    std::unique_ptr<FFileIterator> iterator(createIterator(folder, 1));
    if (!iterator)
        return 0;
    int32_t count = 0;
    iterator->restart();
    while (FPath* entry = iterator->next()) {
        if (entry->isFolder()) {
            if (countFolders)
                ++count;
            if (recursive) {
                // The entry belongs to the iterator; the nested listing needs its own copy.
                FPath* nested = static_cast<FPath*>(entry->clone());
                if (nested != nullptr) {
                    count += countFiles(nested, countFolders, recursive, totalSize);
                    nested->removeReference();
                }
            }
        } else {
            ++count;
            if (totalSize != nullptr) {
                int64_t size = getFileSize(entry);
                // A negative size would turn into a huge number in the unsigned total, so such
                // sizes are left out.
                if (size > 0)
                    *totalSize += uint64_t(size);
            }
        }
    }
    return count;
}
