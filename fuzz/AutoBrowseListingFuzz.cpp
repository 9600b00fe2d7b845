// The auto-browse tree over a media database of any rows: another process,
// an older version or a damaged disk may have written them, with parents
// that form cycles or point at rows of other folders. The browser lists the
// tree from the database, expands it, asks the filter, finds and makes the
// entries of row paths and removes a folder; each must end without a fault.
//
// Records: 'F' parent(1) folder(1) categ(4) fileTypes(4) pathLength(1) path
//          'R' index(1): the folder of that row to remove at the end
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/SqliteDatabase.h"
#include "FuzzHome.h"
#include "MediaRowsSupport.h"

namespace autobrowselistingfuzz {

namespace {

class AutoRoot : public RootNode
{
    CM_DECLARE_CLASS(AutoRoot, RootNode)

public:
    AutoRoot() : RootNode("root") {}
    void getSubNodes(CmContainer& list) override { AutoBrowseNode::listFromDatabase(this, nullptr, list); }
};

fuzzsupport::AlternatingHome home("autobrowse-listing-fuzz");

// The database's place is the per-user folder, fixed for the process.
std::string databaseFile()
{
    static const std::string path = [] {
        home.next();
        registerStandardFolders("AutoBrowseListingFuzz");
        FString folder;
        getStandardFolderText(kFolderUserData, folder);
        std::error_code error;
        std::filesystem::create_directories(folder.text(), error);
        return std::string(folder.text()) + "/autobrowse2.db";
    }();
    return path;
}

void removeDatabase(const std::string& file)
{
    for (const char* side : {"", "-wal", "-shm", "-journal", ".damaged"})
        std::remove((file + side).c_str());
}

// Expands the tree breadth first, as far as a person would click.
void expandAll(GTree& tree, BrowserNodeFilter& filter)
{
    std::vector<GTreeEntry*> open{tree.getRoot()};
    for (size_t i = 0; i < open.size() && open.size() < 256; ++i) {
        tree.setExpanded(open[i], true);
        for (GTreeEntry* child = open[i]->getFirstChild(); child; child = child->getNextSibling()) {
            if (BrowserNode* node = BrowserInformer::nodeOfEntry(child))
                node->accept(&filter);
            open.push_back(child);
        }
    }
}

} // namespace

} // namespace autobrowselistingfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace autobrowselistingfuzz;
    const std::string file = databaseFile();
    AutoBrowseDB::destroyInstance();
    removeDatabase(file);
    std::vector<std::string> paths;
    std::vector<size_t> removals;
    {
        Sqlite::Database database(FNPath(file.c_str(), kPathFile));
        Sqlite::Connection connection;
        database.connect(connection);
        connection.exec("create table files (id INTEGER PRIMARY KEY, parent INTEGER, folder INTEGER, path TEXT, "
                        "categ INTEGER, filename TEXT, fileTypes INTEGER)");
        connection.beginImmediate();
        Sqlite::Statement row(&connection, fuzzsupport::kInsertFileRow);
        fuzzsupport::RecordReader in{data, size};
        std::string path, name;
        while (in.has(1)) {
            const uint32_t kind = in.u8();
            if (kind == 'F' && fuzzsupport::insertFileRow(in, row, path, name)) {
                paths.push_back(path);
            } else if (kind == 'R' && in.has(1)) {
                removals.push_back(in.u8());
            } else {
                break;
            }
        }
        connection.commit();
        database.disconnect(connection);
    }

    auto* filter = new BrowserNodeFilter;
    filter->setFileType(const_cast<FFileType*>(FileNode::getFileKind(FileNode::kWave)->fileType), true);
    auto* controller = new BrowserController(filter, "fuzz page");
    auto* root = new AutoRoot;
    controller->setRootNode(root);
    root->setAttribute("ImportController", controller);
    GTree* tree = controller->getInformer()->getTree();
    expandAll(*tree, *filter);
    for (size_t i = 0; i < paths.size() && i < 16; ++i)
        if (FPath* path = AutoBrowseDB::pathFromText(paths[i], true)) {
            AutoBrowseNode::findNodeForPath(tree, *path, i % 2 == 0);
            path->removeReference();
        }
    for (size_t index : removals) {
        if (index >= paths.size())
            continue;
        FPath* path = AutoBrowseDB::pathFromText(paths[index], true);
        GTreeEntry* entry = path ? AutoBrowseNode::findNodeForPath(tree, *path, false) : nullptr;
        if (entry) {
            CmLinkedList entries;
            entries.setOwnership(CmContainer::kShared);
            entries.add(entry);
            controller->getInformer()->deleteEntries(entries);
        }
        if (path)
            path->removeReference();
    }
    expandAll(*tree, *filter);
    root->setAttribute("ImportController", nullptr);
    root->removeReference();
    controller->removeReference();
    filter->removeReference();
    AutoBrowseDB::destroyInstance();
    removeDatabase(file);
    return 0;
}
