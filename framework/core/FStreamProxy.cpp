#include "framework/core/FStreamProxy.h"

#include <algorithm>
#include <climits>

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(FStreamProxy);

namespace {

// Window arithmetic saturates: start and size may come from archive directories.
int64_t addSaturated(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

} // namespace

FStreamProxy::FStreamProxy(FStream* inner, int64_t start, int64_t size, int32_t mode)
    : inner(inner), start(start), position(start), size(size), mode(mode)
{
    if (inner) {
        setFileType(inner->getFileType());
        setByteOrder(inner->getByteOrder());
    }
}

int64_t FStreamProxy::prepareTransfer(int64_t count)
{
    if (!inner)
        return -1;
    if (inner->seek(position, kSeekSet) < 0)
        return -1;
    if (size <= 0)
        return count;
    int64_t left = addSaturated(start, size) - inner->tell();
    if (left < 0)
        return -1;
    return std::min(count, left);
}

int64_t FStreamProxy::read(void* buffer, int64_t count)
{
    int64_t n = prepareTransfer(count);
    if (n <= 0)
        return n;
    int64_t result = inner->read(buffer, n);
    position = inner->tell();
    return result;
}

int64_t FStreamProxy::write(const void* buffer, int64_t count)
{
    int64_t n = prepareTransfer(count);
    if (n <= 0)
        return n;
    int64_t result = inner->write(buffer, n);
    position = inner->tell();
    return result;
}

int64_t FStreamProxy::seek(int64_t offset, int32_t origin)
{
    if (!inner)
        return -1;
    int64_t end = addSaturated(start, size);
    int64_t target = start;
    switch (origin) {
    case kSeekSet:
        target = addSaturated(start, offset);
        break;
    case kSeekCurrent:
        target = addSaturated(position, offset);
        break;
    case kSeekEnd:
        if (size > 0) {
            target = addSaturated(end, offset);
        } else {
            if (inner->seek(offset, kSeekEnd) < 0)
                return -1;
            target = inner->tell();
        }
        break;
    default:
        break;
    }
    target = std::max(target, start);
    if (size > 0)
        target = std::min(target, end);
    position = target;
    return tell();
}

int64_t FStreamProxy::tell()
{
    return inner ? position - start : -1;
}

void FStreamProxy::flush()
{
    if (inner)
        inner->flush();
}
