/*
 * Keeps one installed listener and hands it the paths of written files; null or empty paths are
 * dropped.
 */
#include "sampler/editor/IFileWrittenListener.h"

namespace {
IFileWrittenListener* gListener = nullptr;
}

void IFileWrittenListener::install(IFileWrittenListener* listener) { gListener = listener; }

void IFileWrittenListener::announce(const char* path)
{
    if (gListener && path && *path)
        gListener->fileWritten(path);
}
