#pragma once
// The clipboard of one sampler instance: copies, cuts and pastes selections of
// the program tree through an internal copy, and exchanges them with other
// instances as a "vst-xml" text (one region element per zone) on the system
// clipboard. It also keeps the settings of one copied zone and a snapshot of
// one program so that the last change can be undone.
//
// GUI thread only. Zones and folders leave a live program only after the
// voices have let go of them (see VstSampler::deleteSelection).

#include <cstdint>
#include <memory>
#include <string>

#include "sampler/files/VstPlugObject.h"

class VstSample;
class VstSampler;
class VstSamplerPatch;

// The system clipboard's text.
class PlatformClipboard : public VstPlugObject
{
public:
    bool hasText() const;
    void clear();
    // Empty when there is none.
    std::string getText() const;
    bool setText(const std::string& text);
};

class VstSamplerClipboard : public VstPlugObject
{
public:
    static constexpr std::size_t kTextCapacity = 1048576;
    static constexpr std::size_t kLargeTextCapacity = 2097152;
    static constexpr int32_t kLargeZoneCount = 1049;
    // Regions are appended only while the text is shorter than this.
    static constexpr std::size_t kRegionLimit = 1040384;

    explicit VstSamplerClipboard(VstSampler* sampler);
    ~VstSamplerClipboard() override;
    VstSamplerClipboard(const VstSamplerClipboard&) = delete;
    VstSamplerClipboard& operator=(const VstSamplerClipboard&) = delete;

    // The selection of the patch (every program when null).
    void copy(VstSamplerPatch* patch);
    void cut(VstSamplerPatch* patch, bool withUndo);
    void deleteSelection(VstSamplerPatch* patch, bool withUndo);
    // placement: key low, key high, velocity low, velocity high, or null.
    bool paste(VstSamplerPatch* patch, const int32_t* placement, bool replace, bool adoptName);
    bool canPaste() const;
    bool copyZone(VstSample* zone);
    bool pasteZone(VstSample* zone);
    bool pasteZoneToSelected(VstSamplerPatch* patch);
    bool resetSelectedZones(VstSamplerPatch* patch);
    bool resetZone(VstSample* zone);
    void takeUndoSnapshot(VstSamplerPatch* patch);
    // While held no snapshot is taken: an edit made of several steps keeps
    // the copy from before its first. Holds nest.
    void holdUndo(bool on) { undoHolds += on ? 1 : -1; }
    bool undo();
    // A load replaced what the undo copy was taken of: there is nothing left to undo.
    void forgetUndo();
    // Changes with every snapshot taken or undone, so a taker can tell
    // whether the undo copy is still its own.
    uint64_t getUndoGeneration() const { return undoGeneration; }
    // The system clipboard's text and its length; 0 when there is none.
    int32_t getSystemClipboardText(std::string& text) const;

    // The line that marks documents of this instance.
    std::string originatorLine() const;
    // The document of the last copy (kept for tests and the editor's drag).
    const std::string& getLastDocument() const { return lastDocument; }
    VstSamplerPatch* getInternalCopy() const { return internalCopy.get(); }
    int32_t getUndoProgramNumber() const { return undoProgram; }

private:
    void copySelection(VstSamplerPatch& source, VstSamplerPatch& target, std::string* text, int32_t depth);
    void resetInternalCopy();
    // A zone with every setting at its default, from the sampler's pool; null without one.
    VstSample* newDefaultZone() const;

    VstSampler* sampler;
    std::unique_ptr<VstSamplerPatch> internalCopy;
    std::unique_ptr<VstSamplerPatch> undoSnapshot;
    VstSample* zoneCopy = nullptr;
    int32_t undoProgram = -1;
    uint64_t undoGeneration = 0;
    int32_t undoHolds = 0;
    PlatformClipboard systemClipboard;
    std::string lastDocument;
};
