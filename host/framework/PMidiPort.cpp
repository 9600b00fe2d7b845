/*
 * Builds the MIDI ports and routes their traffic: messages a port does not handle go to its owner
 * device, or answer 0 without one, and an input hands its events to its receiver. A reset message
 * makes an input create events itself and pass them to its own receiveEvent, so a derived port
 * that overrides it handles them like events from a connection.
 */
#include "host/framework/PMidiPort.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"
#include "host/framework/PMidiEvent.h"

CM_REGISTER_CLASS(PMidiOutput);
CM_REGISTER_CLASS(PMidiInput);

PMidiOutput::PMidiOutput(FNode* owner, const char* name, const char* subtype)
    : PMultiOutput(owner, name), subtype(subtype)
{
    assignIndex();
}

int32_t PMidiOutput::notify(FMessage& message)
{
    FNode* device = getOwner();
    return device ? device->notify(message) : 0;
}

PMidiInput::PMidiInput(FNode* owner, const char* name, const char* subtype, IEventReceiver* receiver, int32_t cookie)
    : PMultiInput(owner, name), receiver(receiver), cookie(cookie), subtype(subtype)
{
    assignIndex();
}

bool PMidiInput::receiveEvent(PEvent* event)
{
    // Without a receiver the event is dropped, and the answer is still true.
    if (receiver)
        receiver->receive(cookie, event, this);
    return true;
}

int32_t PMidiInput::notify(FMessage& message)
{
    if (message.isNamed(kResetMidi))
    {
        resetMidi(message);
        return 1;
    }
    FNode* device = getOwner();
    return device ? device->notify(message) : 0;
}

int32_t PMidiInput::resetMidi(FMessage& message)
{
    struct Row
    {
        uint8_t status, data1, data2;
    };
    static constexpr Row kFull[] = {
        {0xB0, 1, 0},   // modulation wheel
        {0xB0, 2, 0},   // breath controller
        {0xB0, 64, 0},  // sustain pedal
        {0xB0, 121, 0}, // reset all controllers
        {0xB0, 123, 0}, // all notes off
        {0xD0, 0, 127}, // channel pressure 0 (data2 is not sent)
        {0xE0, 0, 64},  // pitch bend centre
    };
    static constexpr Row kReduced[] = {{0xB0, 121, 0}, {0xB0, 123, 0}};

    const int64_t channel = message.getIntAttribute("Channel");
    const bool reduced = message.getIntAttribute("Reduced") != 0;
    int32_t first = 0;
    int32_t last = 15;
    // Channel 0 keeps the range 0 to 15 and so resets all sixteen; 10 gives index 9, and 17 wraps
    // to 0.
    if (channel != 0)
    {
        // Numbers outside 1-16 wrap onto the sixteen channels.
        const int32_t c = int32_t(((channel - 1) % 16 + 16) % 16);
        first = last = c;
    }
    const Row* rows = reduced ? kReduced : kFull;
    // The counts must match the row tables. All channels take 16 x 7 = 112 events, or 32 when
    // reduced.
    const int32_t count = reduced ? 2 : 7;
    int32_t sent = 0;
    for (int32_t c = first; c <= last; ++c)
        for (int32_t i = 0; i < count; ++i)
        {
            auto* event = new (std::nothrow) PMidiEvent(uint8_t(rows[i].status | c), rows[i].data1, rows[i].data2);
            if (!event)
                continue;
            // The output sockets send an event with a negative time at once instead of queuing it.
            event->setTime(-1.0);
            event->addFlags(PEvent::kResetEvent | PEvent::kSendAtOnce);
            receiveEvent(event);
            event->removeReference();
            ++sent;
        }
    return sent;
}
