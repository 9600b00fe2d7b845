// The attribute forms of window layouts over arbitrary XML: the settings
// file "Window Layouts" restored into a window manager, and the same
// document taken as a project's workspaces and layouts. What was restored is
// written again and must read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/app/UWindowLayout.h"
#include "framework/app/UWindowManager.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "fuzz/SilentQuestions.h"

namespace windowlayoutxmlfuzz {

// Two independent passes over the same bytes, each with its own stream and managers, so nothing
// restored in the first can affect the second. Input that a reader refuses just ends its pass; the
// traps are only for data that was accepted once and then failed to come back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    fuzzsupport::SilentQuestions answers;
    std::vector<uint8_t> bytes(data, data + size);
    // An empty vector may give a null data pointer. The static byte supplies a real address while
    // the length passed stays 0.
    static uint8_t empty = 0;
    {
        FMemoryStream input(bytes.empty() ? &empty : bytes.data(), int32_t(bytes.size()));
        UWindowManager manager;
        if (loadObjectFromStream(input, UWindowManager::kSettingsRootName, manager)) {
            FMemoryStream written;
            FObjectArchiveContext context(&written, true);
            auto* set = new FAttributes;
            manager.storeAttributes(*set);
            // A set the writer refuses is not an error here; the read-back is checked only for a
            // document that was written in full.
            if (writeXmlArchive(context, UWindowManager::kSettingsRootName, *set)) {
                // Writing leaves the position at the end of the data, so without this the second
                // load would find nothing to read.
                written.rewind();
                UWindowManager again;
                if (!loadObjectFromStream(written, UWindowManager::kSettingsRootName, again) ||
                    again.getLayoutCount() != manager.getLayoutCount())
                    __builtin_trap();
            }
            set->removeReference();
        }
    }
    {
        // A new stream starts at the first byte again; the one used by the first pass has already
        // been read from.
        FMemoryStream input(bytes.empty() ? &empty : bytes.data(), int32_t(bytes.size()));
        FObjectArchiveContext context(&input, false);
        auto* project = new FAttributes;
        if (readXmlArchive(context, UWindowManager::kSettingsRootName, *project)) {
            UWindowManager manager;
            if (manager.restoreProjectLayouts(*project)) {
                // Unlike the first pass, this round trip stays in attributes and writes no XML, so
                // a mismatch points to the store and restore pair itself.
                FAttributes stored;
                manager.storeProjectLayouts(stored);
                UWindowManager again;
                if (!again.restoreProjectLayouts(stored) ||
                    again.getWorkspaceCount() != manager.getWorkspaceCount() ||
                    again.getActiveWorkspaceIndex() != manager.getActiveWorkspaceIndex())
                    __builtin_trap();
            }
        }
        // Stands outside the condition so that the set is released even when the document could
        // not be read.
        project->removeReference();
    }
    return 0;
}

} // namespace windowlayoutxmlfuzz
