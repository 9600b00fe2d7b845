// The region reader over any text. Whatever it makes must write back as
// region elements that read again into as many zones with the same keys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/plugin/RegionXml.h"
#include "sampler/plugin/VstSampler.h"
#include "fuzz/SamplerFuzzSupport.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace regionxmlfuzz {

namespace {

using fuzzsupport::sampler;

void collect(VstSamplerPatch& patch, std::vector<VstSample*>& zones)
{
    for (int32_t i = 0; i < patch.getChildCount(); ++i)
        collect(*patch.getChild(i), zones);
    for (int32_t i = 0; i < patch.getSampleCount(); ++i)
        zones.push_back(patch.getSample(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    VstSamplerEdit& s = sampler();
    VstSamplerPatch* first = s.getProgramPatch(0);
    VstSamplerPatch* second = s.getProgramPatch(1);
    first->clear(false);
    second->clear(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    importRegionXml(*first, text.c_str(), int32_t(text.size()), nullptr, false);

    std::vector<VstSample*> made;
    collect(*first, made);
    std::string again = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">";
    std::vector<VstSample*> written;
    for (VstSample* zone : made)
        if (writeRegionXml(*zone, again, 0))
            written.push_back(zone);
    again += "</vst-xml>";
    importRegionXml(*second, again.c_str(), int32_t(again.size()), nullptr, false);
    std::vector<VstSample*> back;
    collect(*second, back);
    if (back.size() != written.size())
        std::abort();
    for (size_t i = 0; i < back.size(); ++i) {
        const char* a = written[i]->getPath() ? written[i]->getPath()->getTextPointer() : nullptr;
        const char* b = back[i]->getPath() ? back[i]->getPath()->getTextPointer() : nullptr;
        if (back[i]->keyLow != written[i]->keyLow || back[i]->keyHigh != written[i]->keyHigh ||
            std::string(a ? a : "") != std::string(b ? b : ""))
            std::abort();
    }
    return 0;
}

} // namespace regionxmlfuzz
