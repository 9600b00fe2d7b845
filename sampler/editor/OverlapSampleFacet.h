#pragma once
// What one drawing pass of the key-zone view has painted already: each
// overlap area and each decorated zone once, by its ranges and its flag.

#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "framework/core/CmObject.h"

class OverlapSampleFacet : public CmObject
{
    CM_DECLARE_CLASS(OverlapSampleFacet, CmObject)
public:
    OverlapSampleFacet(int32_t keyLow, int32_t keyHigh, int32_t velocityLow, int32_t velocityHigh, bool flag)
        : keyLow(keyLow), keyHigh(keyHigh), velocityLow(velocityLow), velocityHigh(velocityHigh), flag(flag)
    {
    }
    OverlapSampleFacet(const OverlapSampleFacet& other) = default;

    bool operator==(const OverlapSampleFacet& other) const
    {
        return keyLow == other.keyLow && keyHigh == other.keyHigh && velocityLow == other.velocityLow &&
               velocityHigh == other.velocityHigh && flag == other.flag;
    }

    struct Hash
    {
        std::size_t operator()(const OverlapSampleFacet& f) const
        {
            // Keys and velocities are 0..127 in a sound program; others still hash.
            const uint64_t packed = (uint64_t(uint32_t(f.keyLow)) << 40) ^ (uint64_t(uint32_t(f.keyHigh)) << 26) ^
                                    (uint64_t(uint32_t(f.velocityLow)) << 13) ^ uint64_t(uint32_t(f.velocityHigh)) ^
                                    (uint64_t(f.flag) << 63);
            return std::hash<uint64_t>()(packed);
        }
    };

    int32_t keyLow, keyHigh, velocityLow, velocityHigh;
    bool flag;
};

// One pass's facets; the view owns one and empties it after each pass.
class OverlapFacetSet
{
public:
    // True when the facet was new (and is kept now).
    bool add(const OverlapSampleFacet& facet) { return facets.insert(facet).second; }
    bool contains(const OverlapSampleFacet& facet) const { return facets.count(facet) != 0; }
    void clear() { facets.clear(); }
    std::size_t size() const { return facets.size(); }

private:
    std::unordered_set<OverlapSampleFacet, OverlapSampleFacet::Hash> facets;
};
