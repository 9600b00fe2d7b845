#pragma once
// FUrl: a URL (protocol "://" host [":" port] "/" path) that is also a path, so
// that every place taking a path takes a URL. The FPath part is a view kept in
// step with the URL's parts; it never changes them. A URL opens through the
// handler registered for its protocol (FUrlHandler.h).

#include <cstdint>

#include "framework/foundation/FPath.h"

class FStream;
class FUrlHandler;
class IBStream;

// The URL face for other modules; results 0 for done, 1 for not done.
class IUrl : public FUnknown
{
public:
    static constexpr FUID kIID{0x2C8B9F31, 0x5A8E4D7C, 0x9F1B3E62, 0x7D40A5C8};

    virtual tresult setUrl(const char* text) = 0;
    // At most 1023 characters and a terminator.
    virtual tresult getUrl(char* buffer) = 0;
    virtual tresult setParts(const char* protocol, const char* host, int32_t port, const char* path) = 0;
    // The stream stays the handler's: no reference is added.
    virtual tresult openStream(IBStream** stream) = 0;

protected:
    ~IUrl() = default;
};

class FUrl : public FPath
{
    CM_DECLARE_REGISTERED_CLASS(FUrl, FPath)

public:
    // Host class id; creation gives a new empty URL as its IUrl face.
    static constexpr FUID kClassId{0xE81976E8, 0xEFDC46B4, 0x8201FD4B, 0xF66433AD};
    static constexpr int32_t kMaxUrlText = 1023;

    FUrl() : FUrl(static_cast<const char*>(nullptr)) {}
    explicit FUrl(const char* text);
    // Port from the first handler registered for the protocol.
    FUrl(const char* protocol, const char* host, const char* path);
    // Everything as given; no default port.
    FUrl(const char* protocol, const char* host, int32_t port, const char* path, const char* user,
         const char* password);
    FUrl(const FUrl& other);
    FUrl& operator=(const FUrl& other)
    {
        assign(other);
        return *this;
    }
    ~FUrl() override;

    // ---- CmObject ----
    tresult queryInterface(const FUID& iid, void** object) override;
    bool isEqual(const CmObject* other) const override;
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // ---- Path view ----
    void descend(const char* name, int32_t kind) override;
    bool ascend() override;
    bool isRoot() const override;
    bool getFullPath(FString& out) const override;

    // ---- URL ----
    // Parts the text does not give keep their values.
    void setUrl(const char* text);
    // Moves to where a reference from a page of this URL leads (a redirect's
    // "Location:"): absolute, scheme-relative ("//host/x"), absolute-path
    // ("/x"), relative ("x", "../x") or query-only ("?q"), resolved as
    // RFC 3986 section 5 says. The reference is escaped text; the path kept is not.
    void resolveReference(const char* reference);
    // Never holds user or password.
    bool formatUrl(FString& out) const;
    FString getUrlText() const;
    void setPath(const char* text, bool escape);
    bool setDefaultPort();
    void assign(const FUrl& other);
    bool isSameUrl(const FUrl& other) const;

    // Looks the handler up once and keeps it.
    bool findHandler();
    // No reference added; null before findHandler succeeded.
    FUrlHandler* getHandler() const { return handler; }
    // findHandler, the handler's open, then its stream (no reference added): null on failure.
    FStream* openStream();

    const FString& getProtocol() const { return protocol; }
    const FString& getHost() const { return host; }
    uint16_t getPort() const { return port; }
    const FString& getPath() const { return path; }
    const FString& getUser() const { return user; }
    const FString& getPassword() const { return password; }
    void setProtocol(const char* text);
    void setHost(const char* text);
    void setPort(uint16_t value);
    void setUser(const char* text) { user.assign(text); }
    void setPassword(const char* text) { password.assign(text); }

    // Rebuilds the FPath view from the parts.
    void updatePathView();

    IUrl* getIUrl() { return &urlFace; }
    // The path face of a URL: as FPath's, but its text is the composed URL,
    // at most kMaxUrlText characters.
    IPath* getUrlPathFace() { return &pathFace; }
    static FUrl* fromIUrl(IUrl* url);
    static FUnknown* createHostInstance();

private:
    bool samePartsAs(const FUrl& other) const;
    void releaseHandler();

    FUrlHandler* handler = nullptr;
    FString protocol;
    FString host;
    uint16_t port = 0;
    FString path;
    FString user;
    FString password;

    class UrlFace final : public IUrl
    {
    public:
        explicit UrlFace(FUrl* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult setUrl(const char* text) override;
        tresult getUrl(char* buffer) override;
        tresult setParts(const char* protocol, const char* host, int32_t port, const char* path) override;
        tresult openStream(IBStream** stream) override;

        FUrl* owner;
    };

    UrlFace urlFace{this};

    class PathFace final : public IPath
    {
    public:
        explicit PathFace(FUrl* owner) : owner(owner) {}
        IPath* base() { return owner->getIPath(); }
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult getPath(char* buffer) override;
        tresult setPath(const char* text, int32_t type) override { return base()->setPath(text, type); }
        tresult setName(const char* text) override { return base()->setName(text); }
        tresult getName(char* buffer) override { return base()->getName(buffer); }
        tresult getFolder(char* buffer) override { return base()->getFolder(buffer); }
        tresult getType(int32_t* type) override { return base()->getType(type); }
        tresult descend(const char* text, int32_t type) override { return base()->descend(text, type); }
        tresult ascend() override { return base()->ascend(); }
        tresult getFileType(FileTypeInfo* info) override { return base()->getFileType(info); }
        tresult setFileType(const FileTypeInfo* info) override { return base()->setFileType(info); }
        tresult makeUnique() override { return base()->makeUnique(); }
        tresult clone(IPath** path) override;
        tresult addExtension(bool replace) override { return base()->addExtension(replace); }
        tresult getExtension(char* buffer) override { return base()->getExtension(buffer); }
        tresult getNameWithoutExtension(char* buffer) override { return base()->getNameWithoutExtension(buffer); }

        FUrl* owner;
    };

    PathFace pathFace{this};
};

// Percent escaping of path text, in place: everything but - . / 0-9 A-Z a-z
// & + = ? _ ~ becomes % and two lower-case hex digits.
void urlEscape(FString& text);
// The reverse, in place; a decoded byte 0 is dropped.
void urlUnescape(FString& text);
// Loose shape tests for texts shown as links.
bool isValidUrl(const char* text);
bool isValidEmailAddress(const char* text);

// Conversions between native paths and "file" URLs. The native path /a/b.wav
// is the URL file:///a/b.wav (the path part holds a/b.wav). The object
// filters of the converter are made of these.
bool isNativeFilePath(const CmObject* object);
bool isFileUrl(const CmObject* object);
// A new URL (the caller's), or null unless the object is a native path.
CmObject* fileUrlFromNativePath(const CmObject* object);
// A new native file path (the caller's), or null unless isFileUrl.
CmObject* nativePathFromFileUrl(const CmObject* object);
