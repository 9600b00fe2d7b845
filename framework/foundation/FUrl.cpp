#include "framework/foundation/FUrl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrlHandler.h"
#include "platform/Secret.h"
#include "platform/Text.h"

CM_REGISTER_CLASS_VERSION(FUrl, 1);

namespace {

void registerUrlHostClass()
{
    registerHostClass(FUrl::kClassId, &FUrl::createHostInstance);
}

[[maybe_unused]] const char* const urlHostClassInit = registerInitFunction("FUrl", &registerUrlHostClass);

void trimmed(FString& target, const char* text)
{
    target.assign(text);
    target.trim();
}

bool sameUrlText(const FString& a, const FString& b)
{
    return a.compareString(b, kCompareDefault) == 0;
}

// The stored form of a password: protected for this user, or nothing at all
// when no protection can be had (never the clear text).
FString protectedPassword(const FString& password)
{
    std::string stored;
    if (password.isEmpty() || !platform::secret::protect(password.text(), stored))
        return FString();
    FString out;
    out.assign(stored.data(), int32_t(stored.size()));
    return out;
}

void takeStoredPassword(FString& password, const FString& stored)
{
    std::string clear;
    platform::secret::unprotect(stored.text(), clear);
    password.assign(clear.data(), int32_t(clear.size()));
}

// Anything but a hex digit counts as 0.
int hexValue(char c)
{
    return std::max(platform::hexDigitValue(c), 0);
}

bool keepsUnescaped(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           std::strchr("-./&+=?_~", c) != nullptr;
}

// The shared shape test of isValidUrl and isValidEmailAddress: text before the
// mark, a rest, and a non-empty last domain label.
bool hasShape(const char* text, const char* mark, size_t restOffset)
{
    if (!text || !*text)
        return false;
    std::string s(text);
    size_t a = s.find(mark);
    if (a == std::string::npos)
        return false;
    std::string head = s.substr(0, a);
    std::string rest;
    if (*mark == ':') {
        size_t b = s.find('/');
        if (b == std::string::npos)
            return false;
        if (b + restOffset < s.size())
            rest = s.substr(b + restOffset);
    } else {
        rest = s.substr(a + 1);
    }
    size_t dot = rest.rfind('.');
    std::string domain = dot == std::string::npos ? rest : rest.substr(dot + 1);
    return !head.empty() && !rest.empty() && !domain.empty();
}

// RFC 3986 section 5.2.4 on a path that starts with "/" (or is empty).
std::string removeDotSegments(std::string in)
{
    std::string out;
    while (!in.empty()) {
        if (in.rfind("../", 0) == 0)
            in.erase(0, 3);
        else if (in.rfind("./", 0) == 0)
            in.erase(0, 2);
        else if (in.rfind("/./", 0) == 0)
            in.erase(0, 2);
        else if (in == "/.")
            in = "/";
        else if (in.rfind("/../", 0) == 0 || in == "/..") {
            in = in.size() == 3 ? std::string("/") : in.substr(3);
            size_t cut = out.rfind('/');
            out.erase(cut == std::string::npos ? 0 : cut);
        } else if (in == "." || in == "..")
            in.clear();
        else {
            size_t next = in.find('/', 1);
            out += in.substr(0, next);
            in.erase(0, next == std::string::npos ? in.size() : next);
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------

FUrl::FUrl(const char* text)
{
    setUrl(text);
}

FUrl::FUrl(const char* protocolText, const char* hostText, const char* pathText)
{
    protocol.assign(protocolText);
    trimmed(host, hostText);
    trimmed(path, pathText);
    findDefaultPort(protocol.text(), port);
    updatePathView();
}

FUrl::FUrl(const char* protocolText, const char* hostText, int32_t portNumber, const char* pathText,
           const char* userText, const char* passwordText)
    : port(uint16_t(portNumber))
{
    protocol.assign(protocolText);
    trimmed(host, hostText);
    trimmed(path, pathText);
    user.assign(userText);
    password.assign(passwordText);
    updatePathView();
}

FUrl::FUrl(const FUrl& other)
    : FPath(other), protocol(other.protocol), host(other.host), port(other.port), path(other.path),
      user(other.user), password(other.password)
{
    if (other.handler)
        findHandler();
}

FUrl::~FUrl()
{
    releaseHandler();
}

void FUrl::releaseHandler()
{
    if (handler) {
        handler->removeReference();
        handler = nullptr;
    }
}

FUrl* FUrl::fromIUrl(IUrl* url)
{
    if (!url)
        return nullptr;
    void* object = nullptr;
    // The null id answers the object behind the face without a reference.
    if (url->queryInterface(kNullIID, &object) != kResultOk || !object)
        return nullptr;
    return cmCast<FUrl>(static_cast<CmObject*>(object));
}

FUnknown* FUrl::createHostInstance()
{
    auto* url = new (std::nothrow) FUrl("");
    return url ? static_cast<IUrl*>(url->getIUrl()) : nullptr;
}

// ---- CmObject ----

tresult FUrl::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IUrl::kIID) {
        addReference();
        *object = static_cast<IUrl*>(&urlFace);
        return kResultOk;
    }
    if (object && (iid == IPath::kIID || iid == IPath::kIID2)) {
        addReference();
        *object = static_cast<IPath*>(&pathFace);
        return kResultOk;
    }
    return FPath::queryInterface(iid, object);
}

bool FUrl::samePartsAs(const FUrl& other) const
{
    return sameUrlText(protocol, other.protocol) && sameUrlText(host, other.host) && port == other.port &&
           sameUrlText(path, other.path) && sameUrlText(user, other.user) && sameUrlText(password, other.password);
}

bool FUrl::isEqual(const CmObject* other) const
{
    const FUrl* url = cmCast<FUrl>(other);
    return url && samePartsAs(*url);
}

bool FUrl::isSameUrl(const FUrl& other) const
{
    return samePartsAs(other);
}

bool FUrl::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    return protocol.writeToArchive(archive) && host.writeToArchive(archive) && stream->writeUInt16(port) &&
           path.writeToArchive(archive) && user.writeToArchive(archive) &&
           protectedPassword(password).writeToArchive(archive);
}

bool FUrl::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream || !protocol.readFromArchive(archive) || !host.readFromArchive(archive))
        return false;
    if (!stream->readUInt16(&port))
        port = 0;
    if (!path.readFromArchive(archive))
        return false;
    if (archive.getVersion() >= 1) {
        FString stored;
        if (!user.readFromArchive(archive) || !stored.readFromArchive(archive))
            return false;
        takeStoredPassword(password, stored);
    }
    updatePathView();
    return true;
}

bool FUrl::storeAttributes(FAttributes& attributes)
{
    bool ok = attributes.setFString("Protocol", protocol) && attributes.setFString("Host", host) &&
              attributes.setInt("Port", port);
    if (ok && !path.isEmpty())
        ok = attributes.setFString("File", path);
    if (ok && !user.isEmpty())
        ok = attributes.setFString("User", user);
    if (ok && !password.isEmpty()) {
        FString stored = protectedPassword(password);
        if (!stored.isEmpty())
            ok = attributes.setFString("Password", stored);
    }
    return ok;
}

bool FUrl::restoreAttributes(FAttributes& attributes)
{
    protocol.assign(attributes.getCString("Protocol"));
    host.assign(attributes.getCString("Host"));
    int64_t value = 0;
    if (attributes.getInt64("Port", value))
        port = uint16_t(value);
    path.assign(attributes.getCString("File"));
    user.assign(attributes.getCString("User"));
    FString stored;
    stored.assign(attributes.getCString("Password"));
    takeStoredPassword(password, stored);
    updatePathView();
    return true;
}

// ---- Path view ----

void FUrl::updatePathView()
{
    folder.assign(protocol.text());
    folder.append("://");
    folder.appendString(host);
    if (port != 0) {
        folder.append(":");
        folder.append(std::to_string(port).c_str());
    }
    kind = kPathFolder;
    if (path.isEmpty()) {
        name.assign(nullptr);
        return;
    }
    std::string text(path.text());
    if (text.back() == '/')
        text.pop_back();
    else
        kind = kPathFile;
    size_t slash = text.rfind('/');
    if (slash != std::string::npos) {
        folder.append("/");
        folder.append(text.data(), int32_t(slash));
        text.erase(0, slash + 1);
    }
    name.assign(text.data(), int32_t(text.size()));
}

void FUrl::descend(const char* childName, int32_t childKind)
{
    if (!path.isEmpty() && path.charAt(path.length() - 1) != '/')
        path.append("/");
    path.append(childName);
    if (childKind == kPathFolder)
        path.append("/");
    updatePathView();
}

bool FUrl::ascend()
{
    kind = kPathFolder;
    if (path.isEmpty())
        return false;
    std::string text(path.text());
    if (text.back() == '/')
        text.pop_back();
    size_t slash = text.rfind('/');
    text.erase(slash == std::string::npos ? 0 : slash + 1);
    path.assign(text.data(), int32_t(text.size()));
    updatePathView();
    return true;
}

bool FUrl::isRoot() const
{
    return path.isEmpty();
}

bool FUrl::getFullPath(FString& out) const
{
    return formatUrl(out);
}

// ---- URL ----

void FUrl::resolveReference(const char* reference)
{
    std::string ref(reference ? reference : "");
    size_t first = ref.find_first_not_of(" \t\r\n\f\v");
    size_t last = ref.find_last_not_of(" \t\r\n\f\v");
    ref = first == std::string::npos ? std::string() : ref.substr(first, last - first + 1);
    // The fragment stays with the client; it is no part of the request.
    ref.erase(std::min(ref.find('#'), ref.size()));

    const size_t colon = ref.find(':');
    const bool hasScheme = colon != std::string::npos && colon > 0
                           && std::isalpha(static_cast<unsigned char>(ref[0]))
                           && ref.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-.")
                                  == colon;
    std::string scheme = protocol.text();
    if (hasScheme) {
        scheme = ref.substr(0, colon);
        const bool sameScheme = protocol.compare(scheme.c_str(), kCompareNoCase) == 0;
        if (ref.compare(colon + 1, 2, "//") != 0 && !sameScheme) {
            // A scheme without an authority (mailto:, data:): no host to go to.
            protocol.assign(scheme.c_str());
            host.assign(nullptr);
            port = 0;
            path.assign(ref.c_str() + colon + 1);
            updatePathView();
            return;
        }
        // "http:x" on an http page reads as relative, as lenient parsers take it.
        ref.erase(0, colon + 1);
    }
    bool newAuthority = false;
    if (ref.rfind("//", 0) == 0) {
        const size_t end = std::min(ref.find_first_of("/?", 2), ref.size());
        const std::string authority = ref.substr(2, end - 2);
        ref.erase(0, end);
        // Another authority: nothing of the old one stays (user, password, port).
        user.assign(nullptr);
        password.assign(nullptr);
        path.assign(nullptr);
        port = 0;
        setUrl((scheme + "://" + authority).c_str());
        newAuthority = true;
    }

    // The base path as the server sees it: with its leading "/", without its query.
    std::string base = newAuthority ? std::string("/") : std::string("/") + path.text();
    base.erase(std::min(base.find('?'), base.size()));
    std::string query;
    if (size_t mark = ref.find('?'); mark != std::string::npos) {
        query = ref.substr(mark);
        ref.erase(mark);
    }
    std::string merged;
    if (ref.empty()) {
        merged = base;
        if (query.empty() && !newAuthority) {
            // The same document: its query stays.
            const char* own = std::strchr(path.text(), '?');
            query = own ? own : "";
        }
    } else if (ref[0] == '/') {
        merged = removeDotSegments(ref);
    } else {
        merged = removeDotSegments(base.substr(0, base.rfind('/') + 1) + ref);
    }
    if (merged.empty() || merged[0] != '/')
        merged.insert(0, "/");
    path.assign((merged.substr(1) + query).c_str());
    urlUnescape(path);
    updatePathView();
}

void FUrl::setUrl(const char* text)
{
    std::string s(text ? text : "");
    size_t first = s.find_first_not_of(" \t\r\n\f\v");
    size_t last = s.find_last_not_of(" \t\r\n\f\v");
    s = first == std::string::npos ? std::string() : s.substr(first, last - first + 1);

    size_t a = s.find("://");
    if (a != std::string::npos) {
        protocol.assign(s.data(), int32_t(a));
        s.erase(0, a + 3);
    }
    size_t b = s.find('/');
    if (b != std::string::npos) {
        path.assign(s.c_str() + b + 1);
        s.erase(b);
    }
    size_t c = s.find('@');
    if (c != std::string::npos) {
        std::string credentials = s.substr(0, c);
        s.erase(0, c + 1);
        size_t d = credentials.find(':');
        if (d != std::string::npos) {
            user.assign(credentials.data(), int32_t(d));
            password.assign(credentials.c_str() + d + 1);
        }
    }
    size_t e = s.find(':');
    if (e != std::string::npos) {
        port = uint16_t(std::strtol(s.c_str() + e + 1, nullptr, 10));
        s.erase(e);
    }
    host.assign(s.data(), int32_t(s.size()));
    if (e == std::string::npos)
        findDefaultPort(protocol.text(), port);
    updatePathView();
}

bool FUrl::formatUrl(FString& out) const
{
    out.assign(protocol.text());
    out.append("://");
    out.appendString(host);
    if (port != 0) {
        out.append(":");
        out.append(std::to_string(port).c_str());
    }
    if (!path.isEmpty()) {
        out.append("/");
        out.appendString(path);
    } else if (!host.isEmpty()) {
        out.append("/");
    }
    return !out.isEmpty();
}

FString FUrl::getUrlText() const
{
    FString out;
    formatUrl(out);
    return out;
}

void FUrl::setPath(const char* text, bool escape)
{
    path.assign(text);
    if (escape)
        urlEscape(path);
    updatePathView();
}

bool FUrl::setDefaultPort()
{
    return findDefaultPort(protocol.text(), port);
}

void FUrl::setProtocol(const char* text)
{
    protocol.assign(text);
    updatePathView();
}

void FUrl::setHost(const char* text)
{
    host.assign(text);
    updatePathView();
}

void FUrl::setPort(uint16_t value)
{
    port = value;
    updatePathView();
}

void FUrl::assign(const FUrl& other)
{
    if (&other == this)
        return;
    folder = other.folder;
    name = other.name;
    kind = other.kind;
    protocol = other.protocol;
    host = other.host;
    port = other.port;
    path = other.path;
    user = other.user;
    password = other.password;
    releaseHandler();
    if (other.handler)
        findHandler();
}

bool FUrl::findHandler()
{
    if (handler)
        return true;
    for (int32_t i = 0, n = countUrlHandlers(); i < n; ++i) {
        const UrlMetaHandler* record = getUrlHandlerRecord(i);
        if (!record || !record->getCreateFunction() || !sameUrlText(record->getProtocol(), protocol))
            continue;
        if (FUrlHandler* made = record->getCreateFunction()(this)) {
            handler = made;
            return true;
        }
    }
    return false;
}

FStream* FUrl::openStream()
{
    if (!findHandler() || !handler->open())
        return nullptr;
    return handler->getStream();
}

// ---- IUrl ----

tresult FUrl::UrlFace::setUrl(const char* text)
{
    owner->setUrl(text);
    return kResultOk;
}

namespace {

tresult copyUrlText(const FUrl& url, char* buffer)
{
    if (!buffer)
        return kInvalidArgument;
    FString text;
    url.formatUrl(text);
    buffer[0] = 0;
    text.copyRange(buffer, 0, std::min(text.length(), FUrl::kMaxUrlText));
    return kResultOk;
}

} // namespace

tresult FUrl::UrlFace::getUrl(char* buffer)
{
    return copyUrlText(*owner, buffer);
}

tresult FUrl::PathFace::getPath(char* buffer)
{
    return copyUrlText(*owner, buffer);
}

tresult FUrl::PathFace::clone(IPath** path)
{
    if (!path)
        return kInvalidArgument;
    auto* copy = cmCast<FUrl>(owner->clone());
    *path = copy ? copy->getUrlPathFace() : nullptr;
    return copy ? kResultOk : kResultFalse;
}

tresult FUrl::UrlFace::setParts(const char* protocolText, const char* hostText, int32_t portNumber,
                                const char* pathText)
{
    FUrl parts(protocolText, hostText, portNumber, pathText, nullptr, nullptr);
    owner->assign(parts);
    return kResultOk;
}

tresult FUrl::UrlFace::openStream(IBStream** stream)
{
    if (!stream)
        return kInvalidArgument;
    FStream* opened = owner->openStream();
    if (!owner->handler || !owner->handler->isOpen())
        return kResultFalse;
    *stream = opened ? static_cast<IBStream*>(opened) : nullptr;
    return kResultOk;
}

// ---------------------------------------------------------------------------

void urlEscape(FString& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char* p = text.text(); *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (keepsUnescaped(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    text.assign(out.data(), int32_t(out.size()));
}

void urlUnescape(FString& text)
{
    std::string in(text.text());
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        int high = i + 1 < in.size() ? hexValue(in[i + 1]) : 0;
        int low = i + 2 < in.size() ? hexValue(in[i + 2]) : 0;
        i += std::min<size_t>(2, in.size() - i - 1);
        char byte = char(high * 16 + low);
        if (byte != 0)
            out.push_back(byte);
    }
    text.assign(out.data(), int32_t(out.size()));
}

bool isValidUrl(const char* text)
{
    return hasShape(text, ":", 2);
}

bool isValidEmailAddress(const char* text)
{
    return hasShape(text, "@", 0);
}

// ---------------------------------------------------------------------------

bool isNativeFilePath(const CmObject* object)
{
    return object && object->isA(FNPath::kClassName);
}

CmObject* fileUrlFromNativePath(const CmObject* object)
{
    const FNPath* native = cmCast<FNPath>(object);
    if (!native)
        return nullptr;
    auto* url = new (std::nothrow) FUrl("file", "", "");
    if (!url)
        return nullptr;
    std::string text(native->getFullPathText().text());
    // The path part of a URL starts behind the '/' that ends the host.
    if (!text.empty() && text.front() == '/')
        text.erase(0, 1);
    url->setPath(text.c_str(), false);
    return url;
}

bool isFileUrl(const CmObject* object)
{
    const FUrl* url = cmCast<FUrl>(object);
    return url && url->getProtocol().compare("file", kCompareDefault) == 0;
}

CmObject* nativePathFromFileUrl(const CmObject* object)
{
    if (!isFileUrl(object))
        return nullptr;
    FString text = static_cast<const FUrl*>(object)->getPath();
    urlUnescape(text);
    std::string native = "/";
    native += text.text();
    return new (std::nothrow) FNPath(native.c_str(), kPathFile);
}
