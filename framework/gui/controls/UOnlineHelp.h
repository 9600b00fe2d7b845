#pragma once
// The process-wide online help. The help map "help map.txt" in the folder
// "Help" beside the module maps topic names to pages of the help files. A
// compiled help file can't be shown on this platform: a topic opens the
// HTML export of the file (a folder of the same name beside it) at its page,
// else the help file itself, with the user's program for it.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class UOnlineHelp : public CmObject
{
    CM_DECLARE_CLASS(UOnlineHelp, CmObject)

public:
    // What a help map holds: topics in the order read, and the help files.
    struct Map
    {
        std::unordered_map<std::string, std::string> topics;
        std::vector<std::string> files;
    };

    UOnlineHelp() = default;
    UOnlineHelp(const UOnlineHelp& other) = default;

    // Reads the help map beside the module; true when read to its end. The
    // first call makes the global object, which then stays even without a map.
    static bool load();
    // The same from a given map file (its folder becomes the help folder).
    static bool loadFrom(const char* mapPath);
    // The global object; null before the first load.
    static UOnlineHelp* getInstance();
    // Forgets the global object (shut-down).
    static void unload();

    // Parses map text into `map`, topics first come first kept, files
    // appended. False when a value held a second colon (reading stops there).
    static bool parseMap(const uint8_t* data, size_t size, Map& map);
    // Splits a page reference into file index and page: "[n]page" or "page".
    static void splitReference(const std::string& reference, int32_t fileCount, int32_t& file, std::string& page);

    // Shows a topic; "toc" and "index" open the contents. True when shown.
    bool showTopic(const char* topic);
    // Opens a PDF manual from the folder "documentation" beside the module.
    static bool openManual(const char* name);
    static void reportMissingManual(const char* path);

    const FString& getHelpFolder() const { return helpFolder; }
    const Map& getMap() const { return map; }
    // The help file shown last; -1 before any.
    static int32_t getLastFile();

private:
    FString helpFolder;
    Map map;
};
