#include "framework/gui/draw/UObjectFilter.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"

bool UrlFromPathFilter::canConvert(CmObject* object)
{
    return isNativeFilePath(object);
}

CmObject* UrlFromPathFilter::convert(CmObject* object)
{
    return fileUrlFromNativePath(object);
}

bool PathFromUrlFilter::canConvert(CmObject* object)
{
    return isFileUrl(object);
}

CmObject* PathFromUrlFilter::convert(CmObject* object)
{
    return nativePathFromFileUrl(object);
}
