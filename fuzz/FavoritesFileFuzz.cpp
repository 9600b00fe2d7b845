// The favourites file, whatever another program or a damaged disk left
// there: the input is the file's bytes. Whatever is read must build a menu,
// and what is then saved must read back to the same menu.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzHome.h"
#include "framework/app/GTree.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/window/UMenu.h"
#include "sampler/browser/Favorites.h"

namespace favoritesfilefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// At file scope, so its destructor removes the folders when the process exits normally.
fuzzsupport::AlternatingHome home("favorites-fuzz");

// The path is worked out once and every input overwrites the same file. The new home must be set
// before the standard folders are registered, so that the user data folder is looked up under it.
std::string favoritesFile()
{
    static const std::string path = [] {
        home.next();
        registerStandardFolders("FavoritesFuzz");
        FString folder;
        getStandardFolderText(kFolderUserData, folder);
        std::string text = folder.text();
        std::filesystem::create_directories(text);
        return text + "/favorites.xml";
    }();
    return path;
}

// Appends entries in menu order, each submenu right after its own item. An item "Pads" at depth 1
// adds "Pads", a zero byte, "1" and a newline; the depth tells a nested entry from a sibling of
// the same title.
void describe(UMenu* menu, std::string& out, int depth)
{
    check(depth <= FavoritesController::kMaxMenuDepth + 1);
    for (int32_t i = 0; i < menu->countEntries(); ++i) {
        UMenuItem* item = menu->getItem(i);
        out.append(item->getTitle()).append(1, '\0').append(std::to_string(depth)).append(1, '\n');
        if (UMenu* sub = item->getSubMenu())
            describe(sub, out, depth + 1);
    }
}

std::string menuText()
{
    std::string out;
    describe(FavoritesController::getMenu(), out, 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const std::string path = favoritesFile();
    {
        // The inner scope closes the file, which flushes the bytes before the controller is made.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto* first = new FavoritesController;
    check(FavoritesController::getTree() && FavoritesController::getTree()->getRoot());
    const std::string read = menuText();
    // Saving has to come before the release, after which the shared tree is gone.
    const bool saved = saveFavorites();
    first->removeReference();
    check(!FavoritesController::getTree());
    // Without a successful save the file need not match the menu, so nothing is compared.
    if (saved) {
        auto* second = new FavoritesController;
        check(menuText() == read);
        second->removeReference();
    }
    return 0;
}

} // namespace favoritesfilefuzz
