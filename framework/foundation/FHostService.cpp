#include "framework/foundation/FHostService.h"

#include <atomic>
#include <cstring>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FString.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"

namespace {

std::atomic<FHostApplication*> hostApplication{nullptr};

const char* textOrEmpty(const char* text)
{
    return text ? text : "";
}

// A path text into a caller buffer of kHostPathBufferSize bytes; the empty
// text when it does not fit.
void copyPathText(const FString& text, char* buffer)
{
    if (text.length() < kHostPathBufferSize)
        std::memcpy(buffer, text.text(), size_t(text.length()) + 1);
    else
        buffer[0] = 0;
}

FPath* pathBehind(FUnknown* source)
{
    return cmCast<FPath>(cmObjectOf(source));
}

// Posts "OpenFile" to the application; the message takes over the paths'
// references. False when there is no application or messenger to post to.
bool postOpenFile(FPath* path, FPath* projectFolder)
{
    FHostApplication* application = getHostApplication();
    CmObject* receiver = application ? application->getApplicationObject() : nullptr;
    FMessenger* messenger = FMessenger::getInstance();
    if (!receiver || !messenger) {
        path->removeReference();
        if (projectFolder)
            projectFolder->removeReference();
        return false;
    }
    auto* message = new FMessage(kServiceActionMessage);
    message->setStringAttribute(kServiceActionCommand, kServiceActionOpenFile);
    message->setObjectAttribute(kServiceActionPath, path, true);
    if (projectFolder)
        message->setObjectAttribute(kServiceActionProjectDir, projectFolder, true);
    messenger->postMessage(receiver, message);
    return true;
}

FUnknown* createObjectComparer()
{
    return &FObjectComparer::instance();
}

void registerObjectComparer()
{
    registerHostClass(IObjectComparer::kIID, &createObjectComparer);
}

[[maybe_unused]] const char* const objectComparerInit = registerInitFunction("FObjectComparer", &registerObjectComparer);

} // namespace

void setHostApplication(FHostApplication* application)
{
    hostApplication.store(application, std::memory_order_release);
}

FHostApplication* getHostApplication()
{
    return hostApplication.load(std::memory_order_acquire);
}

void setHostStatusText(const char* text)
{
    if (FHostApplication* application = getHostApplication())
        application->setStatusText(textOrEmpty(text));
}

// ---- FHostService ----

FHostService& FHostService::instance()
{
    static FHostService service;
    return service;
}

tresult FHostService::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kFUnknownIID || iid == IHostServices::kIID || iid == IHostServices::kIID2)
        *object = static_cast<IHostServices*>(this);
    else if (iid == IHostFileOpener::kIID)
        *object = static_cast<IHostFileOpener*>(this);
    else if (iid == IHostStatus::kIID)
        *object = static_cast<IHostStatus*>(this);
    else if (iid == IHostClassFactory::kIID)
        *object = static_cast<IHostClassFactory*>(this);
    else {
        *object = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

const char* FHostService::getApplicationName()
{
    FHostApplication* application = getHostApplication();
    return textOrEmpty(application ? application->getApplicationName() : nullptr);
}

const char* FHostService::getApplicationVersion()
{
    FHostApplication* application = getHostApplication();
    return textOrEmpty(application ? application->getApplicationVersion() : nullptr);
}

const char* FHostService::getApplicationBuild()
{
    FHostApplication* application = getHostApplication();
    return textOrEmpty(application ? application->getApplicationBuild() : nullptr);
}

tresult FHostService::getModulePath(char** buffer)
{
    if (buffer && *buffer) {
        FString text;
        FHostApplication* application = getHostApplication();
        if (application)
            application->getModulePath(text);
        copyPathText(text, *buffer);
    }
    return kResultOk;
}

tresult FHostService::getFrameWindow(void** window)
{
    if (window) {
        FHostApplication* application = getHostApplication();
        *window = application ? application->getFrameWindow() : nullptr;
    }
    return kResultOk;
}

tresult FHostService::getLanguage(char* buffer)
{
    if (buffer) {
        FHostApplication* application = getHostApplication();
        const char* code = application ? application->getLanguageCode() : nullptr;
        if (!code)
            code = getLanguageCode(getSystemLanguageIndex());
        std::strcpy(buffer, textOrEmpty(code));
    }
    return kResultOk;
}

tresult FHostService::translate(const char* text, char* buffer, int32_t length)
{
    if (!text || !buffer || length <= 0)
        return kInvalidArgument;
    const char* translation = textOrEmpty(translateText(text));
    size_t size = std::strlen(translation);
    if (size < size_t(length))
        std::memcpy(buffer, translation, size + 1);
    else
        buffer[0] = 0;
    return kResultOk;
}

tresult FHostService::doCommand(const char* category, const char* name, bool perform)
{
    FHostApplication* application = getHostApplication();
    return application ? application->doCommand(category, name, perform) : kResultFalse;
}

tresult FHostService::openFileByText(const char* path, const char* projectFolder)
{
    if (!path)
        return kInvalidArgument;
    FNPath* filePath = new FNPath(path, kPathFile);
    FNPath* folderPath = projectFolder ? new FNPath(projectFolder, kPathFolder) : nullptr;
    // A request that reaches no application is not reported as done.
    return postOpenFile(filePath, folderPath) ? kResultOk : kResultFalse;
}

tresult FHostService::getDocumentPath(char** buffer)
{
    FHostApplication* application = getHostApplication();
    FPath* path = application ? application->getDocumentPath() : nullptr;
    if (!path)
        return kResultFalse;
    if (buffer && *buffer)
        copyPathText(path->getFullPathText(), *buffer);
    return kResultOk;
}

tresult FHostService::openFile(FUnknown* pathSource, FUnknown* projectSource)
{
    FPath* path = pathBehind(pathSource);
    if (!path)
        return kResultFalse;
    FPath* projectFolder = pathBehind(projectSource);

    FHostApplication* application = getHostApplication();
    if (application && application->isMainThread())
        return application->openFile(path, projectFolder) ? kResultOk : kResultFalse;

    auto* pathCopy = static_cast<FPath*>(path->clone());
    auto* folderCopy = projectFolder ? static_cast<FPath*>(projectFolder->clone()) : nullptr;
    if (!pathCopy) {
        if (folderCopy)
            folderCopy->removeReference();
        return kResultFalse;
    }
    return postOpenFile(pathCopy, folderCopy) ? kResultOk : kResultFalse;
}

tresult FHostService::showStatus(const char* text)
{
    setHostStatusText(text);
    return kResultOk;
}

tresult FHostService::createInstance(const FUID& classId, void** object)
{
    return ::createInstance(classId, object);
}

// ---- FObjectComparer ----

FObjectComparer& FObjectComparer::instance()
{
    static FObjectComparer comparer;
    return comparer;
}

tresult FObjectComparer::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kFUnknownIID || iid == IObjectComparer::kIID) {
        *object = static_cast<IObjectComparer*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

namespace {

// The identity of a foreign object: its basic interface, compared by pointer.
void* identityOf(FUnknown* unknown)
{
    void* identity = nullptr;
    if (unknown && unknown->queryInterface(kFUnknownIID, &identity) == kResultOk && identity)
        static_cast<FUnknown*>(identity)->release();
    return identity;
}

} // namespace

tresult FObjectComparer::isSameObject(FUnknown* first, FUnknown* second)
{
    CmObject* a = cmObjectOf(first);
    CmObject* b = cmObjectOf(second);
    if (a && b)
        return a == b ? kResultOk : kResultFalse;
    return identityOf(first) == identityOf(second) ? kResultOk : kResultFalse;
}

tresult FObjectComparer::compareObjects(FUnknown* first, FUnknown* second, int32_t* result)
{
    CmObject* a = cmObjectOf(first);
    CmObject* b = cmObjectOf(second);
    if (!result || !a || !b)
        return kInvalidArgument;
    *result = a->compare(b);
    return kResultOk;
}
