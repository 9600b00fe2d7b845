#include "framework/persistence/FNFileIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"
#include "tests/support/TempHome.h"

namespace {

std::string textOf(const FPath* path)
{
    if (path == nullptr)
        return "<null>";
    FString text;
    path->getFullPath(text);
    return text.text();
}

class FolderTree : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    testsupport::TempDir outside;
    FNFileSystem system;

    std::string at(const std::string& name) const { return dir.path() + "/" + name; }
    FNPath folder(const std::string& name = "") const
    {
        return FNPath(name.empty() ? dir.path().c_str() : at(name).c_str(), kPathFolder);
    }
    void put(const std::string& name, const std::string& content = "x") const
    {
        std::ofstream(at(name)) << content;
    }
    void mkdirs(std::initializer_list<const char*> names) const
    {
        for (const char* name : names)
            ASSERT_EQ(::mkdir(at(name).c_str(), 0700), 0) << name;
    }
    static bool present(const std::string& path)
    {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }
    // Everything below a folder as relative texts, sorted.
    static std::vector<std::string> tree(const std::string& base)
    {
        std::vector<std::string> found;
        for (const auto& item : std::filesystem::recursive_directory_iterator(base))
            found.push_back(item.path().string().substr(base.size() + 1));
        std::sort(found.begin(), found.end());
        return found;
    }
    // root: a.txt, d1/{x.txt, d11/y.txt}, d2/z.txt, .hid/h.txt, out -> a folder outside.
    void makeTree()
    {
        put("a.txt");
        mkdirs({"d1", "d1/d11", "d2", ".hid"});
        put("d1/x.txt");
        put("d1/d11/y.txt");
        put("d2/z.txt");
        put(".hid/h.txt");
        std::ofstream(outside.path() + "/secret.txt") << "keep";
        ASSERT_EQ(::symlink(outside.path().c_str(), at("out").c_str()), 0);
    }
};

TEST_F(FolderTree, ListsEntriesSortedWithTheirKindsMarksAndSizes)
{
    put("b.txt", "12345");
    put("A.wav");
    put("README");
    put(".hidden");
    mkdirs({"sub"});
    ASSERT_EQ(::symlink(outside.path().c_str(), at("link").c_str()), 0);

    FNPath listed = folder();
    FNFileIterator iterator(&listed, 0);
    struct Expected
    {
        const char* name;
        int16_t kind;
        bool hidden;
    } expected[] = {
        {".hidden", kPathFile, true},  {"A.wav", kPathFile, false},       {"b.txt", kPathFile, false},
        {"link", kPathShortcut, false}, {"README", kPathFile, false}, {"sub", kPathFolder, false},
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(iterator.current(), nullptr);
        for (const Expected& e : expected) {
            FPath* entry = iterator.next();
            ASSERT_NE(entry, nullptr) << e.name;
            EXPECT_EQ(textOf(entry), at(e.name));
            EXPECT_EQ(entry->getKind(), e.kind) << e.name;
            EXPECT_EQ(!entry->isFlag0Clear(), e.hidden) << e.name;
            if (std::string(e.name) == "b.txt") {
                EXPECT_EQ(static_cast<FNPath*>(entry)->getIndex(), 5);
            }
        }
        EXPECT_EQ(iterator.next(), nullptr);
        EXPECT_EQ(iterator.current(), nullptr);
        iterator.restart();
    }

    // A clone goes on from where its source stands.
    iterator.next();
    std::unique_ptr<CmObject> copy(iterator.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(textOf(static_cast<FNFileIterator*>(copy.get())->next()), at("A.wav"));
}

TEST_F(FolderTree, EmptyMissingAndForeignFoldersListNothing)
{
    mkdirs({"empty"});
    FNPath empty = folder("empty");
    FNPath missing = folder("missing");
    FPath foreign(at("").c_str(), kPathFolder);
    for (FPath* path : {static_cast<FPath*>(&empty), static_cast<FPath*>(&missing)}) {
        std::unique_ptr<FFileIterator> iterator(system.createIterator(path, 0));
        ASSERT_NE(iterator, nullptr);
        EXPECT_EQ(iterator->next(), nullptr);
        EXPECT_TRUE(system.isFolderEmpty(path));
    }
    EXPECT_EQ(system.createIterator(&foreign, 0), nullptr);
    EXPECT_EQ(system.createIterator(nullptr, 0), nullptr);
    put("empty/x");
    EXPECT_FALSE(system.isFolderEmpty(&empty));
}

TEST_F(FolderTree, InterfaceFaceListsNativeFolders)
{
    put("one");
    runInitFunctions();
    FUnknown* made = createHostClassInstance(IFileIterator::kIID);
    ASSERT_NE(made, nullptr);
    void* object = nullptr;
    ASSERT_EQ(made->queryInterface(IFileIterator::kIID, &object), kResultOk);
    auto* face = static_cast<IFileIterator*>(object);

    FPath foreign(dir.path().c_str(), kPathFolder);
    EXPECT_EQ(face->init(nullptr, 0), kInvalidArgument);
    EXPECT_EQ(face->init(foreign.getIPath(), 0), kInvalidArgument);
    EXPECT_EQ(face->next(), nullptr);
    FNPath listed = folder();
    EXPECT_EQ(face->init(listed.getIPath(), 1), kResultOk);
    IPath* entry = face->next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(textOf(FPath::fromIPath(entry)), at("one"));
    EXPECT_EQ(face->next(), nullptr);
    EXPECT_EQ(face->restart(), kResultOk);
    EXPECT_NE(face->next(), nullptr);
    face->release();
    made->release();
}

TEST_F(FolderTree, FinderWalksDepthFirstButNotIntoLinksOrHiddenFolders)
{
    makeTree();
    FNFileFinder finder(new FNPath(dir.path().c_str(), kPathFolder));
    const std::vector<std::string> expected = {".hid", "a.txt", "d1", "d2", "out", "d2/z.txt",
                                               "d1/d11", "d1/x.txt", "d1/d11/y.txt"};
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> seen;
        while (FNPath* entry = finder.next())
            seen.push_back(textOf(entry).substr(dir.path().size() + 1));
        EXPECT_EQ(seen, expected);
        finder.reset();
    }

    // Several start folders, given in a container.
    CmLinkedList folders;
    folders.setOwnership(CmContainer::kOwned);
    folders.append(new FNPath(at("d1").c_str(), kPathFolder));
    folders.append(new FNPath(at("d2").c_str(), kPathFolder));
    FNFileFinder several(folders);
    int count = 0;
    while (several.next() != nullptr)
        ++count;
    EXPECT_EQ(count, 4); // d11, x.txt, y.txt, z.txt
}

TEST_F(FolderTree, RecursiveRemovalStaysInsideTheTree)
{
    makeTree();
    FNPath root = folder();
    EXPECT_TRUE(system.removeFolder(&root, true));
    EXPECT_FALSE(present(dir.path()));
    EXPECT_TRUE(present(outside.path() + "/secret.txt"));

    // A folder path that is itself a link loses the link only.
    ASSERT_EQ(::mkdir(dir.path().c_str(), 0700), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), at("l").c_str()), 0);
    FNPath linked = folder("l");
    EXPECT_TRUE(system.removeFolder(&linked, true));
    EXPECT_FALSE(present(at("l")));
    EXPECT_TRUE(present(outside.path() + "/secret.txt"));
}

TEST_F(FolderTree, CopyFolderFollowsTheDepthAndSkipsLinks)
{
    makeTree();
    struct Case
    {
        int32_t depth;
        std::vector<std::string> copied;
    } cases[] = {
        {0, {"a.txt"}},
        {1, {".hid", ".hid/h.txt", "a.txt", "d1", "d1/x.txt", "d2", "d2/z.txt"}},
        {-1, {".hid", ".hid/h.txt", "a.txt", "d1", "d1/d11", "d1/d11/y.txt", "d1/x.txt", "d2", "d2/z.txt"}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir target;
        FNPath source = folder();
        FNPath destination(target.path().c_str(), kPathFolder);
        system.copyFolder(&source, &destination, c.depth);
        EXPECT_EQ(tree(target.path()), c.copied) << c.depth;
    }
}

TEST_F(FolderTree, CopiesIntoTheirOwnSubfolderEnd)
{
    makeTree();
    FNPath source = folder();
    FNPath inside = folder("d2/copy");
    ASSERT_TRUE(system.createFolder(&inside));
    system.copyFolder(&source, &inside, -1);
    EXPECT_TRUE(present(at("d2/copy/d1/d11/y.txt")));
    EXPECT_TRUE(present(at("d2/copy/d2/z.txt")));
    EXPECT_FALSE(present(at("d2/copy/d2/copy")));

    FNPath structure = folder("d1/structure");
    EXPECT_TRUE(system.copyFolderStructure(&source, &structure));
    EXPECT_TRUE(present(at("d1/structure/d1/d11")));
    EXPECT_TRUE(present(at("d1/structure/d2/copy/d1")));
    EXPECT_FALSE(present(at("d1/structure/a.txt")));
    EXPECT_FALSE(present(at("d1/structure/d1/structure")));
    EXPECT_TRUE(present(at("d1/structure/.hid"))); // listed, though not walked into
}

TEST_F(FolderTree, RemoveEmptyFoldersKeepsWhatHoldsFiles)
{
    mkdirs({"a", "a/b", "a/b/c", "k", "k/e"});
    put("k/file");
    FNPath root = folder();
    EXPECT_FALSE(system.removeEmptyFolders(&root));
    EXPECT_FALSE(present(at("a")));
    EXPECT_FALSE(present(at("k/e")));
    EXPECT_TRUE(present(at("k/file")));
    ASSERT_EQ(::unlink(at("k/file").c_str()), 0);
    EXPECT_TRUE(system.removeEmptyFolders(&root));
    EXPECT_TRUE(present(dir.path()));
}

TEST_F(FolderTree, FindFilesCollectsExactNamesAndAnswersFalse)
{
    makeTree();
    put("d1/d11/a.txt");
    put("d2/A.TXT");
    std::ofstream(outside.path() + "/a.txt") << "";
    CmLinkedList found;
    found.setOwnership(CmContainer::kOwned);
    FNPath root = folder();
    EXPECT_FALSE(system.findFiles("a.txt", &root, found));
    std::vector<std::string> names;
    CmIterator* it = found.newIterator();
    while (!it->done())
        names.push_back(textOf(static_cast<FPath*>(it->next())));
    delete it;
    EXPECT_EQ(names, (std::vector<std::string>{at("a.txt"), at("d1/d11/a.txt")}));
}

TEST_F(FolderTree, FolderExistsMarksTheKind)
{
    mkdirs({"f"});
    put("file");
    FNPath asFile(at("f").c_str(), kPathFile);
    EXPECT_TRUE(system.folderExists(&asFile));
    EXPECT_EQ(asFile.getKind(), kPathFolder);
    FNPath plain(at("file").c_str(), kPathFile);
    EXPECT_FALSE(system.folderExists(&plain));
    EXPECT_EQ(plain.getKind(), kPathFile);
}

} // namespace
