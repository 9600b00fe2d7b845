#include "framework/persistence/FFileSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FPath.h"
#include "framework/persistence/UProgressHook.h"

namespace {

std::string key(FPath* path)
{
    FString text;
    path->getFullPath(text);
    return text.text();
}

// Lists the direct children of one folder of a MemoryFileSystem.
class MemoryIterator : public FFileIterator
{
public:
    explicit MemoryIterator(std::vector<std::unique_ptr<FPath, void (*)(FPath*)>> entries)
        : entries(std::move(entries))
    {
    }
    FPath* current() override { return index > 0 ? entries[index - 1].get() : nullptr; }
    FPath* next() override { return index < entries.size() ? entries[index++].get() : nullptr; }
    void restart() override { index = 0; }

private:
    std::vector<std::unique_ptr<FPath, void (*)(FPath*)>> entries;
    size_t index = 0;
};

// Files as byte strings keyed by full path text; sizes may be faked to test
// progress scaling without writing gigabytes.
class MemoryFileSystem : public FFileSystem
{
public:
    std::map<std::string, std::string> files;
    std::map<std::string, int64_t> fakeSizes;
    std::vector<std::string> folders;
    std::map<FStream*, std::string> open;
    int removed = 0;

    FStream* createStream(FPath* path, int32_t, int32_t*) override
    {
        auto* stream = new FMemoryStream();
        open[stream] = key(path);
        return stream;
    }
    FStream* openStream(FPath* path, int32_t, int32_t*) override
    {
        auto found = files.find(key(path));
        if (found == files.end())
            return nullptr;
        auto* stream = new FMemoryStream();
        stream->write(found->second.data(), int64_t(found->second.size()));
        stream->rewind();
        return stream;
    }
    bool closeStream(FStream* stream) override
    {
        auto found = open.find(stream);
        if (found != open.end()) {
            auto* memory = static_cast<FMemoryStream*>(stream);
            files[found->second].assign(reinterpret_cast<const char*>(memory->getData()), size_t(memory->getSize()));
            open.erase(found);
        }
        stream->removeReference();
        return true;
    }
    bool exists(FPath* path) override { return files.count(key(path)) != 0; }
    bool removeFile(FPath* path) override
    {
        ++removed;
        return files.erase(key(path)) != 0;
    }
    int64_t getFileSize(FPath* path) override
    {
        auto fake = fakeSizes.find(key(path));
        if (fake != fakeSizes.end())
            return fake->second;
        auto found = files.find(key(path));
        return found == files.end() ? 0 : int64_t(found->second.size());
    }
    FFileIterator* createIterator(FPath* folder, int32_t) override
    {
        std::string prefix = key(folder);
        if (prefix.empty() || prefix.back() != '/')
            prefix += '/';
        std::vector<std::unique_ptr<FPath, void (*)(FPath*)>> entries;
        auto release = [](FPath* p) { p->removeReference(); };
        auto direct = [&](const std::string& name) {
            return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
                   name.find('/', prefix.size()) == std::string::npos;
        };
        for (const auto& name : folders)
            if (direct(name))
                entries.emplace_back(new FPath(name.c_str(), kPathFolder), release);
        for (const auto& [name, content] : files)
            if (direct(name))
                entries.emplace_back(new FPath(name.c_str(), kPathFile), release);
        return new MemoryIterator(std::move(entries));
    }
};

class RecordingHook : public UProgressHook
{
public:
    int begins = 0;
    int ends = 0;
    int32_t cancelAfter = -1; // progress value from which the user cancels
    int32_t maximumSeen = 0;

    void begin() override
    {
        ++begins;
        UProgressHook::begin();
    }
    void end() override
    {
        ++ends;
        UProgressHook::end();
    }
    void setMaximum(int32_t value) override
    {
        maximumSeen = value;
        UProgressHook::setMaximum(value);
    }
    void setProgress(int32_t value) override
    {
        UProgressHook::setProgress(value);
        if (cancelAfter >= 0 && value >= cancelAfter)
            setCanceled(true);
    }
};

TEST(FFileSystemTest, BaseAnswersNotDone)
{
    FFileSystem system;
    FPath path("/a/b.txt", kPathFile);
    FString name("x");
    EXPECT_FALSE(system.exists(&path));
    EXPECT_TRUE(system.getFileTime(&path, nullptr, nullptr));
    EXPECT_TRUE(system.makeValidFileName(name, '_'));
    EXPECT_STREQ(name.text(), "x");
    EXPECT_EQ(system.createStream(&path, kOpenWrite, nullptr), nullptr);
    EXPECT_FALSE(system.closeStream(nullptr));
    EXPECT_EQ(system.createIterator(&path, 1), nullptr);
    EXPECT_EQ(system.countFiles(&path, true, true, nullptr), 0);
    EXPECT_EQ(system.copy(&path, &path, nullptr), nullptr);
    EXPECT_EQ(system.clone(), nullptr);
    EXPECT_EQ(FFileSystem::classRecord.createInstance(), nullptr);
    EXPECT_TRUE(system.isTypeOf("CmObject"));
    EXPECT_STREQ(system.getClassName(), "FFileSystem");
}

TEST(FFileSystemTest, CopyKeepsAnExistingDestinationUnlessOverwriting)
{
    MemoryFileSystem system;
    system.files["/s"] = "source";
    system.files["/d"] = "old";
    FPath source("/s", kPathFile), destination("/d", kPathFile);

    EXPECT_EQ(system.copy(&source, &destination, nullptr), nullptr);
    EXPECT_EQ(system.files["/d"], "old");
    EXPECT_EQ(system.removed, 0);

    EXPECT_EQ(FFileSystem::copyFile(&system, &source, &system, &destination, nullptr, true, nullptr), &destination);
    EXPECT_EQ(system.files["/d"], "source");
}

TEST(FFileSystemTest, CopyAcrossFileSystemsMovesEveryBlock)
{
    MemoryFileSystem from, to;
    std::string content(FFileSystem::kCopyBlockSize * 2 + 17, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + 7);
    from.files["/big"] = content;
    FPath source("/big", kPathFile), destination("/copy", kPathFile);
    RecordingHook hook;
    EXPECT_EQ(FFileSystem::copyFile(&from, &source, &to, &destination, &hook, false, nullptr), &destination);
    EXPECT_EQ(to.files["/copy"], content);
    EXPECT_EQ(hook.begins, 1);
    EXPECT_EQ(hook.ends, 1);
    EXPECT_EQ(hook.getProgress(), int32_t(content.size()));
    EXPECT_STREQ(hook.getText().text(), "Copying File: big");
    EXPECT_EQ(hook.getCancelFlag(), nullptr); // the local cancel flag is gone again
}

TEST(FFileSystemTest, EmptyFileCopiesWithoutTheHook)
{
    MemoryFileSystem system;
    system.files["/empty"] = "";
    FPath source("/empty", kPathFile), destination("/copy", kPathFile);
    RecordingHook hook;
    EXPECT_EQ(system.copy(&source, &destination, &hook), &destination);
    EXPECT_EQ(hook.begins, 0);
    EXPECT_EQ(hook.ends, 0);
    EXPECT_EQ(system.files.count("/copy"), 1u);
}

TEST(FFileSystemTest, HugeFileProgressIsScaledBelowTwoToThe31)
{
    MemoryFileSystem system;
    system.files["/huge"] = std::string(100, 'x');
    const int64_t total = 5000000000LL;
    system.fakeSizes["/huge"] = total;
    FPath source("/huge", kPathFile), destination("/copy", kPathFile);
    RecordingHook hook;
    EXPECT_NE(system.copy(&source, &destination, &hook), nullptr);
    const int64_t scale = total / 2147483647 + 1;
    EXPECT_EQ(hook.maximumSeen, int32_t(total / scale));
}

TEST(FFileSystemTest, CancelRemovesThePartialDestination)
{
    MemoryFileSystem system;
    system.files["/s"] = std::string(FFileSystem::kCopyBlockSize * 3, 'a');
    FPath source("/s", kPathFile), destination("/d", kPathFile);
    RecordingHook hook;
    hook.cancelAfter = 1;
    EXPECT_EQ(system.copy(&source, &destination, &hook), nullptr);
    EXPECT_EQ(system.files.count("/d"), 0u);
    EXPECT_EQ(hook.ends, 1);
}

TEST(FFileSystemTest, CountFilesWalksTheTree)
{
    // /r holds a, b (folders) and f1; a holds c (folder) and f2; c holds f3; b holds f4.
    MemoryFileSystem system;
    system.folders = {"/r/a", "/r/b", "/r/a/c", "/e"};
    for (const char* name : {"/r/f1", "/r/a/f2", "/r/a/c/f3", "/r/b/f4"})
        system.files[name] = "12345";
    FPath root("/r", kPathFolder), empty("/e", kPathFolder);

    uint64_t total = 0;
    EXPECT_EQ(system.countFiles(&root, true, true, &total), 7);
    EXPECT_EQ(total, 20u);
    EXPECT_EQ(system.countFiles(&root, true, false, nullptr), 3);
    EXPECT_EQ(system.countFiles(&root, false, true, nullptr), 4);
    EXPECT_EQ(system.countFiles(&empty, true, true, nullptr), 0);
}

} // namespace
