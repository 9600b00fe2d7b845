#pragma once
// The import page's two commands over program files. "Repair FXP Files"
// loads each selected program file (or each one below a selected folder)
// into a scratch program and writes it back in the current format, with a
// backup copy beside it on request; "Assign to Category" writes a category
// pair into each selected program and each program file below a selected
// folder, and the media database's row of each file written follows.
//
// Only files that pass the program kind's content check (the sampler's own
// presets, not other plug-ins' .fxp files) are written, and each one goes to
// a temporary file renamed over it with its mode kept: a crash leaves the
// old or the new file, never a cut one. A file whose backup copy cannot be
// made is left alone. Folder walks enter no link, no folder twice (by device
// and inode) and nothing deeper than kMaxWalkDepth, and stop when cancelled.
// What could not be written is collected and told once, at the end.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BrowserNode;
class CmContainer;
class FPath;
class UProgressHook;
class VstSampler;

class FxpFileCommand
{
public:
    static constexpr int32_t kMaxWalkDepth = 64;

    enum Result : int32_t
    {
        kWritten = 0,     // repaired, or its category written
        kNotLoaded = 1,   // not a program of ours, or it does not load: left as it is
        kReadOnly = 2,    // the file cannot be written: left as it is
        kBackupFailed = 3, // no backup copy could be made: left as it is
        kWriteFailed = 4,  // the write failed: the file is as it was
    };

    // The progress (may be null) shows each item and answers the cancel.
    FxpFileCommand(VstSampler* sampler, UProgressHook* progress);
    FxpFileCommand(const FxpFileCommand&) = delete;
    FxpFileCommand& operator=(const FxpFileCommand&) = delete;

    // Both append each node whose file (or files below it) were written to
    // `changed`, which should hold references (its ownership shared).
    void repair(const CmContainer& nodes, bool backups, CmContainer& changed);
    void assignCategory(const CmContainer& nodes, int16_t category, int16_t subCategory, CmContainer& changed);

    // One program file; with `backup` a copy is made first (its path in `backupPath`).
    Result repairFile(const std::string& path, bool backup, std::string* backupPath = nullptr);
    // Writes the pair into one program file; false when it could not be written.
    bool writeCategory(const std::string& path, int16_t category, int16_t subCategory);
    // The program files below a native folder, in walk order; false when cancelled.
    bool collectProgramFiles(const std::string& folder, std::vector<std::string>& files);

    // The files (and why) that could not be written.
    const std::vector<std::pair<std::string, Result>>& getFailures() const { return failures; }
    int32_t getWrittenCount() const { return written; }
    // The text of the one alert about the failures; empty when there were none.
    std::string failureText(bool repairing) const;

    // A file of the program kind whose content the kind's check accepts.
    static bool isProgramFile(const FPath& path);
    // The copy's path for a file: "old" before its name unless it begins
    // with it, numbered before the extension while that name is taken.
    static std::string backupPathFor(const std::string& path);

private:
    bool isCanceled() const;
    void show(const char* text);
    void note(const std::string& path, Result result);
    // The folder and everything below it; a file path is handed to `file`.
    template <class OnFile>
    bool walk(const std::string& folder, int32_t depth, std::set<std::pair<uint64_t, uint64_t>>& seen, OnFile& file);

    VstSampler* sampler;
    UProgressHook* progress;
    std::vector<std::pair<std::string, Result>> failures;
    int32_t written = 0;
};
