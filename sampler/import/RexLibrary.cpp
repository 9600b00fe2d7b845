/*
 * Loads the REX decoder at run time and forwards calls to it through a table of function pointers.
 * One shared state holds the module handle, the user count, the bound entries and an optional
 * folder override. loadRexLibrary finds a file, checks its version, binds the entries and calls
 * the library's own "Open"; later loads only raise the count. unloadRexLibrary lowers it and, at
 * zero, closes the library, clears the table and releases the module. The wrappers look up their
 * entry on each call, so they follow these changes at once.
 */
#include "sampler/import/RexLibrary.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/Module.h"

namespace {

// Imports run on the GUI thread only, so the state needs no lock.
struct RexState
{
    platform::ModuleHandle module = nullptr;
    int32_t users = 0;
    REXOpenFunction open = nullptr;
    REXCloseFunction close = nullptr;
    REXCreateFunction create = nullptr;
    REXDeleteFunction destroy = nullptr;
    REXGetInfoFunction getInfo = nullptr;
    REXGetInfoFromBufferFunction getInfoFromBuffer = nullptr;
    REXGetCreatorInfoFunction getCreatorInfo = nullptr;
    REXGetSliceInfoFunction getSliceInfo = nullptr;
    REXSetOutputSampleRateFunction setOutputSampleRate = nullptr;
    REXRenderSliceFunction renderSlice = nullptr;
    REXStartPreviewFunction startPreview = nullptr;
    REXStopPreviewFunction stopPreview = nullptr;
    REXRenderPreviewBatchFunction renderPreviewBatch = nullptr;
    REXSetPreviewTempoFunction setPreviewTempo = nullptr;
    std::string folder;
    bool folderSet = false;

    // Nulls the function pointers by resetting the whole state, then puts back the folder
    // override, module and user count. A new entry is thus cleared without a change here, but a
    // new field that must outlive an unload has to be saved and restored too. Callers reset the
    // module themselves.
    void clearEntries()
    {
        const std::string keptFolder = folder;
        const bool keptSet = folderSet;
        const platform::ModuleHandle keptModule = module;
        const int32_t keptUsers = users;
        *this = RexState();
        folder = keptFolder;
        folderSet = keptSet;
        module = keptModule;
        users = keptUsers;
    }
};

RexState& rex()
{
    static RexState state;
    return state;
}

std::string libraryFolder()
{
    RexState& s = rex();
    if (s.folderSet)
        return s.folder;
    // Keeps the part before the last slash: "/opt/synth/plugin.so" gives "/opt/synth". Without a
    // slash the folder is empty, and the loader reports kRexNotFound instead of trying a bare
    // name.
    const std::string modulePath = platform::ownModulePath();
    const size_t slash = modulePath.rfind('/');
    return slash == std::string::npos ? std::string() : modulePath.substr(0, slash);
}

template <typename Function>
bool bind(platform::ModuleHandle module, const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(platform::findSymbol(module, name));
    return entry != nullptr;
}

// 1 accepted, else the loader's code.
int32_t checkVersion(platform::ModuleHandle module)
{
    // A missing symbol leaves all three at 0, which ends in kRexTooOld. The words 0x00010002 and
    // 0x00030000 read as major 1, minor 2, build 3.
    uint32_t major = 0, minor = 0, build = 0;
    if (const auto* words = static_cast<const uint32_t*>(platform::findSymbol(module, kRexVersionSymbol))) {
        major = words[0] >> 16;
        minor = words[0] & 0xFFFF;
        build = words[1] >> 16;
    }
    if (major >= 2)
        return kRexTooNew;
    // Minor and build form one number that must exceed 1000: 1.1 build 1 gives 1001 and passes,
    // 1.1 build 0 gives 1000 and is too old.
    if (major == 1 && minor * 1000 + build > 1000)
        return kRexSuccess;
    return kRexTooOld;
}

} // namespace

void setRexLibraryFolder(const char* folder)
{
    RexState& s = rex();
    s.folderSet = folder != nullptr;
    s.folder = folder ? folder : "";
}

bool isRexLibraryLoaded()
{
    return rex().module != nullptr;
}

int32_t loadRexLibrary()
{
    RexState& s = rex();
    // Counts the caller as a further user although the answer is not kRexSuccess, so this result
    // also needs its matching unloadRexLibrary.
    if (s.module) {
        ++s.users;
        return kRexAlreadyLoaded;
    }
    const std::string folder = libraryFolder();
    platform::ModuleHandle module = nullptr;
    // Overwritten by each name that fails, so the caller gets the reason for the last name tried.
    int32_t failure = kRexNotFound;
    for (const char* name : kRexLibraryNames) {
        if (folder.empty()) {
            failure = kRexNotFound;
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) {
            failure = errno == ENOMEM ? kRexNoResources : errno == EMFILE || errno == ENFILE ? kRexNoResources
                                                                                          : kRexNotFound;
            continue;
        }
        // Cleared so that an old error code is not taken for the reason this load fails.
        errno = 0;
        module = platform::loadModule(path);
        if (module)
            break;
        failure = errno == ENOMEM || errno == EMFILE || errno == ENFILE ? kRexNoResources : kRexCannotLoad;
    }
    if (!module)
        return failure;

    const int32_t version = checkVersion(module);
    if (version != kRexSuccess) {
        platform::unloadModule(module);
        return version;
    }

    s.module = module;
    s.users = 1;
    const bool complete = bind(module, "Open", s.open) && bind(module, "Close", s.close) &&
                          bind(module, "REXCreate", s.create) && bind(module, "REXDelete", s.destroy) &&
                          bind(module, "REXGetInfo", s.getInfo) &&
                          bind(module, "REXGetInfoFromBuffer", s.getInfoFromBuffer) &&
                          bind(module, "REXGetCreatorInfo", s.getCreatorInfo) &&
                          bind(module, "REXGetSliceInfo", s.getSliceInfo) &&
                          bind(module, "REXSetOutputSampleRate", s.setOutputSampleRate) &&
                          bind(module, "REXRenderSlice", s.renderSlice) &&
                          bind(module, "REXStartPreview", s.startPreview) &&
                          bind(module, "REXStopPreview", s.stopPreview) &&
                          bind(module, "REXRenderPreviewBatch", s.renderPreviewBatch) &&
                          bind(module, "REXSetPreviewTempo", s.setPreviewTempo);
    // The chain stops at the first missing export, so open is called only when all entries are
    // bound. On failure the entries are cleared before the module is released, so that no wrapper
    // can call into unmapped code.
    if (!complete || s.open() == 0) {
        s.clearEntries();
        s.module = nullptr;
        s.users = 0;
        platform::unloadModule(module);
        return kRexCannotLoad;
    }
    return kRexSuccess;
}

void unloadRexLibrary(void* argument)
{
    RexState& s = rex();
    // A call without a loaded library, as after a failed load, does nothing and keeps the count
    // from going negative.
    if (s.users <= 0)
        return;
    if (--s.users > 0)
        return;
    // Only the last user's argument reaches the library, and this call must come while its code is
    // still mapped.
    if (s.close)
        s.close(argument);
    platform::ModuleHandle module = s.module;
    s.clearEntries();
    s.module = nullptr;
    if (module)
        platform::unloadModule(module);
}

int32_t REXCreate(REXHandle* handle, const char* buffer, int32_t size, REXCreateCallback callback, void* userData)
{
    auto f = rex().create;
    return f ? f(handle, buffer, size, callback, userData) : kRexNotLoaded;
}

void REXDelete(REXHandle* handle)
{
    // With no result to return, a call while the library is not loaded is silently ignored.
    if (auto f = rex().destroy)
        f(handle);
}

int32_t REXGetInfo(REXHandle handle, int32_t infoSize, REXInfo* info)
{
    auto f = rex().getInfo;
    return f ? f(handle, infoSize, info) : kRexNotLoaded;
}

int32_t REXGetInfoFromBuffer(int32_t bufferSize, const char* buffer, int32_t infoSize, REXInfo* info)
{
    auto f = rex().getInfoFromBuffer;
    return f ? f(bufferSize, buffer, infoSize, info) : kRexNotLoaded;
}

int32_t REXGetCreatorInfo(REXHandle handle, int32_t infoSize, void* info)
{
    auto f = rex().getCreatorInfo;
    return f ? f(handle, infoSize, info) : kRexNotLoaded;
}

int32_t REXGetSliceInfo(REXHandle handle, int32_t slice, int32_t infoSize, REXSliceInfo* info)
{
    auto f = rex().getSliceInfo;
    return f ? f(handle, slice, infoSize, info) : kRexNotLoaded;
}

int32_t REXSetOutputSampleRate(REXHandle handle, int32_t rate)
{
    auto f = rex().setOutputSampleRate;
    return f ? f(handle, rate) : kRexNotLoaded;
}

int32_t REXRenderSlice(REXHandle handle, int32_t slice, int32_t frames, float* buffers[2])
{
    auto f = rex().renderSlice;
    return f ? f(handle, slice, frames, buffers) : kRexNotLoaded;
}

int32_t REXStartPreview(REXHandle handle)
{
    auto f = rex().startPreview;
    return f ? f(handle) : kRexNotLoaded;
}

int32_t REXStopPreview(REXHandle handle)
{
    auto f = rex().stopPreview;
    return f ? f(handle) : kRexNotLoaded;
}

int32_t REXRenderPreviewBatch(REXHandle handle, int32_t frames, float* buffers[2])
{
    auto f = rex().renderPreviewBatch;
    return f ? f(handle, frames, buffers) : kRexNotLoaded;
}

int32_t REXSetPreviewTempo(REXHandle handle, int32_t tempo)
{
    auto f = rex().setPreviewTempo;
    return f ? f(handle, tempo) : kRexNotLoaded;
}
