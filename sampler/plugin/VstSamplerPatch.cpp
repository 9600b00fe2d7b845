#include "sampler/plugin/VstSamplerPatch.h"

#include "platform/Text.h"

VstSamplerPatch::VstSamplerPatch(const char* text, VstSamplerPatch* parentPatch) : parent(parentPatch)
{
    setName(text);
}

void VstSamplerPatch::setName(const char* text)
{
    const std::string_view view = text ? text : "";
    name.assign(view.substr(0, platform::truncatedUtf8Length(view, kMaxNameLength)));
}

VstSamplerPatch* VstSamplerPatch::addChild(const char* childName)
{
    if (getChildCount() >= kMaxChildren)
        return nullptr;
    children.push_back(std::make_unique<VstSamplerPatch>(childName, this));
    return children.back().get();
}

VstSamplerPatch* VstSamplerPatch::getChild(int32_t index) const
{
    return index >= 0 && index < getChildCount() ? children[size_t(index)].get() : nullptr;
}
