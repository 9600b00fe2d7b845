/*
 * Builds the archives that the content tests mount and read. packArchive writes the given files
 * into a source folder and packs that folder, descriptionXml supplies the text for its
 * "archive.xml" entry, and openArchive opens the finished file again.
 */
#pragma once
// Content archives made by the tests: a source folder with "archive.xml" and
// a few files, packed into a "kvb" resource archive.

#include <map>
#include <string>

#include "framework/foundation/FNPath.h"
#include "framework/persistence/FResourceArchive.h"
#include "sampler/content/ArchiveInfo.h"
#include "tests/framework/persistence/ArchiveTestSupport.h"

namespace contenttest {

using archivetest::Held;
using archivetest::fileExists;
using archivetest::makeFolder;
using archivetest::readFile;
using archivetest::writeFile;

inline const char* const kGuidA = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";
// The same id as kGuidA without braces and dashes; the two must be changed together.
inline const char* const kTokenA = "0123ABCD456789EF0123456789ABCDEF";
inline const char* const kGuidB = "{FEDCBA98-7654-3210-FEDC-BA9876543210}";

// The texts go in unescaped and unchecked, so tests can also build descriptions that have to be
// refused. A double quote would end the attribute early.
inline std::string descriptionXml(const char* guid, const char* friendlyName, const char* shortName)
{
    return std::string("<ArchiveInfo>\r\n\t<info name=\"FriendlyName\" value=\"") + friendlyName +
           "\"/>\r\n\t<info name=\"ShortName\" value=\"" + shortName + "\"/>\r\n\t<info name=\"GUID\" value=\"" +
           guid + "\"/>\r\n</ArchiveInfo>\r\n";
}

// Packs the files (relative path -> bytes; folders made as needed) into the archive file.
inline bool packArchive(const std::string& archiveFile, const std::string& sourceFolder,
                        const std::map<std::string, std::string>& files)
{
    makeFolder(sourceFolder);
    for (const auto& [name, bytes] : files) {
        // Makes each parent in turn: "Samples/Sub/deep.txt" gives "Samples", then "Samples/Sub".
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            makeFolder(sourceFolder + "/" + name.substr(0, slash));
        writeFile(sourceFolder + "/" + name, bytes);
    }
    FNPath path(archiveFile.c_str(), kPathFile);
    FNPath folder(sourceFolder.c_str(), kPathFolder);
    Held<FResourceArchive> archive(new FResourceArchive(&path));
    return archive->createFromFolder(&folder, kResourceRecurse, nullptr, nullptr);
}

// The caller owns the returned reference. On failure the object is released here and null
// returned.
inline FResourceArchive* openArchive(const std::string& archiveFile)
{
    FNPath path(archiveFile.c_str(), kPathFile);
    auto* archive = new FResourceArchive(&path);
    if (!archive->open()) {
        archive->removeReference();
        return nullptr;
    }
    return archive;
}

inline std::string text(const ArchiveInfo& info, const char* key)
{
    FString out;
    return info.getAttribute(out, key).text();
}

} // namespace contenttest
