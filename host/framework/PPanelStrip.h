#pragma once
// The "Devices" strip: a floating panel at the screen's right edge with one
// button per device panel of the studio, all as wide as the widest; a press
// asks the studio to open (or close) that panel.

#include "framework/app/UWindowManager.h"
#include "framework/gui/controls/UPanel.h"

class PStudio;

class PPanelStrip : public UPanel
{
    CM_DECLARE_CLASS(PPanelStrip, UPanel)
public:
    static constexpr int32_t kFirstTag = 1000;

    // Built from the studio's panels as they are now, and shown.
    explicit PPanelStrip(PStudio* studio);
    PPanelStrip(const PPanelStrip& other) = default;
    ~PPanelStrip() override;

    void update(CmObject* sender, int32_t code) override;
};

// Lets the window manager make the strip again by its name ("PPanelStrip").
// One for the program; the manager's factory list holds it.
class PPanelStripFactory : public UWindowFactory
{
    CM_DECLARE_CLASS(PPanelStripFactory, UWindowFactory)
public:
    PPanelStripFactory() = default;
    PPanelStripFactory(const PPanelStripFactory& other) = default;

    const char* getFactoryId() override { return PPanelStrip::kClassName; }
    bool ownsWindow(UWindow* window) override;
    bool isLayoutWindow(UWindow* window, CmObject* context) override;
    // The open strip, else the studio's new one.
    UWindow* createWindow(CmObject* context) override;
};
