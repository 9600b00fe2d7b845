#pragma once
// What components in module files reach of the application: the host service
// object (name, version, module path, frame window, language, translation,
// commands, opening files, a status text, host objects by class id) and the
// object comparer. The application, its controller and its command manager
// live in the layers above; they install an FHostApplication when the
// application object is made, and without one the services answer as if
// there were no application.

#include <cstdint>

#include "framework/core/CmObject.h"

class FPath;
class FString;

// The application as the foundation sees it. Every operation has the answer
// of "no application" by default; the application layer overrides them.
class FHostApplication
{
public:
    virtual ~FHostApplication() = default;

    // The application object (the receiver of posted service actions).
    virtual CmObject* getApplicationObject() { return nullptr; }
    // The start-up status text.
    virtual void setStatusText(const char* text) {}
    // Null stands for no text.
    virtual const char* getApplicationName() { return nullptr; }
    virtual const char* getApplicationVersion() { return nullptr; }
    virtual const char* getApplicationBuild() { return nullptr; }
    // The controller's module path; false when there is none.
    virtual bool getModulePath(FString& out) { return false; }
    // Null when there is none or the controller was made without one.
    virtual void* getFrameWindow() { return nullptr; }
    // The translation table's language code; null for the system's language.
    virtual const char* getLanguageCode() { return nullptr; }
    // The command manager's perform (perform set) or check operation.
    virtual tresult doCommand(const char* category, const char* name, bool perform) { return kResultFalse; }
    virtual bool isMainThread() { return false; }
    // Opens the file at once; true when it opened.
    virtual bool openFile(FPath* path, FPath* projectFolder) { return false; }
    // The document's path; null when there is none. No reference added.
    virtual FPath* getDocumentPath() { return nullptr; }
};

// Installs the application (null removes it); the caller keeps it alive
// while installed.
void setHostApplication(FHostApplication* application);
// Null while there is no application.
FHostApplication* getHostApplication();
// The start-up status text of the application, when there is one.
void setHostStatusText(const char* text);

// Name of the message that asks the application to do something for a
// component, and its attributes.
inline constexpr const char* kServiceActionMessage = "ServiceAction";
inline constexpr const char* kServiceActionCommand = "Command";
inline constexpr const char* kServiceActionOpenFile = "OpenFile";
inline constexpr const char* kServiceActionPath = "Path";
inline constexpr const char* kServiceActionProjectDir = "ProjectDir";

// Minimum size of the text buffers the services write paths into.
inline constexpr int32_t kHostPathBufferSize = 260;

// The faces below have a fixed slot order and no virtual destructor, so their
// tables match across modules. Results: 0 done, 1 not done.
class IHostServices : public FUnknown
{
public:
    static constexpr FUID kIID{0xCC0B7716, 0x362B4EE5, 0x89EE5F41, 0x5458463F};
    static constexpr FUID kIID2{0x14129EE3, 0x811948A8, 0x83C6B4BA, 0x6FBAE976};

    // Never null ("" when there is no text).
    virtual const char* getApplicationName() = 0;
    virtual const char* getApplicationVersion() = 0;
    virtual const char* getApplicationBuild() = 0;
    // `buffer` points to the address of a buffer of kHostPathBufferSize bytes.
    virtual tresult getModulePath(char** buffer) = 0;
    virtual tresult getFrameWindow(void** window) = 0;
    // The buffer must hold a language code (8 bytes do).
    virtual tresult getLanguage(char* buffer) = 0;
    // kInvalidArgument for a null text or buffer or a zero length; a
    // translation that does not fit leaves the empty text.
    virtual tresult translate(const char* text, char* buffer, int32_t length) = 0;
    virtual tresult doCommand(const char* category, const char* name, bool perform) = 0;
    // Always posts the request to the application.
    virtual tresult openFileByText(const char* path, const char* projectFolder) = 0;
    // 1 when the application has no document path.
    virtual tresult getDocumentPath(char** buffer) = 0;

protected:
    ~IHostServices() = default;
};

class IHostFileOpener : public FUnknown
{
public:
    static constexpr FUID kIID{0x43B13CC1, 0x1B754432, 0xA09CD952, 0x7C1DD0AC};

    // Sources are interfaces of framework paths. On the main thread the file
    // opens at once; elsewhere the request is posted (and the answer is 0).
    virtual tresult openFile(FUnknown* path, FUnknown* projectFolder) = 0;

protected:
    ~IHostFileOpener() = default;
};

class IHostStatus : public FUnknown
{
public:
    static constexpr FUID kIID{0x5A104B3A, 0x09D34D46, 0xA3979A37, 0x5775A157};

    virtual tresult showStatus(const char* text) = 0;

protected:
    ~IHostStatus() = default;
};

class IHostClassFactory : public FUnknown
{
public:
    static constexpr FUID kIID{0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B};

    // 0 with the new object, 1 with null.
    virtual tresult createInstance(const FUID& classId, void** object) = 0;

protected:
    ~IHostClassFactory() = default;
};

class IObjectComparer : public FUnknown
{
public:
    static constexpr FUID kIID{0x0407EB04, 0x37134E28, 0x9A8234AB, 0x4877B109};

    // 0 when both denote the same object, else 1.
    virtual tresult isSameObject(FUnknown* first, FUnknown* second) = 0;
    // The first framework object's compare with the second into *result;
    // kInvalidArgument without a result pointer or framework objects.
    virtual tresult compareObjects(FUnknown* first, FUnknown* second, int32_t* result) = 0;

protected:
    ~IObjectComparer() = default;
};

// The host service object: one static object with four faces, never
// created or destroyed at run time and not reference counted.
class FHostService final : public IHostServices,
                           public IHostFileOpener,
                           public IHostStatus,
                           public IHostClassFactory
{
public:
    static FHostService& instance();

    // The basic id and both service ids answer IHostServices; the other
    // three ids their faces; anything else kNoInterface with null.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    const char* getApplicationName() override;
    const char* getApplicationVersion() override;
    const char* getApplicationBuild() override;
    tresult getModulePath(char** buffer) override;
    tresult getFrameWindow(void** window) override;
    tresult getLanguage(char* buffer) override;
    tresult translate(const char* text, char* buffer, int32_t length) override;
    tresult doCommand(const char* category, const char* name, bool perform) override;
    tresult openFileByText(const char* path, const char* projectFolder) override;
    tresult getDocumentPath(char** buffer) override;

    tresult openFile(FUnknown* path, FUnknown* projectFolder) override;
    tresult showStatus(const char* text) override;
    tresult createInstance(const FUID& classId, void** object) override;

    // The face handed to services as their context.
    FUnknown* getUnknown() { return static_cast<IHostServices*>(this); }

private:
    FHostService() = default;
};

// The object comparer: one static object, not reference counted.
class FObjectComparer final : public IObjectComparer
{
public:
    static FObjectComparer& instance();

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult isSameObject(FUnknown* first, FUnknown* second) override;
    tresult compareObjects(FUnknown* first, FUnknown* second, int32_t* result) override;

private:
    FObjectComparer() = default;
};
