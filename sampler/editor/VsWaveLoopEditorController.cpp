/*
 * Keeps the wave page and the edited zone in step, plays a loop for audition and holds the range
 * of the file that is visible. A changed value arrives in update and goes to onValue, or on to
 * onLoopValue for the loops' numbers; these write the zone, keep its points in order and mostly
 * end in updateFromZone, which fills the page again from the zone. The visible range exists as two
 * values, as the navigation's zoom and position, and as an area stored in the patch.
 * onNavigationChanged, onVisibleLeft and onVisibleRight carry it between them. Most of this needs
 * an edited zone, and many steps also an open file.
 */
#include "sampler/editor/VsWaveLoopEditorController.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "platform/Text.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsWaitCursor.h"
#include "sampler/editor/VsWaveLoopView.h"
#include "sampler/editor/VsWaveOverview.h"
#include "sampler/editor/VsWaveXScaleView.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/AudioFile.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr int32_t kMaxFrames = 2147483647;
// Bounds the walk through nested patches in setLoopModeOfSelected.
constexpr int32_t kMaxPatchDepth = 64;

// The position in the list is the loop mode itself: updateFromZone shows loop.mode as the value
// and onLoopValue writes the value back. The order is therefore fixed, and the null ends the list.
const char* const kModes1[] = {" --- OFF --- ", "Loop Until Release", "Loop Once", "Play Until End", "Play Reverse",
                               nullptr};
const char* const kModes2[] = {" --- OFF --- ", "Continuous", "Single", nullptr};

// The values whose maximum follows the shown file's frame count.
constexpr int32_t kFrameTags[] = {36, 37, 0, 1, 2, 25, 26, 28, 30, 31, 33};

int32_t truncated(double frame)
{
    // Written as a negation so that a value that is no number also gives 0. The upper limit is
    // tested before the cast, which would be undefined beyond it; 12.9 gives 12.
    if (!(frame > 0.0))
        return 0;
    return frame >= double(kMaxFrames) ? kMaxFrames : int32_t(frame);
}

// The loop of a tag from 25 to 34 (0 or 1) and its kind (its tag for loop 1).
int32_t loopOfTag(int32_t tag) { return tag >= 30 ? 1 : 0; }
// Lets one switch serve both loops: tag 31 is handled as 26, with loopOfTag telling that it is the
// second loop.
int32_t kindOfTag(int32_t tag) { return tag >= 30 ? tag - 5 : tag; }

} // namespace

VsWaveLoopEditorController::VsWaveLoopEditorController(TesselEditor* owner)
    : VsEditorController(owner), navigation(new VsNavigation)
{
    // The scale is set before the listener is attached. The values must be registered before
    // updateFromZone, which at this point has no views yet and only resets the page.
    navigation->setScale(1.0, 1.0);
    navigation->setListener(this);
    registerValues();
    updateFromZone();
}

VsWaveLoopEditorController::VsWaveLoopEditorController(const VsWaveLoopEditorController& other)
    : VsEditorController(other), navigation(other.navigation), activator(other.activator)
{
    // The copy shares the navigation, and its destructor releases one reference like that of the
    // first owner.
    navigation->addReference();
}

VsWaveLoopEditorController::~VsWaveLoopEditorController()
{
    // The views go with the page; they may outlive this controller in a
    // closing window, so they forget the files first.
    if (waveView)
        waveView->setAudioFile(nullptr, nullptr);
    if (overview)
        overview->setAudioFile(nullptr, nullptr);
    // A copy that shares the navigation is not its listener. Only the controller that is one may
    // stop the audition and detach itself.
    if (navigation->getListener() == this) {
        if (VstSampler* s = sampler())
            s->stopAudition();
        navigation->setListener(nullptr);
    }
    if (displayFile)
        displayFile->release();
    if (audioFile)
        audioFile->release();
    navigation->release();
}

void VsWaveLoopEditorController::registerValues()
{
    // The limit is provisional: setAudioFile lowers the maximum of the frame values to the length
    // of the file.
    auto frames = [this](int32_t tag, const char* name) { return addIntValue(this, tag, name, 0, kMaxFrames); };
    auto button = [this](int32_t tag, const char* name) { return addValue(this, tag, name); };
    std::vector<UValue*> zoneValues;
    // Values passed through keep are switched on and off with the presence of a zone. The visible
    // range, the zero snap and the context menu are left out of that.
    auto keep = [&](UValue* v) {
        zoneValues.push_back(v);
        return v;
    };
    keep(frames(kStartOffset, "startOffset"));
    keep(button(kSelectStartOffset, "selectStartOffset"));
    keep(frames(kEndOffset, "endOffset"));
    keep(button(kSelectEndOffset, "selectEndOffset"));
    keep(frames(kLength, "length"));
    keep(addIntValue(this, kRangeStart, "rangeStart", 0, VstSampleParameters::kMaxStartRange));
    keep(addExistingValue(this, kModeLoop1, "modeLoop1", new UStringListValue(kModes1)));
    keep(addExistingValue(this, kModeLoop1 + kLoopTagStep, "modeLoop2", new UStringListValue(kModes2)));
    keep(frames(kStartLoop1, "startLoop1"));
    keep(frames(kStartLoop1 + kLoopTagStep, "startLoop2"));
    keep(button(kSelectStartLoop1, "selectStartLoop1"));
    keep(button(kSelectStartLoop2, "selectStartLoop2"));
    keep(frames(kEndLoop1, "endLoop1"));
    keep(frames(kEndLoop1 + kLoopTagStep, "endLoop2"));
    keep(button(kSelectEndLoop1, "selectEndLoop1"));
    keep(button(kSelectEndLoop2, "selectEndLoop2"));
    keep(frames(kFadeLoop1, "fadeLoop1"));
    keep(frames(kFadeLoop1 + kLoopTagStep, "fadeLoop2"));
    keep(addIntValue(this, kTuneLoop1, "tuneLoop1", -100, 100));
    keep(addIntValue(this, kTuneLoop1 + kLoopTagStep, "tuneLoop2", -100, 100));
    keep(button(kLoopSetA, "selectedLoopA"));
    keep(button(kLoopSetB, "selectedLoopB"));
    keep(button(kShowAllChannel, "showAllChannel"));
    for (int32_t i = 0; i < kChannelButtons; ++i) {
        // The digit is the twelfth character, so i = 3 gives "showChannel3". One digit has room
        // for ten buttons at most.
        char name[16] = "showChannel0";
        name[11] = char('0' + i);
        keep(button(kShowChannel0 + i, name));
    }
    keep(button(kSelectLoop1, "selectLoop1"));
    keep(button(kSelectLoop2, "selectLoop2"));
    keep(button(kPlayLoop1, "playLoop1"));
    keep(button(kPlayLoop2, "playLoop2"));
    addIntValue(this, kVisibleLeft, "waveVisibleLeft", 0, 100);
    addIntValue(this, kVisibleRight, "waveVisibleRight", 0, 100);
    button(kSnapToZero, "waveSnapToZero")->setValue(1);
    button(kOpenContextMenu, "openContextMenu");
    for (UValue* v : zoneValues)
        if (v)
            activator.addValue(v);
}

// ---- Neighbours ----------------------------------------------------------------------------

VstSampler* VsWaveLoopEditorController::sampler() const { return editor ? editor->getSampler() : nullptr; }

VstSample* VsWaveLoopEditorController::editedZone() const
{
    VstSampler* s = sampler();
    return s ? s->getEditSample() : nullptr;
}

VstSamplerPatch* VsWaveLoopEditorController::editedPatch() const
{
    VstSampler* s = sampler();
    return s ? s->getEditPatch() : nullptr;
}

int32_t VsWaveLoopEditorController::selectedLoop() const
{
    VstSamplerPatch* patch = editedPatch();
    // Anything but 1 counts as the first loop, also when there is no patch, so the result can
    // serve as an index without a check.
    return patch && patch->loopSetSelector == 1 ? 1 : 0;
}

int32_t VsWaveLoopEditorController::frameCount() const
{
    // The file counts in 64 bits and the page's values in 32; a longer file is treated as ending
    // at the largest value.
    return audioFile ? int32_t(std::clamp<int64_t>(audioFile->getFrameCount(), 0, kMaxFrames)) : 0;
}

int32_t VsWaveLoopEditorController::modifiers() const
{
    UController* c = UController::getInstance();
    return c ? c->getModifiers() : 0;
}

int32_t VsWaveLoopEditorController::valueOf(int32_t tag)
{
    UValue* v = value(tag);
    return v ? v->getValue() : 0;
}

double VsWaveLoopEditorController::normalizedOf(int32_t tag)
{
    UValue* v = value(tag);
    return v ? double(v->getNormalized()) : 0.0;
}

// Brings a number on the page into line with what is already stored elsewhere, as updateFromZone
// does.
void VsWaveLoopEditorController::set(int32_t tag, int32_t v)
{
    if (UValue* target = value(tag))
        target->setValue(v);
}

// For a number that should be handled like one entered by the user: the commands below rely on it
// to have onValue write the zone or the visible range.
void VsWaveLoopEditorController::report(int32_t tag, int32_t v)
{
    if (UValue* target = value(tag))
        target->updateValue(v);
}

UValue* VsWaveLoopEditorController::getParameter(const char* name)
{
    // The page's own names come first and hide equal ones of the editor.
    if (UValue* own = VsEditorController::getParameter(name))
        return own;
    return editor ? editor->getParameter(name) : nullptr;
}

bool VsWaveLoopEditorController::checkCondition(const char* name)
{
    return editor && editor->checkCondition(name);
}

IController* VsWaveLoopEditorController::getController(const char* name)
{
    return name && FString(name).equals("navigation") ? navigation : nullptr;
}

// ---- Views ---------------------------------------------------------------------------------

// A view of the page on the skin's bitmap of that name (none when the skin has none).
template <class View>
View* VsWaveLoopEditorController::withBackground(const CRect& size, const char* bitmap)
{
    CBitmap* background = CBitmap::createFromName(bitmap);
    View* view = new (std::nothrow) View(size, this, background);
    // The reference obtained by name is given back here, also when the view could not be
    // allocated.
    if (background)
        background->release();
    return view;
}

UView* VsWaveLoopEditorController::createView(UIViewElement* element, UIDescription*)
{
    if (!element || !element->isTag(UITag::kView))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    const CRect size(r.left, r.top, r.right, r.bottom);
    const FString& name = element->getName();
    // One view of each kind at a time. updateFromZone does its full work only once the overview
    // and the scale both exist, whichever order the skin builds them in.
    if (name.equals("overview") && !overview) {
        overview = withBackground<VsWaveOverview>(size, "bmWaveOverview");
        if (!overview)
            return nullptr;
        overview->maxRange = kMaxVisibleFrames;
        watch(overview);
        // The stored range is applied before the overview is told the two values, so that it
        // starts with that range.
        applyStoredViewArea();
        showValuesIn(overview, {kVisibleLeft, kVisibleRight});
        return overview;
    }
    if (name.equals("waveloopview") && !waveView) {
        waveView = new (std::nothrow) VsWaveLoopView(size, this, nullptr);
        if (!waveView)
            return nullptr;
        // A new view takes over the button's present state, since it was not there to hear of
        // earlier changes.
        waveView->snapToZero = valueOf(kSnapToZero) > 0;
        watch(waveView);
        updateFromZone();
        showValuesIn(waveView, {kVisibleLeft, kVisibleRight, kStartOffset, kEndOffset, kRangeStart, kStartLoop1,
                                kEndLoop1, kFadeLoop1, kStartLoop1 + kLoopTagStep, kEndLoop1 + kLoopTagStep,
                                kFadeLoop1 + kLoopTagStep});
        return waveView;
    }
    if (name.equals("wavexscaleview") && !scaleView) {
        scaleView = withBackground<VsWaveXScaleView>(size, "bmWaveXScaleView");
        if (!scaleView)
            return nullptr;
        watch(scaleView);
        updateFromZone();
        return scaleView;
    }
    return nullptr;
}

void VsWaveLoopEditorController::showValuesIn(CmObject* view, std::initializer_list<int32_t> tags)
{
    // A view hears of changes only: the values it starts with it is told here.
    for (int32_t tag : tags)
        if (UValue* v = value(tag))
            view->update(v, kChanged);
}

void VsWaveLoopEditorController::onWatchedGone(CmObject* object)
{
    if (object == overview)
        overview = nullptr;
    else if (object == waveView)
        waveView = nullptr;
    else if (object == scaleView)
        scaleView = nullptr;
}

// ---- From the zone -------------------------------------------------------------------------

UValue* VsWaveLoopEditorController::tipValue()
{
    IController* tips = editor ? editor->getController("tipDisplay") : nullptr;
    return tips ? tips->getParameter("tipValue") : nullptr;
}

// Takes back the notice about a loop without length once it no longer applies. It stays as long as
// the same zone is edited and the same loop is still set to play and still empty.
void VsWaveLoopEditorController::followEmptyLoopTip(VstSample* zone)
{
    if (emptyLoopTip.empty())
        return;
    // The remembered zone is only compared. Its loops are read through the current zone, so a
    // pointer to a zone that has gone does no harm.
    const VstSampleLoop* loop = zone == emptyLoopZone ? &zone->loops[emptyLoopIndex] : nullptr;
    const bool looping = loop && (loop->mode == VstSampleLoop::kModeContinuous ||
                                  loop->mode == VstSampleLoop::kModeSingle ||
                                  loop->mode == VstSampleLoop::kModeReverse);
    if (looping && loop->end <= loop->start)
        return;
    UValue* tip = tipValue();
    // Taken down only while it still shows: a tip shown since stays.
    char shown[1024] = {};
    int32_t size = int32_t(sizeof shown);
    // The text now shown is fetched whole, because only an exact match proves that the notice is
    // still there.
    if (tip)
        tip->getTextSized(shown, &size);
    if (tip && emptyLoopTip == shown)
        tip->setTextNotify("", false);
    emptyLoopTip.clear();
    emptyLoopZone = nullptr;
}

// Fills the page from the zone and is the common last step of most edits. A number that was
// refused or limited is thereby replaced by what the zone really holds.
void VsWaveLoopEditorController::updateFromZone()
{
    VstSample* zone = editedZone();
    followEmptyLoopTip(zone);
    activator.setActive(zone != nullptr);
    // Runs to kChannelButtons inclusive, because the tag for all channels comes right before those
    // of the single ones.
    for (int32_t i = 0; i <= kChannelButtons; ++i)
        set(kShowAllChannel + i, 0);
    // Without a zone, or before both views exist, the file is let go and any audition ends.
    if (!zone || !overview || !scaleView) {
        setAudioFile(nullptr);
        if (VstSampler* s = sampler())
            s->stopAudition();
        set(kStartOffset, 0);
        set(kEndOffset, 0);
        return;
    }
    set(kLoopSetA, zone->loopSet == 0 ? 1 : 0);
    set(kLoopSetB, zone->loopSet == 1 ? 1 : 0);
    // If a play button is lit the audition starts again, so that a changed loop is heard as it is
    // now.
    if (valueOf(kPlayLoop1))
        playLoop(0, true);
    else if (valueOf(kPlayLoop2))
        playLoop(1, true);
    if (editedPatch()) {
        set(kSelectLoop1, selectedLoop() == 0 ? 1 : 0);
        set(kSelectLoop2, selectedLoop() == 0 ? 0 : 1);
    }
    // The file comes before the numbers: it sets the maximum that the frame values below are held
    // against.
    setAudioFile(zone->audioFile);
    // Both ends belong to the zone, so frames 100 to 199 give a length of 100. The sum is made in
    // 64 bits, as adding one to the largest end would overflow.
    const int32_t start = truncated(zone->sampleStart), end = truncated(zone->sampleEnd);
    set(kStartOffset, start);
    set(kEndOffset, end);
    set(kLength, int32_t(std::clamp<int64_t>(int64_t(end) - start + 1, 0, kMaxFrames)));
    set(kRangeStart, zone->startRange);
    for (int32_t n = 0; n < 2; ++n) {
        // Each set has two loops side by side: set 1 and n = 0 give index 2. The clamp keeps an
        // odd set number from reaching outside the array.
        const VstSampleLoop& loop = zone->loops[2 * std::clamp(zone->loopSet, 0, 1) + n];
        const int32_t step = n * kLoopTagStep;
        set(kModeLoop1 + step, loop.mode);
        set(kStartLoop1 + step, truncated(loop.start));
        set(kEndLoop1 + step, truncated(loop.end));
        set(kFadeLoop1 + step, loop.fade);
        // The tune is kept as a part of an octave, 1200 cents, so 0.025 stands for 30 cents. What
        // is no finite number shows as 0, and the rest is held to the field's range.
        const double cents = loop.tune * 12.0 * 100.0;
        set(kTuneLoop1 + step, std::isfinite(cents) ? int32_t(std::clamp(cents, -100.0, 100.0)) : 0);
        // Only modes 1 and 2 enable the loop's points, fade, tune and play button. The overview
        // marks the loop from mode 1 up, so a higher mode is drawn although its fields are
        // disabled.
        const bool on = loop.mode == 1 || loop.mode == 2;
        for (int32_t tag : {kStartLoop1, kEndLoop1, kFadeLoop1, kTuneLoop1})
            if (UValue* v = value(tag + step))
                v->setEnabled(on);
        if (UValue* v = value(kPlayLoop1 + n))
            v->setEnabled(on);
        const bool shown = loop.mode >= 1;
        (n == 0 ? overview->loop1Start : overview->loop2Start) = shown ? truncated(loop.start) : 0;
        (n == 0 ? overview->loop1End : overview->loop2End) = shown ? truncated(loop.end) : 0;
        overview->setDirty(true);
    }
    if (waveView) {
        // The wave view decides which channel button lights up. If it shows all channels, or one
        // whose button is disabled for this file, the button for all is lit instead.
        const int32_t c = waveView->getShownChannel();
        UValue* channel = c >= 0 && c < kChannelButtons ? value(kShowChannel0 + c) : nullptr;
        if (channel && channel->isEnabled())
            channel->setValue(1);
        else
            set(kShowAllChannel, 1);
    }
    if (overview->sampleStart != start || overview->sampleEnd != end) {
        overview->sampleStart = start;
        overview->sampleEnd = end;
        overview->setDirty(true);
    }
    if (audioFile) {
        scaleView->sampleRate = audioFile->getSampleRate();
        scaleView->setDirty(true);
    }
    if (scaleView->sampleStart != start) {
        scaleView->sampleStart = start;
        scaleView->setDirty(true);
    }
}

// Takes over the zone's file and opens a second one on the same path for display and audition.
// Null lets both go. The visible range is derived again only when the file really changes.
void VsWaveLoopEditorController::setAudioFile(AudioFile* file)
{
    if (file != audioFile) {
        AudioFile* oldFile = audioFile;
        AudioFile* oldDisplay = displayFile;
        // The new file gets its reference before the old one loses its own.
        if (file)
            file->addRef();
        audioFile = file;
        displayFile = nullptr;
        // A file without a path, or one that cannot be opened again, leaves no display file;
        // playLoop then reads from the zone's own.
        if (file && file->getPath().getTextPointer() && *file->getPath().getTextPointer()) {
            displayFile = new (std::nothrow) AudioFile(file->getPath(), 1);
            if (displayFile && !displayFile->open(1)) {
                displayFile->release();
                displayFile = nullptr;
            }
        }
        // The views read the new files before the old ones may go.
        if (waveView)
            waveView->setAudioFile(audioFile, displayFile);
        if (overview)
            overview->setAudioFile(audioFile, displayFile);
        if (oldDisplay)
            oldDisplay->release();
        if (oldFile)
            oldFile->release();
        const int32_t frames = frameCount();
        // Half the frames, but at least 1, so that even an empty file gives the navigation a
        // usable range.
        if (audioFile)
            navigation->setRange(std::max(frames / 2, 1));
        for (int32_t tag : kFrameTags)
            if (UValue* v = value(tag))
                v->setMax(frames);
        // The new maxima change what the same zoom means in frames, so the visible range is worked
        // out again after them.
        onNavigationChanged();
    } else {
        // The same file keeps the range shown: derived again from the zoom's
        // whole per cents it would lose the width a command or the user set.
        if (waveView)
            waveView->setAudioFile(audioFile, displayFile);
        if (overview)
            overview->setAudioFile(audioFile, displayFile);
    }
    // A stereo file enables the first two channel buttons; without a file all of them are
    // disabled, as is the button for all channels.
    const int32_t channels = audioFile ? audioFile->getChannelCount() : 0;
    for (int32_t i = 0; i < kChannelButtons; ++i)
        if (UValue* v = value(kShowChannel0 + i))
            v->setEnabled(i < channels);
    if (UValue* all = value(kShowAllChannel))
        all->setEnabled(channels > 0);
}

// ---- Changes -------------------------------------------------------------------------------

void VsWaveLoopEditorController::update(CmObject* sender, int32_t code)
{
    // A new zone refills the page, while a new program brings its own stored view. Other codes
    // from the editor are ignored.
    if (sender == editor && editor) {
        if (code == kVsEditZoneChanged)
            updateFromZone();
        else if (code == kVsProgramChanged)
            applyStoredViewArea();
        return;
    }
    // A dying object is passed on before anything below tries to use it as a value.
    if (code == kDestroyed) {
        VsEditorController::update(sender, code);
        return;
    }
    if (sender == navigation) {
        onNavigationChanged();
        // With no file held although the zone has one, the page was not complete when it was last
        // filled. The navigation's message is then the occasion to try again.
        if (!audioFile)
            if (VstSample* zone = editedZone(); zone && zone->audioFile)
                updateFromZone();
        return;
    }
    auto* changedValue = cmCast<UValue>(sender);
    // The edited zone is tested here because onValue and the methods it calls use it without
    // asking again.
    if (changedValue && indexOfValue(changedValue) >= 0 && editedZone())
        onValue(changedValue);
}

void VsWaveLoopEditorController::onValue(UValue* changedValue)
{
    VstSample* zone = editedZone();
    const int32_t tag = changedValue->getTag();
    const int32_t v = changedValue->getValue();
    // This span holds the numbers of both loops. They need the file's length as their limit, so
    // without a file they are ignored.
    if (tag >= kStartLoop1 && tag <= kTuneLoop1 + kLoopTagStep) {
        if (zone->audioFile)
            onLoopValue(tag, v);
        return;
    }
    const int32_t keys = modifiers();
    switch (tag) {
    case kStartOffset: {
        // Both are read before the start moves, as the Alt case below needs the old positions.
        const double oldStart = zone->sampleStart;
        const int32_t oldRange = zone->startRange;
        int32_t s = v;
        // The start stays at least one frame before the end: with the end at 1000, an entry of
        // 1500 becomes 999.
        if (double(v) >= zone->sampleEnd)
            s = truncated(zone->sampleEnd) - 1;
        s = std::max(s, 0);
        zone->setSampleStart(double(s));
        // With Alt the range keeps its place in the file. If the start goes from 100 to 150, a
        // range of 80 becomes 30, and both reach frame 180. The clamp keeps the result within 32
        // bits.
        if (keys & kModifierAlt)
            setRangeStart(int32_t(std::clamp(double(oldRange) - (double(s) - oldStart), -1e9, 1e9)));
        else
            setRangeStart(zone->startRange);
        // The loops are fitted into the new limits before the page is filled again.
        constrainLoop(0);
        constrainLoop(1);
        updateFromZone();
        break;
    }
    case kEndOffset: {
        int32_t e = v;
        // The mirror of the start's rule: with the start at 1000, an entry of 900 becomes 1001.
        if (double(v) <= zone->sampleStart)
            e = truncated(zone->sampleStart) + 1;
        changeEnd(std::max(e, 0));
        break;
    }
    case kLength: {
        const int64_t start = truncated(zone->sampleStart);
        int64_t length = v;
        if (length >= int64_t(frameCount()) - start)
            length = int64_t(frameCount()) - start - 1;
        // A length counts both ends, so start 100 and length 50 end at 149. The least length is 2,
        // which keeps the end behind the start.
        changeEnd(int32_t(std::clamp<int64_t>(std::max<int64_t>(length, 2) + start - 1, 0, kMaxFrames)));
        break;
    }
    case kRangeStart: setRangeStart(v); break;
    case kSelectStartOffset:
    case kSelectEndOffset:
        editor->interpretCommand("Navigate", tag == kSelectStartOffset ? "Left" : "Right");
        break;
    case kLoopSetA:
    case kLoopSetB:
        // The two buttons exclude each other, so a press on the lit one must not put it out; it is
        // lit again and nothing else happens. The channel buttons below follow the same rule.
        if (v < 1) {
            changedValue->setValue(1);
            break;
        }
        zone->setLoopSet(tag == kLoopSetA ? 0 : 1);
        updateFromZone();
        if (waveView)
            waveView->setDirty(true);
        break;
    case kSelectLoop1:
    case kSelectLoop2: {
        // With Ctrl it is the loop selected until now that is emptied, so its number is taken
        // before selectLoop replaces it.
        const int32_t before = selectedLoop();
        selectLoop(tag == kSelectLoop1 ? 0 : 1, true);
        if (keys & kModifierCtrl) {
            zone->setLoopStart(before, 0.0);
            zone->setLoopEnd(before, 0.0);
            zone->setLoopFade(before, 0);
            updateFromZone();
        }
        break;
    }
    case kPlayLoop1:
    case kPlayLoop2:
        // Selected without zooming, so the view stays in place while listening. The button's state
        // is already in v, since selectLoop may clear both play buttons.
        selectLoop(tag == kPlayLoop1 ? 0 : 1, false);
        playLoop(tag == kPlayLoop1 ? 0 : 1, v != 0);
        break;
    case kSelectStartLoop1:
    case kSelectEndLoop1:
    case kSelectStartLoop2:
    case kSelectEndLoop2:
        // The loop is selected first, so that the command meets it as the current one.
        selectLoop(tag <= kSelectEndLoop1 ? 0 : 1, true);
        editor->interpretCommand("Loop", tag == kSelectStartLoop1 || tag == kSelectStartLoop2 ? "Locate Start Loop"
                                                                                                : "Locate End Loop");
        break;
    case kShowAllChannel:
        if (v < 1) {
            changedValue->setValue(1);
            break;
        }
        // Channel -1 stands for all of them together.
        if (waveView)
            waveView->showChannel(-1);
        for (int32_t i = 0; i < kChannelButtons; ++i)
            set(kShowChannel0 + i, 0);
        break;
    case kVisibleLeft: onVisibleLeft(); break;
    case kVisibleRight: onVisibleRight(); break;
    case kSnapToZero:
        if (waveView)
            waveView->snapToZero = v > 0;
        break;
    case kOpenContextMenu:
        editor->buildWaveLoopMenu(zone);
        // The button goes back to 0 so that it can be pressed again.
        changedValue->setValue(0);
        break;
    default:
        if (tag >= kShowChannel0 && tag < kShowChannel0 + kChannelButtons) {
            if (v < 1) {
                changedValue->setValue(1);
                break;
            }
            // Puts out all the other buttons, including the one for all channels, whose tag is the
            // first of the row.
            for (int32_t i = 0; i <= kChannelButtons; ++i)
                if (kShowAllChannel + i != tag)
                    set(kShowAllChannel + i, 0);
            if (waveView)
                waveView->showChannel(tag - kShowChannel0);
        }
        break;
    }
}

// Writes one number of one loop into the zone. Whatever happens above it, the last line fills the
// page again, so an entry that was refused gives way to the zone's own number.
void VsWaveLoopEditorController::onLoopValue(int32_t tag, int32_t v)
{
    VstSample* zone = editedZone();
    const int32_t n = loopOfTag(tag);
    // Editing a loop that is not selected selects it and brings it into view.
    if (n != selectedLoop())
        selectLoop(n, true);
    VstSampleLoop& loop = zone->loops[2 * std::clamp(zone->loopSet, 0, 1) + n];
    const int32_t frames = frameCount();
    const int32_t keys = modifiers();
    switch (kindOfTag(tag)) {
    case kStartLoop1:
        if (v >= 0 && v < frames) {
            // A start beyond the end takes the end along, and it does so first, so the zone holds
            // no loop with its end before its start in between: for 100 to 200, an entry of 300
            // gives end 300 and then start 300.
            if (double(v) > loop.end)
                zone->setLoopEnd(n, double(v));
            zone->setLoopStart(n, double(v));
            constrainLoop(n);
        }
        break;
    case kEndLoop1:
        if (v >= 0 && v < frames) {
            // The same in the other direction: the start is moved down before the end.
            if (double(v) < loop.start)
                zone->setLoopStart(n, double(v));
            zone->setLoopEnd(n, double(v));
            constrainLoop(n);
        }
        break;
    case kModeLoop1: {
        VsWaitCursor wait;
        // Alt carries the mode to all selected zones under the patch, and Ctrl also copies the
        // loop to the release loop. The edited zone gets both below, whether it is selected or
        // not.
        if (keys & kModifierAlt)
            setLoopModeOfSelected(editedPatch(), n, v, (keys & kModifierCtrl) != 0, 0);
        zone->setLoopMode(n, v);
        if (keys & kModifierCtrl)
            zone->copyLoopToReleaseLoop();
        // A loop without length plays as no loop at all: the choice would go
        // unheard. The editor's tip display says why (the mode is kept).
        if ((v == VstSampleLoop::kModeContinuous || v == VstSampleLoop::kModeSingle ||
             v == VstSampleLoop::kModeReverse) &&
            loop.end <= loop.start) {
            if (UValue* tip = tipValue()) {
                emptyLoopTip = platform::formatText(translatedText("Loop %d has no length yet (start %s, end %s): "
                                                                   "set its start and end points, then it plays "
                                                                   "as chosen."),
                                                    int(n + 1), platform::formatInt(int64_t(loop.start)).c_str(),
                                                    platform::formatInt(int64_t(loop.end)).c_str());
                // Zone and index are kept with the text so that followEmptyLoopTip can tell later
                // whether the notice still applies. The index counts across both sets.
                emptyLoopZone = zone;
                emptyLoopIndex = 2 * std::clamp(zone->loopSet, 0, 1) + n;
                tip->setTextNotify(emptyLoopTip.c_str(), false);
            }
        }
        break;
    }
    case kFadeLoop1:
        // A longer fade is refused and not shortened; the old number comes back with the refresh.
        if (v <= 32767) {
            zone->setLoopFade(n, v);
            constrainLoop(n);
        }
        break;
    case kTuneLoop1: zone->setLoopTune(n, double(v) / 1200.0); break;
    default: break;
    }
    updateFromZone();
}

// Common path for a new end and a new length. The caller has already put the end behind the start;
// here the range and both loops are fitted to it.
void VsWaveLoopEditorController::changeEnd(int32_t end)
{
    VstSample* zone = editedZone();
    zone->setSampleEnd(double(end));
    set(kEndOffset, truncated(zone->sampleEnd));
    setRangeStart(zone->startRange);
    constrainLoop(0);
    constrainLoop(1);
    updateFromZone();
}

// Fits one loop into the zone and its fade into the loop. With a zone from 0 to 1000, start 100,
// end 500 and fade 400, the start moves to 200 to leave half the fade before it, and the fade
// shrinks to the remaining 300.
void VsWaveLoopEditorController::constrainLoop(int32_t n)
{
    VstSample* zone = editedZone();
    // The numbers set below may lead back here; the flag stops that second pass.
    if (constraining || !zone)
        return;
    constraining = true;
    const int32_t step = n * kLoopTagStep;
    const int64_t s = valueOf(kStartLoop1 + step), e = valueOf(kEndLoop1 + step), f = valueOf(kFadeLoop1 + step);
    const int64_t S = truncated(zone->sampleStart), E = truncated(zone->sampleEnd);
    int64_t s2 = s - f / 2 < 0 ? f / 2 : s;
    // A minimum of a maximum is used because the start S may lie behind the end E, and std::clamp
    // requires its limits in order. The line below orders them by the larger one for the same
    // reason.
    s2 = std::min(std::max(s2, S), E);
    int64_t e2 = std::clamp(e, S, std::max(S, E));
    if (f > E - S || e2 - s2 < f) {
        const int32_t f2 = int32_t(std::max<int64_t>(e2 - s2, 0));
        set(kFadeLoop1 + step, f2);
        zone->setLoopFade(n, f2);
    }
    // If the start was pushed past the end, the loop is left without length but not turned round.
    e2 = std::max(e2, s2);
    // Only numbers that moved are written back to the page and the zone.
    if (s2 != s) {
        set(kStartLoop1 + step, int32_t(s2));
        zone->setLoopStart(n, double(s2));
    }
    if (e2 != e) {
        set(kEndLoop1 + step, int32_t(e2));
        zone->setLoopEnd(n, double(e2));
    }
    constraining = false;
}

// Sets how far the start may vary, here and in the patch's other zones. The range has to end two
// frames before the zone does: for a zone from 100 to 200, an entry of 150 becomes 98.
void VsWaveLoopEditorController::setRangeStart(int32_t r)
{
    VstSample* zone = editedZone();
    VstSamplerPatch* patch = editedPatch();
    if (!zone || !patch)
        return;
    // A zone shorter than two frames leaves no room for a range.
    if (r > 0 && double(r) + zone->sampleStart >= zone->sampleEnd - 2.0)
        r = std::max(int32_t(std::floor(zone->sampleEnd - 2.0 - zone->sampleStart)), 0);
    r = std::max(r, 0);
    VsWaitCursor wait;
    // An editor without this parameter counts as set to selected zones only, which touches the
    // fewest.
    UValue* selectMode = editor->getParameter("SelectEditMode");
    const bool onlySelected = !selectMode || selectMode->getValue() == 1;
    patch->setSampleRangeValueOfZones(r, onlySelected);
    // The edited zone is set by itself, as it may not be among the selected ones. The page then
    // shows what the zone has accepted.
    zone->setStartRange(r);
    set(kRangeStart, zone->startRange);
}

void VsWaveLoopEditorController::setLoopModeOfSelected(VstSamplerPatch* patch, int32_t n, int32_t mode, bool copy,
                                                       int32_t depth)
{
    // The depth limit ends the walk even if a patch were to contain itself. Child patches are done
    // before the patch's own zones.
    if (!patch || depth > kMaxPatchDepth)
        return;
    for (int32_t c = 0; c < patch->getChildCount(); ++c)
        setLoopModeOfSelected(patch->getChild(c), n, mode, copy, depth + 1);
    for (int32_t i = 0; i < patch->getSampleCount(); ++i)
        if (VstSample* zone = patch->getSample(i); zone && (zone->flagsNow() & VstSampleParameters::kSelected)) {
            zone->setLoopMode(n, mode);
            if (copy)
                zone->copyLoopToReleaseLoop();
        }
}

// ---- Audition ------------------------------------------------------------------------------

void VsWaveLoopEditorController::playLoop(int32_t n, bool start)
{
    VstSampler* s = sampler();
    if (!s)
        return;
    // Whatever played before is stopped and both buttons go out first. A call with start false is
    // done after that, and every early return below leaves the page silent with no button lit.
    s->stopAudition();
    set(kPlayLoop1, 0);
    set(kPlayLoop2, 0);
    VstSample* zone = editedZone();
    if (!start || !zone || !zone->audioFile)
        return;
    const VstSampleLoop& loop = zone->loops[2 * std::clamp(zone->loopSet, 0, 1) + (n == 1 ? 1 : 0)];
    // Loop points come from program files: counted in 64 bits, and no
    // longer than a minute of the file, so a hostile loop never asks the
    // GUI thread for gigabytes.
    AudioFile* source = displayFile ? displayFile : static_cast<AudioFile*>(zone->audioFile);
    const double span = std::floor(loop.end - loop.start);
    const int32_t channels = source->getChannelCount();
    const double rate = double(source->getSampleRate());
    // The negated comparisons also refuse numbers that are not numbers. All limits are tested
    // before the casts to integers below.
    if (!(span >= 1.0) || channels < 1 || !(rate > 0.0) || span > kMaxAuditionSeconds * rate ||
        !(loop.start >= 0.0))
        return;
    const int64_t frames = int64_t(span);
    // Counts single samples: 1000 stereo frames need 2000. The product is checked in 64 bits
    // because prepareAudition takes 32.
    const int64_t count = frames * channels;
    if (count > INT32_MAX)
        return;
    float* buffer = s->prepareAudition(int32_t(count));
    if (!buffer)
        return;
    set(n == 1 ? kPlayLoop2 : kPlayLoop1, 1);
    int64_t got = 0;
    if (source->seekFrame(int64_t(loop.start)) >= 0) {
        const int32_t read = channels >= 2 ? source->readFloat(int32_t(frames), buffer)
                                           : source->readFloatChannel(int32_t(frames), buffer, 0);
        // A failed read may be negative, and a count above the request would pass the buffer's
        // end; both are held within what was asked for.
        got = std::clamp<int64_t>(read, 0, frames);
    }
    // What the file could not deliver plays as silence, not as old memory.
    std::fill(buffer + got * channels, buffer + count, 0.0f);
    // The volume is read once, so the whole audition has one level even if the zone's changes
    // meanwhile.
    const float level = float(loadShared(zone->volume));
    for (int64_t i = 0; i < got * channels; ++i)
        buffer[i] *= level;
    s->startPreparedAudition(channels, 0, 0, int32_t(frames));
}

void VsWaveLoopEditorController::togglePlayLoop()
{
    if (!editedZone() || !editedPatch())
        return;
    const int32_t n = selectedLoop();
    // The play button tells whether the loop is sounding; a lit one makes this call a stop.
    playLoop(n, valueOf(kPlayLoop1 + n) == 0);
}

// ---- Loops and markers ---------------------------------------------------------------------

bool VsWaveLoopEditorController::selectLoop(int32_t n, bool zoom)
{
    if (!editedZone())
        return false;
    if (VstSamplerPatch* patch = editedPatch()) {
        // Changing to the other loop ends the audition of the first one. Choosing the same loop
        // again lets it play on.
        if (n != selectedLoop()) {
            if (VstSampler* s = sampler())
                s->stopAudition();
            set(kPlayLoop1, 0);
            set(kPlayLoop2, 0);
        }
        patch->loopSetSelector = n;
    }
    set(kSelectLoop1, n == 0 ? 1 : 0);
    set(kSelectLoop2, n == 0 ? 0 : 1);
    if (waveView)
        waveView->setSelectedLoop(n);
    // Comes after the patch has taken the new number, since zoomToLoop asks selectedLoop which
    // loop to show.
    if (zoom)
        zoomToLoop();
    return true;
}

void VsWaveLoopEditorController::showRange(int32_t left, int32_t right)
{
    // Both ends go the way of entered numbers, through onVisibleRight and onVisibleLeft, which
    // apply the limits on the width.
    report(kVisibleRight, right);
    report(kVisibleLeft, left);
}

void VsWaveLoopEditorController::zoomToLoop()
{
    VstSample* zone = editedZone();
    if (!zone || !zone->audioFile)
        return;
    const VstSampleLoop& loop = zone->loops[2 * std::clamp(zone->loopSet, 0, 1) + selectedLoop()];
    if (!(loop.end > loop.start))
        return;
    // The margin on each side is the fade and 400 frames more: a loop from 10000 to 20000 with
    // fade 100 asks for 9500 to 20500. A loop without length leaves the view as it is.
    const double margin = double(loop.fade) + 400.0;
    showRange(truncated(std::max(loop.start - margin, 0.0)), truncated(loop.end + margin));
}

void VsWaveLoopEditorController::zoomToStartEnd()
{
    VstSample* zone = editedZone();
    if (!zone || !zone->audioFile)
        return;
    // A few frames more on each side keep the markers off the edge. The sums are made in 64 bits,
    // because the end may already be the largest value; a zone from 0 to 999 asks for 0 to 1005.
    const int64_t from = int64_t(truncated(zone->sampleStart)) - 5, to = int64_t(truncated(zone->sampleEnd)) + 6;
    if (to <= from)
        return;
    showRange(int32_t(std::max<int64_t>(from, 0)), int32_t(std::min<int64_t>(to, kMaxFrames)));
}

void VsWaveLoopEditorController::zoomFull()
{
    VstSample* zone = editedZone();
    if (!zone || !zone->audioFile)
        return;
    // A file longer than kMaxVisibleFrames is still limited to that width.
    showRange(0, frameCount());
}

void VsWaveLoopEditorController::startEndToLoop()
{
    VstSample* zone = editedZone();
    if (!zone || !zone->audioFile)
        return;
    const VstSampleLoop& loop = zone->loops[2 * std::clamp(zone->loopSet, 0, 1) + selectedLoop()];
    // Written straight into the zone; the refresh then carries the new start and end to the page.
    zone->setSampleStart(loop.start);
    zone->setSampleEnd(loop.end);
    updateFromZone();
}

void VsWaveLoopEditorController::loopToStartEnd()
{
    VstSample* zone = editedZone();
    if (!zone || !zone->audioFile)
        return;
    const int32_t step = selectedLoop() * kLoopTagStep;
    const int32_t start = truncated(zone->sampleStart), end = truncated(zone->sampleEnd);
    // Reported and not just set, so that onLoopValue writes the zone and constrainLoop checks the
    // result.
    report(kStartLoop1 + step, start);
    report(kEndLoop1 + step, end);
}

// Centres the view on a marker and keeps its width. The result tells whether there was a zone and
// a patch to act on; a zone without a file counts as done.
bool VsWaveLoopEditorController::locateMarker(int32_t kind)
{
    VstSample* zone = editedZone();
    if (!zone || !editedPatch())
        return false;
    if (!zone->audioFile)
        return true;
    const VstSampleLoop& loop = zone->loops[2 * std::clamp(zone->loopSet, 0, 1) + selectedLoop()];
    int64_t x = 0;
    switch (kind) {
    case 0: x = truncated(loop.start); break;
    case 1: x = truncated(loop.end); break;
    case 2: x = truncated(zone->sampleStart); break;
    case 3: x = truncated(zone->sampleEnd); break;
    default: updateFromZone(); return true;
    }
    const int64_t frames = frameCount();
    // Half the visible width, rounded: 1000 to 3000 gives 1000.
    const int64_t half = int64_t(float(valueOf(kVisibleRight) - valueOf(kVisibleLeft)) * 0.5f + 0.5f);
    int64_t L = x - half, R = x + half;
    // At the file's start the window is shifted and not cut. A marker at 500 with half a width of
    // 1000 would give -500 to 1500 and becomes 0 to 2000; the end of the file does the same the
    // other way round.
    if (L < 0) {
        R -= L;
        L = 0;
    }
    if (R > frames) {
        L += frames - R;
        R = frames;
    }
    set(kVisibleLeft, int32_t(std::clamp<int64_t>(L, 0, kMaxFrames)));
    set(kVisibleRight, int32_t(std::clamp<int64_t>(R, 0, kMaxFrames)));
    // Both values are in place by now, and reporting one of them is enough for onVisibleLeft to
    // pass the whole range to the navigation.
    report(kVisibleLeft, valueOf(kVisibleLeft));
    updateFromZone();
    return true;
}

bool VsWaveLoopEditorController::selectAll()
{
    VstSample* zone = editedZone();
    if (!zone || !editedPatch() || !zone->audioFile)
        return false;
    const int32_t n = selectedLoop();
    // Through the setters: a note may be starting on this zone.
    zone->setLoopStart(n, 0.0);
    zone->setLoopEnd(n, double(frameCount() - 1));
    // The zone is opened before its loop is reported, because constrainLoop holds a loop inside
    // the zone's start and end.
    report(kStartOffset, 0);
    report(kEndOffset, frameCount() - 1);
    const int32_t step = n * kLoopTagStep;
    report(kStartLoop1 + step, truncated(zone->sampleStart));
    report(kEndLoop1 + step, truncated(zone->sampleEnd));
    return true;
}

// ---- Navigation ----------------------------------------------------------------------------

int32_t VsWaveLoopEditorController::zoomPercent()
{
    // The zoom's unit is one per cent.
    return int32_t(double(navigation->getNormalizedOf(VsNavigation::kZoomXTag)) / 0.01 + 0.5);
}

void VsWaveLoopEditorController::setVisibleFraction(double fraction) { navigation->setVisibleX(fraction); }

void VsWaveLoopEditorController::storeViewArea(const VsNavigation::ViewArea& area)
{
    if (VstSamplerPatch* patch = editedPatch()) {
        // The order of the four numbers is a contract with applyStoredViewArea, which reads them
        // back by position.
        double* stored = patch->settingGroups[kViewAreaGroup];
        stored[0] = area.x;
        stored[1] = area.y;
        stored[2] = area.zoomX;
        stored[3] = area.zoomY;
    }
}

void VsWaveLoopEditorController::applyStoredViewArea()
{
    VstSamplerPatch* patch = editedPatch();
    if (!patch)
        return;
    // The area comes from a program file: what is no number stays as it is.
    const double* stored = patch->settingGroups[kViewAreaGroup];
    VsNavigation::ViewArea area;
    // Same order as in storeViewArea. Each number is limited to the share it stands for, 0 to 1.
    double* parts[4] = {&area.x, &area.y, &area.zoomX, &area.zoomY};
    for (int32_t i = 0; i < 4; ++i)
        *parts[i] = std::isfinite(stored[i]) ? std::clamp(stored[i], 0.0, 1.0) : std::nan("");
    navigation->setViewArea(area, true);
}

// Turns the navigation's zoom and position into the two visible values, then brings the wave view,
// the scale and the stored area after them.
void VsWaveLoopEditorController::onNavigationChanged()
{
    VsNavigation::ViewArea area{0.0, 0.0, 1.0, 1.0};
    // A zoom of 75 per cent leaves a quarter of the file visible. The cap keeps a small part in
    // view at full zoom, since the width must not become zero.
    const double a = std::min(double(zoomPercent()) / 100.0, 0.9999);
    navigation->setScale(a, 1.0);
    setVisibleFraction(1.0 - a);
    navigation->getViewArea(area);
    if (UValue* left = value(kVisibleLeft))
        left->setNormalized(float(area.x));
    // The right end is the position plus the visible part: position 0.5 and zoom 0.75 end at 0.75.
    if (UValue* right = value(kVisibleRight))
        right->setNormalized(float(area.x + 1.0 - a));
    // A range too wide is cut at its right end. The zoom is then worked out anew from the two
    // values and given back, so that the navigation agrees with what is shown.
    if (int64_t(valueOf(kVisibleRight)) - valueOf(kVisibleLeft) > kMaxVisibleFrames) {
        set(kVisibleRight, valueOf(kVisibleLeft) + kMaxVisibleFrames);
        const double w = normalizedOf(kVisibleRight) - normalizedOf(kVisibleLeft);
        area.zoomX = 1.0 - w;
        navigation->setScale(1.0 - w, 1.0);
        setVisibleFraction(w);
        navigation->setViewArea(area, false);
    }
    if (waveView) {
        // The stored number runs against the magnification: 1 draws at single height and 0 at 36
        // times.
        const float zoom = float((1.0 - area.zoomY) * 35.0 + 1.0);
        if (zoom != waveView->verticalZoom) {
            waveView->verticalZoom = zoom;
            waveView->setDirty(true);
        }
    }
    if (scaleView) {
        const int32_t left = valueOf(kVisibleLeft), right = valueOf(kVisibleRight);
        if (scaleView->left != left || scaleView->right != right) {
            scaleView->left = left;
            scaleView->right = right;
            scaleView->setDirty(true);
        }
    }
    // Stored last, so that the patch gets the corrected zoom.
    storeViewArea(area);
}

// The left end was changed, so it is kept where possible and the right one gives way.
void VsWaveLoopEditorController::onVisibleLeft()
{
    // A typed range is never empty: the right end stays at least one frame beyond.
    if (valueOf(kVisibleRight) <= valueOf(kVisibleLeft)) {
        // At the very end of the file there is no frame beyond, so the left end steps back one:
        // with a maximum of 1000, 1000 becomes 999 and the right end 1000.
        if (UValue* left = value(kVisibleLeft); left && valueOf(kVisibleLeft) >= left->getMax())
            set(kVisibleLeft, left->getMax() - 1);
        set(kVisibleRight, valueOf(kVisibleLeft) + 1);
    }
    if (int64_t(valueOf(kVisibleRight)) - valueOf(kVisibleLeft) > kMaxVisibleFrames)
        set(kVisibleRight, valueOf(kVisibleLeft) + kMaxVisibleFrames);
    VsNavigation::ViewArea area;
    // Position and zoom along the file are replaced below; the vertical part is handed back as it
    // was read.
    navigation->getViewArea(area);
    area.x = normalizedOf(kVisibleLeft);
    const double w = normalizedOf(kVisibleRight) - normalizedOf(kVisibleLeft);
    area.zoomX = 1.0 - w;
    navigation->setScale(1.0 - w, 1.0);
    setVisibleFraction(w);
    navigation->setViewArea(area, false);
    if (scaleView && scaleView->left != valueOf(kVisibleLeft)) {
        scaleView->left = valueOf(kVisibleLeft);
        scaleView->setDirty(true);
    }
}

void VsWaveLoopEditorController::onVisibleRight()
{
    if (valueOf(kVisibleRight) <= valueOf(kVisibleLeft)) {
        // The right end moves just past the left one if the file has room: left 500 and an entry
        // of 300 give 501. Only without that room does the left end move.
        if (valueOf(kVisibleLeft) + 1 <= (value(kVisibleRight) ? value(kVisibleRight)->getMax() : 0))
            set(kVisibleRight, valueOf(kVisibleLeft) + 1);
        else
            set(kVisibleLeft, std::max(valueOf(kVisibleRight) - 1, 0));
    }
    // Here the right end was changed, so the left one follows to keep the width within its limit.
    if (int64_t(valueOf(kVisibleRight)) - valueOf(kVisibleLeft) > kMaxVisibleFrames)
        set(kVisibleLeft, valueOf(kVisibleRight) - kMaxVisibleFrames);
    setVisibleFraction(normalizedOf(kVisibleRight) - normalizedOf(kVisibleLeft));
    if (scaleView && scaleView->right != valueOf(kVisibleRight)) {
        scaleView->right = valueOf(kVisibleRight);
        scaleView->setDirty(true);
    }
}

// ---- Commands ------------------------------------------------------------------------------

bool VsWaveLoopEditorController::onNavigate(const char* category, const char* command)
{
    // False leaves the command to others. A known zoom command returns true even if the navigation
    // has no such button.
    if (!category || !command || !FString(category).equals("Navigate"))
        return false;
    const FString name(command);
    auto press = [this](int32_t tag) {
        if (UValue* button = navigation->getValueByTag(tag)) {
            // Pressed with a report, then released, so the same command works again the next time.
            button->updateValue(1);
            button->setValue(0);
        }
    };
    if (name.equals("Zoom In")) {
        press(VsNavigation::kZoomInXTag);
        return true;
    }
    if (name.equals("Zoom Out")) {
        press(VsNavigation::kZoomOutXTag);
        return true;
    }
    if (name.equals("Zoom In Vertical") || name.equals("Zoom Out Vertical")) {
        // Zooming in lowers the value, because onNavigationChanged draws taller the smaller it is.
        if (UValue* zoom = navigation->getValueByTag(VsNavigation::kZoomYTag))
            zoom->setValueFloat(zoom->getValueFloat() + (name.equals("Zoom In Vertical") ? -1.0f : 1.0f), true);
        return true;
    }
    return false;
}
