/*
 * Makes ids by copying 16 random bytes over the fields and then stamping the version and variant
 * bits. If the bytes run short, the partly filled buffer is dropped and the null id returned.
 */
#include "platform/Guid.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace platform {

namespace {

bool readAll(int fd, unsigned char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, out + done, size - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

// Fills the buffer from getrandom, or /dev/urandom where the call is missing.
bool randomBytes(unsigned char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = getrandom(out + done, size - done, 0);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Any failure but an interruption leads here; bytes already gathered stay, and only
            // the rest is read.
            const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            const bool ok = readAll(fd, out + done, size - done);
            close(fd);
            return ok;
        }
    }
    return true;
}

} // namespace

bool Guid::isNull() const
{
    return *this == Guid{};
}

Guid generateGuid()
{
    unsigned char bytes[16];
    if (!randomBytes(bytes, sizeof bytes))
        return Guid{};
    Guid id;
    std::memcpy(&id, bytes, sizeof id);
    // Replaces the top four bits: 0xABCD becomes 0x4BCD. A generated id is therefore never null,
    // which keeps null free to mean failure.
    id.data3 = std::uint16_t((id.data3 & 0x0FFF) | 0x4000); // version 4: random
    // Replaces the top two bits, leaving 0x80 to 0xBF: 0xFF becomes 0xBF.
    id.data4[0] = std::uint8_t((id.data4[0] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

} // namespace platform
