#pragma once
// What the voices need of the plug-in object, which lives above this layer:
// per-part settings, master values, the programs of the parts and their
// effect rows. The plug-in installs an implementation when it makes its
// voices; tests supply their own.

#include <cstdint>

class PatchTreeNode;
class VsEffectSlots;
class Alternate;
class VoiceGroup;
class IVsEditor;

class ISamplerVoiceHost
{
public:
    virtual ~ISamplerVoiceHost() = default;

    // Total output channels (mono, stereo pairs and the surround bus).
    virtual int32_t getOutputChannelCount() = 0;
    virtual bool isMonoOutput(int32_t index) = 0;
    // Part settings, part 0..15.
    virtual double getPartVolume(int32_t part) = 0;
    virtual double getPartPan(int32_t part) = 0;
    // The part's output index; negative when the zones choose.
    virtual int32_t getPartOutput(int32_t part) = 0;
    virtual PatchTreeNode* getPartProgram(int32_t part) = 0;
    virtual double getMasterVolume() = 0;
    virtual double getMasterTune() { return 0.0; } // octaves
    virtual double getVelocitySensitivity() = 0;
    virtual double getTempo() = 0;
    virtual double getSongPosition() { return 0.0; }
    // The host's process level for this block (4: offline).
    virtual int32_t getProcessLevel() { return 0; }
    // Offline renders ignore the rate reduction.
    virtual bool isFullQualityExport() { return false; }
    // A program's volume factor and its effect rows (null when it has none).
    virtual double getProgramVolume(PatchTreeNode* program) { return 1.0; }
    virtual VsEffectSlots* getInsertSlots(PatchTreeNode* program) { return nullptr; }
    virtual VsEffectSlots* getSendSlots(PatchTreeNode* program) { return nullptr; }
    virtual VsEffectSlots* getGlobalSends() { return nullptr; }
    // Effects of the global sends or of a part's program are on; the editor forces them.
    virtual bool areEffectsActive() { return false; }
    virtual bool areEffectsForced() { return false; }
    virtual bool areSendSlotsInUse() { return false; }
    // Every effect row to a new rate (the rate reduction changed).
    virtual void setEffectSampleRate(double rate) {}
    // The program's alternate object when it is enabled, else null.
    virtual Alternate* getAlternate(PatchTreeNode* program) { return nullptr; }
    // Sets 1 for every key that some zone of the program uses as a key switch.
    virtual void markKeySwitchKeys(PatchTreeNode* program, uint8_t* keys) {}
    // Voice group 0..15 of a program; null when the program has none.
    virtual VoiceGroup* getVoiceGroup(PatchTreeNode* program, int32_t group) { return nullptr; }
    // A voice of the part renders this block.
    virtual void noteChannelActive(int32_t part) {}
    // The open editor or null. Read on the audio thread: an editor is taken
    // away only after the block that may still use it has ended.
    virtual IVsEditor* getEditor() { return nullptr; }
};
