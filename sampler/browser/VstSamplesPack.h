#pragma once
// Zones carried by a drag: zones dragged out of a program (the program keeps
// them; the pack holds no reference), or zones read from a region-XML text
// (the pack owns them). Importing copies them into the target program, or
// moves them when the options say so.

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "sampler/browser/IImportItem.h"

class VstSample;
class VstSampler;

class VstSamplesPack : public CmObject, public IImportItem
{
    CM_DECLARE_CLASS(VstSamplesPack, CmObject)

public:
    VstSamplesPack();
    // A copy that owns its zones takes its own reference to each.
    VstSamplesPack(const VstSamplesPack& other);
    VstSamplesPack& operator=(const VstSamplesPack&) = delete;
    ~VstSamplesPack() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return uint32_t(++interfaceCount); }
    uint32_t release() override;

    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;
    int32_t getItemCount() override { return count(); }

    void add(VstSample* zone);
    int32_t count() const { return int32_t(zones.size()); }
    VstSample* at(int32_t index) const { return zones[size_t(index)]; }
    bool ownsZones() const { return owning; }

    // The zones of a region-XML text, in key order and belonging to no
    // program; null when the text is not XML or makes no zone.
    static VstSamplesPack* fromXml(const char* text, VstSampler* sampler);

private:
    std::vector<VstSample*> zones;
    bool owning = false;
    int32_t interfaceCount = 1;
};
