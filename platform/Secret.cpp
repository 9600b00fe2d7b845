/*
 * Turns short texts into a prefixed, base64-coded AES-256-GCM form and back, with one random key
 * per user folder. Both directions get their key from userKey, which answers from a mutex-guarded
 * cache or reads the key file, creating it first if there is none. Sealed bytes are laid out as
 * nonce, ciphertext, tag, and unprotect takes them apart by the same constants that protect used.
 * Failures are reported as false with an empty output text.
 */
#include "platform/Secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/Paths.h"

namespace platform::secret {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

bool readKeyFile(const std::string& file, Key& key)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    // Only a regular file of this user with exactly 32 bytes counts as a key, so a truncated file
    // is refused rather than padded.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
              info.st_size == off_t(kKeySize);
    // A key that others could read protects nothing: narrow it back.
    if (ok && (info.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    size_t got = 0;
    // A read may return fewer bytes than asked or be interrupted by a signal; zero bytes before
    // the key is full means the file ended early and fails.
    while (ok && got < kKeySize) {
        ssize_t n = ::read(fd, key.data() + got, kKeySize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            got += size_t(n);
    }
    ::close(fd);
    return ok;
}

// A fresh key goes to a private temporary file that is then linked into
// place, so that two processes starting at once agree on one key.
bool makeKeyFile(const std::string& file)
{
    Key key{};
    if (RAND_bytes(key.data(), int(key.size())) != 1)
        return false;
    std::string temp = file + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes are complete and synced before the link below, so the final name never shows a
    // half-written key.
    bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // EEXIST means another process linked its key first. That counts as success, and the caller
    // then reads the key that won.
    if (ok && ::link(temp.c_str(), file.c_str()) != 0 && errno != EEXIST)
        ok = false;
    ::unlink(temp.c_str());
    return ok;
}

bool userKey(Key& key)
{
    static std::mutex lock;
    static std::string cachedFolder;
    static Key cachedKey{};
    std::string folder = platform::userFolder();
    // An empty folder is turned away before the cache is consulted, because cachedFolder starts
    // out empty and would match it.
    if (folder.empty())
        return false;
    std::lock_guard<std::mutex> guard(lock);
    if (folder == cachedFolder) {
        key = cachedKey;
        return true;
    }
    std::string file = folder + "/.userkey";
    if (!readKeyFile(file, key)) {
        // A key file that exists but was refused is not replaced, since a new key could not open
        // texts sealed with the old one. After creation the file is read again, as its key may
        // come from another process.
        if (::access(file.c_str(), F_OK) == 0 || !makeKeyFile(file) || !readKeyFile(file, key))
            return false;
    }
    cachedFolder = folder;
    cachedKey = key;
    return true;
}

std::string encode(const std::vector<unsigned char>& bytes)
{
    // Four characters per started group of three bytes, plus one for the terminator that
    // EVP_EncodeBlock writes: 33 bytes need 44 + 1, and the resize drops the last.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(size_t(n));
    return out;
}

bool decode(std::string_view text, std::vector<unsigned char>& bytes)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    bytes.assign(text.size() / 4 * 3 + 1, 0);
    int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts padding as data bytes. Forty characters ending in "==" give 30, of
    // which 28 are real.
    size_t padding = text.back() == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    bytes.resize(size_t(n) - padding);
    return true;
}

struct CipherContext
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

bool isProtected(std::string_view text)
{
    return text.substr(0, kPrefix.size()) == kPrefix;
}

bool protect(std::string_view clear, std::string& out)
{
    out.clear();
    Key key{};
    if (!userKey(key))
        return false;
    // GCM ciphertext is as long as the clear text, so 5 bytes become 12 + 5 + 16 = 33.
    std::vector<unsigned char> bytes(kNonceSize + clear.size() + kTagSize);
    unsigned char* nonce = bytes.data();
    // Each call draws a new nonce, because GCM loses its protection when a nonce repeats under one
    // key.
    if (RAND_bytes(nonce, int(kNonceSize)) != 1)
        return false;
    CipherContext c;
    int length = 0;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(c.ctx, bytes.data() + kNonceSize, &length,
                          reinterpret_cast<const unsigned char*>(clear.data()), int(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, bytes.data() + kNonceSize + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, int(kTagSize), bytes.data() + kNonceSize + clear.size()) != 1)
        return false;
    out.assign(kPrefix);
    out += encode(bytes);
    return true;
}

bool unprotect(std::string_view stored, std::string& out)
{
    out.clear();
    if (!isProtected(stored)) {
        out.assign(stored);
        return true;
    }
    std::vector<unsigned char> bytes;
    Key key{};
    // The length check keeps the subtraction below from wrapping. The key comes last, so a
    // malformed text creates no key file.
    if (!decode(stored.substr(kPrefix.size()), bytes) || bytes.size() < kNonceSize + kTagSize || !userKey(key))
        return false;
    size_t size = bytes.size() - kNonceSize - kTagSize;
    std::string clear(size, '\0');
    CipherContext c;
    int length = 0;
    // The tag must be set before the final step, which compares it. The text stays in a local
    // string until that succeeds, so unverified bytes never reach the caller.
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), bytes.data()) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(clear.data()), &length,
                                bytes.data() + kNonceSize, int(size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, int(kTagSize), bytes.data() + kNonceSize + size) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(clear.data()) + length, &length) == 1;
    if (!ok)
        return false;
    out = std::move(clear);
    return true;
}

} // namespace platform::secret
