// The media database file is outside input: another process, an older
// version or a damaged disk may have written any rows. The input gives the
// rows of both tables (and the first bytes of a program, bank and script
// file); every reader then runs over them and must end without a fault, and
// the folder ascent and the listings must end.
//
// Records: 'F' parent(1) folder(1) categ(4) fileTypes(4) pathLength(1) path
//          'T' code(4) extLength(1) ext
//          'H' the rest: file header bytes
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "platform/Paths.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileLocator.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/SqliteDatabase.h"
#include "MediaRowsSupport.h"

namespace mediadatabasefuzz {

namespace {

int32_t answerFirst(const char*, const std::vector<std::string>&, int32_t& selected, bool& acceptFolder)
{
    selected = 0;
    acceptFolder = true;
    return FileLocator::kSelect;
}

std::string scratch(const char* suffix)
{
    return platform::tempFolder() + "/tessel-mediadb-fuzz-" + std::to_string(getpid()) + suffix;
}

void removeDatabase(const std::string& file)
{
    for (const char* side : {"", "-wal", "-shm", ".damaged"})
        std::remove((file + side).c_str());
}

} // namespace

} // namespace mediadatabasefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mediadatabasefuzz;
    const std::string file = scratch(".db");
    removeDatabase(file);
    Sqlite::Database database(FNPath(file.c_str(), kPathFile));
    {
        Sqlite::Connection connection;
        database.connect(connection);
        connection.exec("create table files (id INTEGER PRIMARY KEY, parent INTEGER, folder INTEGER, path TEXT, "
                        "categ INTEGER, filename TEXT, fileTypes INTEGER)");
        connection.exec("create table fileTypes (ext TEXT, code INTEGER)");
        connection.beginImmediate();
        Sqlite::Statement row(&connection, fuzzsupport::kInsertFileRow);
        Sqlite::Statement type(&connection, "insert into fileTypes values (?,?)");
        fuzzsupport::RecordReader in{data, size};
        std::vector<std::string> names;
        std::string path, name;
        while (in.has(1)) {
            const uint32_t kind = in.u8();
            if (kind == 'F' && fuzzsupport::insertFileRow(in, row, path, name)) {
                names.push_back(name);
            } else if (kind == 'T' && in.has(5)) {
                type.reset();
                type.bindInt(2, in.i32());
                std::string ext = in.text(std::min<size_t>(in.u8(), size - in.at));
                type.bindText(1, ext.data(), ext.size());
                type.execute();
            } else if (kind == 'H') {
                const std::string header = scratch(".fxp");
                if (FILE* out = std::fopen(header.c_str(), "wb")) {
                    std::fwrite(data + in.at, 1, size - in.at, out);
                    std::fclose(out);
                }
                FNPath path(header.c_str(), kPathFile);
                FileNode::isProgramFileOfPlugin(path);
                FileNode::isBankFileOfPlugin(path);
                FileNode::hasSampleScriptHeader(path);
                std::remove(header.c_str());
                break;
            } else {
                break;
            }
        }
        connection.commit();
        database.disconnect(connection);

        AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
        std::vector<std::string> folders;
        if (auto roots = db.getRootFolders()) {
            AutoBrowseDB::Row r;
            while (roots->next(r))
                folders.push_back(AutoBrowseDB::pathText(*r.path));
        }
        // Walk the listed tree breadth first, as the browser would unfold it.
        for (size_t i = 0; i < folders.size() && i < 64; ++i) {
            FNPath folder(folders[i].c_str(), kPathFolder);
            if (auto children = db.getChildrenOfPath(folder)) {
                AutoBrowseDB::Row r;
                while (children->next(r))
                    if (r.folder)
                        folders.push_back(AutoBrowseDB::pathText(*r.path));
            }
            db.countInCategory(1, -1, nullptr, 0, folder);
            db.countInCategory(1, 2, nullptr, 0, folder);
            db.updateFolderFileTypes(folder);
        }
        std::vector<int32_t> categories;
        db.getArchiveCategories(categories);
        for (const char* ext : {"wav", "AIFC", "kvb", "toast", ""})
            db.getCodeForExtension(ext);
        FileLocator::setQuestion(&answerFirst);
        FileLocator locator(&db);
        for (size_t i = 0; i < names.size() && i < 16; ++i)
            if (FPath* found = locator.chooseLocation(names[i].c_str(), "/old"))
                found->removeReference();
        FileLocator::setQuestion(nullptr);
    }
    removeDatabase(file);
    return 0;
}
