#pragma once
// A node of the program tree: the root, the 128 programs below it and their
// folders. Limits are silent: a 129th child is not added.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VstSamplerPatch
{
public:
    static constexpr int32_t kMaxChildren = 128;
    static constexpr std::size_t kMaxNameLength = 63;

    explicit VstSamplerPatch(const char* name, VstSamplerPatch* parent = nullptr);

    const std::string& getName() const { return name; }
    void setName(const char* text);
    VstSamplerPatch* getParent() const { return parent; }

    // Adds a new child; null when the limit is reached.
    VstSamplerPatch* addChild(const char* childName);
    int32_t getChildCount() const { return int32_t(children.size()); }
    VstSamplerPatch* getChild(int32_t index) const;

private:
    std::string name;
    VstSamplerPatch* parent;
    std::vector<std::unique_ptr<VstSamplerPatch>> children;
};
