#pragma once
// The eight user parameters (quick controls) of a program: what each drives,
// its name, the folder path of the driven patch and an optional curve. The
// set resolves each path to a patch of its program (binding) and tells its
// dependents (the editor's values) when a binding changes.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/CmTContainer.h"
#include "sampler/engine/VsParamCurve.h"
#include "sampler/files/CPresetObject.h"

class VstFileStream;
class VstSamplerPatch;

class VsUserParamSet : public CPresetObject
{
public:
    static constexpr int32_t kCount = 8;
    static constexpr uint32_t kTag = 0x56735143; // "VsQC"
    static constexpr int32_t kNameLength = 128;
    static constexpr int32_t kPathLength = 1024;

    // Low byte of an entry's type: the value becomes 0 or 1.
    static constexpr int32_t kSwitch = 2;
    // High byte of an entry's type: the value is a change relative to what the zones hold.
    static constexpr int32_t kRelative = 2;

    struct Entry
    {
        // A zone parameter (0..256), a program effect parameter (355..411),
        // a controller of the driven patch's first zone (413..416); -1 none.
        int32_t target = -1;
        int16_t type = 257;
        std::string name;
        // Folder names from the program down to the driven patch; empty: the program.
        std::string patchPath;
        std::unique_ptr<VsParamCurve> curve;
        // What the path resolved to in the bound program (not owned); null:
        // unbound or nothing looked up, the users then act on the program.
        VstSamplerPatch* patch = nullptr;

        bool isSwitch() const { return (uint16_t(type) & 0xFF) == kSwitch; }
        bool isRelative() const { return (uint16_t(type) >> 8) == kRelative; }
    };

    // Told, in the order they were added, after an entry was bound.
    class Dependent
    {
    public:
        virtual void bindingChanged(VsUserParamSet& set, int32_t index) = 0;
        // The set is going (with its patch); it forgets its dependents after telling them.
        virtual void setDestroyed(VsUserParamSet& set) {}

    protected:
        ~Dependent() = default;
    };

    VsUserParamSet();
    // Targets, types, names, paths and curves; never bindings or dependents.
    VsUserParamSet(const VsUserParamSet& other);
    VsUserParamSet& operator=(const VsUserParamSet& other);
    ~VsUserParamSet() override;
    void assign(const VsUserParamSet& other);

    void reset();
    // As reset for one entry, keeping its name.
    void resetEntry(int32_t index);
    void setName(int32_t index, const char* text);
    void setPatchPath(int32_t index, const char* text);
    VsParamCurve* getParamCurve(int32_t index, bool create);
    const Entry& getEntry(int32_t index) const { return entries[index]; }
    Entry& getEntry(int32_t index) { return entries[index]; }

    // Resolves the paths against the program; null unbinds and clears every path.
    void bind(VstSamplerPatch* program);
    void bindEntry(int32_t index, VstSamplerPatch* program);
    // Rewrites the paths of the entries bound to the patch or to a patch below it.
    void patchRenamed(VstSamplerPatch* patch);

    void addDependent(Dependent* dependent);
    void removeDependent(Dependent* dependent);
    bool hasDependents() const { return dependents != nullptr; }

    bool writeToStream(VstFileStream& stream) const;
    // Bindings stay as they were: the reader's caller binds afterwards.
    bool readFromStream(VstFileStream& stream);

    // The preset table's factory of the quick-control section.
    static CPresetObject* createPreset(const char* elementName);
    const char* getClassName() const override { return "VsUserParamSet"; }
    // One "Param" or "ParamCurve" element per call.
    bool restore(IPresetRestoreCallback& element) override;
    bool store(IPresetStoreCallback& writer) override;

private:
    using Dependencies = CmTLinkedList<Dependent*>;

    Entry entries[kCount];
    // Made by the first addDependent, gone with the last removeDependent.
    std::unique_ptr<Dependencies> dependents;
};
