#pragma once
// The MIDI side's last pieces of the device model: a MIDI device whose first
// input and output follow ports the user chose (kept in the studio's
// settings), the view in which they are chosen, and the always-present
// device "MidiPort" whose setup is the port setup of every hardware MIDI port
// (with one system-timestamp box per MIDI driver) and whose restart resets
// every port name and visibility.

#include <cstdint>

#include "framework/gui/window/UView.h"
#include "host/framework/PDevice.h"
#include "host/framework/PPortSetupDef.h"

class PMergedMidiInput;
class PMidiInput;
class PMidiOutput;
class PPortValue;

class PMidiDevice : public PDevice
{
    CM_DECLARE_REGISTERED_CLASS(PMidiDevice, PDevice)

public:
    static constexpr const char* kNotConnected = "Not Connected";

    PMidiDevice() : PDevice("MIDI Device", nullptr) { }
    PMidiDevice(const char* name, const char* displayText) : PDevice(name, displayText) { }
    PMidiDevice(const PMidiDevice& other) = default;

    bool start() override;
    bool stop() override;
    // 100: a new setup view (the caller's reference, shown by the caller).
    intptr_t doCommand(int32_t command) override;

    // The registered port the settings of the group name for the input side
    // (an output port) or the output side (an input port); null when none.
    static PPort* findStoredPort(const char* group, bool inputSide);
};

class PMidiSetupView : public UView
{
    CM_DECLARE_REGISTERED_CLASS(PMidiSetupView, UView)

public:
    enum Tag : int32_t
    {
        kInputTag = 1000,
        kOutputTag = 1001
    };

    PMidiSetupView() = default;
    explicit PMidiSetupView(PMidiDevice* device);
    PMidiSetupView(const PMidiSetupView&) = delete;
    PMidiSetupView& operator=(const PMidiSetupView&) = delete;
    ~PMidiSetupView() override;

    void update(CmObject* sender, int32_t code) override;
    // "Apply": the choices are stored and the device restarts from them.
    int32_t notify(FMessage& message) override;

    PPortValue* getInputChoice() const { return inputChoice; }
    PPortValue* getOutputChoice() const { return outputChoice; }
    PMidiInput* getInputProbe() const { return inputProbe; }
    PMidiOutput* getOutputProbe() const { return outputProbe; }

private:
    void addChoice(PPort* devicePort, PPort* probe, PPortValue*& choice, int16_t direction, const char* title,
        int32_t tag, URect& row);

    PMidiDevice* device = nullptr; // not counted
    PMidiOutput* outputProbe = nullptr;
    PMidiInput* inputProbe = nullptr;
    PPortValue* outputChoice = nullptr;
    PPortValue* inputChoice = nullptr;
};

// The port setup of the MIDI ports, knowing the merged input.
class PMidiPortMatrixDef : public PPortSetupDef
{
    CM_DECLARE_CLASS(PMidiPortMatrixDef, PPortSetupDef)

public:
    static constexpr int32_t kMergedColumn = 6;

    explicit PMidiPortMatrixDef(const PortQuery& query);
    PMidiPortMatrixDef(const PMidiPortMatrixDef& other) = default;

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool doubleClick) override;

private:
    PMergedMidiInput* mergedInput = nullptr; // the studio's
};

class PMidiPortSetupDevice : public PDevice
{
    CM_DECLARE_CLASS(PMidiPortSetupDevice, PDevice)

public:
    PMidiPortSetupDevice();
    PMidiPortSetupDevice(const PMidiPortSetupDevice& other) = default;

    // Asks, then makes every hardware MIDI port visible under its own name.
    bool restart() override;
    // 100: the port setup view (the caller's reference).
    intptr_t doCommand(int32_t command) override;
    // The start-up function "MidiPortSetupDevice": the device joins the
    // studio and cannot be removed.
    static bool addToStudio();
};
