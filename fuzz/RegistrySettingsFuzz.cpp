// What the driver (Pellow) and the host (Kestrel) read back from the
// settings registry, whatever another program or a damaged file left there:
// the input is a list of values (slot, type, size, bytes) written into the
// keys and under the names they read, before their readers run. Every value
// read must come out inside the range its reader promises.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "driver/ComServer.h"
#include "driver/Registration.h"
#include "driver/RegistryStore.h"
#include "host/app/AudioClient.h"
#include "host/app/HostSettings.h"
#include "FuzzHome.h"
#include "framework/foundation/FDefaults.h"
#include "platform/Registry.h"

namespace registrysettingsfuzz {

namespace {

using namespace platform;

struct Slot
{
    bool host;        // below Kestrel's settings, else below the driver's key
    const char* key;  // "<in>" and "<out>" stand for the two devices' keys
    const char* name;
};

constexpr Slot kSlots[] = {
    {false, "<out>", "Status"},
    {false, "<out>", "Audio Channel"},
    {false, "<in>", "Status"},
    {false, "<in>", "Audio Channel"},
    {false, "<out>", "Buffersize [Sample]"},
    {false, "<out>", "Latency"},
    {false, "<out>", "Alias Name"},
    {false, "<in>", "Latency"},
    {false, "Outputs", "DSOUND Ports"},
    {false, "", "Version"},
    {false, "", "SampleRate"},
    {false, "", "Emulmode"},
    {false, "", "Full Duplex"},
    {false, "", "Sync Method"},
    {false, "<out>", "Device Name"},
    {false, "<out>", "GUID"},
    {true, "KestrelAudio", "ASIO Driver"},
    {true, "KestrelMidi", "MIDI Port"},
    {true, "Kestrel", "HomePageURL"},
    {true, "Kestrel", "Tempo"},
    {true, "VstPlugRouting\\Fake\\ASIO Ombrel Driver", "Port0"},
    {true, "VstPlugRouting\\Fake\\ASIO Ombrel Driver", "Port1"},
    {false, "<in>", "Buffersize [Sample]"},
    {false, "", "Alert"},
    {false, "Inputs", "DSOUND Ports"},
};

constexpr std::uint32_t kTypes[] = {kRegSz, kRegBinary, kRegDword, kRegMultiSz, kRegQword, kRegNone};

PortRecord device(std::uint32_t id, std::uint16_t kind)
{
    PortRecord r = makeZeroedRecord();
    r.guid.data1 = 0x5EED0000u + id;
    std::snprintf(r.deviceName, sizeof r.deviceName, "Device %u", unsigned(id));
    r.kind = kind;
    r.emulation = 2;
    r.maxChannels = 2;
    r.format = {2, 44100, 16};
    r.bufferSize = kDefaultBufferSize;
    return r;
}

void checkStatus(const PortRecord& r)
{
    const std::int64_t buffer = r.bufferSize;
    if (r.bufferSize < kMinBufferSize || r.bufferSize > kMaxBufferSize || r.channels < 2 ||
        r.channels > r.maxChannels || r.latency < -2 * buffer || r.latency > 2 * buffer)
        std::abort();
}

fuzzsupport::AlternatingHome home("settings-fuzz");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    home.next();
    if (registerServer() != 0)
        return 0;
    RegistryStore store(RegistryRoot::CurrentUser);
    if (store.open(kDriverClassId, "software\\asio") != 0)
        return 0;
    PortRecordList outputs, inputs;
    outputs.kind = kPortKindPlayback | 0x8000;
    inputs.kind = kPortKindCapture | 0x8000;
    outputs.records = {device(1, kPortKindPlayback)};
    inputs.records = {device(2, kPortKindCapture)};
    store.assignPortId(kDirectionOutput, outputs.records[0]);
    store.writePortRecord(kDirectionOutput, outputs.records[0]);
    store.assignPortId(kDirectionInput, inputs.records[0]);
    store.writePortRecord(kDirectionInput, inputs.records[0]);
    const std::string driverKey = "software\\asio\\asio ombrel";

    // The values, as another program may have left them.
    for (size_t at = 0; at + 3 <= size;) {
        const Slot& slot = kSlots[data[at] % std::size(kSlots)];
        const std::uint32_t type = kTypes[data[at + 1] % std::size(kTypes)];
        const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
        const uint8_t* bytes = data + at + 3;
        at += 3 + length;
        std::string key = slot.host ? std::string(HostSettings::kRoot) + "\\" + slot.key : driverKey;
        if (!slot.host && *slot.key) {
            const std::string sub = slot.key;
            key += "\\" + (sub == "<out>"  ? "Outputs\\" + std::string(outputs.records[0].portId)
                           : sub == "<in>" ? "Inputs\\" + std::string(inputs.records[0].portId)
                                           : sub);
        }
        RegistryKey handle;
        if (Registry::createKey(RegistryRoot::CurrentUser, key, kKeyAllAccess, handle) == kRegSuccess)
            Registry::setValue(handle, slot.name, type, bytes, std::uint32_t(length));
    }

    // The driver's readers.
    std::int32_t rate = 0;
    store.readGlobalSettings("1.0", rate);
    store.readAlert();
    store.checkSettingsVersion("1.0");
    for (PortRecordList* list : {&outputs, &inputs}) {
        const int direction = list == &inputs ? kDirectionInput : kDirectionOutput;
        store.loadPortOrder(*list);
        store.loadPortList(direction, *list);
        for (PortRecord& record : list->records) {
            checkStatus(record);
            store.readPortStatus(direction, record);
            checkStatus(record);
        }
    }
    // The host's, as it takes them over into its settings store.
    HostSettings::takeOverRegistry();
    HostSettings::getString("KestrelAudio", "ASIO Driver");
    HostSettings::getString("KestrelMidi", "MIDI Port");
    HostSettings::getString("Kestrel", "HomePageURL");
    HostSettings::getInt("Kestrel", "Tempo", 120);
    OutputRouting routing("Fake", {0, 1, 0, 1});
    routing.load("ASIO Ombrel Driver");
    routing.clampToChannels(1);
    for (int32_t i = 0; i < routing.getCount(); ++i)
        if (routing.getChannel(i) > 1 && routing.getChannel(i) != routing.getDefault(i))
            std::abort();
    // The next input starts from an empty store.
    for (const Slot& slot : kSlots)
        if (slot.host)
            getDefaultPool()->removeDefaults(slot.key);
    return 0;
}

} // namespace registrysettingsfuzz
