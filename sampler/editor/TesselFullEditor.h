#pragma once
// The plug-in's editor as the plug-in builds it: the editor with its page
// controllers registered under their skin names, the view settings that
// choose the macro page's main area, and the editor's toolkit views.

#include "sampler/editor/CControlListener.h"
#include "sampler/editor/TesselEditor.h"

class CSmoothTrackBall;
class URadioValueGroup;

class TesselFullEditor : public TesselEditor, public CControlListener
{
    CM_DECLARE_CLASS(TesselFullEditor, TesselEditor)
public:
    // The tag of the view-setting values.
    static constexpr int32_t kViewSettingTag = 1230;
    static constexpr int32_t kViewSettingCount = 5;
    static const char* const kViewSettingNames[kViewSettingCount];

    explicit TesselFullEditor(VstSampler* sampler);

    // The import page lives above the editor: the browser installs the
    // factory of its controllers (the creator's reference for the caller).
    using ImportPageFactory = IController* (*)(VstSampler* sampler, const char* name);
    static void setImportPageFactory(ImportPageFactory factory);
    ~TesselFullEditor() override;

    bool createController() override;
    // The wave-loop commands, run by the wave and loop page.
    bool onWaveLoopMenu(VstSample* zone, const char* category, const char* name) override;
    void resetViews() override;
    UValue* getParameter(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    // CControlListener: the track ball's position as pitch bend and modulation.
    void valueChanged(CControl* control) override;

    URadioValueGroup* getViewGroup() const { return viewGroup; }
    CSmoothTrackBall* getTrackBall() const { return ball; }

private:
    // The sampler's pitch bend and modulation as the ball's position.
    void followTrackBall();

    URadioValueGroup* viewGroup = nullptr;
    CSmoothTrackBall* ball = nullptr;
    double shownX = 0.5, shownY = 0.5;
};
