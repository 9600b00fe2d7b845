// The sound page's custom views: the envelope editor over the sample's
// peaks, its zoom bar, and what their edits send to the zones and the host.

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/window/UScheme.h"
#include "sampler/editor/COffsetZoomControl.h"
#include "sampler/editor/MPEEditor.h"
#include "sampler/editor/StepEnvelopeEditor.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsSoundEditorController.h"
#include "sampler/editor/VsSyncValue.h"
#include "sampler/editor/VsWaitCursor.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"

namespace {

// A missing scheme or an unknown name gives the fallback as it is. A colour that is found is made
// opaque, and the shift keeps the upper eight bits of each part: 0x8000 becomes 128.
CColor namedColour(const char* name, CColor fallback)
{
    UColor c;
    UScheme* scheme = UScheme::getCurrent();
    if (!scheme || !scheme->findNamedColor(name, c))
        return fallback;
    return CColor{uint8_t(c.getRed() >> 8), uint8_t(c.getGreen() >> 8), uint8_t(c.getBlue() >> 8), 255};
}

} // namespace

// One set of hooks serves every controller and exists from the first call on. Its make, load and
// clear may each be unset, so they are tested before they are called.
VsSoundEditorController::PeakSource& VsSoundEditorController::peakSource()
{
    static PeakSource source;
    return source;
}

// A display that was already made is kept; the new hooks take effect at the next make, load or
// clear.
void VsSoundEditorController::setPeakSource(const PeakSource& source) { peakSource() = source; }

bool VsSoundEditorController::zoomForScale(double scale, int32_t maxPoints, double& zoom)
{
    // The inverse of the editor's zoom mapping. Under two points the base is
    // negative and without a scale infinite: the zoom bar keeps its place.
    if (!(scale > 0.0) || !std::isfinite(scale) || maxPoints < 2)
        return false;
    // With 11 points, a scale of 0.1 gives (10 - 0.01) / 9.99 = 1 and so zoom 0, the whole
    // envelope; a scale of 100 gives 0 and so zoom 1. Scales above 100 turn z negative, which the
    // clamp below brings back to 1.
    const double z = std::cbrt((1.0 / scale - 0.01) / (double(maxPoints) - 1.0 - 0.01));
    if (!std::isfinite(z))
        return false;
    zoom = std::clamp(1.0 - z, 0.0, 1.0);
    return true;
}

int32_t VsSoundEditorController::getCurrentEnvelope() const
{
    // While the editor view lives its own choice counts; without it the stored index answers.
    return envelopeEditor ? envelopeEditor->getCurrentEnvelope() : currentEnvelope;
}

UView* VsSoundEditorController::createView(UIViewElement* element, UIDescription*)
{
    // Each of the three names has one view at a time: a second element of the same name gets none
    // until onWatchedGone has cleared the pointer.
    if (!element || !element->isTag(UITag::kView))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    const CRect size(r.left, r.top, r.right, r.bottom);
    const FString& name = element->getName();
    const CColor back = namedColour("envelopeToolsBack", kBlueCColor);
    const CColor hilite = namedColour("envelopeHilite", kGreenCColor);
    if (name.equals("mpeEditor")) {
        if (envelopeEditor)
            return nullptr;
        auto* view = new (std::nothrow) WaveMultiMPEEditor(
            size, this, 0, 2, nullptr, MPEEditor::kTimeRuler | MPEEditor::kLevelScale | MPEEditor::kMultiSelect);
        if (!view)
            return nullptr;
        envelopeEditor = view;
        // The display is made once and handed to each later editor. It has to exist before the
        // zone is read below, since loadPeaks gives up without one.
        if (!sampleDisplay && peakSource().make)
            sampleDisplay = peakSource().make();
        view->setSampleDisplay(sampleDisplay);
        // The skin may build the editor and the zoom bar in either order, so whichever comes
        // second joins the two; the bar's branch does the same from its side.
        if (zoomControl)
            view->setZoomControl(zoomControl);
        MPEStyle& style = view->editStyle();
        style.phaseColours = 1;
        style.doubleLine = 0;
        style.attackColour = back;
        style.middleColour = hilite;
        style.releaseColour = back;
        style.textColour = namedColour("envelopeTools", kWhiteCColor);
        style.handleFill = style.releaseColour;
        style.loopBarColour = style.middleColour;
        // The stored index is restored first, so a rebuilt editor opens on the envelope that was
        // shown before.
        view->selectEnvelope(currentEnvelope);
        updateFromZone();
        watch(view);
        syncZoomControl();
        return view;
    }
    if (name.equals("mpeOffsetZoom")) {
        if (zoomControl)
            return nullptr;
        COffsetZoomControl* control = nullptr;
        FString entry;
        USkinSource* skin = USkinSource::getCurrent();
        // The element may name a bitmap collection for the bar. Without that attribute, a skin or
        // the collection, the plain control is built instead.
        UBitmapCollection* bars = element->getAttributeString("scrollbar", entry) && skin
                                      ? skin->getBitmapCollection(entry.text())
                                      : nullptr;
        if (bars)
            control = new (std::nothrow) CBitmapOffsetZoomControl(size, this, 0, bars);
        else
            control = new (std::nothrow)
                COffsetZoomControl(size, this, 0, nullptr, nullptr, COffsetZoomControl::kNoPercentStyle);
        if (!control)
            return nullptr;
        control->thumbColor = back;
        control->handleColor = hilite;
        zoomControl = control;
        if (envelopeEditor)
            envelopeEditor->setZoomControl(control);
        watch(control);
        syncZoomControl();
        return control;
    }
    if (name.equals("stepEditor")) {
        if (stepEditor)
            return nullptr;
        auto* view = new (std::nothrow) StepEnvelopeEditor(size, this, 0, nullptr);
        if (!view)
            return nullptr;
        view->backColor = back;
        view->gridColor = namedColour("envelopeGrid", kWhiteCColor);
        stepEditor = view;
        watch(view);
        updateFromZone();
        return view;
    }
    return nullptr;
}

void VsSoundEditorController::onWatchedGone(CmObject* object)
{
    if (object == envelopeEditor) {
        // It is half gone: the envelope it showed was kept as it changed.
        envelopeEditor = nullptr;
        // The zoom bar is let go together with the editor. Unwatching it first means its own end
        // is not reported here later, and the cleared pointer lets createView build a new one.
        if (zoomControl) {
            unwatch(zoomControl);
            zoomControl = nullptr;
        }
    } else if (object == stepEditor) {
        stepEditor = nullptr;
    } else if (object == zoomControl) {
        zoomControl = nullptr;
        // The editor still holds the bar it was given and must drop it before the next use.
        if (envelopeEditor)
            envelopeEditor->setZoomControl(nullptr);
    }
}

void VsSoundEditorController::detachViews()
{
    // Cuts the ties in both directions: the views report to no listener any more, and the editor
    // lets go of the sample display and the zoom bar. The pointers themselves stay set.
    if (envelopeEditor) {
        envelopeEditor->setSampleDisplay(nullptr);
        envelopeEditor->setZoomControl(nullptr);
        envelopeEditor->setListener(nullptr);
    }
    if (zoomControl)
        zoomControl->setListener(nullptr);
    if (stepEditor)
        stepEditor->setListener(nullptr);
}

void VsSoundEditorController::syncZoomControl()
{
    if (!zoomControl || !envelopeEditor)
        return;
    double zoom = 0.0;
    // Set without notifying, because a notification would reach valueChanged and push the bar's
    // zoom and offset back into the editor. A scale that has no zoom leaves the bar where it is.
    if (zoomForScale(envelopeEditor->getVisibleScale(), envelopeEditor->getMaxPointCount(), zoom))
        zoomControl->setZoomNoNotify(float(zoom));
}

void VsSoundEditorController::rememberSamplePath(const VstPath* path)
{
    // The stored object itself may be passed in; releasing it before the copy below would read a
    // path that is gone.
    if (path && path == samplePath)
        return;
    if (samplePath)
        samplePath->removeReference();
    // If the copy cannot be allocated no path is remembered, so the next loadPeaks reads the file
    // again instead of skipping it.
    samplePath = path ? new (std::nothrow) VstPath(*path) : nullptr;
}

void VsSoundEditorController::loadPeaks(VstSample* zone)
{
    const VstPath* path = zone && zone->audioFile ? zone->getPath() : nullptr;
    // With nothing to show the old peaks are cleared and the path is forgotten. Otherwise
    // returning to the same file would count as already loaded and leave the display empty.
    if (!envelopeEditor || !path || !sampleDisplay) {
        if (sampleDisplay && peakSource().clear)
            peakSource().clear(*sampleDisplay);
        rememberSamplePath(nullptr);
        return;
    }
    // Reading peaks is the slow part, so a zone on the same file keeps the ones already loaded.
    if (samplePath && samplePath->equalsPath(*path))
        return;
    VsWaitCursor busy;
    if (peakSource().load)
        peakSource().load(*sampleDisplay, *path);
    rememberSamplePath(path);
    envelopeEditor->setDirty(true);
}

void VsSoundEditorController::valueChanged(CControl* control)
{
    VstSample* zone = editedZone();
    if (!zone || !control)
        return;
    if (control == zoomControl && envelopeEditor) {
        // The two zooms run in opposite directions: a bar at 0.75 sets the editor to 0.25. The
        // bar's offset is a share of the envelope's total duration, so 0.5 of a duration of 4 is
        // an offset of 2.
        envelopeEditor->setZoom(1.0 - zoomControl->getZoom());
        MultiPointEnvelope* envelope = currentEnvelopeOf(zone);
        envelopeEditor->setOffset(envelope ? envelope->getTotalDuration() * zoomControl->getOffset() : 0.0);
        return;
    }
    if (control == stepEditor && stepEditor) {
        // Painted steps go to the other zones as the step values do.
        if (VstSampler* s = sampler(); s && zone->stepEnvelope) {
            // The copy runs under the page's own selection mode, and the mode found before is put
            // back afterwards so that painting a step does not change it.
            const bool savedMode = s->isSelectEditMode();
            setSelectedOnly(selectedOnly());
            s->copyStepEnvelopeToSelected(zone->stepEnvelope);
            setSelectedOnly(savedMode);
        }
        return;
    }
    if (control != envelopeEditor)
        return;
    const int32_t index = envelopeEditor->getCurrentEnvelope();
    const int32_t kind = envelopeEditor->getEditKind();
    // Kept with each message, so the choice outlives the view.
    currentEnvelope = index;
    // The flag marks the end of a gesture and is consumed here. Letting go edits nothing itself
    // but still runs the checks below; a mere grab returns before them.
    if (envelopeEditor->releaseFlag) {
        envelopeEditor->releaseFlag = 0;
        gestureEnvelope = -1;
    } else {
        onEnvelopeEdited(zone, index, kind);
        if (kind == MPEEditor::kEditGrab)
            return;
    }
    if (editor)
        if (IController* macro = editor->getController("macro")) {
            FMessage reload("updateEnvelopes");
            macro->notify(reload);
        }
    MultiPointEnvelope* envelope = currentEnvelopeOf(zone);
    // A loop needs its start before its end. If both reach the same point the flag is cleared and
    // the page's loop button follows; the negated comparison also catches values that are no
    // numbers.
    if (envelope && (envelope->getFlags() & MultiPointEnvelope::kFlagLoop) &&
        !(envelope->getLoopStart() < envelope->getLoopEnd())) {
        envelope->setFlags(envelope->getFlags() & ~MultiPointEnvelope::kFlagLoop);
        set(kMpeLoop, 0);
    }
    // An edit can change the visible scale, so the bar is brought into line last.
    syncZoomControl();
}
