#pragma once
// What a bank export tells about each program file it writes, and the hook
// that collects those files' categories into an index for a content file.

#include <string>

class VsPatchCategoryIndex;
class VstPath;
class VstSamplerPatch;

class IVsExportHook
{
public:
    virtual ~IVsExportHook() = default;
    // Before the program file at `path` is written with `program`.
    virtual void onProgramExported(const VstPath& path, VstSamplerPatch& program) = 0;
};

// Adds one index entry per exported program: the path inside its content
// file for an archive URL (what lookups in the mounted file ask for), else
// the whole path text, with the program's category codes.
class CategoryIndexFiller : public IVsExportHook
{
public:
    explicit CategoryIndexFiller(VsPatchCategoryIndex& index) : index(index) {}
    void onProgramExported(const VstPath& path, VstSamplerPatch& program) override;
    // The text an entry takes for the path.
    static std::string entryText(const VstPath& path);

private:
    VsPatchCategoryIndex& index;
};
