#pragma once
// Lists the entries of one folder as paths (folders with a trailing
// separator), leaving out hidden entries; a folder path without text lists
// the roots of the mounted volumes instead.

#include <cstdint>
#include <string>
#include <vector>

#include "sampler/files/VstPath.h"

class VstFolderIterator : public VstPath
{
    CM_DECLARE_CLASS(VstFolderIterator, VstPath)

public:
    static constexpr int32_t kListFolders = 0x01;
    static constexpr int32_t kListFiles = 0x04;

    VstFolderIterator(const VstPath& folder, int32_t mode);
    VstFolderIterator(const VstFolderIterator&) = delete;
    VstFolderIterator& operator=(const VstFolderIterator&) = delete;
    ~VstFolderIterator() override;

    // The next entry into the target; false when none is left or the folder cannot be read.
    bool next(VstPath& target);

private:
    int32_t mode;
    void* findHandle = nullptr; // the open folder listing
    bool started = false;
    bool driveMode = false;
    int32_t driveCounter = 0;
    std::vector<std::string> drives;
};
