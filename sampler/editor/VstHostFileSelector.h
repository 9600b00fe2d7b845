#pragma once
// Files chosen in the host's own file dialog when the host offers one, else
// in the framework's native dialog.

#include <cstdint>
#include <vector>

class AudioEffectX;
class CmContainer;
class CmLinkedList;
class FNPath;

class VstHostFileSelector
{
public:
    explicit VstHostFileSelector(AudioEffectX* plugin) : plugin(plugin) {}
    VstHostFileSelector(const VstHostFileSelector&) = delete;
    VstHostFileSelector& operator=(const VstHostFileSelector&) = delete;
    ~VstHostFileSelector();

    // One file to open: a new path for the caller, or null.
    FNPath* selectFile(const char* title, CmLinkedList* fileTypes);
    // Several files: their paths go into the list; their number.
    int32_t selectFiles(const char* title, CmContainer& out, CmLinkedList* fileTypes);
    // Command 0 chooses one file, 2 several (kept in the results); the first
    // path chosen (the caller's for command 0), or null.
    FNPath* runHostSelector(const char* title, CmLinkedList* fileTypes, int32_t command);

    // The paths of the last choice of several (released with the selector).
    const std::vector<FNPath*>& getResults() const { return results; }

private:
    bool hostHasSelector();
    void clearResults();

    AudioEffectX* plugin;
    std::vector<FNPath*> results;
};
