#pragma once
// "All MIDI Inputs": a device that listens to every hardware MIDI input the
// drivers registered, except those the user excluded, and repeats what it
// hears on its own output port, so a consumer connects to one port instead
// of many. It follows the port registry as inputs come and go; the excluded
// inputs are kept in the settings.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "host/framework/PDevice.h"
#include "host/framework/PMidiPort.h"
#include "host/framework/PPortRegistry.h"

class PMergedMidiInput : public PDevice, public IEventReceiver
{
    CM_DECLARE_REGISTERED_CLASS(PMergedMidiInput, PDevice)

public:
    static constexpr const char* kName = "All MIDI Inputs";
    static constexpr const char* kSubtype = "merged";

    PMergedMidiInput();
    PMergedMidiInput(const PMergedMidiInput& other);
    ~PMergedMidiInput() override;

    bool start() override;
    bool stop() override;
    bool restart() override;
    void storeSettings() override;
    void update(CmObject* sender, int32_t code) override;

    void loadExcluded();
    bool isExcluded(PPort* port) const;
    void setExcluded(PPort* port, bool exclude);
    const CmLinkedList& getExcludedIDs() const { return excludedIDs; }
    const PortQuery& getQuery() const { return query; }

    // Forwards to "All MIDI Inputs" on the delivering thread.
    void receive(int32_t cookie, PEvent* event, PPort* port) override;

private:
    void followRegistry();

    CmLinkedList excludedIDs; // CmString, owned
    PortQuery query;
    bool watching = false;
};
