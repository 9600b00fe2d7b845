#pragma once
// The compact layout's macro page: eight knobs for attack, decay, sustain and
// release of the edited zone's filter and amplifier envelopes, and one menu
// for playback quality, edit mode and disk-streaming preload. Knob changes go
// into the sampler's zone parameters and on to the editor, so the host and
// the other pages see them.

#include <cstdint>

#include "sampler/editor/VsEditorController.h"

class VstSampler;

class VsMacroController : public VsEditorController
{
    CM_DECLARE_CLASS(VsMacroController, VsEditorController)
public:
    static constexpr int32_t kOptionsTag = 0;
    static constexpr int32_t kFirstEnvelopeTag = 1;
    static constexpr int32_t kEnvelopeCount = 8;
    // The options menu's items, separators counted.
    enum Item : int32_t
    {
        kHighQuality = 0,
        kMidQuality = 1,
        kLowQuality = 2,
        kEditAbsolute = 4,
        kEditRelative = 5,
        kHighDiskStreaming = 7,
        kVeryVeryLowDiskStreaming = 11,
    };

    explicit VsMacroController(TesselEditor* editor);
    VsMacroController(const VsMacroController& other) = default;
    ~VsMacroController() override = default;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    void updateEnvelopes();
    void refreshEnvelopes();
    void refreshOptions();
    // The zone parameter a knob tag writes; -1 for other tags.
    static int32_t zoneParameterOf(int32_t tag);

private:
    VstSampler* sampler() const;
    void writeParameter(int32_t parameter, float x, const UValue* knob);
    void runItem(int32_t item);
    void bracket(const UValue* value, bool begin);

    bool busy = false;
};
