// Packs a skin folder into a resource archive at build time:
//   tessel_pack_skin <skin folder> <archive>
// The folder's files go in stored (not compressed), without the scripts that
// draw its pictures. The archive is written beside the target and renamed
// over it only when complete.

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/foundation/FNPath.h"
#include "framework/persistence/FResourceArchive.h"

namespace {

class SkinFilter : public FResourceArchiveFilter
{
public:
    bool acceptSource(FPath* source) override
    {
        if (!source)
            return false;
        const char* name = source->getName().text();
        const std::string text = name ? name : "";
        // Generator scripts and editor leftovers stay out of the pack.
        return !(text.ends_with(".py") || text.ends_with("~") || text.starts_with(".") || text == "__pycache__");
    }
    void beforeWrite(FResourceArchive*, FResourceEntry*, UProgressHook*) override {}
    void onDataMissing(FResourceArchive*, FResourceEntry*, bool*) override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <skin folder> <archive>\n", argv[0]);
        return 2;
    }
    const std::string target = argv[2];
    const std::string partial = target + ".part";
    std::remove(partial.c_str());
    FResourceArchive::setDefaultVersion(3);
    FNPath folder(argv[1], kPathFolder);
    FNPath path(partial.c_str(), kPathFile);
    SkinFilter filter;
    auto* archive = new FResourceArchive(&path);
    archive->setFilter(&filter);
    const bool made = archive->createFromFolder(&folder, kResourceRecurse, nullptr, nullptr);
    archive->close();
    archive->release();
    if (!made || std::rename(partial.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot pack %s into %s\n", argv[0], argv[1], target.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
