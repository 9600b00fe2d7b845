// The "Port Setup" file, whatever another program or a damaged disk left
// there: the input is the file's bytes. What is read must come back as
// settings and mappings the registry can use: system ports registered under
// the stored ids take their names and visibility, and every mapping resolves
// (or fails) without harm.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzHome.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FNPath.h"
#include "host/framework/FNode.h"
#include "host/framework/PPort.h"
#include "host/framework/PPortIDMapping.h"
#include "host/framework/PPortRegistry.h"

namespace portsetupfuzz {

namespace {

template <class Base>
class SystemPort : public Base
{
public:
    SystemPort(FNode* owner, const char* name) : Base(owner, name) {}
    const char* getType() override { return "midi"; }
    const char* getSubtype() override { return "system"; }
};

fuzzsupport::AlternatingHome home("port-setup-fuzz");

// The settings folder is fixed for the process, as a program's is.
std::string setupFile()
{
    static const std::string path = [] {
        home.next();
        registerStandardFolders("PortSetupFuzz");
        FString folder;
        getStandardFolderText(kFolderUserData, folder);
        std::string text = folder.text();
        std::filesystem::create_directories(text);
        return text + "/" + PPortRegistry::kFileName + ".xml";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = setupFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    PPortRegistry& registry = PPortRegistry::instance();
    registry.removeAllSettings();
    registry.removeAllMappings();
    if (registry.load()) {
        FNode device("Windows MIDI", nullptr);
        SystemPort<PMultiOutput> keys(&device, "Keys");
        SystemPort<PMultiInput> synth(&device, "Synth");
        registry.registerPort(&keys);
        registry.registerPort(&synth);
        keys.getUserName();
        keys.isVisible();
        for (int32_t i = 0; i < registry.countMappings(); ++i)
            if (PPortIDMapping* mapping = registry.getMapping(i))
                registry.resolvePortID(mapping->getSourceID().text(), false);
        registry.unregisterPort(&keys);
        registry.unregisterPort(&synth);
    }
    registry.removeAllSettings();
    registry.removeAllMappings();
    return 0;
}

} // namespace portsetupfuzz
