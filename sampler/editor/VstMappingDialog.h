#pragma once
// The key mapping dialog: how loose samples are laid out as zones (the
// mapping type, a radio row) and from which key (and, for the stacked and
// velocity layouts, to which key) they are spread.

#include <cstdint>

#include "sampler/editor/VstDialogController.h"

class VstMappingDialog : public VstDialogController
{
    VST_CLASS_UNDER_BASE_NAME(VstMappingDialog, VstDialogController)

public:
    enum Tag : int32_t
    {
        kOk = 0,
        kCancel = 1,
        kNoteStart = 2,
        kOctaveStart = 3,
        kNoteEnd = 4,
        kOctaveEnd = 5,
        kUseRootKey = 6,
        kFirstType = 7, // "chroma"; the seven types follow in tag order
        kLastType = 13, // "velocity"
    };
    enum Type : int32_t
    {
        kChroma = 0,
        kNoteName = 1,
        kNoteNumber = 2,
        kWhiteKeys = 3,
        kBlackKeys = 4,
        kStack = 5,
        kVelocity = 6,
    };
    static constexpr const char* kTemplateName = "mappingDialog";

    // Low key, high key, low velocity, high velocity.
    struct KeyRange
    {
        int32_t lowKey = -1, highKey = -1, lowVelocity = 0, highVelocity = 127;
    };

    VstMappingDialog(const KeyRange& range, int32_t mappingType, bool useRootKey);
    VstMappingDialog(const VstMappingDialog&) = delete;
    VstMappingDialog& operator=(const VstMappingDialog&) = delete;

    void update(CmObject* sender, int32_t code) override;

    int32_t getMappingType();
    // The keys the four choices show, each 0 to 127.
    KeyRange getKeyRange();
    bool getUseRootKey() { return values.getIntValueOf(kUseRootKey) != 0; }

private:
    // Moves the keys off the keys the type cannot start on and shows them.
    void applyKeyRange(int32_t low, int32_t high);

    KeyRange range;
};
