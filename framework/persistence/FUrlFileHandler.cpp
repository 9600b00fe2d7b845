#include "framework/persistence/FUrlFileHandler.h"

#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/persistence/FNFileSystem.h"

CM_REGISTER_CLASS(FUrlFileHandler);

namespace {

bool startFileHandler()
{
    return registerUrlHandler("file", 0, &FUrlFileHandler::create);
}

[[maybe_unused]] FInitializer fileInitializer(&startFileHandler, "FUrlFileHandler");

} // namespace

FUrlHandler* FUrlFileHandler::create(FUrl* url)
{
    return new (std::nothrow) FUrlFileHandler(url);
}

bool FUrlFileHandler::open()
{
    if (stream)
        return true;
    FNFileSystem* fileSystem = nativeFileSystem();
    if (!url || !fileSystem)
        return false;
    FString text = url->getPath();
    urlUnescape(text);
    // The path part starts behind the '/' that ends the (empty) host.
    std::string native = "/";
    native += text.text();
    auto* path = new (std::nothrow) FNPath(native.c_str(), kPathFile);
    if (!path)
        return false;
    FStream* opened = fileSystem->openStream(path, 5, nullptr);
    path->removeReference();
    if (!opened)
        return false;
    stream = opened;
    length = fileSystem->getStreamSize(opened);
    stream->addReference();
    return true;
}

bool FUrlFileHandler::close()
{
    if (!stream)
        return false;
    if (FNFileSystem* fileSystem = nativeFileSystem())
        fileSystem->closeStream(stream);
    FStream* held = stream;
    stream = nullptr;
    held->removeReference();
    return true;
}
