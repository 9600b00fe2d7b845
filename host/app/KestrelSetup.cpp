/*
 * Backs the audio and MIDI settings dialog: it turns stored settings and the running engine's
 * state into a set of tagged values, and turns the user's edits back into actions. The constructor
 * registers the values, update() receives each edit and acts on its tag, and the destructor writes
 * the tempo and signature back to the settings. Tempo and signature also live in one shared
 * HostTempo, which applyStoredTempo() can fill from the settings without a dialog. The routing
 * matrix is made on request by the view builder and redrawn when the audio client reports a
 * routing change or the driver changes.
 */
#include "host/app/KestrelSetup.h"

#include <cstdio>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "host/app/AsioEngine.h"
#include "host/app/AudioClient.h"
#include "host/app/HostMidiInput.h"
#include "host/app/HostSettings.h"
#include "host/app/KestrelSetupDialog.h"
#include "host/app/PluginInstance.h"
#include "host/app/PluginManager.h"
#include "host/framework/PPortRegistry.h"
#include "host/framework/PPortValue.h"
#include "platform/midi/VirtualMidi.h"

namespace {

// Reading and writing share this section name, so changing it would orphan values already stored.
constexpr const char* kSetupSection = "Kestrel";

} // namespace

// Hands out a reference to one object built on the first call, so an edit in the dialog is seen by
// every later caller.
HostTempo& hostTempo()
{
    static HostTempo current;
    return current;
}

// Falls back to 120 and 4/4 for entries not stored. The shared tempo is filled even when there is
// no plug-in manager to pass it to.
void applyStoredTempo(double sampleRate)
{
    HostTempo& t = hostTempo();
    t.tempo = HostSettings::getInt(kSetupSection, "Tempo", 120);
    t.numerator = HostSettings::getInt(kSetupSection, "SigNumerator", 4);
    t.denominator = HostSettings::getInt(kSetupSection, "SigDenominator", 4);
    if (PluginManager* manager = getPluginManager())
        manager->setTimeInfoDefaults(sampleRate, double(t.tempo), t.numerator, t.denominator);
}

// Each value is registered even when the part it drives is absent; it is then disabled, so lookups
// by tag or name still find it.
KestrelSetup::KestrelSetup()
{
    AudioClient* client = getAudioClient();
    if (client) {
        // The client gets a bare pointer to this object, so followsRouting records that the
        // destructor has to withdraw it.
        client->setRoutingListener(&KestrelSetup::routingChanged, this);
        followsRouting = true;
    }
    UValue* device = values.addStringListValue(this, kAsioDevice, "asioDevice");
    if (client && getAsioEngine())
        fillDriverList();
    else
        device->setEnabled(false);
    values.addValue(this, kAsioControlPanel, "asioControlPanel")->setEnabled(client != nullptr);
    values.addValue(this, kClose, "close");
    HostMidiInput* input = getHostMidiInput();
    values.addValue(this, kMidiReset, "midiReset")->setEnabled(input != nullptr);
    if (PPort* port = input ? input->getPort() : nullptr) {
        // Output ports are listed because update() connects the chosen one to the host's own input
        // port.
        auto* choice = new PPortValue(port, PortQuery(PortQuery::kOutputs, "midi"));
        choice->setTarget(this, kMidiInput, false);
        values.addExistingValue(nullptr, kMidiInput, "midiInput", choice);
    } else {
        values.addStringListValue(this, kMidiInput, "midiInput")->setEnabled(false);
    }
    const HostTempo& t = hostTempo();
    // A stored number wins over the running tempo, which serves only as the fallback.
    values.addIntValue(this, kTempo, "tempo", 20, 240)->setValue(HostSettings::getInt(kSetupSection, "Tempo", t.tempo));
    values.addIntValue(this, kSigNumerator, "sigNumerator", 2, 16)
        ->setValue(HostSettings::getInt(kSetupSection, "SigNumerator", t.numerator));
    values.addIntValue(this, kSigDenominator, "sigDenominator", 2, 16)
        ->setValue(HostSettings::getInt(kSetupSection, "SigDenominator", t.denominator));
    values.addValue(this, kHybridMode, "hybridMode")
        ->setValue(HostSettings::getInt(kSetupSection, "HybridRewireMode", 0));
    if (!client)
        for (int32_t tag : {kTempo, kSigNumerator, kSigDenominator})
            values.setValueEnabled(tag, false);
}

// The numbers are read by name before removeAll() empties the container. The listener goes before
// the matrix is released, because a routing change reported in between would reach for that
// matrix.
KestrelSetup::~KestrelSetup()
{
    if (getDefaultPool()) {
        HostSettings::setInt(kSetupSection, "Tempo", values.getValueNumber("tempo"));
        HostSettings::setInt(kSetupSection, "SigNumerator", values.getValueNumber("sigNumerator"));
        HostSettings::setInt(kSetupSection, "SigDenominator", values.getValueNumber("sigDenominator"));
    }
    if (followsRouting)
        if (AudioClient* client = getAudioClient())
            client->setRoutingListener(nullptr, nullptr);
    if (routingMatrix)
        routingMatrix->release();
    values.removeAll();
}

bool KestrelSetup::checkCondition(const char* name)
{
    return getAudioClient() && FString(name).equals("asioMode");
}

UView* KestrelSetup::createView(UIViewElement* element, UIDescription*)
{
    FString name;
    URect rect;
    if (!IViewTemplateBuilder::readElement(element, name, rect) || !name.equals("routingMatrix"))
        return nullptr;
    return createRoutingMatrix(rect);
}

// Makes one matrix per controller; a second request gets null. The extra reference keeps the
// pointer valid for refreshRoutingMatrix() even if the view tree lets go first, and the destructor
// gives it back.
UView* KestrelSetup::createRoutingMatrix(const URect& rect)
{
    if (routingMatrix)
        return nullptr;
    routingMatrix = RoutingMatrixDef::createView(rect, routingDef);
    routingMatrix->addReference(); // one for the view tree, one kept
    return routingMatrix;
}

// Plain function for the client's callback; self is the pointer handed over at registration.
void KestrelSetup::routingChanged(void* self)
{
    static_cast<KestrelSetup*>(self)->refreshRoutingMatrix();
}

// Senders that are not among this object's own values go to the base class. Every handled edit
// ends in updateTimeInfo(), which matters after a driver change too, since the sample rate may
// then differ.
void KestrelSetup::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value || values.indexOfValue(value) < 0) {
        FController::update(sender, code);
        return;
    }
    HostMidiInput* input = getHostMidiInput();
    HostTempo& t = hostTempo();
    switch (value->getTag()) {
    case kAsioDevice:
        changeDriver(value->getValue());
        break;
    case kAsioControlPanel:
        if (value->getValue() != 0)
            if (AsioEngine* engine = getAsioEngine())
                engine->openControlPanel();
        break;
    case kMidiInput:
        if (auto* choice = cmCast<PPortValue>(value); choice && input && input->getPort()) {
            PPort* port = choice->getSelectedPort();
            // Dropping the old connections first leaves one source at a time; with no port
            // selected the input stays unconnected.
            input->getPort()->disconnectAll();
            if (port)
                input->getPort()->connect(port);
            // Chosen, but with no pipe to read it plays nothing: told at once.
            if (port && port->getName().equals(platform::midi::virtualmidi::kDefaultInput))
                if (const std::string problem = HostMidiInput::virtualInputProblem(); !problem.empty()) {
                    std::fprintf(stderr, "Kestrel: %s\n", problem.c_str());
                    showAlert(problem.c_str());
                }
        }
        break;
    case kMidiReset:
        // A push reports its press and its release: one reset per press.
        if (input && value->getValue() != 0)
            input->resetMidi();
        break;
    case kTempo:
        // Takes effect through the shared tempo at once, but reaches the settings only when this
        // object is destroyed.
        t.tempo = value->getValue();
        break;
    case kSigNumerator:
        t.numerator = value->getValue();
        break;
    case kSigDenominator:
        t.denominator = value->getValue();
        break;
    case kClose:
        if (value->getValue() != 0 && window)
            UWindow::postCloseMessage(window);
        break;
    case kHybridMode:
        // Stored straight away, unlike the tempo and signature.
        HostSettings::setInt(kSetupSection, "HybridRewireMode", value->getValue());
        break;
    default:
        break;
    }
    updateTimeInfo();
}

// Needs the engine for its sample rate as well as the manager; lacking either, the manager keeps
// its earlier defaults.
void KestrelSetup::updateTimeInfo()
{
    AsioEngine* engine = getAsioEngine();
    PluginManager* manager = getPluginManager();
    if (!engine || !manager)
        return;
    const HostTempo& t = hostTempo();
    manager->setTimeInfoDefaults(engine->getSampleRate(), double(t.tempo), t.numerator, t.denominator);
}

void KestrelSetup::fillDriverList()
{
    auto* list = cmCast<UStringListValue>(values.getValueByTag(kAsioDevice));
    AsioEngine* engine = getAsioEngine();
    if (!list || !engine)
        return;
    list->removeAll();
    const int32_t count = engine->getDriverCount();
    for (int32_t n = 0; n < count; ++n) {
        char name[256] = {};
        engine->getDriverName(name, n);
        list->append(name);
    }
    // The maximum is the last index: three drivers give 0 to 2.
    list->setMax(count - 1);
    const int32_t current = engine->getCurrentDriverIndex();
    // With no current driver (a negative index) the first entry is shown. The false keeps this
    // from being reported as a user's choice, which would lead back into changeDriver().
    list->setValueNotify(current < 0 ? 0 : current, false);
}

// The order matters: the old index is noted and the routing saved while the old driver is still
// selected, and the routing is loaded only once it is settled which driver stays. At the end
// start() stands before the check of selected, so the engine is restarted even after a failed
// choice; swapped, the && would skip it.
void KestrelSetup::changeDriver(int32_t index)
{
    AsioEngine* engine = getAsioEngine();
    AudioClient* client = getAudioClient();
    if (!engine || !client)
        return;
    const int32_t old = engine->getCurrentDriverIndex();
    engine->stop();
    client->saveRouting();
    const bool selected = engine->selectDriver(index);
    if (!selected) {
        FString shown;
        // Read before fillDriverList() moves the list back to the current driver, so the message
        // names the one that failed.
        values.getValueText("asioDevice", shown);
        const FString message = fillPlaceholder(translateText("Failed to open ASIO Device \"%s\"!"), shown.text());
        showAlert(message.text());
        engine->selectDriver(old);
    }
    client->loadRouting();
    refreshRoutingMatrix();
    fillDriverList();
    // Once told that no driver opens, the user hears of it only once.
    if (!engine->start() && selected)
        showAlert("Audio Engine could not be started !");
}

// Does nothing until a matrix exists, as a routing change can arrive before the view is built. The
// channel names are fetched anew before the redraw that shows them.
void KestrelSetup::refreshRoutingMatrix()
{
    if (!routingMatrix)
        return;
    routingDef->fillChannelNames();
    routingMatrix->invalidate();
}
