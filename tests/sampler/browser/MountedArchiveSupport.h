#pragma once
// A content archive the test packs and mounts in a sampler file system of
// its own (descriptions read), installed as the process's file system while
// the object lives; its description is what the archive cache learns.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/foundation/FNPath.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/files/IVstFileSystem.h"
#include "tests/sampler/content/ContentTestSupport.h"

namespace mediadbtest {

class MountedArchive
{
public:
    MountedArchive()
    {
        fileSystem->setFlags(FVstFileSystem::kReadDescriptions);
        FVstFileSystem::setInstance(fileSystem.get());
        setVstFileSystem(fileSystem.get());
    }
    ~MountedArchive()
    {
        setVstFileSystem(nullptr);
        FVstFileSystem::setInstance(nullptr);
    }
    MountedArchive(const MountedArchive&) = delete;
    MountedArchive& operator=(const MountedArchive&) = delete;

    // Packs the files with a description of the first test archive ("Lib")
    // into the folder's "lib.kvb" and mounts it; false when either fails.
    bool mount(const std::string& folder, const std::map<std::string, std::string>& files)
    {
        std::map<std::string, std::string> all = files;
        all["archive.xml"] = contenttest::descriptionXml(contenttest::kGuidA, "Lib", "Lib");
        const std::string file = folder + "/lib.kvb";
        if (!contenttest::packArchive(file, folder + "/src", all))
            return false;
        contenttest::Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
        return fileSystem->mountArchive(path.get(), token, false);
    }
    // The mounted archive's description, with a reference for the caller.
    ArchiveInfo* description() { return fileSystem->findArchiveInfo(token.text()); }

    std::unique_ptr<FVstFileSystem> fileSystem = std::make_unique<FVstFileSystem>();
    FString token;
};

} // namespace mediadbtest
