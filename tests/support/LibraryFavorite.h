#pragma once
// Tessel's favourites file holding one favourite, "Library", that leads to
// a folder: written into $QUILLMARK_HOME/Tessel before the plug-in reads
// its favourites (once per process), so a test reaches the folder from the
// Browser page's favourites menu as a user does.

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

inline void writeLibraryFavorite(const std::string& quillmarkHome, const std::filesystem::path& folder)
{
    const std::filesystem::path settings = std::filesystem::path(quillmarkHome) / "Tessel";
    std::filesystem::create_directories(settings);
    std::ofstream(settings / "favorites.xml")
        << "<favorites><obj class=\"GTreeEntry\" name=\"Root\" ID=\"1\"><int name=\"Flags\" value=\"608\"/>"
           "<string name=\"Name\" value=\"Favorites\"/><list name=\"SubEntries\" type=\"obj\">"
           "<obj class=\"GTreeEntry\" ID=\"2\"><obj class=\"Favorite\" name=\"DataObject\" ID=\"3\">"
           "<string name=\"name\" value=\"Library\"/><obj class=\"FNPath\" name=\"path\" ID=\"4\">"
           "<string name=\"Name\" value=\""
        << folder.filename().string() << "\"/><string name=\"Path\" value=\"" << folder.parent_path().string()
        << "/\"/><int name=\"Type\" value=\"1\"/></obj></obj><int name=\"Flags\" value=\"97\"/>"
        << "<int name=\"ID\" value=\"3\"/></obj></list><int name=\"ID\" value=\"0\"/></obj>"
           "<int name=\"Flags\" value=\"1\"/></favorites>";
}

} // namespace testsupport
