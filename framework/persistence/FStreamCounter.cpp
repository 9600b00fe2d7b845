#include "framework/persistence/FStreamCounter.h"

#include <algorithm>

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(FStreamCounter);

int64_t FStreamCounter::write(const void*, int64_t count)
{
    position += count;
    size = std::max(size, position);
    return count;
}

int64_t FStreamCounter::seek(int64_t offset, int32_t mode)
{
    int64_t target = 0;
    if (mode == kSeekSet)
        target = offset;
    else if (mode == kSeekCurrent)
        target = position + offset;
    else if (mode == kSeekEnd)
        target = size - offset;
    else
        return -1;
    position = std::max<int64_t>(target, 0);
    size = std::max(size, position);
    return position;
}
