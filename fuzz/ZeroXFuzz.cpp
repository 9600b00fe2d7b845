// Zero-X groove files through the reader. Whatever the counts claim, the
// reader holds no more markers than the file has positions, and a reference
// it keeps is a text it really read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Paths.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/ZeroXFile.h"

namespace zeroxfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = platform::tempFolder() + "/tessel-zerox-fuzz-" + std::to_string(getpid()) + ".zgr";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);

    ZeroXFile* file = new ZeroXFile();
    const bool ok = file->read(VstPath(path.c_str()));
    check(int64_t(file->getMarkerCount()) * 4 <= int64_t(size));
    check(!ok || file->getGroovePath() != nullptr);
    if (file->getWavePath())
        check(file->getWavePath()->getTextPointer() != nullptr);
    for (int32_t i = 0; i < file->getMarkerCount(); ++i)
        check(file->getMarker(i)->name.size() <= size);
    if (VstPath* wave = file->findWaveFile(false))
        wave->removeReference();
    ZeroXFile* copy = static_cast<ZeroXFile*>(file->clone());
    check(copy->getMarkerCount() == file->getMarkerCount());
    copy->removeReference();
    file->removeReference();
    std::remove(path.c_str());
    return 0;
}

} // namespace zeroxfuzz
