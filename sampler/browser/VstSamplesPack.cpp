/*
 * Turns a dragged set of zones into zones of the target program, and builds such a set from
 * region-XML text. Whether the pack holds references is settled by one flag, which add, the copy
 * constructor and the destructor each consult, so it must be set before the first zone goes in. On
 * import, elements that are not packs are passed on in the next list.
 */
#include "sampler/browser/VstSamplesPack.h"

#include <cstring>

#include "sampler/browser/ImportOptions.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/RegionXml.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {
// Set on a zone while an edit has it in hand; a copy starts without it.
constexpr uint32_t kInChange = 1u << 11;

void selectZone(VstSampler* sampler, VstSample* zone)
{
    if (sampler)
        sampler->setSampleSelected(zone, true, true);
    else
        zone->flags |= VstSample::kSelected;
}

// Walks depth first, so zones of sub-programs come before the program's own.
void collectZones(VstSamplerPatch& patch, std::vector<VstSample*>& out)
{
    for (int32_t i = 0; i < patch.getChildCount(); ++i)
        if (VstSamplerPatch* child = patch.getChild(i))
            collectZones(*child, out);
    for (int32_t i = 0; i < patch.getSampleCount(); ++i)
        out.push_back(patch.getSample(i));
}
} // namespace

VstSamplesPack::VstSamplesPack()
{
    incrementObjectCount();
}

VstSamplesPack::VstSamplesPack(const VstSamplesPack& other)
    : CmObject(other), IImportItem(), zones(other.zones), owning(other.owning)
{
    if (owning)
        for (VstSample* zone : zones)
            zone->addReference();
    incrementObjectCount();
}

VstSamplesPack::~VstSamplesPack()
{
    if (owning)
        for (VstSample* zone : zones)
            zone->removeReference();
    decrementObjectCount();
}

tresult VstSamplesPack::queryInterface(const FUID& iid, void** object)
{
    if (iid == kIImportItemIID && object) {
        addRef();
        *object = static_cast<IImportItem*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

uint32_t VstSamplesPack::release()
{
    // Interface references have a count of their own that starts at 1; the last release deletes
    // the pack.
    if (--interfaceCount == 0) {
        delete this;
        return 0;
    }
    return uint32_t(interfaceCount);
}

void VstSamplesPack::add(VstSample* zone)
{
    if (!zone)
        return;
    zones.push_back(zone);
    if (owning)
        zone->addReference();
}

bool VstSamplesPack::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    VstSamplerPatch* target = options.resolveTarget();
    if (!target)
        return false;
    VstSampler* sampler = options.getSampler();
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* element = remaining.at(i);
        auto* pack = element && element->isA(kClassName) ? static_cast<VstSamplesPack*>(element) : nullptr;
        if (!pack) {
            next.add(element);
            continue;
        }
        VstSamplerPatch* root = sampler ? sampler->getRootPatch() : nullptr;
        for (VstSample* zone : pack->zones) {
            // Zones dragged out of a program are not held: a chunk loaded since freed them.
            if (!pack->owning && root && !root->containsSample(zone))
                continue;
            if (zone->owner == target) {
                // A zone dropped on the program it already belongs to is selected, not doubled.
                selectZone(sampler, zone);
                continue;
            }
            VstSample* copy = zone->duplicate();
            if (!copy)
                continue;
            copy->flags &= ~kInChange;
            target->addSample(copy);
            selectZone(sampler, copy);
            auto* from = dynamic_cast<VstSamplerPatch*>(zone->owner);
            // A move removes the original after its copy is in place; zones from XML have no
            // owner, so there is nothing to remove.
            if (!options.getCopyZones() && from)
                from->removeSample(zone, true);
        }
    }
    if (sampler) {
        // Told once after the whole drop, not for each zone.
        sampler->programChanged(target, true);
        sampler->refreshEditor();
    }
    return true;
}

VstSamplesPack* VstSamplesPack::fromXml(const char* text, VstSampler* sampler)
{
    // The text must begin with the XML declaration at its first byte; leading blanks make it not
    // XML here.
    if (!text || std::strncmp(text, "<?xml", 5) != 0)
        return nullptr;
    VstSamplerPatch scratch("Default", nullptr, sampler ? sampler->getSamplesPool() : nullptr);
    if (!importRegionXml(scratch, text, int32_t(std::strlen(text)), nullptr, false, nullptr))
        return nullptr;
    scratch.sortSamples();
    std::vector<VstSample*> made;
    collectZones(scratch, made);
    if (made.empty())
        return nullptr;
    auto* pack = new VstSamplesPack();
    pack->owning = true;
    for (VstSample* zone : made) {
        // The pack takes its reference while the scratch program still exists, and the owner is
        // cleared because that program is destroyed on return and would leave a dangling pointer.
        pack->add(zone);
        zone->owner = nullptr;
    }
    return pack;
}
