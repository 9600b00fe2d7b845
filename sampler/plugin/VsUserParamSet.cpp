#include "sampler/plugin/VsUserParamSet.h"

#include "platform/Text.h"
#include "sampler/files/VstFileStream.h"

namespace {

constexpr int32_t kNameLength = 128;
constexpr int32_t kPathLength = 1024;

std::string cut(const char* text, std::size_t length)
{
    const std::string_view view = text ? text : "";
    return std::string(view.substr(0, platform::truncatedUtf8Length(view, length)));
}

void resetCurve(VsParamCurve& curve)
{
    curve.setPoint(0, 0, 0, false);
    curve.setPoint(1, 127, 65535, false);
}

std::unique_ptr<VsParamCurve> newCurve()
{
    auto curve = std::make_unique<VsParamCurve>();
    resetCurve(*curve);
    return curve;
}

} // namespace

VsUserParamSet::VsUserParamSet()
{
    reset();
}

void VsUserParamSet::assign(const VsUserParamSet& other)
{
    for (int32_t i = 0; i < kCount; ++i) {
        Entry& to = entries[i];
        const Entry& from = other.entries[i];
        to.target = from.target;
        to.type = from.type;
        to.name = from.name;
        to.patchPath = from.patchPath;
        if (from.curve)
            getParamCurve(i, true)->assign(*from.curve);
        else
            to.curve.reset();
    }
}

void VsUserParamSet::reset()
{
    static const struct
    {
        int32_t target;
        const char* name;
    } defaults[kCount] = {{7, "Cutoff"},       {8, "Resonance"},    {9, "DCF Amount"},    {154, "DCA Attack"},
                          {155, "DCA Decay"}, {239, "DCA Sustain"}, {240, "DCA Release"}, {2, "DCA Amount"}};
    for (int32_t i = 0; i < kCount; ++i) {
        Entry& entry = entries[i];
        entry.type = 257;
        if (entry.curve)
            resetCurve(*entry.curve);
        entry.patchPath.clear();
        entry.target = defaults[i].target;
        entry.name = defaults[i].name;
    }
}

void VsUserParamSet::setName(int32_t index, const char* text)
{
    if (index >= 0 && index < kCount)
        entries[index].name = cut(text, kNameLength);
}

void VsUserParamSet::setPatchPath(int32_t index, const char* text)
{
    if (index >= 0 && index < kCount)
        entries[index].patchPath = cut(text, kPathLength);
}

VsParamCurve* VsUserParamSet::getParamCurve(int32_t index, bool create)
{
    if (index < 0 || index >= kCount)
        return nullptr;
    Entry& entry = entries[index];
    if (!entry.curve && create)
        entry.curve = newCurve();
    return entry.curve.get();
}

bool VsUserParamSet::writeToStream(VstFileStream& stream) const
{
    VstStreamSizeField size(stream);
    bool ok = stream.writeUInt32(kTag) && size.beginWrite() && stream.writeInt32(1) && stream.writeInt32(kCount);
    for (const Entry& entry : entries) {
        ok = ok && stream.writeInt32(entry.target) && stream.writeInt16(entry.type);
        ok = ok && stream.writeString(entry.name.c_str(), true) == int64_t(entry.name.size() + 1);
        ok = ok && stream.writeString(entry.patchPath.c_str(), true) == int64_t(entry.patchPath.size() + 1);
        ok = ok && stream.writeInt16(entry.curve ? 1 : 0);
        if (ok && entry.curve)
            ok = entry.curve->writeToStream(stream);
    }
    return ok && size.endWrite() >= 0;
}

bool VsUserParamSet::readFromStream(VstFileStream& stream)
{
    uint32_t tag = 0;
    if (!stream.readUInt32(&tag) || tag != kTag)
        return false;
    VstStreamSizeField size(stream);
    size.beginRead();
    int32_t version = 0, count = 0;
    if (!stream.readInt32(&version) || !stream.readInt32(&count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        Entry scratch;
        Entry& entry = i < kCount ? entries[i] : scratch;
        char name[kNameLength + 1];
        char path[kPathLength + 1];
        int16_t curveFlag = 0;
        if (!stream.readInt32(&entry.target) || !stream.readInt16(&entry.type))
            return false;
        if (stream.readLine(name, sizeof name) < 0 || stream.readLine(path, sizeof path) < 0)
            return false;
        entry.name = cut(name, kNameLength);
        entry.patchPath = cut(path, kPathLength);
        if (!stream.readInt16(&curveFlag))
            return false;
        if (curveFlag != 0) {
            if (!entry.curve)
                entry.curve = newCurve();
            if (!entry.curve->readFromStream(stream))
                return false;
        }
    }
    return size.skipToEnd();
}
