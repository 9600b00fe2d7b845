/*
 * Keeps one shared reference on a path for as long as an entry lives and carries it through
 * attribute storage. Constructors, setter and destructor keep that count balanced, and restoring
 * goes through the setter.
 */
#include "sampler/browser/AutoBrowseEntry.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FPath.h"

CM_REGISTER_CLASS(AutoBrowseEntry);
CM_REGISTER_CLASS(AutoBrowseFolderEntry);

AutoBrowseEntry::AutoBrowseEntry(FPath* path) : path(path)
{
    if (path)
        path->addReference();
}

AutoBrowseEntry::AutoBrowseEntry(const AutoBrowseEntry& other) : CmObject(other), path(other.path)
{
    if (path)
        path->addReference();
}

AutoBrowseEntry::~AutoBrowseEntry()
{
    if (path)
        path->removeReference();
}

void AutoBrowseEntry::setPath(FPath* value)
{
    // Adding before removing keeps the path alive when the new value is the one already held.
    if (value)
        value->addReference();
    if (path)
        path->removeReference();
    path = value;
}

bool AutoBrowseEntry::storeAttributes(FAttributes& attributes)
{
    if (path)
        attributes.setObject("path", path, false);
    return true;
}

bool AutoBrowseEntry::restoreAttributes(FAttributes& attributes)
{
    releaseObjectPointer stored(attributes.getObject("path"));
    setPath(cmCast<FPath>(stored.get()));
    return true;
}
