#pragma once
// The file work of merging a GigaStudio file split into parts "<base>_H1.gi!",
// "<base>_H2.gi!", ...: the first part's RIFF header announces the size of the
// whole file, and the parts are copied one after the other (by the kernel
// where it can, else through a 32 KB buffer) until that many bytes are written.
//
// The merged file is written as a hidden temporary file in the target folder
// and only renamed to "<base>.gig" once it is complete, never over an
// existing file; a merge that is cancelled or fails leaves nothing behind.
// Every read, write, flush and close is checked: a failure makes the merge
// fail, it never looks like the end of a part.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GigaJoiner
{
public:
    // The copy buffer's size; where the kernel copies between the files
    // itself, a block is larger.
    static constexpr int32_t kBlockSize = 32768;
    static constexpr int32_t kKernelBlock = 1 << 20;
    // openFirstPart's refusals.
    static constexpr int64_t kCannotOpen = -1;
    static constexpr int64_t kWrongName = -2;
    static constexpr int64_t kNotRiff = -3; // too short, or no "RIFF" tag
    // nextPart's answer when finishing the merged file failed.
    static constexpr int32_t kFailed = -1;

    GigaJoiner();
    ~GigaJoiner();
    GigaJoiner(const GigaJoiner&) = delete;
    GigaJoiner& operator=(const GigaJoiner&) = delete;

    // Nothing open (an unfinished merged file is removed), total 0, part 0,
    // no target folder.
    void init();
    void reset() { init(); }

    // The first part, by its path: its file name must end with "_H1.gi!" or
    // "_H1.GI!"; answers the announced total size, or one of the refusals.
    int64_t openFirstPart(const char* path);
    // The folder the merged file goes to; a "/" is added when it has none.
    bool setTargetFolder(const char* folder);
    const std::string& getTargetFolder() const { return targetFolder; }

    // The merged file's name without its folder: the base name and ".gig".
    std::string getOutputName() const;
    std::string getMergedName() const { return getOutputName(); }
    // Where the merged file ends up: target folder and merged name.
    std::string getOutputPath() const;

    // While on part 1, begins the merged file (a temporary file beside where
    // it goes); false when it cannot be made or a file of its name exists.
    bool ensureOutput();
    bool openMergedFile() { return ensureOutput(); }

    // Copies one block of the part (never past the announced total); true
    // when a whole block was copied and the part may hold more. A read or
    // write error sets the failure and answers false.
    bool copyBlock();

    // Closes the part and moves on: the new part number while bytes are
    // still missing; 0 once the merged file is complete and in place under
    // its name; kFailed when it could not be finished (or a copy failed).
    int32_t nextPart();

    // A further part as the input; false when it cannot be opened or is a
    // file of this merge already (the merged file or an earlier part).
    // While on part 1 it also begins the merged file. True when the merged
    // file is open.
    bool openPart(const char* path);

    // Closes the part and an unfinished merged file, which is removed.
    void closeAll();
    void close() { closeAll(); }

    uint64_t getTotal() const { return total; }
    uint64_t getCopied() const { return copied; }
    int32_t getPart() const { return part; }
    const std::string& getBaseName() const { return baseName; }
    // A read, write, flush or close failed.
    bool hasFailed() const { return failed; }
    // The file name of a path: the text after its last "/".
    static std::string fileNameOf(const char* path);

private:
    struct FileId
    {
        dev_t device;
        ino_t inode;
    };
    // The block copied by the kernel; -1 when it cannot (kernelCopy then
    // false) or on an error (failed then set).
    ssize_t copyInKernel(size_t want);
    bool isKnownFile(const FileId& id) const;
    bool finishOutput();
    void discardOutput();
    void closeInput();

    uint64_t total = 0;
    uint64_t copied = 0;
    int32_t part = 0;
    bool failed = false;
    bool kernelCopy = true;
    std::string baseName;
    std::unique_ptr<uint8_t[]> buffer;
    std::string targetFolder;
    int input = -1;
    int output = -1;
    std::string tempPath;
    mode_t partMode = 0644; // the first part's
    // The merged file and the parts read so far, by device and inode.
    std::vector<FileId> files;
};

// The same record under the browser's other name for it.
using GigaPartMerger = GigaJoiner;
