#pragma once
// Program files as older versions of the sampler wrote them: the program
// record in version 4109 (no tail behind the zones) as plain content, without
// the envelope later versions put around it. The loader still reads them;
// a repair writes them in the current form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace oldprogram {

inline constexpr size_t kProgramChunkAt = 60;
inline constexpr int32_t kOldRecordVersion = 4109;

inline void putBig32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (24 - 8 * i)));
}

inline uint32_t fourCC(const char* text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint8_t(text[3]);
}

// The file of a program named `name` with the category pair and `zones`
// zones "name-0", "name-1", ... on keys 0-9, 10-19, ... whose audio files
// are named alike in `sampleFolder` (they need not exist).
inline std::vector<uint8_t> oldProgramFile(VstSampler& sampler, const std::string& name, int16_t category,
                                           int16_t subCategory, int32_t zones, const std::string& sampleFolder,
                                           const char* plugInId = "VsSr")
{
    auto maker = std::make_unique<VstSamplerPatch>("", sampler.getRootPatch());
    VstMemoryStream content;
    content.setByteSwapped(true);
    bool ok = content.writeUInt32(VstSamplerPatch::kTag) && content.writeInt32(0) &&
              content.writeInt32(kOldRecordVersion) && content.writeInt32(0) && content.writeInt32(zones) &&
              content.writeInt32(0) && content.writeInt32(0) && content.writeInt32(0) && content.writeInt32(0) &&
              content.writeInt16(8) && content.writeInt16(16) && content.writeInt16(category) &&
              content.writeInt16(subCategory) && content.writeInt32(0);
    for (int i = 0; i < 8 * 4; ++i)
        ok = ok && content.writeDouble(0.5);
    for (int i = 0; i < 16; ++i)
        ok = ok && content.writeInt32(16);
    char field[64] = {};
    std::memcpy(field, name.data(), std::min(name.size(), sizeof field - 1));
    ok = ok && content.writeAll(field, sizeof field) && content.writeInt32(0);
    const std::vector<char> filler(size_t(VstSamplerPatch::kHeaderSize - content.tell()), 0);
    ok = ok && content.writeAll(filler.data(), int64_t(filler.size()));
    for (int32_t z = 0; z < zones && ok; ++z) {
        VstSample* zone = maker->getPool()->newSample(maker.get());
        ok = zone != nullptr;
        if (!ok)
            break;
        const std::string zoneName = name + "-" + std::to_string(z);
        zone->setName(zoneName.c_str());
        const VstPath path((sampleFolder + "/" + zoneName + ".wav").c_str());
        zone->setPath(&path);
        zone->setKeyRange(z * 10, z * 10 + 9);
        ok = maker->addSample(zone) && zone->write(content);
    }
    EXPECT_TRUE(ok);
    std::vector<uint8_t> file;
    putBig32(file, fourCC("CcnK"));
    putBig32(file, uint32_t(kProgramChunkAt - 8 + size_t(content.getSize())));
    putBig32(file, fourCC("FPCh"));
    putBig32(file, 1);
    putBig32(file, fourCC(plugInId));
    putBig32(file, 1);
    putBig32(file, 0);
    char shortName[28] = {};
    std::memcpy(shortName, name.data(), std::min(name.size(), sizeof shortName - 1));
    file.insert(file.end(), shortName, shortName + sizeof shortName);
    putBig32(file, uint32_t(content.getSize()));
    file.insert(file.end(), content.getData(), content.getData() + content.getSize());
    return file;
}

// The version of the program record in a program file, and whether its
// content sits in an envelope; 0 when the chunk cannot be read.
inline int32_t recordVersion(const std::vector<uint8_t>& file, bool* enveloped = nullptr)
{
    if (file.size() < kProgramChunkAt + 12)
        return 0;
    std::vector<uint8_t> chunk(file.begin() + long(kProgramChunkAt), file.end());
    VstMemoryStream source(chunk.data(), int64_t(chunk.size()));
    source.setByteSwapped(true);
    VstChunkReader reader(source);
    if (enveloped)
        *enveloped = reader.hasEnvelope();
    VstFileStream* content = reader.getStream();
    int32_t tag = 0, size = 0, version = 0;
    if (!reader.isComplete() || !content->readInt32(&tag) || !content->readInt32(&size) || !content->readInt32(&version))
        return 0;
    return version;
}

} // namespace oldprogram
