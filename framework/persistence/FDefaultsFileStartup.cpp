// The settings pool of the foundation keeps its file as an XML object file;
// this object installs the file functions when the module starts.
//
// Nothing calls into this object, so a linker taking only the objects a
// binary refers to would leave it out, and settings would silently never be
// saved. The persistence library's link interface names the symbol below
// (CMakeLists.txt), which keeps it in every binary that links the library.

#include "framework/foundation/FDefaults.h"
#include "framework/persistence/FXmlArchive.h"

namespace {

bool saveDefaultsFile(const char* fileName, const char* rootName, CmObject& object)
{
    return saveObjectToFile(fileName, rootName, object, false);
}

} // namespace

extern "C" const bool tesselDefaultsFileInstalled =
    (setDefaultsFileFunctions(&loadObjectFromFile, &saveDefaultsFile), true);
