// Hands the sound page its sample peaks at start-up: the overview read from
// the zone's sample file and drawn behind the envelopes.

#include <new>

#include "framework/core/FInitializer.h"
#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/draw/URect.h"
#include "sampler/editor/MPEEditor.h"
#include "sampler/editor/VsSoundEditorController.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/WaveOverview.h"

namespace {

constexpr int32_t kFramesPerPeak = 16;

WaveOverview* makeDisplay() { return new (std::nothrow) WaveOverview; }
bool loadDisplay(WaveOverview& display, const VstPath& path) { return display.load(path, 0, kFramesPerPeak); }
void clearDisplay(WaveOverview& display) { display.clear(); }
void destroyDisplay(WaveOverview* display) { delete display; }

// A time unit is 10 seconds of the file.
void paintPeaks(const WaveOverview& display, UDrawDevice& port, const URect& rect, int32_t firstColumn,
                double pixelsPerUnit)
{
    if (pixelsPerUnit > 0.0)
        display.draw(port, rect, firstColumn, double(display.sampleRate) * 10.0 / pixelsPerUnit);
}

bool installSoundPagePeaks()
{
    VsSoundEditorController::PeakSource source;
    source.make = &makeDisplay;
    source.load = &loadDisplay;
    source.clear = &clearDisplay;
    source.destroy = &destroyDisplay;
    VsSoundEditorController::setPeakSource(source);
    WaveMultiMPEEditor::setPeakPainter(&paintPeaks);
    return true;
}

} // namespace

[[maybe_unused]] FInitializer soundPagePeaksInitializer(&installSoundPagePeaks, "SoundPagePeaks");
