// The editor's small services: the output configuration and the question a
// bank with other outputs asks, the version text and the about box, the
// manual, and the one warning when physical memory runs out.

#include <atomic>
#include <cstdio>
#include <string>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/CommonDialogs.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VstAboutDialog.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstSampler.h"

namespace {

// Not shown yet in this process.
std::atomic<bool> outOfRamWarningPending{true};

// The compiler's date ("Dec  7 2026") as the about box shows it ("Dec 7 2026").
std::string buildDate()
{
    // The compiler pads a one-digit day with a space, which then stands at index 4. A two-digit
    // day has a digit there and is left alone.
    std::string date = __DATE__;
    if (date.size() > 4 && date[4] == ' ')
        date.erase(4, 1);
    return date;
}

// The output kinds are numbered 0 for mono, 1 for stereo and 2 for surround; fillOutputMenu and
// totalOutputChannels use the same numbers.
bool sameOutputs(VstSampler* sampler, int32_t mono, int32_t stereo, int32_t surround)
{
    return sampler->getOutputCount(0) == mono && sampler->getOutputCount(1) == stereo &&
           sampler->getOutputCount(2) == surround;
}

} // namespace

// Stores the wanted counts for the next load; the running sampler keeps its outputs. Returns true
// when the counts are stored or already in use, and false when they are refused or the user
// cancels.
bool TesselEditor::configureOutputs(int32_t mono, int32_t stereo, int32_t surround)
{
    if (!sampler)
        return false;
    // Nothing to change, so no question is asked and nothing is written.
    if (sameOutputs(sampler, mono, stereo, surround))
        return true;
    // Added in 64 bits, because large counts from a bank could overflow a 32-bit sum.
    if (int64_t(mono) + stereo + surround == 0) {
        showAlert(translatedText("At least one output is required."), translatedText("OK"));
        return false;
    }
    // The voices render at most 64 channels; a bank may ask for anything.
    if (!VstSampler::isValidOutputConfiguration(mono, stereo, surround)) {
        // snprintf cuts a translation that is too long for the buffer and still terminates it.
        char text[256];
        std::snprintf(text, sizeof text, translatedText("The outputs may have at most %d channels, and no count may be negative."),
                      int(VstSampler::kMaxOutputChannels));
        showAlert(text, translatedText("OK"));
        return false;
    }
    // Asked after the counts have been checked, so the user is not asked to confirm something that
    // would then be refused.
    if (showQuestionAlert(translatedText("Are you sure you want to change the number of outputs?"),
                          translatedText("Apply"), translatedText("Cancel")) != 1)
        return false;
    // The counts go into the group named by this sampler, the note that the user changed them into
    // the general "configuration" group.
    VstSettingsGroup store(sampler->getSettingsGroupName().c_str());
    store.setInt("numMonoOutputs", mono);
    store.setInt("numStereoOutputs", stereo);
    store.setInt("num51Outputs", surround);
    VstSettingsGroup("configuration").setInt("OutputsUserChange", 1);
    char text[256];
    std::snprintf(text, sizeof text, translatedText("Please reload %s to apply the changes."), "Tessel");
    showAlert(text, translatedText("OK"));
    return true;
}

// Returns 0 to load the bank and leave the outputs alone, 1 not to load it, and 2 to load it with
// the new outputs stored for the next reload.
int32_t TesselEditor::confirmOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround)
{
    // No question is asked under ReWire or without a sampler; the bank simply loads.
    if (pluginFormat == kVsFormatReWire || !sampler)
        return 0;
    // Used twice; the first text is copied into the question before the second overwrites it.
    char text[1024];
    std::string question = translatedText("The bank you are trying to load requires a different output configuration:\n");
    std::snprintf(text, sizeof text, translatedText("\t=> %d  Mono\n\t=> %d  Stereo\n\t=> %d  5.1\n"), int(mono),
                  int(stereo), int(surround));
    question += text;
    std::snprintf(text, sizeof text,
                  translatedText("The current configuration is:\n\t=> %d  Mono\n\t=> %d  Stereo\n\t=> %d  5.1\n"),
                  int(sampler->getOutputCount(0)), int(sampler->getOutputCount(1)), int(sampler->getOutputCount(2)));
    question += text;
    question += translatedText("Do you want to apply the new output configuration?");
    const int32_t answer =
        showQuestionAlert(question.c_str(), translatedText("Load, apply on reload"),
                          translatedText("Don't load, apply on reload"), translatedText("Don't apply, but load it"));
    // configureOutputs asks for its own confirmation and may refuse the counts. The bank is loaded
    // either way, but the result is 2 only if the counts were stored.
    if (answer == 1)
        return configureOutputs(mono, stereo, surround) ? 2 : 0;
    // Here the bank is not loaded, whether or not the counts could be stored.
    if (answer == 2) {
        configureOutputs(mono, stereo, surround);
        return 1;
    }
    return 0;
}

void TesselEditor::formatVersionText(std::string& text) const
{
    // One version everywhere: the one the host reads as the vendor version.
    const int32_t v = sampler ? sampler->getVendorVersion() : 0;
    char version[64];
    std::snprintf(version, sizeof version, "%d.%d.%d.%d", int(v / 10000000), int(v / 100000 % 100),
                  int(v / 1000 % 100), int(v % 1000));
    text = std::string(version) + " - Built on " + buildDate();
}

void TesselEditor::showVersionInfo()
{
    std::string version;
    formatVersionText(version);
    std::string second;
    FString system;
    // The status text is optional: without a sampler, a pool or a status, the second line starts
    // with the version note.
    if (sampler && sampler->getSamplesPool() && sampler->getSamplesPool()->getStatusText(system))
        second = std::string(20, ' ') + system.text();
    second += " - Version 64Bit - ";
    switch (pluginFormat) {
    case kVsFormatReWire: second += "ReWire Format - "; break;
    case kVsFormatDxi: second += "DXi Format - "; break;
    case kVsFormatAu: second += "AU Format - "; break;
    default: second += "VST Format - "; break;
    }
    // Where nobody can close it, the box would hold the host for ever.
    if (!platform::commonDialogsInteractive()) {
        // The same text goes to stderr, so it can still be read without a display.
        std::fprintf(stderr, "About: %s%s\n", version.c_str(), second.c_str());
        return;
    }
    // Remembered because the dialog may make another wizard current; it is set back once the
    // dialog is gone.
    UIWizard* saved = UIWizard::getCurrent();
    auto* about = new VstAboutDialog(version.c_str(), second.c_str());
    // Over the editor as the host placed it, whatever window of ours was active.
    about->placeOver(getWindow());
    // Returns when the box has been closed, so the release below cannot hit a visible dialog.
    about->runModal();
    about->release();
    if (saved)
        UIWizard::setCurrent(saved);
    // Lets the waiting paint messages through at once, so the area under the closed box is
    // redrawn.
    if (UController* controller = UController::getInstance())
        controller->dispatchPaintMessages();
}

bool TesselEditor::openManual()
{
    // Help that shows nothing says why, and where the manual belongs.
    const std::string folder = documentationFolder();
    // An unknown documentation folder counts as a missing manual, without a search.
    const std::string manual = folder.empty() ? std::string() : findDocumentation(folder.c_str(), kManualFile, nullptr);
    std::string problem;
    if (manual.empty())
        problem = std::string("The manual \"") + kManualFile + "\" is not installed: Tessel looks for it in \"" + folder +
                  "\" (in its folder \"eng\" or of the interface language).";
    else if (!openPdf(manual.c_str()))
        problem = "The manual \"" + manual + "\" could not be opened: xdg-open (of xdg-utils), which opens it, is not "
                  "installed.";
    // An empty problem text is the sign that the manual was found and handed to the viewer.
    if (problem.empty())
        return true;
    std::fprintf(stderr, "Tessel: %s\n", problem.c_str());
    showAlert(problem.c_str(), translatedText("OK"));
    return false;
}

// Called at the end of updateStatusDisplay. Returns true when it got as far as the warning, false
// when there was nothing to say or a modal window was open.
bool TesselEditor::showOutOfRamWarning()
{
    // The flag is tested first, so once the warning has been shown a pass costs one relaxed load
    // and no memory query.
    if (!outOfRamWarningPending.load(std::memory_order_relaxed) || !SampleMemory::instance().isLowMemory())
        return false;
    // While a modal window is open the flag stays set, and a later pass shows the warning.
    UController* controller = UController::getInstance();
    if (controller && controller->isModal())
        return false;
    // The exchange lets one caller through, even if several editors get here together. It happens
    // before the alert opens, so a pass that runs during the alert does not open a second one.
    if (outOfRamWarningPending.exchange(false))
        showAlert(translatedText("Out of physical RAM - the OS is now going to swap out memory.\n"
                                 "Please reduce the 'Preload into RAM' value on the Options Page."),
                  translatedText("OK"));
    return true;
}
