// Trees restored from arbitrary XML archives: the set's object "Tree" is
// restored through the attribute form; a tree that restores must walk both
// ways alike and store itself again.
#include <cstddef>
#include <cstdint>

#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FXmlArchive.h"

namespace treeattributesfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t empty = 0;
    if (size > (1u << 20))
        return 0;
    FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    FObjectArchiveContext context(&stream, false);
    FAttributes set;
    if (!readXmlArchive(context, "Settings", set))
        return 0;
    CmObject* object = set.getObject("Tree", "GTree");
    if (GTree* tree = cmCast<GTree>(object)) {
        int32_t forward = tree->countEntries(kIterAll | kIterRecursive);
        int32_t backward = 0;
        GTreeIterator it(tree, kIterAll | kIterRecursive);
        for (it.last(); !it.isDone(); it.previous())
            ++backward;
        if (forward != backward)
            __builtin_trap();
        FAttributes again;
        tree->storeAttributes(again);
        FMemoryStream out;
        FObjectArchiveContext writing(&out, true);
        FAttributes holder;
        holder.setObject("Tree", tree, false);
        writeXmlArchive(writing, "Settings", holder);
    }
    cmDrop(object);
    return 0;
}

} // namespace treeattributesfuzz
