#pragma once
// MIDI ports: the port classes specialised for events. An output hands its
// events to its connections; an input hands each event it receives to a
// receiver object. Every MIDI input answers the "Reset MIDI" message.

#include <cstdint>

#include "host/framework/PPort.h"

class PEvent;

class IEventReceiver
{
public:
    // Runs on the delivering thread; the receiver takes its own reference
    // (or a copy) when it keeps the event, and guards its own data.
    virtual void receive(int32_t cookie, PEvent* event, PPort* port) = 0;

protected:
    ~IEventReceiver() = default;
};

class PMidiOutput : public PMultiOutput
{
    CM_DECLARE_REGISTERED_CLASS(PMidiOutput, PMultiOutput)

public:
    PMidiOutput() : PMidiOutput(nullptr, "", nullptr) {}
    // The subtype text is not copied: it must outlive the port.
    PMidiOutput(FNode* owner, const char* name, const char* subtype);
    PMidiOutput(const PMidiOutput& other) = default;

    const char* getType() override { return "midi"; }
    const char* getSubtype() override { return subtype; }
    // Messages go to the owner device.
    int32_t notify(FMessage& message) override;

private:
    const char* subtype = nullptr;
};

class PMidiInput : public PMultiInput
{
    CM_DECLARE_REGISTERED_CLASS(PMidiInput, PMultiInput)

public:
    PMidiInput() : PMidiInput(nullptr, "", nullptr, nullptr, 0) {}
    PMidiInput(FNode* owner, const char* name, const char* subtype, IEventReceiver* receiver, int32_t cookie);
    PMidiInput(const PMidiInput& other) = default;

    const char* getType() override { return "midi"; }
    const char* getSubtype() override { return subtype; }
    bool receiveEvent(PEvent* event) override;
    // "Reset MIDI" is answered here; other messages go to the owner device.
    int32_t notify(FMessage& message) override;

    IEventReceiver* getReceiver() const { return receiver; }
    void setReceiver(IEventReceiver* value) { receiver = value; }
    int32_t getCookie() const { return cookie; }

    static constexpr const char* kResetMidi = "Reset MIDI";

private:
    // The controller resets for each selected channel, each passed to
    // receiveEvent; answers the number of events sent.
    int32_t resetMidi(FMessage& message);

    IEventReceiver* receiver = nullptr; // not held
    int32_t cookie = 0;
    const char* subtype = nullptr;
};
